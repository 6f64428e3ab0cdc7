# Run after a test program is built: lists its tests and writes one CTest
# test per suite (the suite's tests run in one process, which saves starting
# a sanitized process per test).
#   -DTEST_EXECUTABLE=... -DCTEST_FILE=... -DTEST_NAME=... [-DTEST_LABELS=...]
#   [-DTEST_ENVIRONMENT=...] -DWORKING_DIRECTORY=...
set(ENV{QT_QPA_PLATFORM} offscreen)
set(ENV{ASAN_OPTIONS} detect_leaks=0)
execute_process(COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
                WORKING_DIRECTORY "${WORKING_DIRECTORY}"
                OUTPUT_VARIABLE sortie RESULT_VARIABLE resultat TIMEOUT 120)
if(NOT resultat EQUAL 0)
  message(FATAL_ERROR "${TEST_EXECUTABLE} --gtest_list_tests failed (${resultat}):\n${sortie}")
endif()

string(REPLACE ";" "\\;" sortie "${sortie}")
string(REPLACE "\n" ";" lignes "${sortie}")
# A suite line starts in the first column and ends with its dot (a typed or
# parameterised suite may carry a comment after it); its tests follow,
# indented. The number of tests is the suite's cost, so that CTest starts the
# longest suites first on a clean tree.
set(suites "")
foreach(ligne IN LISTS lignes)
  if(ligne MATCHES "^([^ #][^ ]*)\\.( .*)?$")
    set(suite "${CMAKE_MATCH_1}")
    if(NOT suite MATCHES "^DISABLED_")
      list(APPEND suites "${suite}")
      set(tests_${suite} 0)
    endif()
  elseif(ligne MATCHES "^  [^ ]" AND DEFINED tests_${suite})
    math(EXPR tests_${suite} "${tests_${suite}} + 1")
  endif()
endforeach()

set(contenu "")
foreach(suite IN LISTS suites)
  set(nom "${TEST_NAME}:${suite}")
  string(APPEND contenu "add_test([==[${nom}]==] [==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n")
  string(APPEND contenu "set_tests_properties([==[${nom}]==] PROPERTIES COST ${tests_${suite}}"
                        " WORKING_DIRECTORY [==[${WORKING_DIRECTORY}]==]")
  if(TEST_LABELS)
    string(APPEND contenu " LABELS [==[${TEST_LABELS}]==]")
  endif()
  if(TEST_ENVIRONMENT)
    string(APPEND contenu " ENVIRONMENT [==[${TEST_ENVIRONMENT}]==]")
  endif()
  string(APPEND contenu ")\n")
endforeach()
file(WRITE "${CTEST_FILE}" "${contenu}")
