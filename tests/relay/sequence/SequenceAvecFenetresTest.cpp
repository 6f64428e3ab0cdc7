// The connection sequence as window mode runs it, against the main-server
// test peer in its own process: what it asks of the windows, the password
// dialog's answer, a session resumed without asking, and what each restart
// does to the link by its connection mode.
#include "tests/relay/support/BancRelais.h"
#include "tests/relay/support/PairServeurPrincipal.h"

#include "net/roles/KorRelais.h"

namespace sorv::essai {
namespace {

// Notes what the sequence asks of the windows.
class TFenetresNotees : public TFenetresSequence {
public:
    explicit TFenetresNotees(QStringList& AJournal) : FJournal(AJournal) {}
    void AfficherChoixServeur() override { Noter(QStringLiteral("choix")); }
    void AfficherFichePrincipale(bool AActive) override
    {
        Noter(AActive ? QStringLiteral("principale") : QStringLiteral("principale inactive"));
    }
    void AfficherDialogueMotDePasse(bool ASaisie) override
    {
        Noter(ASaisie ? QStringLiteral("dialogue") : QStringLiteral("dialogue inactif"));
    }
    void MasquerDialogueMotDePasse() override { Noter(QStringLiteral("dialogue masqué")); }
    void LibererDialogueMotDePasse() override { Noter(QStringLiteral("dialogue libéré")); }
    bool FichePrincipaleExiste() const override { return true; }

private:
    // One entry per change, so that repeated idle steps do not pile up.
    void Noter(const QString& A)
    {
        if (FJournal.isEmpty() || FJournal.last() != A)
            FJournal << A;
    }
    QStringList& FJournal;
};

class SequenceAvecFenetres : public BancRelais {
protected:
    // Started in window mode with the windows noted.
    void DemarrerAvecFenetres(const QStringList& AArguments)
    {
        Demarrer(AArguments);
        app->Personnalisation()->DefinirSansAffichage([] { return false; });
        app->Personnalisation()->SetFenetres(std::make_unique<TFenetresNotees>(fenetres));
    }
    TInformationsConnexion* Informations() const { return InformationsConnexionRelais(); }
    QStringList fenetres;
};

TEST_F(SequenceAvecFenetres, ThePasswordDialogSuppliesTheCredentials)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    // A shortcut's start: address and port, nothing else.
    DemarrerAvecFenetres({QStringLiteral("sorv-relay"), QStringLiteral("127.0.0.1"), QString::number(serveur.Port)});
    EXPECT_EQ(Etat(), 2);
    // The dialog waits for the operator; nothing moves meanwhile.
    ASSERT_TRUE(Avancer([this] { return Etat() == 6; })) << Trace();
    Avancer([] { return false; }, 200);
    EXPECT_EQ(Etat(), 6);
    EXPECT_EQ(fenetres, (QStringList{"choix", "principale inactive", "dialogue"}));
    EXPECT_TRUE(app->GetParametresServiceNT().isEmpty());

    app->Personnalisation()->ValiderIdentifiants(QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    ASSERT_TRUE(Avancer([this] { return Etat() == 11; })) << Trace();
    EXPECT_TRUE(app->ServeurRelais()->GetTcpActif());
    // Identifying (7), logged in (9), the listener started (10).
    EXPECT_EQ(fenetres, (QStringList{"choix", "principale inactive", "dialogue", "principale inactive",
                                     "dialogue inactif", "principale", "dialogue masqué", "principale",
                                     "dialogue masqué"}))
        << fenetres.join(QLatin1Char(',')).toStdString();
    // Once identified, the service would connect where the link does; its
    // password is never among its parameters.
    EXPECT_EQ(app->GetParametresServiceNT(), (QStringList{"127.0.0.1", QString::number(serveur.Port)}));

    app->Personnalisation()->LibererDialogueMotDePasse();
    EXPECT_EQ(fenetres.last(), "dialogue libéré");
}

TEST_F(SequenceAvecFenetres, CancellingTheDialogStartsAgainFromTheChoice)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    DemarrerAvecFenetres({QStringLiteral("sorv-relay"), QStringLiteral("127.0.0.1"), QString::number(serveur.Port)});
    ASSERT_TRUE(Avancer([this] { return Etat() == 6; })) << Trace();
    app->Personnalisation()->AnnulerIdentification();
    // Window mode waits at the choice for the operator.
    ASSERT_TRUE(Avancer([this] { return Etat() == 1; })) << Trace();
    Avancer([] { return false; }, 200);
    EXPECT_EQ(Etat(), 1);
    EXPECT_EQ(fenetres.last(), "choix");
    EXPECT_FALSE(app->ClientRelais()->GetTcpActif());
}

TEST_F(SequenceAvecFenetres, AnOpenSessionIsResumedWithoutAsking)
{
    TPairServeurPrincipal serveur;
    ASSERT_NE(serveur.Port, 0);
    DemarrerAvecFenetres({QStringLiteral("sorv-relay")});
    // What an interruption by the main server's administrator leaves.
    Informations()->SetAdresse(QStringLiteral("127.0.0.1"));
    Informations()->SetPort(QString::number(serveur.Port));
    app->Personnalisation()->ValiderIdentifiants(QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    app->Personnalisation()->SetEtat(0);
    Informations()->OuvrirSession(true);
    ASSERT_TRUE(Avancer([this] { return Etat() == 11; })) << Trace();
    // The discovery's start found the session valid: no choice, no dialog.
    EXPECT_FALSE(etats.contains(1)) << Trace();
    EXPECT_FALSE(fenetres.contains("dialogue"));
    EXPECT_FALSE(Informations()->SessionOuverte());
}

TEST_F(SequenceAvecFenetres, EachRestartOpensTheLinkByItsConnectionMode)
{
    struct Cas {
        const char* nom;
        TypeModeConnexion mode;
        bool udp, tcp;
    };
    const Cas cas[] = {
        {"le relais appelle le serveur", TypeModeConnexion::MC_ClientServeur, true, false},
        {"le serveur rappelle le relais", TypeModeConnexion::MC_ServeurClient, false, true},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        DemarrerAvecFenetres({QStringLiteral("sorv-relay")});
        TKorClientRelais* lien = app->ClientRelais();
        lien->SetModeConnexion(c.mode);
        lien->SetPortTcpLocal(QStringLiteral("0"));
        bool fait = true;
        app->OnInactivite(app, fait);
        EXPECT_FALSE(fait);
        EXPECT_EQ(Etat(), 1);
        EXPECT_EQ(lien->GetUdpActif(), c.udp);
        EXPECT_EQ(lien->GetTcpActif(), c.tcp);
        Arreter();
    }
}

} // namespace
} // namespace sorv::essai
