/*
 * Checks a skin manager in two variants: one with relay pictures, built once and shared by its
 * fixture, and a plainer one built afresh in each test that uses it. Colour sets and pictures
 * changed on the shared manager stay changed for the tests that follow, so their order matters.
 * Further tests register a skin or cache service in a process-wide dictionary, reach it through a
 * free function, then take it out again. The rest check that the named pictures load and that a
 * manager follows colour-set events until it is destroyed.
 */
#include "ui/contracts/PanelArrondi.h"
#include "ui/manager/CacheImages.h"
#include "ui/manager/GestionSkinRelais.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// A widget that is not itself skinnable but hands interface queries to its delegate, which is
// where the tests read the skin received.
class Skinnable : public QWidget, public TInterfaceControle {
public:
    explicit Skinnable(QWidget* p = nullptr) : QWidget(p), Delegue(this) {}
    TKorCustomSkinnable Delegue;

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return Delegue.QueryInterface(iid, obj) == S_OK;
    }
};

// One relay manager for the suite: loading two skins costs a little.
class GestionSkinRelais : public ::testing::Test {
protected:
    static void SetUpTestSuite() { Gestion = NewGestionSkin<TGestionSkinRelais>(); }
    // Drops the suite's reference here; left to the static's own destructor, that would wait until
    // after main returns.
    static void TearDownTestSuite() { Gestion = nullptr; }
    static IPtr<TGestionSkinRelais> Gestion;
};
IPtr<TGestionSkinRelais> GestionSkinRelais::Gestion;

// Names are taken in index order, so comparing the lists checks the order as well as the contents.
QStringList NomsDe(const TKorbsSkinData& s)
{
    QStringList n;
    for (int i = 0; i < s.ImagesNommees().Nombre(); ++i)
        n << s.ImagesNommees().Nom(i);
    return n;
}

} // namespace

TEST_F(GestionSkinRelais, JeuxTriesEtRecherche)
{
    EXPECT_EQ(Gestion->NombreJeuxCouleurs(), 21);
    EXPECT_EQ(Gestion->NomJeuxCouleurs(0), QStringLiteral("Amande"));
    EXPECT_EQ(Gestion->NomJeuxCouleurs(20), QStringLiteral("Violette"));
    // Position 21 is one past the last. The two accessors differ there: the name comes back empty,
    // while the set falls back to Souris.
    EXPECT_EQ(Gestion->NomJeuxCouleurs(21), QString());
    EXPECT_EQ(Gestion->NomJeuxCouleurs(-1), QString());
    EXPECT_EQ(Gestion->JeuxCouleursParPosition(21), JeuCouleursSouris());
    EXPECT_EQ(Gestion->JeuxCouleursParPosition(0).Nom, QStringLiteral("Amande"));
    // Twenty neighbouring pairs, each strictly below zero, so two sets that compare equal would
    // fail too.
    for (int i = 1; i < 21; ++i)
        EXPECT_LT(TComparerJeuxCouleurs::Compare(Gestion->JeuxCouleursParPosition(i - 1),
                                                 Gestion->JeuxCouleursParPosition(i)), 0) << i;
    TJeuxCouleurs j;
    EXPECT_TRUE(Gestion->ChercherJeuxCouleurs(QStringLiteral("olive"), j));
    EXPECT_EQ(j, JeuCouleursOlive());
    // The search ignores case for accented letters too, and the set returned keeps its own
    // spelling.
    EXPECT_TRUE(Gestion->ChercherJeuxCouleurs(QStringLiteral("GIVRÉ"), j));
    EXPECT_EQ(j.Nom, QStringLiteral("Givré"));
    // Not found: the name is emptied, the colours are left as they were.
    j = JeuCouleursCaramel();
    EXPECT_FALSE(Gestion->ChercherJeuxCouleurs(QStringLiteral("Cerise"), j));
    EXPECT_TRUE(j.Nom.isEmpty());
    EXPECT_EQ(j.CouleurLight, JeuCouleursCaramel().CouleurLight);
}

TEST_F(GestionSkinRelais, SkinsEtImagesDuRelais)
{
    // An assertion that stops the test, because the lines below use skins 0 and 1.
    ASSERT_EQ(Gestion->NombreSkins(), 2);
    EXPECT_EQ(Gestion->GetSkinApplication(), Gestion->GetSkinData(1));
    EXPECT_THROW(Gestion->GetSkinData(2), ERangeError);
    EXPECT_THROW(Gestion->GetSkinData(-1), ERangeError);
    EXPECT_FALSE(Gestion->GetSkinData(0)->EnableSkinEffects);
    EXPECT_TRUE(Gestion->GetSkinData(0)->Entree(QStringLiteral("button")));
    // The relay's pictures first, then the title-band ones, each in order.
    for (int n : {0, 1})
        EXPECT_EQ(NomsDe(*Gestion->GetSkinData(n)), TGestionSkinRelais::NomsImages(n) + NomsImagesBandeauTitre())
            << n;
    EXPECT_EQ(TGestionSkinRelais::NomsImages(0).size(), 12);
    EXPECT_EQ(TGestionSkinRelais::NomsImages(1).size(), 29);
    EXPECT_TRUE(TGestionSkinRelais::NomsImages(2).isEmpty());
    // Picture lookup ignores case and is made per skin: this name exists in skin 1 but not in skin
    // 0. A skin number out of range, such as 7, finds nothing, whereas GetSkinData throws.
    EXPECT_TRUE(Gestion->GetImageSkin(QStringLiteral("CHOIXFAMILLE"), 1));
    EXPECT_FALSE(Gestion->GetImageSkin(QStringLiteral("choixFamille"), 0));
    EXPECT_FALSE(Gestion->GetImageSkin(QStringLiteral("crayon"), 7));
}

TEST_F(GestionSkinRelais, JeuxDesSkins)
{
    // Freshly installed: "Olive" until a set is given for the number.
    EXPECT_EQ(Gestion->GetJeuxCouleursSkin(0).Nom, QStringLiteral("Olive"));
    // The skin shows Olive although no set is recorded for number 0, and reading the record
    // throws. This needs to run before a test gives number 0 a set, as the recolouring test below
    // does.
    EXPECT_THROW(Gestion->GetJeuxCouleurs(0), ERangeError);
    TJeuxCouleurs mauve;
    ASSERT_TRUE(Gestion->ChercherJeuxCouleurs(QStringLiteral("Mauve"), mauve));
    Gestion->SetJeuxCouleurs(1, mauve);
    EXPECT_EQ(Gestion->GetJeuxCouleurs(1), mauve);
    EXPECT_EQ(Gestion->GetJeuxCouleursSkin(1), mauve);
    EXPECT_THROW(Gestion->SetJeuxCouleurs(5, mauve), ERangeError);
    // The window's colour set reaches skin 1 only, not the record.
    Gestion->JeuCouleursFenetreChange(JeuCouleursSouris());
    EXPECT_EQ(Gestion->GetJeuxCouleursSkin(1), JeuCouleursSouris());
    EXPECT_EQ(Gestion->GetJeuxCouleurs(1), mauve);
    // Brings both the record and the skin to Olive, since the window's set had left them
    // different.
    Gestion->SetJeuxCouleurs(1, JeuCouleursOlive());
}

TEST_F(GestionSkinRelais, ImagesRecoloreesEtRafraichies)
{
    TJeuxCouleurs fraise;
    ASSERT_TRUE(Gestion->ChercherJeuxCouleurs(QStringLiteral("Fraise"), fraise));
    // Has to come before BitmapColore, which recolours with the set that skin 0 holds at that
    // moment.
    Gestion->SetJeuxCouleurs(0, fraise);
    // The pictures are drawn in Olive's colours: each becomes Fraise's.
    const TBitmap olive = ChargerBitmapRessource(QStringLiteral("+AjoutItem"));
    std::unique_ptr<TBitmap> b = Gestion->BitmapColore(QStringLiteral("+AjoutItem"), 0, false);
    const TColor moyen2 = DePixel(olive.Image.pixel(8, 1));
    // Confirms that the sampled pixel really is one of Olive's colours; otherwise the comparison
    // with Fraise below would prove nothing.
    ASSERT_EQ(moyen2, JeuCouleursOlive().CouleurMoyen2);
    EXPECT_EQ(DePixel(b->Image.pixel(8, 1)), fraise.CouleurMoyen2);
    EXPECT_EQ(DePixel(b->Image.pixel(0, 0)), clFuchsia);
    // The stored picture matches too, so SetJeuxCouleurs had already recoloured the skin's own
    // pictures.
    EXPECT_EQ(Gestion->GetImageSkin(QStringLiteral("+AjoutItem"), 0)->Image, b->Image);
    EXPECT_THROW(Gestion->BitmapColore(QStringLiteral("Absente"), 0, false), EResNotFound);
    // A spoilt picture comes back from the resources, recoloured.
    Gestion->GetImageSkin(QStringLiteral("+AjoutItem"), 0)->Image.fill(Qt::black);
    Gestion->RafraichirSkins();
    // The bitmap in b is a separate object that the black fill did not touch, so it still serves
    // as the expected result.
    EXPECT_EQ(Gestion->GetImageSkin(QStringLiteral("+AjoutItem"), 0)->Image, b->Image);
    Gestion->SetJeuxCouleurs(0, JeuCouleursViolette());
}

TEST_F(GestionSkinRelais, CouleursDesMenus)
{
    // Expected colours are read from the skin itself, so the test holds whichever set earlier
    // tests left there.
    const TJeuxCouleurs s = Gestion->GetJeuxCouleursSkin(1);
    TKorCouleursMenu m;
    // Set beforehand so that the check below sees the flag being cleared, not merely left at its
    // default.
    m.Degrade = true;
    Gestion->RemplirCouleursMenu(m, 1);
    EXPECT_FALSE(m.Degrade);
    EXPECT_EQ(m.Color, s.CouleurMoyen1);
    EXPECT_EQ(m.BarColor, s.CouleurMoyen1);
    EXPECT_EQ(m.SelectedColor, s.CouleurFoncee);
    EXPECT_EQ(m.SelectedBorderColor, s.CouleurMoyen1);
    EXPECT_EQ(m.SeparatorColor, s.CouleurFoncee);
    TKorCouleursMenu d;
    Gestion->RemplirCouleursMenuDegrade(d, 1);
    EXPECT_TRUE(d.Degrade);
    EXPECT_EQ(d.BarColor, s.CouleurMoyen1); // not the computed start colour
    EXPECT_EQ(d.BarWidth, 10);
    EXPECT_EQ(d.SelectedColor, s.CouleurFoncee);
    EXPECT_EQ(d.SeparatorColor, s.CouleurFoncee);
    EXPECT_THROW(Gestion->RemplirCouleursMenu(m, 9), ERangeError);
}

TEST_F(GestionSkinRelais, CreationSkinnee)
{
    QWidget proprietaire;
    // No delete is needed: the widget is a child of proprietaire, which destroys it at the end of
    // the test.
    auto* w = CreerEtSkinner<Skinnable>(*Gestion, &proprietaire, 0);
    EXPECT_EQ(w->parent(), &proprietaire);
    EXPECT_EQ(w->Delegue.GetKorSkinData(), Gestion->GetSkinData(0));
    QWidget* f = nullptr;
    Gestion->CreerFormSkinnee([] { return new Skinnable; }, f);
    // The form is made without a parent, so the test has to own it.
    std::unique_ptr<QWidget> garde(f);
    EXPECT_EQ(static_cast<Skinnable*>(f)->Delegue.GetKorSkinData(), Gestion->GetSkinApplication());
    // Not skinnable: created, then refused.
    QWidget* cree = nullptr;
    EXPECT_THROW(Gestion->CreerEtSkinner([&](QObject* o) { return cree = new QWidget(qobject_cast<QWidget*>(o)); },
                                         &proprietaire, 0),
                 EIntfCastError);
    // The exception leaves the widget alive and attached to its owner, which will destroy it. The
    // lambda kept the pointer because the throwing call returns none.
    EXPECT_EQ(cree->parent(), &proprietaire);
}

TEST(GestionSkin, RegistreEtOutils)
{
    EXPECT_FALSE(GestionSkin());
    IPtr<TGestionSkinOutils> g = NewGestionSkin<TGestionSkinOutils>();
    EXPECT_EQ(g->GetJeuxCouleurs(0), JeuCouleursCaramel());
    EXPECT_EQ(g->GetJeuxCouleursSkin(1), JeuCouleursSouris());
    // Only the title-band pictures.
    EXPECT_EQ(NomsDe(*g->GetSkinData(0)), NomsImagesBandeauTitre());
    TSingletonDictionnaireExtensions::AjouterExtension<IGestionSkin>(IGestionSkin::IID, g.get());
    // Compared as interface pointers, because a base class may sit at another address than the
    // whole object.
    EXPECT_EQ(GestionSkin().get(), static_cast<IGestionSkin*>(g.get()));
    // The registration would otherwise outlast this test, and the check for an absent manager
    // would fail on a repeated run.
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionSkin::IID);
    EXPECT_FALSE(GestionSkin());
}

TEST(CacheImages, AccesAuService)
{
    EXPECT_FALSE(GestionCacheImages());
    EXPECT_THROW(ChargerImageCache(QStringLiteral("crayon")), ECacheImagesAbsent);

    class Cache : public TObjetInterfacable, public IGestionCacheImages {
        SORV_INTERFACES(IGestionCacheImages)
    public:
        Cache() : TObjetInterfacable(true) {}
        using inherited = TObjetInterfacable;
        QImage ChargerImage(TClasseGraphique AClasse, const QString& ANom, bool) override
        {
            Classe = AClasse;
            return ChargerGraphiqueRessource(AClasse, ANom);
        }
        // Starts at a value that neither call below passes, so each check proves that the request
        // arrived.
        TClasseGraphique Classe = TClasseGraphique::Bitmap;
    };
    IPtr<Cache> c(New<Cache>());
    TSingletonDictionnaireExtensions::AjouterExtension<IGestionCacheImages>(IGestionCacheImages::IID, c.get());
    EXPECT_EQ(ChargerImageCache(QStringLiteral("crayon")).size(), QSize(16, 16));
    EXPECT_EQ(c->Classe, TClasseGraphique::Png); // a PNG when no class is given
    ChargerImageCache(QStringLiteral("crayon"), TClasseGraphique::Icone, true);
    EXPECT_EQ(c->Classe, TClasseGraphique::Icone);
    TSingletonDictionnaireExtensions::SupprimerExtension(IGestionCacheImages::IID);
}

TEST(Ressources, ChaqueNomDemandeExiste)
{
    // What the code asks for by name is in the resources: a missing one is
    // caught here rather than shown as an empty picture.
    QStringList noms = NomsImagesBandeauTitre();
    for (int n : {0, 1})
        noms += TGestionSkinRelais::NomsImages(n);
    for (const QString& nom : noms) {
        EXPECT_TRUE(RessourceImageExiste(nom)) << nom.toStdString();
        const TBitmap b = ChargerBitmapRessource(nom);
        // A name may exist and still give an empty picture, hence this second check. Neither check
        // stops the loop, so one run can report several bad names.
        EXPECT_FALSE(b.Vide()) << nom.toStdString();
    }
}

TEST(GestionSkin, ChangementDuJeuDeLaFenetre)
{
    // Declared outside the inner block so that it outlives the manager and can publish once more
    // afterwards.
    TGestionnaireInvocateursMultiples source;
    {
        IPtr<TGestionSkinOutils> g = NewGestionSkin<TGestionSkinOutils>(&source);
        TJeuCouleursFenetreChangeEvent publier;
        // Fills publier with a callable that passes its argument on to the subscribers.
        source.Invocateur<TJeuCouleursFenetreChangeEvent>()->GetInvocateur(publier);
        publier(JeuCouleursViolette());
        EXPECT_EQ(g->GetJeuxCouleursSkin(1), JeuCouleursViolette());
        EXPECT_EQ(g->GetJeuxCouleursSkin(0), JeuCouleursCaramel());
        EXPECT_EQ(g->GetJeuxCouleurs(1), JeuCouleursSouris()); // the record stays
    }
    // Gone: no longer subscribed.
    TJeuCouleursFenetreChangeEvent publier;
    source.Invocateur<TJeuCouleursFenetreChangeEvent>()->GetInvocateur(publier);
    // Nothing is asserted afterwards: the check is that publishing with the manager destroyed goes
    // through without reaching it.
    publier(JeuCouleursOlive());
}
