#pragma once
// What the client-connection window asks of the frame of its current
// display.

namespace sorv {

class IActualisableClient {
public:
    virtual ~IActualisableClient() = default;
    // The display has just become the current one.
    virtual void ActualiserSurActivation() = 0;
    // The link's discovery transport or connection mode changed.
    virtual void ActualiserSurChangementActivation() = 0;
    virtual void Actualiser() = 0;
};

} // namespace sorv
