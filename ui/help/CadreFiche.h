#pragma once
// The frame that shows a help sheet's rich text (HTML), read-only; links
// open outside only when they are web links.

#include <QTextBrowser>
#include <QUrl>

#include <functional>

namespace sorv {

class TKorSkinCadreEditeur : public QTextBrowser {
public:
    explicit TKorSkinCadreEditeur(QWidget* AParent = nullptr);
    // The sheet's text form: its rich text is shown; false when it has none.
    bool ChargerFiche(const QString& ATexteFiche);
    // Opens a link outside the program (the desktop's browser by default).
    std::function<void(const QUrl&)> OuvrirLien;

private:
    void LienClique(const QUrl& AUrl);
};

} // namespace sorv
