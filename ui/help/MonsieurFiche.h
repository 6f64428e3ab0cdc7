#pragma once
// The help-sheet service: a sheet by name from the program's resources
// (":/fiches/<name>.dfm", text form). Titles are read without loading the
// sheet; showing needs the presentation hook (the dialog boxes) and answers
// 0 for an empty or unknown name, or without a presenter.

#include "core/object/ObjetInterfacable.h"
#include "ui/panels/MonsieurFicheIntf.h"

#include <functional>

namespace sorv {

// Resource path of a sheet; empty for a name that is not a plain
// identifier (letters, digits, underscore).
QString CheminFiche(const QString& ANom);
// The sheet's text form; false when there is none or it cannot be read.
bool LireFiche(const QString& ANom, QString& ATexte);

class TMonsieurFiche : public TObjetInterfacable, public virtual IMonsieurFiche {
    SORV_CLASSE(TMonsieurFiche, TObjetInterfacable)
    SORV_INTERFACES(IMonsieurFiche)

    // Sheets are shown by PresenterFiche (TraductionEditeur.h) unless the
    // presenter is replaced.
    TMonsieurFiche();

    int32_t AfficherFiche(const QString& ANom) override;
    void TitreFiche(const QString& ANom, QString& ATitre) override;

    // Shows a sheet's text form modally and answers the closing button's
    // result.
    std::function<int32_t(const QString& ANom, const QString& ATexte)> Presentateur;
};

} // namespace sorv

namespace sorv {

// A link of a sheet opens only when its scheme is http or https.
bool LienFicheOuvrable(const QString& ACible);

} // namespace sorv
