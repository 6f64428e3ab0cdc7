/*
 * Converts IPv4 addresses between text, octets and the 32-bit value, and end points to socket
 * addresses and serialised form. The text readers all go through the one-argument Parse, so they
 * accept the same spellings. The address keeps its first octet in the lowest byte, while a port
 * stays in host order and is swapped only when it leaves or enters the object.
 */
#include "net/wire/IPAddress.h"

#include "core/object/MetaInfo.h"

#include <QtEndian>

#include <arpa/inet.h>

#include <cstring>

namespace sorv {

TIPAddress::TIPAddress(const TypeAddressIPV4InBytes& A)
    : FAddress(uint32_t(A[0]) | (uint32_t(A[1]) << 8) | (uint32_t(A[2]) << 16) | (uint32_t(A[3]) << 24))
{
}

std::optional<TIPAddress> TIPAddress::Parse(const QString& AChaine)
{
    QString s = AChaine;
    s.remove(u' ');
    // Must come before the conversion, because this address has the very value INADDR_NONE that is
    // refused below.
    if (s == QStringLiteral("255.255.255.255"))
        return Broadcast();
    // The dotted conversion answers all ones for a text it refuses.
    const QByteArray l = s.toLatin1();
    // An embedded null would end the C string early, and whatever follows it would go unnoticed.
    if (l.contains('\0') || s.size() != l.size())
        return std::nullopt;
    const in_addr_t a = ::inet_addr(l.constData());
    if (a == INADDR_NONE)
        return std::nullopt;
    uint8_t o[4];
    std::memcpy(o, &a, 4);
    return TIPAddress(TypeAddressIPV4InBytes{o[0], o[1], o[2], o[3]});
}

bool TIPAddress::Parse(const QString& AChaine, uint8_t& AIp_1, uint8_t& AIp_2, uint8_t& AIp_3, uint8_t& AIp_4)
{
    AIp_1 = AIp_2 = AIp_3 = AIp_4 = 0;
    const auto a = Parse(AChaine);
    if (!a)
        return false;
    const auto o = a->GetAddressBytes();
    AIp_1 = o[0];
    AIp_2 = o[1];
    AIp_3 = o[2];
    AIp_4 = o[3];
    return true;
}

IPtr<IResultat> TIPAddress::TryParse(const QString& AChaine)
{
    QString ignore;
    return TryParse(AChaine, ignore);
}

IPtr<IResultat> TIPAddress::TryParse(const QString& AChaine, QString& AIPFormattee)
{
    const auto a = Parse(AChaine);
    if (!a)
        return NouvelleErreur(Format(QStringLiteral("la chaîne %s n'est pas une adresse valide"), {AChaine}));
    // Written on success only; a refused text leaves the caller's string as it was.
    AIPFormattee = a->ToString();
    return IPtr<IResultat>();
}

bool TIPAddress::Equal(const TIPAddress* A1, const TIPAddress* A2)
{
    return A1 && A2 && A1->FAddress == A2->FAddress;
}

TypeAddressIPV4InBytes TIPAddress::GetAddressBytes() const
{
    return {uint8_t(FAddress), uint8_t(FAddress >> 8), uint8_t(FAddress >> 16), uint8_t(FAddress >> 24)};
}

QString TIPAddress::ToString() const
{
    const auto o = GetAddressBytes();
    return QStringLiteral("%1.%2.%3.%4").arg(o[0]).arg(o[1]).arg(o[2]).arg(o[3]);
}

int16_t TIPAddress::HostToNetworkOrder(int16_t v)
{
    return qToBigEndian(v);
}

int32_t TIPAddress::HostToNetworkOrder(int32_t v)
{
    return qToBigEndian(v);
}

int64_t TIPAddress::HostToNetworkOrder(int64_t v)
{
    return qToBigEndian(v);
}

SORV_DEFINIR_CLASSE_SERIALISABLE(TIPEndPoint, TObjetSerialisable)

sockaddr_in TIPEndPoint::AdresseSocket() const
{
    sockaddr_in s;
    std::memset(&s, 0, sizeof s);
    s.sin_family = FAdresse.AddressFamily();
    s.sin_port = qToBigEndian(FPort);
    const uint32_t a = FAdresse.Address();
    std::memcpy(&s.sin_addr, &a, 4);
    return s;
}

QString TIPEndPoint::ToString() const
{
    return FAdresse.ToString() + u':' + QString::number(FPort);
}

void TIPEndPoint::Serialiser(IFormatter* f, TClasseFormat)
{
    f->WriteCardinal(FAdresse.Address());
    // The family is fixed at FamilleIPv4, so the port is written each time, as Deserialiser
    // expects.
    if (FAdresse.AddressFamily() == FamilleIPv4)
        f->WriteWord(qToBigEndian(FPort));
}

void TIPEndPoint::Deserialiser(IFormatter* f, TClasseFormat)
{
    uint32_t a = 0;
    uint16_t p = 0;
    if (f->ReadCardinal(a) < 0)
        return;
    // From here a failed port read leaves the new address with the former port.
    FAdresse = TIPAddress(a);
    if (f->ReadWord(p) < 0)
        return;
    FPort = qFromBigEndian(p);
}

void RegisterNetTypes()
{
    DeclarerMetaInfoClasse(TIPEndPoint::Classe());
}

} // namespace sorv
