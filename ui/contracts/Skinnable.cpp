/*
 * Spreads a skin through the widget tree, downwards when one is set and upwards when a control
 * looks for one. Both walks pass through widgets that do not answer ISkinnable.
 * TKorCustomSkinnable holds the skin pointer itself, while TKorBSCustomSkinnable reads and writes
 * it in the wrapped control that Pack() returns. In both, Init takes the skin of the nearest
 * initialized ancestor and sets it through SetKorSkinData, which hands it on to the children.
 */
#include "ui/contracts/Skinnable.h"

namespace sorv {

void TransmettreSkinAuxFils(QWidget* AControl, TKorbsSkinData* ASkinData)
{
    if (!AControl)
        return;
    for (QObject* o : AControl->children()) {
        QWidget* fils = qobject_cast<QWidget*>(o);
        if (!fils)
            continue;
        IPtr<ISkinnable> s = QueryControle<ISkinnable>(fils);
        if (!s) {
            TransmettreSkinAuxFils(fils, ASkinData);
            continue;
        }
        // A child with its own skin keeps it and hands it down itself.
        if (!s->IsInitialized() || !ASkinData)
            s->SetKorSkinData(ASkinData);
    }
}

TKorbsSkinData* TOutilSkinnable::ChercherDansParents(QWidget* AControl)
{
    // Starts at the parent, so the control's own skin is not considered; skinnable ancestors
    // without a skin are passed over.
    for (QWidget* p = AControl ? AControl->parentWidget() : nullptr; p; p = p->parentWidget()) {
        IPtr<ISkinnable> s = QueryControle<ISkinnable>(p);
        if (s && s->IsInitialized())
            return s->GetKorSkinData();
    }
    return nullptr;
}

// The control's own skin comes before its ancestors'. On false, AObjetSkinData is left as it was.
bool TOutilSkinnable::ChercherSkinData(QWidget* AControl, TKorbsSkinData*& AObjetSkinData)
{
    if (IPtr<ISkinnable> s = QueryControle<ISkinnable>(AControl); s && s->IsInitialized()) {
        AObjetSkinData = s->GetKorSkinData();
        return true;
    }
    if (TKorbsSkinData* d = ChercherDansParents(AControl)) {
        AObjetSkinData = d;
        return true;
    }
    return false;
}

// ------------------------------------------------------------ own controls

void TKorCustomSkinnable::SetKorSkinData(TKorbsSkinData* ASkinData)
{
    // An unchanged skin stops here, with no walk through the children and no callback.
    if (ASkinData == FKorSkinData)
        return;
    FKorSkinData = ASkinData;
    TransmettreSkinAuxFils(FControl, ASkinData);
    if (ASkinData && FOnInitialiseSkinData)
        FOnInitialiseSkinData(ASkinData);
}

void TKorCustomSkinnable::ResetSkinData(bool ATraiteControleFils)
{
    // With true, null also goes down to the children, even those with their own skin; with false,
    // only this control forgets its skin.
    if (ATraiteControleFils)
        SetKorSkinData(nullptr);
    else
        FKorSkinData = nullptr;
}

bool TKorCustomSkinnable::Init()
{
    TKorbsSkinData* d = TOutilSkinnable::ChercherDansParents(FControl);
    if (d)
        SetKorSkinData(d);
    return d != nullptr;
}

void TKorCustomSkinnable::InitSiNecessaire()
{
    if (!IsInitialized())
        Init();
}

// ------------------------------------------------------------ pack wrappers

TKorbsSkinData* TKorBSCustomSkinnable::GetKorSkinData()
{
    IPtr<IControlePack> p = Pack();
    return p ? p->GetSkinDataPack() : nullptr;
}

void TKorBSCustomSkinnable::SetKorSkinData(TKorbsSkinData* ASkinData)
{
    IPtr<IControlePack> p = Pack();
    if (!p)
        return;
    // Only a skin that changes and is not null goes down to the children.
    if (p->GetSkinDataPack() != ASkinData) {
        p->SetSkinDataPack(ASkinData);
        if (ASkinData)
            TransmettreSkinAuxFils(FControl, ASkinData);
    }
    // Outside the comparison above, so the callback runs even when the wrapped control already had
    // this skin.
    if (ASkinData && FOnInitialiseSkinData)
        FOnInitialiseSkinData(ASkinData);
}

void TKorBSCustomSkinnable::ResetSkinData(bool)
{
    // Both forms forget the wrapped control's skin without handing nil down.
    if (IPtr<IControlePack> p = Pack())
        p->SetSkinDataPack(nullptr);
}

bool TKorBSCustomSkinnable::Init()
{
    TKorbsSkinData* d = TOutilSkinnable::ChercherDansParents(FControl);
    if (d)
        SetKorSkinData(d);
    return d != nullptr;
}

void TKorBSCustomSkinnable::InitSiNecessaire()
{
    if (!IsInitialized())
        Init();
}

} // namespace sorv
