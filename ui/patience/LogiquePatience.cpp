/*
 * Holds the arithmetic of a progress display. Setters and steps change the value and return how
 * soon to redraw, leaving the drawing to the caller. Counting up begins at the minimum and
 * counting down at the maximum, so a change of that bound also resets the value.
 */
#include "ui/patience/LogiquePatience.h"

#include <algorithm>

namespace sorv {

TRafraichissement TEtatProgression::SetValeur(uint32_t V)
{
    if (V == Valeur)
        return TRafraichissement::Aucun;
    Valeur = V;
    return V == ValeurMax ? TRafraichissement::Immediat : TRafraichissement::Limite;
}

TRafraichissement TEtatProgression::SetValeurMin(uint32_t V)
{
    ValeurMin = V;
    if (!Decompte())
        Valeur = V;
    return TRafraichissement::Immediat;
}

TRafraichissement TEtatProgression::SetValeurMax(uint32_t V)
{
    if (V == ValeurMax)
        return TRafraichissement::Aucun;
    ValeurMax = V;
    if (Decompte())
        Valeur = V;
    return TRafraichissement::Immediat;
}

TRafraichissement TEtatProgression::Avancer(uint32_t APas)
{
    // Both directions saturate instead of wrapping: 5 less a step of 10 gives 0, which is then
    // raised to the minimum.
    if (Decompte())
        Valeur -= std::min(APas, Valeur);
    else
        Valeur = Valeur > UINT32_MAX - APas ? UINT32_MAX : Valeur + APas;
    if (Valeur < ValeurMin)
        Valeur = ValeurMin;
    if (Valeur > ValeurMax)
        Valeur = ValeurMax;
    return Valeur == ValeurMax ? TRafraichissement::Immediat : TRafraichissement::Limite;
}

bool TEtatProgression::AccepterRafraichissement(uint32_t ATick)
{
    // Stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is 32 ms.
    if (uint32_t(ATick - DernierRafraichissement) <= 250)
        return false;
    DernierRafraichissement = ATick;
    return true;
}

QString TEtatProgression::TexteProgression() const
{
    if ((Options & PatienceReste) && !Decompte())
        return QString::number(ValeurMax >= Valeur ? ValeurMax - Valeur : 0);
    return QString::number(Valeur);
}

QSize TailleClientPatience(const TMesuresPatience& M)
{
    int h = M.HauteurTexte;
    for (int x : {M.HauteurInfo, M.HauteurJaugeInfinie, M.HauteurJauge})
        if (x >= 0)
            h += x + 4;
    int r = M.HauteurPatientez;
    if (M.HauteurBouton >= 0)
        r = std::max(r, M.HauteurBouton);
    const int w = std::max({M.HauteurInfo >= 0 ? M.LargeurInfo : 0, M.LargeurTexte,
                            M.LargeurPatientez + (M.HauteurBouton >= 0 ? M.LargeurBouton + 4 : 0)});
    // The logo is a square as high as the client area, so the height is added to the width. A text
    // of 31, a gauge of 16 and a button of 25 give 25 + 51 + 4 = 80, and a text width of 316 gives
    // 316 + 80 + 4 = 400.
    const int c = r + h + 4;
    return {std::max(w + c + 4, 400), std::max(c, 80)};
}

} // namespace sorv
