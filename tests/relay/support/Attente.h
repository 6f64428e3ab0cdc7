/*
 * TCaptureMessagesRelais builds a message stack around a TMessagesRetenus and registers it in the
 * extension dictionary, so messages that reach the recorder end up in its lists. A test creates
 * the capture before running the code it watches, then reads the lists through Retenus. The
 * registration lasts as long as the capture object.
 */
#pragma once
// Event-loop waiting and a recorder of the messages the simple-message
// service would show, for the relay's tests.

#include "core/services/MessageSimple.h"
#include "tests/support/AttenteBoucle.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <functional>

namespace sorv::essai {


class TMessagesRetenus : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TMessagesRetenus, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)

public:
    TMessagesRetenus() : TObjetInterfacable(true) {}
    int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t, uint8_t, QObject*, bool,
                            bool) override
    {
        // Only the text is kept, and mrOk comes back at once, so the caller goes on without
        // waiting.
        Messages << AMessage;
        return mrOk;
    }
    void AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre, uint32_t ADelai, uint8_t AGenre,
                                  uint8_t ABoutons, bool AModal) override
    {
        Messages << AMessage;
        // Title "T", delay 30, kind 1, buttons 2 and modal true give "T|30|1|2|1".
        Details << QStringLiteral("%1|%2|%3|%4|%5").arg(ATitre).arg(ADelai).arg(AGenre).arg(ABoutons).arg(AModal);
    }
    bool GetOption() override { return false; }

    QStringList Messages;
    QStringList Details;
};
inline SORV_DEFINIR_CLASSE(TMessagesRetenus, TObjetInterfacable, nullptr, nullptr)

// Registers a message stack with a recorder for the life of a test.
struct TCaptureMessagesRelais {
    // Members are built in declaration order, so the recorder must stay ahead of the guard and the
    // stack that take it.
    TMessagesRetenus* Retenus = New<TMessagesRetenus>();
    IPtr<IGestionMessageSimple> GardeRetenus{Retenus};
    IPtr<IPileGestionMessageSimple> Pile{New<TPileGestionMessageSimple>(Retenus)};
    TCaptureMessagesRelais()
    {
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, Pile.get());
    }
    // This runs before the members are destroyed, so the dictionary entry goes while Pile still
    // holds the stack.
    ~TCaptureMessagesRelais() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
};

} // namespace sorv::essai
