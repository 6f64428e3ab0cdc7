#pragma once
// The check of a downloaded installer: an Ed25519 signature over its bytes
// by the maker's key, whose public half the machine's settings give.

#include <QByteArray>

namespace sorv {

// True only when ASignature (raw, 64 bytes) signs ADonnees under
// AClePublique (PEM); any malformed input answers false.
bool SignatureInstallateurValide(const QByteArray& ADonnees, const QByteArray& ASignature,
                                 const QByteArray& AClePublique);

// A signature is checked only when the answer carries one and a key is
// configured; otherwise the https download with its verified certificate
// stands alone.
inline bool SignatureInstallateurAVerifier(const QByteArray& ASignature, const QByteArray& AClePublique)
{
    return !ASignature.isEmpty() && !AClePublique.isEmpty();
}

} // namespace sorv
