/*
 * Turns a list into delimited text by running its own cell drawing against a paint device that
 * stores texts and pictures. ExtraireLignesListe lends the list a painter on that device, draws
 * cell by cell, reads what was recorded and joins each row with TexteDelimite. TMoteurExport
 * carries the painter's calls into TCanvasExportCSV, whose record has to be emptied before each
 * cell. CopierListeDansPressePapiers runs the same extraction with tabs and puts the joined lines
 * on the clipboard.
 */
#include "ui/skinlist/ExportListe.h"

#include <QPainter>
#include <QTextItem>

namespace sorv {

namespace {

// Records text and pictures into its canvas; everything else is dropped.
class TMoteurExport : public QPaintEngine {
public:
    // With every feature declared, QPainter has nothing to emulate and hands its calls over as
    // they are.
    explicit TMoteurExport(TCanvasExportCSV* ACanvas) : QPaintEngine(AllFeatures), FCanvas(ACanvas) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    Type type() const override { return User; }

    // Texts are recorded in drawing order, whatever their position: a cell that draws its right
    // part first also exports it first.
    void drawTextItem(const QPointF&, const QTextItem& AItem) override { FCanvas->AjouterTexte(AItem.text()); }
    void drawPixmap(const QRectF&, const QPixmap& APixmap, const QRectF&) override
    {
        FCanvas->SetGraphic(APixmap.toImage());
    }
    void drawImage(const QRectF&, const QImage& AImage, const QRectF&, Qt::ImageConversionFlags) override
    {
        FCanvas->SetGraphic(AImage);
    }
    void drawTiledPixmap(const QRectF&, const QPixmap& APixmap, const QPointF&) override
    {
        FCanvas->SetGraphic(APixmap.toImage());
    }
    void drawRects(const QRect*, int) override {}
    void drawRects(const QRectF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}

private:
    // Not owned. The canvas owns this engine, so the pointer stays valid as long as the engine is
    // used.
    TCanvasExportCSV* FCanvas;
};

// Extent of the capture surface: large enough for any clip the cell
// procedures set.
constexpr int EtendueCapture = 1 << 24;
// Client extent used for the geometry, so that every cell lies inside.
constexpr int EtendueGeometrie = 1073741823;

} // namespace

TCanvasExportCSV::TCanvasExportCSV() : FMoteur(std::make_unique<TMoteurExport>(this)) {}

TCanvasExportCSV::~TCanvasExportCSV() = default;

void TCanvasExportCSV::ViderInfos()
{
    FTextes.clear();
    FGraphic = QImage();
    FAvecGraphic = false;
}

void TCanvasExportCSV::AjouterTexte(const QString& ATexte)
{
    if (!FTextes.isEmpty())
        FTextes += QLatin1Char(' ');
    FTextes += ATexte;
}

void TCanvasExportCSV::SetGraphic(const QImage& AImage)
{
    FGraphic = AImage;
    // Set even for a null image: the flag tells that a picture was drawn, not that it holds
    // pixels.
    FAvecGraphic = true;
}

QPaintEngine* TCanvasExportCSV::paintEngine() const
{
    return FMoteur.get();
}

int TCanvasExportCSV::metric(PaintDeviceMetric AMetrique) const
{
    switch (AMetrique) {
    case PdmWidth:
    case PdmHeight:
        return EtendueCapture;
    case PdmWidthMM:
    case PdmHeightMM:
        // The division comes first to stay within an int: 16777216 / 96 = 174762, times 254 =
        // 44389548, / 10 = 4438954. Multiplying first would pass the 32-bit limit.
        return EtendueCapture / 96 * 254 / 10;
    case PdmNumColors:
        return 0x7fffffff;
    case PdmDepth:
        return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return 96;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return int(devicePixelRatioFScale());
    default:
        return 0;
    }
}

QString TexteDelimite(const QStringList& AChamps, QChar ADelimiteur)
{
    // Without the quotes, a row of one empty field would be an empty line, which looks like a row
    // without fields.
    if (AChamps.size() == 1 && AChamps.first().isEmpty())
        return QStringLiteral("\"\"");
    QString resultat;
    for (qsizetype i = 0; i < AChamps.size(); ++i) {
        if (i > 0)
            resultat += ADelimiteur;
        const QString& champ = AChamps.at(i);
        bool guillemets = false;
        for (QChar c : champ) {
            const char16_t u = c.unicode();
            // Tabs and line breaks fall in this range, so a cell of several lines stays one quoted
            // field. A plain space is enough too.
            if ((u >= 1 && u <= 32) || c == QLatin1Char('"') || c == ADelimiteur) {
                guillemets = true;
                break;
            }
        }
        if (guillemets) {
            QString interieur = champ;
            // The field a"b becomes "a""b" once the outer quotes are added.
            interieur.replace(QLatin1String("\""), QLatin1String("\"\""));
            resultat += QLatin1Char('"') + interieur + QLatin1Char('"');
        } else {
            resultat += champ;
        }
    }
    return resultat;
}

void ExtraireLignesListe(TSorvCustomAbstractList* AListe, QChar ADelimiteur, QObject* ASender,
                         const TConvertisseurImageTexte& AConvertisseur, const TSurAccederHint& AFournisseur,
                         int& AColonnes, QStringList* ANomsImages, QStringList& ALignes)
{
    // Without a list, AColonnes and ALignes keep what the caller had in them.
    if (!AListe)
        return;
    QStringList lignes;
    lignes.reserve(AListe->RowCount());
    AColonnes = AListe->ColCount();

    const TListCoord hautGauche = AListe->TopLeft();
    TCanvasExportCSV canvas;
    QPainter peintre(&canvas);
    peintre.setFont(AListe->font());
    AListe->SetCanvasCapture(&peintre);
    AListe->PlacerTopLeftSansDefilement({AListe->FixedCols(), AListe->FixedRows()});
    // Restores the list at every exit from here on, exceptions included. Declared after the canvas
    // and the painter, it is destroyed before them, so the list never keeps a pointer to a dead
    // painter.
    struct TRestauration {
        TSorvCustomAbstractList* Liste;
        TListCoord HautGauche;
        ~TRestauration()
        {
            Liste->SetCanvasCapture(nullptr);
            Liste->PlacerTopLeftSansDefilement(HautGauche);
        }
    } restauration{AListe, hautGauche};

    // Both axes are copies: the changed extent, first cell and offset do not touch the list's own
    // geometry.
    TAxeGrille ac = AListe->AxeColonnes(), al = AListe->AxeLignes();
    ac.Etendue = al.Etendue = EtendueGeometrie;
    ac.Premier = AListe->FixedCols();
    al.Premier = AListe->FixedRows();
    ac.Decalage = 0;

    const int fixesG = AListe->FixedCols();
    // First of the fixed columns on the right, counted from 0: 6 columns with 1 fixed on the right
    // give 5.
    const int debutFixesD = AListe->ColCount() - AListe->RightFixedCols();
    bool donneeVue = false;
    QStringList champs;
    try {
        for (int r = 0; r < AListe->RowCount(); ++r) {
            const bool donnee = r >= AListe->FixedRows();
            if (donnee) {
                const TListCoord cellule{0, r};
                // The host's data pointer moves in step with the rows: the first data row saves it
                // and goes to the first record, each later one advances once. The step does not
                // depend on whether the row is drawn, or the rows after it would show the wrong
                // record.
                if (!donneeVue) {
                    donneeVue = true;
                    if (AListe->SurSauverPointeurs)
                        AListe->SurSauverPointeurs(AListe);
                    if (AListe->SurAccederAuPremier)
                        AListe->SurAccederAuPremier(AListe, cellule);
                } else if (AListe->SurAvancer) {
                    AListe->SurAvancer(AListe, cellule);
                }
            }
            int y = 0, h = 0;
            const bool ligneVue = al.Position(r, y, h);
            for (int c = 0; c < AListe->ColCount(); ++c) {
                canvas.ViderInfos();
                int x = 0, w = 0;
                // A cell without a position is not drawn but still adds an empty field, which
                // keeps the columns aligned.
                if (ligneVue && ac.Position(c, x, w)) {
                    QRect rect(x, y, w, h);
                    TListSorvDrawState etat;
                    etat.gdFixed = !donnee || c < fixesG || c >= debutFixesD;
                    etat.gdSelected = donnee && !AListe->ASorvOption(TSorvOption::SansSelection) &&
                                      AListe->EstLigneSelectionnee(uint32_t(AListe->LigneDonnee(r)));
                    // Set again for each cell, as a cell procedure may leave another font in the
                    // shared painter.
                    peintre.setFont(AListe->font());
                    AListe->DessinerCelluleHorsPeinture(c, r, rect, etat);
                }
                QString texte = canvas.GetTexte();
                // A data cell with a picture and no text is resolved in steps: the provider first,
                // then the converter if the text is still empty. When both give nothing, the
                // column name is noted, once per name.
                if (texte.isEmpty() && canvas.AvecGraphic() && donnee) {
                    QString nom;
                    int largeur = 0;
                    if (AFournisseur)
                        texte = AFournisseur(ASender, c + 1, AListe->LigneDonnee(r), nom, largeur);
                    if (texte.isEmpty() && AConvertisseur)
                        AConvertisseur(canvas.Graphic(), texte);
                    if (texte.isEmpty() && ANomsImages && !ANomsImages->contains(nom))
                        ANomsImages->append(nom);
                }
                champs << texte;
            }
            if (!AListe->EstLigneCreation(r))
                lignes << TexteDelimite(champs, ADelimiteur);
            champs.clear();
        }
    } catch (...) {
        // The pointers are restored only if a data row was reached, since they were not saved
        // before that.
        if (donneeVue && AListe->SurRestaurerPointeurs)
            AListe->SurRestaurerPointeurs(AListe);
        throw;
    }
    if (donneeVue && AListe->SurRestaurerPointeurs)
        AListe->SurRestaurerPointeurs(AListe);
    // Assigned last, so an exception cannot leave the caller with half a list. AColonnes is
    // already set by then.
    ALignes = lignes;
}

QString TexteExportListe(const QStringList& ALignes)
{
    QString texte;
    for (const QString& l : ALignes)
        texte += l + QStringLiteral("\r\n");
    return texte;
}

} // namespace sorv

#include <QClipboard>
#include <QGuiApplication>

namespace sorv {

void CopierListeDansPressePapiers(TSorvCustomAbstractList* AListe, QObject* ASender,
                                  const TSurAccederHint& AFournisseur)
{
    QStringList lignes;
    int colonnes = 0;
    // No converter and no name list are passed, so a picture the provider has no text for becomes
    // an empty field.
    ExtraireLignesListe(AListe, QLatin1Char('\t'), ASender, {}, AFournisseur, colonnes, nullptr, lignes);
    if (QClipboard* pp = QGuiApplication::clipboard())
        pp->setText(TexteExportListe(lignes));
}

} // namespace sorv
