#pragma once
// The password dialog ("Connexion") and its modal three-attempt check. In
// network mode the connection sequence gives the proposed user and receives
// the typed credentials; locally the caller compares them.

#include "core/object/Interfaces.h"
#include "store/credentials/LoginChiffre.h"
#include "ui/dialogs/FormeArrondieModale.h"

#include <functional>

class QLabel;

namespace sorv {

class TKorbsSkinButton;
class TKorbsSkinEdit;
class TKorbsSkinPasswordEdit;
class TKorLabelVerrMaj;

struct IGestionVerificationMDPReseau : virtual IInterface {
    SORV_IID(IInterface, "{1D6C550C-8928-4598-B8A1-CF910CAD8203}")
    virtual void GetUtilisateurPropose(QString& ACaption, QString& AUtilisateur, bool& AUtilisateurModifiable) = 0;
    virtual void ValiderIdentifiants(const QString& AUtilisateur, const QString& AMotDePasse) = 0;
    virtual void AnnulerIdentification() = 0;
};

inline constexpr int32_t mrOkMDP = mrOkModal;
inline constexpr int32_t mrCancelMDP = mrCancelModal;
inline constexpr int NombreEssaisMotDePasse = 3;
inline constexpr uint32_t DelaiMessageMotDePasseIncorrect = 2500;
inline const QString SMotDePasseIncorrect = QStringLiteral("Mot de passe incorrect !");

class TDlgVerificationMDP : public TKorSkinFormArrondieModale {
public:
    explicit TDlgVerificationMDP(QWidget* AOwner = nullptr, TKorbsSkinData* ASkin = nullptr);
    ~TDlgVerificationMDP() override;

    // ShowModal answers OK (1) or Cancel (2); a service has no one to
    // answer: Cancel at once.

    void AutoriserSaisie();
    void InterdireSaisie();
    // Empties the password field (a new try).
    void ViderMotDePasse();
    bool MotDePasseVide() const;
    // The fields and buttons as widgets (for focus and input), where their
    // own headers cannot be included.
    QWidget* ChampMotDePasse() const;
    QWidget* BoutonOK() const;
    QWidget* BoutonAnnuler() const;
    QString UtilisateurAffiche() const;
    QString LibelleBoutonOK() const;

    // Network mode when set; not owned beyond the dialog's life.
    IPtr<IGestionVerificationMDPReseau> GestionReseau;

    QLabel* LUserName = nullptr;
    TKorbsSkinEdit* PUserName = nullptr;
    QLabel* Label1 = nullptr;
    TKorbsSkinPasswordEdit* EditMotDePasse = nullptr;
    TKorLabelVerrMaj* KorLabelVerrMaj1 = nullptr;
    QWidget* PanelBouton = nullptr;
    TKorbsSkinButton* BtnCancel = nullptr;
    TKorbsSkinButton* BtnOK = nullptr;

    // Called each time the dialog is shown (tests type and click from it).
    std::function<void(TDlgVerificationMDP*)> SurAffichage;

protected:
    void AvantModal() override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void keyPressEvent(QKeyEvent*) override;
    bool eventFilter(QObject*, QEvent*) override;

private:
    void ClicOK();
    void ClicAnnuler();
    bool FAnnulationSignalee = false;
};

// The modal check against a stored password, showing the stored login:
// up to three attempts; true when one matched. Nothing typed is kept.
bool VerifierMotDePasse(const QString& ATitre, const TypeMotDePasseChiffre& AMotDePasse,
                        const TypeLoginChiffre& ALogin);

// Lets tests and the relay build the dialog their own way (default: the
// skin manager's skin 1 when one is registered).
using TFabriqueDlgVerificationMDP = std::function<TDlgVerificationMDP*()>;
void DefinirFabriqueDlgVerificationMDP(TFabriqueDlgVerificationMDP AFabrique);

} // namespace sorv
