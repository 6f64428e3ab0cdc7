// A URL as any text: split or refused, built again, its query listed.
#include "app/http/UrlDecomposee.h"

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString url = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    TypeUrlDecomposee u;
    if (u.TrySetUrlComplete(url)) {
        QString r;
        u.TryGetUrlComplete(r);
        QString entete;
        u.AutentificationBasique(entete);
        QStringList l;
        u.ExtraireListeParametres(&l);
        u.UrlSansIdentifiants();
    }
    return 0;
}
