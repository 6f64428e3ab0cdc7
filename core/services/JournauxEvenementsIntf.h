/*
 * Declares how code writes to the event journals without knowing who implements them. A writer
 * obtains IJournauxEvenements through one of the two accessors at the end, then writes through it
 * or asks it for the single journal of a given genre. Both interfaces take entries in the same
 * form: category, priority word, summary, detail and level.
 */
#pragma once
// The event-journal service (an HTML journal and the system log), found in
// the extension registry; writers skip their entry when it is absent.

#include "core/services/DictionnaireExtensions.h"
#include "core/object/Flux.h"

namespace sorv {

enum class TypeGenreJournalEvenements : uint8_t { GJE_HTML = 0, GJE_Windows = 1 };
using TypeGenreJournalEvenement = TypeGenreJournalEvenements;

// Priority words of an entry.
inline const QString SJournalInformations = QStringLiteral("Informations");
inline const QString SJournalAvertissement = QStringLiteral("Avertissement");
inline const QString SJournalSuccesSecurite = QStringLiteral("SuccesSecurite");
inline const QString SJournalEchecSecurite = QStringLiteral("EchecSecurite");
// SignalerEchecEcriture files its entries under this word, at level 1.
inline const QString SJournalAnomalie = QStringLiteral("Anomalie");

struct IJournalEvenements : virtual IInterface {
    SORV_IID(IInterface, "{BE4C30A3-9420-45EA-9283-8518D5A630CE}")
    virtual void Ecrire(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                        const QString& ADetail, uint32_t ANiveau) = 0;
    virtual void AjouterCategorie(const QString& AIdent, const QString& ANom, const QString& ADescription,
                                  uint32_t AIDMessages, bool AObligatoire, uint32_t ANiveauActivationMax,
                                  uint32_t ANiveauActivation) = 0;
    virtual void Afficher() = 0;
    virtual void SetNiveauActivation(const QString& AIdent, uint32_t ANiveau) = 0;
};

// No failure of a journal reaches the caller of Ecrire.
struct IJournauxEvenements : virtual IInterface {
    SORV_IID(IInterface, "{1BDF5D05-4FA1-4F53-8A36-8E61D8EABA88}")
    virtual void CreerJournaux() = 0;
    // The four texts share one type, so swapped arguments compile without complaint; keep the
    // order category, priority, summary, detail.
    virtual void Ecrire(const QString& ACategorie, const QString& APriorite, const QString& AInfos,
                        const QString& ADetail, uint32_t ANiveau) = 0;
    virtual void AjouterCategorie(const QString& AIdent, const QString& ANom, const QString& ADescription,
                                  uint32_t AIDMessages, bool AObligatoire, uint32_t ANiveauActivationMax,
                                  uint32_t ANiveauActivation) = 0;
    virtual void SetNiveauActivation(const QString& AIdent, uint32_t ANiveau) = 0;
    virtual void SetActif(TypeGenreJournalEvenements AGenre, bool AActif) = 0;
    // Nil while that journal is not open: SignalerEchecEcriture relies on this for GJE_HTML to
    // decide whether to write an entry at once or hold it back.
    virtual IPtr<IJournalEvenements> GetJournal(TypeGenreJournalEvenements AGenre) = 0;
    virtual QString GetNomFichier(TypeGenreJournalEvenements AGenre) = 0;
    virtual TStream* GetFlux(TypeGenreJournalEvenements AGenre) = 0;
    virtual void Afficher(TypeGenreJournalEvenements AGenre) = 0;
};

// Nil when nothing is registered and also off the main thread, so test the result before use.
// EInvalidCast if the registered object does not implement the interface.
inline IPtr<IJournauxEvenements> GetJournauxEvenements()
{
    return GetExtensionTypee<IJournauxEvenements>();
}

// On False, AJournaux has been overwritten with nil. EInvalidCast still passes through, and
// AJournaux then keeps its former value.
inline bool TryGetJournauxEvenements(IPtr<IJournauxEvenements>& AJournaux)
{
    return TryGetExtensionTypee(AJournaux);
}

} // namespace sorv
