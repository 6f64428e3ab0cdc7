#pragma once
// The same pictures on every machine: 96 dpi, scale factor 1, Liberation
// fonts in place of Arial. PreparerRenduDeterministe goes before the
// QApplication is created, AppliquerPoliceParDefaut after.

namespace sorv {

void PreparerRenduDeterministe();
void AppliquerPoliceParDefaut();

} // namespace sorv
