/*
 * Exercises TCommunicationIp in memory: received frames are put into a TBufferDynamique and handed
 * to TraiterDonneesRecues, while sent frames are caught by overrides in a test subclass and
 * decoded again. Most reception tests go through a small bench that joins a blacklist journal, an
 * active transport, a stream state and a buffer. Bytes left in that buffer carry over from one
 * reception to the next, which is how the tests observe where a pass stopped. A transport has to
 * be activated before it reads anything. The remaining tests cover activation, the layout of sent
 * orders, handlers that destroy what the loop is using, and deferred callbacks.
 */
#include "tests/net/TrameReseauTestCommun.h"

#include "core/object/ObjetInterfacable.h"
#include "net/transport/CommunicationIp.h"
#include "net/transport/PoolCodec.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QtEndian>

#include <cstring>
#include <memory>

using namespace sorv;

namespace {

// Turns each blacklist event into one line joined by "|", so a test can compare a whole event with
// a single string. The failure flag prints as 1 or 0.
class TListeNoireTest : public TObjetInterfacable, public virtual IBlackListageEvenements {
    SORV_CLASSE(TListeNoireTest, TObjetInterfacable)
    SORV_INTERFACES(IBlackListageEvenements)
    TListeNoireTest() : TObjetInterfacable(false) {}
    void EnregistrerResultatEvenement(const QString& ANomEvenement, const QString& AIp,
                                      const QString& AIdentifiantMachine, bool AEchec, const QString& ARaison) override
    {
        Journal << QStringLiteral("%1|%2|%3|%4|%5").arg(ANomEvenement, AIp, AIdentifiantMachine).arg(AEchec).arg(ARaison);
    }
    QStringList Journal;
};

// Replaces the outgoing side of the transport with lists: a frame that would be sent lands in
// Trames, and its recipient at the same index in Destinataires.
class TTransportTest : public TCommunicationIp {
public:
    using TCommunicationIp::TCommunicationIp;
    QString PortDuServeur() override { return QStringLiteral("0"); }
    void EmettreTrame(const QByteArray& aTrame, const TypeInfosEchange& aInfos) override
    {
        Trames << aTrame;
        Destinataires << aInfos.IdentConnexion;
    }
    // Handler whose outcome is chosen by the parameters: the single byte FF returns false, the
    // single byte EE throws, anything else succeeds. It records the call first, so a refused order
    // still shows up in Recus.
    bool Traiter(const sockaddr_in&, const TypeInfosEchange&, uint32_t aOrdreId, const uint8_t* p, uint32_t n)
    {
        // The order and its parameters are both written in hex: order 0x00070010 with the byte AB
        // gives "70010:ab".
        Recus << QStringLiteral("%1:%2").arg(aOrdreId, 0, 16).arg(QString::fromLatin1(QByteArray(
                                                                    reinterpret_cast<const char*>(p), int(n)).toHex()));
        if (n == 1 && p[0] == 0xEE)
            throw Exception(QStringLiteral("refus"));
        return !(n == 1 && p[0] == 0xFF);
    }
    // Keeps only the size, which is enough to tell whether a host record got past the bounds check
    // and with what length.
    bool TraiterEnvoyerHost(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*,
                            uint32_t n) override
    {
        TaillesHost << n;
        return true;
    }
    // Gives TypeTraitementOrdre::Methode a public member of this class to bind; the work stays in
    // the inherited TraiterReponseOrdreReseau.
    bool Reponse(const sockaddr_in& a, const TypeInfosEchange& i, uint32_t o, const uint8_t* p, uint32_t n)
    {
        return TraiterReponseOrdreReseau(a, i, o, p, n);
    }
    // With a pool: the messages handed to it.
    bool EmettreMessageParallele(const TypeInfosEchange&, const QByteArray& AMessage) override
    {
        // QByteArray shares its data implicitly, so this stores the same bytes at the same
        // address. The test that compares addresses depends on it.
        Messages << AMessage;
        return true;
    }
    QList<QByteArray> Messages;
    QList<QByteArray> Trames;
    QList<int32_t> Destinataires;
    QStringList Recus;
    QList<uint32_t> TaillesHost;
};

sockaddr_in Adresse()
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // s_addr is in network byte order, so the value is converted from the host's order; its bytes
    // 0A 00 01 05 read as 10.0.1.5.
    a.sin_addr.s_addr = qToBigEndian<uint32_t>(0x0A000105); // 10.0.1.5
    return a;
}

// Test bench for reception. The transport keeps the address of liste, and the report callback
// captures this, so a Banc must stay where it was built and not be copied. liste is declared
// before t so that it is destroyed after it.
struct Banc {
    TListeNoireTest liste;
    TTransportTest t{&liste};
    TypeInfosFluxDonnees flux;
    // Counted object: the destructor gives back the reference held here with ReleaseRef instead of
    // deleting the buffer.
    TBufferDynamique* b = new TBufferDynamique;
    QStringList rapports;
    Banc()
    {
        InitialiserInfosFlux(flux);
        // Each report becomes "ip|identifier|reason", the form the expected strings use.
        t.SetSurMauvaisFormatEchangeDonnees([this](const QString& ip, const QString& id, const QString& r) {
            rapports << ip + u'|' + id + u'|' + r;
        });
        // The order used by most tests accepts 0 to 4 bytes of parameters and leads to Traiter.
        t.DefinirOrdreReseau(0x00070010, QStringLiteral("CM_DEBUT_REQUETE"), 0, 4,
                             TypeTraitementOrdre::Methode<&TTransportTest::Traiter>(&t));
        t.Activer();
    }
    ~Banc() { b->ReleaseRef(); }
    // Appends the bytes and runs one reception pass. An empty array adds nothing but still runs a
    // pass, which lets a test resume on the frames left by the previous one.
    void Recevoir(const QByteArray& octets)
    {
        b->Put(octets);
        t.TraiterDonneesRecues(*b, Adresse(), QStringLiteral("poste"), flux);
    }
};

// Builds the complete frame for one order, ready to be put into a reception buffer.
QByteArray Message(uint32_t ordre, const QByteArray& parametres)
{
    return TrameCompressee(TCodecTrame::ConstruireMessage(0, ordre, TypeInfosEchange{}, {parametres}));
}

TEST(CommunicationIp, OrdresEtNoms)
{
    TTransportTest t;
    EXPECT_EQ(t.StrOrdreReseau(CM_DECONNEXION), QStringLiteral("CM_DECONNEXION"));
    // An order that is not in the table is named by its hex digits, without a 0x prefix.
    EXPECT_EQ(t.StrOrdreReseau(0x123456), QStringLiteral("123456"));
    TypeOrdreReseau o;
    ASSERT_TRUE(t.TableOrdreReseau()->Trouver(CM_ENVOYER_HOST, o));
    // Both bounds are inclusive; the host record test below takes sizes 53 and 10240 and refuses
    // 52 and 10241.
    EXPECT_EQ(o.TailleMin, 53u);
    EXPECT_EQ(o.TailleMax, 10240u);
    // An unbounded size is stored as the frame maximum.
    t.DefinirOrdreReseau(0x00070003, QStringLiteral("X"), 0, 0xFFFFFFFF, {});
    ASSERT_TRUE(t.TableOrdreReseau()->Trouver(0x00070003, o));
    // 0xC800000 is 200 × 1,048,576 bytes, so the 0xFFFFFFFF passed above was brought down to 200
    // MiB.
    EXPECT_EQ(o.TailleMax, 0xC800000u);
    EXPECT_FALSE(t.TableOrdreReseau()->Trouver(0x00070004, o));
}

TEST(CommunicationIp, ApplicationsCompatibles)
{
    TTransportTest t;
    t.FNomApplication = QStringLiteral("Sorv");
    t.SetNomsApplicationsCompatibles({QStringLiteral("Ostrane")});
    // An empty application name counts as compatible.
    EXPECT_TRUE(t.EstApplicationCompatible({}));
    EXPECT_TRUE(t.EstApplicationCompatible(QStringLiteral("Sorv")));
    EXPECT_TRUE(t.EstApplicationCompatible(QStringLiteral("Ostrane")));
    // The comparison is case sensitive: "sorv" does not match "Sorv".
    EXPECT_FALSE(t.EstApplicationCompatible(QStringLiteral("sorv")));
    EXPECT_FALSE(t.EstApplicationCompatible(QStringLiteral("Autre")));
}

TEST(CommunicationIp, ActivationEtDesactivation)
{
    TTransportTest t;
    QStringList evenements;
    bool accepter = false;
    // This callback can veto an activation; accepter stays false for the whole test, so only a
    // forced activation succeeds.
    t.SetSurRequeteActivation([&](TCommunicationIp*) { return accepter; });
    t.SetSurActivation([&](TCommunicationIp*) { evenements << "actif"; });
    t.SetSurDesactivation([&](TCommunicationIp*) { evenements << "inactif"; });
    EXPECT_FALSE(t.Activer());
    // Passing true skips the veto. The next call returns false even when forced, because the
    // transport is already active.
    EXPECT_TRUE(t.Activer(true));
    EXPECT_FALSE(t.Activer(true));
    // Deactivation with a motif sends the notice to everybody.
    EXPECT_TRUE(t.Desactiver(TypeModeDeconnexionApplicatif::MDA_ArretFonctionServeur));
    EXPECT_FALSE(t.Desactiver());
    EXPECT_EQ(evenements, QStringList({"actif", "inactif"}));
    // One frame for two calls: the second Desactiver found the transport inactive, so it neither
    // sent a notice nor raised the event.
    ASSERT_EQ(t.Trames.size(), 1);
    TCodecTrame c;
    TMessageRecu m;
    // The first 6 bytes of the frame come before the compressed data and are skipped before
    // decompressing.
    TCodecTrame::LireMessage(c.Decompresser(t.Trames[0].constData() + 6, t.Trames[0].size() - 6), m);
    EXPECT_EQ(m.OrdreId, CM_DECONNEXION);
    // The parameters are 1 + 7 + 8 = 16 bytes, the exact size that reception requires for
    // CM_DECONNEXION.
    EXPECT_EQ(m.Parametres, Hex("04 00000000000000 0000000000000000"));
}

TEST(CommunicationIp, DesactivationRefuseeSaufForcee)
{
    TTransportTest t;
    int desactivations = 0;
    t.SetSurRequeteDesactivation([](TCommunicationIp*) { return false; });
    t.SetSurDesactivation([&](TCommunicationIp*) { ++desactivations; });
    ASSERT_TRUE(t.Activer());
    // A refused deactivation changes nothing: the transport stays active and the deactivation
    // callback is not called.
    EXPECT_FALSE(t.Desactiver());
    EXPECT_TRUE(t.Actif());
    EXPECT_EQ(desactivations, 0);
    // The second argument forces the deactivation past the callback that refuses it.
    EXPECT_TRUE(t.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true));
    EXPECT_FALSE(t.Actif());
    EXPECT_EQ(desactivations, 1);
}

TEST(CommunicationIp, Rapports)
{
    Banc banc;
    // Heartbeat with parameters, unknown order and size out of bounds are
    // reported and the next frame is still processed.
    banc.Recevoir(Message(0, Hex("01020304")) + Message(0x99, {}) + Message(CM_DECONNEXION, QByteArray(15, 0))
                  + Message(0x00070010, Hex("AB")));
    const QString pre = QStringLiteral("10.0.1.5|poste|");
    // Order 0 is the heartbeat and may carry no parameters. The texts are compared to the letter,
    // with the order shown in hex and the sizes in decimal.
    EXPECT_EQ(banc.rapports, QStringList({pre + "Heart bit avec paramètres (taille paramètres = 4)",
                                          pre + "Ordre réseau (0x99) non trouvé",
                                          pre + "Taille erronée (15 hors de [16,16])pour ordre CM_DECONNEXION (0xa0001)"}));
    // Only the fourth frame reached the handler; the three faulty ones were consumed without
    // stopping the pass.
    EXPECT_EQ(banc.t.Recus, QStringList({"70010:ab"}));
    // Each report is also passed to the blacklist, as an "EchangeDonnées" event with the failure
    // flag set.
    ASSERT_EQ(banc.liste.Journal.size(), 3);
    EXPECT_EQ(banc.liste.Journal[0],
              QStringLiteral("EchangeDonnées|10.0.1.5|poste|1|Heart bit avec paramètres (taille paramètres = 4)"));
    // A malformed frame clears the buffer.
    banc.Recevoir(Hex("0201") + Message(0x00070010, {}));
    // The leading 02 is read as the version. The valid frame queued behind it is lost with the
    // rest of the buffer, so Recus stays at one entry.
    EXPECT_EQ(banc.rapports.last(), pre + "Version 2 non supportée");
    EXPECT_TRUE(banc.b->EstVide());
    EXPECT_EQ(banc.t.Recus.size(), 1);
}

TEST(CommunicationIp, HostHorsBornesRefuseAvantToutTraitement)
{
    // A host record is checked against its bounds on receipt: the handler
    // (which converts older sizes) never sees one outside [53, 10240].
    const struct {
        int taille;
        bool accepte;
    } cas[] = {{0, false}, {52, false}, {53, true}, {10240, true}, {10241, false}};
    // The cases sit on each bound and one byte beyond it, plus the empty record.
    for (const auto& c : cas) {
        // A new bench for each case, so that the lists hold the result of that size alone.
        Banc banc;
        banc.Recevoir(Message(CM_ENVOYER_HOST, QByteArray(c.taille, 'h')));
        EXPECT_EQ(banc.t.TaillesHost, c.accepte ? QList<uint32_t>{uint32_t(c.taille)} : QList<uint32_t>{}) << c.taille;
        if (c.accepte) {
            EXPECT_TRUE(banc.rapports.isEmpty()) << c.taille;
        } else {
            EXPECT_EQ(banc.rapports, QStringList(QStringLiteral(
                                         "10.0.1.5|poste|Taille erronée (%1 hors de [53,10240])pour ordre "
                                         "CM_ENVOYER_HOST (0x6)")
                                                     .arg(c.taille)))
                << c.taille;
            EXPECT_EQ(banc.liste.Journal.size(), 1) << c.taille;
        }
    }
}

TEST(CommunicationIp, UnTraitementQuiRefuseArreteLaPasse)
{
    Banc banc;
    // False (or an ordinary exception) leaves the rest for the next reception.
    banc.Recevoir(Message(0x00070010, Hex("FF")) + Message(0x00070010, Hex("EE")) + Message(0x00070010, {}));
    // The refused frame is itself consumed: the next pass starts at EE and does not see FF again.
    EXPECT_EQ(banc.t.Recus, QStringList({"70010:ff"}));
    // No new bytes here: the pass takes up the EE frame, whose exception ends it before the last
    // frame.
    banc.Recevoir({});
    EXPECT_EQ(banc.t.Recus, QStringList({"70010:ff", "70010:ee"}));
    banc.Recevoir({});
    EXPECT_EQ(banc.t.Recus, QStringList({"70010:ff", "70010:ee", "70010:"}));
    // The disconnection notice ends the pass too; inactive, nothing is read.
    banc.Recevoir(Message(CM_DECONNEXION, QByteArray(16, 0)) + Message(0x00070010, Hex("01")));
    // The 01 frame behind the notice has not been read, and it is still waiting when the transport
    // is deactivated below.
    EXPECT_EQ(banc.t.Recus.size(), 3);
    banc.t.Desactiver();
    banc.Recevoir({});
    EXPECT_EQ(banc.t.Recus.size(), 3);
    // Neither the false result nor the exception counts as a format error, so nothing was
    // reported.
    EXPECT_TRUE(banc.rapports.isEmpty());
}

TEST(CommunicationIp, UnTraitementQuiFermeSaConnexionArreteLaBoucle)
{
    // The row holds the only count of its buffer; the handler drops the row
    // (leaves and releases the buffer) while frames are still queued.
    struct TTransportFermant : TTransportTest {
        using TTransportTest::TTransportTest;
        TRefBufferDynamique Ligne = TRefBufferDynamique::Creer();
        bool Fermer(const sockaddr_in& a, const TypeInfosEchange& i, uint32_t o, const uint8_t* p, uint32_t n)
        {
            Traiter(a, i, o, p, n);
            // Abandonner has to come before reset, while the row still holds the buffer.
            Ligne->Abandonner();
            Ligne.reset();
            return true;
        }
    };
    TTransportFermant t;
    t.DefinirOrdreReseau(0x00070010, QStringLiteral("CM_DEBUT_REQUETE"), 0, 4,
                         TypeTraitementOrdre::Methode<&TTransportFermant::Fermer>(&t));
    t.Activer();
    // A plain pointer that adds no reference. Once TraiterDonneesRecues has run the handler, the
    // row's count is gone and b must not be used again.
    TBufferDynamique* b = t.Ligne.get();
    b->Put(Message(0x00070010, Hex("01")) + Message(0x00070010, Hex("02")));
    int lectures = 0;
    t.TraiterDonneesRecues(*b, Adresse(), QStringLiteral("poste"), [&](TypeFormatFluxDonnees& r) {
        ++lectures;
        r = FluxFormat(1);
        return true;
    });
    EXPECT_EQ(t.Recus, QStringList({"70010:01"}));
    // The format is asked for before each frame; a single call shows that the loop stopped without
    // starting on the second one.
    EXPECT_EQ(lectures, 1);
    EXPECT_FALSE(t.Ligne);
}

TEST(CommunicationIp, UnTraitementQuiDetruitLeTransportArreteLaBoucle)
{
    struct TTransportDetruit : TTransportTest {
        using TTransportTest::TTransportTest;
        // Points at the unique_ptr that owns this very object, so that the handler can destroy the
        // transport from inside its own call.
        std::unique_ptr<TTransportDetruit>* Proprietaire = nullptr;
        // Lives in the test and not in the transport, since it is read after the transport is
        // gone.
        QStringList* Journal = nullptr;
        bool Detruire(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t*, uint32_t)
        {
            *Journal << QStringLiteral("traité");
            // From here this no longer exists; the handler may only return, without touching a
            // member.
            Proprietaire->reset();
            return true;
        }
    };
    QStringList journal;
    auto t = std::make_unique<TTransportDetruit>();
    t->Proprietaire = &t;
    t->Journal = &journal;
    t->DefinirOrdreReseau(0x00070010, QStringLiteral("CM_DEBUT_REQUETE"), 0, 4,
                          TypeTraitementOrdre::Methode<&TTransportDetruit::Detruire>(t.get()));
    t->Activer();
    // The buffer belongs to the test, so it outlives the transport and its content can be checked
    // afterwards.
    TRefBufferDynamique b = TRefBufferDynamique::Creer();
    b->Put(Message(0x00070010, {}) + Message(0x00070010, {}));
    t->TraiterDonneesRecues(*b, Adresse(), QStringLiteral("poste"), [&](TypeFormatFluxDonnees& r) {
        r = FluxFormat(1);
        return true;
    });
    EXPECT_FALSE(t);
    EXPECT_EQ(journal, QStringList({"traité"}));
    // The second frame stays for whoever reads the buffer next.
    EXPECT_GT(b->GetSize(), 0);
}

TEST(CommunicationIp, EntreeDeReceptionRelueAChaqueTrame)
{
    // A key installed by a handler applies to the very next frame; a
    // connection that is gone ends the loop.
    Banc banc;
    TCodecTrame c;
    const QByteArray trame1 = c.CompresserMessage(TCodecTrame::ConstruireMessage(0, 0x00070010, {}, {Hex("01")}));
    // The same kind of frame as trame1, but prepared for format 2 with a key; it can be read only
    // once the connection's entry holds that key.
    const QByteArray trame2 = c.PreparerTrameEmission(
        c.CompresserMessage(TCodecTrame::ConstruireMessage(0, 0x00070010, {}, {Hex("02")})), FluxFormat(2, "cle"));
    banc.b->Put(trame1 + trame2 + trame1);
    int lectures = 0;
    banc.t.TraiterDonneesRecues(*banc.b, Adresse(), QStringLiteral("poste"), [&](TypeFormatFluxDonnees& r) {
        ++lectures;
        // Call 1 finds Recus empty and gives format 1, so trame1 is read. Call 2 gives format 2
        // and the key, so trame2 is read. Call 3 returns false, as for a connection that is gone.
        r = banc.t.Recus.isEmpty() ? FluxFormat(1) : FluxFormat(2, "cle");
        return lectures < 3;
    });
    EXPECT_EQ(banc.t.Recus, QStringList({"70010:01", "70010:02"}));
    // What remains is exactly the third frame: the loop ended before consuming any of it.
    EXPECT_EQ(banc.b->GetSize(), trame1.size());
}

TEST(CommunicationIp, TrameChiffreeSurConnexionFormat1)
{
    Banc banc;
    TCodecTrame c;
    const QByteArray trame1 = c.CompresserMessage(TCodecTrame::ConstruireMessage(0, 0x00070010, {}, {Hex("01")}));
    const QByteArray trame2 = c.PreparerTrameEmission(trame1, FluxFormat(2, "cle"));
    // On a format 1 connection the encrypted frame is dropped without a report, and the clear
    // frame behind it is still handled.
    banc.Recevoir(trame2 + trame1);
    EXPECT_EQ(banc.t.Recus, QStringList({"70010:01"}));
    EXPECT_TRUE(banc.rapports.isEmpty());
    // With format 2 and the key, both are taken.
    banc.flux.Format[FluxReception] = FluxFormat(2, "cle");
    banc.Recevoir(trame2 + trame1);
    // One from the first reception plus two from this one: a format 2 connection also accepts the
    // clear frame.
    EXPECT_EQ(banc.t.Recus.size(), 3);
}

TEST(CommunicationIp, EnvoisDOrdres)
{
    TTransportTest t;
    const TypeInfosEchange a5{5, TypeGenreEchange::GE_Unique};
    // Fills the client host record from the connection identifier, so connection 5 yields "h5".
    t.SetOnRemplirInfosHostClient([](TCommunicationIp*, int32_t ident, TypeEnvoiHostClient& h) {
        h.Host = QStringLiteral("h%1").arg(ident);
    });
    t.EnvoyerHostClient(a5);
    t.EnvoyerHostServeur(a5);
    t.DemanderHost(a5);
    QByteArray ordre = Hex("0A0B");
    // The order's bytes are taken over by the call, which leaves the caller's array empty.
    t.EnvoyerOrdreReseau(a5, QStringLiteral("TOrdre"), ordre, 7, 9);
    EXPECT_TRUE(ordre.isEmpty());
    t.RepondreOrdreReseau(a5, QStringLiteral("TOrdre"), "\x01", 1);
    ASSERT_EQ(t.Trames.size(), 5);
    EXPECT_EQ(t.Destinataires, QList<int32_t>({5, 5, 5, 5, 5}));
    TCodecTrame c;
    QList<TMessageRecu> m(5);
    for (int i = 0; i < 5; ++i)
        TCodecTrame::LireMessage(c.Decompresser(t.Trames[i].constData() + 6, t.Trames[i].size() - 6), m[i]);
    EXPECT_EQ(m[0].OrdreId, CM_ENVOYER_HOST);
    ASSERT_EQ(m[0].Parametres.size(), 306);
    // The name is stored with its length in front: 02, then 68 35 for "h5".
    EXPECT_EQ(m[0].Parametres.mid(2, 3), Hex("02 6835"));  // "h5"
    ASSERT_EQ(m[1].Parametres.size(), 402);
    EXPECT_NE(m[1].Parametres.at(51), 0); // the local host name
    EXPECT_EQ(m[2].OrdreId, CM_DEMANDER_HOST);
    EXPECT_TRUE(m[2].Parametres.isEmpty());
    EXPECT_EQ(m[3].OrdreId, CM_ENVOYER_OrdreReseau);
    const QByteArray& p = m[3].Parametres;
    // 265 bytes up to the end of the name field, three 4-byte numbers and the 2 order bytes: 265 +
    // 12 + 2 = 279.
    ASSERT_EQ(p.size(), 279);
    // The connection identifier 5 is little-endian and starts at offset 2.
    EXPECT_EQ(p.left(7), Hex("01 00 05000000 02"));
    // The order name uses two-byte units, little-endian: the length first, then the characters,
    // with "T" as 54 00.
    EXPECT_EQ(p.mid(7, 4), Hex("0600 5400"));  // length 6, "T"
    // The arguments 7 and 9, then the size of the order, then its bytes.
    EXPECT_EQ(p.mid(265), Hex("07000000 09000000 02000000 0A0B"));
    TypeEnteteEnvoiOrdreReseau e;
    const uint8_t* corps = nullptr;
    ASSERT_TRUE(LireEnvoiOrdreReseau(p.constData(), uint32_t(p.size()), e, corps));
    EXPECT_EQ(QString(e.NomOrdre.Get()), QStringLiteral("TOrdre"));
    // With one byte missing, the announced size of 2 no longer fits in what follows the head, so
    // reading is refused.
    EXPECT_FALSE(LireEnvoiOrdreReseau(p.constData(), uint32_t(p.size() - 1), e, corps));
    // Padding after the m order bytes is ignored.
    const QByteArray rembourre = p + Hex("0000");
    ASSERT_TRUE(LireEnvoiOrdreReseau(rembourre.constData(), uint32_t(rembourre.size()), e, corps));
    // The size comes from the head and not from the 4 bytes that remain after it.
    EXPECT_EQ(uint32_t{e.Taille}, 2u);
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(corps), 2), Hex("0A0B"));
    TypeEnteteReponseOrdreReseau r;
    const uint8_t* reponse = nullptr;
    const QByteArray reponseRembourree = m[4].Parametres + Hex("FF");
    ASSERT_TRUE(LireReponseOrdreReseau(reponseRembourree.constData(), uint32_t(reponseRembourree.size()), r, reponse));
    EXPECT_EQ(uint32_t{r.Taille}, 1u);
    EXPECT_FALSE(LireReponseOrdreReseau(m[4].Parametres.constData(), uint32_t(m[4].Parametres.size() - 1), r, reponse));
    EXPECT_EQ(m[4].OrdreId, CM_REPONDRE_OrdreReseau);
    // The answer's head is the 258-byte name field and a 4-byte size; the answer itself follows at
    // offset 262.
    EXPECT_EQ(m[4].Parametres.mid(258), Hex("01000000 01"));
}

// An answer to a carried order as it travels to client AIdent: the message
// head, the answer's head (name, size), the answer.
QByteArray MessageReponse(int32_t AIdent, const QString& ANom, const QByteArray& AReponse)
{
    TypeEnteteReponseOrdreReseau e;
    e.NomOrdre = ANom;
    e.Taille = uint32_t(AReponse.size());
    QByteArray m = Hex("01 00") + Hex("04 00 07 00"); // version 1, 0, CM_REPONDRE_OrdreReseau
    QByteArray n(4, '\0');
    qToLittleEndian<int32_t>(AIdent, n.data());
    m += n + Hex("02"); // GE_Unique
    qToLittleEndian<uint32_t>(uint32_t(sizeof e + AReponse.size()), n.data());
    m += n;
    return m + QByteArray(reinterpret_cast<const char*>(&e), sizeof e) + AReponse;
}

// An answer that comes down one transport and goes to a client of another
// one (the relay's way) is not copied: the message handed to the pool is
// the array the answer came in, its head written before it. The same bytes
// carried a second time, or a small answer, are copied; each message is
// what it should be.
TEST(CommunicationIp, UneReponsePorteeDuMessageTraiteGardeSesOctets)
{
    TTransportTest lien;
    lien.DefinirOrdreReseau(CM_REPONDRE_OrdreReseau, TypeTraitementOrdre::Methode<&TTransportTest::Reponse>(&lien));
    ASSERT_TRUE(lien.Activer());
    TTransportTest ecoute;
    // With the pool set, answers arrive in EmettreMessageParallele as uncompressed messages, which
    // can be compared byte by byte and by address.
    ecoute.DefinirCodecParallele(std::make_shared<TPoolCodec>(1), 0);
    ASSERT_TRUE(ecoute.Activer());
    QList<const uint8_t*> recues;
    bool deuxClients = false;
    // Relays the answer while lien is still handling the message that carries it; p is kept to
    // compare it later with the address of the relayed bytes.
    lien.SetOnReceptionReponseOrdre([&](const TypeInfosEchange&, const QString& nom, const uint8_t* p, uint32_t n) {
        recues << p;
        ecoute.RepondreOrdreReseau({7, TypeGenreEchange::GE_Unique}, nom, p, n);
        if (deuxClients)
            ecoute.RepondreOrdreReseau({8, TypeGenreEchange::GE_Unique}, nom, p, n);
    });
    TypeFormatFluxDonnees flux;
    const auto recevoir = [&](const QByteArray& AReponse) {
        // As the main server sends it: for the relay's client 3, with padding.
        QByteArray trame = MessageReponse(3, QStringLiteral("TOrdreBase"), AReponse) + Hex("0000");
        // The length is rewritten to count the two padding bytes, while the answer's own size is
        // left alone. For an answer of 1024 bytes it goes from 262 + 1024 = 1286 to 1288. The
        // relayed message must not contain the padding.
        qToLittleEndian<uint32_t>(uint32_t(trame.size() - TailleEnteteMessage), trame.data() + 11);
        auto* b = new TBufferDynamique;
        b->Put(TrameZlib(trame));
        lien.TraiterDonneesRecues(*b, Adresse(), QStringLiteral("serveur"),
                                  [&](TypeFormatFluxDonnees& r) { r = flux; return true; });
        b->ReleaseRef();
    };
    const QByteArray grande = Bruit(256 * 1024, 5);
    recevoir(grande);
    ASSERT_EQ(ecoute.Messages.size(), 1);
    EXPECT_EQ(ecoute.Messages[0], MessageReponse(7, QStringLiteral("TOrdreBase"), grande));
    // Past the two heads, the relayed answer lies at the address where it was received, which
    // proves that it was not copied.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(ecoute.Messages[0].constData()) + TailleEnteteMessage
                  + sizeof(TypeEnteteReponseOrdreReseau),
              recues[0]);
    deuxClients = true;
    recevoir(grande);
    ASSERT_EQ(ecoute.Messages.size(), 3);
    // If both messages shared one array, writing the head for client 8 would overwrite the one for
    // client 7; comparing both contents rules that out.
    EXPECT_EQ(ecoute.Messages[1], MessageReponse(7, QStringLiteral("TOrdreBase"), grande));
    EXPECT_EQ(ecoute.Messages[2], MessageReponse(8, QStringLiteral("TOrdreBase"), grande));
    const QByteArray petite = Bruit(1024, 6);
    recevoir(petite);
    ASSERT_EQ(ecoute.Messages.size(), 5);
    EXPECT_EQ(ecoute.Messages[3], MessageReponse(7, QStringLiteral("TOrdreBase"), petite));
    EXPECT_EQ(ecoute.Messages[4], MessageReponse(8, QStringLiteral("TOrdreBase"), petite));
}

TEST(CommunicationIp, TraitementPlanifieEtPauseAvantFermeture)
{
    TTransportTest t;
    bool traite = false;
    bool ferme = false;
    t.PlanifierTraitement([&] { traite = true; });
    // Neither callback may run inside the call that schedules it; both wait for the event loop.
    t.ApresDelaiArret([&] { ferme = true; });
    EXPECT_FALSE(traite);
    EXPECT_FALSE(ferme);
    QElapsedTimer chrono;
    chrono.start();
    // Limited to 5 seconds, so a callback that never comes makes the test fail instead of hanging.
    while (!ferme && chrono.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_TRUE(traite);
    EXPECT_TRUE(ferme);
    // Dropped with the transport.
    bool apres = false;
    {
        TTransportTest u;
        u.PlanifierTraitement([&] { apres = true; });
    }
    // u was destroyed before events are processed again, so its scheduled work must not run; it
    // would otherwise outlive its transport.
    QCoreApplication::processEvents();
    EXPECT_FALSE(apres);
}

} // namespace

// Placed at file scope, where the class from the unnamed namespace can still be named directly.
SORV_DEFINIR_CLASSE(TListeNoireTest, TObjetInterfacable, nullptr, nullptr)
