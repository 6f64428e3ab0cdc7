#include "app/frame/ServiceNTKorvane.h"
#include "app/http/ClientHttp.h"
#include "app/language/ChangementDeLangue.h"
#include "core/text/Hachage.h"
#include "tests/app/ServeurHttpTest.h"
#include "tests/app/language/EnvironnementLangue.h"
#include "tests/support/AttenteBoucle.h"

#include <QCryptographicHash>
#include <QElapsedTimer>

using namespace sorv;
using namespace sorv::test;

namespace {

class ConfigLng : public EnvironnementLangue {};

} // namespace

TEST_F(ConfigLng, ChoixDuModule)
{
    CopierModule("fr.rcc", "A.rcc");
    CopierModule("fr.rcc", "B.rcc");
    CopierModule("fr.rcc", "C.rcc");
    struct Cas {
        const char* nom;
        QByteArray config;
        const char* locale;
        bool verifPresence;
        const char* attendu; // nullptr: "Fichier Config.lng incorrect"
    };
    const Cas cas[] = {
        {"l'ordre des lignes décide", "Defaut=A.rcc\r\nfr-FR=B.rcc\r\n", "fr_FR", true, "A.rcc"},
        {"clé longue", "fr-FR=B.rcc\r\nDefaut=A.rcc\r\n", "fr_FR", true, "B.rcc"},
        {"clé longue écrite avec un tiret", "fr-FR=B.rcc\r\nDefaut=A.rcc\r\n", "fr-FR", true, "B.rcc"},
        {"clé courte", "en-GB=E.rcc\r\nfr=C.rcc\r\nDefaut=A.rcc", "fr_CA", false, "C.rcc"},
        {"sans locale, seule la ligne Defaut", "fr-FR=B.rcc\r\nfr=C.rcc\r\nDefaut=A.rcc", "", true, "A.rcc"},
        {"sans locale, une clé vide", "fr=C.rcc\r\n=B.rcc", "", true, "B.rcc"},
        {"fichier absent: ligne suivante", "fr=absent.rcc\r\nDefaut=A.rcc", "fr_FR", true, "A.rcc"},
        {"fichier absent sans vérification", "fr=absent.rcc\r\nDefaut=A.rcc", "fr_FR", false, "absent.rcc"},
        {"fichier absent, aucune autre ligne", "en=E.rcc", "en_GB", true, nullptr},
        {"fichier absent mais mise à jour possible", "en=E.rcc\r\nCheminMiseAJour=https://h/l/", "en_GB", true,
         "E.rcc"},
        {"clé de casse différente", "defaut=A.rcc\r\nFR-fr=B.rcc", "fr_FR", true, nullptr},
        {"lignes sans signe égal ignorées", "commentaire\r\n\r\nDefaut=A.rcc", "", true, "A.rcc"},
        {"Windows-1252", "Defaut=mod\xE8le.rcc", "", false, "modèle.rcc"},
        {"lignes terminées par LF seul", "Defaut=A.rcc\nfr=B.rcc\n", "fr_FR", true, "A.rcc"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        EcrireConfigLng(c.config);
        if (!c.attendu) {
            try {
                NomModulePourLaLocale(QString::fromUtf8(c.locale), c.verifPresence);
                ADD_FAILURE() << "no exception";
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Fichier Config.lng incorrect");
            }
            continue;
        }
        try {
            EXPECT_EQ(NomModulePourLaLocale(QString::fromUtf8(c.locale), c.verifPresence),
                      Chemin(QString::fromUtf8(c.attendu)));
        } catch (const Exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
}

TEST_F(ConfigLng, FichierAbsentOuVide)
{
    EXPECT_TRUE(NomModulePourLaLocale("fr_FR", true).isEmpty());
    EXPECT_FALSE(ChargerModuleDeLangue("fr_FR", nullptr));
    EcrireConfigLng({});
    EXPECT_TRUE(NomModulePourLaLocale("", false).isEmpty());
    EXPECT_FALSE(MenuChangementDeLangueAutorise());
}

TEST_F(ConfigLng, LigneDuMenu)
{
    const std::pair<QByteArray, bool> cas[] = {
        {"Defaut=A.rcc\r\nMenuChangementDeLangue=Visible\r\n", true},
        {"MenuChangementDeLangue=Visible\r\nDefaut=A.rcc", false},
        {"Defaut=A.rcc\r\nmenuchangementdelangue=visible", false},
    };
    for (const auto& [config, attendu] : cas) {
        SCOPED_TRACE(config.constData());
        EcrireConfigLng(config);
        EXPECT_EQ(MenuChangementDeLangueAutorise(), attendu);
    }
}

TEST_F(ConfigLng, LuUneFoisTantQuUnNotifiableReste)
{
    EcrireConfigLng("Defaut=A.rcc");
    QStringList journal;
    IPtr<INotifiableChangementDeLangue> n(New<TNotifiableTest>("n", &journal));
    AjouterNotifiableChangementDeLangue(n.get());
    EXPECT_EQ(NomModulePourLaLocale("", false), Chemin("A.rcc"));
    EcrireOctets(Chemin("Config.lng"), "Defaut=B.rcc");
    EXPECT_EQ(NomModulePourLaLocale("", false), Chemin("A.rcc"));
    // The last listener gone, the file is read again.
    SupprimerNotifiableChangementDeLangue(n.get());
    EXPECT_EQ(NomModulePourLaLocale("", false), Chemin("B.rcc"));
}

TEST_F(ConfigLng, ChargementEtNotifiables)
{
    CopierModule("fr.rcc", "fr.rcc");
    CopierModule("en.rcc", "en.rcc");
    EcrireOctets(Chemin("faux.rcc"), "pas un module");
    EcrireConfigLng("en=en.rcc\r\nes=faux.rcc\r\nDefaut=fr.rcc");
    QStringList journal;
    IPtr<TNotifiableTest> a(New<TNotifiableTest>("a", &journal));
    IPtr<TNotifiableTest> b(New<TNotifiableTest>("b", &journal));
    AjouterNotifiableChangementDeLangue(a.get());
    AjouterNotifiableChangementDeLangue(b.get());

    TTraces traces;
    ASSERT_TRUE(ChargerModuleDeLangue("", &traces.Traceur));
    EXPECT_EQ(journal, (QStringList{"a PeutChanger", "b PeutChanger", "a Changer", "b Changer"}));
    const HModuleLangue fr = ModuleCodePrincipal()->ModuleRessources();
    ASSERT_TRUE(fr);
    EXPECT_EQ(fr->NomFichier(), Chemin("fr.rcc"));
    EXPECT_TRUE(traces.Texte().contains("Chargement de " + Chemin("fr.rcc")));

    // A file that is no module changes nothing.
    journal.clear();
    EXPECT_FALSE(ChargerModuleDeLangue("es_ES", nullptr));
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(ModuleCodePrincipal()->ModuleRessources(), fr);

    // A refusal stops the questions; the new module is held by nobody.
    IPtr<TNotifiableTest> refus(New<TNotifiableTest>("refus", &journal, false));
    IPtr<TNotifiableTest> c(New<TNotifiableTest>("c", &journal));
    AjouterNotifiableChangementDeLangue(refus.get());
    AjouterNotifiableChangementDeLangue(c.get());
    EXPECT_FALSE(ChargerModuleDeLangue("en_GB", nullptr));
    EXPECT_EQ(journal, (QStringList{"a PeutChanger", "b PeutChanger", "refus PeutChanger"}));
    EXPECT_EQ(ModuleCodePrincipal()->ModuleRessources(), fr);
    EXPECT_TRUE(refus->Module.expired());

    for (auto* n : {a.get(), b.get(), refus.get(), c.get()})
        SupprimerNotifiableChangementDeLangue(n);
}

// --------------------------------------------------------- module refresh

namespace {

QByteArray Md5(const QByteArray& AOctets)
{
    return QCryptographicHash::hash(AOctets, QCryptographicHash::Md5).toHex();
}

class MiseAJourModule : public EnvironnementLangue {
protected:
    void Configurer(const QString& AUrl)
    {
        CopierModule("fr.rcc", "fr.rcc");
        EcrireConfigLng(("Defaut=fr.rcc\r\nCheminMiseAJour=" + AUrl + "\r\n").toUtf8());
    }
    QString UrlLocale() const
    {
        return QStringLiteral("http://jean:s3cret@127.0.0.1:%1/langues/").arg(FServeur.Port());
    }
    bool Charger(TTraces& ATraces) { return ChargerModuleDeLangue("", &ATraces.Traceur); }
    QByteArray Locale() const
    {
        const HModuleLangue m = ModuleCodePrincipal()->ModuleRessources();
        return m ? m->Ressource("CHAINES") : QByteArray();
    }

    TServeurHttpTest FServeur;
};

} // namespace

TEST_F(MiseAJourModule, SelonLeServeur)
{
    const QByteArray fr = OctetsModule("fr.rcc");
    const QByteArray en = OctetsModule("en.rcc");
    struct Cas {
        const char* nom;
        TReponseHttpTest empreinte;
        TReponseHttpTest module;
        QByteArray fichierApres;
        int telechargements;
        const char* trace;
    };
    const Cas cas[] = {
        {"même empreinte: pas de téléchargement", Reponse(200, "OK", Md5(fr)), Reponse(200, "OK", en), fr, 0,
         " MD5 OK, pas de MAJ"},
        {"empreinte en majuscules", Reponse(200, "OK", Md5(fr).toUpper()), Reponse(200, "OK", en), fr, 0,
         " MD5 OK, pas de MAJ"},
        {"empreinte changée: remplacé", Reponse(200, "OK", Md5(en)), Reponse(200, "OK", en), en, 1, " est à jour"},
        {"corps qui n'est pas un module", Reponse(200, "OK", Md5("<html/>")), Reponse(200, "OK", "<html/>"), fr, 1,
         " refusé : pas un fichier de ressources"},
        {"corps différent de l'empreinte", Reponse(200, "OK", Md5(fr.left(10))), Reponse(200, "OK", en), fr, 1,
         " refusé : empreinte différente de celle publiée"},
        // Without a digest the module counts as out of date: it is fetched,
        // and only its structure decides.
        {"aucune empreinte publiée", Reponse(404, "Not Found"), Reponse(200, "OK", en), en, 1, " est à jour"},
        {"réponse qui n'est pas une empreinte", Reponse(200, "OK", "<html>introuvable</html>"),
         Reponse(200, "OK", en), en, 1, " MD5 invalide, mise à jour nécessaire"},
        {"sans empreinte, corps qui n'est pas un module", Reponse(404, "Not Found"), Reponse(200, "OK", "<html/>"),
         fr, 1, " refusé : pas un fichier de ressources"},
        {"serveur qui refuse", Reponse(403, "Forbidden"), Reponse(403, "Forbidden"), fr, 1, "Échec de la mise à jour"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Reinitialiser();
        Configurer(UrlLocale());
        FServeur.Repondre("/langues/fr.rcc.md5", c.empreinte);
        FServeur.Repondre("/langues/fr.rcc", c.module);
        const int avant = FServeur.NombreRequetes("/langues/fr.rcc");
        TTraces traces;
        EXPECT_TRUE(Charger(traces));
        EXPECT_EQ(LireOctets(Chemin("fr.rcc")), c.fichierApres);
        EXPECT_EQ(FServeur.NombreRequetes("/langues/fr.rcc") - avant, c.telechargements);
        EXPECT_TRUE(traces.Texte().contains(QString::fromUtf8(c.trace))) << traces.Texte().toStdString();
        // The module in use is the file as it now stands.
        EXPECT_TRUE(Locale().contains(c.fichierApres == en ? "en-GB" : "fr-FR"));
        // Credentials go to the server, never to the traces.
        EXPECT_FALSE(traces.Texte().contains("s3cret"));
        EXPECT_TRUE(traces.Texte().contains(
            QStringLiteral("Mise à jour de %1 depuis http://127.0.0.1:%2/langues/fr.rcc").arg(Chemin("fr.rcc")).arg(FServeur.Port())));
    }
    for (const TRequeteRecue& r : FServeur.Requetes())
        EXPECT_EQ(r.Entetes.value("authorization"), "Basic " + QByteArray("jean:s3cret").toBase64());
}

// With or without a display: without a module at hand there is nothing to
// serve with until it is fetched.
TEST_F(MiseAJourModule, SansFichierLocalLeModuleEstTelecharge)
{
    const QByteArray en = OctetsModule("en.rcc");
    FServeur.Repondre("/langues/fr.rcc.md5", Reponse(200, "OK", Md5(en)));
    FServeur.Repondre("/langues/fr.rcc", Reponse(200, "OK", en));
    for (const bool sansAffichage : {false, true}) {
        SCOPED_TRACE(sansAffichage ? "sans affichage" : "avec affichage");
        Reinitialiser();
        EcrireConfigLng(("Defaut=fr.rcc\r\nCheminMiseAJour=" + UrlLocale() + "\r\n").toUtf8());
        ForcerModeSansAffichage(sansAffichage ? 1 : 0);
        TTraces traces;
        EXPECT_TRUE(Charger(traces));
        ForcerModeSansAffichage(-1);
        EXPECT_EQ(LireOctets(Chemin("fr.rcc")), en);
        EXPECT_TRUE(Locale().contains("en-GB"));
        EXPECT_FALSE(LancerMiseAJourDiffereeModuleDeLangue());
        QFile::remove(Chemin("fr.rcc"));
    }
}

TEST_F(MiseAJourModule, ServeurInjoignableOuRefuseLesAnciensTextesRestent)
{
    uint16_t ferme = 0;
    {
        TServeurHttpTest temporaire;
        ferme = temporaire.Port();
    }
    const QString urls[] = {
        QStringLiteral("http://127.0.0.1:%1/langues/").arg(ferme),
        // Plain http is for loopback test servers only.
        QStringLiteral("http://192.0.2.1:%1/langues/").arg(FServeur.Port()),
        QStringLiteral("pas une url"),
    };
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        Reinitialiser();
        Configurer(url);
        TTraces traces;
        EXPECT_TRUE(Charger(traces));
        EXPECT_TRUE(Locale().contains("fr-FR"));
        EXPECT_EQ(LireOctets(Chemin("fr.rcc")), OctetsModule("fr.rcc"));
    }
    TModuleDeRessources module(Chemin("fr.rcc"), nullptr);
    try {
        module.MettreAJour("http://192.0.2.1/langues/");
        FAIL();
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "Mise à jour refusée : les modules de langue ne se téléchargent qu'en https");
    }
    EXPECT_TRUE(FServeur.Requetes().isEmpty());
}

TEST_F(MiseAJourModule, JamaisEnModeService)
{
    FServeur.Repondre("/langues/fr.rcc.md5", Reponse(200, "OK", Md5(OctetsModule("en.rcc"))));
    FServeur.Repondre("/langues/fr.rcc", Reponse(200, "OK", OctetsModule("en.rcc")));
    // The service runs without a display: nothing is left for later either.
    Configurer(UrlLocale());
    DefinirTestModeService([] { return true; });
    ForcerModeSansAffichage(1);
    TTraces traces;
    EXPECT_TRUE(Charger(traces));
    ForcerModeSansAffichage(-1);
    EXPECT_FALSE(LancerMiseAJourDiffereeModuleDeLangue());
    EXPECT_TRUE(FServeur.Requetes().isEmpty());
    EXPECT_TRUE(Locale().contains("fr-FR"));
}

// Without a display the module at hand serves at once; its refresh waits
// until the program starts it, runs in the background, and the new module
// is then loaded on the main thread.
TEST_F(MiseAJourModule, SansAffichageLeModuleEnPlaceSertPuisEstRafraichi)
{
    const QByteArray en = OctetsModule("en.rcc");
    FServeur.Repondre("/langues/fr.rcc.md5", Reponse(200, "OK", Md5(en)));
    FServeur.Repondre("/langues/fr.rcc", Reponse(200, "OK", en));
    Configurer(UrlLocale());
    ForcerModeSansAffichage(1);
    TTraces traces;
    EXPECT_TRUE(Charger(traces));
    ForcerModeSansAffichage(-1);
    EXPECT_TRUE(Locale().contains("fr-FR"));
    EXPECT_TRUE(FServeur.Requetes().isEmpty());

    QStringList journal;
    IPtr<TNotifiableTest> n(New<TNotifiableTest>("n", &journal));
    AjouterNotifiableChangementDeLangue(n.get());
    ASSERT_TRUE(LancerMiseAJourDiffereeModuleDeLangue());
    EXPECT_FALSE(LancerMiseAJourDiffereeModuleDeLangue());
    EXPECT_TRUE(essai::Attendre([&] { return Locale().contains("en-GB"); }));
    EXPECT_EQ(LireOctets(Chemin("fr.rcc")), en);
    EXPECT_EQ(FServeur.NombreRequetes("/langues/fr.rcc"), 1);
    EXPECT_EQ(journal, (QStringList{"n PeutChanger", "n Changer"}));
    for (const TRequeteRecue& r : FServeur.Requetes())
        EXPECT_EQ(r.Entetes.value("authorization"), "Basic " + QByteArray("jean:s3cret").toBase64());
    SupprimerNotifiableChangementDeLangue(n.get());
}

// A host that accepts and never answers holds nothing back: the module at
// hand serves, and the stop ends the request at once.
TEST_F(MiseAJourModule, UnHoteMuetNeRetientRien)
{
    FServeur.Repondre("/langues/fr.rcc.md5", Silence());
    Configurer(UrlLocale());
    ForcerModeSansAffichage(1);
    TTraces traces;
    EXPECT_TRUE(Charger(traces));
    ForcerModeSansAffichage(-1);
    ASSERT_TRUE(LancerMiseAJourDiffereeModuleDeLangue());
    ASSERT_TRUE(essai::Attendre([&] { return FServeur.NombreRequetes("/langues/fr.rcc.md5") == 1; }));
    EXPECT_TRUE(Locale().contains("fr-FR"));
    QElapsedTimer t;
    t.start();
    ArreterMiseAJourDiffereeModuleDeLangue();
    // Long before the request's own time-out.
    EXPECT_LT(t.elapsed(), TRequeteHttp::DelaiMaximumParDefaut / 2);
    EXPECT_EQ(LireOctets(Chemin("fr.rcc")), OctetsModule("fr.rcc"));
    EXPECT_FALSE(LancerMiseAJourDiffereeModuleDeLangue());
}

TEST_F(MiseAJourModule, EnHttpsAvecVerificationDuCertificat)
{
    const auto [certificat, cle] = CertificatAutoSigne();
    TServeurHttpTest serveur(certificat, cle);
    const QByteArray en = OctetsModule("en.rcc");
    serveur.Repondre("/langues/fr.rcc.md5", Reponse(200, "OK", Md5(en)));
    serveur.Repondre("/langues/fr.rcc", Reponse(200, "OK", en));
    Configurer(QStringLiteral("https://127.0.0.1:%1/langues/").arg(serveur.Port()));

    TTraces refus;
    EXPECT_TRUE(Charger(refus));
    EXPECT_TRUE(Locale().contains("fr-FR"));
    EXPECT_TRUE(refus.Texte().contains("0x00002F8F")) << refus.Texte().toStdString(); // secure failure

    TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({certificat});
    TTraces accepte;
    const bool charge = Charger(accepte);
    TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({});
    EXPECT_TRUE(charge);
    EXPECT_TRUE(Locale().contains("en-GB"));
}
