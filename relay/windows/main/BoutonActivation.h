#pragma once
// The start/stop button of the main window's state band, a skinned button.
// Kept apart: the skinned buttons' notify type and the application frame's
// event type share a name and cannot meet in one source.

#include <QString>

#include <functional>

class QWidget;

namespace sorv {

QWidget* CreerBoutonActivation(QWidget* AParent, std::function<void()> AClic);
void DefinirBoutonActivation(QWidget* ABouton, const QString& ALegende, bool AActif);
QString LegendeBoutonActivation(const QWidget* ABouton);

} // namespace sorv
