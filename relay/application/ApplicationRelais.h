#pragma once
// The relay's application object, the top of the program: it chooses the
// identity, sets the default ports of both network legs (towards the main
// server and for the listener), creates and registers the relay's services
// at Initialiser, builds and links the two legs, launches (journal
// categories, interlocutors of the main server, the connection sequence on
// the idle event) and releases everything in reverse order at Finaliser.
// The relay runs headless: the windows come with the graphical layer.

#include "app/layers/ApplicationCommuneKorvane.h"
#include "core/invoke/Crochets.h"
#include "core/types/TypeVersion.h"
#include "store/credentials/LoginChiffre.h"

#include <functional>
#include <memory>

namespace sorv {

class TAdminRelaisPublication;
class TKorClientRelais;
class TModuleClientRelais;
class TKorServeurRelais;
class TModuleServeurRelais;
class TPersonnalisationRelaisSorv;
class TPoolCodec;
class TInformationsConnexion;

inline const QString SExecutionDistante =
    QStringLiteral("Cette application ne peut pas être exécutée à partir d'un poste distant.");
inline const QString SExecutionDistanteInterdite = QStringLiteral("Exécution à distance interdite!");
inline const QString SServiceRelais = QStringLiteral("Service du Relais Sorv");
inline const QString SIdentifiantIncorrect =
    QStringLiteral("Votre identifiant ou votre mot de passe est incorrect.\r\nVeuillez recommencer.");
inline const QString SAccesImpossible = QStringLiteral("Accès à la base impossible !");
inline const QString SConnexionInternetInterdite =
    QStringLiteral("Vous n'êtes pas autorisé à vous connecter en modification par Internet !");
inline const QString SConnexionRefusee = QStringLiteral("Vous n'avez pas l'autorisation de vous connecter dans ce mode ! ");

// Connection idents of the main server's orders executed here.
constexpr int32_t IdentInterlocuteurBaseUtilisateurs = 8;
constexpr int32_t IdentInterlocuteurServeur = 16;

class TApplicationRelais : public TApplicationCommuneKorvane {
    SORV_CLASSE(TApplicationRelais, TApplicationCommuneKorvane)

    TApplicationRelais();
    ~TApplicationRelais() override;

    void Initialiser() override;
    void LancerApplication() override;
    void Finaliser() override;
    virtual QString GetCodeProduit() = 0;

    QString PortUdpServeur;
    QString PortTcpServeur;
    QString PortUdpRelais;
    QString PortTcpRelais;
    // The settings file; empty for the default one beside the executable.
    QString FichierParametres;
    // Threads sharing the codec work of the listener and the link (0: all
    // of it on the event loop; negative: the pool's advice), the smallest
    // message or frame they take (below it a lone order is done sooner on
    // the loop than through a worker), and the smallest message they take
    // while the loop has more work waiting (orders in a burst, whose
    // compression and enciphering, the larger half of the codec work, then
    // run beside the loop). Read when the modules are made. Received frames
    // of 4 KiB stay on the loop: deciphering and inflating them elsewhere
    // cost more in hand-overs than it saved (bench_relais, README).
    int NombreThreadsCodec = -1;
    int64_t TailleMinCodecParallele = TailleMinCodecParalleleDefaut;
    static constexpr int64_t TailleMinCodecParalleleDefaut = 8192;
    int64_t TailleMinCodecParalleleEnCharge = TailleMinCodecParalleleEnChargeDefaut;
    static constexpr int64_t TailleMinCodecParalleleEnChargeDefaut = 2048;
    // How long a codec worker out of jobs polls before it sleeps, in
    // microseconds (negative: the pool's default).
    int AttenteActiveCodecUs = -1;
    // Received messages in flight on the pool, both legs together (bytes):
    // past it, decoding ahead waits and the sockets are read no more until
    // it has drained to half. Negative: the pool's default (256 MiB).
    int64_t BudgetReceptionCodec = -1;
    // How long a client has to log in before the listener closes its
    // connection, in milliseconds (negative: the listener's default).
    int DelaiLoginMs = -1;

    // The listener module, its server facing the relay's clients, and the
    // link to the main server.
    TModuleServeurRelais* ModuleServeurRelais() const { return FModuleServeurRelais.get(); }
    TKorServeurRelais* ServeurRelais() const;
    TKorClientRelais* ClientRelais() const { return FClientRelais; }
    TModuleClientRelais* ModuleClientRelais() const { return FModuleClientRelais.get(); }
    // Activates the listener through its administration; raises
    // EExceptionGestionPublication when it cannot listen.
    void ActiverEcoute();
    // Told the listener's ports once it listens (UDP 0 when it is off).
    std::function<void(uint16_t APortTcp, uint16_t APortUdp)> SurEcouteActive;
    // Told the main server's address and port once the link has logged in.
    std::function<void(const QString& AAdresse, const QString& APort)> SurLienConnecte;
    // Told why the listener could not be activated (which port, the
    // system's reason), before the failure goes on to the sequence.
    std::function<void(const QString& ACause)> SurEchecEcoute;

protected:
    void CreerModules();
    virtual void LibererModules();
    // The windows of window mode, made at launch once the listener's
    // administration exists and freed at the end before the modules; none
    // headless.
    virtual void CreerFichePrincipale() {}
    virtual void DetruireFichePrincipale() {}
    // Whether the executable's folder lies on a remote drive.
    virtual bool ExecutableSurDisqueDistant() { return GetEstSurDisqueDistant(); }
    TInformationsConnexion* InformationsConnexion() const { return FInformationsConnexion.get(); }
    // The listener's administration, made once the listener exists.
    void CreerAdministrationEcoute();

    // Registered by the product layer, ended here with the listener's
    // settings, in the order of the stop.
    TAbonnement FJetonPersonnalisation;

private:
    IPtr<TModuleServeurRelais> FModuleServeurRelais;
    std::unique_ptr<TModuleClientRelais> FModuleClientRelais;
    TKorClientRelais* FClientRelais = nullptr;
    IPtr<TInformationsConnexion> FInformationsConnexion;
    IPtr<TAdminRelaisPublication> FAdministrationEcoute;
    std::shared_ptr<TPoolCodec> FPoolCodec;
    // The services this object registered. Finaliser ends each at its step
    // of the stop; those it did not reach end with the object.
    TAbonnement FJetonJournaux, FJetonParametres, FJetonInformationsConnexion, FJetonStockageServeur, FJetonFiches;
    TAbonnement FJetonServeur, FJetonMessages, FJetonClientDonnees, FJetonStockageClient, FJetonAdministration;
    TAbonnement FJetonRegistre;
    bool FFicheMajAutoInstallee = false;
};

class TApplicationRelaisSorv : public TApplicationRelais {
    SORV_CLASSE(TApplicationRelaisSorv, TApplicationRelais)

    TApplicationRelaisSorv();

    void Initialiser() override;
    void LancerApplication() override;
    void Finaliser() override;
    QString GetCodeProduit() override { return QStringLiteral("Sorv"); }

    TPersonnalisationRelaisSorv* Personnalisation() const { return FPersonnalisation.get(); }
    // The extended password of the headless run, read from a protected file.
    void SetMotDePasseService(const TypeMotDePasseChiffre& AMotDePasse) { FMotDePasseService = AMotDePasse; }

protected:
    void ConfigurerServiceNT() override;
    void BeforeDestruction() override;

private:
    IPtr<TPersonnalisationRelaisSorv> FPersonnalisation;
    TypeMotDePasseChiffre FMotDePasseService;
    // Empty when another party had registered the application's identity:
    // that one is not ours to remove.
    TAbonnement FJetonIdentite;
    TAbonnement FJetonBase, FJetonUtilisateurConnecte, FJetonCacheImages, FJetonBaseDistante;
};

// Whether an argument of the relay's command line is a switch: "-name", or
// "/svc" as the frame also writes it.
bool EstCommutateurRelais(const QString& AArgument);
// The plain arguments of a command line (the program's path excluded): those
// before the first "--" that are neither switches nor a switch's value.
QStringList ArgumentsSimplesRelais(const QStringList& AArguments);

// "RelaisSorv<version><crc>Service": the version's first two numbers joined,
// the CRC-32 of the executable's folder (trailing separator) in lower-case hex.
QString NomServiceRelais(const TypeVersion& AVersion, const QString& ADossierExecutable);

} // namespace sorv
