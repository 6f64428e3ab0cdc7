/*
 * Loads skin packs from a JSON manifest and a function that supplies picture files by name, then
 * reads back pictures and entries. The main rule checked is that a load either succeeds whole or
 * throws ESkinInvalide and leaves the previous skin in place. The last test applies the same
 * loader to the common skin in the resources and checks the names and states it must provide.
 */
#include "ui/skin/SkinPack.h"

#include <QBuffer>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Encodes a plain sheet in memory, so no picture file is needed on disk. Its size matters most
// here, since entry rectangles are checked against it.
QByteArray Png(int w, int h)
{
    QImage i(w, h, QImage::Format_RGB32);
    i.fill(Qt::magenta);
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    i.save(&buf, "PNG");
    return b;
}

// One 20 x 10 sheet "S" in "s.png".
QByteArray FichierTest(const QString& f)
{
    // An empty array stands for a file that can't be read; the "absent.png" case below depends on
    // it.
    return f == QStringLiteral("s.png") ? Png(20, 10) : QByteArray();
}

// The first entry fills in the optional fields, while the second has just a name and a kind and so
// covers an entry without a picture. The "hot" rectangle ends at x = 10 + 10 = 20, exactly the
// sheet's width, so it is the widest that fits.
const char* const Valide = R"({ "format": 1,
  "pictures": [ { "name": "S", "file": "s.png" } ],
  "entries": [ { "name": "button", "kind": "button", "picture": "S",
                 "rects": { "normal": [0, 0, 10, 10], "hot": [10, 0, 10, 10] },
                 "client": [2, 2, 6, 6], "resize": 2, "transparent": "00FF00",
                 "font": { "name": "Liberation Sans", "size": 9, "bold": true },
                 "colours": { "normal": "0000FF" }, "values": { "size": 16 } },
               { "name": "puce", "kind": "bullet" } ] })";

} // namespace

TEST(SkinPack, ChargeUnManifeste)
{
    TbsSkinData s;
    EXPECT_TRUE(s.Empty());
    s.Charger(Valide, FichierTest);
    ASSERT_EQ(s.Images().size(), 1u);
    EXPECT_EQ(s.NomsImages(), QStringList{QStringLiteral("S")});
    EXPECT_EQ(s.Images()[0].Image.format(), QImage::Format_RGB32);
    const TbsSkinEntree* b = s.Entree(QStringLiteral("BUTTON")); // case ignored
    ASSERT_TRUE(b);
    EXPECT_EQ(b->Genre, QStringLiteral("button"));
    EXPECT_EQ(b->Rect(QStringLiteral("hot")), QRect(10, 0, 10, 10));
    EXPECT_EQ(b->Client, QRect(2, 2, 6, 6));
    EXPECT_EQ(b->ModeRetaillage, 2);
    // Colour strings are read as plain hexadecimal numbers, with no swap of the red and blue
    // bytes.
    EXPECT_EQ(b->CouleurTransparente, 0x00FF00);
    EXPECT_EQ(b->PoliceTaille, 9);
    EXPECT_TRUE(b->PoliceGras);
    EXPECT_EQ(b->Couleurs.value(QStringLiteral("normal")), 0x0000FF);
    EXPECT_EQ(b->Valeurs.value(QStringLiteral("size")), 16);
    // The result points at the skin's own picture, not at a copy.
    EXPECT_EQ(s.ImageEntree(*b), &s.Images()[0]);
    const TbsSkinEntree* p = s.Entree(QStringLiteral("puce"));
    ASSERT_TRUE(p);
    EXPECT_EQ(s.ImageEntree(*p), nullptr);
    EXPECT_EQ(s.Entree(QStringLiteral("absent")), nullptr);
}

TEST(SkinPack, ErreursNommeesEtSkinInchange)
{
    struct Cas {
        const char* manifeste;
        const char* raison;
    };
    // Each manifest breaks one rule and is paired with a fragment of the message it must give.
    // Names are compared without case, so "S" and "s" are duplicates, as are "b" and "B". The
    // rectangle at x = 15 with width 10 ends at 25, past the 20 pixel sheet. An entry without a
    // picture can't have rectangles, however small, because there is nothing to contain them. The
    // colour "FF00F" has five digits instead of six.
    const Cas cas[] = {
        {"{ \"format\": 1, ", "JSON illisible"},
        {"[1]", "objet JSON attendu"},
        {R"({ "format": 2 })", "format inconnu"},
        {R"({ "format": 1, "pictures": [ { "name": "S", "file": "absent.png" } ] })", "image illisible : absent.png"},
        {R"({ "format": 1, "pictures": [ { "name": "S", "file": "s.png" }, { "name": "s", "file": "s.png" } ] })",
         "image en double"},
        {R"({ "format": 1, "entries": [ { "name": "b", "kind": "button", "picture": "X" } ] })", "image inconnue"},
        {R"({ "format": 1, "pictures": [ { "name": "S", "file": "s.png" } ],
             "entries": [ { "name": "b", "kind": "button", "picture": "S", "rects": { "n": [15, 0, 10, 10] } } ] })",
         "hors de l'image"},
        {R"({ "format": 1, "entries": [ { "name": "b", "kind": "k", "rects": { "n": [0, 0, 1, 1] } } ] })",
         "hors de l'image"},
        {R"({ "format": 1, "entries": [ { "name": "b", "kind": "k", "client": [0, -1, 1, 1] } ] })",
         "coordonnée invalide"},
        {R"({ "format": 1, "entries": [ { "name": "b", "kind": "k", "client": [0, 1] } ] })", "rectangle attendu"},
        {R"({ "format": 1, "entries": [ { "name": "b", "kind": "k", "transparent": "FF00F" } ] })", "couleur attendue"},
        {R"({ "format": 1, "entries": [ { "name": "b", "kind": "k", "resize": 4 } ] })", "mode de retaillage"},
        {R"({ "format": 1, "entries": [ { "name": "b", "kind": "k" }, { "name": "B", "kind": "k" } ] })",
         "entrée en double"},
        {R"({ "format": 1, "entries": [ { "kind": "k" } ] })", "entrée sans nom"},
        {R"({ "format": 1, "entries": [ { "name": "b", "kind": "k", "values": { "v": "x" } } ] })",
         "valeur entière attendue"},
    };
    for (const Cas& c : cas) {
        TbsSkinData s;
        // A valid skin goes in first, so that the failed load has something to preserve.
        s.Charger(Valide, FichierTest);
        try {
            s.Charger(c.manifeste, FichierTest);
            // Unlike FAIL, this doesn't leave the function, so the remaining cases still run.
            ADD_FAILURE() << "accepted: " << c.manifeste;
        } catch (const ESkinInvalide& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromUtf8(c.raison))) << e.what();
        }
        // The entry "button" exists only in the first manifest: finding it shows that the failed
        // load replaced nothing.
        EXPECT_TRUE(s.Entree(QStringLiteral("button"))) << "skin kept after: " << c.raison;
    }
}

TEST(SkinPack, SkinCommunDesRessources)
{
    TbsSkinData s;
    s.ChargerRessource(QStringLiteral("SKIN_COMMUN"));
    // Each name is reported on its own if missing, because EXPECT_TRUE carries on with the loop.
    for (const char* nom : {"button", "hscrollbar", "vscrollbar", "gauge", "edit", "combobox", "listbox", "tab",
                            "checkbox", "radiobutton", "puce", "calendar"})
        EXPECT_TRUE(s.Entree(QString::fromLatin1(nom))) << nom;
    const TbsSkinEntree* b = s.Entree(QStringLiteral("button"));
    for (const char* etat : {"normal", "hot", "pressed", "disabled"})
        EXPECT_FALSE(b->Rect(QString::fromLatin1(etat)).isEmpty()) << etat;
    // Recolouring leaves these alone.
    EXPECT_TRUE(s.NomsImages().contains(QStringLiteral("RADIOMASK")));
    EXPECT_TRUE(s.NomsImages().contains(QStringLiteral("CI_COINS")));
    // A missing pack raises the same exception as a bad manifest, so callers need a single
    // handler.
    EXPECT_THROW(s.ChargerRessource(QStringLiteral("ABSENT")), ESkinInvalide);
}
