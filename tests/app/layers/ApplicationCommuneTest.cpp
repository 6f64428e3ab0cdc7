#include "app/debug/Assertions.h"
#include "app/frame/ImplInformationApplication.h"
#include "app/frame/ServiceNTKorvane.h"
#include "app/layers/ApplicationCommuneKorvane.h"
#include "core/services/ConsultationEtatModeExclusifIntf.h"
#include "core/services/MessageSimple.h"
#include "core/system/Processus.h"
#include "platform/ServiceSystemd.h"
#include "core/text/XMLFormateur.h"
#include "store/base/Verifiables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Records every message and answers from a script (Yes when it runs out).
class TQuestionneur : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TQuestionneur, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)
    TQuestionneur(QStringList* AJournal, QList<int32_t>* AReponses)
        : TObjetInterfacable(true), FJournal(AJournal), FReponses(AReponses)
    {
    }
    int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t AGenre, uint8_t ABoutons, QObject*,
                            bool, bool) override
    {
        FJournal->append(QStringLiteral("%1|%2|%3").arg(AGenre).arg(ABoutons).arg(AMessage));
        return FReponses->isEmpty() ? mrYes : FReponses->takeFirst();
    }
    void AfficherMessageAvecDelai(const QString&, const QString&, uint32_t, uint8_t, uint8_t, bool) override {}
    bool GetOption() override { return false; }
    QStringList* FJournal;
    QList<int32_t>* FReponses;
};
SORV_DEFINIR_CLASSE(TQuestionneur, TObjetInterfacable, nullptr, nullptr)

class TInfoDossier : public TInformationApplication {
    SORV_CLASSE(TInfoDossier, TInformationApplication)
    explicit TInfoDossier(const QString& ADossier)
        : TInformationApplication("Test", true, TypeVersion::Create({1, 0}, "Test")), FDossier(ADossier)
    {
    }
    QString GetRepertoire(uint8_t, uint8_t, bool) override { return FDossier; }
    QString FDossier;
};
SORV_DEFINIR_CLASSE(TInfoDossier, TInformationApplication, nullptr, nullptr)

class TModeCommitProduit : public TObjetInterfacable, public virtual IModeCommit {
    SORV_CLASSE(TModeCommitProduit, TObjetInterfacable)
    SORV_INTERFACES(IModeCommit)
    TModeCommitProduit() : TObjetInterfacable(true) {}
    bool ModeCommit() override { return true; }
};
SORV_DEFINIR_CLASSE(TModeCommitProduit, TObjetInterfacable, nullptr, nullptr)

// Connection 7 holds the exclusive mode when Detenteur is 7.
class TModeExclusif : public TObjetInterfacable, public virtual IConsultationEtatModeExclusif {
    SORV_CLASSE(TModeExclusif, TObjetInterfacable)
    SORV_INTERFACES(IConsultationEtatModeExclusif)
    explicit TModeExclusif(uint32_t ADetenteur) : TObjetInterfacable(true), Detenteur(ADetenteur) {}
    bool ModeExclusifActif() override { return Detenteur != 0; }
    bool ConnexionEnModeExclusif(uint32_t AIdent) override { return Detenteur != 0 && AIdent == Detenteur; }
    bool ModeExclusifVerrouille(uint32_t) override { return false; }
    uint32_t Detenteur;
};
SORV_DEFINIR_CLASSE(TModeExclusif, TObjetInterfacable, nullptr, nullptr)

class TAppliCommune : public TApplicationCommuneKorvane {
    SORV_CLASSE(TAppliCommune, TApplicationCommuneKorvane)
    explicit TAppliCommune(QStringList* AJournal) : FJournal(AJournal) {}

    QHash<QString, QString> VersionsSysteme() const override
    {
        return Versions.isEmpty() ? TApplicationCommuneKorvane::VersionsSysteme() : Versions;
    }
    void VerifierVersionWindows() override
    {
        FJournal->append("versions");
        TApplicationCommuneKorvane::VerifierVersionWindows();
    }
    void VerifierMSXML() override
    {
        FJournal->append("xml");
        TApplicationCommuneKorvane::VerifierMSXML();
    }
    void AfficherTexte(const QString& ATitre, const QString& ATexte) override
    {
        FJournal->append(ATitre + "|" + ATexte);
    }
    void LancerApplication() override
    {
        if (AvecDroits)
            VerifierDroitsDossierDonnees();
        TApplicationCommuneKorvane::LancerApplication();
    }
    using TApplicationCommuneKorvane::VerifierDroitsDossierDonnees;
    bool Elever = false;

    QHash<QString, QString> Versions;
    bool EchecXML = false;
    bool AvecDroits = false;
    std::function<void(const TypeDemandeDroitsDossier&)> Correction;

protected:
    bool InstallationElevee() const override { return Elever; }
    void AutoTestXML() override
    {
        if (EchecXML)
            throw EErreurXML(SErreurSelectionXML);
        TApplicationCommuneKorvane::AutoTestXML();
    }
    void CreerGestionnaireInterlocuteurs() override { FJournal->append("interlocuteurs"); }
    void LibererGestionnaireInterlocuteurs() override { FJournal->append("liberer interlocuteurs"); }
    void CorrigerDroitsDossier(const TypeDemandeDroitsDossier& ADemande) override
    {
        FJournal->append("corriger " + ADemande.Titre);
        if (Correction)
            Correction(ADemande);
    }

private:
    QStringList* FJournal;
};
SORV_DEFINIR_CLASSE(TAppliCommune, TApplicationCommuneKorvane, nullptr, nullptr)

class Couches : public ::testing::Test {
protected:
    void SetUp() override
    {
        ForcerModeSansAffichage(0);
        pile = New<TPileGestionMessageSimple>(New<TQuestionneur>(&messages, &reponses));
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
        appli.reset(CreerApplicationKorvane<TAppliCommune>(&journal));
    }
    void TearDown() override
    {
        appli.reset();
        TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID);
        TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);
        TSingletonDictionnaireExtensions::SupprimerExtension(IModeCommit::IID);
        ForcerModeSansAffichage(-1);
    }
    // Runs the whole sequence; the loop ends once idle.
    void Executer()
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [this] { appli->Terminer(); }, Qt::QueuedConnection);
        appli->Executer();
    }
    void Dossier(const QString& ADossier)
    {
        IPtr<IInformationApplication> info(New<TInfoDossier>(ADossier));
        TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, info.get());
    }

    QStringList journal;
    QStringList messages;
    QList<int32_t> reponses;
    IPtr<TPileGestionMessageSimple> pile;
    Possede<TAppliCommune> appli;
};

} // namespace

TEST(FormaterResultat, MessageEtDetail)
{
    IPtr<IResultat> seul(New<TErreur>("Table absente"));
    EXPECT_EQ(FormaterResultat(seul.get()), "Table absente");
    IPtr<IResultat> arbre(New<TErreur>("Base incohérente"));
    arbre->AjouterResultat(New<TErreur>("index 1"));
    arbre->AjouterResultat(New<TErreur>("index 2"));
    EXPECT_EQ(FormaterResultat(arbre.get()), "Base incohérente\r\n\r\nDétail :\r\n\r\nindex 1\r\nindex 2");
    EXPECT_EQ(FormaterResultat(nullptr), "");
}

TEST(ExigencesVersions, TableDesVersions)
{
    const QHash<QString, QString> recent{
        {"Linux", "6.1.0-18-amd64"}, {"Qt", "6.4.2"}, {"libxml2", "2.9.14"}};
    const struct {
        const char* Composant;
        const char* Version;
        const char* Message;
    } cas[] = {
        {"Linux", "3.17", ""},
        {"Linux", "3.16.84", "Ce programme nécessite au minimum un noyau Linux 3.17"},
        {"Linux", "2.6.32-754.el6.x86_64", "Ce programme nécessite au minimum un noyau Linux 3.17"},
        {"Linux", "inconnu", ""}, // unreadable: not checked
        {"Qt", "6.2.0", ""},
        {"Qt", "5.15.2", "Ce programme nécessite au minimum Qt 6.2"},
        {"libxml2", "2.8.0", "Ce programme nécessite au minimum libxml2 2.9"},
    };
    EXPECT_EQ(MessageExigenceVersion(recent), "");
    EXPECT_EQ(MessageExigenceVersion({}), "");
    for (const auto& c : cas) {
        QHash<QString, QString> v = recent;
        v[c.Composant] = c.Version;
        EXPECT_EQ(MessageExigenceVersion(v), c.Message) << c.Composant << " " << c.Version;
    }
    // The first row not met wins.
    EXPECT_EQ(MessageExigenceVersion({{"Qt", "5.0"}, {"Linux", "2.6"}}),
              "Ce programme nécessite au minimum un noyau Linux 3.17");
}

TEST_F(Couches, CetteMachineSatisfaitLesVerifications)
{
    const QHash<QString, QString> v = appli->VersionsSysteme();
    EXPECT_TRUE(v.contains("Linux"));
    EXPECT_EQ(v.value("Qt"), qVersion());
    EXPECT_TRUE(v.value("libxml2").startsWith("2."));
    EXPECT_NO_THROW(appli->VerifierVersionWindows());
    EXPECT_NO_THROW(appli->VerifierMSXML());
}

TEST_F(Couches, EtapesDansLOrdre)
{
    appli->Initialiser();
    EXPECT_EQ(journal, (QStringList{"versions", "xml", "interlocuteurs"}));
    EXPECT_TRUE(GestionAssertionsInstallee());
    EXPECT_FALSE(GetModeCommit());
    appli->LancerApplication();
    IPtr<IModeCommit> mode = GetModeCommit();
    ASSERT_TRUE(mode);
    EXPECT_FALSE(mode->ModeCommit());
    // A nested pair only counts.
    appli->Initialiser();
    appli->Finaliser();
    EXPECT_EQ(journal.size(), 3);
    appli->Finaliser();
    EXPECT_EQ(journal.last(), "liberer interlocuteurs");
    EXPECT_FALSE(GetModeCommit());
    EXPECT_FALSE(GestionAssertionsInstallee());
    EXPECT_EQ(appli->NiveauInitialisation(), 0);
}

TEST_F(Couches, EtatDuModeExclusif)
{
    EXPECT_TRUE(appli->TexteSupplementaire().isEmpty());
    EXPECT_TRUE(appli->ModeExclusifAutorise());
    EXPECT_THROW(GetConsultationEtatModeExclusif(), Exception);
    const struct {
        int Service; // -1: none registered, else the holder (0: nobody)
        uint8_t Genre;
        uint32_t Ident;
        bool Attendu;
    } cas[] = {
        {-1, 0, 0, false}, {-1, 1, 7, false}, {-1, 2, 7, false},
        {0, 0, 0, true},   {0, 1, 7, false},  {0, 2, 7, false},
        {7, 1, 7, true},   {7, 2, 7, false},  {7, 1, 3, false}, {7, 2, 3, true},
        {7, 3, 7, false},
    };
    for (const auto& c : cas) {
        if (c.Service >= 0) {
            IPtr<IConsultationEtatModeExclusif> s(New<TModeExclusif>(uint32_t(c.Service)));
            TSingletonDictionnaireExtensions::AjouterExtension(IConsultationEtatModeExclusif::IID, s.get());
        }
        EXPECT_EQ(appli->EtatModeExclusif(c.Genre, c.Ident), c.Attendu)
            << c.Service << " " << int(c.Genre) << " " << c.Ident;
        TSingletonDictionnaireExtensions::SupprimerExtension(IConsultationEtatModeExclusif::IID);
    }
}

TEST_F(Couches, UnModeCommitDuProduitReste)
{
    IPtr<IModeCommit> produit(New<TModeCommitProduit>());
    TSingletonDictionnaireExtensions::AjouterExtension(IModeCommit::IID, produit.get());
    appli->Initialiser();
    appli->LancerApplication();
    EXPECT_TRUE(GetModeCommit()->ModeCommit());
    appli->Finaliser();
}

TEST_F(Couches, UnEchecDeVerificationArreteLeDemarrage)
{
    const struct {
        bool QtAncien;
        bool EchecXML;
        const char* Message;
    } cas[] = {
        {true, false, "Ce programme nécessite au minimum Qt 6.2"},
        {false, true,
         "Les services XML (libxml2) sont introuvables ou trop anciens.\r\nVeuillez installer les mises à jour du "
         "système, ou une version plus récente de libxml2."},
    };
    for (const auto& c : cas) {
        journal.clear();
        messages.clear();
        appli.reset(CreerApplicationKorvane<TAppliCommune>(&journal));
        if (c.QtAncien)
            appli->Versions = {{"Qt", "5.15.2"}};
        appli->EchecXML = c.EchecXML;
        Executer();
        EXPECT_EQ(messages, QStringList{QStringLiteral("3|8|") + c.Message});
        EXPECT_FALSE(journal.contains("interlocuteurs"));
        // Finaliser ran all the same.
        EXPECT_EQ(journal.last(), "liberer interlocuteurs");
        EXPECT_FALSE(GetModeCommit());
    }
}

TEST_F(Couches, ErreursDeLaBaseDansLaFenetreTexte)
{
    TInvocateurSurErreurService& erreurs = TSingletonVerifiables::GetSurErreurService();
    const int32_t abonnes = erreurs.Nombre();
    IPtr<IErreur> e(New<TErreur>("Vérification échouée"));
    erreurs.Invoquer(e.get());
    EXPECT_EQ(journal, QStringList{"Erreur Base de données|Vérification échouée"});
    appli.reset();
    EXPECT_EQ(erreurs.Nombre(), abonnes - 1);
}

TEST_F(Couches, DroitsDEcritureDuDossierDeDonnees)
{
    QTemporaryDir racine;
    // A folder that cannot be created: a file stands in its way.
    const QString bloque = racine.filePath("fichier/donnees");
    auto bloquer = [&] {
        QDir(racine.filePath("fichier")).removeRecursively();
        QFile f(racine.filePath("fichier"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    auto corriger = [&](const TypeDemandeDroitsDossier& d) {
        EXPECT_EQ(d.Dossier, bloque);
        QFile::remove(racine.filePath("fichier"));
        QDir().mkpath(bloque);
    };
    appli->AvecDroits = true;
    appli->Correction = corriger;

    // Writable: no question.
    Dossier(racine.path());
    EXPECT_NO_THROW(appli->VerifierDroitsDossierDonnees());
    EXPECT_TRUE(messages.isEmpty());
    TSingletonDictionnaireExtensions::SupprimerExtension(IInformationApplication::IID);

    Dossier(bloque);
    const struct {
        int Reponse;
        bool Service;
        bool Corrige;
        bool Question;
    } cas[] = {
        {mrYes, false, true, true},
        {mrNo, false, false, true},
        {mrYes, true, false, false}, // nothing waits on a question in service mode
    };
    for (const auto& c : cas) {
        bloquer();
        journal.clear();
        messages.clear();
        reponses = {c.Reponse};
        ForcerModeSansAffichage(c.Service ? 1 : 0);
        if (c.Corrige) {
            EXPECT_NO_THROW(appli->VerifierDroitsDossierDonnees());
            EXPECT_EQ(journal, QStringList{"corriger Attribution des droits"});
        } else {
            try {
                appli->VerifierDroitsDossierDonnees();
                ADD_FAILURE();
            } catch (const Exception& e) {
                EXPECT_EQ(e.Message(), "Droits insuffisants");
            }
            EXPECT_TRUE(journal.isEmpty());
        }
        if (c.Question) {
            EXPECT_EQ(messages, QStringList{QStringLiteral(
                                    "1|3|Vous devez avoir les droits en écriture sur le dossier \"%1\" pour "
                                    "continuer.\r\nVoulez-vous corriger les droits sur ce dossier en tant "
                                    "qu'administrateur Windows ?")
                                                .arg(bloque)});
        } else {
            EXPECT_TRUE(messages.isEmpty());
        }
    }
    // Refused at launch, the start ends with the message.
    ForcerModeSansAffichage(0);
    bloquer();
    messages.clear();
    reponses = {mrNo};
    Executer();
    EXPECT_EQ(messages.last(), "3|8|Droits insuffisants");
}

TEST_F(Couches, InstallationDuServiceParUnLancementEleve)
{
    QTemporaryDir dossier;
    // The elevation command stands in: it records the arguments it gets.
    const QString script = dossier.filePath("eleve.sh");
    const QString trace = dossier.filePath("args");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$@\" > '%1'\n").arg(trace).toUtf8());
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString avant = CommandeElevation();
    SetCommandeElevation(script);
    IPtr<IInformationApplication> info(New<TInfoDossier>(dossier.path()));
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, info.get());
    appli->SetIdentifiantServiceNT("sorv-relais");
    appli->SetTitreServiceNT("Relais \"Sorv\"");
    appli->SetDescriptionServiceNT("Relais; -Groupe x");
    appli->SetGroupeServiceNT("");
    appli->SetParametresServiceNT({"10.0.0.1", "49600"});
    appli->Elever = true;
    auto lire = [&] {
        QFile f(trace);
        f.open(QIODevice::ReadOnly);
        QStringList l = QString::fromUtf8(f.readAll()).split(u'\n');
        l.removeLast();
        return l;
    };
    appli->InstallerServiceNT();
    const QString nom = info->GetNomComplet();
    EXPECT_EQ(lire(), (QStringList{platform::CheminExecutable(), "-InstallerServiceNT", "-Identifiant", "sorv-relais",
                                   "-Titre", "Relais \"Sorv\"", "-Descriptif", "Relais; -Groupe x", "-Groupe", "",
                                   "10.0.0.1", "49600", "-NomApplication", nom}));
    appli->DesinstallerServiceNT();
    EXPECT_EQ(lire(), (QStringList{platform::CheminExecutable(), "-DesinstallerServiceNT", "-Identifiant",
                                   "sorv-relais", "-NomApplication", nom}));
    SetCommandeElevation(avant);
}
