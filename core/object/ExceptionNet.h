/*
 * Declares the family of exceptions rooted at EExceptionNet, so that a handler can catch one kind
 * of failure or all of them through the root. Most members differ only by type and are produced by
 * a local macro with their parent's constructors. Two are written out: one carries a cause and a
 * title for an abandoned read, the other exposes a marker interface that a query can detect.
 */
#pragma once
// The networked base's exception family: each member carries an optional
// result tree, whose message becomes the exception's.

#include "core/object/Resultat.h"

namespace sorv {

class EExceptionNet : public EResultat {
    SORV_EXCEPTION(EExceptionNet, EResultat)
    using EResultat::EResultat;
};

// Makes a class that adds only its type: every constructor comes from P. P must already be
// complete, so EExceptionEcritureFichier has to stay above EExceptionEcritureFichierPhysique.
#define SORV_EXCEPTION_NET(T, P)                                               \
    class T : public P {                                                       \
        SORV_EXCEPTION(T, P)                                                   \
        using P::P;                                                            \
    };

SORV_EXCEPTION_NET(EExceptionSerializationNetDonnee, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionDeserializationNetDonnee, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionLectureStream, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionLectureFichier, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionFormatFichierInconnu, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionFichierManquant, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionLectureCommandesSurConversion, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionEcritureFichier, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionEcritureFichierPhysique, EExceptionEcritureFichier)
SORV_EXCEPTION_NET(EExceptionEcritureCommande, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionSerialisationArticle, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionDeserialisationArticle, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionVerrouillageFichier, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionControlePostLecture, EExceptionNet)
SORV_EXCEPTION_NET(EExceptionControlePreEcriture, EExceptionNet)
#undef SORV_EXCEPTION_NET

enum class TypeCauseAbandonLecture : uint8_t {
    PasDErreur = 0,
    VersionUlterieure = 1,
    // DeterminerMessageEtTitreSelonCause leaves both message and title as they are.
    ResterSilencieux = 2,
    // Keeps the message already set; an empty one is replaced by the generic text.
    CausePreRenseignee = 3,
    ErreurInconnue = 4,
};

// Has a window title besides its message. Causes other than ResterSilencieux and
// CausePreRenseignee all lead to the same generic text.
class EExceptionAbandonLecture : public EExceptionNet {
    SORV_EXCEPTION(EExceptionAbandonLecture, EExceptionNet)

    EExceptionAbandonLecture() = default;
    // Does not work out the message or the title: whoever raises it calls
    // DeterminerMessageEtTitreSelonCause or AffecterMessageEtTitre afterwards.
    EExceptionAbandonLecture(TypeCauseAbandonLecture ACause, IResultat* AResultat)
        : EExceptionNet(AResultat), FCause(ACause)
    {
    }

    // Fills the generic message and title unless the cause says otherwise.
    virtual void DeterminerMessageEtTitreSelonCause();
    void AffecterMessageEtTitre(const QString& AMessage, const QString& ATitre);

    TypeCauseAbandonLecture FCause = TypeCauseAbandonLecture::PasDErreur;
    // Empty until AffecterMessageEtTitre runs.
    QString FTitre;
};

// Marker: the peer must raise the exception again and stop serving.
struct IArretServeurNecessaire : virtual IInterface {
    SORV_IID(IInterface, "{511D0675-E0BC-4961-9430-12E78C7B8C2E}")
};

class EExceptionArretServeurNecessaire : public EExceptionNet, public virtual IArretServeurNecessaire {
    SORV_EXCEPTION(EExceptionArretServeurNecessaire, EExceptionNet)
    using EExceptionNet::EExceptionNet;

    // Extends the base query with IArretServeurNecessaire.
    int32_t QueryInterface(const TGUID& iid, void** obj) override;
};

} // namespace sorv
