// Reads arbitrary bytes as a text file (the first byte chooses the default
// encoding when the file has no mark), adjusts its line ends and writes it
// back: ANSI text gives its bytes again, each line-end style is stable, and
// a text written with a mark reads back unchanged.
#include "app/files/FichierTexte.h"
#include "fuzz/FuzzCommun.h"
#include "core/text/Encodage.h"

#include <QDir>

#include <cstdlib>

using namespace sorv;

namespace {

void Verifier(bool ACondition)
{
    if (!ACondition)
        std::abort();
}

bool SansCrSeul(const QString& ATexte)
{
    for (qsizetype i = 0; i < ATexte.size(); ++i) {
        if (ATexte[i] == u'\r' && (i + 1 == ATexte.size() || ATexte[i + 1] != u'\n'))
            return false;
        if (ATexte[i] == u'\n' && (i == 0 || ATexte[i - 1] != u'\r'))
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QDir dossier(fuzz::DossierTemporaireFuzz());
    static const TEncodage* const encodages[] = {TEncodage::Ansi(), TEncodage::UTF8(), TEncodage::Unicode(),
                                                 TEncodage::BigEndianUnicode()};
    if (size == 0)
        return 0;
    const TEncodage* defaut = encodages[data[0] % 4];
    const QByteArray octets(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    TMemoryStream flux(octets);
    QString texte;
    const TEncodage* effectif = nullptr;
    Verifier(LireContenuFlux(flux, texte, defaut, &effectif) == octets.size());
    if (effectif == TEncodage::Ansi())
        Verifier(TEncodage::Ansi()->GetBytes(texte) == octets);

    const QString lf = AjusterFinsDeLigne(texte, TStyleFinDeLigne::tlbsLF);
    const QString crlf = AjusterFinsDeLigne(texte, TStyleFinDeLigne::tlbsCRLF);
    Verifier(!lf.contains(u'\r'));
    Verifier(SansCrSeul(crlf));
    Verifier(AjusterFinsDeLigne(lf, TStyleFinDeLigne::tlbsLF) == lf);
    Verifier(AjusterFinsDeLigne(crlf, TStyleFinDeLigne::tlbsCRLF) == crlf);
    Verifier(AjusterFinsDeLigne(crlf, TStyleFinDeLigne::tlbsLF) == lf);
    (void)NormaliserFinsDeLigne(texte);

    // UTF-16 holds any text, unpaired surrogates included.
    const QString chemin = dossier.filePath(QStringLiteral("texte.txt"));
    for (const TEncodage* e : {TEncodage::Unicode(), TEncodage::BigEndianUnicode()}) {
        {
            TFichierTexte f(chemin, TModeFichier::Creation);
            f.EcrireContenu(crlf, e);
        }
        TFichierTexte f(chemin, TModeFichier::Lecture);
        QString relu;
        f.LireContenu(relu, TEncodage::Ansi());
        Verifier(relu == crlf);
    }
    return 0;
}
