// The roles' multicast events, requests begun and ended, the exclusive mode,
// and a client that connects to the first server its discovery finds.
#include "tests/net/roles/BancRoles.h"

#include "core/services/ConsultationEtatModeExclusifIntf.h"
#include "net/roles/EvenementsRoles.h"

namespace sorv::essai {
namespace {

// Writes down every event of a role it follows, one line each.
class TJournalEvenements {
public:
    // Subscribes to everything at once, so a journal records from its construction onwards. Build
    // it before the action under test to catch the first events, or after it to leave them out.
    explicit TJournalEvenements(TKorClientServeur& ARole) : FRole(ARole)
    {
        Suivre<TEvenementChangementActivation>(&TJournalEvenements::Activation);
        Suivre<TEvenementChangementActivationTcp>(&TJournalEvenements::ActivationTcp);
        Suivre<TEvenementConnexionServeur>(&TJournalEvenements::Connexion);
        // Connection and disconnection share one method; the first value of the line tells them
        // apart, as in "connexion 1 ..." and "connexion 0 ...".
        Suivre<TEvenementDeconnexionServeur>(&TJournalEvenements::Connexion);
        Suivre<TEvenementIdentConnexionAttribue>(&TJournalEvenements::IdentAttribue);
        Suivre<TEvenementCommunicationTcpPrete>(&TJournalEvenements::Prete);
        Suivre<TEvenementChangementStatut>(&TJournalEvenements::Statut);
        Suivre<TEvenementQueryDesactivation>(&TJournalEvenements::Question);
        Suivre<TEvenementRefusActivation>(&TJournalEvenements::Refus);
        Suivre<TEvenementChangementBaseUtilisateurs>(&TJournalEvenements::Base);
        Suivre<TEvenementChangementClientsConnectes>(&TJournalEvenements::Clients);
        Suivre<TEvenementAvantExecutionRequete>(&TJournalEvenements::AvantRequete);
        Suivre<TEvenementApresExecutionRequete>(&TJournalEvenements::ApresRequete);
    }
    // The role may outlive the journal.
    ~TJournalEvenements()
    {
        // Runs while the role is still alive, which each removal needs; otherwise the role would
        // keep handlers pointing to a destroyed journal.
        for (const auto& retirer : FRetraits)
            retirer();
    }

    void Activation(TypeEvenementChangementActivation g, bool a)
    {
        // The boolean is written as 1 or 0, so the step before an activation reads "activation pre
        // 1" and the step after a deactivation "activation post 0".
        Lignes << QStringLiteral("activation %1 %2").arg(g == TypeEvenementChangementActivation::ECA_Pre ? "pre" : "post").arg(a);
    }
    void ActivationTcp(bool a) { Lignes << QStringLiteral("tcp %1").arg(a); }
    void Connexion(bool c, int32_t i, int32_t s) { Lignes << QStringLiteral("connexion %1 %2 %3").arg(c).arg(i).arg(s); }
    void IdentAttribue(int32_t l, int32_t d) { Lignes << QStringLiteral("ident %1 %2").arg(l).arg(d); }
    void Prete(int32_t l, int32_t d) { Lignes << QStringLiteral("prete %1 %2").arg(l).arg(d); }
    void Statut(TypeStatutConnection s) { Lignes << QStringLiteral("statut %1").arg(int(s)); }
    void Question(const TContexteDesactivation&, bool& AAutoriser)
    {
        Lignes << QStringLiteral("question");
        // The answer goes back to the role through the reference; the line is noted first, so a
        // refused deactivation leaves its trace too.
        AAutoriser = Autoriser;
    }
    void Refus() { Lignes << QStringLiteral("refus"); }
    void Base(TypeGenreTableBU t, TypeGenreModifBU g, uint32_t i)
    {
        Lignes << QStringLiteral("base %1 %2 %3").arg(int(t)).arg(int(g)).arg(i);
    }
    void Clients(TypeGenreChangementClientsConnectes c, int32_t i)
    {
        Lignes << QStringLiteral("clients %1 %2").arg(int(c)).arg(i);
    }
    void AvantRequete(int32_t i) { Lignes << QStringLiteral("debut %1").arg(i); }
    void ApresRequete(int32_t i) { Lignes << QStringLiteral("fin %1").arg(i); }

    // Keeps the lines that start with the prefix, in their order of arrival. Comparing the outcome
    // with a one-line list therefore also proves that the event came once.
    QStringList Filtrer(const QString& APrefixe) const
    {
        QStringList r;
        for (const QString& l : Lignes)
            if (l.startsWith(APrefixe))
                r << l;
        return r;
    }

    QStringList Lignes;
    // Answer given to the deactivation question; a test sets it to false to act as a listener that
    // refuses.
    bool Autoriser = true;

private:
    // T is the event's handler type and M the journal method it calls. The removal is stored at
    // the same time as the subscription, so a new event needs just one more line in the
    // constructor.
    template <class T, class M>
    void Suivre(M AMethode)
    {
        // The same handler value serves to add and to remove. It holds the journal's address, so a
        // journal must stay where it was built and not be copied.
        const T gestionnaire(this, AMethode);
        FRole.Evenement<T>()->Ajouter(gestionnaire);
        FRetraits << [this, gestionnaire] { FRole.Evenement<T>()->Supprimer(gestionnaire); };
    }

    // A plain reference, used again by the destructor: the journal has to be destroyed before its
    // role. Declaring it after a local role is enough to ensure that.
    TKorClientServeur& FRole;
    QList<std::function<void()>> FRetraits;
};

// A record store whose exclusive mode is held or not.
class TModeExclusifEssai : public TObjetInterfacable, public virtual IConsultationEtatModeExclusif {
    // Answers the exclusive mode question from one switch and ignores which connection asks, so
    // while it is held every request is concerned.
    SORV_CLASSE(TModeExclusifEssai, TObjetInterfacable)
    SORV_INTERFACES(IConsultationEtatModeExclusif)

public:
    TModeExclusifEssai() : TObjetInterfacable(true) {}
    bool ModeExclusifActif() override { return Tenu; }
    bool ConnexionEnModeExclusif(uint32_t) override { return Tenu; }
    bool ModeExclusifVerrouille(uint32_t) override { return false; }
    bool Tenu = true;
};
SORV_DEFINIR_CLASSE(TModeExclusifEssai, TObjetInterfacable, nullptr, nullptr)

TEST_F(Roles, TheRolesPublishTheirEventsInOrder)
{
    // Both journals are in place before the client connects, so the activation and the connection
    // itself are recorded.
    TJournalEvenements serveurEvts(*serveur.Role);
    auto* c = new TKorClient;
    clients << c;
    TJournalEvenements clientEvts(*c);
    TReponse reponse;
    c->SetSurReponseLogin([&](int32_t i, uint8_t, uint32_t, uint32_t, TypeStatutConnection s,
                              TypeResultatReponseLogin r) { reponse = {true, i, s, r}; });
    c->Connecter(QStringLiteral("127.0.0.1"), QString::number(serveur.Role->GetPortTcpNum()));
    ASSERT_TRUE(Attendre([c] { return c->GetIdentConnexionDirecte() != 0; }));
    const int32_t ident = c->GetIdentConnexionDirecte();
    Identifier(c, QStringLiteral("DUPONT"), QStringLiteral("prof"));
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));

    // The transport's own event falls between the two steps of the role's activation, and nothing
    // else may come before these three.
    EXPECT_EQ(clientEvts.Lignes.mid(0, 3), (QStringList{QStringLiteral("activation pre 1"), QStringLiteral("tcp 1"),
                                                         QStringLiteral("activation post 1")}));
    // The ident comes before the communication is ready; the status last.
    const QString i = QString::number(ident);
    EXPECT_EQ(clientEvts.Filtrer(QStringLiteral("ident")), QStringList{QStringLiteral("ident 0 ") + i});
    EXPECT_EQ(clientEvts.Filtrer(QStringLiteral("prete")), QStringList{QStringLiteral("prete 0 ") + i});
    // An absent line has index -1 and would satisfy this comparison by itself; the two equality
    // checks above rule that out.
    EXPECT_LT(clientEvts.Lignes.indexOf(QStringLiteral("ident 0 ") + i),
              clientEvts.Lignes.indexOf(QStringLiteral("prete 0 ") + i));
    EXPECT_EQ(clientEvts.Lignes.last(), QStringLiteral("statut 0"));
    EXPECT_TRUE(serveurEvts.Lignes.contains(QStringLiteral("connexion 1 %1 0").arg(ident)));
    EXPECT_TRUE(serveurEvts.Lignes.contains(
        QStringLiteral("clients %1 %2").arg(int(TypeGenreChangementClientsConnectes::GCCC_Creation)).arg(ident)));

    // A listener that refuses cancels an unforced deactivation, not a
    // forced one.
    clientEvts.Lignes.clear();
    clientEvts.Autoriser = false;
    // The second argument is the force flag. Unforced, the role asks its listeners first and stops
    // at the refusal, so the question is the only line and TCP stays active.
    c->Desactiver(TContexteDesactivation(), false);
    EXPECT_EQ(clientEvts.Lignes, QStringList{QStringLiteral("question")});
    EXPECT_TRUE(c->GetTcpActif());
    c->Desactiver(TContexteDesactivation(), true);
    ASSERT_GE(clientEvts.Lignes.size(), 4);
    EXPECT_EQ(clientEvts.Lignes[1], QStringLiteral("activation pre 0"));
    EXPECT_TRUE(clientEvts.Lignes.contains(QStringLiteral("tcp 0")));
    EXPECT_EQ(clientEvts.Lignes.last(), QStringLiteral("activation post 0"));
    // The server learns of the loss through its own end of the connection, after the client's call
    // has returned, hence the wait.
    ASSERT_TRUE(Attendre([&] { return serveurEvts.Lignes.contains(QStringLiteral("connexion 0 %1 0").arg(ident)); }));

    // Deactivating inactive transports publishes nothing; a refused
    // activation is published.
    clientEvts.Lignes.clear();
    // The listener still refuses at this point, yet no question may appear: with nothing active
    // there is nothing to ask. The single "refus" expected below comes from the activation that
    // follows.
    c->Desactiver(TContexteDesactivation(), false);
    c->SetSurRequeteActivation([](TKorClientServeur*) { return false; });
    EXPECT_FALSE(c->Activer(2));
    EXPECT_EQ(clientEvts.Lignes, QStringList{QStringLiteral("refus")});
}

TEST_F(Roles, UsersBaseChangesReachEveryRoleAsOneEvent)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    // Attached after the client was made, so that its connection events stay out of the exact
    // comparison below.
    TJournalEvenements clientEvts(*c);
    TJournalEvenements serveurEvts(*serveur.Role);
    QStringList simples;
    c->SetSurChangementUtilisateurs([&](TypeGenreModifBU g, uint32_t i) {
        simples << QStringLiteral("%1 %2").arg(int(g)).arg(i);
    });
    // The four notifications differ in table, kind of change and identifier. The first, a
    // modification of user 12, gives "base 1 1 12": table 1, change 1, identifier 12. The last, a
    // creation among the assignments, gives "base 3 0 5". The lists are compared without waiting,
    // so delivery must be complete when each call returns.
    NotifierChangementUtilisateurs(TypeGenreModifBU::GM_Modification, 12, nullptr);
    NotifierChangementProfilsServeurs(TypeGenreModifBU::GM_Creation, 3, nullptr);
    NotifierChangementGroupesUtilisateurs(TypeGenreModifBU::GM_Suppression, 4, nullptr);
    NotifierChangementAffectationsUtilisateurs(TypeGenreModifBU::GM_Creation, 5, nullptr);
    const QStringList attendu{QStringLiteral("base 1 1 12"), QStringLiteral("base 0 0 3"), QStringLiteral("base 2 2 4"),
                              QStringLiteral("base 3 0 5")};
    EXPECT_EQ(clientEvts.Lignes, attendu);
    EXPECT_EQ(serveurEvts.Lignes, attendu);
    // The client's simple callback hears about users alone; changes to profiles, groups and
    // assignments reach just the multicast event.
    EXPECT_EQ(simples, QStringList{QStringLiteral("1 12")});
    // A role gone is no longer told.
    {
        // A role with a short life. Its journal is declared after it and so goes first, then the
        // role itself, before the next notification is sent.
        TKorServeur passager(nullptr, nullptr);
        TJournalEvenements journal(passager);
        passager.FActivationUdp = false;
        // Port 0 lets the system choose a free port, so this server does not collide with the
        // fixture's.
        passager.SetPortTcp(QStringLiteral("0"));
        ASSERT_TRUE(passager.Activer());
        // The connected-clients table starts empty on activation.
        EXPECT_EQ(journal.Lignes, (QStringList{QStringLiteral("activation pre 1"), QStringLiteral("clients 0 0"),
                                               QStringLiteral("tcp 1"), QStringLiteral("activation post 1")}));
    }
    // Sent after the short-lived server is destroyed: the notification must skip it and still
    // reach the remaining ones, which adds exactly one line to the server's journal.
    NotifierChangementUtilisateurs(TypeGenreModifBU::GM_Creation, 1, nullptr);
    EXPECT_EQ(serveurEvts.Lignes.size(), attendu.size() + 1);
}

TEST_F(Roles, ARequestIsFramedByItsBeginAndEndAndRefusedInExclusiveMode)
{
    TReponse reponse;
    TKorClient* c = NouveauClient(reponse);
    Identifier(c, QStringLiteral("SPR"), QStringLiteral("secret-spr"));
    ASSERT_TRUE(Attendre([&] { return reponse.Recue; }));
    const int32_t ident = c->GetIdentConnexionDirecte();
    IPtr<IInterlocuteur> ici;
    CreerInterlocuteurClientUnique(16, serveur.Role.get(), 1, ici, ident);
    serveur.Interlocuteurs.insert(16, ici);
    QStringList notes;
    // Both callbacks write into one list, so the order of begin and end can be checked, along with
    // the identifier of the connection that made the request.
    serveur.Role->SetSurDebutRequete([&](int32_t i) { notes << QStringLiteral("debut %1").arg(i); });
    serveur.Role->SetSurFinRequete([&](int32_t i) { notes << QStringLiteral("fin %1").arg(i); });
    // The counter is static and shared by the tests that run requests, so it starts from 0 here
    // for the final count to mean something.
    TRequeteEssai::Traitements = 0;

    IPtr<IResultat> r;
    OrdrePossede requete(New<TRequeteEssai>(false));
    requete->FInterlocuteur = InterlocuteurVersServeur(c);
    requete->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->EstErreur());
    EXPECT_EQ(notes, (QStringList{QStringLiteral("debut %1").arg(ident), QStringLiteral("fin %1").arg(ident)}));
    // A plain order is no request.
    OrdrePossede echo = Ordre(InterlocuteurVersServeur(c), "bonjour");
    echo->Executer(nullptr, 0, r);
    EXPECT_EQ(notes.size(), 2);

    IPtr<TModeExclusifEssai> exclusif(New<TModeExclusifEssai>());
    // The extension is registered globally, not on one role, and takes effect for the requests
    // that follow.
    TSingletonDictionnaireExtensions::AjouterExtension(IConsultationEtatModeExclusif::IID,
                                                       static_cast<IConsultationEtatModeExclusif*>(exclusif.get()));
    // Unregisters on every way out, including a failed assertion that returns early. Being
    // declared after the object it protects, it is destroyed first, so the dictionary does not
    // keep a pointer to a dead extension.
    struct TRetirer {
        ~TRetirer() { TSingletonDictionnaireExtensions::SupprimerExtension(IConsultationEtatModeExclusif::IID); }
    } retirer;
    OrdrePossede refusee(New<TRequeteEssai>(false));
    refusee->FInterlocuteur = InterlocuteurVersServeur(c);
    try {
        refusee->Executer(nullptr, 0, r);
        // Reached only when the request was let through; the refusal is expected to come back to
        // the sender as an exception.
        ADD_FAILURE() << "nothing raised";
    } catch (const EExceptionSerialisable& e) {
        EXPECT_EQ(e.Message(), QStringLiteral(" Réponse forcée sur requete non autorisée"));
    }
    // Other orders still run; requests again once the mode is left.
    echo->Executer(nullptr, 0, r);
    ASSERT_TRUE(r);
    // The extension stays registered and merely answers no, so it is its answer, not its presence,
    // that blocks requests.
    exclusif->Tenu = false;
    refusee->Executer(nullptr, 0, r);
    // Two requests were processed: the first one and the last. The refused attempt must not have
    // reached the processing, otherwise the count would be 3.
    EXPECT_EQ(TRequeteEssai::Traitements, 2);
}

TEST(RolesDecouverte, TheClientConnectsToTheFirstServerItsDiscoveryFinds)
{
    // The same setup runs both ways: the client connects by itself to what it finds, or it merely
    // lists the server and keeps searching.
    for (const bool surDecouverte : {true, false}) {
        SCOPED_TRACE(surDecouverte);
        TKorServeur serveur(nullptr, nullptr);
        serveur.GetCommunicationUdpServeur()->FAdresseLocal = QStringLiteral("127.0.0.1");
        serveur.SetPortUdp(QStringLiteral("0"));
        serveur.SetPortTcp(QStringLiteral("0"));
        ASSERT_TRUE(serveur.Activer());
        TKorClient client;
        client.FConnexionSurDecouverte = surDecouverte;
        int changements = 0;
        client.SetSurChangementServeursPresents([&](TKorClient*) { ++changements; });
        TCommunicationUdpClient* udp = client.GetCommunicationUdpClient();
        udp->FAdresseLocal = QStringLiteral("127.0.0.1");
        // Presence requests go to the loopback address in place of a broadcast, so the test finds
        // its own server and not another one on the network.
        udp->FAdresseDiffusion = QStringLiteral("127.0.0.1");
        udp->SetIntervalleDemandeDePresence(30);
        // The server asked for port 0, so its real port is known only once it is active; the
        // client must be configured after that.
        client.SetPortUdp(QString::number(serveur.GetCommunicationUdpServeur()->GetPortNum()));
        ASSERT_TRUE(client.Activer(1));
        if (surDecouverte) {
            ASSERT_TRUE(Attendre([&] { return client.GetCommunicationTcpClient()->Connecte(); }));
            // The test never gives the client a TCP port, so a match means that the port was
            // learnt through discovery.
            EXPECT_EQ(client.GetCommunicationTcpClient()->FPortDistant, QString::number(serveur.GetPortTcpNum()));
            // Once connected, the client no longer needs to search and its UDP side is expected to
            // stop, possibly a little later, hence the wait.
            EXPECT_TRUE(Attendre([&] { return !client.GetUdpActif(); }));
        } else {
            // The host record has been handled once the server shows.
            ASSERT_TRUE(Attendre([&] {
                // A row in the table is not enough; the server counts as found when its row is
                // marked visible.
                for (const TypeServeurIP& s : udp->GetTableServeurPresent()->Articles())
                    if (s.Visible)
                        return true;
                return false;
            }));
            EXPECT_GT(changements, 0);
            // With automatic connection off, finding the server must leave TCP closed and the
            // search running.
            EXPECT_FALSE(client.GetTcpActif());
            EXPECT_TRUE(client.GetUdpActif());
        }
    }
}

} // namespace
} // namespace sorv::essai
