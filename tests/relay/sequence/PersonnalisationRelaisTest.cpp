// The connection sequence's rules that need no link: the version check and
// what it shows, the password dialog's verifier, the automatic reconnection.
#include "tests/relay/support/BancRelais.h"

namespace sorv::essai {
namespace {

class Sequence : public BancRelais {
protected:
    void SetUp() override
    {
        BancRelais::SetUp();
        info = IPtr<TInformationsConnexion>(New<TInformationsConnexion>());
        TSingletonDictionnaireExtensions::AjouterExtension(IInformationsConnexion::IID,
                                                           static_cast<IInformationsConnexion*>(info.get()));
    }
    void TearDown() override
    {
        TSingletonDictionnaireExtensions::SupprimerExtension(IInformationsConnexion::IID);
        BancRelais::TearDown();
    }
    IPtr<TInformationsConnexion> info;
};

TEST_F(Sequence, VersionCheck)
{
    const TypeVersion v22 = TypeVersion::Create({22, 0, 1, 0});
    const TypeVersion v23 = TypeVersion::Create({23, 0, 1, 0});
    struct Cas {
        const char* nom;
        TypeVersion relais, serveur;
        bool distant, sansAffichage, enCours, miseAJourReussie;
        bool attendu;
        QString titre;
        int miseAJour;
    };
    const Cas cas[] = {
        {"versions égales", v22, v22, false, true, false, false, true, {}, 0},
        {"relais plus ancien sans affichage", v22, v23, false, true, false, false, false, SVersionRelaisInferieure, 0},
        {"relais plus ancien, mise à jour manquée", v22, v23, false, false, false, false, false,
         SVersionRelaisInferieure, 1},
        {"relais plus ancien, mise à jour faite", v22, v23, false, false, false, true, false, {}, 1},
        {"mise à jour déjà en cours", v22, v23, false, false, true, false, false, {}, 0},
        {"relais plus ancien sur un disque distant", v22, v23, true, false, false, false, false,
         SVersionRelaisInferieureDistant, 0},
        {"relais plus récent", v23, v22, false, true, false, false, false, SVersionRelaisSuperieure, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        messages->Messages.clear();
        messages->Delais.clear();
        IPtr<TPersonnalisationRelaisSorv> p(New<TPersonnalisationRelaisSorv>());
        int miseAJour = 0;
        bool enCoursPendant = false;
        bool enCours = c.enCours;
        p->FVersionRelais = [&c] { return c.relais; };
        p->FSurDisqueDistant = [&c] { return c.distant; };
        p->FSansAffichage = [&c] { return c.sansAffichage; };
        p->FMiseAJour = [&](const TypeVersion& AVersion) {
            ++miseAJour;
            enCoursPendant = enCours;
            EXPECT_EQ(AVersion, c.serveur);
            return c.miseAJourReussie;
        };
        EXPECT_EQ(p->VerifierVersionServeur(c.serveur, enCours), c.attendu);
        EXPECT_EQ(miseAJour, c.miseAJour);
        if (c.miseAJour) {
            EXPECT_TRUE(enCoursPendant);
            EXPECT_FALSE(enCours);
        }
        if (c.titre.isEmpty()) {
            EXPECT_TRUE(messages->Messages.isEmpty());
            continue;
        }
        ASSERT_EQ(messages->Messages.size(), 1);
        EXPECT_EQ(messages->Messages[0], c.titre + QLatin1Char('|') + SVersionDuRelais + QLatin1Char(' ') +
                                             c.relais.EnChaine() + QStringLiteral("\r\n") + SVersionDuServeur +
                                             QLatin1Char(' ') + c.serveur.EnChaine());
        EXPECT_EQ(messages->Delais, QList<uint32_t>{5000});
    }
}

TEST_F(Sequence, PasswordDialogVerifier)
{
    IPtr<TPersonnalisationRelaisSorv> p(New<TPersonnalisationRelaisSorv>());
    QString premier = QStringLiteral("x"), second;
    bool indicateur = true;
    p->GetUtilisateurPropose(premier, second, indicateur);
    EXPECT_EQ(premier, QString());
    EXPECT_EQ(second, "SPR");
    EXPECT_FALSE(indicateur);

    p->ValiderIdentifiants(QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    EXPECT_EQ(p->Etat(), 7);
    EXPECT_TRUE(info->GetLogin().MemeValeurQue(QStringLiteral("INV")));
    EXPECT_TRUE(info->GetMotDePasse().MemeValeurQue(QString()));
    EXPECT_TRUE(info->GetLoginEtendu().MemeValeurQue(QStringLiteral("spr")));
    EXPECT_TRUE(info->GetMotDePasseEtendu().MemeValeurQue(QStringLiteral("secret-spr")));
    EXPECT_FALSE(info->GetMotDePasseEtendu().MemeValeurQue(QStringLiteral("SECRET-SPR")));
    p->AnnulerIdentification();
    EXPECT_EQ(p->Etat(), 0);
}

TEST_F(Sequence, AutomaticReconnectionOnlyFromTheChoiceState)
{
    IPtr<TPersonnalisationRelaisSorv> p(New<TPersonnalisationRelaisSorv>());
    info->OuvrirSession(true);
    p->VerifierReconnexionAutomatique();
    EXPECT_EQ(p->Etat(), 0);
    p->SetEtat(1);
    p->VerifierReconnexionAutomatique();
    EXPECT_EQ(p->Etat(), 2);
}

} // namespace
} // namespace sorv::essai
