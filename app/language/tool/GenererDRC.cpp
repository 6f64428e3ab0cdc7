// Build step: writes the program's resource-string list from its
// declarations, for the translation dictionary to read at start.

#include "app/language/ChainesRessources.h"
#include "app/language/FormatDRC.h"

#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    std::vector<sorv::TDefinitionDRC> d;
    for (const sorv::TChaineRessource& c : sorv::rs::Toutes)
        d.push_back({QString::fromLatin1(c.Nom), c.Identifiant, QString::fromUtf16(c.Texte)});
    QFile f(QString::fromLocal8Bit(argv[1]));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 1;
    const QByteArray octets = sorv::EcrireDRC(d).toLatin1();
    return f.write(octets) == octets.size() && f.flush() ? 0 : 1;
}
