#pragma once
// The program's frame: a container placed in any parent, built from a
// stored layout of its class (here: a builder given at creation), the
// content of dialog boxes and the base of the administration pages.

#include "ui/contracts/Skinnable.h"

#include <QWidget>

#include <functional>

namespace sorv {

class TKorCustomFrame : public QWidget {
public:
    using TDisposition = std::function<void(TKorCustomFrame*)>;
    // Without a layout the frame is 320 by 240.
    explicit TKorCustomFrame(QWidget* AOwner = nullptr, const TDisposition& ADisposition = {});

protected:
    // A frame paints nothing of its own.
    void paintEvent(QPaintEvent*) override {}
};

class TKorFrame : public TKorCustomFrame {
public:
    using TKorCustomFrame::TKorCustomFrame;
};

using TFrameEvent = std::function<void(QObject*)>;

class TKorSkinFrame : public TKorFrame, public TInterfaceControle {
public:
    explicit TKorSkinFrame(QWidget* AOwner = nullptr, const TDisposition& ADisposition = {},
                           TKorbsSkinData* ASkinData = nullptr, TFrameEvent AOnCreate = {});
    ~TKorSkinFrame() override;

    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }
    // After the stored layout is read.
    void Loaded();
    // Setting the parent lets the companion find a skin there.
    void SetParent(QWidget* AParent);

    TFrameEvent OnCreate, OnDestroy, OnLoaded, OnShowingChanged;
    TEventInitSkinData OnPostInitSkinData;

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return FSkinnable.QueryInterface(iid, obj) == S_OK;
    }
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    void InitSkin(TKorbsSkinData* ASkin);
    TKorCustomSkinnable FSkinnable;
};

} // namespace sorv
