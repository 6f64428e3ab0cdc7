/*
 * Routes message boxes to the handler on top of a stack. The free functions fetch the stack from
 * the extension registry on the main thread, and the stack forwards the call unchanged to its last
 * handler. A null stack or a null top entry stays silent, with mrYes as the answer where one is
 * expected, whereas an empty stack raises EPileDesequilibree.
 */
#include "core/services/MessageSimple.h"

namespace sorv {

SORV_DEFINIR_CLASSE(EPileDesequilibree, Exception, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TPileGestionMessageSimple, TObjetInterfacable, nullptr, nullptr)

int32_t ReponseParDefautMessage(uint8_t AGenre)
{
    // GMS_Erreur (3) gives mrOk, 1; GMS_Question (1), or a value outside the known kinds such as
    // 9, gives mrYes, 6.
    return (AGenre == GMS_Erreur || AGenre == GMS_Fiche) ? mrOk : mrYes;
}

TPileGestionMessageSimple::TPileGestionMessageSimple(IGestionMessageSimple* AGestionnaire)
    : TObjetInterfacable(true)
{
    // A null handler is skipped here, so the stack starts empty and showing a message raises until
    // Empiler is called. Empiler makes no such test and does push a null.
    if (AGestionnaire)
        FPile.append(IPtr<IGestionMessageSimple>(AGestionnaire));
}

IPtr<IGestionMessageSimple> TPileGestionMessageSimple::Sommet() const
{
    if (FPile.isEmpty())
        throw EPileDesequilibree(SPileDesequilibree);
    return FPile.last();
}

int32_t TPileGestionMessageSimple::AfficherMessage(bool AAfficher, const QString& AMessage,
                                                   const QString& ATitre, uint8_t AGenre, uint8_t ABoutons,
                                                   QObject* AControle, bool AAjusterLargeur, bool AModal)
{
    // Held across the call: the handler may pop itself while its box is open.
    IPtr<IGestionMessageSimple> g = Sommet();
    // Null when Empiler was given null: that entry mutes messages until it is popped, and the
    // answer is mrYes whatever AGenre is.
    if (!g)
        return mrYes;
    return g->AfficherMessage(AAfficher, AMessage, ATitre, AGenre, ABoutons, AControle, AAjusterLargeur, AModal);
}

void TPileGestionMessageSimple::AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre,
                                                         uint32_t ADelai, uint8_t AGenre, uint8_t ABoutons,
                                                         bool AModal)
{
    IPtr<IGestionMessageSimple> g = Sommet();
    if (g)
        g->AfficherMessageAvecDelai(AMessage, ATitre, ADelai, AGenre, ABoutons, AModal);
}

void TPileGestionMessageSimple::Empiler(IGestionMessageSimple* AGestionnaire)
{
    FPile.append(IPtr<IGestionMessageSimple>(AGestionnaire));
}

void TPileGestionMessageSimple::Depiler()
{
    if (FPile.isEmpty())
        throw EPileDesequilibree(SPileDesequilibree);
    IPtr<IGestionMessageSimple> g = FPile.takeLast();
    // g released here, after the stack is consistent again.
}

IPtr<IPileGestionMessageSimple> GetPileGestionMessageSimple()
{
    // Tested before the registry is consulted, so a worker thread gets null and its messages take
    // the silent path.
    if (!EstThreadPrincipal())
        return {};
    return GetExtensionTypee<IPileGestionMessageSimple>();
}

int32_t AfficherMessageSimple(bool AAfficher, const QString& AMessage, const QString& ATitre, uint8_t AGenre,
                              uint8_t ABoutons, QObject* AControle, bool AAjusterLargeur, bool AModal)
{
    IPtr<IPileGestionMessageSimple> pile = GetPileGestionMessageSimple();
    if (!pile)
        return mrYes;
    return pile->AfficherMessage(AAfficher, AMessage, ATitre, AGenre, ABoutons, AControle, AAjusterLargeur,
                                 AModal);
}

void AfficherMessageSimpleAvecDelai(const QString& AMessage, const QString& ATitre, uint32_t ADelai,
                                    uint8_t AGenre, uint8_t ABoutons, bool AModal)
{
    IPtr<IPileGestionMessageSimple> pile = GetPileGestionMessageSimple();
    if (pile)
        pile->AfficherMessageAvecDelai(AMessage, ATitre, ADelai, AGenre, ABoutons, AModal);
}

} // namespace sorv
