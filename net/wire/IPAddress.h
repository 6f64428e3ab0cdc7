#pragma once
// IPv4 addresses and end points (an address and a port) with their text
// forms, byte-order helpers and the 16-byte socket address.

#include "core/object/Resultat.h"
#include "core/object/Serialisation.h"

#include <QString>

#include <netinet/in.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>

namespace sorv {

using TypeAddressIPV4InBytes = std::array<uint8_t, 4>;

constexpr uint16_t FamilleIPv4 = 2;

class TIPAddress {
public:
    // The four octets in network order: the first one in the lowest byte.
    explicit TIPAddress(uint32_t AAdresse = 0) : FAddress(AAdresse) {}
    explicit TIPAddress(const TypeAddressIPV4InBytes& AAdresse);

    static TIPAddress Any() { return TIPAddress(0); }
    static TIPAddress Loopback() { return TIPAddress(TypeAddressIPV4InBytes{127, 0, 0, 1}); }
    static TIPAddress Broadcast() { return TIPAddress(0xFFFFFFFFu); }

    // Every space removed first; none when the text is not an address.
    static std::optional<TIPAddress> Parse(const QString& AChaine);
    // The four octets in reading order; all 0 and False when not an address.
    static bool Parse(const QString& AChaine, uint8_t& AIp_1, uint8_t& AIp_2, uint8_t& AIp_3, uint8_t& AIp_4);
    // Null when the text is an address, else an error "la chaîne %s n'est
    // pas une adresse valide".
    static IPtr<IResultat> TryParse(const QString& AChaine);
    static IPtr<IResultat> TryParse(const QString& AChaine, QString& AIPFormattee);

    bool IsLoopback() const { return (FAddress & 0xFF) == 127; }
    // Both exist and hold the same value.
    static bool Equal(const TIPAddress* AAdresse1, const TIPAddress* AAdresse2);
    TypeAddressIPV4InBytes GetAddressBytes() const;
    static QString EnChaine(const TIPAddress& AAdresse) { return AAdresse.ToString(); }
    QString ToString() const;

    uint32_t Address() const { return FAddress; }
    uint16_t AddressFamily() const { return FAddressFamily; }
    bool operator==(const TIPAddress& o) const { return FAddress == o.FAddress; }

    static int16_t HostToNetworkOrder(int16_t v);
    static int32_t HostToNetworkOrder(int32_t v);
    static int64_t HostToNetworkOrder(int64_t v);
    static int16_t NetworkToHostOrder(int16_t v) { return HostToNetworkOrder(v); }
    static int32_t NetworkToHostOrder(int32_t v) { return HostToNetworkOrder(v); }
    static int64_t NetworkToHostOrder(int64_t v) { return HostToNetworkOrder(v); }

private:
    uint32_t FAddress = 0;
    uint16_t FAddressFamily = FamilleIPv4;
};

class TIPEndPoint : public TObjetSerialisable {
    SORV_CLASSE(TIPEndPoint, TObjetSerialisable)
public:
    explicit TIPEndPoint(bool AAutoLiberation = true) : TObjetSerialisable(AAutoLiberation) {}
    TIPEndPoint(const TIPAddress& AAdresse, uint16_t APort, bool AAutoLiberation = true)
        : TObjetSerialisable(AAutoLiberation), FAdresse(AAdresse), FPort(APort) {}
    TIPEndPoint(uint32_t AAdresse, uint16_t APort, bool AAutoLiberation = true)
        : TObjetSerialisable(AAutoLiberation), FAdresse(AAdresse), FPort(APort) {}

    const TIPAddress& Adresse() const { return FAdresse; }
    void SetAdresse(const TIPAddress& A) { FAdresse = A; }
    // Host order.
    uint16_t Port() const { return FPort; }
    void SetPort(uint16_t P) { FPort = P; }
    uint16_t AddressFamily() const { return FAdresse.AddressFamily(); }
    // The 16-byte IPv4 socket address.
    sockaddr_in AdresseSocket() const;
    QString ToString() const;

    // The 32-bit address, then the port as 16 bits in network order.
    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;

private:
    TIPAddress FAdresse;
    uint16_t FPort = 0;
};

// Declares the network's travelling classes; call once at start, after
// RegisterCoreTypes.
void RegisterNetTypes();

} // namespace sorv
