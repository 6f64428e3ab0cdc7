// The password dialog in network mode answered by the connection sequence
// itself: what the operator types becomes the link's credentials.
#include "core/services/DictionnaireExtensions.h"
#include "relay/connection/InformationsConnexion.h"
#include "relay/sequence/PersonnalisationRelais.h"
#include "relay/windows/lock/DlgVerificationMDP.h"
#include "ui/buttons/SkinButton.h"
#include "ui/inputs/ChampsSkin.h"

#include <QTest>

#include <gtest/gtest.h>

namespace sorv {
namespace {

// Drives the real dialog with simulated keys and clicks, once to accept and once to cancel, and
// reads the outcome in the sequence's state.
TEST(VerificateurMotDePasse, TheDialogsAnswerMovesTheSequenceOn)
{
    IPtr<TInformationsConnexion> info(New<TInformationsConnexion>());
    // There is no bench here, so the test registers the connection information itself and removes
    // it at the end.
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationsConnexion::IID,
                                                       static_cast<IInformationsConnexion*>(info.get()));
    IPtr<TPersonnalisationRelaisSorv> p(New<TPersonnalisationRelaisSorv>());
    for (const bool valider : {true, false}) {
        SCOPED_TRACE(valider ? "valider" : "annuler");
        // The same sequence serves both rounds, and the first leaves it in state 7: it is put back
        // to the dialog's state.
        p->SetEtat(6);
        TDlgVerificationMDP dlg;
        // Set before the dialog is shown, so that it has the sequence to work with from the start.
        dlg.GestionReseau = p.get();
        dlg.show();
        // The supervisor is proposed.
        EXPECT_EQ(dlg.PUserName->text(), "SPR");
        if (valider) {
            // The user name is left as proposed, hence SPR in the extended login below.
            QTest::keyClicks(dlg.EditMotDePasse, QStringLiteral("secret-spr"));
            QTest::mouseClick(dlg.BtnOK, Qt::LeftButton);
            EXPECT_EQ(p->Etat(), 7);
            EXPECT_TRUE(info->GetLogin().MemeValeurQue(QStringLiteral("INV")));
            EXPECT_TRUE(info->GetLoginEtendu().MemeValeurQue(QStringLiteral("SPR")));
            EXPECT_TRUE(info->GetMotDePasseEtendu().MemeValeurQue(QStringLiteral("secret-spr")));
        } else {
            QTest::mouseClick(dlg.BtnCancel, Qt::LeftButton);
            EXPECT_EQ(p->Etat(), 0);
        }
        // Unhooked while both still exist; the dialog is destroyed at the end of each round, the
        // sequence after the loop.
        dlg.GestionReseau = nullptr;
    }
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationsConnexion::IID);
}

} // namespace
} // namespace sorv
