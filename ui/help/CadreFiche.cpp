#include "ui/help/CadreFiche.h"

#include "ui/help/MonsieurFiche.h"
#include "ui/help/TitreFiche.h"

#include <QDesktopServices>

namespace sorv {

TKorSkinCadreEditeur::TKorSkinCadreEditeur(QWidget* AParent) : QTextBrowser(AParent)
{
    setReadOnly(true);
    setOpenLinks(false);
    setOpenExternalLinks(false);
    resize(422, 288);
    OuvrirLien = [](const QUrl& u) { QDesktopServices::openUrl(u); };
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& u) { LienClique(u); });
}

bool TKorSkinCadreEditeur::ChargerFiche(const QString& ATexteFiche)
{
    const QString riche = ExtraireChaineFiche(ATexteFiche, QStringLiteral("TexteRiche"));
    setHtml(riche);
    return !riche.isEmpty();
}

void TKorSkinCadreEditeur::LienClique(const QUrl& AUrl)
{
    // Only web links leave the program; nothing else is run or opened.
    if (OuvrirLien && LienFicheOuvrable(AUrl.toString()))
        OuvrirLien(AUrl);
}

} // namespace sorv
