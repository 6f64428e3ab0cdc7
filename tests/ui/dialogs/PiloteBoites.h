#pragma once
// Drives boxes shown modally: waits (on a timer, while the box's own loop
// runs) for a visible box that is not yet handled, then acts on it.

#include "ui/dialogs/BoiteDeDialogue.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

namespace sorv::test {

inline TKorCustomBoiteDeDialogue* BoiteVisible(const QList<QPointer<QWidget>>& ADejaVues = {})
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = dynamic_cast<TKorCustomBoiteDeDialogue*>(w); d && d->isVisible() && !ADejaVues.contains(w))
            return d;
    return nullptr;
}

// Acts on the next new visible box; gives up (closing every box) after
// two seconds so that a failing test cannot hang.
inline void QuandBoite(std::function<void(TKorCustomBoiteDeDialogue*)> AAction,
                       QList<QPointer<QWidget>> ADejaVues = {})
{
    auto* t = new QTimer(qApp);
    auto debut = std::make_shared<int>(0);
    QObject::connect(t, &QTimer::timeout, t, [t, AAction, ADejaVues, debut] {
        if (TKorCustomBoiteDeDialogue* d = BoiteVisible(ADejaVues)) {
            t->deleteLater();
            t->stop();
            AAction(d);
        } else if (++*debut > 200) {
            t->stop();
            t->deleteLater();
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = dynamic_cast<QDialog*>(w); b && b->isVisible())
                    b->done(0);
        }
    });
    t->start(10);
}

} // namespace sorv::test
