#pragma once
// Our skin format in place of the skin pack's stored skin: a JSON manifest
// naming PNG sheets and the entries cut from them (buttons with their state
// rectangles and resize mode, scroll bars, gauges, edits, combo and list
// boxes, tabs, calendars, bullets ...). The skin is compiled in as a Qt
// resource under ":/skin/<name>/skin.json".
//
// Manifest:
//   { "format": 1,
//     "pictures": [ { "name": "BUTTON", "file": "button.png" }, ... ],
//     "entries": [ { "name": "button", "kind": "button", "picture": "BUTTON",
//                    "rects": { "normal": [x, y, w, h], ... },
//                    "client": [x, y, w, h], "resize": 0..3,
//                    "transparent": "FF00FF",
//                    "font": { "name": "...", "size": 8, "bold": false },
//                    "colours": { "normal": "000000", ... },
//                    "values": { "name": integer, ... } }, ... ] }
// Colours are Windows colour values in six hexadecimal digits (BBGGRR).

#include "core/object/SysUtils.h"
#include "ui/skin/Bitmap.h"

#include <QMap>
#include <QRect>
#include <QStringList>

#include <functional>

namespace sorv {

SORV_DECLARER_EXCEPTION_SIMPLE(ESkinInvalide, Exception)

struct TbsSkinEntree {
    QString Nom;
    QString Genre;
    int Image = -1; // position in the picture list
    QMap<QString, QRect> Rects;
    QRect Client;
    // 0 fixed size, 1 both directions, 2 horizontally only, 3 vertically only.
    int ModeRetaillage = 0;
    TColor CouleurTransparente = clFuchsia;
    QString PoliceNom;
    int PoliceTaille = 8;
    bool PoliceGras = false;
    QMap<QString, TColor> Couleurs;
    QMap<QString, int> Valeurs;

    QRect Rect(const QString& AEtat) const { return Rects.value(AEtat); }
};

class TbsSkinData {
public:
    TbsSkinData() = default;
    virtual ~TbsSkinData() = default;
    TbsSkinData(const TbsSkinData&) = delete;
    TbsSkinData& operator=(const TbsSkinData&) = delete;

    // Replaces the whole skin; on any error the skin is left as it was and
    // ESkinInvalide names the fault. AFichier reads a picture by file name.
    void Charger(const QByteArray& AManifeste, const std::function<QByteArray(const QString&)>& AFichier);
    // ":/skin/<ANom>/skin.json" and its sheets beside it.
    void ChargerRessource(const QString& ANom);

    bool Empty() const { return FEntrees.empty(); }
    TListeBitmaps& Images() { return FImages; }
    const TListeBitmaps& Images() const { return FImages; }
    const QStringList& NomsImages() const { return FNomsImages; }
    const std::vector<TbsSkinEntree>& Entrees() const { return FEntrees; }
    // The entry of that name (case ignored), or null.
    const TbsSkinEntree* Entree(const QString& ANom) const;
    // The sheet an entry is cut from, or null.
    const TBitmap* ImageEntree(const TbsSkinEntree& AEntree) const;

    bool EnableSkinEffects = true;

private:
    TListeBitmaps FImages;
    QStringList FNomsImages;
    std::vector<TbsSkinEntree> FEntrees;
};

// Colour text "BBGGRR" to its value; false when malformed.
bool LireCouleurSkin(const QString& ATexte, TColor& ACouleur);

} // namespace sorv
