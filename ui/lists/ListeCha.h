#pragma once
// A doubly linked list addressed by 1-based positions. Nodes do not own
// their data; the list control keeps its column orders in two of them.

#include <cstdint>

namespace sorv {

struct TElementListe {
    void* Donnee = nullptr;
    TElementListe* Suivant = nullptr;
    TElementListe* Precedent = nullptr;
};

struct TListeCha {
    TElementListe* Premier = nullptr;
    TElementListe* Dernier = nullptr;
};

TListeCha* CreerListe();
// Frees every node (not their data), then the header, and clears the reference.
void DetruireListe(TListeCha*& AListe);
TElementListe* CreerElement(void* ADonnee = nullptr);
// Unlinks the node when it belongs to the list, then frees it; nil is ignored.
void DetruireElement(TListeCha* AListe, TElementListe* AElement);
bool Contient(const TListeCha* AListe, const TElementListe* AElement);
// Unlinks the node when present and clears its links.
void Retirer(TListeCha* AListe, TElementListe* AElement);
// Position 1 (or an empty list) puts the node first; a position past the end
// appends. Position 0 on a non-empty list is not allowed.
void Inserer(TListeCha* AListe, TElementListe* AElement, uint32_t APosition);
// Position 0 means the first node; nil when none.
TElementListe* RetirerA(TListeCha* AListe, uint32_t APosition);
uint32_t Position(const TListeCha* AListe, const TElementListe* AElement);
TElementListe* ElementA(const TListeCha* AListe, uint32_t APosition);
uint32_t Nombre(const TListeCha* AListe);

} // namespace sorv
