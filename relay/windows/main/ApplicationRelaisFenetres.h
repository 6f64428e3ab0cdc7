#pragma once
// The relay with its windows: the main window, the client-connection window
// and the password dialog, made at launch, shown and hidden by the
// connection sequence, and freed at the end before the network modules.
// Also the relay's skins (skin 0 in "Violette", skin 1 in "Souris").

#include "relay/application/ApplicationRelais.h"
#include "relay/sequence/PersonnalisationRelais.h"
#include "relay/windows/lock/DlgVerificationMDP.h"
#include "ui/manager/ImplGestionSkin.h"

#include <QPointer>

#include <memory>

namespace sorv {

class TAdministrationEcranPrincipalRelais;
class TEcranClient;
class TEcranPrincipalRelais;
class TLienEcranClientRelais;

// The relay's skin manager.
class TGestionSkinRelais : public TGestionSkin {
    SORV_CLASSE(TGestionSkinRelais, TGestionSkin)
    using TGestionSkin::TGestionSkin;

protected:
    void ConstruireSkins() override;
};

// The windows as the connection sequence wants them at each of its states:
// the server choice (0, 1), the main window disabled under the password
// dialog (5, 6: input allowed; 7, 8: waiting for the answer), the main
// window enabled once logged in (9 to 11). Applied when the state changes.
class TFenetresRelais {
public:
    // Restore the application, hide the main window, show the
    // client-connection window, hide the password dialog.
    void AfficherChoixServeur();
    // Show the main window, enabled or not, and hide the choice window.
    void AfficherFichePrincipale(bool AActive);
    // Show the password dialog, input allowed (an empty field) or not.
    void AfficherDialogueMotDePasse(bool ASaisie);
    void MasquerDialogueMotDePasse();
    void LibererDialogueMotDePasse();
    bool FichePrincipaleExiste() const { return !FichePrincipale.isNull(); }
    // The windows of that state of the sequence, once per change.
    void AppliquerEtat(uint8_t AEtat);

    QPointer<TEcranPrincipalRelais> FichePrincipale;
    QPointer<TEcranClient> FicheClient;
    QPointer<TDlgVerificationMDP> DialogueMotDePasse;

private:
    int FEtatApplique = -1;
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
    TFenetresRelais& Fenetres() { return FFenetres; }

protected:
    void InitialiserSkins();
    void CreerFichePrincipale() override;
    void DetruireFichePrincipale() override;

private:
    IPtr<TGestionSkinRelais> FGestionSkin;
    IPtr<IGestionVerificationMDPReseau> FVerificationReseau;
    std::unique_ptr<TAdministrationEcranPrincipalRelais> FAdministration;
    std::unique_ptr<TLienEcranClientRelais> FLien;
    TFenetresRelais FFenetres;
    QPointer<TEcranPrincipalRelais> FFichePrincipale;
    QPointer<TEcranClient> FEcranClient;
    QPointer<TDlgVerificationMDP> FDialogue;
};

} // namespace sorv
