/*
 * Draws and drives a frameless progress window. Value changes go through FEtat, whose answer tells
 * Rafraichir to pass the figures to the gauge at once, at a limited rate or not at all. Changes of
 * text or options measure the parts again, resize the window and then place the children, in that
 * order. While shown, the window disables the other usable top-level windows and keeps a list of
 * them, so that hiding or destroying it enables just those again.
 */
#include "ui/patience/Patience.h"

#include "ui/buttons/SkinButton.h"
#include "ui/colour/UtilitairesCouleur.h"
#include "ui/patience/JaugeInfinie.h"
#include "ui/skin/JeuxCouleurs.h"
#include "ui/skin/Bitmap.h"
#include "ui/skin/KorbsSkinData.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QWindow>

namespace sorv {


// ==== Progress gauge

TJaugeProgression::TJaugeProgression(QWidget* AOwner) : QWidget(AOwner)
{
    resize(200, 16);
}

void TJaugeProgression::SetBornes(uint32_t AMin, uint32_t AMax, uint32_t AValeur)
{
    FMin = AMin;
    FMax = AMax;
    FValeur = AValeur;
    update();
}

void TJaugeProgression::SetTexte(const QString& A)
{
    FTexte = A;
    update();
}

void TJaugeProgression::SetPourcentage(bool A)
{
    FPourcentage = A;
    update();
}

void TJaugeProgression::SetAfficherTexte(bool A)
{
    FAfficherTexte = A;
    update();
}

// The percentage wins over the progress text when both are switched on.
QString TJaugeProgression::TexteAffiche() const
{
    if (FPourcentage) {
        // An empty or reversed range counts as 1, which avoids a division by zero and an unsigned
        // wrap. With bounds 0 and 200, a value of 50 shows 25%; values outside the bounds show 0%
        // or 100%.
        const double etendue = FMax > FMin ? double(FMax - FMin) : 1.0;
        const double v = std::clamp(double(FValeur) - double(FMin), 0.0, etendue);
        return QString::number(qRound(100.0 * v / etendue)) + QLatin1Char('%');
    }
    return FAfficherTexte ? FTexte : QString();
}

void TJaugeProgression::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const double etendue = FMax > FMin ? double(FMax - FMin) : 1.0;
    const double v = std::clamp(double(FValeur) - double(FMin), 0.0, etendue);
    // The fill stays inside the one pixel border: half of a gauge 200 wide fills 99 of 198 pixels.
    p.fillRect(QRect(1, 1, int((width() - 2) * v / etendue), height() - 2), VersQColor(0x33FF33));
    p.setPen(VersQColor(0x999999));
    p.drawRect(rect().adjusted(0, 0, -1, -1));
    const QString t = TexteAffiche();
    if (!t.isEmpty()) {
        p.setPen(Qt::black);
        p.drawText(rect(), Qt::AlignCenter, t);
    }
}

// ==== Progress window

TKorSkinPatience::TKorSkinPatience(QWidget* AOwner, const QString& ATexte, uint8_t AOptions, TKorbsSkinData* ASkin)
    : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint), FArrondi(this), FSkinnable(this)
{
    Initialiser(ATexte, AOptions, ASkin);
}

TKorSkinPatience::TKorSkinPatience(QWidget* AOwner)
    : TKorSkinPatience(AOwner, QStringLiteral("Traitement en cours ..."), PatienceInfinie)
{
}

// When the base destructor runs, this class's hideEvent can no longer be reached, so a window
// destroyed while shown has to release the others here.
TKorSkinPatience::~TKorSkinPatience()
{
    // Nothing stays disabled after the window goes.
    for (const auto& w : FDesactivees)
        if (w)
            w->setEnabled(true);
}

void TKorSkinPatience::Initialiser(const QString& ATexte, uint8_t AOptions, TKorbsSkinData* ASkin)
{
    FArrondi.SetRayonCourbure(8);
    FArrondi.SetParentRayonCourbure(false);
    FArrondi.SetParentCoinsArrondis(false);
    FArrondi.SetBordure(true);
    FArrondi.SetLargeurBordure(2);
    FCouleurBordure = VersQColor(0x737373);
    FCouleur = VersQColor(0xC7C7C7);
    setMinimumSize(416, 96);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    setFont(f);
    // One timer serves all the windows and starts near 0 at the first call. The last refresh also
    // starts at tick 0, so limited refreshes are refused during the first 250 ms of this clock.
    Horloge = [] {
        static QElapsedTimer t = [] {
            QElapsedTimer x;
            x.start();
            return x;
        }();
        return uint32_t(t.elapsed());
    };
    FEtat.Options = AOptions;

    auto label = [this](const QString& t, bool AWrap) {
        auto* l = new QLabel(t, this);
        // Keeps characters such as < in a caller's text from being read as markup.
        l->setTextFormat(Qt::PlainText);
        l->setWordWrap(AWrap);
        if (AWrap)
            l->setFixedWidth(316);
        return l;
    };
    FTexte = label(ATexte, true);
    FInfo = label({}, true);
    FPatientez = label(QStringLiteral("Veuillez patienter."), false);
    FPatientez->adjustSize();
    FJauge = new TJaugeProgression(this);
    FJaugeInfinie = new TKorGaugeInfinie(this);
    FJaugeInfinie->resize(100, 16);
    FJaugeInfinie->SetChangeCouleurPicture(true);
    FJaugeInfinie->SetCouleur(0x0000FF);
    if (RessourceImageExiste(QStringLiteral("LogoKorvaneFairePatienter")))
        FLogo = AvecCleTransparente(
            ChargerGraphiqueRessource(TClasseGraphique::Png, QStringLiteral("LogoKorvaneFairePatienter")));
    FBouton = new TKorbsSkinButton(this);
    FBouton->SetCaption(QStringLiteral("&Interrompre"));
    FBouton->resize(FBouton->width(), 25);
    // The click only raises a flag; the work goes on until its own code reads EstInterrompu and
    // stops. Nothing lowers the flag again.
    FBouton->OnClick = [this](QObject*) { FInterrompu = true; };
    setTabOrder(FBouton, FJaugeInfinie);

    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* s) {
        if (s)
            AppliquerSkin(s);
    });
    if (ASkin) {
        FSkinnable.SetKorSkinData(ASkin);
        AppliquerSkin(ASkin);
    }
    // Comes before Dimensionner, which measures only the parts that the options leave switched on.
    AppliquerOptions();
    RafraichirProgression();
    Dimensionner();
}

bool TKorSkinPatience::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    return ChercherInterfaces<IRequeteFenetreDesactivable>(this, iid, obj) ||
           FSkinnable.QueryInterface(iid, obj) == S_OK || FArrondi.QueryInterface(iid, obj) == S_OK;
}

void TKorSkinPatience::AppliquerSkin(TKorbsSkinData* ASkin)
{
    FCouleur = VersQColor(ASkin->SkinJeuxCouleurs().CouleurLight);
    FCouleurBordure = VersQColor(ASkin->SkinJeuxCouleurs().CouleurFoncee);
    update();
}

void TKorSkinPatience::AppliquerOptions()
{
    const bool infinie = FEtat.Options & PatienceInfinie;
    if (infinie) {
        // Set before show(), so that showEvent finds it and starts the animation. If the window
        // itself is still hidden, that happens when it appears.
        FJaugeInfinie->SetStartAuto(true);
        FJaugeInfinie->show();
    } else {
        FJaugeInfinie->hide();
        FJaugeInfinie->SetStartAuto(false);
    }
    FJauge->setVisible(!infinie);
    FInfo->setVisible(FEtat.Options & PatienceTexteInfo);
    FBouton->setVisible(FEtat.Options & PatienceInterruptible);
    FJauge->SetPourcentage(FEtat.Options & PatiencePourcentage);
    FJauge->SetAfficherTexte(FEtat.Options & PatienceTexteProgression);
}

void TKorSkinPatience::Dimensionner()
{
    auto hauteur = [](QLabel* l) { return l->heightForWidth(316) > 0 ? l->heightForWidth(316) : l->height(); };
    FTexte->setFixedHeight(hauteur(FTexte));
    FInfo->setFixedHeight(hauteur(FInfo));
    TMesuresPatience m;
    m.HauteurTexte = FTexte->height();
    m.LargeurTexte = FTexte->width();
    // isHidden tells whether a part was switched off. isVisible would be false for all the
    // children until the window is shown, and the size would come out too small.
    if (!FInfo->isHidden()) {
        m.HauteurInfo = FInfo->height();
        m.LargeurInfo = FInfo->width();
    }
    if (!FJaugeInfinie->isHidden())
        m.HauteurJaugeInfinie = FJaugeInfinie->height();
    if (!FJauge->isHidden())
        m.HauteurJauge = FJauge->height();
    m.HauteurPatientez = FPatientez->height();
    m.LargeurPatientez = FPatientez->width();
    if (!FBouton->isHidden()) {
        m.HauteurBouton = FBouton->height();
        m.LargeurBouton = FBouton->width();
    }
    // Adds the 8 pixel border on both sides. The minimum of 416 x 96 becomes 400 x 80 inside it,
    // the same floor as in TailleClientPatience.
    resize(TailleClientPatience(m).expandedTo(minimumSize() - QSize(16, 16)) + QSize(16, 16));
    Disposer();
}

void TKorSkinPatience::Disposer()
{
    // The form's border is 8 pixels wide.
    const QRect c = rect().adjusted(8, 8, -8, -8);
    // The logo's side follows the client height, so the window must have its final size by now. At
    // 416 x 96 the texts start at x = 8 + 80 + 4 = 92.
    const int logo = c.height();
    int x = c.left() + logo + 4;
    int y = c.top();
    FTexte->move(x, y);
    // QRect::bottom() is the last row inside the rectangle, hence the extra 1 before the gap of 4.
    y = FTexte->geometry().bottom() + 1 + 4;
    if (!FInfo->isHidden()) {
        FInfo->move(x, y);
        y += FInfo->height() + 4;
    }
    for (QWidget* j : {static_cast<QWidget*>(FJaugeInfinie), static_cast<QWidget*>(FJauge)}) {
        if (j->isHidden()) {
            j->move(j->x(), -100);
            continue;
        }
        // Reaches the inner edge of the border: at a width of 416, 407 + 1 - 92 = 316.
        j->setGeometry(x, y, c.right() + 1 - x, j->height());
        y += j->height() + 4;
    }
    FPatientez->move(x, y);
    x += FPatientez->width() + 4;
    if (!FBouton->isHidden())
        FBouton->move(x, y);
    QRegion r;
    // The mask depends on the size, so it is built again after each layout.
    CalculerRegion(r, rect(), FArrondi.GetCoinsArrondis(), FArrondi.RayonCourbure());
    setMask(r);
    update();
}

void TKorSkinPatience::SetTexte(const QString& A)
{
    FTexte->setText(A);
    Dimensionner();
    // Paints at once, because work that keeps the main thread busy would leave an update()
    // waiting.
    repaint();
}

void TKorSkinPatience::SetTexteInfoProgression(const QString& A)
{
    FInfo->setText(A);
    Dimensionner();
    repaint();
}

// An immediate refresh never touches the throttle's tick. A limited one that is accepted may also
// process events, so handlers can run inside SetValeur or Avancer, and callers must bear that.
void TKorSkinPatience::Rafraichir(TRafraichissement A)
{
    if (A == TRafraichissement::Immediat) {
        RafraichirProgression();
        return;
    }
    if (A != TRafraichissement::Limite || !FEtat.AccepterRafraichissement(Horloge()))
        return;
    RafraichirProgression();
    // Lets the Interrompre button be pressed during the work.
    if (FEtat.Options & PatienceInterruptible)
        QCoreApplication::processEvents();
}

void TKorSkinPatience::RafraichirProgression()
{
    // Counts the refreshes that got past the throttle, not the calls that asked for one.
    ++FRafraichissements;
    FJauge->SetBornes(FEtat.ValeurMin, FEtat.ValeurMax, FEtat.Valeur);
    FJauge->SetTexte(FEtat.TexteProgression());
}

void TKorSkinPatience::SetValeur(uint32_t V)
{
    // Reaching the maximum gives an immediate refresh, so the step from 99 to 100 is shown even
    // right after another one.
    Rafraichir(FEtat.SetValeur(V));
}

void TKorSkinPatience::SetValeurMin(uint32_t V)
{
    Rafraichir(FEtat.SetValeurMin(V));
}

void TKorSkinPatience::SetValeurMax(uint32_t V)
{
    Rafraichir(FEtat.SetValeurMax(V));
}

void TKorSkinPatience::Avancer(uint32_t APas)
{
    Rafraichir(FEtat.Avancer(APas));
}

void TKorSkinPatience::SetOptions(uint8_t AOptions)
{
    FEtat.Options = AOptions;
    AppliquerOptions();
    Dimensionner();
    if (isVisible())
        repaint();
}

void TKorSkinPatience::Afficher()
{
    show();
    raise();
    repaint();
}

void TKorSkinPatience::Masquer()
{
    hide();
}

void TKorSkinPatience::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only windows that are enabled now are noted, so one that was already disabled stays so after
    // hideEvent.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            FDesactivees.append(w);
        }
}

void TKorSkinPatience::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    // A window destroyed in the meantime has left a null pointer.
    for (const auto& w : FDesactivees)
        if (w)
            w->setEnabled(true);
    FDesactivees.clear();
}

void TKorSkinPatience::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape) {
        // Closing leads to hideEvent, which releases the other windows; the interruption flag is
        // left to the button.
        close();
        return;
    }
    QWidget::keyPressEvent(e);
}

void TKorSkinPatience::mousePressEvent(QMouseEvent* e)
{
    // There is no title bar, so a press on the background moves the window. The handle is null
    // until the native window exists.
    if (e->button() == Qt::LeftButton)
        if (QWindow* w = windowHandle())
            w->startSystemMove();
    QWidget::mousePressEvent(e);
}

void TKorSkinPatience::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), FCouleur);
    // The same inner rectangle as in Disposer, so the logo fills the square kept free for it.
    const QRect c = rect().adjusted(8, 8, -8, -8);
    if (!FLogo.isNull())
        p.drawImage(QRect(c.topLeft(), QSize(c.height(), c.height())), FLogo);
    QPen pen(FCouleurBordure);
    pen.setWidth(2);
    p.setPen(pen);
    // A pen 2 wide lies half on each side of its path; the inset of 1 keeps the whole stroke
    // inside the window.
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
}

} // namespace sorv
