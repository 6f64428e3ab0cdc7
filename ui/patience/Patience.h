/*
 * Declares a gauge that shows the figures it is given, and a window that holds the progress state
 * and feeds the gauge. Running work sets or steps the value on the window, which decides whether a
 * redraw is due, so small steps cost little drawing. Between steps the work can read EstInterrompu
 * to learn of a click on the button, which is shown only with the interruptible option.
 */
#pragma once
// The progress window: logo, main text, optional secondary text, a progress
// gauge or the endless gauge, an optional Interrompre button. Shown without
// a modal loop; while it is shown the other top-level windows are disabled.

#include "core/services/FenetreDesactivableIntf.h"
#include "ui/contracts/Arrondi.h"
#include "ui/contracts/Skinnable.h"
#include "ui/patience/LogiquePatience.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace sorv {

class TKorGaugeInfinie;
class TKorbsSkinButton;

// The progress gauge: a box filled in proportion, with the progress text
// or a percentage.
class TJaugeProgression : public QWidget {
public:
    explicit TJaugeProgression(QWidget* AOwner = nullptr);
    // Takes the bounds in any order; an empty or reversed range is dealt with when the gauge is
    // painted.
    void SetBornes(uint32_t AMin, uint32_t AMax, uint32_t AValeur);
    void SetTexte(const QString& A);
    void SetPourcentage(bool A);
    void SetAfficherTexte(bool A);
    QString TexteAffiche() const;
    uint32_t Valeur() const { return FValeur; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    uint32_t FMin = 0, FMax = 100, FValeur = 0;
    QString FTexte;
    bool FPourcentage = false;
    bool FAfficherTexte = false;
};

class TKorSkinPatience : public QWidget, public TInterfaceControle, public IRequeteFenetreDesactivable {
public:
    TKorSkinPatience(QWidget* AOwner, const QString& ATexte, uint8_t AOptions, TKorbsSkinData* ASkin = nullptr);
    explicit TKorSkinPatience(QWidget* AOwner = nullptr);
    ~TKorSkinPatience() override;

    // The progress operations.
    bool EstInterrompu() const { return FInterrompu; }
    void SetTexte(const QString& A);
    void SetTexteInfoProgression(const QString& A);
    // Does nothing for an unchanged value. The value is stored without being held to the bounds,
    // unlike in Avancer.
    void SetValeur(uint32_t V);
    // Also moves the value to the new minimum unless counting down, so give the bounds before the
    // value.
    void SetValeurMin(uint32_t V);
    // When counting down, also restarts the value from the new maximum.
    void SetValeurMax(uint32_t V);
    // Steps towards the end in either direction: counting down, 100 with a step of 30 becomes 70.
    // The result is held between the bounds.
    void Avancer(uint32_t APas);
    // Replaces the whole set of bits; to add one, combine it with GetOptions().
    void SetOptions(uint8_t AOptions);
    uint8_t GetOptions() const { return FEtat.Options; }
    void Afficher();
    void Masquer();

    // Follows the current options, so the answer can change after SetOptions.
    bool ResterActive() override { return FEtat.Options & PatienceInterruptible; }

    uint32_t Valeur() const { return FEtat.Valeur; }
    QString Color() const { return QStringLiteral("Inutilisé"); }
    TJaugeProgression* Jauge() const { return FJauge; }
    TKorGaugeInfinie* JaugeInfinie() const { return FJaugeInfinie; }
    TKorbsSkinButton* BoutonInterrompre() const { return FBouton; }
    QLabel* LabelTexte() const { return FTexte; }
    QLabel* LabelInfo() const { return FInfo; }
    int NombreRafraichissements() const { return FRafraichissements; }
    // Milliseconds; a test gives its own clock.
    std::function<uint32_t()> Horloge;

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override;
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    void mousePressEvent(QMouseEvent*) override;

private:
    void Initialiser(const QString& ATexte, uint8_t AOptions, TKorbsSkinData* ASkin);
    void AppliquerOptions();
    void Dimensionner();
    void Disposer();
    void Rafraichir(TRafraichissement A);
    void RafraichirProgression();
    void AppliquerSkin(TKorbsSkinData* ASkin);

    TKorCustomArrondi FArrondi;
    TKorCustomSkinnable FSkinnable;
    TEtatProgression FEtat;
    bool FInterrompu = false;
    // The child widgets have this window as their Qt parent, which deletes them.
    QLabel* FTexte = nullptr;
    QLabel* FInfo = nullptr;
    QLabel* FPatientez = nullptr;
    TJaugeProgression* FJauge = nullptr;
    TKorGaugeInfinie* FJaugeInfinie = nullptr;
    QImage FLogo;
    TKorbsSkinButton* FBouton = nullptr;
    QColor FCouleur;
    QColor FCouleurBordure;
    // The windows disabled by showEvent. QPointer turns null if one is destroyed before it can be
    // enabled again.
    QList<QPointer<QWidget>> FDesactivees;
    int FRafraichissements = 0;
};

} // namespace sorv
