#pragma once
// Services of the relay application that the networking layer calls: the
// connection sequence, the link's connection information, the user on whose
// behalf orders run and the listener's administration. The relay registers
// them at start; a caller that finds none skips its step.

#include "core/services/DictionnaireExtensions.h"
#include "core/types/TypeVersion.h"

namespace sorv {

struct IPersonnalisationRelais : virtual IInterface {
    SORV_IID(IInterface, "{86A45887-A2C6-4BC6-966C-ABA4E040828A}")
    // 0 link down, 4 connected, 5 host record or refused login, 9 logged in.
    virtual void SetEtat(uint8_t AEtat) = 0;
    // True to accept the main server; EnCours is set while an update runs.
    virtual bool VerifierVersionServeur(const TypeVersion& AVersion, bool& AEnCours) = 0;
    virtual void VerifierReconnexionAutomatique() = 0;
};

struct IInformationsConnexion : virtual IInterface {
    SORV_IID(IInterface, "{520D4B9E-8ED5-41BF-B4BA-B8D53FADC4E8}")
    // Whether automatic reconnection is armed.
    virtual bool SessionOuverte() = 0;
    // Arming records the moment and asks for the listener after login.
    virtual void OuvrirSession(bool AOuvrir) = 0;
    virtual bool GetActiverServeurApresConnexion() = 0;
    virtual void SetActiverServeurApresConnexion(bool AActiver) = 0;
};

// The seven values of a connected user's context, in their order.
struct TypeContexteUtilisateur {
    uint32_t IdentConnexion = 0;
    uint32_t IdentConnexionServeur = 0;
    uint32_t IdentConnexionAnnexe = 0;
    uint8_t Statut = 6; // not authorised
    uint8_t GenreUtilisateur = 0;
    uint32_t IdentUtilisateur = 0;
    uint32_t IdentEtendu = 0;
};

struct IGestionUtilisateurConnecte : virtual IInterface {
    SORV_IID(IInterface, "{67DCD5DF-C569-45F7-A1B5-102C96758BC6}")
    virtual TypeContexteUtilisateur LireContexte() = 0;
    // Also looks the user's login up in the users base, for display.
    virtual void DefinirContexte(const TypeContexteUtilisateur& AContexte) = 0;
};

struct IAdministrationGestionPublication : virtual IInterface {
    SORV_IID(IInterface, "{810FB86A-5195-462A-8F3E-7A0B8B74D31B}")
    virtual bool GetArreteParAdministrateur() = 0;
};

} // namespace sorv
