#pragma once
// A skinned container for the widget tests: the common skin in one colour
// set, handed to what is placed inside.

#include "ui/contracts/Skinnable.h"

#include <QWidget>

#include <memory>

namespace sorv::test {

class FondSkinne : public QWidget, public TInterfaceControle {
public:
    explicit FondSkinne(const TJeuxCouleurs& AJeu = JeuCouleursOlive()) : Delegue(this)
    {
        Skin = std::make_unique<TKorbsSkinData>();
        Skin->ChargerRessource(QStringLiteral("SKIN_COMMUN"));
        Skin->SetSkinJeuxCouleurs(AJeu);
        Delegue.SetKorSkinData(Skin.get());
        resize(400, 300);
    }
    ~FondSkinne() override
    {
        // The children go before the skin they point at.
        const auto enfants = findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
        qDeleteAll(enfants);
    }
    std::unique_ptr<TKorbsSkinData> Skin;
    TKorCustomSkinnable Delegue;

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return Delegue.QueryInterface(iid, obj) == S_OK;
    }
};

} // namespace sorv::test
