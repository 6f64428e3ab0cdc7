/*
 * Reads and writes whole texts through byte streams and unifies line ends. The LireContenu methods
 * of both classes go through LireContenuFlux, which loads the stream, picks the encoding and
 * decodes what follows the mark. EcrireContenu does the reverse, writing the encoding's mark and
 * then the encoded text.
 */
#include "app/files/FichierTexte.h"

#include "core/text/Chaine.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TFichierTexte, TFluxFichierSimple, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TRessourceTexte, TFluxFichierSimple, nullptr, nullptr)

QString AjusterFinsDeLigne(const QString& AText, TStyleFinDeLigne AStyle)
{
    QString r;
    r.reserve(AText.size() + AText.size() / 16);
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText[i];
        if (c == u'\r' || c == u'\n') {
            // CR LF is consumed as one line end: "a\r\nb\rc" gives "a\nb\nc" in LF style. LF CR
            // counts as two.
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
    // An empty stream gives an empty text, size 0 and the default as effective encoding.
    if (taille > 0) {
        QByteArray octets(qsizetype(taille), Qt::Uninitialized);
        AFlux.ReadBuffer(octets.data(), taille);
        // DetecterEncodage may change e; marque is the number of leading bytes left out of the
        // decoding, though they count in the size returned.
        const int32_t marque = DetecterEncodage(octets, e, e);
        AContenu = e->GetString(octets.mid(marque));
    }
    if (AEncodageEffectif)
        *AEncodageEffectif = e;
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
    // The old content goes first, so a shorter text leaves no tail behind and an empty one leaves
    // an empty file.
    SetSize(0);
    SetPosition(0);
    if (AContenu.isEmpty())
        return 0;
    // AEncodage must not be null once there is text to write.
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
