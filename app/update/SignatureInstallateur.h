#pragma once
// The check of a downloaded installer: an Ed25519 signature over its bytes
// by the maker's key, whose public half is built into the program.

#include <QByteArray>

namespace sorv {

// The maker's public key (PEM).
const QByteArray& ClePubliqueMajAuto();

// True only when ASignature (raw, 64 bytes) signs ADonnees under
// AClePublique (PEM); any malformed input answers false.
bool SignatureInstallateurValide(const QByteArray& ADonnees, const QByteArray& ASignature,
                                 const QByteArray& AClePublique = ClePubliqueMajAuto());

} // namespace sorv
