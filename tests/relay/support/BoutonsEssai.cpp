/*
 * These helpers read the dialogs' button members, or ask a box for its button, and return plain
 * QWidget pointers or captions, so callers can work from forward declarations.
 */
#include "tests/relay/support/BoutonsEssai.h"

#include "ui/buttons/SkinButton.h"
#include "ui/dialogs/BoiteDeDialogue.h"
#include "ui/frame/FicheSkinMAJAuto.h"

namespace sorv::essai {

QWidget* BoutonPrincipalMaj(TFicheSkinMAJAuto* AFiche)
{
    // BtnFermer is the button treated as the main one here, whatever its name suggests.
    return AFiche->BtnFermer;
}

QString LibelleBoutonPrincipalMaj(TFicheSkinMAJAuto* AFiche)
{
    return AFiche->BtnFermer->Caption();
}

QWidget* BoutonSecondMaj(TFicheSkinMAJAuto* AFiche)
{
    return AFiche->btnAnnuler;
}

QString LibelleBoutonSecondMaj(TFicheSkinMAJAuto* AFiche)
{
    return AFiche->btnAnnuler->Caption();
}

QWidget* BoutonOk(TKorCustomBoiteDeDialogue* ABoite)
{
    return ABoite->Bouton(KorBOK);
}

} // namespace sorv::essai
