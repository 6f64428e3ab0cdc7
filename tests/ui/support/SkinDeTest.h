#pragma once
// The common skin in a colour set, and a container that hands it down.

#include "ui/contracts/Skinnable.h"
#include "ui/skin/KorbsSkinData.h"

#include <QWidget>

#include <memory>

namespace sorv::test {

inline std::unique_ptr<TKorbsSkinData> SkinCommun(const TJeuxCouleurs& AJeu = JeuCouleursOlive())
{
    auto skin = std::make_unique<TKorbsSkinData>();
    skin->ChargerRessource(QStringLiteral("SKIN_COMMUN"));
    skin->SetSkinJeuxCouleurs(AJeu);
    return skin;
}

// A form that answers ISkinnable with a given skin.
class FormeSkinnee : public QWidget, public TInterfaceControle {
public:
    explicit FormeSkinnee(TKorbsSkinData* ASkin) : FSkinnable(this)
    {
        resize(400, 300);
        FSkinnable.SetKorSkinData(ASkin);
    }
    TKorCustomSkinnable FSkinnable;

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return FSkinnable.QueryInterface(iid, obj) == S_OK;
    }
};

inline QColor Pixel(const QImage& AImage, int x, int y)
{
    return AImage.pixelColor(x, y);
}

// How many pixels of the picture have that colour in a rectangle.
inline int Compter(const QImage& AImage, const QRect& ARect, const QColor& ACouleur)
{
    int n = 0;
    for (int y = ARect.top(); y <= ARect.bottom(); ++y)
        for (int x = ARect.left(); x <= ARect.right(); ++x)
            if (AImage.pixelColor(x, y).rgb() == ACouleur.rgb())
                ++n;
    return n;
}

// Pixels darker than mid-grey (anti-aliased text) in a rectangle.
inline int CompterSombres(const QImage& AImage, const QRect& ARect)
{
    int n = 0;
    for (int y = ARect.top(); y <= ARect.bottom(); ++y)
        for (int x = ARect.left(); x <= ARect.right(); ++x)
            if (qGray(AImage.pixel(x, y)) < 128)
                ++n;
    return n;
}

} // namespace sorv::test
