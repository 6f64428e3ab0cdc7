#pragma once
// The one decision on a carried order a role receives: refused (answered
// with the forced exception when its sender waits), ignored, processed here,
// or sent on toward the main server. The role states the facts; this
// decides, in one place, from them alone.
#include "net/wire/TypeInfosFluxDonnees.h"

#include <cstdint>
#include <optional>

namespace sorv {

enum class TypeDecisionAdmission : uint8_t { Refuser, Ignorer, TraiterIci, Retransmettre, RetransmissionImpossible };

struct TFaitsOrdreRecu {
    // The sender has a row among the connected clients.
    bool ExpediteurConnu = false;
    // The application's own rule, when it set one.
    std::optional<bool> AvisApplication;
    // Addressed to one connection (not a broadcast form).
    bool Unique = true;
    // A known order class for an interlocutor that is here and is not a
    // server's.
    bool PourIci = false;
    // The order class derives from the requests'.
    bool Requete = false;
    // Every stream of the sender's connection is compressed.
    bool FluxCompresses = true;
    // A base is held in exclusive mode.
    bool ModeExclusif = false;
    // An order this role refuses from its clients whatever else (the users
    // base replication on a relay's listener).
    bool Interdit = false;
    // Sending on: the link to the main server is up, and the sender is
    // logged in and known there.
    bool LienActif = false;
    bool ExpediteurLogue = false;
};

TypeDecisionAdmission DeciderAdmission(const TFaitsOrdreRecu& AFaits);

} // namespace sorv
