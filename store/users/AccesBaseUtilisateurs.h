#pragma once
// How the rest of the system reaches the users base: the manager registered
// in the extension registry, and its in-memory base's tables. The accessors
// never raise: nil when there is no manager or any step fails.

#include "store/users/TablesUtilisateurs.h"

namespace sorv {

// The users-base manager; the networking layer registers its implementation.
struct IGestionBaseUtilisateurs : virtual IInterface {
    SORV_IID(IInterface, "{56456DC1-F35D-45B6-9B82-E6DA9D29EDFE}")
    // The in-memory base (nil before the base is instantiated).
    virtual TBaseXiUtilisateurs* GetBaseXi() = 0;
};

IPtr<IGestionBaseUtilisateurs> GetGestionBaseUtilisateurs() noexcept;
TXiProfilServeur* GetXiProfilsServeur() noexcept;
TXiGroupeUtilisateurs* GetXiGroupesUtilisateurs() noexcept;
TXiUtilisateur* GetXiUtilisateurs() noexcept;
TXiAffectationUtilisateur* GetXiAffectationsUtilisateurs() noexcept;
TXiTavorin* GetXiTavorin() noexcept;

} // namespace sorv
