#pragma once
// Giving controls their skin: a control without one takes its nearest
// skinned ancestor's the first time it is drawn; a skin given to a container
// is handed down to the controls inside it that have none.

#include "core/invoke/Crochets.h"
#include "ui/contracts/InterfaceControle.h"
#include "ui/skin/KorbsSkinData.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace sorv {

using TEventInitSkinData = std::function<void(TKorbsSkinData*)>;

struct ISkinnable : virtual IInterface {
    SORV_IID(IInterface, "{ADFAF31E-B697-40A4-917B-A68180A263C9}")
    virtual TKorbsSkinData* GetKorSkinData() = 0;
    virtual void SetKorSkinData(TKorbsSkinData* ASkinData) = 0;
    virtual bool IsInitialized() = 0;
    virtual TEventInitSkinData GetOnInitialiseSkinData() = 0;
    virtual void SetOnInitialiseSkinData(TEventInitSkinData AEventInitSkinData) = 0;
    virtual bool GetUseSkinFont() = 0;
    virtual void SetUseSkinFont(bool AUseSkinFont) = 0;
    virtual void ResetSkinData(bool ATraiteControleFils) = 0;
};

// Hands ASkinData to the skinnable descendants of AControl that have no
// skin yet (every one when ASkinData is null), looking through controls
// that are not skinnable.
void TransmettreSkinAuxFils(QWidget* AControl, TKorbsSkinData* ASkinData);

// The delegate of our own controls.
class TKorCustomSkinnable : public TInterfaceControle, public ISkinnable {
public:
    explicit TKorCustomSkinnable(QWidget* AControl) : FControl(AControl) {}

    TKorbsSkinData* GetKorSkinData() override { return FKorSkinData; }
    void SetKorSkinData(TKorbsSkinData* ASkinData) override;
    bool IsInitialized() override { return FKorSkinData != nullptr; }
    TEventInitSkinData GetOnInitialiseSkinData() override { return FOnInitialiseSkinData.Copie(); }
    // One owner: the control that draws with the skin (ECrochetOccupe over a
    // live handler).
    void SetOnInitialiseSkinData(TEventInitSkinData AEvent) override { FOnInitialiseSkinData.Installer(std::move(AEvent)); }
    bool GetUseSkinFont() override { return FUseSkinFont; }
    void SetUseSkinFont(bool AUseSkinFont) override { FUseSkinFont = AUseSkinFont; }
    void ResetSkinData(bool ATraiteControleFils) override;

    // The properties as forms set them.
    TKorbsSkinData* KorSkinData() const { return FKorSkinData; }
    bool UseSkinFont() const { return FUseSkinFont; }

    // Takes the nearest skinned ancestor's skin; whether one was found.
    bool Init();
    // Controls call it before painting.
    void InitSiNecessaire();

    QWidget* Control() const { return FControl; }

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return ChercherInterfaces<ISkinnable>(this, iid, obj);
    }

private:
    TKorbsSkinData* FKorSkinData = nullptr; // owned by the skin manager
    TCrochet<void(TKorbsSkinData*)> FOnInitialiseSkinData;
    bool FUseSkinFont = true;
    QPointer<QWidget> FControl;
};

// What a wrapped skin-pack control offers: the skin it draws with.
struct IControlePack : virtual IInterface {
    SORV_IID(IInterface, "{5E7A2C91-3D84-4F6B-B1A0-9C2E8D47F615}")
    virtual TKorbsSkinData* GetSkinDataPack() = 0;
    // Null also makes the control forget its skinned look.
    virtual void SetSkinDataPack(TKorbsSkinData* ASkinData) = 0;
};

// The delegate of wrappers of skin-pack controls: the skin lives in the
// wrapped control; a control that is not a pack control is left alone.
class TKorBSCustomSkinnable : public TInterfaceControle, public ISkinnable {
public:
    explicit TKorBSCustomSkinnable(QWidget* AControl) : FControl(AControl) {}

    TKorbsSkinData* GetKorSkinData() override;
    void SetKorSkinData(TKorbsSkinData* ASkinData) override;
    bool IsInitialized() override { return GetKorSkinData() != nullptr; }
    TEventInitSkinData GetOnInitialiseSkinData() override { return FOnInitialiseSkinData.Copie(); }
    // One owner: the control that draws with the skin (ECrochetOccupe over a
    // live handler).
    void SetOnInitialiseSkinData(TEventInitSkinData AEvent) override { FOnInitialiseSkinData.Installer(std::move(AEvent)); }
    bool GetUseSkinFont() override { return FUseSkinFont; }
    void SetUseSkinFont(bool AUseSkinFont) override { FUseSkinFont = AUseSkinFont; }
    void ResetSkinData(bool ATraiteControleFils) override;

    bool Init();
    void InitSiNecessaire();

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return ChercherInterfaces<ISkinnable>(this, iid, obj);
    }

private:
    IPtr<IControlePack> Pack() const { return QueryControle<IControlePack>(FControl.data()); }

    TCrochet<void(TKorbsSkinData*)> FOnInitialiseSkinData;
    bool FUseSkinFont = true;
    QPointer<QWidget> FControl;
};

class TOutilSkinnable {
public:
    TOutilSkinnable() = delete;
    // The control's own skin when it has one, else its nearest skinned
    // ancestor's; False when none.
    static bool ChercherSkinData(QWidget* AControl, TKorbsSkinData*& AObjetSkinData);
    // The nearest skinned ancestor's skin (the control itself excluded).
    static TKorbsSkinData* ChercherDansParents(QWidget* AControl);
};

} // namespace sorv
