#pragma once
// The program's hint windows: TKorHint can stay while the keyboard is used
// and hides only on the main thread; TKorHintSansAnimation shows without
// tooltip animation (switched off for this application only, never for the
// whole system); TKorHintBulle is a balloon with rounded corners and a
// pointer towards the control it describes.

#include "ui/panels/LogiquePanneaux.h"

#include <QEvent>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <memory>

namespace sorv {

struct TKorHintProprietes {
    // Whether the usual messages (keys among them) hide the hint.
    bool FSensibleClavier = true;
};

struct TKorHintData {
    TKorHintProprietes* FProprietes = nullptr; // not owned
    QPointer<QWidget> FHintControl;
};

class TKorHint : public QWidget {
public:
    explicit TKorHint(QWidget* AOwner = nullptr);
    ~TKorHint() override;

    // Off the main thread the answer is always no.
    static bool ShouldHideHint();
    // Whether an event of this type hides a hint with these properties.
    static bool EvenementMasque(QEvent::Type AType, bool ASensibleClavier);

    // The text's rectangle for a maximum width, at (0, 0).
    virtual QRect CalcHintRect(int ALargeurMax, const QString& AHint);
    virtual void ActivateHint(const QRect& ARect, const QString& AHint);
    // Takes the data's properties, then frees the data.
    void ActivateHintData(const QRect& ARect, const QString& AHint, std::unique_ptr<TKorHintData> AData);

    const QString& Texte() const { return FTexte; }
    bool SensibleClavier() const { return FProprietes.FSensibleClavier; }
    void SetCouleur(const QColor& AColor);

protected:
    bool eventFilter(QObject*, QEvent*) override;
    void paintEvent(QPaintEvent*) override;
    void hideEvent(QHideEvent*) override;

    QString FTexte;
    TKorHintProprietes FProprietes;
    QPointer<QWidget> FControle;
};

class TKorHintSansAnimation : public TKorHint {
public:
    using TKorHint::TKorHint;
    void ActivateHint(const QRect& ARect, const QString& AHint) override;
};

class TKorHintBulle : public TKorHintSansAnimation {
public:
    explicit TKorHintBulle(QWidget* AOwner = nullptr);

    // Always for a maximum width of 200.
    QRect CalcHintRect(int ALargeurMax, const QString& AHint) override;
    void ActivateHint(const QRect& ARect, const QString& AHint) override;

    int Coin() const { return FCoin; }
    int Rayon() const { return FRayon; }
    // The balloon's shape: rounded body and the pointer's triangle.
    static QRegion RegionBulle(int ALargeur, int AHauteur, int ARayon, int ACoin);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    bool FRegionAFaire = true;
    int FCoin = 0;
    int FRayon = 8;
};

} // namespace sorv
