// The HTTP client's memory against a server that sends without end: the
// peak resident memory (VmHWM) of the process while one request runs to its
// size cap, beside the resident memory before it. The server (the HTTP tests'
// own, in an endless mode) runs in a process of its own, this program
// started again with --serveur=..., so only the client is measured. With
// --lent=MB,MB_PER_S, also a slow but moving download of that size over
// https, which must complete.

#include "app/http/ClientHttp.h"
#include "bench/BancCommun.h"
#include "tests/app/ServeurHttpTest.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <cstdio>
#include <cstring>
#include <iostream>

#include <malloc.h>
#include <sys/prctl.h>

#include <csignal>

using namespace sorv;
using namespace sorv::test;

namespace {

constexpr int64_t MiB = 1 << 20;

// The endless bodies: close-delimited, in 64 KiB chunks, in one chunk
// announced beyond any cap.
const std::pair<QByteArray, TFormeSansFin> Formes[] = {{"/sans-longueur", TFormeSansFin::SansLongueur},
                                                        {"/morceaux", TFormeSansFin::Morceaux},
                                                        {"/un-morceau", TFormeSansFin::UnMorceau}};

// The server process: its port on the first line, then its certificate.
int Serveur(const QString& AArguments)
{
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    const QStringList a = AArguments.split(u',');
    const bool chiffre = a.value(0) == QStringLiteral("https");
    const auto [certificat, cle] = CertificatAutoSigne();
    auto serveur = chiffre ? std::make_unique<TServeurHttpTest>(certificat, cle) : std::make_unique<TServeurHttpTest>();
    for (const auto& [chemin, forme] : Formes)
        serveur->Repondre(chemin, SansFin(forme));
    serveur->Repondre("/petit", Reponse(200, "OK", "a"));
    if (a.size() == 3) {
        // A tick every 100 ms.
        TReponseHttpTest lent = Reponse(200, "OK", QByteArray(a[1].toLongLong() * MiB, 'x'));
        lent.Goutte = a[2].toDouble() * MiB / 10;
        lent.IntervalleMs = 100;
        serveur->Repondre("/lent", lent);
    }
    std::printf("%u\n%s", unsigned(serveur->Port()), chiffre ? certificat.toPem().constData() : "");
    std::fflush(stdout);
    return QCoreApplication::exec();
}

struct TServeurDistant {
    QProcess Processus;
    uint16_t Port = 0;

    explicit TServeurDistant(const QString& AArguments)
    {
        Processus.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--serveur=") + AArguments});
        QByteArray sortie;
        const bool chiffre = AArguments.startsWith(QStringLiteral("https"));
        while (Processus.waitForReadyRead(20000)) {
            sortie += Processus.readAllStandardOutput();
            if (sortie.contains('\n') && (!chiffre || sortie.contains("END CERTIFICATE")))
                break;
        }
        Port = uint16_t(sortie.left(sortie.indexOf('\n')).toUInt());
        if (chiffre)
            TSingletonSessionWinHttp::DefinirAutoritesSupplementaires(
                QSslCertificate::fromData(sortie.mid(sortie.indexOf('\n') + 1)));
    }
    ~TServeurDistant()
    {
        TSingletonSessionWinHttp::DefinirAutoritesSupplementaires({});
        Processus.kill();
        Processus.waitForFinished();
    }
};

long MemoirePropre(const char* AChamp)
{
    return bancs::MemoireProcessus(QCoreApplication::applicationPid(), AChamp);
}

// The peak from now on: what the allocator kept of earlier requests goes
// back first, so that the peak is this request's.
long RemettrePic()
{
    malloc_trim(0);
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    return MemoirePropre("VmRSS");
}

uint32_t Requete(uint16_t APort, const QString& AChemin, bool AHttps, int64_t APlafond, int32_t ADelai,
                 int64_t* ATaille = nullptr)
{
    TClientHttp client(QStringLiteral("127.0.0.1"), APort);
    TRequeteHttp requete(client, QStringLiteral("GET"), AChemin, AHttps);
    requete.TailleMaximale = APlafond;
    requete.DelaiMaximum = ADelai;
    requete.DelaiInactivite = 30000;
    try {
        requete.Executer({}, {});
    } catch (const EExceptionWinhttp& e) {
        return e.Code();
    }
    if (ATaille)
        *ATaille = requete.Reponse().size();
    return 0;
}

void CorpsSansFin(benchmark::State& AEtat, bool AHttps, const QByteArray& AChemin, int64_t APlafondMio)
{
    TServeurDistant serveur(AHttps ? QStringLiteral("https") : QStringLiteral("http"));
    if (serveur.Port == 0) {
        AEtat.SkipWithError("the server did not start");
        return;
    }
    // What the first request sets up once (the session, the authorities
    // read) is not the answer's.
    if (Requete(serveur.Port, QStringLiteral("/petit"), AHttps, MiB, 20000) != 0) {
        AEtat.SkipWithError("the first request failed");
        return;
    }
    long avant = 0;
    long pic = 0;
    for (auto _ : AEtat) {
        avant = RemettrePic();
        const uint32_t code = Requete(serveur.Port, QString::fromLatin1(AChemin), AHttps, APlafondMio * MiB, 600000);
        pic = MemoirePropre("VmHWM");
        if (code != ERROR_WINHTTP_RESPONSE_DRAIN_OVERFLOW) {
            AEtat.SkipWithError(("the request ended with " + std::to_string(code)).c_str());
            return;
        }
    }
    AEtat.counters["cap_MiB"] = double(APlafondMio);
    AEtat.counters["rss_before_MiB"] = double(avant) / 1024;
    AEtat.counters["peak_rss_MiB"] = double(pic) / 1024;
    AEtat.counters["held_MiB"] = double(pic - avant) / 1024;
}

void TelechargementLent(benchmark::State& AEtat, int64_t AMio, double ADebit)
{
    TServeurDistant serveur(QStringLiteral("https,%1,%2").arg(AMio).arg(ADebit));
    long avant = 0;
    long pic = 0;
    for (auto _ : AEtat) {
        avant = RemettrePic();
        int64_t taille = 0;
        // As the installer's download: its cap, and its overall limit at 128 KiB/s.
        const uint32_t code =
            Requete(serveur.Port, QStringLiteral("/lent"), true, 512 * MiB, int32_t(512 * MiB * 1000 / (128 * 1024)), &taille);
        pic = MemoirePropre("VmHWM");
        if (code != 0 || taille != AMio * MiB) {
            AEtat.SkipWithError(("the download ended with " + std::to_string(code) + " after " +
                                 std::to_string(taille) + " bytes").c_str());
            return;
        }
    }
    AEtat.counters["rss_before_MiB"] = double(avant) / 1024;
    AEtat.counters["peak_rss_MiB"] = double(pic) / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 2 && std::strncmp(argv[1], "--serveur=", 10) == 0)
        return Serveur(QString::fromLatin1(argv[1] + 10));
    std::vector<char*> args;
    int64_t lentMio = 0;
    double lentDebit = 0;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--lent=", 7) == 0) {
            const QStringList v = QString::fromLatin1(argv[i] + 7).split(u',');
            lentMio = v.value(0).toLongLong();
            lentDebit = v.value(1).toDouble();
        } else {
            args.push_back(argv[i]);
        }
    }
    for (const int64_t plafond : {64, 512})
        for (const bool chiffre : {false, true})
            for (const auto& forme : Formes)
                benchmark::RegisterBenchmark(("BM_CorpsSansFin/https:" + std::to_string(chiffre) + "/body:" +
                                              forme.first.mid(1).toStdString() + "/cap_MiB:" + std::to_string(plafond))
                                                 .c_str(),
                                             CorpsSansFin, chiffre, forme.first, plafond)
                    ->Iterations(1)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
    if (lentMio > 0 && lentDebit > 0)
        benchmark::RegisterBenchmark(("BM_TelechargementLent/MiB:" + std::to_string(lentMio)).c_str(),
                                     TelechargementLent, lentMio, lentDebit)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    int n = int(args.size());
    benchmark::Initialize(&n, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
