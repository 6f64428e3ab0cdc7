// Reads the network's own types from arbitrary bytes, the reader chosen by
// the first byte: end points (by their reader and as travelling objects),
// the host records and headers field by field, an address as
// text, a line of the kernel's socket tables. Every failure must be a clean
// exception; what is read and written again must read back the same.
#include "core/object/BinaryFormatter.h"
#include "core/params/Parametre.h"
#include "fuzz/FuzzCommun.h"
#include "net/wire/IPAddress.h"
#include "net/wire/OrdresReseau.h"
#include "net/wire/UtilitairesReseau.h"

#include <cstdlib>

using namespace sorv;
using L = fuzz::LecteurReseau;

namespace {

void Verifier(bool ACondition)
{
    if (!ACondition)
        std::abort();
}

QByteArray Ecrire(TIPEndPoint& APoint)
{
    TMemoryStream flux;
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux, false));
    APoint.Serialiser(f.get(), TFSComplet::Format());
    return flux.Data();
}

template <class T>
void LireEnregistrement(IFormatter* f)
{
    T valeur{};
    fuzz::SerialiserEnregistrement(TypeModeSerialisation::mDeserialise, valeur, f);
    (void)fuzz::Champs<T>().StrContenu(&valeur, true);
}

void Lire(L ALecteur, const QByteArray& AOctets, IFormatter* f)
{
    switch (ALecteur) {
    case L::PointTerminal: {
        IPtr<TIPEndPoint> p(New<TIPEndPoint>());
        p->Deserialiser(f, TFSComplet::Format());
        (void)p->ToString();
        (void)p->AdresseSocket();
        // Written again, it reads back as the same end point.
        const QByteArray octets = Ecrire(*p);
        TMemoryStream relu(octets);
        Possede<TBinaryFormatter> r(New<TBinaryFormatter>(&relu, false));
        IPtr<TIPEndPoint> q(New<TIPEndPoint>());
        q->Deserialiser(r.get(), TFSComplet::Format());
        Verifier(q->Adresse() == p->Adresse() && q->Port() == p->Port());
        break;
    }
    case L::ObjetPointTerminal: {
        IPtr<IInterface> o;
        f->ReadObjet(TFSComplet::Format(), o);
        break;
    }
    case L::HostClient:
        LireEnregistrement<TypeEnvoiHostClient>(f);
        break;
    case L::HostServeur:
        LireEnregistrement<TypeEnvoiHostServeur>(f);
        break;
    case L::EnTetes:
        LireEnregistrement<TypeInfosEchange>(f);
        LireEnregistrement<TypeFormatFluxDonnees>(f);
        LireEnregistrement<TypeParametresDeconnexion>(f);
        break;
    case L::TexteAdresse: {
        const QString texte = QString::fromUtf8(AOctets);
        QString formatee;
        const std::optional<TIPAddress> a = TIPAddress::Parse(texte);
        Verifier(a.has_value() == !TIPAddress::TryParse(texte, formatee));
        if (a) {
            // The dotted form of an address parses to the same address.
            const std::optional<TIPAddress> b = TIPAddress::Parse(a->ToString());
            Verifier(b && *b == *a);
        }
        break;
    }
    case L::LigneSockets: {
        uint16_t port = 0;
        uint64_t inode = 0;
        (void)LireLigneTableSockets(AOctets, port, inode);
        break;
    }
    case L::Nombre:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static bool pret = [] {
        RegisterCoreTypes();
        RegisterNetTypes();
        return true;
    }();
    (void)pret;
    if (size == 0)
        return 0;
    const auto lecteur = L(data[0] % uint8_t(L::Nombre));
    const QByteArray octets(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    for (uint8_t mode : {uint8_t(0), uint8_t(1)}) {
        TMemoryStream flux(octets);
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux, false, mode));
        try {
            Lire(lecteur, octets, f.get());
        } catch (const Exception&) {
        }
    }
    return 0;
}
