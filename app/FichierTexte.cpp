/*
 * Reads whole streams into strings and writes strings back, with the byte order mark choosing the
 * encoding. Both classes read through LireContenuFlux, which rewinds the stream, has
 * DetecterEncodage match a mark and decodes what follows it. EcrireContenu works the other way,
 * mark first, then text. Separate helpers bring mixed line ends to one style.
 */
#include "app/FichierTexte.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TFichierTexte, TFluxFichier, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TRessourceTexte, TFluxFichier, nullptr, nullptr)

namespace {

class TEncodageUnicodeBE final : public TEncodage {
public:
    QString Nom() const override { return QStringLiteral("UTF-16BE"); }
    QByteArray GetBytes(const QString& s) const override
    {
        // Each UTF-16 unit gives two bytes, high byte first: U+20AC becomes 20 AC. A surrogate
        // pair passes through as two units.
        QByteArray b(s.size() * 2, Qt::Uninitialized);
        for (qsizetype i = 0; i < s.size(); ++i) {
            b[2 * i] = char(s[i].unicode() >> 8);
            b[2 * i + 1] = char(s[i].unicode() & 0xFF);
        }
        return b;
    }
    QString GetString(const QByteArray& b) const override
    {
        QString s(b.size() / 2, Qt::Uninitialized);
        // The bound drops an odd last byte, in step with the halved size: 5 bytes give 2
        // characters. The uint8_t casts keep a byte of 0x80 or more from being sign-extended into
        // the other half.
        for (qsizetype i = 0; i + 1 < b.size(); i += 2)
            s[i / 2] = QChar(char16_t((uint8_t(b[i]) << 8) | uint8_t(b[i + 1])));
        return s;
    }
    QByteArray Preambule() const override { return QByteArray("\xFE\xFF", 2); }
};

} // namespace

const TEncodage* EncodageUnicodeBigEndian()
{
    static const TEncodageUnicodeBE e;
    return &e;
}

int32_t DetecterEncodage(const QByteArray& AOctets, const TEncodage*& AEncodage,
                         const TEncodage* AEncodageParDefaut)
{
    // An encoding with an empty mark must not join this list, since startsWith accepts an empty
    // prefix and would match any input.
    for (const TEncodage* e : {TEncodage::UTF8(), TEncodage::Unicode(), EncodageUnicodeBigEndian()}) {
        const QByteArray p = e->Preambule();
        if (AOctets.startsWith(p)) {
            AEncodage = e;
            return int32_t(p.size());
        }
    }
    AEncodage = AEncodageParDefaut ? AEncodageParDefaut : TEncodage::Ansi();
    return 0;
}

void LibererEncodage(const TEncodage*& AEncodage)
{
    // Only the caller's pointer is reset; nothing is deleted, as the big-endian encoding is a
    // shared static object.
    AEncodage = nullptr;
}

QString AjusterFinsDeLigne(const QString& AText, TStyleFinDeLigne AStyle)
{
    QString r;
    r.reserve(AText.size() + AText.size() / 16);
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c == u'\r' || c == u'\n') {
            // CR LF is taken as one end, a lone CR or LF as one each: "a\r\n\rb" holds two line
            // ends.
            if (c == u'\r' && i + 1 < AText.size() && AText[i + 1] == u'\n')
                ++i;
            if (AStyle == TStyleFinDeLigne::tlbsCRLF)
                r += u'\r';
            r += u'\n';
        } else {
            r += c;
        }
    }
    return r;
}

QString NormaliserFinsDeLigne(const QString& AText)
{
    return AjusterFinsDeLigne(AText, TStyleFinDeLigne::tlbsCRLF);
}

int64_t LireContenuFlux(TStream& AFlux, QString& AContenu, const TEncodage* AEncodageParDefaut,
                        const TEncodage** AEncodageEffectif)
{
    AContenu.clear();
    AFlux.SetPosition(0);
    const int64_t taille = AFlux.GetSize();
    const TEncodage* e = AEncodageParDefaut ? AEncodageParDefaut : TEncodage::Ansi();
    // An empty stream skips detection: the text stays empty and the default encoding is reported
    // as the effective one.
    if (taille > 0) {
        QByteArray octets(qsizetype(taille), Qt::Uninitialized);
        AFlux.ReadBuffer(octets.data(), taille);
        // The same variable can be both default and result because the default is passed by value.
        const int32_t marque = DetecterEncodage(octets, e, e);
        AContenu = e->GetString(octets.mid(marque));
    }
    if (AEncodageEffectif)
        *AEncodageEffectif = e;
    // The size counts the mark too: a 3-byte UTF-8 mark and two ASCII letters return 5.
    return taille;
}

int64_t TFichierTexte::LireContenu(QString& AContenu, const TEncodage* AEncodageParDefaut)
{
    return LireContenuFlux(*this, AContenu, AEncodageParDefaut, nullptr);
}

int64_t TFichierTexte::LireContenu(QString& AContenu, const TEncodage* AEncodageParDefaut,
                                   const TEncodage*& AEncodageEffectif)
{
    return LireContenuFlux(*this, AContenu, AEncodageParDefaut, &AEncodageEffectif);
}

int64_t TFichierTexte::EcrireContenu(const QString& AContenu, const TEncodage* AEncodage)
{
    // The old content goes first, so a shorter text leaves no tail. An empty text ends here as an
    // empty file without a mark, and AEncodage is not used; otherwise it must not be null.
    SetSize(0);
    SetPosition(0);
    if (AContenu.isEmpty())
        return 0;
    const QByteArray octets = AEncodage->Preambule() + AEncodage->GetBytes(AContenu);
    WriteBuffer(octets.constData(), octets.size());
    return octets.size();
}

int64_t TRessourceTexte::LireContenu(QString& AContenu, const TEncodage* AEncodageParDefaut)
{
    return LireContenuFlux(*this, AContenu, AEncodageParDefaut, nullptr);
}

int64_t TRessourceTexte::LireContenu(QString& AContenu, const TEncodage* AEncodageParDefaut,
                                     const TEncodage*& AEncodageEffectif)
{
    return LireContenuFlux(*this, AContenu, AEncodageParDefaut, &AEncodageEffectif);
}

} // namespace sorv
