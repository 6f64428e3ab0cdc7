/*
 * Checks that an error result built from text reports itself as an error.
 */
#include "core/Resultat.h"
#include "core/BinaryFormatter.h"
#include <gtest/gtest.h>
using namespace sorv;
TEST(Smoke, Builds) { IPtr<IResultat> r = NouvelleErreur("x"); EXPECT_TRUE(r->EstErreur()); }
