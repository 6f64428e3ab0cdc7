/*
 * Keeps one pending message per kind of network event and shows it on request. DefinirMessage
 * fills the slot of a kind, and AfficherMessageEnAttente empties that slot before it opens the
 * box, choosing a timed or a modal one. The box can run a nested event loop, so the slot, the
 * idle-processing hooks and the life of the object itself are handled with re-entry in mind.
 */
#include "net/link/GestionMessageEvenementsReseaux.h"

#include "core/services/MessageSimple.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TGestionMessageEvenementsReseaux, TObjetInterfacable, nullptr, nullptr)

TGestionMessageEvenementsReseaux::TGestionMessageEvenementsReseaux(bool AAffichageTemporise,
                                                                   IInterface* APremiereInterface,
                                                                   IInformationsConnexion* AInformationsConnexion)
    : TObjetInterfacable(true), FAffichageTemporise(AAffichageTemporise), FPremiereInterface(APremiereInterface),
      FInformationsConnexion(AInformationsConnexion)
{
}

IPtr<IInformationsConnexion> TGestionMessageEvenementsReseaux::InformationsConnexion() const
{
    // The object given at construction wins; a failed lookup in the registry gives a null pointer
    // instead of an exception.
    if (FInformationsConnexion)
        return FInformationsConnexion;
    try {
        return GetExtensionTypee<IInformationsConnexion>();
    } catch (const std::exception&) {
        return {};
    }
}

bool TGestionMessageEvenementsReseaux::MessageEnAttente(TypeGenreMessageReseau AGenre) const
{
    return FMessages[size_t(AGenre) % FMessages.size()].Present;
}

void TGestionMessageEvenementsReseaux::DefinirMessage(TypeGenreMessageReseau AGenre, const QString& AMessage,
                                                      const QString& ATitre)
{
    // The modulo keeps an out-of-range kind inside the array. A second message of the same kind
    // replaces the first, so the last one stored is the one shown.
    TMessage& m = FMessages[size_t(AGenre) % FMessages.size()];
    m.Message = AMessage;
    m.Titre = ATitre;
    m.Present = true;
}

void TGestionMessageEvenementsReseaux::AfficherMessageEnAttente(TypeGenreMessageReseau AGenre)
{
    TMessage& m = FMessages[size_t(AGenre) % FMessages.size()];
    if (!m.Present)
        return;
    // Taken before showing: a box's nested loop may store the next one.
    const QString message = std::exchange(m.Message, QString());
    const QString titre = std::exchange(m.Titre, QString());
    m.Present = false;
    // A timed box is used when asked for at construction, when a first interface was given, or
    // when a session is open; otherwise the box waits for the user.
    bool temporise = FAffichageTemporise || bool(FPremiereInterface);
    if (!temporise) {
        const IPtr<IInformationsConnexion> c = InformationsConnexion();
        try {
            temporise = c && c->SessionOuverte();
        } catch (const std::exception&) {
            // No session to ask: the box is shown without a delay.
        }
    }
    // The box's nested loop may release this object.
    const auto vie = FVie.Temoin();
    if (FSuspendreTraitementInactif)
        FSuspendreTraitementInactif();
    try {
        if (temporise)
            AfficherMessageSimpleAvecDelai(message, titre, DelaiAffichageTemporise, GMS_Information, BMS_OK);
        else
            AfficherMessageSimple(true, message, titre, GMS_Information, BMS_OK);
    } catch (const std::exception&) {
        // Messages never raise.
    }
    if (!vie)
        return;
    // Reached after a box that failed to show as well, so a suspension is followed by its
    // resumption as long as the object lives.
    if (FReprendreTraitementInactif)
        FReprendreTraitementInactif();
}

} // namespace sorv
