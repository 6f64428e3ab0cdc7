#pragma once
// The event journals: an HTML page that a browser shows as a filterable
// table, and the system log (in place of the Windows event log). TJournaux
// is the service the application registers under IJournauxEvenements.

#include "app/files/FluxFichier.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "core/object/ObjetInterfacable.h"

#include <QDateTime>
#include <QFileInfo>

#include <functional>
#include <map>
#include <memory>

namespace sorv {

struct IJournalEvenementsFichier : virtual IJournalEvenements {
    SORV_IID(IJournalEvenements, "{EA277627-289A-4434-93DA-8AB7513BAA7A}")
    virtual QString GetNomFichier() = 0;
    // The open file (opened when needed); owned by the journal.
    virtual TStream* GetFlux() = 0;
    virtual uint32_t GetNombreMaxSauvegardes() = 0;
    virtual void SetNombreMaxSauvegardes(uint32_t ANombre) = 0;
};

class TCategorie {
public:
    QString FIdent;
    QString FNom;
    QString FDescription;
    bool FObligatoire = false;
    int32_t FIDMessages = 0;
    uint32_t FNiveauActivation = 0;
    uint32_t FNiveauActivationMax = 0;
};

class TCustomJournalEvenements : public TObjetInterfacable, public virtual IJournalEvenements {
    SORV_CLASSE(TCustomJournalEvenements, TObjetInterfacable)
    SORV_INTERFACES(IJournalEvenements)

    TCustomJournalEvenements();

    // IJournalEvenements
    void AjouterCategorie(const QString& AIdent, const QString& ANom, const QString& ADescription,
                          uint32_t AIDMessages, bool AObligatoire, uint32_t ANiveauActivationMax,
                          uint32_t ANiveauActivation) override;
    void SetNiveauActivation(const QString& AIdent, uint32_t ANiveau) override;

    // The category when an event of that level is to be written, else nil.
    const TCategorie* CategorieActive(const QString& AIdent, uint32_t ANiveau) const;

private:
    std::map<QString, std::unique_ptr<TCategorie>> FCategories;
};

// Each value of the page is a JavaScript string between double quotes:
// nothing in it can end the string or the script element.
QString EchapperValeurJournal(const QString& AValeur);
// The page that starts every journal file (it begins with U+FEFF).
QString EnteteJournalHTML();

class TJournalEvenementsHTML : public TCustomJournalEvenements, public virtual IJournalEvenementsFichier {
    SORV_CLASSE(TJournalEvenementsHTML, TCustomJournalEvenements)
    SORV_INTERFACES(IJournalEvenementsFichier)

    using THorloge = std::function<QDateTime()>;
    using TOuvreur = std::function<void(const QString&)>;

    // Empty texts take the defaults: the user's data folder of the
    // application, "Journal", "JournalEvenements".
    explicit TJournalEvenementsHTML(const QString& ADossier = {}, const QString& ANomFichier = {},
                                    const QString& ASousDossier = {});

    // IJournalEvenements
    void Ecrire(const QString& ACategorie, const QString& APriorite, const QString& AInfos, const QString& ADetail,
                uint32_t ANiveau) override;
    // A copy in the user's private folder, opened by the desktop.
    void Afficher() override;
    // IJournalEvenementsFichier
    QString GetNomFichier() override;
    TStream* GetFlux() override;
    uint32_t GetNombreMaxSauvegardes() override { return NombreMaxSauvegardes; }
    void SetNombreMaxSauvegardes(uint32_t ANombre) override { NombreMaxSauvegardes = ANombre; }

    void SetHorloge(THorloge AHorloge) { FHorloge = std::move(AHorloge); }
    // "xdg-open" by default.
    void SetOuvreur(TOuvreur AOuvreur) { FOuvreur = std::move(AOuvreur); }
    QString GetDossierTemporaire() const { return DossierTemporaire; }

protected:
    void BeforeDestruction() override;

private:
    // False when the page could not be written.
    bool EcrireEnteteSiAbsent();
    void Ouvrir();
    // An entry left cut by a stop or a full disk goes: the next one starts
    // on a line of its own.
    void CouperEntreeInachevee();
    // The line whole, or nothing of it: false, said once, when it could not
    // be written.
    bool EcrireLigne(const QString& ATexte);
    void SignalerEntreePerdue(const QString& AErreur);
    bool EcrireEvenement(const QString& ANom, const QString& APriorite, const QString& AInfos,
                         const QString& ADetail, const QString& ADate, const QString& AHeure);
    void Sauvegarder(const QDateTime& AMaintenant, const QString& ADate, const QString& AHeure);
    bool SauvegardeDue(const QDateTime& AMaintenant) const;
    // The backups, oldest first; the temporary files of a copy killed
    // midway are no backups.
    QFileInfoList Sauvegardes() const;
    bool EstNomSauvegarde(const QString& ANom) const;

    QString Dossier;
    QString NomFichier;
    QString Extension = QStringLiteral(".log");
    QString PrefixeSauvegarde = QStringLiteral("Backup");
    QString DossierTemporaire;
    int64_t TailleMax = 1000000;
    uint32_t NombreMaxSauvegardes = 10;
    // A failed backup is said once until one succeeds, and tried again
    // only from this time on, not at every entry.
    bool FEchecSauvegardeSignale = false;
    QDateTime FProchaineSauvegarde;
    // A lost entry is said once until one is written again.
    bool FEchecEcritureSignale = false;
    // The open journal file; each line written is UTF-8 followed by CR LF.
    std::unique_ptr<TFluxFichierSimple> Formateur;
    THorloge FHorloge;
    TOuvreur FOuvreur;
};

// Reports events to the system log under a source name.
class TEventLogger {
public:
    explicit TEventLogger(const QString& ANomSource);
    // Nothing to record for syslog: the source name goes with each message.
    void AjouterClesDeRegistre(const QString& AFichierMessage);
    void LogMessage(const QString& AMessage, uint32_t AEventType, uint32_t AMessageID, uint16_t ACategorie);
    void EcrireMessageErreur(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie);
    void EcrireMessageAvertissement(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie);
    void EcrireMessageInformation(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie);
    void EcrireMessageSuccesSecurite(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie);
    void EcrireMessageEchecSecurite(const QString& AMessage, uint32_t AMessageID, uint16_t ACategorie);
    const QString& NomSource() const { return FNomSource; }

private:
    bool FHandleMessage = false; // the source was used
    QString FNomSource;
};

class TJournalEvenementsWindows : public TCustomJournalEvenements {
    SORV_CLASSE(TJournalEvenementsWindows, TCustomJournalEvenements)

    // The source is the executable's name with its extension replaced by a blank.
    TJournalEvenementsWindows();

    void Ecrire(const QString& ACategorie, const QString& APriorite, const QString& AInfos, const QString& ADetail,
                uint32_t ANiveau) override;
    // No event viewer here: the system log is read with the system's tools.
    void Afficher() override {}

    const TEventLogger& Logger() const { return FLogger; }

private:
    TEventLogger FLogger;
};

class TJournaux : public TObjetInterfacable, public virtual IJournauxEvenements {
    SORV_CLASSE(TJournaux, TObjetInterfacable)
    SORV_INTERFACES(IJournauxEvenements)

    TJournaux() : TObjetInterfacable(true) {}

    // IJournauxEvenements
    void CreerJournaux() override;
    void Ecrire(const QString& ACategorie, const QString& APriorite, const QString& AInfos, const QString& ADetail,
                uint32_t ANiveau) override;
    void AjouterCategorie(const QString& AIdent, const QString& ANom, const QString& ADescription,
                          uint32_t AIDMessages, bool AObligatoire, uint32_t ANiveauActivationMax,
                          uint32_t ANiveauActivation) override;
    void SetNiveauActivation(const QString& AIdent, uint32_t ANiveau) override;
    void SetActif(TypeGenreJournalEvenements AGenre, bool AActif) override;
    IPtr<IJournalEvenements> GetJournal(TypeGenreJournalEvenements AGenre) override;
    QString GetNomFichier(TypeGenreJournalEvenements AGenre) override;
    TStream* GetFlux(TypeGenreJournalEvenements AGenre) override;
    void Afficher(TypeGenreJournalEvenements AGenre) override;

protected:
    void BeforeDestruction() override;

private:
    IPtr<IJournalEvenements> FJournaux[2];
    bool FActifs[2] = {true, true};
};

} // namespace sorv
