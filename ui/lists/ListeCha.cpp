/*
 * Implements the list as free functions over a header that holds its first and last nodes.
 * Searches walk from the first node, so membership, position and count cost time in proportion to
 * the length. Insertion and removal keep both ends and both link directions in step.
 */
#include "ui/lists/ListeCha.h"

namespace sorv {

TListeCha* CreerListe()
{
    return new TListeCha;
}

void DetruireListe(TListeCha*& AListe)
{
    if (!AListe)
        return;
    TElementListe* e = AListe->Premier;
    while (e) {
        // The next link is read before the node that holds it is freed.
        TElementListe* suivant = e->Suivant;
        delete e;
        e = suivant;
    }
    delete AListe;
    AListe = nullptr;
}

TElementListe* CreerElement(void* ADonnee)
{
    auto* e = new TElementListe;
    e->Donnee = ADonnee;
    return e;
}

void DetruireElement(TListeCha* AListe, TElementListe* AElement)
{
    if (!AElement)
        return;
    // Unlinking comes first because it reads the node's links; a node that is not in the list is
    // still freed.
    Retirer(AListe, AElement);
    delete AElement;
}

bool Contient(const TListeCha* AListe, const TElementListe* AElement)
{
    return Position(AListe, AElement) != 0;
}

void Retirer(TListeCha* AListe, TElementListe* AElement)
{
    // The membership test matters: a foreign node without a predecessor would otherwise replace
    // this list's first node. A null list contains nothing, so it ends here too.
    if (!AElement || !Contient(AListe, AElement))
        return;
    if (AElement->Precedent)
        AElement->Precedent->Suivant = AElement->Suivant;
    else
        AListe->Premier = AElement->Suivant;
    if (AElement->Suivant)
        AElement->Suivant->Precedent = AElement->Precedent;
    else
        AListe->Dernier = AElement->Precedent;
    AElement->Suivant = AElement->Precedent = nullptr;
}

void Inserer(TListeCha* AListe, TElementListe* AElement, uint32_t APosition)
{
    if (!AListe || !AElement)
        return;
    if (APosition <= 1 || !AListe->Premier) {
        AElement->Precedent = nullptr;
        AElement->Suivant = AListe->Premier;
        if (AListe->Premier)
            AListe->Premier->Precedent = AElement;
        else
            AListe->Dernier = AElement;
        AListe->Premier = AElement;
        return;
    }
    // Inserting at 3 in a list of two nodes finds no node there, so the new one is appended.
    TElementListe* avant = ElementA(AListe, APosition);
    if (avant) {
        AElement->Suivant = avant;
        AElement->Precedent = avant->Precedent;
        avant->Precedent->Suivant = AElement; // position > 1: there is a node before
        avant->Precedent = AElement;
    } else {
        AElement->Suivant = nullptr;
        AElement->Precedent = AListe->Dernier;
        AListe->Dernier->Suivant = AElement;
        AListe->Dernier = AElement;
    }
}

TElementListe* RetirerA(TListeCha* AListe, uint32_t APosition)
{
    TElementListe* e = ElementA(AListe, APosition);
    // Past the end, the node is null, which Retirer ignores, and null is returned. Otherwise the
    // caller receives the unlinked node and must free it.
    Retirer(AListe, e);
    return e;
}

uint32_t Position(const TListeCha* AListe, const TElementListe* AElement)
{
    if (!AListe || !AElement)
        return 0;
    // Counting from 1 leaves 0 free to mean absent.
    uint32_t p = 1;
    for (const TElementListe* e = AListe->Premier; e; e = e->Suivant, ++p)
        if (e == AElement)
            return p;
    return 0;
}

TElementListe* ElementA(const TListeCha* AListe, uint32_t APosition)
{
    if (!AListe)
        return nullptr;
    if (APosition == 0)
        return AListe->Premier;
    TElementListe* e = AListe->Premier;
    for (uint32_t p = 1; e && p < APosition; ++p)
        e = e->Suivant;
    return e;
}

uint32_t Nombre(const TListeCha* AListe)
{
    uint32_t n = 0;
    if (AListe)
        for (const TElementListe* e = AListe->Premier; e; e = e->Suivant)
            ++n;
    return n;
}

} // namespace sorv
