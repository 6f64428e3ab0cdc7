#pragma once
// The network's exceptions; each builds its French message when created.

#include "core/object/SysUtils.h"
#include "core/types/TypeInfo.h"

#include <array>
#include <cstdint>

namespace sorv {

enum class TypeDefinitionProtocole : uint8_t { UDP, TCP };
SORV_TYPEINFO_ENUM(TypeDefinitionProtocole, "UDP", "TCP")

class EExceptionReseau : public Exception {
    SORV_EXCEPTION(EExceptionReseau, Exception)
    using Exception::Exception;
    EExceptionReseau() = default;

protected:
    virtual QString GetTexte() const { return Message(); }
};

class EConversionPortImpossible : public EExceptionReseau {
    SORV_EXCEPTION(EConversionPortImpossible, EExceptionReseau)
    EConversionPortImpossible() = default;
    explicit EConversionPortImpossible(const QString& APort);
    QString FPort;

protected:
    QString GetTexte() const override;
};

class EActivationImpossible : public EExceptionReseau {
    SORV_EXCEPTION(EActivationImpossible, EExceptionReseau)
    EActivationImpossible() = default;
    // Names the program holding the port when one is found. ACodeErreur:
    // the system's reason (errno), 0 when unknown; not part of the message.
    EActivationImpossible(TypeDefinitionProtocole AProtocole, int32_t APortNum, int32_t ACodeErreur = 0);
    TypeDefinitionProtocole FProtocole = TypeDefinitionProtocole::UDP;
    int32_t FPortNum = 0;
    int32_t FCodeErreur = 0;

protected:
    QString GetTexte() const override;
};

// A socket error code as an operator looks it up: "111 : Connection refused"
// (errno and strerror; a negative code is the resolver's, gai_strerror);
// "0" alone for none.
QString DescriptionCodeErreur(int32_t ACode);

class EErreurReseau : public EExceptionReseau {
    SORV_EXCEPTION(EErreurReseau, EExceptionReseau)
    EErreurReseau() = default;
    // AAdrDistant: the socket's description.
    EErreurReseau(int32_t ACodeErreur, const QString& AAdrDistant);
    int32_t FCodeErreur = 0;
    QString FAdrDistant;

protected:
    QString GetTexte() const override;
};

// Connections in use by kind: servers, HTTP servers, web services, relays,
// modification, consultation, restricted modification, administration,
// guest, supervisor.
using TypeNombresConnexionsParGenre = std::array<int32_t, 10>;

// Vetoes a stop while clients are connected; no message of its own.
class EErreurArretMiseEnServiceClientsConnectes : public EExceptionReseau {
    SORV_EXCEPTION(EErreurArretMiseEnServiceClientsConnectes, EExceptionReseau)
    EErreurArretMiseEnServiceClientsConnectes() = default;
    explicit EErreurArretMiseEnServiceClientsConnectes(const TypeNombresConnexionsParGenre& ANombres)
        : FNombres(ANombres) {}
    TypeNombresConnexionsParGenre FNombres{};
};

// Vetoes a stop while a client holds the base in exclusive mode.
SORV_DECLARER_EXCEPTION_SIMPLE(EErreurArretMiseEnServiceClientEnModeExclusif, EExceptionReseau)

} // namespace sorv
