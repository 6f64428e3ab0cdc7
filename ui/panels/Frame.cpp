/*
 * Builds a container from a layout function and lets a skin companion colour its background. The
 * skinned constructor installs the skin handler, passes on the skin data if given, then calls
 * OnCreate. Loading, showing, hiding and destruction are later reported through optional
 * callbacks.
 */
#include "ui/panels/Frame.h"

namespace sorv {

TKorCustomFrame::TKorCustomFrame(QWidget* AOwner, const TDisposition& ADisposition) : QWidget(AOwner)
{
    // Runs inside the base constructor: in a TKorSkinFrame the events and FSkinnable do not exist
    // yet, so a layout must not use them.
    if (ADisposition)
        ADisposition(this);
    else
        resize(320, 240);
}

TKorSkinFrame::TKorSkinFrame(QWidget* AOwner, const TDisposition& ADisposition, TKorbsSkinData* ASkinData,
                             TFrameEvent AOnCreate)
    : TKorFrame(AOwner, ADisposition), FSkinnable(this)
{
    OnCreate = std::move(AOnCreate);
    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* s) { InitSkin(s); });
    if (ASkinData)
        FSkinnable.SetKorSkinData(ASkinData);
    if (OnCreate)
        OnCreate(this);
}

TKorSkinFrame::~TKorSkinFrame()
{
    // Called while the frame's members and child widgets still exist; QWidget's destructor deletes
    // the children later.
    if (OnDestroy)
        OnDestroy(this);
}

void TKorSkinFrame::Loaded()
{
    if (OnLoaded)
        OnLoaded(this);
}

void TKorSkinFrame::SetParent(QWidget* AParent)
{
    setParent(AParent);
    FSkinnable.InitSiNecessaire();
}

void TKorSkinFrame::InitSkin(TKorbsSkinData* ASkin)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, VersQColor(ASkin->SkinJeuxCouleurs().CouleurLight));
    setPalette(pal);
    setAutoFillBackground(true);
    if (OnPostInitSkinData)
        OnPostInitSkinData(ASkin);
}

void TKorSkinFrame::showEvent(QShowEvent* AEvent)
{
    TKorFrame::showEvent(AEvent);
    if (OnShowingChanged)
        OnShowingChanged(this);
}

void TKorSkinFrame::hideEvent(QHideEvent* AEvent)
{
    TKorFrame::hideEvent(AEvent);
    if (OnShowingChanged)
        OnShowingChanged(this);
}

} // namespace sorv
