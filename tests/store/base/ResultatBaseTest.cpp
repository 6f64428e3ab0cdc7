// Base results, the net exception family, result chaining and the
// verifiables service.
#include "core/object/BinaryFormatter.h"
#include "core/services/OptionsLibrairies.h"
#include "store/base/ResultatBase.h"
#include "store/base/Verifiables.h"

#include "tests/store/XiTestCommun.h"
#include "tests/support/Octets.h"

#include <gtest/gtest.h>

#include <thread>

namespace sorv {
namespace {

// Sets the debug option for one block and puts the old value back on exit, even when a failed
// assertion leaves the test early.
struct OptionDebug {
    // Initialised before the constructor body runs, so it captures the option before it is
    // overwritten.
    bool ancien = OptionsLibrairies().debug;
    explicit OptionDebug(bool v) { OptionsLibrairies().debug = v; }
    ~OptionDebug() { OptionsLibrairies().debug = ancien; }
};

// ------------------------------------------------------------ chaining

TEST(ChainerResultat, NullSubResultsAreSkippedUnderOneTitledError)
{
    // Starts null and is created by the first result that is not null; testing it is how a caller
    // knows whether anything was gathered.
    IPtr<IErreur> acc;
    // The error is a temporary released at the end of this line, so the accumulator must hold its
    // own reference for the checks below.
    ChainerResultat(NouvelleErreur("a").get(), acc, QStringLiteral("T"));
    ChainerResultat(static_cast<IInterface*>(nullptr), acc, QStringLiteral("U"));
    // A neutral result is added too: whatever it reports, it is kept.
    IPtr<IResultat> neutre(New<TResultat>());
    ChainerResultat(neutre.get(), acc, QStringLiteral("V"));
    ASSERT_TRUE(acc);
    EXPECT_EQ(acc->GetMessage(), "T");
    // Two results out of three calls: the null one added nothing, and its title "U" was not used.
    // "V" was ignored too, because the accumulator already carried "T".
    ASSERT_EQ(acc->GetNombreResultats(), 2);
    EXPECT_EQ(acc->GetResultats()[0]->GetMessage(), "a");
    EXPECT_EQ(acc->GetResultats()[1].get(), neutre.get());

    IPtr<IErreur> vide;
    ChainerResultat(static_cast<IErreur*>(nullptr), vide, QStringLiteral("T"));
    // A null result does not create the accumulator, so a title alone never makes an error.
    EXPECT_FALSE(vide);
}

TEST(ChainerResultat, FormattedTitleOnlyWhenCreated)
{
    IPtr<IErreur> acc;
    IPtr<IErreur> e = Query<IErreur>(NouvelleErreur("x"));
    ChainerResultat(e.get(), acc, QStringLiteral("Erreur %s n°%d"), {QStringLiteral("base"), 3});
    EXPECT_EQ(acc->GetMessage(), "Erreur base n°3");
    // The accumulator exists by now: the error is added, but this title and its arguments are
    // ignored.
    ChainerResultat(NouvelleErreur("y").get(), acc, QStringLiteral("Autre %s"), {QStringLiteral("z")});
    EXPECT_EQ(acc->GetMessage(), "Erreur base n°3");
    EXPECT_EQ(acc->GetNombreResultats(), 2);
}

TEST(ChainerResultat, GatherThenRaiseOnce)
{
    // A multi-step operation: each step's result under one title, one raise.
    auto operation = [] {
        IPtr<IErreur> erreur;
        for (int i = 0; i < 3; ++i) {
            // Step 1 yields a null result, as a successful step would, which is why two results
            // are expected out of three steps.
            IPtr<IResultat> r = i == 1 ? IPtr<IResultat>() : NouvelleErreur(QStringLiteral("étape %1").arg(i));
            ChainerResultat(r.get(), erreur, QStringLiteral("Lecture"));
        }
        // Tested after the loop, so that a failing step does not prevent the later ones from
        // running and being reported.
        if (erreur)
            throw EExceptionLectureFichier(erreur.get());
    };
    try {
        operation();
        FAIL();
    } catch (const EExceptionNet& e) {
        EXPECT_EQ(e.Message(), "Lecture");
        // The const_cast is needed because GetResultat is not const while the exception is caught
        // by const reference.
        EXPECT_EQ(const_cast<EExceptionNet&>(e).GetResultat()->GetNombreResultats(), 2);
    }
}

// ---------------------------------------------------------- exceptions

// A step's failure: chained under the title and raised as the file error,
// except the kinds let through, which are chained and raised unchanged.
TEST(ExecuterEnChainant, AFailureIsChainedThenRaisedAsTheFileErrorUnlessLetThrough)
{
    // The ways a step can end: normally, with an exception carrying a result, with one of the two
    // kinds let through, or with a standard C++ exception.
    enum class Leve { Aucune, Net, Abandon, Conversion, Standard };
    struct {
        Leve leve;
        const char* attendue; // class of what comes out, empty when nothing does
        QStringList chaine;   // messages under the title, in order
    } const cas[] = {
        {Leve::Aucune, "", {"avant"}},
        {Leve::Net, "EExceptionLectureFichier", {"avant", "cause"}},
        {Leve::Standard, "EExceptionLectureFichier", {"avant", "en clair"}},
        {Leve::Abandon, "EExceptionAbandonLecture", {"avant", "cause"}},
        {Leve::Conversion, "EExceptionLectureCommandesSurConversion", {"avant"}},
    };
    for (const auto& c : cas) {
        IPtr<IErreur> erreur;
        QString sortie;
        try {
            // The first type is the one raised for a failure; those after it pass through
            // unchanged.
            ExecuterEnChainant<EExceptionLectureFichier, EExceptionLectureCommandesSurConversion,
                               EExceptionAbandonLecture>(
                [&] {
                    // Chained before the failure, to check that the cause is added after what the
                    // step had already gathered and under the same title.
                    ChainerResultat(NouvelleErreur(QStringLiteral("avant")).get(), erreur, QStringLiteral("Titre"));
                    switch (c.leve) {
                    case Leve::Aucune:
                        return;
                    case Leve::Net:
                        throw EExceptionEcritureCommande(NouvelleErreur(QStringLiteral("cause")).get());
                    case Leve::Abandon:
                        throw EExceptionAbandonLecture(TypeCauseAbandonLecture::ErreurInconnue,
                                                       NouvelleErreur(QStringLiteral("cause")).get());
                    // This exception carries no result, so the chain keeps "avant" alone although
                    // the exception itself still comes out.
                    case Leve::Conversion:
                        throw EExceptionLectureCommandesSurConversion();
                    case Leve::Standard:
                        // Not part of the library's family: its text becomes a chained result, and
                        // the catch below sees it only once converted.
                        throw std::runtime_error("en clair");
                    }
                },
                erreur, QStringLiteral("Titre"));
        } catch (const Exception& e) {
            sortie = e.ClassName();
            // The file error carries the whole chain.
            if (sortie == QLatin1String("EExceptionLectureFichier")) {
                EXPECT_EQ(e.Message(), "Titre");
            }
        }
        // Stays empty when the step ends normally, which is what the first row expects.
        EXPECT_EQ(sortie, QLatin1String(c.attendue)) << int(c.leve);
        ASSERT_TRUE(erreur);
        QStringList chaine;
        for (const auto& r : erreur->GetResultats())
            chaine << r->GetMessage();
        EXPECT_EQ(chaine, c.chaine) << int(c.leve);
    }
}

// Without kinds let through, even an abandon becomes the file error.
TEST(ExecuterEnChainant, WithoutKindsLetThroughEveryFailureBecomesTheFileError)
{
    IPtr<IErreur> erreur;
    // The only type given is the one to raise. The abandon, an exception the previous test let
    // through, is converted here, even with a null result.
    EXPECT_THROW(ExecuterEnChainant<EExceptionEcritureFichier>(
                     [] { throw EExceptionAbandonLecture(TypeCauseAbandonLecture::ErreurInconnue, nullptr); }, erreur,
                     QStringLiteral("Titre")),
                 EExceptionEcritureFichier);
}

TEST(ExceptionNet, FamilyAndMarker)
{
    EXPECT_TRUE(EExceptionEcritureFichierPhysique::Classe().HeriteDe(EExceptionEcritureFichier::Classe()));
    EXPECT_TRUE(EExceptionControlePreEcriture::Classe().HeriteDe(EExceptionNet::Classe()));
    EXPECT_TRUE(EExceptionNet::Classe().HeriteDe(EResultat::Classe()));

    EExceptionArretServeurNecessaire arret(NouvelleErreur("disque plein").get());
    // The exception takes its message from the result it carries.
    EXPECT_EQ(arret.Message(), "disque plein");
    EXPECT_TRUE(Supports<IArretServeurNecessaire>(static_cast<IExceptionAvecResultat*>(&arret)));
    // The query also works from the marker back to the result, so a handler holding either
    // interface can reach the other.
    EXPECT_TRUE(Supports<IExceptionAvecResultat>(static_cast<IArretServeurNecessaire*>(&arret)));
    EExceptionEcritureCommande autre;
    // The counterpart: an ordinary exception of the family does not answer to the marker.
    EXPECT_FALSE(Supports<IArretServeurNecessaire>(static_cast<IExceptionAvecResultat*>(&autre)));
}

TEST(ExceptionNet, AbandonLectureMessageByCause)
{
    const QString generique = QStringLiteral("Lecture de ce fichier de données impossible !");
    const QString titre = QStringLiteral("Lecture de la base impossible");
    // One row gives the cause and the message set beforehand, then the message and title expected
    // afterwards.
    struct Cas {
        TypeCauseAbandonLecture cause;
        QString avant, message, titre;
    };
    // The silent cause leaves both texts empty. The pre-filled cause keeps an existing message and
    // title, and falls back to the generic ones without them. The other causes tried replace
    // whatever was there, so "x" and "t0" disappear.
    const Cas cas[] = {
        {TypeCauseAbandonLecture::ResterSilencieux, {}, {}, {}},
        {TypeCauseAbandonLecture::CausePreRenseignee, QStringLiteral("déjà"), QStringLiteral("déjà"), QStringLiteral("t0")},
        {TypeCauseAbandonLecture::CausePreRenseignee, {}, generique, titre},
        {TypeCauseAbandonLecture::VersionUlterieure, QStringLiteral("x"), generique, titre},
        {TypeCauseAbandonLecture::ErreurInconnue, {}, generique, titre},
    };
    for (const Cas& c : cas) {
        EExceptionAbandonLecture e(c.cause, nullptr);
        if (!c.avant.isEmpty())
            e.AffecterMessageEtTitre(c.avant, QStringLiteral("t0"));
        // Must follow the assignment above, since the pre-filled cause looks at what is already
        // there.
        e.DeterminerMessageEtTitreSelonCause();
        EXPECT_EQ(e.Message(), c.message) << int(c.cause);
        EXPECT_EQ(e.FTitre, c.titre) << int(c.cause);
    }
}

// ------------------------------------------------------- base results

TEST(ResultatBase, MessagesAndCancellation)
{
    auto table = NouvelleTable<TXiC<TPersonneTest>>();
    IPtr<IResultat> creation(New<TResultatBaseCreationImpossible>(table.get(), QStringLiteral("Nom unique")));
    IPtr<IResultat> sansIndex(New<TResultatBaseCreationImpossible>(table.get(), QString()));
    // Has no table, to check the text used in its place in the debug message.
    IPtr<IResultat> modif(New<TResultatBaseModificationImpossible>(nullptr, QStringLiteral("Nom")));
    {
        // Without the debug option the user sees only the plain sentence, with neither index nor
        // table.
        OptionDebug d(false);
        EXPECT_EQ(creation->GetMessage(), QStringLiteral("Cet article existe déjà"));
        EXPECT_EQ(modif->GetMessage(), QStringLiteral("Modification impossible"));
    }
    {
        OptionDebug d(true);
        // The message is built when it is asked for: the same object gives a longer text once the
        // option changes.
        EXPECT_EQ(creation->GetMessage(), QStringLiteral("Cet article existe déjà: Nom unique (") +
                                              table->NomTable() + ")");
        EXPECT_EQ(modif->GetMessage(), QStringLiteral("Modification impossible: Nom (" "???" ")"));
        // Without index text there is no detail to show, even in debug mode.
        EXPECT_EQ(sansIndex->GetMessage(), QStringLiteral("Cet article existe déjà"));
    }
    EXPECT_TRUE(creation->EstErreur());
    EXPECT_TRUE(creation->EstAnnulation());
    EXPECT_TRUE(modif->EstAnnulation());
    // What makes these results a cancellation is their index text: this one has a table but no
    // index, while the modification above has an index but no table and does count as one.
    EXPECT_FALSE(sansIndex->EstAnnulation());

    IPtr<IResultat> inexistant(New<TResultatBaseArticleInexistant>(table.get()));
    EXPECT_EQ(inexistant->GetMessage(), "Article Inexistant");
    // Callers can recognise a missing article by its interface rather than by its message.
    EXPECT_TRUE(Supports<IBaseArticleInexistant>(inexistant.get()));
    EXPECT_FALSE(Supports<IBaseArticleInexistant>(creation.get()));
    EXPECT_EQ(IPtr<IResultat>(New<TResultatBaseSuppressionImpossible>())->GetMessage(), "Suppression impossible");
    EXPECT_EQ(IPtr<IResultat>(New<TResultatBaseArticleParDefaut>())->GetMessage(),
              QStringLiteral("Le traitement n'est pas autorisé sur un article par défaut"));
}

TEST(ResultatBase, TravelsInsideTheStopException)
{
    // Reading creates objects from the class names found in the stream, so the types have to be
    // registered.
    RegisterStoreTypes();
    IPtr<IResultat> arbre(New<TResultatBaseCreationImpossible>(nullptr, QStringLiteral("idx")));
    EExceptionArretServeurNecessaire e(arbre.get());
    TMemoryStream flux;
    {
        Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&flux, false));
        f->WriteObject(&e, TFSComplet::Format());
    }
    // Class name, message, the result (no child, its index text); no table.
    const QByteArray attendu = Chaine("EEXCEPTIONARRETSERVEURNECESSAIRE") + Chaine("Cet article existe déjà") +
                               Chaine("TRESULTATBASECREATIONIMPOSSIBLE") + Entier(0) + Chaine("idx");
    // Compared in hexadecimal so that a failure shows the differing bytes.
    EXPECT_EQ(flux.Data().toHex(' '), attendu.toHex(' '));

    TMemoryStream lecture(flux.Data());
    Possede<TBinaryFormatter> f(New<TBinaryFormatter>(&lecture, false));
    // The object read is handed over as a raw pointer; the unique_ptr frees it, even if an
    // assertion ends the test.
    std::unique_ptr<TObject> lu(f->ReadObject(TFSComplet::Format()));
    auto* ex = dynamic_cast<EExceptionArretServeurNecessaire*>(lu.get());
    ASSERT_NE(ex, nullptr);
    auto* r = dynamic_cast<TResultatBaseCreationImpossible*>(ex->GetResultat().get());
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->FInfosIndex, "idx");
    EXPECT_EQ(r->FTable, nullptr);
    // Still a cancellation after the round trip, because the index text it depends on was written
    // and read back.
    EXPECT_TRUE(r->EstAnnulation());
}

// ---------------------------------------------------------- verifiables

class TVerifiableTest : public TObjetInterfacable, public virtual IVerifiable {
    SORV_CLASSE(TVerifiableTest, TObjetInterfacable)
    SORV_INTERFACES(IVerifiable)
    explicit TVerifiableTest(QString AMessage) : TObjetInterfacable(true), FMessage(std::move(AMessage)) {}
    // Records the call and writes to AResultat only when it has a message, so an object built with
    // an empty one leaves the result null, meaning success.
    void Verifier(IInterface* AContexte, IPtr<IResultat>& AResultat) override
    {
        ++FAppels;
        FContexteNul = AContexte == nullptr;
        if (!FMessage.isEmpty())
            AResultat = NouvelleErreur(FMessage);
    }
    QString FMessage;
    int FAppels = 0;
    bool FContexteNul = false;
};

// Does not implement IVerifiable, and serves to show that the service turns such an object away.
class TPasVerifiable : public TObjetInterfacable {
    SORV_CLASSE(TPasVerifiable, TObjetInterfacable)
    TPasVerifiable() : TObjetInterfacable(true) {}
};

} // namespace

SORV_DEFINIR_CLASSE(TVerifiableTest, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TPasVerifiable, TObjetInterfacable, nullptr, nullptr)

namespace {

TEST(Verifiables, ChecksRunWhenIdleAndFailuresAreGathered)
{
    QList<QString> recus;
    int nbFils = -1;
    IPtr<IInterface> rien(static_cast<IAvecConteneur*>(New<TPasVerifiable>()));
    EXPECT_FALSE(TSingletonVerifiables::Ajouter(rien.get()));
    EXPECT_FALSE(TSingletonVerifiables::Enlever(rien.get()));

    // The handler writes to local variables through references, so it must not be called once this
    // test has returned.
    TSingletonVerifiables::GetSurErreurService().Ajouter(&recus, [&](IErreur* e) {
        recus.append(e->GetMessage());
        nbFils = e->GetNombreResultats();
    });
    // The raw pointers give access to the counters, while the interface references on the next
    // line keep both objects alive.
    auto* ok = New<TVerifiableTest>(QString());
    auto* ko = New<TVerifiableTest>(QStringLiteral("index désordonné"));
    IPtr<IVerifiable> iok(ok), iko(ko);
    EXPECT_TRUE(TSingletonVerifiables::Ajouter(iok.get()));
    EXPECT_TRUE(TSingletonVerifiables::Ajouter(iko.get()));
    // An object already in the list is refused and not checked twice.
    EXPECT_FALSE(TSingletonVerifiables::Ajouter(iko.get()));
    EXPECT_EQ(TSingletonVerifiables::GetNom(), "TSingletonVerifiables");

    // Runs the registered checks at once, standing in for the idle moment of an application.
    TServicesApplication::Invoquer(TypeGenreService::S_Defaut);
    EXPECT_EQ(ok->FAppels, 1);
    EXPECT_TRUE(ok->FContexteNul);
    ASSERT_EQ(recus.size(), 1);
    EXPECT_EQ(recus[0], "TServiceVerifiables.Verifier");
    // One notification for the whole pass, with the failures as its children: only ko reported
    // one, and ok added nothing.
    EXPECT_EQ(nbFils, 1);

    // Another thread has its own, empty list.
    bool ajouteAilleurs = false;
    // Despite its name, the variable receives the result of a removal: iko is registered in the
    // main thread, so another thread does not find it. It is read only after join.
    std::thread t([&] { ajouteAilleurs = TSingletonVerifiables::Enlever(iko.get()); });
    t.join();
    EXPECT_FALSE(ajouteAilleurs);

    EXPECT_TRUE(TSingletonVerifiables::Enlever(iko.get()));
    TServicesApplication::Invoquer(TypeGenreService::S_Defaut);
    // With the failing object removed, the pass still checks ok but has nothing to report, so the
    // handler is not called again.
    EXPECT_EQ(recus.size(), 1);
    EXPECT_EQ(ok->FAppels, 2);

    TSingletonVerifiables::Finaliser();
    EXPECT_FALSE(TSingletonVerifiables::GetServiceActif());
    // Finalising also destroys this thread's list, not only the service.
    EXPECT_TRUE(TStockageVerifiablesParThread::StockageDetruit());
    // Created again on demand, without the stale thread-local list.
    EXPECT_TRUE(TSingletonVerifiables::Ajouter(iok.get()));
    // The registration above started the service again, so it is finalised once more to leave
    // nothing behind for later tests.
    TSingletonVerifiables::Finaliser();
}

} // namespace
} // namespace sorv
