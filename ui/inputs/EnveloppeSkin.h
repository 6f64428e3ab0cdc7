#pragma once
// What every wrapped input control shares: a Qt widget joined to the skin
// mechanism. The wrapper answers IControlePack (the skin it draws with) and,
// through its delegate, ISkinnable; it takes its parents' skin the first
// time it is drawn and shapes itself with the wrapper region of its form.

#include "ui/contracts/Skinnable.h"
#include "ui/draw/DessinerObjet.h"
#include "ui/inputs/LogiqueSaisie.h"

#include <QEvent>
#include <QWidget>

namespace sorv {

template <class Base>
class TEnveloppeSkin : public Base, public TInterfaceControle, public IControlePack {
public:
    // AEntree: the skin entry's name; AForme: the region form (-1: none).
    template <class... A>
    TEnveloppeSkin(const QString& AEntree, int AForme, A&&... AArgs)
        : Base(std::forward<A>(AArgs)...), FKorSkinnable(this), FNomEntree(AEntree), FForme(AForme)
    {
    }

    // IControlePack
    TKorbsSkinData* GetSkinDataPack() override { return FSkin; }
    void SetSkinDataPack(TKorbsSkinData* ASkinData) override
    {
        FSkin = ASkinData;
        SkinApplique();
        Refaconner();
        this->update();
    }

    TKorBSCustomSkinnable& KorSkinnable() { return FKorSkinnable; }
    const QString& NomEntree() const { return FNomEntree; }
    void SetNomEntree(const QString& ANom)
    {
        FNomEntree = ANom;
        Refaconner();
    }
    // The control's skin entry, or null.
    const TbsSkinEntree* EntreeSkin() const { return FSkin ? FSkin->Entree(FNomEntree) : nullptr; }
    const TBitmap* FeuilleSkin() const
    {
        const TbsSkinEntree* e = EntreeSkin();
        return e ? FSkin->ImageEntree(*e) : nullptr;
    }
    // The colours of the skin, or null.
    const TJeuxCouleurs* JeuSkin() const { return FSkin ? &FSkin->SkinJeuxCouleurs() : nullptr; }

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        if (ChercherInterfaces<IControlePack>(this, iid, obj))
            return true;
        return FKorSkinnable.QueryInterface(iid, obj) == S_OK;
    }

    void SetForme(int AForme)
    {
        FForme = AForme;
        Refaconner();
    }

    // The skin changed (it may be null).
    virtual void SkinApplique() {}

    // The window region: none without a skin entry, else the wrapper's form.
    void Refaconner()
    {
        if (FForme < 0 || !EntreeSkin())
            this->clearMask();
        else
            this->setMask(TKorDessinerObjet::RegionControleSkinne(this->width(), this->height(), FForme));
    }

    // Draws the skin entry's part AEtat over the whole control; false when
    // there is none.
    bool DessinerFond(QPainter* ACanvas, const QString& AEtat, const QMargins& AMarges = QMargins(3, 3, 3, 3))
    {
        const TbsSkinEntree* e = EntreeSkin();
        const TBitmap* feuille = FeuilleSkin();
        if (!e || !feuille)
            return false;
        QRect source = e->Rect(AEtat);
        if (source.isEmpty())
            source = e->Rect(QStringLiteral("normal"));
        DessinerMorceauSkin(ACanvas, *feuille, source, this->rect(), AMarges);
        return true;
    }

    bool event(QEvent* AEvent) override
    {
        switch (AEvent->type()) {
        case QEvent::Paint:
            // The first drawing takes the parents' skin.
            FKorSkinnable.InitSiNecessaire();
            break;
        case QEvent::Resize:
            Refaconner();
            break;
        default:
            break;
        }
        return Base::event(AEvent);
    }

    TKorBSCustomSkinnable FKorSkinnable;

private:
    TKorbsSkinData* FSkin = nullptr; // owned by the skin manager
    QString FNomEntree;
    int FForme;
};

} // namespace sorv
