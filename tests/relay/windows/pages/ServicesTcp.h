#pragma once
// The system's services file, for the port entry's tests: a real service
// name and its port, whatever the machine lists.

#include <QFile>
#include <QRegularExpression>
#include <QString>

namespace sorv::essai {

// The first "name port/tcp" entry of the services file, if any.
inline bool PremierServiceTcp(QString& ANom, int& APort)
{
    QFile f(QStringLiteral("/etc/services"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression ligne(QStringLiteral("^([A-Za-z][\\w-]*)\\s+(\\d+)/tcp"));
    while (!f.atEnd()) {
        const auto m = ligne.match(QString::fromLatin1(f.readLine()));
        if (m.hasMatch()) {
            ANom = m.captured(1);
            APort = m.captured(2).toInt();
            return true;
        }
    }
    return false;
}

} // namespace sorv::essai
