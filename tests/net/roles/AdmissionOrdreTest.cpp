// The decision on a received carried order, from the facts a role states.
#include "net/roles/AdmissionOrdre.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

using D = TypeDecisionAdmission;

// A logged-in client's order for an interlocutor here, nothing against it.
TFaitsOrdreRecu Ordinaire()
{
    // Only the facts that need setting are set; the table relies on the defaults for the rest.
    // Unique and FluxCompresses must start true, Requete, ModeExclusif and Interdit false, and
    // AvisApplication without an opinion, which is neither true nor false: an ordinary order is
    // processed, while one the application answers false is refused.
    TFaitsOrdreRecu f;
    f.ExpediteurConnu = true;
    f.PourIci = true;
    f.LienActif = true;
    f.ExpediteurLogue = true;
    return f;
}

// Each row alters a few facts of the ordinary order and names the one decision expected. Rows that
// alter several facts at once fix the precedence between rules: an unknown sender with Unique
// false gives Refuser, not Ignorer, so the sender is judged before the broadcast form.
TEST(AdmissionOrdre, DecisionTable)
{
    struct Cas {
        const char* nom;
        // A plain function pointer is enough because the lambdas capture nothing; a row can depend
        // only on the facts it is handed.
        void (*modifier)(TFaitsOrdreRecu&);
        D attendue;
    };
    const Cas cas[] = {
        {"ordinary order", [](TFaitsOrdreRecu&) {}, D::TraiterIci},
        {"sender without a row", [](TFaitsOrdreRecu& f) { f.ExpediteurConnu = false; }, D::Refuser},
        {"unknown sender of a broadcast is still refused",
         [](TFaitsOrdreRecu& f) {
             f.ExpediteurConnu = false;
             f.Unique = false;
         },
         D::Refuser},
        {"application refuses", [](TFaitsOrdreRecu& f) { f.AvisApplication = false; }, D::Refuser},
        {"application refuses an order to send on",
         [](TFaitsOrdreRecu& f) {
             // The application's refusal also outranks sending on: with PourIci false alone the
             // result would be Retransmettre.
             f.AvisApplication = false;
             f.PourIci = false;
         },
         D::Refuser},
        {"application accepts", [](TFaitsOrdreRecu& f) { f.AvisApplication = true; }, D::TraiterIci},
        {"broadcast form is ignored", [](TFaitsOrdreRecu& f) { f.Unique = false; }, D::Ignorer},
        {"request on compressed streams", [](TFaitsOrdreRecu& f) { f.Requete = true; }, D::TraiterIci},
        {"request on a stream not compressed",
         [](TFaitsOrdreRecu& f) {
             f.Requete = true;
             f.FluxCompresses = false;
         },
         D::Refuser},
        {"request not compressed, even if the application accepts",
         [](TFaitsOrdreRecu& f) {
             // Compression is a condition the application cannot lift, unlike the exclusive mode
             // below, where the same acceptance turns Refuser into TraiterIci.
             f.Requete = true;
             f.FluxCompresses = false;
             f.AvisApplication = true;
         },
         D::Refuser},
        {"request while a base is exclusive",
         [](TFaitsOrdreRecu& f) {
             f.Requete = true;
             f.ModeExclusif = true;
         },
         D::Refuser},
        {"the application's rule replaces the exclusive mode's",
         [](TFaitsOrdreRecu& f) {
             f.Requete = true;
             f.ModeExclusif = true;
             f.AvisApplication = true;
         },
         D::TraiterIci},
        {"a command (no request) while a base is exclusive", [](TFaitsOrdreRecu& f) { f.ModeExclusif = true; },
         D::TraiterIci},
        {"order the role forbids from clients", [](TFaitsOrdreRecu& f) { f.Interdit = true; }, D::Refuser},
        {"forbidden order, even if the application accepts",
         [](TFaitsOrdreRecu& f) {
             f.Interdit = true;
             f.AvisApplication = true;
         },
         D::Refuser},
        {"not for here: sent on", [](TFaitsOrdreRecu& f) { f.PourIci = false; }, D::Retransmettre},
        {"not for here, sender not logged in",
         [](TFaitsOrdreRecu& f) {
             f.PourIci = false;
             f.ExpediteurLogue = false;
         },
         D::RetransmissionImpossible},
        {"not for here, no link",
         [](TFaitsOrdreRecu& f) {
             f.PourIci = false;
             f.LienActif = false;
         },
         D::RetransmissionImpossible},
        // The rules for what is processed here do not apply to what goes on.
        {"not for here, request not compressed",
         [](TFaitsOrdreRecu& f) {
             // Either the uncompressed request or Interdit would refuse the order if it were for
             // here. With PourIci false, a logged-in sender and an active link, neither counts.
             f.PourIci = false;
             f.Requete = true;
             f.FluxCompresses = false;
             f.Interdit = true;
         },
         D::Retransmettre},
    };
    for (const Cas& c : cas) {
        // Fresh facts for each row, so that no change leaks into the next one.
        TFaitsOrdreRecu f = Ordinaire();
        c.modifier(f);
        EXPECT_EQ(DeciderAdmission(f), c.attendue) << c.nom;
    }
}

TEST(AdmissionOrdre, OnlyGrantedStatusesAreLoggedIn)
{
    using S = TypeStatutConnection;
    // The two loops name their statuses one by one, so a status added to the type is not covered
    // until it is put in one of them.
    for (S s : {S::AutoriseModif, S::AutoriseModifRestreinte, S::AutoriseConsult})
        EXPECT_TRUE(EstStatutAccorde(s)) << int(s);
    for (S s : {S::DemandeModif, S::DemandeModifRestreinte, S::DemandeConsult, S::NonAutorise, S::DemandeInvite,
                S::DemandeAdmin, S::DemandeAutomatique})
        EXPECT_FALSE(EstStatutAccorde(s)) << int(s);
}

} // namespace
} // namespace sorv
