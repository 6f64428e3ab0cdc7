#pragma once
// The relay with its windows: the main window, the client-connection window
// and the password dialog, made at launch, shown and hidden by the
// connection sequence, and freed at the end before the network modules.
// Also the relay's skins (skin 0 in "Violette", skin 1 in "Souris").

#include "relay/application/ApplicationRelais.h"
#include "relay/sequence/PersonnalisationRelais.h"
#include "relay/windows/lock/DlgVerificationMDP.h"
#include "ui/manager/GestionSkinRelais.h"

#include <QPalette>
#include <QPointer>

#include <memory>
#include <optional>

namespace sorv {

class TAdministrationEcranPrincipalRelais;
class TGestionMessageEvenementsReseaux;
class TEcranClient;
class TEcranPrincipalRelais;
class TLienEcranClientRelais;

// The relay's skins with the windows' colour sets.
class TGestionSkinRelaisFenetres : public TGestionSkinRelais {
    SORV_CLASSE(TGestionSkinRelaisFenetres, TGestionSkinRelais)
    using TGestionSkinRelais::TGestionSkinRelais;

protected:
    void ConstruireSkins() override;
};

// The windows as the connection sequence drives them (it owns this object;
// the windows belong to the application).
class TFenetresRelais : public TFenetresSequence {
public:
    void AfficherChoixServeur() override;
    void AfficherFichePrincipale(bool AActive) override;
    // Input allowed: a new try, from an empty field.
    void AfficherDialogueMotDePasse(bool ASaisie) override;
    void MasquerDialogueMotDePasse() override;
    void LibererDialogueMotDePasse() override;
    bool FichePrincipaleExiste() const override { return !FichePrincipale.isNull(); }

    QPointer<TEcranPrincipalRelais> FichePrincipale;
    QPointer<TEcranClient> FicheClient;
    QPointer<TDlgVerificationMDP> DialogueMotDePasse;
};

class TApplicationRelaisFenetres : public TApplicationRelaisSorv {
    SORV_CLASSE(TApplicationRelaisFenetres, TApplicationRelaisSorv)

    TApplicationRelaisFenetres();
    ~TApplicationRelaisFenetres() override;

    void Initialiser() override;
    void LancerApplication() override;
    void Finaliser() override;

    TEcranPrincipalRelais* FichePrincipale() const;
    TEcranClient* EcranClient() const;
    TDlgVerificationMDP* DialogueMotDePasse() const;
    // The application's title: "Sorv" and the version's year label.
    QString TitreApplication() const { return FTitreApplication; }

protected:
    void InitialiserSkins();
    // The link's message service, as the application registered it.
    TGestionMessageEvenementsReseaux* MessagesReseau() const;
    void CreerFichePrincipale() override;
    void DetruireFichePrincipale() override;

private:
    IPtr<TGestionSkinRelaisFenetres> FGestionSkin;
    // The application's palette before the relay's selection colours.
    std::optional<QPalette> FPaletteAvant;
    QString FTitreApplication;
    IPtr<IGestionVerificationMDPReseau> FVerificationReseau;
    std::unique_ptr<TAdministrationEcranPrincipalRelais> FAdministration;
    std::unique_ptr<TLienEcranClientRelais> FLien;
    // Owned by the connection sequence once given.
    TFenetresRelais* FFenetres = nullptr;
    QPointer<TEcranPrincipalRelais> FFichePrincipale;
    QPointer<TEcranClient> FEcranClient;
    QPointer<TDlgVerificationMDP> FDialogue;
};

} // namespace sorv
