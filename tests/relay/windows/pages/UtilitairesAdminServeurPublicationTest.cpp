// Stopping the listener: the question's text by the kinds connected, the
// question asked once, No keeping the listener running, errors shown.
#include "relay/windows/pages/UtilitairesAdminServeurPublication.h"

#include "net/roles/EvenementsRoles.h"
#include "relay/listener/AdminRelaisPublication.h"
#include "relay/listener/ModuleServeurRelais.h"
#include "tests/relay/windows/pages/RepondeurMessages.h"
#include "tests/support/PersistanceMemoire.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// Builds the counts by kind from pairs of kind and number. The array starts zeroed, so a kind left
// out counts 0; the kind serves directly as the index.
TypeNombresConnexionsParGenre Nombres(std::initializer_list<std::pair<int, int32_t>> AGenres)
{
    TypeNombresConnexionsParGenre n{};
    for (const auto& [genre, nombre] : AGenres)
        n[size_t(genre)] = nombre;
    return n;
}

TEST(ConfirmationArret, TextByKindsConnected)
{
    const QString web = QStringLiteral("Sorv Web"), relais = QStringLiteral("Relais Sorv");
    struct Cas {
        TypeNombresConnexionsParGenre Nombres;
        QString Texte;
    };
    // Kinds 4, 5 and 9 are added up as users: two of kind 5 and one of kind 9 read "3
    // utilisateurs". Kind 3 has its own line, and so does kind 1, worded as a publication in one
    // case and counted in another. An empty text means that nobody counted is connected.
    const Cas cas[] = {
        {Nombres({}), QString()},
        // A server and a web service are not counted.
        {Nombres({{0, 2}, {2, 1}}), QString()},
        {Nombres({{4, 1}, {3, 1}}),
         QStringLiteral("Un utilisateur est connecté.\r\nUn Relais Sorv est connecté.\r\nConfirmez-vous l'arrêt du serveur ?")},
        {Nombres({{5, 2}, {9, 1}, {1, 1}}),
         QStringLiteral("3 utilisateurs sont connectés.\r\nLa base est publiée sur Internet avec Sorv Web.\r\n"
                        "Confirmez-vous l'arrêt du serveur ?")},
        {Nombres({{1, 2}, {3, 4}}), QStringLiteral("2 Sorv Web sont connectés.\r\n4 Relais Sorv sont connectés.\r\n"
                                                   "Confirmez-vous l'arrêt du serveur ?")},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TexteConfirmationArret(c.Nombres, web, relais), c.Texte) << c.Texte.toStdString();
    // Without an application identity, the products' own names.
    EXPECT_EQ(TexteConfirmationArret(Nombres({{3, 1}})),
              QStringLiteral("Un Relais Sorv est connecté.\r\nConfirmez-vous l'arrêt du serveur ?"));
}

// A listener of the stop question that vetoes as the server role does
// while clients are connected.
class TVeto {
public:
    explicit TVeto(TKorServeur& AServeur) : FServeur(AServeur), FGestion(this, &TVeto::Question)
    {
        FServeur.Evenement<TEvenementQueryDesactivation>()->Ajouter(FGestion);
    }
    // Takes the handler off the event, which would otherwise keep calling into a destroyed object.
    // The server must therefore outlive this one.
    ~TVeto() { FServeur.Evenement<TEvenementQueryDesactivation>()->Supprimer(FGestion); }
    void Question(const TContexteDesactivation& AContexte, bool& AAutoriser)
    {
        // Recorded before anything can throw, so that refused questions are listed too.
        Contextes.push_back(AContexte.FVerifierClients);
        Motifs.push_back(AContexte.FMotif);
        if (Exclusif)
            throw EErreurArretMiseEnServiceClientEnModeExclusif(QStringLiteral("exclusif"));
        if (Autre)
            throw EExceptionGestionPublication(QStringLiteral("Arrêt impossible"));
        // Objects only when the question asks for clients to be checked; asked again without that
        // check, it lets the stop through. The counts match the first worded case of the text
        // test.
        if (AContexte.FVerifierClients && Clients)
            throw EErreurArretMiseEnServiceClientsConnectes(Nombres({{4, 1}, {3, 1}}));
        AAutoriser = !Refuser;
    }
    std::vector<bool> Contextes;
    std::vector<TypeModeDeconnexionApplicatif> Motifs;
    // By default the veto behaves as if clients were connected. Exclusif is tested before Autre,
    // and Autre before Clients.
    bool Clients = true, Exclusif = false, Autre = false, Refuser = false;

private:
    TKorServeur& FServeur;
    TEvenementQueryDesactivation FGestion;
};

// Runs a real listener with an administration object on it and the veto attached, while message
// boxes are answered by the capture.
class ArretServeur : public ::testing::Test {
protected:
    void SetUp() override
    {
        module = IPtr<TModuleServeurRelais>(New<TModuleServeurRelais>(doc.get()));
        module->SetIdentite(QStringLiteral("SORV"), QStringLiteral("0"), QStringLiteral("0"), false);
        TKorServeur& s = module->ServeurRelais();
        // Set before Activer, so that the listener starts without its UDP part.
        s.FActivationUdp = false;
        ASSERT_TRUE(s.Activer());
        admin = IPtr<TAdminRelaisPublication>(New<TAdminRelaisPublication>());
        admin->Serveur = &s;
        veto = std::make_unique<TVeto>(s);
    }
    void TearDown() override
    {
        // The veto goes first, while its server still exists, and so has no say in the stop below.
        // It may be null here if an assertion failed in SetUp.
        veto.reset();
        module->ServeurRelais().Desactiver(TContexteDesactivation(), true);
    }
    bool Actif() const { return module->ServeurRelais().EstActif(); }

    // Declared first, hence destroyed last: the message stack stays registered until the module is
    // gone.
    essai::TCaptureMessagesPages capture;
    IPtr<TPersistanceMemoire> doc{New<TPersistanceMemoire>()};
    IPtr<TModuleServeurRelais> module;
    IPtr<TAdminRelaisPublication> admin;
    std::unique_ptr<TVeto> veto;
    const TypeModeDeconnexionApplicatif motif = TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateur;
};

TEST_F(ArretServeur, NoKeepsTheListenerRunningYesStopsIt)
{
    capture.Repondeur->Reponse = mrNo;
    EXPECT_FALSE(ArreterServeurAvecConfirmation(admin.get(), motif, false));
    EXPECT_TRUE(Actif());
    ASSERT_EQ(capture.Repondeur->Messages.size(), 1);
    EXPECT_EQ(capture.Repondeur->Messages[0],
              QStringLiteral("%1|%2|Un utilisateur est connecté.\r\nUn Relais Sorv est connecté.\r\n"
                             "Confirmez-vous l'arrêt du serveur ?")
                  .arg(GMS_Question)
                  .arg(BMS_Oui | BMS_Non));
    capture.Repondeur->Reponse = mrYes;
    EXPECT_TRUE(ArreterServeurAvecConfirmation(admin.get(), motif, false));
    EXPECT_FALSE(Actif());
    // The first call asks once with the client check, and No ends it there. The second asks with
    // the check, gets Yes, then asks again without it, and this time the veto agrees.
    EXPECT_EQ(veto->Contextes, (std::vector<bool>{true, true, false}));
    EXPECT_EQ(veto->Motifs.back(), motif);
    EXPECT_TRUE(admin->GetArreteParAdministrateur());
}

TEST_F(ArretServeur, ForcedAsksNothingThroughTheServerRole)
{
    // Without an administration object, the stop goes straight to the server passed as second
    // argument.
    EXPECT_TRUE(ArreterServeurPublication(nullptr, &module->ServeurRelais(), motif, true));
    EXPECT_FALSE(Actif());
    EXPECT_TRUE(capture.Repondeur->Messages.isEmpty());
    EXPECT_TRUE(veto->Contextes.empty()) << "a forced stop asks no listener";
    EXPECT_TRUE(ArreterServeurPublication(nullptr, nullptr, motif, false)) << "nothing to stop";
}

TEST_F(ArretServeur, ExclusiveModeFailsSilentlyOtherErrorsAreShown)
{
    veto->Exclusif = true;
    EXPECT_FALSE(ArreterServeurAvecConfirmation(admin.get(), motif, false));
    EXPECT_TRUE(capture.Repondeur->Messages.isEmpty());
    veto->Exclusif = false;
    // Clients is still true, but the veto tests Autre first, so it is the general error that
    // reaches the caller and is shown with its own text.
    veto->Autre = true;
    EXPECT_FALSE(ArreterServeurAvecConfirmation(admin.get(), motif, false));
    EXPECT_EQ(capture.Repondeur->Messages,
              QStringList{QStringLiteral("%1|%2|Arrêt impossible").arg(GMS_Erreur).arg(BMS_OK)});
    EXPECT_TRUE(Actif());
}

TEST_F(ArretServeur, AVetoWithoutErrorIsNoSuccess)
{
    // With Clients off nothing is thrown, and the handler gets as far as setting AAutoriser to
    // false. The caller must report failure from the refusal itself, not from an exception.
    veto->Clients = false;
    veto->Refuser = true;
    EXPECT_FALSE(ArreterServeurPublication(nullptr, &module->ServeurRelais(), motif, false));
    EXPECT_TRUE(Actif());
}

} // namespace
} // namespace sorv
