/*
 * Tests calls made through generated interfaces and the invokers that pass one call on to many
 * handlers. A concentrator turns each call on its interface into a frame given to Invoquer;
 * TRelais replays that frame on a real target, which shows that arguments and results survive both
 * ways. The later tests use invokers obtained from a manager, for method events and then for
 * interface events: handlers are added or removed, GetInvocateur gives something to call, and a
 * journal records who ran, in what order and with what shared values.
 */
#include "core/invoke/InvocateurMultiple.h"
#include "core/object/Resultat.h"

#include <gtest/gtest.h>

#include <functional>

namespace sorv {
// Passed as a const reference and larger than four bytes, so the relay has to carry it by
// reference through the frame.
struct TPaire {
    int32_t A;
    int32_t B;
};
SORV_TYPEINFO_RECORD(TPaire, 8, SORV_CHAMP(A, 0), SORV_CHAMP(B, 4))
} // namespace sorv

namespace appel {
using namespace sorv;
using TEntiers = std::vector<int32_t>;

// Method indices follow this order after the three of IInterface: Exemple is 3 and Reel is 9. The
// list covers var and out parameters, a record, dynamic arrays, interfaces and eight-byte values.
#define IServiceAppel_METHODES(M)                                                                 \
    M(void, Exemple, (int32_t, ANombre), (QString&, ATexte))                                      \
    M(int32_t, Fonction)                                                                          \
    M(QString, Texte, (int32_t, A), (const TPaire&, APaire))                                      \
    M(void, Sortir, (Sortie<int32_t>, AValeur), (Sortie<QString>, ATexte))                        \
    M(int32_t, Somme, (const TEntiers&, AValeurs), (TEntiers&, ADoubles))                         \
    M(IPtr<IResultat>, Echanger, (IPtr<IResultat>, AEntree), (IPtr<IResultat>&, AEntreeSortie))   \
    M(double, Reel, (double, A), (int64_t, B))
SORV_SERVICE_INVOCABLE(IServiceAppel, "{5D7B9C21-3E4F-4A6B-8C1D-2E3F4A5B6C7D}", IServiceAppel_METHODES)

#define INotificationEssai_METHODES(M) M(void, Signaler, (int32_t, ANumero), (int32_t&, ATotal))
SORV_SERVICE_INVOCABLE(INotificationEssai, "{6A1B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}", INotificationEssai_METHODES)

class TCible : public TObjetInterfacable, public virtual IServiceAppel {
    // The target passes false to its base and is owned by a Possede in the tests, whereas
    // TObservateur further down passes true and is held through IPtr.
    SORV_CLASSE(TCible, TObjetInterfacable)
    SORV_INTERFACES(IServiceAppel)
    TCible() : TObjetInterfacable(false) {}

    void Exemple(int32_t ANombre, QString& ATexte) override { ATexte += QString::number(ANombre); }
    int32_t Fonction() override { return 42; }
    QString Texte(int32_t A, const TPaire& APaire) override
    {
        return QStringLiteral("%1:%2:%3").arg(A).arg(APaire.A).arg(APaire.B);
    }
    void Sortir(Sortie<int32_t> AValeur, Sortie<QString> ATexte) override
    {
        // Assigning to a Sortie writes into the caller's variable, which the first test reads back
        // as 7 and "sept".
        AValeur = 7;
        ATexte = QStringLiteral("sept");
    }
    int32_t Somme(const TEntiers& AValeurs, TEntiers& ADoubles) override
    {
        int32_t s = 0;
        // What the caller passed in is dropped, so the 9 the test puts in beforehand must be gone
        // from the result; otherwise the in-out array would not have been replaced.
        ADoubles.clear();
        for (int32_t v : AValeurs) {
            s += v;
            ADoubles.push_back(2 * v);
        }
        return s;
    }
    IPtr<IResultat> Echanger(IPtr<IResultat> AEntree, IPtr<IResultat>& AEntreeSortie) override
    {
        // The old value is kept before it is overwritten. Without this copy the method would
        // return AEntree, and the old object could lose its last reference in between.
        IPtr<IResultat> ancien = AEntreeSortie;
        AEntreeSortie = AEntree;
        return ancien;
    }
    double Reel(double A, int64_t B) override { return A * double(B); }
};
SORV_DEFINIR_CLASSE(TCible, TObjetInterfacable, nullptr, nullptr)

// Forwards every call to a target by replaying its frame.
class TRelais : public TConcentrateurDInterface {
public:
    // A plain pointer that holds no reference, so the target has to outlive the relay. The test
    // declares the target first, which makes it the last destroyed.
    IInterface* FCible = nullptr;
    std::vector<int32_t> FAppels;
    // Receives each call as a method index and a frame. The results the caller sees are those left
    // in the frame or written through the addresses it carries.
    void Invoquer(int32_t AMethode, TTrameAppel& ATrame) override
    {
        // Queries and reference counts are left to the base class, so they act on the relay and
        // not on the target. FAppels therefore records declared methods only.
        if (AMethode < 3)
            return TConcentrateurDInterface::Invoquer(AMethode, ATrame);
        FAppels.push_back(AMethode);
        // Replaying reads the arguments from the frame and calls the target. The returned value is
        // cut to 32 bits and put in cell 0, the result cell.
        ATrame.EcrireCellule(0, uint32_t(Rejouer(FCible, AMethode, ATrame)));
    }
};

} // namespace appel

using namespace sorv;
using namespace appel;

TEST(ConcentrateurDInterface, CallsReachInvoquerAndReplayOnTheTarget)
{
    Possede<TCible> cible(New<TCible>());
    Possede<TRelais> relais(New<TRelais>());
    // The replayed indices are those of IServiceAppel, so the pointer has to be taken through that
    // interface.
    relais->FCible = static_cast<IServiceAppel*>(cible.get());
    relais->Construire(InfoService<IServiceAppel>().get());
    {
        // The inner block releases every interface pointer before the count is checked at the end
        // of the test.
        IPtr<IInterface> i;
        relais->GetInterface(i);
        IPtr<IServiceAppel> s = Query<IServiceAppel>(i);
        ASSERT_TRUE(s);

        QString texte = QStringLiteral("n=");
        s->Exemple(5, texte);
        EXPECT_EQ(texte, "n=5");
        EXPECT_EQ(s->Fonction(), 42);
        EXPECT_EQ(s->Texte(3, TPaire{4, 5}), "3:4:5");
        int32_t valeur = 0;
        QString sortie;
        s->Sortir(Sortie<int32_t>(valeur), Sortie<QString>(sortie));
        EXPECT_EQ(valeur, 7);
        EXPECT_EQ(sortie, "sept");
        TEntiers doubles{9};
        EXPECT_EQ(s->Somme({1, 2, 3}, doubles), 6);
        EXPECT_EQ(doubles, (TEntiers{2, 4, 6}));
        IPtr<IResultat> a = NouvelleErreur(QStringLiteral("a"));
        IPtr<IResultat> b = NouvelleErreur(QStringLiteral("b"));
        IPtr<IResultat> es = b;
        // The result must be b, the earlier in-out value, and es must now be a. Comparing pointers
        // shows that the very same objects went through the frame.
        IPtr<IResultat> r = s->Echanger(a, es);
        EXPECT_EQ(r.get(), b.get());
        EXPECT_EQ(es.get(), a.get());
        EXPECT_DOUBLE_EQ(s->Reel(1.5, 4), 6.0);
        // One entry for each call, in declaration order, and nothing below 3.
        EXPECT_EQ(relais->FAppels, (std::vector<int32_t>{3, 4, 5, 6, 7, 8, 9}));
    }
    // No reference taken while replaying, or for the interface results, was left on the relay.
    EXPECT_EQ(relais->RefCount(), 0);
}

TEST(ConcentrateurDInterface, QueriesAndCountsGoToTheConcentrator)
{
    Possede<TConcentrateurDInterface> c(New<TConcentrateurDInterface>());
    c->Construire(InfoService<IServiceAppel>().get());
    IPtr<IInterface> i;
    c->GetInterface(i);
    // The counts are followed step by step: 1 for i, 2 with s, 3 after _AddRef, back to 2 after
    // _Release. The temporary queries in between leave the count unchanged.
    EXPECT_EQ(c->RefCount(), 1);
    IPtr<IServiceAppel> s = Query<IServiceAppel>(c.get());
    ASSERT_TRUE(s);
    EXPECT_EQ(c->RefCount(), 2);
    // Through the generated interface's own QueryInterface too.
    EXPECT_EQ(Query<IServiceAppel>(s).get(), s.get());
    EXPECT_TRUE(Query<IAvecConteneur>(s));
    EXPECT_FALSE(Query<IResultat>(s));
    s->_AddRef();
    EXPECT_EQ(c->RefCount(), 3);
    s->_Release();
    // The base handler answers methods 0 to 2 from a frame.
    TTrameAppel t(12 + 8);
    const TGUID iid = IServiceAppel::IID;
    void* obtenu = nullptr;
    t.SetAdresse(12, &iid);
    t.SetAdresse(16, &obtenu);
    c->Invoquer(0, t);
    EXPECT_EQ(t.LireCellule(0), 0u);
    EXPECT_EQ(obtenu, static_cast<void*>(s.get()));
    // The successful query took a reference for the raw pointer obtenu, which no IPtr will
    // release. The _Release call made through the next frame gives it back and answers 2.
    EXPECT_EQ(c->RefCount(), 3);
    TTrameAppel r(4 + 8);
    c->Invoquer(2, r);
    EXPECT_EQ(r.LireCellule(0), 2u);
    s = nullptr;
    i = nullptr;
    EXPECT_EQ(c->RefCount(), 0);
}

TEST(ConcentrateurDInterface, BadFramesRaiseInsteadOfReadingMemory)
{
    Possede<TCible> cible(New<TCible>());
    Possede<TConcentrateurDInterface> c(New<TConcentrateurDInterface>());
    c->Construire(InfoService<IServiceAppel>().get());
    IInterface* cib = static_cast<IServiceAppel*>(cible.get());
    // Eight bytes cover only the part in front of the interface, whereas Exemple needs 20.
    TTrameAppel courte(8);
    EXPECT_THROW(c->Rejouer(cib, 3, courte), ERangeError);
    TTrameAppel vide(12 + 8); // the var string's handle is missing
    // Only ANombre is filled in. The cell at 16, where Exemple expects its string reference, is
    // left as the new frame has it.
    vide.EcrireCellule(12, 5);
    EXPECT_THROW(c->Rejouer(cib, 3, vide), Exception);
    TTrameAppel fausse(12 + 8);
    fausse.EcrireCellule(16, 99); // a handle the frame never gave
    EXPECT_THROW(c->Rejouer(cib, 3, fausse), ERangeError);
    // Declared methods end at index 9, so 42 is refused whatever the frame contains.
    EXPECT_THROW(c->Rejouer(cib, 42, fausse), ERangeError);
    // The frame size is limited as well, and the constructor itself refuses this one.
    EXPECT_THROW(TTrameAppel(70000), ERangeError);
}

// ------------------------------------------------------------ method events

namespace appel {
// Two event types with the same signature. They must still count as different types, which the
// test on one invoker per type relies on.
SORV_TYPE_EVENEMENT(TNotificationEssai, int32_t ANumero, bool& AVeto)
SORV_TYPE_EVENEMENT(TAutreNotification, int32_t ANumero, bool& AVeto)
} // namespace appel

namespace {

struct TJournal {
    std::vector<QString> lignes;
};

// A subscriber for the tests, which logs its calls. It keeps only a reference to the journal, so
// the journal must outlive it.
class TAbonne {
public:
    TAbonne(TJournal& j, QString nom) : FJournal(j), FNom(std::move(nom)) {}
    // Runs inside the handler, after the call is logged, so a test can change the handler list or
    // throw in the middle of a pass.
    std::function<void(TAbonne&)> Action;
    // The flag is logged as received, before this handler may set it. Each line thus shows what
    // the earlier handlers did, and the one named "veto" logs 0 for itself.
    void Sur(int32_t ANumero, bool& AVeto)
    {
        FJournal.lignes.push_back(QStringLiteral("%1:%2:%3").arg(FNom).arg(ANumero).arg(AVeto));
        if (Action)
            Action(*this);
        if (FNom == QLatin1String("veto"))
            AVeto = true;
    }
    // Builds a new event value on each call. Removal works with such a fresh value, so handlers
    // are matched by object and method rather than by the event instance that was added.
    TNotificationEssai Gestionnaire() { return TNotificationEssai(this, &TAbonne::Sur); }

private:
    TJournal& FJournal;
    QString FNom;
};

// The order of the members matters: inv is obtained from gestionnaire, which must therefore be
// built first and is destroyed after it.
struct FixtureEvenement : ::testing::Test {
    TGestionnaireInvocateursMultiples gestionnaire;
    TJournal journal;
    IPtr<IInvocateurMultiple<TNotificationEssai>> inv = gestionnaire.Invocateur<TNotificationEssai>();

    // Starts one pass with an empty journal and a flag set to false, then returns the lines of
    // that pass alone.
    std::vector<QString> Declencher(int32_t n)
    {
        journal.lignes.clear();
        TNotificationEssai f;
        inv->GetInvocateur(f);
        bool veto = false;
        f(n, veto);
        return journal.lignes;
    }
};

} // namespace

TEST_F(FixtureEvenement, HandlersRunInOrderAndShareTheVarParameter)
{
    TAbonne a(journal, "a"), v(journal, "veto"), b(journal, "b");
    inv->Ajouter(a.Gestionnaire());
    inv->Ajouter(v.Gestionnaire());
    inv->Ajouter(b.Gestionnaire());
    // The same handler may be present twice and then runs twice.
    inv->Ajouter(a.Gestionnaire());
    EXPECT_EQ(Declencher(1), (std::vector<QString>{"a:1:0", "veto:1:0", "b:1:1", "a:1:1"}));
    // Removal takes out one occurrence, the first: the order becomes veto, b, a. A second removal
    // takes the other, and a third finds nothing and does nothing.
    inv->Supprimer(a.Gestionnaire());
    EXPECT_EQ(Declencher(2), (std::vector<QString>{"veto:2:0", "b:2:1", "a:2:1"}));
    inv->Supprimer(a.Gestionnaire());
    inv->Supprimer(a.Gestionnaire()); // absent: nothing
    EXPECT_EQ(Declencher(3), (std::vector<QString>{"veto:3:0", "b:3:1"}));
}

TEST_F(FixtureEvenement, ChangesDuringAPassWaitForTheNext)
{
    TAbonne a(journal, "a"), b(journal, "b"), c(journal, "c"), soi(journal, "soi");
    // In the first pass this handler removes b, which has not run yet, and adds c.
    a.Action = [&](TAbonne&) {
        inv->Supprimer(b.Gestionnaire());
        inv->Ajouter(c.Gestionnaire());
        a.Action = nullptr;
    };
    // A handler may also remove itself while it is running.
    soi.Action = [&](TAbonne& moi) { inv->Supprimer(moi.Gestionnaire()); };
    inv->Ajouter(a.Gestionnaire());
    inv->Ajouter(soi.Gestionnaire());
    inv->Ajouter(b.Gestionnaire());
    // The first pass keeps the list it started with: b still runs although it was removed, and c
    // does not. The second pass sees all three changes, which leaves a and c.
    EXPECT_EQ(Declencher(1), (std::vector<QString>{"a:1:0", "soi:1:0", "b:1:0"}));
    EXPECT_EQ(Declencher(2), (std::vector<QString>{"a:2:0", "c:2:0"}));
}

TEST_F(FixtureEvenement, SuspensionCounts)
{
    TAbonne a(journal, "a");
    inv->Ajouter(a.Gestionnaire());
    // Calls get through only while the count is exactly 0. Two suspensions make it 2, so one
    // resume leaves 1 and the invoker stays silent; the second resume reaches 0.
    inv->Suspendre();
    inv->Suspendre();
    EXPECT_TRUE(Declencher(1).empty());
    inv->Reprendre();
    EXPECT_TRUE(Declencher(2).empty());
    inv->Reprendre();
    EXPECT_EQ(Declencher(3).size(), 1u);
    inv->Reprendre(); // below zero silences too
    EXPECT_TRUE(Declencher(4).empty());
    // The extra resume had brought the count to -1, so a suspension is what opens the invoker
    // again here.
    inv->Suspendre();
    EXPECT_EQ(Declencher(5).size(), 1u);
}

TEST_F(FixtureEvenement, AHandlerThatRaisesEndsThePass)
{
    TAbonne a(journal, "a"), x(journal, "x"), b(journal, "b");
    x.Action = [](TAbonne&) { throw EAbort(QStringLiteral("stop")); };
    inv->Ajouter(a.Gestionnaire());
    inv->Ajouter(x.Gestionnaire());
    inv->Ajouter(b.Gestionnaire());
    journal.lignes.clear();
    // The invoker is called directly because Declencher would be left by the exception before it
    // could return the journal.
    TNotificationEssai f;
    inv->GetInvocateur(f);
    bool veto = false;
    EXPECT_THROW(f(1, veto), EAbort);
    // The line of x is there because logging comes before Action. b never ran, as the exception
    // went straight to the caller.
    EXPECT_EQ(journal.lignes, (std::vector<QString>{"a:1:0", "x:1:0"}));
}

TEST_F(FixtureEvenement, OneInvokerPerEventTypeAndManager)
{
    EXPECT_EQ(gestionnaire.Invocateur<TNotificationEssai>().get(), inv.get());
    EXPECT_EQ(TInvocateurMultiple::Creer<TNotificationEssai>(gestionnaire).get(), inv.get());
    // The two invokers have unrelated template types, so their addresses are compared as void
    // pointers.
    EXPECT_NE(static_cast<void*>(gestionnaire.Invocateur<TAutreNotification>().get()), static_cast<void*>(inv.get()));
    TGestionnaireInvocateursMultiples autre;
    EXPECT_NE(autre.Invocateur<TNotificationEssai>().get(), inv.get());
    // Neither a method nor an interface: nothing, and that is remembered.
    EXPECT_FALSE(TInvocateurMultiple::Creer(gestionnaire, TypeInfo<int32_t>()));
    // The null answer is stored under the type, so the key is present even though no invoker
    // exists for it.
    EXPECT_TRUE(gestionnaire.FDictParTypeInfo.contains(TypeInfo<int32_t>()));
}

// --------------------------------------------------------- interface events

namespace {

class TObservateur : public TObjetInterfacable, public virtual INotificationEssai {
public:
    TObservateur(std::vector<QString>& j, QString nom) : TObjetInterfacable(true), FJournal(j), FNom(std::move(nom)) {}
    bool FLever = false;
    // Logs first, then may throw, and only then adds to the total. A call that throws is thus
    // visible in the journal but leaves ATotal unchanged.
    void Signaler(int32_t ANumero, int32_t& ATotal) override
    {
        FJournal.push_back(QStringLiteral("%1:%2").arg(FNom).arg(ANumero));
        if (FLever)
            throw EAbort(QStringLiteral("stop"));
        ATotal += ANumero;
    }
    // Looks for the event interface first and leaves the rest to the base class. A pointer handed
    // out here has to be counted, hence the _AddRef before returning true.
    bool GetInterfaceEx(const TGUID& iid, void** obj) override
    {
        if (ChercherInterfaces<INotificationEssai>(this, iid, obj)) {
            _AddRef();
            return true;
        }
        return TObjetInterfacable::GetInterfaceEx(iid, obj);
    }

private:
    std::vector<QString>& FJournal;
    QString FNom;
};

} // namespace

TEST(InvocateurMultipleInterface, CallsEveryHandlerWithSharedVarParameters)
{
    std::vector<QString> journal;
    TGestionnaireInvocateursMultiples gestionnaire;
    auto inv = gestionnaire.Invocateur<INotificationEssai>();
    ASSERT_TRUE(inv);
    IPtr<INotificationEssai> a(New<TObservateur>(journal, "a"));
    IPtr<INotificationEssai> b(New<TObservateur>(journal, "b"));
    inv->Ajouter(a);
    inv->Ajouter(b);
    inv->Ajouter(a);
    IPtr<INotificationEssai> n;
    inv->GetInvocateur(n);
    ASSERT_TRUE(n);
    int32_t total = 1;
    n->Signaler(5, total);
    // Starting at 1, three calls add 5 each on the same variable: 1 + 15 = 16. The handler a was
    // added twice and counts twice.
    EXPECT_EQ(total, 16);
    EXPECT_EQ(journal, (std::vector<QString>{"a:5", "b:5", "a:5"}));

    inv->Supprimer(a);
    // n was obtained before the removal and the suspension, yet it obeys both: it works on the
    // invoker's current state and not on a copy taken at GetInvocateur.
    inv->Suspendre();
    n->Signaler(1, total);
    EXPECT_EQ(total, 16);
    inv->Reprendre();
    dynamic_cast<TObservateur*>(b.get())->FLever = true;
    journal.clear();
    EXPECT_THROW(n->Signaler(2, total), EAbort);
    // Removing a took out its first entry and left b, then a. b throws before adding anything, and
    // the remaining a is not reached.
    EXPECT_EQ(journal, (std::vector<QString>{"b:2"}));
    // The generated interface keeps its invoker alive.
    inv = nullptr;
    IPtr<IAvecInfoServiceInvocable> avec = Query<IAvecInfoServiceInvocable>(n);
    EXPECT_FALSE(avec); // queries stay the concentrator's
}

TEST(InvocateurMultipleInterface, PeerDescriptionSharesTheInvokerWhenEqual)
{
    TGestionnaireInvocateursMultiples gestionnaire;
    auto parType = gestionnaire.Invocateur<INotificationEssai>();
    EXPECT_EQ(gestionnaire.Invocateur<INotificationEssai>().get(), parType.get());

    auto* flux = new TMemoryStream;
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(flux, true));
    InfoService<INotificationEssai>()->Serialiser(f.get(), TFSComplet::Format());
    QByteArray octets = flux->Data();
    // Rebuilds a description from bytes, as if it came from a peer, without using the local one.
    auto lire = [](const QByteArray& o) {
        auto* in = new TMemoryStream(o);
        Possede<TBinaryFormatter> r(New<TBinaryFormatter>(in, true));
        IPtr<IInfoServiceInvocable> i = NouvelleInfoServiceInvocable();
        i->Deserialiser(r.get(), TFSComplet::Format());
        return i;
    };
    IPtr<IInterface> parGuid = gestionnaire.GetInvocateurParGuid(lire(octets).get());
    // The two pointers have different interface types, so the comparison asks whether they belong
    // to the same object.
    EXPECT_TRUE(MemeObjet(parGuid.get(), parType.get()));
    IPtr<IAvecInfoServiceInvocable> avec = Query<IAvecInfoServiceInvocable>(parGuid);
    ASSERT_TRUE(avec);

    // A differing description from a peer is refused.
    octets[octets.size() - 6] = 0x08; // the last parameter's raw size
    EXPECT_THROW(gestionnaire.GetInvocateurParGuid(lire(octets).get()), EInfoServiceInvocable);
}
