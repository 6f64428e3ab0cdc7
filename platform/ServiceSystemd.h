#pragma once
// Stand-in for the service control manager: services are systemd units
// written to a unit folder. The folder, the folder of service states and the
// folder of service credentials can be moved by environment variables so that
// tests never touch the system's own.
//
//   SORV_SYSTEMD_UNIT_DIR           unit files (default /etc/systemd/system)
//   SORV_SERVICE_STATE_DIR          states reported by running services when
//                                   systemd does not keep them (default none)
//   SORV_SERVICE_CREDENTIALS_DIR    credentials files (default /etc/korvane/credentials)

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace sorv::platform {

// Service states, numbered like the service control manager's.
constexpr uint32_t SERVICE_STOPPED = 1;
constexpr uint32_t SERVICE_START_PENDING = 2;
constexpr uint32_t SERVICE_STOP_PENDING = 3;
constexpr uint32_t SERVICE_RUNNING = 4;
constexpr uint32_t SERVICE_CONTINUE_PENDING = 5;
constexpr uint32_t SERVICE_PAUSE_PENDING = 6;
constexpr uint32_t SERVICE_PAUSED = 7;

QString DossierUnites();
QString DossierEtatsServices();
QString DossierSecretsServices();
// True when systemd manages this machine and the unit folder is its own.
bool SystemdGereLesUnites();
// True when the process was started by the service manager.
bool LanceParLeGestionnaireDeServices();
// The running executable's absolute path.
QString CheminExecutable();

// One argument of an ExecStart line: quoted, with every character that the
// unit syntax would interpret (quote, backslash, specifier, variable,
// control) escaped, so it stays one argument with its exact text.
QString EchapperArgumentUnite(const QString& AArgument);
// The inverse, for reading back; false on a malformed line.
bool DecouperLigneUnite(const QString& ALigne, QStringList& AArguments);

// A delay, in milliseconds, before each restart after a failure; the last
// one repeats. The count of failures starts again after APeriodeRaz seconds.
struct TActionsEchec {
    uint32_t PeriodeRaz = 0;
    QList<uint32_t> DelaisRedemarrage;
};

struct TDescriptionUnite {
    QString Nom;            // unit name without ".service"
    QString NomAffiche;     // display name
    QString Description;    // the service's own description
    QString Executable;     // absolute path
    QStringList Arguments;  // each one argument
    QString Groupe;         // load-order group, empty for none
    QString FichierSecret;  // credentials file, empty for none
    TActionsEchec ActionsEchec;
};

// True for a name systemd takes as a service unit (without ".service"),
// which therefore stays a file of the unit folder.
bool NomUniteValide(const QString& ANom);

// The unit file's text.
QString TexteUnite(const TDescriptionUnite& AUnite);
QString CheminUnite(const QString& ANom);
// True when CreerUnite may write this unit: a valid name, an executable,
// and no unit of that name yet; AErreur says why not.
bool UniteCreable(const TDescriptionUnite& AUnite, QString* AErreur = nullptr);
// Writes the unit (CreerFichier: never over an entry of that name, even one
// that appears after UniteCreable looked); false on failure or when a unit
// of that name exists, AErreur then saying why. A failure leaves no unit of
// its own and any other as it was.
bool CreerUnite(const TDescriptionUnite& AUnite, QString* AErreur = nullptr);
// Removes the unit and, unless told otherwise, its credential.
bool SupprimerUnite(const QString& ANom, bool AAvecSecret = true);
// The keys of a unit file (the last value of a key wins); empty when absent.
struct TUniteLue {
    bool Existe = false;
    QString NomAffiche;
    QString Description;
    QString LigneCommande;  // ExecStart as written
    QString Groupe;
};
TUniteLue LireUnite(const QString& ANom);
// Names of the installed units, sorted.
QStringList ListerUnites();
// 0 when the unit does not exist; else the state (1 when nothing tells).
uint32_t EtatUnite(const QString& ANom);
// Sends the stop request; false when the unit is absent or nothing runs.
bool ArreterUnite(const QString& ANom);

// The load-order group list kept beside the units.
bool LireOrdreGroupes(QStringList& AGroupes);
bool EcrireOrdreGroupes(const QStringList& AGroupes, QString* AErreur = nullptr);

// Creates a credentials file readable by its owner only (0600), never over
// an entry of that name (CreerFichier).
bool EcrireFichierSecret(const QString& AChemin, const QByteArray& AContenu, QString* AErreur = nullptr);
QString CheminSecretService(const QString& ANom);
// A running service reads its credential through systemd's credentials
// folder, or the file itself when systemd does not run it.
bool LireSecretService(const QString& ANom, QByteArray& AContenu);

// A running service reports its state: the notification socket of systemd
// when present, and the stand-in's state file when a state folder is set.
void ReporterEtatService(const QString& ANom, uint32_t AEtat);

// SIGTERM turned into a readable event for the dispatcher thread.
class TSignalArret {
public:
    // Installs the handler; false when it could not.
    static bool Installer();
    // Blocks until SIGTERM (answers true) or Reveiller (answers false).
    static bool Attendre();
    static void Reveiller();
    static void Desinstaller();
};

} // namespace sorv::platform
