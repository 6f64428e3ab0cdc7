#pragma once
// SGML and XML character entities: named to numeric, numeric to named, and
// decoding into characters.

#include "core/object/SysUtils.h"

#include <QHash>
#include <QString>

namespace sorv {

class TEntitesSgml {
public:
    TEntitesSgml();
    virtual ~TEntitesSgml() = default;

    // Both directions; a later value for the same code or text replaces the earlier.
    void SetVal(uint32_t ACaractere, const QString& AValeur);

    // Its entity when known, else "&#" + decimal code + ";".
    QString EntiteDuCaractere(char16_t ACaractere) const;
    // Raise EConvertError on an unterminated, invalid or unknown entity.
    QString RemplacerNomsEntitesParCodes(const QString& AChaine) const;
    QString RemplacerCodesEntitesParNoms(const QString& AChaine) const;

private:
    QHash<uint32_t, QString> FDict;
    QHash<QString, uint32_t> FRevDict;
};

class TEntitesXml : public TEntitesSgml {
public:
    TEntitesXml();
};

// Entities become characters; with AGarderAscii those below 128 stay (named
// where a name exists).
QString DecoderEntites(const QString& AChaine, const TEntitesSgml& ATable, bool AGarderAscii);

} // namespace sorv
