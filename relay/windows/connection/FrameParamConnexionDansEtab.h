#pragma once
// The display "Dans l'établissement" of the client-connection window: the
// servers answering the link's discovery, the servers entered by address
// (with a creation row "Nouveau" when the settings may be changed), the
// connection and the desktop shortcut towards the chosen one.

#include "relay/windows/connection/ActualisableClient.h"
#include "relay/windows/connection/LienEcranClient.h"

#include <QColor>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <vector>

class QLabel;

namespace sorv {

class TKorSkinListe;
class TKorbsSkinButton;
class TKorbsSkinPanelEdit;
class TSorvStringList;
class TLienEcranClient;
struct IStockageParametresConnexionClient;

class TFrameParamConnexionDansEtab : public QWidget, public IActualisableClient {
public:
    TFrameParamConnexionDansEtab(TLienEcranClient* ALien, IStockageParametresConnexionClient* AStockage,
                                 QWidget* AParent = nullptr);
    ~TFrameParamConnexionDansEtab() override;

    // IActualisableClient
    void ActualiserSurActivation() override;
    void ActualiserSurChangementActivation() override;
    void Actualiser() override;

    // Exactly one row chosen in either list and the link's UDP active.
    bool ConnexionPossible() const;
    void Connecter();
    void BtnCreerRaccourciClick();
    // The discovery port: entered over its field, checked, then the link's
    // UDP transport restarts on it and the settings are written.
    void PanelSaisiePortDEnvoiUDPClick();
    // The link's default ports again.
    void BtnDefautClick();
    // The port of a direct row through the port entry over its cell (data
    // rows from 0).
    void SaisirPortServeurDirect(int ALigne);

    // Creation-row entry: address, then port, then designation adds the
    // server. False when the table refuses (the message is shown).
    bool CreerServeurDirect(const QString& AAdresse, const QString& APort, const QString& ADesignation);
    // Modifies one column (0 address, 1 port, 2 designation) of a direct row
    // (data rows from 0).
    bool ModifierServeurDirect(int ALigne, int AColonne, const QString& ATexte);
    void SupprimerServeurDirect(int ALigne);

    // What a cell shows: data rows from 0; -1 is the direct list's creation
    // row with its pending values.
    struct TCelluleServeur {
        QString Texte;
        bool Italique = false;
        QColor Couleur;
    };
    TCelluleServeur CelluleDecouverte(int ALigne, int AColonne) const;
    TCelluleServeur CelluleDirecte(int ALigne, int AColonne) const;
    int NombreServeursDecouverts() const { return int(FIndicesDecouverte.size()); }
    int NombreServeursDirects() const { return int(FNumerosDirects.size()); }
    // The hint of a direct row: its designation.
    QString HintServeurDirect(int ALigne) const;
    // The row chosen in a list (data rows from 0), -1 unless exactly one.
    int LigneDecouverteChoisie() const;
    int LigneDirecteChoisie() const;
    // Chooses a row as a click would (-1 clears), the other list cleared.
    void ChoisirServeurDecouvert(int ALigne);
    void ChoisirServeurDirect(int ALigne);

    TKorSkinListe* ListeConnexions() const { return FListeConnexions; }
    TKorSkinListe* ListeConnexionsDirectes() const { return FListeConnexionsDirectes; }
    TKorbsSkinButton* BtnConnexion() const { return FBtnConnexion; }
    TKorbsSkinButton* BtnCreerRaccourci() const { return FBtnCreerRaccourci; }
    TKorbsSkinButton* BtnDefaut() const { return FBtnDefaut; }
    TKorbsSkinPanelEdit* PanelSaisiePortDEnvoiUDP() const { return FPanelSaisiePortDEnvoiUDP; }
    QLabel* TextePortDEnvoiUDP() const { return FTextePortUdp; }
    QWidget* PanelPrincipal() const { return FPanelPrincipal; }

    // The text entry over a list cell (at most ALongueurMax characters);
    // replaceable for tests. False when cancelled.
    std::function<bool(TSorvStringList*, int ACol, int ARow, QString& ATexte, int ALongueurMax)> Saisir;

    // The window's connect item follows the buttons.
    std::function<void(bool)> SurConnexionPossible;
    // The link's discovery transport was restarted: the window's client
    // item is refreshed.
    std::function<void()> SurChangementClient;

protected:
    bool eventFilter(QObject* AObjet, QEvent* AEvenement) override;
    void resizeEvent(QResizeEvent* AEvenement) override;

private:
    void CreerListes();
    void ConstruireListeDecouverte();
    void ConstruireListeDirecte();
    void ColonnesDirectes();
    void Disposer();
    void AppliquerEtats();
    void SurSelection(TKorSkinListe* AListe);
    void DessinerTitre(TSorvStringList* AListe, const QString& ATexte, QRect& ARect);
    void DessinerCellule(TSorvStringList* AListe, const TCelluleServeur& ACellule, QRect& ARect);
    // The direct list's edit procedures, one per column.
    void EditerAdresse(int ACol, int ARow, bool& AContinuer);
    void EditerPort(int ACol, int ARow, bool& AContinuer);
    void EditerDesignation(int ACol, int ARow, bool& AContinuer);
    void CurseurSurCellule(TKorSkinListe* AListe, QPoint APosition);
    // The data row (from 0) of a grid row of the direct list.
    int LigneDirecte(int ARow) const;
    uint32_t NumeroDirect(int ALigne) const;
    void ViderEnAttente();

    TLienEcranClient* FLien;
    IStockageParametresConnexionClient* FStockage;
    QWidget* FPanelPrincipal;
    QLabel* FTitreDecouverte;
    QLabel* FTitreDirecte;
    TKorbsSkinPanelEdit* FPanelSaisiePortDEnvoiUDP;
    QLabel* FTextePortUdp;
    TKorbsSkinButton* FBtnDefaut;
    TKorSkinListe* FListeConnexions;
    TKorSkinListe* FListeConnexionsDirectes;
    TKorbsSkinButton* FBtnConnexion;
    TKorbsSkinButton* FBtnCreerRaccourci;
    // Discovery rows: indexes in the link's servers present.
    std::vector<int> FIndicesDecouverte;
    std::vector<TServeurPresent> FServeursDecouverts;
    std::vector<uint32_t> FNumerosDirects;
    bool FDirecteModifiable = false;
    // The creation row's pending values.
    QString FAdresseEnAttente;
    QString FPortEnAttente;
    // A refused creation goes back to the address.
    bool FRetourAdresse = false;
};

} // namespace sorv
