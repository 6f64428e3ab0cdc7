#pragma once
// The connected-users page of the main window: a title band over a skinned
// list of every client connected to the relay or seen on its discovery
// port, from which the administrator disconnects TCP clients.

#include "relay/windows/pages/ActionUtilisateursConnectesServeur.h"
#include "ui/lists/ListeTypes.h"
#include "ui/panels/Frame.h"

#include <QImage>

#include <memory>

class QMenu;
class QTimer;

namespace sorv {

struct IServeur;
class TKorSkinListe;
class TKorSkinPanelTitre;
class TSorvStringList;
struct TListSorvDrawState;

// The picture of a kind of program in the list's first column.
struct TypePNGImagesGenreProcess {
    TypeGenreProcess GenreProcess = TypeGenreProcess::GP_Inconnu;
    QImage Image;
};

// The list frame: paints the rows, expands and collapses relays and offers
// the disconnection (Delete key and pop-up menu).
class TFrameUtilisateurConnecte : public TKorSkinFrame, public IActualisable {
public:
    explicit TFrameUtilisateurConnecte(QWidget* AOwner = nullptr);
    ~TFrameUtilisateurConnecte() override;

    // Not owned; the previous one is detached.
    void SetAction(IActionAffichageUtilisateurConnecte* AAction);
    void Actualiser() override;

    TKorSkinListe* ListeConnections() const { return FListe; }
    QWidget* PanelUtilisateursConnectes() const { return FPanel; }
    const TAffichageListeUtilisateurConnecte& Table() const { return FTable; }

    // The disconnection of the selected rows, questions first.
    void ListeConnectionsSurSuppression();
    // Expands or collapses a relay row (display position from 0).
    void BasculerDeploiement(int APosition);
    // Fills the menu for the current selection.
    void InitialiserMenuDeconnexion(QMenu* AMenu);
    QString TexteHint(int APosition, const QString& AColonne) const;

    // The list's events.
    bool ListeConnectionsSurAutoriserHint(TKorSkinListe* AListe, int ALigne, const QString& AColonne);
    QString ListeConnectionsSurAccederHint(QObject* AListe, int ACol, int ALigne, QString& AColonne, int& ALargeurSup);
    QString ListeConnectionsSurAccederInfoFantome(TKorSkinListe* AListe, int ACol, int ARow);
    bool ListeConnectionsSurRequeteModification(TKorSkinListe* AListe, TListCoord ACellule);

    // Pictures by kind of program: with any, a first column shows them.
    // The relay has none. Set before the columns are made (SetImagesGenreProcess).
    void SetImagesGenreProcess(std::vector<TypePNGImagesGenreProcess> AImages);
    const std::vector<TypePNGImagesGenreProcess>& ImagesGenreProcess() const { return FImagesGenreProcess; }

    // Replaceable for tests: the clock (days) and the product code.
    std::function<TDateTime()> Maintenant;
    QString CodeProduit;
    bool DeconnexionAutorisee = true;
    // Ticks each second while shown: the durations are drawn anew.
    QTimer* MinuterieDuree() const { return FMinuterieDuree; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    void CreerColonnes();
    void DessinerCellule(const QString& AColonne, int ARow, QRect& ARect, const TListSorvDrawState& AEtat);
    void DessinerTitre(const QString& AColonne, int ARow, QRect& ARect);
    std::vector<int> PositionsSelectionnees() const;

    QWidget* FPanel = nullptr;
    QTimer* FMinuterieDuree = nullptr;
    TKorSkinListe* FListe = nullptr;
    TAffichageListeUtilisateurConnecte FTable;
    IActionAffichageUtilisateurConnecte* FAction = nullptr;
    uint32_t FIdentPropre = 0;
    std::vector<TypePNGImagesGenreProcess> FImagesGenreProcess;
};

class TFrameUtilisateursConnectesServeur : public TKorSkinFrame, public IAffichageTemporaire {
public:
    // Over the registered server role.
    explicit TFrameUtilisateursConnectesServeur(QWidget* AOwner = nullptr);
    // The server role is not owned and must outlive the page.
    TFrameUtilisateursConnectesServeur(IServeur* AServeur, QWidget* AOwner);
    ~TFrameUtilisateursConnectesServeur() override;

    // Called by the main window at each refresh of its relay state.
    void Actualiser() override;
    TFrameUtilisateurConnecte* FrameListe() const { return FFrame; }
    TKorSkinPanelTitre* PanelTitreConnections() const { return FTitre; }

protected:
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    TKorSkinPanelTitre* FTitre = nullptr;
    QWidget* FPanelListe = nullptr;
    TFrameUtilisateurConnecte* FFrame = nullptr;
    std::unique_ptr<TActionUtilisateursConnectesServeur> FAction;
};

} // namespace sorv
