/*
 * Drives the title band and the hint windows through their setters and simulated events, then
 * reads back geometry, colours and handler calls. The band tests follow one path: a setter adds or
 * removes a button, picture or caption, the band lays itself out again, and the positions are
 * compared with sums worked out from its width. The hint tests cover what hides a hint, the
 * balloon's size and shape, and the tooltip animation. The extension dictionary and Qt's effect
 * switches are shared by the whole program, so the tests that change them reset them at the end.
 */
#include "ui/panels/PanelTitre.h"

#include "core/services/DictionnaireExtensions.h"
#include "tests/ui/support/SkinDeTest.h"
#include "ui/manager/ImplGestionSkin.h"
#include "ui/panels/MonsieurFicheIntf.h"

#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

#include <thread>

using namespace sorv;
using namespace sorv::test;

TEST(PanelTitre, DispositionDesBoutons)
{
    TKorPanelTitre b;
    b.resize(300, 22);
    b.SetBoutonFermer(true);
    b.SetBoutonAide(true);
    b.SetCaption(QStringLiteral("Paramètres"));
    // Buttons are placed from the right in steps of 26: 300 - 26 = 274, then 248. The 18-pixel
    // button sits at y (22 - 18) / 2 = 2, and the caption runs from x 8 to the leftmost button,
    // 248 - 8 = 240 wide.
    EXPECT_EQ(b.BoutonStandard(TBoutonTitre::Fermer)->geometry(), QRect(274, 2, 18, 18));
    EXPECT_EQ(b.BoutonStandard(TBoutonTitre::Aide)->x(), 248);
    EXPECT_EQ(b.Label()->x(), 8);
    EXPECT_EQ(b.Label()->width(), 240);
    EXPECT_FALSE(b.EnDebordement());
    EXPECT_EQ(b.height(), 22);
    // Off frees the button and lays the band out again.
    b.SetBoutonAide(false);
    EXPECT_EQ(b.BoutonStandard(TBoutonTitre::Aide), nullptr);
    EXPECT_EQ(b.Label()->width(), 266);
    // A picture pushes the caption right.
    QImage img(18, 18, QImage::Format_RGB32);
    img.fill(Qt::blue);
    b.SetImage(img);
    EXPECT_EQ(b.ControleImage()->geometry().left(), 8);
    EXPECT_EQ(b.Label()->x(), 34);
}

TEST(PanelTitre, LegendeTropLargeRenvoyee)
{
    TKorPanelTitre b;
    b.resize(120, 22);
    QList<QPair<int, int>> changements;
    // Installed before the caption is set, because that is what makes the band grow. Several
    // changes may be reported, so only the last is compared with the final height.
    b.SurHauteurChange = [&](int a, int n) { changements << qMakePair(a, n); };
    b.SetCaption(QStringLiteral("Une légende beaucoup trop large pour ce bandeau étroit"));
    EXPECT_TRUE(b.EnDebordement());
    EXPECT_TRUE(b.Label()->WordWrap());
    EXPECT_GT(b.Label()->height(), b.Label()->fontMetrics().height());
    EXPECT_EQ(b.height(), std::max(22, b.Label()->height() + 8));
    ASSERT_FALSE(changements.isEmpty());
    EXPECT_EQ(changements.last().second, b.height());
}

TEST(PanelTitre, MaximiserEtBoutonsPerso)
{
    TKorPanelTitre b;
    b.resize(300, 22);
    b.SetBoutonMaximiser(true);
    TKorFlatBoutonImage* max = b.BoutonStandard(TBoutonTitre::Maximiser);
    TKorFlatBoutonImage* perso = b.BoutonTaillePersonnalisee();
    // Both buttons share one place, and the maximised state decides which of them is hidden.
    // isHidden() is used because the band is never shown, so isVisible() would be false for both.
    EXPECT_EQ(max->geometry(), perso->geometry());
    EXPECT_FALSE(max->isHidden());
    EXPECT_TRUE(perso->isHidden());
    const QImage attendue = ChargerGraphiqueRessource(TClasseGraphique::Bitmap, QStringLiteral("FenetreTailleMaximiser"));
    EXPECT_EQ(max->Strip().Image, TBitmap(attendue).Image);
    b.SetFenetreMaximisee(true);
    EXPECT_TRUE(max->isHidden());
    EXPECT_FALSE(perso->isHidden());

    // -1 appends and 1 inserts at that position, so b lands between a and c. The maximise button
    // holds the first place at 274, so these follow leftwards at 248, 222 and 196.
    TKorFlatBoutonImage* a = b.AjouterBoutonPerso(-1, QStringLiteral("a"));
    TKorFlatBoutonImage* c = b.AjouterBoutonPerso(-1, QStringLiteral("c"));
    TKorFlatBoutonImage* bb = b.AjouterBoutonPerso(1, QStringLiteral("b"));
    EXPECT_EQ(b.NomsBoutonsPerso(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(a->x(), 300 - 52);
    EXPECT_EQ(bb->x(), 300 - 78);
    EXPECT_EQ(c->x(), 300 - 104);
    b.SupprimerBoutonPerso(QStringLiteral("b"));
    b.SupprimerBoutonPerso(QStringLiteral("absent"));
    EXPECT_EQ(b.NomsBoutonsPerso(), (QStringList{"a", "c"}));
    EXPECT_EQ(b.GetBoutonPerso(QStringLiteral("b")), nullptr);
    EXPECT_EQ(b.GetBoutonPerso(QStringLiteral("c")), c);
    EXPECT_EQ(c->x(), 300 - 78);
}

TEST(PanelTitre, ClicsEtBascule)
{
    TKorPanelTitre b;
    b.resize(300, 22);
    b.SetBouton(TBoutonTitre::Fermer, true);
    b.SetBouton(TBoutonTitre::BasculeCours, true);
    int fermer = 0, bascule = 0;
    b.OnFermerClick = [&](QObject*) { ++fermer; };
    b.OnBasculeCoursClick = [&](QObject*) { ++bascule; };
    QTest::mouseClick(b.BoutonStandard(TBoutonTitre::Fermer), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(fermer, 1);
    TKorFlatBoutonImage* cours = b.BoutonStandard(TBoutonTitre::BasculeCours);
    // The button is down while AfficherCoursSelection() is false. Each click flips both and calls
    // the handler once.
    EXPECT_TRUE(b.AfficherCoursSelection());
    EXPECT_FALSE(cours->Down());
    QTest::mouseClick(cours, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_FALSE(b.AfficherCoursSelection());
    EXPECT_TRUE(cours->Down());
    QTest::mouseClick(cours, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(b.AfficherCoursSelection());
    EXPECT_FALSE(cours->Down());
    EXPECT_EQ(bascule, 2);
    EXPECT_FALSE(b.BoutonConfigurationEnabled()); // no such button
}

namespace {

// Plays the form service and records what the band asks of it: names to show go to Affichees, and
// the title is built from the name, so a tooltip that holds it must have come through here.
class FicheDeTest : public TInterfaceControle, public IMonsieurFiche {
public:
    int32_t AfficherFiche(const QString& ANom) override
    {
        Affichees << ANom;
        return 0;
    }
    void TitreFiche(const QString& ANom, QString& ATitre) override { ATitre = QStringLiteral("Titre de ") + ANom; }
    QStringList Affichees;

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return ChercherInterfaces<IMonsieurFiche>(this, iid, obj);
    }
};

} // namespace

TEST(PanelTitre, AideParLeServiceDeFiches)
{
    TKorPanelTitre b;
    b.SetBoutonAide(true);
    int aide = 0;
    b.OnAideClick = [&](QObject*) { ++aide; };
    // Without a registered service the help click falls back to OnAideClick; with one, below, it
    // goes to AfficherFiche and aide stays at 1.
    b.SetIdentifiantAide(QStringLiteral("Securite"));
    EXPECT_EQ(b.HintBoutonAide(), QString()); // no service: no hint
    QTest::mouseClick(b.BoutonStandard(TBoutonTitre::Aide), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(aide, 1);
    FicheDeTest fiche;
    TSingletonDictionnaireExtensions::AjouterExtension<IMonsieurFiche>(IMonsieurFiche::IID, &fiche);
    b.SetIdentifiantAide(QStringLiteral("Securite"));
    EXPECT_EQ(b.BoutonStandard(TBoutonTitre::Aide)->toolTip(), QStringLiteral("Titre de Securite"));
    QTest::mouseClick(b.BoutonStandard(TBoutonTitre::Aide), Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(fiche.Affichees, QStringList{QStringLiteral("Securite")});
    EXPECT_EQ(aide, 1);
    // The dictionary outlives the test but fiche is a local, so its entry must go before fiche
    // does.
    TSingletonDictionnaireExtensions::SupprimerExtension(IMonsieurFiche::IID);
}

TEST(PanelTitre, DegradeEtActivation)
{
    TKorPanelTitre b;
    // Turned off so that the height of 40 stands and row 39 is the last one.
    b.SetVertAutoSize(false);
    b.resize(100, 40);
    // Colours are given as 0xBBGGRR, which makes 0x0000FF red. The first fills the top row, the
    // second the bottom row.
    b.SetCouleursDegrade(0x0000FF, 0xFF0000); // red to blue
    const QImage img = b.grab().toImage();
    EXPECT_EQ(img.pixelColor(50, 0), QColor(Qt::red));
    EXPECT_EQ(img.pixelColor(50, 39), QColor(Qt::blue));
    b.SetDegrade(false);
    EXPECT_EQ(b.grab().toImage().pixelColor(50, 20), VersQColor(JeuCouleursSouris().CouleurFoncee));
    b.SetBoutonFermer(true);
    b.SetEnabled(false);
    // This attribute marks a widget disabled in its own right, not through its parent, so it shows
    // that the band passed the state on.
    EXPECT_TRUE(b.BoutonStandard(TBoutonTitre::Fermer)->testAttribute(Qt::WA_ForceDisabled));
    EXPECT_TRUE(b.Label()->testAttribute(Qt::WA_ForceDisabled));
}

TEST(PanelTitre, BulleDesBoutons)
{
    TKorPanelTitre b;
    b.resize(300, 22);
    b.show();
    TKorFlatBoutonImage* p = b.AjouterBoutonPerso(-1, QStringLiteral("imprimer"));
    p->setToolTip(QStringLiteral("Imprimer la liste"));
    b.MinuterieAffichage().setInterval(0);
    // The spy is created before the mouse move, so the timeout cannot be missed. SuivreSouris
    // returns true when the control under the mouse has changed and false when it is still the
    // same.
    QSignalSpy affichage(&b.MinuterieAffichage(), &QTimer::timeout);
    EXPECT_TRUE(b.SuivreSouris(p->geometry().center()));
    EXPECT_FALSE(b.SuivreSouris(p->geometry().center())); // same control
    ASSERT_TRUE(affichage.wait(1000));
    ASSERT_TRUE(b.Bulle());
    EXPECT_TRUE(b.Bulle()->isVisible());
    EXPECT_EQ(b.Bulle()->Texte(), QStringLiteral("Imprimer la liste"));
    EXPECT_TRUE(b.MinuterieMasquage().isActive());
    EXPECT_EQ(b.MinuterieMasquage().interval(), 2500);
    // Leaving closes it.
    EXPECT_TRUE(b.SuivreSouris(QPoint(2, 2)));
    // The balloon is hidden, not freed: Bulle() still gives an object to ask.
    EXPECT_FALSE(b.Bulle()->isVisible());
}

TEST(PanelTitre, Skin)
{
    auto skin = SkinCommun(JeuCouleursViolette());
    for (const QString& nom : NomsImagesBandeauTitre())
        skin->AjouterImageNommee(std::make_unique<TBitmap>(ChargerBitmapRessource(nom)), nom, true, nullptr);
    FormeSkinnee forme(skin.get());
    auto* t = new TKorSkinPanelTitre(&forme);
    t->SetBoutonFermer(true);
    t->resize(200, 22);
    t->grab();
    const TJeuxCouleurs& j = JeuCouleursViolette();
    EXPECT_EQ(t->Color(), VersQColor(j.CouleurFoncee));
    EXPECT_EQ(t->CouleurDebutDegrade(), j.CouleurFoncee);
    EXPECT_EQ(t->CouleurFinDegrade(), j.CouleurMoyen1);
    // The skin's recoloured picture, not the resource.
    EXPECT_EQ(t->BoutonStandard(TBoutonTitre::Fermer)->Strip().Image,
              skin->GetImageNommee(QStringLiteral("CroixPourFermetureFenetre"))->Image);
    t->SetTypeTitre(1);
    EXPECT_EQ(t->Color(), VersQColor(j.CouleurMoyen1));
    auto* d = new TKorSkinPanelTitreDlg(&forme);
    d->grab();
    EXPECT_FALSE(d->Degrade());
    EXPECT_EQ(d->Color(), VersQColor(j.CouleurFoncee));
    // An inactive dialog band changes from CouleurFoncee to CouleurMoyen1, and the gradient's
    // start colour follows although the gradient is off.
    d->SetActive(false);
    EXPECT_EQ(d->Color(), VersQColor(j.CouleurMoyen1));
    EXPECT_EQ(d->CouleurDebutDegrade(), j.CouleurMoyen1);
}

TEST(Hint, MasquageEtThreads)
{
    // Starts as true so that false proves the thread made the call. join() comes before the read,
    // which would otherwise race with the write.
    bool depuisThread = true;
    std::thread t([&] { depuisThread = TKorHint::ShouldHideHint(); });
    t.join();
    EXPECT_FALSE(depuisThread);
    EXPECT_TRUE(TKorHint::ShouldHideHint());
    // Among these cases sensible matters for keys alone: mouse presses, the wheel and moves
    // outside the client area hide the hint even when it is false, while a plain move does not
    // hide it even when it is true.
    struct Cas {
        QEvent::Type type;
        bool sensible, masque;
    } cas[] = {
        {QEvent::KeyPress, true, true},           {QEvent::KeyPress, false, false},
        {QEvent::MouseButtonPress, false, true},  {QEvent::NonClientAreaMouseMove, false, true},
        {QEvent::MouseMove, true, false},         {QEvent::Wheel, false, true},
    };
    for (const Cas& c : cas)
        EXPECT_EQ(TKorHint::EvenementMasque(c.type, c.sensible), c.masque) << int(c.type);
}

TEST(Hint, ClavierIgnoreSelonLesProprietes)
{
    QWidget f;
    f.show();
    TKorHint h;
    TKorHintProprietes props;
    props.FSensibleClavier = false;
    auto data = std::make_unique<TKorHintData>();
    data->FProprietes = &props;
    h.ActivateHintData(QRect(10, 10, 100, 20), QStringLiteral("Astuce"), std::move(data));
    EXPECT_FALSE(h.SensibleClavier());
    // The events go to f, not to the hint, which has to notice them from outside. Ignoring keys
    // leaves the mouse click below effective.
    QTest::keyClick(&f, Qt::Key_A);
    EXPECT_TRUE(h.isVisible());
    QTest::mouseClick(&f, Qt::LeftButton);
    EXPECT_FALSE(h.isVisible());
    // By default keys hide it.
    TKorHint k;
    k.ActivateHint(QRect(10, 10, 100, 20), QStringLiteral("Astuce"));
    QTest::keyClick(&f, Qt::Key_A);
    EXPECT_FALSE(k.isVisible());
}

namespace {
// Reads the effect switch inside showEvent, the moment at which it must be off; once ActivateHint
// has returned it is already back on. The field starts as true, so false also proves that the
// event came.
class HintObserve : public TKorHintSansAnimation {
public:
    bool AnimationPendantAffichage = true;

protected:
    void showEvent(QShowEvent* e) override
    {
        AnimationPendantAffichage = QApplication::isEffectEnabled(Qt::UI_AnimateTooltip);
        TKorHintSansAnimation::showEvent(e);
    }
};
} // namespace

TEST(Hint, SansAnimationPourCetteApplication)
{
    // Effects count only while the general switch is on.
    QApplication::setEffectEnabled(Qt::UI_General, true);
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, true);
    ASSERT_TRUE(QApplication::isEffectEnabled(Qt::UI_AnimateTooltip));
    HintObserve h;
    h.ActivateHint(QRect(0, 0, 50, 20), QStringLiteral("x"));
    EXPECT_FALSE(h.AnimationPendantAffichage);
    EXPECT_TRUE(QApplication::isEffectEnabled(Qt::UI_AnimateTooltip)); // restored
    QApplication::setEffectEnabled(Qt::UI_AnimateTooltip, false);
    QApplication::setEffectEnabled(Qt::UI_General, false);
}

TEST(Hint, BulleAvecPointe)
{
    TKorHintBulle bulle;
    const QRect r = bulle.CalcHintRect(200, QStringLiteral("Fermer la fenêtre"));
    const QRect texte = TKorHint().CalcHintRect(200, QStringLiteral("Fermer la fenêtre"));
    const int rayon = RayonBulle(texte.width(), texte.height());
    // The radius comes from the text's size, not the balloon's. A text of 100 by 40 has radius 8
    // and so gives a balloon of 126 by 50.
    EXPECT_EQ(r.width(), texte.width() + 2 * rayon + 10);
    EXPECT_EQ(r.height(), texte.height() + 10);
    // A long text wraps at 200 pixels even when 250 are asked for.
    const QString mots = QStringList(20, QStringLiteral("mot")).join(QLatin1Char(' '));
    EXPECT_EQ(bulle.CalcHintRect(250, mots), bulle.CalcHintRect(200, mots));
    EXPECT_LE(TKorHint().CalcHintRect(200, mots).width(), 206);
    // The pointer reaches its corner; the opposite corner is rounded off.
    QRegion region = TKorHintBulle::RegionBulle(100, 40, 8, 0);
    // The last argument names the pointer's corner: 0 is top left, 3 bottom right.
    EXPECT_TRUE(region.contains(QPoint(1, 1)));
    EXPECT_FALSE(region.contains(QPoint(99, 39)));
    EXPECT_FALSE(region.contains(QPoint(0, 39)));
    region = TKorHintBulle::RegionBulle(100, 40, 8, 3);
    EXPECT_TRUE(region.contains(QPoint(98, 38)));
    EXPECT_FALSE(region.contains(QPoint(1, 1)));
}

TEST(PanelTitre, AutresControlesSousLaLegende)
{
    // A control of the form placed on the band keeps the caption on one
    // line: cut with an ellipsis, the control moved below it.
    TKorPanelTitre b;
    b.resize(200, 22);
    auto* autre = new QWidget(&b);
    autre->setGeometry(100, 0, 40, 10);
    b.SetCaption(QStringLiteral("Une légende beaucoup trop large pour ce bandeau étroit"));
    const int hl = b.Label()->fontMetrics().height();
    EXPECT_TRUE(b.EnDebordement());
    EXPECT_FALSE(b.Label()->WordWrap());
    EXPECT_EQ(b.Label()->height(), hl);
    EXPECT_TRUE(b.Label()->TexteAffiche().endsWith(QChar(0x2026)));
    // For a 14-pixel line the control moves to y 22 and the band grows to 42, leaving 10 below the
    // control's own 10.
    EXPECT_EQ(b.height(), hl + 28);
    EXPECT_EQ(autre->y(), hl + 8);
}

TEST(PanelTitre, ImagesDansLesRessources)
{
    // Every picture the band and the warning label load is in the program.
    QStringList noms = {QStringLiteral("FenetreTaillePersonnalisee"), QStringLiteral("AttentionPetit")};
    // Counts on the values running from 0 to BasculeCours without a gap. A value placed after it
    // would not be checked.
    for (int i = 0; i <= int(TBoutonTitre::BasculeCours); ++i)
        noms << TKorCustomPanelTitre::NomGlyphe(TBoutonTitre(i));
    for (const QString& n : noms)
        EXPECT_TRUE(RessourceImageExiste(n)) << n.toStdString();
    // The buttons' pictures are strips of six 18 by 18 cells.
    EXPECT_EQ(ChargerBitmapRessource(QStringLiteral("MonsieurFiche")).Image.size(), QSize(108, 18));
}
