/*
 * Checks the catalogue that flattens a record descriptor into a list of named fields, going down
 * into nested records and array elements, and what is built on it. Comparators take their fields
 * from the catalogue by name or by pointer, and the listings of names and contents walk it through
 * a filter into a TDebugStream. That stream holds strings one after the other, each behind its
 * 32-bit byte count, and Decoder turns the bytes back into a list. Offsets are relative to the
 * outermost record, so one pointer to the record is enough to reach any field.
 */
#include "core/types/ChampsRTTI.h"
#include "core/types/Type_ChaineCourteN.h"

#include <gtest/gtest.h>

#include <memory>

namespace sorv {

enum class TJour : uint8_t { lun, mar };
SORV_TYPEINFO_ENUM(TJour, "lun", "mar")

struct TSousRecord {
    uint16_t x;
    uint16_t y;
};
SORV_TYPEINFO_RECORD(TSousRecord, 4, SORV_CHAMP(x, 0), SORV_CHAMP(y, 2))

// {a: Integer; b: record x, y: Word end; c: array[TJour] of Byte}
struct TExemple {
    int32_t a;
    TSousRecord b;
    TTableauEnum<TJour, uint8_t> c;
};
// The fields end at 4 + 4 + 2 = 10 bytes; the alignment of the 32-bit field rounds the record up
// to 12. Sizes and offsets are given by hand and must follow any change to the struct.
SORV_TYPEINFO_RECORD(TExemple, 12, SORV_CHAMP(a, 0), SORV_CHAMP(b, 4), SORV_CHAMP(c, 8))

struct TAvecChaine {
    TypeChaineCourte30 Nom;
    TSousRecord Pos;
    TTableauEnum<TJour, TSousRecord> Jours;
    TEnsemble<TJour> Ouverts;
};
// Nom takes 2 + 2 * 30 = 62 bytes, Pos 4, and Jours two elements of 4, which puts Ouverts at 74.
SORV_TYPEINFO_RECORD(TAvecChaine, 76, SORV_CHAMP(Nom, 0), SORV_CHAMP(Pos, 62), SORV_CHAMP(Jours, 66),
                     SORV_CHAMP(Ouverts, 74))

namespace {

// Each test gets a new catalogue, destroyed with the fixture. The tests never delete the
// TInfoChamp pointers it hands out.
struct Catalogue : ::testing::Test {
    std::unique_ptr<TInfosChamps> infos{CreerInfosChamps(TypeInfo<TExemple>())};
};

TEST_F(Catalogue, FieldsOffsetsAndSizes)
{
    struct Ligne { const char* nom; int32_t offset, taille; TTypeKind genre; const char* parent; };
    // A parent comes just before its parts, and offsets add up from the start of the record: b.y
    // is 4 + 2 = 6, c[mar] is 8 + 1 = 9.
    const Ligne attendu[] = {
        {"a", 0, 4, TTypeKind::tkInteger, nullptr},   {"b", 4, 4, TTypeKind::tkRecord, nullptr},
        {"b.x", 4, 2, TTypeKind::tkInteger, "b"},     {"b.y", 6, 2, TTypeKind::tkInteger, "b"},
        {"c", 8, 2, TTypeKind::tkArray, nullptr},     {"c[lun]", 8, 1, TTypeKind::tkInteger, "c"},
        {"c[mar]", 9, 1, TTypeKind::tkInteger, "c"},
    };
    const auto champs = infos->GetListeChamps();
    // Must stop the test on a mismatch, since the loop indexes both lists with the same i.
    ASSERT_EQ(champs.size(), std::size(attendu));
    for (std::size_t i = 0; i < champs.size(); ++i) {
        EXPECT_EQ(champs[i]->FNomChamp, QString::fromLatin1(attendu[i].nom));
        EXPECT_EQ(champs[i]->FOffset, attendu[i].offset) << attendu[i].nom;
        EXPECT_EQ(champs[i]->FSize, attendu[i].taille) << attendu[i].nom;
        EXPECT_EQ(champs[i]->FTypeKind, attendu[i].genre) << attendu[i].nom;
        // A null name in the table becomes a null QString, which equals the one used for a field
        // without parent.
        EXPECT_EQ(champs[i]->FParent ? champs[i]->FParent->FNomChamp : QString(), QString::fromLatin1(attendu[i].parent));
    }
    EXPECT_EQ(champs[4]->FValeursEnum, (QStringList{"lun", "mar"}));
    EXPECT_EQ(champs[0]->ToString(), QStringLiteral("a @0 : tkInteger"));
}

TEST_F(Catalogue, LookupByName)
{
    // The lookup ignores case but returns the name as declared.
    EXPECT_EQ(infos->GetInfoChamp(QStringLiteral("B.X"))->FNomChamp, QStringLiteral("b.x"));
    EXPECT_EQ(infos->GetInfoChamp(QStringLiteral("z")), nullptr);
    // "[*]" stands for all the elements of an array, in index order. A field that is not an array,
    // or an unknown name, gives an empty list and no exception.
    const auto elements = infos->GetChamps(QStringLiteral("c[*]"));
    ASSERT_EQ(elements.size(), 2u);
    EXPECT_EQ(elements[0]->FNomChamp, QStringLiteral("c[lun]"));
    EXPECT_EQ(elements[1]->FNomChamp, QStringLiteral("c[mar]"));
    EXPECT_TRUE(infos->GetChamps(QStringLiteral("a[*]")).empty());
    EXPECT_TRUE(infos->GetChamps(QStringLiteral("z[*]")).empty());
    // A type that is not a record still gets a catalogue, with no fields in it.
    std::unique_ptr<TInfosChamps> vide(CreerInfosChamps(TypeInfo<int32_t>()));
    EXPECT_TRUE(vide->GetListeChamps().empty());
}

TEST_F(Catalogue, ComparatorFromNamesWithDescendingField)
{
    std::unique_ptr<TComparateurChamps> c(
        TComparateurChamps::CreerDepuisChamps({QStringLiteral("!a"), QStringLiteral("b.x")}, infos.get()));
    EXPECT_EQ(c->ToString(), QStringLiteral("[!a, b.x]"));
    // r1 and r2 differ in a (5 and 3), so a decides alone, and descending order puts 5 first. r1
    // and r3 have the same a, which leaves the choice to b.x (1 and 2).
    const TExemple r1{5, {1, 0}, {}}, r2{3, {9, 0}, {}}, r3{5, {2, 0}, {}};
    EXPECT_EQ(c->ComparerArticles(&r1, &r2), -1) << "a descending";
    EXPECT_EQ(c->ComparerArticles(&r1, &r3), -1) << "then b.x ascending";
    EXPECT_EQ(c->ComparerArticles(&r1, &r3, 1), 0) << "level 1: the first field only";
    // The result holds the catalogue's own pointers, so it can be compared by address; a is equal
    // in both records and left out.
    EXPECT_EQ(c->CompareContenus(&r1, &r3), (std::vector<TInfoChamp*>{infos->GetInfoChamp(QStringLiteral("b.x"))}));

    // Creation from pointers accepts a null entry and a field without comparer, where creation
    // from names raises. With both skipped nothing is left to compare, hence 0 for records that
    // differ.
    std::unique_ptr<TComparateurChamps> parElements(
        TComparateurChamps::CreerDepuisInfosChamps({nullptr, infos->GetInfoChamp(QStringLiteral("b"))}));
    EXPECT_EQ(parElements->ToString(), QStringLiteral("[(nil), b]"));
    EXPECT_EQ(parElements->ComparerArticles(&r1, &r2), 0) << "fields without comparer are skipped";
}

TEST_F(Catalogue, ComparatorCreationErrors)
{
    struct Cas { QString nom; QString message; };
    // A known field without comparer and an unknown name raise the same exception type with
    // different messages. The "!" is removed before the lookup, so the message names "zz".
    const Cas cas[] = {
        {QStringLiteral("b"), QStringLiteral("Erreur lors de la création de l'index : par de comparateur pour le champ \"b\"")},
        {QStringLiteral("!zz"), QStringLiteral("Erreur lors de la création de l'index : Champ \"zz\" inexistant ou infos RTTI non renseignées ! : ")},
    };
    for (const Cas& c : cas) {
        try {
            // "a" is valid, so the error comes from the second name, after a first field has been
            // accepted. The delete matters when no exception is raised.
            delete TComparateurChamps::CreerDepuisChamps({QStringLiteral("a"), c.nom}, infos.get());
            ADD_FAILURE() << "no exception for " << c.nom.toStdString();
        } catch (const EExceptionErreurCreationIndex& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
}

TEST(CatalogueFiltres, StringFormsAndFilters)
{
    std::unique_ptr<TInfosChamps> infos(CreerInfosChamps(TypeInfo<TAvecChaine>()));
    // The braces zero the whole record, which is why Jours[lun] shows as 0 and 0 below.
    TAvecChaine r{};
    r.Nom = QStringLiteral("Salle");
    r.Pos = {3, 4};
    r.Jours[TJour::mar] = {7, 8};
    r.Ouverts.Inclure(TJour::mar);
    // 66 for Jours, 4 to skip lun and 2 to skip x make 72.
    EXPECT_EQ(infos->GetInfoChamp(QStringLiteral("Jours[mar].y"))->FOffset, 72);

    TDebugStream noms;
    infos->AjouterNomsChamps(noms, TypeModeFiltreChamps::mfStd);
    const QStringList std = TDebugStream::Decoder(noms.Data().constData(), noms.GetSize());
    // Nom has a string form: listed, its parts not; records without one are not listed, their parts are.
    EXPECT_EQ(std, (QStringList{"Nom @0 : tkRecord", "Pos.x @62 : tkInteger", "Pos.y @64 : tkInteger",
                                "Jours @66 : tkArray", "Jours[lun].x @66 : tkInteger", "Jours[lun].y @68 : tkInteger",
                                "Jours[mar].x @70 : tkInteger", "Jours[mar].y @72 : tkInteger", "Ouverts @74 : tkSet"}));

    TDebugStream contenu;
    // With the same filter, contents come in the order of the names above, nine of each, so the
    // two lists can be matched by position.
    infos->AjouterStrContenu(&r, contenu, TypeModeFiltreChamps::mfStd);
    EXPECT_EQ(TDebugStream::Decoder(contenu.Data().constData(), contenu.GetSize()),
              (QStringList{"Salle", "3", "4", "(array[TJour] of TSousRecord)", "0", "0", "7", "8", "[mar]"}));

    TDebugStream absent;
    // A record that does not exist still gives one string per field; with mfRaw that covers the
    // whole catalogue.
    infos->AjouterContenuInexistant(absent, TypeModeFiltreChamps::mfRaw);
    EXPECT_EQ(TDebugStream::Decoder(absent.Data().constData(), absent.GetSize()).size(),
              qsizetype(infos->GetListeChamps().size()));

    // A string form that raises is replaced, not propagated.
    r.Nom.FLongueur = 31;
    EXPECT_EQ(infos->GetInfoChamp(QStringLiteral("nom"))->StrContenuChamp(&r),
              QStringLiteral("<Invalide, exception dans TInfoChamp.StrContenuChamp>"));

    // The copy takes over the length of 31 as well, so Nom is equal on both sides and is not
    // reported.
    TAvecChaine s = r;
    s.Pos.y = 5;
    const auto diff = infos->CompareContenus(&r, &s);
    // A change in a part also counts for the record that holds it: Pos comes first, then Pos.y,
    // while Pos.x is equal and left out.
    ASSERT_EQ(diff.size(), 2u);
    EXPECT_EQ(diff[0]->FNomChamp, QStringLiteral("Pos"));
    EXPECT_EQ(diff[1]->FNomChamp, QStringLiteral("Pos.y"));
}

TEST(DebugStream, HandWrittenBytes)
{
    TDebugStream d;
    d.AjouterChaine(QStringLiteral("\u00E9"));
    // A null string is written as a zero count and no bytes, and comes back as an empty one.
    d.AjouterChaine(QString());
    // 02 00 00 00 C3 A9 | 00 00 00 00
    EXPECT_EQ(d.Data(), QByteArray::fromHex("02000000c3a9" "00000000"));
    EXPECT_EQ(TDebugStream::Decoder(d.Data().constData(), d.GetSize()), (QStringList{"\u00E9", ""}));
}

TEST(DebugStream, DecoderIsBounded)
{
    struct Cas { const char* nom; QByteArray octets; bool leve; QStringList attendu; };
    // A count larger than the bytes left raises, and so do two leftover bytes, too few for a
    // count. A single leftover byte or a negative count ends the list and keeps what was read, and
    // the 7a after the negative count is ignored. The huge count is 2147483647: added to a
    // position in 32 bits it would overflow, so it also tests how the bound is computed.
    const Cas cas[] = {
        {"count past the end", QByteArray::fromHex("05000000616263"), true, {}},
        {"huge count", QByteArray::fromHex("ffffff7f61"), true, {}},
        {"truncated count", QByteArray::fromHex("0100000061" "0200"), true, {}},
        {"negative count ends", QByteArray::fromHex("0100000061" "ffffffff" "7a"), false, {"a"}},
        {"one stray byte ends", QByteArray::fromHex("0100000061" "00"), false, {"a"}},
        {"empty", QByteArray(), false, {}},
    };
    for (const Cas& c : cas) {
        if (c.leve)
            EXPECT_THROW(TDebugStream::Decoder(c.octets.constData(), c.octets.size()), EReadError) << c.nom;
        else
            EXPECT_EQ(TDebugStream::Decoder(c.octets.constData(), c.octets.size()), c.attendu) << c.nom;
    }
}

} // namespace
} // namespace sorv
