#pragma once
// The arithmetic of dialog boxes and message boxes, without widgets: button
// sets, captions and modal results, the Escape answer, the button row, the
// width fitted to a text and the vertical stacking of a message frame.

#include <QList>
#include <QString>

#include <cstdint>

namespace sorv {

enum TKorBDBouton : uint8_t {
    KorBAucun = 0,
    KorBYes,
    KorBYesToAll,
    KorBNo,
    KorBNoToAll,
    KorBCancel,
    KorBOK,
    KorBRetry,
    KorBFermer,
    KorBCreer,
    KorBInterrompre,
    KorBExporter
};
constexpr int NombreBoutonsDialogue = 12;

struct TKorBDBoutons {
    uint16_t Bits = 0;
    constexpr TKorBDBoutons() = default;
    constexpr TKorBDBoutons(std::initializer_list<TKorBDBouton> ABoutons)
    {
        for (TKorBDBouton b : ABoutons)
            Bits |= uint16_t(1u << b);
    }
    constexpr bool Contient(TKorBDBouton b) const { return Bits & (1u << b); }
    constexpr void Inclure(TKorBDBouton b) { Bits |= uint16_t(1u << b); }
    constexpr void Exclure(TKorBDBouton b) { Bits &= uint16_t(~(1u << b)); }
    constexpr bool Vide() const { return Bits == 0; }
    constexpr bool operator==(const TKorBDBoutons&) const = default;
};

// 6 Yes, 14 Yes to all, 7 No, 13 No to all, 2 Cancel, 1 OK / Close / Export,
// 4 Retry, 0 for the rest.
int32_t ModalResultBouton(TKorBDBouton ABouton);
QString CaptionBouton(TKorBDBouton ABouton);
// Cancel, else No to all, else No, else Close (even when not in the set).
TKorBDBouton BoutonEchap(TKorBDBoutons ABoutons);
// The button set of a simple-message request's button byte.
TKorBDBoutons BoutonsDepuisOctet(uint8_t ABoutons);
// The button a message box focuses first (KorBAucun: the row).
TKorBDBouton BoutonFocusInitial(TKorBDBoutons ABoutons, bool AToujoursFermer);

// The button row: given the width of each member (0 for the rest), the
// row's width and each member's left, packed to the right in enumeration
// order, skinned buttons EcartBoutonsSkin apart.
// The gap between two skinned buttons of a row, as the other windows'
// button rows (the lock dialog's) show it.
constexpr int EcartBoutonsSkin = 14;
struct TRangeeBoutons {
    int Largeur = 0;
    int Gauches[NombreBoutonsDialogue] = {};
};
TRangeeBoutons DisposerRangeeBoutons(TKorBDBoutons ABoutons, const int (&ALargeurs)[NombreBoutonsDialogue],
                                     bool ASkin);

// CR LF, CR and LF each break a line.
QStringList DecouperLignes(const QString& ATexte);
// The largest of 300 and each width + 30.
int LargeurAjusteeMessage(const QList<int>& ALargeursLignes, int ALargeurTitre);

// Stacking of a message frame: the four texts (heading, message, heading of
// the question, question; height < 0 when hidden), the choices panel and
// the bottom check box.
struct TDispositionMessage {
    int Hauts[4] = {-1, -1, -1, -1};
    int HautChoix = -1;
    int HautCaseBas = -1;
    int Contenu = 0; // the content's height
    int Hauteur = 0; // the frame's height, bounded
    bool Defilement = false;
};
TDispositionMessage DisposerMessage(const int (&AHauteursTextes)[4], int AHauteurChoix, int AHauteurCaseBas,
                                    int AHauteurMin, int AHauteurMax);

} // namespace sorv
