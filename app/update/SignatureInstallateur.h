#pragma once
// The check of a downloaded installer: an Ed25519 signature over its bytes
// by the maker's key, whose public half the machine's settings give.

#include <QByteArray>

namespace sorv {

// True only when ASignature (raw, 64 bytes) signs ADonnees under
// AClePublique (PEM); any malformed input answers false.
bool SignatureInstallateurValide(const QByteArray& ADonnees, const QByteArray& ASignature,
                                 const QByteArray& AClePublique);

// With a key configured every installer must carry a valid signature:
// whoever controls the answer could otherwise leave it out. Without one the
// https download with its verified certificate stands alone.
inline bool SignatureInstallateurExigee(const QByteArray& AClePublique)
{
    return !AClePublique.isEmpty();
}

} // namespace sorv
