#pragma once
// The settings document: one XML file (next to the executable by default)
// with one section per component under "ROOT", and a copy per major.minor
// version in the all-users data folder (the user's own data folder where
// the all-users one cannot be written), from which sections are recovered
// when the file is missing or unreadable.

#include "core/object/ObjetInterfacable.h"
#include "core/services/PersistanceParametresApplicatifIntf.h"
#include "core/text/XMLFormateur.h"
#include "core/types/TypeVersion.h"

namespace sorv {

struct IRecuperateurConfiguration : virtual IInterface {
    SORV_IID(IInterface, "{4DCE8772-2590-4388-B0B2-A5654DC7D69C}")
    virtual void Sauvegarder(xmlDoc* ADocument) = 0;
    // Null when there is no usable copy.
    virtual void ChargerAnterieur(DocumentXML& ADocument) = 0;
};

// The document as saved: declaration, CR LF, the root; CR kept as is.
QByteArray TexteDocumentParametres(xmlDoc* ADocument);
// Raises "Erreur Lecture Fichier XML" or "root invalide". Only a regular
// file is read, and only up to a bound; ACause then says why it was not.
DocumentXML ChargerDocumentParametres(const QString& ANomFichier, QString* ACause = nullptr);
// The per-version copy's name: "<major>-<minor, two wide>.mxcfg".
QString NomCopieParametres(const TypeVersion& AVersion);

class TPersistanceParametresApplicatif : public TObjetInterfacable, public virtual IPersistanceParametresApplicatif {
    SORV_CLASSE(TPersistanceParametresApplicatif, TObjetInterfacable)
    SORV_INTERFACES(IPersistanceParametresApplicatif)

    // An empty name means the executable's path with the extension ".xcfg".
    TPersistanceParametresApplicatif(const QString& ANomFichier, IRecuperateurConfiguration* ARecuperateur);

    // IPersistanceParametresApplicatif
    bool Sauvegarder() override;
    void Charger() override;
    xmlNodePtr GetRacine() override;
    bool ChercherSection(const QString& ATag, xmlNodePtr& ANoeud, bool& AAnterieure, int32_t& AVersion) override;
    void GetSection(const QString& ATag, int32_t AVersion, bool ARemplacer, xmlNodePtr& ANoeud) override;

    QString GetNomFichier();

private:
    void InitialiserDocument();

    IPtr<IRecuperateurConfiguration> Recuperateur;
    DocumentXML Document;
    DocumentXML DocumentAnterieur;
    QString NomFichier;
    // The file could not be read nor set aside: it is not saved over.
    bool FIllisibleGarde = false;
};

class TRecuperateurConfiguration : public TObjetInterfacable, public virtual IRecuperateurConfiguration {
    SORV_CLASSE(TRecuperateurConfiguration, TObjetInterfacable)
    SORV_INTERFACES(IRecuperateurConfiguration)

    TRecuperateurConfiguration() : TObjetInterfacable(true) {}

    // The all-users data folder of the component.
    virtual QString GetDossier();
    // The user's own data folder of the component: the copies go there when
    // the all-users one cannot be written (a relay run by an ordinary user).
    virtual QString GetDossierUtilisateur();
    // "<major>-<minor, two wide>.mxcfg" in the all-users folder.
    virtual QString GetNomFichier();
    // The copy of the most recent version not newer than the running one,
    // in either folder.
    virtual bool ChercherFichierAnterieur(QString& AChemin);

    // IRecuperateurConfiguration
    void Sauvegarder(xmlDoc* ADocument) override;
    void ChargerAnterieur(DocumentXML& ADocument) override;

private:
    // Said once in the journal, once the journal exists.
    void AnnoncerCopieUtilisateur();
    // What became of the all-users copy ANom left behind, for the journal.
    QString RetirerAncienneCopie(const QString& ANom);

    bool FDansDossierUtilisateur = false;
    bool FAnnonce = false;
    bool FTemporairesSupprimes = false;
    QString FDetailCopieUtilisateur;
};

} // namespace sorv
