#include "ui/contracts/PanelArrondi.h"
#include "ui/contracts/Skinnable.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// A skinnable control, as every skinned control of the system is built.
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

// A wrapped pack control keeps the skin itself.
class Pack : public QWidget, public TInterfaceControle, public IControlePack {
public:
    explicit Pack(QWidget* p = nullptr) : QWidget(p), Delegue(this) {}
    TKorbsSkinData* GetSkinDataPack() override { return Skin; }
    void SetSkinDataPack(TKorbsSkinData* S) override { Skin = S; ++Ecritures; }
    TKorbsSkinData* Skin = nullptr;
    int Ecritures = 0;
    TKorBSCustomSkinnable Delegue;

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        if (iid == ISkinnable::IID)
            return Delegue.QueryInterface(iid, obj) == S_OK;
        return ChercherInterfaces<IControlePack>(this, iid, obj);
    }
};

IArrondissable& A(TKorCustomPanelArrondi* p) { return p->Arrondi(); }

} // namespace

TEST(Skinnable, TransmisAuxFilsSansSkin)
{
    TKorbsSkinData s1, s2;
    Skinnable racine;
    auto* conteneur = new QWidget(&racine); // not skinnable: looked through
    auto* fils = new Skinnable(conteneur);
    auto* petitFils = new Skinnable(fils);
    auto* dejaSkinne = new Skinnable(&racine);
    auto* sousDeja = new Skinnable(dejaSkinne);
    dejaSkinne->Delegue.SetKorSkinData(&s2);
    EXPECT_EQ(sousDeja->Delegue.GetKorSkinData(), &s2);

    TKorbsSkinData* recu = nullptr;
    fils->Delegue.SetOnInitialiseSkinData([&](TKorbsSkinData* s) { recu = s; });
    racine.Delegue.SetKorSkinData(&s1);
    EXPECT_EQ(fils->Delegue.GetKorSkinData(), &s1);
    EXPECT_EQ(petitFils->Delegue.GetKorSkinData(), &s1);
    EXPECT_EQ(recu, &s1);
    // A child with its own skin keeps it.
    EXPECT_EQ(dejaSkinne->Delegue.GetKorSkinData(), &s2);
    EXPECT_EQ(sousDeja->Delegue.GetKorSkinData(), &s2);

    // Nil reaches every skinnable descendant; the event is not fired.
    recu = &s2;
    racine.Delegue.ResetSkinData(true);
    for (Skinnable* w : {&racine, fils, petitFils, dejaSkinne, sousDeja})
        EXPECT_FALSE(w->Delegue.IsInitialized());
    EXPECT_EQ(recu, &s2);

    // Without the children: only the control forgets.
    racine.Delegue.SetKorSkinData(&s1);
    racine.Delegue.ResetSkinData(false);
    EXPECT_FALSE(racine.Delegue.IsInitialized());
    EXPECT_EQ(fils->Delegue.GetKorSkinData(), &s1);
}

TEST(Skinnable, RechercheDansLesAncetres)
{
    TKorbsSkinData s;
    Skinnable racine;
    auto* milieu = new QWidget(&racine);
    auto* feuille = new Skinnable(milieu);
    TKorbsSkinData* trouve = nullptr;
    EXPECT_FALSE(TOutilSkinnable::ChercherSkinData(feuille, trouve));
    EXPECT_FALSE(feuille->Delegue.Init());
    // The first paint of a control placed in a skinned container finds it.
    racine.Delegue.ResetSkinData(false);
    new QWidget(&racine); // unrelated sibling
    racine.Delegue.SetKorSkinData(&s);
    feuille->Delegue.ResetSkinData(false);
    feuille->Delegue.InitSiNecessaire();
    EXPECT_EQ(feuille->Delegue.GetKorSkinData(), &s);
    EXPECT_TRUE(TOutilSkinnable::ChercherSkinData(milieu, trouve));
    EXPECT_EQ(trouve, &s);
    EXPECT_FALSE(SupportsControle<ISkinnable>(milieu));
    EXPECT_TRUE(SupportsControle<ISkinnable>(feuille));
}

TEST(Skinnable, ControlesDuPack)
{
    TKorbsSkinData s;
    Skinnable racine;
    auto* pack = new Pack(&racine);
    auto* sousPack = new Skinnable(pack);
    int evenements = 0;
    pack->Delegue.SetOnInitialiseSkinData([&](TKorbsSkinData*) { ++evenements; });
    racine.Delegue.SetKorSkinData(&s);
    EXPECT_EQ(pack->Skin, &s);
    EXPECT_EQ(sousPack->Delegue.GetKorSkinData(), &s);
    EXPECT_EQ(evenements, 1);
    // The same skin again: nothing written, the event still fires.
    pack->Delegue.SetKorSkinData(&s);
    EXPECT_EQ(pack->Ecritures, 1);
    EXPECT_EQ(evenements, 2);
    // Nil is written into the pack control but not handed down.
    pack->Delegue.ResetSkinData(true);
    EXPECT_EQ(pack->Skin, nullptr);
    EXPECT_EQ(sousPack->Delegue.GetKorSkinData(), &s);
    // A control that is not a pack control is left alone.
    QWidget autre;
    TKorBSCustomSkinnable d(&autre);
    d.SetKorSkinData(&s);
    EXPECT_FALSE(d.IsInitialized());
}

TEST(Arrondi, RayonHeriteUneFois)
{
    TKorCustomPanelArrondi parent;
    auto* milieu = new QWidget(&parent);
    auto* enfant = new TKorCustomPanelArrondi(milieu);
    auto* petit = new TKorCustomPanelArrondi(enfant);
    EXPECT_TRUE(A(enfant).GetParentRayonCourbure());
    A(&parent).SetRayonCourbure(12);
    EXPECT_FALSE(A(&parent).GetParentRayonCourbure());
    EXPECT_EQ(A(enfant).GetRayonCourbure(), 12);
    EXPECT_FALSE(A(enfant).GetParentRayonCourbure()); // followed once
    EXPECT_EQ(A(petit).GetRayonCourbure(), 12);        // handed further by the child
    A(&parent).SetRayonCourbure(4);
    EXPECT_EQ(A(enfant).GetRayonCourbure(), 12);
    // Back on: the ancestor's radius, not handed down.
    A(enfant).SetParentRayonCourbure(true);
    EXPECT_EQ(A(enfant).GetRayonCourbure(), 4);
    EXPECT_EQ(A(petit).GetRayonCourbure(), 12);
}

TEST(Arrondi, CoinsHeritesAChaqueFois)
{
    TKorCustomPanelArrondi parent;
    auto* enfant = new TKorCustomPanelArrondi(&parent);
    const TCoinsArrondis tous{TCoinsArrondisKind::akHautGauche, TCoinsArrondisKind::akBasGauche,
                              TCoinsArrondisKind::akHautDroit, TCoinsArrondisKind::akBasDroit};
    const TCoinsArrondis haut{TCoinsArrondisKind::akHautDroit};
    A(&parent).SetCoinsArrondis(tous);
    EXPECT_EQ(A(enfant).GetCoinsArrondis(), tous);
    EXPECT_TRUE(A(enfant).GetParentCoinsArrondis());
    A(&parent).SetCoinsArrondis(haut);
    EXPECT_EQ(A(enfant).GetCoinsArrondis(), haut);
    EXPECT_TRUE(A(enfant).GetParentCoinsArrondis());
    // The child's own different corners switch inheritance off.
    A(enfant).SetCoinsArrondis(tous);
    EXPECT_FALSE(A(enfant).GetParentCoinsArrondis());
    A(&parent).SetCoinsArrondis(TCoinsArrondis{});
    EXPECT_EQ(A(enfant).GetCoinsArrondis(), tous);
    EXPECT_EQ(tous.Bits, 0x0F);
    EXPECT_EQ(haut.Bits, 0x04);
}

TEST(Arrondi, ValeursLuesNeCoupentPasLHeritage)
{
    TKorCustomPanelArrondi parent;
    auto* enfant = new TKorCustomPanelArrondi(&parent);
    enfant->Arrondi().SetEnLecture(true);
    A(enfant).SetRayonCourbure(3);
    A(enfant).SetCoinsArrondis(TCoinsArrondis{TCoinsArrondisKind::akHautGauche});
    enfant->Arrondi().SetEnLecture(false);
    EXPECT_TRUE(A(enfant).GetParentRayonCourbure());
    EXPECT_TRUE(A(enfant).GetParentCoinsArrondis());
    EXPECT_EQ(A(enfant).GetRayonCourbure(), 3);
}

TEST(Arrondi, PanneauParDefaut)
{
    TKorPanelArrondi p;
    EXPECT_EQ(A(&p).GetRayonCourbure(), 8);
    EXPECT_EQ(A(&p).GetCoinsArrondis(), (TCoinsArrondis{TCoinsArrondisKind::akBasGauche,
                                                        TCoinsArrondisKind::akHautDroit,
                                                        TCoinsArrondisKind::akBasDroit}));
    EXPECT_FALSE(A(&p).GetBordure());
    EXPECT_EQ(A(&p).GetLargeurBordure(), 1u);
    EXPECT_EQ(A(&p).GetCouleurBordure().GetCouleur(true), 0xB3B3B3);
    EXPECT_EQ(A(&p).GetCouleurBordure().GetCouleur(false), 0xB3B3B3);
    EXPECT_EQ(TKorCustomArrondi(nullptr).GetLargeurBordure(), 2u); // the delegate's own default
}

TEST(Arrondi, PanneauAjusteASesControles)
{
    QWidget fond;
    auto* p = new TKorPanelArrondi(&fond);
    p->resize(300, 300);
    auto* a = new QWidget(p);
    a->setGeometry(10, 10, 40, 20);
    fond.show(); // moves of hidden controls are not told until they show
    p->SetAutoSize(true);
    EXPECT_EQ(p->size(), QSize(50, 30));
    // A control that comes, moves, then goes.
    auto* b = new QWidget(p);
    b->setGeometry(20, 50, 30, 30);
    b->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(p->size(), QSize(50, 80));
    b->move(60, 50);
    EXPECT_EQ(p->size(), QSize(90, 80));
    delete b;
    QCoreApplication::processEvents();
    EXPECT_EQ(p->size(), QSize(50, 30));
    // Off: the size stays where it is.
    p->SetAutoSize(false);
    a->resize(100, 100);
    EXPECT_EQ(p->size(), QSize(50, 30));
}

TEST(Arrondi, RegionBorneeEtCoinsCarres)
{
    QRegion r;
    // 10 x 40 with radius 8: the radius becomes 10, the short sides are
    // fully rounded.
    ASSERT_TRUE(CalculerRegion(r, QRect(0, 0, 10, 40), TCoinsArrondis{TCoinsArrondisKind::akHautGauche,
                                                                       TCoinsArrondisKind::akHautDroit},
                               8));
    EXPECT_FALSE(r.contains(QPoint(0, 0)));
    EXPECT_FALSE(r.contains(QPoint(0, 3)));
    EXPECT_TRUE(r.contains(QPoint(1, 3)));
    EXPECT_TRUE(r.contains(QPoint(5, 0)));
    EXPECT_TRUE(r.contains(QPoint(0, 10)));
    // Bottom corners squared over exactly r x r (r = 10): rows 30 to 39.
    EXPECT_TRUE(r.contains(QPoint(0, 39)));
    EXPECT_TRUE(r.contains(QPoint(9, 39)));

    // Left edge not at 0: the squared bottom-left corner is (L, B - r) to
    // (L + r, B), r by r, and no further.
    const QRect rect(5, 3, 40, 30); // L 5, T 3, R 45, B 33
    const int rayon = 6;
    QRegion arrondi, carre;
    CalculerRegion(arrondi, rect, TCoinsArrondis{TCoinsArrondisKind::akBasGauche}, rayon);
    CalculerRegion(carre, rect, TCoinsArrondis{}, rayon);
    EXPECT_FALSE(arrondi.contains(QPoint(5, 32)));
    EXPECT_TRUE(carre.contains(QRect(5, 27, 6, 6)));
    const QRegion ajoute = carre - arrondi;
    EXPECT_EQ(ajoute.boundingRect().left(), 5);
    EXPECT_EQ(ajoute.boundingRect().bottom(), 32);
    EXPECT_FALSE(carre.contains(QPoint(5, 33))); // row B is still the rounded one
    EXPECT_FALSE(carre.contains(QPoint(4, 20)));
    // The region runs to R and B included.
    EXPECT_TRUE(carre.contains(QPoint(25, 33)));
    EXPECT_TRUE(carre.contains(QPoint(45, 18)));
}

TEST(Arrondi, FormeEtBordureDuPanneau)
{
    QWidget fond;
    fond.resize(100, 60);
    QPalette pal = fond.palette();
    pal.setColor(QPalette::Window, Qt::white);
    fond.setPalette(pal);
    fond.setAutoFillBackground(true);
    auto* p = new TKorPanelArrondi(&fond);
    p->setGeometry(10, 10, 60, 40);
    p->SetColor(QColor(0, 0, 255));
    A(p).SetBordure(true);
    A(p).SetLargeurBordure(2);
    A(p).GetCouleurBordure().SetCouleurActive(0x0000FF); // red
    const QImage img = fond.grab().toImage();
    EXPECT_EQ(p->mask(), p->Region());
    EXPECT_FALSE(p->mask().contains(QPoint(59, 0)));      // top-right rounded
    EXPECT_TRUE(p->mask().contains(QPoint(0, 0)));        // top-left square
    EXPECT_EQ(img.pixelColor(10 + 59, 10), Qt::white);    // outside the shape: the parent
    EXPECT_EQ(img.pixelColor(10, 10), QColor(255, 0, 0)); // border
    EXPECT_EQ(img.pixelColor(11, 30), QColor(255, 0, 0)); // 2 pixels wide
    EXPECT_EQ(img.pixelColor(12, 30), QColor(0, 0, 255)); // inside
    // A new size reshapes it.
    p->resize(30, 30);
    fond.grab();
    EXPECT_FALSE(p->mask().contains(QPoint(29, 0)));
    EXPECT_FALSE(p->mask().contains(QPoint(0, 29)));
    EXPECT_TRUE(p->mask().contains(QPoint(15, 29)));
}
