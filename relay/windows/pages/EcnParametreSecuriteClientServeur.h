#pragma once
// The security-parameters page of the main window: the security level and
// the address rules of the listener (privileged, prohibited or controlled
// addresses, the addresses web servers and relays may come from), written
// to the listener's security object after every change and editable only
// while the listener is stopped; a second tab holds the security monitor.

#include "net/admission/ParametreSecuriteClientServeur.h"
#include "relay/windows/pages/ActionUtilisateursConnectesServeur.h"
#include "relay/windows/pages/TexteParametreSecurite.h"
#include "ui/inputs/Saisies.h"
#include "ui/lists/ListeTypes.h"
#include "ui/panels/Frame.h"

#include <functional>
#include <map>

class QLabel;

namespace sorv {

class TFichePanneauControleSecuriteClientServeur;
class TKorSkinCheckBox;
class TKorSkinCheckBoxGroupBox;
class TKorSkinGroupBox;
class TKorSkinListe;
class TKorSkinPanelTitre;
class TKorSkinRadioButton;
class TKorbsSkinPageControl;
class TKorbsSkinSlider;
class TKorbsSkinTabSheet;
class TSorvStringList;

class TFicheParametreSecuriteClientServeur : public TKorSkinFrame, public IAffichageTemporaire {
public:
    // The security object and the listener are looked up in the extension
    // registry; without a security object the page edits nothing.
    explicit TFicheParametreSecuriteClientServeur(QWidget* AOwner = nullptr);
    ~TFicheParametreSecuriteClientServeur() override;

    // Called by the main window after each start or stop: reloads all; a
    // damaged stored level is shown as an error, never raised to the window.
    void Actualiser() override;
    // Raises EConvertError when the stored level is not a number; the page
    // is still loaded as far as the text went and follows the listener.
    void ChargerSecurite();
    void AppliquerTexte(const QString& ATexte);
    QString ConstruireTexte() const;
    void EnregistrerTexte();

    void ChangerLeNiveauDeSecurite();
    // Each level caption centred under its tick.
    void PlacerLegendesNiveaux();
    // The filtering group, either box, either radio button.
    void SurChangement();
    void SurCheckBoxClick() { SurChangement(); }
    void SurModificationCheckBox() { SurChangement(); }
    void ActualiserActivation();
    void AutoriserModification(bool AValeur);
    void ConstruireListes();
    // Rules of that kind a list shows.
    int NombreAdresses(uint32_t AGenre) const;
    void PageControlSecuriteChange();
    void AfficherSurveillance();
    void RafraichirSurveillance();
    QString GetTexteSurveillance() const;

    // The kind a list shows (its tag).
    uint32_t GenreListe(const TKorSkinListe* AListe) const;
    const TXiEnregistrementParametreSecuriteClientServeur& Regles() const { return FParametres.Regles; }
    QString PremiereAdresse() const { return FPremiereAdresse; }
    bool EstRelais() const { return FEstRelais; }

    // The in-place entry of a cell (at most 15 characters); replaceable for
    // tests. True with the text when validated.
    std::function<bool(TSorvStringList*, int, int, QString&)> Saisir;
    // Whether the listener runs; by default the registered server role's.
    std::function<bool()> ServeurActif;

    // Per list.
    void SaisirAdresse(TKorSkinListe* AListe, int ACol, int ARow, TypeToucheDeValidation& AToucheFinale,
                       bool& AContinuer);
    bool SurCreation(TKorSkinListe* AListe);
    void SurSuppression(TKorSkinListe* AListe);
    bool SurAccederAuPremier(TKorSkinListe* AListe, TListCoord ACellule);
    bool SurAvancer(TKorSkinListe* AListe, TListCoord ACellule);

    TKorSkinPanelTitre* SorvPanelTitre = nullptr;
    TKorbsSkinPageControl* PageControlSecurite = nullptr;
    TKorbsSkinTabSheet* TabSheetTouteConnexion = nullptr;
    TKorbsSkinTabSheet* TabSheetVoirLesConnexions = nullptr;
    QWidget* PanelVoirLesConnexions = nullptr;
    TKorSkinGroupBox* GroupBoxNiveauSecurite = nullptr;
    TKorbsSkinSlider* TrackBarNiveauSecurite = nullptr;
    QLabel* SorvPanelTexteNiveauDesactive = nullptr;
    QLabel* SorvPanelTexteNiveauFaible = nullptr;
    QLabel* SorvPanelTexteNiveauMoyen = nullptr;
    QLabel* SorvPanelTexteNiveauEleve = nullptr;
    QLabel* LabelTitreTexteNiveauSecurite = nullptr;
    QLabel* LabelProtectionDesIdentifiants = nullptr;
    QLabel* LabeljournalisationSaturation = nullptr;
    QLabel* LabelLimitationDuNombreDeTentative = nullptr;
    TKorSkinGroupBox* GroupBoxPrivilegiees = nullptr;
    TKorSkinListe* SorvStringListAdressesPrivilegieesClient = nullptr;
    TKorSkinCheckBoxGroupBox* GroupBoxadresseostranenet = nullptr;
    QLabel* LabelautoriserOstranenet = nullptr;
    TKorSkinListe* SorvStringListSaisissezIPPosteNet = nullptr;
    TKorSkinCheckBox* CheckBoxOstraneNetInterdireClient = nullptr;
    QLabel* LabelautoriserRelais = nullptr;
    TKorSkinListe* SorvStringListSaisissezIPPosteRelais = nullptr;
    TKorSkinCheckBox* CheckBoxRelaisInterdireClient = nullptr;
    TKorSkinGroupBox* GroupBoxAdressesControlees = nullptr;
    TKorSkinListe* SorvStringListAdresseInterditeCLient = nullptr;
    TKorSkinRadioButton* RadioButtonadresseinterdiction = nullptr;
    TKorSkinRadioButton* RadioButtonadresseautorisation = nullptr;
    TFichePanneauControleSecuriteClientServeur* Surveillance() const { return FSurveillance; }

private:
    void InitialiserTextesSecurite();
    void CreerColonnes(TKorSkinListe* AListe);
    void DessinerTitreAdresse(TKorSkinListe* AListe, const QString& AColonne, int ARow, QRect& ARect);
    void DessinerAdresse(TKorSkinListe* AListe, const QString& AColonne, QRect& ARect);
    void DessinerCreationAdresse(TKorSkinListe* AListe, QRect& ARect);
    QColor CouleurListe(const TKorSkinListe* AListe) const;
    std::vector<TKorSkinListe*> Listes() const;
    void Changement();

    IPtr<IAdminParametresSecuriteClientServeur> FSecurite;
    bool FEstRelais = true;
    TypeParametresSecuritePage FParametres;
    QString FPremiereAdresse;
    TKorSkinListe* FListeEnCreation = nullptr;
    TFichePanneauControleSecuriteClientServeur* FSurveillance = nullptr;
    // Empty while the page loads, so what it sets is not written back.
    std::function<void()> FSurChangement;
    // The rule under each list's row cursor (a position in its shown rules).
    std::map<const TKorSkinListe*, int> FCurseurs;
};

} // namespace sorv
