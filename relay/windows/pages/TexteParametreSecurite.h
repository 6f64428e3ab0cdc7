#pragma once
// The security parameters as the security page edits them: the level, the
// two switches, the address rules and the two "no client from these
// addresses" boxes, read from and written to the settings text that the
// listener's security object keeps. Plain data and functions; the page
// shows them. The rules themselves are enforced by the blacklist.

#include "net/admission/BlackListageClientServeur.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace sorv {

using TypeParametre = TypeParametreSecuriteClientServeur;

// The kinds a rule holds, by their short names.
namespace GenresAdresse {
constexpr uint32_t Aucune = 1;
constexpr uint32_t AdresseControlee = 2;
constexpr uint32_t AdressePrivilegiee = 3;
constexpr uint32_t AdresseInderdite = 4;
constexpr uint32_t AdresseServeurHttp = 6;
constexpr uint32_t AdresseRelais = 7;
constexpr uint32_t AdresseClient = 9;
} // namespace GenresAdresse

struct TypeEnregistrementParametreSecuriteClientServeur {
    QString IP1;
    QString IP2;
    uint32_t TypeAdresse = 0;
    uint32_t Interdiction = 0;
    // A name this program does not know, written back as it was read.
    QString NomTypeAdresse;
    QString NomInterdiction;
};

// The page's rules, in the order of their kind then of their entry.
class TXiEnregistrementParametreSecuriteClientServeur {
public:
    void Vider() { FRegles.clear(); }
    void Ajouter(const TypeEnregistrementParametreSecuriteClientServeur& ARegle);
    int Nombre() const { return int(FRegles.size()); }
    const TypeEnregistrementParametreSecuriteClientServeur& Regle(int AIndice) const { return FRegles.at(size_t(AIndice)); }
    // The rules a list of that kind shows: its kind, no interdiction.
    std::vector<int> ReglesAffichees(uint32_t AGenre) const;
    // Removes the rule shown at APosition (from 0) of that kind's list;
    // False when there is none.
    bool SupprimerAffichee(uint32_t AGenre, int APosition);

private:
    std::vector<TypeEnregistrementParametreSecuriteClientServeur> FRegles;
};

struct TypeParametresSecuritePage {
    int32_t Niveau = 3;
    bool GererParInterdiction = true;
    bool FiltrageDesApplications = false;
    bool InterdireClientServeurHttp = false;
    bool InterdireClientRelais = false;
    TXiEnregistrementParametreSecuriteClientServeur Regles;
};

inline const QString SVersionTexteSecurite = QStringLiteral("version 1.0");

// The kind's name in the settings text; empty outside the kinds.
QString NomParametreSecurite(uint32_t AGenre);
// The kind of a name; a name outside the kinds gives 127.
uint32_t GenreParametreSecurite(const QString& ANom);

// Rules with both addresses, then the boxes, then a closing empty field.
QString ConstruireTexte(const TypeParametresSecuritePage& AParametres);
// Starts from no rules and unchecked boxes; a text without the version
// line sets nothing more. Raises EConvertError on a level that is not a
// number.
void AppliquerTexte(const QString& ATexte, TypeParametresSecuritePage& AParametres);

// The level texts (1..4): title, identifiers line, journal line, discovery
// limit line, each without its "- ".
struct TypeTextesNiveau {
    QString Titre;
    QString Identifiants;
    QString Journal;
    QString Limitation;
};
TypeTextesNiveau TextesNiveau(int ANiveau);

} // namespace sorv
