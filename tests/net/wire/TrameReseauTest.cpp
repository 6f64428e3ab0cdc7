#include "tests/net/TrameReseauTestCommun.h"

#include "net/wire/ChiffreurClientServeur.h"

#include <gtest/gtest.h>

#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>

#include <cstdio>
#include <memory>

#include <sys/socket.h>
#include <unistd.h>

#include "tests/support/MemoireTas.h"

using namespace sorv;

namespace {

// CM_DEMANDER_HOST (3) to the single peer 7, no parameters.
const char* const MessageDemanderHost = "01 00"          // version 1, 0
                                        "03 00 00 00"    // order 3
                                        "07 00 00 00 02" // ident 7, GE_Unique
                                        "00 00 00 00";   // n = 0

// Its format-1 frame, body a stored zlib block written by hand.
const char* const TrameDemanderHost = "01 01 1A 00 00 00"                  // version, format 1, L = 26
                                      "78 01"                              // zlib header
                                      "01 0F 00 F0 FF"                     // final stored block, LEN 15
                                      "01 00 03 00 00 00 07 00 00 00 02 00 00 00 00"
                                      "00 8E 00 0E";                       // Adler-32

QByteArray Inflater(const QByteArray& z)
{
    TCodecTrame c;
    return c.Decompresser(z.constData(), z.size());
}

TEST(TrameReseau, EnteteDeMessageEtParametres)
{
    const TypeInfosEchange infos{7, TypeGenreEchange::GE_Unique};
    EXPECT_EQ(TCodecTrame::ConstruireMessage(0, 3, infos, {}), Hex(MessageDemanderHost));
    // Parameters: the arrays from the last to the first; a given version is kept.
    const TypeInfosEchange tous{-2, TypeGenreEchange::GE_TousLoguesSauf};
    EXPECT_EQ(TCodecTrame::ConstruireMessage(5, 0x000A0001, tous, {Hex("CCDD"), Hex("AABB")}),
              Hex("05 00"
                  "01 00 0A 00"
                  "FE FF FF FF 04"
                  "04 00 00 00"
                  "AA BB CC DD"));
}

TEST(TrameReseau, TrameFormat1)
{
    TCodecTrame c;
    const QByteArray message = Hex(MessageDemanderHost);
    const QByteArray trame = c.CompresserMessage(message);
    ASSERT_GE(trame.size(), 6);
    EXPECT_EQ(trame.left(2), Hex("0101"));
    EXPECT_EQ(qFromLittleEndian<int32_t>(trame.constData() + 2), trame.size() - 6);
    EXPECT_EQ(Inflater(trame.mid(6)), message);
    // Streams are reused: a second message gives the same bytes.
    EXPECT_EQ(c.CompresserMessage(message), trame);
}

TEST(TrameReseau, LectureDUneTrameEcriteALaMain)
{
    TCodecTrame c;
    auto* b = new TBufferDynamique;
    b->Put(Hex(TrameDemanderHost));
    TMessageRecu m;
    QString raison;
    ASSERT_EQ(c.ExtraireMessage(*b, FluxFormat(1), m, raison), TypeExtraction::Message);
    EXPECT_EQ(m.OrdreId, 3u);
    EXPECT_EQ(m.InfosEchange.IdentConnexion, 7);
    EXPECT_EQ(m.InfosEchange.Genre, TypeGenreEchange::GE_Unique);
    EXPECT_TRUE(m.Parametres.isEmpty());
    EXPECT_EQ(c.ExtraireMessage(*b, FluxFormat(1), m, raison), TypeExtraction::Attente);
    EXPECT_TRUE(b->Check());
    b->ReleaseRef();
}

TEST(TrameReseau, TrameCoupeeAChaqueOctetPuisDeuxTramesEnUneLecture)
{
    const QByteArray t1 = Hex(TrameDemanderHost);
    const QByteArray t2 = TrameCompressee(TCodecTrame::ConstruireMessage(0, 6, TypeInfosEchange{}, {Hex("0102030405")}));
    for (int coupe = 1; coupe < t1.size(); ++coupe) {
        TCodecTrame c;
        auto* b = new TBufferDynamique;
        TMessageRecu m;
        QString raison;
        b->Put(t1.left(coupe));
        EXPECT_EQ(c.ExtraireMessage(*b, FluxFormat(1), m, raison), TypeExtraction::Attente) << coupe;
        EXPECT_EQ(b->GetSize(), coupe);
        // The rest of the first frame and the whole second one in one read.
        b->Put(t1.mid(coupe) + t2);
        ASSERT_EQ(c.ExtraireMessage(*b, FluxFormat(1), m, raison), TypeExtraction::Message) << coupe;
        EXPECT_EQ(m.OrdreId, 3u);
        ASSERT_EQ(c.ExtraireMessage(*b, FluxFormat(1), m, raison), TypeExtraction::Message) << coupe;
        EXPECT_EQ(m.OrdreId, 6u);
        EXPECT_EQ(m.Parametres, Hex("0102030405"));
        EXPECT_TRUE(b->EstVide());
        EXPECT_TRUE(b->Check());
        b->ReleaseRef();
    }
}

// Frames decoded where they lie in the buffer: several in one chunk (the
// bytes after a frame deciphered in place stay as they were), or a body cut
// over two chunks (copied out first), give the same messages in order.
TEST(TrameReseau, TramesDansUnMorceauOuCoupeesEntreDeux)
{
    TCodecTrame emetteur;
    const QByteArray grand = QByteArray("parametres d'un ordre ").repeated(200);
    const QList<QByteArray> parametres = {Hex("0102030405"), grand, QByteArray(), Hex("FF")};
    for (const uint8_t format : {uint8_t(1), uint8_t(2)}) {
        QByteArray octets;
        QList<int64_t> fins;
        for (int i = 0; i < parametres.size(); ++i) {
            const QByteArray trame = emetteur.CompresserMessage(
                TCodecTrame::ConstruireMessage(0, uint32_t(10 + i), TypeInfosEchange{}, {parametres[i]}));
            octets += emetteur.PreparerTrameEmission(trame, FluxFormat(format, "cle"));
            fins.append(octets.size());
        }
        // No cut, a cut inside each header and body, at each frame's end.
        QList<int64_t> coupes = {0, 3, 20, fins[0] + 50, fins[1] - 1, fins[1], fins[2] + 8};
        for (const int64_t coupe : coupes) {
            TCodecTrame recepteur;
            auto* b = new TBufferDynamique;
            if (coupe > 0)
                b->Put(octets.left(coupe));
            b->Put(octets.mid(coupe));
            for (int i = 0; i < parametres.size(); ++i) {
                TMessageRecu m;
                QString raison;
                ASSERT_EQ(recepteur.ExtraireMessage(*b, FluxFormat(2, "cle"), m, raison), TypeExtraction::Message)
                    << int(format) << " " << coupe << " " << i << " " << raison.toStdString();
                EXPECT_EQ(m.OrdreId, uint32_t(10 + i)) << int(format) << " " << coupe;
                EXPECT_EQ(m.Parametres, parametres[i]) << int(format) << " " << coupe << " " << i;
                EXPECT_EQ(b->GetSize(), octets.size() - fins[i]) << int(format) << " " << coupe << " " << i;
            }
            EXPECT_TRUE(b->EstVide());
            EXPECT_TRUE(b->Check());
            b->ReleaseRef();
        }
    }
    // A frame dropped under another key spoils none of the bytes after it.
    const QByteArray trame = emetteur.CompresserMessage(TCodecTrame::ConstruireMessage(0, 20, {}, {Hex("AA")}));
    auto* b = new TBufferDynamique;
    b->Put(emetteur.PreparerTrameEmission(trame, FluxFormat(2, "autre"))
           + emetteur.PreparerTrameEmission(trame, FluxFormat(2, "cle")));
    TCodecTrame recepteur;
    TMessageRecu m;
    QString raison;
    ASSERT_EQ(recepteur.ExtraireMessage(*b, FluxFormat(2, "cle"), m, raison), TypeExtraction::Message);
    EXPECT_EQ(m.OrdreId, 0u);
    ASSERT_EQ(recepteur.ExtraireMessage(*b, FluxFormat(2, "cle"), m, raison), TypeExtraction::Message);
    EXPECT_EQ(m.OrdreId, 20u);
    EXPECT_EQ(m.Parametres, Hex("AA"));
    EXPECT_TRUE(b->EstVide());
    b->ReleaseRef();
}

// A body shared with another array (the transport keeps its copy to decode
// it again) is never written over, small or large, and decodes again alike.
TEST(TrameReseau, CorpsPartageLaisseIntact)
{
    TCodecTrame emetteur;
    QByteArray bruit(100 << 10, Qt::Uninitialized);
    uint32_t g = 7;
    for (char& o : bruit) {
        g = g * 1103515245u + 12345u;
        o = char(g >> 24);
    }
    for (const QByteArray& parametres : {Hex("0102030405"), bruit}) {
        const QByteArray trame = emetteur.PreparerTrameEmission(
            emetteur.CompresserMessage(TCodecTrame::ConstruireMessage(0, 12, TypeInfosEchange{}, {parametres})),
            FluxFormat(2, "cle"));
        const QByteArray corps = trame.mid(6);
        const QByteArray avant(corps.constData(), corps.size());
        TCodecTrame recepteur;
        for (int fois = 0; fois < 2; ++fois) {
            TMessageRecu m;
            QString raison;
            ASSERT_EQ(recepteur.DecoderCorpsTrame(2, QByteArray(corps), FluxFormat(2, "cle"), m, raison),
                      TypeExtraction::Message)
                << parametres.size() << " " << raison.toStdString();
            EXPECT_EQ(m.OrdreId, 12u);
            EXPECT_EQ(m.Parametres, parametres);
            EXPECT_EQ(corps, avant) << parametres.size();
        }
    }
}

struct CasMalforme {
    const char* nom;
    QByteArray octets;
    QString raison;
};

TEST(TrameReseau, DonneesMalformees)
{
    const QString exc = QStringLiteral("Exception (%1) pendant le décodége de l'ordre");
    const QByteArray entete = Hex("0100 06000000 0000000000");  // order 6, no ident
    const QList<CasMalforme> cas = {
        {"version 2", Hex("02 01 00000000"), QStringLiteral("Version 2 non supportée")},
        {"format 3", Hex("01 03 00000000"), QStringLiteral("Format 3 inconnu")},
        {"longueur 0xC800001", Hex("01 01 0100800C"), exc.arg("Taille erronée !")},
        {"longueur négative", Hex("01 01 FFFFFFFF"), exc.arg("Taille erronée !")},
        {"format 2, longueur 0xC800001", Hex("01 02 0100800C"), exc.arg("Taille erronée !")},
        {"corps vide", Hex("01 01 00000000"), exc.arg("Flux compressé invalide (incomplet)")},
        {"flux corrompu", Trame(1, Hex("78 01 07 00 00")), exc.arg("Flux compressé invalide (invalid block type)")},
        // CM_DEMANDER_HOST, format 1, its stream without the Adler-32 check.
        {"somme de contrôle absente", Hex("01 01 10000000 789C 6364606660606005622620660000"),
         exc.arg("Flux compressé invalide (incomplet)")},
        {"message plus court que l'en-tête", TrameCompressee(Hex("0100 06000000")),
         exc.arg("Message trop court (6 octets)")},
        {"n au-delà du corps", TrameCompressee(entete + Hex("05000000 AABB")),
         exc.arg("Taille des paramètres erronée (5 pour 2 octets)")},
    };
    for (const CasMalforme& c : cas) {
        TCodecTrame codec;
        auto* b = new TBufferDynamique;
        // The frame is followed by a valid one, which goes with the clear.
        b->Put(c.octets + Hex(TrameDemanderHost));
        TMessageRecu m;
        QString raison;
        EXPECT_EQ(codec.ExtraireMessage(*b, FluxFormat(2, "k"), m, raison), TypeExtraction::MauvaisFormat) << c.nom;
        EXPECT_EQ(raison, c.raison) << c.nom;
        EXPECT_TRUE(b->EstVide()) << c.nom;
        EXPECT_TRUE(m.Parametres.isEmpty()) << c.nom;
        b->ReleaseRef();
    }
}

TEST(TrameReseau, LongueurMaximaleAcceptee)
{
    // 0xC800000 is in bounds: the parser waits for the body.
    TCodecTrame c;
    auto* b = new TBufferDynamique;
    b->Put(Hex("01 01 0000800C 7801"));
    TMessageRecu m;
    QString raison;
    EXPECT_EQ(c.ExtraireMessage(*b, FluxFormat(1), m, raison), TypeExtraction::Attente);
    EXPECT_EQ(b->GetSize(), 8);
    b->ReleaseRef();
}

// A zlib stream of a message header declaring ATailleParametres followed by
// AZeros zero bytes.
QByteArray MessageDeZerosCompresse(uint32_t ATailleParametres, int64_t AZeros)
{
    z_stream z{};
    // Run-length matches only: fast on zeros, and as compact.
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, 15, 9, Z_RLE), Z_OK);
    QByteArray entete = Hex("0100 06000000 0000000000 00000000");
    qToLittleEndian<uint32_t>(ATailleParametres, entete.data() + 11);
    const QByteArray zeros(1 << 20, '\0');
    QByteArray sortie;
    QByteArray tampon(1 << 16, Qt::Uninitialized);
    int64_t reste = AZeros;
    bool premier = true;
    int ret = Z_OK;
    while (ret != Z_STREAM_END) {
        const QByteArray& source = premier ? entete : zeros;
        const int64_t n = premier ? entete.size() : std::min<int64_t>(reste, zeros.size());
        if (!premier)
            reste -= n;
        premier = false;
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(source.constData()));
        z.avail_in = uInt(n);
        do {
            z.next_out = reinterpret_cast<Bytef*>(tampon.data());
            z.avail_out = uInt(tampon.size());
            ret = deflate(&z, reste ? Z_NO_FLUSH : Z_FINISH);
            sortie.append(tampon.constData(), tampon.size() - z.avail_out);
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    return sortie;
}

TEST(TrameReseau, TailleMaximaleDuMessageInflate)
{
    // The largest parameters an order may declare inflate with their header.
    TCodecTrame c;
    const QByteArray z = MessageDeZerosCompresse(uint32_t(TailleMaxTrame), TailleMaxTrame);
    QByteArray message = c.Decompresser(z.constData(), z.size());
    EXPECT_EQ(message.size(), TailleMaxMessage);
    TMessageRecu m;
    TCodecTrame::LireMessage(std::move(message), m);
    EXPECT_EQ(m.Parametres.size(), TailleMaxTrame);
}

TEST(TrameReseau, BombeDeDecompressionRefusee)
{
    // Streams that inflate to the limit and past it: a header's size over
    // the limit is refused before anything is inflated; a stream that goes
    // on past its header's size is kept up to that size only, and may not
    // inflate past the limit in all. A small limit stands for the message
    // maximum.
    constexpr int64_t Limite = 1 << 20;
    const QString tropGrand = QStringLiteral("Message décompressé trop grand");
    const struct {
        const char* nom;
        uint32_t annonce;
        int64_t zeros;
        QString erreur; // empty: read
    } cas[] = {
        {"à la limite", uint32_t(Limite - TailleEnteteMessage), Limite - TailleEnteteMessage, {}},
        {"un octet de trop", uint32_t(Limite - TailleEnteteMessage), Limite - TailleEnteteMessage + 1, tropGrand},
        {"annonce modeste, suite dans la limite", 10, Limite - TailleEnteteMessage, {}},
        {"annonce modeste, suite au-delà", 10, 50 * Limite, tropGrand},
        {"annonce d'un octet de trop", uint32_t(Limite - TailleEnteteMessage + 1), Limite, tropGrand},
        {"annonce démesurée", 0xFFFFFFFF, Limite, tropGrand},
    };
    for (const auto& k : cas) {
        TCodecTrame c;
        const QByteArray z = MessageDeZerosCompresse(k.annonce, k.zeros);
        try {
            const QByteArray message = c.Decompresser(z.constData(), z.size(), Limite);
            EXPECT_TRUE(k.erreur.isEmpty()) << k.nom;
            EXPECT_EQ(message.size(), TailleEnteteMessage + std::min<int64_t>(k.annonce, k.zeros)) << k.nom;
        } catch (const EErreurDecodageTrame& e) {
            EXPECT_EQ(e.Message(), k.erreur) << k.nom;
        }
    }
}

TEST(TrameReseau, PicMemoireDUneBombe)
{
#ifndef SORV_ESSAI_ASAN
    GTEST_SKIP() << "needs the sanitizer's allocation hooks";
#else
    // Small frames whose stream inflates to the maximum: the heap grows by
    // at most the declared size plus 1 MiB while one is read, also when the
    // stream goes on far past that size, and by almost nothing when the
    // header declares more than the maximum.
    constexpr int64_t MiB = 1 << 20;
    const struct {
        const char* nom;
        int64_t annonce;
        int64_t zeros;
        int64_t plafond;
    } cas[] = {
        {"maximum annoncé et lu", TailleMaxTrame, TailleMaxTrame, TailleMaxMessage + MiB},
        {"199 Mio annoncés, maximum dans le flux", 199 * MiB, TailleMaxTrame, 199 * MiB + TailleEnteteMessage + MiB},
        {"1 Mio annoncé, maximum dans le flux", MiB, TailleMaxTrame, MiB + TailleEnteteMessage + MiB},
        {"plus que le maximum annoncé", TailleMaxTrame + 1, TailleMaxTrame, MiB},
    };
    for (const auto& k : cas) {
        TCodecTrame c;
        const QByteArray z = MessageDeZerosCompresse(uint32_t(k.annonce), k.zeros);
        const int64_t avant = essai::RemettrePicTas();
        try {
            (void)c.Decompresser(z.constData(), z.size());
        } catch (const EErreurDecodageTrame&) {
        }
        const int64_t pic = essai::PicTas() - avant;
        EXPECT_LE(pic, k.plafond) << k.nom;
        std::printf("[ pic      ] %s : trame de %lld Kio, +%.1f Mio\n", k.nom, (long long)(z.size() / 1024),
                    double(pic) / MiB);
    }
#endif
}

TEST(TrameReseau, TrameChiffree)
{
    TCodecTrame emetteur;
    TCodecTrame recepteur;
    const QByteArray message = TCodecTrame::ConstruireMessage(0, 6, TypeInfosEchange{3, TypeGenreEchange::GE_Unique}, {Hex("AABBCC")});
    const QByteArray trame1 = emetteur.CompresserMessage(message);
    // Format 1 on emission: the frame as it is.
    EXPECT_EQ(emetteur.PreparerTrameEmission(trame1, FluxFormat(1, "cle")), trame1);
    const QByteArray trame2 = emetteur.PreparerTrameEmission(trame1, FluxFormat(2, "cle"));
    const int64_t t = TChiffreurClientServeur::TailleApresChiffrement(trame1.size());
    ASSERT_EQ(trame2.size(), 6 + t);
    EXPECT_EQ(trame2.left(2), Hex("0102"));
    EXPECT_EQ(qFromLittleEndian<int32_t>(trame2.constData() + 2), t);
    // The block deciphers to the format-1 frame.
    TChiffreurClientServeur ch(QStringLiteral("cle"));
    EXPECT_EQ(ch.Dechiffrer(trame2.mid(6)), trame1);

    const auto extraire = [&](const QByteArray& octets, const TypeFormatFluxDonnees& flux, TMessageRecu& m,
                              QString& raison) {
        auto* b = new TBufferDynamique;
        b->Put(octets);
        const TypeExtraction r = recepteur.ExtraireMessage(*b, flux, m, raison);
        EXPECT_TRUE(b->EstVide());
        b->ReleaseRef();
        return r;
    };
    TMessageRecu m;
    QString raison;
    ASSERT_EQ(extraire(trame2, FluxFormat(2, "cle"), m, raison), TypeExtraction::Message);
    EXPECT_EQ(m.OrdreId, 6u);
    EXPECT_EQ(m.Parametres, Hex("AABBCC"));
    // A format-1 frame is accepted whatever the reception format.
    ASSERT_EQ(extraire(trame1, FluxFormat(2, "cle"), m, raison), TypeExtraction::Message);
    EXPECT_EQ(m.OrdreId, 6u);

    // Dropped as an empty heartbeat: format 2 on a format-1 connection, a
    // wrong key, a changed cipher byte.
    QByteArray altere = trame2;
    altere[6 + 40] = char(altere[6 + 40] ^ 1);
    for (const auto& [octets, flux] : {std::pair{trame2, FluxFormat(1, "cle")}, std::pair{trame2, FluxFormat(2, "autre")},
                                       std::pair{altere, FluxFormat(2, "cle")}}) {
        ASSERT_EQ(extraire(octets, flux, m, raison), TypeExtraction::Message);
        EXPECT_EQ(m.OrdreId, 0u);
        EXPECT_TRUE(m.Parametres.isEmpty());
    }

    // Block sizes that disagree with the header are malformed.
    QByteArray tailleFausse = trame2;
    tailleFausse[6 + 32] = char(tailleFausse[6 + 32] ^ 1);
    EXPECT_EQ(extraire(tailleFausse, FluxFormat(2, "cle"), m, raison), TypeExtraction::MauvaisFormat);
    EXPECT_EQ(raison, QStringLiteral("Exception (Échec de l'opération de chiffrement) pendant le décodége de l'ordre"));
    EXPECT_EQ(extraire(Trame(2, Hex("0011")), FluxFormat(2, "cle"), m, raison), TypeExtraction::MauvaisFormat);
}

TEST(TrameReseau, EnteteDeLaTrameInterneVerifiee)
{
    TChiffreurClientServeur ch(QStringLiteral("cle"));
    const QByteArray interne = Hex(TrameDemanderHost);
    QByteArray version2 = interne;
    version2[0] = 2;
    QByteArray format2 = interne;
    format2[1] = 2;
    QByteArray longueur = interne;
    longueur[2] = char(longueur[2] + 1);
    const QString exc = QStringLiteral("Exception (Taille erronée !) pendant le décodége de l'ordre");
    const QList<std::pair<QByteArray, QString>> cas = {
        {version2, QStringLiteral("Version 2 non supportée")},
        {format2, QStringLiteral("Format 2 inconnu")},
        {longueur, exc},
        {interne.left(4), exc},
        {QByteArray(), exc},
    };
    for (const auto& [clair, attendu] : cas) {
        TCodecTrame c;
        auto* b = new TBufferDynamique;
        b->Put(Trame(2, ch.Chiffrer(clair)));
        TMessageRecu m;
        QString raison;
        EXPECT_EQ(c.ExtraireMessage(*b, FluxFormat(2, "cle"), m, raison), TypeExtraction::MauvaisFormat);
        EXPECT_EQ(raison, attendu);
        b->ReleaseRef();
    }
}

TEST(TrameReseau, InflationQuelQueSoitLeRapportDeCompression)
{
    // The room for the inflated message follows the size its header
    // declares; every size and compression ratio comes back whole, and
    // reusing the codec leaves nothing behind.
    struct Cas {
        const char* nom;
        QByteArray parametres;
    };
    QByteArray bruit(70000, Qt::Uninitialized);
    uint32_t g = 7;
    for (char& o : bruit) {
        g = g * 1103515245u + 12345u;
        o = char(g >> 24);
    }
    const QList<Cas> cas = {
        {"vide", QByteArray()},
        {"un octet", QByteArray("x")},
        {"sous le premier tampon", QByteArray(240, 'a')},
        {"juste au-delà", QByteArray(242, 'a')},
        {"incompressible", bruit},
        {"très compressible", QByteArray(3 << 20, 'z')},
        {"mélange", bruit.left(1000) + QByteArray(500000, 'q') + bruit.left(333)},
    };
    TCodecTrame emetteur;
    TCodecTrame recepteur;
    const TypeInfosEchange infos{9, TypeGenreEchange::GE_Unique};
    for (const Cas& c : cas) {
        const QByteArray message = TCodecTrame::ConstruireMessage(0, 0x00070003, infos, {c.parametres});
        const QByteArray trame = emetteur.CompresserMessage(message);
        EXPECT_EQ(recepteur.Decompresser(trame.constData() + 6, trame.size() - 6), message) << c.nom;
        auto* b = new TBufferDynamique;
        b->Put(emetteur.PreparerTrameEmission(trame, FluxFormat(2, "k")));
        TMessageRecu m;
        QString raison;
        EXPECT_EQ(recepteur.ExtraireMessage(*b, FluxFormat(2, "k"), m, raison), TypeExtraction::Message) << c.nom;
        EXPECT_EQ(m.OrdreId, 0x00070003u) << c.nom;
        EXPECT_EQ(m.InfosEchange.IdentConnexion, 9) << c.nom;
        EXPECT_EQ(m.Parametres, c.parametres) << c.nom;
        b->ReleaseRef();
    }
}

TEST(TrameReseau, EnteteMensongerDuMessageInflate)
{
    // A header that declares far more, or far less, than the stream holds:
    // the inflated size decides, and the mismatch is reported.
    const QByteArray entete = Hex("0100 06000000 0000000000");
    const QString exc = QStringLiteral("Exception (%1) pendant le décodége de l'ordre");
    const QList<CasMalforme> cas = {
        {"n au maximum, 2 octets", TrameCompressee(entete + Hex("F1FF7F0C AABB")),
         exc.arg("Taille des paramètres erronée (209715185 pour 2 octets)")},
    };
    for (const CasMalforme& c : cas) {
        TCodecTrame codec;
        auto* b = new TBufferDynamique;
        b->Put(c.octets);
        TMessageRecu m;
        QString raison;
        EXPECT_EQ(codec.ExtraireMessage(*b, FluxFormat(1), m, raison), TypeExtraction::MauvaisFormat) << c.nom;
        EXPECT_EQ(raison, c.raison) << c.nom;
        b->ReleaseRef();
    }
}

TEST(TrameReseau, OctetsApresLesParametresIgnores)
{
    // A body that holds more than its n declared parameter bytes is read:
    // its n bytes are the parameters, what follows is inflated to the
    // stream's end but not kept, and the next frame is read after it.
    const QByteArray entete = Hex("0100 06000000 0000000000");  // order 6, no ident
    // Bytes that do not compress: a stream too large for the thread's buffer.
    QByteArray bruit(40000, Qt::Uninitialized);
    uint32_t g = 7;
    for (char& o : bruit) {
        g = g * 1103515245u + 12345u;
        o = char(g >> 24);
    }
    const struct {
        const char* nom;
        QByteArray trame;
        QByteArray parametres;
    } cas[] = {
        {"40 000 octets de plus, aléatoires", TCodecTrame().CompresserMessage(entete + Hex("03000000") + bruit),
         bruit.left(3)},
        {"un octet de plus", TrameCompressee(entete + Hex("01000000 AABB")), Hex("AA")},
        {"100 000 octets de plus", TCodecTrame().CompresserMessage(entete + Hex("02000000") + QByteArray(100002, 'a')),
         QByteArray("aa")},
        {"sans paramètres, un octet de plus", TrameCompressee(entete + Hex("00000000 CC")), QByteArray()},
    };
    for (const auto& c : cas) {
        TCodecTrame codec;
        auto* b = new TBufferDynamique;
        b->Put(c.trame + Hex(TrameDemanderHost));
        TMessageRecu m;
        QString raison;
        ASSERT_EQ(codec.ExtraireMessage(*b, FluxFormat(1), m, raison), TypeExtraction::Message) << c.nom;
        EXPECT_EQ(m.OrdreId, 6u) << c.nom;
        EXPECT_EQ(m.Parametres, c.parametres) << c.nom;
        EXPECT_TRUE(raison.isEmpty()) << c.nom;
        EXPECT_EQ(codec.ExtraireMessage(*b, FluxFormat(1), m, raison), TypeExtraction::Message) << c.nom;
        EXPECT_EQ(m.OrdreId, 3u) << c.nom;
        b->ReleaseRef();
        const QByteArray corps = c.trame.mid(TailleEnteteTrame);
        EXPECT_EQ(codec.Decompresser(corps.constData(), corps.size()).size(), TailleEnteteMessage + c.parametres.size())
            << c.nom;
    }
}

TEST(TrameReseau, BlocChiffreDeTailleClaireNegativeAbandonne)
{
    // A 40-byte block with T = 40 and P = -1 passes the size checks: dropped
    // as a block that fails to decipher, not reported as malformed.
    TCodecTrame codec;
    auto* b = new TBufferDynamique;
    b->Put(Trame(2, QByteArray(32, '\0') + Hex("28000000 FFFFFFFF")) + Hex(TrameDemanderHost));
    TMessageRecu m;
    QString raison;
    ASSERT_EQ(codec.ExtraireMessage(*b, FluxFormat(2, "cle"), m, raison), TypeExtraction::Message);
    EXPECT_EQ(m.OrdreId, 0u);
    EXPECT_TRUE(raison.isEmpty());
    ASSERT_EQ(codec.ExtraireMessage(*b, FluxFormat(2, "cle"), m, raison), TypeExtraction::Message);
    EXPECT_EQ(m.OrdreId, 3u);
    b->ReleaseRef();
}

TEST(BufferDynamique, MarqueEtMorceaux)
{
    auto* b = new TBufferDynamique(4096);
    b->Put("abc", 3);
    b->Put("", 0);
    b->Put("defg", 4);
    char t[8] = {};
    b->Sauver();
    EXPECT_FALSE(b->Get(t, 8));
    ASSERT_TRUE(b->Get(t, 5));
    EXPECT_EQ(QByteArray(t, 5), "abcde");
    b->Restaurer();
    EXPECT_EQ(b->GetSize(), 7);
    b->Sauver();
    ASSERT_TRUE(b->Get(t, 4));
    b->ReInitSauvegarde();
    b->Put("h", 1);
    ASSERT_TRUE(b->Get(t, 4));
    EXPECT_EQ(QByteArray(t, 4), "efgh");
    EXPECT_TRUE(b->EstVide());
    EXPECT_TRUE(b->Check());
    // Everything read under a mark: the chunks go, the buffer works on.
    b->Put("ij", 2);
    b->Sauver();
    ASSERT_TRUE(b->Get(t, 2));
    b->ReInitSauvegarde();
    EXPECT_TRUE(b->EstVide());
    EXPECT_TRUE(b->Check());
    b->Put("k", 1);
    b->Restaurer();
    ASSERT_TRUE(b->Get(t, 1));
    EXPECT_EQ(t[0], 'k');
    EXPECT_TRUE(b->Check());
    b->AddRef();
    b->ReleaseRef();
    b->Clear();
    EXPECT_TRUE(b->Check());
    b->ReleaseRef();
}


TEST(BufferDynamique, OctetsContigus)
{
    auto* b = new TBufferDynamique;
    EXPECT_EQ(b->Contigus(0), nullptr);
    // A chunk of 64 KiB takes no more bytes: the next ones start another.
    QByteArray premier(64 * 1024, 'x');
    premier.replace(premier.size() - 4, 4, "abcd");
    b->Put(premier);
    b->Put("efg", 3);
    char t[4];
    ASSERT_TRUE(b->Get(nullptr, premier.size() - 3));
    // Within the chunk being read: its bytes, writable; nothing consumed.
    char* p = b->Contigus(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QByteArray(p, 3), "bcd");
    p[0] = 'B';
    EXPECT_EQ(b->GetSize(), 6);
    // Over two chunks, or more than is there: null.
    EXPECT_EQ(b->Contigus(4), nullptr);
    EXPECT_EQ(b->Contigus(-1), nullptr);
    ASSERT_TRUE(b->Get(t, 3));
    EXPECT_EQ(QByteArray(t, 3), "Bcd");
    // The read moved to the next chunk.
    p = b->Contigus(3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(QByteArray(p, 3), "efg");
    EXPECT_EQ(b->Contigus(4), nullptr);
    EXPECT_TRUE(b->Check());
    b->ReleaseRef();
}

// The emission queue goes out chunk by chunk, in order, also after a chunk
// read to its end stayed first; AMax bounds what leaves.
TEST(BufferDynamique, EcritureSurUneSocketEnOrdre)
{
    QTcpServer serveur;
    ASSERT_TRUE(serveur.listen(QHostAddress::LocalHost, 0));
    QTcpSocket envoi;
    envoi.connectToHost(QHostAddress::LocalHost, serveur.serverPort());
    ASSERT_TRUE(envoi.waitForConnected(5000));
    ASSERT_TRUE(serveur.waitForNewConnection(5000));
    std::unique_ptr<QTcpSocket> reception(serveur.nextPendingConnection());

    auto* b = new TBufferDynamique;
    char t[3];
    b->Put("abc", 3);
    ASSERT_TRUE(b->Get(t, 3));
    b->Put("defg", 4);
    b->Put(QByteArray(5000, 'x'));
    b->Put("hi", 2);
    b->EcrireSocket(&envoi, 6);
    EXPECT_EQ(b->GetSize(), 5000);
    b->EcrireSocket(&envoi);
    EXPECT_TRUE(b->EstVide());
    EXPECT_TRUE(b->Check());
    b->ReleaseRef();
    ASSERT_TRUE(envoi.waitForBytesWritten(5000) || envoi.bytesToWrite() == 0);
    QByteArray recu;
    while (recu.size() < 5006 && reception->waitForReadyRead(5000))
        recu += reception->readAll();
    EXPECT_EQ(recu, "defg" + QByteArray(5000, 'x') + "hi");
}

// A large frame read into one chunk of its size (its start copied in once,
// the rest appended in place) is cut off whole: its body is that chunk's
// array, handed over, not a copy; what follows it goes on as usual. Its
// memory is the frame's from the start.
TEST(BufferDynamique, UneGrandeTrameLueDansSonMorceauEstRemiseSansCopie)
{
    const QByteArray message = TCodecTrame::ConstruireMessage(0, 0x00700001, TypeInfosEchange{}, {Bruit(300 * 1024, 1)});
    const QByteArray trame = TrameZlib(message);
    const QByteArray suivante = TrameCompressee(TCodecTrame::ConstruireMessage(0, 0x00700002, TypeInfosEchange{}, {}));
    auto* b = new TBufferDynamique;
    b->Put(trame.left(70 * 1024));
    EXPECT_FALSE(b->PreparerTrame(b->GetSize()));
    ASSERT_TRUE(b->PreparerTrame(trame.size()));
    EXPECT_GE(b->Memoire(), trame.size());
    EXPECT_TRUE(b->Check());
    // Its reads fill its chunk up to its end, no further.
    b->Put(trame.mid(70 * 1024, 1000));
    b->Put(trame.mid(70 * 1024 + 1000) + suivante);
    EXPECT_EQ(b->GetSize(), trame.size() + suivante.size());
    b->Sauver();
    ASSERT_TRUE(b->Get(nullptr, TailleEnteteTrame));
    const char* const ici = b->Contigus(trame.size() - TailleEnteteTrame);
    ASSERT_NE(ici, nullptr);
    b->Restaurer();
    uint8_t format = 0;
    QByteArray corps;
    ASSERT_TRUE(TCodecTrame::CouperTrame(*b, 0, format, corps));
    EXPECT_EQ(corps.constData(), ici);
    EXPECT_EQ(corps, trame.mid(TailleEnteteTrame));
    EXPECT_TRUE(corps.isDetached());
    EXPECT_TRUE(b->Check());
    EXPECT_EQ(b->GetSize(), suivante.size());
    EXPECT_LT(b->Memoire(), 64 * 1024);
    TCodecTrame codec;
    TMessageRecu m;
    QString raison;
    ASSERT_EQ(codec.DecoderCorpsTrame(format, std::move(corps), TypeFormatFluxDonnees{}, m, raison),
              TypeExtraction::Message);
    EXPECT_EQ(m.OrdreId, 0x00700001u);
    TypeFormatFluxDonnees f;
    ASSERT_EQ(codec.ExtraireMessage(*b, f, m, raison), TypeExtraction::Message);
    EXPECT_EQ(m.OrdreId, 0x00700002u);
    EXPECT_TRUE(b->EstVide());
    b->ReleaseRef();
}

// Bytes that are not alone in their chunk, or small, are copied out; the
// buffer reads on from where they ended.
TEST(BufferDynamique, PrendreCopieCeQuiNEstPasSeulDansSonMorceau)
{
    auto* b = new TBufferDynamique;
    const QByteArray grand = Bruit(200 * 1024, 3);
    b->Put("ab", 2);
    b->Put(grand);
    b->Put("cd", 2);
    QByteArray pris;
    ASSERT_TRUE(b->Prendre(2 + grand.size(), pris));
    EXPECT_EQ(pris, "ab" + grand);
    ASSERT_FALSE(b->Prendre(3, pris));
    ASSERT_TRUE(b->Prendre(2, pris));
    EXPECT_EQ(pris, "cd");
    EXPECT_TRUE(b->EstVide());
    EXPECT_TRUE(b->Check());
    b->ReleaseRef();
}

// A large array given to the queue is shared by it, not copied, from the
// byte asked on when it comes first; small ones and the rest are copied,
// all leaving in order.
TEST(BufferDynamique, UnGrandTableauDeposeEstPartageEtPartEnOrdre)
{
    int paire[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, paire), 0);
    auto* b = new TBufferDynamique;
    const QByteArray premier = Bruit(100 * 1024, 1);
    const QByteArray second = Bruit(100 * 1024, 2);
    b->Deposer(premier, 1000);
    b->Deposer("xyz");
    b->Deposer(second);
    EXPECT_FALSE(premier.isDetached());
    EXPECT_FALSE(second.isDetached());
    EXPECT_EQ(b->GetSize(), premier.size() - 1000 + 3 + second.size());
    EXPECT_TRUE(b->Check());
    QByteArray recu;
    char t[65536];
    while (!b->EstVide()) {
        b->EnvoyerDescripteur(paire[0], 1 << 20);
        for (ssize_t n; (n = ::read(paire[1], t, sizeof t)) > 0;)
            recu.append(t, n);
    }
    EXPECT_EQ(recu, premier.mid(1000) + "xyz" + second);
    // Sent: the queue holds them no more.
    EXPECT_TRUE(premier.isDetached());
    EXPECT_TRUE(second.isDetached());
    EXPECT_TRUE(b->Check());
    b->ReleaseRef();
    ::close(paire[0]);
    ::close(paire[1]);
}


// One codec serves many connections: frames under alternating keys, and
// past the number of ciphers it keeps, each decipher under their own key.
TEST(TrameReseau, ClesAlterneesEtAuDelaDesChiffreursGardes)
{
    TCodecTrame emetteur;
    TCodecTrame recepteur;
    const QByteArray trame =
        emetteur.CompresserMessage(TCodecTrame::ConstruireMessage(0, 6, TypeInfosEchange{3, TypeGenreEchange::GE_Unique}, {Hex("AABBCC")}));
    const auto verifier = [&](const QString& ACle) {
        const QByteArray chiffree = emetteur.PreparerTrameEmission(trame, FluxFormat(2, ACle));
        auto* b = new TBufferDynamique;
        b->Put(chiffree);
        TMessageRecu m;
        QString raison;
        EXPECT_EQ(recepteur.ExtraireMessage(*b, FluxFormat(2, ACle), m, raison), TypeExtraction::Message);
        b->ReleaseRef();
        return m.OrdreId == 6u && m.Parametres == Hex("AABBCC");
    };
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(verifier(QString::fromLatin1(i % 2 ? "cle-a" : "cle-b"))) << i;
    for (size_t i = 0; i < TCodecTrame::ChiffreursMax + 3; ++i)
        ASSERT_TRUE(verifier(QStringLiteral("cle-%1").arg(i))) << i;
    EXPECT_TRUE(verifier(QStringLiteral("cle-a")));
}

} // namespace
