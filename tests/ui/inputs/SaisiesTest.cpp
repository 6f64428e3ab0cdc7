// The in-place edit hook: ending the edit in progress from outside.

#include "ui/inputs/Saisies.h"

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Stands in for an editor: it reports whether it is shown, and TerminerSaisie does nothing, so the
// bits checked below come from TerminerSaisieEnCours alone.
class TEditeurFactice : public virtual IControleDynamiqueSaisie {
public:
    int32_t QueryInterface(const TGUID&, void** obj) override
    {
        *obj = nullptr;
        return E_NOINTERFACE;
    }
    // No reference counting: the object lives on the stack and must not be deleted by a release.
    int32_t _AddRef() override { return -1; }
    int32_t _Release() override { return -1; }
    void TerminerSaisie(bool) override {}
    bool SaisieEnCours() override { return Visible; }
    bool Visible = true;
};

} // namespace

TEST(Saisies, TerminerSaisieEnCours)
{
    struct Cas {
        bool enregistre;
        bool visible;
        bool annuler;
        bool resultat;
        uint8_t etat;
    };
    // The byte starts at 0x40 to show that other bits survive: cancelling gives 0x43, validating
    // 0x59.
    const Cas cas[] = {
        {false, true, false, false, 0x40}, // nothing registered: byte untouched
        {true, false, true, false, 0x40},  // registered but no longer shown
        {true, true, true, true, 0x40 | 1 | 2},
        {true, true, false, true, 0x40 | 1 | 8 | 16},
    };
    for (const Cas& c : cas) {
        TEditeurFactice editeur;
        editeur.Visible = c.visible;
        SetControleDynamiqueSaisie(c.enregistre ? &editeur : nullptr);
        EtatSaisie() = 0x40;
        EXPECT_EQ(TerminerSaisieEnCours(c.annuler), c.resultat);
        EXPECT_EQ(EtatSaisie(), c.etat);
        // Unregistered before editeur goes out of scope, or the hook would keep a dangling
        // pointer.
        SetControleDynamiqueSaisie(nullptr);
    }
    EtatSaisie() = 0;
    EXPECT_TRUE(SaisieValidee(1 | 8));
    EXPECT_FALSE(SaisieValidee(1 | 2));
    EXPECT_FALSE(SaisieValidee(0));
}
