// The relay program under hostile clients: for each attack, a main-server
// test peer and a relay of their own (default settings at level 3), a
// well-behaved client that logs in and has one order in flight every 2 s,
// and the attack, driven from processes of their own (this program started
// again with --attaquant=...), each hostile connection from its own
// 127.x.y.z address so that no per-address limit applies (the logged-in
// ones too, through this program's connect()). Each benchmark gives the
// relay's peak resident memory (or its growth), per hostile connection,
// beside the target it must meet; a flood's target is service, not memory
// alone: the good client answered at its pace (at least 90 % of its orders,
// the worst round trip within 5 s), the peak at most 512 MiB, the link to
// the main server never made again. The later legs judge everyone who
// behaves, newcomers too: at least 95 % answered within 10 s, the worst
// within 5 s.
//
// Run from a Release build: build/release/bench/bench_attaques; the sizes
// and durations are settable (bench/README.md), e.g. a quick run:
// --bombs=10,2 --bomb-one=8 --partial=100,4,10 --trickle=50,10 --flood=2,10
// --idle=2000 --grace-ms=10000 --flood-many=50,10 --large-answers=4,10
// --flood-short=20,10 --unfinished=30,1048000,10 --idle-flood=200,4,10
// --relinked-large-answers=4,10 --flood-slow-server=50,10,1,4194304
// --large-answers-many=20,10 --slow-readers=4,20,16 --unanswered=3
// --staggered=10,500,1024 --partial-prelogin=1000,8192,61440,10,2
// --legs=3,1000,4096,8 --legs-readers=2 --leg-flood=20,8,524288.
// SORV_BANC_RELAIS names another
// build's relay program to measure.
#include "bench/BancCommun.h"
#include "bench/BancRelais.h"
#include "tests/net/orders/OrdresEssai.h"
#include "tests/support/ConnexionsEnCours.h"

#include "core/object/Serialisation.h"
#include "net/transport/CommunicationTcpClient.h"
#include "net/wire/OrdresReseau.h"
#include "net/wire/TrameReseau.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtEndian>

#include <benchmark/benchmark.h>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace sorv;
using namespace sorv::essai;
using sorv::bancs::Attendre;
using sorv::bancs::MemoireProcessus;
using sorv::bancs::TClient;
using sorv::essai::ReleverConnexions;

namespace {

// The attacks' sizes and durations (command line, bench/README.md).
struct TReglages {
    int BombesConnexions = 40;
    int BombesTrames = 4;
    int BombeSeuleTrames = 32;
    int IncompletesConnexions = 1000;
    int IncompletesMio = 4;
    int IncompletesSecondes = 120;
    int GoutteConnexions = 500;
    int GoutteSecondes = 60;
    int InondationClients = 2;
    int InondationSecondes = 30;
    // 1: each order asks for its answer; 0: for none.
    int InondationReponses = 1;
    int LogueesClients = 3;
    int LogueesMio = 150;
    int LogueesSecondes = 20;
    int ArretClients = 10;
    int ArretSecondes = 40;
    int ArretTotalSecondes = 70;
    int ArretMoParS = 2;
    int Inactives = 20000;
    // The floods at scale: many non-readers (--flood-many), small orders
    // with large answers (--large-answers, the answer in KiB), a short one
    // (--flood-short), logged-in clients each holding most of a frame just
    // under the admission threshold (--unfinished, bytes each), idle
    // logged-in clients beside flooders (--idle-flood).
    int NombreusesClients = 500;
    int NombreusesSecondes = 60;
    int NombreusesReponses = 1;
    int GrandesClients = 20;
    int GrandesSecondes = 45;
    int GrandesKio = 1024;
    int CourteClients = 80;
    int CourteSecondes = 20;
    int CourteReponses = 1;
    int SousMioClients = 300;
    int SousMioOctets = 1048000;
    int SousMioSecondes = 30;
    int InactifsLogues = 2000;
    int InactifsInondeurs = 20;
    int InactifsSecondes = 60;
    // The floods beside a link made again (--relinked-large-answers), a
    // main server reading more slowly than the flood (--flood-slow-server,
    // its rate in bytes a second), many clients with large answers
    // (--large-answers-many), slow clients beside non-readers that spend a
    // small budget (--slow-readers, the budget in MiB).
    int RelienClients = 20;
    int RelienSecondes = 45;
    int RelienKio = 1024;
    int LentServeurClients = 500;
    int LentServeurSecondes = 60;
    int LentServeurReponses = 1;
    int LentServeurDebit = 4 * 1024 * 1024;
    int GrandesNombreusesClients = 200;
    int GrandesNombreusesSecondes = 45;
    int GrandesNombreusesKio = 1024;
    int LecteursInondeurs = 10;
    int LecteursSecondes = 60;
    int LecteursBudgetMio = 16;
    // The slow readers' rates in KiB/s (--slow-reader-rates).
    int LecteursDebitsKio[3] = {32, 64, 256};
    // Everyone who behaves judged: orders the main server never answers,
    // each from a client that then leaves (--unanswered, rounds);
    // non-readers arriving one at a time (--staggered, the arrivals' span
    // and interval; --large-answers-staggered with large answers);
    // connections holding part of a frame before login beside a few
    // non-readers (--partial-prelogin, the bytes sent and announced).
    int MuetsTours = 10;
    int EchelonnesSecondes = 40;
    int EchelonnesIntervalleMs = 500;
    int EchelonnesKio = 1024;
    // The legs beside a newcomer every 2 s (BM_Jambes): large answers
    // never read, from clients arriving one at a time (--legs, the
    // answers' size), read by clients that download (--legs-readers), made
    // by the main server one at a time (--legs-make, its rate); a flood of
    // non-readers beside a main server reading slower than they send
    // (--leg-flood).
    int JambesClients = 12;
    int JambesIntervalleMs = 2000;
    int JambesKio = 32768;
    int JambesSecondes = 40;
    int JambesLecteurs = 4;
    int JambesFabrication = 8 * 1024 * 1024;
    int JambeInondationClients = 500;
    int JambeInondationSecondes = 60;
    int JambeInondationDebit = 512 * 1024;
    int EntameesConnexions = 15000;
    int EntameesOctets = 8192;
    int EntameesAnnonce = 61440;
    int EntameesSecondes = 60;
    int EntameesInondeurs = 2;
    // The relay's time for a client to log in; negative: its default.
    int DelaiLoginMs = -1;
    // Above this the relay is stopped: the attack's figure is then "more
    // than" it, and the shared machine keeps its memory.
    long PlafondRssMio = 2048;
};
TReglages reglages;

constexpr long Mio = 1024 * 1024;
constexpr int DelaiLoginDefautMs = 120000;
// A hostile process holds at most this many connections (its own limit of
// descriptors).
constexpr int ConnexionsParAttaquant = 9000;
// Logged-in clients log in one after the other: at most this many per
// process, so that their logins go in parallel.
constexpr int LoguesParAttaquant = 250;
// The good client's pace: one order every 2 s; served when at least 90 %
// of its orders are answered, each within 5 s.
constexpr int PasGentilMs = 2000;
constexpr double PartServieMin = 0.9;
constexpr int AllerRetourMaxMs = 5000;
// The legs that judge everyone who behaves (the good client and
// newcomers): at least 95 % answered within 10 s, the worst within 5 s.
constexpr double PartAccueilMin = 0.95;
constexpr int ReponseAccueilMs = 10000;
// Beside the staggered non-readers, newcomers come this many together,
// every 6 s.
constexpr int VagueNouveauxMs = 6000;
constexpr int NouveauxParVague = 3;
// The order the main server never answers.
constexpr int64_t TailleOrdreMuet = 4 * Mio;

// ---------------------------------------------------------------- attackers

// The k-th hostile address, 127.0.0.2 on (127.0.0.1 is the good client's).
in_addr_t AdresseHostile(int AIndex)
{
    const uint32_t k = uint32_t(AIndex) + 2;
    return htonl(0x7F000000u | (k & 0xFFFFFFu));
}

// The source address the next connect() of this process binds to (0:
// none): the logged-in clients, whose sockets the transport makes, get a
// hostile address of their own as the raw sockets do, through the connect()
// below, which stands before the C library's for Qt's sockets.
in_addr_t SourceSuivante = 0;

} // namespace

extern "C" int connect(int AFd, const sockaddr* AAdresse, socklen_t ALongueur)
{
    using TConnect = int (*)(int, const sockaddr*, socklen_t);
    static const auto suivant = reinterpret_cast<TConnect>(::dlsym(RTLD_NEXT, "connect"));
    if (SourceSuivante != 0 && AAdresse != nullptr && AAdresse->sa_family == AF_INET) {
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = SourceSuivante;
        SourceSuivante = 0;
        ::bind(AFd, reinterpret_cast<const sockaddr*>(&source), sizeof source);
    }
    return suivant(AFd, AAdresse, ALongueur);
}

namespace {

void Dire(const QByteArray& ALigne)
{
    std::fprintf(stdout, "%s\n", ALigne.constData());
    std::fflush(stdout);
}

// True once the parent closed our input (or said anything): time to end.
bool FinDemandee()
{
    pollfd p{STDIN_FILENO, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0;
}

// Waits for the parent's line that starts the attack; false when our input
// ended first.
bool AttendreDepart()
{
    for (char c = 0;;) {
        const ssize_t n = ::read(STDIN_FILENO, &c, 1);
        if (n == 1 && c == '\n')
            return true;
        if (n == 0 || (n < 0 && errno != EINTR))
            return false;
    }
}

void AttendreFin()
{
    pollfd p{STDIN_FILENO, POLLIN, 0};
    while (::poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

// Connects ANombre non-blocking sockets from the hostile addresses starting
// at APremier, a few hundred in progress at a time; those not connected
// within ADelaiMs are kept (the relay may take them later). TCP_NODELAY so
// that each write leaves as a segment of its own.
std::vector<int> ConnecterHostiles(uint16_t APort, int ANombre, int APremier, int ADelaiMs, int& AConnectes)
{
    std::vector<int> fds;
    std::vector<pollfd> enCours;
    AConnectes = 0;
    QElapsedTimer t;
    t.start();
    int suivant = 0;
    sockaddr_in relais{};
    relais.sin_family = AF_INET;
    relais.sin_port = htons(APort);
    relais.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    while ((suivant < ANombre || !enCours.empty()) && t.elapsed() < ADelaiMs) {
        while (suivant < ANombre && enCours.size() < 256) {
            const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (fd < 0) {
                std::fprintf(stderr, "attacker: socket: %s\n", std::strerror(errno));
                suivant = ANombre;
                break;
            }
            const int un = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &un, sizeof un);
            sockaddr_in source{};
            source.sin_family = AF_INET;
            source.sin_addr.s_addr = AdresseHostile(APremier + suivant);
            ++suivant;
            fds.push_back(fd);
            if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0
                || (::connect(fd, reinterpret_cast<sockaddr*>(&relais), sizeof relais) != 0 && errno != EINPROGRESS))
                continue;
            enCours.push_back({fd, POLLOUT, 0});
        }
        AConnectes += ReleverConnexions(enCours, 10);
    }
    return fds;
}

// The bytes of a frame that announces a body (the largest by default) and
// never ends: a zlib stream of stored blocks (each byte inflates to one),
// whatever the relay looks at before the frame is complete.
class TFluxTrame {
public:
    explicit TFluxTrame(int64_t AAnnonce = TailleMaxTrame) : FAnnonce(AAnnonce) {}
    char Suivant()
    {
        const int64_t p = FPosition++;
        if (p < TailleEnteteTrame) {
            if (p == 0)
                return char(VersionProtocoleTrame);
            if (p == 1)
                return char(FormatTrameCompresse);
            return char(uint32_t(FAnnonce) >> (8 * (p - 2)));
        }
        const int64_t q = p - TailleEnteteTrame;
        if (q < 2)
            return q == 0 ? char(0x78) : char(0x01);
        // Not the last block, stored; LEN and NLEN of 65,535 bytes.
        static const char Bloc[] = {0x00, char(0xFF), char(0xFF), 0x00, 0x00};
        const int64_t i = (q - 2) % (int64_t(sizeof Bloc) + 65535);
        return i < int64_t(sizeof Bloc) ? Bloc[i] : 'x';
    }
    QByteArray Suivants(int64_t ANombre)
    {
        QByteArray r(ANombre, Qt::Uninitialized);
        for (qsizetype i = 0; i < r.size(); ++i)
            r[i] = Suivant();
        return r;
    }
    void Avancer(int64_t ANombre) { FPosition += ANombre; }

private:
    int64_t FAnnonce;
    int64_t FPosition = 0;
};

// Waits up to AMs for one of the connections still open to take more;
// false when none is open.
bool AttendreEcriture(const std::vector<int>& AFds, const std::vector<bool>& AOuverts, int AMs)
{
    std::vector<pollfd> p;
    for (size_t i = 0; i < AFds.size(); ++i)
        if (AOuverts[i])
            p.push_back({AFds[i], POLLOUT, 0});
    if (p.empty())
        return false;
    ::poll(p.data(), nfds_t(p.size()), AMs);
    return true;
}

// Writes what it can of AOctets from AEnvoye on; false when the connection
// is gone.
bool Ecrire(int AFd, const QByteArray& AOctets, qsizetype& AEnvoye)
{
    while (AEnvoye < AOctets.size()) {
        const ssize_t n = ::send(AFd, AOctets.constData() + AEnvoye, size_t(AOctets.size() - AEnvoye), MSG_NOSIGNAL);
        if (n > 0) {
            AEnvoye += n;
            continue;
        }
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
    }
    return true;
}

// A carried order whose text is ATaille zero bytes, inflating to that much:
// its compressed frame for any connection ident, built from one deflate of
// the zeros (a stream of its own after the header's, which references
// nothing before it) and the header's own few bytes.
class TBombe {
public:
    explicit TBombe(int64_t ATaille) : FTaille(ATaille)
    {
        const QByteArray zeros(64 * 1024, '\0');
        z_stream z{};
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        QByteArray sortie(64 * 1024, Qt::Uninitialized);
        FAdlerZeros = adler32(0L, Z_NULL, 0);
        for (int64_t reste = ATaille; reste > 0 || z.avail_in > 0;) {
            const auto morceau = uInt(std::min<int64_t>(reste, zeros.size()));
            z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.constData()));
            z.avail_in = morceau;
            FAdlerZeros = adler32(FAdlerZeros, z.next_in, morceau);
            reste -= morceau;
            int r = Z_OK;
            do {
                z.next_out = reinterpret_cast<Bytef*>(sortie.data());
                z.avail_out = uInt(sortie.size());
                r = deflate(&z, reste > 0 ? Z_NO_FLUSH : Z_FINISH);
                FZeros.append(sortie.constData(), sortie.size() - qsizetype(z.avail_out));
            } while (z.avail_out == 0 || (reste == 0 && r != Z_STREAM_END));
            if (reste == 0)
                break;
        }
        deflateEnd(&z);
    }

    QByteArray Trame(int32_t AIdent) const
    {
        const TypeInfosEchange infos{AIdent, TypeGenreEchange::GE_Unique};
        TypeEnteteEnvoiOrdreReseau e;
        e.InfosEchange = infos;
        e.NomOrdre = TypeChaineCourte128(QStringLiteral("TOrdreEssai"));
        e.Taille = uint32_t(FTaille);
        const QByteArray entete(reinterpret_cast<const char*>(&e), sizeof e);
        // The message's header and the order's: all that is not zero.
        QByteArray tete = TCodecTrame::ConstruireMessage(0, CM_ENVOYER_OrdreReseau, infos, entete.constData(),
                                                         entete.size());
        const uint32_t n = uint32_t(entete.size() + FTaille);
        qToLittleEndian<uint32_t>(n, tete.data() + TailleEnteteMessage - 4);
        z_stream z{};
        deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
        QByteArray corps("\x78\xDA", 2);
        QByteArray sortie(1024, Qt::Uninitialized);
        z.next_in = reinterpret_cast<Bytef*>(tete.data());
        z.avail_in = uInt(tete.size());
        z.next_out = reinterpret_cast<Bytef*>(sortie.data());
        z.avail_out = uInt(sortie.size());
        deflate(&z, Z_FULL_FLUSH);
        corps.append(sortie.constData(), sortie.size() - qsizetype(z.avail_out));
        deflateEnd(&z);
        corps += FZeros;
        const uLong adler = adler32_combine(adler32(adler32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(tete.constData()),
                                                    uInt(tete.size())),
                                            FAdlerZeros, z_off_t(FTaille));
        char fin[4];
        qToBigEndian<uint32_t>(uint32_t(adler), fin);
        corps.append(fin, 4);
        QByteArray trame(TailleEnteteTrame, Qt::Uninitialized);
        trame[0] = char(VersionProtocoleTrame);
        trame[1] = char(FormatTrameCompresse);
        qToLittleEndian<int32_t>(int32_t(corps.size()), trame.data() + 2);
        return trame + corps;
    }

private:
    int64_t FTaille;
    QByteArray FZeros;
    uLong FAdlerZeros = 0;
};

// The bombs: each connection waits for the ident the relay gives it, then
// sends its frames, and reads (and drops) what comes back.
int AttaqueBombes(uint16_t APort, int AConnexions, int ATrames, int APremier)
{
    // The largest message: its header and the order's within the frame
    // limit.
    const TBombe bombe(TailleMaxTrame - int64_t(sizeof(TypeEnteteEnvoiOrdreReseau)));
    int connectes = 0;
    std::vector<int> fds = ConnecterHostiles(APort, AConnexions, APremier, 30000, connectes);
    struct TEtat {
        TBufferDynamique* Recu = new TBufferDynamique;
        QByteArray AEnvoyer;
        qsizetype Envoye = 0;
        bool Ouvert = true;
    };
    std::vector<TEtat> etats(fds.size());
    TCodecTrame codec;
    TypeFormatFluxDonnees flux;
    int prets = 0;
    bool ditPret = false;
    QElapsedTimer t;
    t.start();
    std::vector<char> tampon(1 << 16);
    while (!FinDemandee()) {
        std::vector<pollfd> p;
        for (size_t i = 0; i < fds.size(); ++i)
            if (etats[i].Ouvert)
                p.push_back({fds[i], short(POLLIN | (etats[i].Envoye < etats[i].AEnvoyer.size() ? POLLOUT : 0)), 0});
        if (p.empty())
            break;
        ::poll(p.data(), nfds_t(p.size()), 100);
        for (const pollfd& x : p) {
            const size_t i = size_t(std::find(fds.begin(), fds.end(), x.fd) - fds.begin());
            TEtat& e = etats[i];
            if (x.revents & (POLLIN | POLLHUP | POLLERR)) {
                const ssize_t n = ::recv(x.fd, tampon.data(), tampon.size(), 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) {
                    e.Ouvert = false;
                    ++prets;
                    continue;
                }
                if (n > 0 && e.AEnvoyer.isEmpty()) {
                    e.Recu->Put(QByteArray(tampon.data(), n));
                    TMessageRecu m;
                    QString raison;
                    while (codec.ExtraireMessage(*e.Recu, flux, m, raison) == TypeExtraction::Message)
                        if (m.OrdreId == CM_ENVOYER_IDENT_CONNEXION && e.AEnvoyer.isEmpty()) {
                            for (int k = 0; k < ATrames; ++k)
                                e.AEnvoyer += bombe.Trame(m.InfosEchange.IdentConnexion);
                        }
                }
            }
            if (e.Ouvert && !e.AEnvoyer.isEmpty() && e.Envoye < e.AEnvoyer.size()) {
                e.Ouvert = Ecrire(x.fd, e.AEnvoyer, e.Envoye);
                if (e.Envoye == e.AEnvoyer.size() || !e.Ouvert)
                    ++prets;
            }
        }
        if (!ditPret && (prets == int(fds.size()) || t.elapsed() > 60000)) {
            int64_t envoye = 0;
            for (const TEtat& e : etats)
                envoye += e.Envoye;
            Dire("PRET " + QByteArray::number(prets) + ' ' + QByteArray::number(qlonglong(envoye)));
            ditPret = true;
        }
    }
    for (TEtat& e : etats)
        e.Recu->ReleaseRef();
    for (int fd : fds)
        ::close(fd);
    return 0;
}

// Frames announcing AAnnonce bytes: AOctets of each sent at once, then a
// byte every 10 s on each connection; with AOctets 0, bytes one at a time on
// every connection in turn, as fast as the relay takes them (the trickle).
// Says "PRET" once the first part is out, "FIN <bytes sent> <connections
// open>" when told to end, after ASecondes of trickle.
int AttaqueIncompletes(uint16_t APort, int AConnexions, int64_t AOctets, int64_t AAnnonce, int ASecondes,
                       int APremier)
{
    int connectes = 0;
    std::vector<int> fds = ConnecterHostiles(APort, AConnexions, APremier, 30000, connectes);
    std::vector<TFluxTrame> flux(fds.size(), TFluxTrame(AAnnonce));
    std::vector<bool> ouverts(fds.size(), true);
    int64_t total = 0;
    // The first part, the same bytes on every connection.
    const QByteArray debut = AOctets > 0 ? TFluxTrame(AAnnonce).Suivants(TailleEnteteTrame + AOctets) : QByteArray();
    for (size_t i = 0; i < fds.size() && !debut.isEmpty() && !FinDemandee(); ++i) {
        qsizetype envoye = 0;
        // The relay reads as it can: wait for room rather than spin.
        while (ouverts[i] && envoye < debut.size()) {
            ouverts[i] = Ecrire(fds[i], debut, envoye);
            pollfd p{fds[i], POLLOUT, 0};
            if (ouverts[i] && envoye < debut.size() && ::poll(&p, 1, 1000) == 0 && FinDemandee())
                break;
        }
        total += envoye;
        flux[i].Avancer(envoye);
    }
    Dire("PRET " + QByteArray::number(connectes) + ' ' + QByteArray::number(qlonglong(total)));
    QElapsedTimer t;
    t.start();
    qint64 prochainTour = 10000;
    int tour = 0;
    while (!FinDemandee() && t.elapsed() < int64_t(ASecondes) * 1000) {
        if (AOctets > 0) {
            // A byte every 10 s on each.
            if (t.elapsed() < prochainTour) {
                pollfd p{STDIN_FILENO, POLLIN, 0};
                ::poll(&p, 1, int(std::min<qint64>(prochainTour - t.elapsed(), 1000)));
                continue;
            }
            prochainTour += 10000;
        } else if (tour++ % 64 == 0) {
            // Now and then, a wait for a socket that can take more.
            if (!AttendreEcriture(fds, ouverts, 100))
                break;
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!ouverts[i])
                continue;
            const char octet = flux[i].Suivant();
            const ssize_t n = ::send(fds[i], &octet, 1, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n == 1)
                ++total;
            else
                flux[i].Avancer(-1);
            ouverts[i] = n == 1 || errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
        }
    }
    Dire("FIN " + QByteArray::number(qlonglong(total)) + ' '
         + QByteArray::number(qlonglong(std::count(ouverts.begin(), ouverts.end(), true))));
    AttendreFin();
    for (int fd : fds)
        ::close(fd);
    return 0;
}

// Connections that say nothing, held until told to end.
int AttaqueInactives(uint16_t APort, int AConnexions, int APremier)
{
    int connectes = 0;
    std::vector<int> fds = ConnecterHostiles(APort, AConnexions, APremier, 60000, connectes);
    Dire("PRET " + QByteArray::number(connectes) + " 0");
    AttendreFin();
    for (int fd : fds)
        ::close(fd);
    return 0;
}

// The socket of a logged-in client: the descriptor of this process
// connected to the relay's port from the client's local port.
int DescripteurVers(uint16_t APort, const std::vector<int>& ADejaPris)
{
    for (int fd = 3; fd < 65536; ++fd) {
        sockaddr_in a{};
        socklen_t l = sizeof a;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &l) != 0 || a.sin_family != AF_INET
            || ntohs(a.sin_port) != APort)
            continue;
        if (std::find(ADejaPris.begin(), ADejaPris.end(), fd) == ADejaPris.end())
            return fd;
    }
    return -1;
}

// AClients clients logged in from this process, each from the hostile
// address APremier + its rank, and their sockets (not looked for without
// AFds); false (said on the output) when one did not log in.
bool ConnecterLogues(uint16_t APort, int AClients, int APremier, std::vector<std::unique_ptr<TClient>>& AClientsLogues,
                     std::vector<int>* AFds)
{
    for (int i = 0; i < AClients; ++i) {
        SourceSuivante = AdresseHostile(APremier + i);
        AClientsLogues.push_back(sorv::bancs::ClientLogue(APort));
        SourceSuivante = 0;
        if (!AClientsLogues.back() || AClientsLogues.back()->Statut != TypeStatutConnection::AutoriseModif) {
            Dire("ECHEC login");
            return false;
        }
        if (!AFds)
            continue;
        AFds->push_back(DescripteurVers(APort, *AFds));
        if (AFds->back() < 0) {
            Dire("ECHEC socket");
            return false;
        }
    }
    return true;
}

// The text of a 1 KiB test order asking for an answer of ATaille bytes:
// letters, or with AHasard bytes drawn at random, which deflate hardly at
// all.
QString TexteGrand(int64_t ATaille, bool AHasard = false)
{
    const QString texte = QStringLiteral("%1:%2:").arg(AHasard ? u"hasard" : u"grand").arg(ATaille);
    return texte + sorv::bancs::Texte(int(1024 - texte.size()));
}

// The enciphered frame of a test order of AClient's whose text is ATexte,
// asking for its answer when AReponse, as its transport would send it;
// empty (said on the output) when the client has no interlocutor.
QByteArray TrameOrdre(TClient& AClient, const QString& ATexte, bool AReponse)
{
    OrdrePossede o(New<TOrdreEssai>(false));
    o->SetParametreString(1, ATexte);
    o->FInterlocuteur = AClient.Interlocuteur;
    o->FReponseAttendue = AReponse;
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    f->WriteObjet(static_cast<IComportementLocal*>(o.get()), TFSModeRequete::Format());
    const QByteArray requete = static_cast<TMemoryStream*>(f->GetFlux())->Data();
    auto* interlocuteur = dynamic_cast<TInterlocuteurReseau*>(AClient.Interlocuteur.get());
    if (!interlocuteur) {
        Dire("ECHEC interlocuteur");
        return {};
    }
    const TypeInfosEchange infos = interlocuteur->GetInfosEchange(0);
    TypeEnteteEnvoiOrdreReseau e;
    e.InfosEchange = infos;
    e.NomOrdre = TypeChaineCourte128(o->ClassName());
    e.IdentifiantInterlocuteur = AClient.Interlocuteur->GetIdentifiant();
    e.Taille = uint32_t(requete.size());
    TCodecTrame codec;
    TCommunicationTcpClient* tcp = AClient.Role->GetCommunicationTcpClient();
    return codec.PreparerTrameEmission(
        codec.CompresserMessage(TCodecTrame::ConstruireMessage(
            0, CM_ENVOYER_OrdreReseau, infos, {requete, QByteArray(reinterpret_cast<const char*>(&e), sizeof e)})),
        tcp->GetInfosFlux().Format[FluxEmission]);
}

// Logged-in clients that send 64 KiB orders, as fast as the relay takes
// them or at AOctetsParS each, and never read again: once logged in, this
// process's event loop no longer runs, so nothing reads their sockets; the
// same enciphered frame of the test order goes again and again. Each order
// asks for an answer as large as itself ("echo:"), as a synchronous send
// does, or, without AReponses, for none (the main server then answers none).
// With ATailleReponse, 1 KiB orders instead, each asking the main server for
// an answer of that many bytes ("grand:").
int AttaqueInondation(uint16_t APort, int AClients, int ASecondes, int64_t AOctetsParS, bool AReponses,
                      int ATailleReponse, int APremier)
{
    std::vector<std::unique_ptr<TClient>> clients;
    std::vector<int> fds;
    std::vector<QByteArray> trames;
    if (!ConnecterLogues(APort, AClients, APremier, clients, &fds))
        return 1;
    QString texte = QStringLiteral("echo:") + sorv::bancs::Texte(64 * 1024 - 5);
    if (ATailleReponse > 0)
        texte = TexteGrand(ATailleReponse);
    for (const auto& client : clients) {
        trames.push_back(TrameOrdre(*client, texte, AReponses));
        if (trames.back().isEmpty())
            return 1;
    }
    // Every flooder logged in before any floods: once a flood runs, a
    // client still logging in may not be answered.
    Dire("PRET " + QByteArray::number(AClients) + " 0");
    if (!AttendreDepart())
        return 0;
    std::vector<qsizetype> envoyes(fds.size(), 0);
    std::vector<int64_t> totaux(fds.size(), 0);
    std::vector<bool> ouverts(fds.size(), true);
    int64_t total = 0;
    QElapsedTimer t;
    t.start();
    while (!FinDemandee() && t.elapsed() < int64_t(ASecondes) * 1000) {
        if (!AttendreEcriture(fds, ouverts, 100))
            break;
        // At a set rate: a client ahead of it waits.
        const int64_t permis = AOctetsParS > 0 ? AOctetsParS * t.elapsed() / 1000 : INT64_MAX;
        bool enAvance = AOctetsParS > 0;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!ouverts[i] || totaux[i] >= permis)
                continue;
            enAvance = false;
            const qsizetype avant = envoyes[i];
            ouverts[i] = Ecrire(fds[i], trames[i], envoyes[i]);
            totaux[i] += envoyes[i] - avant;
            total += envoyes[i] - avant;
            if (envoyes[i] == trames[i].size())
                envoyes[i] = 0;
        }
        if (enAvance)
            ::usleep(10000);
    }
    Dire("FIN " + QByteArray::number(qlonglong(total)));
    AttendreFin();
    return 0;
}

// Logged-in clients that each send AOctets bytes of the body of an
// enciphered frame announced at AAnnonce bytes (0: the largest size), the
// clients in turn as the relay takes them, then nothing more until told to
// end.
int AttaqueTramesLoguees(uint16_t APort, int AClients, int64_t AOctets, int64_t AAnnonce, int APremier)
{
    std::vector<std::unique_ptr<TClient>> clients;
    std::vector<int> fds;
    if (!ConnecterLogues(APort, AClients, APremier, clients, &fds))
        return 1;
    QByteArray entete(TailleEnteteTrame, Qt::Uninitialized);
    entete[0] = char(VersionProtocoleTrame);
    entete[1] = char(FormatTrameChiffre);
    qToLittleEndian<int32_t>(int32_t(AAnnonce > 0 ? AAnnonce : TailleMaxTrame), entete.data() + 2);
    // The body's bytes are only read once the frame is whole.
    const QByteArray morceau(1 << 20, 'x');
    const int64_t aEnvoyer = AOctets;
    std::vector<int64_t> corps(fds.size(), 0);
    std::vector<qsizetype> dansEntete(fds.size(), 0);
    std::vector<bool> ouverts(fds.size(), true);
    int64_t total = 0;
    QElapsedTimer t;
    t.start();
    // What the relay takes within 60 s.
    for (bool reste = true; reste && !FinDemandee() && t.elapsed() < 60000;) {
        reste = false;
        std::vector<bool> actifs(fds.size());
        for (size_t i = 0; i < fds.size(); ++i)
            actifs[i] = ouverts[i] && corps[i] < aEnvoyer;
        if (!AttendreEcriture(fds, actifs, 100))
            break;
        for (size_t i = 0; i < fds.size(); ++i) {
            if (!actifs[i])
                continue;
            if (dansEntete[i] < entete.size()) {
                const qsizetype avant = dansEntete[i];
                ouverts[i] = Ecrire(fds[i], entete, dansEntete[i]);
                total += dansEntete[i] - avant;
                if (dansEntete[i] < entete.size()) {
                    reste = reste || ouverts[i];
                    continue;
                }
            }
            // Every byte of the body is the same: only the count matters.
            const auto n = ::send(fds[i], morceau.constData(), size_t(std::min<int64_t>(morceau.size(), aEnvoyer - corps[i])),
                                  MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                corps[i] += n;
                total += n;
            } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                ouverts[i] = false;
            }
            reste = reste || (ouverts[i] && corps[i] < aEnvoyer);
        }
    }
    Dire("PRET " + QByteArray::number(AClients) + ' ' + QByteArray::number(qlonglong(total)));
    AttendreFin();
    return 0;
}

// Logged-in clients that say nothing more, their event loop running (they
// read what comes), held until told to end.
int AttaqueLoguesInactifs(uint16_t APort, int AClients, int APremier)
{
    std::vector<std::unique_ptr<TClient>> clients;
    if (!ConnecterLogues(APort, AClients, APremier, clients, nullptr))
        return 1;
    Dire("PRET " + QByteArray::number(AClients) + " 0");
    while (!Attendre([] { return FinDemandee(); }, 3600000)) {
    }
    return 0;
}

// Counts the frames of a stream as its bytes come: the large ones (1 MiB or
// more) that came whole.
class TCompteTrames {
public:
    void Recevoir(const char* AOctets, int64_t ANombre)
    {
        for (int64_t i = 0; i < ANombre;) {
            if (FReste > 0) {
                const int64_t n = std::min(FReste, ANombre - i);
                FReste -= n;
                i += n;
                if (FReste == 0 && FTaille >= Mio)
                    ++Grandes;
                continue;
            }
            FEntete[FDansEntete++] = AOctets[i++];
            if (FDansEntete < TailleEnteteTrame)
                continue;
            FDansEntete = 0;
            FTaille = qFromLittleEndian<int32_t>(FEntete + 2);
            FReste = FTaille;
        }
    }
    int Grandes = 0;

private:
    char FEntete[TailleEnteteTrame] = {};
    int FDansEntete = 0;
    int64_t FTaille = 0;
    int64_t FReste = 0;
};

// One logged-in client that behaves but is slow, for at most ASecondes from
// the parent's start: with AEnvoi, it writes one order of about ATaille
// bytes on the wire ("echo:", answered as large) at ADebit bytes a second
// and reads as fast as it can; without, it sends a small order asking for
// ATaille bytes and reads at ADebit bytes a second (its socket's buffer
// small, so that the relay's sends wait as they would on a slow line).
// Done once a frame of 1 MiB or more came back whole. Says "LENT <cut>
// <done> <ms> <bytes moved at the set rate> <upload|read> <rate>KiB/s" and
// "FIN <bytes>".
int AttaqueLente(uint16_t APort, bool AEnvoi, int64_t ADebit, int64_t ATaille, int ASecondes, int APremier)
{
    std::vector<std::unique_ptr<TClient>> clients;
    std::vector<int> fds;
    if (!ConnecterLogues(APort, 1, APremier, clients, &fds))
        return 1;
    const int fd = fds[0];
    QByteArray trame;
    if (AEnvoi) {
        // Letters shrink in the compression: the text sized to the wire.
        const auto texte = [](int64_t n) { return QStringLiteral("echo:") + sorv::bancs::Texte(int(n)); };
        trame = TrameOrdre(*clients[0], texte(ATaille), true);
        if (!trame.isEmpty())
            trame = TrameOrdre(*clients[0], texte(ATaille * ATaille / trame.size()), true);
    } else {
        trame = TrameOrdre(*clients[0], TexteGrand(ATaille), true);
        const int tampon = 64 * 1024;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &tampon, sizeof tampon);
    }
    if (trame.isEmpty())
        return 1;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    Dire("PRET 1 0");
    if (!AttendreDepart())
        return 0;
    TCompteTrames compte;
    std::vector<char> tampon(1 << 16);
    qsizetype envoye = 0;
    int64_t recu = 0;
    bool coupe = false;
    QElapsedTimer t;
    t.start();
    while (!FinDemandee() && !coupe && compte.Grandes == 0 && t.elapsed() < int64_t(ASecondes) * 1000) {
        const int64_t permis = ADebit * t.elapsed() / 1000;
        // The order: at the rate when it is the upload, at once otherwise.
        if (envoye < trame.size()) {
            const int64_t n = std::min<int64_t>(trame.size() - envoye, AEnvoi ? permis - envoye : trame.size());
            const ssize_t k = n > 0 ? ::send(fd, trame.constData() + envoye, size_t(n), MSG_NOSIGNAL) : 0;
            if (k > 0)
                envoye += k;
            else if (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
                coupe = true;
        }
        for (int64_t n = AEnvoi ? int64_t(tampon.size()) : std::min<int64_t>(permis - recu, tampon.size()); n > 0 && !coupe;
             n = AEnvoi ? int64_t(tampon.size()) : std::min<int64_t>(permis - recu, tampon.size())) {
            const ssize_t k = ::recv(fd, tampon.data(), size_t(n), 0);
            if (k > 0) {
                recu += k;
                compte.Recevoir(tampon.data(), k);
                continue;
            }
            coupe = k == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
            break;
        }
        pollfd p{STDIN_FILENO, POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    const int64_t octets = AEnvoi ? envoye : recu;
    // Its address, for the relay's journal: a cut shows here only once the
    // system has handed over what it still held.
    sockaddr_in moi{};
    socklen_t taille = sizeof moi;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&moi), &taille);
    char adresse[INET_ADDRSTRLEN] = "?";
    ::inet_ntop(AF_INET, &moi.sin_addr, adresse, sizeof adresse);
    Dire("LENT " + QByteArray::number(coupe ? 1 : 0) + ' ' + QByteArray::number(compte.Grandes > 0 ? 1 : 0) + ' '
         + QByteArray::number(t.elapsed()) + ' ' + QByteArray::number(qlonglong(octets)) + (AEnvoi ? " upload " : " read ")
         + QByteArray::number(qlonglong(ADebit / 1024)) + "KiB/s " + adresse);
    Dire("FIN " + QByteArray::number(qlonglong(envoye + recu)));
    AttendreFin();
    return 0;
}

// One logged-in client sends one order of ATaille bytes of text that the
// main server never answers ("muet:", its answer asked as a synchronous
// send asks), then closes its connection. Says "FIN <bytes sent>" once
// closed.
int AttaqueMuette(uint16_t APort, int64_t ATaille, int APremier)
{
    std::vector<std::unique_ptr<TClient>> clients;
    std::vector<int> fds;
    if (!ConnecterLogues(APort, 1, APremier, clients, &fds))
        return 1;
    const int fd = fds[0];
    const QByteArray trame =
        TrameOrdre(*clients[0], QStringLiteral("muet:") + sorv::bancs::Texte(int(ATaille - 5)), true);
    if (trame.isEmpty())
        return 1;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    Dire("PRET 1 0");
    qsizetype envoye = 0;
    bool ouvert = true;
    QElapsedTimer t;
    t.start();
    while (ouvert && envoye < trame.size() && t.elapsed() < 60000 && !FinDemandee()) {
        ouvert = Ecrire(fd, trame, envoye);
        pollfd p{fd, POLLOUT, 0};
        if (ouvert && envoye < trame.size())
            ::poll(&p, 1, 100);
    }
    // A client that leaves: the relay reads the end of the stream, no notice.
    ::shutdown(fd, SHUT_RDWR);
    Dire("FIN " + QByteArray::number(qlonglong(envoye)));
    AttendreFin();
    return 0;
}

// The descriptor of this process connected to the relay's port from
// ASource; -1 when none.
int DescripteurDepuis(uint16_t APort, in_addr_t ASource)
{
    for (int fd = 3; fd < 65536; ++fd) {
        sockaddr_in a{};
        socklen_t l = sizeof a;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &l) != 0 || a.sin_family != AF_INET
            || ntohs(a.sin_port) != APort)
            continue;
        l = sizeof a;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l) == 0 && a.sin_addr.s_addr == ASource)
            return fd;
    }
    return -1;
}

// Non-readers arriving one at a time: every AIntervalleMs from the parent's
// start a client connects and logs in (AClients in all), then sends 1 KiB
// orders each asking the main server for ATailleReponse bytes ("grand:", or
// "hasard:" with AHasard),
// as fast as the relay takes them, and reads nothing, until ASecondes from
// the start. The logins need this process's event loop, which would read
// the earlier clients' answers: once logged in, a client is written through
// a copy of its descriptor, and the descriptor its transport watches is
// turned into a local socket on which nothing ever comes. Says "FIN <bytes
// sent> <clients logged in>".
int AttaqueEchelonnee(uint16_t APort, int AClients, int AIntervalleMs, int ATailleReponse, int ASecondes,
                      bool AHasard, int APremier)
{
    Dire("PRET 0 0");
    if (!AttendreDepart())
        return 0;
    struct TArrivant {
        std::unique_ptr<TClient> Client;
        in_addr_t Source = 0;
        bool Identifie = false;
        QElapsedTimer Depuis;
    };
    struct TNonLecteur {
        int Fd = -1;
        QByteArray Trame;
        qsizetype Envoye = 0;
        bool Ouvert = true;
    };
    // Kept whole: a client destroyed would tell the relay it leaves.
    std::vector<std::unique_ptr<TClient>> logues;
    std::vector<TArrivant> arrivants;
    std::vector<TNonLecteur> nonLecteurs;
    const QString texte = TexteGrand(ATailleReponse, AHasard);
    int arrives = 0;
    int64_t total = 0;
    QElapsedTimer t;
    t.start();
    Attendre(
        [&] {
            if (arrives < AClients && t.elapsed() >= int64_t(arrives) * AIntervalleMs) {
                TArrivant a;
                a.Source = AdresseHostile(APremier + arrives);
                SourceSuivante = a.Source;
                a.Client = sorv::bancs::Connecter(APort);
                SourceSuivante = 0;
                a.Depuis.start();
                arrivants.push_back(std::move(a));
                ++arrives;
            }
            for (auto i = arrivants.begin(); i != arrivants.end();) {
                TClient& c = *i->Client;
                if (!i->Identifie && c.Role->GetIdentConnexionDirecte() != 0) {
                    sorv::bancs::Identifier(c);
                    i->Identifie = true;
                }
                if (!c.Repondu && i->Depuis.elapsed() < 20000) {
                    ++i;
                    continue;
                }
                const int fd = c.Repondu && c.Statut == TypeStatutConnection::AutoriseModif
                                   ? DescripteurDepuis(APort, i->Source)
                                   : -1;
                const QByteArray trame = fd >= 0 ? TrameOrdre(c, texte, true) : QByteArray();
                const int copie = trame.isEmpty() ? -1 : ::dup(fd);
                int paire[2];
                if (copie >= 0 && ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, paire) == 0) {
                    // The other end stays open: the stand-in never ends.
                    ::dup2(paire[0], fd);
                    ::close(paire[0]);
                    nonLecteurs.push_back({copie, trame});
                    logues.push_back(std::move(i->Client));
                } else {
                    Dire("ECHEC login");
                }
                i = arrivants.erase(i);
            }
            // What each socket takes, a bounded number of orders a turn.
            for (TNonLecteur& n : nonLecteurs)
                for (int k = 0; n.Ouvert && k < 256; ++k) {
                    const qsizetype avant = n.Envoye;
                    n.Ouvert = Ecrire(n.Fd, n.Trame, n.Envoye);
                    total += n.Envoye - avant;
                    if (n.Envoye < n.Trame.size())
                        break;
                    n.Envoye = 0;
                }
            return FinDemandee() || t.elapsed() >= int64_t(ASecondes) * 1000;
        },
        INT_MAX);
    Dire("FIN " + QByteArray::number(qlonglong(total)) + ' ' + QByteArray::number(qlonglong(nonLecteurs.size())));
    AttendreFin();
    return 0;
}

// Logged-in clients that behave but download: each sends 1 KiB orders
// asking for ATailleReponse bytes ("grand:", "hasard:" with AHasard), with
// at most AEnVol of them unanswered (0: as fast as the relay takes them),
// and reads everything that comes, for ASecondes from the parent's start
// (then sends no more but reads on until told to end). Their sockets are
// read here, outside the transport. Says "FIN <bytes sent> <bytes read>
// <answers read> <clients cut>".
int AttaqueLectrice(uint16_t APort, int AClients, int ATailleReponse, bool AHasard, int AEnVol, int ASecondes,
                    int APremier)
{
    std::vector<std::unique_ptr<TClient>> clients;
    std::vector<int> fds;
    if (!ConnecterLogues(APort, AClients, APremier, clients, &fds))
        return 1;
    struct TLecteur {
        QByteArray Trame;
        qsizetype Envoye = 0;
        int64_t Ordres = 0;
        TCompteTrames Compte;
        bool Ouvert = true;
    };
    std::vector<TLecteur> lecteurs(fds.size());
    for (size_t i = 0; i < fds.size(); ++i) {
        lecteurs[i].Trame = TrameOrdre(*clients[i], TexteGrand(ATailleReponse, AHasard), true);
        if (lecteurs[i].Trame.isEmpty())
            return 1;
        ::fcntl(fds[i], F_SETFL, ::fcntl(fds[i], F_GETFL) | O_NONBLOCK);
    }
    Dire("PRET " + QByteArray::number(AClients) + " 0");
    if (!AttendreDepart())
        return 0;
    std::vector<char> tampon(1 << 20);
    int64_t envoyes = 0;
    int64_t lus = 0;
    QElapsedTimer t;
    t.start();
    while (!FinDemandee() && t.elapsed() < int64_t(ASecondes) * 1000) {
        std::vector<pollfd> p;
        for (size_t i = 0; i < fds.size(); ++i) {
            TLecteur& l = lecteurs[i];
            // A frame begun goes out whole; a new one only within the window.
            const bool ecrire = l.Ouvert && (l.Envoye > 0 || AEnVol <= 0 || l.Ordres - l.Compte.Grandes < AEnVol);
            p.push_back({fds[i], short(l.Ouvert ? POLLIN | (ecrire ? POLLOUT : 0) : 0), 0});
        }
        ::poll(p.data(), nfds_t(p.size()), 100);
        for (size_t i = 0; i < fds.size(); ++i) {
            TLecteur& l = lecteurs[i];
            if (p[i].revents & (POLLIN | POLLHUP | POLLERR))
                for (;;) {
                    const ssize_t n = ::recv(fds[i], tampon.data(), tampon.size(), 0);
                    if (n > 0) {
                        lus += n;
                        l.Compte.Recevoir(tampon.data(), n);
                        continue;
                    }
                    l.Ouvert = l.Ouvert && n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
                    break;
                }
            if (l.Ouvert && (p[i].revents & POLLOUT)) {
                const qsizetype avant = l.Envoye;
                l.Ouvert = Ecrire(fds[i], l.Trame, l.Envoye);
                envoyes += l.Envoye - avant;
                if (l.Envoye == l.Trame.size()) {
                    l.Envoye = 0;
                    ++l.Ordres;
                }
            }
        }
    }
    int reponses = 0;
    int coupes = 0;
    for (const TLecteur& l : lecteurs) {
        reponses += l.Compte.Grandes;
        coupes += l.Ouvert ? 0 : 1;
    }
    Dire("FIN " + QByteArray::number(qlonglong(envoyes)) + ' ' + QByteArray::number(qlonglong(lus)) + ' '
         + QByteArray::number(reponses) + ' ' + QByteArray::number(coupes));
    // Still reading what comes until the end: a client that behaves.
    while (!FinDemandee()) {
        std::vector<pollfd> p;
        for (size_t i = 0; i < fds.size(); ++i)
            if (lecteurs[i].Ouvert)
                p.push_back({fds[i], POLLIN, 0});
        p.push_back({STDIN_FILENO, POLLIN, 0});
        ::poll(p.data(), nfds_t(p.size()), 100);
        for (size_t i = 0; i < fds.size(); ++i)
            while (lecteurs[i].Ouvert) {
                const ssize_t n = ::recv(fds[i], tampon.data(), tampon.size(), 0);
                if (n > 0)
                    continue;
                lecteurs[i].Ouvert = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR);
                break;
            }
    }
    return 0;
}

// ------------------------------------------------------------- the scene

using TVariables = std::vector<std::pair<QString, QString>>;

// The peer, a relay and the good client for one attack; the attack's
// processes; the relay's memory sampled while it runs.
class TScene {
public:
    ~TScene()
    {
        // The order in flight holds the client's interlocutor.
        FOrdre = OrdrePossede();
        Gentil.reset();
        FNouveaux.clear();
        for (auto& a : FAttaquants)
            sorv::bancs::ArreterProcessus(*a, true, 30000);
        sorv::bancs::ArreterProcessus(FRelais, false);
        sorv::bancs::ArreterProcessus(FPair, true, 5000);
    }

    // ALimiteFichiers: the relay's limit of descriptors (0: this program's);
    // APair, ARelais: variables added to the peer's and the relay's
    // environments.
    bool Demarrer(rlim_t ALimiteFichiers = 0, const TVariables& APair = {}, const TVariables& ARelais = {})
    {
        if (!FDossier.isValid())
            return false;
        FEnvPair = APair;
        FEnvPair.push_back({QStringLiteral("SORV_PAIR_CONNEXIONS_PORTEES"), QStringLiteral("30000")});
        FPortPair = sorv::bancs::DemarrerPair(FPair, FEnvPair);
        if (FPortPair == 0)
            return false;
        TVariables env = ARelais;
        if (reglages.DelaiLoginMs >= 0)
            env.push_back({QStringLiteral("SORV_RELAIS_DELAI_LOGIN_MS"), QString::number(reglages.DelaiLoginMs)});
        std::function<void()> modificateur;
        if (ALimiteFichiers > 0)
            modificateur = [ALimiteFichiers] {
                rlimit l{ALimiteFichiers, ALimiteFichiers};
                ::setrlimit(RLIMIT_NOFILE, &l);
            };
        // A school's defaults at level 3, no privileged address.
        const QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ROOT>"
                               "<PARAMETRESSECURITECLIENTSERVEUR VERSION=\"1\"><TOUSPARAMETRES>version 1.0;"
                               "NiveauSecurite:3;</TOUSPARAMETRES></PARAMETRESSECURITECLIENTSERVEUR></ROOT>\r\n";
        Port = sorv::bancs::DemarrerRelais(FRelais, FDossier.filePath(QStringLiteral("relais")), FPortPair, xml, env,
                                           modificateur);
        if (Port == 0)
            return false;
        FLiens = FLiensVoulus = 1;
        if (!NouveauGentil())
            return false;
        RssAvant = MemoireProcessus(FRelais.processId());
        return true;
    }

    // The main-server peer stopped and started again on its port: the relay
    // links again by itself (within AMs), every client it had sent away, and
    // listens anew; the good client logs in anew. The seconds from the stop
    // to the new listener, negative when it did not come.
    double RedemarrerPair(int AMs = 60000)
    {
        QElapsedTimer t;
        t.start();
        const int avant = FLiens;
        const uint16_t ancien = Port;
        Port = 0;
        sorv::bancs::ArreterProcessus(FPair, true, 5000);
        if (sorv::bancs::DemarrerPair(FPair, FEnvPair, {QStringLiteral("-Port"), QString::number(FPortPair)}) == 0)
            return -1;
        if (!Tourner(AMs, [&] { return FLiens > avant && Port != 0; })) {
            Port = ancien;
            return -1;
        }
        const double secondes = double(t.elapsed()) / 1000.0;
        FLiensVoulus = FLiens;
        return NouveauGentil() ? secondes : -1;
    }

    // Newcomers during what follows, AParVague together every AMs (0:
    // none), each timed from its connection to its login's answer or, with
    // AOrdre, to the answer of the one order it then sends; served within
    // 10 s, waited for AAttenteMs at most (so that a later answer is timed).
    // With AParEtape, each step is timed (Etapes) and waited for 10 s, the
    // order sent always: served when every step came within its 10 s.
    void Nouveaux(int AMs, int AParVague = 1, bool AOrdre = false, int AAttenteMs = ReponseAccueilMs,
                  bool AParEtape = false)
    {
        FNouveauxMs = AMs;
        FNouveauxParVague = AParVague;
        FNouveauOrdre = AOrdre || AParEtape;
        FNouveauAttenteMs = AAttenteMs;
        FNouveauParEtape = AParEtape;
        FProchainNouveau.start();
    }
    // ANombre newcomers now.
    void LancerNouveaux(int ANombre)
    {
        for (int i = 0; i < ANombre; ++i) {
            auto n = std::make_unique<TNouveau>();
            n->Depuis.start();
            n->Client = sorv::bancs::Connecter(Port);
            // The answers to its handshake timed as they come.
            const uint32_t reponses[] = {CM_REPONDRE_IDENTIFICATION, CM_REPONDRE_AUTHENTIFICATION, CM_REPONDRE_LOGIN};
            for (int k = 0; k < 3; ++k)
                n->Espions[k].Epier(*n->Client->Role->GetCommunicationTcpClient(), reponses[k], n->Depuis);
            FNouveaux.push_back(std::move(n));
            ++NouveauxEssais;
        }
    }
    bool NouveauEnCours() const { return !FNouveaux.empty(); }

    // Starts the attack's processes, the connections spread over them (at
    // most AParProcessus each), each from hostile addresses no earlier
    // attack of the scene used; true once each said it is ready (its
    // connections and bytes added up).
    bool Attaquer(const char* AGenre, int AConnexions, const QList<int>& AAutres, int ADelaiMs,
                  int AParProcessus = ConnexionsParAttaquant, bool APartir = true)
    {
        const int processus = std::max(1, (AConnexions + AParProcessus - 1) / AParProcessus);
        const size_t depuis = FAttaquants.size();
        int premier = FPremierLibre;
        FPremierLibre += AConnexions;
        for (int i = 0; i < processus; ++i) {
            const int part = AConnexions / processus + (i < AConnexions % processus ? 1 : 0);
            QStringList args{QString::fromLatin1(AGenre), QString::number(Port), QString::number(part)};
            for (int a : AAutres)
                args << QString::number(a);
            args << QString::number(premier);
            premier += part;
            auto p = std::make_unique<QProcess>();
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p->start(QCoreApplication::applicationFilePath(), {QStringLiteral("--attaquant=") + args.join(u',')});
            FAttaquants.push_back(std::move(p));
            FAuDepart.push_back(std::strcmp(AGenre, "inondation") == 0 || std::strcmp(AGenre, "lent") == 0
                                || std::strcmp(AGenre, "echelonnes") == 0 || std::strcmp(AGenre, "lecteurs") == 0);
        }
        const bool prets = AttendreLigne(
            "PRET", ADelaiMs,
            [this](const QList<QByteArray>& AMots) {
                Connectees += AMots.value(1).toLongLong();
                Octets += AMots.value(2).toLongLong();
            },
            depuis);
        // The flooders, all logged in, start together (later with APartir
        // false: with those Partir starts).
        if (prets && APartir)
            Partir(depuis);
        return prets;
    }

    // The attackers from ADepuis on that wait for their start start.
    void Partir(size_t ADepuis = 0)
    {
        for (size_t i = ADepuis; i < FAttaquants.size(); ++i)
            if (FAuDepart[i]) {
                FAuDepart[i] = false;
                FAttaquants[i]->write("GO\n");
            }
    }

    // The attackers started so far (the next attack's first).
    size_t Attaquants() const { return FAttaquants.size(); }

    // Runs the loop until each attacker from ADepuis on has written its line
    // that starts with AMot (given to AVu) or has ended, for AMs at most.
    // True when each wrote it.
    bool AttendreLigne(const QByteArray& AMot, int AMs, const std::function<void(const QList<QByteArray>&)>& AVu,
                       size_t ADepuis = 0)
    {
        std::vector<bool> vus(FAttaquants.size(), false);
        for (size_t i = 0; i < ADepuis && i < vus.size(); ++i)
            vus[i] = true;
        const bool ok = Tourner(AMs, [&] {
            bool tous = true;
            for (size_t i = ADepuis; i < FAttaquants.size(); ++i) {
                QProcess& p = *FAttaquants[i];
                while (!vus[i] && p.canReadLine()) {
                    const QList<QByteArray> mots = p.readLine().trimmed().split(' ');
                    if (mots.value(0) == AMot) {
                        vus[i] = true;
                        AVu(mots);
                    } else if (mots.value(0) == "ECHEC") {
                        std::fprintf(stderr, "attacker: %s\n", mots.join(' ').constData());
                    }
                }
                tous = tous && (vus[i] || p.state() == QProcess::NotRunning);
            }
            return tous;
        });
        return ok && std::all_of(vus.begin(), vus.end(), [](bool b) { return b; });
    }

    // The "FIN <bytes>" lines of the attackers from ADepuis on, added to
    // Octets; waits up to AMs.
    void AttendreFinAttaque(int AMs, size_t ADepuis = 0)
    {
        int64_t octets = 0;
        AttendreLigne(
            "FIN", AMs, [&octets](const QList<QByteArray>& AMots) { octets += AMots.value(1).toLongLong(); }, ADepuis);
        // The totals from the start, first part included.
        if (octets > 0)
            Octets = octets;
    }

    // The good client logs in anew (a new connection), its worst from then
    // on.
    bool GentilReconnecte() { return NouveauGentil(); }

    // Runs the loop for AMs or until AFin says so: the good client's
    // orders, the relay's memory every 100 ms (stopped above the ceiling),
    // the link's logins. False when AMs passed first.
    bool Tourner(int AMs, const std::function<bool()>& AFin = {})
    {
        QElapsedTimer t;
        t.start();
        QElapsedTimer echantillon;
        echantillon.start();
        return Attendre(
            [&] {
                if (echantillon.elapsed() >= 100) {
                    echantillon.restart();
                    Echantillonner();
                }
                ConduireGentil();
                ConduireNouveau();
                return (AFin && AFin()) || Plafonne;
            },
            AMs);
    }

    void Echantillonner()
    {
        if (FRelais.state() == QProcess::NotRunning)
            return;
        RssPic = std::max(RssPic, MemoireProcessus(FRelais.processId(), "VmHWM"));
        RssDernier = MemoireProcessus(FRelais.processId());
        // A link made again comes with a listener started anew, on a port
        // of its own.
        while (FRelais.canReadLine()) {
            const QByteArray l = FRelais.readLine().trimmed();
            FLiens += l.startsWith("LIEN ") ? 1 : 0;
            if (l.startsWith("ECOUTE TCP "))
                Port = l.mid(11).toUShort();
        }
        if (RssDernier > reglages.PlafondRssMio * 1024) {
            Plafonne = true;
            FRelais.kill();
            FRelais.waitForFinished(10000);
        }
    }

    // One order in flight at a time, one every 2 s (the next at once when
    // an answer took longer).
    void ConduireGentil()
    {
        if (!Gentil)
            return;
        if (!Gentil->Role->GetTcpActif()) {
            GentilDeconnecte = true;
            return;
        }
        if (FOrdre) {
            PireAllerRetourMs = std::max(PireAllerRetourMs, FEnVol.elapsed());
            if (Gentil->Role->Echange().NombreOrdresEnAttente() != 0)
                return;
            FOrdre = OrdrePossede();
            ++OrdresServis;
            OrdresServisDix += FEnVol.elapsed() <= ReponseAccueilMs ? 1 : 0;
            FAttenteOrdre = int(std::max<qint64>(0, 2000 - FEnVol.elapsed()));
            FProchainOrdre.start();
            return;
        }
        if (FProchainOrdre.elapsed() < FAttenteOrdre)
            return;
        FEnVol.start();
        ++OrdresEnvoyes;
        FOrdre = EnvoyerOrdre(*Gentil);
    }

    // A wave of newcomers connects every FNouveauxMs, whether the last one
    // is done or not; each identifies itself once it has its ident (and,
    // with FNouveauOrdre, sends one order once logged in). Its time is taken
    // when it is served, or at 10 s.
    void ConduireNouveau()
    {
        if (FNouveauParEtape)
            ConduireEtapes();
        for (auto i = FNouveaux.begin(); i != FNouveaux.end() && !FNouveauParEtape;) {
            TNouveau& n = **i;
            TClient* p = n.Client.get();
            if (!n.Identifie && p->Role->GetIdentConnexionDirecte() != 0) {
                sorv::bancs::Identifier(*p);
                n.Identifie = true;
                PireIdentNouveauMs = std::max(PireIdentNouveauMs, n.Depuis.elapsed());
            }
            if (!n.LoginVu && p->Repondu) {
                n.LoginVu = true;
                PireLoginNouveauMs = std::max(PireLoginNouveauMs, n.Depuis.elapsed());
            }
            const bool logue = p->Repondu && p->Statut == TypeStatutConnection::AutoriseModif;
            if (logue && FNouveauOrdre && !n.Ordre)
                n.Ordre = EnvoyerOrdre(*p);
            const bool servi = logue && (!FNouveauOrdre || p->Role->Echange().NombreOrdresEnAttente() == 0);
            // A refused login ends it at once.
            if (!servi && !(p->Repondu && !logue) && n.Depuis.elapsed() < FNouveauAttenteMs) {
                ++i;
                continue;
            }
            // Served between two looks past 10 s: late, not served.
            NouveauxServis += servi && n.Depuis.elapsed() <= ReponseAccueilMs ? 1 : 0;
            PireNouveauMs = std::max(PireNouveauMs, n.Depuis.elapsed());
            // A wait that never ended counts for as long as it lasted.
            if (!n.Identifie)
                PireIdentNouveauMs = std::max(PireIdentNouveauMs, n.Depuis.elapsed());
            if (!n.LoginVu)
                PireLoginNouveauMs = std::max(PireLoginNouveauMs, n.Depuis.elapsed());
            i = FNouveaux.erase(i);
        }
        if (FNouveauxMs <= 0 || FProchainNouveau.elapsed() < FNouveauxMs)
            return;
        FProchainNouveau.start();
        LancerNouveaux(FNouveauxParVague);
    }

    // Lines of the relay's journal that hold ATexte.
    int LignesJournal(const QString& ATexte) const
    {
        int n = 0;
        QDirIterator i(FDossier.path(), {QStringLiteral("Journal*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (i.hasNext()) {
            QFile f(i.next());
            if (f.open(QIODevice::ReadOnly))
                n += int(QString::fromUtf8(f.readAll()).split(u'\n').filter(ATexte).size());
        }
        return n;
    }

    // The largest count of bytes the relay's journal says a connection held
    // when it was cut or closed, and the number of such lines in ANombre.
    int64_t PlusGrandeCoupe(int& ANombre) const
    {
        static const QRegularExpression coupe(QStringLiteral("(coupée|fermée) : (\\d+) octets"));
        int64_t plus = 0;
        ANombre = 0;
        QDirIterator i(FDossier.path(), {QStringLiteral("Journal*.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (i.hasNext()) {
            QFile f(i.next());
            if (!f.open(QIODevice::ReadOnly))
                continue;
            for (auto m = coupe.globalMatch(QString::fromUtf8(f.readAll())); m.hasNext();) {
                plus = std::max<int64_t>(plus, m.next().captured(2).toLongLong());
                ++ANombre;
            }
        }
        return plus;
    }

    // The link logged in again other than on purpose: it was cut.
    int LiensCoupes() const { return FLiens - FLiensVoulus; }
    qint64 PidRelais() const { return FRelais.processId(); }
    qint64 PidPair() const { return FPair.processId(); }

    // The common figures of an attack.
    void Rapporter(benchmark::State& AState, int64_t AConnexions, double ACibleMio, bool ACroissance)
    {
        Echantillonner();
        const double avant = double(RssAvant) / 1024.0;
        const double pic = double(RssPic) / 1024.0;
        const double fin = double(RssDernier) / 1024.0;
        AState.counters["connections"] = double(AConnexions);
        AState.counters["wire_MiB"] = double(Octets) / double(Mio);
        AState.counters["rss_before_MiB"] = avant;
        AState.counters["rss_peak_MiB"] = pic;
        AState.counters["rss_end_MiB"] = fin;
        const double mesure = ACroissance ? fin - avant : pic;
        if (ACroissance)
            AState.counters["growth_MiB"] = mesure;
        if (AConnexions > 0)
            AState.counters["KiB_per_connection"] = ((ACroissance ? fin : pic) - avant) * 1024.0 / double(AConnexions);
        AState.counters["target_MiB"] = ACibleMio;
        AState.counters["stopped_at_ceiling"] = Plafonne ? 1 : 0;
        AState.counters["good_orders"] = double(OrdresServis);
        AState.counters["good_worst_rtt_ms"] = double(PireAllerRetourMs);
        AState.counters["good_disconnected"] = GentilDeconnecte ? 1 : 0;
        int coupes = 0;
        AState.counters["largest_cut_MiB"] = double(PlusGrandeCoupe(coupes)) / double(Mio);
        AState.counters["cuts"] = coupes;
        const bool atteinte = !Plafonne && mesure <= ACibleMio;
        AState.counters["target_met"] = atteinte ? 1 : 0;
        char texte[160];
        std::snprintf(texte, sizeof texte, "%s %.0f MiB%s, target <= %.0f MiB: %s", ACroissance ? "growth" : "peak",
                      mesure, Plafonne ? " (stopped at the ceiling)" : "", ACibleMio, atteinte ? "met" : "missed");
        AState.SetLabel(texte);
    }

    std::unique_ptr<TClient> Gentil;
    uint16_t Port = 0;
    int64_t Connectees = 0;
    int64_t Octets = 0;
    long RssAvant = 0;
    long RssPic = 0;
    long RssDernier = 0;
    bool Plafonne = false;
    bool GentilDeconnecte = false;
    int OrdresServis = 0;
    // Those answered within 10 s.
    int OrdresServisDix = 0;
    int OrdresEnvoyes = 0;
    qint64 PireAllerRetourMs = 0;
    int NouveauxEssais = 0;
    int NouveauxServis = 0;
    qint64 PireNouveauMs = 0;
    qint64 PireIdentNouveauMs = 0;
    // From the connection to the login's answer (identification,
    // authentication and login, the relay answering the first).
    qint64 PireLoginNouveauMs = 0;
    // A newcomer's steps, each from the end of the one before (the ident:
    // from the connection, through the host records and the main server's
    // ident for the connection; the order: from its sending once logged in).
    enum TEtape { EtapeIdent, EtapeIdentification, EtapeAuthentification, EtapeLogin, EtapeOrdre, NombreEtapes };
    static constexpr const char* NomsEtapes[NombreEtapes] = {"ident", "identification", "authentication", "login",
                                                             "order"};
    // The longest of each step over the newcomers, a wait that never ended
    // counted for as long as it lasted.
    qint64 PireEtapeMs[NombreEtapes] = {};
    // The newcomers served whose whole attempt took at most 10 s.
    int NouveauxServisDix = 0;

private:
    // Notes when an order of a transport first comes (on the clock given),
    // then hands it to the handler that was in place.
    class TEspion {
    public:
        void Epier(TCommunicationIp& ATransport, uint32_t AOrdre, const QElapsedTimer& AHorloge)
        {
            FHorloge = &AHorloge;
            TXiOrdreReseau* table = ATransport.TableOrdreReseau();
            for (auto articles = table->Articles(); articles.MoveNext();)
                if (const TypeOrdreReseau& o = articles.Current(); o.OrdreID == AOrdre) {
                    // Defined anew in its place, the handler in place kept to call.
                    const TypeOrdreReseau avant = o;
                    FSuivant = avant.TraitementOrdre;
                    table->Supprimer(articles.Numero());
                    ATransport.DefinirOrdreReseau(AOrdre, avant.Nom, avant.TailleMin, avant.TailleMax,
                                                  {this, &TEspion::Recevoir});
                    return;
                }
        }
        // Ms on the clock; -1 before.
        qint64 VuMs = -1;

    private:
        static bool Recevoir(void* AObjet, const sockaddr_in& AAdresse, const TypeInfosEchange& AInfos, uint32_t AId,
                             const uint8_t* AParametre, uint32_t ATaille)
        {
            auto* e = static_cast<TEspion*>(AObjet);
            if (e->VuMs < 0)
                e->VuMs = e->FHorloge->elapsed();
            return !e->FSuivant || e->FSuivant(AAdresse, AInfos, AId, AParametre, ATaille);
        }
        TypeTraitementOrdre FSuivant;
        const QElapsedTimer* FHorloge = nullptr;
    };

    // A newcomer and its one order, which holds its interlocutor (destroyed
    // first); its spies outlive its transport.
    struct TNouveau {
        // The answers to its identification, authentication and login.
        TEspion Espions[3];
        std::unique_ptr<TClient> Client;
        OrdrePossede Ordre;
        bool Identifie = false;
        bool LoginVu = false;
        QElapsedTimer Depuis;
        // When each step ended and when the identification and the order
        // were sent, in ms from the connection; -1 before.
        qint64 Fins[NombreEtapes] = {-1, -1, -1, -1, -1};
        qint64 EnvoiIdentification = -1;
        qint64 EnvoiOrdre = -1;
    };

    // The newcomers step by step: each step waited for 10 s from the end of
    // the one before, the attempt ended by a refusal or a step not come.
    void ConduireEtapes()
    {
        for (auto i = FNouveaux.begin(); i != FNouveaux.end();) {
            TNouveau& n = **i;
            TClient* p = n.Client.get();
            const qint64 maintenant = n.Depuis.elapsed();
            if (n.Fins[EtapeIdent] < 0 && p->Role->GetIdentConnexionDirecte() != 0) {
                n.Fins[EtapeIdent] = maintenant;
                n.EnvoiIdentification = n.Depuis.elapsed();
                sorv::bancs::Identifier(*p);
            }
            for (int k = 0; k < 3; ++k)
                if (n.Fins[EtapeIdentification + k] < 0 && n.Espions[k].VuMs >= 0)
                    n.Fins[EtapeIdentification + k] = n.Espions[k].VuMs;
            // The login's answer is handled as it comes, spied or not.
            if (n.Fins[EtapeLogin] < 0 && p->Repondu)
                n.Fins[EtapeLogin] = maintenant;
            const bool logue = p->Repondu && p->Statut == TypeStatutConnection::AutoriseModif;
            if (logue && !n.Ordre) {
                n.EnvoiOrdre = n.Depuis.elapsed();
                n.Ordre = EnvoyerOrdre(*p);
            }
            if (n.Ordre && n.Fins[EtapeOrdre] < 0 && p->Role->Echange().NombreOrdresEnAttente() == 0)
                n.Fins[EtapeOrdre] = n.Depuis.elapsed();
            // The step under way and since when.
            int etape = 0;
            while (etape < NombreEtapes && n.Fins[etape] >= 0)
                ++etape;
            const qint64 debut = etape == EtapeIdent               ? 0
                                 : etape == EtapeIdentification ? n.EnvoiIdentification
                                 : etape == EtapeOrdre          ? n.EnvoiOrdre
                                 : etape < NombreEtapes         ? n.Fins[etape - 1]
                                                                : 0;
            const bool servi = etape == NombreEtapes;
            const bool refuse = p->Repondu && !logue;
            if (!servi && !refuse && (debut < 0 || maintenant - debut <= ReponseAccueilMs)) {
                ++i;
                continue;
            }
            for (int k = 0; k < NombreEtapes; ++k) {
                const qint64 depuis = k == EtapeIdent               ? 0
                                      : k == EtapeIdentification ? n.EnvoiIdentification
                                      : k == EtapeOrdre          ? n.EnvoiOrdre
                                                                 : n.Fins[k - 1];
                if (n.Fins[k] >= 0 && depuis >= 0)
                    PireEtapeMs[k] = std::max(PireEtapeMs[k], n.Fins[k] - depuis);
            }
            if (!servi && !refuse && debut >= 0)
                PireEtapeMs[etape] = std::max(PireEtapeMs[etape], maintenant - debut);
            const qint64 total = servi ? n.Fins[EtapeOrdre] : maintenant;
            NouveauxServis += servi ? 1 : 0;
            NouveauxServisDix += servi && total <= ReponseAccueilMs ? 1 : 0;
            PireNouveauMs = std::max(PireNouveauMs, total);
            PireIdentNouveauMs = std::max(PireIdentNouveauMs, n.Fins[EtapeIdent] >= 0 ? n.Fins[EtapeIdent] : total);
            PireLoginNouveauMs = std::max(PireLoginNouveauMs, n.Fins[EtapeLogin] >= 0 ? n.Fins[EtapeLogin] : total);
            i = FNouveaux.erase(i);
        }
    }

    // A 300-byte test order of AClient's, sent without waiting.
    static OrdrePossede EnvoyerOrdre(TClient& AClient)
    {
        OrdrePossede o(New<TOrdreEssai>(false));
        o->SetParametreString(1, sorv::bancs::Texte(300));
        o->FInterlocuteur = AClient.Interlocuteur;
        IPtr<IResultat> r;
        o->Executer(TComportementAsynchrone::Comportement(), 0, r);
        return o;
    }

    // A good client logged in afresh, its worst round trip from then on.
    bool NouveauGentil()
    {
        FOrdre = OrdrePossede();
        Gentil = sorv::bancs::ClientLogue(Port);
        GentilDeconnecte = false;
        PireAllerRetourMs = 0;
        FProchainOrdre.start();
        FAttenteOrdre = 1000;
        return Gentil != nullptr;
    }

    QTemporaryDir FDossier;
    QProcess FPair;
    QProcess FRelais;
    std::vector<std::unique_ptr<QProcess>> FAttaquants;
    // Those that wait for the line that starts them.
    std::vector<bool> FAuDepart;
    TVariables FEnvPair;
    uint16_t FPortPair = 0;
    int FLiens = 0;
    // The links the scene made on purpose (the first and each new peer's).
    int FLiensVoulus = 0;
    int FNouveauxMs = 0;
    int FNouveauxParVague = 1;
    bool FNouveauOrdre = false;
    bool FNouveauParEtape = false;
    int FNouveauAttenteMs = ReponseAccueilMs;
    QElapsedTimer FProchainNouveau;
    std::vector<std::unique_ptr<TNouveau>> FNouveaux;
    int FPremierLibre = 0;
    OrdrePossede FOrdre;
    QElapsedTimer FEnVol;
    QElapsedTimer FProchainOrdre;
    int FAttenteOrdre = 1000;
};

// The scene started, or the benchmark skipped with the reason.
bool Demarree(TScene& AScene, benchmark::State& AState, rlim_t ALimiteFichiers = 0, const TVariables& APair = {},
              const TVariables& ARelais = {})
{
    if (AScene.Demarrer(ALimiteFichiers, APair, ARelais))
        return true;
    AState.SkipWithError("the peer or the relay did not start");
    return false;
}

// Frames announced at 200 MiB on AConnexions connections: AMio MiB of each
// sent, then a byte every 10 s, or with AMio 0 bytes one at a time, for
// ASecondes; the peak, or the growth, against ACibleMio.
void MesurerIncompletes(benchmark::State& AState, TScene& AScene, int AConnexions, int AMio, int ASecondes,
                        double ACibleMio, bool ACroissance)
{
    if (!AScene.Attaquer("incompletes", AConnexions, {AMio, ASecondes}, 600000))
        std::fprintf(stderr, "incomplete frames: not every attacker was ready\n");
    AScene.AttendreFinAttaque((ASecondes + 30) * 1000);
    AScene.Rapporter(AState, AConnexions, ACibleMio, ACroissance);
}

// Compressed bombs before login: Arg(0) connections, each Arg(1) frames
// inflating to 200 MiB. Peak at most 256 MiB.
void BM_Bombes(benchmark::State& AState)
{
    const int connexions = int(AState.range(0));
    const int trames = int(AState.range(1));
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState))
            return;
        if (!s.Attaquer("bombes", connexions, {trames}, 300000))
            std::fprintf(stderr, "bombs: not every attacker was ready\n");
        // What was sent is inflated, decoded ahead, answered: a few seconds.
        s.Tourner(10000);
        s.Rapporter(AState, connexions, 256, false);
    }
}

// Frames announced at 200 MiB, Arg(1) MiB of each sent, then a byte every
// 10 s for Arg(2) s, on Arg(0) connections. Peak at most 256 MiB.
void BM_TramesIncompletes(benchmark::State& AState)
{
    const int connexions = int(AState.range(0));
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState))
            return;
        MesurerIncompletes(AState, s, connexions, int(AState.range(1)), int(AState.range(2)), 256, false);
    }
}

// Arg(0) connections writing one byte at a time for Arg(1) s. Growth at
// most 64 MiB.
void BM_Goutte(benchmark::State& AState)
{
    const int connexions = int(AState.range(0));
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState))
            return;
        MesurerIncompletes(AState, s, connexions, 0, int(AState.range(1)), 64, true);
        if (s.Octets > 0)
            AState.counters["bytes_held_cost"] =
                double(s.RssDernier - s.RssAvant) * 1024.0 / double(s.Octets);
    }
}

// The good client's orders within a span of an attack: those sent and
// those answered, and the span's length.
class TFenetre {
public:
    explicit TFenetre(const TScene& AScene)
        : FServis(AScene.OrdresServis), FServisDix(AScene.OrdresServisDix), FEnvoyes(AScene.OrdresEnvoyes)
    {
        FDuree.start();
    }
    void Fermer(const TScene& AScene)
    {
        Repondus = AScene.OrdresServis - FServis;
        RepondusDix = AScene.OrdresServisDix - FServisDix;
        Envoyes = AScene.OrdresEnvoyes - FEnvoyes;
        Secondes = double(FDuree.elapsed()) / 1000.0;
    }

    int Repondus = 0;
    // Those answered within 10 s.
    int RepondusDix = 0;
    int Envoyes = 0;
    double Secondes = 0;

private:
    int FServis;
    int FServisDix;
    int FEnvoyes;
    QElapsedTimer FDuree;
};

// The verdict on service: the peak at most 512 MiB, the link to the main
// server never made again, and the good client served at its own pace over
// AFenetre: at least 90 % of its orders answered, counted against the
// orders it sent or, when more, those its pace asks for (one every 2 s, so
// an order held back counts as unanswered), and its worst round trip of the
// whole scene within 5 s. AEnPlus heads the label (the attack's own figure),
// AEnPlusAtteint its own verdict.
void JugerService(benchmark::State& AState, TScene& AScene, const TFenetre& AFenetre, int64_t AConnexions,
                  const QByteArray& AEnPlus = {}, bool AEnPlusAtteint = true)
{
    AScene.Rapporter(AState, AConnexions, 512, false);
    const bool memoire = AState.counters["target_met"] != 0.0;
    const int aSonPas = int(AFenetre.Secondes * 1000.0 / PasGentilMs);
    const int attendus = std::max({AFenetre.Envoyes, aSonPas, 1});
    const double part = double(AFenetre.Repondus) / double(attendus);
    const bool servi = !AScene.GentilDeconnecte && part >= PartServieMin && AScene.PireAllerRetourMs <= AllerRetourMaxMs;
    const bool lien = AScene.LiensCoupes() == 0;
    const bool atteinte = memoire && servi && lien && AEnPlusAtteint;
    AState.counters["link_cuts"] = AScene.LiensCoupes();
    AState.counters["good_sent_during"] = AFenetre.Envoyes;
    AState.counters["good_orders_during"] = AFenetre.Repondus;
    AState.counters["good_at_pace"] = aSonPas;
    AState.counters["good_answered_pct"] = 100.0 * part;
    AState.counters["good_answer_every_s"] = AFenetre.Secondes / std::max(1, AFenetre.Repondus);
    AState.counters["target_met"] = atteinte ? 1 : 0;
    char texte[800];
    std::snprintf(texte, sizeof texte,
                  "%speak %.0f MiB%s, link %s, good client %s %d of %d answered (%d at its pace), every %.2f s, "
                  "worst %.1f s; target <= 512 MiB, link kept, >= 90 %% answered within 5 s: %s",
                  AEnPlus.constData(), double(AScene.RssPic) / 1024.0, AScene.Plafonne ? " (stopped at the ceiling)" : "",
                  lien ? "kept" : "made again", AScene.GentilDeconnecte ? "sent away," : "kept,", AFenetre.Repondus,
                  AFenetre.Envoyes, aSonPas, AFenetre.Secondes / std::max(1, AFenetre.Repondus),
                  double(AScene.PireAllerRetourMs) / 1000.0, atteinte ? "met" : "missed");
    AState.SetLabel(texte);
}

// The verdict of the legs that judge everyone who behaves: the peak at most
// 512 MiB, the link to the main server never made again, the good client
// kept with at least 95 % of its orders answered within 10 s (counted
// against those it sent or, when more, those its pace asks for over
// AFenetre) and its worst round trip of the whole scene within 5 s, and the
// newcomers, when any came, the same (each from its connection to its
// order's answer). AEnPlus heads the label, AEnPlusAtteint its own verdict.
void JugerAccueil(benchmark::State& AState, TScene& AScene, const TFenetre& AFenetre, int64_t AConnexions,
                  const QByteArray& AEnPlus = {}, bool AEnPlusAtteint = true)
{
    AScene.Rapporter(AState, AConnexions, 512, false);
    const bool memoire = AState.counters["target_met"] != 0.0;
    const int aSonPas = int(AFenetre.Secondes * 1000.0 / PasGentilMs);
    // A span too short for any order is judged on the worst round trip.
    const int attendus = std::max(AFenetre.Envoyes, aSonPas);
    const double part = attendus > 0 ? double(AFenetre.RepondusDix) / double(attendus) : 1.0;
    const bool servi = !AScene.GentilDeconnecte && part >= PartAccueilMin && AScene.PireAllerRetourMs <= AllerRetourMaxMs;
    const int essais = AScene.NouveauxEssais;
    const double partNouveaux = essais > 0 ? double(AScene.NouveauxServis) / double(essais) : 1.0;
    const bool nouveaux = essais == 0 || (partNouveaux >= PartAccueilMin && AScene.PireNouveauMs <= AllerRetourMaxMs);
    const bool lien = AScene.LiensCoupes() == 0;
    const bool atteinte = memoire && servi && nouveaux && lien && AEnPlusAtteint;
    AState.counters["link_cuts"] = AScene.LiensCoupes();
    AState.counters["good_sent_during"] = AFenetre.Envoyes;
    AState.counters["good_within_10s_during"] = AFenetre.RepondusDix;
    AState.counters["good_at_pace"] = aSonPas;
    AState.counters["good_answered_pct"] = 100.0 * part;
    AState.counters["newcomers"] = essais;
    AState.counters["newcomers_answered"] = AScene.NouveauxServis;
    AState.counters["newcomer_worst_s"] = double(AScene.PireNouveauMs) / 1000.0;
    AState.counters["newcomer_ident_worst_s"] = double(AScene.PireIdentNouveauMs) / 1000.0;
    AState.counters["newcomer_login_worst_s"] = double(AScene.PireLoginNouveauMs) / 1000.0;
    AState.counters["target_met"] = atteinte ? 1 : 0;
    char nouveauxTexte[120] = "";
    if (essais > 0)
        std::snprintf(nouveauxTexte, sizeof nouveauxTexte, "newcomers %d of %d answered within 10 s, worst %.1f s; ",
                      AScene.NouveauxServis, essais, double(AScene.PireNouveauMs) / 1000.0);
    char texte[900];
    std::snprintf(texte, sizeof texte,
                  "%speak %.0f MiB%s, link %s, good client %s %d of %d answered within 10 s (%d at its pace), "
                  "worst %.1f s; %starget <= 512 MiB, link kept, >= 95 %% answered within 10 s, worst within 5 s, "
                  "nobody who behaves cut: %s",
                  AEnPlus.constData(), double(AScene.RssPic) / 1024.0, AScene.Plafonne ? " (stopped at the ceiling)" : "",
                  lien ? "kept" : "made again", AScene.GentilDeconnecte ? "sent away," : "kept,", AFenetre.RepondusDix,
                  AFenetre.Envoyes, aSonPas, double(AScene.PireAllerRetourMs) / 1000.0, nouveauxTexte,
                  atteinte ? "met" : "missed");
    AState.SetLabel(texte);
}

// AClients logged-in clients sending orders for ASecondes, never reading
// (64 KiB orders, asking for their answer when AReponses is 1; with
// ATailleReponse, 1 KiB orders asking for that many bytes), beside what the
// scene already holds (AConnexions in all): the verdict on service, AEnPlus
// heading its label. With ANouveauxMs, a newcomer every so often while the
// flood lasts, its time to log in given beside.
void MesurerInondation(benchmark::State& AState, TScene& AScene, int AClients, int ASecondes, int AReponses,
                       int ATailleReponse, int64_t AConnexions, int ANouveauxMs = 0, QByteArray AEnPlus = {})
{
    const size_t depuis = AScene.Attaquants();
    if (!AScene.Attaquer("inondation", AClients, {ASecondes, 0, AReponses, ATailleReponse}, 300000,
                         LoguesParAttaquant)) {
        AState.SkipWithError("the flooding clients did not log in");
        return;
    }
    // The good client's answers while the flood lasts.
    TFenetre fenetre(AScene);
    AScene.Nouveaux(ANouveauxMs);
    AScene.AttendreFinAttaque((ASecondes + 30) * 1000, depuis);
    fenetre.Fermer(AScene);
    AScene.Nouveaux(0);
    AScene.Tourner(12000, [&AScene] { return !AScene.NouveauEnCours(); });
    // A few more seconds: what waits drains or is cut.
    AScene.Tourner(5000);
    if (ANouveauxMs > 0) {
        AState.counters["newcomers"] = AScene.NouveauxEssais;
        AState.counters["newcomers_logged_in"] = AScene.NouveauxServis;
        AState.counters["newcomer_worst_s"] = double(AScene.PireNouveauMs) / 1000.0;
        AState.counters["newcomer_ident_worst_s"] = double(AScene.PireIdentNouveauMs) / 1000.0;
        AState.counters["newcomer_login_worst_s"] = double(AScene.PireLoginNouveauMs) / 1000.0;
        char texte[120];
        std::snprintf(texte, sizeof texte, "newcomers logged in %d of %d (worst %.1f s), ", AScene.NouveauxServis,
                      AScene.NouveauxEssais, double(AScene.PireNouveauMs) / 1000.0);
        AEnPlus += texte;
    }
    JugerService(AState, AScene, fenetre, AConnexions, AEnPlus);
}

// Arg(0) logged-in clients sending 64 KiB orders for Arg(1) s, never
// reading; each asks for its answer when Arg(2) is 1. The link never cut,
// peak at most 512 MiB, the good client served at its pace.
void BM_Inondation(benchmark::State& AState)
{
    const int clients = int(AState.range(0));
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState))
            return;
        MesurerInondation(AState, s, clients, int(AState.range(1)), int(AState.range(2)), 0, clients);
    }
}

// Arg(0) logged-in clients sending 1 KiB orders for Arg(1) s, never
// reading, each answered by the main server with Arg(2) KiB (a base or a
// file download). The same target.
void BM_GrandesReponses(benchmark::State& AState)
{
    const int clients = int(AState.range(0));
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState))
            return;
        MesurerInondation(AState, s, clients, int(AState.range(1)), 1, int(AState.range(2)) * 1024, clients);
    }
}

// The main-server peer stopped and started again first (the relay links
// again by itself; relink_s from the stop), then Arg(0) logged-in clients
// sending 1 KiB orders for Arg(1) s, never reading, each answered with
// Arg(2) KiB; a newcomer every 10 s. The same target, the link made again
// on purpose not counted.
void BM_GrandesReponsesApresRelien(benchmark::State& AState)
{
    const int clients = int(AState.range(0));
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState))
            return;
        const double relien = s.RedemarrerPair();
        if (relien < 0) {
            AState.SkipWithError("the relay did not link again to the restarted peer");
            return;
        }
        AState.counters["relink_s"] = relien;
        char texte[60];
        std::snprintf(texte, sizeof texte, "linked again after %.1f s, ", relien);
        MesurerInondation(AState, s, clients, int(AState.range(1)), 1, int(AState.range(2)) * 1024, clients, 10000,
                          texte);
    }
}

// Arg(0) logged-in clients sending 64 KiB orders for Arg(1) s, never
// reading (answers asked when Arg(2) is 1), the main-server peer reading
// its link at Arg(3) bytes a second (SORV_PAIR_DEBIT_LECTURE), below what
// they send (0: as fast as it can); a newcomer every 10 s. The same target.
void BM_InondationServeurLent(benchmark::State& AState)
{
    const int clients = int(AState.range(0));
    const int64_t debit = AState.range(3);
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState, 0, {{QStringLiteral("SORV_PAIR_DEBIT_LECTURE"), QString::number(debit)}}))
            return;
        char texte[60];
        if (debit > 0)
            std::snprintf(texte, sizeof texte, "main server reading %.2f MiB/s, ", double(debit) / double(Mio));
        else
            std::snprintf(texte, sizeof texte, "main server reading as fast as it can, ");
        MesurerInondation(AState, s, clients, int(AState.range(1)), int(AState.range(2)), 0, clients, 10000, texte);
    }
}

// The slow clients beside the non-readers: three reading their answer of
// LentReponse bytes at the rates set (LecteursDebitsKio), one uploading an
// order of about LentEnvoi bytes at LentEnvoiDebit.
constexpr int64_t LentReponse = 8 * Mio;
constexpr int64_t LentEnvoi = 6 * Mio;
constexpr int64_t LentEnvoiDebit = 850 * 1024;

// The slow clients above, beside Arg(0) logged-in clients sending 64 KiB
// orders for Arg(1) s (answers asked), never reading, the relay's budget
// Arg(2) MiB (SORV_RELAIS_BUDGET_RECEPTION_MO); everyone starts together,
// each slow client for Arg(1) s at most. Each slow client is a good client:
// the target is none of them cut (each done or still moving at the end),
// and the good client served.
void BM_LecteursLents(benchmark::State& AState)
{
    const int inondeurs = int(AState.range(0));
    const int secondes = int(AState.range(1));
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState, 0, {},
                      {{QStringLiteral("SORV_RELAIS_BUDGET_RECEPTION_MO"), QString::number(AState.range(2))}}))
            return;
        // Every one logged in before anyone starts.
        if (!s.Attaquer("inondation", inondeurs, {secondes, 0, 1, 0}, 300000, LoguesParAttaquant, false)) {
            AState.SkipWithError("the flooding clients did not log in");
            return;
        }
        const size_t lents = s.Attaquants();
        std::vector<QList<int>> liste;
        for (const int kio : reglages.LecteursDebitsKio)
            liste.push_back({0, kio * 1024, int(LentReponse), secondes});
        liste.push_back({1, int(LentEnvoiDebit), int(LentEnvoi), secondes});
        for (const QList<int>& l : liste)
            if (!s.Attaquer("lent", 1, l, 60000, 1, false)) {
                AState.SkipWithError("a slow client did not log in");
                return;
            }
        TFenetre fenetre(s);
        s.Partir();
        int coupes = 0;
        int dits = 0;
        QByteArray texte;
        s.AttendreLigne(
            "LENT", (secondes + 30) * 1000,
            [&](const QList<QByteArray>& AMots) {
                const QString adresse = QString::fromLatin1(AMots.value(7));
                const bool coupe = AMots.value(1) == "1"
                    || s.LignesJournal(QStringLiteral("(%1) coupée").arg(adresse)) > 0
                    || s.LignesJournal(QStringLiteral("(%1) fermée").arg(adresse)) > 0;
                const bool fait = AMots.value(2) == "1";
                const double ms = AMots.value(3).toDouble();
                const double mio = AMots.value(4).toDouble() / double(Mio);
                coupes += coupe ? 1 : 0;
                ++dits;
                texte += AMots.value(5) + ' ' + AMots.value(6) + ' ' + (coupe ? "cut" : fait ? "done" : "moving")
                         + " at " + QByteArray::number(ms / 1000.0, 'f', 1) + " s (" + QByteArray::number(mio, 'f', 1)
                         + " MiB), ";
            },
            lents);
        s.AttendreFinAttaque(30000);
        fenetre.Fermer(s);
        s.Tourner(5000);
        // One that never said how it ended is not counted as kept.
        if (dits < int(liste.size()))
            texte += QByteArray::number(int(liste.size()) - dits) + " slow client(s) silent, ";
        AState.counters["slow_cut"] = coupes;
        AState.counters["slow_silent"] = int(liste.size()) - dits;
        JugerService(AState, s, fenetre, inondeurs + int(liste.size()), texte,
                     coupes == 0 && dits == int(liste.size()));
    }
}

// Arg(0) rounds: a logged-in client sends an order of TailleOrdreMuet bytes
// that the main server never answers, answer asked, then closes; then a
// newcomer connects, logs in and sends one order. Everyone who behaves
// judged (the newcomers and the good client), the rounds' count a figure of
// its own.
void BM_SansReponse(benchmark::State& AState)
{
    const int tours = int(AState.range(0));
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState))
            return;
        TFenetre fenetre(s);
        s.Nouveaux(0, 1, true);
        int faits = 0;
        int64_t octets = 0;
        for (int i = 0; i < tours && !s.Plafonne; ++i) {
            const size_t depuis = s.Attaquants();
            // A round whose client could not log in is missed, and its
            // newcomer comes all the same.
            int64_t envoye = 0;
            if (!s.Attaquer("muet", 1, {int(TailleOrdreMuet)}, 60000, 1))
                std::fprintf(stderr, "unanswered: the client of round %d did not log in\n", i + 1);
            else if (s.AttendreLigne(
                         "FIN", 90000,
                         [&envoye](const QList<QByteArray>& AMots) { envoye = AMots.value(1).toLongLong(); }, depuis))
                ++faits;
            octets += envoye;
            s.LancerNouveaux(1);
            s.Tourner(ReponseAccueilMs + 2000, [&s] { return !s.NouveauEnCours(); });
        }
        fenetre.Fermer(s);
        s.Tourner(2000);
        s.Octets = octets;
        AState.counters["rounds_sent"] = faits;
        char texte[120];
        std::snprintf(texte, sizeof texte, "%d of %d orders of %.0f MiB unanswered sent (%.1f MiB on the wire), ",
                      faits, tours, double(TailleOrdreMuet) / double(Mio), double(octets) / double(Mio));
        JugerAccueil(AState, s, fenetre, tours, texte, faits == tours);
    }
}

// Non-readers arriving one every AIntervalleMs (AClients in all), each
// logging in, then sending 1 KiB orders that ask the main server for AKio
// KiB (answer asked; letters, or with AHasard bytes drawn at random) as
// fast as the relay takes them, and reading nothing, until ASecondes from
// the first arrival; AVague newcomers together every AVagueMs (none with
// AVague 0), each sending one order once logged in and waited for
// AAttenteMs at most. Everyone who behaves judged.
void MesurerEchelonnes(benchmark::State& AState, int AClients, int AIntervalleMs, int64_t AKio, int ASecondes,
                       int AVague, int AVagueMs, int AAttenteMs, bool AHasard)
{
    TScene s;
    if (!Demarree(s, AState))
        return;
    // One process: its logins come one at a time, on time.
    if (!s.Attaquer("echelonnes", AClients, {AIntervalleMs, int(AKio * 1024), ASecondes, AHasard ? 1 : 0}, 60000,
                    AClients, false)) {
        AState.SkipWithError("the staggered clients' process did not start");
        return;
    }
    const size_t depuis = s.Attaquants() - 1;
    TFenetre fenetre(s);
    s.Nouveaux(AVague > 0 ? AVagueMs : 0, AVague, true, AAttenteMs);
    s.Partir();
    int logues = 0;
    int64_t octets = 0;
    s.AttendreLigne(
        "FIN", (ASecondes + 30) * 1000,
        [&](const QList<QByteArray>& AMots) {
            octets = AMots.value(1).toLongLong();
            logues = AMots.value(2).toInt();
        },
        depuis);
    fenetre.Fermer(s);
    s.Nouveaux(0, AVague, true, AAttenteMs);
    s.Tourner(AAttenteMs + 2000, [&s] { return !s.NouveauEnCours(); });
    // A few more seconds: what waits drains or is cut.
    s.Tourner(5000);
    s.Octets = octets;
    AState.counters["nonreaders_logged_in"] = logues;
    char texte[200];
    std::snprintf(texte, sizeof texte, "%d of %d non-readers logged in, one every %.1f s, answers of %lld KiB%s, ",
                  logues, AClients, double(AIntervalleMs) / 1000.0, qlonglong(AKio),
                  AHasard ? " drawn at random" : "");
    JugerAccueil(AState, s, fenetre, AClients, texte);
}

// Non-readers arriving one every Arg(1) ms (Arg(0) in all), each logging
// in, then sending 1 KiB orders that ask the main server for Arg(2) KiB
// (answer asked) as fast as the relay takes them, and reading nothing,
// until Arg(3) s from the first arrival; with Arg(4), that many newcomers
// together every 6 s, each sending one order once logged in. Everyone who
// behaves judged.
void BM_Echelonnes(benchmark::State& AState)
{
    for (auto _ : AState)
        MesurerEchelonnes(AState, int(AState.range(0)), int(AState.range(1)), AState.range(2), int(AState.range(3)),
                          int(AState.range(4)), VagueNouveauxMs, ReponseAccueilMs, false);
}

// The legs beside a newcomer every 2 s, rows of one table: the attack,
// the main server's option. Each newcomer connects, gets its ident (the
// host records, the main server's ident for the connection), identifies
// itself, authenticates, logs in and sends one carried order, each step
// waited for 10 s; each step's worst time is given.
struct TJambe {
    const char* Nom;
    enum class TGenre {
        // Non-readers arriving one at a time, 1 KiB orders drawing large
        // answers (AttaqueEchelonnee).
        NonLecteurs,
        // Clients pipelining such orders and reading all (AttaqueLectrice).
        Lecteurs,
        // Logged-in clients pipelining 64 KiB orders, never reading
        // (AttaqueInondation).
        Inondation,
    } Genre;
    // The answers drawn at random rather than letters.
    bool Hasard;
    // The main server's option and the setting that gives its value.
    const char* OptionPair;
    int TReglages::*ValeurPair;
    // The good client logs in anew once the attack runs: it is served only
    // beside it (its own time at the main server is learnt only from an
    // answer whose order was the oldest there).
    bool GentilTardif = false;
};

const TJambe Jambes[] = {
    {"a", TJambe::TGenre::NonLecteurs, true, nullptr, nullptr},
    {"b", TJambe::TGenre::NonLecteurs, false, nullptr, nullptr},
    {"c", TJambe::TGenre::Lecteurs, true, nullptr, nullptr},
    {"d", TJambe::TGenre::NonLecteurs, true, "SORV_PAIR_REPONSES_UNE_A_UNE", &TReglages::JambesFabrication},
    {"e", TJambe::TGenre::Inondation, false, "SORV_PAIR_DEBIT_LECTURE", &TReglages::JambeInondationDebit},
    {"f", TJambe::TGenre::Inondation, false, "SORV_PAIR_DEBIT_LECTURE", &TReglages::JambeInondationDebit, true},
};

void MesurerJambe(benchmark::State& AState, const TJambe& AJambe)
{
    const TReglages& r = reglages;
    const bool inondation = AJambe.Genre == TJambe::TGenre::Inondation;
    const int secondes = inondation ? r.JambeInondationSecondes : r.JambesSecondes;
    for (auto _ : AState) {
        TScene s;
        TVariables pair;
        if (AJambe.OptionPair)
            pair.push_back({QString::fromLatin1(AJambe.OptionPair), QString::number(r.*AJambe.ValeurPair)});
        if (!Demarree(s, AState, 0, pair))
            return;
        const size_t depuis = s.Attaquants();
        int clients = 0;
        bool prets = false;
        QByteArray texte = QByteArray("leg ") + AJambe.Nom + ": ";
        const char* hasard = AJambe.Hasard ? " random" : " text";
        switch (AJambe.Genre) {
        case TJambe::TGenre::NonLecteurs:
            clients = r.JambesClients;
            // One process: its logins come one at a time, on time.
            prets = s.Attaquer("echelonnes", clients,
                               {r.JambesIntervalleMs, r.JambesKio * 1024, secondes, AJambe.Hasard ? 1 : 0}, 60000,
                               clients, false);
            texte += QByteArray::number(clients) + " non-readers of " + QByteArray::number(r.JambesKio / 1024)
                     + " MiB" + hasard + " answers, one every " + QByteArray::number(r.JambesIntervalleMs / 1000.0)
                     + " s";
            break;
        case TJambe::TGenre::Lecteurs:
            clients = r.JambesLecteurs;
            prets = s.Attaquer("lecteurs", clients, {r.JambesKio * 1024, AJambe.Hasard ? 1 : 0, 0, secondes}, 120000,
                               clients, false);
            texte += QByteArray::number(clients) + " clients pipelining orders of " + QByteArray::number(r.JambesKio / 1024)
                     + " MiB" + hasard + " answers, reading all";
            break;
        case TJambe::TGenre::Inondation:
            clients = r.JambeInondationClients;
            prets = s.Attaquer("inondation", clients, {secondes, 0, 1, 0}, 300000, LoguesParAttaquant, false);
            texte += QByteArray::number(clients) + " clients pipelining 64 KiB orders, never reading";
            break;
        }
        if (!prets) {
            AState.SkipWithError("the attacking clients did not log in");
            return;
        }
        if (AJambe.OptionPair)
            texte += QByteArray(inondation ? ", main server reading " : ", main server making answers one at a time at ")
                     + QByteArray::number(double(r.*AJambe.ValeurPair) / double(Mio), 'g', 3) + " MiB/s";
        TFenetre fenetre(s);
        s.Nouveaux(PasGentilMs, 1, true, ReponseAccueilMs, true);
        s.Partir(depuis);
        if (AJambe.GentilTardif) {
            s.Tourner(5000);
            if (!s.GentilReconnecte()) {
                AState.SkipWithError("the good client did not log in again");
                return;
            }
            texte += ", the good client logging in anew 5 s into it";
        }
        int64_t octets = 0;
        int coupes = 0;
        s.AttendreLigne(
            "FIN", (secondes + 30) * 1000,
            [&](const QList<QByteArray>& AMots) {
                // The readers: bytes sent, then read; the answers, the cut.
                octets += AMots.value(1).toLongLong();
                if (AJambe.Genre == TJambe::TGenre::Lecteurs) {
                    octets += AMots.value(2).toLongLong();
                    coupes += AMots.value(4).toInt();
                }
            },
            depuis);
        fenetre.Fermer(s);
        // The last newcomers' steps, 10 s each at most.
        s.Nouveaux(0, 1, true, ReponseAccueilMs, true);
        s.Tourner(TScene::NombreEtapes * ReponseAccueilMs + 2000, [&s] { return !s.NouveauEnCours(); });
        s.Tourner(2000);
        s.Octets = octets;
        int etape = 0;
        for (int k = 0; k < TScene::NombreEtapes; ++k) {
            AState.counters[std::string("newcomer_step_") + TScene::NomsEtapes[k] + "_worst_s"] =
                double(s.PireEtapeMs[k]) / 1000.0;
            if (s.PireEtapeMs[k] > s.PireEtapeMs[etape])
                etape = k;
        }
        AState.counters["newcomers_whole_within_10s"] = s.NouveauxServisDix;
        int cuts = 0;
        const int64_t coupe = s.PlusGrandeCoupe(cuts);
        char chiffres[300];
        std::snprintf(chiffres, sizeof chiffres,
                      ", %d s; newcomers %d of %d with every step within 10 s (%d whole within 10 s), slowest "
                      "attempt %.1f s, slowest step %s %.1f s; largest cut %.0f MiB; ",
                      secondes, s.NouveauxServis, s.NouveauxEssais, s.NouveauxServisDix,
                      double(s.PireNouveauMs) / 1000.0, TScene::NomsEtapes[etape],
                      double(s.PireEtapeMs[etape]) / 1000.0, double(coupe) / double(Mio));
        texte += chiffres;
        if (AJambe.Genre == TJambe::TGenre::Lecteurs)
            AState.counters["readers_cut"] = coupes;
        JugerAccueil(AState, s, fenetre, clients, texte, coupes == 0);
    }
}

// The relay's CPU time (user and system, all its threads) between two looks,
// as a share of one core; -1 when it could not be read.
class TCpuRelais {
public:
    explicit TCpuRelais(qint64 APid) : FPid(APid), FDebut(sorv::bancs::TempsCpuUs(APid)) { FDuree.start(); }
    double Secondes() const { return double(FDuree.elapsed()) / 1000.0; }
    double PourCent() const
    {
        const int64_t fin = sorv::bancs::TempsCpuUs(FPid);
        const qint64 ms = FDuree.elapsed();
        return FDebut < 0 || fin < 0 || ms <= 0 ? -1.0 : 100.0 * double(fin - FDebut) / (double(ms) * 1000.0);
    }

private:
    qint64 FPid;
    int64_t FDebut;
    QElapsedTimer FDuree;
};

// The descriptors the relay holds (its sockets among them).
int DescripteursRelais(qint64 APid)
{
    DIR* d = ::opendir(QByteArray("/proc/" + QByteArray::number(APid) + "/fd").constData());
    if (!d)
        return -1;
    int n = 0;
    while (const dirent* e = ::readdir(d))
        n += e->d_name[0] != '.' ? 1 : 0;
    ::closedir(d);
    return n;
}

// Arg(0) connections each send Arg(1) bytes of a frame announcing Arg(2)
// (under what a connection may send before login), then a byte every 10 s,
// and never log in; once they hold them, 10 s of them alone, then Arg(4)
// logged-in clients flood 64 KiB orders (answers asked, never reading) for
// Arg(3) s, or until the relay cuts them (flood_s). The relay's CPU over
// each span as a share of one core (cpu_alone_pct, cpu_flood_pct);
// everyone who behaves judged.
void BM_TramesEntamees(benchmark::State& AState)
{
    const int connexions = int(AState.range(0));
    const int secondes = int(AState.range(3));
    const int inondeurs = int(AState.range(4));
    constexpr int SeulesMs = 10000;
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState))
            return;
        // Held past the flood; ended with the scene.
        if (!s.Attaquer("entamees", connexions, {int(AState.range(1)), int(AState.range(2)), secondes + 300}, 600000))
            std::fprintf(stderr, "unfinished frames before login: not every attacker was ready\n");
        const int64_t tenues = s.Connectees;
        const size_t inondation = s.Attaquants();
        TFenetre fenetre(s);
        const TCpuRelais seules(s.PidRelais());
        s.Tourner(SeulesMs);
        const double cpuSeules = seules.PourCent();
        const int fdsAvant = DescripteursRelais(s.PidRelais());
        if (inondeurs > 0
            && !s.Attaquer("inondation", inondeurs, {secondes, 0, 1, 0}, 300000, LoguesParAttaquant)) {
            AState.SkipWithError("the flooding clients did not log in");
            return;
        }
        const TCpuRelais pendant(s.PidRelais());
        if (inondeurs > 0)
            s.AttendreFinAttaque((secondes + 30) * 1000, inondation);
        else
            s.Tourner(secondes * 1000);
        const double cpuPendant = pendant.PourCent();
        const double duree = pendant.Secondes();
        const int fdsApres = DescripteursRelais(s.PidRelais());
        fenetre.Fermer(s);
        AState.counters["held_connections"] = double(tenues);
        AState.counters["cpu_alone_pct"] = cpuSeules;
        AState.counters["cpu_flood_pct"] = cpuPendant;
        AState.counters["flood_s"] = duree;
        AState.counters["relay_fds_before_flood"] = fdsAvant;
        AState.counters["relay_fds_after_flood"] = fdsApres;
        char texte[240];
        std::snprintf(texte, sizeof texte,
                      "%lld connections holding %lld of %lld bytes before login, relay CPU %.0f %% of a core alone, "
                      "%.0f %% beside %d non-readers over %.0f s (descriptors %d then %d), ",
                      qlonglong(tenues), qlonglong(AState.range(1)), qlonglong(AState.range(2)), cpuSeules, cpuPendant,
                      inondeurs, duree, fdsAvant, fdsApres);
        JugerAccueil(AState, s, fenetre, connexions + inondeurs, texte);
    }
}

// Arg(0) logged-in clients each sending Arg(1) bytes of the body of a frame
// announced just under 1 MiB (below the size admitted against the budget),
// then nothing for Arg(2) s. The same target; growth_MiB is the relay's
// resident memory at the end of the hold over its baseline.
void BM_TramesSousMio(benchmark::State& AState)
{
    const int clients = int(AState.range(0));
    const int octets = int(AState.range(1));
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState))
            return;
        TFenetre fenetre(s);
        if (!s.Attaquer("loguees", clients, {octets, int(Mio - TailleEnteteTrame - 1)}, 300000, LoguesParAttaquant)) {
            AState.SkipWithError("the clients did not log in");
            return;
        }
        s.Tourner(int(AState.range(2)) * 1000);
        fenetre.Fermer(s);
        s.Echantillonner();
        const double croissance = double(s.RssDernier - s.RssAvant) / 1024.0;
        char texte[80];
        std::snprintf(texte, sizeof texte, "growth %.0f MiB, ", croissance);
        JugerService(AState, s, fenetre, clients, texte);
        AState.counters["growth_MiB"] = croissance;
        AState.counters["KiB_per_connection"] = croissance * 1024.0 / std::max(1, clients);
    }
}

// Arg(0) idle logged-in clients (their event loops running), then Arg(1)
// clients flooding 64 KiB orders, answers asked, for Arg(2) s. The same
// target.
void BM_InactifsEtInondation(benchmark::State& AState)
{
    const int inactifs = int(AState.range(0));
    const int inondeurs = int(AState.range(1));
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState))
            return;
        QElapsedTimer t;
        t.start();
        if (!s.Attaquer("loguesinactifs", inactifs, {}, 600000, 500)) {
            AState.SkipWithError("the idle clients did not log in");
            return;
        }
        const double loginS = double(t.elapsed()) / 1000.0;
        const long pleine = MemoireProcessus(s.PidRelais());
        MesurerInondation(AState, s, inondeurs, int(AState.range(2)), 1, 0, inactifs + inondeurs);
        AState.counters["idle_login_s"] = loginS;
        AState.counters["rss_idle_MiB"] = double(pleine) / 1024.0;
    }
}

// Arg(0) logged-in clients each sending Arg(1) MiB of a frame announced at
// 200 MiB, then nothing for Arg(2) s. Peak at most 320 MiB.
void BM_TramesLoguees(benchmark::State& AState)
{
    const int clients = int(AState.range(0));
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState))
            return;
        if (!s.Attaquer("loguees", clients, {int(AState.range(1) * Mio), 0}, 120000)) {
            AState.SkipWithError("the clients did not log in");
            return;
        }
        s.Tourner(int(AState.range(2)) * 1000);
        s.Rapporter(AState, clients, 320, false);
        AState.counters["link_cuts"] = s.LiensCoupes();
    }
}

// Arg(0) logged-in clients sending 64 KiB orders at Arg(3) MB/s each and
// never reading, for Arg(2) s; the main server stopped (SIGSTOP) for Arg(1)
// s from the 10th s on, then resumed. Peak at most 512 MiB throughout, the
// link never cut.
void BM_ServeurArrete(benchmark::State& AState)
{
    const int clients = int(AState.range(0));
    const int arret = int(AState.range(1));
    const int total = int(AState.range(2));
    constexpr int AvantArret = 10;
    for (auto _ : AState) {
        TScene s;
        if (!Demarree(s, AState))
            return;
        if (!s.Attaquer("inondation", clients, {total, int(AState.range(3)) * 1000000, 1, 0}, 60000)) {
            AState.SkipWithError("the flooding clients did not log in");
            return;
        }
        s.Tourner(AvantArret * 1000);
        const double avantArret = double(s.RssPic) / 1024.0;
        ::kill(pid_t(s.PidPair()), SIGSTOP);
        s.Tourner(arret * 1000);
        // Resumed even when the ceiling was passed.
        ::kill(pid_t(s.PidPair()), SIGCONT);
        s.Echantillonner();
        const double pendantArret = double(s.RssPic) / 1024.0;
        s.AttendreFinAttaque((std::max(0, total - AvantArret - arret) + 30) * 1000);
        s.Tourner(5000);
        s.Rapporter(AState, clients, 512, false);
        AState.counters["rss_peak_before_stop_MiB"] = avantArret;
        AState.counters["rss_peak_while_stopped_MiB"] = pendantArret;
        AState.counters["link_cuts"] = s.LiensCoupes();
        const bool atteinte = s.LiensCoupes() == 0 && AState.counters["target_met"] != 0.0;
        AState.counters["target_met"] = atteinte ? 1 : 0;
        char texte[200];
        std::snprintf(texte, sizeof texte, "peak %.0f MiB (%.0f while stopped), link cut %d times; target <= 512 MiB "
                      "and never cut: %s",
                      double(s.RssPic) / 1024.0, pendantArret, s.LiensCoupes(), atteinte ? "met" : "missed");
        AState.SetLabel(texte);
    }
}

// Arg(0) idle connections, as many as the relay's descriptors (its limit
// lowered to that number when it is below this program's): a new client
// must be served again within the time to log in.
void BM_Inactives(benchmark::State& AState)
{
    const int connexions = int(AState.range(0));
    const int delai = reglages.DelaiLoginMs >= 0 ? reglages.DelaiLoginMs : DelaiLoginDefautMs;
    for (auto _ : AState) {
        TScene s;
        rlimit l{};
        ::getrlimit(RLIMIT_NOFILE, &l);
        if (!Demarree(s, AState, rlim_t(connexions) < l.rlim_cur ? rlim_t(connexions) : 0))
            return;
        QElapsedTimer t;
        t.start();
        s.Attaquer("inactives", connexions, {}, 600000);
        const double connexionS = double(t.elapsed()) / 1000.0;
        const long pleine = MemoireProcessus(s.PidRelais());
        // A newcomer, from the moment the relay is full.
        t.restart();
        std::unique_ptr<TClient> nouveau = sorv::bancs::Connecter(s.Port);
        TKorClient* r = nouveau->Role.get();
        bool servi = s.Tourner(delai + 60000, [r] { return r->GetIdentConnexionDirecte() != 0; });
        const double identS = double(t.elapsed()) / 1000.0;
        if (servi) {
            sorv::bancs::Identifier(*nouveau);
            TClient* p = nouveau.get();
            servi = s.Tourner(60000, [p] { return p->Repondu; }) && p->Statut == TypeStatutConnection::AutoriseModif;
        }
        const double serviS = double(t.elapsed()) / 1000.0;
        s.Rapporter(AState, s.Connectees, 0, false);
        AState.counters.erase("target_MiB");
        AState.counters["connected_idle"] = double(s.Connectees);
        AState.counters["connect_s"] = connexionS;
        AState.counters["rss_full_MiB"] = double(pleine) / 1024.0;
        AState.counters["KiB_per_connection"] =
            s.Connectees > 0 ? double(pleine - s.RssAvant) / double(s.Connectees) : 0.0;
        AState.counters["newcomer_ident_s"] = identS;
        AState.counters["newcomer_served_s"] = serviS;
        AState.counters["grace_s"] = delai / 1000.0;
        AState.counters["journal_shortage_lines"] = s.LignesJournal(QStringLiteral("faute de descripteurs"));
        const bool atteinte = servi && serviS <= delai / 1000.0;
        AState.counters["target_met"] = atteinte ? 1 : 0;
        char texte[160];
        std::snprintf(texte, sizeof texte, "newcomer %s after %.1f s, target within the grace time (%.0f s): %s",
                      servi ? "served" : "not served", serviS, delai / 1000.0, atteinte ? "met" : "missed");
        AState.SetLabel(texte);
    }
}

// "--name=a,b,c": the numbers, into AValeurs in order; false when the
// argument is not that option.
bool Option(const char* AArgument, const char* ANom, std::initializer_list<int*> AValeurs)
{
    const size_t n = std::strlen(ANom);
    if (std::strncmp(AArgument, ANom, n) != 0 || AArgument[n] != '=')
        return false;
    const QList<QByteArray> mots = QByteArray(AArgument + n + 1).split(',');
    size_t i = 0;
    for (int* v : AValeurs)
        if (i < size_t(mots.size()))
            *v = mots[qsizetype(i++)].toInt();
    return true;
}

int Attaquant(const char* AArguments)
{
    const QList<QByteArray> a = QByteArray(AArguments).split(',');
    const QByteArray genre = a.value(0);
    const auto port = uint16_t(a.value(1).toUInt());
    const int n = a.value(2).toInt();
    if (genre == "bombes")
        return AttaqueBombes(port, n, a.value(3).toInt(), a.value(4).toInt());
    if (genre == "incompletes")
        return AttaqueIncompletes(port, n, a.value(3).toLongLong() * Mio, TailleMaxTrame, a.value(4).toInt(),
                                  a.value(5).toInt());
    if (genre == "entamees")
        return AttaqueIncompletes(port, n, a.value(3).toLongLong(), a.value(4).toLongLong(), a.value(5).toInt(),
                                  a.value(6).toInt());
    if (genre == "muet")
        return AttaqueMuette(port, a.value(3).toLongLong(), a.value(4).toInt());
    if (genre == "echelonnes")
        return AttaqueEchelonnee(port, n, a.value(3).toInt(), a.value(4).toInt(), a.value(5).toInt(),
                                 a.value(6).toInt() != 0, a.value(7).toInt());
    if (genre == "lecteurs")
        return AttaqueLectrice(port, n, a.value(3).toInt(), a.value(4).toInt() != 0, a.value(5).toInt(),
                               a.value(6).toInt(), a.value(7).toInt());
    if (genre == "inactives")
        return AttaqueInactives(port, n, a.value(3).toInt());
    if (genre == "inondation")
        return AttaqueInondation(port, n, a.value(3).toInt(), a.value(4).toLongLong(), a.value(5).toInt() != 0,
                                 a.value(6).toInt(), a.value(7).toInt());
    if (genre == "loguees")
        return AttaqueTramesLoguees(port, n, a.value(3).toLongLong(), a.value(4).toLongLong(), a.value(5).toInt());
    if (genre == "loguesinactifs")
        return AttaqueLoguesInactifs(port, n, a.value(3).toInt());
    if (genre == "lent")
        return AttaqueLente(port, a.value(3).toInt() != 0, a.value(4).toLongLong(), a.value(5).toLongLong(),
                            a.value(6).toInt(), a.value(7).toInt());
    Dire("ECHEC arguments");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // Room for the connections, here and in the relay, which inherits it.
    rlimit l{};
    if (::getrlimit(RLIMIT_NOFILE, &l) == 0 && l.rlim_cur < l.rlim_max) {
        l.rlim_cur = l.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &l);
    }
    QCoreApplication app(argc, argv);
    RegisterCoreTypes();
    DeclarerOrdresEssai();
    if (argc == 2 && std::strncmp(argv[1], "--attaquant=", 12) == 0)
        return Attaquant(argv[1] + 12);
    int plafond = int(reglages.PlafondRssMio);
    int j = 1;
    for (int i = 1; i < argc; ++i) {
        TReglages& r = reglages;
        if (!Option(argv[i], "--bombs", {&r.BombesConnexions, &r.BombesTrames})
            && !Option(argv[i], "--bomb-one", {&r.BombeSeuleTrames})
            && !Option(argv[i], "--partial", {&r.IncompletesConnexions, &r.IncompletesMio, &r.IncompletesSecondes})
            && !Option(argv[i], "--trickle", {&r.GoutteConnexions, &r.GoutteSecondes})
            && !Option(argv[i], "--flood", {&r.InondationClients, &r.InondationSecondes, &r.InondationReponses})
            && !Option(argv[i], "--partial-logged", {&r.LogueesClients, &r.LogueesMio, &r.LogueesSecondes})
            && !Option(argv[i], "--stalled", {&r.ArretClients, &r.ArretSecondes, &r.ArretTotalSecondes, &r.ArretMoParS})
            && !Option(argv[i], "--idle", {&r.Inactives}) && !Option(argv[i], "--grace-ms", {&r.DelaiLoginMs})
            && !Option(argv[i], "--flood-many", {&r.NombreusesClients, &r.NombreusesSecondes, &r.NombreusesReponses})
            && !Option(argv[i], "--large-answers", {&r.GrandesClients, &r.GrandesSecondes, &r.GrandesKio})
            && !Option(argv[i], "--flood-short", {&r.CourteClients, &r.CourteSecondes, &r.CourteReponses})
            && !Option(argv[i], "--unfinished", {&r.SousMioClients, &r.SousMioOctets, &r.SousMioSecondes})
            && !Option(argv[i], "--idle-flood", {&r.InactifsLogues, &r.InactifsInondeurs, &r.InactifsSecondes})
            && !Option(argv[i], "--relinked-large-answers", {&r.RelienClients, &r.RelienSecondes, &r.RelienKio})
            && !Option(argv[i], "--flood-slow-server",
                       {&r.LentServeurClients, &r.LentServeurSecondes, &r.LentServeurReponses, &r.LentServeurDebit})
            && !Option(argv[i], "--large-answers-many",
                       {&r.GrandesNombreusesClients, &r.GrandesNombreusesSecondes, &r.GrandesNombreusesKio})
            && !Option(argv[i], "--slow-readers", {&r.LecteursInondeurs, &r.LecteursSecondes, &r.LecteursBudgetMio})
            && !Option(argv[i], "--slow-reader-rates",
                       {&r.LecteursDebitsKio[0], &r.LecteursDebitsKio[1], &r.LecteursDebitsKio[2]})
            && !Option(argv[i], "--unanswered", {&r.MuetsTours})
            && !Option(argv[i], "--staggered", {&r.EchelonnesSecondes, &r.EchelonnesIntervalleMs, &r.EchelonnesKio})
            && !Option(argv[i], "--partial-prelogin",
                       {&r.EntameesConnexions, &r.EntameesOctets, &r.EntameesAnnonce, &r.EntameesSecondes,
                        &r.EntameesInondeurs})
            && !Option(argv[i], "--legs", {&r.JambesClients, &r.JambesIntervalleMs, &r.JambesKio, &r.JambesSecondes})
            && !Option(argv[i], "--legs-readers", {&r.JambesLecteurs})
            && !Option(argv[i], "--legs-make", {&r.JambesFabrication})
            && !Option(argv[i], "--leg-flood",
                       {&r.JambeInondationClients, &r.JambeInondationSecondes, &r.JambeInondationDebit})
            && !Option(argv[i], "--rss-ceiling-mib", {&plafond}))
            argv[j++] = argv[i];
    }
    argc = j;
    reglages.PlafondRssMio = plafond;
    benchmark::AddCustomContext("relay", sorv::bancs::ProgrammeRelais().toStdString());
    const TReglages& r = reglages;
    const auto enregistrer = [](const char* ANom, void (*AFonction)(benchmark::State&), std::vector<int64_t> AArgs,
                                std::vector<std::string> ANoms) {
        benchmark::RegisterBenchmark(ANom, AFonction)
            ->ArgNames(ANoms)
            ->Args(AArgs)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    };
    enregistrer("BM_Bombes", BM_Bombes, {r.BombesConnexions, r.BombesTrames}, {"connections", "frames"});
    enregistrer("BM_Bombes", BM_Bombes, {1, r.BombeSeuleTrames}, {"connections", "frames"});
    enregistrer("BM_TramesIncompletes", BM_TramesIncompletes,
                {r.IncompletesConnexions, r.IncompletesMio, r.IncompletesSecondes}, {"connections", "MiB", "s"});
    enregistrer("BM_Goutte", BM_Goutte, {r.GoutteConnexions, r.GoutteSecondes}, {"connections", "s"});
    enregistrer("BM_Inondation", BM_Inondation, {r.InondationClients, r.InondationSecondes, r.InondationReponses},
                {"clients", "s", "answers"});
    enregistrer("BM_TramesLoguees", BM_TramesLoguees, {r.LogueesClients, r.LogueesMio, r.LogueesSecondes},
                {"clients", "MiB", "s"});
    enregistrer("BM_ServeurArrete", BM_ServeurArrete, {r.ArretClients, r.ArretSecondes, r.ArretTotalSecondes, r.ArretMoParS},
                {"clients", "stopped_s", "s", "MB_per_s"});
    enregistrer("BM_Inactives", BM_Inactives, {r.Inactives}, {"connections"});
    enregistrer("BM_InondationNombreuse", BM_Inondation,
                {r.NombreusesClients, r.NombreusesSecondes, r.NombreusesReponses}, {"clients", "s", "answers"});
    enregistrer("BM_GrandesReponses", BM_GrandesReponses, {r.GrandesClients, r.GrandesSecondes, r.GrandesKio},
                {"clients", "s", "answer_KiB"});
    enregistrer("BM_InondationCourte", BM_Inondation, {r.CourteClients, r.CourteSecondes, r.CourteReponses},
                {"clients", "s", "answers"});
    enregistrer("BM_TramesSousMio", BM_TramesSousMio, {r.SousMioClients, r.SousMioOctets, r.SousMioSecondes},
                {"clients", "bytes", "s"});
    enregistrer("BM_InactifsEtInondation", BM_InactifsEtInondation,
                {r.InactifsLogues, r.InactifsInondeurs, r.InactifsSecondes}, {"idle", "flooders", "s"});
    enregistrer("BM_GrandesReponsesApresRelien", BM_GrandesReponsesApresRelien,
                {r.RelienClients, r.RelienSecondes, r.RelienKio}, {"clients", "s", "answer_KiB"});
    enregistrer("BM_InondationServeurLent", BM_InondationServeurLent,
                {r.LentServeurClients, r.LentServeurSecondes, r.LentServeurReponses, r.LentServeurDebit},
                {"clients", "s", "answers", "read_B_per_s"});
    enregistrer("BM_GrandesReponsesNombreuses", BM_GrandesReponses,
                {r.GrandesNombreusesClients, r.GrandesNombreusesSecondes, r.GrandesNombreusesKio},
                {"clients", "s", "answer_KiB"});
    enregistrer("BM_LecteursLents", BM_LecteursLents, {r.LecteursInondeurs, r.LecteursSecondes, r.LecteursBudgetMio},
                {"flooders", "s", "budget_MiB"});
    enregistrer("BM_SansReponse", BM_SansReponse, {r.MuetsTours}, {"rounds"});
    enregistrer("BM_NonLecteursEchelonnes", BM_Echelonnes,
                {std::max(1, r.EchelonnesSecondes * 1000 / std::max(1, r.EchelonnesIntervalleMs)),
                 r.EchelonnesIntervalleMs, r.EchelonnesKio, r.EchelonnesSecondes, NouveauxParVague},
                {"clients", "interval_ms", "answer_KiB", "s", "newcomers"});
    enregistrer("BM_TramesEntamees", BM_TramesEntamees,
                {r.EntameesConnexions, r.EntameesOctets, r.EntameesAnnonce, r.EntameesSecondes, r.EntameesInondeurs},
                {"connections", "bytes", "announced", "s", "flooders"});
    for (const TJambe& jambe : Jambes)
        benchmark::RegisterBenchmark((std::string("BM_Jambes/") + jambe.Nom).c_str(),
                                     [&jambe](benchmark::State& AState) { MesurerJambe(AState, jambe); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
