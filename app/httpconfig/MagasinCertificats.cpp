/*
 * Keeps certificates as files, one folder per store, and imports them from PKCS #12, PEM or DER
 * content. A file is named by the SHA-1 of the certificate's DER form: Ajouter derives the name,
 * Trouver and ClePriveeAssociee rebuild it from a hash, and Lister and Trouver hash the content
 * again to drop a file whose name disagrees. ImporterCertificats decodes its input and hands DER
 * bytes, with a PEM key where one matches, to Ajouter. The functions that name, describe or check
 * a certificate work on DER bytes alone and need no store.
 */
#include "app/httpconfig/MagasinCertificats.h"

#include "app/files/FichierAtomique.h"
#include "core/object/SysUtils.h"
#include "app/httpconfig/MagasinConfigHttp.h"
#include "platform/DossiersConnus.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>

namespace sorv {

namespace {

// A certificate file larger than this is refused unread.
constexpr qint64 TailleMaxFichierCertificat = 1024 * 1024;

// Each deleter calls the OpenSSL function that frees its type, so the pointers below release their
// object on an early return or a throw as well.
struct LibererX509 { void operator()(X509* x) const { X509_free(x); } };
struct LibererCle { void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); } };
struct LibererBio { void operator()(BIO* b) const { BIO_free(b); } };
using PtrX509 = std::unique_ptr<X509, LibererX509>;
using PtrCle = std::unique_ptr<EVP_PKEY, LibererCle>;
using PtrBio = std::unique_ptr<BIO, LibererBio>;

// d2i_X509 moves p past what it decoded, so p short of the end means trailing bytes, and the input
// is refused. Ajouter relies on this: it hashes ADer as given, and extra bytes would produce a
// name that Lister could not find again from the certificate.
PtrX509 LireDer(const QByteArray& ADer)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(ADer.constData());
    X509* x = d2i_X509(nullptr, &p, long(ADer.size()));
    if (x && p != reinterpret_cast<const unsigned char*>(ADer.constData()) + ADer.size()) {
        X509_free(x);
        x = nullptr;
    }
    return PtrX509(x);
}

QByteArray EnDer(X509* x)
{
    // Given a null pointer, i2d_X509 allocates the buffer itself; it is copied, then freed with
    // OPENSSL_free.
    unsigned char* tampon = nullptr;
    const int n = i2d_X509(x, &tampon);
    if (n <= 0)
        return QByteArray();
    QByteArray r(reinterpret_cast<const char*>(tampon), n);
    OPENSSL_free(tampon);
    return r;
}

QByteArray CleEnPem(EVP_PKEY* k)
{
    PtrBio b(BIO_new(BIO_s_mem()));
    if (!b || PEM_write_bio_PrivateKey(b.get(), k, nullptr, nullptr, 0, nullptr, nullptr) != 1)
        return QByteArray();
    char* donnees = nullptr;
    const long n = BIO_get_mem_data(b.get(), &donnees);
    // donnees points into the BIO's own memory, so the bytes are copied before b is destroyed.
    QByteArray r(donnees, int(n));
    return r;
}

// A missing, unreadable or oversized file gives an empty array; callers treat the three alike,
// since an empty text decodes to no certificate or key.
QByteArray LireFichier(const QString& AChemin)
{
    QFile f(AChemin);
    if (!f.open(QIODevice::ReadOnly) || f.size() > TailleMaxFichierCertificat)
        return QByteArray();
    return f.read(TailleMaxFichierCertificat);
}

// Takes the first certificate of the text only. The BIO reads APem in place without copying it.
PtrX509 LirePemCertificat(const QByteArray& APem)
{
    PtrBio b(BIO_new_mem_buf(APem.constData(), int(APem.size())));
    return PtrX509(b ? PEM_read_bio_X509(b.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Values are joined in the order of the name, without their attribute labels: CN=Serveur,
// O=Atelier gives "Serveur, Atelier". An entry that cannot be turned into UTF-8 is left out.
QString NomX509(X509_NAME* ANom)
{
    QStringList valeurs;
    for (int i = 0; i < X509_NAME_entry_count(ANom); ++i) {
        ASN1_STRING* d = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(ANom, i));
        unsigned char* utf8 = nullptr;
        const int n = ASN1_STRING_to_UTF8(&utf8, d);
        if (n >= 0) {
            valeurs.append(QString::fromUtf8(reinterpret_cast<const char*>(utf8), n));
            OPENSSL_free(utf8);
        }
    }
    return valeurs.join(QStringLiteral(", "));
}

QString TexteTemps(const ASN1_TIME* t)
{
    PtrBio b(BIO_new(BIO_s_mem()));
    if (!b || ASN1_TIME_print(b.get(), t) != 1)
        return QString();
    char* donnees = nullptr;
    const long n = BIO_get_mem_data(b.get(), &donnees);
    return QString::fromLatin1(donnees, int(n));
}

// Blanks and control characters off both ends.
QString SansBlancs(const QString& T)
{
    // The two ends never cross: for a text made only of blanks debut reaches fin and the result is
    // empty.
    qsizetype debut = 0, fin = T.size();
    while (debut < fin && T.at(debut).unicode() <= 0x20)
        ++debut;
    while (fin > debut && T.at(fin - 1).unicode() <= 0x20)
        --fin;
    return T.mid(debut, fin - debut);
}

[[noreturn]] void LeverImportation(uint32_t ACode)
{
    throw Exception(Format(SEchecImportation, {ACode, TexteErreurSysteme(ACode)}));
}

} // namespace

bool NomMagasinValide(const QString& ANom)
{
    static const QRegularExpression forme(QStringLiteral("^[A-Za-z0-9_]{1,64}$"));
    return forme.match(ANom).hasMatch();
}

QString TMagasinCertificats::Racine()
{
    // Read at each call and never kept, so Dossier follows a change of the variable even for a
    // store object that already exists.
    const QByteArray e = qgetenv("SORV_CERT_STORES");
    return e.isEmpty() ? QStringLiteral("/etc/sorv/certificats") : QFile::decodeName(e);
}

TMagasinCertificats::TMagasinCertificats(const QString& ANom) : FNom(ANom)
{
    // Dossier joins FNom to the root without testing it again, so the name has to be checked here.
    if (!NomMagasinValide(ANom))
        throw Exception(Format(SNomMagasinInvalide, {ANom}));
}

QString TMagasinCertificats::Dossier() const
{
    return platform::JoindreChemin(Racine(), FNom);
}

bool TMagasinCertificats::Existe() const
{
    return QDir(Dossier()).exists();
}

QList<TypeCertificatMagasin> TMagasinCertificats::Lister() const
{
    QList<TypeCertificatMagasin> liste;
    const QDir d(Dossier());
    for (const QString& nom : d.entryList({QStringLiteral("*.pem")}, QDir::Files, QDir::Name)) {
        const PtrX509 x = LirePemCertificat(LireFichier(platform::JoindreChemin(Dossier(), nom)));
        if (!x)
            continue;
        TypeCertificatMagasin c;
        c.Der = EnDer(x.get());
        // A file whose name is not the lower-case hash of its content is skipped: Trouver could
        // not reach it by that hash.
        c.Hash = QCryptographicHash::hash(c.Der, QCryptographicHash::Sha1);
        if (nom != QString::fromLatin1(c.Hash.toHex()) + QStringLiteral(".pem"))
            continue;
        c.AvecCle = ClePriveeAssociee(c.Hash);
        liste.append(c);
    }
    return liste;
}

bool TMagasinCertificats::Trouver(const QByteArray& AHash, TypeCertificatMagasin& ACertificat) const
{
    // A SHA-1 has 20 bytes; a hash of another length cannot name a file here.
    if (AHash.size() != 20)
        return false;
    const PtrX509 x =
        LirePemCertificat(LireFichier(platform::JoindreChemin(Dossier(), QString::fromLatin1(AHash.toHex()) + ".pem")));
    if (!x)
        return false;
    // ACertificat is filled before the hash is compared, so its content means something only when
    // true is returned.
    ACertificat.Der = EnDer(x.get());
    ACertificat.Hash = QCryptographicHash::hash(ACertificat.Der, QCryptographicHash::Sha1);
    if (ACertificat.Hash != AHash)
        return false;
    ACertificat.AvecCle = ClePriveeAssociee(AHash);
    return true;
}

uint32_t TMagasinCertificats::Ajouter(const QByteArray& ADer, const QByteArray& AClePem)
{
    const PtrX509 x = LireDer(ADer);
    if (!x)
        return CRYPT_E_BAD_ENCODE;
    if (!QDir().mkpath(Dossier()))
        return ERROR_ACCESS_DENIED_CONFIG;
    const QString base = platform::JoindreChemin(
        Dossier(), QString::fromLatin1(QCryptographicHash::hash(ADer, QCryptographicHash::Sha1).toHex()));
    PtrBio b(BIO_new(BIO_s_mem()));
    if (!b || PEM_write_bio_X509(b.get(), x.get()) != 1)
        return CRYPT_E_BAD_ENCODE;
    char* donnees = nullptr;
    const long n = BIO_get_mem_data(b.get(), &donnees);
    // The key goes first, so a new certificate never shows up before its key. If the second write
    // fails, the lone key file is ignored by Lister. An empty AClePem leaves a key already stored
    // for this certificate in place.
    if (!AClePem.isEmpty() && !EcrireFichierAtomique(base + QStringLiteral(".key"), AClePem))
        return ERROR_ACCESS_DENIED_CONFIG;
    if (!EcrireFichierAtomique(base + QStringLiteral(".pem"), QByteArray(donnees, int(n)),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                                   QFileDevice::ReadOther))
        return ERROR_ACCESS_DENIED_CONFIG;
    return 0;
}

bool TMagasinCertificats::ClePriveeAssociee(const QByteArray& AHash) const
{
    const QString base = platform::JoindreChemin(Dossier(), QString::fromLatin1(AHash.toHex()));
    const QByteArray cle = LireFichier(base + QStringLiteral(".key"));
    if (cle.isEmpty())
        return false;
    const PtrX509 x = LirePemCertificat(LireFichier(base + QStringLiteral(".pem")));
    PtrBio b(BIO_new_mem_buf(cle.constData(), int(cle.size())));
    const PtrCle k(b ? PEM_read_bio_PrivateKey(b.get(), nullptr, nullptr, nullptr) : nullptr);
    ERR_clear_error();
    // Having a key file is not enough: its key must also belong to the certificate's public key.
    return x && k && X509_check_private_key(x.get(), k.get()) == 1;
}

QString NomSimpleCertificat(const QByteArray& ADer)
{
    const PtrX509 x = LireDer(ADer);
    return x ? NomX509(X509_get_subject_name(x.get())) : QString();
}

// When the extension is absent OpenSSL reports every usage bit as set, so the EXFLAG_XKUSAGE test
// is what makes such a certificate fail.
bool UsageAuthentificationServeur(const QByteArray& ADer)
{
    const PtrX509 x = LireDer(ADer);
    if (!x)
        return false;
    // Without the extension a certificate is refused, whatever it may serve.
    return (X509_get_extension_flags(x.get()) & EXFLAG_XKUSAGE) && (X509_get_extended_key_usage(x.get()) & XKU_SSL_SERVER);
}

QString DescriptionCertificat(const QByteArray& ADer)
{
    const PtrX509 x = LireDer(ADer);
    if (!x)
        return QString();
    // The five texts are given in one arg call, which replaces them in a single pass; a "%2"
    // inside a subject name is therefore not taken for a placeholder.
    return QStringLiteral("Délivré à : %1\r\nDélivré par : %2\r\nValide du %3 au %4\r\nEmpreinte numérique : %5")
        .arg(NomX509(X509_get_subject_name(x.get())), NomX509(X509_get_issuer_name(x.get())),
             TexteTemps(X509_get0_notBefore(x.get())), TexteTemps(X509_get0_notAfter(x.get())),
             QString::fromLatin1(QCryptographicHash::hash(ADer, QCryptographicHash::Sha1).toHex()));
}

void ImporterCertificats(const QByteArray& AContenu, const QString& AMotDePasse, const QString& AMagasin)
{
    // Tested before the store is built, so that a bad name is reported as a failed import and not
    // with the constructor's own message.
    if (!NomMagasinValide(AMagasin))
        LeverImportation(ERROR_INVALID_PARAMETER_CONFIG);
    TMagasinCertificats magasin(AMagasin);
    if (AContenu.size() > TailleMaxFichierCertificat)
        LeverImportation(CRYPT_E_BAD_ENCODE);

    const unsigned char* p = reinterpret_cast<const unsigned char*>(AContenu.constData());
    PKCS12* p12 = d2i_PKCS12(nullptr, &p, long(AContenu.size()));
    // Failing here is normal for a PEM or DER certificate; its errors must not stay in OpenSSL's
    // thread queue for a later call to find.
    ERR_clear_error();
    if (p12) {
        // The password only goes to OpenSSL; it is cleared after use.
        QByteArray mdp = SansBlancs(AMotDePasse).toUtf8();
        EVP_PKEY* cle = nullptr;
        X509* certificat = nullptr;
        STACK_OF(X509)* autres = nullptr;
        const int ok = PKCS12_parse(p12, mdp.constData(), &cle, &certificat, &autres);
        mdp.fill('\0');
        PKCS12_free(p12);
        ERR_clear_error();
        // The key and certificate get owners before the first possible throw. The stack autres has
        // none, so both the failure path and the normal one free it by hand.
        const PtrCle garde(cle);
        const PtrX509 gardeCertificat(certificat);
        if (ok != 1) {
            sk_X509_pop_free(autres, X509_free);
            LeverImportation(ERROR_INVALID_PASSWORD_CRYPT);
        }
        // The certificate that goes with the key is placed first, which lets the loop below give
        // clePem to index 0 alone. Without such a certificate clePem is empty.
        QList<QByteArray> ders;
        if (certificat)
            ders.append(EnDer(certificat));
        // sk_X509_num returns -1 for a null stack, so a file without extra certificates skips the
        // loop.
        for (int i = 0; i < sk_X509_num(autres); ++i)
            ders.append(EnDer(sk_X509_value(autres, i)));
        const QByteArray clePem = (cle && certificat && X509_check_private_key(certificat, cle) == 1) ? CleEnPem(cle) : QByteArray();
        sk_X509_pop_free(autres, X509_free);
        ERR_clear_error();
        if (ders.isEmpty())
            LeverImportation(CRYPT_E_NOT_FOUND);
        // Stops at the first error; the certificates added before it remain in the store.
        for (qsizetype i = 0; i < ders.size(); ++i)
            if (const uint32_t code = magasin.Ajouter(ders[i], i == 0 ? clePem : QByteArray()))
                LeverImportation(code);
        return;
    }

    // Not a PKCS #12 file: one certificate, PEM or DER.
    PtrX509 x = LirePemCertificat(AContenu);
    ERR_clear_error();
    // Content that is not PEM is tried as it stands, and LireDer then decides whether it is one
    // whole DER certificate.
    const QByteArray der = x ? EnDer(x.get()) : AContenu;
    if (!LireDer(der)) {
        ERR_clear_error();
        LeverImportation(CRYPT_E_BAD_ENCODE);
    }
    if (const uint32_t code = magasin.Ajouter(der, QByteArray()))
        LeverImportation(code);
}

} // namespace sorv
