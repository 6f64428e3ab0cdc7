#pragma once
// The frame that shows a help sheet's rich text (HTML): read-only in view
// mode, editable in design mode; links open outside only when they are web
// links.

#include "ui/panels/Frame.h"

#include <QTextBrowser>
#include <QUrl>

#include <functional>

class QScrollBar;

namespace sorv {

enum class TKorModeEditeur : uint8_t { KorMVisualisation, KorMConception };
// The presentations of a sheet: a plain frame, a general dialog box, an
// information box, a confirmation box, the help mascot's box.
enum class TKorTypeEditeur : uint8_t { KorAucun, KorBoite, KorInformation, KorConfirmation, KorAide };

// The page of the rich text, in twips (1440 a inch), margins 0.
struct TTextHeader {
    int PageWidth = 0;
    int PageHeight = 0;
    friend bool operator==(const TTextHeader&, const TTextHeader&) = default;
};

int TwipsVersPixels(int ATwips);
int PixelsVersTwips(int APixels);

// The frame's own scroll bars (18 pixels), from the frame's size and the
// text's height: both shown when the frame is shorter than the text, the
// editor shrunk by them. Page and maximum as the bars count them (the
// position runs from 0 to maximum minus page).
struct TBarresEditeur {
    bool Visibles = false;
    QSize Editeur;
    int PageV = 0, MaximumV = 0;
    int PageH = 0, MaximumH = 0;
};
constexpr int EpaisseurBarreEditeur = 18;
TBarresEditeur CalculerBarresEditeur(QSize ACadre, int AHauteurTexte);

class TKorSkinCadreEditeur : public TKorCustomFrame {
public:
    explicit TKorSkinCadreEditeur(QWidget* AParent = nullptr);

    QTextBrowser* Editeur() const { return FEditeur; }
    QScrollBar* BarreVerticale() const { return FBarreV; }
    QScrollBar* BarreHorizontale() const { return FBarreH; }
    TKorModeEditeur Mode() const { return FMode; }
    void SetMode(TKorModeEditeur AMode);
    TKorTypeEditeur TypeEditeur() const { return FTypeEditeur; }
    void SetTypeEditeur(TKorTypeEditeur AType) { FTypeEditeur = AType; }

    // The page; a box around the frame takes its size, a plain frame and
    // its editor take it themselves.
    TTextHeader Header() const;
    void SetHeader(const TTextHeader& AHeader);
    QString TexteRiche() const { return FEditeur->toHtml(); }
    void SetTexteRiche(const QString& AHtml) { FEditeur->setHtml(AHtml); }

    // The sheet's text form: its rich text is shown; false when it has none.
    bool ChargerFiche(const QString& ATexteFiche);

    // Development aid: loads "<name>.html" from the folder of sheet drafts
    // (DossierFichiersRTF, by default $SORV_FICHIERS_RTF); the name is
    // cleared when there is no such file or it is not a plain identifier.
    QString FichierRTF() const { return FFichierRTF; }
    void SetFichierRTF(const QString& ANom);
    QString DossierFichiersRTF;

    // Opens a link outside the program (the desktop's browser by default).
    std::function<void(const QUrl&)> OuvrirLien;

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    void LienClique(const QUrl& AUrl);
    // Shows the bars the text needs and gives them their range.
    void DisposerBarres();

    QTextBrowser* FEditeur;
    QScrollBar* FBarreV;
    QScrollBar* FBarreH;
    // Set while the frame moves a bar itself.
    bool FBarreParCadre = false;
    TKorModeEditeur FMode = TKorModeEditeur::KorMVisualisation;
    TKorTypeEditeur FTypeEditeur = TKorTypeEditeur::KorAucun;
    QString FFichierRTF;
};

} // namespace sorv
