/*
 * Turns a sheet's name into a resource path, reads the text found there, and passes it to the
 * presenter or takes the title from it. Exceptions while reading or presenting end as false or 0.
 * The link test at the end stands apart and judges only a URL's form.
 */
#include "ui/help/MonsieurFiche.h"

#include "app/files/FichierTexte.h"
#include "ui/help/TitreFiche.h"
#include "ui/help/TraductionEditeur.h"

#include <QRegularExpression>

namespace sorv {

SORV_DEFINIR_CLASSE(TMonsieurFiche, TObjetInterfacable, nullptr, nullptr)

TMonsieurFiche::TMonsieurFiche() : TObjetInterfacable(true), Presentateur(PresenterFiche) {}

QString CheminFiche(const QString& ANom)
{
    // A slash or a dot fails the pattern, so "a/b" gives an empty path and LireFiche stops before
    // opening a resource.
    static const QRegularExpression Identifiant(QStringLiteral("^[A-Za-z0-9_]+$"));
    if (!Identifiant.match(ANom).hasMatch())
        return {};
    return QStringLiteral(":/fiches/") + ANom + QStringLiteral(".dfm");
}

bool LireFiche(const QString& ANom, QString& ATexte)
{
    ATexte.clear();
    const QString chemin = CheminFiche(ANom);
    if (chemin.isEmpty())
        return false;
    try {
        TRessourceTexte ressource(chemin);
        ressource.LireContenu(ATexte);
        return true;
    } catch (...) {
        // Drops what was read before the failure.
        ATexte.clear();
        return false;
    }
}

int32_t TMonsieurFiche::AfficherFiche(const QString& ANom)
{
    QString texte;
    if (ANom.isEmpty() || !LireFiche(ANom, texte) || !Presentateur)
        return 0;
    try {
        return Presentateur(ANom, texte);
    } catch (...) {
        return 0;
    }
}

void TMonsieurFiche::TitreFiche(const QString& ANom, QString& ATitre)
{
    QString texte;
    ATitre = LireFiche(ANom, texte) ? ExtraireTitreFiche(texte) : QString();
}

} // namespace sorv

#include <QUrl>

namespace sorv {

bool LienFicheOuvrable(const QString& ACible)
{
    // A host is required too: "http:page" has the right scheme but is refused.
    const QUrl url(ACible.trimmed(), QUrl::StrictMode);
    const QString schema = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() && (schema == QLatin1String("http") || schema == QLatin1String("https"));
}

} // namespace sorv
