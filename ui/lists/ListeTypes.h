/*
 * Defines the small types, option bits, colours and messages that the list code passes around.
 * Options are enumerators numbered from 0, and a set of them is an integer in which Opt or Go
 * selects the bit. The messages accompany EInvalidListOperation when an index or count is refused.
 */
#pragma once
// Shared vocabulary of the list control: cells, options, draw states, the
// fixed colours it uses and its error.

#include "core/object/SysUtils.h"
#include "ui/colour/CouleursSysteme.h"

#include <cstdint>

namespace sorv {

// A grid cell: column and row indexes from 0.
struct TListCoord {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TListCoord& a, const TListCoord& b) { return a.X == b.X && a.Y == b.Y; }
    friend bool operator!=(const TListCoord& a, const TListCoord& b) { return !(a == b); }
};

// The order fixes the bit of each option, so inserting one in the middle changes the meaning of
// stored sets. Eight bits leave room for one more.
enum class TSorvOption : uint8_t {
    AvecMultiSelec,
    AvecCreation,
    AvecSuppression,
    AvecModification,
    SansSelection,
    AvecToggle,
    AvecDeplacement,
};
using TSorvOptions = uint8_t; // bit (1 << option)
// AvecSuppression is number 2, so its bit is 1 << 2, or 4.
constexpr TSorvOptions Opt(TSorvOption o) { return TSorvOptions(1u << uint8_t(o)); }

enum class TListOption : uint8_t {
    goFixedVertLine,
    goFixedHorzLine,
    goVertLine,
    goHorzLine,
    goRangeSelect,
    goRowSizing,
    goColSizing,
    goRowMoving,
    goColMoving,
    goEditing,
    goTabs,
    goThumbTracking,
};
using TListOptions = uint16_t;
// Twelve options need more than a byte, hence the 16-bit set.
constexpr TListOptions Go(TListOption o) { return TListOptions(1u << uint8_t(o)); }
// Bits 0 to 4 and bit 11 are on: 31 + 2048 = 2079. Sizing, moving, editing and tabs stay off.
constexpr TListOptions OptionsGrilleParDefaut =
    Go(TListOption::goFixedVertLine) | Go(TListOption::goFixedHorzLine) | Go(TListOption::goVertLine) |
    Go(TListOption::goHorzLine) | Go(TListOption::goRangeSelect) | Go(TListOption::goThumbTracking);

enum class TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };
enum class TBorderStyle : uint8_t { bsNone, bsSingle };

// gdSelected, gdFixed.
struct TListSorvDrawState {
    bool gdSelected = false;
    bool gdFixed = false;
};

// The plain colours the list names (system colours: ui/colour/CouleursSysteme.h).
constexpr TColor clNoir = 0x000000;
// Colours hold blue in the high byte, then green, then red: red is 0x0000FF and navy 0x800000.
constexpr TColor clBlanc = 0xFFFFFF;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clGris = 0x808080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clRouge = 0x0000FF;
constexpr TColor clVert = 0x008000;
constexpr TColor clJaune = 0x00FFFF;
constexpr TColor clInfoJaune = 0xE1FFFF;
constexpr TColor clCreation = 0xFFFF80;

SORV_DECLARER_EXCEPTION_SIMPLE(EInvalidListOperation, Exception)

inline const QString SIndiceGrilleHorsLimites = QStringLiteral("Indice de grille hors limites");
// Inline gives the program one shared string object, although several sources include this header.
inline const QString SColonnesFixes =
    QStringLiteral("Le nombre de colonnes fixes doit être inférieur au nombre de colonnes");
inline const QString SLignesFixes = QStringLiteral("Le nombre de lignes fixes doit être inférieur au nombre de lignes");
inline const QString STropSupprimees = QStringLiteral("Trop de lignes ou colonnes supprimées");
inline const QString SIndexGrilleHorsLimites = QStringLiteral("Index de grille hors limites");
inline const QString SGrilleTropGrande = QStringLiteral("Grille trop grande pour l'opération");

} // namespace sorv
