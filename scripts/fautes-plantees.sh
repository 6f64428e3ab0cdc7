#!/usr/bin/env bash
# Plants one fault at a time in a copy of the flow policy (PolitiqueFlux.cpp)
# or of what it learns (ApprentissageFlux.cpp), builds the flow tests CI runs
# (PolitiqueFluxTest, ToursLienTest, ApprentissageFluxTest, SimulationFluxTest: its named
# scenarios and its 200 mixes) against each copy, runs them, and says a fault
# is caught only when one of those tests fails that passes on the code as it
# is, or the tests crash or hang. Prints a table: fault, the rule it breaks,
# the tests that caught it. Works in a temporary folder; never touches the
# tree. Each fault is a Perl substitution on one file: one that no longer
# applies (the code moved) says "not planted".
#   scripts/fautes-plantees.sh [--sans-marques] [--jobs J] [FAULT-NAME...]
# --sans-marques: the simulation's known failures excused no more
# (SORV_SIMULATION_SANS_MARQUES=1 for every run, the baseline's included).
set -euo pipefail

racine=$(cd "$(dirname "$0")/.." && pwd)
jobs=3
sansMarques=0
choisies=()
while [ $# -gt 0 ]; do
  case "$1" in
    --sans-marques) sansMarques=1; shift ;;
    --jobs) jobs=$2; shift 2 ;;
    -h|--help) sed -n '2,16p' "$0"; exit 0 ;;
    *) choisies+=("$1"); shift ;;
  esac
done
if [ "$sansMarques" = 1 ]; then
  export SORV_SIMULATION_SANS_MARQUES=1
fi

cxx=${CXX:-$(command -v clang++ || command -v g++)}
qt=$(pkg-config --cflags Qt6Core 2>/dev/null || echo "-I/usr/include/x86_64-linux-gnu/qt6 -I/usr/include/x86_64-linux-gnu/qt6/QtCore")
gtest=$(pkg-config --libs gtest_main 2>/dev/null || echo "-lgtest_main -lgtest -lpthread")
drapeaux=(-std=c++20 -O1 -DQT_NO_VERSION_TAGGING $qt)

tmp=$(mktemp -d "${TMPDIR:-/tmp}/fautes-plantees.XXXXXX")
trap 'rm -rf "$tmp"' EXIT

src="$tmp/src"
mkdir -p "$src/net/transport" "$src/tests/net/transport" "$tmp/obj" "$tmp/fautes"
cp "$racine"/net/transport/{PolitiqueFlux,ApprentissageFlux,ProgresSocket}.{h,cpp} "$src/net/transport/"
cp "$racine"/tests/net/transport/{SimulationFlux.h,SimulationFlux.cpp,SimulationFluxTest.cpp,PolitiqueFluxTest.cpp,ToursLienTest.cpp,ApprentissageFluxTest.cpp} \
  "$src/tests/net/transport/"

# The tests' objects and the unfaulted units, once.
objets=(tests/net/transport/SimulationFlux tests/net/transport/SimulationFluxTest tests/net/transport/PolitiqueFluxTest
        tests/net/transport/ToursLienTest tests/net/transport/ApprentissageFluxTest net/transport/ProgresSocket net/transport/PolitiqueFlux
        net/transport/ApprentissageFlux)
for f in "${objets[@]}"; do
  "$cxx" "${drapeaux[@]}" -I"$src" -c "$src/$f.cpp" -o "$tmp/obj/$(basename "$f").o" &
done
wait
for f in "${objets[@]}"; do
  [ -f "$tmp/obj/$(basename "$f").o" ] || { echo "could not build $f" >&2; exit 1; }
done
communs=("$tmp"/obj/{SimulationFlux,SimulationFluxTest,PolitiqueFluxTest,ToursLienTest,ApprentissageFluxTest,ProgresSocket}.o)

# The faults: a name, the file (P: PolitiqueFlux.cpp, A: ApprentissageFlux.cpp),
# the rule it breaks (the policy's 1-10 in PolitiqueFlux.h, the learning's
# S1-S7, T1-T7 and promises P1-P3 in ApprentissageFlux.h), then a Perl
# substitution on that file (the whole file in one string).
fautes=(
  # The policy's rules.
  "mark-not-enforced"          P 1 's/if \(AConnexion\.Retenue\)\n\s*return TAttente::Marque;//'
  "mark-without-awaited"       P 1 's/const int64_t marque = Marque\(\*c\);/const int64_t marque = c->Tenu.File;/'
  "budget-never-spent"         P 2 's/(if \(tenus > FReglages\.Budget\)\n\s*)FDepasse = true;/${1}FDepasse = false;/'
  "budget-read-rule-off"       P 2 's/if \(FDepasse && tient\)\n\s*return TAttente::Budget;//'
  "budget-read-blind-to-on-their-way" P 2 's/const bool tient = AConnexion\.Tenu\.File \+ AConnexion\.Tenu\.Sortant > 0\n/const bool tient = AConnexion.Tenu.File > 0\n/'
  "large-answer-without-room"  P 2 's/if \(!Tient\(AConnexion, 0\)\)\n\s*return TAttente::Budget;//'
  "room-by-largest-answer"     P 2 's/return TApprentissageFlux::Prevue\(AConnexion\);/return std::max(TApprentissageFlux::Prevue(AConnexion), FAppris.ReponseMax());/'
  "first-answer-rule-off"      P 3 's/(\s*)return TAttente::PremiereReponse;/${1}(void)0;/'
  "unknown-max-not-enforced"   P 3 's/FInconnues(Nouveaux)? >= PlacesInconnues\(\)/false/; s/if \(nouveaux >= places\)/if (false)/'
  "one-slot-while-spent-off"   P 3 's/if \(FDepasse\)\n\s*return 1;\n//'
  "read-order-keeps-slot"      P 3 's/(a\.Lu = AMaintenant;\n)\s*LibererInconnue\(a\);\n(\s*LibererNouvelle\(a\);\n)?/$1/'
  "cap-ignored"                P 4 's/if \(FPleines && tient\)\n\s*return TAttente::Plafond;//'
  "cap-counts-read-orders"     P 4 's/const int64_t attendues = FAttendues - FAttenduesLues;/const int64_t attendues = FAttendues;/'
  "drains-always"              P 5 's/(bool TPolitiqueFlux::EmissionLente\(const TConnexion& AConnexion, TInstant AMaintenant\) const\n\{)/$1\n    return false;/; s/(bool TPolitiqueFlux::ReceptionLente\(const TConnexion& AConnexion, TInstant AMaintenant\) const\n\{)/$1\n    return false;/'
  "frame-senders-never-cut"    P 5 's/const bool lente = EmissionLente\(c, AMaintenant\) \|\| ReceptionLente\(c, AMaintenant\);/const bool lente = EmissionLente(c, AMaintenant);/'
  "cuts-smallest-first"        P 5 's/if \(a\.Tenu != b\.Tenu\)\n(\s*)return a\.Tenu > b\.Tenu;/if (a.Tenu != b.Tenu)\n${1}return a.Tenu < b.Tenu;/'
  "cuts-past-three-quarters"   P 5 's/if \(APourNouveaux \? PlacesInconnues\(\) > FInconnuesNouveaux \+ FNouveauxLien : !FDepasse\)\n\s*break;//'
  "slow-readers-not-spared"    P 5 's/if \(emission && plusGrandImmobile > candidat\.Tenu \+ candidat\.Tenu \/ 8\)\n\s*continue;//'
  "no-room-for-newcomers"      P 5 's/else if \(presses && /else if (false && presses && /'
  "newcomer-cuts-under-mark"   P 5 's/if \(APourNouveaux && candidat\.Tenu <= FReglages\.SeuilHaut\)\n\s*break;//'
  "newcomer-cuts-without-wait" P 5 's/AMaintenant - c\.AttenteDepuis >= FReglages\.DelaiDrainage/true/'
  "write-timeout-off"          P 6 's/if \(FReglages\.DelaiEcriture > 0 && c\.Retenue/if (false && c.Retenue/'
  "write-timeout-under-mark"   P 6 's/FReglages\.DelaiEcriture > 0 && c\.Retenue && c\.Tenu\.File > 0/FReglages.DelaiEcriture > 0 && c.Tenu.File > 0/'
  "read-answers-never-forgotten" P 7 's/\(a\.Lu >= 0 && AMaintenant - a\.Lu >= FReglages\.DelaiOubli\)/(false)/'
  "answers-kept-when-gone"     P 7 's/(FTenus -= c->Tenu\.Total\(\);\n)\s*OublierAttendues\(\*c\);\n/$1/'
  "link-bound-off"             P 8 's/(bool TPolitiqueFlux::Tient\(const TCharge& ACharge, const TPoids& APoids\) const\n\{)/$1\n    if (APoids.Duree >= 0)\n        return true;/'
  "unknowns-together"          P 8 's/if \(inconnues >= 2\)\n\s*return false;//'
  "link-loss-ignored"          P 8 's/(void TPolitiqueFlux::LienPerdu\(TInstant AMaintenant\)\n\{)/$1\n    if (AMaintenant >= 0)\n        return;/'
  "answer-retires-oldest-only" P 8 's/RetirerEnVol\(tete \+ 1, AMaintenant, true\);/RetirerEnVol(1, AMaintenant, true);/'
  "newcomers-latest-to-wait"   P 9 's/if \(a\.Nouveau && a\.Arrivee != b\.Arrivee\)\n(\s*)return a\.Arrivee > b\.Arrivee;/if (a.Nouveau \&\& a.Depuis != b.Depuis)\n${1}return a.Depuis > b.Depuis;/'
  "newcomers-earliest-first"   P 9 's/return a\.Arrivee > b\.Arrivee;/return a.Arrivee < b.Arrivee;/'
  "served-waits-reversed"      P 9 's/(if \(a\.Depuis != b\.Depuis\)\n\s*)return a\.Depuis < b\.Depuis;/${1}return a.Depuis > b.Depuis;/'
  "turn-given-drops-slot"      P 9 's/(a\.RendueA = AMaintenant;\n)/${1}        TenirPlaceLien(a, FConnexions.at(k.Cle.Ident), false);\n/'
  "newcomers-last"             P 9 's/if \(a\.Nouveau != b\.Nouveau\)\n(\s*)return a\.Nouveau;/if (a.Nouveau != b.Nouveau)\n${1}return !a.Nouveau;/'
  "waits-not-looked-again"     P 9 's/(\/\/ event that did not come\.\n)\s*FRelireTous = true;\n/$1/'
  "link-turns-never-given-back" P 9 's/(void TPolitiqueFlux::RelireLien\(TInstant AMaintenant, std::vector<TIdent>& ARelire\)\n\{)/$1\n    if (AMaintenant >= 0)\n        return;/'
  "link-wait-holds-no-slot"    P 9 's/c && !it->second\.Nouveau && c->Logue/false && c && !it->second.Nouveau && c->Logue/'
  "watch-walks-everyone"       P 10 's/(void TPolitiqueFlux::MettreAJourActive\(TIdent AIdent, const TConnexion& AConnexion\)\n\{\n)/$1    FActives.insert(AIdent);\n    if (AIdent != 0)\n        return;\n/'
  # The policy as it asks what it learns.
  "answers-not-learnt"         P S1 's/\n\s*FAppris\.Apprendre\(AClasse, ATaille\);\n/\n/'
  "client-size-not-learnt"     P S4 's/\n\s*FAppris\.ApprendreClient\(\*c, ATaille, classe\);\n/\n/'
  "awaited-raise-not-applied"  P S6 's/relevee != a\.Octets\)/relevee != a.Octets \&\& false)/'
  "clients-others-not-told"    P T3 's/const size_t autres = size_t\(/const size_t autres = 0 * size_t(/'
  "probe-not-told-orders-times" P T6 's/plusLongue = std::max\(plusLongue, e\.Duree\);/(void)e;/'
  "relink-forgets-learnt"      P P1 's/FAppris\.LienPerdu\(\);/FAppris = TApprentissageFlux();/'
  "late-order-takes-slot"      P 3 's/c && SansPlace\(\*c\) && PlusTardAttend\(\*c\)/false/'
  "unread-slot-holder-keeps-it" P 3 's/if \(it->second\.Nouveau && \(attendPlace [^\n]*\)\)\)\)\n/if (false)\n/'
  "unread-slot-not-looked-at"  P 3 's/if \(FNouveauxLien > 0 && AAttente != AConnexion\.Attente/if (false \&\& AAttente != AConnexion.Attente/'
  "slot-holder-waits-for-slot" P 3 's/if \(SansPlace\(AConnexion\)\)\n(\s*return TAttente::Nouveau;)/if (AConnexion.Logue \&\& !AConnexion.ReponseVue \&\& FInconnuesNouveaux + FNouveauxLien - (AConnexion.NouveauLien ? 1 : 0) >= PlacesInconnues())\n$1/'
  "new-flow-behind-backlogs"   P 9 's/if \(AConnexion\.FluxNouveau && AConnexion\.FinLien <= FHorlogeLien\)/if (false)/'
  "new-flow-never-noted"       P 9 's/(void TPolitiqueFlux::FluxNouveau\(TIdent AIdent\)\n\{\n(?:\s*\/\/.*\n)*\s*if \(TConnexion\* c = Trouver\(AIdent\)\)\n\s*)c->FluxNouveau = true;/$1(void)c;/'
  "new-flow-lost-to-its-round" P 9 's/(if \(TConnexion\* c = Trouver\(AIdent\)\)\n\s*)c->Ronde = AAttend;/$1c->FluxNouveau = c->FluxNouveau \&\& !(c->Ronde = AAttend);/'
  "new-flow-kept-once-gone"    P 9 's/\n\s*c->FluxNouveau = false;\n/\n/'
  "new-flow-past-its-share"    P 9 's/if \(AConnexion\.FluxNouveau && AConnexion\.FinLien <= FHorlogeLien\)/if (AConnexion.FluxNouveau)/'
  "crowd-first-orders-as-newcomers" P 9 's/if \(!AConnexion\.Suite\)\n/if (true)\n/'
  "never-answered-ranked-by-path" P 9 's/return \{0, Petit\(APoids\) \? 0 : 1, 0, ADepuis, AIdent\};/return {0, Rang(APoids), 0, ADepuis, AIdent};/'
  "never-answered-as-foreseen" P 8 's/!\(c->ParClasse \|\| !c->ReponseVue\)/!c->ParClasse/'
  "crowd-slot-holder-on-clock" P 9 's/if \(AConnexion\.NouveauLien \|\| Petit\(APoids\)\)/if (Petit(APoids))/'
  "crowd-small-first"          P 9 's/if \(!AConnexion\.Suite\)\n/if (!AConnexion.Suite || (Petit(APoids) \&\& !AConnexion.NouveauLien))\n/'
  "crowd-no-slot-off-clock"    P 9 's/(return \{1, 0, 0, ADepuis, AIdent\};\n\s*)return horloge;/${1}return {1, 0, 0, ADepuis, AIdent};/'
  "crowd-ahead-of-new-flows"   P 9 's/return \{1, 0, 0, ADepuis, AIdent\};/return {0, 2, 0, ADepuis, AIdent};/'
  "crowd-behind-new-flows"     P 9 's/return \{1, 0, 0, ADepuis, AIdent\};/return {1, 3, 0, ADepuis, AIdent};/'
  "more-behind-never-kept"     P 9 's/c->Suite = ASuite;/(void)ASuite;/'
  "crowd-held-by-arrivals"     P 8 's/const bool servi = ACle\.Servi == 3 \|\| \(c \? c->ReponseVue : ACle\.Servi != 0\);/const bool servi = ACle.Servi != 0;/'
  "round-held-slot-lapses"     P 9 's/it->second\.Rendue && !c->Ronde && /it->second.Rendue \&\& /'
  "relink-keeps-pace"          P P1 's/\n\s*FAppris\.LienPerdu\(\);\n/\n/'
  # What the policy learns.
  "kind-size-latest-only"      A S1 's/it->second = std::max\(ATaille, it->second - it->second \/ 8\);/it->second = ATaille;/'
  "kind-size-never-lowered"    A P3 's/it->second = std::max\(ATaille, it->second - it->second \/ 8\);/it->second = std::max(ATaille, it->second);/'
  "kinds-table-a-handful"      A S2 's/FClasses\.size\(\) < ClassesMax/FClasses.size() < 4/'
  "kinds-table-unbounded"      A P2 's/else if \(FClasses\.size\(\) < ClassesMax\)/else/'
  "times-table-a-handful"      A S2 's/FDureesClasses\.size\(\) < ClassesMax/FDureesClasses.size() < 4/'
  "unknown-not-largest"        A S3 's/return std::max\(AReglages\.SeuilHaut \/ 4, FReponseMax\);/return AReglages.SeuilHaut \/ 4;/'
  "largest-of-kinds-only"      A S3 's/(    FReponseMax = std::max\(FReponseMax, ATaille\);\n)(    if \(AClasse == 0\)\n        return;\n)/$2$1/'
  "client-size-latest-only"    A S4 's/AClient\.ReponseConnue = AClient\.ReponseVue \? std::max\(ATaille, AClient\.ReponseConnue - AClient\.ReponseConnue \/ 8\)\n\s*: ATaille;/AClient.ReponseConnue = ATaille;/'
  "client-not-raising-kind"    A S5 's/estimee = std::max\(connue, duClient\);/estimee = AClasse != 0 ? connue : duClient;/g'
  "order-bytes-not-counted"    A S5 's/std::max\(\{AOctets, AReglages\.ReponseAttendueMin, estimee\}\)/std::max(AReglages.ReponseAttendueMin, estimee)/g'
  "arrival-large-at-main-server" A S5 's/\(p\.ReponseInconnue && AAccueil \? std::max\(AOctets, AReglages\.ReponseAttendueMin\) : p\.Reponse\)/p.Reponse/'
  "awaited-not-raised"         A S6 's/\? std::max\(ACompte, ATaille\) : ACompte;/? ACompte : ACompte;/'
  "raise-other-kinds"          A S6 's/return !AAccueilAttendue && \(AClasseAttendue == 0 \|\| AClasseAttendue == AClasseVenue\);/return !AAccueilAttendue;/'
  "room-never-counted"         A S7 's/return AClient\.ReponseVue \? AClient\.ReponseConnue : 0;/return 0;/'
  "recent-time-latest-only"    A T1 's/FDureeReponse = std::max\(duree, FDureeReponse - FDureeReponse \/ 4\);/FDureeReponse = duree;/'
  "time-since-order-only"      A T1 's/AMaintenant - std::max\(APrecedente, APartie\);/AMaintenant - APartie;/'
  "round-trip-never-creeps"    A T2 's/\} else if \(derive > 0\) \{/} else if (false) {/'
  "kind-time-latest-only"      A T3 's/it->second = std::max\(travail, it->second - it->second \/ 8\);/it->second = travail;/'
  "time-learnt-beside-clients-others" A T3 's/if \(!ATete \|\| AAutres != 0\)/if (!ATete)/'
  "time-learnt-behind-others"  A T3 's/if \(!ATete \|\| AAutres != 0\)/if (AAutres != 0)/'
  "time-learnt-from-bunched-answer" A T3 's/if \(APartie < APrecedente && duree <= 0\)\n\s*return;//'
  "round-trip-not-taken-off"   A T3 's/std::max<TInstant>\(duree - FAllerRetour, 1\)/std::max<TInstant>(duree, 1)/'
  "client-time-ignored"        A T4 's/else if \(AClasse == 0 && AClient->DureeConnue >= 0 && !AAccueil\)/else if (false)/'
  "arrival-time-unknown"       A T4 's/p\.DureeInconnue = d == FDureesClasses\.end\(\) && !AAccueil;/p.DureeInconnue = d == FDureesClasses.end();/'
  "unknown-time-counted-known" A T5 's/return ATailleInconnue \|\| ADureeInconnue;/return ATailleInconnue;/'
  "small-whatever-time"        A T5 's/return !AInconnu && ADuree <= AReglages\.DelaiEnVolLien;/return !AInconnu;/'
  "probe-ignores-kinds-times"  A T6 's/2 \* FDureeReponse, 2 \* APlusLongue\}/2 * FDureeReponse}/'
  "probe-not-doubled"          A T6 's/\n\s*delai <<= std::clamp\(ASondes, 0, 16\);\n/\n/'
  "pace-counts-idle"           A T7 's/FOccupeDepuis = AVide \? -1 : AMaintenant;/FOccupeDepuis = AMaintenant;/; s/(void TApprentissageFlux::Occuper\(TInstant AMaintenant\)\n\{\n)(\s*FOccupeDepuis = AMaintenant;)/$1    if (FOccupeDepuis < 0)\n$2/'
  "pace-never-sheds"           A T7 's/while \(FOccupeCumul > 4000\)/while (false)/'
  "link-loss-forgets-learnt"   A P1 's/(void TApprentissageFlux::LienPerdu\(\)\n\{\n)/$1    FClasses.clear();\n    FDureesClasses.clear();\n    FReponseMax = 0;\n/'
  "link-loss-keeps-pace"       A P1 's/(void TApprentissageFlux::LienPerdu\(\)\n\{\n)\s*FOccupeCumul = 0;\n\s*FDebitRetires = 0;\n/$1/'
  "one-kind-never-ends"        A S4 's/AClient\.ClasseSeule = !AClient\.ReponseVue \|\| AClient\.ClasseSeule == AClasse \? AClasse : 0;/AClient.ClasseSeule = AClasse;/'
  "own-kind-not-the-clients"   A S5 's/return AClasse != 0 && !AAutres && AClient\.ReponseVue && AClient\.ClasseSeule == AClasse;/return false;/'
  "own-kind-while-others-awaited" A S5 's/return AClasse != 0 && !AAutres && /return AClasse != 0 \&\& /'
  "own-kind-time-not-the-clients" A T4 's/if \(sienne && AClient->DureeConnue >= 0\)\n(\s*)p\.Duree = std::max<TInstant>\(AClient->DureeConnue, 1\);\n\s*else if/if (false)\n$1p.Duree = 1;\n        else if/'
  # The link's turns.
  "arrival-holds-its-own"      P 9 's/return autre && \(servi/return arrivee \&\& (servi/'
  "arrival-spares-known-large" P 9 's/\(servi \|\| !APoids\.Inconnu\)/servi/'
  "two-own-figures-together"   P 8 's/if \(APoids\.DuClient && \(ACharge\.DuClient > 0 \|\| ACharge\.Inconnues > 0\)\)/if (false)/'
  "large-beside-own-figures"   P 8 's/if \(ACharge\.DuClient > 0 && !APoids\.DuClient && \(APoids\.Inconnu \|\| APoids\.Duree > delai\)\)/if (false)/'
  "arrival-passes-own-figures" P 9 's/\(!Petit\(APoids\) \|\| APoids\.DuClient\)/!Petit(APoids)/'
  "kind-larger-never-noted"    P 8 's/\n\s*c->ParClasse = true;/\n        c->ParClasse = false;/'
  "newcomer-room-not-kept"     P 9 's/\n\s*\+\+ACharge\.Inconnues;\n(\s*return;)/\n$1/'
  "known-small-room-not-kept"  P 9 's/(hold no room\)\.\n\s*)Ajouter\(ACharge, APoids\);/$1(void)0;/'
  "room-kept-behind-large"     P 9 's/if \(ACle\.Servi != 0 \|\| ACharge\.PlusLong > FReglages\.DelaiEnVolLien\)/if (ACle.Servi != 0)/'
  "room-kept-for-large-bytes"  P 9 's/ \|\| it->second\.Octets > FReglages\.EnVolLienMin//'
  "room-kept-for-lapsed-turn"  P 9 's/\n\s*\|\| \(it->second\.Rendue && AMaintenant - it->second\.RendueA > FReglages\.DelaiEnVolLien\)\)/)/'
  "crowd-slot-keeps-old-place" P 9 's/if \(c->Suite && !nouvelle\)/if (false)/'
)

lier() { # dir, objects...
  local d=$1; shift
  "$cxx" "$@" "${communs[@]}" $gtest -o "$d/tests_flux" 2>>"$d/erreurs"
}
executer() { # dir -> $dir/rc, $dir/echecs: the tests that failed
  local rc=0
  (cd "$1" && timeout 900 ./tests_flux >"$1/sortie" 2>&1) || rc=$?
  echo "$rc" >"$1/rc"
  # The tests' names (not gtest's count of them).
  awk '/^\[  FAILED  \] [A-Za-z_]/ { n = $4; sub(/,$/, "", n); print n }' "$1/sortie" | sort -u >"$1/echecs"
}

# The code as it is.
base="$tmp/fautes/base"
mkdir -p "$base"
lier "$base" "$tmp/obj/PolitiqueFlux.o" "$tmp/obj/ApprentissageFlux.o" || { cat "$base/erreurs"; exit 1; }
executer "$base"

planter() { # index
  local nom=${fautes[$1]} fichier=${fautes[$(($1 + 1))]} motif=${fautes[$(($1 + 3))]}
  local d="$tmp/fautes/$nom" unite autre
  if [ "$fichier" = P ]; then unite=PolitiqueFlux; autre=ApprentissageFlux; else unite=ApprentissageFlux; autre=PolitiqueFlux; fi
  mkdir -p "$d/net/transport"
  perl -0pe "$motif" "$src/net/transport/$unite.cpp" >"$d/net/transport/$unite.cpp"
  if cmp -s "$src/net/transport/$unite.cpp" "$d/net/transport/$unite.cpp"; then
    echo "not planted" >"$d/verdict"; return
  fi
  if ! "$cxx" "${drapeaux[@]}" -I"$src" -c "$d/net/transport/$unite.cpp" -o "$d/$unite.o" 2>"$d/erreurs" \
     || ! lier "$d" "$d/$unite.o" "$tmp/obj/$autre.o"; then
    echo "not built" >"$d/verdict"; return
  fi
  executer "$d"
  local rc; rc=$(cat "$d/rc")
  local nouveaux; nouveaux=$(comm -13 "$base/echecs" "$d/echecs" | tr '\n' ' ' | sed 's/ $//')
  if [ "$rc" -gt 1 ]; then
    echo "caught crash-or-timeout(rc=$rc) $nouveaux" >"$d/verdict"
  elif [ -n "$nouveaux" ]; then
    echo "caught $nouveaux" >"$d/verdict"
  else
    echo "MISSED" >"$d/verdict"
  fi
}

indices=()
for ((i = 0; i < ${#fautes[@]}; i += 4)); do
  if [ ${#choisies[@]} -eq 0 ] || printf '%s\n' "${choisies[@]}" | grep -qx "${fautes[$i]}"; then
    indices+=("$i")
  fi
done
actifs=0
for i in "${indices[@]}"; do
  planter "$i" &
  actifs=$((actifs + 1))
  if [ "$actifs" -ge "$jobs" ]; then wait -n || true; actifs=$((actifs - 1)); fi
done
wait

echo "Planted faults, judged by the flow tests CI runs (PolitiqueFluxTest, ToursLienTest, ApprentissageFluxTest, SimulationFluxTest)$(
  [ "$sansMarques" = 1 ] && echo ", the simulation's marks removed (SORV_SIMULATION_SANS_MARQUES=1)")."
if [ "$(cat "$base/rc")" != 0 ]; then
  echo "The code as it is fails (rc=$(cat "$base/rc")): $(tr '\n' ' ' <"$base/echecs")(not counted against the faults)"
else
  echo "The code as it is passes them all."
fi
printf '%-36s %-5s %s\n' "fault" "rule" "caught by (tests failing that pass without it)"
manquees=0
for i in "${indices[@]}"; do
  nom=${fautes[$i]}
  v=$(cat "$tmp/fautes/$nom/verdict")
  # The simulation's scenarios by their names alone.
  printf '%-36s %-5s %s\n' "$nom" "${fautes[$((i + 2))]}" \
    "$(sed 's|SimulationFlux/SimulationFluxScenario\.KeepsItsPromises/|SimulationFlux:|g' <<<"${v#caught }")"
  case "$v" in
    caught*) ;;
    *) manquees=$((manquees + 1)) ;;
  esac
done
echo "$((${#indices[@]} - manquees)) of ${#indices[@]} caught"
[ "$manquees" -eq 0 ]
