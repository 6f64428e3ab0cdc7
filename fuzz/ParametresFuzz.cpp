// Opens arbitrary bytes as the settings document and as the copy kept for
// the previous version (the input's two parts, split at its first NUL
// byte), then reads its sections as the components do, replaces one and
// saves: a document or a clear error, and what is saved loads again.
#include "app/frame/ImplInformationApplication.h"
#include "app/settings/PersistanceParametresApplicatif.h"
#include "core/services/DictionnaireExtensions.h"
#include "fuzz/FuzzCommun.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

using namespace sorv;

namespace {

void Verifier(bool ACondition)
{
    if (!ACondition)
        std::abort();
}

QDir* gDossier = nullptr;

void Ecrire(const QString& AChemin, const QByteArray& AOctets)
{
    QDir().mkpath(QFileInfo(AChemin).absolutePath());
    QFile f(AChemin);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(AOctets);
}

void Vider(const QString& ADossier)
{
    QDir d(ADossier);
    for (const QString& f : d.entryList(QDir::Files | QDir::Hidden))
        d.remove(f);
}

// The sections the components ask for, then those the document holds.
QStringList Sections(IPersistanceParametresApplicatif* APersistance)
{
    QStringList r{QStringLiteral("PARAMETRESSECURITECLIENTSERVEUR"), QStringLiteral("ParametresConnexionServeur"),
                  QStringLiteral("Absente")};
    int n = 0;
    for (xmlNodePtr c = xmlFirstElementChild(APersistance->GetRacine()); c && n < 8; c = xmlNextElementSibling(c), ++n)
        r << QString::fromUtf8(reinterpret_cast<const char*>(c->name));
    return r;
}

void LireSection(xmlNodePtr ASection)
{
    int n = 0;
    for (xmlNodePtr c = xmlFirstElementChild(ASection); c && n < 8; c = xmlNextElementSibling(c), ++n) {
        const QString nom = QString::fromUtf8(reinterpret_cast<const char*>(c->name));
        QString texte;
        LireTexteNoeud(ASection, nom, QString(), texte);
        (void)LireEntierNoeud(ASection, nom, 0);
        (void)LireBooleenNoeud(ASection, nom, false);
    }
}

// A value as XML gives it back: every line end as LF, and U+FFFD for what
// XML cannot hold (controls but tab, LF and CR; U+FFFE, U+FFFF; unpaired
// surrogates).
QString CommeRelu(const QString& AValeur)
{
    QString r;
    for (qsizetype i = 0; i < AValeur.size(); ++i) {
        const char16_t c = AValeur[i].unicode();
        if (c == u'\r') {
            r += u'\n';
            if (i + 1 < AValeur.size() && AValeur[i + 1] == u'\n')
                ++i;
        } else if (QChar::isHighSurrogate(c) && i + 1 < AValeur.size() && QChar::isLowSurrogate(AValeur[i + 1].unicode())) {
            r += AValeur.mid(i, 2);
            ++i;
        } else if ((c < 0x20 && c != u'\t' && c != u'\n') || c == 0xFFFE || c == 0xFFFF || QChar::isSurrogate(c)) {
            r += QChar(QChar::ReplacementCharacter);
        } else {
            r += QChar(c);
        }
    }
    return r;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gDossier = new QDir(fuzz::DossierTemporaireFuzz());
    qputenv("XDG_DATA_DIRS", QFile::encodeName(gDossier->filePath("communs")));
    // Where the copies go when the all-users folder cannot take them.
    qputenv("XDG_DATA_HOME", QFile::encodeName(gDossier->filePath("perso")));
    IPtr<IInformationApplication> info(
        New<TInformationApplication>(QStringLiteral("Fuzz"), true, TypeVersion::Create({5, 2, 0, 3}, "Fuzz")));
    TSingletonDictionnaireExtensions::AjouterExtension(IInformationApplication::IID, info.get());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray octets(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype nul = octets.indexOf('\0');
    const QByteArray fichier = nul < 0 ? octets : octets.left(nul);
    const QString app = gDossier->filePath(QStringLiteral("app"));
    const QString copies = gDossier->filePath(QStringLiteral("communs/Korvane"));
    const QString nom = app + QStringLiteral("/relais.xcfg");
    Vider(app);
    Vider(copies);
    if (!fichier.isEmpty())
        Ecrire(nom, fichier);
    if (nul >= 0)
        Ecrire(copies + QStringLiteral("/5- 1.mxcfg"), octets.mid(nul + 1));

    try {
        DocumentXML d = ChargerDocumentParametres(nom);
        (void)TexteDocumentParametres(d.get());
    } catch (const EErreurXML&) {
    }

    IPtr<TPersistanceParametresApplicatif> p(
        New<TPersistanceParametresApplicatif>(nom, New<TRecuperateurConfiguration>()));
    for (const QString& tag : Sections(p.get())) {
        xmlNodePtr section = nullptr;
        bool anterieure = false;
        int32_t version = 0;
        if (p->ChercherSection(tag, section, anterieure, version))
            LireSection(section);
    }
    // A component rewrites its section, then the document is saved: it loads
    // again with the value written (XML reads every line end as LF).
    xmlNodePtr section = nullptr;
    p->GetSection(QStringLiteral("PARAMETRESSECURITECLIENTSERVEUR"), 2, true, section);
    TNoeudXML element = nullptr;
    const QString valeur = QString::fromUtf8(fichier.left(64));
    AjouterElementTexte(section, QStringLiteral("Valeur"), valeur, element);
    if (p->Sauvegarder()) {
        const DocumentXML relu = ChargerDocumentParametres(nom);
        QString lu;
        LireTexteNoeud(xmlDocGetRootElement(relu.get()), QStringLiteral("PARAMETRESSECURITECLIENTSERVEUR/Valeur"),
                       QString(), lu);
        Verifier(lu == CommeRelu(valeur));
    }
    return 0;
}
