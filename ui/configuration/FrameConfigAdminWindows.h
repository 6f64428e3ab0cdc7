#pragma once
// The configuration tool's page: URL prefix reservations, certificate
// bindings and certificate import, the default proxy; once at start, the
// data folder's rights and one URL reservation. Without administrator
// rights it only shows. Every message goes through the simple-message
// service.

#include "app/httpconfig/AdminConfigHttp.h"
#include "app/httpconfig/ParamConfigAdminWindows.h"
#include "ui/configuration/EditeurSddl.h"
#include "ui/panels/Frame.h"

#include <QStringList>

#include <functional>
#include <memory>

class QLabel;
class QTableWidget;

namespace sorv {

class TKorbsSkinButton;
class TKorbsSkinEdit;
class TKorbsSkinNumericEdit;
class TKorbsSkinPageControl;
class TKorbsSkinPasswordEdit;
class TKorbsSkinTabSheet;
class TKorLabelVerrMaj;
class TKorSkinCheckBox;
class TKorSkinGroupBox;
class TKorSkinPanel;

inline const QString SSddlEcouteUtilisateurs = QStringLiteral("D:(A;;GX;;;BU)");
inline const QString SAppIdLiaisons = QStringLiteral("{23CB6E9A-ECD5-4ED5-A6BC-65F378452B07}");

class TFrameConfigAdminWindows : public TKorSkinFrame {
public:
    explicit TFrameConfigAdminWindows(QWidget* AOwner = nullptr, TKorbsSkinData* ASkin = nullptr);
    ~TFrameConfigAdminWindows() override;

    // Shows the tabs asked for, keeps the record and posts the start-up work.
    void SetParametres(const TypeParamConfigAdminWindows& AParametres);
    const TypeParamConfigAdminWindows& Parametres() const { return FParametres; }
    // F5 refreshes.
    void TraiterTouche(int AToucheQt);
    void Rafraichir();

    // What IPv4 and IPv6 allow (found at creation); sets the binding
    // button's caption, raises when neither is there.
    void SetProtocoles(bool AIpV4, bool AIpV6);

    // The actions, as the controls start them.
    void ReserverPrefixe(const QString& APrefixe);
    void EditerDroits(int AReservation);
    void SupprimerReservation(int AReservation);
    void VoirCertificat(int ALiaison);
    void SupprimerLiaison(int ALiaison);
    void BtnImporterCertificatsClick();
    void BtnCreerLiaisonsClick();
    // Opens SelecPfx and puts the chosen file into EdNomFichier.
    void BtnParcourirClick();
    void EnregistrerProxy();
    void AccesDirectClique();

    const QList<TypeReservationUrl>& Reservations() const { return FReservations; }
    const QList<TypeLiaisonCertificat>& Liaisons() const { return FLiaisons; }
    int ReservationCourante() const;
    bool EstAdministrateur() const { return FAdministrateur; }

    // Replaceable dialogs (tests, other hosts): the prefix entry, the
    // certificate choice (its SHA-1, empty when none), the rights editor.
    std::function<bool(QString&)> SaisirPrefixe;
    std::function<QByteArray()> ChoisirCertificat;
    std::function<bool(const QString& ANomObjet, QString& ASddl, const TypeDroitsEditablesSddl&)> EditerSddl;
    // Called once the start-up work asks for the host form to close.
    std::function<void()> SurFermeture;

    // Components, by role.
    TKorbsSkinPageControl* Onglets;
    TKorbsSkinTabSheet* OngletReservations;
    TKorbsSkinTabSheet* OngletLiaisons;
    TKorbsSkinTabSheet* OngletProxy;
    QLabel* LabelExplicationReservations;
    QTableWidget* ListeReservations;
    TKorbsSkinButton* BtnSupprimerReservation;
    QLabel* LabelExplicationLiaisons;
    QWidget* PanelCommandesLiaisons;
    QLabel* LabelNomFichier;
    QLabel* LabelMotDePasse;
    QLabel* LabelPortIp;
    TKorSkinGroupBox* GroupBoxImport;
    TKorbsSkinEdit* EdNomFichier;
    TKorbsSkinButton* BtnParcourir;
    TKorbsSkinPasswordEdit* EdMotDePasse;
    TKorLabelVerrMaj* KorLabelVerrMaj1;
    TKorbsSkinButton* BtnImporterCertificats;
    TKorbsSkinButton* BtnGenererCertificat;
    TKorSkinGroupBox* GroupBoxCreation;
    TKorbsSkinNumericEdit* EdPortIp;
    TKorbsSkinButton* BtnCreerLiaisons;
    QTableWidget* ListeLiaisons;
    TKorbsSkinButton* BtnSupprimerLiaison;
    QLabel* LabelExplicationProxy;
    TKorSkinGroupBox* GroupBoxProxyWinHttp;
    TKorSkinCheckBox* cbWinHttpAccesDirect;
    QWidget* PanelWinHttpConfig;
    TKorbsSkinEdit* edWinHttpProxy;
    TKorbsSkinEdit* edWinHttpProxyBypass;
    TKorbsSkinButton* btnModifierConfigWinHttp;
    TKorSkinGroupBox* GroupBoxProxyWinINet;
    QLabel* edWinINetAutoDetect;
    QLabel* edWinINetAutoConfigUrl;
    QLabel* edWinINetProxy;
    QLabel* edWinINetProxyBypass;
    // The file choice of the import: a file name, empty when none.
    std::function<QString()> SelecPfx;

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    bool eventFilter(QObject* AObjet, QEvent* AEvent) override;

private:
    void Construire();
    void AppliquerDroits();
    void TravailDeDemarrage();
    void TravailDeDemarrageSansGarde();
    void SelectionnerPrefixe(const QString& APrefixe);
    void RemplirListes();
    void CelluleActivee(QTableWidget* AListe, int ALigne, int AColonne);

    TypeParamConfigAdminWindows FParametres;
    bool FAdministrateur = false;
    bool FIpV4 = true, FIpV6 = true;
    std::unique_ptr<TAdminConfigHttp> FAdmin;
    QList<TypeReservationUrl> FReservations;
    QStringList FDroits;
    QList<TypeLiaisonCertificat> FLiaisons;
};

// Whether this machine can open IPv4 and IPv6 sockets.
void ProtocolesIpDisponibles(bool& AIpV4, bool& AIpV6);

} // namespace sorv
