/*
 * Drives the password dialog through a table of two cases, with a recording double in place of the
 * connection sequence. The double supplies the caption, the user name and whether that name can be
 * edited. The test then clicks one of the two buttons, and the dialog's answer comes back as an
 * entry in the double's call list, which is compared with the expected one.
 */
#include "core/object/ObjetInterfacable.h"
#include "relay/windows/lock/DlgVerificationMDP.h"
#include "ui/buttons/SkinButton.h"
#include "ui/inputs/ChampsSkin.h"

#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace sorv {
namespace {

// The connection sequence's side of the dialog, recorded.
class TGestionReseauEssai : public TObjetInterfacable, public virtual IGestionVerificationMDPReseau {
    SORV_CLASSE(TGestionReseauEssai, TObjetInterfacable)
    SORV_INTERFACES(IGestionVerificationMDPReseau)

public:
    TGestionReseauEssai() : TObjetInterfacable(true) {}
    void GetUtilisateurPropose(QString& ACaption, QString& AUtilisateur, bool& AModifiable) override
    {
        ACaption = Caption;
        AUtilisateur = QStringLiteral("SPR");
        AModifiable = Modifiable;
    }
    void ValiderIdentifiants(const QString& AUtilisateur, const QString& AMotDePasse) override
    {
        // The slash joins both arguments into one comparable string: SPR and mdp give "SPR/mdp".
        Appels << AUtilisateur + QLatin1Char('/') + AMotDePasse;
    }
    void AnnulerIdentification() override { Appels << QStringLiteral("annuler"); }
    QString Caption;
    bool Modifiable = false;
    QStringList Appels;
};

} // namespace
SORV_DEFINIR_CLASSE(TGestionReseauEssai, TObjetInterfacable, nullptr, nullptr)
namespace {

TEST(DlgVerificationMDP, ModeReseau)
{
    // The empty caption in the second case covers the fallback: the dialog is then expected to
    // show "Connexion".
    const struct {
        const char* nom;
        QString caption;
        bool modifiable;
        bool valider;
        QString captionAttendue;
        QStringList appels;
    } cas[] = {
        {"valider", "Connexion au serveur", false, true, "Connexion au serveur", {"SPR/mdp"}},
        {"annuler", "", true, false, "Connexion", {"annuler"}},
    };
    for (const auto& c : cas) {
        auto* g = New<TGestionReseauEssai>();
        // Declared before the dialog, so destroyed after it: this reference holds the double until
        // the dialog is gone.
        IPtr<IGestionVerificationMDPReseau> garde(g);
        g->Caption = c.caption;
        g->Modifiable = c.modifiable;
        TDlgVerificationMDP dlg;
        dlg.GestionReseau = g;
        dlg.show();
        EXPECT_EQ(dlg.Caption(), c.captionAttendue) << c.nom;
        EXPECT_EQ(dlg.PUserName->text(), QStringLiteral("SPR")) << c.nom;
        EXPECT_EQ(dlg.PUserName->isEnabled(), c.modifiable) << c.nom;
        EXPECT_EQ(dlg.BtnOK->Caption(), QStringLiteral("Valider")) << c.nom;
        if (c.valider) {
            QTest::keyClicks(dlg.EditMotDePasse, QStringLiteral("mdp"));
            QTest::mouseClick(dlg.BtnOK, Qt::LeftButton);
            // Input waits for the sequence's answer.
            EXPECT_FALSE(dlg.isEnabled()) << c.nom;
            EXPECT_TRUE(dlg.isVisible()) << c.nom;
        } else {
            QTest::mouseClick(dlg.BtnCancel, Qt::LeftButton);
            EXPECT_FALSE(dlg.isVisible()) << c.nom;
        }
        EXPECT_EQ(g->Appels, c.appels) << c.nom;
        // Cut before the pass ends, where the dialog is destroyed first and the guard after it.
        dlg.GestionReseau = nullptr;
    }
}

} // namespace
} // namespace sorv
