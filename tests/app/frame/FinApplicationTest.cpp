// The end request (IFinApplication, TFinSurDemande): a wait tied to it
// returns when Terminer reaches the main thread, one tied after it returns
// at once, a tie gone is never called; without an application object
// nothing happens.
#include "app/frame/ApplicationKorvane.h"
#include "core/services/FinApplicationIntf.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sorv;

TEST(FinApplication, EveryTiedWaitReturnsAtTheEndRequest)
{
    // No application: nothing is tied, nothing is asked.
    {
        bool appele = false;
        QObject contexte;
        TFinSurDemande fin(&contexte, [&] { appele = true; });
        QCoreApplication::processEvents();
        EXPECT_FALSE(appele);
        EXPECT_FALSE(FinApplicationDemandee());
    }

    Possede<TApplicationKorvane> app(CreerApplicationKorvane<TApplicationKorvane>());
    EXPECT_FALSE(FinApplicationDemandee());
    int appels = 0;
    bool parti = false;
    {
        QObject contexte;
        TFinSurDemande defait(&contexte, [&] { parti = true; });
    }
    // Two nested loops, the inner one tied last: both return, the inner
    // first, on the one request.
    QStringList fins;
    QEventLoop externe;
    TFinSurDemande finExterne(&externe, [&] {
        ++appels;
        externe.quit();
    });
    QTimer::singleShot(0, [&] {
        QEventLoop interne;
        TFinSurDemande finInterne(interne);
        QTimer::singleShot(0, [&] { app->Terminer(); });
        interne.exec();
        fins << "interne";
    });
    QTimer garde;
    garde.setSingleShot(true);
    QObject::connect(&garde, &QTimer::timeout, &externe, [&] {
        fins << "garde";
        externe.quit();
    });
    garde.start(60000);
    externe.exec();
    fins << "externe";
    EXPECT_EQ(fins, (QStringList{"interne", "externe"}));
    EXPECT_EQ(appels, 1);
    EXPECT_FALSE(parti);
    EXPECT_TRUE(app->Termine());
    EXPECT_TRUE(FinApplicationDemandee());

    // A loop that starts after the request returns at once.
    QEventLoop apres;
    TFinSurDemande finApres(apres);
    garde.disconnect();
    QObject::connect(&garde, &QTimer::timeout, &apres, [&] {
        fins << "garde";
        apres.quit();
    });
    garde.start(60000);
    apres.exec();
    EXPECT_FALSE(fins.contains("garde"));
    // A second request tells no one again.
    app->Terminer();
    QCoreApplication::processEvents();
    EXPECT_EQ(appels, 1);

    // Gone with its application object.
    app.reset();
    EXPECT_FALSE(FinApplicationDemandee());
}
