#pragma once
// Text encodings of formatters and text files. Instances are process-wide
// and never owned by their users.

#include <QByteArray>
#include <QString>

namespace sorv {

class TEncodage {
public:
    virtual ~TEncodage() = default;
    virtual QString Nom() const = 0;
    virtual QByteArray GetBytes(const QString& s) const = 0;
    virtual QString GetString(const QByteArray& b) const = 0;
    virtual QByteArray Preambule() const { return {}; }

    static const TEncodage* UTF8();
    static const TEncodage* Unicode(); // UTF-16 little-endian
    static const TEncodage* BigEndianUnicode();
    // "ANSI": Windows-1252 through our own table; characters it cannot hold
    // become '?', as the system's conversion gives its default character.
    static const TEncodage* Ansi();
};

} // namespace sorv
