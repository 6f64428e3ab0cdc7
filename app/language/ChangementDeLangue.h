#pragma once
// Language modules and Config.lng: which module serves which locale, its
// refresh from a web folder, its loading and the listeners told before and
// after a change of language.
//
// Config.lng sits beside the executable, in Windows-1252, lines separated by
// CR LF: "key=file" (key "fr-FR", "fr" or "Defaut"; the file relative to the
// executable's folder; the first acceptable line wins), and, never as the
// first line, "CheminMiseAJour=<https folder URL ending with />" and
// "MenuChangementDeLangue=Visible".

#include "app/language/ModuleLangue.h"
#include "core/object/ObjetInterfacable.h"

#include <QList>
#include <QString>

#include <functional>

namespace sorv {

class TCustomTraceur;

struct INotifiableChangementDeLangue : virtual IInterface {
    SORV_IID(IInterface, "{6A839580-0498-4E00-B216-1882F1485993}")
    // Asked before the switch; false refuses the new language.
    virtual bool PeutChanger(const HModuleLangue& AModule) = 0;
    // Told once the module serves every code module.
    virtual void Changer(const HModuleLangue& AModule) = 0;
};

inline const QString SConfigLng = QStringLiteral("Config.lng");
inline const QString SCleDefaut = QStringLiteral("Defaut");
inline const QString SCheminMiseAJour = QStringLiteral("CheminMiseAJour=");
inline const QString SMenuChangementDeLangueVisible = QStringLiteral("MenuChangementDeLangue=Visible");

// One language module, for one load.
class TModuleDeRessources : public TObject {
    SORV_CLASSE(TModuleDeRessources, TObject)

    TModuleDeRessources(const QString& ANomFichier, TCustomTraceur* ATraceur);
    ~TModuleDeRessources() override;

    // The loaded module (null when the file is no module). With
    // AAppelantProprietaire the caller takes it over: the next call loads
    // the file again.
    HModuleLangue Handle(bool AAppelantProprietaire);
    // Refreshes the file from a web folder; true when it is up to date
    // afterwards. Network and file errors propagate.
    bool MettreAJour(const QString& AUrlDossier);
    // The module serves every code module from now on.
    void AttacherATousLesModules();

    QString NomFichier() const { return FNomFichier; }
    // MettreAJour wrote a new module in place of the file.
    bool Remplace() const { return FRemplace; }

private:
    void Tracer(const QString& ALigne);

    QString FNomFichier;
    TCustomTraceur* FTraceur;
    HModuleLangue FDernierHandle;
    bool FRemplace = false;
};

// The process-wide selection of modules; created on first use, freed when
// its last listener goes. Main thread only.
class TChangementDeLangue : public TObject {
    SORV_CLASSE(TChangementDeLangue, TObject)

    // ALocale: a locale name ("fr_FR", "fr-FR", "fr"), empty for none (only
    // the "Defaut" line, or one with an empty key, can then match). Empty
    // when Config.lng is missing or empty; raises "Fichier Config.lng
    // incorrect" when no line is acceptable.
    QString NomModulePourLaLocale(const QString& ALocale, bool AAvecVerifPresenceDll);
    bool ChargerModuleDeRessources(const QString& AFichierRessources, TCustomTraceur* ATraceur);
    bool MenuChangementDeLangueAutorise();

    void Ajouter(IPtr<INotifiableChangementDeLangue> ANotifiable);
    // True when the list became empty.
    bool Supprimer(INotifiableChangementDeLangue* ANotifiable);

    // The choice over a Config.lng text (lines separated by CR LF): the
    // first line whose key is one of the three and whose file AExiste finds
    // (when AAvecVerifPresenceDll) or may be brought by a refresh. Empty for
    // an empty text; raises "Fichier Config.lng incorrect" when none fits.
    static QString ChoisirModule(const QString& ATexte, const QString& ACleLongue, const QString& ACleCourte,
                                 const QString& ADossier, bool AAvecVerifPresenceDll,
                                 const std::function<bool(const QString&)>& AExiste);
    // The value of a settings line ("CheminMiseAJour="), never on the first line.
    static QString ValeurReglage(const QString& ATexte, const QString& AReglage);

    // The executable's folder, with its trailing separator.
    static QString DossierExecutable();
    // 89: ISO 639 language name, 90: ISO 3166 country name.
    static QString InfoLocale(const QString& ALocale, uint32_t AType);

    // AMettreAJour: refresh from "CheminMiseAJour=" first, when set.
    bool Charger(const QString& AFichierRessources, TCustomTraceur* ATraceur, bool AMettreAJour);

private:
    QString ContenuConfigLng();
    QString CheminMiseAJour();

    QList<IPtr<INotifiableChangementDeLangue>> FListeNotifiables;
    bool FConfigLngLu = false;
    QString FCacheConfigLng;
};

constexpr uint32_t LOCALE_SISO639LANGNAME = 89;
constexpr uint32_t LOCALE_SISO3166CTRYNAME = 90;
// Config.lng is a small file: anything larger is treated as unreadable.
constexpr int64_t TailleMaximaleConfigLng = 1024 * 1024;

void AjouterNotifiableChangementDeLangue(INotifiableChangementDeLangue* ANotifiable);
void SupprimerNotifiableChangementDeLangue(INotifiableChangementDeLangue* ANotifiable);
QString NomModulePourLaLocale(const QString& ALocale, bool AAvecVerifPresenceDll);
bool ChargerModuleDeRessources(const QString& AFichierRessources, TCustomTraceur* ATraceur);
// The module for the locale, loaded; false when none is named or it cannot load.
bool ChargerModuleDeLangue(const QString& ALocale, TCustomTraceur* ATraceur);
bool MenuChangementDeLangueAutorise();

// Where Config.lng and the modules are looked for (the executable's folder
// when empty).
void DefinirDossierExecutable(const QString& ADossier);
// How service mode is told: modules are never downloaded in service mode
// (by default, a run started as the service).
void DefinirTestModeService(std::function<bool()> ATest);

// A run without a display loads the module at hand and leaves its refresh
// for later: this starts it in the background (once; false when there is
// none to start). The refreshed module is then loaded on the main thread.
bool LancerMiseAJourDiffereeModuleDeLangue();
// Ends the background refresh at once (its request fails as cancelled) and
// forgets it; the program calls it once its loop is over.
void ArreterMiseAJourDiffereeModuleDeLangue();

} // namespace sorv
