#pragma once
// The framework's developer options: one process-wide live record, a copy of
// the defaults until an option file overrides it.

#include <cstdint>

namespace sorv {

enum class TypeOptionAssert : uint8_t { cAssertStd, cAssertAsmInt3, cAssertDialogue };

struct TypeOptionsLibrairies {
    bool debug = false;
    struct {
        bool actif = false;
    } trace;
    struct {
        bool debugxi = false;
        bool decalagenumeros = false;
        bool verifximodifie = false;
        bool verifindexes = false;
        bool IgnoreCheckCurrent = true;
    } xi;
    struct {
        TypeOptionAssert asm_int_3 = TypeOptionAssert::cAssertStd;
    } assertions;
    struct {
        bool affichageTrace = false;
        bool verificationpostlecture = false;
        bool boitechecktransactionclient = false;
    } netbase;
    struct {
        bool coutVerificateurs = false;
    } database;
    struct {
        bool tracer = false;
        bool tracerpileappel = false;
        int32_t profondeurpileappels = -1;
    } resultatbase;
    struct {
        bool TracesThreadEcoute = false;
    } serveurhttp;
    struct {
        uint32_t TaillePaquetsFlux = 64;
        uint32_t TraceChargementBase = 0;
    } reseau;
    struct {
        bool CalculEmpreinteFluxComplet = false;
    } GestionTransfertFlux;
    struct {
        bool VerifierComptageReference = false;
    } Extensions;
};

// The constant defaults and the live record that the program reads.
const TypeOptionsLibrairies& OptionsLibrairiesParDefaut();
TypeOptionsLibrairies& OptionsLibrairies();

} // namespace sorv
