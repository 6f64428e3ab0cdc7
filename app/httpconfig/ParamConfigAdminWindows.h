#pragma once
// The parameters of the configuration tool and their one-argument text form
// ("CAW1"), the administrator test and the elevated start. The tool's own run
// and windows live in ui/configuration.

#include <QString>
#include <QStringList>

#include <cstdint>

namespace sorv {

enum class TypeAffichageConfigAdminWindows : uint8_t {
    cawServeurHttp = 0,
    cawProxyWinhttp = 1,
    cawServices = 2,
};
// Bit N for member N.
using TypeAffichagesConfigAdminWindows = uint8_t;
constexpr TypeAffichagesConfigAdminWindows AffichageBit(TypeAffichageConfigAdminWindows A)
{
    return TypeAffichagesConfigAdminWindows(1u << uint8_t(A));
}
constexpr TypeAffichagesConfigAdminWindows TousAffichagesConfigAdminWindows = 0x07;

struct TypeParamCreationServiceWindows {
    QString NomCourt;
    QString NomLong;
    QString Description;
    QString LigneDeCommande;
    QString Groupe;
    bool operator==(const TypeParamCreationServiceWindows&) const = default;
};

struct TypeParamConfigAdminWindows {
    TypeAffichagesConfigAdminWindows Affichages = 0;
    QString Titre;
    QString DossierConfig;
    QString UrlAReserver;
    TypeParamCreationServiceWindows ServiceACreer;
    bool operator==(const TypeParamConfigAdminWindows&) const = default;
};

inline const QString SConfigAdminWindows = QStringLiteral("Configuration administrateur Windows");
inline const QString SConfigAdminWindowsMenu = QStringLiteral("Configuration administrateur Windows ...");
inline const QString SParametreIncorrect = QStringLiteral("Paramètre incorrect");
// The first argument that selects the tool's run.
inline const QString SArgumentConfigAdminWindows = QStringLiteral("CONFIG_ADMIN_WINDOWS");

// The "CAW1" text: ten fields, each ended by ";", with ";" and "\" escaped.
QString ParamConfigAdminWindowsEnTexte(const TypeParamConfigAdminWindows& AParam);
// Raises "Paramètre incorrect", "Chaîne de caractères tronquée" (EChaineTronquee)
// or EConvertError for a second field that is no hexadecimal number.
TypeParamConfigAdminWindows TexteEnParamConfigAdminWindows(const QString& ATexte);

// True for root or a member of the administrators' group (see
// GroupeAdministrateurs).
bool EstAdministrateurWindows();
// Tests: 0 or 1 answers EstAdministrateurWindows; -1 asks the system again.
void ForcerEstAdministrateur(int AValeur);
// "sudo" unless SORV_ADMIN_GROUP names another group.
QString GroupeAdministrateurs();

// Starts AFichier through the elevation command and, with a wait time
// (ms; 0 = no wait), waits that long. True when the start succeeded.
bool ExecuterEnAdministrateur(const QString& AFichier, const QStringList& AParametres, uint32_t AAttente);

} // namespace sorv
