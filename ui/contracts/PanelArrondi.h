#pragma once
// A panel with rounded corners (by default all but the top-left one) that
// follows its nearest rounded ancestor's radius and corners.

#include "ui/contracts/Arrondi.h"

#include <QWidget>

namespace sorv {

class TKorCustomPanelArrondi : public QWidget, public TInterfaceControle {
public:
    explicit TKorCustomPanelArrondi(QWidget* AOwner = nullptr);

    TKorCustomArrondi& Arrondi() { return FArrondi; }
    const QRegion& Region() const { return FRegion; }
    // Null: the parent's background colour.
    void SetColor(const QColor& AColor)
    {
        FColor = AColor;
        update();
    }
    QColor Color() const { return FColor; }

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        // The rounding contract is answered by the delegate.
        return FArrondi.QueryInterface(iid, obj) == S_OK;
    }
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    TKorCustomArrondi FArrondi;
    QRegion FRegion;
    QColor FColor;
};

// The panel as forms place it: button-face colour by default.
class TKorPanelArrondi : public TKorCustomPanelArrondi {
public:
    explicit TKorPanelArrondi(QWidget* AOwner = nullptr);

    // The panel takes the size that holds its controls, as they come, go,
    // move and resize.
    void SetAutoSize(bool AValeur);
    bool AutoSize() const { return FAutoSize; }

protected:
    bool event(QEvent* AEvent) override;
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override;

private:
    void Ajuster();

    bool FAutoSize = false;
};

} // namespace sorv
