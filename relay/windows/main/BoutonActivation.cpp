/*
 * Creates the state band's start/stop button and reads or changes its caption, passing it around
 * as a plain QWidget so that callers need not know the skinned class.
 */
#include "relay/windows/main/BoutonActivation.h"

#include "ui/buttons/SkinButton.h"

namespace sorv {

QWidget* CreerBoutonActivation(QWidget* AParent, std::function<void()> AClic)
{
    auto* b = new TKorbsSkinButton(AParent);
    b->setObjectName(QStringLiteral("BtnActivation"));
    b->SetCaption(QStringLiteral("Activer le relais"));
    b->setFixedSize(140, 25);
    b->OnClick = [AClic = std::move(AClic)](QObject*) { AClic(); };
    return b;
}

void DefinirBoutonActivation(QWidget* ABouton, const QString& ALegende, bool AActif)
{
    if (auto* b = dynamic_cast<TKorbsSkinButton*>(ABouton))
        b->SetCaption(ALegende);
    // Applies to any widget, skinned or not; ABouton must not be null here.
    ABouton->setEnabled(AActif);
}

QString LegendeBoutonActivation(const QWidget* ABouton)
{
    const auto* b = dynamic_cast<const TKorbsSkinButton*>(ABouton);
    return b ? b->Caption() : QString();
}

} // namespace sorv
