/*
 * Gives access to the tables of the users base and turns a missing manager, a missing base or an
 * exception into a null pointer. Each table accessor hands Table a small function that picks its
 * table once the manager and its base have been found. Callers have to test the result.
 */
#include "store/users/AccesBaseUtilisateurs.h"

#include "core/services/DictionnaireExtensions.h"

namespace sorv {

IPtr<IGestionBaseUtilisateurs> GetGestionBaseUtilisateurs() noexcept
{
    try {
        return GetExtensionTypee<IGestionBaseUtilisateurs>();
    } catch (...) {
        return {};
    }
}

namespace {

template <class T, class F>
T* Table(F AChoisir) noexcept
{
    try {
        IPtr<IGestionBaseUtilisateurs> g = GetGestionBaseUtilisateurs();
        if (!g)
            return nullptr;
        // Looked up again on each call, since a base that is null now may exist later. The result
        // is a bare pointer and keeps nothing alive.
        TBaseXiUtilisateurs* b = g->GetBaseXi();
        return b ? AChoisir(*b) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

} // namespace

TXiProfilServeur* GetXiProfilsServeur() noexcept
{
    return Table<TXiProfilServeur>([](TBaseXiUtilisateurs& b) { return b.Profils(); });
}

TXiGroupeUtilisateurs* GetXiGroupesUtilisateurs() noexcept
{
    return Table<TXiGroupeUtilisateurs>([](TBaseXiUtilisateurs& b) { return b.Groupes(); });
}

TXiUtilisateur* GetXiUtilisateurs() noexcept
{
    return Table<TXiUtilisateur>([](TBaseXiUtilisateurs& b) { return b.Utilisateurs(); });
}

TXiAffectationUtilisateur* GetXiAffectationsUtilisateurs() noexcept
{
    return Table<TXiAffectationUtilisateur>([](TBaseXiUtilisateurs& b) { return b.Affectations(); });
}

TXiTavorin* GetXiTavorin() noexcept
{
    return Table<TXiTavorin>([](TBaseXiUtilisateurs& b) { return b.Tavorin(); });
}

} // namespace sorv
