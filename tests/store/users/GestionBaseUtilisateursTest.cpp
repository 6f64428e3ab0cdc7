/*
 * Checks the manager of the users base on a relay: creating, loading, saving and replacing the
 * base, and exchanging it with the main server as a stream. EcrireDansFlux writes the base, or
 * just its profiles, followed by their volatile state; LireDepuisFlux reads it and merges it into
 * the local base, which must stay unchanged when the answer is bad. The later tests put a
 * simulated main server in the global registry and follow its journal to see which initial
 * articles are asked for and when a base is published. The registry is shared by the whole
 * process, so what a test adds it must also remove.
 */
#include "store/users/GestionBaseUtilisateurs.h"

#include "core/object/Flux.h"
#include "core/services/BaseDistanteIntf.h"
#include "core/services/MessageSimple.h"
#include "store/users/ArticlesInitiauxUTI.h"
#include "tests/store/netbase/NetBaseTestCommun.h"
#include "tests/support/Octets.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace sorv {
namespace {

// Shown messages, instead of boxes.
class TMessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TMessagesNotes, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)
    TMessagesNotes() : TObjetInterfacable(true) {}
    // Notes the text and answers 1 at once, so that a test does not wait for someone to close a
    // box.
    int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t, uint8_t, QObject*, bool,
                            bool) override
    {
        Notes << AMessage;
        return 1;
    }
    void AfficherMessageAvecDelai(const QString& AMessage, const QString&, uint32_t, uint8_t, uint8_t, bool) override
    {
        Notes << AMessage;
    }
    bool GetOption() override { return false; }
    QStringList Notes;
};

// The main server's creation services as the relay would reach them, and
// the interlocutor 8 side of publishing.
class TServeurPrincipalSimule : public TObjetInterfacable,
                                public virtual IBaseDistante,
                                public virtual IServiceCreationProfil,
                                public virtual IServiceCreationUtilisateur,
                                public virtual IServiceCreationAffectation {
    SORV_CLASSE(TServeurPrincipalSimule, TObjetInterfacable)
    SORV_INTERFACES(IBaseDistante, IServiceCreationProfil, IServiceCreationUtilisateur, IServiceCreationAffectation)
    TServeurPrincipalSimule() : TObjetInterfacable(true) {}

    // Answers for interlocutor 8 alone, the one under which the relay publishes its base.
    bool InterlocuteurPresent(int32_t AIdentifiant) override { return Present && AIdentifiant == 8; }
    // Records whether a context was set or withdrawn, not which one.
    void SetContexteInterlocuteur(int32_t AIdentifiant, IContexteSerialisation* AContexte) override
    {
        Journal << QStringLiteral("contexte %1 %2").arg(AIdentifiant).arg(AContexte ? "base" : "nil");
    }
    void AjouterListeProxies(int32_t, TListeProxiesServicesInvocables*) override { Journal << "ajouter liste"; }
    void SupprimerListeProxies(int32_t, TListeProxiesServicesInvocables*) override { Journal << "supprimer liste"; }
    TListeProxiesServicesInvocables* CreerProxiesServicesDistantsUTI(int32_t,
                                                                     TGestionnaireInvocateursMultiples* AGestionnaire,
                                                                     void (*&)(TListeProxiesServicesInvocables*)) override
    {
        // No list of proxies is made; keeping the manager lets a test tell which base asked, the
        // relay's own or a temporary one.
        Journal << "proxies distants";
        GestionnaireProxies = AGestionnaire;
        return nullptr;
    }
    IPtr<IInterface> GetService(TListeProxiesServicesInvocables*, const TGUID& AGuid) override
    {
        Journal << "service";
        // The three creation services are this same object. The class has several interfaces, so
        // the cast settles on one path to IInterface.
        if (AGuid == IServiceCreationProfil::IID || AGuid == IServiceCreationUtilisateur::IID ||
            AGuid == IServiceCreationAffectation::IID)
            return IPtr<IInterface>(static_cast<IBaseDistante*>(this));
        // Another service gets an empty pointer.
        return {};
    }
    Cardinal CreerProfil(const QString& ANom, const QString& APort) override
    {
        // Written before the possible failure, so a refused request counts in the journal too.
        Journal << QStringLiteral("profil %1 %2").arg(ANom, APort);
        // 0 is the answer even on success, as for the other two creations: nothing is added to the
        // relay's base.
        return Echouer ? throw Exception(QStringLiteral("refus")) : Cardinal(0);
    }
    Cardinal CreerUtilisateur(const QString& ACivilite, const QString& ANom, const QString& APrenom,
                              const TypeLoginChiffre& ALogin, TypeGenreUtilisateur AGenre) override
    {
        // The brackets make an empty title or first name visible, as in "utilisateur []
        // Superviseur [] SPR 0".
        Journal << QStringLiteral("utilisateur [%1] %2 [%3] %4 %5")
                       .arg(ACivilite, ANom, APrenom, ALogin.EnClair())
                       .arg(int(AGenre));
        return 0;
    }
    Cardinal CreerAffectation(Cardinal AProfil, Cardinal AUtilisateur, Cardinal AGroupe) override
    {
        // These are article numbers of the relay's base, in the order profile, user, group.
        Journal << QStringLiteral("affectation %1 %2 %3").arg(AProfil).arg(AUtilisateur).arg(AGroupe);
        return 0;
    }

    QStringList Journal;
    bool Present = true;
    // Makes the creation of a profile raise; users and assignments still answer.
    bool Echouer = false;
    // The invoker manager of the base whose remote services were asked last.
    TGestionnaireInvocateursMultiples* GestionnaireProxies = nullptr;
};

} // namespace
SORV_DEFINIR_CLASSE(TMessagesNotes, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TServeurPrincipalSimule, TObjetInterfacable, nullptr, nullptr)
namespace {

// The name and the 2 given here come back as NomApplication and ValeurTables in the test of the
// instantiator.
IPtr<IInstanciateurBase> InstanciateurRelais()
{
    return IPtr<IInstanciateurBase>(New<TInstanciateurBaseUTIRelais>(QStringLiteral("Sorv"), 0, 2));
}

// A manager with its base already created, in memory alone when no file is named. The order
// matters: types are registered first, and the file name is set before Instancier.
struct Gestion {
    IPtr<IGestionNetBaseUtilisateurs> g;
    explicit Gestion(const QString& AFichier = {})
    {
        EnregistrerTypesNetBase();
        // The instantiator is a temporary, so it outlives this statement only through a reference
        // taken by the manager.
        g = IPtr<IGestionNetBaseUtilisateurs>(New<TGestionBaseUtilisateurs>(InstanciateurRelais().get(), QString(), nullptr));
        g->SetNomFichier(AFichier);
        g->Instancier();
    }
    // Asked of the manager each time rather than kept, because the base can be replaced. It must
    // not be called between Liberer and Instancier, when GetBaseXi is null.
    TBaseXiUtilisateurs& Xi() { return *g->GetBaseXi(); }

    Cardinal Utilisateur(Cardinal AIdent, const char* ANom, const char* ALogin,
                         TypeGenreUtilisateur AGenre = TypeGenreUtilisateur::GU_Standard)
    {
        TypeUtilisateur u;
        Xi().Utilisateurs()->InitialiserEnregistrement(u);
        // Names are read as UTF-8 because one of them, "Invité", has an accent.
        u.Nom = QString::fromUtf8(ANom);
        u.LoginUtilisateur.SetEnClair(QString::fromLatin1(ALogin));
        u.MotDePasse.SetEnClair(QStringLiteral("mdp"));
        u.GenreUtilisateur = AGenre;
        return Xi().Utilisateurs()->CreerAvecIdent(u, AIdent);
    }
    Cardinal Groupe(Cardinal AIdent, const char* ANom)
    {
        TypeGroupeUtilisateurs g;
        Xi().Groupes()->InitialiserEnregistrement(g);
        g.Nom = QString::fromUtf8(ANom);
        // Groups made here have the administrator level.
        g.Autorisations = TypeGenreAutorisation::GA_Admin;
        return Xi().Groupes()->CreerAvecIdent(g, AIdent);
    }
    Cardinal Profil(Cardinal AIdent, const char* ANom, const char* APort)
    {
        TypeProfilServeur p;
        Xi().Profils()->InitialiserEnregistrement(p);
        p.Nom = QString::fromUtf8(ANom);
        p.PortTcpEcoute = QString::fromLatin1(APort);
        return Xi().Profils()->CreerAvecIdent(p, AIdent);
    }
    QStringList Utilisateurs()
    {
        QStringList r;
        for (const TypeUtilisateur& u : Xi().Utilisateurs()->Articles())
            r << QStringLiteral("%1 %2/%3").arg(u.Ident).arg(u.Nom, u.LoginUtilisateur.EnClair());
        r.sort();
        return r;
    }
    QStringList Profils()
    {
        QStringList r;
        // The two last digits are loaded and in service: "4 Second:49600 01" is in service but not
        // loaded.
        for (const TypeProfilServeur& p : Xi().Profils()->Articles())
            r << QStringLiteral("%1 %2:%3 %4%5").arg(p.Ident).arg(p.Nom, p.PortTcpEcoute).arg(int(p.Charge)).arg(int(p.EnService));
        r.sort();
        return r;
    }
};

// The main server's base in a file: two profiles, a group, two users.
struct Serveur {
    // Declared before the manager so that the folder is removed after the manager has gone.
    QTemporaryDir dossier;
    Gestion s;
    Serveur() : s(QString())
    {
        s.g->SetNomFichier(dossier.filePath(QStringLiteral("base.profils")));
        // The folder is new and the file does not exist yet; loading must still succeed and give
        // an empty base to fill.
        EXPECT_TRUE(s.g->Charger(false));
        s.Profil(3, "MonoProfil", "49500");
        s.Profil(4, "Second", "49600");
        s.Groupe(5, "Administration");
        s.Utilisateur(8, "Superviseur", "SPR", TypeGenreUtilisateur::GU_SuperUtilisateur);
        s.Utilisateur(9, "Dupont", "dupont");
        // Saved at once, because the layout test compares the answer with the file on disk and
        // another test reloads it from there.
        EXPECT_TRUE(s.g->Enregistrer());
    }
    // The bytes a relay would receive, the whole base or just its profiles.
    QByteArray Reponse(bool AProfilsSeulement)
    {
        TMemoryStream flux;
        s.g->EcrireDansFlux(&flux, AProfilsSeulement);
        return flux.Data();
    }
};

TEST(GestionBaseUtilisateurs, WithoutAFileNothingIsOpenedOrWritten)
{
    IPtr<IPileGestionMessageSimple> pile(New<TPileGestionMessageSimple>(New<TMessagesNotes>()));
    // Takes the place of the message boxes for the length of the test.
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    Gestion g;
    EXPECT_TRUE(g.g->GetNomFichier().isEmpty());
    // With no file name there is nothing to load, and the manager says so by returning false
    // instead of raising.
    EXPECT_FALSE(g.g->Charger(true));
    EXPECT_TRUE(g.g->Enregistrer()); // never opened: nothing to write
    EXPECT_EQ(g.g->GetFluxFichier(), nullptr);
    // The registry outlives the test; a handler left in it would still be found by the next ones.
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

TEST(GestionBaseUtilisateurs, RelayInstantiatorBuildsTheRelaysBase)
{
    Gestion g;
    TNetBaseUtilisateurs* n = g.g->GetNetBase();
    ASSERT_NE(n, nullptr);
    EXPECT_TRUE(g.Xi().Profils()->ModeMonoProfil);
    EXPECT_EQ(g.Xi().ValeurTables(), 2);
    EXPECT_EQ(n->GetSimulation(), 0);
    EXPECT_EQ(n->GetVersionApplication().Numeros, (QList<uint8_t>{3, 0, 3, 0}));
    EXPECT_EQ(n->GetVersionApplication().NomApplication, QStringLiteral("Sorv"));
    // A base written under another product name must be accepted too.
    EXPECT_TRUE(n->NomProduitAccepte(QStringLiteral("Pelvaro")));

    TBaseXiUtilisateurs* xi = nullptr;
    TNetBaseUtilisateurs* net = nullptr;
    // A temporary base is in simulation mode, unlike the manager's own. Both objects belong to the
    // caller, who frees the net base before the tables, as the publishing test does.
    g.g->InstancierBaseTemporaire(xi, net);
    EXPECT_EQ(net->GetSimulation(), 1);
    EXPECT_TRUE(net->EstEnModeSimulation());
    net->Free();
    delete xi;

    g.g->Liberer();
    EXPECT_EQ(g.g->GetBaseXi(), nullptr);
    EXPECT_EQ(g.g->GetNetBase(), nullptr);
}

TEST(GestionBaseUtilisateurs, RelayManagerIsFoundThroughTheRegistry)
{
    EnregistrerTypesNetBase();
    IPtr<IGestionNetBaseUtilisateurs> g = EnregistrerGestionBaseUtilisateursRelais(nullptr);
    // Registering is enough to have a base; no call to Instancier is needed here.
    ASSERT_NE(g->GetBaseXi(), nullptr);
    EXPECT_EQ(GetGestionNetBaseUtilisateurs().get(), g.get());
    EXPECT_EQ(GetXiUtilisateurs(), g->GetBaseXi()->Utilisateurs());
    RetirerGestionBaseUtilisateurs();
    // The manager is still alive through g, but once withdrawn it must no longer be found.
    EXPECT_EQ(GetXiUtilisateurs(), nullptr);
}

// The handler is told which mode failed and which comes next. While a mode is left it returns
// quietly; at GOF_Aucun it raises, with a message that depends on the state of the file.
TEST(GestionBaseUtilisateurs, LockHandlerNamesTheFileWithoutItsFolder)
{
    QTemporaryDir dossier;
    const QString ecrivable = dossier.filePath(QStringLiteral("libre.profils"));
    const QString seul = dossier.filePath(QStringLiteral("seul.profils"));
    // Two of the three files are created; the third must be missing for the last message.
    for (const QString& f : {ecrivable, seul}) {
        QFile fichier(f);
        ASSERT_TRUE(fichier.open(QIODevice::WriteOnly));
    }
    QFile::setPermissions(seul, QFile::ReadOwner);
    struct Cas {
        QString chemin;
        QString attendu;
    } cas[] = {
        {seul, QStringLiteral("Le fichier seul.profils est en lecture seule.")},
        {ecrivable, QStringLiteral("Le fichier libre.profils est en cours d'utilisation.")},
        {dossier.filePath(QStringLiteral("absent.profils")),
         QStringLiteral("Vous ne possédez pas les droits permettant d'écrire le fichier absent.profils")},
    };
    EnregistrerTypesNetBase();
    IPtr<IGestionResultatVerrouillageFichier> h(New<TGestionnaireResultatVerrouillageFichierUTI>());
    for (const Cas& c : cas) {
        // The raw pointer gives access to the test's own field, while garde owns the object.
        TFichierNetBaseTest* fichier = New<TFichierNetBaseTest>(nullptr);
        IPtr<IFichierNetBase> garde(fichier);
        fichier->FNom = c.chemin;
        // A mode still to try: nothing yet.
        h->Echec(nullptr, TypeModeOuvertureFichier::GOF_LectureEcriture, TypeModeOuvertureFichier::GOF_LectureSeule,
                 fichier);
        try {
            h->Echec(nullptr, TypeModeOuvertureFichier::GOF_LectureSeule, TypeModeOuvertureFichier::GOF_Aucun, fichier);
            ADD_FAILURE() << c.chemin.toStdString();
        } catch (EExceptionVerrouillageFichier& e) {
            EXPECT_EQ(e.GetResultat()->GetMessage(), c.attendu);
        }
    }
}

TEST(GestionBaseUtilisateurs, WholeBaseAnswerIsMergedIntoTheRelaysBase)
{
    Serveur serveur;
    Gestion relais;
    // User 9 exists on both sides with different logins and user 20 on the relay alone, so the
    // merge has one change, one deletion and one creation to make.
    relais.Utilisateur(9, "Dupont", "ancien");
    relais.Utilisateur(20, "Parti", "parti");
    const Cardinal avant = relais.Xi().Utilisateurs()->NumeroParIdent(9);

    TMemoryStream flux;
    serveur.s.g->EcrireDansFlux(&flux, false);
    relais.g->LireDepuisFlux(&flux, false);

    EXPECT_EQ(relais.Utilisateurs(), (QStringList{QStringLiteral("8 Superviseur/SPR"), QStringLiteral("9 Dupont/dupont")}));
    // Same ident, new login: changed in place.
    EXPECT_EQ(relais.Xi().Utilisateurs()->NumeroParIdent(9), avant);
    // Both profiles are new to the relay.
    EXPECT_EQ(relais.Profils().size(), 2);
    // The supervisor found again among what came, and protected.
    const Cardinal spr = relais.Xi().Utilisateurs()->NumeroParIdent(8);
    EXPECT_EQ(relais.Xi().Utilisateurs()->NumeroSuperviseur, spr);
    EXPECT_TRUE(relais.Xi().Utilisateurs()->EstProtege(spr));
    // Profile 3 is "MonoProfil" on port 49500, the same name and port the relay asks for among its
    // initial articles.
    EXPECT_EQ(relais.Xi().Profils()->GetNumeroMonoProfil(), relais.Xi().Profils()->NumeroParIdent(3));
}

TEST(GestionBaseUtilisateurs, ServerProfilesAnswerCarriesNoUserAndTheirState)
{
    Serveur serveur;
    TypeProfilServeur p;
    const Cardinal n = serveur.s.Xi().Profils()->NumeroParIdent(4);
    ASSERT_TRUE(serveur.s.Xi().Profils()->Lire(n, p));
    // Set in the tables without saving, since this state travels in the volatile block and not in
    // the base image.
    p.Charge = true;
    p.EnService = true;
    serveur.s.Xi().Profils()->Modifier(n, p);

    Gestion relais;
    TMemoryStream flux;
    serveur.s.g->EcrireDansFlux(&flux, true);
    relais.g->LireDepuisFlux(&flux, true);
    EXPECT_EQ(relais.Profils(), (QStringList{QStringLiteral("3 MonoProfil:49500 00"),
                                             QStringLiteral("4 Second:49600 11")}));
    // The server has two users and a group; a profiles answer must bring none of them.
    EXPECT_TRUE(relais.Utilisateurs().isEmpty());
    EXPECT_EQ(relais.Xi().Groupes()->GetNombreArticles(), 0);
}

// A target that refuses one write, as a full disk might for a moment.
class TFluxEchecUneFois : public TMemoryStream {
public:
    // Writes are counted from 1, so 0 refuses none and simply counts.
    explicit TFluxEchecUneFois(int AEcritureRefusee) : FRefusee(AEcritureRefusee) {}
    int64_t Write(const void* ABuffer, int64_t ACount) override
    {
        // Empty writes do not count. Just one write fails and the next ones go through, which is
        // what would let a second attempt succeed behind a half-written first one.
        if (ACount > 0 && ++FEcritures == FRefusee)
            throw Exception(QStringLiteral("write refused"));
        return TMemoryStream::Write(ABuffer, ACount);
    }
    // Public, so that the counting run can give the loop its limit.
    int FEcritures = 0;

private:
    int FRefusee;
};

// Whichever write fails, the answer either fails or is whole: a failure
// half-way must never be followed by a second copy behind the first part.
TEST(GestionBaseUtilisateurs, AWriteThatFailsNeverLeavesAnAnswerThatLooksWhole)
{
    Serveur serveur;
    const QByteArray complete = serveur.Reponse(true);
    // A first run without refusal finds how many writes the answer takes.
    TFluxEchecUneFois compte(0);
    serveur.s.g->EcrireDansFlux(&compte, true);
    // With a single write there would be no failure half-way to try.
    ASSERT_GT(compte.FEcritures, 1);
    for (int refusee = 1; refusee <= compte.FEcritures; ++refusee) {
        TFluxEchecUneFois flux(refusee);
        bool echec = false;
        try {
            serveur.s.g->EcrireDansFlux(&flux, true);
        } catch (const Exception&) {
            echec = true;
        }
        // An error that reaches the caller is a good outcome. Without one, the stream must hold
        // exactly the complete answer.
        if (!echec) {
            EXPECT_EQ(flux.Data(), complete) << "write " << refusee;
        }
    }
}

// The answer by hand: the base image as one stream value, then the
// profiles' volatile block, every value preceded by its size.
TEST(GestionBaseUtilisateurs, AnswerStreamLayout)
{
    Serveur serveur;
    // The constructor of Serveur has saved the base, so the file holds the image the answer must
    // carry.
    QFile fichier(serveur.s.g->GetNomFichier());
    ASSERT_TRUE(fichier.open(QIODevice::ReadOnly));
    const QByteArray image = fichier.readAll();
    ASSERT_EQ(image.left(2), Hex("5501"));
    // Unlike the bare block in the tests of the stored forms, each value here is preceded by its
    // four-byte size. An entry thus takes 8 + 5 + 5 + 12 = 30 bytes instead of 14.
    const QByteArray attendu = Entier(int32_t(image.size())) + image // the file image
                               + Hex("04000000 04030201")            // marker
                               + Hex("04000000 02000000")            // two profiles
                               + Hex("04000000 03000000") + Hex("01000000 00") + Hex("01000000 00")
                               + Hex("08000000 0000000000000000") // ident 3, not loaded, not in service, time 0
                               + Hex("04000000 04000000") + Hex("01000000 00") + Hex("01000000 00")
                               + Hex("08000000 0000000000000000");
    // Compared as hex text so that a difference can be read in the report.
    EXPECT_EQ(serveur.Reponse(false).toHex().toStdString(), attendu.toHex().toStdString());

    // Read from the hand-made bytes, with the second profile in service.
    QByteArray modifie = attendu;
    // The last value is the time, four bytes of size and eight of data. The byte before those 12
    // is the flag, hence 13 from the end.
    modifie[modifie.size() - 13] = 1; // EnService of ident 4
    Gestion relais;
    TMemoryStream flux(modifie);
    relais.g->LireDepuisFlux(&flux, false);
    EXPECT_EQ(relais.Profils(), (QStringList{QStringLiteral("3 MonoProfil:49500 00"),
                                             QStringLiteral("4 Second:49600 01")}));
}

// Each bad answer must raise and leave the local user alone. The server also has a user 9, with
// the login "dupont", so even a partial merge would show.
TEST(GestionBaseUtilisateurs, BadAnswersLeTheBaseAsItWas)
{
    Serveur serveur;
    const QByteArray bon = serveur.Reponse(false);
    struct Cas {
        const char* nom;
        QByteArray octets;
    } cas[] = {
        {"empty", QByteArray()},
        {"cut image", bon.left(40)},
        {"image length past the end", Entier(0x7FFFFFF0) + bon.mid(4)},
        {"not a base", Entier(8) + Hex("0102030405060708")},
    };
    // Each case gets a new relay, so one bad answer cannot affect the next.
    for (const Cas& c : cas) {
        Gestion relais;
        relais.Utilisateur(9, "Dupont", "local");
        TMemoryStream flux(c.octets);
        EXPECT_ANY_THROW(relais.g->LireDepuisFlux(&flux, false)) << c.nom;
        EXPECT_EQ(relais.Utilisateurs(), QStringList{QStringLiteral("9 Dupont/local")}) << c.nom;
    }
    // A volatile block that does not match the profiles is refused.
    Gestion relais;
    // The base image is whole here. Cutting 10 bytes from the last value, which takes 12, leaves
    // two bytes of its size, so the failure comes from the volatile block.
    TMemoryStream coupe(bon.left(bon.size() - 10));
    EXPECT_ANY_THROW(relais.g->LireDepuisFlux(&coupe, false));
}

TEST(GestionBaseUtilisateurs, ReplaceWithAFileThatCannotBeOpenedReloadsItsOwn)
{
    Serveur serveur;
    IPtr<IPileGestionMessageSimple> pile(New<TPileGestionMessageSimple>(New<TMessagesNotes>()));
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    // An existing file whose content is no base: it is found, but cannot be read as one.
    const QString autre = serveur.dossier.filePath(QStringLiteral("illisible.profils"));
    {
        QFile f(autre);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("pas une base");
    }
    // The error comes through to the caller, but the manager must be back on its own file with its
    // two users.
    EXPECT_ANY_THROW(serveur.s.g->Remplacer(autre));
    EXPECT_EQ(serveur.s.Utilisateurs().size(), 2);
    EXPECT_EQ(serveur.s.Xi().Utilisateurs()->NumeroParIdent(9) != 0, true);

    // A good file replaces the base.
    Serveur autreServeur;
    autreServeur.s.Utilisateur(30, "Martin", "martin");
    // User 30 was added after the constructor had saved, so without this the file would lack it.
    ASSERT_TRUE(autreServeur.s.g->Enregistrer());
    // Releases the base before another manager opens its file. The file name is still known
    // afterwards and is used on the next line.
    autreServeur.s.g->Liberer();
    EXPECT_TRUE(serveur.s.g->Remplacer(autreServeur.s.g->GetNomFichier()));
    EXPECT_NE(serveur.s.Xi().Utilisateurs()->NumeroParIdent(30), 0u);
    TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
}

// ------------------------------------------------------- initial articles

// The simulated main server registered for the scope of a test.
struct Distant {
    // The raw pointer reaches the journal and the switches; garde, initialised from it, owns the
    // object.
    TServeurPrincipalSimule* serveur = New<TServeurPrincipalSimule>();
    IPtr<IBaseDistante> garde{serveur};
    Distant() { TSingletonDictionnaireExtensions::AjouterExtension(IBaseDistante::IID, garde.get()); }
    // This body runs before garde is destroyed, so the registry does not keep a server that is
    // gone.
    ~Distant() { TSingletonDictionnaireExtensions::SupprimerExtension(IBaseDistante::IID); }
    QStringList Journal() const
    {
        QStringList j = serveur->Journal;
        // Lookups of services are left out and the rest is sorted: a test compares what was asked
        // for, not how often a service was looked up or in what order.
        j.removeAll(QStringLiteral("service"));
        j.sort();
        return j;
    }
};

// As a base class, Distant is built before the manager and destroyed after it, so the simulated
// server is registered for the manager's whole life.
struct Initiaux : Distant {
    Gestion g;
    void Gerer(bool ARechercheSeule) { g.Xi().CreerArticlesInitiaux(nullptr, ARechercheSeule); }
};

TEST(ArticlesInitiauxUTI, FindOnlyNeverAsksTheMainServer)
{
    Initiaux i;
    // With find only, missing articles are left missing and the supervisor's number stays 0.
    i.Gerer(true);
    EXPECT_TRUE(i.serveur->Journal.isEmpty());
    EXPECT_EQ(i.g.Xi().Utilisateurs()->NumeroSuperviseur, 0u);
}

TEST(ArticlesInitiauxUTI, MissingArticlesAreAskedOfTheMainServer)
{
    Initiaux i;
    i.Gerer(false);
    // A single profile, the guest and the supervisor are asked for. The server answers 0 for each
    // and there is no group yet, so no assignment is asked for.
    EXPECT_EQ(i.Journal(),
              (QStringList{QStringLiteral("profil MonoProfil 49500"), QStringLiteral("utilisateur [] Invité [] INV 1"),
                           QStringLiteral("utilisateur [] Superviseur [] SPR 0")}));

    // With the group and the three articles there, only the missing assignments.
    i.serveur->Journal.clear();
    i.g.Profil(3, "MonoProfil", "49500");
    const Cardinal groupe = i.g.Groupe(5, "Administration");
    const Cardinal spr = i.g.Utilisateur(8, "Superviseur", "SPR", TypeGenreUtilisateur::GU_SuperUtilisateur);
    // The login differs on purpose from the "INV" that the relay asks for when it has no guest.
    const Cardinal invite = i.g.Utilisateur(11, "Invité", "AUTRE", TypeGenreUtilisateur::GU_Invite);
    i.Gerer(false);
    const Cardinal profil = i.g.Xi().Profils()->NumeroParIdent(3);
    EXPECT_EQ(i.g.Xi().Profils()->GetNumeroMonoProfil(), profil);
    EXPECT_EQ(i.g.Xi().Utilisateurs()->NumeroSuperviseur, spr);
    // Found by kind, not by login.
    EXPECT_EQ(i.g.Xi().Utilisateurs()->NumeroInvite, invite);
    // One assignment each for the supervisor and the guest, on the single profile and in the
    // administration group.
    QStringList attendu{QStringLiteral("affectation %1 %2 %3").arg(profil).arg(spr).arg(groupe),
                        QStringLiteral("affectation %1 %2 %3").arg(profil).arg(invite).arg(groupe)};
    // Sorted like Journal(), since the numbers decide which line comes first.
    attendu.sort();
    EXPECT_EQ(i.Journal(), attendu);
}

TEST(ArticlesInitiauxUTI, AFailedCreationLeavesZeroAndTheOthersGoOn)
{
    Initiaux i;
    i.serveur->Echouer = true;
    i.Gerer(false);
    EXPECT_EQ(i.g.Xi().Profils()->GetNumeroMonoProfil(), 0u);
    // The request for the profile raised and was noted; the two users must have been asked for all
    // the same.
    EXPECT_EQ(i.Journal().size(), 3);
}

// ------------------------------------------------------------- publishing

TEST(InstanciateursBase, PublishingSetsTheMainServersContext)
{
    Distant d;
    TServeurPrincipalSimule* serveur = d.serveur;
    {
        IPtr<IInstanciateurBase> inst = InstanciateurRelais();
        // Withdrawing when nothing is published still reaches the main server, as the first entry
        // of the journal shows.
        inst->PublierBase(nullptr); // nothing published: nil context
        TBaseXi* xi1 = nullptr;
        TNetBase* n1 = nullptr;
        TBaseXi* xi2 = nullptr;
        TNetBase* n2 = nullptr;
        // Must come before CreerBases, as in the constructor of Gestion.
        EnregistrerTypesNetBase();
        inst->CreerBases(0, xi1, n1);
        inst->CreerBases(0, xi2, n2);
        inst->PublierBase(n1);
        // The same base again is accepted silently and writes nothing to the journal.
        inst->PublierBase(n1); // again: nothing
        EXPECT_EQ(inst->GetBasePubliee(), n1);
        // One instantiator publishes one base at a time. The second is refused and the first stays
        // published.
        try {
            inst->PublierBase(n2);
            ADD_FAILURE();
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), SPublierDeuxBases);
        }
        EXPECT_EQ(inst->GetBasePubliee(), n1);
        // Closing withdraws it.
        n1->Fermer();
        EXPECT_EQ(inst->GetBasePubliee(), nullptr);
        // Three entries in all: neither the repeated call nor the refused one reached the server.
        EXPECT_EQ(serveur->Journal, (QStringList{QStringLiteral("contexte 8 nil"), QStringLiteral("contexte 8 base"),
                                                 QStringLiteral("contexte 8 nil")}));
        // Net bases are freed before the tables they were created with.
        n1->Free();
        n2->Free();
        delete xi1;
        delete xi2;
    }
}

TEST(InstanciateursBase, OnlyARealBaseIsPublishedByARead)
{
    Distant d;
    TServeurPrincipalSimule* serveur = d.serveur;
    {
        Serveur source;
        const QByteArray reponse = source.Reponse(false);
        // Removes what building the source base wrote, so that the counts below concern the relay
        // alone.
        serveur->Journal.clear();
        Gestion relais;
        TMemoryStream flux(reponse);
        // The temporary base is read, never published; the relay's base,
        // merged after its login, is published and gets the main server's
        // services then.
        relais.g->LireDepuisFlux(&flux, false);
        // A count of 2 would mean that the temporary base had been published as well.
        EXPECT_EQ(serveur->Journal.count(QStringLiteral("contexte 8 base")), 1);
        EXPECT_EQ(serveur->Journal.count(QStringLiteral("proxies distants")), 1);
        // The services must be attached to the relay's own tables, not to those of the temporary
        // base.
        EXPECT_EQ(serveur->GestionnaireProxies, &relais.Xi().GestionnaireInvocateursCS());

        serveur->Journal.clear();
        // A new base has to be published afresh, this time through an answer that holds just the
        // profiles.
        relais.g->Liberer();
        relais.g->Instancier();
        TMemoryStream flux2(source.Reponse(true));
        relais.g->LireDepuisFlux(&flux2, true);
        EXPECT_TRUE(serveur->Journal.contains(QStringLiteral("contexte 8 base")));
        EXPECT_TRUE(serveur->Journal.contains(QStringLiteral("proxies distants")));
    }
}

} // namespace
} // namespace sorv
