#pragma once
// A memo without a system border or scroll bars: it draws a rounded border,
// drives an external scroll bar and offers its own edit menu.

#include "ui/contracts/Arrondi.h"
#include "ui/contracts/Skinnable.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>

#include <functional>

class QMenu;
class QScrollBar;

namespace sorv {

struct TBarreMemo {
    bool Visible = false;
    int Maximum = 0;
    int Page = 0;
    int Position = 0;
};
// Lines that fit = client height / line height (1 when that is 0); the bar
// shows only when the text has more lines.
TBarreMemo CalculerBarreMemo(int AHauteurClient, int AHauteurLigne, int ANombreLignes, int APremiereLigne);

class TKorSkinMemo : public QPlainTextEdit, public TInterfaceControle {
public:
    explicit TKorSkinMemo(QWidget* AOwner = nullptr);

    QScrollBar* VScrollBar() const { return FBarre; }
    void SetVScrollBar(QScrollBar* ABarre);
    TKorCustomArrondi& Arrondi() { return FArrondi; }
    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }
    // The menu as built for the current state (the caller owns it).
    QMenu* ConstruireMenu();
    void SynchroniserBarre();

    std::function<void(QObject*)> OnPopup;

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    TKorCustomArrondi FArrondi;
    TKorCustomSkinnable FSkinnable;
    QPointer<QScrollBar> FBarre;
};

} // namespace sorv
