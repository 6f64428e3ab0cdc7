/*
 * Checks the registration, removal and calling of change notifiers for users, groups, server
 * profiles and assignments. Each subscriber writes a line to one shared journal, so comparing the
 * journal shows who was called, in what order and with which arguments. The registries are global,
 * and the fixture empties them after each test.
 */
#include "net/orders/EvenementsClientServeur.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace sorv::essai {
namespace {

// A line such as "A:U2:12:1" reads: subscriber A, users routine, change code 2, number 12, table
// not null. The journal is only pointed to and must outlive the subscriber.
struct TAbonne {
    QString Nom;
    QStringList* Journal;
    void Utilisateurs(TypeGenreModifBU c, uint32_t i, TXiUtilisateur* t)
    {
        *Journal << QStringLiteral("%1:U%2:%3:%4").arg(Nom).arg(int(c)).arg(i).arg(t != nullptr);
    }
    // Has the same signature as Utilisateurs, so the same registry accepts it and only the routine
    // tells the two entries apart.
    void Autre(TypeGenreModifBU c, uint32_t i, TXiUtilisateur*)
    {
        *Journal << QStringLiteral("%1:autre%2:%3").arg(Nom).arg(int(c)).arg(i);
    }
    void Groupes(TypeGenreModifBU c, uint32_t i, TXiGroupeUtilisateurs*) { *Journal << QStringLiteral("%1:G%2:%3").arg(Nom).arg(int(c)).arg(i); }
    void Profils(TypeGenreModifBU c, uint32_t i, TXiProfilServeur*) { *Journal << QStringLiteral("%1:P%2:%3").arg(Nom).arg(int(c)).arg(i); }
    void Affectations(TypeGenreModifBU c, uint32_t i, TXiAffectationUtilisateur*)
    {
        *Journal << QStringLiteral("%1:A%2:%3").arg(Nom).arg(int(c)).arg(i);
    }
};

class EvenementsClientServeur : public ::testing::Test {
protected:
    // Entries point to subscribers that are members of the fixture; left registered, they would be
    // called after its destruction.
    void TearDown() override { ViderNotifiersChangement(); }
    QStringList journal;
    // Declared after the journal, whose address they keep.
    TAbonne a{QStringLiteral("A"), &journal}, b{QStringLiteral("B"), &journal}, c{QStringLiteral("C"), &journal};
    static TypeNotifierChangementUtilisateurs U(TAbonne& x) { return {&x, &TAbonne::Utilisateurs}; }
};

TEST_F(EvenementsClientServeur, NotifiersAreCalledInRegistrationOrder)
{
    // The table is only passed on: an address stands for it.
    int marqueur = 0;
    auto* table = reinterpret_cast<TXiUtilisateur*>(&marqueur);
    NotifierChangementUtilisateurs(TypeGenreModifBU::GM_Creation, 1, table); // none registered
    EXPECT_TRUE(journal.isEmpty());
    AjouterNotifierChangementUtilisateurs(U(a));
    AjouterNotifierChangementUtilisateurs(U(b));
    NotifierChangementUtilisateurs(TypeGenreModifBU::GM_Suppression, 12, table);
    // A before B, as registered; the code 2 is GM_Suppression.
    EXPECT_EQ(journal, (QStringList{QStringLiteral("A:U2:12:1"), QStringLiteral("B:U2:12:1")}));
}

TEST_F(EvenementsClientServeur, RemovalTakesTheEntryOfThatRoutineOnThatObject)
{
    int marqueur = 0;
    auto* table = reinterpret_cast<TXiUtilisateur*>(&marqueur);
    AjouterNotifierChangementUtilisateurs(U(a));
    AjouterNotifierChangementUtilisateurs(U(b));
    AjouterNotifierChangementUtilisateurs(U(c));
    RetirerNotifierChangementUtilisateurs(U(b));
    // The object a is registered, but with another routine, so its entry must stay: object and
    // routine both have to match.
    RetirerNotifierChangementUtilisateurs({&a, &TAbonne::Autre}); // never registered
    NotifierChangementUtilisateurs(TypeGenreModifBU::GM_Modification, 3, table);
    // Removing the middle entry keeps the order of the others.
    EXPECT_EQ(journal, (QStringList{QStringLiteral("A:U1:3:1"), QStringLiteral("C:U1:3:1")}));

    // Same routine, two objects: the departing object's own entry goes.
    journal.clear();
    RetirerNotifierChangementUtilisateurs(U(c));
    NotifierChangementUtilisateurs(TypeGenreModifBU::GM_Modification, 4, table);
    EXPECT_EQ(journal, QStringList{QStringLiteral("A:U1:4:1")});
}

TEST_F(EvenementsClientServeur, TheFourRegistriesAreApart)
{
    AjouterNotifierChangementGroupesUtilisateurs({&a, &TAbonne::Groupes});
    AjouterNotifierChangementProfilsServeurs({&b, &TAbonne::Profils});
    AjouterNotifierChangementAffectationsUtilisateurs({&c, &TAbonne::Affectations});
    NotifierChangementGroupesUtilisateurs(TypeGenreModifBU::GM_Creation, 5, nullptr);
    NotifierChangementProfilsServeurs(TypeGenreModifBU::GM_Modification, 6, nullptr);
    NotifierChangementAffectationsUtilisateurs(TypeGenreModifBU::GM_Suppression, 7, nullptr);
    // No users notifier is registered, so this call must leave no line, even though the other
    // three registries have one.
    NotifierChangementUtilisateurs(TypeGenreModifBU::GM_Creation, 8, nullptr);
    EXPECT_EQ(journal, (QStringList{QStringLiteral("A:G0:5"), QStringLiteral("B:P1:6"), QStringLiteral("C:A2:7")}));

    journal.clear();
    // Each removal must act on its own registry; an entry missed here would write to the journal
    // again below.
    RetirerNotifierChangementGroupesUtilisateurs({&a, &TAbonne::Groupes});
    RetirerNotifierChangementProfilsServeurs({&b, &TAbonne::Profils});
    RetirerNotifierChangementAffectationsUtilisateurs({&c, &TAbonne::Affectations});
    NotifierChangementGroupesUtilisateurs(TypeGenreModifBU::GM_Creation, 5, nullptr);
    NotifierChangementProfilsServeurs(TypeGenreModifBU::GM_Modification, 6, nullptr);
    NotifierChangementAffectationsUtilisateurs(TypeGenreModifBU::GM_Suppression, 7, nullptr);
    EXPECT_TRUE(journal.isEmpty());
}

} // namespace
} // namespace sorv::essai
