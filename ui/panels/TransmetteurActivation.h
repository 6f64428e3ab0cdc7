#pragma once
// Passing a container's enabled state down to what it holds. Qt disables
// descendants implicitly; the transmitter sets each one's own state, and
// stops at a nested container that passes the state on itself.

#include "core/invoke/Crochets.h"
#include "ui/contracts/InterfaceControle.h"

#include <QPointer>
#include <QWidget>

#include <functional>

namespace sorv {

using TNotifyEventControle = std::function<void(QObject*)>;

struct ITransmetteurActivable : virtual IInterface {
    SORV_IID(IInterface, "{FA3FC292-502A-49F1-B424-7FA518C6347D}")
    virtual TNotifyEventControle GetSurActivation() = 0;
    virtual void SetSurActivation(TNotifyEventControle AEvent) = 0;
    virtual void MAJActivationDesDescandants(bool AActivation) = 0;
};

class TKorTransmetteurActivation {
public:
    explicit TKorTransmetteurActivation(QWidget* AParent) : FParent(AParent) {}

    TNotifyEventControle GetSurActivationB() const { return FSurActivation.Copie(); }
    // One owner: whoever builds the form (ECrochetOccupe over a live handler).
    void SetSurActivationB(TNotifyEventControle AEvent) { FSurActivation.Installer(std::move(AEvent)); }

    // Descendants take the state; on enabling, SurActivation follows.
    void MAJActivationDesDescandants(bool AActivation);
    // Each direct child takes the state; the children of one that is not a
    // transmitter follow, recursively. AExclus are neither changed nor
    // descended into (first level only).
    static void TransmettreActivation(QWidget* AControl, bool AActivation, const QList<QWidget*>& AExclus = {});

private:
    QPointer<QWidget> FParent;
    TCrochet<void(QObject*)> FSurActivation;
};

// The delegate through which a container answers ITransmetteurActivable.
class TKorDelegueTransmetteur : public TInterfaceControle, public ITransmetteurActivable {
public:
    explicit TKorDelegueTransmetteur(QWidget* AControl) : FTransmetteur(AControl) {}
    virtual ~TKorDelegueTransmetteur() = default;
    TNotifyEventControle GetSurActivation() override { return FTransmetteur.GetSurActivationB(); }
    void SetSurActivation(TNotifyEventControle AEvent) override { FTransmetteur.SetSurActivationB(std::move(AEvent)); }
    void MAJActivationDesDescandants(bool AActivation) override
    {
        FTransmetteur.MAJActivationDesDescandants(AActivation);
    }

protected:
    bool ChercherInterfaceControle(const TGUID& iid, void** obj) override
    {
        return ChercherInterfaces<ITransmetteurActivable>(this, iid, obj);
    }
    TKorTransmetteurActivation FTransmetteur;
};

} // namespace sorv
