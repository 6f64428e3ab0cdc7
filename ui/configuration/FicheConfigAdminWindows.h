#pragma once
// The forms that host the configuration page, both rounded skinned forms
// with skin 0: the elevated run's window (closing it ends the run) and the
// form shown modally inside the calling program.

#include "app/httpconfig/ParamConfigAdminWindows.h"
#include "ui/dialogs/FormeArrondie.h"

#include <QEventLoop>
#include <QWidget>

namespace sorv {

class TFrameConfigAdminWindows;

class TFicheConfigAdminWindows : public TKorSkinFormArrondie {
public:
    explicit TFicheConfigAdminWindows(QWidget* AOwner = nullptr);
    // Caption, then the page's parameters.
    void SetParametres(const TypeParamConfigAdminWindows& AParametres);
    TFrameConfigAdminWindows* Frame() const { return FFrame; }

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

private:
    TFrameConfigAdminWindows* FFrame;
};

class TFicheConfigAdminWindowsSkinnee : public TKorSkinFormArrondie {
public:
    explicit TFicheConfigAdminWindowsSkinnee(QWidget* AOwner = nullptr, TKorbsSkinData* ASkin = nullptr);
    void SetParametres(const TypeParamConfigAdminWindows& AParametres);
    TFrameConfigAdminWindows* Frame() const { return FFrame; }
    // Shows the form and waits until it is closed.
    void ShowModal();

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;

private:
    TFrameConfigAdminWindows* FFrame;
    QEventLoop* FBoucle = nullptr;
};

} // namespace sorv
