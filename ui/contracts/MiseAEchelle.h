#pragma once
// Scaling a form's controls by M / D (a form shrunk to fit its screen):
// positions, sizes and own fonts of the controls inside; a control that
// answers IMiseAEchelle also scales its own content (a list its column
// widths and row heights) and lays out its parts itself.

#include "ui/contracts/InterfaceControle.h"

#include <QWidget>

namespace sorv {

struct IMiseAEchelle : virtual IInterface {
    SORV_IID(IInterface, "{4D8E2B17-5C3A-4F90-9E61-A7B3C0D21F58}")
    virtual void ChangeScale(int M, int D) = 0;
};

// A * M / D rounded to the nearest (halves away from zero); A when D is 0.
int EchelleEntier(int A, int M, int D);

// Scales the children of AControle (not AControle itself, nor windows
// inside it, nor those listed in AExclus).
void MettreAEchelle(QWidget* AControle, int M, int D, const QList<QWidget*>& AExclus = {});

} // namespace sorv
