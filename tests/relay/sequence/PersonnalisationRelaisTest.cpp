// The connection sequence's rules that need no link: the version check and
// what it shows, the password dialog's verifier, the automatic reconnection,
// what the journal says when the sequence starts again.
#include "tests/relay/support/BancRelais.h"

#include "app/update/MajAuto.h"
#include "net/link/ModuleClientRelais.h"
#include "tests/support/JournauxNotes.h"

namespace sorv::essai {
namespace {

// Puts a connection information object of the test's own in the extension dictionary, under the
// interface's IID. The sequence is not handed it by these tests, yet what the sequence stores can
// be read back through info.
class Sequence : public BancRelais {
protected:
    void SetUp() override
    {
        BancRelais::SetUp();
        info = IPtr<TInformationsConnexion>(New<TInformationsConnexion>());
        // The cast gives the dictionary the pointer to the very interface that the IID names.
        TSingletonDictionnaireExtensions::AjouterExtension(IInformationsConnexion::IID,
                                                           static_cast<IInformationsConnexion*>(info.get()));
    }
    void TearDown() override
    {
        // Taken out in the reverse order of SetUp, before the base bench closes down.
        TSingletonDictionnaireExtensions::SupprimerExtension(IInformationsConnexion::IID);
        BancRelais::TearDown();
    }
    IPtr<TInformationsConnexion> info;
};

// Runs VerifierVersionServeur over a table of cases and checks four effects of each: the result,
// the calls to the update hook, the journal and the message shown.
TEST_F(Sequence, VersionCheck)
{
    const TypeVersion v22 = TypeVersion::Create({22, 0, 1, 0});
    const TypeVersion v23 = TypeVersion::Create({23, 0, 1, 0});
    // One row of the table. The flags are what the hooks answer, and enCours is the update flag's
    // value on entry. An empty titre means that no message may be shown, and miseAJour is the
    // number of calls expected to the update hook.
    struct Cas {
        const char* nom;
        TypeVersion relais, serveur;
        bool distant, sansAffichage, enCours, miseAJourReussie;
        bool attendu;
        QString titre;
        int miseAJour;
    };
    // Read the rows by the update hook's count. With 22 facing 23, it is called once if there is a
    // display, the disk is not distant and no update runs; its failure then brings the message
    // SVersionRelaisInferieure. A distant disk gives 0 calls and a title of its own, and an update
    // already running gives 0 calls and no message.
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
    // A relay without a display that stays behind its server says so in the
    // journal, with both versions; one that updates journals its stop; no
    // other case writes there.
    auto* journaux = New<TJournauxNotes>();
    // Holds a reference for the whole test, while the bare pointer serves to read and clear the
    // lines between cases.
    IPtr<IJournauxEvenements> garde(journaux);
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, garde.get());
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        journaux->Lignes.clear();
        messages->Messages.clear();
        messages->Delais.clear();
        // A new object for each case, since these hooks take one owner at a time.
        IPtr<TPersonnalisationRelaisSorv> p(New<TPersonnalisationRelaisSorv>());
        int miseAJour = 0;
        bool enCoursPendant = false;
        // The check changes this flag through a reference and the table is const, so it works on a
        // copy.
        bool enCours = c.enCours;
        p->DefinirVersionRelais([&c] { return c.relais; });
        p->DefinirSurDisqueDistant([&c] { return c.distant; });
        p->DefinirSansAffichage([&c] { return c.sansAffichage; });
        // Reads the flag from inside the call: it must already be true while the update runs,
        // which is what stops a second check from starting another one.
        p->DefinirMiseAJour([&](const TypeVersion& AVersion) {
            ++miseAJour;
            enCoursPendant = enCours;
            EXPECT_EQ(AVersion, c.serveur);
            return c.miseAJourReussie;
        });
        EXPECT_EQ(p->VerifierVersionServeur(c.serveur, enCours), c.attendu);
        EXPECT_EQ(miseAJour, c.miseAJour);
        // The flag is lowered again after the update, whether it succeeded or not. When the hook
        // was not called there is nothing to compare: the case that enters with the flag true is
        // left out here.
        if (c.miseAJour) {
            EXPECT_TRUE(enCoursPendant);
            EXPECT_FALSE(enCours);
        }
        // A journal line is category, level and text joined by "|". Only the second row reaches
        // this branch.
        if (c.sansAffichage && c.relais < c.serveur)
            EXPECT_EQ(journaux->Lignes, QStringList{SCategorieJournalMaj + "|" + SJournalAvertissement + "|" +
                                                    SJournalMajSansAffichage.arg(c.relais.EnChaine(),
                                                                                 c.serveur.EnChaine())});
        else if (c.miseAJourReussie) {
            // The relay ends for its installer: said as a stop.
            ASSERT_EQ(journaux->Lignes.size(), 1);
            EXPECT_TRUE(journaux->Lignes[0].startsWith("Base|" + SJournalInformations + "|" + SArretDemande))
                << journaux->Lignes[0].toStdString();
        } else
            EXPECT_TRUE(journaux->Lignes.isEmpty()) << journaux->Lignes.join('\n').toStdString();
        // Covers equal versions, a successful update and one already running: the user sees
        // nothing.
        if (c.titre.isEmpty()) {
            EXPECT_TRUE(messages->Messages.isEmpty());
            continue;
        }
        ASSERT_EQ(messages->Messages.size(), 1);
        // The message is noted as title, "|" and text, the relay's version coming before the
        // server's.
        EXPECT_EQ(messages->Messages[0], c.titre + QLatin1Char('|') + SVersionDuRelais + QLatin1Char(' ') +
                                             c.relais.EnChaine() + QStringLiteral("\r\n") + SVersionDuServeur +
                                             QLatin1Char(' ') + c.serveur.EnChaine());
        EXPECT_EQ(messages->Delais, QList<uint32_t>{5000});
    }
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
}

// Follows the credentials from the proposal in the dialog to the connection information, then the
// cancellation.
TEST_F(Sequence, PasswordDialogVerifier)
{
    IPtr<TPersonnalisationRelaisSorv> p(New<TPersonnalisationRelaisSorv>());
    // Filled with other values than those expected, so that the checks see the call overwrite
    // them.
    QString premier = QStringLiteral("x"), second;
    bool indicateur = true;
    p->GetUtilisateurPropose(premier, second, indicateur);
    EXPECT_EQ(premier, QString());
    EXPECT_EQ(second, "SPR");
    EXPECT_FALSE(indicateur);

    // What the operator types goes to the extended login and password. The plain login becomes INV
    // with an empty password, and the sequence moves to state 7.
    p->ValiderIdentifiants(QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    EXPECT_EQ(p->Etat(), 7);
    EXPECT_TRUE(info->GetLogin().MemeValeurQue(QStringLiteral("INV")));
    EXPECT_TRUE(info->GetMotDePasse().MemeValeurQue(QString()));
    // Given as "SPR" and found equal to "spr": case does not count in this login, but it does in
    // the password below.
    EXPECT_TRUE(info->GetLoginEtendu().MemeValeurQue(QStringLiteral("spr")));
    EXPECT_TRUE(info->GetMotDePasseEtendu().MemeValeurQue(QStringLiteral("secret-spr")));
    EXPECT_FALSE(info->GetMotDePasseEtendu().MemeValeurQue(QStringLiteral("SECRET-SPR")));
    p->AnnulerIdentification();
    EXPECT_EQ(p->Etat(), 0);
}

// An open session alone is not enough: from state 0 the call changes nothing, from state 1 it
// moves to 2.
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

TEST_F(Sequence, EachReturnToTheStartIsJournalledOncePerCause)
{
    auto* journaux = New<TJournauxNotes>();
    IPtr<IJournauxEvenements> garde(journaux);
    TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, garde.get());
    // Declared before the module, which is given its address, and so destroyed after it.
    TGestionnaireInvocateursMultiples invocateurs;
    IPtr<IGestionMessageEvenementsReseaux> m(New<TGestionMessageEvenementsReseaux>());
    std::unique_ptr<TModuleClientRelais> module(new TModuleClientRelais(&invocateurs, m.get()));
    IPtr<TPersonnalisationRelaisSorv> p(New<TPersonnalisationRelaisSorv>());
    p->DefinirSansAffichage([] { return false; });
    // The clock stays at 0 throughout, so nothing below depends on time passing.
    int64_t horloge = 0;
    p->DefinirHorloge([&horloge] { return horloge; });
    p->SetGestionClientDonnees(module.get());
    info->SetAdresse(QStringLiteral("127.0.0.1"));
    info->SetPort(QStringLiteral("49500"));

    // A main server that cannot be reached, tried again and again (the link
    // reports its loss twice each time): said once.
    for (int i = 0; i < 3; ++i) {
        // Leaving 3 for 0 is journalled as a connection that could not be made. The three rounds
        // call SetEtat(0) six times and must give one line.
        p->SetEtat(3);
        p->SetEtat(0);
        p->SetEtat(0);
    }
    // Asking for the server profiles raises (no main server to ask).
    p->SetEtat(5);
    // Starts true so that the check below sees the step set it to false.
    bool fait = true;
    // The exception does not leave this call: the sequence goes back to 0 and the exception's text
    // ends up in the journal line.
    p->AvancerConnexion(nullptr, fait);
    EXPECT_EQ(p->Etat(), 0);
    EXPECT_FALSE(fait);
    // Logged in, then the link lost; a cause seen before is said again once
    // another came between.
    p->SetEtat(9);
    // The cause comes from the state being left: 9 gives a lost link, 3 an impossible connection.
    p->SetEtat(0);
    p->SetEtat(3);
    p->SetEtat(0);
    // The operator gives up at the password dialog.
    p->SetEtat(6);
    p->AnnulerIdentification();
    EXPECT_EQ(p->Etat(), 0);

    const QString debut = QStringLiteral("Base|Avertissement|") + SRetourSequence;
    const QString serveur = QStringLiteral(" (127.0.0.1:49500)");
    // Five lines for ten returns to 0: one for the whole loop, then one each for the profiles, the
    // lost link, the connection failing again and the cancelled dialog.
    EXPECT_EQ(journaux->Lignes,
              QStringList({debut + "connexion au serveur principal impossible" + serveur,
                           debut + "demande des profils serveurs en échec : Serveur principal inconnu" + serveur,
                           debut + "lien vers le serveur principal perdu" + serveur,
                           debut + "connexion au serveur principal impossible" + serveur,
                           debut + "identification annulée" + serveur}))
        << journaux->Lignes.join(QLatin1Char('\n')).toStdString();
    // The sequence was given the module by a bare pointer, so it is taken back before the module
    // is destroyed.
    p->SetGestionClientDonnees(nullptr);
    TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
}

} // namespace
} // namespace sorv::essai
