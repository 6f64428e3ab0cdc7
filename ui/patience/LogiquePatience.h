#pragma once
// The state of a progress window without widgets: option bits, bounded
// steps, counting down, the 250 ms refresh throttle, the progress text and
// the window's size.

#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>

namespace sorv {

constexpr uint8_t PatienceInterruptible = 0x01;
constexpr uint8_t PatienceInfinie = 0x02;
constexpr uint8_t PatienceDecompte = 0x04;
constexpr uint8_t PatienceTexteInfo = 0x08;
constexpr uint8_t PatiencePourcentage = 0x10;
constexpr uint8_t PatienceTexteProgression = 0x20;
constexpr uint8_t PatienceReste = 0x40;

enum class TRafraichissement : uint8_t { Aucun, Immediat, Limite };

struct TEtatProgression {
    uint8_t Options = 0;
    uint32_t ValeurMin = 0;
    uint32_t ValeurMax = 100;
    uint32_t Valeur = 0;
    uint32_t DernierRafraichissement = 0;

    bool Decompte() const { return Options & PatienceDecompte; }
    TRafraichissement SetValeur(uint32_t V);
    TRafraichissement SetValeurMin(uint32_t V);
    TRafraichissement SetValeurMax(uint32_t V);
    TRafraichissement Avancer(uint32_t APas);
    // A throttled refresh happens when more than 250 ms passed since the
    // last one (unsigned tick difference); it records the tick.
    bool AccepterRafraichissement(uint32_t ATick);
    // The position, or what remains when asked (not when counting down).
    QString TexteProgression() const;
};

struct TMesuresPatience {
    int HauteurTexte = 0;
    int LargeurTexte = 0;
    int HauteurInfo = -1; // < 0: hidden
    int LargeurInfo = 0;
    int HauteurJaugeInfinie = -1;
    int HauteurJauge = -1;
    int HauteurPatientez = 0;
    int LargeurPatientez = 0;
    int HauteurBouton = -1; // < 0: hidden
    int LargeurBouton = 0;
};
// The client size: at least 400 x 80, with room for the square logo.
QSize TailleClientPatience(const TMesuresPatience& M);

} // namespace sorv
