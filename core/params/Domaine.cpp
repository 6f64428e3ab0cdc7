/*
 * Handles sets of weeks numbered 1 to 52, stored as bits, and the calendar arithmetic that ties
 * them to dates. Week numbers are relative to a first date given by the caller, and the calendar
 * functions convert between them, days, months and ISO weeks. The domain functions build, widen
 * and complete sets, several of them by taking the first run of weeks off a copy until it is
 * empty. The last part writes a set as French date phrases from a pattern parsed into letter
 * counts.
 */
#include "core/params/Domaine.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <cstring>

namespace sorv {

namespace {

// Runs of set bits in [premier, dernier] written "[a..b,c]".
template <class Present, class Nom>
QString TexteSuites(int32_t premier, int32_t dernier, Present present, Nom nom)
{
    // The callables present and nom let the same walk serve relative weeks, calendar weeks and raw
    // bits. The set {1,2,3,7} gives "[1..3,7]" and an empty one "[]".
    QStringList parts;
    int32_t k = premier;
    while (k <= dernier) {
        if (!present(k)) {
            ++k;
            continue;
        }
        int32_t fin = k;
        // The bound is tested first so that present is not asked about a number past dernier;
        // TraceDebug would read outside its buffer.
        while (fin + 1 <= dernier && present(fin + 1))
            ++fin;
        parts << (fin > k ? nom(k) + QStringLiteral("..") + nom(fin) : nom(k));
        k = fin + 1;
    }
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

// The class library's integer syntax: optional sign, decimal or "$" hex.
bool LireEntier(const QString& s, int32_t& v)
{
    // v is written on success alone, so a caller must not read it after false. "$1F" gives 31 and
    // "-$10" gives -16.
    QString t = s;
    while (t.startsWith(QLatin1Char(' ')))
        t.remove(0, 1);
    bool ok = false;
    bool neg = false;
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) {
        neg = t.startsWith(QLatin1Char('-'));
        t.remove(0, 1);
    }
    // One sign has been taken off; a second one is refused here because toLongLong would accept
    // it.
    if (t.isEmpty() || t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+')))
        return false;
    qlonglong n;
    if (t.startsWith(QLatin1Char('$')))
        n = t.mid(1).toLongLong(&ok, 16);
    else
        n = t.toLongLong(&ok, 10);
    if (!ok)
        return false;
    if (neg)
        n = -n;
    if (n < INT32_MIN || n > INT32_MAX)
        return false;
    v = int32_t(n);
    return true;
}

TypeDomaine Intervalle(int32_t a, int32_t b)
{
    TypeDomaine d;
    d.AjouterIntervalle(a, b);
    return d;
}

} // namespace

// ---------------------------------------------------------------- domain

int64_t TypeDomaine::EnInt64() const
{
    // The seven week bytes fill the low end and FEmpty the top byte. Shifts make the value
    // independent of the machine's byte order: week k sits at bit k.
    uint8_t b[8];
    std::memcpy(b, FSemaines.Octets, 7);
    b[7] = FEmpty;
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i)
        v = (v << 8) | b[i];
    return int64_t(v);
}

TypeDomaine TypeDomaine::DepuisInt64(int64_t v)
{
    // Inverse of EnInt64. Nothing is masked, so bits outside weeks 1 to 52 are kept as given.
    TypeDomaine d;
    uint64_t u = uint64_t(v);
    for (int i = 0; i < 7; ++i)
        d.FSemaines.Octets[i] = uint8_t(u >> (8 * i));
    d.FEmpty = uint8_t(u >> 56);
    return d;
}

int32_t TypeDomaine::NombreSemaines() const { return __builtin_popcountll(Masque()); }

uint32_t TypeDomaine::PremiereSemaine() const
{
    // Bit k stands for week k, so the lowest set bit is the week itself. The zero test also avoids
    // __builtin_ctzll(0), which is undefined.
    const uint64_t m = Masque();
    return m ? uint32_t(__builtin_ctzll(m)) : 0;
}

uint32_t TypeDomaine::DerniereSemaine() const
{
    const uint64_t m = Masque();
    return m ? uint32_t(63 - __builtin_clzll(m)) : 0;
}

TIntegerDynArray TypeDomaine::ToDynArray() const
{
    TIntegerDynArray r;
    for (int32_t k = 1; k <= 52; ++k)
        if (Contient(k))
            r.append(k);
    return r;
}

void TypeDomaine::AjouterSemaine(int32_t s)
{
    // Weeks out of range are ignored, so callers need not clip. Week 12 is bit 4 of byte 1.
    if (s >= 1 && s <= 52)
        FSemaines.Octets[s / 8] |= uint8_t(1u << (s % 8));
}

void TypeDomaine::EnleverSemaine(int32_t s)
{
    if (s >= 1 && s <= 52)
        FSemaines.Octets[s / 8] &= uint8_t(~(1u << (s % 8)));
}

void TypeDomaine::AjouterIntervalle(int32_t a, int32_t b)
{
    for (int32_t k = std::max(a, 1); k <= std::min(b, 52); ++k)
        AjouterSemaine(k);
}

bool TypeDomaine::Contient(int32_t s) const
{
    return s >= 1 && s <= 52 && (FSemaines.Octets[s / 8] & (1u << (s % 8)));
}

QString TypeDomaine::ToString() const
{
    return TexteSuites(1, 52, [this](int32_t k) { return Contient(k); },
                       [](int32_t k) { return QString::number(k); });
}

bool TypeDomaine::FromString(const QString& AChaine)
{
    // Emptied before any check, so a refused text does not leave the old weeks. Items read before
    // a faulty one do stay: "[1..3,60]" returns false with weeks 1 to 3 set.
    Vider();
    if (AChaine.size() < 2 || !AChaine.startsWith(QLatin1Char('[')) || !AChaine.endsWith(QLatin1Char(']')))
        return false;
    const QString contenu = AChaine.mid(1, AChaine.size() - 2);
    // Splitting an empty text would give one empty item, which LireEntier refuses, whereas "[]" is
    // a valid empty domain.
    if (contenu.isEmpty())
        return true;
    for (const QString& item : contenu.split(QLatin1Char(','))) {
        const int pp = item.indexOf(QStringLiteral(".."));
        int32_t a, b;
        if (pp >= 0) {
            if (!LireEntier(item.left(pp), a) || !LireEntier(item.mid(pp + 2), b) || a < 1 || a > 52 || b < 1 ||
                b > 52)
                return false;
            AjouterIntervalle(a, b);
        } else {
            if (!LireEntier(item, a) || a < 1 || a > 52)
                return false;
            AjouterSemaine(a);
        }
    }
    return true;
}

int32_t TComparerDomaine::ComparerDomaines(const void* A, const void* B)
{
    // Masks compare as unsigned numbers, so the highest week that differs decides: {1,2} is 6 and
    // comes before {3}, which is 8.
    const uint64_t a = static_cast<const TypeDomaine*>(A)->Masque();
    const uint64_t b = static_cast<const TypeDomaine*>(B)->Masque();
    return a < b ? -1 : (a > b ? 1 : 0);
}

int32_t TComparerDomaine::ComparerDomainesCompat(const void* A, const void* B)
{
    const uint64_t a = static_cast<const TypeDomaine*>(A)->Masque();
    const uint64_t b = static_cast<const TypeDomaine*>(B)->Masque();
    // Here the lowest week that differs decides, and the domain that has it comes first: {1,5}
    // goes before {2}, the reverse of ComparerDomaines.
    const uint64_t diff = a ^ b;
    if (!diff)
        return 0;
    return (a >> __builtin_ctzll(diff)) & 1 ? -1 : 1;
}

// Domains with the same number of weeks share a hash, so equality must still be tested.
uint32_t TComparerDomaine::Hash(const void* A) { return uint32_t(static_cast<const TypeDomaine*>(A)->NombreSemaines()); }

int32_t TSerializerDomaine::SerialiserDomaine(TypeModeSerialisation AMode, void* ADomaine,
                                              IFormatterTypesSimples* AFormatter)
{
    auto* d = static_cast<TypeDomaine*>(ADomaine);
    if (AMode == TypeModeSerialisation::mSerialise)
        return AFormatter->WriteInt64(d->EnInt64());
    if (AMode == TypeModeSerialisation::mDeserialise) {
        int64_t v = 0;
        const int32_t n = AFormatter->ReadInt64(v);
        // A negative count is taken as failure and leaves the domain as it was.
        if (n >= 0)
            *d = TypeDomaine::DepuisInt64(v);
        return n;
    }
    return 0;
}

void TStringReprDomaine::ToStringRepr(const void* ADomaine, QString& ARepr)
{
    ARepr = static_cast<const TypeDomaine*>(ADomaine)->ToString();
}

const TTypeInfo* TypeInfoDe<TypeDomaineHebdomadaire>::Get()
{
    static const TTypeInfo* t = CreerTypeInfoEnsemble("TypeDomaineHebdomadaire", CreerTypeInfoIntervalle(1, 52, 1));
    return t;
}

// -------------------------------------------------------------- calendar

QDate TMethodesCalendrier::EnQDate(TDateTime ADate) { return QDate(1899, 12, 30).addDays(Jour(ADate)); }
TDateTime TMethodesCalendrier::DepuisQDate(const QDate& d) { return double(QDate(1899, 12, 30).daysTo(d)); }
int32_t TMethodesCalendrier::Jour(TDateTime ADate) { return int32_t(std::trunc(ADate)); }
// Qt counts Monday 1 to Sunday 7; the result counts Sunday 1 to Saturday 7. Sunday gives 7 % 7 + 1
// = 1.
int32_t TMethodesCalendrier::DayOfWeek(TDateTime ADate) { return EnQDate(ADate).dayOfWeek() % 7 + 1; }

int32_t TMethodesCalendrier::NombreJours(int32_t AAnnee, int32_t AMois) { return QDate(AAnnee, AMois, 1).daysInMonth(); }

int32_t TMethodesCalendrier::NumeroSemaine(TDateTime ADate, TDateTime APremiereDate, bool ACalendaire)
{
    if (ACalendaire)
        return EnQDate(ADate).weekNumber();
    const int32_t d = Jour(ADate) - Jour(APremiereDate);
    // Division truncates toward zero, so days before the first date need two cases. Day 7 gives
    // week 2; day -1 has remainder -1 and gives -1 / 7 = 0, day -7 has remainder 0 and gives -1 +
    // 1 = 0.
    return d % 7 >= 0 ? d / 7 + 1 : d / 7;
}

void TMethodesCalendrier::DateEnSemaineEtJour(TDateTime ADate, TDateTime APremiereDate, int32_t& ASemaine,
                                              int32_t& AJour)
{
    const int32_t d = Jour(ADate) - Jour(APremiereDate);
    AJour = d % 7;
    ASemaine = d / 7 + 1;
    // Brings the day into 0 to 6, in step with NumeroSemaine: one day before the first date is day
    // 6 of week 0.
    if (AJour < 0) {
        ASemaine = d / 7;
        AJour += 7;
    }
}

TDateTime TMethodesCalendrier::ChaineEnDate(const QString& AChaine)
{
    const QLocale l;
    QDate d = l.toDate(AChaine.trimmed(), QLocale::ShortFormat);
    if (!d.isValid())
        d = l.toDate(AChaine.trimmed(), QStringLiteral("dd/MM/yyyy"));
    // -1 signals a text that neither the locale's short form nor the fixed form accepts.
    return d.isValid() ? DepuisQDate(d) : -1;
}

TDateTime TMethodesCalendrier::LundiLePlusProche(TDateTime ADate)
{
    const int32_t j = Jour(ADate);
    const int32_t iso = EnQDate(ADate).dayOfWeek(); // 1 Monday .. 7 Sunday
    return iso <= 4 ? j - (iso - 1) : j + (8 - iso);
}

TDateTime TMethodesCalendrier::PremierJourSemaineLePlusProche(int32_t P, TDateTime ADate)
{
    const int32_t j = Jour(ADate);
    // Lands on weekday P (Sunday is 1) with a move of -3 to +3. The 10 is 3 plus a full week,
    // which keeps the left side of % positive: a difference of 4 gives 14 % 7 - 3 = -3.
    return j + ((P - DayOfWeek(ADate) + 10) % 7) - 3;
}

TDateTime TMethodesCalendrier::DernierJourSemaineLePlusProche(int32_t P, TDateTime ADate)
{
    const int32_t j = Jour(ADate);
    // With 9 in place of 10 the target is the day before P, the last day of a week that starts on
    // P. For P = 2 and a Monday: 9 % 7 - 3 = -1, the Sunday before.
    return j + ((P - DayOfWeek(ADate) + 9) % 7) - 3;
}

TDateTime TMethodesCalendrier::PremierJourAnneeScolaireParDefaut(TDateTime ADate)
{
    const QDate d = EnQDate(ADate);
    const QDate sept(d.month() > 7 ? d.year() : d.year() - 1, 9, 1);
    const int32_t recul = sept.dayOfWeek() - 1; // days back to the preceding Monday
    if (recul == 0)
        return DepuisQDate(sept);
    // When 1 September is a Tuesday or Wednesday the year starts on the Monday before; from
    // Thursday on it starts on the Monday after. On a Thursday recul is 3 and the result is 5
    // September.
    if (recul >= 3)
        return DepuisQDate(sept.addDays(7 - recul));
    return DepuisQDate(sept.addDays(-recul));
}

QString TMethodesCalendrier::StrAnneeScolaire(TDateTime ADate)
{
    const int y = EnQDate(ADate).year();
    return QString::number(y) + QLatin1Char('-') + QString::number(y + 1);
}

QString TMethodesCalendrier::NumeroSemaineEnChaine(int32_t N, TDateTime APremiereDate, bool ACalendaire)
{
    if (ACalendaire)
        return QString::number(EnQDate(APremiereDate + 7.0 * (N - 1)).weekNumber());
    return QString::number(N);
}

QString TMethodesCalendrier::PlusXSemainesEnChaine(TDateTime ADate, int32_t N)
{
    return QLocale().toString(EnQDate(ADate + 7.0 * N), QLocale::ShortFormat);
}

int32_t TMethodesCalendrier::NumeroDuMoisDeRang(TDateTime APremiereDate, int32_t R)
{
    // Rank 1 is the month of the first date. From September, rank 5 gives 9 + 5 - 1 = 13, hence
    // January. One wrap is enough for ranks 1 to 13.
    int32_t m = EnQDate(APremiereDate).month() + R - 1;
    return m > 12 ? m - 12 : m;
}

void TMethodesCalendrier::AnalyserMois(int32_t AMoisRelatif, TDateTime APremiereDate, int32_t& AAnnee, int32_t& AMois)
{
    const QDate p = EnQDate(APremiereDate);
    AAnnee = p.year();
    AMois = p.month() + AMoisRelatif - 1;
    if (AMois > 12) {
        AMois -= 12;
        ++AAnnee;
    }
}

void TMethodesCalendrier::AnalyserMois(int32_t AMoisRelatif, TDateTime APremiereDate, int32_t& AAnnee,
                                       int32_t& AMois, int32_t& APremierJour, int32_t& ADernierJour)
{
    AnalyserMois(AMoisRelatif, APremiereDate, AAnnee, AMois);
    const QDate p = EnQDate(APremiereDate);
    // Ranks 1 and 13 share the month of the first date: rank 1 starts on that day and rank 13
    // stops the day before, so the ranks cover one year without overlap. If the first date is the
    // 1st, rank 13 ends on day 0 and is empty.
    APremierJour = AMoisRelatif == 1 ? p.day() : 1;
    ADernierJour = AMoisRelatif == 13 ? p.day() - 1 : NombreJours(AAnnee, AMois);
}

int32_t TMethodesCalendrier::GetNumeroMoisAbsolu(int32_t AMoisRelatif, TDateTime APremiereDate)
{
    int32_t a, m;
    AnalyserMois(AMoisRelatif, APremiereDate, a, m);
    return m;
}

TDateTime TMethodesCalendrier::PremierJourDuMois(TDateTime APremiereDate, int32_t R, bool AChercherLundi)
{
    int32_t a, m;
    AnalyserMois(R, APremiereDate, a, m);
    const QDate d(a, m, 1);
    if (!AChercherLundi)
        return DepuisQDate(d);
    return DepuisQDate(d.addDays(-(d.dayOfWeek() - 1)));
}

TDateTime TMethodesCalendrier::Date(int32_t N, int32_t AJourSemaine, TDateTime APremiereDate)
{
    const int32_t a = DayOfWeek(APremiereDate);
    int32_t ecart = AJourSemaine - a;
    // The weekday is looked for forward from the first date. With a Monday start (2) and Sunday
    // asked (1): -1 + 7 = 6 days.
    if (AJourSemaine < a)
        ecart += 7;
    return APremiereDate + 7.0 * (N - 1) + ecart;
}

QString TMethodesCalendrier::JourDelphiToStr(int32_t AJourDelphi, bool NomLong)
{
    const int iso = AJourDelphi == 1 ? 7 : AJourDelphi - 1;
    return QLocale().dayName(iso, NomLong ? QLocale::LongFormat : QLocale::ShortFormat);
}

QString TMethodesCalendrier::StrNumeroMoisEnFrancais(int32_t ANumeroDuMois, bool AvecMoisLong,
                                                     bool APremiereLettreMajuscule)
{
    const QLocale l;
    QString s = l.monthName(ANumeroDuMois, AvecMoisLong ? QLocale::LongFormat : QLocale::ShortFormat);
    if (APremiereLettreMajuscule && !s.isEmpty())
        s = l.toUpper(s.left(1)) + s.mid(1);
    return s;
}

void TMethodesCalendrier::ConvertirLeMoisEnFrancais(QString& AChaineDate, bool AvecMoisLong,
                                                    bool APremiereLettreMajuscule)
{
    const int p = AChaineDate.indexOf(QLatin1Char(' '));
    // Two characters must follow the first space, as they are read as the month number; otherwise
    // the text is left alone.
    if (p < 0 || p + 2 >= AChaineDate.size())
        return;
    bool ok = false;
    const int m = AChaineDate.mid(p + 1, 2).toInt(&ok);
    if (!ok || m < 1 || m > 12)
        return;
    AChaineDate.replace(p + 1, 2, StrNumeroMoisEnFrancais(m, AvecMoisLong, APremiereLettreMajuscule));
}

void TMethodesCalendrier::CalculerSemainesDuMoisNumero(int32_t AMois, TDateTime APremiereDate, int32_t& ADebut,
                                                       int32_t& AFin, bool ACorrigerHorsAnnee)
{
    int32_t a, m;
    AnalyserMois(AMois, APremiereDate, a, m);
    const int32_t p = Jour(APremiereDate);
    const QDate premier(a, m, 1);
    const QDate dernier(a, m, premier.daysInMonth());
    // With a first date on 1 September, September ends in week 29 / 7 + 1 = 5 and October starts
    // in week 30 / 7 + 1 = 5, so neighbouring months can share a week. max covers rank 1, where
    // the 1st may precede the first date.
    ADebut = std::max((Jour(DepuisQDate(premier)) - p) / 7 + 1, 1);
    AFin = (Jour(DepuisQDate(dernier)) - p) / 7 + 1;
    // Rank 13 runs to the end of its month and so past week 52.
    if (ACorrigerHorsAnnee && AFin > 52)
        AFin = 52;
}

void TMethodesCalendrier::CalculerSemainesEtMoisPourLaSemaineNumero(int32_t N, TDateTime APremiereDate,
                                                                    int32_t& ADebut, int32_t& AFin, int32_t& AMois,
                                                                    int32_t& ANumeroMois)
{
    const QDate p = EnQDate(APremiereDate);
    const QDate d1 = p.addDays(7 * (N - 1));
    const QDate d7 = d1.addDays(6);
    QDate dm = d1;
    // The week goes to the month holding at least four of its seven days. If it ends on the 3rd of
    // a new month, the old month keeps it.
    if ((d7.month() != d1.month() || d7.year() != d1.year()) && d7.day() >= 4)
        dm = d7;
    int32_t m = dm.month();
    // Twelve is added in the following calendar year so that the rank goes on growing: from
    // September, January is 13 and the rank 13 + 1 - 9 = 5.
    if (dm.year() != p.year() || (N == 52 && m == p.month()))
        m += 12;
    const int32_t rang = m + 1 - p.month();
    // No clipping to 52 yet: AFin may still lose a week below, and that must be taken from its
    // real value.
    CalculerSemainesDuMoisNumero(rang, APremiereDate, ADebut, AFin, false);
    const QDate premier(dm.year(), dm.month(), 1);
    const QDate dernier(dm.year(), dm.month(), premier.daysInMonth());
    // With weeks starting on Monday, a month whose 1st is a Friday or later has at most three days
    // in that week, which then belongs to the month before. Rank 1 has no earlier month to give it
    // to.
    if (rang > 1 && premier.dayOfWeek() >= 5)
        ++ADebut;
    // Likewise a month ending on Wednesday or earlier leaves its last week to the next month.
    if (rang <= 12 && dernier.dayOfWeek() <= 3)
        --AFin;
    if (AFin > 52)
        AFin = 52;
    AMois = m > 12 ? m - 12 : m;
    ANumeroMois = rang;
}

// ------------------------------------------------------- domain methods

void TMethodesDomaine::PremiereSuite(const TypeDomaine& D, int32_t& ADebut, int32_t& AFin)
{
    // Both bounds are 0 for an empty domain, which callers can test through ADebut.
    ADebut = int32_t(D.PremiereSemaine());
    AFin = ADebut;
    if (ADebut == 0)
        return;
    while (AFin < 52 && D.Contient(AFin + 1))
        ++AFin;
}

bool TMethodesDomaine::EstContinu(const TypeDomaine& D)
{
    int32_t s, e;
    PremiereSuite(D, s, e);
    return s != 0 && D == Intervalle(s, e);
}

void TMethodesDomaine::RendreContinu(TypeDomaine& D)
{
    if (D.NombreSemaines() == 0)
        return;
    // The gaps between first and last week are filled: {3,7} becomes 3 to 7.
    D = Intervalle(int32_t(D.PremiereSemaine()), int32_t(D.DerniereSemaine()));
}

void TMethodesDomaine::EstEnQuinzaine(const TypeDomaine& D, int32_t& ADebut, int32_t& AFin, bool& AEstEnQuinzaine)
{
    PremiereSuite(D, ADebut, AFin);
    AEstEnQuinzaine = false;
    if (ADebut == 0 || AFin != ADebut)
        return;
    // w, w+2, w+4, ... each a single week with one missing week between.
    int32_t dernier = ADebut;
    // The week after the candidate must be missing too, otherwise the candidate starts a longer
    // run. {3,5,7} gives 3 to 7; {3,5,6} gives no pattern. At 50 the test of week 53 is simply
    // false.
    while (dernier + 2 <= 52 && !D.Contient(dernier + 1) && D.Contient(dernier + 2) && !D.Contient(dernier + 3))
        dernier += 2;
    if (dernier > ADebut) {
        AFin = dernier;
        AEstEnQuinzaine = true;
    }
}

void TMethodesDomaine::RemplirLesSemainesEnQuinzaine(TypeDomaine& D)
{
    // Patterns are read from the copy, so the weeks added to D do not change the search. {1,3,5,9}
    // becomes 1 to 5 and 9: the first pass takes 1 to 5, the second the lone 9.
    TypeDomaine copie = D;
    while (!copie.EstVide()) {
        int32_t s, e;
        bool q;
        EstEnQuinzaine(copie, s, e, q);
        // With no first week there is nothing to remove from the copy, and the loop would not end.
        if (s == 0)
            break;
        if (q)
            D.AjouterIntervalle(s, e);
        SupprimerLesSemaines(s, e, copie);
    }
}

void TMethodesDomaine::SupprimerLesSemaines(int32_t ADebut, int32_t AFin, TypeDomaine& D)
{
    if (AFin >= ADebut)
        D = D - Intervalle(ADebut, AFin);
}

void TMethodesDomaine::InverserLesSemaines(TypeDomaine& D, const TypeDomaine& AMasque)
{
    // Exclusive or flips the weeks named in AMasque and leaves the others: {1,2} with mask {2,3}
    // gives {1,3}.
    D = TypeDomaine::DepuisInt64(int64_t((D.Masque() ^ AMasque.Masque()) & TypeDomaine::kMasque));
}

int32_t TMethodesDomaine::RangSemaine(int32_t S, const TypeDomaine& D)
{
    // Counts the weeks up to S that share its status, present or missing. For {2,4,5}, week 4 has
    // rank 2 among the present ones and week 3 rank 2 among the missing ones.
    const bool dedans = D.Contient(S);
    int32_t n = 0;
    for (int32_t k = 1; k <= S && k <= 52; ++k)
        if (D.Contient(k) == dedans)
            ++n;
    return n;
}

// Compares the full signed values, where FEmpty is the top byte and weighs more than the weeks.
bool TMethodesDomaine::PlusTardQue(const TypeDomaine& D1, const TypeDomaine& D2) { return D1.EnInt64() > D2.EnInt64(); }

TIntegerDynArray TMethodesDomaine::PremieresSemaines(const TypeDomaine& D, int32_t N)
{
    TIntegerDynArray r = D.ToDynArray();
    if (r.size() > N)
        r.resize(std::max(N, 0));
    return r;
}

bool TMethodesDomaine::Etendre(int32_t Avant, int32_t Apres, const TypeDomaine& D, TypeDomaine& DE)
{
    // DE is emptied before D is copied, so the two must be distinct objects.
    DE.Vider();
    TypeDomaine copie = D;
    while (!copie.EstVide()) {
        // Noted before the subtraction, so that the last run ends the loop whatever is left of the
        // copy.
        const bool uneSuite = EstContinu(copie);
        int32_t s, e;
        PremiereSuite(copie, s, e);
        // With Avant 1 and Apres 2, {10,11,20} gives 9 to 13, then 19 to 22.
        const int32_t a = std::max(s - Avant, 1);
        const int32_t b = std::min(e + Apres, 52);
        if (a < b)
            DE.AjouterIntervalle(a, b);
        else
            DE.AjouterSemaine(a);
        // Everything DE covers leaves the copy, later weeks reached by the margin included.
        copie = copie - DE;
        if (uneSuite)
            break;
    }
    return DE != D;
}

TypeDomaine TMethodesDomaine::CreerDepuisDate(TDateTime ADate, TDateTime APremiereDate, bool AOnRemplit,
                                              bool ADateComprise)
{
    const int32_t n = TMethodesCalendrier::NumeroSemaine(ADate, APremiereDate, false);
    TypeDomaine d;
    if (n <= 0)
        return d;
    if (n <= 52) {
        // Without its own week, a date in week 1 gives the interval 1 to 0, which is empty.
        if (AOnRemplit)
            d.AjouterIntervalle(1, ADateComprise ? n : n - 1);
        else
            d.AjouterSemaine(n);
    } else if (AOnRemplit) {
        d.AjouterIntervalle(1, 52);
    }
    return d;
}

TypeDomaine TMethodesDomaine::CreerDepuisDates(TDateTime ADateDebut, TDateTime ADateFin, TDateTime APremiereDate)
{
    const int32_t a = TMethodesCalendrier::NumeroSemaine(ADateDebut, APremiereDate, false);
    const int32_t b = TMethodesCalendrier::NumeroSemaine(ADateFin, APremiereDate, false);
    // Both dates must fall within the 52 weeks; nothing is clipped. Their order does not matter,
    // as min and max sort the weeks.
    if (a < 1 || a > 52 || b < 1 || b > 52)
        return {};
    return Intervalle(std::min(a, b), std::max(a, b));
}

TypeDomaine TMethodesDomaine::CreerDepuisString(const QString& AValeur)
{
    TypeDomaine d;
    // One character per week, the first for week 1; whatever is not '0' sets the week, and
    // characters past the 52nd are ignored.
    if (AValeur.size() < 52)
        return d;
    for (int32_t k = 1; k <= 52; ++k)
        if (AValeur.at(k - 1) != QLatin1Char('0'))
            d.AjouterSemaine(k);
    return d;
}

QString TMethodesDomaine::ToStringWithoutBracket(const TypeDomaine& D)
{
    QString s(52, QLatin1Char('0'));
    for (int32_t k = 1; k <= 52; ++k)
        if (D.Contient(k))
            s[k - 1] = QLatin1Char('1');
    return s;
}

TypeDomaine TMethodesDomaine::CreerDepuisStrDomaine(const QString& AValeur, bool ACalendaire, TDateTime APremiereDate)
{
    TypeDomaine d;
    const QString t = AValeur.trimmed();
    if (!t.startsWith(QLatin1Char('[')) || t.indexOf(QLatin1Char(']')) != t.size() - 1)
        return d;
    const QString contenu = t.mid(1, t.size() - 2);
    // The numbers are all gathered before a week is set, so an unreadable item returns an empty
    // domain.
    QList<int32_t> nombres;
    if (!contenu.isEmpty()) {
        for (const QString& item : contenu.split(QLatin1Char(','))) {
            const int pp = item.indexOf(QStringLiteral(".."));
            int32_t a, b;
            if (pp >= 0) {
                if (!LireEntier(item.left(pp).trimmed(), a) || !LireEntier(item.mid(pp + 2).trimmed(), b))
                    return d;
                // Counts up through 53 and wraps to 1; one full turn at most,
                // so bounds outside 1..53 cannot loop for ever.
                int32_t n = a;
                // "[50..3]" gives 50, 51, 52, 53, 1, 2, 3.
                for (int32_t pas = 0; pas < 54; ++pas) {
                    nombres.append(n);
                    if (n == b)
                        break;
                    n = n >= 53 ? 1 : n + 1;
                }
            } else {
                if (!LireEntier(item.trimmed(), a))
                    return d;
                nombres.append(a);
            }
        }
    }
    if (!ACalendaire) {
        for (int32_t n : nombres)
            d.AjouterSemaine(n);
        return d;
    }
    const QDate p = TMethodesCalendrier::EnQDate(APremiereDate);
    const int semP = p.weekNumber();
    for (int32_t n : nombres) {
        // Calendar numbers below the week of the first date belong to the next year: from week 36,
        // number 2 is read in the following January.
        const int annee = n < semP ? p.year() + 1 : p.year();
        if (n < 1 || n > 53)
            continue;
        // 4 January lies in ISO week 1, so the Monday of its week plus n - 1 weeks is the Monday
        // of week n.
        const QDate jan4(annee, 1, 4);
        const QDate lundi = jan4.addDays(-(jan4.dayOfWeek() - 1)).addDays(7 * (n - 1));
        int anneeIso = 0;
        // Rejects week 53 in a year that has 52: the Monday then belongs to week 1 of the next ISO
        // year.
        if (lundi.weekNumber(&anneeIso) != n || anneeIso != annee)
            continue;
        const TDateTime j = TMethodesCalendrier::DepuisQDate(lundi);
        d.AjouterDomaine(CreerDepuisDates(j, j, APremiereDate));
    }
    return d;
}

QString TMethodesDomaine::ToStrDomaine(const TypeDomaine& D, bool ACalendaire, TDateTime APremiereDate)
{
    // Runs are searched on relative weeks but named by calendar ones, so a run over New Year can
    // read "[50..3]", which CreerDepuisStrDomaine accepts.
    return TexteSuites(1, 52, [&D](int32_t k) { return D.Contient(k); }, [&](int32_t k) {
        return TMethodesCalendrier::NumeroSemaineEnChaine(k, APremiereDate, ACalendaire);
    });
}

uint32_t TMethodesDomaine::TypeDomaineMensuelToCardinal(TypeDomaineMensuel D)
{
    uint32_t r = 0;
    // Month ranks 1 to 13 sit at bits 1 to 13 and move down to bits 0 to 12: ranks 1 and 13 give 1
    // + 4096 = 4097.
    for (int k = 1; k <= 13; ++k)
        if (D & (1u << k))
            r |= 1u << (k - 1);
    return r;
}

TypeDomaineMensuel TMethodesDomaine::CardinalToTypeDomaineMensuel(uint32_t v)
{
    TypeDomaineMensuel r = 0;
    for (int k = 0; k <= 12; ++k)
        if (v & (1u << k))
            r = TypeDomaineMensuel(r | (1u << (k + 1)));
    return r;
}

TypeDomaine TMethodesDomaine::SemainesDuMois(int32_t AMois, TDateTime APremiereDate)
{
    if (AMois < 1 || AMois > 13)
        return {};
    int32_t a, b;
    TMethodesCalendrier::CalculerSemainesDuMoisNumero(AMois, APremiereDate, a, b, true);
    return Intervalle(a, b);
}

QString TMethodesDomaine::ToStrSemaineDomaine(const TypeDomaine& D, TDateTime APremiereDate,
                                              bool AAvecSemainesCalendaires)
{
    const int32_t a = int32_t(D.PremiereSemaine()), b = int32_t(D.DerniereSemaine());
    QString s = QStringLiteral("semaine ") +
                TMethodesCalendrier::NumeroSemaineEnChaine(a, APremiereDate, AAvecSemainesCalendaires);
    if (b != a)
        s += QStringLiteral(" - ") +
             TMethodesCalendrier::NumeroSemaineEnChaine(b, APremiereDate, AAvecSemainesCalendaires);
    return s;
}

QString TMethodesDomaine::TraceDebug(const void* ABits, int32_t ANombreBits)
{
    // Bit k is bit k % 8 of byte k / 8, counted from 0. The buffer must hold at least ANombreBits
    // bits.
    const auto* o = static_cast<const uint8_t*>(ABits);
    return TexteSuites(0, ANombreBits - 1, [o](int32_t k) { return (o[k / 8] >> (k % 8)) & 1; },
                       [](int32_t k) { return QString::number(k); });
}

// ---------------------------------------------------------- date phrases

namespace {

// What a phrase pattern asks for: leading words, then letter counts.
struct TFormatPhrase {
    QString Prefixe;
    QString Separateur;
    int Jours = 0;   // "j": day name
    int Chiffres = 0; // "d": day number
    int Mois = 0;    // "m"
    int Annees = 0;  // "y"
    bool AnneeSiDifferente = false; // "fyy"
};

TFormatPhrase LireFormatPhrase(const QString& AFormat, bool APremiereSemaine)
{
    TFormatPhrase r;
    QString f = AFormat.trimmed().toLower();
    if (APremiereSemaine) {
        // The words are looked for anywhere but removed from the front, so a pattern must begin
        // with them.
        if (f.contains(QLatin1String("le"))) {
            r.Prefixe = QStringLiteral("le");
            f.remove(0, 2);
        }
    } else if (f.contains(QLatin1String("au"))) {
        r.Separateur = QStringLiteral("au");
        if (f.contains(QLatin1String("du"))) {
            r.Prefixe = QStringLiteral("du");
            // Four characters go at once, so the pattern writes "duau" in one piece: "duau jjjj d
            // mmmm" gives prefix du, separator au and counts 4, 1, 4.
            f.remove(0, 4);
        } else {
            f.remove(0, 2);
        }
    } else if (f.contains(QLatin1String("entrele"))) {
        r.Prefixe = QStringLiteral("entre le");
        r.Separateur = QStringLiteral("et le");
        f.remove(0, 7);
    } else if (f.contains(QLatin1String("tiret"))) {
        r.Separateur = QStringLiteral("-");
        f.remove(0, 5);
    }
    f = f.trimmed();
    // Takes the leading run of one letter off f and returns its length, 0 when the letter is not
    // next. The calls below therefore fix the order j, d, m, y.
    const auto groupe = [&f](QChar c) {
        int n = 0;
        while (n < f.size() && f.at(n) == c)
            ++n;
        f = f.mid(n).trimmed();
        return n;
    };
    r.Jours = groupe(QLatin1Char('j'));
    r.Chiffres = groupe(QLatin1Char('d'));
    r.Mois = groupe(QLatin1Char('m'));
    if (f.startsWith(QLatin1String("fyy")))
        r.AnneeSiDifferente = true;
    else
        r.Annees = groupe(QLatin1Char('y'));
    return r;
}

// The class library's date format letters: d..dddd (day, name), ddddd and
// dddddd (short and long date), m..mmmm (month, name), yy and yyyy.
QString FormaterDate(const QDate& ADate, const QString& AFormat)
{
    const QLocale l;
    QString r;
    for (int i = 0; i < AFormat.size();) {
        const QChar c = AFormat.at(i);
        int n = 1;
        // A run of the same letter is one field, and its length picks the form.
        while (i + n < AFormat.size() && AFormat.at(i + n) == c)
            ++n;
        i += n;
        if (c == QLatin1Char('d')) {
            switch (n) {
            case 1: r += QString::number(ADate.day()); break;
            case 2: r += QStringLiteral("%1").arg(ADate.day(), 2, 10, QLatin1Char('0')); break;
            case 3: r += l.dayName(ADate.dayOfWeek(), QLocale::ShortFormat); break;
            case 4: r += l.dayName(ADate.dayOfWeek(), QLocale::LongFormat); break;
            case 5: r += l.toString(ADate, QLocale::ShortFormat); break;
            default: r += l.toString(ADate, QLocale::LongFormat); break;
            }
        } else if (c == QLatin1Char('m')) {
            switch (n) {
            case 1: r += QString::number(ADate.month()); break;
            case 2: r += QStringLiteral("%1").arg(ADate.month(), 2, 10, QLatin1Char('0')); break;
            case 3: r += l.monthName(ADate.month(), QLocale::ShortFormat); break;
            default: r += l.monthName(ADate.month(), QLocale::LongFormat); break;
            }
        } else if (c == QLatin1Char('y')) {
            if (n <= 2)
                r += QStringLiteral("%1").arg(ADate.year() % 100, 2, 10, QLatin1Char('0'));
            else
                r += QStringLiteral("%1").arg(ADate.year(), 4, 10, QLatin1Char('0'));
        } else {
            r += QString(n, c);
        }
    }
    return r;
}

QString EcrireDatePhrase(TDateTime ADate, int AJours, int AChiffres, int AMois, int AAnnees)
{
    // Two month letters mean a numeric month, hence slashes. The space between day name and number
    // keeps "dddd" and "d" apart; joined, they would read as "ddddd", the short date.
    const QString sep = AMois == 2 ? QStringLiteral("/") : QStringLiteral(" ");
    QString f = QString(AJours, QLatin1Char('d')) + QLatin1Char(' ') + QString(AChiffres, QLatin1Char('d')) + sep +
                QString(AMois, QLatin1Char('m')) + sep + QString(AAnnees, QLatin1Char('y'));
    f = f.trimmed();
    if (f.endsWith(QLatin1Char('/')))
        f.chop(1);
    return FormaterDate(TMethodesCalendrier::EnQDate(ADate), f);
}

TDateTime JourDeSemaine(TDateTime ADebutPremiereSemaine, uint32_t ASemaine, int32_t AIndJour)
{
    // AIndJour counts from 0 at the start of the week.
    return TMethodesCalendrier::Jour(ADebutPremiereSemaine + 7.0 * (int32_t(ASemaine) - 1) + AIndJour);
}

// Prefix and first date, then separator and last date when there is one.
QString Phrase(const QString& APrefixe, const QString& APremiere, const QString& ASeparateur,
               const QString& ADerniere)
{
    QString r = APrefixe + QLatin1Char(' ') + APremiere;
    // A null ADerniere means a single date; callers pass {} for that.
    if (!ADerniere.isNull())
        r += QLatin1Char(' ') + ASeparateur + QLatin1Char(' ') + ADerniere;
    return r.trimmed();
}

} // namespace

QString TMethodesDomaine::ToStrDate(const TypeDomaine& ADomaine, TDateTime ADateDebutPremiereSemaine,
                                    TDateTime ADateMin, TDateTime ADateMax, int32_t AIndJourSemDeb,
                                    int32_t AIndJourSemFin, const QString& AFormatDate)
{
    if (ADomaine.NombreSemaines() == 0)
        return QStringLiteral("?");
    TFormatPhrase f = LireFormatPhrase(AFormatDate, false);
    TDateTime premiere = JourDeSemaine(ADateDebutPremiereSemaine, ADomaine.PremiereSemaine(), AIndJourSemDeb);
    if (premiere < ADateMin)
        premiere = ADateMin;
    if (ADomaine.NombreSemaines() == 1 && AIndJourSemDeb == AIndJourSemFin) {
        // A single day cannot read "du" or "entre le", so the prefix becomes "le"; a pattern
        // without prefix stays without.
        if (!f.Prefixe.isEmpty())
            f.Prefixe = QStringLiteral("le");
        return Phrase(f.Prefixe, EcrireDatePhrase(premiere, f.Jours, f.Chiffres, f.Mois, f.Annees), {}, {});
    }
    TDateTime derniere = JourDeSemaine(ADateDebutPremiereSemaine, ADomaine.DerniereSemaine(), AIndJourSemFin);
    if (derniere > ADateMax)
        derniere = ADateMax;
    const QDate p = TMethodesCalendrier::EnQDate(premiere), d = TMethodesCalendrier::EnQDate(derniere);
    int annees = f.Annees;
    // The "fyy" form adds a two-digit year to both dates when they fall in different years.
    if (f.AnneeSiDifferente && p.year() != d.year())
        annees = 2;
    const QString texteDerniere = EcrireDatePhrase(derniere, f.Jours, f.Chiffres, f.Mois, annees);
    int anneesPremiere = annees, moisPremiere = f.Mois;
    // With the month in letters, the first date drops what it shares with the last: 3 and 14
    // September read "du 3 au 14 septembre" in a French locale. Numeric months and the dash form
    // keep both dates whole.
    if (f.Separateur != QLatin1String("-") && f.Mois > 2 && p.year() == d.year()) {
        anneesPremiere = 0;
        if (p.month() == d.month())
            moisPremiere = 0;
    }
    return Phrase(f.Prefixe, EcrireDatePhrase(premiere, f.Jours, f.Chiffres, moisPremiere, anneesPremiere),
                  f.Separateur, texteDerniere);
}

QString TMethodesDomaine::ToStrDatePremiereSemaine(const TypeDomaine& ADomaine, TDateTime ADateDebutPremiereSemaine,
                                                   TDateTime ADateMin, int32_t AIndJourSemDeb,
                                                   const QString& AFormatDate)
{
    if (ADomaine.NombreSemaines() == 0)
        return QStringLiteral("?");
    const TFormatPhrase f = LireFormatPhrase(AFormatDate, true);
    TDateTime premiere = JourDeSemaine(ADateDebutPremiereSemaine, ADomaine.PremiereSemaine(), AIndJourSemDeb);
    if (premiere < ADateMin)
        premiere = ADateMin;
    return Phrase(f.Prefixe, EcrireDatePhrase(premiere, f.Jours, f.Chiffres, f.Mois, f.Annees), {}, {});
}

namespace {
// One ToStrDate phrase per continuous run of the domain, in order.
QString PhrasesDesSuites(const TypeDomaine& ADomaine, TDateTime ADebut, TDateTime AMin, TDateTime AMax,
                         int32_t AIndDeb, int32_t AIndFin, const QString& AFormat, const QString& AJoint)
{
    if (ADomaine.NombreSemaines() == 0)
        return QStringLiteral("?");
    QStringList phrases;
    TypeDomaine reste = ADomaine * ADomaine; // masked copy
    while (!reste.EstVide()) {
        int32_t s, e;
        TMethodesDomaine::PremiereSuite(reste, s, e);
        // A run becomes one phrase, from day AIndDeb of its first week to day AIndFin of its last.
        // Removing it from reste brings the next run to the front.
        const TypeDomaine suite = Intervalle(s, e);
        phrases << TMethodesDomaine::ToStrDate(suite, ADebut, AMin, AMax, AIndDeb, AIndFin, AFormat);
        reste = reste - suite;
    }
    return phrases.join(AJoint);
}
} // namespace

QString TMethodesDomaine::ToStrDatesAvecSeparateur(const TypeDomaine& ADomaine, TDateTime ADateDebutPremiereSemaine,
                                                   TDateTime ADateMin, TDateTime ADateMax, int32_t AIndJourSemDeb,
                                                   int32_t AIndJourSemFin, const QString& AFormatDate,
                                                   const QString& ASeparateur)
{
    // Spaces are added around the separator here, so the caller passes the bare word.
    return PhrasesDesSuites(ADomaine, ADateDebutPremiereSemaine, ADateMin, ADateMax, AIndJourSemDeb, AIndJourSemFin,
                            AFormatDate, QLatin1Char(' ') + ASeparateur + QLatin1Char(' '));
}

QString TMethodesDomaine::ToStrDates(const TypeDomaine& ADomaine, TDateTime ADateDebutPremiereSemaine,
                                     TDateTime ADateMin, TDateTime ADateMax, int32_t AIndJourSemDeb,
                                     int32_t AIndJourSemFin, const QString& AFormatDate)
{
    return PhrasesDesSuites(ADomaine, ADateDebutPremiereSemaine, ADateMin, ADateMax, AIndJourSemDeb, AIndJourSemFin,
                            AFormatDate, QStringLiteral(" "));
}

} // namespace sorv
