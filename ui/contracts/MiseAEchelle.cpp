/*
 * Scales the controls inside a widget by the ratio M / D, going down the tree until a control
 * takes charge of its own content through IMiseAEchelle.
 */
#include "ui/contracts/MiseAEchelle.h"

namespace sorv {

int EchelleEntier(int A, int M, int D)
{
    if (D == 0)
        return A;
    const int64_t p = int64_t(A) * M;
    const int64_t q = D < 0 ? -int64_t(D) : int64_t(D);
    // The sign of D moves to the numerator, and halves are rounded on the magnitude: 5 * 1 / 2
    // gives (5 + 1) / 2 = 3, and -5 gives -3.
    const int64_t n = D < 0 ? -p : p;
    return int(n >= 0 ? (n + q / 2) / q : -((-n + q / 2) / q));
}

void MettreAEchelle(QWidget* AControle, int M, int D, const QList<QWidget*>& AExclus)
{
    if (!AControle || M == D || D == 0)
        return;
    for (QObject* o : AControle->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || AExclus.contains(w))
            continue;
        if (w->testAttribute(Qt::WA_SetFont)) {
            QFont f = w->font();
            if (f.pixelSize() > 0)
                f.setPixelSize(std::max(1, EchelleEntier(f.pixelSize(), M, D)));
            else if (f.pointSizeF() > 0)
                f.setPointSizeF(f.pointSizeF() * M / D);
            w->setFont(f);
        }
        const QRect g = w->geometry();
        // Edges are scaled, not sizes, so touching controls still touch: at 1 / 2, left 3 and
        // width 5 give edges 2 and 4, where scaling the width alone would end at 5.
        const int gauche = EchelleEntier(g.left(), M, D), haut = EchelleEntier(g.top(), M, D);
        w->setGeometry(gauche, haut, EchelleEntier(g.left() + g.width(), M, D) - gauche,
                       EchelleEntier(g.top() + g.height(), M, D) - haut);
        if (IPtr<IMiseAEchelle> e = QueryControle<IMiseAEchelle>(w))
            e->ChangeScale(M, D);
        else
            MettreAEchelle(w, M, D);
    }
}

} // namespace sorv
