/*
 * Converts the security page's parameters to and from a text of ";" fields, each cut by ":", and
 * keeps the address rules sorted by kind. ConstruireTexte and AppliquerTexte mirror each other, so
 * a field changed in one must be changed in the other. Kinds are numbers in memory and names in
 * the text, and a rule keeps the names it was read with so that an unknown one survives the round
 * trip. The two client boxes travel as rules without addresses and never enter the rule list.
 */
#include "relay/windows/pages/TexteParametreSecurite.h"

#include "core/object/SysUtils.h"
#include "core/text/Chaine.h"
#include "core/text/ConversionChaine.h"

#include <algorithm>

namespace sorv {

namespace {

// Must stay at or above NombreParametresSecuriteClientServeur: NomParametreSecurite then gives an
// empty name for it, which makes NomEcrit fall back on the name that was read.
constexpr uint32_t GenreInconnu = 127;

QString NomEcrit(uint32_t AGenre, const QString& ANomLu)
{
    const QString nom = NomParametreSecurite(AGenre);
    return nom.isEmpty() ? ANomLu : nom;
}

// AppliquerTexte cuts fields at ";" and their parts at ":", so none of the four texts may contain
// either character.
QString ChampRegle(const QString& AIP1, const QString& AIP2, const QString& AGenre, const QString& AInterdiction)
{
    return QStringLiteral("IP:") + AIP1 + u':' + AIP2 + u':' + AGenre + u':' + AInterdiction + u';';
}

} // namespace

void TXiEnregistrementParametreSecuriteClientServeur::Ajouter(const TypeEnregistrementParametreSecuriteClientServeur& ARegle)
{
    // After the last rule of its kind: the order of kinds, then of entry.
    const auto ou = std::upper_bound(FRegles.begin(), FRegles.end(), ARegle, [](const auto& a, const auto& b) {
        // Only the kind is compared, and upper_bound lands after the equal ones: adding kind 3 to
        // 2, 3, 3, 7 inserts at index 3. The search needs a sorted vector, which holds because
        // rules enter only through here.
        return a.TypeAdresse < b.TypeAdresse;
    });
    FRegles.insert(ou, ARegle);
}

// Returns indexes into FRegles, in ascending order, so the place in the result is the row in the
// list. Adding or removing a rule makes earlier results stale. A rule shows only if its
// Interdiction is set to Aucune; the record's default of 0 keeps it hidden.
std::vector<int> TXiEnregistrementParametreSecuriteClientServeur::ReglesAffichees(uint32_t AGenre) const
{
    std::vector<int> r;
    for (int i = 0; i < Nombre(); ++i)
        if (FRegles[size_t(i)].TypeAdresse == AGenre &&
            FRegles[size_t(i)].Interdiction == GenresAdresse::Aucune)
            r.push_back(i);
    return r;
}

bool TXiEnregistrementParametreSecuriteClientServeur::SupprimerAffichee(uint32_t AGenre, int APosition)
{
    const auto affichees = ReglesAffichees(AGenre);
    if (APosition < 0 || APosition >= int(affichees.size()))
        return false;
    // The row is translated to its index in the whole vector: if the kind's rules sit at indexes 1
    // and 2, row 1 erases index 2. Erasing keeps the order that Ajouter relies on.
    FRegles.erase(FRegles.begin() + affichees[size_t(APosition)]);
    return true;
}

QString NomParametreSecurite(uint32_t AGenre)
{
    // The bound is checked before the cast, since AGenre may be the unknown kind or any other
    // number.
    if (AGenre >= uint32_t(NombreParametresSecuriteClientServeur))
        return {};
    return NomParametreSecuriteClientServeur(TypeParametre(AGenre));
}

// Tries each kind's name in turn; the match is exact, including case.
uint32_t GenreParametreSecurite(const QString& ANom)
{
    for (uint32_t i = 0; i < uint32_t(NombreParametresSecuriteClientServeur); ++i)
        if (ANom == NomParametreSecurite(i))
            return i;
    return GenreInconnu;
}

QString ConstruireTexte(const TypeParametresSecuritePage& AParametres)
{
    QString texte = SVersionTexteSecurite + u';';
    texte += QStringLiteral("NiveauSecurite:") + QString::number(AParametres.Niveau) + u';';
    texte += QStringLiteral("BOOLEAN:GererParInterdiction:") +
             (AParametres.GererParInterdiction ? QStringLiteral("1") : QStringLiteral("0")) + u';';
    texte += QStringLiteral("BOOLEAN:FiltrageDesApplications:") +
             (AParametres.FiltrageDesApplications ? QStringLiteral("1") : QStringLiteral("0")) + u';';
    bool champ = false;
    const auto& regles = AParametres.Regles;
    for (int i = 0; i < regles.Nombre(); ++i) {
        const auto& r = regles.Regle(i);
        // A rule lacking one address is not written. With both missing it would be read back as a
        // box instead of a rule.
        if (r.IP1.isEmpty() || r.IP2.isEmpty())
            continue;
        texte += ChampRegle(r.IP1, r.IP2, NomEcrit(r.TypeAdresse, r.NomTypeAdresse),
                            NomEcrit(r.Interdiction, r.NomInterdiction));
        champ = true;
    }
    // A checked box is a field with two empty addresses, "IP:::" followed by the address kind and
    // the client kind as interdiction. AppliquerTexte recognises it by exactly that shape.
    const QString client = NomParametreSecurite(GenresAdresse::AdresseClient);
    if (AParametres.InterdireClientServeurHttp) {
        texte += ChampRegle({}, {}, NomParametreSecurite(GenresAdresse::AdresseServeurHttp),
                            client);
        champ = true;
    }
    if (AParametres.InterdireClientRelais) {
        texte += ChampRegle({}, {}, NomParametreSecurite(GenresAdresse::AdresseRelais),
                            client);
        champ = true;
    }
    // The extra ";" forms an empty field, the mark at which AppliquerTexte stops. It is added only
    // after at least one "IP" field.
    if (champ)
        texte += u';';
    return texte;
}

void AppliquerTexte(const QString& ATexte, TypeParametresSecuritePage& AParametres)
{
    // Rules and boxes are cleared before the version is checked, so they are lost even when the
    // text is refused. The level and the two switches keep their earlier values unless a field
    // sets them.
    AParametres.Regles.Vider();
    AParametres.InterdireClientServeurHttp = false;
    AParametres.InterdireClientRelais = false;
    QString reste = ATexte;
    if (CouperAuCaractere(reste, u';') != SVersionTexteSecurite)
        return;
    for (;;) {
        QString champ = CouperAuCaractere(reste, u';');
        // Ends at the end of the text or at the first empty field; whatever follows ";;" is not
        // read.
        if (champ.isEmpty())
            break;
        const QString cle = CouperAuCaractere(champ, u':');
        if (cle == QLatin1String("BOOLEAN")) {
            const QString nom = CouperAuCaractere(champ, u':');
            // After two cuts champ holds only the value, and anything other than "1" counts as no.
            const bool oui = champ == QLatin1String("1");
            if (nom == QLatin1String("FiltrageDesApplications"))
                AParametres.FiltrageDesApplications = oui;
            else if (nom == QLatin1String("GererParInterdiction"))
                AParametres.GererParInterdiction = oui;
        } else if (cle == QLatin1String("IP")) {
            TypeEnregistrementParametreSecuriteClientServeur r;
            r.IP1 = CouperAuCaractere(champ, u':');
            r.IP2 = CouperAuCaractere(champ, u':');
            r.NomTypeAdresse = CouperAuCaractere(champ, u':');
            r.NomInterdiction = CouperAuCaractere(champ, u':');
            // An unknown name becomes 127 here while its text stays in the record, from which
            // NomEcrit writes it back.
            r.TypeAdresse = GenreParametreSecurite(r.NomTypeAdresse);
            r.Interdiction = GenreParametreSecurite(r.NomInterdiction);
            if (r.IP1.isEmpty() && r.IP2.isEmpty()) {
                // A box, not a rule: kept out of the lists, so rows never shift.
                if (r.Interdiction == GenresAdresse::AdresseClient) {
                    if (r.TypeAdresse == GenresAdresse::AdresseServeurHttp)
                        AParametres.InterdireClientServeurHttp = true;
                    else if (r.TypeAdresse == GenresAdresse::AdresseRelais)
                        AParametres.InterdireClientRelais = true;
                }
                // Passes over Ajouter, including for a field without addresses that matches
                // neither box.
                continue;
            }
            AParametres.Regles.Ajouter(r);
        } else if (cle == QLatin1String("NiveauSecurite")) {
            int32_t niveau = 0;
            // Raising here leaves AParametres partly filled, with the rules and switches from the
            // fields already read.
            if (!TryStrToInt(champ, niveau))
                throw EConvertError(Format(QStringLiteral("'%s' n'est pas une valeur entière valide"), {champ}));
            // A number outside the levels is brought to the nearest one: 0 becomes 1 and 9 becomes
            // 4.
            AParametres.Niveau = std::clamp(niveau, 1, 4);
        }
    }
}

TypeTextesNiveau TextesNiveau(int ANiveau)
{
    const QString protection = QStringLiteral("Protection des identifiants et mot de passe des utilisateurs");
    const QString limitation = QStringLiteral("Limitation du nombre de tentatives de connexion UDP par seconde");
    // The %1 is filled per level below, with 30 minutes for levels 2 and 3 and 10 for level 4.
    const QString journal = QStringLiteral("Journalisation de la saturation du serveur et de la liste des dernières "
                                           "connexions toutes les %1 minutes");
    switch (ANiveau) {
    case 1:
        return {QStringLiteral("Désactivé"), QStringLiteral("Aucune protection des identifiants et mots de passe"),
                QStringLiteral("Aucune journalisation de la saturation du serveur"),
                QStringLiteral("Aucune protection contre les tentatives de saturation du serveur (dénis de service)")};
    case 2:
        return {QStringLiteral("Niveau faible"), protection + u' ' + QStringLiteral("(1 minute de blocage après 5 essais)"),
                journal.arg(30), limitation + QStringLiteral(" (200)")};
    case 3:
        return {QStringLiteral("Niveau moyen"), protection + u' ' + QStringLiteral("(1 minute de blocage après 3 essais)"),
                journal.arg(30), limitation + QStringLiteral(" (100)")};
    case 4:
        return {QStringLiteral("Niveau élevé"),
                protection + u' ' + QStringLiteral("(5 minutes de blocage après 3 essais)"), journal.arg(10),
                limitation + QStringLiteral(" (50)")};
    default:
        // An unknown level gives four empty texts.
        return {};
    }
}

} // namespace sorv
