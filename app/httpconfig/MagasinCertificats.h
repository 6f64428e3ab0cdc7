#pragma once
// The local machine's certificate stores: one folder per store under
// $SORV_CERT_STORES (else /etc/sorv/certificats), each certificate in
// "<sha1>.pem" and its private key, when there is one, in "<sha1>.key"
// (mode 0600). Also the import of certificate files and the checks a
// certificate must pass to serve HTTPS.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace sorv {

inline const QString SEchecImportation = QStringLiteral("Échec de l'importation (0x%0:.8x) : %1:s");
inline const QString SNomMagasinInvalide = QStringLiteral("Nom de magasin de certificats invalide : %s");

constexpr uint32_t CRYPT_E_BAD_ENCODE = 0x80092002u;
constexpr uint32_t ERROR_INVALID_PASSWORD_CRYPT = 0x80070056u;
constexpr uint32_t CRYPT_E_NOT_FOUND = 0x80092004u;

// Letters, digits and "_" only, 1 to 64 characters: a name never reaches
// another folder.
bool NomMagasinValide(const QString& ANom);

struct TypeCertificatMagasin {
    QByteArray Hash; // SHA-1 of the DER form
    QByteArray Der;
    bool AvecCle = false;
};

class TMagasinCertificats {
public:
    static QString Racine();
    // Raises Exception (SNomMagasinInvalide) for a name NomMagasinValide refuses.
    explicit TMagasinCertificats(const QString& ANom);
    QString Dossier() const;
    bool Existe() const;
    QList<TypeCertificatMagasin> Lister() const;
    bool Trouver(const QByteArray& AHash, TypeCertificatMagasin& ACertificat) const;
    // Adds or replaces a certificate (DER) and its private key (PEM, may be
    // empty); 0 or the error code.
    uint32_t Ajouter(const QByteArray& ADer, const QByteArray& AClePem);
    // True when the certificate has a private key in the store that matches it.
    bool ClePriveeAssociee(const QByteArray& AHash) const;

private:
    QString FNom;
};

// The subject's attribute values, comma separated; empty for a bad certificate.
QString NomSimpleCertificat(const QByteArray& ADer);
// The enhanced key usage lists server authentication (1.3.6.1.5.5.7.3.1).
bool UsageAuthentificationServeur(const QByteArray& ADer);
// A readable description (subject, issuer, validity, thumbprint).
QString DescriptionCertificat(const QByteArray& ADer);

// Adds every certificate of a PKCS #12 file (keys kept with their
// certificates) or, when the file is no PKCS #12, of one X.509 certificate
// (PEM or DER) to the store; raises SEchecImportation. The password is
// trimmed of blanks and control characters and never traced.
void ImporterCertificats(const QByteArray& AContenu, const QString& AMotDePasse,
                         const QString& AMagasin = QStringLiteral("MY"));

} // namespace sorv
