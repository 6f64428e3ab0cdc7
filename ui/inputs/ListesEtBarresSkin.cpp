/*
 * Gives scroll bars, combo boxes, lists, a scroll box, a gauge and a slider the look of the
 * current skin. SkinApplique runs when a skin is set and prepares what painting will need:
 * rectangles, palette colours or the gauge's own picture. The paint handlers of the scroll bar,
 * combo box and gauge then assemble pieces of the skin's sheet, and hand over to Qt's drawing when
 * the entry or its sheet is absent. The lists and the scroll box change only colours and scroll
 * bars and leave the drawing to Qt, while the slider has Qt's style draw over a skin-coloured
 * background.
 */
#include "ui/inputs/ListesEtBarresSkin.h"

#include <QPainter>
#include <QStyleOptionComboBox>
#include <QStyleOptionSlider>

namespace sorv {

// ---- TKorbsSkinScrollBar

TKorbsSkinScrollBar::TKorbsSkinScrollBar(Qt::Orientation AOrientation, QWidget* AOwner)
    : TEnveloppeSkin<QScrollBar>(AOrientation == Qt::Horizontal ? QStringLiteral("hscrollbar")
                                                                : QStringLiteral("vscrollbar"),
                                 0, AOrientation, AOwner)
{
}

void TKorbsSkinScrollBar::SkinApplique()
{
    // Cleared first, so that nothing of an earlier skin remains when the new one is null or lacks
    // this entry.
    FRectDesactive = {};
    FPoints = {};
    if (const TbsSkinEntree* e = EntreeSkin()) {
        FRectDesactive = e->Rect(QStringLiteral("disabled"));
        // A skin without a "disabled" picture shows its track instead.
        if (FRectDesactive.isEmpty())
            FRectDesactive = e->Rect(QStringLiteral("track"));
        // The order of these pairs fixes the order of FPoints, which MargesBarreDesactivee
        // receives as a whole.
        const char* cles[4][2] = {{"hg_x", "hg_y"}, {"hd_x", "hd_y"}, {"bg_x", "bg_y"}, {"bd_x", "bd_y"}};
        for (int i = 0; i < 4; ++i)
            FPoints[size_t(i)] = QPoint(e->Valeurs.value(QString::fromLatin1(cles[i][0])),
                                        e->Valeurs.value(QString::fromLatin1(cles[i][1])));
    }
}

void TKorbsSkinScrollBar::paintEvent(QPaintEvent* AEvent)
{
    const TbsSkinEntree* e = EntreeSkin();
    const TBitmap* feuille = FeuilleSkin();
    if (!e || !feuille) {
        QScrollBar::paintEvent(AEvent);
        return;
    }
    QPainter p(this);
    if (!isEnabled()) {
        // The disabled picture alone: no buttons, no thumb.
        QMargins marges;
        // When no margins can be worked out, two pixels on each side are kept unstretched.
        if (!MargesBarreDesactivee(e->ModeRetaillage, e->Rect(QStringLiteral("track")), FPoints, marges))
            marges = QMargins(2, 2, 2, 2);
        DessinerMorceauSkin(&p, *feuille, FRectDesactive, rect(), marges);
        return;
    }
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    const bool h = orientation() == Qt::Horizontal;
    // Asking the style for the places of the parts keeps the painted buttons and thumb where
    // QScrollBar reacts to the mouse, since it uses the same geometry.
    auto zone = [&](QStyle::SubControl sc) { return style()->subControlRect(QStyle::CC_ScrollBar, &opt, sc, this); };
    // The track covers the whole bar, so it must come before the buttons and the thumb.
    DessinerMorceauSkin(&p, *feuille, e->Rect(QStringLiteral("track")), rect(), QMargins(2, 2, 2, 2));
    DessinerMorceauSkin(&p, *feuille, e->Rect(h ? QStringLiteral("left") : QStringLiteral("up")),
                        zone(QStyle::SC_ScrollBarSubLine), QMargins(2, 2, 2, 2));
    DessinerMorceauSkin(&p, *feuille, e->Rect(h ? QStringLiteral("right") : QStringLiteral("down")),
                        zone(QStyle::SC_ScrollBarAddLine), QMargins(2, 2, 2, 2));
    DessinerMorceauSkin(&p, *feuille, e->Rect(QStringLiteral("thumb")), zone(QStyle::SC_ScrollBarSlider),
                        QMargins(3, 3, 3, 3));
}

// ---- TKorbsPopupListBox

TKorbsPopupListBox::TKorbsPopupListBox(QWidget* AOwner)
    : TEnveloppeSkin<QListView>(QStringLiteral("listbox"), 0, AOwner)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Base, Qt::white);
    setPalette(pal);
    // The view takes ownership of the bar and deletes the one it had.
    setVerticalScrollBar(new TKorbsSkinScrollBar(Qt::Vertical, this));
}

// ---- TKorbsSkinComboBox

TKorbsSkinComboBox::TKorbsSkinComboBox(QWidget* AOwner)
    : TEnveloppeSkin<QComboBox>(QStringLiteral("combobox"), 1, AOwner)
{
    // The combo box takes ownership of the view, so the popup list, with its skinned scroll bar,
    // lives and dies with it.
    setView(new TKorbsPopupListBox(this));
    resize(width(), 17);
}

int TKorbsSkinComboBox::CalculerLargeurListe() const
{
    QFont police = view()->font();
    // The texts are measured in the skin entry's font if it names one, else in the view's own.
    if (const TbsSkinEntree* e = EntreeSkin(); e && !e->PoliceNom.isEmpty()) {
        police = QFont(e->PoliceNom, e->PoliceTaille);
        police.setBold(e->PoliceGras);
    }
    const QFontMetrics fm(police);
    // Width in pixels of the widest item; it stays 0 for an empty list.
    int max = 0;
    for (int i = 0; i < count(); ++i)
        max = std::max(max, fm.horizontalAdvance(itemText(i)));
    const QScrollBar* barre = view()->verticalScrollBar();
    // True means only that a bar may appear; the item count and DropDownCount() are passed along
    // with it to settle the width.
    const bool barreVerticale = barre && view()->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    return LargeurListeCombo(max, width(), barreVerticale, count(), DropDownCount(),
                             style()->pixelMetric(QStyle::PM_ScrollBarExtent));
}

void TKorbsSkinComboBox::showPopup()
{
    const int largeur = AutoListSize ? CalculerLargeurListe() : 0;
    // Qt sizes and places the popup here, so the computed width can only be applied afterwards.
    QComboBox::showPopup();
    if (largeur > 0)
        if (QWidget* fenetre = view()->window(); fenetre && fenetre != window())
            fenetre->resize(largeur, fenetre->height());
}

void TKorbsSkinComboBox::ViderComboBox(QComboBox* ACombo)
{
    if (!ACombo)
        return;
    // Deselecting first lets listeners receive the change to -1 while the items still exist;
    // clear() then removes them with no current item.
    ACombo->setCurrentIndex(-1);
    ACombo->clear();
}

void TKorbsSkinComboBox::paintEvent(QPaintEvent* AEvent)
{
    const TbsSkinEntree* e = EntreeSkin();
    const TBitmap* feuille = FeuilleSkin();
    if (!e || !feuille) {
        QComboBox::paintEvent(AEvent);
        return;
    }
    QPainter p(this);
    DessinerFond(&p, isEnabled() ? QStringLiteral("normal") : QStringLiteral("disabled"));
    const QRect bouton = e->Rect(QStringLiteral("button"));
    // The button takes at most half of the control: a button picture 17 wide in a combo box 20
    // wide is drawn 10 wide, leaving room for the text.
    const int lb = std::min(bouton.width(), width() / 2);
    DessinerMorceauSkin(&p, *feuille, bouton, QRect(width() - lb, 0, lb, height()), QMargins(2, 2, 2, 2));
    p.setPen(VersQColor(e->Couleurs.value(isEnabled() ? QStringLiteral("normal") : QStringLiteral("disabled"))));
    // The text starts 4 pixels from the left edge and is confined to the area ending 2 pixels
    // before the button.
    p.drawText(rect().adjusted(4, 0, -lb - 2, 0), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               currentText());
}

// ---- TKorbsSkinListBox

TKorbsSkinListBox::TKorbsSkinListBox(QWidget* AOwner)
    : TEnveloppeSkin<QListWidget>(QStringLiteral("listbox"), 0, AOwner)
{
    setVerticalScrollBar(new TKorbsSkinScrollBar(Qt::Vertical, this));
    setHorizontalScrollBar(new TKorbsSkinScrollBar(Qt::Horizontal, this));
}

void TKorbsSkinListBox::SkinApplique()
{
    TKorbsSkinData* skin = GetSkinDataPack();
    // With a null skin the palette keeps its last colours and the callback is not called.
    if (!skin)
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Base, VersQColor(skin->SkinJeuxCouleurs().CouleurLight));
    setPalette(pal);
    // Called after the palette is set, so the callback can still replace these colours.
    if (OnPostInitSkinData)
        OnPostInitSkinData(skin);
}

// ---- TKorbsSkinScrollBox

TKorbsSkinScrollBox::TKorbsSkinScrollBox(QWidget* AOwner)
    : TEnveloppeSkin<QScrollArea>(QStringLiteral("scrollbox"), -1, AOwner)
{
}

void TKorbsSkinScrollBox::SkinApplique()
{
    TKorbsSkinData* skin = GetSkinDataPack();
    if (!skin)
        return;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, VersQColor(skin->SkinJeuxCouleurs().CouleurLight));
    setPalette(pal);
    // The viewport covers the inside of the scroll area, so it needs the colour itself and must be
    // told to fill its background.
    viewport()->setPalette(pal);
    viewport()->setAutoFillBackground(true);
}

// ---- TKorbsSkinGauge

TKorbsSkinGauge::TKorbsSkinGauge(QWidget* AOwner) : TEnveloppeSkin<QProgressBar>(QStringLiteral("gauge"), 0, AOwner)
{
    resize(width(), 17);
    setTextVisible(false);
}

void TKorbsSkinGauge::SkinApplique()
{
    const TbsSkinEntree* e = EntreeSkin();
    const TBitmap* feuille = FeuilleSkin();
    if (!e || !feuille || FCopie)
        return;
    const QRect barre = e->Rect(QStringLiteral("bar"));
    if (barre.isEmpty())
        return;
    // Our own copy: the skin's picture is shared with every other gauge.
    FCopie = TBitmap(feuille->Image.copy(barre));
    // After this step FKorCouleur is the colour the copy really shows. SetKorCouleur relies on
    // that, as it recolours from the old FKorCouleur to the new one.
    const TColor dominante = TUtilitairesCouleur::CouleurDominante(FCopie->Image);
    if (dominante != FKorCouleur)
        GetSkinDataPack()->RecolorerCouleur(TCibleRecoloriage::DeImage(*FCopie), dominante, FKorCouleur, false);
}

void TKorbsSkinGauge::SetKorCouleur(TColor AValeur)
{
    if (AValeur == FKorCouleur)
        return;
    // Must come before the assignment below, because the old colour is the one to be replaced.
    // Before the copy exists the colour is only stored, and SkinApplique uses it when it makes the
    // copy.
    if (GetSkinDataPack() && FCopie)
        GetSkinDataPack()->RecolorerCouleur(TCibleRecoloriage::DeImage(*FCopie), FKorCouleur, AValeur, false);
    FKorCouleur = AValeur;
    update();
}

void TKorbsSkinGauge::paintEvent(QPaintEvent* AEvent)
{
    const TbsSkinEntree* e = EntreeSkin();
    const TBitmap* feuille = FeuilleSkin();
    if (!e || !feuille || !FCopie) {
        QProgressBar::paintEvent(AEvent);
        return;
    }
    QPainter p(this);
    DessinerMorceauSkin(&p, *feuille, e->Rect(QStringLiteral("frame")), rect(), QMargins(3, 3, 3, 3));
    const int etendue = maximum() - minimum();
    // A range of 0 to 0, Qt's busy state, shows the frame alone and never reaches the division.
    if (etendue <= 0)
        return;
    const QRect interieur = rect().adjusted(2, 2, -2, -2);
    // Multiplying first, in 64 bits, keeps precision without overflow: with an inside width of
    // 100, a range of 0 to 200 and a value of 50, w is 25. After QProgressBar::reset() the value
    // lies below the minimum, so w is not positive and no bar is drawn.
    const int w = int(qint64(interieur.width()) * (value() - minimum()) / etendue);
    if (w > 0)
        DessinerMorceauSkin(&p, *FCopie, FCopie->Image.rect(), QRect(interieur.topLeft(), QSize(w, interieur.height())),
                            QMargins(2, 2, 2, 2));
}

// ---- TKorbsSkinSlider

TKorbsSkinSlider::TKorbsSkinSlider(QWidget* AOwner)
    : TEnveloppeSkin<QSlider>(QStringLiteral("slider"), -1, Qt::Horizontal, AOwner)
{
}

void TKorbsSkinSlider::SkinApplique()
{
    const TJeuxCouleurs* jeu = JeuSkin();
    // An invalid colour marks the absence of a skin, and paintEvent then leaves the background
    // unfilled.
    FFond = jeu ? VersQColor(jeu->CouleurLight) : QColor();
}

int TKorbsSkinSlider::CentreGraduation(int AValeur) const
{
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // Only this local option is changed, so a position can be asked for any value without moving
    // the slider.
    opt.sliderPosition = AValeur;
    opt.sliderValue = AValeur;
    // The tick stands where the handle's middle does at that value.
    return style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, this).center().x();
}

void TKorbsSkinSlider::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (FFond.isValid())
        p.fillRect(rect(), FFond);
    QStyleOptionSlider opt;
    initStyleOption(&opt);
    // QSlider's initStyleOption selects no parts, so those to draw must be listed here; tick marks
    // join only if the slider has some.
    opt.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderHandle;
    if (tickPosition() != NoTicks)
        opt.subControls |= QStyle::SC_SliderTickmarks;
    if (!isEnabled()) {
        // Disabled: the filled groove and the marks in the grey of disabled
        // captions, never in the selection's colour.
        const QColor gris = VersQColor(JeuCouleursSouris().CouleurMoyen1);
        // These changes touch the option's own copy of the palette, so the widget's colours return
        // by themselves once it is enabled again.
        opt.palette.setColor(QPalette::Disabled, QPalette::Highlight, gris);
        opt.palette.setColor(QPalette::Disabled, QPalette::WindowText, gris);
        opt.palette.setColor(QPalette::Disabled, QPalette::Text, gris);
    }
    style()->drawComplexControl(QStyle::CC_Slider, &opt, &p, this);
}

} // namespace sorv
