/*
 * Checks how a simple message finds its answer: free functions look up a stack of handlers in the
 * extension registry, and the handler on top decides. The stack has to be registered under its own
 * interface GUID first; with no stack, or from another thread, a question is answered with yes.
 * The test handlers write to a journal owned by the fixture, which shows who was asked and in what
 * order.
 */
#include "core/services/MessageSimple.h"

#include <QThread>
#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Gives one fixed answer. Several handlers can share a journal, since each shown message is
// recorded with the answer of the handler that took it.
class TGestionnaireTest : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TGestionnaireTest, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)
    TGestionnaireTest(int32_t reponse, QStringList* journal) : TObjetInterfacable(true), FReponse(reponse), FJournal(journal) {}
    int32_t AfficherMessage(bool AAfficher, const QString& AMessage, const QString&, uint8_t AGenre, uint8_t,
                            QObject*, bool, bool) override
    {
        // A message that is not to be shown leaves no journal entry, and its answer depends on the
        // kind alone, not on FReponse.
        if (!AAfficher)
            return ReponseParDefautMessage(AGenre);
        FJournal->append(QStringLiteral("%1:%2").arg(FReponse).arg(AMessage));
        return FReponse;
    }
    void AfficherMessageAvecDelai(const QString& AMessage, const QString&, uint32_t ADelai, uint8_t, uint8_t,
                                  bool) override
    {
        FJournal->append(QStringLiteral("delai %1:%2").arg(ADelai).arg(AMessage));
    }
    bool GetOption() override { return true; }
    int32_t FReponse;
    // Borrowed from the fixture, whose journal outlives the handler because TearDown unregisters
    // the stack first.
    QStringList* FJournal;
};
SORV_DEFINIR_CLASSE(TGestionnaireTest, TObjetInterfacable, nullptr, nullptr)

class MessageSimple : public ::testing::Test {
protected:
    // Removing an absent GUID is silent, so this also suits the tests that register nothing.
    void TearDown() override { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
    QStringList journal;
};

TEST_F(MessageSimple, SansPileLaReponseEstOui)
{
    EXPECT_EQ(AfficherMessageSimple(true, "question", "", GMS_Question, BMS_Oui | BMS_Non), mrYes);
    AfficherMessageSimpleAvecDelai("info", "", 5000, GMS_Information, BMS_OK); // nothing, no failure
}

TEST_F(MessageSimple, LeSommetDecide)
{
    IPtr<IPileGestionMessageSimple> pile(New<TPileGestionMessageSimple>(New<TGestionnaireTest>(mrNo, &journal)));
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    // The handler on top would answer true, so the stack gives its own answer here and does not
    // forward the call.
    EXPECT_FALSE(pile->GetOption());

    EXPECT_EQ(AfficherMessageSimple(true, "a", "", GMS_Question, BMS_Oui | BMS_Non), mrNo);
    // This handler covers the first for messages b and c. After Depiler the first is on top again,
    // so d is recorded with 7 as a was, while b has 2.
    pile->Empiler(New<TGestionnaireTest>(mrCancel, &journal));
    EXPECT_EQ(AfficherMessageSimple(true, "b", "", GMS_Question, BMS_Oui | BMS_Non), mrCancel);
    AfficherMessageSimpleAvecDelai("c", "", 2500, GMS_Information, BMS_OK);
    pile->Depiler();
    EXPECT_EQ(AfficherMessageSimple(true, "d", "", GMS_Question, BMS_Oui | BMS_Non), mrNo);
    EXPECT_EQ(journal, (QStringList{"7:a", "2:b", "delai 2500:c", "7:d"}));

    // Not shown: the kind's default answer.
    EXPECT_EQ(AfficherMessageSimple(false, "e", "", GMS_Erreur, BMS_OK), mrOk);
    // The buttons are the same in these calls, so the kind alone makes the difference: mrOk for an
    // error or GMS_Fiche, mrYes for a question.
    EXPECT_EQ(AfficherMessageSimple(false, "e", "", GMS_Fiche, BMS_OK), mrOk);
    EXPECT_EQ(AfficherMessageSimple(false, "e", "", GMS_Question, BMS_OK), mrYes);
}

TEST_F(MessageSimple, GestionnaireNulAuSommet)
{
    TPileGestionMessageSimple* p = New<TPileGestionMessageSimple>(New<TGestionnaireTest>(mrNo, &journal));
    IPtr<IPileGestionMessageSimple> pile(p);
    // A null handler may be pushed and hides the one below. The mrNo handler is not asked, the
    // answer becomes mrYes and the delayed message is dropped.
    pile->Empiler(nullptr);
    EXPECT_EQ(pile->AfficherMessage(true, "x", "", GMS_Erreur, BMS_OK, nullptr, false, true), mrYes);
    pile->AfficherMessageAvecDelai("x", "", 10, GMS_Information, BMS_OK, true);
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(MessageSimple, PileVideDesequilibree)
{
    IPtr<IPileGestionMessageSimple> pile(New<TPileGestionMessageSimple>());
    // A stack with no entry is an error, unlike one with a null entry on top. The try block is
    // there because the message text is checked as well as the type.
    try {
        pile->AfficherMessage(true, "x", "", 0, BMS_OK, nullptr, false, true);
        // Reached only when no exception was thrown, which would otherwise pass unnoticed.
        ADD_FAILURE();
    } catch (const EPileDesequilibree& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Opération en file d'attente ou pile déséquilibrée"));
    }
    EXPECT_THROW(pile->Depiler(), EPileDesequilibree);
}

TEST_F(MessageSimple, HorsDuThreadPrincipalOui)
{
    IPtr<IPileGestionMessageSimple> pile(New<TPileGestionMessageSimple>(New<TGestionnaireTest>(mrNo, &journal)));
    TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, pile.get());
    int32_t reponse = 0;
    QThread* t = QThread::create([&] { reponse = AfficherMessageSimple(true, "x", "", GMS_Question, BMS_Oui); });
    t->start();
    t->wait();
    delete t;
    // The registered handler would have said mrNo, so mrYes together with an empty journal shows
    // that the worker thread did not reach it.
    EXPECT_EQ(reponse, mrYes);
    EXPECT_TRUE(journal.isEmpty());
}

} // namespace
