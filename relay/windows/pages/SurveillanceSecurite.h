#pragma once
// What the security monitor shows, read from the blacklist's monitor text:
// the recently connected addresses with their stations, and the recent
// saturations of the discovery port. Plain data and functions; the
// monitor's frame paints them.

#include "core/object/Serialisation.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sorv {

struct TypePointeurAffichageIPPosteConnecte {
    TDateTime Heure = 0; // time of day only
    uint32_t IP_1 = 0, IP_2 = 0, IP_3 = 0, IP_4 = 0;
    QString IdentifiantMachine;
    bool EnBlackListe = false;
    uint32_t NombreSuspension = 0;
    QString PointBlackList; // kept, not shown

    QString TexteAdresse() const;
    bool MemeAdresse(const TypePointeurAffichageIPPosteConnecte& A) const
    {
        return IP_1 == A.IP_1 && IP_2 == A.IP_2 && IP_3 == A.IP_3 && IP_4 == A.IP_4;
    }
};

struct TypePointeurAffichageDateHeureSaturation {
    TDateTime DateHeureSaturation = 0;
};

using TXiPointeurAffichageIPPosteConnecte = std::vector<TypePointeurAffichageIPPosteConnecte>;
using TXiPointeurAffichageDateHeureSaturation = std::vector<TypePointeurAffichageDateHeureSaturation>;

struct TSurveillanceSecurite {
    TXiPointeurAffichageIPPosteConnecte Postes;
    TXiPointeurAffichageDateHeureSaturation Saturations; // ascending
};

// Sections "name?value?" (IPPosteConnecte, PosteConnecteIdentifie,
// DateHeureSaturation); stations in groups of six ";" fields, an incomplete
// last group ignored; an address seen twice, once without station, is kept
// once with its station.
TSurveillanceSecurite LireTexteSurveillance(const QString& ATexte);
// The two values of that text, each read on its own.
TXiPointeurAffichageDateHeureSaturation LireSaturations(const QString& AValeur);
TXiPointeurAffichageIPPosteConnecte LirePostes(const QString& AValeur);

// Sort modes: 1 time, 2 address, 3 suspended first, 4 most suspended first.
std::vector<size_t> IndexParTri(const std::vector<TypePointeurAffichageIPPosteConnecte>& APostes, int AMode);
// The mode of a sort column's name; any other name gives 1.
int ModeDeColonneTri(const QString& AColonne);

// The address cell: in mode 2 grouped by address (AGras: an address line
// without station; AItalique: a station under its address).
QString TexteAdressePoste(const std::vector<TypePointeurAffichageIPPosteConnecte>& APostes, size_t AIndice, int AMode,
                          bool& AGras, bool& AItalique);

// The level reminder (1..4) and the matching title of the connection list.
QString TexteRappelNiveau(int ANiveau);
QString TexteDerniereConnexion(int ANiveau);

} // namespace sorv
