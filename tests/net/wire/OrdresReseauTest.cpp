/*
 * Checks the network orders' catalogue and the byte layout of their records, by comparing raw
 * memory with bytes written by hand. Records in older layouts are built at fixed offsets,
 * converted to the current structures, then read field by field or as a whole. In the converters
 * the record's size selects the layout, so sizes and offsets have to change together. The expected
 * bytes assume a little-endian machine.
 */
#include "tests/net/TrameReseauTestCommun.h"

#include "net/wire/OrdresReseau.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

TEST(OrdresReseau, CatalogueEtBornes)
{
    // Identifier, name, then smallest and largest size in bytes. 0xC800000 is 200 MiB. These ten
    // rows are a sample; the count below covers the whole catalogue.
    const QList<std::tuple<uint32_t, const char*, uint32_t, uint32_t>> attendu = {
        {0x00000001, "CM_DEMANDER_PRESENCE", 12, 12},       {0x00000006, "CM_ENVOYER_HOST", 53, 10240},
        {0x00040101, "CM_DEMANDER_IDENTIFICATION", 1, 501}, {0x00040104, "CM_REPONDRE_AUTHENTIFICATION", 174, 674},
        {0x00070003, "CM_ENVOYER_OrdreReseau", 277, 0xC800000}, {0x00070004, "CM_REPONDRE_OrdreReseau", 262, 0xC800000},
        {0x000A0001, "CM_DECONNEXION", 16, 16},             {0x000C0003, "CM_TRAITEMENT_LONG_MODIFIE", 403, 403},
        {0x00110001, "CM_DEMANDER_IDENT_CONNEXION", 4, 20}, {0x00110002, "CM_ENVOYER_IDENT_CONNEXION", 8, 16},
    };
    EXPECT_EQ(CatalogueOrdresReseau().size(), 22);
    for (const auto& [id, nom, min, max] : attendu) {
        const TypeDefinitionOrdre* d = DefinitionOrdre(id);
        ASSERT_NE(d, nullptr) << nom;
        EXPECT_STREQ(d->Nom, nom);
        EXPECT_EQ(d->TailleMin, min) << nom;
        EXPECT_EQ(d->TailleMax, max) << nom;
    }
    // An unknown identifier gives a null pointer, which callers have to test.
    EXPECT_EQ(DefinitionOrdre(0), nullptr);
}

TEST(OrdresReseau, NoticeDeDeconnexion)
{
    TypeParametresDeconnexion p;
    p.Motif = TypeModeDeconnexionApplicatif::MDA_AdresseIpBlacklistee;
    p.Param = 1.5;
    // The reason takes byte 0, seven zero bytes follow, and the double starts at offset 8: 1.5 is
    // 0x3FF8000000000000, lowest byte first. Whole memory is compared, so the padding must be zero
    // too. The 16 bytes match the size given for CM_DECONNEXION.
    EXPECT_EQ(Octets(&p, sizeof p), Hex("08 00000000000000 000000000000F83F"));
}

// A long-processing state as a peer sends it: flag byte, then the requester.
TEST(OrdresReseau, EtatTraitementLongLuDUnPair)
{
    // A peer may send a flag other than 0 or 1: whatever is not zero has to read as active.
    for (uint8_t octet : {uint8_t(0x00), uint8_t(0x01), uint8_t(0x05), uint8_t(0xFF)}) {
        // One flag byte, then 402 for the requester: a 2-byte length and room for 200 UTF-16
        // units.
        QByteArray recu(403, '\0');
        recu[0] = char(octet);
        recu.replace(1, 8, Hex("0300 6100 6200 6300")); // "abc": 16-bit length, UTF-16
        TypeEtatTraitementLong e;
        std::memcpy(static_cast<void*>(&e), recu.constData(), sizeof e);
        EXPECT_EQ(e.Active(), octet != 0) << int(octet);
        const TypeChaineCourte200 demandeur = e.InfosDemandeur.Get();
        EXPECT_EQ(ChaineCourteVersChaine(&demandeur, 200), QStringLiteral("abc"));
    }
    TypeEtatTraitementLong e;
    e.SetActive(true);
    // Writing is stricter than reading: true goes out as exactly 01. The 00 after it begins the
    // empty requester's length.
    EXPECT_EQ(Octets(&e, sizeof e).left(2), Hex("01 00"));
}

TEST(OrdresReseau, HostClient)
{
    // 53 bytes: genre, host (length 2 "pc"), 4 unused, then 1.2.3.4.
    QByteArray ancien = Hex("03") + Hex("02 7063") + QByteArray(29, 0) + QByteArray(4, 0)
        + Hex("01000000 02000000 03000000 04000000");
    ASSERT_EQ(ancien.size(), 53);
    TypeEnvoiHostClient h;
    ASSERT_TRUE(ConvertirHostClient(ancien.constData(), 53, TypeProduitKorvane::RVK_SORV, h));
    EXPECT_EQ(h.GenreProcess, TypeGenreProcess::GP_Client);
    // The old record holds no product, so this value comes from the argument.
    EXPECT_EQ(h.GenreProduit, TypeProduitKorvane::RVK_SORV);
    EXPECT_EQ(QString(h.Host), QStringLiteral("pc"));
    const TypeNetVersion v = h.Version.Get();
    EXPECT_EQ(QString(v.NomApplication), QString());
    EXPECT_EQ(v.NoVersion, 1u);
    // The version is four 32-bit numbers, 1 to 4 in the record; this is the last of them.
    EXPECT_EQ(v.NoSousRelease, 4u);

    // 305 bytes: the current record without its product byte.
    QByteArray courant(306, 0);
    // Byte 34 opens the version, a 256-byte name followed by four numbers, so 302 is 34 + 256 +
    // 12, the fourth number.
    courant[0] = 5;
    courant[1] = 3;
    courant[2] = 1;
    courant[3] = 'r';
    courant[34] = 4;
    courant[302] = 9;
    ASSERT_TRUE(ConvertirHostClient(courant.constData(), 306, TypeProduitKorvane::RVK_SORV, h));
    // The current layout must come through byte for byte, its own product byte included.
    EXPECT_EQ(Octets(&h, 306), courant);
    // Leaves out byte 1, which moves all later fields down by one; conversion must put them back
    // and fill the gap from the argument.
    QByteArray r305 = courant.left(1) + courant.mid(2);
    ASSERT_TRUE(ConvertirHostClient(r305.constData(), 305, TypeProduitKorvane::RVK_TR, h));
    courant[1] = char(TypeProduitKorvane::RVK_TR);
    EXPECT_EQ(Octets(&h, 306), courant);

    // 54 bytes match no known layout: refused, not read as a 53-byte record with one to spare.
    EXPECT_FALSE(ConvertirHostClient(courant.constData(), 54, TypeProduitKorvane::RVK_SORV, h));
}

TEST(OrdresReseau, HostServeur)
{
    // Offsets of each older layout: port, version numbers (or whole
    // version), profile ident; -1 when absent.
    struct Cas {
        uint32_t taille;
        int port, numeros, version, profil;
    };
    // The sizes bear out the offsets: in the 109-byte form, numbers at 89 take 16 bytes, then the
    // profile at 105 takes 4. In the 361-byte form, the version at 85 takes 272 and the profile
    // starts at 357.
    const QList<Cas> cas = {
        {108, 84, 92, -1, -1}, {109, 83, 89, -1, 105}, {360, 84, -1, 88, -1}, {361, 83, -1, 85, 357},
        {402, 83, -1, 85, 357},
    };
    for (const Cas& c : cas) {
        QByteArray r(int(c.taille), 0);
        r[0] = 2;
        r[1] = 'f';
        r[2] = 'x';
        r[51] = 1;
        r[52] = 'h';
        // Low byte first: 0x39 then 0x30 read back as 0x3039, or 12345.
        r[c.port] = char(0x39);
        r[c.port + 1] = char(0x30);
        if (c.numeros >= 0) {
            r[c.numeros] = 7;
            // The fourth number lies 12 bytes after the first; with a whole version, the 256-byte
            // name comes before, hence 256 and 268 below.
            r[c.numeros + 12] = 8;
        } else {
            r[c.version] = 1;
            r[c.version + 1] = 'A';
            r[c.version + 256] = 7;
            r[c.version + 268] = 8;
        }
        if (c.profil >= 0)
            r[c.profil] = 0x2A;
        if (c.taille == 402)
            r[361] = 0;
        const TypeEnvoiHostServeur h = ConvertirHostServeur(r.constData(), c.taille);
        EXPECT_EQ(QString(h.NomFichier), QStringLiteral("fx")) << c.taille;
        EXPECT_EQ(QString(h.Host), QStringLiteral("h")) << c.taille;
        EXPECT_EQ(uint16_t(h.PortTCP), 0x3039) << c.taille;
        const TypeNetVersion v = h.VersionBase.Get();
        EXPECT_EQ(v.NoVersion, 7u) << c.taille;
        EXPECT_EQ(v.NoSousRelease, 8u) << c.taille;
        EXPECT_EQ(QString(v.NomApplication), c.numeros >= 0 ? QString() : QStringLiteral("A")) << c.taille;
        EXPECT_EQ(uint32_t(h.IdentProfilServeur), c.profil >= 0 ? 42u : 0u) << c.taille;
        EXPECT_EQ(QString(h.IdentifiantBase), QString()) << c.taille;
    }
    const QByteArray autre(300, 'z');
    // Unlike the client's converter, this one has no failure flag: an unknown size gives a record
    // of zeros, with none of the input in it.
    const TypeEnvoiHostServeur vide = ConvertirHostServeur(autre.constData(), 300);
    EXPECT_EQ(Octets(&vide, 402), QByteArray(402, 0));

    // The 109-byte answer to an old client reads back the same.
    TypeEnvoiHostServeur h{};
    h.NomFichier = QStringLiteral("base");
    h.PortTCP = 4000;
    TypeNetVersion v;
    v.NoVersion = 3;
    h.VersionBase = v;
    h.IdentProfilServeur = 6;
    const QByteArray a = HostServeurAncienFormat(h);
    ASSERT_EQ(a.size(), 109);
    // 4000 is 0x0FA0, so A0 0F at offset 83, four zero bytes, then the version number 3 at offset
    // 89.
    EXPECT_EQ(a.mid(83, 10), Hex("A00F 00000000 03000000"));
    const TypeEnvoiHostServeur relu = ConvertirHostServeur(a.constData(), 109);
    // Whole records can match because the fields filled above all have a place in the 109 bytes; a
    // version's application name, for one, would be lost.
    EXPECT_EQ(Octets(&relu, 402), Octets(&h, 402));
}

} // namespace
