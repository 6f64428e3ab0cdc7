#pragma once
// Text export of a list. The list holds no cell data, so its host draws
// every cell onto a canvas that records the texts and the last picture
// instead of pixels; each row becomes one delimited line.

#include "ui/lists/SorvListe.h"

#include <QImage>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QStringList>

#include <functional>
#include <memory>

namespace sorv {

// Picture in, text out (by reference).
using TConvertisseurImageTexte = std::function<void(const QImage&, QString&)>;
// The skinned list's hint provider: sender, column display rank (from 1),
// data-row number (from 1), column name and extra width by reference.
using TSurAccederHint = std::function<QString(QObject*, int, int, QString&, int&)>;

// A paint device that keeps what is written into the current cell: texts
// joined by single spaces and the last picture. Fills, lines and state
// changes do nothing.
class TCanvasExportCSV : public QPaintDevice {
public:
    TCanvasExportCSV();
    ~TCanvasExportCSV() override;

    void ViderInfos();
    void AjouterTexte(const QString& ATexte);
    const QString& GetTexte() const { return FTextes; }
    // The last picture drawn into the cell; null when none.
    const QImage& Graphic() const { return FGraphic; }
    bool AvecGraphic() const { return FAvecGraphic; }
    void SetGraphic(const QImage& AImage);

    QPaintEngine* paintEngine() const override;

protected:
    int metric(PaintDeviceMetric AMetrique) const override;

private:
    QString FTextes;
    QImage FGraphic;
    bool FAvecGraphic = false;
    std::unique_ptr<QPaintEngine> FMoteur;
};

// One delimited line: a field holding a character from code 1 to 32, the
// double quote or the delimiter is quoted (inner quotes doubled); a single
// empty field gives two double quotes.
QString TexteDelimite(const QStringList& AChamps, QChar ADelimiteur);

// Draws every row of the list onto a capture canvas and returns one line per
// row (the creation row skipped). AColonnes receives the grid column count;
// ANomsImages, when given, collects the names of picture columns the
// provider gave no text for. The list's canvas and first cell are restored
// on every path; an exception of a host's drawing leaves ALignes untouched.
void ExtraireLignesListe(TSorvCustomAbstractList* AListe, QChar ADelimiteur, QObject* ASender,
                         const TConvertisseurImageTexte& AConvertisseur, const TSurAccederHint& AFournisseur,
                         int& AColonnes, QStringList* ANomsImages, QStringList& ALignes);

// The lines joined, each ended by CR LF.
QString TexteExportListe(const QStringList& ALignes);

} // namespace sorv

namespace sorv {

// The copy button's action: the list as tab-separated lines on the
// clipboard (plain text); the sender and provider as for the extraction.
// Nothing is copied when a host's drawing throws.
void CopierListeDansPressePapiers(TSorvCustomAbstractList* AListe, QObject* ASender,
                                  const TSurAccederHint& AFournisseur);

} // namespace sorv
