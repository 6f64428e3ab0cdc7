/*
 * Adapts the skinned progress window to the interfaces through which callers drive a wait window.
 * The factory creates the adapter, the adapter creates the window, and later calls are forwarded
 * to it. The window can disappear before its adapter, so forwarding checks the QPointer and
 * otherwise does nothing or returns a neutral value.
 */
#include "ui/patience/FabriquePatienceSkin.h"

#include "ui/patience/Patience.h"
#include "ui/manager/ImplGestionSkin.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TFichePatienceSkin, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFabriquePatienceSkin, TObjetInterfacable, nullptr, nullptr)

TFichePatienceSkin::TFichePatienceSkin(QObject* AProprietaire, const QString& ATexte, uint8_t AOptions)
    : TObjetInterfacable(true)
{
    TKorbsSkinData* skin = nullptr;
    // With no skin manager the window is still created, with a null skin.
    if (IPtr<IGestionSkin> g = GestionSkin())
        skin = g->GetSkinData(1);
    // An owner that is null or not a widget casts to null, leaving the window without a parent.
    // With a parent, Qt may delete the window first.
    FFenetre = new TKorSkinPatience(qobject_cast<QWidget*>(AProprietaire), ATexte, AOptions, skin);
}

TFichePatienceSkin::~TFichePatienceSkin()
{
    // Deleting is harmless if the parent already did it, since the pointer is then null.
    delete FFenetre.data();
}

void TFichePatienceSkin::Afficher()
{
    if (FFenetre)
        FFenetre->Afficher();
}

void TFichePatienceSkin::Fermer()
{
    // Closing only hides: the window can be shown again and lives until the destructor.
    if (FFenetre)
        FFenetre->Masquer();
}

void TFichePatienceSkin::Masquer()
{
    Fermer();
}

bool TFichePatienceSkin::EstInterrompu()
{
    // A vanished window counts as not interrupted, so work polling this carries on.
    return FFenetre && FFenetre->EstInterrompu();
}

void TFichePatienceSkin::SetTexte(const QString& ATexte)
{
    if (FFenetre)
        FFenetre->SetTexte(ATexte);
}

void TFichePatienceSkin::SetTexteInfoProgression(const QString& ATexte)
{
    if (FFenetre)
        FFenetre->SetTexteInfoProgression(ATexte);
}

void TFichePatienceSkin::SetValeur(uint32_t AValeur)
{
    if (FFenetre)
        FFenetre->SetValeur(AValeur);
}

void TFichePatienceSkin::SetValeurMin(uint32_t AValeur)
{
    if (FFenetre)
        FFenetre->SetValeurMin(AValeur);
}

void TFichePatienceSkin::SetValeurMax(uint32_t AValeur)
{
    if (FFenetre)
        FFenetre->SetValeurMax(AValeur);
}

void TFichePatienceSkin::Avancer(uint32_t APas)
{
    if (FFenetre)
        FFenetre->Avancer(APas);
}

void TFichePatienceSkin::SetOptions(uint8_t AOptions)
{
    if (FFenetre)
        FFenetre->SetOptions(AOptions);
}

uint8_t TFichePatienceSkin::GetOptions()
{
    return FFenetre ? FFenetre->GetOptions() : 0;
}

IPtr<IFichePatienceVcl> TFabriquePatienceSkin::CreerPatience(QObject* AProprietaire, const QString& ATexte,
                                                             int32_t AGenre)
{
    // Only the low eight bits of the kind survive as options: 0x103 becomes 3.
    return IPtr<IFichePatienceVcl>(New<TFichePatienceSkin>(AProprietaire, ATexte, uint8_t(AGenre)));
}

} // namespace sorv
