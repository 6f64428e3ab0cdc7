#pragma once
// The wrapped edits and panels: edit (Home on focus loss, our edit menu),
// password edit, numeric edit (decimal key, range check), spin edit, panel,
// panel under an editor.

#include "ui/inputs/EnveloppeSkin.h"
#include "ui/menus/KorPopupMenu.h"

#include <QFrame>
#include <QLineEdit>
#include <QPointer>
#include <QSpinBox>

namespace sorv {

using TNotifyEvent = std::function<void(QObject* ASender)>;

class TKorbsSkinEdit : public TEnveloppeSkin<QLineEdit> {
public:
    explicit TKorbsSkinEdit(QWidget* AOwner = nullptr);

    // The context menu for the edit's current state, built anew each time.
    TKorSkinPopupMenu* ConstruireMenuEdition();
    TKorSkinPopupMenu* MenuEdition() const { return FMenu; }

protected:
    void SkinApplique() override;
    void paintEvent(QPaintEvent* AEvent) override;
    void focusOutEvent(QFocusEvent* AEvent) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;
    // The start of the text stays in view when the edit loses the focus.
    void EnvoyerDebut();
    virtual void AvantPerteFocus() {}

private:
    QPointer<TKorSkinPopupMenu> FMenu;
};

class TKorbsSkinPasswordEdit : public TKorbsSkinEdit {
public:
    explicit TKorbsSkinPasswordEdit(QWidget* AOwner = nullptr);
};

class TKorbsSkinNumericEdit : public TKorbsSkinEdit {
public:
    explicit TKorbsSkinNumericEdit(QWidget* AOwner = nullptr);

    double MinValue = 0;
    double MaxValue = 0;
    TTypeValeurNumerique ValueType = TTypeValeurNumerique::vtInteger;
    // Called when the number left in the edit lies outside the range.
    TNotifyEvent OnAutoCorrectionMinMax;

    double Value() const { return FValue; }
    void SetValue(double AValue);

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void AvantPerteFocus() override;

private:
    double FValue = 0;
};

class TKorbsSkinSpinEdit : public TEnveloppeSkin<QSpinBox> {
public:
    explicit TKorbsSkinSpinEdit(QWidget* AOwner = nullptr);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
};

class TKorbsSkinPanel : public TEnveloppeSkin<QFrame> {
public:
    explicit TKorbsSkinPanel(QWidget* AOwner = nullptr);

protected:
    void paintEvent(QPaintEvent* AEvent) override;
};

struct IControleFacadeEdition : virtual IInterface {
    SORV_IID(IInterface, "{331FC059-5A73-43ED-A37E-DB928F064646}")
    // Where an editor is laid over the control.
    virtual QRect GetRectEditeur() = 0;
};

class TKorbsSkinPanelEdit : public TKorbsSkinPanel, public IControleFacadeEdition {
public:
    explicit TKorbsSkinPanelEdit(QWidget* AOwner = nullptr);
    QRect GetRectEditeur() override { return RectEditeurPanel(rect()); }

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return ChercherInterfaces<IControleFacadeEdition>(this, iid, obj) ||
               TKorbsSkinPanel::ChercherInterfaceControle(iid, obj);
    }
};

} // namespace sorv
