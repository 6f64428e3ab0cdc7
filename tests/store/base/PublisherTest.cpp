// The event tree: prefix subscriptions, delivery order, deactivation
// counters, the standard paths, and subscribers that change the tree while
// an event is delivered.
#include "core/object/MetaInfo.h"
#include "store/base/Publisher.h"

#include <functional>

#include <gtest/gtest.h>

#include <memory>

namespace sorv {
namespace {

// Lets a test switch simulation mode through a plain field, to see which notifications consult it.
class TPublisherTest : public TPublisherParametresBase {
public:
    bool FSimulation = false;
    bool EstEnModeSimulation() override { return FSimulation; }
};

// Records every call as "name:components".
struct Journal {
    QStringList lignes;
};

class Abonne {
public:
    Abonne(Journal& AJournal, QString ANom) : FJournal(AJournal), FNom(std::move(ANom)) {}
    // Logs before running the action, because an action may unsubscribe or even delete this
    // subscriber. AEvenement holds only the components below the node subscribed to.
    void Recevoir(TPublisher*, const QStringList& AEvenement, void*)
    {
        FJournal.lignes.append(FNom + ":" + AEvenement.join('/'));
        if (FAction)
            FAction();
    }
    // Builds a new callback at every call. Unsubscribing with a fresh one works because callbacks
    // are matched by their object and method, not by identity.
    TypeCallbackNotification Cb() { return TypeCallbackNotification::De<&Abonne::Recevoir>(this); }

    Journal& FJournal;
    QString FNom;
    std::function<void()> FAction;
};

// The journal is declared before the three subscribers because they keep a reference to it, and
// members are built in declaration order.
struct Arbre : ::testing::Test {
    TPublisherTest p;
    Journal j;
    Abonne a{j, "a"}, b{j, "b"}, c{j, "c"};

    QStringList Notifier(const QStringList& AEvenement)
    {
        // Cleared first, so the result holds the lines of this event alone, nested notifications
        // included.
        j.lignes.clear();
        p.Notifier(AEvenement, nullptr);
        return j.lignes;
    }
    int NombreFils(const QStringList& AChemin)
    {
        TNoeudEvenement* n = p.Racine()->Chercher(AChemin, true);
        // Chercher returns the deepest node that exists, so its level is checked against the path.
        // If only "API" exists, asking for API/R gives a node of level 1 for a path of 2
        // components, and the result is -1: no such node.
        return n->FNiveau == AChemin.size() ? int(n->FSuffixes.size()) : -1;
    }
};

TEST_F(Arbre, PrefixSubscribersDeepestFirst)
{
    EXPECT_TRUE(p.AbonnerATout(a.Cb()));
    EXPECT_TRUE(p.Abonner({"API"}, b.Cb()));
    EXPECT_TRUE(p.Abonner({"API", "R"}, b.Cb()));
    // The same callback twice on the same path is refused, whereas b on both "API" and "API/R"
    // counts as two subscriptions and is called twice.
    EXPECT_FALSE(p.Abonner({"API", "R"}, b.Cb()));
    EXPECT_TRUE(p.Abonner({"API", "R", "ApresCreation", "3"}, c.Cb()));

    // The walk goes from the deepest matching node up to the root, and each node strips its own
    // path: c at depth 4 receives nothing more, b at depth 2 receives ApresCreation/3, and a at
    // the root receives the whole event.
    EXPECT_EQ(Notifier({"API", "R", "ApresCreation", "3"}),
              QStringList({"c:", "b:ApresCreation/3", "b:R/ApresCreation/3", "a:API/R/ApresCreation/3"}));
    // Another object reaches only the common prefixes.
    EXPECT_EQ(Notifier({"API", "S"}), QStringList({"b:S", "a:API/S"}));
    // Components are compared exactly.
    EXPECT_EQ(Notifier({"api", "R"}), QStringList({"a:api/R"}));
    // Within a node, in subscription order.
    p.Abonner({"X"}, c.Cb());
    p.Abonner({"X"}, a.Cb());
    // Both subscribers of "X" come before the root, so a is called twice: once with an empty
    // remainder, once with "X".
    EXPECT_EQ(Notifier({"X"}), QStringList({"c:", "a:", "a:X"}));
}

TEST_F(Arbre, UnsubscribeRemovesEmptyNodes)
{
    p.Abonner({"API", "R"}, a.Cb());
    p.Abonner({"API", "R", "ApresCreation"}, b.Cb());
    // c never subscribed on this path, so there is nothing to remove and the call reports false.
    EXPECT_FALSE(p.Desabonner({"API", "R"}, c.Cb()));
    EXPECT_TRUE(p.Desabonner({"API", "R", "ApresCreation"}, b.Cb()));
    // Losing its last subscriber removed the ApresCreation node, while "R" stays because a is
    // still on it.
    EXPECT_EQ(NombreFils({"API", "R"}), 0);
    // No node below ["API", R]: the deepest existing node is used.
    EXPECT_TRUE(p.Desabonner({"API", "R", "ApresCreation"}, a.Cb()));
    // Removing a emptied "R", then "API" above it, so the removal climbs to the root.
    EXPECT_EQ(NombreFils({}), 0);
    EXPECT_TRUE(p.AbonnerOuDesabonner(true, {"Y"}, a.Cb()));
    EXPECT_TRUE(p.AbonnerOuDesabonner(false, {"Y"}, a.Cb()));

    p.Abonner({"API", "R"}, a.Cb());
    p.ActivationEvenement({"API"}, false);
    p.ViderAbonnes();
    EXPECT_EQ(Notifier({"API", "R"}), QStringList());
    // The nodes and counters stay.
    EXPECT_EQ(NombreFils({"API"}), 1);
    // The deactivation made before ViderAbonnes is still counted: only the callbacks were dropped.
    EXPECT_EQ(p.Racine()->Chercher({"API"}, true)->FNbDesactivations, 1);
}

TEST_F(Arbre, DeactivationCounters)
{
    p.AbonnerATout(a.Cb());
    p.ActivationEvenement({"API"}, false);
    p.ActivationEvenement({"API"}, false);
    p.ActivationEvenement({"API"}, true);
    // Two deactivations and one activation leave the counter at 1. A positive counter on the path
    // stops the event for every subscriber, even the one at the root, which is above the
    // deactivated node.
    EXPECT_EQ(Notifier({"API", "R"}), QStringList());
    EXPECT_EQ(Notifier({"API"}), QStringList());
    EXPECT_EQ(Notifier({"PARAMBASE"}), QStringList({"a:PARAMBASE"}));
    // A deactivation below the notified path does not affect it.
    p.ActivationEvenement({"Z", "1"}, false);
    // The counter sits on Z/1, which an event for "Z" alone does not pass through.
    EXPECT_EQ(Notifier({"Z"}), QStringList({"a:Z"}));
    p.ActivationEvenement({"API"}, true);
    EXPECT_EQ(Notifier({"API"}), QStringList({"a:API"}));
    EXPECT_EQ(NombreFils({}), 1); // the emptied "API" node went, "Z" stays

    // Unbounded below 0: one more deactivation only brings it back to 0.
    p.ActivationEvenement({"X"}, true);
    // One activation too many leaves -1, which absorbs the next deactivation: the counter returns
    // to 0 and events still pass.
    EXPECT_EQ(p.Racine()->Chercher({"X"}, true)->FNbDesactivations, -1);
    p.ActivationEvenement({"X"}, false);
    EXPECT_EQ(Notifier({"X", "1"}), QStringList({"a:X/1"}));
    // Level 0 is the root, so the search found no "X" node: with its counter at 0 and no
    // subscriber, it was removed.
    EXPECT_EQ(p.Racine()->Chercher({"X"}, true)->FNiveau, 0);

    // An empty path designates the root, which lies on the way of every event, so this silences
    // the whole tree.
    p.ActivationEvenement({}, false);
    EXPECT_EQ(Notifier({"Z"}), QStringList());
    p.ActivationEvenement({}, true);
    // An empty event is valid and reaches the root's subscribers with no component.
    EXPECT_EQ(Notifier({}), QStringList({"a:"}));
}

TEST_F(Arbre, SubscribersChangingTheTreeDuringDelivery)
{
    // a removes itself and the later b of the same node; c, added during
    // delivery, waits for the next event.
    a.FAction = [&] {
        p.Desabonner({"E", "1"}, a.Cb());
        p.Desabonner({"E", "1"}, b.Cb());
        p.Abonner({"E", "1"}, c.Cb());
    };
    p.Abonner({"E", "1"}, a.Cb());
    p.Abonner({"E", "1"}, b.Cb());
    Abonne racine(j, "r");
    p.AbonnerATout(racine.Cb());
    // b was still waiting when a removed it, so it is skipped; c is absent because it joined
    // during the delivery. The walk then goes on to the root.
    EXPECT_EQ(Notifier({"E", "1"}), QStringList({"a:", "r:E/1"}));
    a.FAction = nullptr;
    // Only c is left on the node, since a and b were removed during the previous event.
    EXPECT_EQ(Notifier({"E", "1"}), QStringList({"c:", "r:E/1"}));

    // The last subscriber of a leaf deletes itself and its subscription:
    // the leaf and its empty parents go while the walk still stands on them.
    auto* seul = new Abonne(j, "seul");
    seul->FAction = [&] {
        // Unsubscribes before deleting: the callback is built from the object, and the tree must
        // not keep a callback to one that is gone.
        p.Desabonner({"F", "2", "3"}, seul->Cb());
        delete seul;
    };
    p.Abonner({"F", "2", "3"}, seul->Cb());
    EXPECT_EQ(NombreFils({}), 2);
    EXPECT_EQ(Notifier({"F", "2", "3"}), QStringList({"seul:", "r:F/2/3"}));
    EXPECT_EQ(NombreFils({}), 1); // only "E" is left
    // The second event finds no node under "F" any more and reaches only the root subscriber.
    EXPECT_EQ(Notifier({"F", "2", "3"}), QStringList({"r:F/2/3"}));

    // d frees e, which had unsubscribed: e is never called afterwards.
    auto* d = new Abonne(j, "d");
    auto* e = new Abonne(j, "e");
    p.Abonner({"F", "2", "3"}, d->Cb());
    p.Abonner({"F", "2", "3"}, e->Cb());
    // e is removed and freed while its turn in the same node is still to come. d deletes itself
    // last, because the action belongs to it.
    d->FAction = [&] {
        p.Desabonner({"F", "2", "3"}, e->Cb());
        delete e;
        p.Desabonner({"F", "2", "3"}, d->Cb());
        delete d;
    };
    // The event goes one level deeper than the subscriptions, so d receives the remaining "4", and
    // the walk still climbs to the root after the node has lost both subscribers.
    EXPECT_EQ(Notifier({"F", "2", "3", "4"}), QStringList({"d:4", "r:F/2/3/4"}));
    EXPECT_EQ(NombreFils({}), 1); // only "E" is left

    // A nested notification from a callback.
    c.FAction = [&] {
        c.FAction = nullptr;
        p.Desabonner({"E", "1"}, c.Cb());
        p.Notifier({"G"}, nullptr);
    };
    // The inner event is delivered completely before the outer one resumes, hence r:G between c
    // and r:E/1.
    EXPECT_EQ(Notifier({"E", "1"}), QStringList({"c:", "r:G", "r:E/1"}));
}

TEST_F(Arbre, ExceptionOfACallbackReachesTheNotifier)
{
    a.FAction = [&] {
        // Unsubscribes before throwing, so the second notification below no longer throws and
        // shows that the tree still delivers after an interrupted event.
        p.Desabonner({"E"}, a.Cb());
        throw EAbort("stop");
    };
    p.Abonner({"E"}, a.Cb());
    p.AbonnerATout(b.Cb());
    EXPECT_THROW(p.Notifier({"E"}, nullptr), EAbort);
    EXPECT_EQ(Notifier({"E"}), QStringList({"b:E"}));
}

TEST_F(Arbre, ArgumentReachesEveryCallback)
{
    struct Lecteur {
        int32_t lu = -1;
        // The argument travels as an untyped pointer: notifier and callback must agree on its
        // type, here int32_t. Starting at -1 tells a missing call from a value received.
        void Lire(TPublisher*, const QStringList&, void* AArg) { lu = *static_cast<int32_t*>(AArg); }
    } l;
    p.AbonnerATout(TypeCallbackNotification::De<&Lecteur::Lire>(&l));
    int32_t v = 42;
    p.Notifier({"Q"}, &v);
    EXPECT_EQ(l.lu, 42);
}

TEST(Publisher, ComponentKey)
{
    EXPECT_EQ(TNoeudEvenement::Hash(QString()), 0u);
    EXPECT_EQ(TNoeudEvenement::Hash("A"), (1u << 24) + 'A');
    // The key is the length in the top 8 bits plus the last three characters, the last one lowest.
    // The "X" leaves no trace, so different components can share a key and the key alone does not
    // identify one.
    EXPECT_EQ(TNoeudEvenement::Hash("XICS"), (4u << 24) + 'S' + ('C' << 8) + ('I' << 16));
    // Wraps around in 32 bits.
    EXPECT_EQ(TNoeudEvenement::Hash(QString(256, 'a')), uint32_t('a' + ('a' << 8) + ('a' << 16)));
}

TEST(PublisherStd, ApiPathsAndDecoders)
{
    using O = TypeOperation;
    // A generic operation without an article adds nothing after the name, so subscribing to this
    // path covers every operation on "R".
    EXPECT_EQ(TPublisherStd::EvenementApi("R", O::cNotifGenerique, 0), QStringList({"API", "R"}));
    EXPECT_EQ(TPublisherStd::EvenementApi("R", O::cNotifApresModification, 12),
              QStringList({"API", "R", "ApresModification", "12"}));
    // With an article, the generic operation is written out after all: the article must stay in
    // fourth place for the decoders to find it.
    EXPECT_EQ(TPublisherStd::EvenementApi("R", O::cNotifGenerique, 12),
              QStringList({"API", "R", "NotifGenerique", "12"}));
    // Article 0 means no article and is left out of the path.
    EXPECT_EQ(TPublisherStd::EvenementApi("R", O::cNotifAvantSuppression, 0),
              QStringList({"API", "R", "AvantSuppression"}));
    EXPECT_EQ(TPublisherStd::EvenementApi(QStringList{"a", "b"}), QStringList({"API", "a", "b"}));

    EXPECT_EQ(TPublisherStd::QuelleOperation("ApresModification"), O::cNotifApresModification);
    // Names are matched with their exact case, and an unknown one falls back to the generic
    // operation instead of failing.
    EXPECT_EQ(TPublisherStd::QuelleOperation("apresmodification"), O::cNotifGenerique);
    // Decimal, and hexadecimal after $ or 0x, are accepted. -1 wraps to the largest 32-bit value,
    // while text that is not a number, a trailing space or a value above 32 bits, such as
    // 4294967296, gives 0.
    const struct {
        const char* texte;
        Cardinal valeur;
    } articles[] = {{"12", 12}, {"$1F", 31}, {"0x10", 16}, {"-1", 0xFFFFFFFFu}, {"abc", 0},
                    {"", 0},    {"1 ", 0},   {"4294967296", 0}, {"$FFFFFFFF", 0xFFFFFFFFu}};
    for (const auto& a : articles)
        EXPECT_EQ(TPublisherStd::QuelArticle(a.texte), a.valeur) << a.texte;

    // These starting values differ from the results expected below, so the checks prove that the
    // output parameters are written.
    Cardinal art = 99;
    QString nom = "x";
    EXPECT_EQ(TPublisherStd::Article({"7"}), 7u);
    EXPECT_EQ(TPublisherStd::OpEtArticle({"ApresCreation", "3"}, art), O::cNotifApresCreation);
    EXPECT_EQ(art, 3u);
    EXPECT_EQ(TPublisherStd::OpEtArticle({}, art), O::cNotifGenerique);
    // An empty event resets the article to 0, so the 3 of the previous call does not linger.
    EXPECT_EQ(art, 0u);
    // This form expects a name first, which shifts the operation and the article by one place.
    EXPECT_EQ(TPublisherStd::NetXiOpEtArticle({"TXiUsers", "AvantModification", "7"}, nom, art),
              O::cNotifAvantModification);
    EXPECT_EQ(nom, "TXiUsers");
    EXPECT_EQ(art, 7u);
    EXPECT_EQ(TPublisherStd::NetXiOpEtArticle({"T"}, nom, art), O::cNotifGenerique);
    EXPECT_EQ(art, 0u);
    EXPECT_EQ(TPublisherStd::OpEtParametre({"ApresModification", "Seuil"}, nom), O::cNotifApresModification);
    EXPECT_EQ(nom, "Seuil");
}

TEST_F(Arbre, ApiNotificationSimulationAndDisplayInhibition)
{
    p.AbonnerATout(a.Cb());
    j.lignes.clear();
    p.NotifierApi("R", TypeOperation::cNotifApresCreation, 3, nullptr);
    EXPECT_EQ(j.lignes, QStringList({"a:API/R/ApresCreation/3"}));
    p.FSimulation = true;
    // Simulation silences NotifierApi but not a direct Notifier call, which does not consult it.
    EXPECT_EQ(Notifier({}), QStringList({"a:"}));
    j.lignes.clear();
    p.NotifierApi("R", TypeOperation::cNotifApresCreation, 3, nullptr);
    EXPECT_TRUE(j.lignes.isEmpty());
    p.FSimulation = false;

    p.InhiberAffichage();
    p.InhiberAffichage();
    p.DesinhiberAffichage();
    // Two inhibitions less one release leave the counter at 1, so API events are still held back.
    EXPECT_EQ(Notifier({"API", "R"}), QStringList());
    p.DesinhiberAffichage();
    p.DesinhiberAffichage(); // not below 0
    EXPECT_EQ(p.CompteurInhibationAffichage(), 0);
    EXPECT_EQ(Notifier({"API", "R"}), QStringList({"a:API/R"}));
}

TEST_F(Arbre, ApiBlockingSignal)
{
    struct Lecteur {
        QStringList recus;
        void Lire(TPublisher*, const QStringList& e, void* AArg)
        {
            // Reads the argument as an int32_t without testing it, so it depends on the blocking
            // signals passing a pointer to one.
            recus.append(e.join('/') + "=" + QString::number(*static_cast<int32_t*>(AArg)));
        }
    } l;
    p.Abonner({"MONO"}, TypeCallbackNotification::De<&Lecteur::Lire>(&l));
    // Releasing an API that is not blocked sends no signal.
    p.DebloquerApi();
    EXPECT_TRUE(l.recus.isEmpty());
    p.BloquerApi();
    p.BloquerApi();
    EXPECT_TRUE(p.GetBlocageApi());
    p.DebloquerApi();
    p.DebloquerApi();
    p.DebloquerApi();
    EXPECT_FALSE(p.GetBlocageApi());
    // Blocks are counted: only the passage from 0 to 1 signals ON and only the return to 0 signals
    // OFF. Two blocks and three releases therefore give one of each.
    EXPECT_EQ(l.recus, QStringList({"ON=0", "OFF=0"}));
    p.FSimulation = true;
    p.BloquerApi();
    // In simulation mode a block request is ignored and not counted.
    EXPECT_FALSE(p.GetBlocageApi());
}

class TParametresTest : public TParametresBase {
    SORV_CLASSE(TParametresTest, TParametresBase)
    TParametresTest() : TParametresBase(false) {}
};

} // namespace

SORV_DEFINIR_CLASSE(TParametresTest, TParametresBase, nullptr, nullptr)

namespace {

TEST_F(Arbre, BaseParameterEventsAndBaseInhibition)
{
    Possede<TParametresTest> bloc(New<TParametresTest>());
    using O = TypeOperation;
    EXPECT_EQ(TPublisherParametresBase::EvenementParametreBase(bloc.get(), O::cNotifApresModification, "Seuil"),
              QStringList({"PARAMBASE", "TParametresTest", "ApresModification", "Seuil"}));
    // Unlike the API paths, a generic operation drops the parameter name as well, leaving the path
    // of the whole class.
    EXPECT_EQ(TPublisherParametresBase::EvenementParametreBase(bloc.get(), O::cNotifGenerique, "Seuil"),
              QStringList({"PARAMBASE", "TParametresTest"}));
    EXPECT_EQ(TPublisherParametresBase::EvenementParametreBase(bloc.get(), O::cNotifAvantModification, ""),
              QStringList({"PARAMBASE", "TParametresTest", "AvantModification"}));

    // Subscribes at the level of the class, so the callback receives the operation and the
    // parameter name as the remainder.
    EXPECT_TRUE(p.GestionAbonnementParametreBase(true, a.Cb(), bloc.get(), "", O::cNotifGenerique));
    p.AbonnerATout(b.Cb());
    j.lignes.clear();
    p.FSimulation = true; // not consulted for parameter events
    p.NotifierParametreBase(bloc.get(), O::cNotifApresModification, "Seuil", nullptr);
    // a sits on the deeper class node and is called before b at the root.
    EXPECT_EQ(j.lignes, QStringList({"a:ApresModification/Seuil", "b:PARAMBASE/TParametresTest/ApresModification/Seuil"}));

    p.InhiberEvenementsBase();
    EXPECT_EQ(Notifier({"PARAMBASE", "TParametresTest"}), QStringList());
    EXPECT_EQ(Notifier({"API"}), QStringList());
    // The inhibition covers both the PARAMBASE and API branches and leaves any other first
    // component alone.
    EXPECT_EQ(Notifier({"AUTRE"}), QStringList({"b:AUTRE"}));
    p.DesinhiberEvenementsBase();
    EXPECT_EQ(Notifier({"API"}), QStringList({"b:API"}));
    // The name "x" differs from the empty one used to subscribe, but a generic operation ignores
    // it, so both calls designate the same node.
    EXPECT_TRUE(p.GestionAbonnementParametreBase(false, a.Cb(), bloc.get(), "x", O::cNotifGenerique));

    bloc->DeclarerClassesParametres();
    // The class can be found by name because the block has just declared its parameter classes.
    EXPECT_TRUE(TSingletonMetaInfo::GetMetaInfoParNom(QStringLiteral("TParametreDomaine")));
}

} // namespace
} // namespace sorv
