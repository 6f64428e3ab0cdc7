// Feeds received bytes to a transport's receive loop, as a TCP connection
// would, with every order of the catalogue registered: dispatch by the order
// table, the size checks, the host-record conversions and the carried-order
// and answer headers. The messages come from the input and are compressed
// here, so the fuzzer works on what is inside the frames.
#include "fuzz/FuzzCommun.h"
#include "net/transport/CommunicationIp.h"

#include <QtEndian>

#include <cstring>

using namespace sorv;

namespace {

// Turns one input into a received byte stream and pushes it through the receive loop twice: cut
// into two reads on one connection, then whole on a fresh one. The transport overrides the sending
// side so that frames are only counted, and its handlers run the record conversions and the
// answering paths on whatever parameters arrive. Host records and the orders registered here end
// in Suite, where the first parameter byte decides whether the loop goes on, stops, meets an
// exception or finds the transport deactivated. The transport is kept from run to run, so each run
// activates it first and deactivates it last.
class TTransportFuzz : public TCommunicationIp {
public:
    TTransportFuzz()
    {
        FNomApplication = QStringLiteral("Sorv");
        // Format complaints are counted and nothing more: a malformed frame is an expected outcome
        // and must not end the run.
        SetSurMauvaisFormatEchangeDonnees([this](const QString&, const QString&, const QString&) { ++Rapports; });
        // Orders already in the table keep the handler they have, which is how the overridden
        // Traiter... methods stay reachable; the rest of the catalogue goes to Traiter.
        for (const TypeDefinitionOrdre& d : CatalogueOrdresReseau()) {
            TypeOrdreReseau o;
            if (!TableOrdreReseau()->Trouver(d.OrdreID, o))
                DefinirOrdreReseau(d.OrdreID, TypeTraitementOrdre::Methode<&TTransportFuzz::Traiter>(this));
        }
    }

    int Rapports = 0;

protected:
    QString PortDuServeur() override { return QStringLiteral("0"); }
    // Answers are built in full by the calling code and stop here, so no socket is needed.
    void EmettreTrame(const QByteArray& aTrame, const TypeInfosEchange&) override { Emis += aTrame.size(); }

    bool TraiterEnvoyerHost(const sockaddr_in&, const TypeInfosEchange& aInfos, uint32_t, const uint8_t* p,
                            uint32_t n) override
    {
        // The same bytes are tried as a client record, then as a server record, whatever their
        // size. The discarded casts force each short string and version to be decoded, since their
        // lengths come from the input.
        TypeEnvoiHostClient client;
        if (ConvertirHostClient(p, n, TypeProduitKorvane::RVK_NONASSIGNE, client)) {
            (void)QString(client.Host);
            (void)TypeVersion(client.Version.Get());
            (void)EstApplicationCompatible(QString(client.Version.Get().NomApplication));
        }
        const TypeEnvoiHostServeur serveur = ConvertirHostServeur(p, n);
        (void)QString(serveur.NomFichier);
        (void)QString(serveur.Host);
        (void)QString(serveur.IdentifiantBase);
        (void)TypeVersion(serveur.VersionBase.Get());
        // Round trip through the old format: the record is shortened, read back and sent as an
        // answer. The temporary array lives until the end of this statement, so the pointer from
        // constData stays valid during the conversion.
        EnvoyerHostServeur(aInfos, ConvertirHostServeur(HostServeurAncienFormat(serveur).constData(),
                                                        TailleHostServeurAncien));
        return Suite(p, n);
    }
    bool TraiterDemanderHost(const sockaddr_in&, const TypeInfosEchange& aInfos, uint32_t, const uint8_t*,
                             uint32_t) override
    {
        EnvoyerHostClient(aInfos);
        return true;
    }
    bool TraiterDeconnexion(const sockaddr_in&, const TypeInfosEchange&, uint32_t, const uint8_t* p,
                            uint32_t n) override
    {
        TypeParametresDeconnexion d;
        // Copied only on an exact size match; memcpy is used because p carries no alignment
        // guarantee.
        if (n == sizeof d)
            std::memcpy(static_cast<void*>(&d), p, sizeof d);
        return false;
    }

private:
    bool Traiter(const sockaddr_in&, const TypeInfosEchange& aInfos, uint32_t aOrdreId, const uint8_t* p,
                 uint32_t n)
    {
        switch (aOrdreId) {
        case CM_ENVOYER_OrdreReseau: {
            TypeEnteteEnvoiOrdreReseau e;
            const uint8_t* ordre = nullptr;
            // The pointer and e.Taille are used only once the reader has accepted the header
            // against n. The order's bytes are then copied into an array of their own.
            if (LireEnvoiOrdreReseau(p, n, e, ordre)) {
                QByteArray parametre(reinterpret_cast<const char*>(ordre), qsizetype(e.Taille));
                EnvoyerOrdreReseau(aInfos, QString(e.NomOrdre.Get()), parametre, e.AutorisationsSpeciales,
                                   e.IdentifiantInterlocuteur);
            }
            break;
        }
        case CM_REPONDRE_OrdreReseau: {
            TypeEnteteReponseOrdreReseau e;
            const uint8_t* reponse = nullptr;
            if (LireReponseOrdreReseau(p, n, e, reponse))
                RepondreOrdreReseau(aInfos, QString(e.NomOrdre.Get()), reponse, e.Taille);
            break;
        }
        case CM_ENVOYER_TRAITEMENT_LONG:
        case CM_TRAITEMENT_LONG_MODIFIE:
            // The first byte is the flag; the rest a wide short string.
            if (n == sizeof(TypeEtatTraitementLong)) {
                // The equality on the whole record's size is what bounds this copy, which starts
                // one byte into the parameters.
                TypeChaineCourte200 infos;
                std::memcpy(static_cast<void*>(&infos), p + 1, sizeof infos);
                (void)QString(infos);
            }
            break;
        default:
            break;
        }
        return Suite(p, n);
    }

    // What the first parameter byte asks of the loop.
    bool Suite(const uint8_t* p, uint32_t n)
    {
        if (n == 0)
            return true;
        switch (p[0]) {
        case fuzz::OctetLeve:
            // LLVMFuzzerTestOneInput has no catch, so an exception that the receive loop let
            // through would end the process and be reported as a finding.
            throw Exception(QStringLiteral("refus du gestionnaire"));
        case fuzz::OctetArrete:
            return false;
        case fuzz::OctetDesactive:
            // Deactivates while the receive loop is still on the stack, then returns true, so
            // noticing the change is left to the loop.
            Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
            return true;
        default:
            return true;
        }
    }

    int64_t Emis = 0;
};

sockaddr_in Adresse()
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = qToBigEndian<uint32_t>(0x0A000105);
    return a;
}

// One connection's reception buffer, as the transports keep it: each read
// is appended and handled before the next arrives.
class TConnexion {
public:
    TConnexion() : FBuffer(new TBufferDynamique) {}
    // The buffer is reference counted: it is released, not deleted. Copying is forbidden because
    // two copies would release the same reference twice.
    ~TConnexion() { FBuffer->ReleaseRef(); }
    TConnexion(const TConnexion&) = delete;
    TConnexion& operator=(const TConnexion&) = delete;

    void Recevoir(TTransportFuzz& ATransport, const QByteArray& AOctets, const TypeInfosFluxDonnees& AFlux)
    {
        // Bytes the loop leaves in the buffer stay there for the next call, so a frame cut between
        // two reads is completed by the second.
        FBuffer->Put(AOctets);
        ATransport.TraiterDonneesRecues(*FBuffer, Adresse(), QStringLiteral("poste"), AFlux);
    }

private:
    TBufferDynamique* FBuffer;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TCodecTrame codec;
    static const TypeInfosFluxDonnees flux = [] {
        TypeInfosFluxDonnees f;
        InitialiserInfosFlux(f);
        return f;
    }();
    if (size == 0)
        return 0;
    const uint8_t drapeaux = data[0];
    QByteArray octets;
    size_t i = 1;
    // A chunk needs both header bytes; a single byte left at the end is ignored.
    while (i + 2 <= size) {
        const uint16_t entete = qFromLittleEndian<uint16_t>(data + i);
        i += 2;
        // A length beyond the input is cut to what is left: 100 announced with 40 bytes remaining
        // gives 40. Zero is allowed and gives an empty message.
        const size_t n = std::min<size_t>(entete & ~fuzz::MorceauBrut, size - i);
        const QByteArray morceau(reinterpret_cast<const char*>(data + i), qsizetype(n));
        i += n;
        if (entete & fuzz::MorceauBrut)
            octets += morceau;
        else
            octets += codec.CompresserMessage(morceau);
    }

    // Built once: its order table is what costs.
    static TTransportFuzz& transport = *new TTransportFuzz;
    transport.Activer(true);
    // The low four bits place the cut in sixteenths: with 100 bytes, 8 gives 50 and 5 gives 31.
    // Zero makes the first read empty, and the second read is never empty unless the stream is.
    const qsizetype coupe = octets.size() * (drapeaux & 0x0F) / 16;
    {
        TConnexion c;
        c.Recevoir(transport, octets.left(coupe), flux);
        c.Recevoir(transport, octets.mid(coupe), flux);
    }
    // The whole again in one read, on a fresh connection.
    if (transport.Actif()) {
        // Skipped when the first pass left the transport inactive, for instance after
        // OctetDesactive.
        TConnexion c;
        c.Recevoir(transport, octets, flux);
    }
    transport.Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    return 0;
}
