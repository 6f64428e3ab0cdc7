/*
 * Holds what is known of the published base and tells listeners when its name or loaded state
 * changes. The setters store the value and then go through Publier, which fetches the event's
 * current invoker from the manager. The server profile is kept apart, as one ident shared by the
 * process.
 */
#include "net/link/InfosBasePublieeServeur.h"

#include "store/users/AccesBaseUtilisateurs.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TImplInfosBasePublieeServeur, TObjetInterfacable, nullptr, nullptr)

TImplInfosBasePublieeServeur::TImplInfosBasePublieeServeur(TGestionnaireInvocateursMultiples* AGestionnaireInvocateurs)
    : TObjetInterfacable(true), FGestionnaireInvocateurs(AGestionnaireInvocateurs)
{
}

void TImplInfosBasePublieeServeur::SetEtatCharge(bool AValeur)
{
    if (FEtatCharge == AValeur)
        return;
    // Stored before publishing, so a listener that reads the state back gets the new value.
    FEtatCharge = AValeur;
    Publier(TypeEventInfosBasePublieeServeur::IBPS_EtatChargeChange);
}

void TImplInfosBasePublieeServeur::SetNomBase(const QString& AValeur)
{
    if (FNomBase == AValeur)
        return;
    FNomBase = AValeur;
    Publier(TypeEventInfosBasePublieeServeur::IBPS_NomBaseChange);
}

void TImplInfosBasePublieeServeur::Publier(TypeEventInfosBasePublieeServeur ATypeEvent)
{
    // Without a manager the values are still kept, but no event leaves.
    if (!FGestionnaireInvocateurs)
        return;
    TInfosBasePublieeServeurChangeEvent e;
    FGestionnaireInvocateurs->Invocateur<TInfosBasePublieeServeurChangeEvent>()->GetInvocateur(e);
    e(this, ATypeEvent);
}

namespace {
uint32_t GIdentProfilServeurBasePubliee = 0;
}

uint32_t GetNumeroProfilServeurBasePubliee()
{
    TXiProfilServeur* t = GetXiProfilsServeur();
    return t && GIdentProfilServeurBasePubliee != 0 ? t->NumeroParIdent(GIdentProfilServeurBasePubliee) : 0;
}

void SetIdentProfilServeurBasePubliee(uint32_t ANumero)
{
    TXiProfilServeur* t = GetXiProfilsServeur();
    // The number is turned into an ident here and looked up again at each read, so a profile
    // renumbered later gives its current number. An absent table or a number of 0 clears the
    // ident.
    GIdentProfilServeurBasePubliee = t && ANumero != 0 ? t->IdentParNumero(ANumero) : 0;
}

} // namespace sorv
