#pragma once
// Reads and changes the machine's HTTP server configuration (URL prefix
// reservations with their SDDL rights, SSL certificate bindings) and tells
// SDDL rights in French. Refused changes raise Exception with the
// operation's words, the code and its system text.

#include "app/http/UrlDecomposee.h"
#include "app/httpconfig/MagasinConfigHttp.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace sorv {

inline const QString SErreurConnexionConfigHttp =
    QStringLiteral("La connexion au service de configuration du serveur HTTP a échoué (0x%0:.8x) : %1:s");
inline const QString SPrefixeDejaReserve = QStringLiteral("Le préfixe d'URL %s est déjà réservé.");
inline const QString SPrefixeConflit = QStringLiteral(
    "Le prefixe d'URL %0:s ne peut pas être réservé car le préfixe %1:s est déjà réservé.");
inline const QString SErreurReservation =
    QStringLiteral("La réservation du préfixe d'URL %0:s a échoué (0x%1:.8x) : %2:s");
inline const QString SErreurSuppressionReservation =
    QStringLiteral("La suppression de la réservation du préfixe d'URL %0:s a échoué (0x%1:.8x) : %2:s");
inline const QString SErreurInterrogation =
    QStringLiteral("L'interrogation du service de configuration du serveur HTTP a échoué (0x%0:.8x) : %1:s");
inline const QString SErreurCreationLiaison =
    QStringLiteral("La création de la liaison avec le certificat %0:s a échoué (0x%1:.8x) : %2:s");
inline const QString SErreurSuppressionLiaison =
    QStringLiteral("La suppression de la liaison avec le certificat %0:s a échoué (0x%1:.8x) : %2:s");
inline const QString SMasqueReseauInvalide = QStringLiteral("Masque réseau invalide (0x%0:.8x) : %1:s");
inline const QString SCertificatIntrouvable = QStringLiteral("Certificat introuvable");
inline const QString SMagasinParDefaut = QStringLiteral("MY");

struct TypeReservationUrl {
    QString PrefixeUrl;
    QString Sddl;
    TypeUrlDecomposee PrefixeUrlDecompose;

    // From the store's entry: the prefix split (empty parts when it cannot
    // be), the SDDL copied.
    static TypeReservationUrl DepuisEntree(const TypeEntreeReservation& AEntree);
};

constexpr int32_t AF_INET_CONFIG = 2;
constexpr int32_t AF_INET6_CONFIG = 23;

struct TypeLiaisonCertificat {
    // The socket address: family (LE), port (BE), then the IPv4 address or
    // flow information, IPv6 address and scope.
    std::array<uint8_t, 28> Buffer{};
    QString MasqueReseau;
    int32_t TypeAdresse = AF_INET_CONFIG;
    QByteArray HashCertificat;
    QByteArray AppId; // 16 bytes, the GUID in RFC 4122 order
    QString NomMagasin;
    QString NomCertificat;

    // MasqueReseau read in TypeAdresse into Buffer; raises SMasqueReseauInvalide.
    void AdresseDepuisTexte();
    // Buffer written back as MasqueReseau and TypeAdresse; same error.
    void AdresseVersTexte();
    // The certificate named by the store and hash; false when not found.
    bool TrouverCertificat(QByteArray& ACertificatDer) const;
    void RechercherNomCertificat();
};

// HTTPS first; host "+" first, "*" last, names by the locale; then port,
// path and extra information.
class TComparateurReservationsUrl {
public:
    static int Compare(const TypeReservationUrl& AGauche, const TypeReservationUrl& ADroite);
    bool operator()(const TypeReservationUrl& A, const TypeReservationUrl& B) const { return Compare(A, B) < 0; }
};

class TAdminConfigHttp {
public:
    TAdminConfigHttp();
    ~TAdminConfigHttp();

    void CreerReservation(const TypeReservationUrl& AReservation);
    void SupprimerReservation(const TypeReservationUrl& AReservation);
    QList<TypeReservationUrl> ListerReservationsUrl();
    static void TrierListeReservationsUrl(QList<TypeReservationUrl>& AListe);
    void CreerLiaisonCertificat(TypeLiaisonCertificat& ALiaison);
    void SupprimerLiaisonCertificat(TypeLiaisonCertificat& ALiaison);
    QList<TypeLiaisonCertificat> ListerLiaisonsCertificats();
    static QString SddlEnClair(const QString& ASddl);
    static QStringList DroitsEnClair(const QList<TypeReservationUrl>& AReservations);
    bool ChercherReservationParPrefixe(TypeReservationUrl& AReservation);
    bool PrefixeUrlDejaReserve(const QString& APrefixe);
    bool ChercherLiaisonParMasqueReseauEtTypeAdresse(TypeLiaisonCertificat& ALiaison);

private:
    TMagasinConfigHttp FMagasin;
};

} // namespace sorv
