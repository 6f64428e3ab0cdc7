/*
 * Builds an application's identity: names, year labels, titles, version shifts and data folders,
 * plus the contact details of a country. A product class goes through ConstructionProduit, which
 * asks DefinirVersion for the version, lets ConstructionGenerique set the common fields, then
 * replaces the product ones. NomsProduit supplies the names and MillesimeProduit the years that
 * TitreAvecNoms assembles into a title. The generic class does without both and prints the
 * version's own name and numbers.
 */
#include "app/frame/ImplInformationApplication.h"

#include "app/frame/PaysDistribution.h"
#include "platform/DossiersConnus.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>

namespace sorv {

SORV_DEFINIR_CLASSE(TInformationApplication, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInformationApplicationCustomPelvaro, TInformationApplication, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TInformationApplicationSorv, TInformationApplicationCustomPelvaro, nullptr, nullptr)

namespace {

constexpr uint8_t kPelvaro = 1, kSorv = 2, kOstrane = 3;

// The major versions of a product in ascending order, gaps left out. DecalerVersion moves by index
// in this list, so the order matters. A product without a list, kPelvaro included, gets an empty
// one and is shifted by plain arithmetic instead.
QList<uint8_t> MajeuresProduit(uint8_t produit)
{
    QList<uint8_t> l;
    if (produit == kSorv) {
        for (uint8_t i = 1; i <= 16; ++i)
            l << i;
        l << 20;
        for (uint8_t i = 22; i <= 30; ++i)
            l << i;
    } else if (produit == kOstrane) {
        for (uint8_t i = 1; i <= 12; ++i)
            l << i;
        for (uint8_t i = 21; i <= 30; ++i)
            l << i;
    }
    return l;
}

uint8_t DecalageSimple(uint8_t m, int32_t k)
{
    // The sum is made in 64 bits so that a large shift cannot overflow, then held between 1 and
    // 255: 3 shifted by -5 gives 1, and 250 shifted by 10 gives 255.
    const int64_t r = int64_t(m) + k;
    return r > 0 ? uint8_t(std::min<int64_t>(r, 255)) : 1;
}

QString TitreAvecNoms(const TypeVersion& v, int32_t n, uint32_t f, const QString& nomComplet,
                      const QString& code, uint8_t produit)
{
    // Create is given a count of at least one even when the caller wants no number; w is read only
    // when n is positive.
    const TypeVersion w = TypeVersion::Create(v, std::max(n, 1));
    // These early versions are titled by number instead of by year. The return comes before the
    // name options and the country suffix, so neither affects them.
    if (n > 0 && produit == kOstrane && w.VersionMajeure() <= 8)
        return QStringLiteral("Ostrane ") + w.EnChaine(QStringLiteral("."));
    // TV_SansNom wins when both options are set; with neither, the short code is used.
    QString t = (f & TV_SansNom) ? QString() : (f & TV_NomComplet) ? nomComplet : code;
    switch (GetPaysDistribution()) {
    case 2: t += QStringLiteral(" - be"); break;
    case 3: t += QStringLiteral(" - ch"); break;
    default: break;
    }
    // One number gives the year only, so major 22 of kSorv with the code and no country suffix is
    // "Sorv 2012". From two numbers on, version text is added after the year.
    if (n > 0)
        t += u' ' + TInformationApplicationCustomPelvaro::MillesimeProduit(produit, w.VersionMajeure());
    if (n > 1)
        t += QStringLiteral(" - ") + w.EnChaine(QStringLiteral("."), 1);
    return t;
}

} // namespace

// ---------------------------------------------------------------- generic

TInformationApplication::TInformationApplication() : TObjetInterfacable(true) {}

TInformationApplication::TInformationApplication(const QString& ANomCourt, bool ASurVolumeLocal,
                                                 const TypeVersion& AVersion)
    : TObjetInterfacable(true)
{
    ConstructionGenerique(ANomCourt, ASurVolumeLocal, AVersion);
}

void TInformationApplication::ConstructionGenerique(const QString& ANomCourt, bool ASurVolumeLocal,
                                                    const TypeVersion& AVersion)
{
    NomCourt = ANomCourt;
    Version = AVersion;
    // A default for the generic case; ConstructionProduit overwrites it after this method returns.
    GenreComposant = GC_ProduitSeul;
    CodeLanguePays(CodePays);
    SurVolumeLocal = ASurVolumeLocal;
}

void TInformationApplication::DefinirVersion(TypeVersion&, QString&, QString&)
{
    throw Exception(QStringLiteral("DefinirVersion n'est pas défini pour cette application"));
}

QString TInformationApplication::GetTitreApplication(int32_t ANombreNumeros, uint32_t AOptions)
{
    return TitreVersion(Version, ANombreNumeros, AOptions);
}

QString TInformationApplication::TitreVersion(const TypeVersion& AVersion, int32_t ANombreNumeros,
                                              uint32_t AOptions)
{
    QString t;
    if (!AVersion.NomApplication.isEmpty() && !(AOptions & TV_SansNom))
        t = AVersion.NomApplication + u' ';
    if (ANombreNumeros > 0)
        t += TypeVersion::Create(AVersion, ANombreNumeros).EnChaine(QStringLiteral("."));
    return t;
}

QString TInformationApplication::TitreVersionProduit(const TypeVersion& AVersion, int32_t ANombreNumeros,
                                                     uint32_t AOptions, uint8_t, uint8_t)
{
    // The generic class has a single identity, so the product and component arguments are ignored.
    return TitreVersion(AVersion, ANombreNumeros, AOptions);
}

uint8_t TInformationApplication::DecalerVersion(uint8_t, uint8_t AVersionMajeure, int32_t ADecalage)
{
    return DecalageSimple(AVersionMajeure, ADecalage);
}

QString TInformationApplication::GetRepertoire(uint8_t ABase, uint8_t AProfondeur, bool ACreer)
{
    QString base;
    switch (ABase) {
    case 0: base = platform::DossierDonneesCommunes(); break;
    case 1: base = platform::DossierDonneesUtilisateur(); break;
    case 2:
        base = qEnvironmentVariable("TEMP");
        if (base.isEmpty())
            base = QStringLiteral("/tmp");
        break;
    // An unknown base leaves the string empty, which selects the executable's own folder below;
    // AProfondeur then has no effect.
    default: break;
    }
    QString dossier;
    if (base.isEmpty()) {
        dossier = QCoreApplication::applicationDirPath();
    } else {
        // The depth is cumulative: each level keeps the folders of the levels before it, from the
        // product code down to the country code.
        QStringList parties{base, QStringLiteral("Korvane")};
        if (AProfondeur >= 1)
            parties << CodeProduit;
        if (AProfondeur >= 2)
            parties << NomComposant;
        if (AProfondeur >= 3)
            parties << TypeVersion::Create(Version, 2).EnChaine(QStringLiteral("-"));
        if (AProfondeur >= 4)
            parties << CodePays;
        // A field that was not set adds no level, so the path can be shallower than AProfondeur
        // asks for.
        parties.removeAll(QString());
        dossier = QDir::cleanPath(parties.join(u'/'));
    }
    // mkpath also succeeds when the folder already exists, so only a real failure to create it
    // raises.
    if (ACreer && !QDir().mkpath(dossier))
        throw Exception(QStringLiteral("Impossible de créer le répertoire"));
    return dossier;
}

// ----------------------------------------------------------- product line

void TInformationApplicationCustomPelvaro::ConstructionProduit(const QString& ANomComposant, uint8_t AGenreProduit,
                                                               uint8_t AGenreComposant, bool ASurVolumeLocal)
{
    TypeVersion v;
    QString millesime, nomCourt;
    DefinirVersion(v, millesime, nomCourt);
    Millesime = millesime;
    // Must come before the assignments below, because it resets GenreComposant to GC_ProduitSeul.
    ConstructionGenerique(nomCourt, ASurVolumeLocal, v);
    GenreComposant = AGenreComposant;
    GenreProduit = AGenreProduit;
    // Fills CodeProduit, which the next line reads. The code may depend on the component as well
    // as the product, so it cannot be taken from AGenreProduit alone.
    NomsProduit(AGenreProduit, AGenreComposant, NomComplet, CodeProduit);
    NomEtMillesime = CodeProduit + u' ' + Millesime;
    NomComposant = ANomComposant;
}

void TInformationApplicationCustomPelvaro::NomsProduit(uint8_t AGenreProduit, uint8_t AGenreComposant,
                                                       QString& ANomComplet, QString& ACodeProduit)
{
    // Cleared first because several combinations set no full name: kPelvaro with GC_Monoposte
    // gives the code "Pelvaro" and an empty full name. An unknown product empties both.
    ANomComplet.clear();
    switch (AGenreProduit) {
    case kPelvaro: ACodeProduit = QStringLiteral("Pelvaro"); break;
    case kSorv: ACodeProduit = QStringLiteral("Sorv"); break;
    case kOstrane: ACodeProduit = QStringLiteral("Ostrane"); break;
    default: ACodeProduit.clear(); return;
    }
    // A reference, not a copy: assigning ACodeProduit further down changes c too, so full names
    // built from c must be made before that.
    const QString& c = ACodeProduit;
    const bool sorvOuOstrane = AGenreProduit == kSorv || AGenreProduit == kOstrane;
    switch (AGenreComposant) {
    case GC_Monoposte:
        if (sorvOuOstrane)
            ANomComplet = c + QStringLiteral(" Monoposte");
        break;
    case GC_Client:
        if (sorvOuOstrane)
            ANomComplet = QStringLiteral("Client ") + c;
        break;
    case GC_Serveur: ANomComplet = QStringLiteral("Serveur ") + c; break;
    case GC_Relais: ANomComplet = QStringLiteral("Relais ") + c; break;
    case GC_Web:
        if (AGenreProduit == kPelvaro || AGenreProduit == kOstrane)
            ANomComplet = c + QStringLiteral(".net");
        break;
    case GC_AdministrationServeur:
        if (AGenreProduit == kOstrane)
            ANomComplet = c + QStringLiteral(" Administration Serveur");
        break;
    case GC_OutilEnseignant:
        if (AGenreProduit == kOstrane) {
            ANomComplet = QStringLiteral("Mernok");
            // The only component that replaces the product's code, so short titles and the product
            // folder use this name as well.
            ACodeProduit = ANomComplet;
        }
        break;
    case GC_ProduitSeul: ANomComplet = c; break;
    default: break;
    }
}

QString TInformationApplicationCustomPelvaro::MillesimeSorv(uint8_t n)
{
    // Majors 1 to 16 follow the years 1995 to 2010. Later ones go through the table, where two
    // majors can share a year, and a major absent from it is shown as its own number: 25 gives
    // "25".
    if (n <= 16)
        return QString::number(1994 + n);
    switch (n) {
    case 20: return QStringLiteral("2011");
    case 22: return QStringLiteral("2012");
    case 23: case 24: return QStringLiteral("2013");
    default: return QString::number(n);
    }
}

QString TInformationApplicationCustomPelvaro::MillesimeOstrane(uint8_t n)
{
    // Majors 1 to 12 give 1999 to 2010. Titles reach this only from major 9 (2007), since
    // TitreAvecNoms returns earlier for the lower ones.
    if (n <= 12)
        return QString::number(1998 + n);
    switch (n) {
    case 21: return QStringLiteral("2011");
    case 23: return QStringLiteral("2012");
    default: return QString::number(n);
    }
}

QString TInformationApplicationCustomPelvaro::MillesimePelvaro(uint8_t n)
{
    // There is no yearly formula here: outside these two pairs the label is the major itself.
    switch (n) {
    case 20: case 21: return QStringLiteral("2011");
    case 22: case 23: return QStringLiteral("2012");
    default: return QString::number(n);
    }
}

QString TInformationApplicationCustomPelvaro::MillesimeProduit(uint8_t AGenreProduit, uint8_t n)
{
    switch (AGenreProduit) {
    case kSorv: return MillesimeSorv(n);
    case kOstrane: return MillesimeOstrane(n);
    case kPelvaro: return MillesimePelvaro(n);
    // An unknown product falls back to the plain number, so a title still shows something.
    default: return QString::number(n);
    }
}

QString TInformationApplicationCustomPelvaro::TitreVersion(const TypeVersion& AVersion, int32_t ANombreNumeros,
                                                           uint32_t AOptions)
{
    return TitreAvecNoms(AVersion, ANombreNumeros, AOptions, NomComplet, CodeProduit, GenreProduit);
}

QString TInformationApplicationCustomPelvaro::TitreVersionProduit(const TypeVersion& AVersion,
                                                                  int32_t ANombreNumeros, uint32_t AOptions,
                                                                  uint8_t AGenreProduit, uint8_t AGenreComposant)
{
    QString nom, code;
    // The names go into locals, so a title for another product or component leaves this object's
    // own names untouched.
    NomsProduit(AGenreProduit, AGenreComposant, nom, code);
    return TitreAvecNoms(AVersion, ANombreNumeros, AOptions, nom, code, AGenreProduit);
}

uint8_t TInformationApplicationCustomPelvaro::DecalerVersion(uint8_t AGenreProduit, uint8_t AVersionMajeure,
                                                             int32_t ADecalage)
{
    const QList<uint8_t> l = MajeuresProduit(AGenreProduit);
    if (l.isEmpty())
        return DecalageSimple(AVersionMajeure, ADecalage);
    // The shift counts entries of the list, not units: for kSorv, 16 shifted by 1 gives 20, and 20
    // shifted by 1 gives 22. A major that is not listed, such as 17, comes back unchanged.
    const qsizetype i = l.indexOf(AVersionMajeure);
    if (i < 0)
        return AVersionMajeure;
    const int64_t j = int64_t(i) + ADecalage;
    // A shift past either end is dropped whole, not clamped as in DecalageSimple: 30 shifted by 1
    // stays 30, and 22 shifted by 20 stays 22.
    return j >= 0 && j < l.size() ? l[qsizetype(j)] : AVersionMajeure;
}

// ------------------------------------------------------------------- Sorv

TInformationApplicationSorv::TInformationApplicationSorv(const QString& ANomComposant, uint8_t AGenreProduit,
                                                         uint8_t AGenreComposant, bool ASurVolumeLocal)
{
    // Called from this class's own constructor body, where a virtual DefinirVersion already
    // resolves to this class's override.
    ConstructionProduit(ANomComposant, AGenreProduit, AGenreComposant, ASurVolumeLocal);
}

TypeVersion VersionSorv()
{
    return TypeVersion::Create({22, 0, 1, 11}, QStringLiteral("Sorv"));
}

void TInformationApplicationSorv::DefinirVersion(TypeVersion& AVersion, QString& AMillesime, QString& ANomCourt)
{
    AVersion = VersionSorv();
    // Repeats the major number of VersionSorv; change both together, or the year label will no
    // longer match the version. Here it gives "2012".
    AMillesime = MillesimeSorv(22);
    ANomCourt = QStringLiteral("Sorv");
}

// ---------------------------------------------------------------- contact

void InfosKorvane(TypeInfosKorvane& AInfos, uint32_t APays)
{
    // Emptied first, so a country without a case below leaves blank details and nothing from an
    // earlier call.
    AInfos = {};
    auto remplir = [&](const char* nom, const char* a1, const char* a2, const char* site, const char* tel,
                       const char* fax, const char* faxCode, const char* mail) {
        AInfos.Nom = QString::fromUtf8(nom);
        AInfos.Adresse1 = QString::fromUtf8(a1);
        AInfos.Adresse2 = QString::fromUtf8(a2);
        AInfos.SiteWEB = QString::fromUtf8(site);
        AInfos.Telephone = QString::fromUtf8(tel);
        AInfos.Fax = QString::fromUtf8(fax);
        AInfos.FaxCode = QString::fromUtf8(faxCode);
        static const char* const kProduits[] = {"info", "pelvaro", "sorv", "ostrane",
                                                "tr", "utilisateurs", "tests", "outils"};
        // The loop follows the size of AdresseMailSAV, so kProduits needs at least as many
        // entries. Each prefix lands at its own index, which makes the order of the table part of
        // the result.
        for (size_t i = 0; i < AInfos.AdresseMailSAV.size(); ++i)
            AInfos.AdresseMailSAV[i] = QString::fromLatin1(kProduits[i]) + u'.' + QString::fromUtf8(mail);
    };
    switch (APays) {
    case 0:
        remplir("Korvane", "1 rue de l'Exemple", "00000 Exempleville", "https://www.korvane.example",
                "00 00 00 00 00", "00 00 00 00 01", "", "sav@korvane.example");
        break;
    case 3:
        remplir("Korvane Suisse", "1 chemin de l'Exemple", "0000 Exempleville", "https://ch.korvane.example",
                "+41 00 000 00 00", "+41 00 000 00 01", "", "sav@ch.korvane.example");
        break;
    case 1:
        remplir("Distributore Korvane", "Via dell'Esempio 1", "00000 Esempio", "https://it.korvane.example",
                "+39 00 0000 0000", "+39 00 0000 0001", "", "sav@it.korvane.example");
        break;
    case 2:
        remplir("Distributeur Korvane", "Rue de l'Exemple 1", "0000 Exempleville", "https://be.korvane.example",
                "+32 0 000 00 00", "+32 0 000 00 01", "", "sav@be.korvane.example");
        break;
    // These four share one set of details, in international form and with a separate fax code,
    // which the other cases leave empty.
    case 4: case 5: case 6: case 7:
        remplir("Korvane", "1 rue de l'Exemple", "00000 Exempleville - France", "https://www.korvane.example",
                "+33 0 00 00 00 00", "+33 0 00 00 00 01", "+33", "sav@korvane.example");
        break;
    default:
        break;
    }
}

} // namespace sorv
