// Whole messages written and read by zlib and by libdeflate: each side reads
// what the other writes, at every size, and a damaged, padded or lying
// stream gets the same answer whichever library reads it.
#include "net/wire/InflationZlib.h"
#include "tests/net/TrameReseauTestCommun.h"
#include "tests/net/wire/FluxHorsZlib.h"

#include <gtest/gtest.h>

#include <libdeflate.h>
#include <zlib.h>

#include <QtEndian>

#include <memory>

using namespace sorv;

namespace {

const TypeInfosEchange KInfos{9, TypeGenreEchange::GE_Unique};

struct CasTaille {
    const char* nom;
    QByteArray parametres;
};

QList<CasTaille> Tailles()
{
    return {
        {"sans paramètres", QByteArray()},
        {"300 o", Texte(300)},
        // Where the codec's compressor changes library.
        {"message de 2047 o", Texte((2 << 10) - TailleEnteteMessage - 1)},
        {"message de 2 Kio", Texte((2 << 10) - TailleEnteteMessage)},
        {"4 Kio", Texte(4 << 10)},
        {"64 Kio", Texte(64 << 10)},
        {"1 Mio", Texte(1 << 20)},
        {"64 Kio aléatoires", Bruit(64 << 10, 5)},
        {"1 Mio aléatoire", Bruit(1 << 20, 6)},
        {"1 Mio de zéros", QByteArray(1 << 20, '\0')},
    };
}

QByteArray Message(const QByteArray& AParametres)
{
    return TCodecTrame::ConstruireMessage(0, 0x00070003, KInfos, {AParametres});
}

QByteArray ZlibDeflate(const QByteArray& AOctets, int ANiveau = Z_DEFAULT_COMPRESSION)
{
    uLongf n = compressBound(uLong(AOctets.size()));
    QByteArray z(int64_t(n), Qt::Uninitialized);
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(z.data()), &n, reinterpret_cast<const Bytef*>(AOctets.constData()),
                        uLong(AOctets.size()), ANiveau),
              Z_OK);
    z.truncate(int64_t(n));
    return z;
}

QByteArray LibdeflateDeflate(const QByteArray& AOctets, int ANiveau)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(ANiveau);
    QByteArray z(int64_t(libdeflate_zlib_compress_bound(c, size_t(AOctets.size()))), Qt::Uninitialized);
    const size_t n = libdeflate_zlib_compress(c, AOctets.constData(), size_t(AOctets.size()), z.data(), size_t(z.size()));
    libdeflate_free_compressor(c);
    EXPECT_GT(n, 0u);
    z.truncate(int64_t(n));
    return z;
}

// What plain zlib makes of a stream, the reference: the inflated bytes, or
// the text the codec gives for zlib's complaint.

struct AvisZlib {
    bool ok = false;
    QByteArray octets;
    QString erreur;
};

// Plain zlib's answer on the whole stream, with the message's own rule on
// top: a header that declares more than the limit is refused; the stream
// must end with its check and inflate, all of it, to no more than the
// limit; the message is what the header declares of it, the rest of the
// stream read but not kept.
AvisZlib InflateZlib(const QByteArray& AFlux, int64_t AMax = TailleMaxMessage)
{
    AvisZlib a;
    const SortieZlib z = InflerParZlib(AFlux, AMax);
    const QByteArray& sortie = z.Octets;
    const bool entete = sortie.size() >= TailleEnteteMessage;
    const int64_t annonce = entete ? TailleEnteteMessage + int64_t(qFromLittleEndian<uint32_t>(sortie.constData() + 11)) : 0;
    // zlib stops at a fault: output past the limit came before it.
    if ((entete && annonce > AMax) || sortie.size() > AMax) {
        a.erreur = QStringLiteral("Message décompressé trop grand");
    } else if (z.Retour == Z_STREAM_END) {
        a.ok = true;
        a.octets = entete ? sortie.left(annonce) : sortie;
    } else {
        a.erreur = QStringLiteral("Flux compressé invalide (%1)").arg(z.Mots);
    }
    return a;
}

QString ErreurCodec(TCodecTrame& ACodec, const QByteArray& AFlux, int64_t AMax = TailleMaxMessage)
{
    try {
        ACodec.Decompresser(AFlux.constData(), AFlux.size(), AMax);
    } catch (const EErreurDecodageTrame& e) {
        return e.Message();
    }
    return {};
}

} // namespace

TEST(CompressionMessage, ZlibEtLibdeflateLisentCeQueLeCodecEcrit)
{
    TCodecTrame codec;
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (const CasTaille& c : Tailles()) {
        const QByteArray message = Message(c.parametres);
        const QByteArray trame = codec.CompresserMessage(message);
        // Version 1, format 1, the body's length; a zlib header of the
        // default level (78 9C) whichever library wrote it.
        ASSERT_GT(trame.size(), 8) << c.nom;
        EXPECT_EQ(trame.left(2), Hex("0101")) << c.nom;
        EXPECT_EQ(qFromLittleEndian<int32_t>(trame.constData() + 2), trame.size() - 6) << c.nom;
        EXPECT_EQ(trame.mid(6, 2), Hex("789C")) << c.nom;
        const QByteArray corps = trame.mid(6);

        const AvisZlib z = InflateZlib(corps);
        EXPECT_TRUE(z.ok) << c.nom << " " << z.erreur.toStdString();
        EXPECT_EQ(z.octets, message) << c.nom;

        QByteArray sortie(message.size(), Qt::Uninitialized);
        size_t n = 0;
        EXPECT_EQ(libdeflate_zlib_decompress(d, corps.constData(), size_t(corps.size()), sortie.data(),
                                             size_t(sortie.size()), &n),
                  LIBDEFLATE_SUCCESS)
            << c.nom;
        EXPECT_EQ(sortie.left(int64_t(n)), message) << c.nom;
    }
    libdeflate_free_decompressor(d);
}

TEST(CompressionMessage, LeCodecLitCeQueChaqueBibliothequeEcrit)
{
    // zlib at the default level (what peers send), zlib at its extremes, and
    // libdeflate at several levels: one reused codec reads them all.
    const struct {
        const char* nom;
        QByteArray (*deflater)(const QByteArray&);
    } ecrivains[] = {
        {"zlib 6", [](const QByteArray& m) { return ZlibDeflate(m); }},
        {"zlib 0", [](const QByteArray& m) { return ZlibDeflate(m, 0); }},
        {"zlib 1", [](const QByteArray& m) { return ZlibDeflate(m, 1); }},
        {"zlib 9", [](const QByteArray& m) { return ZlibDeflate(m, 9); }},
        {"libdeflate 1", [](const QByteArray& m) { return LibdeflateDeflate(m, 1); }},
        {"libdeflate 6", [](const QByteArray& m) { return LibdeflateDeflate(m, 6); }},
        {"libdeflate 12", [](const QByteArray& m) { return LibdeflateDeflate(m, 12); }},
    };
    TCodecTrame codec;
    for (const auto& e : ecrivains) {
        for (const CasTaille& c : Tailles()) {
            const QByteArray message = Message(c.parametres);
            const QByteArray corps = e.deflater(message);
            EXPECT_EQ(codec.Decompresser(corps.constData(), corps.size()), message) << e.nom << ", " << c.nom;

            auto* b = new TBufferDynamique;
            b->Put(Trame(1, corps));
            TMessageRecu m;
            QString raison;
            EXPECT_EQ(codec.ExtraireMessage(*b, FluxFormat(1), m, raison), TypeExtraction::Message) << e.nom << ", " << c.nom;
            EXPECT_EQ(m.OrdreId, 0x00070003u);
            EXPECT_EQ(m.InfosEchange.IdentConnexion, 9);
            EXPECT_EQ(m.Parametres, c.parametres) << e.nom << ", " << c.nom;
            b->ReleaseRef();
        }
    }
}

TEST(CompressionMessage, FluxEndommageCommeZlibLeDit)
{
    // Every damage to streams of every size gets zlib's own answer: the same
    // bytes when it still inflates, else the same text.
    TCodecTrame codec;
    for (const CasTaille& c : Tailles()) {
        const QByteArray message = Message(c.parametres);
        const QByteArray corps = ZlibDeflate(message);
        QList<std::pair<QString, QByteArray>> abimes;
        const qsizetype n = corps.size();
        for (const qsizetype l : QList<qsizetype>{0, 1, 2, 5, n / 2, n - 4, n - 1})
            abimes.append({QStringLiteral("coupé à %1").arg(l), corps.left(l)});
        QByteArray somme = corps;
        somme[somme.size() - 1] = char(somme.back() ^ 1);
        abimes.append({QStringLiteral("somme de contrôle"), somme});
        QByteArray dictionnaire = corps;
        dictionnaire[1] = char(0xBB); // FDICT set, header check still valid
        abimes.append({QStringLiteral("dictionnaire demandé"), dictionnaire});
        uint32_t g = 17;
        for (int k = 0; k < 24; ++k) {
            g = g * 1103515245u + 12345u;
            QByteArray b = corps;
            const qsizetype i = 2 + qsizetype(g >> 8) % std::max<qsizetype>(1, b.size() - 6);
            b[i] = char(b[i] ^ char(1 << (g >> 29)));
            abimes.append({QStringLiteral("bit changé à %1").arg(i), b});
        }
        for (const auto& [nom, flux] : abimes) {
            const AvisZlib z = InflateZlib(flux);
            if (z.ok) {
                EXPECT_EQ(codec.Decompresser(flux.constData(), flux.size()), z.octets) << c.nom << ", " << nom.toStdString();
            } else {
                EXPECT_EQ(ErreurCodec(codec, flux), z.erreur) << c.nom << ", " << nom.toStdString();
            }
        }
    }
    // Texts written out, for the cases whose answer is known.
    const QByteArray corps = ZlibDeflate(Message(Texte(64 << 10)));
    EXPECT_EQ(ErreurCodec(codec, corps.left(corps.size() / 2)), QStringLiteral("Flux compressé invalide (incomplet)"));
    QByteArray somme = corps;
    somme[somme.size() - 1] = char(somme.back() ^ 1);
    EXPECT_EQ(ErreurCodec(codec, somme), QStringLiteral("Flux compressé invalide (incorrect data check)"));
}

TEST(CompressionMessage, CeQueSeulZlibRefuseEstRefuseATouteTaille)
{
    // Streams that libdeflate inflates and zlib refuses get zlib's refusal
    // whatever their size and wherever the block stands; their legal twins
    // are read. Small streams go through libdeflate first, large ones (past
    // 16 Kio) through zlib's reading of the header, then libdeflate.
    using namespace sorv::test;
    const struct {
        HorsZlib cas;
        const char* nom;
        const char* zlib;
    } lignes[] = {
        {HorsZlib::Litteraux287, "287 codes de littéraux", "too many length or distance symbols"},
        {HorsZlib::Distances31, "31 codes de distances", "too many length or distance symbols"},
        {HorsZlib::Codes288Et32, "288 et 32 codes", "too many length or distance symbols"},
        {HorsZlib::RepetitionDepassee, "répétition au-delà du compte", "invalid bit length repeat"},
        {HorsZlib::Litteral286Fixe, "code 286 d'un bloc fixe", "invalid literal/length code"},
        {HorsZlib::Litteral287Fixe, "code 287 d'un bloc fixe", "invalid literal/length code"},
        {HorsZlib::Distance30Fixe, "distance 30 d'un bloc fixe", "invalid distance code"},
        {HorsZlib::DistanceUnBit, "moitié vide d'un code de distances d'un bit", "invalid distance code"},
        {HorsZlib::LitteralUnBit, "moitié vide d'un code de littéraux d'un bit", "invalid literal/length code"},
        {HorsZlib::DistanceVide, "copie lue avec un code de distances vide", "invalid distance code"},
    };
    const struct {
        Placement placement;
        const char* nom;
    } placements[] = {
        {Placement::Seul, "seul bloc"},
        {Placement::ApresBlocStocke, "après un bloc stocké"},
        {Placement::AvantBlocStocke, "avant un bloc stocké"},
    };
    const struct {
        const char* nom;
        QByteArray debut;
    } tailles[] = {{"petit", Texte(100)}, {"grand", Bruit(40000, 9)}};
    TCodecTrame codec;
    libdeflate_decompressor* d = libdeflate_alloc_decompressor();
    for (const auto& t : tailles) {
        const QByteArray message = Message(t.debut + QByteArray(300, 'a') + QByteArray("fin du message"));
        for (const auto& p : placements) {
            // A stored block of 20,000 bytes needs the large message.
            if (p.placement == Placement::ApresBlocStocke && message.size() < 40000)
                continue;
            for (const auto& l : lignes) {
                if (l.cas == HorsZlib::Distance30Fixe && message.size() < 40000)
                    continue;
                const std::string ou = std::string(t.nom) + ", " + p.nom + ", " + l.nom;
                const FluxEcrit legal = EcrireHorsZlib(l.cas, p.placement, true, message);
                const FluxEcrit illegal = EcrireHorsZlib(l.cas, p.placement, false, message);
                const AvisZlib z = InflateZlib(legal.Zlib);
                ASSERT_TRUE(z.ok) << ou << " " << z.erreur.toStdString();
                ASSERT_EQ(z.octets, legal.Inflate) << ou;
                EXPECT_EQ(codec.Decompresser(legal.Zlib.constData(), legal.Zlib.size()), legal.Inflate) << ou;

                QByteArray sortie(illegal.Inflate.size(), Qt::Uninitialized);
                size_t n = 0;
                ASSERT_EQ(libdeflate_zlib_decompress(d, illegal.Zlib.constData(), size_t(illegal.Zlib.size()),
                                                     sortie.data(), size_t(sortie.size()), &n),
                          LIBDEFLATE_SUCCESS)
                    << ou;
                const AvisZlib refus = InflateZlib(illegal.Zlib);
                ASSERT_EQ(refus.erreur, QStringLiteral("Flux compressé invalide (%1)").arg(QString::fromLatin1(l.zlib)))
                    << ou;
                EXPECT_EQ(ErreurCodec(codec, illegal.Zlib), refus.erreur) << ou;
            }
        }
    }
    libdeflate_free_decompressor(d);
}

TEST(CompressionMessage, ChaqueFormeDeCodeALeVerdictDeZlib)
{
    // Each shape of each of a dynamic block's three codes, with data that
    // reads where no codeword is and without: the codec answers as plain
    // zlib on each of its routes (under 2 KiB, past 2 KiB, past 16 KiB of
    // stream); wherever the header check leaves the stream to libdeflate,
    // libdeflate answers as zlib does.
    using namespace sorv::test;
    const struct {
        CodeDuBloc code;
        const char* nom;
    } codes[] = {
        {CodeDuBloc::Precode, "précode"},
        {CodeDuBloc::Litteraux, "littéraux"},
        {CodeDuBloc::Distances, "distances"},
    };
    const struct {
        FormeCode forme;
        const char* nom;
    } formes[] = {
        {FormeCode::Complet, "complet"},
        {FormeCode::Incomplet, "incomplet"},
        {FormeCode::Vide, "vide"},
        {FormeCode::UnBit, "un code d'un bit"},
        {FormeCode::UnCodeDeDeuxBits, "un code de deux bits"},
        {FormeCode::Surcharge, "surchargé"},
    };
    const struct {
        const char* nom;
        QByteArray message;
    } tailles[] = {
        {"petit", Message(Texte(100) + "aaaa")},
        {"moyen", Message(Texte(3000) + "aaaa")},
        {"grand", Message(Texte(40000) + "aaaa")},
    };
    TCodecTrame codec;
    const std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    int lus = 0;
    int laisses = 0;
    for (const auto& t : tailles) {
        for (const auto& c : codes) {
            for (const auto& f : formes) {
                for (bool lireLeVide : {false, true}) {
                    if (lireLeVide && f.forme != FormeCode::Vide && f.forme != FormeCode::UnBit)
                        continue;
                    const std::string ou = std::string(t.nom) + ", " + c.nom + " " + f.nom + (lireLeVide ? ", lu où rien n'est" : "");
                    const FluxEcrit flux = EcrireFormeDeCode(c.code, f.forme, lireLeVide, t.message);
                    const AvisZlib z = InflateZlib(flux.Zlib);
                    if (f.forme == FormeCode::Complet)
                        ASSERT_TRUE(z.ok) << ou;
                    if (z.ok) {
                        ++lus;
                        EXPECT_EQ(codec.Decompresser(flux.Zlib.constData(), flux.Zlib.size()), z.octets) << ou;
                    } else {
                        EXPECT_EQ(ErreurCodec(codec, flux.Zlib), z.erreur) << ou;
                    }
                    if (!UnBlocDynamiqueSelonZlib(reinterpret_cast<const uint8_t*>(flux.Zlib.constData()),
                                                  size_t(flux.Zlib.size())))
                        continue;
                    ++laisses;
                    const SortieZlib brut = InflerParZlib(flux.Zlib, TailleMaxMessage);
                    QByteArray sortie(brut.Octets.size() + 1024, Qt::Uninitialized);
                    size_t n = 0;
                    const bool parLibdeflate = libdeflate_zlib_decompress(d.get(), flux.Zlib.constData(), size_t(flux.Zlib.size()),
                                                                          sortie.data(), size_t(sortie.size()), &n) ==
                                               LIBDEFLATE_SUCCESS;
                    EXPECT_EQ(parLibdeflate, brut.Retour == Z_STREAM_END) << ou;
                    if (parLibdeflate)
                        EXPECT_EQ(sortie.left(qsizetype(n)), brut.Octets) << ou;
                }
            }
        }
    }
    // Read at each size: the three complete codes, the empty and the one-bit
    // distance codes where no match needs what they lack, the one-bit
    // literal/length code that only ends the block.
    EXPECT_EQ(lus, 3 * 6);
    EXPECT_GT(laisses, 3 * 3);
}

TEST(CompressionMessage, UneFauteAuDelaDeLaTailleAnnonceeEstDite)
{
    // A 17-byte message whose next code, a match with a distance too far
    // back, would write past the declared size: the stream is damaged, and
    // that is told whichever library starts.
    TCodecTrame codec;
    const QByteArray flux = Hex("789C 6364606380022620768D00766380");
    const AvisZlib z = InflateZlib(flux);
    EXPECT_FALSE(z.ok);
    EXPECT_EQ(z.erreur, QStringLiteral("Flux compressé invalide (invalid distance too far back)"));
    EXPECT_EQ(ErreurCodec(codec, flux), z.erreur);
}

TEST(CompressionMessage, LeFluxDoitFinirAvecSaSomme)
{
    // A message is accepted only when its stream ends with a sound check,
    // also when the declared size is out before the end. Each row against
    // plain zlib on the whole stream, at sizes on both sides of where the
    // codec changes library (2 KiB) and of its fast path (16 KiB of stream),
    // for streams written by zlib and by libdeflate.
    const QString incomplet = QStringLiteral("Flux compressé invalide (incomplet)");
    const QString somme = QStringLiteral("Flux compressé invalide (incorrect data check)");
    const QString tropGrand = QStringLiteral("Message décompressé trop grand");
    const QString refuse = QStringLiteral("refusé");
    const struct {
        const char* nom;
        QByteArray parametres;
    } tailles[] = {
        {"sans paramètres", QByteArray()},
        {"300 o", Texte(300)},
        {"message de 2047 o", Texte((2 << 10) - TailleEnteteMessage - 1)},
        {"4 Kio", Texte(4 << 10)},
        {"flux de 16 Kio", Bruit((16 << 10) - 32, 7)},
        {"flux de 17 Kio", Bruit(17 << 10, 8)},
        {"1 Mio", Texte(1 << 20)},
    };
    const struct {
        const char* nom;
        QByteArray (*deflater)(const QByteArray&);
    } ecrivains[] = {
        {"zlib", [](const QByteArray& m) { return ZlibDeflate(m); }},
        {"libdeflate", [](const QByteArray& m) { return LibdeflateDeflate(m, 6); }},
    };
    struct Cas {
        QString nom;
        QByteArray flux;
        int64_t limite;
        QByteArray attendu; // empty: refused
        QString erreur;     // the text when it is known, else "refusé"
    };
    TCodecTrame codec;
    for (const auto& e : ecrivains) {
        for (const auto& t : tailles) {
            const QByteArray message = Message(t.parametres);
            const QByteArray corps = e.deflater(message);
            // The same parameters followed by 3 bytes that n does not count.
            QByteArray rembourre = Message(t.parametres + Hex("AABBCC"));
            qToLittleEndian<uint32_t>(uint32_t(t.parametres.size()), rembourre.data() + 11);
            const QByteArray corpsRembourre = e.deflater(rembourre);
            // Parameters that go on past the declared size by as many again.
            QByteArray long_ = Message(t.parametres + t.parametres + Hex("DD"));
            qToLittleEndian<uint32_t>(uint32_t(t.parametres.size()), long_.data() + 11);
            const QByteArray corpsLong = e.deflater(long_);
            QByteArray sommeFausse = corps;
            sommeFausse[sommeFausse.size() - 1] = char(sommeFausse.back() ^ 1);
            // A byte of the last block's codes, past the declared size.
            QByteArray abimeApres = corpsLong;
            abimeApres[abimeApres.size() - 6] = char(abimeApres[abimeApres.size() - 6] ^ 0x10);

            const Cas cas[] = {
                {"entier", corps, TailleMaxMessage, message, {}},
                {"somme coupée de 4 octets", corps.chopped(4), TailleMaxMessage, {}, incomplet},
                {"somme coupée d'un octet", corps.chopped(1), TailleMaxMessage, {}, incomplet},
                {"somme fausse", sommeFausse, TailleMaxMessage, {}, somme},
                {"3 octets après la fin du flux", corps + Hex("C0FFEE"), TailleMaxMessage, message, {}},
                {"3 octets après les paramètres", corpsRembourre, TailleMaxMessage, message, {}},
                {"3 octets après les paramètres, somme coupée", corpsRembourre.chopped(4), TailleMaxMessage, {},
                 incomplet},
                {"suite au-delà de la taille annoncée", corpsLong, TailleMaxMessage, message, {}},
                {"suite coupée au-delà de la taille annoncée", corpsLong.chopped(1), TailleMaxMessage, {}, incomplet},
                {"faute au-delà de la taille annoncée", abimeApres, TailleMaxMessage, {}, refuse},
                {"suite jusqu'à la limite", corpsLong, long_.size(), message, {}},
                {"suite qui passe la limite", corpsLong, long_.size() - 1, {}, tropGrand},
            };
            for (const Cas& k : cas) {
                const std::string ou = std::string(e.nom) + ", " + t.nom + ", " + k.nom.toStdString();
                // The reference first: the row's expectation is plain zlib's.
                const AvisZlib z = InflateZlib(k.flux, k.limite);
                ASSERT_EQ(z.ok, !k.attendu.isNull()) << ou << " " << z.erreur.toStdString();
                if (z.ok) {
                    ASSERT_EQ(z.octets, k.attendu) << ou;
                    EXPECT_EQ(codec.Decompresser(k.flux.constData(), k.flux.size(), k.limite), k.attendu) << ou;
                } else {
                    if (k.erreur != refuse)
                        ASSERT_EQ(z.erreur, k.erreur) << ou;
                    EXPECT_EQ(ErreurCodec(codec, k.flux, k.limite), z.erreur) << ou;
                }
            }
        }
    }
}

TEST(CompressionMessage, OctetsApresLaFinDuFluxIgnores)
{
    // Bytes after the end of the stream are left unread at every size, as
    // zlib always did.
    TCodecTrame codec;
    for (const CasTaille& c : Tailles()) {
        const QByteArray message = Message(c.parametres);
        for (const QByteArray& suite : {Hex("00"), Hex("DEADBEEF"), Bruit(5000, 3), ZlibDeflate(Message(Texte(100)))}) {
            const QByteArray flux = ZlibDeflate(message) + suite;
            EXPECT_EQ(codec.Decompresser(flux.constData(), flux.size()), message) << c.nom;
        }
    }
}

TEST(CompressionMessage, FluxPlusLongQueLeMessageAnnonce)
{
    // A stream that inflates past the size its header declares is kept up
    // to that size at every size, whatever the limit at or above its whole
    // size; what follows is not kept, and the parameters are the declared
    // ones.
    TCodecTrame codec;
    for (const int64_t reel : {int64_t(300), int64_t(4 << 10), int64_t(64 << 10), int64_t(1 << 20)}) {
        const QByteArray parametres = Texte(reel);
        QByteArray message = Message(parametres);
        qToLittleEndian<uint32_t>(100, message.data() + 11);
        const QByteArray flux = ZlibDeflate(message);
        const QByteArray attendu = message.left(TailleEnteteMessage + 100);
        for (const int64_t limite : {int64_t(TailleMaxMessage), int64_t(message.size())})
            EXPECT_EQ(codec.Decompresser(flux.constData(), flux.size(), limite), attendu) << reel << " " << limite;
        // The whole stream counts against the limit, not only the declared size.
        for (const int64_t limite : {int64_t(message.size() - 1), int64_t(TailleEnteteMessage + 100),
                                     int64_t(TailleEnteteMessage + 99)})
            EXPECT_EQ(ErreurCodec(codec, flux, limite), QStringLiteral("Message décompressé trop grand"))
                << reel << " " << limite;

        auto* b = new TBufferDynamique;
        b->Put(Trame(1, flux));
        TMessageRecu m;
        QString raison;
        EXPECT_EQ(codec.ExtraireMessage(*b, FluxFormat(1), m, raison), TypeExtraction::Message) << reel;
        EXPECT_EQ(m.Parametres, parametres.left(100)) << reel;
        b->ReleaseRef();

        qToLittleEndian<uint32_t>(uint32_t(reel), message.data() + 11);
        const QByteArray juste = ZlibDeflate(message);
        EXPECT_EQ(codec.Decompresser(juste.constData(), juste.size()), message) << reel;
    }
}

TEST(CompressionMessage, TailleAnnonceeAuDelaDeLaLimiteRefuseeDesLEntete)
{
    // A small stream whose header declares more than the limit is refused
    // before anything is inflated past the header, at every input size.
    TCodecTrame codec;
    for (const int64_t reel : {int64_t(0), int64_t(300), int64_t(4 << 10), int64_t(64 << 10)}) {
        QByteArray message = Message(Texte(reel));
        qToLittleEndian<uint32_t>(uint32_t(TailleMaxTrame + 1), message.data() + 11);
        const QByteArray flux = ZlibDeflate(message);
        EXPECT_EQ(ErreurCodec(codec, flux), QStringLiteral("Message décompressé trop grand")) << reel;
        qToLittleEndian<uint32_t>(0xFFFFFFFFu, message.data() + 11);
        const QByteArray maximal = ZlibDeflate(message);
        EXPECT_EQ(ErreurCodec(codec, maximal), QStringLiteral("Message décompressé trop grand")) << reel;
    }
}

TEST(CompressionMessage, FluxPlusCourtQueLeMessageAnnonce)
{
    // A header that declares more than the stream holds: the bytes that are
    // there come back, in no more room than twice their size, and the
    // message is refused when read (the small ones keep zlib's first room).
    TCodecTrame codec;
    for (const int64_t reel : {int64_t(0), int64_t(300), int64_t(4 << 10), int64_t(64 << 10), int64_t(1 << 20)}) {
        for (const uint32_t annonce : {uint32_t(reel + 1), uint32_t(2 * reel + 1000), uint32_t(TailleMaxTrame)}) {
            QByteArray message = Message(Texte(reel));
            qToLittleEndian<uint32_t>(annonce, message.data() + 11);
            const QByteArray flux = ZlibDeflate(message);
            const QByteArray sortie = codec.Decompresser(flux.constData(), flux.size());
            EXPECT_EQ(sortie, message) << reel << " " << annonce;
            EXPECT_LE(sortie.capacity(), std::max<qsizetype>(256, 2 * sortie.size()) + 64) << reel << " " << annonce;

            auto* b = new TBufferDynamique;
            b->Put(Trame(1, flux));
            TMessageRecu m;
            QString raison;
            EXPECT_EQ(codec.ExtraireMessage(*b, FluxFormat(1), m, raison), TypeExtraction::MauvaisFormat);
            EXPECT_EQ(raison, QStringLiteral("Exception (Taille des paramètres erronée (%1 pour %2 octets)) pendant le "
                                             "décodége de l'ordre")
                                  .arg(annonce)
                                  .arg(reel));
            b->ReleaseRef();
        }
    }
}

TEST(CompressionMessage, LimitesDeTailleAuDelaDuPremierTampon)
{
    // The limit holds at and around the declared size for streams large
    // enough to be read at once, including limits below a header's size.
    TCodecTrame codec;
    const QByteArray message = Message(Texte(64 << 10));
    const QByteArray flux = ZlibDeflate(message);
    const struct {
        int64_t limite;
        bool accepte;
    } cas[] = {
        {message.size(), true},
        {message.size() + 1, true},
        {message.size() - 1, false},
        {TailleEnteteMessage, false},
        {TailleEnteteMessage - 1, false},
        {1, false},
        {0, false},
    };
    for (const auto& k : cas) {
        if (k.accepte)
            EXPECT_EQ(codec.Decompresser(flux.constData(), flux.size(), k.limite), message) << k.limite;
        else
            EXPECT_EQ(ErreurCodec(codec, flux, k.limite), QStringLiteral("Message décompressé trop grand")) << k.limite;
    }
    // The codec is reused after each refusal.
    EXPECT_EQ(codec.Decompresser(flux.constData(), flux.size()), message);
}
