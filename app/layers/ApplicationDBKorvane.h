#pragma once
// The database layer of the application object: the errors the record
// store's self-checks report are shown through AfficherErreurBase.

#include "app/frame/ApplicationKorvane.h"
#include "core/object/Resultat.h"

namespace sorv {

class TApplicationDBKorvane : public TApplicationKorvane {
    SORV_CLASSE(TApplicationDBKorvane, TApplicationKorvane)

    // Subscribes to the error procedures of the data-checking service.
    TApplicationDBKorvane();
    ~TApplicationDBKorvane() override;

    // Shows an error of the data-checking service; nothing here.
    virtual void AfficherErreurBase(IErreur* AErreur);

protected:
    void BeforeDestruction() override;

private:
    void Desabonner();
    bool FAbonne = false;
};

} // namespace sorv
