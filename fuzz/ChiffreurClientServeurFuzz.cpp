// Reads arbitrary bytes as a channel-cipher block: a plain text or a clean
// refusal (EExceptionChiffrement or False), never a crash or a huge buffer.
#include "net/wire/ChiffreurClientServeur.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TChiffreurClientServeur chiffreur(QStringLiteral("cle de session"));
    const QByteArray bloc(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        QByteArray clair;
        chiffreur.TryDechiffrer(bloc, clair);
    } catch (const EExceptionChiffrement&) {
    }
    return 0;
}
