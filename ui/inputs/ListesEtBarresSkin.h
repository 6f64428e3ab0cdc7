#pragma once
// The wrapped lists and bars: combo box whose drop-down list sizes itself,
// its pop-up list, list box, scroll box, scroll bar (with its disabled
// look), gauge recoloured to its own colour, slider.

#include "ui/inputs/EnveloppeSkin.h"

#include <QComboBox>
#include <QListView>
#include <QListWidget>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>

#include <optional>

namespace sorv {

class TKorbsSkinScrollBar : public TEnveloppeSkin<QScrollBar> {
public:
    explicit TKorbsSkinScrollBar(Qt::Orientation AOrientation, QWidget* AOwner = nullptr);

    // What the skin entry gives for the disabled look.
    QRect RectDesactive() const { return FRectDesactive; }
    const std::array<QPoint, 4>& PointsEtirement() const { return FPoints; }

protected:
    void SkinApplique() override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QRect FRectDesactive;
    std::array<QPoint, 4> FPoints{};
};

// The drop-down list of the combo box: white, with a skinned scroll bar.
class TKorbsPopupListBox : public TEnveloppeSkin<QListView> {
public:
    explicit TKorbsPopupListBox(QWidget* AOwner = nullptr);
};

class TKorbsSkinComboBox : public TEnveloppeSkin<QComboBox> {
public:
    explicit TKorbsSkinComboBox(QWidget* AOwner = nullptr);

    bool AutoListSize = true;
    // Items shown when dropped down.
    int DropDownCount() const { return maxVisibleItems(); }
    void SetDropDownCount(int ANombre) { setMaxVisibleItems(ANombre); }
    // The drop-down list's width for the current items (0: the combo's).
    int CalculerLargeurListe() const;
    static void ViderComboBox(QComboBox* ACombo);

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* AEvent) override;
};

using TNotifyPostInitSkin = std::function<void(TKorbsSkinData* ASender)>;

class TKorbsSkinListBox : public TEnveloppeSkin<QListWidget> {
public:
    explicit TKorbsSkinListBox(QWidget* AOwner = nullptr);
    TNotifyPostInitSkin OnPostInitSkinData;

protected:
    void SkinApplique() override;
};

class TKorbsSkinScrollBox : public TEnveloppeSkin<QScrollArea> {
public:
    explicit TKorbsSkinScrollBox(QWidget* AOwner = nullptr);

protected:
    void SkinApplique() override;
};

class TKorbsSkinGauge : public TEnveloppeSkin<QProgressBar> {
public:
    explicit TKorbsSkinGauge(QWidget* AOwner = nullptr);

    TColor KorCouleur() const { return FKorCouleur; }
    void SetKorCouleur(TColor AValeur);
    // The gauge's own copy of the progress picture (null before the skin).
    const TBitmap* ImageProgression() const { return FCopie ? &*FCopie : nullptr; }

protected:
    void SkinApplique() override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    TColor FKorCouleur = 0x33FF33;
    std::optional<TBitmap> FCopie;
};

class TKorbsSkinSlider : public TEnveloppeSkin<QSlider> {
public:
    explicit TKorbsSkinSlider(QWidget* AOwner = nullptr);
    // The background the skin gives, replaced by the set's lightest colour.
    QColor CouleurFond() const { return FFond; }
    // Where the style draws the tick of that value, across the slider.
    int CentreGraduation(int AValeur) const;

protected:
    void SkinApplique() override;
    void paintEvent(QPaintEvent* AEvent) override;

private:
    QColor FFond;
};

} // namespace sorv
