/*
 * Reads and writes named text values through one process-wide helper, and builds session values
 * and window placements on it. InitialiserRegistre has to run first: it creates the helper and the
 * root path under which session and window values are kept. Without a helper those functions do
 * nothing, or return an empty text or false. Failures stay in the helper's error state until a
 * later call resets it. Restoring a window tries the stored placement first, then a computed
 * position.
 */
#include "app/settings/ObjRegistre.h"

#include "core/object/ClasseFinalisable.h"
#include "platform/Platform.h"
#include "platform/RegistreFichiers.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TRegistre, TObjetInterfacable, nullptr, nullptr)

using platform::RucheRegistre;
using platform::ResultatRegistre;

namespace {

struct EtatRegistre {
    IPtr<ILectureRegistre> reference; // keeps the helper alive
    TRegistre* helper = nullptr;
    QString racine;
    bool finaliseurEnregistre = false;
};

// Kept for the whole process: the finaliser runs among the exit handlers.
EtatRegistre& Etat()
{
    static EtatRegistre* e = [] {
        auto* p = new EtatRegistre;
        platform::IgnorerFuite(p);
        return p;
    }();
    return *e;
}

void FinaliserRegistre()
{
    // The raw pointer goes before the reference that keeps the object alive, so
    // RegistreApplication cannot hand out a released helper.
    Etat().helper = nullptr;
    Etat().reference = nullptr;
    Etat().racine.clear();
}

RucheRegistre Ruche(bool utilisateur)
{
    return utilisateur ? RucheRegistre::Utilisateur : RucheRegistre::Machine;
}

// The root ends in a backslash, so "Windows" is joined directly and each subkey brings its own:
// {"A", "B"} gives ...\Windows\A\B, an empty list ...\Windows.
QString CheminFenetres(const QStringList& sousCles)
{
    QString chemin = RacineRegistre() + QStringLiteral("Windows");
    for (const QString& s : sousCles)
        chemin += u'\\' + s;
    return chemin;
}

} // namespace

void TRegistre::Ecrire(bool AUtilisateur, const QString& APath, const QString& AKey, const QString& AValue)
{
    // Only the flag is reset: after a success fErrorMessage still holds the text of an earlier
    // failure, so WasError has to be consulted first.
    fWasError = false;
    switch (platform::EcrireValeurRegistre(Ruche(AUtilisateur), APath, AKey, AValue)) {
    case ResultatRegistre::Ok:
        return;
    case ResultatRegistre::CleNonCreee:
        fErrorMessage = Format(QStringLiteral("CreateKey failed for path \"%s\""), {APath});
        break;
    default:
        fErrorMessage = Format(QStringLiteral("RegSetValueEx failed for path \"%s\" key \"%s\""), {APath, AKey});
        break;
    }
    fWasError = true;
}

QString TRegistre::Lire(bool AUtilisateur, const QString& APath, const QString& AKey)
{
    fWasError = false;
    QVariant v;
    switch (platform::LireValeurRegistre(Ruche(AUtilisateur), APath, AKey, v)) {
    case ResultatRegistre::Ok:
        // Up to the first zero character, as a registry string reads.
        return v.toString().section(QChar(0), 0, 0);
    case ResultatRegistre::CleAbsente:
        fErrorMessage = Format(QStringLiteral("OpenKey failed for path \"%s\""), {APath});
        break;
    default:
        fErrorMessage = Format(QStringLiteral("Key \"%s\" not found in path \"%s\""), {AKey, APath});
        break;
    }
    fWasError = true;
    // A stored empty text gives the same answer; WasError tells the two apart, until the next text
    // read or write.
    return {};
}

void TRegistre::EcrireClef(const QString& APath, const QString& AKey, const QString& AValue)
{
    Ecrire(false, APath, AKey, AValue);
}

void TRegistre::EcrireUserClef(const QString& APath, const QString& AKey, const QString& AValue)
{
    Ecrire(true, APath, AKey, AValue);
}

QString TRegistre::LireClef(const QString& APath, const QString& AKey)
{
    return Lire(false, APath, AKey);
}

QString TRegistre::LireUserClef(const QString& APath, const QString& AKey)
{
    return Lire(true, APath, AKey);
}

// Reports failure through fErrorMessage alone, left empty on success; fWasError still describes
// the last text read or write.
int32_t TRegistre::LireEntier(const QString& AChemin, const QString& ANomValeur, int32_t ADefaut, uint8_t)
{
    fErrorMessage.clear();
    QVariant v;
    const ResultatRegistre r = platform::LireValeurRegistre(RucheRegistre::Machine, AChemin, ANomValeur, v);
    if (r == ResultatRegistre::CleAbsente) {
        fErrorMessage = Format(QStringLiteral("Échec à l'ouverture de la clé de registre \"%s\". Erreur #%d"),
                               {AChemin, 2});
        return ADefaut;
    }
    bool ok = false;
    // A DWORD: any 32-bit pattern, written signed or unsigned.
    const qlonglong n = r == ResultatRegistre::Ok ? v.toString().trimmed().toLongLong(&ok) : 0;
    if (!ok || n < INT32_MIN || n > UINT32_MAX) {
        fErrorMessage = Format(QStringLiteral("Key \"%s\" not found in path \"%s\""), {ANomValeur, AChemin});
        return ADefaut;
    }
    // Folds both notations onto one bit pattern: "4294967295" and "-1" both give -1. "4294967296"
    // needs more than 32 bits and has already given ADefaut.
    return int32_t(uint32_t(n));
}

// A second call replaces the helper and the root, so fetch the pointer from RegistreApplication
// anew rather than keep it. Version 3.7.2 gives a root ending in \3.7\.
void InitialiserRegistre(const TypeVersion& AVersion)
{
    EtatRegistre& e = Etat();
    TRegistre* r = New<TRegistre>();
    e.reference = IPtr<ILectureRegistre>(r);
    e.helper = r;
    e.racine = QStringLiteral("Software\\Korvane\\") + AVersion.NomApplication + u'\\' +
               TypeVersion::Create(AVersion, 2).EnChaine(QStringLiteral(".")) + u'\\';
    // FinaliserRegistre leaves this flag set, so the finaliser is registered once however often
    // the helper is created.
    if (!e.finaliseurEnregistre) {
        e.finaliseurEnregistre = true;
        TClasseFinalisable::Enregistrer(&FinaliserRegistre);
    }
}

TRegistre* RegistreApplication()
{
    return Etat().helper;
}

QString RacineRegistre()
{
    return Etat().racine;
}

void EcrireValeurSession(const QString& AKey, const QString& AValue)
{
    if (TRegistre* r = RegistreApplication())
        r->EcrireUserClef(RacineRegistre() + QStringLiteral("Session"), AKey, AValue);
}

QString LireValeurSession(const QString& AKey)
{
    TRegistre* r = RegistreApplication();
    return r ? r->LireUserClef(RacineRegistre() + QStringLiteral("Session"), AKey) : QString();
}

void SauverPositionFenetre(TFenetrePlacable& AForm, const QStringList& ASousCles, const QString& ASuffixe)
{
    TRegistre* r = RegistreApplication();
    TypePlacementFenetre p;
    if (!r || !AForm.LirePlacement(p))
        return;
    // RestaurerPositionFenetre depends on this field order: maximised, top, left, bottom, right.
    // "0;100;200;700;1000" is a window at left 200, top 100, 800 wide and 600 high.
    const QString valeur = QStringList{p.Maximisee ? QStringLiteral("1") : QStringLiteral("0"),
                                       QString::number(p.Normale.Haut), QString::number(p.Normale.Gauche),
                                       QString::number(p.Normale.Bas), QString::number(p.Normale.Droite)}
                               .join(u';');
    r->EcrireUserClef(CheminFenetres(ASousCles), AForm.NomClasse() + ASuffixe, valeur);
}

bool RestaurerPositionFenetre(TFenetrePlacable& AForm, int32_t APositionDefaut, const QStringList& ASousCles,
                              const QString& ASuffixe)
{
    TRegistre* r = RegistreApplication();
    // Without a helper not even the default position is applied.
    if (!r)
        return false;
    const TypeGeometrieEcrans ecrans = AForm.Ecrans();
    const QString valeur = r->LireUserClef(CheminFenetres(ASousCles), AForm.NomClasse() + ASuffixe);
    TypePlacementFenetre actuel;
    if (!r->WasError() && AForm.LirePlacement(actuel)) {
        const QStringList champs = valeur.split(u';');
        int32_t n[5];
        bool lu = champs.size() == 5;
        // toInt clears lu on the first bad field, which also ends the loop. The rest of n is then
        // unset, so n may be read only when lu holds.
        for (int i = 0; lu && i < 5; ++i)
            n[i] = champs[i].trimmed().toInt(&lu);
        if (lu) {
            TypePlacementFenetre p;
            p.Maximisee = n[0] == 1;
            p.Normale = {n[2], n[1], n[4], n[3]};
            // A rectangle left on a screen that is gone is not restored.
            bool visible = ecrans.Bureau.Contient(p.Normale);
            for (const TypeRectangle& e : ecrans.Ecrans)
                visible = visible || e.Contient(p.Normale);
            // A maximised placement is applied wherever its normal rectangle lies. If
            // AppliquerPlacement answers false, that is returned and no default position is tried.
            if (p.Maximisee || visible)
                return AForm.AppliquerPlacement(p);
        }
    }
    if (APositionDefaut == 0)
        return false;
    const int32_t l = AForm.Largeur(), h = AForm.Hauteur();
    auto centrerEcran = [&] {
        return std::pair{(ecrans.LargeurEcran - l) / 2, (ecrans.HauteurEcran - h) / 2};
    };
    // Without a reference window the primary screen serves. A reference spanning 100 to 1100 and a
    // window 800 wide give 100 + (1000 - 800) / 2 = 200.
    auto centrerSur = [&](const std::optional<TypeRectangle>& f) {
        return f ? std::pair{f->Gauche + (f->Largeur() - l) / 2, f->Haut + (f->Hauteur() - h) / 2}
                 : centrerEcran();
    };
    std::pair<int32_t, int32_t> pos{0, 0};
    bool borner = true;
    switch (APositionDefaut) {
    case poScreenCenter:
        pos = centrerEcran();
        break;
    case poDesktopCenter:
        pos = {(ecrans.Bureau.Largeur() - l) / 2, (ecrans.Bureau.Hauteur() - h) / 2};
        borner = false;
        break;
    case poMainFormCenter:
        pos = centrerSur(AForm.FichePrincipale());
        break;
    case poOwnerFormCenter:
        pos = centrerSur(AForm.Proprietaire() ? AForm.Proprietaire() : AForm.FichePrincipale());
        break;
    default:
        borner = false;
        break;
    }
    // A window larger than its reference can get a negative offset: 1200 wide on a 1000 wide
    // screen gives -100, brought back to 0 when the desktop starts at 0. Only left and top are
    // bounded; right and bottom may overrun.
    if (borner)
        pos = {std::max(pos.first, ecrans.Bureau.Gauche), std::max(pos.second, ecrans.Bureau.Haut)};
    AForm.Deplacer(pos.first, pos.second);
    return false;
}

} // namespace sorv
