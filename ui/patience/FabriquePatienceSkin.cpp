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
    if (IPtr<IGestionSkin> g = GestionSkin())
        skin = g->GetSkinData(1);
    FFenetre = new TKorSkinPatience(qobject_cast<QWidget*>(AProprietaire), ATexte, AOptions, skin);
}

TFichePatienceSkin::~TFichePatienceSkin()
{
    delete FFenetre.data();
}

void TFichePatienceSkin::Afficher()
{
    if (FFenetre)
        FFenetre->Afficher();
}

void TFichePatienceSkin::Fermer()
{
    if (FFenetre)
        FFenetre->Masquer();
}

void TFichePatienceSkin::SetTexte(const QString& ATexte)
{
    if (FFenetre)
        FFenetre->SetTexte(ATexte);
}

void TFichePatienceSkin::Reinitialiser()
{
    if (FFenetre) {
        FFenetre->SetValeurMin(0);
        FFenetre->SetValeur(0);
    }
}

void TFichePatienceSkin::SetMaximum(int32_t AMaximum)
{
    if (FFenetre)
        FFenetre->SetValeurMax(uint32_t(std::max(0, AMaximum)));
}

void TFichePatienceSkin::Demarrer()
{
    Afficher();
}

void TFichePatienceSkin::Avancer(int32_t AValeur)
{
    if (FFenetre)
        FFenetre->Avancer(uint32_t(std::max(0, AValeur)));
}

void TFichePatienceSkin::Terminer()
{
    Fermer();
}

IPtr<IFichePatienceVcl> TFabriquePatienceSkin::CreerPatience(QObject* AProprietaire, const QString& ATexte,
                                                             int32_t AGenre)
{
    return IPtr<IFichePatienceVcl>(New<TFichePatienceSkin>(AProprietaire, ATexte, uint8_t(AGenre)));
}

} // namespace sorv
