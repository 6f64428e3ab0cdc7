/*
 * Answers message calls without showing anything: each text goes to a list the creator supplies,
 * and a modal message returns mrOk at once.
 */
#pragma once
// A message service for tests that notes every message shown:
// "modal|<title>|<text>" or "<delay>|<title>|<text>".

#include "core/services/MessageSimple.h"

#include <QStringList>

namespace sorv::essai {

class TMessagesNotes : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TMessagesNotes, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)

public:
    explicit TMessagesNotes(QStringList* ANotes) : TObjetInterfacable(true), FNotes(ANotes) {}
    int32_t AfficherMessage(bool, const QString& AMessage, const QString& ATitre, uint8_t, uint8_t, QObject*, bool,
                            bool) override
    {
        FNotes->append(QStringLiteral("modal|%1|%2").arg(ATitre, AMessage));
        return mrOk;
    }
    void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, uint32_t ADelai, uint8_t, uint8_t,
                                  bool) override
    {
        // Title and text go in through one arg call, so a "%3" inside the title stays as written
        // instead of taking the message.
        FNotes->append(QStringLiteral("%1|%2|%3").arg(ADelai).arg(ATitre, AMessage));
    }
    bool GetOption() override { return false; }

private:
    // Borrowed, never freed here: the list must outlive this object.
    QStringList* FNotes;
};
inline SORV_DEFINIR_CLASSE(TMessagesNotes, TObjetInterfacable, nullptr, nullptr)

} // namespace sorv::essai
