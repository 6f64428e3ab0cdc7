#pragma once
// The machine's HTTP server configuration: URL prefix reservations, SSL
// certificate bindings and the default proxy, kept in one file that only an
// administrator may write. Every operation answers a system error code:
// 0 done, 2 not found, 5 the file cannot be read or written, 13 the file is
// damaged, 87 a bad argument, 183 already exists, 259 no more entries.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace sorv {

constexpr uint32_t ERROR_SUCCESS_CONFIG = 0;
constexpr uint32_t ERROR_FILE_NOT_FOUND_CONFIG = 2;
constexpr uint32_t ERROR_ACCESS_DENIED_CONFIG = 5;
constexpr uint32_t ERROR_INVALID_DATA_CONFIG = 13;
constexpr uint32_t ERROR_INVALID_PARAMETER_CONFIG = 87;
constexpr uint32_t ERROR_ALREADY_EXISTS_CONFIG = 183;
constexpr uint32_t ERROR_NO_MORE_ITEMS_CONFIG = 259;

// The French text of a system error code ("Erreur 0x%.8x" when unknown).
QString TexteErreurSysteme(uint32_t ACode);

struct TypeEntreeReservation {
    QString Prefixe;
    QString Sddl;
};

struct TypeEntreeLiaison {
    // "0.0.0.0:443", "[::]:443": the normalised address of the binding.
    QString Adresse;
    QByteArray Hash;
    QByteArray AppId; // 16 bytes
    QString Magasin;  // empty: "MY"
};

struct TypeConfigProxy {
    uint32_t TypeAcces = 1; // 1 no proxy, 3 named proxy
    QString Proxy;
    QString Contournement;
};

// A prefix the store accepts: http or https, a host ("+", "*", a name or an
// address), an optional port, a path; no user, query or fragment.
bool PrefixeUrlValide(const QString& APrefixe);
// The form two prefixes are compared in: lower-case scheme and host, the
// default port written, a final "/".
QString NormaliserPrefixe(const QString& APrefixe);

class TMagasinConfigHttp {
public:
    // The store's file: $SORV_HTTP_CONFIG, else /etc/sorv/httpconfig.json.
    static QString CheminFichier();

    uint32_t DefinirReservation(const QString& APrefixe, const QString& ASddl);
    uint32_t SupprimerReservation(const QString& APrefixe, const QString& ASddl);
    uint32_t LireReservation(int32_t AIndex, TypeEntreeReservation& AEntree);
    uint32_t ChercherReservation(const QString& APrefixe, TypeEntreeReservation& AEntree);

    uint32_t DefinirLiaison(const TypeEntreeLiaison& ALiaison);
    uint32_t SupprimerLiaison(const QString& AAdresse);
    uint32_t LireLiaison(int32_t AIndex, TypeEntreeLiaison& AEntree);
    uint32_t ChercherLiaison(const QString& AAdresse, TypeEntreeLiaison& AEntree);

    uint32_t LireProxy(TypeConfigProxy& AProxy);
    uint32_t DefinirProxy(const TypeConfigProxy& AProxy);

private:
    struct TContenu {
        QList<TypeEntreeReservation> Reservations;
        QList<TypeEntreeLiaison> Liaisons;
        TypeConfigProxy Proxy;
    };
    uint32_t Lire(TContenu& AContenu);
    uint32_t Ecrire(const TContenu& AContenu);

    // The operations both lists share, on the list AListe of the file;
    // ACorrespond tells the entry a call is about.
    template <class T, class C>
    uint32_t AjouterEntree(QList<T> TContenu::*AListe, const T& AEntree, C AEnConflit);
    template <class T, class C>
    uint32_t SupprimerEntree(QList<T> TContenu::*AListe, C ACorrespond);
    template <class T>
    uint32_t LireEntree(QList<T> TContenu::*AListe, int32_t AIndex, T& AEntree);
    template <class T, class C>
    uint32_t ChercherEntree(QList<T> TContenu::*AListe, C ACorrespond, T& AEntree);
};

} // namespace sorv
