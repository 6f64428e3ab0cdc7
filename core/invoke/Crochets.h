#pragma once
// Hooks with an explicit owner.
//
// TCrochet<R(A...)>: one owner. Installing over a live hook is a programming
// error (ECrochetOccupe), so a second party can no longer silently replace the
// first; the owner removes or replaces its own hook with Retirer()/Remplacer().
//
// TListeEcouteurs<A...>: several parties listen; each Ajouter() returns a
// TAbonnement that removes the listener when it is destroyed.
//
// TVie: the one rule for an object that may go away during its own callback.
// Take a witness before calling out, and touch no member after the call unless
// the witness still says the object is alive:
//     const auto vie = FVie.Temoin();
//     FSurEvenement(...);
//     if (!vie) return;
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace sorv {

class ECrochetOccupe : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// Lifetime flag of its owner, shared with the witnesses taken from it.
class TVie {
public:
    class TTemoin {
    public:
        explicit operator bool() const { return FEtat && *FEtat; }

    private:
        friend class TVie;
        explicit TTemoin(std::shared_ptr<const bool> AEtat) : FEtat(std::move(AEtat)) {}
        std::shared_ptr<const bool> FEtat;
    };

    TVie() : FEtat(std::make_shared<bool>(true)) {}
    ~TVie() { *FEtat = false; }
    TVie(const TVie&) = delete;
    TVie& operator=(const TVie&) = delete;

    TTemoin Temoin() const { return TTemoin(FEtat); }
    bool Vivant() const { return *FEtat; }
    // An owner whose destructor tears down what may call back says it is
    // gone first, so that those calls find it so.
    void Terminer() { *FEtat = false; }

private:
    std::shared_ptr<bool> FEtat;
};

template <class Signature>
class TCrochet;

template <class R, class... A>
class TCrochet<R(A...)> {
public:
    using TFonction = std::function<R(A...)>;

    TCrochet() = default;
    TCrochet(const TCrochet&) = delete;
    TCrochet& operator=(const TCrochet&) = delete;

    // Installs the owner's handler; an empty handler removes it.
    void Installer(TFonction AFonction)
    {
        if (AFonction && FFonction)
            throw ECrochetOccupe("hook already installed");
        FFonction = std::move(AFonction);
    }
    // The owner swaps its own handler (for a state change of its own), and
    // gets the previous one back (to wrap it, or to put it back later).
    TFonction Remplacer(TFonction AFonction) { return std::exchange(FFonction, std::move(AFonction)); }
    void Retirer() { FFonction = nullptr; }
    // A copy of the handler, for a caller that must not reach it through an
    // owner the handler may free.
    TFonction Copie() const { return FFonction; }

    explicit operator bool() const { return static_cast<bool>(FFonction); }

    // Calls a copy so that the handler may remove or replace itself.
    R operator()(A... AArgs) const
    {
        TFonction copie = FFonction;
        return copie(std::forward<A>(AArgs)...);
    }

    // Calls the handler if there is one, else returns ADefaut.
    template <class D = R>
    R AppelerSinon(D ADefaut, A... AArgs) const
    {
        if (!FFonction)
            return R(std::move(ADefaut));
        TFonction copie = FFonction;
        return copie(std::forward<A>(AArgs)...);
    }

private:
    TFonction FFonction;
};

// Removes its listener when destroyed. Movable; outliving the list is harmless.
class TAbonnement {
public:
    TAbonnement() = default;
    explicit TAbonnement(std::function<void()> ARetrait) : FRetrait(std::move(ARetrait)) {}
    TAbonnement(TAbonnement&& AAutre) noexcept : FRetrait(std::exchange(AAutre.FRetrait, nullptr)) {}
    TAbonnement& operator=(TAbonnement&& AAutre) noexcept
    {
        if (this != &AAutre) {
            Annuler();
            FRetrait = std::exchange(AAutre.FRetrait, nullptr);
        }
        return *this;
    }
    TAbonnement(const TAbonnement&) = delete;
    TAbonnement& operator=(const TAbonnement&) = delete;
    ~TAbonnement() { Annuler(); }

    void Annuler()
    {
        if (auto retrait = std::exchange(FRetrait, nullptr))
            retrait();
    }
    bool Actif() const { return static_cast<bool>(FRetrait); }

private:
    std::function<void()> FRetrait;
};

template <class... A>
class TListeEcouteurs {
public:
    using TFonction = std::function<void(A...)>;

    TListeEcouteurs() : FEtat(std::make_shared<TEtat>()) {}
    ~TListeEcouteurs() { FEtat->FEcouteurs.clear(); }
    TListeEcouteurs(const TListeEcouteurs&) = delete;
    TListeEcouteurs& operator=(const TListeEcouteurs&) = delete;

    [[nodiscard]] TAbonnement Ajouter(TFonction AFonction)
    {
        const std::size_t cle = ++FEtat->FDerniereCle;
        FEtat->FEcouteurs.push_back({cle, std::make_shared<TFonction>(std::move(AFonction))});
        std::weak_ptr<TEtat> faible = FEtat;
        return TAbonnement([faible, cle] {
            if (auto etat = faible.lock())
                etat->Retirer(cle);
        });
    }

    bool Vide() const { return FEtat->FEcouteurs.empty(); }
    std::size_t Nombre() const { return FEtat->FEcouteurs.size(); }

    // A listener removed during the notification is not called afterwards; one
    // added during it waits for the next. The list may be destroyed meanwhile.
    void Notifier(A... AArgs) const
    {
        const std::shared_ptr<TEtat> etat = FEtat;
        const auto instantane = etat->FEcouteurs;
        for (const auto& e : instantane) {
            if (!etat->Present(e.FCle))
                continue;
            (*e.FFonction)(AArgs...);
        }
    }

private:
    struct TEntree {
        std::size_t FCle;
        std::shared_ptr<TFonction> FFonction;
    };
    struct TEtat {
        std::vector<TEntree> FEcouteurs;
        std::size_t FDerniereCle = 0;
        bool Present(std::size_t ACle) const
        {
            for (const auto& e : FEcouteurs)
                if (e.FCle == ACle)
                    return true;
            return false;
        }
        void Retirer(std::size_t ACle)
        {
            for (auto it = FEcouteurs.begin(); it != FEcouteurs.end(); ++it)
                if (it->FCle == ACle) {
                    FEcouteurs.erase(it);
                    return;
                }
        }
    };
    std::shared_ptr<TEtat> FEtat;
};

} // namespace sorv
