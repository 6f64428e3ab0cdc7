#pragma once
// The frame that shows a help sheet's rich text (HTML): read-only in view
// mode, editable in design mode; links open outside only when they are web
// links.

#include "ui/panels/Frame.h"

#include <QTextBrowser>
#include <QUrl>

#include <functional>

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

class TKorSkinCadreEditeur : public TKorCustomFrame {
public:
    explicit TKorSkinCadreEditeur(QWidget* AParent = nullptr);

    QTextBrowser* Editeur() const { return FEditeur; }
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

    QTextBrowser* FEditeur;
    TKorModeEditeur FMode = TKorModeEditeur::KorMVisualisation;
    TKorTypeEditeur FTypeEditeur = TKorTypeEditeur::KorAucun;
    QString FFichierRTF;
};

} // namespace sorv
