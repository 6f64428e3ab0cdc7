#pragma once
// Rounded corners: a window region with some corners rounded, an optional
// border along it, and the radius and corners inherited from the nearest
// rounded ancestor.

#include "ui/colour/CouleurActive.h"
#include "ui/colour/Regions.h"
#include "ui/contracts/InterfaceControle.h"

#include <QPainter>
#include <QRegion>
#include <QWidget>

namespace sorv {

enum class TCoinsArrondisKind : uint8_t { akHautGauche, akBasGauche, akHautDroit, akBasDroit };

// One byte, bit n for ordinal n.
struct TCoinsArrondis {
    uint8_t Bits = 0;

    TCoinsArrondis() = default;
    TCoinsArrondis(std::initializer_list<TCoinsArrondisKind> A)
    {
        for (TCoinsArrondisKind k : A)
            Bits |= uint8_t(1u << uint8_t(k));
    }
    bool Contient(TCoinsArrondisKind k) const { return Bits & (1u << uint8_t(k)); }
    friend bool operator==(TCoinsArrondis, TCoinsArrondis) = default;
};

struct IArrondissable : virtual IInterface {
    SORV_IID(IInterface, "{0DFAF31E-B697-40A4-917B-A68180A263B6}")
    virtual int32_t GetRayonCourbure() = 0;
    virtual void SetRayonCourbure(int32_t ARayonCourbure) = 0;
    virtual bool GetParentRayonCourbure() = 0;
    virtual void SetParentRayonCourbure(bool AParentRayonCourbure) = 0;
    virtual TCoinsArrondis GetCoinsArrondis() = 0;
    virtual void SetCoinsArrondis(TCoinsArrondis ACoinsArrondis) = 0;
    virtual bool GetParentCoinsArrondis() = 0;
    virtual void SetParentCoinsArrondis(bool AParentCoinsArrondis) = 0;
    virtual bool GetBordure() = 0;
    virtual void SetBordure(bool ABordure) = 0;
    virtual uint32_t GetLargeurBordure() = 0;
    virtual void SetLargeurBordure(uint32_t ALargeurBordure) = 0;
    virtual TKorCouleurActive& GetCouleurBordure() = 0;
    virtual void SetCouleurBordure(const TKorCouleurActive& ACouleurBordure) = 0;
    virtual bool GetMAJRegion() = 0;
    virtual void SetMAJRegion(bool AMAJRegion) = 0;
    // Called by the control after painting. APourContour shapes the control
    // itself; the border is drawn on ACanvas (null: no border this time).
    virtual void AppliquerArrondis(bool APourContour, QPainter* ACanvas, QRegion& Aregion, const QRect& ARect,
                                   bool APaint) = 0;
    virtual void InvalidateNC() = 0;
};

// The region of ARect (right and bottom included) with the corners of the
// set rounded by ARayonCourbure, clamped to the smaller side; the other
// corners squared again over r by r pixels. False for an empty rectangle.
bool CalculerRegion(QRegion& Aregion, const QRect& ARect, TCoinsArrondis ACoinsArrondis, int32_t ARayonCourbure);

// The delegate of rounded controls.
class TKorCustomArrondi : public TInterfaceControle, public IArrondissable {
public:
    explicit TKorCustomArrondi(QWidget* AParent);

    int32_t GetRayonCourbure() override { return FRayonCourbure; }
    void SetRayonCourbure(int32_t ARayonCourbure) override;
    bool GetParentRayonCourbure() override { return FParentRayonCourbure; }
    void SetParentRayonCourbure(bool AParentRayonCourbure) override;
    TCoinsArrondis GetCoinsArrondis() override { return FCoinsArrondis; }
    void SetCoinsArrondis(TCoinsArrondis ACoinsArrondis) override;
    bool GetParentCoinsArrondis() override { return FParentCoinsArrondis; }
    void SetParentCoinsArrondis(bool AParentCoinsArrondis) override;
    bool GetBordure() override { return FBordure; }
    void SetBordure(bool ABordure) override;
    uint32_t GetLargeurBordure() override { return FLargeurBordure; }
    void SetLargeurBordure(uint32_t ALargeurBordure) override;
    TKorCouleurActive& GetCouleurBordure() override { return FCouleurBordure; }
    void SetCouleurBordure(const TKorCouleurActive&) override { Changer(); }
    bool GetMAJRegion() override { return FMAJregion; }
    void SetMAJRegion(bool AMAJRegion) override { FMAJregion = AMAJRegion; }
    void AppliquerArrondis(bool APourContour, QPainter* ACanvas, QRegion& Aregion, const QRect& ARect,
                           bool APaint) override;
    void InvalidateNC() override;

    // The properties as forms set them.
    int32_t RayonCourbure() const { return FRayonCourbure; }
    bool ParentRayonCourbure() const { return FParentRayonCourbure; }
    TCoinsArrondis CoinsArrondis() const { return FCoinsArrondis; }
    bool ParentCoinsArrondis() const { return FParentCoinsArrondis; }
    bool Bordure() const { return FBordure; }
    uint32_t LargeurBordure() const { return FLargeurBordure; }
    TKorCouleurActive& CouleurBordure() { return FCouleurBordure; }

    // While set (values read from a stored form), setters never switch the
    // inheritance flags off.
    void SetEnLecture(bool AEnLecture) { FEnLecture = AEnLecture; }
    QWidget* Parent() const { return FParent; }

    // The first ancestor of AControl that is rounded, whatever its settings.
    static IPtr<IArrondissable> AncetreArrondi(QWidget* AControl);

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return ChercherInterfaces<IArrondissable>(this, iid, obj);
    }

private:
    void Changer();
    // The first rounded descendant on each branch.
    static void DescendantsArrondis(QWidget* AControl, QList<IPtr<IArrondissable>>& AListe);
    void CadrerBordure(QPainter* ACanvas, const QRegion& ARegion);

    int32_t FRayonCourbure = 8;
    TCoinsArrondis FCoinsArrondis{TCoinsArrondisKind::akBasGauche, TCoinsArrondisKind::akHautDroit,
                                  TCoinsArrondisKind::akBasDroit};
    bool FBordure = false;
    uint32_t FLargeurBordure = 2;
    TKorCouleurActive FCouleurBordure;
    bool FParentRayonCourbure = true;
    bool FParentCoinsArrondis = true;
    bool FMAJregion = true;
    bool FWindowRgn = false;
    bool FEnLecture = false;
    QPointer<QWidget> FParent;
};

} // namespace sorv
