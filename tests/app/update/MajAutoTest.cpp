/*
 * Exercises the update check from its small helpers up to a whole run. The first tests call the
 * document, version, gauge and signature functions directly. The fixture then drives TMAJAuto
 * against a local https server that plays both the SOAP service and the installer's host, with a
 * scripted dialog in place of a window. A typical fixture test sets the server's answers, runs
 * MettreAJour or the MAJAuto entry point, then reads the traces left: the dialog's journal, the
 * noted log entries, the launched path and the files in the temporary folder. Registry folders,
 * options, dialog factory and extensions are process-wide, so whatever a test sets has to be
 * undone.
 */
#include "app/frame/ImplInformationApplication.h"
#include "app/frame/ServiceNTKorvane.h"
#include "app/http/ClientHttp.h"
#include "app/settings/ObjRegistre.h"
#include "app/update/MajAuto.h"
#include "app/update/SignatureInstallateur.h"
#include "core/services/OptionsCommunProduits.h"
#include "platform/RegistreFichiers.h"
#include "tests/app/ServeurHttpTest.h"
#include "tests/app/update/CleEssai.h"
#include "tests/app/update/EnveloppeMajEssai.h"
#include "tests/support/JournauxNotes.h"
#include "tests/support/MessagesNotes.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>

#include <sys/resource.h>

using namespace sorv;
using namespace sorv::test;

namespace {

using O = TypeMajOptionRecherche;

// Builds a version from its numbers alone, each held in one byte. V({}) has no number at all,
// which is how the tables below say that nothing was offered; it is not the same as 0.0.0.0.
TypeVersion V(std::initializer_list<uint8_t> n)
{
    return TypeVersion::Create(n);
}

} // namespace

TEST(MajAuto, DocumentDeDemande)
{
    TypeDemandeMaj d;
    d.Produit = "SORV";
    d.Composant = "RELAIS";
    d.Langue = "FR";
    d.Version = V({3, 2, 1}); // taken to four numbers
    d.MagicKey = SMagicKeyParDefaut;
    // The document is compared whole, so element order, the line break after the declaration and
    // the final one all count. Version 3.2.1 must come out as 3, 2, 1 and a SousRelease of 0, and
    // no Test element may appear while the flag is unset.
    EXPECT_EQ(ConstruireDemandeMaj(d),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<DemandeUrlMaj><Produit>SORV</Produit><Composant>RELAIS</Composant><Langue>FR</Langue>"
              "<Version>3</Version><SousVersion>2</SousVersion><Release>1</Release><SousRelease>0</SousRelease>"
              "<MagicKey>Qk7RpLz2WnB8xTd4HvJ6mYc3FsG9aKe5</MagicKey></DemandeUrlMaj>\n");
    // "Test" last, only when asked; text is escaped, never markup.
    d.Test = true;
    d.Produit = "A<b>&";
    const QByteArray t = ConstruireDemandeMaj(d);
    EXPECT_TRUE(t.contains("<Produit>A&lt;b&gt;&amp;</Produit>"));
    EXPECT_TRUE(t.contains("</MagicKey><Test>true</Test></DemandeUrlMaj>"));
}

TEST(MajAuto, ClefDeDemandeEnReglage)
{
    QTemporaryDir dir;
    // The machine's settings are sent to a temporary folder, so the test neither reads nor changes
    // real ones. The last lines undo this and the registration; a failed EXPECT still reaches
    // them, whereas an ASSERT would return first and leave the next tests on a deleted folder.
    platform::DefinirDossierRegistre(platform::RucheRegistre::Machine, dir.filePath("hklm"));
    InitialiserRegistre(TypeVersion::Create({1, 0}, "MajTest"));
    IPtr<ILectureRegistre> registre(RegistreApplication());
    TSingletonDictionnaireExtensions::AjouterExtension(ILectureRegistre::IID, registre.get());
    // Nothing has been written yet, so both readings must fall back to their defaults although a
    // registry is registered.
    EXPECT_EQ(MagicKeyMaj(), SMagicKeyParDefaut);
    EXPECT_EQ(AdresseServiceMajParDefaut(), SAdresseServiceMajParDefaut);
    // Writing the setting changes the very next reading, after one that returned the default: the
    // key may not be remembered from the first call.
    RegistreApplication()->EcrireClef(SCheminReglagesMaj, SClefMagicKey, "AutreClef");
    EXPECT_EQ(MagicKeyMaj(), "AutreClef");
    TSingletonDictionnaireExtensions::SupprimerExtension(ILectureRegistre::IID);
    platform::DefinirDossierRegistre(platform::RucheRegistre::Machine, {});
}

TEST(MajAuto, LectureDeLaReponse)
{
    const QByteArray complete = "<MiseAJour><URLDetailMAJ>https://k.test/notes</URLDetailMAJ>"
                                "<URL>https://k.test/setup</URL><VersionCommerciale>Sorv 2027</VersionCommerciale>"
                                "<Version>4</Version><SousVersion>1</SousVersion><Release>0</Release>"
                                "<SousRelease>12</SousRelease><DateMAJ>01/02/2027</DateMAJ>"
                                "<Signature>AAEC</Signature></MiseAJour>";
    const TypeReponseMaj r = LireReponseMaj(complete);
    EXPECT_EQ(r.UrlDetailMAJ, "https://k.test/notes");
    EXPECT_EQ(r.UrlMAJ, "https://k.test/setup");
    EXPECT_EQ(r.VersionCommerciale, "Sorv 2027");
    EXPECT_EQ(r.DateMAJ, "01/02/2027");
    // The four elements fill the numbers in the order Version, SousVersion, Release, SousRelease,
    // so a swapped pair would show here because all four values differ.
    EXPECT_EQ(r.Version.Numeros, (QList<uint8_t>{4, 1, 0, 12}));
    // The length is given because the first byte is zero: built from the literal alone, the
    // expected array would stop there and be empty.
    EXPECT_EQ(r.Signature, QByteArray("\x00\x01\x02", 3));

    // Two kinds of bad number are told apart. Text that is no number, or a missing element, counts
    // as 0, so "x" with a Release of 3 gives 0.0.3.0. A number out of a byte's range empties the
    // whole version; a plain cast would have turned 300 into 44 and -1 into 255, both of which
    // look like newer versions.
    const struct {
        const char* Texte;
        QList<uint8_t> Numeros;
    } cas[] = {
        {"", {}},                                                    // empty answer
        {"<Autre><Version>9</Version></Autre>", {}},                 // another root
        {"<MiseAJour><Version>x</Version><Release>3</Release></MiseAJour>", {0, 0, 3, 0}},
        {"<MiseAJour><Version>300</Version></MiseAJour>", {}},       // no byte holds it
        {"<MiseAJour><Version>-1</Version></MiseAJour>", {}},
    };
    for (const auto& c : cas)
        EXPECT_EQ(LireReponseMaj(c.Texte).Version.Numeros, c.Numeros) << c.Texte;
    // Not well-formed, or declaring entities whose references a read would
    // expand.
    for (const char* texte : {"<MiseAJour>", "<!DOCTYPE MiseAJour [<!ENTITY v \"9\">]>"
                                             "<MiseAJour><Version>&v;</Version></MiseAJour>"}) {
        try {
            LireReponseMaj(texte);
            // Reached only if the call above did not throw. The same pattern serves throughout the
            // tests wherever the exception's text matters as well as its type, which EXPECT_THROW
            // alone would not check.
            ADD_FAILURE() << texte;
        } catch (const EExceptionReceptionXml& e) {
            EXPECT_EQ(e.Message(), "Une erreur est survenue pendant la mise à jour du logiciel.\r\n"
                                   "La réponse xml n'est pas valide. ");
        }
    }
}

TEST(MajAuto, EnveloppeSoap)
{
    // The request document travels as escaped text inside FDemande, not as child elements.
    // ReponseSoapMaj does the reverse for the answer and gives back the unescaped document, ready
    // for LireReponseMaj.
    const QByteArray env = EnveloppeSoapMaj("<DemandeUrlMaj/>");
    EXPECT_TRUE(env.contains("<NS1:DemanderURLMiseAJour xmlns:NS1=\"urn:InfosDynamiques\">"));
    // The parameters are unqualified, as rpc style has them.
    EXPECT_TRUE(env.contains("<Demande><FDemande>&lt;DemandeUrlMaj/&gt;</FDemande></Demande>"));
    // The prefix is E here and SOAP-ENV in the fixture's answers, and the element around the
    // return is a bare R: neither name may matter to the reader, only the envelope's structure and
    // namespace.
    EXPECT_EQ(ReponseSoapMaj("<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body>"
                             "<R><return><FReponse>&lt;MiseAJour/&gt;</FReponse></return></R></E:Body></E:Envelope>"),
              "<MiseAJour/>");
    // A fault has its own exception type, separate from an unreadable answer, because it carries a
    // message meant for the user. The full comparison also shows that the fault code is left out
    // of that message.
    try {
        ReponseSoapMaj("<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body><E:Fault>"
                       "<faultcode>E:Server</faultcode><faultstring>Produit inconnu</faultstring>"
                       "</E:Fault></E:Body></E:Envelope>");
        ADD_FAILURE();
    } catch (const EExceptionServiceMaj& e) {
        EXPECT_EQ(e.Message(), "Une erreur est survenue pendant la mise à jour du logiciel.\r\n\r\n"
                               "Message du serveur : Produit inconnu");
    }
    EXPECT_THROW(ReponseSoapMaj("pas du xml"), EExceptionReceptionXml);
    EXPECT_THROW(ReponseSoapMaj("<Envelope/>"), EExceptionReceptionXml);
    // This envelope is complete apart from its entity: expanded, it would give the same kind of
    // document as the accepted one above. The declaration alone must be enough to refuse it.
    EXPECT_THROW(ReponseSoapMaj("<!DOCTYPE E:Envelope [<!ENTITY r \"&lt;MiseAJour/&gt;\">]>"
                                "<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body>"
                                "<R><return><FReponse>&r;</FReponse></return></R></E:Body></E:Envelope>"),
                 EExceptionReceptionXml);
}

TEST(MajAuto, RegleDesVersions)
{
    const TypeMajOptionsRecherche sup{O::MajOR_VersionSuperieure}, exacte{O::MajOR_VersionExacte}, aucune{};
    // MiseAJourProposee can end in three ways: false, true, or an exception. NonProduite stands
    // for the exception, so one table covers them all.
    enum R { Non, Oui, NonProduite };
    const struct {
        TypeVersion Courante, Proposee;
        const char* Composant;
        const char* Produit;
        TypeMajOptionsRecherche Options;
        R Attendu;
    } cas[] = {
        {V({3, 1, 0, 0}), V({}), "RELAIS", "SORV", sup, Non},                 // nothing offered
        {V({3, 1, 0, 0}), V({3, 1, 0, 0}), "SERVEUR", "SORV", sup, Non},      // same, newer asked
        {V({3, 1, 0, 0}), V({3, 1, 0, 1}), "SERVEUR", "SORV", sup, Oui},
        {V({3, 1, 0, 0}), V({3, 1, 0, 0}), "RELAIS", "SORV", exacte, Non},    // the server's exact version
        {V({3, 1, 0, 0}), V({3, 0, 9, 9}), "RELAIS", "SORV", exacte, NonProduite}, // an older one: silent
        {V({3, 1, 0, 0}), V({3, 2, 0, 0}), "RELAIS", "SORV", exacte, Oui},
        {V({3, 1, 0, 0}), V({3, 1, 0, 0}), "SERVEUR", "TRIMBAL", exacte, Non},
        {V({3, 1, 0, 0}), V({3, 1, 0, 0}), "SERVEUR", "SORV", exacte, NonProduite},
        {V({3, 1, 0, 0}), V({3, 1, 0, 0}), "CLIENT", "SORV", aucune, NonProduite},
        {V({3, 1}), V({3, 1, 0, 0}), "CLIENT", "SORV", sup, Oui},             // a prefix is older
    };
    for (const auto& c : cas) {
        const QString quoi = c.Courante.EnChaine() + " -> " + c.Proposee.EnChaine() + " " + c.Composant;
        try {
            // For a NonProduite row this comparison would pass on a returned false, so the check
            // after it fails any such row that comes back without throwing. The catch makes the
            // opposite check, and no row can pass by the wrong way out.
            EXPECT_EQ(MiseAJourProposee(c.Courante, c.Proposee, c.Composant, c.Produit, c.Options), c.Attendu == Oui)
                << quoi.toStdString();
            EXPECT_NE(c.Attendu, NonProduite) << quoi.toStdString();
        } catch (const EExceptionControleVersionNonProduite& e) {
            EXPECT_EQ(c.Attendu, NonProduite) << quoi.toStdString();
            // Only the end of the text is compared: it must name the running version, not the one
            // offered.
            EXPECT_TRUE(e.Message().endsWith("Vous executez une version qui n'a pas été produite ! ( " +
                                             c.Courante.EnChaine() + " ) "));
        }
    }
}

TEST(MajAuto, DiagnosticDeConnexion)
{
    // The three facts are tried in order and the first that fails picks the message: the first row
    // has all of them false yet speaks only of the Internet connection. When all hold, the general
    // error is given, followed by the detail if there is one. The facts are arguments, so no
    // network is needed.
    const struct {
        bool Connecte, Resolu, Joignable;
        const char* Message;
        QString Attendu;
    } cas[] = {
        {false, false, false, "", "Vous n'êtes pas connecté à Internet."},
        {true, false, false, "", "Votre serveur DNS ne connaît pas l'adresse maj.k.test.\r\n"
                                 "Veuillez contacter votre administrateur réseau."},
        {true, true, true, "", SErreurMaj},
        {true, true, false, "", SServiceIndisponible},
        {true, true, true, "refus", SErreurMaj + "\r\n\r\nDétails : \r\nrefus"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(DiagnosticConnexion(c.Connecte, c.Resolu, c.Joignable, "maj.k.test", c.Message), c.Attendu);
}

// Asked for an exact version, only that one is installed.
TEST(MajAuto, SeuleLaVersionDemandeeEstInstallee)
{
    const TypeMajOptionsRecherche sup{O::MajOR_VersionSuperieure}, exacte{O::MajOR_VersionExacte};
    const struct {
        TypeVersion Demandee, Offerte;
        TypeMajOptionsRecherche Options;
        bool Acceptee;
    } cas[] = {
        {V({3, 1, 0, 1}), V({3, 1, 0, 1}), exacte, true},
        {V({3, 1, 0, 1}), V({3, 1, 0, 2}), exacte, false},
        {V({3, 1, 0, 1}), V({3, 1, 0, 0}), exacte, false},
        {V({3, 1}), V({3, 1, 0, 0}), exacte, true}, // the same four numbers
        {TypeVersion::Create({3, 1, 0, 1}, "RELAIS"), V({3, 1, 0, 1}), exacte, true},
        {V({3, 1, 0, 1}), V({3, 1, 0, 2}), sup, true},
    };
    for (const auto& c : cas)
        EXPECT_EQ(VersionOfferteAcceptee(c.Demandee, c.Offerte, c.Options), c.Acceptee)
            << c.Demandee.EnChaine().toStdString() << " / " << c.Offerte.EnChaine().toStdString();
}

TEST(MajAuto, PositionDeLaJauge)
{
    // The position is a percentage kept within 0 and 100: 50 of 200 gives 25, and 300 of 200 stops
    // at 100. A total of 0 or -1 gives 0, with no division. The last row needs 64-bit arithmetic:
    // cut to 32 bits, both 3<<32 and 4<<32 would be 0 and the result would be 0, not 75.
    const struct {
        int64_t Octets, Total;
        int32_t Position;
    } cas[] = {{0, 100, 0}, {50, 200, 25}, {200, 200, 100}, {10, 0, 0}, {10, -1, 0}, {300, 200, 100},
               {int64_t(3) << 32, int64_t(4) << 32, 75}};
    for (const auto& c : cas)
        EXPECT_EQ(PositionProgressionMaj(c.Octets, c.Total), c.Position) << c.Octets << "/" << c.Total;
}

TEST(MajAuto, SignatureDeLInstallateur)
{
    // Each CleTest generates a new key pair, so a signature made by one object can be verified
    // only with that same object's public key.
    CleTest cle;
    const QByteArray installateur = "#!/bin/sh\necho installe\n";
    const QByteArray signature = cle.Signer(installateur);
    EXPECT_TRUE(SignatureInstallateurValide(installateur, signature, cle.Publique()));
    QByteArray altere = installateur;
    // One byte changes, the "b" of "/bin", and the length stays the same, so only the signature
    // can tell the two installers apart.
    altere[3] = 'X';
    EXPECT_FALSE(SignatureInstallateurValide(altere, signature, cle.Publique()));
    // An Ed25519 signature is exactly 64 bytes long. One that is a byte short, an empty one and a
    // key that cannot be read must all give false and not an exception.
    EXPECT_FALSE(SignatureInstallateurValide(installateur, signature.left(63), cle.Publique()));
    EXPECT_FALSE(SignatureInstallateurValide(installateur, {}, cle.Publique()));
    EXPECT_FALSE(SignatureInstallateurValide(installateur, signature, "pas une clé"));
}

TEST(MajAuto, CleDeSignatureEnReglage)
{
    QTemporaryDir dir;
    platform::DefinirDossierRegistre(platform::RucheRegistre::Machine, dir.filePath("hklm"));
    InitialiserRegistre(TypeVersion::Create({1, 0}, "MajTest"));
    IPtr<ILectureRegistre> registre(RegistreApplication());
    TSingletonDictionnaireExtensions::AjouterExtension(ILectureRegistre::IID, registre.get());
    // No key is built in.
    EXPECT_TRUE(ClePubliqueMajAuto().isEmpty());
    CleTest cle;
    const QByteArray installateur = "#!/bin/sh\necho installe\n";
    RegistreApplication()->EcrireClef(SCheminReglagesMaj, SClefClePubliqueMaj, QString::fromLatin1(cle.Publique()));
    // The key is read back through the settings and checked against a signature made by its
    // private half, so this passes only if the PEM text, line breaks included, survived being
    // stored.
    EXPECT_TRUE(SignatureInstallateurValide(installateur, cle.Signer(installateur), ClePubliqueMajAuto()));
    // The base64 body alone, on one line, is the same key.
    QByteArray corps = cle.Publique();
    // Removes the two marker lines; simplified() then turns each line break into a space and the
    // last replace drops the spaces. What is written is one unbroken line of base64, the form that
    // a setting typed by hand is likely to have.
    corps.replace("-----BEGIN PUBLIC KEY-----", "").replace("-----END PUBLIC KEY-----", "");
    RegistreApplication()->EcrireClef(SCheminReglagesMaj, SClefClePubliqueMaj,
                                      QString::fromLatin1(corps.simplified().replace(" ", "")));
    EXPECT_TRUE(SignatureInstallateurValide(installateur, cle.Signer(installateur), ClePubliqueMajAuto()));
    TSingletonDictionnaireExtensions::SupprimerExtension(ILectureRegistre::IID);
    platform::DefinirDossierRegistre(platform::RucheRegistre::Machine, {});
}

namespace {

// The dialog, scripted: the user presses the main button, then closes.
class TFicheScriptee : public IFicheMajAuto {
public:
    // The journal is borrowed, not owned: it is the fixture's list and has to outlive the dialog.
    // Every step adds a line to it, so tests can check the order of calls as well as their
    // presence.
    explicit TFicheScriptee(QStringList* AJournal) : FJournal(AJournal) {}
    void SetAlerteMaj(bool A) override { FAlerte = A; }
    bool AlerteMaj() const override { return FAlerte; }
    void PreparerMiseAJour(const QString& AVersion, const QString& ADate, const QString& ALien) override
    {
        FJournal->append("maj|" + AVersion + "|" + ADate + "|" + ALien);
    }
    void PreparerAJour(const QString& ALigne) override
    {
        // This call comes before ShowModal and overrides what the factory had set, so an
        // up-to-date dialog closes at once whatever the test asked for.
        FJournal->append("a jour|" + ALigne);
        Telecharger = false; // no download button in this mode
    }
    // Runs the whole download inside the call, as a modal window would: the lines "debut" and
    // "fin", "echec" or "annule" fall between "modal" and the return. It gives 6 only when the
    // download succeeded and the user does not set it aside, and TMAJAuto starts the installer on
    // that result; every other path gives 2.
    int32_t ShowModal() override
    {
        FJournal->append("modal");
        if (!Telecharger)
            return 2;
        // Done before the download, so that a test can see when the choice is saved: after a
        // normal end the automatic setting reads false, but after a refused installer it still
        // reads true.
        FAlerte = false; // the user unticks the warning
        bool ok = false;
        try {
            ok = SurLancerTelechargement();
        } catch (...) {
            // Noted and thrown again: the failure must cross the dialog to reach the caller of
            // MettreAJour, and the journal keeps a trace that it passed through here.
            FJournal->append("exception");
            throw;
        }
        // "Fermer" after the download, when the user sets it aside.
        return ok && !Ecarter ? 6 : 2;
    }
    void DebutTelechargement() override
    {
        // The timer below fires from the event loop, so the cancel arrives only if the waiting
        // download lets events through. A negative delay sets no timer. The callback uses the
        // dialog itself, which must therefore still exist when the delay ends.
        FJournal->append("debut");
        // The user cancels once the download waits.
        if (AnnulerApresMs >= 0)
            QTimer::singleShot(AnnulerApresMs, [this] { SurAnnulerTelechargement(); });
    }
    void FinTelechargement() override { FJournal->append("fin"); }
    void EchecTelechargement() override { FJournal->append("echec"); }
    void TelechargementAnnule() override { FJournal->append("annule"); }
    void Progression(int64_t AOctets, int64_t ATotal) override
    {
        // Without a known total there is no position to compute. DernierePosition then stays at
        // -1, which tells "never reported" from a real position of 0.
        if (ATotal > 0)
            DernierePosition = PositionProgressionMaj(AOctets, ATotal);
    }
    bool Telecharger = true;
    bool Ecarter = false;
    int AnnulerApresMs = -1;
    int32_t DernierePosition = -1;

private:
    QStringList* FJournal;
    bool FAlerte = true;
};

class TInfoMaj : public TInformationApplication {
    SORV_CLASSE(TInfoMaj, TInformationApplication)
    TInfoMaj() : TInformationApplication("SORV", true, TypeVersion::Create({3, 1, 0, 0}, "SORV"))
    {
        // These values come back in expected texts: the component in the SOAP request, the short
        // name and the year in the "already up to date" line. A change here has to be carried over
        // to those tests.
        NomCourt = "SORV";
        NomComposant = "RELAIS";
        Millesime = "2026";
    }
};
SORV_DEFINIR_CLASSE(TInfoMaj, TInformationApplication, nullptr, nullptr)

class MiseAJour : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Window mode is forced with 0, so the outcome does not depend on whether the machine
        // running the tests has a display. Tests that need the other mode pass 1.
        ForcerModeSansAffichage(0);
        platform::DefinirDossierRegistre(platform::RucheRegistre::Utilisateur, dir.filePath("hkcu"));
        platform::DefinirDossierRegistre(platform::RucheRegistre::Machine, dir.filePath("hklm"));
        // Comes after both folders have been redirected, so that the registry set up here lives in
        // this test's temporary folder.
        InitialiserRegistre(TypeVersion::Create({3, 1}, "MajTest"));
        info = New<TInfoMaj>();
        TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, info.get());
        // The certificate is made for this run and handed to the client as an extra authority;
        // without that the https connection would be refused. The local cle is the server's TLS
        // key and hides the member of the same name, which signs installers.
        const auto [certificat, cle] = CertificatAutoSigne();
        serveur = std::make_unique<TServeurHttpTest>(certificat, cle);
        TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({certificat});
        // A reference to the process-wide options, not a copy. The test address has to be built
        // here because the server's port is known only once it has started.
        auto& o = OptionsCommunProduits().majautoserviceweb;
        o.urltestactive = true;
        o.urltest = QStringLiteral("https://127.0.0.1:%1/soapInfos.php").arg(serveur->Port());
        // The switches are copied when the dialog is created, not when the test begins, so a test
        // may set them until it calls MettreAJour. The raw pointer kept in fiche does not own the
        // dialog and is good only while the dialog's owner keeps it.
        DefinirFabriqueFicheMajAuto([this] {
            auto f = std::make_unique<TFicheScriptee>(&journal);
            f->Telecharger = telecharger;
            f->Ecarter = ecarter;
            f->AnnulerApresMs = annulerApresMs;
            fiche = f.get();
            return f;
        });
        sortie = dir.filePath("arguments");
        TSingletonDictionnaireExtensions::AjouterExtension(IJournauxEvenements::IID, journaux.get());
        // A real shell script that writes its first argument, with no line break added, to the
        // file sortie. The file's existence proves that the installer ran and its content shows
        // what it was given. The path is part of the script, so sortie has to be set first.
        installateur = "#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(sortie) + "'\n";
    }
    void TearDown() override
    {
        // Set only by tests that called NoterMessages; the others never registered a message
        // stack, so there is none to remove.
        if (pileMessages)
            TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
        // Removing the registration does not lose the entries: the fixture holds its own reference
        // to the log object, which the check below reads after every test.
        TSingletonDictionnaireExtensions::SupprimerExtension(IJournauxEvenements::IID);
        // No entry of the update carries the request key.
        for (const QString& l : journaux->Lignes + journaux->Details)
            EXPECT_FALSE(l.contains(SMagicKeyParDefaut)) << l.toStdString();
        DefinirFabriqueFicheMajAuto({});
        // Tests rewrite the service address, and one even points it to a name that does not
        // resolve, so the shared options are put back whole.
        OptionsCommunProduits() = OptionsCommunProduitsParDefaut();
        TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({});
        TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
        platform::DefinirDossierRegistre(platform::RucheRegistre::Utilisateur, {});
        platform::DefinirDossierRegistre(platform::RucheRegistre::Machine, {});
        ForcerModeSansAffichage(-1);
    }
    // What the user is shown, noted in `notes` ("kind|title|text").
    void NoterMessages()
    {
        // Puts a recording object at the bottom of the message stack, so that boxes end up as
        // lines in notes and no window waits for a click. It has to be called before the run whose
        // boxes are to be read.
        IPtr<IGestionMessageSimple> gestion(New<essai::TMessagesNotes>(&notes));
        pileMessages = IPtr<IPileGestionMessageSimple>(New<TPileGestionMessageSimple>(gestion.get()));
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pileMessages.get());
    }
    static QByteArray Enveloppe(const QByteArray& AReponse) { return EnveloppeMaj(AReponse); }
    // The service offers 3.2.0.5, its installer signed by ASignataire.
    void Offrir(const QByteArray& AInstallateur, const QByteArray& ASignature)
    {
        const QByteArray url = "https://127.0.0.1:" + QByteArray::number(serveur->Port()) + "/setup";
        serveur->Repondre("/soapInfos.php",
                          Reponse(200, "OK",
                                  Enveloppe("<MiseAJour><URLDetailMAJ>https://k.test/notes</URLDetailMAJ><URL>" + url +
                                            "</URL><VersionCommerciale>Sorv 2027</VersionCommerciale>"
                                            "<Version>3</Version><SousVersion>2</SousVersion><Release>0</Release>"
                                            "<SousRelease>5</SousRelease><DateMAJ>01/02/2027</DateMAJ><Signature>" +
                                            ASignature.toBase64() + "</Signature></MiseAJour>")));
        serveur->Repondre("/setup", Reponse(200, "OK", AInstallateur));
    }
    // A run whose installer really runs, synchronously.
    std::unique_ptr<TMAJAuto> Run(TypeMajOptionsRecherche AOptions = {O::MajOR_VersionSuperieure})
    {
        // Only builds the run; the test still calls MettreAJour, which leaves it time to change
        // the key, the folder or the delays first.
        auto maj = std::make_unique<TMAJAuto>(false, V({3, 1, 0, 0}), AOptions);
        maj->DossierTemporaire = dir.path();
        // Setting the key on the object spares these runs the settings. A test that wants a run
        // without a key clears this field.
        maj->ClePublique = cle.Publique();
        // Notes the path and the execute permission before starting the program, then waits for it
        // to end, so the script's output file is complete by the time MettreAJour returns. Only an
        // exit code of 0 counts as a successful start.
        maj->Lanceur = [this](const QString& AProgramme, const QStringList& AArguments) {
            lance = AProgramme;
            executable = QFileInfo(AProgramme).isExecutable();
            return QProcess::execute(AProgramme, AArguments) == 0;
        };
        return maj;
    }
    // Matches the names given to downloaded installers. Tests expect an empty list after a failure
    // or a cancel, meaning that no partial or refused file was left behind.
    QStringList Installateurs() const { return QDir(dir.path()).entryList({"Setup_*"}); }
    QString AdresseSetup() const { return QStringLiteral("https://127.0.0.1:%1/setup").arg(serveur->Port()); }
    // The journal's entries of the update: "<category>|<priority>|<text>".
    QStringList Entrees() const { return journaux->Lignes; }
    static QString Entree(const QString& APriorite, const QString& ATexte)
    {
        return "Interne|" + APriorite + "|" + ATexte;
    }

    // Declared first and so destroyed last: the folder outlives the server, the log object and
    // everything else in the fixture that may still use files in it.
    QTemporaryDir dir;
    QStringList notes;
    IPtr<IPileGestionMessageSimple> pileMessages;
    IPtr<TInfoMaj> info;
    std::unique_ptr<TServeurHttpTest> serveur;
    CleTest cle;
    QStringList journal;
    IPtr<essai::TJournauxNotes> journaux{New<essai::TJournauxNotes>()};
    TFicheScriptee* fiche = nullptr;
    bool telecharger = true;
    bool ecarter = false;
    int annulerApresMs = -1;
    QString sortie, lance;
    bool executable = false;
    QByteArray installateur;
};

} // namespace

TEST_F(MiseAJour, UnInstallateurSigneEstLance)
{
    Offrir(installateur, cle.Signer(installateur));
    auto maj = Run();
    EXPECT_TRUE(maj->MettreAJour());

    // The request: SOAP over https, the request document inside.
    ASSERT_EQ(serveur->NombreRequetes("/soapInfos.php"), 1);
    const TRequeteRecue& r = serveur->Requetes().first();
    EXPECT_EQ(r.Methode, "POST");
    EXPECT_EQ(r.Entetes.value("soapaction"), "\"urn:InfosDynamiques-InfosDynamiquesPort#DemanderURLMiseAJour\"");
    // The tags are looked for in escaped form because the request is text within the envelope.
    EXPECT_TRUE(r.Corps.contains("&lt;Composant&gt;RELAIS&lt;/Composant&gt;"));
    EXPECT_TRUE(r.Corps.contains("&lt;MagicKey&gt;Qk7RpLz2WnB8xTd4HvJ6mYc3FsG9aKe5&lt;/MagicKey&gt;"));
    // Using the test address does not make the request a test one: the options have it switched
    // on, yet no Test element is sent.
    EXPECT_FALSE(r.Corps.contains("&lt;Test&gt;"));

    EXPECT_EQ(journal, (QStringList{"maj|Nouvelle mise à jour disponible : Sorv 2027  2.0.5|"
                                    "Une nouvelle mise à jour est disponible depuis le 01/02/2027 sur le site "
                                    "127.0.0.1.|https://k.test/notes",
                                    "modal", "debut", "fin"}));
    // The gauge got to its end, which also shows that the download's total size was known to the
    // dialog.
    EXPECT_EQ(fiche->DernierePosition, 100);
    // A downloaded file has no execute permission by itself, so the update has to add it before
    // the launch. The .exe ending does not hinder the script, which starts through its first line.
    EXPECT_TRUE(executable);
    EXPECT_TRUE(lance.startsWith(dir.path() + "/Setup_{"));
    EXPECT_TRUE(lance.endsWith("}.exe"));
    // The script's single argument holds three fields, each closed by a semicolon: the silent
    // mode, the application's folder with a final slash, and the process number. The test program
    // is the running application here, so its own folder and number are expected.
    QFile f(sortie);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), "silencieux;" + QCoreApplication::applicationDirPath() + "/;" +
                                                  QString::number(QCoreApplication::applicationPid()) + ";");
    // The warning choice made in the dialog is kept.
    EXPECT_FALSE(LireMAJAutomatique());
    // Offered, downloaded, started: one entry each.
    EXPECT_EQ(Entrees(),
              (QStringList{Entree(SJournalInformations, "Mise à jour proposée : version 3.2.0.5, " + AdresseSetup()),
                           Entree(SJournalInformations, QStringLiteral("Mise à jour téléchargée : version 3.2.0.5, "
                                                                       "%1 octets")
                                                            .arg(installateur.size())),
                           Entree(SJournalInformations, "Installateur de la mise à jour lancé : " + lance +
                                                            " silencieux;" + QCoreApplication::applicationDirPath() +
                                                            "/;" + QString::number(QCoreApplication::applicationPid()) +
                                                            ";")}));
}

TEST_F(MiseAJour, UnInstallateurAltereNeLanceRien)
{
    QByteArray altere = installateur;
    altere.append("rm -rf ~\n");
    // The signature belongs to the original script while the served one has a line more. Run()'s
    // launcher executes for real whatever is accepted, so the altered script would run on this
    // machine if the check let it through.
    Offrir(altere, cle.Signer(installateur));
    auto maj = Run();
    // Caught by the general download type, although a refusal is thrown as
    // EExceptionInstallateurRefuse: code that knows only the general type must still receive it.
    try {
        maj->MettreAJour();
        ADD_FAILURE();
    } catch (const EExceptionEchecTelech& e) {
        // Refused, not failed: the download itself went well.
        EXPECT_TRUE(e.Message().startsWith("La nouvelle version du logiciel a été téléchargée, mais elle ne peut pas "
                                           "être installée."));
        EXPECT_TRUE(e.Message().endsWith(SInstallateurNonSigne));
    }
    // mid(1) skips the offer's own line, whose text is checked in the signed case. The dialog
    // hears of the failure before the exception goes through it.
    EXPECT_EQ(journal.mid(1), (QStringList{"modal", "debut", "echec", "exception"}));
    EXPECT_TRUE(lance.isEmpty());
    EXPECT_FALSE(QFile::exists(sortie));
    EXPECT_TRUE(Installateurs().isEmpty());
    // Through the entry point: shown, nothing started.
    EXPECT_TRUE(LireMAJAutomatique());
}

// A configured key requires the signature: an answer that leaves it out
// launches nothing.
TEST_F(MiseAJour, UneCleConfigureeExigeUneSignatureValide)
{
    CleTest autre;
    // With a key configured, the only row that launches is the one signed by that key. Without a
    // key the signature is not examined, present or not, and both rows launch. The two refusals
    // have different causes, in the box as in the journal.
    const struct {
        const char* Nom;
        bool Signe;          // the answer carries a signature
        bool SigneParAutre;  // ... made with another key
        bool CleConfiguree;
        bool Lance;
        QString Cause;       // the box's and the journal's, when refused
        QString Entree;
    } cas[] = {
        {"sans signature, clé configurée", false, false, true, false, SInstallateurSansSignature,
         "Mise à jour refusée : installateur sans signature (version 3.2.0.5)"},
        {"sans signature ni clé", false, false, false, true, {}, {}},
        {"signature valide", true, false, true, true, {}, {}},
        {"signature d'une autre clé", true, true, true, false, SInstallateurNonSigne,
         "Mise à jour refusée : signature de l'installateur invalide ou d'une autre clé (version 3.2.0.5)"},
        {"signature sans clé configurée", true, true, false, true, {}, {}},
    };
    NoterMessages();
    // The entry point's run takes the key from the settings.
    IPtr<ILectureRegistre> registre(RegistreApplication());
    TSingletonDictionnaireExtensions::AjouterExtension(ILectureRegistre::IID, registre.get());
    RegistreApplication()->EcrireClef(SCheminReglagesMaj, SClefClePubliqueMaj, QString::fromLatin1(cle.Publique()));
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        // All rows share one fixture. A path, a permission or an output file left by an accepted
        // row would make the checks of the next one pass or fail for the wrong reason.
        journaux->Lignes.clear();
        lance.clear();
        executable = false;
        QFile::remove(sortie);
        // SigneParAutre counts only when Signe is set. An unsigned row passes an empty array, so
        // the answer still has its Signature element but with nothing in it.
        Offrir(installateur, c.Signe ? (c.SigneParAutre ? autre : cle).Signer(installateur) : QByteArray());
        auto maj = Run();
        if (!c.CleConfiguree)
            maj->ClePublique.clear();
        if (c.Lance) {
            EXPECT_TRUE(maj->MettreAJour());
            EXPECT_TRUE(executable);
            EXPECT_TRUE(QFile::exists(sortie));
        } else {
            try {
                maj->MettreAJour();
                ADD_FAILURE();
            } catch (const EExceptionInstallateurRefuse& e) {
                // The download went well: the box does not begin with its error.
                EXPECT_EQ(e.Message(), QStringLiteral("La nouvelle version du logiciel a été téléchargée, mais elle "
                                                      "ne peut pas être installée.\r\n\r\nDétails : \r\n") +
                                           c.Cause);
                EXPECT_FALSE(e.Message().contains("lors du téléchargement"));
            }
            EXPECT_TRUE(lance.isEmpty());
            EXPECT_FALSE(QFile::exists(sortie));
            EXPECT_TRUE(Installateurs().isEmpty());
            // Offered, then refused with its cause, a warning.
            EXPECT_EQ(Entrees(), (QStringList{Entree(SJournalInformations,
                                                     "Mise à jour proposée : version 3.2.0.5, " + AdresseSetup()),
                                              Entree(SJournalAvertissement, c.Entree)}));
            // Through the entry point (a user's check): the box says the
            // cause, under a warning's title.
            if (c.CleConfiguree) {
                notes.clear();
                // The first flag allows the check and the second marks it as the one made at
                // start-up, which stays silent on failure. The entry point builds its own run with
                // no field set by this test, and turns the refusal into a box and a false result
                // instead of an exception.
                EXPECT_FALSE(TMajLogicielSW::MAJAuto(true, false, V({3, 1, 0, 0}), {O::MajOR_VersionSuperieure}));
                ASSERT_EQ(notes.size(), 1);
                EXPECT_EQ(notes[0], "modal|Avertissement : mise à jour refusée|La nouvelle version du logiciel a été "
                                    "téléchargée, mais elle ne peut pas être installée.\r\n\r\nDétails : \r\n" +
                                        c.Cause);
            }
        }
        // A launched row may leave its installer in the folder. It is removed because the next
        // refused row expects to find none.
        for (const QString& f : Installateurs())
            QFile::remove(QDir(dir.path()).filePath(f));
    }
    EXPECT_NE(SInstallateurSansSignature, SInstallateurNonSigne);
    TSingletonDictionnaireExtensions::SupprimerExtension(ILectureRegistre::IID);
}

TEST_F(MiseAJour, UnTelechargementArreteEstQuitteAussitot)
{
    Offrir(installateur, cle.Signer(installateur));
    // A few bytes of the installer, then nothing.
    TReponseHttpTest arrete = Coupee(installateur.left(10));
    // By itself Coupee closes the connection early. With this flag the connection stays open and
    // silent after the ten bytes, so the client has no error to see and only its inactivity limit
    // can end the wait.
    arrete.Bloque = true;
    serveur->Repondre("/setup", arrete);
    auto maj = Run();
    // Shortened so that the test takes a fraction of a second; the time check below compares
    // against half the default limit for a whole request.
    maj->DelaiInactivite = 300;
    QElapsedTimer t;
    t.start();
    EXPECT_THROW(maj->MettreAJour(), EExceptionEchecTelech);
    // Left on the inactivity, not after a small request's whole limit.
    EXPECT_LT(t.elapsed(), TRequeteHttp::DelaiMaximumParDefaut / 2);
    EXPECT_TRUE(lance.isEmpty());
    EXPECT_TRUE(Installateurs().isEmpty());
}

TEST_F(MiseAJour, UnInstallateurCoupeNeLanceRien)
{
    Offrir(installateur, cle.Signer(installateur));
    // Sends every byte of the installer but announces twice as many before cutting. What arrives
    // is a script that would run, so the missing length is the only sign of trouble.
    serveur->Repondre("/setup", Coupee(installateur));
    auto maj = Run();
    // Unsigned: only the length could tell.
    maj->ClePublique.clear();
    try {
        maj->MettreAJour();
        ADD_FAILURE();
    } catch (const EExceptionEchecTelech& e) {
        // The text must be that of a failed download, not that of a refusal: with no key there was
        // no signature to object to.
        EXPECT_TRUE(e.Message().startsWith(SEchecTelechargement));
    }
    EXPECT_TRUE(lance.isEmpty());
    EXPECT_FALSE(QFile::exists(sortie));
    EXPECT_TRUE(Installateurs().isEmpty());
}

TEST_F(MiseAJour, SansVersionPlusRecenteRienNEstTelecharge)
{
    serveur->Repondre("/soapInfos.php",
                      Reponse(200, "OK", Enveloppe("<MiseAJour><Version>3</Version><SousVersion>1</SousVersion>"
                                                   "</MiseAJour>")));
    auto maj = Run();
    EXPECT_FALSE(maj->MettreAJour());
    EXPECT_EQ(journal, (QStringList{"a jour|Vous êtes déjà en possession de la dernière version de :  SORV 2026  1.0.0",
                                    "modal"}));
    // The answer has no VersionCommerciale element, so the field holds its fallback text and not
    // an empty one.
    EXPECT_EQ(maj->FSWVersionCommerciale, "Version inconnue");
    EXPECT_EQ(serveur->NombreRequetes("/setup"), 0);
    EXPECT_EQ(Entrees(), QStringList{Entree(SJournalInformations,
                                            "Aucune mise à jour : la version proposée 3.1.0.0 est déjà en service")});
}

TEST_F(MiseAJour, SeulHttpsEstUtilise)
{
    // The installer's address is not https: nothing is fetched.
    const QByteArray url = "http://127.0.0.1:" + QByteArray::number(serveur->Port()) + "/setup";
    // Version 9 is well above the running one, so the offer itself is accepted and the refusal can
    // come only from the address. It counts as a failed download, while the service address below
    // counts as a failed connection.
    serveur->Repondre("/soapInfos.php",
                      Reponse(200, "OK", Enveloppe("<MiseAJour><URL>" + url + "</URL><Version>9</Version></MiseAJour>")));
    auto maj = Run();
    EXPECT_THROW(maj->MettreAJour(), EExceptionEchecTelech);
    EXPECT_EQ(serveur->NombreRequetes("/setup"), 0);
    // Nor is a service address that is not https asked.
    OptionsCommunProduits().majautoserviceweb.urltest.replace("https:", "http:");
    auto autre = Run();
    EXPECT_THROW(autre->MettreAJour(), EExceptionMauvaiseConnection);
    // The one request counted is the first run's. The second stopped before sending anything.
    EXPECT_EQ(serveur->NombreRequetes("/soapInfos.php"), 1);
}

// The service's fault goes up with its message, and into the journal;
// a fault that quotes the request key shows and journals it masked.
TEST_F(MiseAJour, UneFauteDuServiceRemonteEtEstJournalisee)
{
    // In the second row the service repeats the request key, 32 characters long, and both the box
    // and the journal must show eight stars in its place. The text around it stays readable.
    const struct {
        QByteArray Faute;
        QString Vue;
    } cas[] = {
        {"Base de donnees en maintenance", "Base de donnees en maintenance"},
        {"Clef Qk7RpLz2WnB8xTd4HvJ6mYc3FsG9aKe5 refusée", "Clef ******** refusée"},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Faute.toStdString());
        journaux->Lignes.clear();
        // The answer has status 500, but its body is a proper envelope, so the fault in it is read
        // and reported. The same status with plain text is treated as a service out of reach, as a
        // later test shows.
        serveur->Repondre("/soapInfos.php",
                          Reponse(500, "Internal Server Error",
                                  "<E:Envelope xmlns:E=\"http://schemas.xmlsoap.org/soap/envelope/\"><E:Body><E:Fault>"
                                  "<faultstring>" + c.Faute + "</faultstring></E:Fault></E:Body></E:Envelope>"));
        auto maj = Run();
        try {
            maj->MettreAJour();
            ADD_FAILURE();
        } catch (const EExceptionServiceMaj& e) {
            EXPECT_EQ(e.Message(), "Une erreur est survenue pendant la mise à jour du logiciel.\r\n\r\nMessage du "
                                   "serveur : " + c.Vue);
        }
        EXPECT_EQ(Entrees(), QStringList{Entree(SJournalAvertissement,
                                                "Le service de mise à jour a répondu une erreur : " + c.Vue)});
    }
}

TEST_F(MiseAJour, VerificationAuDemarrage)
{
    // A valid, signed update is on offer the whole time, so the silence in each step below comes
    // from the check that stops it and not from a lack of updates.
    Offrir(installateur, cle.Signer(installateur));
    // The user switched the warning off: nothing is asked.
    EcrireMAJAutomatique(false);
    EXPECT_FALSE(TMajLogicielSW::MAJAuto(true, true, V({3, 1, 0, 0}), {O::MajOR_VersionSuperieure}));
    // Offline (the service's name does not resolve): nothing either.
    EcrireMAJAutomatique(true);
    // Names under .invalid are reserved and never resolve, so this acts as an offline machine
    // without depending on the real network.
    OptionsCommunProduits().majautoserviceweb.urltest = "https://maj.sorv.invalid/soapInfos.php";
    EXPECT_FALSE(TMajLogicielSW::MAJAuto(true, true, V({3, 1, 0, 0}), {O::MajOR_VersionSuperieure}));
    // Not allowed, or a service: nothing.
    ForcerModeSansAffichage(1);
    // Stopped by the lack of a display, and the call after the mode is restored by its first flag
    // alone. Neither adds an entry: the list below holds just the two earlier causes.
    EXPECT_FALSE(TMajLogicielSW::MAJAuto(true, false, V({3, 1, 0, 0}), {O::MajOR_VersionSuperieure}));
    ForcerModeSansAffichage(0);
    EXPECT_FALSE(TMajLogicielSW::MAJAuto(false, false, V({3, 1, 0, 0}), {O::MajOR_VersionSuperieure}));
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(serveur->Requetes().size(), 0);
    // The journal says why nothing was asked.
    EXPECT_EQ(Entrees(),
              (QStringList{Entree(SJournalInformations, "Mise à jour automatique non recherchée : avertissement au "
                                                        "démarrage désactivé par l'opérateur"),
                           Entree(SJournalInformations, "Mise à jour automatique non recherchée : service injoignable "
                                                        "(https://maj.sorv.invalid/soapInfos.php)")}));
}

// A service that fails (an error page, a cut answer, no connection, an
// answer that is no envelope) is a connection failure: silent at start-up,
// said when the user asked.
TEST_F(MiseAJour, UnServiceEnPanneEstUnDefautDeConnexion)
{
    uint16_t ferme = 0;
    {
        // Port 0 lets the system pick a free port. The listener closes at the end of the block, so
        // nothing answers on that number and a connection to it is refused at once.
        QTcpServer s;
        s.listen(QHostAddress::LocalHost, 0);
        ferme = s.serverPort();
    }
    // A copy, because the loop rewrites the option at each row and the rows after the first need
    // the working address again.
    const QString service = OptionsCommunProduits().majautoserviceweb.urltest;
    const QByteArray coupee = Enveloppe("<MiseAJour><Version>9</Version></MiseAJour>");
    // Every row ends in the same exception type, and only the journal tells the causes apart. Even
    // a successful 200 belongs here when its body is no envelope, as when a network's login page
    // answers in the service's place. The cut answer announces twice its size, hence the doubled
    // figure.
    const struct {
        const char* Nom;
        TReponseHttpTest Reponse;
        bool Ferme;
        QString Cause; // in the journal, after the address
    } cas[] = {
        {"500 et un texte", Reponse(500, "Internal Server Error", "Erreur interne du serveur"), false,
         "Le service a répondu HTTP 500 Internal Server Error"},
        {"réponse coupée", Coupee(coupee), false,
         QStringLiteral("La connexion a été coupée avant la fin de la réponse : %1 octets reçus sur %2.")
             .arg(coupee.size())
             .arg(2 * coupee.size())},
        {"200 et un texte", Reponse(200, "OK", "Portail captif"), false, "Réponse du service illisible (HTTP 200)"},
        {"aucune connexion", {}, true, "La connexion au serveur n'a pas pu être établie."},
    };
    NoterMessages();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        serveur->Repondre("/soapInfos.php", c.Reponse);
        OptionsCommunProduits().majautoserviceweb.urltest =
            c.Ferme ? QStringLiteral("https://127.0.0.1:%1/soapInfos.php").arg(ferme) : service;
        journaux->Lignes.clear();
        EXPECT_THROW(Run()->MettreAJour(), EExceptionMauvaiseConnection);
        EXPECT_EQ(Entrees(), QStringList{Entree(SJournalAvertissement,
                                                "Service de mise à jour injoignable (" +
                                                    OptionsCommunProduits().majautoserviceweb.urltest + ") : " +
                                                    c.Cause)});
        notes.clear();
        // The same failure is tried three ways: directly, where it is thrown and journalled; at
        // start-up, where no box may appear; and at the user's request, where exactly one must.
        EXPECT_FALSE(TMajLogicielSW::MAJAuto(true, true, V({3, 1, 0, 0}), {O::MajOR_VersionSuperieure}));
        EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
        EXPECT_FALSE(TMajLogicielSW::MAJAuto(true, false, V({3, 1, 0, 0}), {O::MajOR_VersionSuperieure}));
        ASSERT_EQ(notes.size(), 1);
        // An unreadable page must not be described to the user as invalid XML: the box speaks of
        // the connection in every row.
        EXPECT_FALSE(notes[0].contains(SReponseXmlInvalide.trimmed())) << notes[0].toStdString();
    }
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(serveur->NombreRequetes("/setup"), 0);
}

// Asked for the server's exact version, another offer installs nothing and,
// at start-up, says nothing.
TEST_F(MiseAJour, UneAutreVersionQueCelleDemandeeNEstPasInstallee)
{
    Offrir(installateur, cle.Signer(installateur));
    TMAJAuto maj(true, V({3, 2, 0, 6}), {O::MajOR_VersionExacte});
    maj.DossierTemporaire = dir.path();
    // Returns false without starting anything, as no launch is expected here.
    maj.Lanceur = [](const QString&, const QStringList&) { return false; };
    EXPECT_FALSE(maj.MettreAJour());
    EXPECT_FALSE(journal.contains("modal"));
    EXPECT_EQ(serveur->NombreRequetes("/setup"), 0);
    EXPECT_EQ(Entrees(), QStringList{Entree(SJournalAvertissement, "Mise à jour ignorée : le service propose la "
                                                                   "version 3.2.0.5, version demandée 3.2.0.6")});
}

// The service on this machine's loopback is reachable: the start-up check
// goes on without any network beside it.
TEST_F(MiseAJour, UnServiceSurLaBoucleLocaleEstJoignable)
{
    EXPECT_TRUE(TMajLogicielSW::InternetConnected());
    // Takes the service's own addresses, so a loopback service counts as reachable on a machine
    // with no network. An empty address, just below, must give no route and not an error.
    EXPECT_TRUE(TMajLogicielSW::SystemeConnecte({QHostAddress(QHostAddress::LocalHost)}));
    EXPECT_FALSE(TMajLogicielSW::RouteVers(QHostAddress()));
}

// The developer's test address is said once per run, in window mode only.
TEST_F(MiseAJour, LAdresseDeTestEstSignalee)
{
    QStringList avertissements;
    // The callback writes to a local list, so it has to be taken away at the end of the test,
    // before that list disappears.
    DefinirAvertissementMajAuto([&](const QString& ATexte) { avertissements << ATexte; });
    // The run is built and dropped without MettreAJour being called: building it is enough to give
    // the warning. The second one, built without a display, must leave the count at 1.
    Run();
    EXPECT_EQ(avertissements, QStringList{SConfigTestMaj});
    ForcerModeSansAffichage(1);
    Run();
    EXPECT_EQ(avertissements.size(), 1);
    DefinirAvertissementMajAuto({});
}

// The user cancels a download that waits on a silent server: it ends at
// once, no file stays, nothing is raised or shown, the dialog offers the
// download again, and the journal says so.
TEST_F(MiseAJour, UnTelechargementAnnuleNeLaisseRien)
{
    Offrir(installateur, cle.Signer(installateur));
    TReponseHttpTest arrete = Coupee(installateur.left(10));
    arrete.Bloque = true;
    serveur->Repondre("/setup", arrete);
    // Read by the factory when the dialog is created. The delay lets the ten bytes arrive first,
    // so the cancel falls while the client is waiting for more.
    annulerApresMs = 200;
    auto maj = Run();
    QElapsedTimer t;
    t.start();
    // A cancel is a normal end: the result is false and nothing is thrown, which is why the
    // journal below shows neither "echec" nor "exception".
    EXPECT_FALSE(maj->MettreAJour());
    // At once: not on the inactivity limit.
    EXPECT_LT(t.elapsed(), maj->DelaiInactivite / 2);
    EXPECT_EQ(journal.mid(1), (QStringList{"modal", "debut", "annule"}));
    // Still one request, so the cancelled download was not tried again by itself.
    EXPECT_EQ(serveur->NombreRequetes("/setup"), 1);
    EXPECT_TRUE(lance.isEmpty());
    EXPECT_TRUE(Installateurs().isEmpty());
    // Cancelled, then the offer closed: two ends, each said.
    EXPECT_EQ(Entrees(), (QStringList{Entree(SJournalInformations, "Mise à jour proposée : version 3.2.0.5, " + AdresseSetup()),
                                      Entree(SJournalInformations, "Téléchargement de la mise à jour annulé par "
                                                                   "l'opérateur (version 3.2.0.5)"),
                                      Entree(SJournalInformations, "Mise à jour non téléchargée : proposition fermée "
                                                                   "par l'opérateur (version 3.2.0.5)")}));
    // Nothing under way: a cancel does nothing.
    maj->AnnulerTelechargement();
}

// A server that trickles the installer (a byte every 100 ms, never silent
// for the inactivity time) is left within the limit, as a stalled one: the
// update's own minimum in each window.
TEST_F(MiseAJour, UnInstallateurAuCompteGouttesEstQuitte)
{
    Offrir(installateur, cle.Signer(installateur));
    TReponseHttpTest goutte = Reponse(200, "OK", installateur);
    goutte.Goutte = 1;
    goutte.IntervalleMs = 100;
    serveur->Repondre("/setup", goutte);
    auto maj = Run();
    // Longer than the 100 ms between two bytes, so the inactivity limit never comes into play.
    // What has to end the download is the minimum amount expected within each window, which one
    // byte at a time does not reach.
    maj->DelaiInactivite = 300;
    // Whole, the trickle would have ended after some 10 s with a started
    // installer; the overall limit is hours away.
    EXPECT_THROW(maj->MettreAJour(), EExceptionEchecTelech);
    EXPECT_TRUE(lance.isEmpty());
    EXPECT_TRUE(Installateurs().isEmpty());
    // A failure, not a refusal: what the client saw, in words.
    ASSERT_EQ(Entrees().size(), 2);
    EXPECT_TRUE(Entrees()[1].startsWith(Entree(SJournalAvertissement,
                                               "Échec du téléchargement de la mise à jour (version 3.2.0.5) : Le "
                                               "serveur envoie trop lentement : ")))
        << Entrees()[1].toStdString();
    // Details runs in step with Lignes, so index 1 is the failure's entry. The words go into the
    // entry and the client's own error text into its detail.
    EXPECT_EQ(journaux->Details[1], EExceptionWinhttp(ERROR_WINHTTP_TIMEOUT).Message());
}

// Without a display nothing is asked or run; a run that needs another
// version says so, with both, in the journal.
TEST_F(MiseAJour, SansAffichageLeJournalDitLesDeuxVersions)
{
    ForcerModeSansAffichage(1);
    // The running version in the expected text comes from TInfoMaj, the other from this call's
    // argument.
    EXPECT_FALSE(TMajLogicielSW::MAJAuto(true, true, V({3, 2, 0, 5}), {O::MajOR_VersionExacte}));
    EXPECT_EQ(Entrees(), QStringList{Entree(SJournalAvertissement, "Mise à jour automatique impossible sans "
                                                                   "affichage : version 3.1.0.0, version demandée "
                                                                   "3.2.0.5")});
    // Its own version, or no version asked for: nothing to say.
    EXPECT_FALSE(TMajLogicielSW::MAJAuto(true, true, V({3, 1, 0, 0}), {O::MajOR_VersionExacte}));
    EXPECT_FALSE(TMajLogicielSW::MAJAuto(true, true, V({3, 1, 0, 0}), {O::MajOR_VersionSuperieure}));
    // Neither of the last two calls added an entry: one asks for the version already running, the
    // other for no exact version.
    EXPECT_EQ(Entrees().size(), 1);
    EXPECT_EQ(serveur->Requetes().size(), 0);
}

// A failed download keeps its box and that box's first line; its detail
// says what the client saw, in words, before any code; the journal says it
// failed (nothing refused it), once.
TEST_F(MiseAJour, UnEchecDuTelechargementDitCeQueLeClientAVu)
{
    // The first two rows fail in the transfer, so the client's error code follows the words. The
    // 404 is a complete exchange with the wrong answer, and has no such code to give. The "0,3 s"
    // of the silent row is the 300 ms set below, written with a decimal comma.
    const struct {
        const char* Nom;
        TReponseHttpTest Reponse;
        QString Constat;
        bool Code; // the client's code follows the words
    } cas[] = {
        {"coupé", Coupee(installateur),
         QStringLiteral("La connexion a été coupée avant la fin de la réponse : %1 octets reçus sur %2.")
             .arg(installateur.size())
             .arg(2 * installateur.size()),
         true},
        {"silencieux", Silence(), "Le serveur ne répond pas depuis 0,3 s.", true},
        {"statut", Reponse(404, "Not Found", "absent"), "Le serveur a répondu HTTP 404 Not Found au lieu de l'installateur.",
         false},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        journal.clear();
        journaux->Lignes.clear();
        journaux->Details.clear();
        Offrir(installateur, cle.Signer(installateur));
        // Must come after Offrir, which has just put the good installer at this address.
        serveur->Repondre("/setup", c.Reponse);
        auto maj = Run();
        maj->DelaiInactivite = 300;
        // The refusal is caught first because it is also a download failure: with the handlers the
        // other way round it would pass for an expected one.
        try {
            maj->MettreAJour();
            ADD_FAILURE();
        } catch (const EExceptionInstallateurRefuse&) {
            ADD_FAILURE() << "refused";
        } catch (const EExceptionEchecTelech& e) {
            const QString debut = QStringLiteral("Une erreur est survenue lors du téléchargement de la nouvelle "
                                                 "version du logiciel.\r\n\r\nDétails : \r\n") +
                                  c.Constat;
            EXPECT_TRUE(e.Message().startsWith(debut)) << e.Message().toStdString();
            // The thirty characters compared end just after "0x", so the number itself is left
            // free. Without a code, the message must stop right after the words.
            if (c.Code)
                EXPECT_EQ(e.Message().mid(debut.size()).left(30), "\r\nÉchec de la requête http (0x");
            else
                EXPECT_EQ(e.Message(), debut);
        }
        EXPECT_EQ(journal.mid(1), (QStringList{"modal", "debut", "echec", "exception"}));
        EXPECT_TRUE(lance.isEmpty());
        EXPECT_TRUE(Installateurs().isEmpty());
        EXPECT_EQ(Entrees(),
                  (QStringList{Entree(SJournalInformations, "Mise à jour proposée : version 3.2.0.5, " + AdresseSetup()),
                               Entree(SJournalAvertissement,
                                      "Échec du téléchargement de la mise à jour (version 3.2.0.5) : " + c.Constat)}));
    }
}

// The dialog closed without an installer started says how: "Fermer" after
// the download (the installer goes), or the offer closed unasked.
TEST_F(MiseAJour, UneOffreFermeeOuUnTelechargementEcarteSontJournalises)
{
    // The switch to set the download aside is on for both rows, but in the second the dialog
    // closes before any download, so it has no effect there.
    const struct {
        const char* Nom;
        bool Telecharger;
        QStringList Fin; // the entries after the offer's
    } cas[] = {
        {"écarté après le téléchargement", true,
         {Entree(SJournalInformations, QStringLiteral("Mise à jour téléchargée : version 3.2.0.5, %1 octets")
                                           .arg(installateur.size())),
          Entree(SJournalInformations, "Mise à jour écartée par l'opérateur : installateur téléchargé supprimé sans "
                                       "être lancé (version 3.2.0.5)")}},
        {"offre fermée", false,
         {Entree(SJournalInformations,
                 "Mise à jour non téléchargée : proposition fermée par l'opérateur (version 3.2.0.5)")}},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        journaux->Lignes.clear();
        Offrir(installateur, cle.Signer(installateur));
        telecharger = c.Telecharger;
        ecarter = true;
        {
            auto maj = Run();
            // The run is destroyed at the end of this block, before the folder is listed, so an
            // installer removed only on destruction still counts as removed.
            EXPECT_FALSE(maj->MettreAJour());
        }
        EXPECT_TRUE(lance.isEmpty());
        EXPECT_TRUE(Installateurs().isEmpty());
        EXPECT_EQ(Entrees(),
                  QStringList{Entree(SJournalInformations, "Mise à jour proposée : version 3.2.0.5, " + AdresseSetup())} +
                      c.Fin);
    }
}

// Nothing to download: an empty answer, or an offer older than the running
// version (never shown), each journalled once.
TEST_F(MiseAJour, SansOffreLeJournalDitPourquoi)
{
    const struct {
        const char* Nom;
        QByteArray Reponse;
        QString Entree;
    } cas[] = {
        {"réponse vide", "", Entree(SJournalInformations, "Aucune mise à jour proposée par le service (version en "
                                                          "service 3.1.0.0)")},
        {"version plus ancienne", "<MiseAJour><Version>3</Version><SousVersion>0</SousVersion></MiseAJour>",
         Entree(SJournalAvertissement, "Aucune mise à jour : la version en service 3.1.0.0 est plus récente que la "
                                       "version proposée 3.0.0.0")},
    };
    NoterMessages();
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        journaux->Lignes.clear();
        serveur->Repondre("/soapInfos.php", Reponse(200, "OK", Enveloppe(c.Reponse)));
        EXPECT_FALSE(TMajLogicielSW::MAJAuto(true, false, V({3, 1, 0, 0}), {O::MajOR_VersionSuperieure}));
        EXPECT_EQ(Entrees(), QStringList{c.Entree});
    }
    EXPECT_TRUE(notes.isEmpty()) << notes.join('\n').toStdString();
}

// An installer that cannot be written whole (no temporary folder, a file
// size limit as a full disk gives) is a failed download, said and
// journalled; nothing is started and no file stays.
TEST_F(MiseAJour, UnInstallateurQuiNAtteintPasLeDisqueEchoue)
{
    // The two rows fail at different moments: the first cannot create the file, the second creates
    // it and cannot fill it. Expected texts stop where a path or the system's own reason begins.
    const struct {
        const char* Nom;
        bool DossierAbsent;
        QString Box;    // in the box
        QString Entree; // the journal's, its start
    } cas[] = {
        {"dossier temporaire absent", true, "\r\n\r\nImpossible de créer le fichier GUID d'installation",
         "Échec du téléchargement de la mise à jour (version 3.2.0.5) : Le fichier de l'installateur n'a pas pu être "
         "créé dans "},
        {"disque plein", false, "Détails : \r\nL'installateur n'a pas pu être écrit sur le disque : ", "Échec du téléchargement de la mise à jour (version 3.2.0.5) : L'installateur n'a "
                                    "pas pu être écrit sur le disque : "},
    };
    for (const auto& c : cas) {
        SCOPED_TRACE(c.Nom);
        journaux->Lignes.clear();
        Offrir(installateur, cle.Signer(installateur));
        auto maj = Run();
        if (c.DossierAbsent)
            maj->DossierTemporaire = dir.filePath("absent");
        // Files of this process end at 16 bytes, as on a full disk.
        rlimit avant{};
        ::getrlimit(RLIMIT_FSIZE, &avant);
        // Going over the size limit raises this signal, which ends the process by default.
        // Ignored, it leaves the write to fail with an error, which is what the update code has to
        // handle.
        const auto signal = std::signal(SIGXFSZ, SIG_IGN);
        if (!c.DossierAbsent) {
            rlimit limite = avant;
            // Sixteen bytes are fewer than the script has, so the write breaks off partway. Only
            // the soft limit is lowered: a process may raise it again up to the hard one, which
            // makes the restore possible.
            limite.rlim_cur = 16;
            ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limite), 0);
        }
        // The limit holds for every file the process writes, not just the installer, so it is
        // lifted right after this block, before the results are checked.
        try {
            maj->MettreAJour();
            ADD_FAILURE();
        } catch (const Exception& e) {
            // Caught by the common base type, since only the text of the box matters for these two
            // causes.
            EXPECT_TRUE(e.Message().contains(c.Box)) << e.Message().toStdString();
        }
        ::setrlimit(RLIMIT_FSIZE, &avant);
        std::signal(SIGXFSZ, signal);
        EXPECT_TRUE(lance.isEmpty());
        EXPECT_TRUE(Installateurs().isEmpty());
        // An ASSERT because the next line reads the second entry. There must be exactly two: the
        // offer, then its failure.
        ASSERT_EQ(Entrees().size(), 2);
        EXPECT_TRUE(Entrees()[1].startsWith(Entree(SJournalAvertissement, c.Entree))) << Entrees()[1].toStdString();
    }
}
