// Feeds arbitrary bytes to the frame parser, split in two reads at a point
// taken from the first byte, under a format-2 reception entry: every frame
// gives a message, a wait or a report, never a crash or a huge buffer.
#include "net/wire/TrameReseau.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCodecTrame codec;
    static const TypeFormatFluxDonnees reception = [] {
        TypeFormatFluxDonnees f;
        f.Format = FormatTrameChiffre;
        f.Cle = TypeChaineCourte60(QStringLiteral("cle de session"));
        return f;
    }();
    if (size == 0)
        return 0;
    const size_t coupe = std::min<size_t>(data[0], size - 1);
    auto* buffer = new TBufferDynamique;
    TMessageRecu message;
    QString raison;
    buffer->Put(data + 1, int64_t(coupe));
    for (int passe = 0; passe < 2; ++passe) {
        while (codec.ExtraireMessage(*buffer, reception, message, raison) == TypeExtraction::Message) {
        }
        buffer->Put(data + 1 + coupe, int64_t(size - 1 - coupe));
    }
    buffer->ReleaseRef();
    return 0;
}
