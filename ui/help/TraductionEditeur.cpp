/*
 * Holds a help sheet's page size, rich text, title and allowed presentations, and builds the
 * widget for the current one: a bare editor frame, or a box around such a frame. The content lives
 * both in fields and in the live widgets, so SauverContenu copies it back before Construire
 * replaces them on a change of presentation. ChargerFiche fills the fields from the text form
 * while FChargement keeps the setters away from the widgets, then builds once. PresenterFiche
 * follows that path for a single standalone box.
 */
#include "ui/help/TraductionEditeur.h"

#include "ui/dialogs/Messages.h"
#include "ui/help/MrFicheEditeur.h"
#include "ui/help/TitreFiche.h"
#include "ui/manager/ImplGestionSkin.h"

#include <QRegularExpression>

namespace sorv {

namespace {

// These tables are indexed by enum value, so their order must follow the enums. NomsTypes is
// matched against the stored TypeCourant; NomsPresentations gives property prefixes such as
// "Aide.Possible".
const char* const NomsTypes[5] = {"KorAucun", "KorBoite", "KorInformation", "KorConfirmation", "KorAide"};
const char* const NomsPresentations[5] = {"Aucun", "Boite", "Information", "Confirmation", "Aide"};
const char* const NomsBoutons[NombreBoutonsDialogue] = {
    "KorBAucun", "KorBYes",     "KorBYesToAll", "KorBNo",          "KorBNoToAll", "KorBCancel",
    "KorBOK",    "KorBRetry",   "KorBFermer",   "KorBCreer",       "KorBInterrompre", "KorBExporter"};

// The raw value of a top-level property ("  Nom = valeur" after a line
// break); empty when absent.
QString ValeurFiche(const QString& ATexte, const QString& ANom)
{
    // The name is escaped so that the dot in "Aide.Boutons" matches only a dot. The two-space
    // indentation keeps nested objects out.
    const QRegularExpression re(QStringLiteral("\\n  ") + QRegularExpression::escape(ANom) +
                                QStringLiteral(" = ([^\\r\\n]*)"));
    const QRegularExpressionMatch m = re.match(ATexte);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Leaves AResultat alone for other text, including the empty value of an absent property, so the
// caller can keep its default.
bool LireBooleen(const QString& AValeur, bool& AResultat)
{
    if (AValeur.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        AResultat = true;
    else if (AValeur.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        AResultat = false;
    else
        return false;
    return true;
}

// "[KorBOK, KorBCancel]"; unknown names are skipped.
bool LireBoutons(const QString& AValeur, TKorBDBoutons& ABoutons)
{
    // "[]" is a valid empty set, whereas an absent value returns false and leaves the caller's
    // buttons as they were.
    if (!AValeur.startsWith(QLatin1Char('[')) || !AValeur.endsWith(QLatin1Char(']')))
        return false;
    ABoutons = {};
    for (const QString& nom : AValeur.mid(1, AValeur.size() - 2).split(QLatin1Char(','), Qt::SkipEmptyParts))
        for (int b = 0; b < NombreBoutonsDialogue; ++b)
            if (nom.trimmed() == QLatin1String(NomsBoutons[b]))
                ABoutons.Inclure(TKorBDBouton(b));
    return true;
}

TKorCustomFrame* CreerCadreEditeur(QWidget* AOwner)
{
    return new TKorSkinCadreEditeur(AOwner);
}

} // namespace

// Only the help presentation is possible at first, while the current type is still KorAucun. No
// widget is built here, so Boite() and Cadre() are null until a presentation is chosen or a sheet
// loaded.
TKorTraductionEditeur::TKorTraductionEditeur(QWidget* AOwner, bool AIntegre, TKorbsSkinData* ASkin)
    : TKorSkinFrame(AOwner, {}, ASkin), FIntegre(AIntegre), FSkin(ASkin)
{
    FHeader = {PixelsVersTwips(422), PixelsVersTwips(288)};
    FPossibles[size_t(TKorTypeEditeur::KorBoite)].Boutons = {KorBFermer};
    FPossibles[size_t(TKorTypeEditeur::KorInformation)].Boutons = {KorBFermer};
    FPossibles[size_t(TKorTypeEditeur::KorConfirmation)].Boutons = {KorBOK, KorBCancel};
    FPossibles[size_t(TKorTypeEditeur::KorAide)] = {true, {KorBFermer}};
}

TKorTraductionEditeur::~TKorTraductionEditeur()
{
    // A standalone box or frame is not our child.
    delete FBoite;
    // If deleting the box also deleted its frame, this QPointer is already null and the delete
    // does nothing.
    delete FCadre;
}

void TKorTraductionEditeur::SetHeader(const TTextHeader& AHeader)
{
    FHeader = AHeader;
    if (FCadre && !FChargement)
        FCadre->SetHeader(AHeader);
}

QString TKorTraductionEditeur::TexteRiche() const
{
    // The live frame comes first because it may hold edits that FTexteRiche receives only in
    // SauverContenu.
    return FCadre ? FCadre->TexteRiche() : FTexteRiche;
}

void TKorTraductionEditeur::SetTexteRiche(const QString& AHtml)
{
    FTexteRiche = AHtml;
    if (FCadre && !FChargement)
        FCadre->SetTexteRiche(AHtml);
}

void TKorTraductionEditeur::SetTitre(const QString& ATitre)
{
    FTitre = ATitre;
    if (FBoite && !FChargement) {
        // The cast reaches the mascot box's own SetCaption, which also fills the caption edit in
        // design mode.
        if (auto* aide = dynamic_cast<TKorMrFicheEditeur*>(FBoite.data()))
            aide->SetCaption(ATitre);
        else
            FBoite->SetCaption(ATitre);
    }
}

void TKorTraductionEditeur::SetPossible(TKorTypeEditeur AType, bool APossible)
{
    // Any call can change the presentation, not just one that withdraws the current type. In a new
    // editor KorAucun is not possible, so allowing KorBoite selects it at once, as the first
    // possible type.
    FPossibles[size_t(AType)].Possible = APossible;
    if (!FChargement)
        ChoisirPossible();
}

void TKorTraductionEditeur::SetBoutons(TKorTypeEditeur AType, TKorBDBoutons ABoutons)
{
    FPossibles[size_t(AType)].Boutons = ABoutons;
    // These are the two types whose boxes Construire creates with the stored buttons; for the
    // others the set is only remembered.
    if (FBoite && AType == FTypeCourant &&
        (AType == TKorTypeEditeur::KorBoite || AType == TKorTypeEditeur::KorConfirmation))
        FBoite->SetBoutons(ABoutons);
}

void TKorTraductionEditeur::ChoisirPossible()
{
    if (Editeur(FTypeCourant).Possible)
        return;
    // With nothing possible this stays KorAucun, which SetTypeCourant accepts even when it is not
    // marked possible.
    TKorTypeEditeur premier = TKorTypeEditeur::KorAucun;
    for (int t = 0; t < 5; ++t)
        if (FPossibles[size_t(t)].Possible) {
            premier = TKorTypeEditeur(t);
            break;
        }
    SetTypeCourant(premier);
}

void TKorTraductionEditeur::SetMode(TKorModeEditeur AMode)
{
    FMode = AMode;
    // The mascot box passes the mode on to its frame itself, besides adding or removing its
    // caption edit.
    if (auto* aide = dynamic_cast<TKorMrFicheEditeur*>(FBoite.data()))
        aide->SetMode(AMode);
    else if (FCadre)
        FCadre->SetMode(AMode);
}

void TKorTraductionEditeur::SauverContenu()
{
    if (FCadre) {
        FHeader = FCadre->Header();
        FTexteRiche = FCadre->TexteRiche();
    }
    // Titles of information and confirmation boxes are not read back; FTitre keeps its value for
    // them.
    if (auto* aide = dynamic_cast<TKorMrFicheEditeur*>(FBoite.data()))
        FTitre = aide->Caption();
    else if (FBoite && FTypeCourant == TKorTypeEditeur::KorBoite)
        FTitre = FBoite->Caption();
}

void TKorTraductionEditeur::SetTypeCourant(TKorTypeEditeur AType)
{
    const bool construite = FBoite || FCadre;
    // Must run before FTypeCourant changes, since SauverContenu uses the old type to decide
    // whether to read the title. It runs even when the change is refused below.
    if (!FChargement && construite)
        SauverContenu();
    // Choosing the current type again does nothing once it is built, but builds it the first time.
    if ((!Editeur(AType).Possible && AType != TKorTypeEditeur::KorAucun) ||
        (AType == FTypeCourant && construite))
        return;
    FTypeCourant = AType;
    if (!FChargement)
        Construire();
}

void TKorTraductionEditeur::Construire()
{
    // Edits still in the old widgets are lost unless SauverContenu ran before. Both pointers end
    // up null, and the later test on FBoite relies on that to tell a box from a bare frame.
    delete FBoite;
    delete FCadre;
    const TEditeurPossible& e = Editeur(FTypeCourant);
    // Without a parent nothing else owns the standalone widget, hence the deletes in the
    // destructor.
    QWidget* parent = FIntegre ? this : nullptr;
    switch (FTypeCourant) {
    case TKorTypeEditeur::KorAucun:
        FCadre = new TKorSkinCadreEditeur(parent);
        break;
    case TKorTypeEditeur::KorBoite:
        FBoite = new TKorSkinBoiteDeDialogue(parent, e.Boutons, FTitre, CreerCadreEditeur, FSkin);
        break;
    case TKorTypeEditeur::KorInformation:
        FBoite = new TKorInformation(parent, CreerCadreEditeur, FSkin);
        FBoite->SetCaption(FTitre);
        break;
    case TKorTypeEditeur::KorConfirmation:
        FBoite = new TKorConfirmation(parent, e.Boutons, CreerCadreEditeur, FSkin);
        FBoite->SetCaption(FTitre);
        break;
    case TKorTypeEditeur::KorAide:
        FBoite = new TKorMrFicheEditeur(parent, FTitre, FMode, FSkin);
        break;
    }
    if (FBoite) {
        FBoite->setObjectName(QStringLiteral("BoiteDialogue"));
        // The cast holds because CreerCadreEditeur and the mascot box's own factory both create a
        // TKorSkinCadreEditeur.
        FCadre = static_cast<TKorSkinCadreEditeur*>(FBoite->Cadre());
        if (FIntegre) {
            // Inside the editor the box is a plain child filling it.
            FBoite->setWindowFlags(Qt::Widget);
            FBoite->setGeometry(rect());
            // Changing a widget's window flags can hide it, so showing comes last.
            FBoite->show();
        }
    } else if (FIntegre) {
        FCadre->setGeometry(rect());
        FCadre->show();
    }
    // The new frame knows nothing of the sheet; pushing the fields into it is what carries text
    // and page size from one presentation to the next.
    FCadre->SetMode(FMode);
    FCadre->SetTypeEditeur(FTypeCourant);
    FCadre->SetHeader(FHeader);
    FCadre->SetTexteRiche(FTexteRiche);
}

bool TKorTraductionEditeur::ChargerFiche(const QString& ATexteFiche)
{
    // Tested before any field changes, so a refused text leaves the current sheet intact.
    if (!ATexteFiche.startsWith(QLatin1String("object ")))
        return false;
    FChargement = true;
    FTitre = ExtraireTitreFiche(ATexteFiche);
    FTexteRiche = ExtraireChaineFiche(ATexteFiche, QStringLiteral("TexteRiche"));
    bool ok = false;
    // An absent or unreadable number clears ok, and a value such as 0 or 5000 is out of range;
    // either way the current width stays.
    const int largeur = ValeurFiche(ATexteFiche, QStringLiteral("LargeurEditeur")).toInt(&ok);
    if (ok && largeur > 0 && largeur <= 4096)
        SetLargeurEditeur(largeur);
    const int hauteur = ValeurFiche(ATexteFiche, QStringLiteral("HauteurEditeur")).toInt(&ok);
    if (ok && hauteur > 0 && hauteur <= 4096)
        SetHauteurEditeur(hauteur);
    for (int t = 0; t < 5; ++t) {
        const QString p = QLatin1String(NomsPresentations[t]);
        bool possible = false;
        if (LireBooleen(ValeurFiche(ATexteFiche, p + QStringLiteral(".Possible")), possible))
            FPossibles[size_t(t)].Possible = possible;
        TKorBDBoutons boutons;
        if (LireBoutons(ValeurFiche(ATexteFiche, p + QStringLiteral(".Boutons")), boutons))
            FPossibles[size_t(t)].Boutons = boutons;
    }
    // An unknown name matches nothing and leaves the current type.
    const QString type = ValeurFiche(ATexteFiche, QStringLiteral("TypeCourant"));
    for (int t = 0; t < 5; ++t)
        if (type == QLatin1String(NomsTypes[t]))
            FTypeCourant = TKorTypeEditeur(t);
    FChargement = false;
    // A stored type that is not possible gives way to the first possible.
    if (!Editeur(FTypeCourant).Possible) {
        // ChoisirPossible would not do here: it goes through SetTypeCourant, which saves the old
        // widgets' content over the text just loaded.
        FTypeCourant = TKorTypeEditeur::KorAucun;
        for (int t = 0; t < 5; ++t)
            if (FPossibles[size_t(t)].Possible) {
                FTypeCourant = TKorTypeEditeur(t);
                break;
            }
    }
    Construire();
    return true;
}

int TKorTraductionEditeur::Afficher()
{
    return FBoite ? FBoite->ShowModal() : 0;
}

int32_t PresenterFiche(const QString&, const QString& ATexteFiche)
{
    try {
        TKorbsSkinData* skin = nullptr;
        if (IPtr<IGestionSkin> g = GestionSkin())
            skin = g->GetSkinApplication();
        // The editor itself is not shown. It owns the standalone box, and its destructor deletes
        // it once the answer is known.
        TKorTraductionEditeur editeur(nullptr, false, skin);
        if (!editeur.ChargerFiche(ATexteFiche))
            return 0;
        return editeur.Afficher();
    } catch (...) {
        return 0;
    }
}

} // namespace sorv
