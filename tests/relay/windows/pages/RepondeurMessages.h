/*
 * Plays the user in front of message boxes: the responder notes a shown message and returns a
 * preset answer at once, so no test waits for a click. The capture struct registers it, through a
 * message stack, in the extension dictionary and removes the stack on destruction. Tests set the
 * answer before the action and read the list afterwards.
 */
#pragma once
// Records the messages the pages show and answers their questions.

#include "core/object/ObjetInterfacable.h"
#include "core/services/MessageSimple.h"

#include <QStringList>

namespace sorv::essai {

class TRepondeurMessages : public TObjetInterfacable, public virtual IGestionMessageSimple {
    SORV_CLASSE(TRepondeurMessages, TObjetInterfacable)
    SORV_INTERFACES(IGestionMessageSimple)

public:
    TRepondeurMessages() : TObjetInterfacable(true) {}
    // "kind|buttons|text" for each message.
    int32_t AfficherMessage(bool, const QString& AMessage, const QString&, uint8_t AGenre, uint8_t ABoutons,
                            QObject*, bool, bool) override
    {
        // The message is filled in last, so a "%1" inside its own text is not replaced by a later
        // arg call.
        Messages << QStringLiteral("%1|%2|%3").arg(AGenre).arg(ABoutons).arg(AMessage);
        return Reponse;
    }
    // Messages with a delay leave no trace in the list.
    void AfficherMessageAvecDelai(const QString&, const QString&, uint32_t, uint8_t, uint8_t, bool) override {}
    bool GetOption() override { return false; }

    QStringList Messages;
    int32_t Reponse = mrOk;
};
inline SORV_DEFINIR_CLASSE(TRepondeurMessages, TObjetInterfacable, nullptr, nullptr)

// Registers a message stack with a responder for the life of a test.
struct TCaptureMessagesPages {
    // Must stay the first member: the two below are initialised from it, in declaration order.
    TRepondeurMessages* Repondeur = New<TRepondeurMessages>();
    IPtr<IGestionMessageSimple> Garde{Repondeur};
    IPtr<IPileGestionMessageSimple> Pile{New<TPileGestionMessageSimple>(Repondeur)};
    TCaptureMessagesPages()
    {
        TSingletonDictionnaireExtensions::AjouterExtension(IPileGestionMessageSimple::IID, Pile.get());
    }
    ~TCaptureMessagesPages() { TSingletonDictionnaireExtensions::SupprimerExtension(IPileGestionMessageSimple::IID); }
};

} // namespace sorv::essai
