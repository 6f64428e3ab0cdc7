/*
 * Gives the role tests a running main server, client roles connected to it over loopback, and the
 * means to log in and send test orders. NouveauClient builds a client, installs its hooks before
 * connecting, then waits until the link has an identifier; a login sent afterwards through
 * IdentifierClient comes back in the TReponse given to NouveauClient. The fixture owns the clients
 * and deletes them in TearDown, while the server still exists. TrameOrdreEssai stands apart: it
 * builds by hand the bytes of an order, for tests that write to the wire themselves.
 */
#pragma once
// A main server built from the server role that keeps a small users list and
// answers the handshake itself, and a fixture that connects client roles to
// a given port over loopback.
#include "tests/net/orders/BancOrdres.h"
#include "tests/net/orders/OrdresEssai.h"

#include "core/object/Serialisation.h"
#include "net/handshake/IdentificationServeur.h"
#include "net/roles/KorClient.h"
#include "net/roles/KorServeur.h"
#include "net/transport/CommunicationTcpClient.h"
#include "net/wire/OrdresReseau.h"
#include "net/wire/TrameReseau.h"
#include "tests/peers/ServeurPrincipalEssai.h"

namespace sorv::essai {

// Filled by the login hook of NouveauClient, which keeps a reference to it: it must live as long
// as the client can receive an answer. Recue tells a received answer from the initial values.
struct TReponse {
    bool Recue = false;
    int32_t Ident = -1;
    TypeStatutConnection Statut{};
    TypeResultatReponseLogin Resultat{};
};

class Roles : public ::testing::Test {
protected:
    static void SetUpTestSuite() { DeclarerOrdresEssai(); }

    void SetUp() override
    {
        // These are static and shared by all the tests of the process, so each test starts by
        // clearing what the previous one left.
        TOrdreEssai::Traitements = 0;
        TOrdreEssai::PendantTraitement = nullptr;
        TCommandeEssai::Traitements = 0;
    }
    void TearDown() override
    {
        // The interlocutors were created over raw client pointers, so the list lets go of them
        // before the clients are deleted.
        versServeur.clear();
        for (TKorClient* c : clients)
            delete c;
    }

    // Where the clients connect: the main server here, the relay in the
    // relay's tests.
    virtual uint16_t PortDesClients() { return serveur.Role->GetPortTcpNum(); }

    TKorClient* NouveauClient(TReponse& AReponse)
    {
        auto* c = new TKorClient;
        clients << c;
        c->Echange().SetDelaiMaximal(5000);
        IPtr<IInterlocuteur> ici;
        CreerInterlocuteurServeur(16, {IPtr<ICommuniquantReseau>(c)}, 0, ici);
        versServeur << ici;
        // The lambda holds its own reference to the interlocutor, apart from the one in
        // versServeur. An order addressed to any identifier but 16 finds none.
        c->Echange().SetTrouverInterlocuteur([ici](int32_t i) { return i == 16 ? ici : IPtr<IInterlocuteur>(); });
        c->Echange().SetAvantTraitementOrdre([this, c](TOrdreReseau*) { traitePar << c; });
        c->SetSurReponseLogin([&AReponse](int32_t i, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                                          TypeResultatReponseLogin r) {
            AReponse = {true, i, s, r};
        });
        c->Connecter(QStringLiteral("127.0.0.1"), QString::number(PortDesClients()));
        // EXPECT and not ASSERT, since ASSERT needs a function returning void: after a failed wait
        // the test is marked failed but still gets its client.
        EXPECT_TRUE(Attendre([c] { return c->GetIdentConnexionDirecte() != 0; }));
        return c;
    }

    static void Identifier(TKorClient* c, const QString& ALogin, const QString& AMotDePasse)
    {
        IdentifierClient(c, ALogin, AMotDePasse);
    }

public:
    static void IdentifierClient(TKorClient* c, const QString& ALogin, const QString& AMotDePasse)
    {
        TypeLoginChiffre login, loginEtendu;
        TypeMotDePasseChiffre mdp, mdpEtendu;
        login.SetEnClair(ALogin);
        mdp.SetEnClair(AMotDePasse);
        c->DemanderIdentification(0, TypeModeDeLogin::ML_ModeAdministratif, login, mdp, loginEtendu, mdpEtendu);
    }

    // Only adds a way to send: the client's own lookup hook still answers to 16 alone, whatever
    // AIdentifiant is.
    IPtr<IInterlocuteur> InterlocuteurVersServeur(TKorClient* c, int32_t AIdentifiant = 16)
    {
        IPtr<IInterlocuteur> i;
        CreerInterlocuteurServeur(AIdentifiant, {IPtr<ICommuniquantReseau>(c)}, 0, i);
        versServeur << i;
        return i;
    }

    OrdrePossede Ordre(const IPtr<IInterlocuteur>& AInterlocuteur, const char* ATexte)
    {
        OrdrePossede o(New<TOrdreEssai>(false));
        o->SetParametreString(1, QString::fromUtf8(ATexte));
        o->FInterlocuteur = AInterlocuteur;
        return o;
    }

    // Declared first, hence destroyed last, after the lists that refer to clients and
    // interlocutors.
    TServeurPrincipal serveur;
    QList<TKorClient*> clients;
    QList<IPtr<IInterlocuteur>> versServeur;
    // One entry per order about to be processed, in order; a client that processes two orders
    // appears twice.
    QList<TKorClient*> traitePar;
};

// The frame of a test order of ATexte from AClient to AVers, as its
// transport would send it; asking for its answer, as a synchronous send
// does, when AReponse. Empty when AVers is no network interlocutor.
template <class TOrdre = TOrdreEssai>
QByteArray TrameOrdreEssai(const QString& ATexte, TKorClient* AClient, const IPtr<IInterlocuteur>& AVers,
                           bool AReponse)
{
    OrdrePossede o(New<TOrdre>(false));
    o->SetParametreString(1, ATexte);
    o->FInterlocuteur = AVers;
    o->FReponseAttendue = AReponse;
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>());
    f->WriteObjet(static_cast<IComportementLocal*>(o.get()), TFSModeRequete::Format());
    const QByteArray requete = static_cast<TMemoryStream*>(f->GetFlux())->Data();
    auto* interlocuteur = dynamic_cast<TInterlocuteurReseau*>(AVers.get());
    if (!interlocuteur)
        return {};
    TypeEnteteEnvoiOrdreReseau e;
    e.InfosEchange = interlocuteur->GetInfosEchange(0);
    e.NomOrdre = TypeChaineCourte128(o->ClassName());
    e.IdentifiantInterlocuteur = AVers->GetIdentifiant();
    // The size of the serialized order alone, before compression and without this header, which
    // follows the order in the message.
    e.Taille = uint32_t(requete.size());
    TCodecTrame codec;
    // The message is compressed first, then framed in the emission format of the client's own TCP
    // stream, so the client must already be connected for the format to match.
    return codec.PreparerTrameEmission(
        codec.CompresserMessage(TCodecTrame::ConstruireMessage(
            0, CM_ENVOYER_OrdreReseau, e.InfosEchange,
            {requete, QByteArray(reinterpret_cast<const char*>(&e), sizeof e)})),
        AClient->GetCommunicationTcpClient()->GetInfosFlux().Format[FluxEmission]);
}

} // namespace sorv::essai
