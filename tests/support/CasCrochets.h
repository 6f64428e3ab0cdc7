#pragma once
// Tables of hooks that take one owner: each case installs a handler that
// does nothing or removes it, and the checks run over a whole table.

#include "core/invoke/Crochets.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace sorv {

struct TCasCrochet {
    std::string FNom;
    // true: installs a handler that does nothing; false: removes it.
    std::function<void(bool)> FInstaller;
};

// ASetter may be declared by a base of the object's class.
template <class TObjet, class TClasse, class TFonction>
TCasCrochet CasCrochet(const std::string& ANom, TObjet& AObjet, void (TClasse::*ASetter)(TFonction),
                       std::type_identity_t<TFonction> AHandler)
{
    TClasse& o = AObjet;
    return {ANom, [&o, ASetter, AHandler](bool A) { (o.*ASetter)(A ? AHandler : TFonction()); }};
}

inline void Ajouter(std::vector<TCasCrochet>& ACas, std::vector<TCasCrochet> AAutres)
{
    for (TCasCrochet& c : AAutres)
        ACas.push_back(std::move(c));
}

// Free hooks: a second installation over a live one raises; once the owner
// removed its handler, another may come.
inline void VerifierUnProprietaireALaFois(const std::vector<TCasCrochet>& ACas)
{
    for (const TCasCrochet& c : ACas) {
        SCOPED_TRACE(c.FNom);
        EXPECT_NO_THROW(c.FInstaller(true));
        EXPECT_THROW(c.FInstaller(true), ECrochetOccupe);
        EXPECT_NO_THROW(c.FInstaller(false));
        EXPECT_NO_THROW(c.FInstaller(true));
    }
}

// Hooks their owner holds already: nobody else gets in.
inline void VerifierDejaPris(const std::vector<TCasCrochet>& ACas)
{
    for (const TCasCrochet& c : ACas) {
        SCOPED_TRACE(c.FNom);
        EXPECT_THROW(c.FInstaller(true), ECrochetOccupe);
    }
}

} // namespace sorv
