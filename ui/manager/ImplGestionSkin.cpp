/*
 * Keeps the numbered skins, hands them to components and derives menu colours and recoloured
 * pictures from them. A subclass fills FSkins through InstallerSkin when Initialiser calls
 * ConstruireSkins, so number lookups that raise on a missing skin work after that point. Colour
 * sets live in three places: the sorted catalogue FJeuxCouleurs, the set each skin wears, and
 * FJeuxCouleursParSkin, which records what SetJeuxCouleurs was given. The last two can differ,
 * since installing a skin or a window event changes the skin without touching the record.
 */
#include "ui/manager/ImplGestionSkin.h"

#include <QApplication>

#include <algorithm>

namespace sorv {

SORV_DEFINIR_CLASSE(TGestionSkin, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGestionSkinOutils, TGestionSkin, nullptr, nullptr)

namespace {
[[noreturn]] void ErreurIndice(int32_t ANumero)
{
    throw ERangeError(QStringLiteral("Indice de liste hors limites (%1)").arg(ANumero));
}
} // namespace

int TComparerJeuxCouleurs::Compare(const TJeuxCouleurs& A, const TJeuxCouleurs& B)
{
    return QString::localeAwareCompare(A.Nom, B.Nom);
}

const QStringList& NomsImagesBandeauTitre()
{
    static const QStringList noms = {
        QStringLiteral("CroixPourFermetureFenetre"), QStringLiteral("MonsieurFiche"),
        QStringLiteral("OutilsPourBandeauTitre"),    QStringLiteral("PhotoPourBandeauTitre"),
        QStringLiteral("ContactPourBandeauTitre"),   QStringLiteral("PunaisePourBandeauTitre"),
        QStringLiteral("AssistantSaisieAppreciation"), QStringLiteral("PleinEcranPourBandeauTitre"),
    };
    return noms;
}

TGestionSkin::TGestionSkin(TGestionnaireInvocateursMultiples* ASourceEvenements)
    : TObjetInterfacable(true), FSourceEvenements(ASourceEvenements)
{
    FJeuxCouleurs = JeuxCouleursConstants();
    // Positions given to NomJeuxCouleurs and JeuxCouleursParPosition index this sorted order, so
    // they can shift with the user's locale. Sets whose names compare equal keep their original
    // order.
    std::stable_sort(FJeuxCouleurs.begin(), FJeuxCouleurs.end(), TComparerJeuxCouleurs());
    if (FSourceEvenements)
        FSourceEvenements->Invocateur<TJeuCouleursFenetreChangeEvent>()->Ajouter(
            TJeuCouleursFenetreChangeEvent(this, &TGestionSkin::JeuCouleursFenetreChange));
}

TGestionSkin::~TGestionSkin()
{
    // Names the same object and method as the constructor did, so that the source no longer calls
    // a destroyed manager.
    if (FSourceEvenements)
        FSourceEvenements->Invocateur<TJeuCouleursFenetreChangeEvent>()->Supprimer(
            TJeuCouleursFenetreChangeEvent(this, &TGestionSkin::JeuCouleursFenetreChange));
}

// Separate from the constructor, where the virtual call could not reach the subclass's
// ConstruireSkins.
void TGestionSkin::Initialiser()
{
    ConstruireSkins();
}

TKorbsSkinData& TGestionSkin::Skin(int32_t ANumero)
{
    // The negative test comes first because the cast to size_t would turn -1 into a huge index. An
    // empty slot raises like a number out of range.
    if (ANumero < 0 || size_t(ANumero) >= FSkins.size() || !FSkins[size_t(ANumero)])
        ErreurIndice(ANumero);
    return *FSkins[size_t(ANumero)];
}

std::unique_ptr<TKorbsSkinData> TGestionSkin::ChargerSkinCommun()
{
    auto skin = std::make_unique<TKorbsSkinData>();
    skin->ChargerRessource(QStringLiteral("SKIN_COMMUN"));
    skin->EnableSkinEffects = false;
    return skin;
}

void TGestionSkin::RafraichirSkins()
{
    for (auto& s : FSkins)
        if (s)
            s->RechargerImagesNommees();
}

TKorbsSkinData* TGestionSkin::GetSkinData(int32_t ANumero)
{
    // The manager keeps ownership. The pointer holds until InstallerSkin replaces that number;
    // growth of the vector moves the owners, not the skins.
    return &Skin(ANumero);
}

QObject* TGestionSkin::CreerEtSkinner(const TClasseComposant& AClasse, QObject* AOwner, int32_t ANumero)
{
    QObject* c = AClasse(AOwner);
    AppliquerSkin(c, ANumero);
    return c;
}

void TGestionSkin::CreerFormSkinnee(const TClasseForm& AClasse, QWidget*& AForm)
{
    // Assigned before skinning, so the caller already holds the form if AppliquerSkin raises.
    AForm = AClasse();
    AppliquerSkin(AForm, 1);
}

void TGestionSkin::AppliquerSkin(QObject* AComposant, int32_t ANumero)
{
    IPtr<ISkinnable> s = QueryControle<ISkinnable>(AComposant);
    if (!s)
        throw EIntfCastError(QStringLiteral("Interface non supportée"));
    s->SetKorSkinData(GetSkinData(ANumero));
}

// EndGradientColor and BarWidth are not written: they keep what the caller had in AMenu.
void TGestionSkin::RemplirCouleursMenu(TKorCouleursMenu& AMenu, int32_t ANumero)
{
    const TJeuxCouleurs s = Skin(ANumero).SkinJeuxCouleurs();
    AMenu.Degrade = false;
    AMenu.Color = s.CouleurMoyen1;
    AMenu.BarColor = s.CouleurMoyen1;
    AMenu.SelectedColor = s.CouleurFoncee;
    AMenu.SelectedBorderColor = s.CouleurMoyen1;
    AMenu.SeparatorColor = s.CouleurFoncee;
    AMenu.BorderColor = s.CouleurFoncee;
    AMenu.BordureFenetre = true;
}

void TGestionSkin::RemplirCouleursMenuDegrade(TKorCouleursMenu& AMenu, int32_t ANumero)
{
    const TJeuxCouleurs s = Skin(ANumero).SkinJeuxCouleurs();
    AMenu.Degrade = true;
    // The gradient runs from a duller, slightly darker form of the light colour to a more
    // saturated, slightly lighter form of the middle one. A lightness of 0.90 at the start becomes
    // 0.83, a saturation of 0.50 becomes 0.20.
    double h, sat, l;
    TUtilitairesCouleur::RGBtoHSL(s.CouleurLight, h, sat, l);
    const TColor debut = TUtilitairesCouleur::HSLtoRGB(h, sat - 0.3, l - 0.07);
    TUtilitairesCouleur::RGBtoHSL(s.CouleurMoyen1, h, sat, l);
    const TColor fin = TUtilitairesCouleur::HSLtoRGB(h, sat + 0.3, l + 0.07);
    AMenu.Color = debut;
    AMenu.EndGradientColor = fin;
    AMenu.BarWidth = 10;
    AMenu.BarColor = s.CouleurMoyen1;
    AMenu.SelectedColor = s.CouleurFoncee;
    AMenu.SelectedBorderColor = s.CouleurMoyen1;
    AMenu.SeparatorColor = s.CouleurFoncee;
    AMenu.BorderColor = s.CouleurFoncee;
    AMenu.BordureFenetre = true;
}

TBitmap* TGestionSkin::GetImageSkin(const QString& ANom, int32_t ANumero)
{
    // Same test as Skin, but a missing skin gives null here instead of raising, so callers must
    // check the result.
    if (ANumero < 0 || size_t(ANumero) >= FSkins.size() || !FSkins[size_t(ANumero)])
        return nullptr;
    return FSkins[size_t(ANumero)]->GetImageNommee(ANom);
}

TJeuxCouleurs TGestionSkin::GetJeuxCouleursSkin(int32_t ANumero)
{
    // Asks the skin what it wears now, whereas GetJeuxCouleurs reads the record of sets assigned
    // by SetJeuxCouleurs.
    return Skin(ANumero).SkinJeuxCouleurs();
}

TJeuxCouleurs TGestionSkin::GetJeuxCouleurs(int32_t ANumero)
{
    const auto it = FJeuxCouleursParSkin.constFind(ANumero);
    if (it == FJeuxCouleursParSkin.constEnd())
        throw ERangeError(QStringLiteral("Aucun jeu de couleurs pour le skin %1").arg(ANumero));
    return *it;
}

void TGestionSkin::SetJeuxCouleurs(int32_t ANumero, const TJeuxCouleurs& AJeuxCouleurs)
{
    // Looked up first, so that a bad number raises before the record is changed.
    TKorbsSkinData& skin = Skin(ANumero);
    FJeuxCouleursParSkin.insert(ANumero, AJeuxCouleurs);
    skin.SetSkinJeuxCouleurs(AJeuxCouleurs);
}

std::unique_ptr<TBitmap> TGestionSkin::BitmapColore(const QString& ANom, int32_t ANumero,
                                                    bool ASeulementCouleursDuJeu)
{
    TKorbsSkinData& skin = Skin(ANumero);
    auto b = std::make_unique<TBitmap>(ChargerBitmapRessource(ANom));
    skin.Recolorer(TCibleRecoloriage::DeImage(*b), JeuCouleursOlive(), nullptr, ASeulementCouleursDuJeu);
    return b;
}

void TGestionSkin::AjouterImagesBandeauTitre(TKorbsSkinData& ASkin)
{
    for (const QString& nom : NomsImagesBandeauTitre())
        ASkin.AjouterImageNommee(std::make_unique<TBitmap>(ChargerBitmapRessource(nom)), nom, false, nullptr);
}

QString TGestionSkin::NomJeuxCouleurs(int32_t APosition)
{
    if (APosition < 0 || APosition >= FJeuxCouleurs.size())
        return {};
    return FJeuxCouleurs[APosition].Nom;
}

bool TGestionSkin::ChercherJeuxCouleurs(const QString& ANom, TJeuxCouleurs& AJeuxCouleurs)
{
    // Case is ignored and the first match in sorted order wins. On failure the name is emptied and
    // the other fields of AJeuxCouleurs stay as they were.
    for (const TJeuxCouleurs& j : FJeuxCouleurs)
        if (j.Nom.compare(ANom, Qt::CaseInsensitive) == 0) {
            AJeuxCouleurs = j;
            return true;
        }
    AJeuxCouleurs.Nom.clear();
    return false;
}

TJeuxCouleurs TGestionSkin::JeuxCouleursParPosition(int32_t APosition)
{
    // Falls back to a usable set instead of raising, unlike the lookups by skin number.
    if (APosition < 0 || APosition >= FJeuxCouleurs.size())
        return JeuCouleursSouris();
    return FJeuxCouleurs[APosition];
}

void TGestionSkin::JeuCouleursFenetreChange(const TJeuxCouleurs& AJeuxCouleurs)
{
    // The subscription starts in the constructor, so a change can arrive before the skins are
    // built; it is then ignored.
    if (FSkins.size() > 1 && FSkins[1])
        FSkins[1]->SetSkinJeuxCouleurs(AJeuxCouleurs);
}

void TGestionSkin::InstallerSkin(int32_t ANumero, std::unique_ptr<TKorbsSkinData> ASkin)
{
    // A number equal to the count is allowed and appends: with no skins yet, 0 passes and 1
    // raises. ASkin must not be null.
    if (ANumero < 0 || size_t(ANumero) > FSkins.size())
        ErreurIndice(ANumero);
    // Erasing and then inserting at the same place leaves the numbers of the following skins
    // unchanged.
    if (size_t(ANumero) < FSkins.size())
        FSkins.erase(FSkins.begin() + ANumero);
    AjouterImagesBandeauTitre(*ASkin);
    ASkin->SetSkinJeuxCouleurs(JeuCouleursOlive());
    FSkins.insert(FSkins.begin() + ANumero, std::move(ASkin));
}

void TGestionSkinOutils::ConstruireSkins()
{
    InstallerSkin(0, ChargerSkinCommun());
    InstallerSkin(1, ChargerSkinCommun());
    // Colours come after the installations: SetJeuxCouleurs needs the skin to exist, and
    // InstallerSkin would put "Olive" over them. This also fills the record, so GetJeuxCouleurs
    // answers for 0 and 1 from the start.
    SetJeuxCouleurs(0, JeuCouleursCaramel());
    SetJeuxCouleurs(1, JeuCouleursSouris());
}

} // namespace sorv
