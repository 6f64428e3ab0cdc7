/*
 * Checks that SignalerExceptionIgnoree turns the exception being handled into one Qt log line.
 * During a test the fixture replaces Qt's message handler with Capturer, which appends each
 * message to the fixture's list through the global gLignes. One test throws three kinds of
 * exception and compares level, category and text; the other calls the function with no exception
 * in flight.
 */
#include "core/object/ExceptionIgnoree.h"
#include "core/object/SysUtils.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace sorv;

namespace {

struct TLigne {
    QtMsgType type;
    QString categorie;
    QString texte;
};
// A Qt message handler is a plain function without user data, so it reaches the list through this
// global. While it is null, messages are dropped.
QList<TLigne>* gLignes = nullptr;

void Capturer(QtMsgType AType, const QMessageLogContext& AContexte, const QString& ATexte)
{
    if (gLignes)
        gLignes->append({AType, QString::fromLatin1(AContexte.category), ATexte});
}

class Lignes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is in place before the handler that uses it; TearDown undoes the two in
        // reverse.
        gLignes = &lignes;
        ancien = qInstallMessageHandler(&Capturer);
    }
    void TearDown() override
    {
        qInstallMessageHandler(ancien);
        gLignes = nullptr;
    }
    QList<TLigne> lignes;
    QtMessageHandler ancien = nullptr;
};

TEST_F(Lignes, EachDroppedExceptionLeavesOneLineWithItsPlaceAndReason)
{
    const struct {
        const char* cas;
        std::function<void()> lancer;
        TNiveauExceptionIgnoree niveau;
        QtMsgType type;
        QString texte;
    } cas[] = {
        {"own exception", [] { throw Exception(QStringLiteral("disque plein")); },
         TNiveauExceptionIgnoree::Critique, QtCriticalMsg, QStringLiteral("lieu: Exception: disque plein")},
        {"standard exception", [] { throw std::runtime_error("bad thing"); },
         TNiveauExceptionIgnoree::Avertissement, QtWarningMsg, QStringLiteral("lieu: bad thing")},
        {"anything else", [] { throw 7; }, TNiveauExceptionIgnoree::Info, QtInfoMsg,
         QStringLiteral("lieu: exception of unknown type")},
    };
    for (const auto& c : cas) {
        lignes.clear();
        try {
            c.lancer();
        } catch (...) {
            // The exception is not passed along: it is the one this catch is handling.
            SignalerExceptionIgnoree("lieu", c.niveau);
        }
        ASSERT_EQ(lignes.size(), 1) << c.cas;
        EXPECT_EQ(lignes[0].type, c.type) << c.cas;
        EXPECT_EQ(lignes[0].categorie, QStringLiteral("sorv.exceptions")) << c.cas;
        EXPECT_EQ(lignes[0].texte, c.texte) << c.cas;
    }
}

TEST_F(Lignes, OutsideACatchNothingIsWritten)
{
    SignalerExceptionIgnoree("lieu");
    EXPECT_TRUE(lignes.isEmpty());
}

} // namespace
