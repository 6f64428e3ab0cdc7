#pragma once
// The graphical layer of the application object: a product's application
// class derives from it. In window mode it puts the skinned message handler
// on the simple-message stack and registers the skinned wait-window factory
// and the automatic update's dialog (a service has no display: the core
// keeps its silent defaults); at launch it checks that the shared data
// folder can be written and offers the Windows-configuration run; texts are
// shown in the trace window.

#include "app/layers/ApplicationCommuneKorvane.h"

#include <functional>

class QWidget;

namespace sorv {

// Replaces the Windows-configuration run this layer calls (owner window, the
// fix asked), for tests; none set: the configuration tool runs.
using TExecuterConfigAdminWindows =
    std::function<void(QWidget* AProprietaire, const TypeDemandeDroitsDossier& ADemande)>;
void DefinirExecuterConfigAdminWindows(TExecuterConfigAdminWindows AExecuter);

class TApplicationCommuneGraphique : public TApplicationCommuneKorvane {
    SORV_CLASSE(TApplicationCommuneGraphique, TApplicationCommuneKorvane)

    TApplicationCommuneGraphique() = default;

    void AfficherTexte(const QString& ATitre, const QString& ATexte) override;
    void Initialiser() override;
    void LancerApplication() override;
    void Finaliser() override;

protected:
    void CorrigerDroitsDossier(const TypeDemandeDroitsDossier& ADemande) override;

private:
    bool FServicesFenetres = false;
};

} // namespace sorv
