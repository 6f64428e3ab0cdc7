/*
 * A warning label that shows and hides itself by polling the Caps Lock state twice a second
 * through a replaceable function. The default function asks the X11 display and answers with a
 * 16-bit word whose sign tells whether the key is held. Painting goes through Rendu, which first
 * gives the label the size its picture and text need.
 */
#include "ui/buttons/LabelVerrMaj.h"

#include "ui/skin/KorbsSkinData.h"

#include <QGuiApplication>
#include <QPainter>

// After Qt: the X11 headers define macros that clash with its names.
#include <X11/XKBlib.h>
#include <X11/keysym.h>

namespace sorv {

int16_t EtatVerrMajSysteme()
{
    // Only the xcb platform has an X11 display to ask; elsewhere the answer 0 keeps the label
    // hidden.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return 0;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    Display* d = x11 ? x11->display() : nullptr;
    if (!d)
        return 0;
    int16_t etat = 0;
    unsigned int indicateurs = 0;
    if (XkbGetIndicatorState(d, XkbUseCoreKbd, &indicateurs) == Success && (indicateurs & 1u))
        etat |= 1;
    char touches[32] = {};
    XQueryKeymap(d, touches);
    const KeyCode k = XKeysymToKeycode(d, XK_Caps_Lock);
    // The key map holds one bit per key code: code 66 is bit 2 of byte 8. A code of 0 means that
    // no key carries this symbol.
    if (k && (touches[k / 8] & (1 << (k % 8))))
        etat = int16_t(etat | int16_t(0x8000));
    return etat;
}

TKorLabelVerrMaj::TKorLabelVerrMaj(QWidget* AOwner, TEtatToucheVerrMaj AEtat) : QWidget(AOwner), FEtat(std::move(AEtat))
{
    QWidget::setFont(QFont(NomPoliceArial, 8));
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, VersQColor(0x0000FF));
    setPalette(pal);
    FImage = ChargerGraphiqueRessource(TClasseGraphique::Png, QStringLiteral("AttentionPetit"));
    FMinuterie.setInterval(500);
    connect(&FMinuterie, &QTimer::timeout, this, [this] { MettreAJourVisibilite(); });
    FMinuterie.start();
    // Sets the first state at once instead of waiting for the first tick.
    MettreAJourVisibilite();
}

void TKorLabelVerrMaj::MettreAJourVisibilite()
{
    // An empty function hides the label; calling it would throw.
    setVisible(FEtat && VerrMajActive(FEtat()));
}

QImage TKorLabelVerrMaj::Rendu()
{
    const QFontMetrics fm = fontMetrics();
    const int h = fm.height();
    const int w = fm.horizontalAdvance(KorLabelVerrMaj_RS_TexteAvertissement);
    // Must come first, as the image and the positions below are taken from the new size.
    resize(FImage.width() + w + 2, std::max(h, FImage.height()));
    QImage img(size(), QImage::Format_RGB32);
    QWidget* parent = parentWidget();
    img.fill(parent ? parent->palette().color(parent->backgroundRole()) : palette().color(QPalette::Window));
    QPainter p(&img);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const int H = height(), W = width();
    // The middle of the text line, which sits at the bottom; the picture is centred on it. With a
    // line of 16 and a picture of 12, y is 8 and the picture starts at 2.
    const int y = H - h / 2;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    TBitmap b(FImage);
    b.Transparent = true;
    if (!rtl) {
        const QRect ri(0, y - FImage.height() / 2, FImage.width() + 2, FImage.height());
        p.drawPixmap(ri.topLeft(), b.VersPixmap());
        // The rectangle includes the two-pixel gap, so the text starts just after it.
        p.drawText(QRect(ri.right() + 1, H - h, w, h), Qt::AlignLeft | Qt::AlignBottom | Qt::TextSingleLine,
                   KorLabelVerrMaj_RS_TexteAvertissement);
    } else {
        const int gauche = W - FImage.width() - 2;
        p.drawPixmap(gauche, y - FImage.height() / 2, b.VersPixmap());
        const int debut = std::max(0, gauche - w);
        p.drawText(QRect(debut, H - h, gauche - debut, h), Qt::AlignRight | Qt::AlignBottom | Qt::TextSingleLine,
                   KorLabelVerrMaj_RS_TexteAvertissement);
    }
    return img;
}

void TKorLabelVerrMaj::paintEvent(QPaintEvent*)
{
    if (width() == 0 || height() == 0)
        return;
    const QImage img = Rendu();
    QPainter p(this);
    p.drawImage(0, 0, img);
}

} // namespace sorv
