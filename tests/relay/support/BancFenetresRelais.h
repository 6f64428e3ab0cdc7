#pragma once

// The relay in its windows, offscreen or on a display: the application
// object built by the test, freed after it, and the loop with the idle step.
#include "tests/relay/support/BancRelais.h"

#include "relay/windows/main/ApplicationRelaisFenetres.h"
#include "tests/support/AttenteBoucle.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>

namespace sorv::essai {

class AppliFenetresEssai : public TApplicationRelaisFenetres {
protected:
    bool ExecutableSurDisqueDistant() override { return false; }
};

class BancFenetresRelais : public BancRelais {
protected:
    void SetUp() override
    {
        BancRelais::SetUp();
        ForcerModeSansAffichage(0);
    }
    void TearDown() override
    {
        if (fenetres) {
            fenetres->Finaliser();
            fenetres->Free();
            fenetres = nullptr;
        }
        BancRelais::TearDown();
    }
    // The loop and the idle step until the condition holds.
    bool Pas(const std::function<bool()>& ACondition, int AMs = GardeAttenteMs)
    {
        QElapsedTimer t;
        t.start();
        while (!ACondition()) {
            if (t.elapsed() > AMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            bool fait = true;
            if (fenetres->OnInactivite)
                fenetres->OnInactivite(fenetres, fait);
            if (fait)
                QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        }
        return true;
    }

    AppliFenetresEssai* fenetres = nullptr;
};

} // namespace sorv::essai
