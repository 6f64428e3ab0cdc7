// Loads arbitrary bytes as a settings file: a document or a clear error.
#include "app/settings/PersistanceParametresApplicatif.h"

#include <QFile>
#include <QTemporaryDir>

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QString f = dir.filePath("p.xcfg");
    {
        QFile q(f);
        q.open(QIODevice::WriteOnly | QIODevice::Truncate);
        q.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    try {
        DocumentXML d = ChargerDocumentParametres(f);
        (void)TexteDocumentParametres(d.get());
    } catch (const EErreurXML&) {
    }
    return 0;
}
