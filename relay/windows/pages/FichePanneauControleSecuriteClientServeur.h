#pragma once
// The security monitor ("Voir les connexions"): what the listener's
// blacklist recorded, the recently connected addresses with their stations
// and the recent saturations of the discovery port, in two skinned lists;
// unblocking every suspended address. It never refreshes by itself: its
// page gives it the monitor text.

#include "relay/windows/pages/ActionUtilisateursConnectesServeur.h"
#include "relay/windows/pages/SurveillanceSecurite.h"
#include "ui/lists/ListeTypes.h"
#include "ui/panels/Frame.h"

#include <functional>

class QLabel;

namespace sorv {

class TKorSkinListe;
class TKorbsSkinButton;
class TSorvStringList;
struct TListSorvDrawState;

class TFichePanneauControleSecuriteClientServeur : public TKorSkinFrame, public IAffichageTemporaire {
public:
    explicit TFichePanneauControleSecuriteClientServeur(QWidget* AOwner = nullptr);
    ~TFichePanneauControleSecuriteClientServeur() override;

    // Nothing to refresh on its own.
    void Actualiser() override {}
    void LireTexteSurveillance(const QString& ATexte);
    void AfficherListesSurveillance();
    void ActualiserRappelNiveau();

    // The level recalled (1..4), set by the page before each reading.
    int NiveauSecurite = 3;
    // Asks the page for the text again; the page's own method.
    std::function<void()> RequeteRafraichissement;

    void SorvSpeedButtonRafraichirClick();
    void KorbsSkinButtonViderListeIPSuspendues1Click();
    void SurTrierIPPosteConnecte();

    int ModeTri() const { return FModeTri; }
    const TXiPointeurAffichageIPPosteConnecte& Postes() const { return FPostes; }
    const TXiPointeurAffichageDateHeureSaturation& Saturations() const { return FSaturations; }
    // The three values cut from the last monitor text.
    QString TexteIPPosteConnecte, TextePosteConnecteIdentifie, TexteDateHeureSaturation;

    QLabel* LabelDerniereConnexion = nullptr;
    TKorbsSkinButton* SorvSpeedButtonRafraichir = nullptr;
    QLabel* LabelIPPosteConnecte = nullptr;
    TKorSkinListe* SorvSortedStringListIPPosteConnecte = nullptr;
    TKorbsSkinButton* KorbsSkinButtonViderListeIPSuspendues1 = nullptr;
    QLabel* LabelRappelNiveauSecurite = nullptr;
    QLabel* Labeltitredernieresaturation = nullptr;
    TKorSkinListe* SorvStringListSaturation = nullptr;

    // Empties the listener's blacklist; by default the registered server
    // role's, skipped when none is.
    std::function<void()> ViderBlacklist;

private:
    // Row iteration of both lists: the cursor follows the painted row.
    bool SurAccederAuPremierIPPosteConnecte(TListCoord ACellule);
    bool SurAvancerIPPosteConnecte(TListCoord ACellule);
    bool SurAccederAuPremierListeSaturation(TListCoord ACellule);
    bool SurAvancerListeSaturation(TListCoord ACellule);

    void DessinerTitrePoste(const QString& AColonne, QRect& ARect);
    void DessinerPoste(const QString& AColonne, QRect& ARect);
    void DessinerTitreSaturation(const QString& AColonne, QRect& ARect);
    void DessinerSaturation(const QString& AColonne, QRect& ARect);

    TXiPointeurAffichageIPPosteConnecte FPostes;
    TXiPointeurAffichageDateHeureSaturation FSaturations;
    std::vector<size_t> FOrdre;
    int FModeTri = 1;
    int FCurseurPoste = -1;
    int FCurseurSaturation = -1;
};

} // namespace sorv
