#pragma once
// The rules of the wrapped input controls, without widgets: the edit menu's
// enabled items, the combo box's list width, the numeric edit's range check
// and decimal key, the disabled scroll bar's margins, the panel editor's
// rectangle, and the 9-part stretching of skin pictures.

#include "ui/skin/SkinPack.h"

#include <QLocale>
#include <QPainter>
#include <QRect>
#include <QString>

#include <array>

namespace sorv {

// The captions of the edit menu, in order ("-" separators included).
extern const QString KorbsUtils_RS_Annuler;
extern const QString KorbsUtils_RS_Couper;
extern const QString KorbsUtils_RS_Copier;
extern const QString KorbsUtils_RS_Coller;
extern const QString KorbsUtils_RS_Supprimer;
extern const QString KorbsUtils_RS_SelectionnerTout;

struct TEtatEdition {
    bool PeutAnnuler = false;
    bool LectureSeule = false;
    bool PressePapierTexte = false;
    int DebutSelection = 0;
    int LongueurSelection = 0;
    int LongueurTexte = 0;
};

struct TItemMenuEdition {
    QString Libelle; // "-" for a separator
    bool Actif = true;
};

// The eight items of an edit's context menu for that state.
std::array<TItemMenuEdition, 8> ItemsMenuEdition(const TEtatEdition& AEtat);

// The combo box's drop-down width: 0 keeps the combo's own width.
int LargeurListeCombo(int ALargeurTexteMax, int ALargeurCombo, bool ABarreVerticale, int ANombreItems,
                      int ADropDownCount, int ALargeurBarre);

enum class TTypeValeurNumerique : uint8_t { vtInteger, vtFloat };

// The number typed (ATexte read in ALocale), else AValeur; whether it lies
// outside [AMin, AMax].
bool NumeriqueHorsBornes(const QString& ATexte, double AValeur, TTypeValeurNumerique AType, double AMin, double AMax,
                         const QLocale& ALocale);
// The character a typed one becomes: "." turns into the locale's decimal
// separator.
QChar ToucheDecimale(QChar ATouche, const QLocale& ALocale);

// The disabled scroll bar's stretch margins (left, top, right, bottom) for
// resize mode 2 (horizontal) or 3 (vertical); other modes: none (false).
// APoints: left-top, right-top, left-bottom, right-bottom.
bool MargesBarreDesactivee(int AModeRetaillage, const QRect& ARectNormal, const std::array<QPoint, 4>& APoints,
                           QMargins& AMarges);

// Where an editor is laid over a panel: 2 pixels off the sides, 1 off the
// top and bottom.
QRect RectEditeurPanel(const QRect& AClient);

// Draws the part ASource of AFeuille over ACible, corners kept, edges and
// middle stretched, the key colour left out.
void DessinerMorceauSkin(QPainter* ACanvas, const TBitmap& AFeuille, const QRect& ASource, const QRect& ACible,
                         const QMargins& AMarges);

} // namespace sorv
