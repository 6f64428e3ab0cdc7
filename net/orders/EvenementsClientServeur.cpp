/*
 * Keeps one process-wide list per notifier type and turns the typed add, remove and notify
 * functions into thin calls on shared templates. The notifier type alone selects the list, so the
 * four tables never mix. A list comes into being on its first use, whichever call that is, and
 * then lasts until the process ends. Nothing here locks, so callers must stay on one thread.
 */
#include "net/orders/EvenementsClientServeur.h"

#include <QList>

namespace sorv {

namespace {
// Never destroyed: objects that leave them from their destructor may be
// destroyed by the finalisers, which run among the exit handlers.
template <class T>
QList<T>& Registre()
{
    // One instance per T, made on the first call; clearing it later empties the list but keeps the
    // object.
    static auto* r = new QList<T>;
    return *r;
}

template <class T>
void Retirer(const T& ANotifier)
{
    // The object is compared too: two live objects sharing a routine keep
    // their own entries.
    QList<T>& r = Registre<T>();
    // With the same notifier registered twice, one removal leaves the second entry, which is still
    // called; an absent one gives -1 and changes nothing.
    const qsizetype i = r.indexOf(ANotifier);
    if (i >= 0)
        r.removeAt(i);
}

template <class T, class... A>
void Notifier(A... a)
{
    // A notifier may register or remove others while being called.
    const QList<T> copie = Registre<T>();
    // The round runs on the copy: an entry added meanwhile waits for the next round, and one
    // removed meanwhile is still called in this one.
    for (const T& n : copie)
        n(a...);
}
} // namespace

void AjouterNotifierChangementUtilisateurs(const TypeNotifierChangementUtilisateurs& N)
{
    Registre<TypeNotifierChangementUtilisateurs>().append(N);
}
void AjouterNotifierChangementGroupesUtilisateurs(const TypeNotifierChangementGroupesUtilisateurs& N)
{
    Registre<TypeNotifierChangementGroupesUtilisateurs>().append(N);
}
void AjouterNotifierChangementProfilsServeurs(const TypeNotifierChangementProfilsServeurs& N)
{
    Registre<TypeNotifierChangementProfilsServeurs>().append(N);
}
void AjouterNotifierChangementAffectationsUtilisateurs(const TypeNotifierChangementAffectationsUtilisateurs& N)
{
    Registre<TypeNotifierChangementAffectationsUtilisateurs>().append(N);
}

void RetirerNotifierChangementUtilisateurs(const TypeNotifierChangementUtilisateurs& N) { Retirer(N); }
void RetirerNotifierChangementGroupesUtilisateurs(const TypeNotifierChangementGroupesUtilisateurs& N) { Retirer(N); }
void RetirerNotifierChangementProfilsServeurs(const TypeNotifierChangementProfilsServeurs& N) { Retirer(N); }
void RetirerNotifierChangementAffectationsUtilisateurs(const TypeNotifierChangementAffectationsUtilisateurs& N)
{
    Retirer(N);
}

void NotifierChangementUtilisateurs(TypeGenreModifBU c, uint32_t i, TXiUtilisateur* t)
{
    Notifier<TypeNotifierChangementUtilisateurs>(c, i, t);
}
void NotifierChangementGroupesUtilisateurs(TypeGenreModifBU c, uint32_t i, TXiGroupeUtilisateurs* t)
{
    Notifier<TypeNotifierChangementGroupesUtilisateurs>(c, i, t);
}
void NotifierChangementProfilsServeurs(TypeGenreModifBU c, uint32_t i, TXiProfilServeur* t)
{
    Notifier<TypeNotifierChangementProfilsServeurs>(c, i, t);
}
void NotifierChangementAffectationsUtilisateurs(TypeGenreModifBU c, uint32_t i, TXiAffectationUtilisateur* t)
{
    Notifier<TypeNotifierChangementAffectationsUtilisateurs>(c, i, t);
}

// The lists stay usable afterwards: a late removal finds nothing and a new registration starts
// again from an empty list.
void ViderNotifiersChangement()
{
    Registre<TypeNotifierChangementUtilisateurs>().clear();
    Registre<TypeNotifierChangementGroupesUtilisateurs>().clear();
    Registre<TypeNotifierChangementProfilsServeurs>().clear();
    Registre<TypeNotifierChangementAffectationsUtilisateurs>().clear();
}

} // namespace sorv
