/*
 * A container that takes its background from the skin and reports its events through optional
 * callbacks. Skin data reaches InitSkinData by way of FSkinnable, at reparenting or at the first
 * painting, while FTransmetteur carries the enabled state to the descendants.
 */
#include "ui/panels/SkinPanel.h"

#include <QPainter>

namespace sorv {

TKorCustomSkinPanel::TKorCustomSkinPanel(QWidget* AOwner) : QWidget(AOwner), FSkinnable(this), FTransmetteur(this)
{
    // Without this Qt would not fill the panel with the palette colour that InitSkinData sets.
    setAutoFillBackground(true);
    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* s) { InitSkinData(s); });
}

bool TKorCustomSkinPanel::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    return FSkinnable.QueryInterface(iid, obj) == S_OK || FTransmetteur.QueryInterface(iid, obj) == S_OK;
}

void TKorCustomSkinPanel::InitSkinData(TKorbsSkinData* ASkin)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Window, VersQColor(ASkin->SkinJeuxCouleurs().CouleurLight));
    setPalette(pal);
    // Called after the palette is set, so a handler can still override the skin's colour.
    if (OnPostInitSkinData)
        OnPostInitSkinData(ASkin);
}

void TKorCustomSkinPanel::SetEnabled(bool A)
{
    setEnabled(A);
    // Calling QWidget's own setEnabled directly skips this step.
    if (FGestionActivation)
        FTransmetteur.MAJActivationDesDescandants(A);
}

void TKorCustomSkinPanel::SetParent(QWidget* AParent)
{
    // Qt hides a widget when its parent changes, so the caller has to show it again.
    setParent(AParent);
    FSkinnable.InitSiNecessaire();
}

void TKorCustomSkinPanel::PreResize()
{
    if (OnPreResize)
        OnPreResize(this);
}

void TKorCustomSkinPanel::PostResize()
{
    if (OnPostResize)
        OnPostResize(this);
}

void TKorCustomSkinPanel::resizeEvent(QResizeEvent* AEvent)
{
    // Qt has already applied the new geometry by now: size() is the new size in both callbacks.
    if (!FEnLecture)
        PreResize();
    QWidget::resizeEvent(AEvent);
    if (!FEnLecture)
        PostResize();
}

void TKorCustomSkinPanel::paintEvent(QPaintEvent* AEvent)
{
    // The skin arrives at the first painting when it was not known before.
    if (!FSkinnable.IsInitialized() && FSkinnable.Init())
        update();
    QWidget::paintEvent(AEvent);
    if (OnPaint)
        OnPaint(this);
}

void TKorCustomSkinPanel::showEvent(QShowEvent* AEvent)
{
    QWidget::showEvent(AEvent);
    if (OnShowingChanged)
        OnShowingChanged(this);
}

void TKorCustomSkinPanel::hideEvent(QHideEvent* AEvent)
{
    QWidget::hideEvent(AEvent);
    if (OnShowingChanged)
        OnShowingChanged(this);
}

} // namespace sorv
