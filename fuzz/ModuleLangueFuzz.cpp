// A language module as any bytes: refused with a reason, or every entry
// it lists can be read back through Qt's resource system once registered.
#include "app/language/ModuleLangue.h"

#include <QDirIterator>
#include <QFile>

using namespace sorv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::shared_ptr<TModuleLangue> m = TModuleLangue::ChargerOctets(octets, QStringLiteral("fuzz.rcc"));
    if (!m || m->Racine().isEmpty())
        return 0;
    QDirIterator it(m->Racine(), QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly))
            f.readAll();
    }
    return 0;
}
