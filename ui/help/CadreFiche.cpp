/*
 * Shows a sheet's rich text in a QTextBrowser whose own scroll bars are replaced by skinned ones.
 * CalculerBarresEditeur works out the layout from the frame's size and the text's height, and
 * DisposerBarres applies it after each resize and each change of the document's size. The skinned
 * bars and the hidden ones follow each other, with FBarreParCadre stopping the echo. Clicked links
 * come back to the frame, which decides whether to pass them to OuvrirLien.
 */
#include "ui/help/CadreFiche.h"

#include "ui/dialogs/BoiteDeDialogue.h"
#include "ui/help/MonsieurFiche.h"
#include "ui/help/TitreFiche.h"
#include "ui/inputs/ListesEtBarresSkin.h"

#include <QAbstractTextDocumentLayout>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScrollBar>

#include <cmath>

namespace sorv {

namespace {
// Pictures and sheets are drawn for 96 dots a inch (DESIGN section 7).
constexpr int PointsParPouce = 96;
} // namespace

int TwipsVersPixels(int ATwips)
{
    // Adding 720, half of 1440, rounds to the nearest pixel for sizes from 0 up: 7 twips give 0, 8
    // give 1 and 1440 give 96. The product is taken in 64 bits so that it cannot overflow.
    return int((int64_t(ATwips) * PointsParPouce + 720) / 1440);
}

int PixelsVersTwips(int APixels)
{
    // A pixel is exactly 15 twips, so nothing is lost: 422 pixels give 6330 twips, and
    // TwipsVersPixels turns them back into 422.
    return int(int64_t(APixels) * 1440 / PointsParPouce);
}

// For a 422 x 288 frame and a text 600 high, the bars show and the editor becomes 404 x 270. PageV
// is 270 * 288 / 600 = 129 and MaximumV is 600 + 129 - 270 = 459, so the position runs from 0 to
// 330, which is the text's height less the editor's.
TBarresEditeur CalculerBarresEditeur(QSize ACadre, int AHauteurTexte)
{
    TBarresEditeur b;
    b.Visibles = AHauteurTexte > 0 && ACadre.height() < AHauteurTexte;
    const int e = b.Visibles ? EpaisseurBarreEditeur : 0;
    b.Editeur = QSize(std::max(0, ACadre.width() - e), std::max(0, ACadre.height() - e));
    // Leaving here also guards the division below: bars are visible only when AHauteurTexte is
    // above 0.
    if (!b.Visibles)
        return b;
    const int hauteurBarre = b.Editeur.height();
    b.PageV = int(int64_t(hauteurBarre) * ACadre.height() / AHauteurTexte);
    b.MaximumV = AHauteurTexte + b.PageV - b.Editeur.height();
    const int largeurBarre = b.Editeur.width();
    b.MaximumH = ACadre.width();
    b.PageH = b.Editeur.width() > 0 ? int(int64_t(largeurBarre) * ACadre.width() / b.Editeur.width()) : 0;
    return b;
}

TKorSkinCadreEditeur::TKorSkinCadreEditeur(QWidget* AParent)
    : TKorCustomFrame(AParent, [](TKorCustomFrame* f) { f->resize(422, 288); }), FEditeur(new QTextBrowser(this)),
      FBarreV(new TKorbsSkinScrollBar(Qt::Vertical, this)), FBarreH(new TKorbsSkinScrollBar(Qt::Horizontal, this))
{
    // The skinned bars stand for the editor's own.
    FEditeur->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FEditeur->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FBarreV->hide();
    FBarreH->hide();
    // Links a skinned bar and the editor's hidden one in both directions. While the editor moves
    // the bar, the flag keeps the bar from writing its value, perhaps clamped to its own range,
    // back into the editor.
    const auto suivre = [this](QScrollBar* ABarre, QScrollBar* AEditeur) {
        connect(ABarre, &QScrollBar::valueChanged, this, [this, AEditeur](int v) {
            if (!FBarreParCadre)
                AEditeur->setValue(v);
        });
        connect(AEditeur, &QScrollBar::valueChanged, this, [this, ABarre](int v) {
            FBarreParCadre = true;
            ABarre->setValue(v);
            FBarreParCadre = false;
        });
    };
    suivre(FBarreV, FEditeur->verticalScrollBar());
    suivre(FBarreH, FEditeur->horizontalScrollBar());
    // The connection is to the present document's layout. Loading HTML keeps that document, but
    // giving the editor another one would leave the bars without updates from it.
    connect(FEditeur->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { DisposerBarres(); });
    DossierFichiersRTF = qEnvironmentVariable("SORV_FICHIERS_RTF");
    FEditeur->setObjectName(QStringLiteral("Editeur"));
    FEditeur->setFrameShape(QFrame::NoFrame);
    // The browser no longer follows links itself but still emits anchorClicked, which LienClique
    // handles.
    FEditeur->setOpenLinks(false);
    FEditeur->setOpenExternalLinks(false);
    FEditeur->setGeometry(rect());
    SetMode(TKorModeEditeur::KorMVisualisation);
    OuvrirLien = [](const QUrl& u) { QDesktopServices::openUrl(u); };
    connect(FEditeur, &QTextBrowser::anchorClicked, this, [this](const QUrl& u) { LienClique(u); });
}

void TKorSkinCadreEditeur::SetMode(TKorModeEditeur AMode)
{
    FMode = AMode;
    FEditeur->setReadOnly(AMode == TKorModeEditeur::KorMVisualisation);
    // Set after setReadOnly, which replaces the interaction flags with its own. Design mode adds
    // mouse access to links, which the editor flags lack.
    FEditeur->setTextInteractionFlags(AMode == TKorModeEditeur::KorMVisualisation
                                          ? Qt::TextBrowserInteraction
                                          : Qt::TextEditorInteraction | Qt::LinksAccessibleByMouse);
}

TTextHeader TKorSkinCadreEditeur::Header() const
{
    return {PixelsVersTwips(width()), PixelsVersTwips(height())};
}

void TKorSkinCadreEditeur::SetHeader(const TTextHeader& AHeader)
{
    const QSize taille(TwipsVersPixels(AHeader.PageWidth), TwipsVersPixels(AHeader.PageHeight));
    // A sheet with a presentation but no box around it falls through and is resized like a plain
    // frame.
    if (FTypeEditeur != TKorTypeEditeur::KorAucun) {
        // In a box, the box's client area takes the page size.
        if (auto* boite = TKorCustomBoiteDeDialogue::BoiteDeDialogueParente(this)) {
            boite->SetClientWidth(taille.width());
            boite->SetClientHeight(taille.height());
            return;
        }
    }
    resize(taille);
}

void TKorSkinCadreEditeur::resizeEvent(QResizeEvent* AEvent)
{
    TKorCustomFrame::resizeEvent(AEvent);
    DisposerBarres();
}

void TKorSkinCadreEditeur::DisposerBarres()
{
    const int hauteurTexte = int(std::ceil(FEditeur->document()->size().height()));
    const TBarresEditeur b = CalculerBarresEditeur(size(), hauteurTexte);
    FEditeur->setGeometry(QRect(QPoint(0, 0), b.Editeur));
    FBarreV->setVisible(b.Visibles);
    FBarreH->setVisible(b.Visibles);
    // Raised while ranges and values change, so that a bar clamped by its new range does not
    // scroll the editor.
    FBarreParCadre = true;
    if (b.Visibles) {
        FBarreV->setGeometry(b.Editeur.width(), 0, EpaisseurBarreEditeur, b.Editeur.height());
        FBarreH->setGeometry(0, b.Editeur.height(), b.Editeur.width(), EpaisseurBarreEditeur);
        // QScrollBar's maximum is the last position, not the end of the content, so the page is
        // taken off; the lower bound of 0 covers very small frames.
        FBarreV->setRange(0, std::max(0, b.MaximumV - b.PageV));
        FBarreV->setPageStep(std::max(1, b.PageV));
        FBarreH->setRange(0, std::max(0, b.MaximumH - b.PageH));
        FBarreH->setPageStep(std::max(1, b.PageH));
        // Read back from the editor after the new range is set, so the bar shows where the text
        // really stands.
        FBarreV->setValue(FEditeur->verticalScrollBar()->value());
        FBarreH->setValue(FEditeur->horizontalScrollBar()->value());
    } else {
        // The whole text fits, so it goes back to the top; an earlier scroll would otherwise hide
        // its first lines with no bar to reach them.
        FEditeur->verticalScrollBar()->setValue(0);
    }
    FBarreParCadre = false;
}

bool TKorSkinCadreEditeur::ChargerFiche(const QString& ATexteFiche)
{
    const QString riche = ExtraireChaineFiche(ATexteFiche, QStringLiteral("TexteRiche"));
    // Done even when the sheet has no rich text: the editor is then emptied and the result is
    // false.
    SetTexteRiche(riche);
    return !riche.isEmpty();
}

void TKorSkinCadreEditeur::SetFichierRTF(const QString& ANom)
{
    // Letters, digits and underscores leave no room for a separator or a dot, so the name cannot
    // lead out of the folder.
    static const QRegularExpression Identifiant(QStringLiteral("^[A-Za-z0-9_]+$"));
    FFichierRTF.clear();
    if (!DossierFichiersRTF.isEmpty() && Identifiant.match(ANom).hasMatch()) {
        QFile f(QDir(DossierFichiersRTF).filePath(ANom + QStringLiteral(".html")));
        // Drafts are small pages; anything larger is not one.
        if (f.size() <= 4 * 1024 * 1024 && f.open(QIODevice::ReadOnly)) {
            SetTexteRiche(QString::fromUtf8(f.readAll()));
            // Set only once the file has been read. On a refusal or a failed open the name stays
            // empty and the text shown before stays in place.
            FFichierRTF = ANom;
        }
    }
    update();
}

void TKorSkinCadreEditeur::LienClique(const QUrl& AUrl)
{
    // Only web links leave the program; nothing else is run or opened.
    if (OuvrirLien && LienFicheOuvrable(AUrl.toString()))
        OuvrirLien(AUrl);
}

} // namespace sorv
