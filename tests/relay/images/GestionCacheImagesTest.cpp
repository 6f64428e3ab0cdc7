/*
 * Checks a picture cache whose entries are found by a key made of a class and a name. A missing
 * picture comes from a resource or from a producer registered under the same key, and is then kept
 * until the cache is emptied. Callers receive either the shared picture or a copy of their own.
 * Replacement texts are asked for with the picture itself, so only the shared one is recognised.
 */
#include "relay/images/GestionCacheImages.h"

#include <gtest/gtest.h>

namespace sorv {
namespace {

// Producer that counts its calls. The cache takes ownership of it, so the count is kept in an
// integer of the test, which has to exist as long as pictures can still be built.
class TTraitementCompte : public TTraitementImage {
public:
    explicit TTraitementCompte(int* ACompte) : FCompte(ACompte) {}
    QImage Traitement() override
    {
        ++*FCompte;
        QImage i(4, 4, QImage::Format_RGB32);
        i.fill(Qt::green);
        return i;
    }

private:
    int* FCompte;
};

// c is declared before garde because garde is initialised from it; garde then holds the reference
// that keeps the cache alive.
struct Cache {
    TGestionCacheImages* c = New<TGestionCacheImages>();
    IPtr<IGestionCacheImages> garde{c};
};

TEST(GestionCacheImages, KeysNameTheClassAndThePicture)
{
    // Without a class the key is the one of the Png class, the class passed to ChargerImage in the
    // tests below.
    EXPECT_EQ(TGestionCacheImages::CleImage(QStringLiteral("crayon")), QStringLiteral("TKorPngImage-#crayon"));
    EXPECT_EQ(TGestionCacheImages::CleImage(QStringLiteral("fond"), TClasseGraphique::Bitmap),
              QStringLiteral("TBitmap-#fond"));
}

TEST(GestionCacheImages, SharedWithoutCopyDistinctWithCopy)
{
    Cache x;
    const QImage a = x.c->ChargerImage(TClasseGraphique::Png, QStringLiteral("crayon"), false);
    const QImage b = x.c->ChargerImage(TClasseGraphique::Png, QStringLiteral("crayon"), false);
    ASSERT_FALSE(a.isNull());
    // QImage shares its pixels between copies, and equal cache keys mean the very same data, not
    // merely equal pixels.
    EXPECT_EQ(a.cacheKey(), b.cacheKey());
    const QImage c1 = x.c->ChargerImage(TClasseGraphique::Png, QStringLiteral("crayon"), true);
    const QImage c2 = x.c->ChargerImage(TClasseGraphique::Png, QStringLiteral("crayon"), true);
    // A requested copy has data of its own, different from the cached picture and from the other
    // copy, while its pixels stay equal.
    EXPECT_NE(c1.cacheKey(), a.cacheKey());
    EXPECT_NE(c1.cacheKey(), c2.cacheKey());
    EXPECT_EQ(c1, a);
    // Four loads, one entry: the copies handed out are not counted.
    EXPECT_EQ(x.c->NombreImages(), 1);
}

TEST(GestionCacheImages, ProducersBuildOnceUntilTheCacheIsEmptied)
{
    Cache x;
    int appels = 0;
    // The producer is found only if this key equals the one ChargerImage derives from its class
    // and name.
    x.c->AjouterTraitement(TGestionCacheImages::CleImage(QStringLiteral("Genere")),
                           std::make_unique<TTraitementCompte>(&appels));
    const QImage a = x.c->ChargerImage(TClasseGraphique::Png, QStringLiteral("Genere"), false);
    x.c->ChargerImage(TClasseGraphique::Png, QStringLiteral("Genere"), false);
    EXPECT_EQ(appels, 1);
    EXPECT_EQ(a.size(), QSize(4, 4));
    x.c->Vider();
    EXPECT_EQ(x.c->NombreImages(), 0);
    x.c->ChargerImage(TClasseGraphique::Png, QStringLiteral("Genere"), false);
    EXPECT_EQ(appels, 2); // the producer stays
}

TEST(GestionCacheImages, ReplacementTextsOfCachedPictures)
{
    Cache x;
    int appels = 0;
    for (const char* nom : {"CocheVerte", "CocheGrise", "CocheCroixRouge", "CocheCroixGrise", "Autre"})
        x.c->AjouterTraitement(TGestionCacheImages::CleImage(QString::fromUtf8(nom)),
                               std::make_unique<TTraitementCompte>(&appels));
    // The two grey pictures take the text in brackets, the coloured ones the bare X, and a name
    // without a recorded text gives an empty string.
    const struct {
        const char* nom;
        const char* texte;
    } cas[] = {{"CocheVerte", "X"}, {"CocheGrise", "(X)"}, {"CocheCroixRouge", "X"}, {"CocheCroixGrise", "(X)"},
               {"Autre", ""}};
    for (const auto& c : cas) {
        // Loaded without copy, since the text is looked up from the cached picture.
        const QImage i = x.c->ChargerImage(TClasseGraphique::Png, QString::fromUtf8(c.nom), false);
        EXPECT_EQ(x.c->GetTexteRemplacement(i), QString::fromUtf8(c.texte)) << c.nom;
    }
    // A copy is the caller's picture, not the cached one.
    const QImage copie = x.c->ChargerImage(TClasseGraphique::Png, QStringLiteral("CocheVerte"), true);
    EXPECT_TRUE(x.c->GetTexteRemplacement(copie).isEmpty());
    // A text recorded later applies to pictures loaded after it.
    x.c->DefinirTexteRemplacement(QStringLiteral("*"), QStringLiteral("Autre"), TClasseGraphique::Png);
    // "Autre" is already cached without a text; emptying forces a new load, which picks up the
    // text just recorded.
    x.c->Vider();
    const QImage autre = x.c->ChargerImage(TClasseGraphique::Png, QStringLiteral("Autre"), false);
    EXPECT_EQ(x.c->GetTexteRemplacement(autre), QStringLiteral("*"));
}

TEST(GestionCacheImages, UnknownResourceRaisesAndCachesNothing)
{
    Cache x;
    EXPECT_ANY_THROW(x.c->ChargerImage(TClasseGraphique::Png, QStringLiteral("n'existe pas"), false));
    // The failed load must not leave an empty entry that a later call would take for a picture.
    EXPECT_EQ(x.c->NombreImages(), 0);
}

} // namespace
} // namespace sorv
