#pragma once
// Week domains of the school year (weeks 1 to 52 counted from the year's
// first date) and the calendar arithmetic around them.

#include "core/types/AttributsRTTI.h"
#include "core/containers/ListeValeurs.h"
#include "core/object/Serialisation.h"

#include <QDate>
#include <QString>

#include <cstdint>

namespace sorv {

using TypeIntervalleDomaineHebdomadaire = uint8_t; // 1 .. 52

// Week k in bit k mod 8 of byte k div 8; bit 0 and bits 53 to 55 unused.
struct TypeDomaineHebdomadaire {
    uint8_t Octets[7] = {};
};

using TypeIntervalleDomaineMensuel = uint8_t; // 1 .. 13
using TypeDomaineMensuel = uint16_t;           // month k (1 .. 13) in bit k
using TypeNombreMois = uint8_t;                // 1 .. 13
using TypeNombreJours = uint8_t;               // 1 .. 31

// The set of weeks 1 to 52 in the platform's 7-byte set layout.
template <>
struct TypeInfoDe<TypeDomaineHebdomadaire> {
    static const TTypeInfo* Get();
};

class TComparerDomaine;
class TSerializerDomaine;
class TStringReprDomaine;

struct TypeDomaine {
    TypeDomaineHebdomadaire FSemaines;
    uint8_t FEmpty = 0; // spare byte, 0 in every domain built here

    using DefaultComparer = TComparerDomaine;
    using DefaultSerializer = TSerializerDomaine;
    using DefaultStringRepr = TStringReprDomaine;

    static constexpr uint64_t kMasque = 0x001FFFFFFFFFFFFEull; // weeks 1 to 52

    TypeDomaine() = default;
    TypeDomaine(const TypeDomaineHebdomadaire& s) : FSemaines(s) {}
    operator TypeDomaineHebdomadaire() const { return FSemaines; }

    // The 8 bytes as a little-endian 64-bit integer, and back.
    int64_t EnInt64() const;
    static TypeDomaine DepuisInt64(int64_t v);
    uint64_t Masque() const { return uint64_t(EnInt64()) & kMasque; }

    int32_t NombreSemaines() const;
    uint32_t PremiereSemaine() const;
    uint32_t DerniereSemaine() const;
    void Vider() { *this = TypeDomaine(); }
    bool EstVide() const { return EnInt64() == 0; }
    TIntegerDynArray ToDynArray() const;
    void AjouterSemaine(int32_t ASemaine);
    void EnleverSemaine(int32_t ASemaine);
    void AjouterDomaine(const TypeDomaine& ADomaine) { *this = *this + ADomaine; }
    void EnleverDomaine(const TypeDomaine& ADomaine) { *this = *this - ADomaine; }
    void AjouterIntervalle(int32_t ASemaineDebut, int32_t ASemaineFin);
    bool Contient(int32_t ASemaine) const;
    bool EstDisjoint(const TypeDomaine& ADomaine) const { return (Masque() & ADomaine.Masque()) == 0; }

    static int64_t Comparer(const TypeDomaine& A, const TypeDomaine& B)
    {
        return int64_t(A.Masque()) - int64_t(B.Masque());
    }

    QString ToString() const;
    bool FromString(const QString& AChaine);

    friend bool operator==(const TypeDomaine& A, const TypeDomaine& B) { return A.Masque() == B.Masque(); }
    friend bool operator!=(const TypeDomaine& A, const TypeDomaine& B) { return !(A == B); }
    friend bool operator<=(const TypeDomaine& A, const TypeDomaine& B) { return (A.Masque() & ~B.Masque()) == 0; }
    friend bool operator>=(const TypeDomaine& A, const TypeDomaine& B) { return B <= A; }
    friend TypeDomaine operator+(const TypeDomaine& A, const TypeDomaine& B)
    {
        return DepuisInt64(int64_t(A.Masque() | B.Masque()));
    }
    friend TypeDomaine operator-(const TypeDomaine& A, const TypeDomaine& B)
    {
        return DepuisInt64(int64_t(A.Masque() & ~B.Masque()));
    }
    friend TypeDomaine operator*(const TypeDomaine& A, const TypeDomaine& B)
    {
        return DepuisInt64(int64_t(A.Masque() & B.Masque()));
    }
};
static_assert(sizeof(TypeDomaineHebdomadaire) == 7);
static_assert(sizeof(TypeDomaine) == 8);
static_assert(offsetof(TypeDomaine, FEmpty) == 7);

// The type services of a domain (comparer, serialiser, text form).
class TComparerDomaine : public TComparerDecl {
public:
    // -1, 0, 1 by the masked 64-bit forms, ascending.
    static int32_t ComparerDomaines(const void* A, const void* B);
    // At the first week in one domain only: -1 when it is in A, 1 in B.
    static int32_t ComparerDomainesCompat(const void* A, const void* B);
    static uint32_t Hash(const void* A);
    static TComparateur_ GetComparateur() { return &ComparerDomaines; }
};
class TSerializerDomaine : public TSerializerDecl {
public:
    // Writes the 8 bytes as a 64-bit integer, or reads them; any other mode
    // does nothing and gives 0.
    static int32_t SerialiserDomaine(TypeModeSerialisation AMode, void* ADomaine, IFormatterTypesSimples* AFormatter);
    static TSerialiseur_ GetSerialiseur() { return &SerialiserDomaine; }
};
class TStringReprDomaine : public TStringReprDecl {
public:
    static void ToStringRepr(const void* ADomaine, QString& ARepr);
    static TClassStringReprDecl Classe() { return ClasseStringRepr<TStringReprDomaine>("TStringReprDomaine"); }
};

SORV_TYPEINFO_RECORD(TypeDomaine, 8, SORV_CHAMP(FSemaines, 0), SORV_CHAMP(FEmpty, 7))

class TMethodesCalendrier {
public:
    // Date-times are days since 30 December 1899.
    static QDate EnQDate(TDateTime ADate);
    static TDateTime DepuisQDate(const QDate& ADate);
    static int32_t Jour(TDateTime ADate);          // the truncated day
    static int32_t DayOfWeek(TDateTime ADate);     // 1 Sunday .. 7 Saturday

    static int32_t NombreJours(int32_t AAnnee, int32_t AMois);
    static int32_t NumeroSemaine(TDateTime ADate, TDateTime APremiereDate, bool ACalendaire);
    static void DateEnSemaineEtJour(TDateTime ADate, TDateTime APremiereDate, int32_t& ASemaine, int32_t& AJour);
    static TDateTime ChaineEnDate(const QString& AChaine);
    static TDateTime LundiLePlusProche(TDateTime ADate);
    static TDateTime PremierJourSemaineLePlusProche(int32_t APremierJourSemaine, TDateTime ADate);
    static TDateTime DernierJourSemaineLePlusProche(int32_t APremierJourSemaine, TDateTime ADate);
    static TDateTime PremierJourAnneeScolaireParDefaut(TDateTime ADate);
    static QString StrAnneeScolaire(TDateTime ADate);
    static QString NumeroSemaineEnChaine(int32_t ANumeroSemaine, TDateTime APremiereDate, bool ACalendaire);
    static QString PlusXSemainesEnChaine(TDateTime ADate, int32_t ANombreSemaines);
    static int32_t NumeroDuMoisDeRang(TDateTime APremiereDate, int32_t ARangMois);
    static TDateTime PremierJourDuMois(TDateTime APremiereDate, int32_t ARangMois, bool AChercherLundi);
    static TDateTime Date(int32_t ANumeroSemaine, int32_t AJourSemaine, TDateTime APremiereDate);
    static QString JourDelphiToStr(int32_t AJourDelphi, bool NomLong);
    static void ConvertirLeMoisEnFrancais(QString& AChaineDate, bool AvecMoisLong, bool APremiereLettreMajuscule);
    static QString StrNumeroMoisEnFrancais(int32_t ANumeroDuMois, bool AvecMoisLong, bool APremiereLettreMajuscule);
    static void CalculerSemainesDuMoisNumero(int32_t AMois, TDateTime APremiereDate, int32_t& ADebut, int32_t& AFin,
                                             bool ACorrigerHorsAnnee);
    static void CalculerSemainesEtMoisPourLaSemaineNumero(int32_t ANumeroSemaine, TDateTime APremiereDate,
                                                          int32_t& ADebut, int32_t& AFin, int32_t& AMois,
                                                          int32_t& ANumeroMois);
    static void AnalyserMois(int32_t AMoisRelatif, TDateTime APremiereDate, int32_t& AAnnee, int32_t& AMois);
    static void AnalyserMois(int32_t AMoisRelatif, TDateTime APremiereDate, int32_t& AAnnee, int32_t& AMois,
                             int32_t& APremierJour, int32_t& ADernierJour);
    static int32_t GetNumeroMoisAbsolu(int32_t AMoisRelatif, TDateTime APremiereDate);
};

class TMethodesDomaine {
public:
    static bool EstContinu(const TypeDomaine& ADomaine);
    static void RendreContinu(TypeDomaine& ADomaine);
    static void RemplirLesSemainesEnQuinzaine(TypeDomaine& ADomaine);
    static void SupprimerLesSemaines(int32_t ADebut, int32_t AFin, TypeDomaine& ADomaine);
    static void InverserLesSemaines(TypeDomaine& ADomaine, const TypeDomaine& AMasque);
    static int32_t RangSemaine(int32_t ASemaine, const TypeDomaine& ADomaine);
    static bool PlusTardQue(const TypeDomaine& ADomaine1, const TypeDomaine& ADomaine2);
    static TIntegerDynArray PremieresSemaines(const TypeDomaine& ADomaine, int32_t ANombreSemaines);
    static bool Etendre(int32_t ANombreSemainesAvant, int32_t ANombreSemainesApres, const TypeDomaine& ADomaine,
                        TypeDomaine& ADomaineEtendu);
    static void EstEnQuinzaine(const TypeDomaine& ADomaine, int32_t& ADebut, int32_t& AFin, bool& AEstEnQuinzaine);
    static TypeDomaine CreerDepuisDate(TDateTime ADate, TDateTime APremiereDate, bool AOnRemplit, bool ADateComprise);
    static TypeDomaine CreerDepuisDates(TDateTime ADateDebut, TDateTime ADateFin, TDateTime APremiereDate);
    static TypeDomaine CreerDepuisString(const QString& AValeur);
    static TypeDomaine CreerDepuisStrDomaine(const QString& AValeur, bool ACalendaire, TDateTime APremiereDate);
    static QString ToStrDomaine(const TypeDomaine& ADomaine, bool ACalendaire, TDateTime APremiereDate);
    static QString ToStringWithoutBracket(const TypeDomaine& AValeur);
    static int64_t DomaineEnInt64(const TypeDomaine& ADomaine) { return ADomaine.EnInt64(); }
    static TypeDomaine Int64EnDomaine(int64_t AValeur) { return TypeDomaine::DepuisInt64(AValeur); }
    static uint32_t TypeDomaineMensuelToCardinal(TypeDomaineMensuel ADomaine);
    static TypeDomaineMensuel CardinalToTypeDomaineMensuel(uint32_t AValeur);
    static TypeDomaine SemainesDuMois(int32_t AMois, TDateTime APremiereDate);
    static QString ToStrSemaineDomaine(const TypeDomaine& ADomaine, TDateTime APremiereDate,
                                       bool AAvecSemainesCalendaires);
    // The bracketed text form of any array of bits.
    static QString TraceDebug(const void* ABits, int32_t ANombreBits);

    // French date phrases of a domain. ADateDebutPremiereSemaine is the first
    // day of week 1; the day offsets are added to a week's first day; the
    // dates are kept within ADateMin .. ADateMax; AFormatDate is a pattern
    // such as "duau jjjj dd mmmm yyyy". A domain without week 1 to 52 gives "?".
    static QString ToStrDate(const TypeDomaine& ADomaine, TDateTime ADateDebutPremiereSemaine, TDateTime ADateMin,
                             TDateTime ADateMax, int32_t AIndJourSemDeb, int32_t AIndJourSemFin,
                             const QString& AFormatDate);
    static QString ToStrDatePremiereSemaine(const TypeDomaine& ADomaine, TDateTime ADateDebutPremiereSemaine,
                                            TDateTime ADateMin, int32_t AIndJourSemDeb, const QString& AFormatDate);
    // One ToStrDate phrase per continuous run, joined by a space.
    static QString ToStrDates(const TypeDomaine& ADomaine, TDateTime ADateDebutPremiereSemaine, TDateTime ADateMin,
                              TDateTime ADateMax, int32_t AIndJourSemDeb, int32_t AIndJourSemFin,
                              const QString& AFormatDate);
    // The same joined by " " + ASeparateur + " ".
    static QString ToStrDatesAvecSeparateur(const TypeDomaine& ADomaine, TDateTime ADateDebutPremiereSemaine,
                                            TDateTime ADateMin, TDateTime ADateMax, int32_t AIndJourSemDeb,
                                            int32_t AIndJourSemFin, const QString& AFormatDate,
                                            const QString& ASeparateur);

    // First run: first week present and the end of its consecutive run.
    static void PremiereSuite(const TypeDomaine& ADomaine, int32_t& ADebut, int32_t& AFin);
};

} // namespace sorv
