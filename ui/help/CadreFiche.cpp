#include "ui/help/CadreFiche.h"

#include "ui/dialogs/BoiteDeDialogue.h"
#include "ui/help/MonsieurFiche.h"
#include "ui/help/TitreFiche.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace sorv {

namespace {
// Pictures and sheets are drawn for 96 dots a inch (DESIGN section 7).
constexpr int PointsParPouce = 96;
} // namespace

int TwipsVersPixels(int ATwips)
{
    return int((int64_t(ATwips) * PointsParPouce + 720) / 1440);
}

int PixelsVersTwips(int APixels)
{
    return int(int64_t(APixels) * 1440 / PointsParPouce);
}

TKorSkinCadreEditeur::TKorSkinCadreEditeur(QWidget* AParent)
    : TKorCustomFrame(AParent, [](TKorCustomFrame* f) { f->resize(422, 288); }), FEditeur(new QTextBrowser(this))
{
    DossierFichiersRTF = qEnvironmentVariable("SORV_FICHIERS_RTF");
    FEditeur->setObjectName(QStringLiteral("Editeur"));
    FEditeur->setFrameShape(QFrame::NoFrame);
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
    FEditeur->setGeometry(rect());
}

bool TKorSkinCadreEditeur::ChargerFiche(const QString& ATexteFiche)
{
    const QString riche = ExtraireChaineFiche(ATexteFiche, QStringLiteral("TexteRiche"));
    SetTexteRiche(riche);
    return !riche.isEmpty();
}

void TKorSkinCadreEditeur::SetFichierRTF(const QString& ANom)
{
    static const QRegularExpression Identifiant(QStringLiteral("^[A-Za-z0-9_]+$"));
    FFichierRTF.clear();
    if (!DossierFichiersRTF.isEmpty() && Identifiant.match(ANom).hasMatch()) {
        QFile f(QDir(DossierFichiersRTF).filePath(ANom + QStringLiteral(".html")));
        // Drafts are small pages; anything larger is not one.
        if (f.size() <= 4 * 1024 * 1024 && f.open(QIODevice::ReadOnly)) {
            SetTexteRiche(QString::fromUtf8(f.readAll()));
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
