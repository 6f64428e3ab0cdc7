// The relay measured beside a direct connection, in one run: the main-server
// test peer and the sorv-relay program each in its own process, the clients
// here. Orders per second (synchronous and pipelined) and round-trip latency
// percentiles, also through a plain byte forwarder (what one more hop costs
// before any work on the messages: bench_relais --transfert=PORT) and
// through HAProxy when it is installed, and through a second relay that
// keeps the codec of 4 KiB orders on its event loop (the loop alone), each
// beside the CPU time per order of every process on the path; memory per
// idle client, handshakes per second, many clients at once (driven from
// processes of their own: this program started again with --pilote=...),
// and a soak run on request.
//
// Run from a Release build: build/release/bench/bench_relais
// (--benchmark_filter=Ordres|Latence|Memoire|Poignees|Nombreux to pick one
// group; --soak=SECONDS --benchmark_filter=Endurance for the soak run;
// --relay-cpus=0,1 starts the relays on those CPUs only, as taskset would).
#include "bench/BancCommun.h"
#include "bench/BancRelais.h"
#include "tests/net/orders/OrdresEssai.h"

#include "core/object/Serialisation.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sched.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::essai;
using sorv::bancs::Attendre;
using sorv::bancs::TClient;
using sorv::bancs::Texte;

namespace {

// Resident memory of a process, in KiB (VmRSS).
long MemoireResidente(qint64 APid)
{
    return sorv::bancs::MemoireProcessus(APid);
}

// How a client reaches the main-server test peer.
constexpr int RouteDirect = 0;
constexpr int RouteRelais = 1;
constexpr int RouteTransfert = 2;
constexpr int RouteHaproxy = 3;
// A relay whose 4 KiB orders never go to its codec workers
// (SORV_RELAIS_TAILLE_MIN_CODEC_CHARGE at the 8 KiB of the lone threshold).
constexpr int RouteRelaisBoucle = 4;

const char* NomRoute(int ARoute)
{
    switch (ARoute) {
    case RouteRelais:
        return "relay";
    case RouteTransfert:
        return "forwarder";
    case RouteHaproxy:
        return "haproxy";
    case RouteRelaisBoucle:
        return "relay-loop";
    default:
        return "direct";
    }
}

// Where the bench set-up installs HAProxy (Debian's haproxy package).
constexpr const char* CheminHaproxy = "/usr/sbin/haproxy";

// True once something listens on 127.0.0.1:APort (/proc/net/tcp, state 0A):
// looking there opens no connection through the program being waited for.
bool EcouteLocale(uint16_t APort)
{
    QFile f(QStringLiteral("/proc/net/tcp"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray local = QByteArray("0100007F:") + QByteArray::number(APort, 16).toUpper().rightJustified(4, '0');
    for (const QByteArray& l : f.readAll().split('\n')) {
        const QList<QByteArray> champs = l.simplified().split(' ');
        if (champs.size() > 3 && champs[1] == local && champs[3] == "0A")
            return true;
    }
    return false;
}

// A loopback port free at the time of asking, for a program that cannot
// say which port it took.
uint16_t PortLibre()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t l = sizeof a;
    const bool ok = s >= 0 && ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &l) == 0;
    if (s >= 0)
        ::close(s);
    return ok ? ntohs(a.sin_port) : 0;
}

// The peer, the relay and the forwarder, started once for the whole run.
class TBanc {
public:
    bool Demarrer()
    {
        if (!dossier.isValid())
            return false;
        // The peer announces this release's version, as the relay requires.
        PortDirect = sorv::bancs::DemarrerPair(pair, {{QStringLiteral("SORV_PAIR_CONNEXIONS_PORTEES"),
                                                        QStringLiteral("20000")}});
        if (PortDirect == 0)
            return false;

        if (!DemarrerRelais(relais, QStringLiteral("relais"), {}, PortRelais))
            return false;
        if (!DemarrerRelais(relaisBoucle, QStringLiteral("boucle"),
                            {{QStringLiteral("SORV_RELAIS_TAILLE_MIN_CODEC_CHARGE"), QStringLiteral("8192")}},
                            PortRelaisBoucle))
            return false;

        transfert.start(QCoreApplication::applicationFilePath(),
                        {QStringLiteral("--transfert=%1").arg(PortDirect)});
        if (!transfert.waitForStarted(5000) || !Attendre([this] { return transfert.canReadLine(); }))
            return false;
        const QByteArray t = transfert.readLine().trimmed();
        PortTransfert = t.startsWith("ECOUTE TCP ") ? t.mid(11).toUShort() : 0;
        if (PortTransfert == 0)
            return false;
        DemarrerHaproxy();
        return true;
    }

    // A relay with its own folders under ADossier, the variables of
    // AEnvironnement added to its environment; APort: where it listens.
    bool DemarrerRelais(QProcess& ARelais, const QString& ADossier,
                        const std::vector<std::pair<QString, QString>>& AEnvironnement, uint16_t& APort)
    {
        // Set up as a school would for a machine that opens many connections
        // in a row: loopback is a privileged address. The rules themselves
        // (levels, scores, limits) stay at their defaults.
        const QByteArray reglages =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT>"
            "<PARAMETRESSECURITECLIENTSERVEUR VERSION=\"1\"><TOUSPARAMETRES>version 1.0;NiveauSecurite:3;"
            "IP:127.0.0.1:127.0.0.1:ParametreSecuriteClientServeur_AdressePrivilegiee:;"
            "</TOUSPARAMETRES></PARAMETRESSECURITECLIENTSERVEUR></ROOT>\r\n";
        std::function<void()> modificateur;
        if (CpusRelais)
            modificateur = [cpus = *CpusRelais] { ::sched_setaffinity(0, sizeof cpus, &cpus); };
        APort = sorv::bancs::DemarrerRelais(ARelais, dossier.filePath(ADossier), PortDirect, reglages,
                                            AEnvironnement, modificateur);
        return APort != 0;
    }

    // HAProxy, when installed, as a production forwarder beside ours: mode
    // tcp, one frontend on loopback to the peer, one thread like the
    // forwarder and the relay's event loop, in the foreground (-db). A leg
    // that does not start is skipped, the rest of the run goes on.
    void DemarrerHaproxy()
    {
        if (!QFile::exists(QString::fromLatin1(CheminHaproxy))) {
            RaisonSansHaproxy = std::string(CheminHaproxy) + " not installed (scripts/setup.sh release installs it)";
            return;
        }
        for (int essai = 0; essai < 3 && PortHaproxy == 0; ++essai) {
            const uint16_t port = PortLibre();
            QFile conf(Chemin("haproxy.cfg"));
            if (port == 0 || !conf.open(QIODevice::WriteOnly | QIODevice::Truncate))
                break;
            conf.write(QStringLiteral("global\n"
                                      "    nbthread 1\n"
                                      "defaults\n"
                                      "    mode tcp\n"
                                      "    timeout connect 5s\n"
                                      "    timeout client 1h\n"
                                      "    timeout server 1h\n"
                                      "frontend relais\n"
                                      "    bind 127.0.0.1:%1\n"
                                      "    default_backend pair\n"
                                      "backend pair\n"
                                      "    server pair 127.0.0.1:%2\n")
                           .arg(port)
                           .arg(PortDirect)
                           .toUtf8());
            conf.close();
            haproxy.setProcessChannelMode(QProcess::MergedChannels);
            haproxy.start(QString::fromLatin1(CheminHaproxy), {QStringLiteral("-db"), QStringLiteral("-f"), conf.fileName()});
            if (!haproxy.waitForStarted(5000))
                break;
            // Started, then listening or gone (the port taken in between).
            Attendre([&] { return EcouteLocale(port) || haproxy.state() == QProcess::NotRunning; }, 10000);
            if (haproxy.state() != QProcess::NotRunning && EcouteLocale(port)) {
                PortHaproxy = port;
                return;
            }
            ArreterHaproxy();
            RaisonSansHaproxy = "haproxy did not start: " + haproxy.readAll().trimmed().toStdString();
        }
        if (RaisonSansHaproxy.empty())
            RaisonSansHaproxy = "haproxy did not start";
    }

    void ArreterHaproxy()
    {
        if (haproxy.state() == QProcess::NotRunning)
            return;
        haproxy.terminate();
        if (!haproxy.waitForFinished(5000)) {
            haproxy.kill();
            haproxy.waitForFinished(5000);
        }
    }

    ~TBanc()
    {
        ArreterHaproxy();
        for (QProcess* r : {&relais, &relaisBoucle})
            sorv::bancs::ArreterProcessus(*r, false);
        sorv::bancs::ArreterProcessus(transfert, true, 5000);
        sorv::bancs::ArreterProcessus(pair, true, 5000);
    }

    uint16_t Port(int ARoute) const
    {
        switch (ARoute) {
        case RouteRelais:
            return PortRelais;
        case RouteTransfert:
            return PortTransfert;
        case RouteHaproxy:
            return PortHaproxy;
        case RouteRelaisBoucle:
            return PortRelaisBoucle;
        default:
            return PortDirect;
        }
    }
    // What the relay said, for a failure report.
    QByteArray SortieRelais() { return relais.readAllStandardOutput() + relais.readAllStandardError(); }
    qint64 PidRelais() const { return relais.processId(); }
    qint64 PidRelaisBoucle() const { return relaisBoucle.processId(); }
    qint64 PidPair() const { return pair.processId(); }
    qint64 PidTransfert() const { return transfert.processId(); }
    qint64 PidHaproxy() const { return PortHaproxy != 0 ? haproxy.processId() : 0; }

    static std::unique_ptr<TClient> Connecter(uint16_t APort) { return sorv::bancs::Connecter(APort); }
    static void Identifier(TClient& AClient) { sorv::bancs::Identifier(AClient); }
    static std::unique_ptr<TClient> Client(uint16_t APort) { return sorv::bancs::ClientLogue(APort); }

    uint16_t PortDirect = 0;
    uint16_t PortRelais = 0;
    uint16_t PortRelaisBoucle = 0;
    uint16_t PortTransfert = 0;
    // 0 when HAProxy is not installed or did not start; the reason then.
    uint16_t PortHaproxy = 0;
    std::string RaisonSansHaproxy;
    // Where the relays run (--relay-cpus); null: wherever this program may.
    std::optional<cpu_set_t> CpusRelais;

private:
    QString Chemin(const char* ANom) const { return dossier.filePath(QString::fromLatin1(ANom)); }

    QTemporaryDir dossier;
    QProcess pair;
    QProcess relais;
    QProcess relaisBoucle;
    QProcess transfert;
    QProcess haproxy;
};

TBanc* banc = nullptr;
// One logged-in client per route, kept between benchmarks.
std::map<int, std::unique_ptr<TClient>> clients;

// A route that failed once is not tried again in the run.
std::map<int, bool> echecs;

TClient* ClientDe(int ARoute)
{
    auto& c = clients[ARoute];
    if (!c && !echecs[ARoute]) {
        c = TBanc::Client(banc->Port(ARoute));
        if (!c) {
            echecs[ARoute] = true;
            std::fprintf(stderr, "%s\n", banc->SortieRelais().constData());
        }
    }
    return c.get();
}

// A route whose forwarder is missing is skipped with the reason.
bool RouteAbsente(benchmark::State& AState, int ARoute)
{
    if (ARoute != RouteHaproxy || banc->PortHaproxy != 0)
        return false;
    AState.SkipWithError(banc->RaisonSansHaproxy.c_str());
    return true;
}

// CPU time (user + system, all threads) of each process on a route over a
// measured span, per order carried: far steadier between runs than the
// rates on a shared machine. The client is this program; the forwarders and
// the peer are processes of their own.
class TMesureCpu {
public:
    explicit TMesureCpu(int ARoute)
    {
        FProcessus.push_back({"client", ::getpid(), 0});
        FProcessus.push_back({"peer", banc->PidPair(), 0});
        if (ARoute == RouteRelais)
            FProcessus.push_back({"relay", banc->PidRelais(), 0});
        else if (ARoute == RouteRelaisBoucle)
            FProcessus.push_back({"relay", banc->PidRelaisBoucle(), 0});
        else if (ARoute == RouteTransfert)
            FProcessus.push_back({"forwarder", banc->PidTransfert(), 0});
        else if (ARoute == RouteHaproxy)
            FProcessus.push_back({"haproxy", banc->PidHaproxy(), 0});
        for (auto& p : FProcessus)
            p.Debut = sorv::bancs::TempsCpuUs(p.Pid);
    }

    // "<process>_cpu_us_per_order" for each process that could be read.
    void Rapporter(benchmark::State& AState, int64_t AOrdres) const
    {
        if (AOrdres <= 0)
            return;
        for (const auto& p : FProcessus) {
            const int64_t fin = sorv::bancs::TempsCpuUs(p.Pid);
            if (p.Debut >= 0 && fin >= p.Debut)
                AState.counters[std::string(p.Nom) + "_cpu_us_per_order"] = double(fin - p.Debut) / double(AOrdres);
        }
    }

private:
    struct TProcessus {
        const char* Nom;
        qint64 Pid;
        int64_t Debut;
    };
    std::vector<TProcessus> FProcessus;
};

OrdrePossede Ordre(TClient* AClient, const QString& ATexte)
{
    OrdrePossede o(New<TOrdreEssai>(false));
    o->SetParametreString(1, ATexte);
    o->FInterlocuteur = AClient->Interlocuteur;
    return o;
}

bool Synchrone(TClient* AClient, const QString& ATexte)
{
    OrdrePossede o = Ordre(AClient, ATexte);
    IPtr<IResultat> r;
    o->Executer(nullptr, 0, r);
    return r && !r->EstErreur();
}

constexpr int Lot = 32;

// Args: route (0 direct, 1 through the relay, 2 through the forwarder, 3
// through HAProxy, 4 through the relay with its loop alone), order size in
// bytes, mode (0 synchronous, 1 pipelined: Lot orders in flight, then their
// answers).
void BM_Ordres(benchmark::State& AState)
{
    const int route = int(AState.range(0));
    const int taille = int(AState.range(1));
    const bool pipeline = AState.range(2) != 0;
    if (RouteAbsente(AState, route))
        return;
    TClient* c = ClientDe(route);
    if (!c) {
        AState.SkipWithError("client not logged in");
        return;
    }
    const QString texte = Texte(taille);
    int64_t ordres = 0;
    const TMesureCpu cpu(route);
    for (auto _ : AState) {
        if (!pipeline) {
            if (!Synchrone(c, texte)) {
                AState.SkipWithError("order failed");
                return;
            }
            ++ordres;
            continue;
        }
        std::vector<OrdrePossede> envoyes;
        envoyes.reserve(Lot);
        for (int i = 0; i < Lot; ++i) {
            envoyes.push_back(Ordre(c, texte));
            IPtr<IResultat> r;
            envoyes.back()->Executer(TComportementAsynchrone::Comportement(), 0, r);
        }
        TEchangeOrdresReseau& e = c->Role->Echange();
        if (!Attendre([&e] { return e.NombreOrdresEnAttente() == 0; })) {
            AState.SkipWithError("answers missing");
            return;
        }
        ordres += Lot;
    }
    cpu.Rapporter(AState, ordres);
    AState.SetItemsProcessed(ordres);
    AState.SetBytesProcessed(ordres * taille);
    AState.SetLabel(std::string(NomRoute(route)) + (pipeline ? " pipelined" : " synchronous"));
}
BENCHMARK(BM_Ordres)
    ->ArgNames({"relay", "bytes", "pipelined"})
    ->ArgsProduct({{RouteDirect, RouteRelais}, {300, 4096, 65536}, {0, 1}})
    ->Args({RouteTransfert, 4096, 0})
    ->Args({RouteTransfert, 4096, 1})
    ->Args({RouteHaproxy, 4096, 0})
    ->Args({RouteHaproxy, 4096, 1})
    ->Args({RouteRelaisBoucle, 4096, 0})
    ->Args({RouteRelaisBoucle, 4096, 1})
    ->MinTime(1.0)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

// CPU time of one thread of a process (the main one: its id is the
// process's), in microseconds, from /proc/PID/task/TID/schedstat; -1 when
// it cannot be read.
int64_t TempsCpuFilUs(qint64 APid, qint64 ATid)
{
    QFile f(QStringLiteral("/proc/%1/task/%2/schedstat").arg(APid).arg(ATid));
    if (APid <= 0 || !f.open(QIODevice::ReadOnly))
        return -1;
    bool ok = false;
    const qint64 ns = f.readAll().split(' ').value(0).toLongLong(&ok);
    return ok ? ns / 1000 : -1;
}

// Arg: the answer's size. One client's orders, one at a time, each asking
// the main server for an answer of that many bytes ("grand:", letters):
// the relay's event loop's CPU time (its main thread's) per MiB of answers
// carried, and the whole relay's (its codec workers too).
void BM_BouclePourUnMio(benchmark::State& AState)
{
    const int64_t taille = AState.range(0);
    TClient* c = ClientDe(RouteRelais);
    if (!c) {
        AState.SkipWithError("client not logged in");
        return;
    }
    const QString texte = QStringLiteral("grand:%1:").arg(taille);
    const qint64 pid = banc->PidRelais();
    const int64_t boucle = TempsCpuFilUs(pid, pid);
    const int64_t tout = sorv::bancs::TempsCpuUs(pid);
    int64_t octets = 0;
    for (auto _ : AState) {
        OrdrePossede o = Ordre(c, texte);
        IPtr<IResultat> r;
        o->Executer(nullptr, 0, r);
        if (!r) {
            AState.SkipWithError("answer missing");
            return;
        }
        octets += taille;
    }
    const double mio = double(octets) / double(1 << 20);
    const int64_t boucleFin = TempsCpuFilUs(pid, pid);
    const int64_t toutFin = sorv::bancs::TempsCpuUs(pid);
    if (mio > 0 && boucle >= 0 && boucleFin >= boucle)
        AState.counters["relay_main_cpu_ms_per_MiB"] = double(boucleFin - boucle) / 1000.0 / mio;
    if (mio > 0 && tout >= 0 && toutFin >= tout)
        AState.counters["relay_cpu_ms_per_MiB"] = double(toutFin - tout) / 1000.0 / mio;
    AState.SetBytesProcessed(octets);
}
BENCHMARK(BM_BouclePourUnMio)
    ->ArgName("answer_bytes")
    ->Arg(1024)
    ->Arg(1 << 20)
    ->MinTime(3.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Seconds each: a few, not one.
BENCHMARK(BM_BouclePourUnMio)
    ->ArgName("answer_bytes")
    ->Arg(32 << 20)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int ClientsSimultanes = 32;
// ClientsSimultanes logged-in clients per route, kept between benchmarks.
std::map<int, std::vector<std::unique_ptr<TClient>>> groupes;

std::vector<std::unique_ptr<TClient>>* GroupeDe(int ARoute)
{
    auto& g = groupes[ARoute];
    while (int(g.size()) < ClientsSimultanes) {
        std::unique_ptr<TClient> c = TBanc::Client(banc->Port(ARoute));
        if (!c) {
            std::fprintf(stderr, "%s\n", banc->SortieRelais().constData());
            return nullptr;
        }
        g.push_back(std::move(c));
    }
    return &g;
}

// ClientsSimultanes clients each with Lot orders of 4 KiB in flight at once,
// then all the answers: the orders of every client cross the relay
// together. Args: route (0 direct, 1 through the relay, 4 through the
// relay with its loop alone).
void BM_OrdresClients(benchmark::State& AState)
{
    const int route = int(AState.range(0));
    auto* groupe = GroupeDe(route);
    if (!groupe) {
        AState.SkipWithError("clients not logged in");
        return;
    }
    const QString texte = Texte(4096);
    int64_t ordres = 0;
    const TMesureCpu cpu(route);
    for (auto _ : AState) {
        std::vector<OrdrePossede> envoyes;
        envoyes.reserve(size_t(Lot) * groupe->size());
        for (int i = 0; i < Lot; ++i)
            for (auto& c : *groupe) {
                envoyes.push_back(Ordre(c.get(), texte));
                IPtr<IResultat> r;
                envoyes.back()->Executer(TComportementAsynchrone::Comportement(), 0, r);
            }
        if (!Attendre([groupe] {
                for (auto& c : *groupe)
                    if (c->Role->Echange().NombreOrdresEnAttente() != 0)
                        return false;
                return true;
            })) {
            AState.SkipWithError("answers missing");
            return;
        }
        ordres += int64_t(Lot) * int64_t(groupe->size());
    }
    cpu.Rapporter(AState, ordres);
    AState.SetItemsProcessed(ordres);
    AState.SetLabel(std::string(NomRoute(route)) + " " + std::to_string(ClientsSimultanes) + " clients pipelined");
}
BENCHMARK(BM_OrdresClients)
    ->ArgName("relay")
    ->Arg(RouteDirect)
    ->Arg(RouteRelais)
    ->Arg(RouteRelaisBoucle)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

constexpr int AllersRetours = 10000;

// p50 and p99 of AllersRetours synchronous round trips of a small order.
void BM_Latence(benchmark::State& AState)
{
    const int route = int(AState.range(0));
    if (RouteAbsente(AState, route))
        return;
    TClient* c = ClientDe(route);
    if (!c) {
        AState.SkipWithError("client not logged in");
        return;
    }
    const QString texte = Texte(64);
    std::vector<double> us;
    us.reserve(AllersRetours);
    for (auto _ : AState) {
        for (int i = 0; i < 200; ++i)
            Synchrone(c, texte);
        const TMesureCpu cpu(route);
        for (int i = 0; i < AllersRetours; ++i) {
            const auto debut = std::chrono::steady_clock::now();
            if (!Synchrone(c, texte)) {
                AState.SkipWithError("order failed");
                return;
            }
            us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - debut).count());
        }
        cpu.Rapporter(AState, AllersRetours);
    }
    std::sort(us.begin(), us.end());
    AState.counters["p50_us"] = us[us.size() / 2];
    AState.counters["p99_us"] = us[us.size() * 99 / 100];
    AState.counters["max_us"] = us.back();
    AState.SetLabel(NomRoute(route));
}
BENCHMARK(BM_Latence)
    ->ArgName("relay")
    ->Arg(RouteDirect)
    ->Arg(RouteRelais)
    ->Arg(RouteTransfert)
    ->Arg(RouteHaproxy)
    ->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each iteration: connect, identify, authenticate, log in, disconnect.
void BM_Poignees(benchmark::State& AState)
{
    const int route = int(AState.range(0));
    if (!ClientDe(route)) {
        AState.SkipWithError("client not logged in");
        return;
    }
    long faits = 0;
    for (auto _ : AState) {
        std::unique_ptr<TClient> c = TBanc::Client(banc->Port(route));
        ++faits;
        if (!c) {
            std::fprintf(stderr, "handshake %ld failed\n", faits);
            AState.SkipWithError("handshake failed");
            return;
        }
    }
    AState.SetItemsProcessed(AState.iterations());
    AState.SetLabel(NomRoute(route));
}
BENCHMARK(BM_Poignees)->ArgName("relay")->Arg(0)->Arg(1)->MinTime(2.0)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int ClientsInactifs = 1000;

// The relay's resident memory with ClientsInactifs idle logged-in clients
// minus with none, per client.
void BM_MemoireParClient(benchmark::State& AState)
{
    if (!ClientDe(RouteRelais)) {
        AState.SkipWithError("client not logged in");
        return;
    }
    for (auto _ : AState) {
        std::vector<std::unique_ptr<TClient>> inactifs;
        inactifs.reserve(ClientsInactifs);
        // Let the relay settle (sockets of earlier clients closed).
        QElapsedTimer t;
        t.start();
        Attendre([&t] { return t.elapsed() >= 1000; });
        const long avant = MemoireResidente(banc->PidRelais());
        // Connect in batches of 50 so the relay's accept queue never overflows.
        for (int i = 0; i < ClientsInactifs; i += 50) {
            const size_t debut = inactifs.size();
            for (int j = 0; j < 50; ++j)
                inactifs.push_back(TBanc::Connecter(banc->Port(RouteRelais)));
            if (!Attendre([&] {
                    for (size_t k = debut; k < inactifs.size(); ++k)
                        if (inactifs[k]->Role->GetIdentConnexionDirecte() == 0)
                            return false;
                    return true;
                })) {
                AState.SkipWithError("connection failed");
                return;
            }
            for (size_t k = debut; k < inactifs.size(); ++k)
                TBanc::Identifier(*inactifs[k]);
            if (!Attendre([&] {
                    for (size_t k = debut; k < inactifs.size(); ++k)
                        if (!inactifs[k]->Repondu)
                            return false;
                    return true;
                })) {
                AState.SkipWithError("login failed");
                return;
            }
        }
        t.restart();
        Attendre([&t] { return t.elapsed() >= 1000; });
        const long apres = MemoireResidente(banc->PidRelais());
        AState.counters["rss_before_KiB"] = double(avant);
        AState.counters["rss_after_KiB"] = double(apres);
        AState.counters["KiB_per_client"] = double(apres - avant) / ClientsInactifs;
        int modif = 0;
        for (const auto& c : inactifs)
            modif += c->Statut == TypeStatutConnection::AutoriseModif ? 1 : 0;
        AState.counters["logged_in_modif"] = modif;
    }
}
BENCHMARK(BM_MemoireParClient)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Connects and logs in AClients.size() more clients through the relay, in
// batches so that the accept queue never overflows; false when one of them
// is refused or never answered.
bool ConnecterEnLots(std::vector<std::unique_ptr<TClient>>& AClients, size_t ANombre, uint16_t APort,
                     size_t ALot = 100)
{
    for (size_t i = 0; i < ANombre; i += ALot) {
        const size_t debut = AClients.size();
        for (size_t j = 0; j < ALot && i + j < ANombre; ++j)
            AClients.push_back(TBanc::Connecter(APort));
        if (!Attendre([&] {
                for (size_t k = debut; k < AClients.size(); ++k)
                    if (AClients[k]->Role->GetIdentConnexionDirecte() == 0)
                        return false;
                return true;
            }))
            return false;
        for (size_t k = debut; k < AClients.size(); ++k)
            TBanc::Identifier(*AClients[k]);
        if (!Attendre([&] {
                for (size_t k = debut; k < AClients.size(); ++k)
                    if (!AClients[k]->Repondu)
                        return false;
                return true;
            }))
            return false;
    }
    return true;
}

// A driver process (bench_relais --pilote=PORT,CLIENTS,ORDERS_PER_S,SECONDS,
// SEED,BATCH): connects and logs in its share of the many clients through the
// relay at PORT, says "CONNECTES <n>" (or "ECHEC <reason>") on its output,
// waits for "GO" on its input, sends its orders for SECONDS, waits for their
// answers, says "RESULTAT <sent> <unanswered> <still connected>" and keeps
// its clients connected until its input says "FIN" or closes.
class TPilote {
public:
    int Executer(const char* AArguments)
    {
        const QList<QByteArray> a = QByteArray(AArguments).split(',');
        if (a.size() != 6) {
            Dire("ECHEC arguments");
            return 2;
        }
        const auto port = uint16_t(a[0].toUInt());
        const auto nombre = size_t(a[1].toUInt());
        const int parSeconde = a[2].toInt();
        const int secondes = a[3].toInt();
        const uint32_t graine = a[4].toUInt();
        const auto lot = size_t(std::max(1u, a[5].toUInt()));
        if (port == 0 || nombre == 0) {
            Dire("ECHEC arguments");
            return 2;
        }

        QSocketNotifier entree(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&entree, &QSocketNotifier::activated, [this, &entree] {
            // An activation whose bytes are gone already: a read would block.
            pollfd p{STDIN_FILENO, POLLIN, 0};
            if (::poll(&p, 1, 0) == 0)
                return;
            char tampon[256];
            const ssize_t n = ::read(STDIN_FILENO, tampon, sizeof tampon);
            if (n <= 0) {
                FFin = true;
                entree.setEnabled(false);
                return;
            }
            FEntree.append(tampon, n);
            FGo = FGo || FEntree.contains("GO\n");
            FFin = FFin || FEntree.contains("FIN\n");
        });

        std::vector<std::unique_ptr<TClient>> clients;
        clients.reserve(nombre);
        if (!ConnecterEnLots(clients, nombre, port, lot)) {
            Dire("ECHEC connexion");
            return 1;
        }
        Dire("CONNECTES " + QByteArray::number(qulonglong(clients.size())));
        if (!Attendre([this] { return FGo || FFin; }, 3600 * 1000) || !FGo)
            return 1;

        // The orders due since the start, spread over this driver's clients.
        std::mt19937 g{graine};
        std::uniform_int_distribution<size_t> quel(0, nombre - 1);
        const QString texte = Texte(300);
        std::vector<OrdrePossede> envoyes;
        int64_t dus = 0;
        QElapsedTimer t;
        t.start();
        // Wakes the loop for the orders falling due.
        QTimer reveil;
        reveil.start(2);
        while (t.elapsed() < int64_t(secondes) * 1000) {
            const int64_t cible = t.elapsed() * parSeconde / 1000;
            for (; dus < cible; ++dus) {
                TClient* c = clients[quel(g)].get();
                envoyes.push_back(Ordre(c, texte));
                IPtr<IResultat> r;
                envoyes.back()->Executer(TComportementAsynchrone::Comportement(), 0, r);
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
        }
        Attendre([&] {
            for (const auto& c : clients)
                if (c->Role->Echange().NombreOrdresEnAttente() != 0)
                    return false;
            return true;
        });
        int64_t enAttente = 0;
        int connectes = 0;
        for (const auto& c : clients) {
            enAttente += c->Role->Echange().NombreOrdresEnAttente();
            connectes += c->Role->GetTcpActif() && c->Role->GetIdentConnexionDirecte() != 0 ? 1 : 0;
        }
        Dire("RESULTAT " + QByteArray::number(qlonglong(dus)) + ' ' + QByteArray::number(qlonglong(enAttente)) + ' '
             + QByteArray::number(connectes));
        Attendre([this] { return FFin; }, 600 * 1000);
        envoyes.clear();
        clients.clear();
        return 0;
    }

private:
    static void Dire(const QByteArray& ALigne)
    {
        std::fprintf(stdout, "%s\n", ALigne.constData());
        std::fflush(stdout);
    }

    QByteArray FEntree;
    bool FGo = false;
    bool FFin = false;
};

// The drivers of BM_ClientsNombreux, each in its own process.
class TPilotes {
public:
    ~TPilotes()
    {
        for (auto& p : FProcessus) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->closeWriteChannel();
            if (!p->waitForFinished(20000))
                p->kill();
        }
    }

    void Demarrer(int ANombre, uint16_t APort, size_t AClients, int AParSeconde, int ASecondes, size_t ALot)
    {
        for (int i = 0; i < ANombre; ++i) {
            const size_t part = AClients / size_t(ANombre) + (size_t(i) < AClients % size_t(ANombre) ? 1 : 0);
            const int rythme = AParSeconde / ANombre + (i < AParSeconde % ANombre ? 1 : 0);
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(),
                     {QStringLiteral("--pilote=%1,%2,%3,%4,%5,%6")
                          .arg(APort)
                          .arg(part)
                          .arg(rythme)
                          .arg(ASecondes)
                          .arg(29 + i)
                          .arg(ALot)});
            FProcessus.push_back(std::move(p));
        }
    }

    // Every driver's next line starting with APrefixe (its other words), or
    // an empty list for a driver that failed or ended.
    std::vector<QList<QByteArray>> Attendre(const QByteArray& APrefixe, int AMs)
    {
        std::vector<QList<QByteArray>> r(FProcessus.size());
        std::vector<bool> fait(FProcessus.size(), false);
        ::Attendre(
            [&] {
                bool tous = true;
                for (size_t i = 0; i < FProcessus.size(); ++i) {
                    QProcess& p = *FProcessus[i];
                    while (!fait[i] && p.canReadLine()) {
                        const QList<QByteArray> mots = p.readLine().trimmed().split(' ');
                        if (mots.value(0) == "ECHEC") {
                            fait[i] = true;
                            std::fprintf(stderr, "driver %zu: %s\n", i, mots.join(' ').constData());
                        } else if (mots.value(0) == APrefixe) {
                            fait[i] = true;
                            r[i] = mots.mid(1);
                        }
                    }
                    if (!fait[i] && p.state() == QProcess::NotRunning)
                        fait[i] = true;
                    tous = tous && fait[i];
                }
                return tous;
            },
            AMs);
        return r;
    }

    void Ecrire(const QByteArray& ALigne)
    {
        for (auto& p : FProcessus)
            p->write(ALigne);
    }

private:
    std::vector<std::unique_ptr<QProcess>> FProcessus;
};

// Many clients logged in through one relay, driven from Arg(2) processes of
// their own, each sending an order now and then (Arg(1) orders per second in
// all, for 10 s), while a probe client here, alone in this process, times
// small synchronous orders: its longest round trip bounds the relay's longest
// event-loop stall from above. Every order must be answered and every client
// still connected at the end.
void BM_ClientsNombreux(benchmark::State& AState)
{
    const auto nombre = size_t(AState.range(0));
    const int parSeconde = int(AState.range(1));
    const int pilotes = int(AState.range(2));
    constexpr int Secondes = 10;
    TClient* sonde = ClientDe(RouteRelais);
    if (!sonde) {
        AState.SkipWithError("client not logged in");
        return;
    }
    for (auto _ : AState) {
        TPilotes p;
        QElapsedTimer t;
        t.start();
        // Batches small enough that all drivers together never overflow the
        // relay's accept queue.
        p.Demarrer(pilotes, banc->Port(RouteRelais), nombre, parSeconde, Secondes, std::max<size_t>(1, 100 / size_t(pilotes)));
        size_t connectesAuDebut = 0;
        for (const auto& l : p.Attendre("CONNECTES", 3600 * 1000))
            connectesAuDebut += l.isEmpty() ? 0 : l[0].toULongLong();
        AState.counters["connect_login_s"] = double(t.elapsed()) / 1000.0;
        AState.counters["rss_relay_MiB"] = double(MemoireResidente(banc->PidRelais())) / 1024.0;
        if (connectesAuDebut != nombre) {
            AState.SkipWithError("a client was refused or not answered");
            return;
        }

        p.Ecrire("GO\n");
        std::vector<double> sondes;
        t.restart();
        while (t.elapsed() < Secondes * 1000) {
            const auto debut = std::chrono::steady_clock::now();
            if (!Synchrone(sonde, Texte(64))) {
                AState.SkipWithError("probe order failed");
                return;
            }
            sondes.push_back(
                std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - debut).count());
        }
        int64_t envoyes = 0, enAttente = 0, connectes = 0;
        bool tousRapportes = true;
        for (const auto& l : p.Attendre("RESULTAT", 120 * 1000)) {
            tousRapportes = tousRapportes && l.size() == 3;
            envoyes += l.value(0).toLongLong();
            enAttente += l.value(1).toLongLong();
            connectes += l.value(2).toLongLong();
        }
        AState.counters["rss_relay_end_MiB"] = double(MemoireResidente(banc->PidRelais())) / 1024.0;
        p.Ecrire("FIN\n");
        std::sort(sondes.begin(), sondes.end());
        AState.counters["clients"] = double(nombre);
        AState.counters["drivers"] = pilotes;
        AState.counters["still_connected"] = double(connectes);
        AState.counters["orders_sent"] = double(envoyes);
        AState.counters["orders_unanswered"] = double(enAttente);
        AState.counters["probe_orders"] = double(sondes.size());
        AState.counters["probe_p50_us"] = sondes[sondes.size() / 2];
        AState.counters["probe_p99_us"] = sondes[sondes.size() * 99 / 100];
        AState.counters["probe_max_us"] = sondes.back();
        if (!tousRapportes || enAttente != 0 || connectes != int64_t(nombre))
            AState.SkipWithError("orders or clients lost");
    }
}
BENCHMARK(BM_ClientsNombreux)
    ->ArgNames({"clients", "orders_per_s", "drivers"})
    ->Args({10000, 1000, 4})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The soak run (not part of the default run: bench_relais --soak=SECONDS):
// 500 clients through the relay; each keeps one order in flight while the
// loop sends a checked synchronous order from each client in turn, half of
// them asking for an error answer, so an answer routed to the wrong order
// shows. The relay's resident memory is sampled every 10 s.
void Endurance(benchmark::State& AState, int ASecondes)
{
    constexpr size_t Nombre = 500;
    if (!ClientDe(RouteRelais)) {
        AState.SkipWithError("client not logged in");
        return;
    }
    for (auto _ : AState) {
        std::vector<std::unique_ptr<TClient>> clients;
        if (!ConnecterEnLots(clients, Nombre, banc->Port(RouteRelais))) {
            AState.SkipWithError("a client was refused or not answered");
            return;
        }
        const QString texte = Texte(300);
        std::vector<OrdrePossede> enVol;
        int64_t asynchrones = 0, synchrones = 0, fausses = 0, echecs = 0;
        std::vector<long> rss;
        QElapsedTimer t, echantillon;
        t.start();
        echantillon.start();
        size_t suivant = 0;
        while (t.elapsed() < int64_t(ASecondes) * 1000) {
            for (const auto& c : clients)
                if (c->Role->Echange().NombreOrdresEnAttente() == 0) {
                    enVol.push_back(Ordre(c.get(), texte));
                    IPtr<IResultat> r;
                    enVol.back()->Executer(TComportementAsynchrone::Comportement(), 0, r);
                    ++asynchrones;
                }
            if (enVol.size() > 4 * Nombre)
                enVol.erase(enVol.begin(), enVol.begin() + std::ptrdiff_t(enVol.size() - Nombre));
            TClient* c = clients[suivant++ % Nombre].get();
            const bool erreur = synchrones % 2 == 1;
            OrdrePossede o = Ordre(c, erreur ? QStringLiteral("erreur") : texte);
            IPtr<IResultat> r;
            o->Executer(nullptr, 0, r);
            ++synchrones;
            if (!r)
                ++echecs;
            else if (r->EstErreur() != erreur)
                ++fausses;
            if (echantillon.elapsed() >= 10000) {
                echantillon.restart();
                rss.push_back(MemoireResidente(banc->PidRelais()));
            }
        }
        const bool vides = Attendre([&] {
            for (const auto& c : clients)
                if (c->Role->Echange().NombreOrdresEnAttente() != 0)
                    return false;
            return true;
        });
        int connectes = 0;
        for (const auto& c : clients)
            connectes += c->Role->GetTcpActif() ? 1 : 0;
        AState.counters["seconds"] = ASecondes;
        AState.counters["async_orders"] = double(asynchrones);
        AState.counters["sync_orders"] = double(synchrones);
        AState.counters["mismatched"] = double(fausses);
        AState.counters["unanswered"] = double(echecs) + (vides ? 0 : 1);
        AState.counters["still_connected"] = connectes;
        if (rss.size() >= 2) {
            // Warm-up: the first sample; flat means the last one stays close.
            AState.counters["rss_after_warmup_KiB"] = double(rss[0]);
            AState.counters["rss_last_KiB"] = double(rss.back());
            AState.counters["rss_max_KiB"] = double(*std::max_element(rss.begin(), rss.end()));
        }
        enVol.clear();
        clients.clear();
    }
}

// The forwarder (bench_relais --transfert=PORT): each client's bytes go
// unread to a connection of its own to PORT on loopback and back, on one
// thread with epoll and plain reads and sends. It says "ECOUTE TCP <port>"
// and ends when its input closes. What it adds to a round trip is what one
// more hop costs on this machine before any work on the messages.
class TTransfert {
public:
    int Executer(uint16_t APortCible)
    {
        FEpoll = ::epoll_create1(EPOLL_CLOEXEC);
        const int ecoute = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a = Adresse(0);
        socklen_t l = sizeof a;
        if (FEpoll < 0 || ecoute < 0 || ::bind(ecoute, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0
            || ::listen(ecoute, 512) != 0 || ::getsockname(ecoute, reinterpret_cast<sockaddr*>(&a), &l) != 0)
            return 1;
        std::printf("ECOUTE TCP %u\n", unsigned(ntohs(a.sin_port)));
        std::fflush(stdout);
        Surveiller(ecoute, EPOLLIN, EPOLL_CTL_ADD);
        Surveiller(STDIN_FILENO, EPOLLIN, EPOLL_CTL_ADD);
        epoll_event evts[64];
        for (;;) {
            const int n = ::epoll_wait(FEpoll, evts, 64, -1);
            for (int i = 0; i < n; ++i) {
                const int fd = evts[i].data.fd;
                if (fd == STDIN_FILENO) {
                    char c[64];
                    if (::read(STDIN_FILENO, c, sizeof c) <= 0)
                        return 0;
                } else if (fd == ecoute) {
                    Accepter(ecoute, APortCible);
                } else if (FBouts.count(fd) != 0) {
                    if (evts[i].events & EPOLLOUT)
                        Vider(fd);
                    if (FBouts.count(fd) != 0 && (evts[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)))
                        Lire(fd);
                }
            }
        }
    }

private:
    // One end of a forwarded pair; Attente holds what its socket did not take yet.
    struct TBout {
        int Autre = -1;
        std::string Attente;
    };

    static sockaddr_in Adresse(uint16_t APort)
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(APort);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    }

    void Surveiller(int AFd, uint32_t AEvenements, int AOperation)
    {
        epoll_event e{};
        e.events = AEvenements;
        e.data.fd = AFd;
        ::epoll_ctl(FEpoll, AOperation, AFd, &e);
    }

    void Accepter(int AEcoute, uint16_t APortCible)
    {
        for (;;) {
            const int c = ::accept4(AEcoute, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (c < 0)
                return;
            const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            const sockaddr_in a = Adresse(APortCible);
            if (s < 0 || ::connect(s, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) {
                ::close(c);
                if (s >= 0)
                    ::close(s);
                continue;
            }
            const int un = 1;
            for (int fd : {c, s}) {
                ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
                ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
                Surveiller(fd, EPOLLIN, EPOLL_CTL_ADD);
            }
            FBouts[c].Autre = s;
            FBouts[s].Autre = c;
        }
    }

    void Lire(int AFd)
    {
        char tampon[65536];
        for (;;) {
            const ssize_t n = ::read(AFd, tampon, sizeof tampon);
            if (n > 0) {
                Envoyer(FBouts[AFd].Autre, tampon, size_t(n));
                if (size_t(n) < sizeof tampon)
                    return;
            } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                return;
            } else {
                Fermer(AFd);
                return;
            }
        }
    }

    void Envoyer(int AFd, const char* ADonnees, size_t ATaille)
    {
        TBout& b = FBouts[AFd];
        if (b.Attente.empty()) {
            const ssize_t n = ::send(AFd, ADonnees, ATaille, MSG_NOSIGNAL);
            const size_t envoye = n > 0 ? size_t(n) : 0;
            if (envoye == ATaille)
                return;
            b.Attente.assign(ADonnees + envoye, ATaille - envoye);
            Surveiller(AFd, EPOLLIN | EPOLLOUT, EPOLL_CTL_MOD);
            return;
        }
        b.Attente.append(ADonnees, ATaille);
    }

    void Vider(int AFd)
    {
        TBout& b = FBouts[AFd];
        const ssize_t n = ::send(AFd, b.Attente.data(), b.Attente.size(), MSG_NOSIGNAL);
        if (n > 0)
            b.Attente.erase(0, size_t(n));
        if (b.Attente.empty())
            Surveiller(AFd, EPOLLIN, EPOLL_CTL_MOD);
    }

    void Fermer(int AFd)
    {
        const int autre = FBouts[AFd].Autre;
        for (int fd : {AFd, autre}) {
            ::close(fd);
            FBouts.erase(fd);
        }
    }

    int FEpoll = -1;
    std::map<int, TBout> FBouts;
};

// Room for the idle clients, here and in the relay, which inherits the limit.
void LeverLimiteFichiers()
{
    rlimit l{};
    if (::getrlimit(RLIMIT_NOFILE, &l) == 0 && l.rlim_cur < l.rlim_max) {
        l.rlim_cur = l.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &l);
    }
}

// "0,1" or "0-3,6"; null when it names no CPU or is not such a list.
std::optional<cpu_set_t> ListeCpus(const char* AListe)
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    for (const QByteArray& morceau : QByteArray(AListe).split(',')) {
        const QList<QByteArray> bornes = morceau.split('-');
        bool ok1 = false;
        bool ok2 = false;
        const int debut = bornes.value(0).toInt(&ok1);
        const int fin = bornes.size() == 2 ? bornes[1].toInt(&ok2) : (ok2 = true, debut);
        if (!ok1 || !ok2 || bornes.size() > 2 || debut < 0 || fin < debut || fin >= CPU_SETSIZE)
            return std::nullopt;
        for (int c = debut; c <= fin; ++c)
            CPU_SET(c, &cpus);
    }
    if (CPU_COUNT(&cpus) == 0)
        return std::nullopt;
    return cpus;
}

} // namespace

int main(int argc, char** argv)
{
    LeverLimiteFichiers();
    QCoreApplication app(argc, argv);
    RegisterCoreTypes();
    DeclarerOrdresEssai();
    // A driver of BM_ClientsNombreux, started by this program.
    if (argc == 2 && std::strncmp(argv[1], "--pilote=", 9) == 0)
        return TPilote().Executer(argv[1] + 9);
    if (argc == 2 && std::strncmp(argv[1], "--transfert=", 12) == 0)
        return TTransfert().Executer(uint16_t(std::atoi(argv[1] + 12)));
    // --soak=SECONDS adds the soak run (pick it with --benchmark_filter=Endurance).
    int endurance = 0;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--soak=", 7) == 0) {
            endurance = std::atoi(argv[i] + 7);
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    // --relay-cpus=LIST (0,1 or 0-3,6): the relays' affinity mask.
    std::optional<cpu_set_t> cpusRelais;
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--relay-cpus=", 13) == 0) {
            cpusRelais = ListeCpus(argv[i] + 13);
            if (!cpusRelais) {
                std::fprintf(stderr, "--relay-cpus: a list such as 0,1 or 0-3,6\n");
                return 2;
            }
            for (int j = i; j + 1 < argc; ++j)
                argv[j] = argv[j + 1];
            --argc;
            break;
        }
    if (endurance > 0)
        benchmark::RegisterBenchmark("BM_Endurance", Endurance, endurance)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    int code = 0;
    {
        TBanc b;
        b.CpusRelais = cpusRelais;
        banc = &b;
        if (!b.Demarrer()) {
            std::fprintf(stderr, "the peer or the relay did not start\n");
            code = 1;
        } else {
            benchmark::RunSpecifiedBenchmarks();
        }
        clients.clear();
        groupes.clear();
        banc = nullptr;
    }
    benchmark::Shutdown();
    return code;
}
