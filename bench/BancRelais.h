#pragma once
// What the programs that measure the relay program share: the main-server
// test peer and the relay started in processes of their own, with folders
// under a temporary folder, a waiting loop and a client that logs in
// through them.

#include "bench/BancCommun.h"
#include "tests/support/DossiersEssai.h"

#include "net/orders/Interlocuteurs.h"
#include "net/roles/KorClient.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace sorv::bancs {

// Sleeps in the event loop between looks at the condition: processEvents
// with a time limit never waits, and a busy client process would take the
// cores the relay needs.
inline bool Attendre(const std::function<bool()>& ACondition, int AMs = 20000)
{
    QElapsedTimer t;
    t.start();
    QTimer reveil;
    reveil.start(10);
    while (!ACondition()) {
        if (t.elapsed() > AMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// A client and its interlocutor 16 (the test orders).
struct TClient {
    std::unique_ptr<TKorClient> Role;
    IPtr<IInterlocuteur> Interlocuteur;
    bool Repondu = false;
    TypeStatutConnection Statut{};

    ~TClient()
    {
        Interlocuteur = nullptr;
        Role.reset();
    }
};

// Connected only; Identifier finishes the handshake.
inline std::unique_ptr<TClient> Connecter(uint16_t APort)
{
    auto c = std::make_unique<TClient>();
    c->Role = std::make_unique<TKorClient>();
    c->Role->Echange().SetDelaiMaximal(30000);
    CreerInterlocuteurServeur(16, {IPtr<ICommuniquantReseau>(c->Role.get())}, 0, c->Interlocuteur);
    TClient* p = c.get();
    c->Role->SetSurReponseLogin([p](int32_t, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                    TypeResultatReponseLogin) {
        p->Repondu = true;
        p->Statut = s;
    });
    c->Role->Connecter(QStringLiteral("127.0.0.1"), QString::number(APort));
    return c;
}

inline void Identifier(TClient& AClient)
{
    TypeLoginChiffre login, loginEtendu;
    TypeMotDePasseChiffre mdp, mdpEtendu;
    login.SetEnClair(QStringLiteral("DUPONT"));
    mdp.SetEnClair(QStringLiteral("prof"));
    AClient.Role->DemanderIdentification(0, TypeModeDeLogin::ML_ModeAdministratif, login, mdp, loginEtendu,
                                         mdpEtendu);
}

// Connected, identified, authenticated and logged in; null on failure.
inline std::unique_ptr<TClient> ClientLogue(uint16_t APort, int AMs = 20000)
{
    std::unique_ptr<TClient> c = Connecter(APort);
    TKorClient* r = c->Role.get();
    if (!Attendre([r] { return r->GetIdentConnexionDirecte() != 0; }, AMs)) {
        std::fprintf(stderr, "no connection ident from port %u\n", unsigned(APort));
        return nullptr;
    }
    Identifier(*c);
    TClient* p = c.get();
    if (!Attendre([p] { return p->Repondu; }, AMs)) {
        std::fprintf(stderr, "no login answer from port %u\n", unsigned(APort));
        return nullptr;
    }
    return c;
}

// Starts the main-server test peer, the variables of AEnvironnement added
// to its environment, with the command line AArguments ("-Port N": on that
// port); its port, 0 when it did not start.
inline uint16_t DemarrerPair(QProcess& APair, const std::vector<std::pair<QString, QString>>& AEnvironnement,
                             const QStringList& AArguments = {})
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const auto& [nom, valeur] : AEnvironnement)
        env.insert(nom, valeur);
    APair.setProcessEnvironment(env);
    APair.start(QStringLiteral(SORV_PAIR_SERVEUR_PRINCIPAL), AArguments);
    if (!APair.waitForStarted(5000) || !Attendre([&APair] { return APair.canReadLine(); }))
        return 0;
    const QList<QByteArray> l = APair.readLine().trimmed().split(' ');
    return l.size() == 2 && l[0] == "TCP" ? l[1].toUShort() : 0;
}

// Stops a process started here (SIGTERM, or the end of its input when
// AFinEntree, as the peer wants), killed after AMs.
inline void ArreterProcessus(QProcess& AProcessus, bool AFinEntree, int AMs = 10000)
{
    if (AProcessus.state() == QProcess::NotRunning)
        return;
    if (AFinEntree)
        AProcessus.closeWriteChannel();
    else
        AProcessus.terminate();
    if (!AProcessus.waitForFinished(AMs)) {
        AProcessus.kill();
        AProcessus.waitForFinished(AMs);
    }
}

// The relay program: this build's, or the one SORV_BANC_RELAIS names (an
// earlier build measured by this build's benchmark and peer).
inline QString ProgrammeRelais()
{
    const QString autre = qEnvironmentVariable("SORV_BANC_RELAIS");
    return autre.isEmpty() ? QStringLiteral(SORV_RELAIS) : autre;
}

// Starts the relay linked to the peer on APortPair, with its folders, its
// password file and its settings file (holding AReglages) under ADossier,
// the variables of AEnvironnement added; AModificateur runs in the child
// before it starts (affinity, limits). Its listening port, 0 when it did
// not start.
inline uint16_t DemarrerRelais(QProcess& ARelais, const QString& ADossier, uint16_t APortPair,
                               const QByteArray& AReglages,
                               const std::vector<std::pair<QString, QString>>& AEnvironnement,
                               const std::function<void()>& AModificateur = {})
{
    QProcessEnvironment env = essai::EnvironnementRelais(ADossier);
    const QString mdp = ADossier + QStringLiteral("/mdp");
    QFile f(mdp);
    if (!f.open(QIODevice::WriteOnly))
        return 0;
    f.write("secret-spr\n");
    f.close();
    ::chmod(QFile::encodeName(mdp).constData(), 0600);
    const QString parametres = ADossier + QStringLiteral("/relais.xcfg");
    QFile reglages(parametres);
    if (!reglages.open(QIODevice::WriteOnly))
        return 0;
    reglages.write(AReglages);
    reglages.close();

    for (const auto& [nom, valeur] : AEnvironnement)
        env.insert(nom, valeur);
    ARelais.setProcessEnvironment(env);
    if (AModificateur)
        ARelais.setChildProcessModifier(AModificateur);
    ARelais.start(ProgrammeRelais(),
                  {QStringLiteral("127.0.0.1"), QString::number(APortPair), QStringLiteral("-FichierMotDePasse"), mdp,
                   QStringLiteral("-Parametres"), parametres, QStringLiteral("-PortRelais"), QStringLiteral("0"),
                   QStringLiteral("-PortUdpRelais"), QStringLiteral("0")});
    if (!ARelais.waitForStarted(5000))
        return 0;
    uint16_t port = 0;
    Attendre([&] {
        while (ARelais.canReadLine()) {
            const QByteArray l = ARelais.readLine().trimmed();
            if (l.startsWith("ECOUTE TCP "))
                port = l.mid(11).toUShort();
        }
        return port != 0 || ARelais.state() == QProcess::NotRunning;
    });
    if (port == 0)
        std::fprintf(stderr, "relay did not start: %s\n", ARelais.readAllStandardError().constData());
    return port;
}

} // namespace sorv::bancs
