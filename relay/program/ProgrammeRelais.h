#pragma once
// The relay program's own start: its command line checked before anything
// runs or is installed, the extended password read from a protected file
// (or the service's credential), messages written to the standard error
// since nothing may wait on a dialog, and the service unit installed or
// removed.
//
//   sorv-relay HOST PORT -FichierMotDePasse FILE [options]   run headless in the foreground
//   sorv-relay HOST PORT -svc [options]                      run as the service
//   sorv-relay HOST PORT -FichierMotDePasse FILE -InstallerService
//   sorv-relay -DesinstallerService
//   sorv-relay [HOST PORT] [options]                         with a display: the windows
//   sorv-relay CONFIG_ADMIN_WINDOWS PARAMETERS               the configuration tool
//   sorv-relay --help                                        the usage and the files
// options: -Parametres FILE, -PortRelais PORT, -PortUdpRelais PORT; "--" ends
// the program's own arguments.

#include "core/object/ObjetInterfacable.h"
#include "core/services/MessageSimple.h"

#include <QString>
#include <QStringList>

#include <cstdio>

namespace sorv {

enum class TActionRelais : uint8_t { Executer, Installer, Desinstaller };

struct TOptionsRelais {
    TActionRelais Action = TActionRelais::Executer;
    QString Adresse;
    QString Port;
    bool Service = false;
    QString FichierMotDePasse;
    QString FichierParametres;
    QString PortRelais;
    QString PortUdpRelais;
    // The windows: the operator types the password in the "Connexion" dialog.
    bool Fenetres = false;
};

// A host name (letters, digits, hyphens, dots; 253 at most) or a dotted IPv4
// address.
bool AdresseValide(const QString& AAdresse);
// Decimal, 1 to 65535 (0 too when AZeroPermis: a free port).
bool PortValide(const QString& APort, bool AZeroPermis = false);

// AArguments without the program's path. False with the reason when the
// line is not one of the program's forms. With AAffichage (a display is
// there), a run without -svc and without a password file is the window
// mode, also without address and port (the server is chosen in a window).
bool LireLigneCommandeRelais(const QStringList& AArguments, TOptionsRelais& AOptions, QString& AErreur,
                             bool AAffichage = false);
// Whether the session has a display the windows can use (X11 or Wayland).
bool AffichageDisponible();
QString UsageRelais();
// Where the relay writes, computed for this user's environment, and as the
// service (run by root, to which systemd gives no HOME): its journal (also
// sent to the system log), its daily statistics, its settings and their
// per-version copy.
QString FichiersRelais();
// Whether the program's own arguments (before "--") hold "--help": the usage
// is printed on the standard output and the program ends with status 0.
bool AideDemandee(const QStringList& AArguments);

// The first line of a regular file owned by this user and readable by it
// alone (no link, at most 4 KiB). False with the reason otherwise.
bool LireFichierMotDePasse(const QString& AChemin, QString& AMotDePasse, QString& AErreur);

// Writes every message to a stream, one line, never waiting: the answer is
// the box's default one.
class TGestionMessageConsole : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TGestionMessageConsole, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)

    explicit TGestionMessageConsole(std::FILE* ASortie = stderr) : TObjetInterfacable(true), FSortie(ASortie) {}

    int32_t AfficherMessage(bool AAfficher, const QString& AMessage, const QString& ATitre, uint8_t AGenre,
                            uint8_t ABoutons, QObject* AControle, bool AAjusterLargeur, bool AModal) override;
    void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, uint32_t ADelai, uint8_t AGenre,
                                  uint8_t ABoutons, bool AModal) override;
    bool GetOption() override { return false; }

    // "[title] message" with line breaks as " / ".
    static QString Ligne(const QString& AMessage, const QString& ATitre);

private:
    std::FILE* FSortie;
};

// The program: checks, identity, password, then the run or the unit action.
// The exit status: 0, 1 when the action failed, 2 for a bad command line.
// The Qt application must exist (a widget one for the window mode).
int ExecuterProgrammeRelais(const QStringList& AArguments);

// The program's application object for its arguments: the configuration
// tool for exactly "CONFIG_ADMIN_WINDOWS" and one parameter, otherwise the
// relay (with its windows when AFenetres). Not yet registered.
class TApplicationKorvane;
TApplicationKorvane* CreerInstanceApplication(const QStringList& AArguments, bool AFenetres);

// The entry point: the configuration tool when the arguments ask for it,
// otherwise the relay, with the Qt application its mode needs.
int LancerProgrammeRelais(int& AArgc, char** AArgv);

} // namespace sorv
