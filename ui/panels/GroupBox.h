/*
 * Splits the group box into a plain class, which holds the caption, margins, border and enabling,
 * and a check-box class, which redirects the caption to a child widget. Each has a skinned
 * subclass that adds a skin companion and recolours the border. Caption, SetCaption and HautClient
 * are the virtual points where the check-box class departs from its base. The margins are computed
 * from HautClient, so MettreAJourMarges must follow whatever alters its result.
 */
#pragma once
// The group box: a caption above a rounded border, its enabled state passed
// down to the controls inside; the check-box group box puts a check box in
// the caption's place. Qt has no non-client area: the caption and border
// live in the contents margins.

#include "ui/buttons/CheckBox.h"
#include "ui/contracts/Arrondi.h"
#include "ui/panels/TransmetteurActivation.h"

#include <QWidget>

namespace sorv {

class TKorCustomGroupBox : public QWidget, public TInterfaceControle {
public:
    explicit TKorCustomGroupBox(QWidget* AOwner = nullptr);

    bool GestionActivation() const { return FGestionActivation; }
    // Read at the next SetEnabled; changing it does not touch the descendants by itself.
    void SetGestionActivation(bool A) { FGestionActivation = A; }
    TNotifyEventControle SurActivation() { return FTransmetteur.GetSurActivation(); }
    void SetSurActivation(TNotifyEventControle A) { FTransmetteur.SetSurActivation(std::move(A)); }
    // Distinct from QWidget's setEnabled and not virtual: this one also runs the transmitter while
    // FGestionActivation is true.
    void SetEnabled(bool A);
    bool Enabled() const { return isEnabled(); }

    int BorderWidth() const { return FBorderWidth; }
    // Never below the rounded border plus three tenths of the radius.
    void SetBorderWidth(int A);
    virtual QString Caption() const { return FCaption; }
    virtual void SetCaption(const QString& A);
    TColor CouleurCaptionDesactive() const { return FCouleurCaptionDesactive; }
    TKorCustomArrondi& Arrondi() { return FArrondi; }
    // The caption's height: the height of "W".
    int HauteurCaption() const { return fontMetrics().height(); }
    // Where the children's area starts.
    virtual int HautClient() const { return HauteurCaption() + FBorderWidth; }

protected:
    // True when one of the companions answers the query; the skinned classes try the base's
    // companions first, then their own.
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void changeEvent(QEvent*) override;
    void MettreAJourMarges();

    // Protected so that the skinned subclasses can set its border colours.
    TKorCustomArrondi FArrondi;
    TKorDelegueTransmetteur FTransmetteur;

private:
    QRegion FRegion;
    bool FGestionActivation = true;
    int FBorderWidth = 10;
    QString FCaption;
    // The constructor replaces this default with CouleurMoyen1 of JeuCouleursSouris().
    TColor FCouleurCaptionDesactive = 0xB3B3B3;
};

class TKorSkinGroupBox : public TKorCustomGroupBox {
public:
    explicit TKorSkinGroupBox(QWidget* AOwner = nullptr);
    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }
    // Reparents and asks for the skin at once, where a plain setParent would leave that to the
    // next painting.
    void SetParent(QWidget* AParent);

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    void paintEvent(QPaintEvent*) override;

private:
    TKorCustomSkinnable FSkinnable;
};

class TKorCustomCheckBoxGroupBox : public TKorCustomGroupBox {
public:
    explicit TKorCustomCheckBoxGroupBox(QWidget* AOwner = nullptr);

    // Reads through FCheckBox without a null test, so it must not be called before that member is
    // set.
    QString Caption() const override { return FCheckBox->Caption(); }
    void SetCaption(const QString& A) override;
    TKorCustomCheckBox* CheckBox() const { return FCheckBox; }
    bool CBChecked() const { return FCheckBox->Checked(); }
    void SetCBChecked(bool A) { FCheckBox->SetChecked(A); }
    TCheckBoxState CBState() const { return FCheckBox->State(); }
    void SetCBState(TCheckBoxState A) { FCheckBox->SetState(A); }
    bool CBAllowGrayed() const { return FCheckBox->AllowGrayed(); }
    void SetCBAllowGrayed(bool A) { FCheckBox->SetAllowGrayed(A); }
    void SetCBCouleurs(TColor ACoche, TColor AEnfonce) { FCheckBox->SetCouleurs(ACoche, AEnfonce); }
    // The value is also stored on the check box, as its dynamic property "Tag".
    void SetTag(int A);
    int Tag() const { return FTag; }
    // Receives the group box as its argument, not the check box that was clicked.
    std::function<void(QObject*)> OnCBClick;

    int HautClient() const override;

protected:
    void resizeEvent(QResizeEvent*) override;
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override;
    void PlacerCheckBox();

private:
    // A child widget of the group, deleted by Qt along with it; it must not be deleted elsewhere.
    TKorCustomCheckBox* FCheckBox;
    int FTag = 0;
};

class TKorSkinCheckBoxGroupBox : public TKorCustomCheckBoxGroupBox {
public:
    explicit TKorSkinCheckBoxGroupBox(QWidget* AOwner = nullptr);
    TKorCustomSkinnable& KorSkinInformations() { return FSkinnable; }

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    void paintEvent(QPaintEvent*) override;

private:
    TKorCustomSkinnable FSkinnable;
};

} // namespace sorv
