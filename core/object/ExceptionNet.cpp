/*
 * Defines the network exception classes declared in the header and the behaviour of the two that
 * need more than a name. EExceptionAbandonLecture picks its message and title from its cause, on
 * request only. EExceptionArretServeurNecessaire answers one more interface than its base.
 */
#include "core/object/ExceptionNet.h"

namespace sorv {

// The parent named on each line matches the base class in the header.
// EExceptionEcritureFichierPhysique is the one that hangs below EExceptionEcritureFichier instead
// of EExceptionNet.
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionNet, EResultat)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionSerializationNetDonnee, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionDeserializationNetDonnee, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionLectureStream, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionLectureFichier, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionFormatFichierInconnu, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionFichierManquant, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionLectureCommandesSurConversion, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionAbandonLecture, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionEcritureFichier, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionEcritureFichierPhysique, EExceptionEcritureFichier)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionEcritureCommande, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionSerialisationArticle, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionDeserialisationArticle, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionVerrouillageFichier, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionControlePostLecture, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionControlePreEcriture, EExceptionNet)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionArretServeurNecessaire, EExceptionNet)

void EExceptionAbandonLecture::DeterminerMessageEtTitreSelonCause()
{
    if (FCause == TypeCauseAbandonLecture::ResterSilencieux)
        return;
    // A pre-filled cause with an empty message falls through to the generic text, so the user is
    // not shown a blank one.
    if (FCause == TypeCauseAbandonLecture::CausePreRenseignee && !Message().isEmpty())
        return;
    AffecterMessageEtTitre(QStringLiteral("Lecture de ce fichier de données impossible !"),
                           QStringLiteral("Lecture de la base impossible"));
}

void EExceptionAbandonLecture::AffecterMessageEtTitre(const QString& AMessage, const QString& ATitre)
{
    SetMessage(AMessage);
    FTitre = ATitre;
}

int32_t EExceptionArretServeurNecessaire::QueryInterface(const TGUID& iid, void** obj)
{
    // The base answers first; its success already carries the caller's reference.
    if (EExceptionNet::QueryInterface(iid, obj) == S_OK)
        return S_OK;
    if (ChercherInterfaces<IArretServeurNecessaire>(this, iid, obj)) {
        // ChercherInterfaces only fills the pointer, so the reference that the caller will release
        // is counted here.
        _AddRef();
        return S_OK;
    }
    *obj = nullptr;
    return E_NOINTERFACE;
}

} // namespace sorv
