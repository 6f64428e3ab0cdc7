#include "app/layers/ApplicationDBKorvane.h"

#include "store/base/Verifiables.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TApplicationDBKorvane, TApplicationKorvane, nullptr, nullptr)

TApplicationDBKorvane::TApplicationDBKorvane()
{
    // The most derived override answers: the call is virtual at each error.
    TSingletonVerifiables::GetSurErreurService().Ajouter(this, [this](IErreur* AErreur) {
        AfficherErreurBase(AErreur);
    });
    FAbonne = true;
}

TApplicationDBKorvane::~TApplicationDBKorvane()
{
    Desabonner();
}

void TApplicationDBKorvane::BeforeDestruction()
{
    Desabonner();
    TApplicationKorvane::BeforeDestruction();
}

void TApplicationDBKorvane::Desabonner()
{
    if (!FAbonne)
        return;
    FAbonne = false;
    // A service already finalised took its subscribers with it; asking for
    // it again would create a new one.
    if (TSingletonVerifiables::GetService(false))
        TSingletonVerifiables::GetSurErreurService().Enlever(this);
}

void TApplicationDBKorvane::AfficherErreurBase(IErreur*) {}

} // namespace sorv
