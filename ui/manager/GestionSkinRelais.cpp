/*
 * Builds skins 0 and 1 of the relay, both from the common skin resource but each with its own
 * named pictures. TGestionSkinPelvaro fixes the order of the steps and leaves the choice of
 * pictures to AjouterImages, which TGestionSkinRelais answers from a list per skin number. It all
 * runs from Initialiser, once the object is complete, because a virtual call is involved.
 */
#include "ui/manager/GestionSkinRelais.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TGestionSkinPelvaro, TGestionSkin, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGestionSkinRelais, TGestionSkinPelvaro, nullptr, nullptr)

void TGestionSkinPelvaro::ConstruireSkins()
{
    // The order matters: InstallerSkin accepts a number no greater than the count of skins, so 0
    // must be in place before 1.
    for (int32_t numero : {0, 1}) {
        std::unique_ptr<TKorbsSkinData> skin = ChargerSkinCommun();
        // This must come before InstallerSkin, which takes the skin away. The title-band pictures
        // are therefore added after these.
        AjouterImages(*skin, numero);
        InstallerSkin(numero, std::move(skin));
    }
}

const QStringList& TGestionSkinRelais::NomsImages(int32_t ANumero)
{
    static const QStringList skin0 = {
        QStringLiteral("+AjoutItem"),           QStringLiteral("+RetraitItem"),
        QStringLiteral("BtnVide"),              QStringLiteral("Btn3Points"),
        QStringLiteral("ModifEnMultiSelection"), QStringLiteral("FlecheVersLeHautPourListe"),
        QStringLiteral("FlecheVersLeBasPourListe"), QStringLiteral("crayon"),
        QStringLiteral("DeployerDetailLigne"),  QStringLiteral("TriCurseur"),
        QStringLiteral("SystemeListe"),         QStringLiteral("SystemeParametres"),
    };
    static const QStringList skin1 = {
        QStringLiteral("+AjoutItem"),
        QStringLiteral("+RetraitItem"),
        QStringLiteral("BtnVide"),
        QStringLiteral("Btn3Points"),
        QStringLiteral("ModifEnMultiSelection"),
        QStringLiteral("TriCurseur"),
        QStringLiteral("FlecheVersLeHautPourListe"),
        QStringLiteral("FlecheVersLeBasPourListe"),
        QStringLiteral("AgrandissementFicheCours"),
        QStringLiteral("crayon"),
        QStringLiteral("DeployerDetailLigne"),
        QStringLiteral("Impportrait1Sorv"),
        QStringLiteral("Impportrait2SorvHorizontal"),
        QStringLiteral("Impportrait2SorvVertical"),
        QStringLiteral("Impportrait3SorvHorizontal"),
        QStringLiteral("Impportrait3SorvVertical"),
        QStringLiteral("Impportrait4Sorv"),
        QStringLiteral("Impportrait6SorvHorizontal"),
        QStringLiteral("Impportrait6SorvVertical"),
        QStringLiteral("ImpPaysage1Sorv"),
        QStringLiteral("ImpPaysage2SorvHorizontal"),
        QStringLiteral("ImpPaysage2SorvVertical"),
        QStringLiteral("ImpPaysage3SorvHorizontal"),
        QStringLiteral("ImpPaysage3SorvVertical"),
        QStringLiteral("ImpPaysage4Sorv"),
        QStringLiteral("ImpPaysage6SorvHorizontal"),
        QStringLiteral("ImpPaysage6SorvVertical"),
        QStringLiteral("DeployerPourListe"),
        QStringLiteral("choixFamille"),
    };
    static const QStringList aucune;
    // The lists are static, so the reference returned stays valid after the call; the shared empty
    // list serves other numbers.
    return ANumero == 0 ? skin0 : ANumero == 1 ? skin1 : aucune;
}

void TGestionSkinRelais::AjouterImages(TKorbsSkinData& ASkin, int32_t ANumero)
{
    // The same name finds the bitmap resource and later the picture in the skin, so a name added
    // to a list needs a resource called the same.
    for (const QString& nom : NomsImages(ANumero))
        ASkin.AjouterImageNommee(std::make_unique<TBitmap>(ChargerBitmapRessource(nom)), nom, false, nullptr);
}

} // namespace sorv
