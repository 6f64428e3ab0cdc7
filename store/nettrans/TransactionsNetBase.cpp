/*
 * Runs nested transactions over a networked base and passes their commands on. CreerTransaction
 * leads to Commencer, which makes the new transaction current with the former one as its parent.
 * Valider and Annuler both go through Finir, which expects the innermost transaction to end first.
 * A commit moves the commands to the parent or, at the outermost level, to CommitCommandes, which
 * can write them to the base file. The base keeps the current transaction as a bare pointer, so
 * ending, destroying and flushing all have to reset it.
 */
#include "store/nettrans/TransactionsNetBase.h"

#include "core/object/ExceptionIgnoree.h"
#include "core/services/JournauxEvenementsIntf.h"
#include "core/services/MessageSimple.h"
#include "core/services/ModeCommitIntf.h"
#include "core/services/OptionsLibrairies.h"
#include "store/nettrans/ParametresNetBase.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TTransactionBaseMemoire, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetTransaction, TTransactionBaseMemoire, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetBaseTrans, TNetBase, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetXiTrans, TNetXi, nullptr, nullptr)

namespace {
void Journaliser(const QString& AInfos, const QString& ADetail)
{
    try {
        IPtr<IJournauxEvenements> journaux;
        if (TryGetJournauxEvenements(journaux))
            journaux->Ecrire(QStringLiteral("Base"), SJournalAnomalie, AInfos, ADetail, 1);
    } catch (...) {
        // The journal is only told; the caller goes on whatever it says.
        SignalerExceptionIgnoree("event journal");
    }
}
} // namespace

// ------------------------------------------------------------ transactions

TTransactionBaseMemoire::TTransactionBaseMemoire(INetBaseTrans* ABase, bool ASimulation, TBaseXi* ABaseXi)
    : TObjetInterfacable(true), FBase(ABase), FSimulation(ASimulation)
{
    (void)ABaseXi;
}

TTransactionBaseMemoire::~TTransactionBaseMemoire()
{
    FTransactionsXi.Oublier();
    // Dropped while still open: the base must not keep pointing at it.
    if (FBase && !FTerminee) {
        IPtr<ITransactionNetBase> courante;
        FBase->GetTransactionCourante(courante);
        // The base is changed only if it points at this very object; when another transaction is
        // current, that one stays in place.
        if (courante && MemeObjet(courante.get(), static_cast<ITransactionBase*>(this))) {
            courante = nullptr;
            FBase->SetTransactionCourante(FParent.get());
        }
    }
}

void TTransactionBaseMemoire::CreerSousTransaction(IPtr<ITransactionBase>& ATransaction)
{
    // The new transaction nests under whichever one is current in the base. It asks for no
    // simulation, but Commencer makes it one if its parent is. Without a base the result is null.
    ATransaction = nullptr;
    if (FBase)
        FBase->CreerTransaction(false, ATransaction);
}

void TTransactionBaseMemoire::AjouterInfos(const QList<TInfosTransactionSupplementaire*>& AInfos)
{
    // Ownership passes to the transaction, which deletes the infos with itself; callers must hand
    // over objects made with new and not delete them.
    for (TInfosTransactionSupplementaire* i : AInfos)
        FInfos.emplace_back(i);
}

TInfosTransactionSupplementaire* TTransactionBaseMemoire::GetInfos(const QString& ANom)
{
    // The pointer returned still belongs to the transaction. If several infos share a name, the
    // first one added is found.
    for (const auto& i : FInfos)
        if (i->FNom == ANom)
            return i.get();
    return nullptr;
}

void TTransactionBaseMemoire::Publier(TypeEvenementTransaction AEvenement)
{
    if (!FBase || !FBase->GetGestionnaireEvenements())
        return;
    TEvenementTransaction e;
    FBase->GetGestionnaireEvenements()->Invocateur<TEvenementTransaction>()->GetInvocateur(e);
    e(this, AEvenement);
}

void TTransactionBaseMemoire::Finir(bool AValider)
{
    if (FTerminee)
        throw Exception(QStringLiteral("Transaction déjà terminée"));
    // Holds a reference for the whole call, because the listeners and infos run below could
    // release the last outside one.
    IPtr<ITransactionBase> garde(this);
    IPtr<ITransactionNetBase> courante;
    FBase->GetTransactionCourante(courante);
    // Levels count 0, 1, 2 inwards. Ending level 0 while level 2 is current cancels 2, then 1,
    // each cancellation making its parent current. Level 0 is then rolled back as well, even when
    // Valider was called, and the exception tells the caller.
    if (!courante || courante->GetNiveau() != FNiveau) {
        // Inner transactions were forgotten: they and this one are rolled back.
        while (courante && courante->GetNiveau() != FNiveau) {
            courante->Annuler();
            FBase->GetTransactionCourante(courante);
        }
        try {
            FaireRollback();
        } catch (...) {
            // The caller hears of the forgotten end just below; this failure is written here.
            SignalerExceptionIgnoree("rollback of a transaction", TNiveauExceptionIgnoree::Critique);
        }
        FTerminee = true;
        Terminer();
        throw Exception(QStringLiteral("GestionOubliFinTransaction"));
    }
    // Set before the work starts, so a commit that throws still counts as ended and a second
    // Valider or Annuler raises instead of running it again.
    FTerminee = true;
    // The destructor of this local calls Terminer even when the commit or rollback throws, so the
    // parent becomes current again in both cases.
    struct Fin {
        TTransactionBaseMemoire* t;
        ~Fin() { t->Terminer(); }
    } fin{this};
    if (AValider)
        FaireCommit();
    else
        FaireRollback();
}

void TTransactionBaseMemoire::FaireRollback()
{
    // The order is tables, event, infos: listeners hear of the rollback before the parameter
    // blocks are read back.
    FTransactionsXi.Annuler();
    Publier(TypeEvenementTransaction::evtTransactionRollback);
    for (const auto& i : FInfos)
        i->Rollback(FSimulation);
}

void TTransactionBaseMemoire::FaireCommit()
{
    FTransactionsXi.Valider();
    Publier(TypeEvenementTransaction::evtTransactionCommit);
    for (const auto& i : FInfos)
        i->Commit();
}

void TTransactionBaseMemoire::Terminer()
{
    if (FBase)
        FBase->SetTransactionCourante(FParent.get());
}

TNetTransaction::TNetTransaction(INetBaseTrans* ABase, bool ASimulation, TBaseXi* ABaseXi)
    : TTransactionBaseMemoire(ABase, ASimulation, ABaseXi)
{
}

IPtr<ITransactionBase> TNetTransaction::Commencer(INetBaseTrans* ABase, bool ASimulation, TBaseXi* ABaseXi)
{
    auto* t = New<TNetTransaction>(ABase, ASimulation, ABaseXi);
    // The counted pointer must exist before the object is given to the base and the listeners;
    // otherwise a reference taken and released there could bring the count to zero and destroy it.
    IPtr<ITransactionBase> r(static_cast<ITransactionNetBase*>(t));
    IPtr<ITransactionNetBase> parent;
    // Read before the new transaction is made current, or it would become its own parent.
    ABase->GetTransactionCourante(parent);
    t->FParent = parent.get();
    ABase->SetTransactionCourante(static_cast<ITransactionNetBase*>(t));
    // An outermost transaction keeps level 0; one begun under level 1 gets level 2. Finir relies
    // on these numbers to recognise the innermost.
    if (parent)
        t->FNiveau = parent->GetNiveau() + 1;
    // Simulation is inherited inwards only: a normal transaction begun inside a simulation becomes
    // one, while a simulation begun inside a normal transaction leaves the outer one unchanged.
    t->FSimulation = ASimulation || (parent && parent->EstSimulation());
    if (ABaseXi)
        t->FTransactionsXi.Commencer(*ABaseXi);
    t->Publier(TypeEvenementTransaction::evtTransactionDebut);
    if (t->FSimulation)
        ABase->DebutSimulation();
    return r;
}

void TNetTransaction::FaireRollback()
{
    TTransactionBaseMemoire::FaireRollback();
    // This also drops the commands received from inner transactions that had already committed, so
    // they reach neither the parent nor the file.
    FCommandes.clear();
}

void TNetTransaction::FaireCommit()
{
    TTransactionBaseMemoire::FaireCommit();
    if (FCommandes.isEmpty())
        return;
    // The list is emptied as it is taken. If level 1 commits two commands under a parent that
    // holds three, the parent then holds five, and nothing goes to the base until the outermost
    // transaction commits.
    const QList<TypeCommandeSerialisee> commandes = std::exchange(FCommandes, {});
    if (IPtr<ITransactionNetBase> parent = Query<ITransactionNetBase>(FParent.get()))
        parent->AjouterCommandes(commandes);
    else if (FBase)
        FBase->CommitCommandes(commandes, true, false);
}

void TNetTransaction::Terminer()
{
    // The parent becomes current first; only then is the simulation depth raised by Commencer
    // lowered, so the proxies are routed again with the parent in place.
    TTransactionBaseMemoire::Terminer();
    if (FSimulation && FBase)
        FBase->FinSimulation();
}

// -------------------------------------------------------------------- base

void TNetBaseTrans::BeforeDestruction()
{
    FTransactionCourante = nullptr;
    // The in-memory base outlives this one: it must not call it any more.
    if (BaseXi() && !Contient(EtatNetBase::Delie) && BaseXi()->GetBaseTrans() == static_cast<IBaseTrans*>(this))
        BaseXi()->SetBaseTrans(nullptr);
    TNetBase::BeforeDestruction();
}

void TNetBaseTrans::SetBaseXi(TBaseXi* ABase)
{
    const bool delie = Contient(EtatNetBase::Delie);
    // The old in-memory base must be detached before TNetBase::SetBaseXi replaces it. If its link
    // already leads to another transactional base, that link is kept.
    if (!delie && BaseXi() && BaseXi()->GetBaseTrans() == static_cast<IBaseTrans*>(this))
        BaseXi()->SetBaseTrans(nullptr);
    TNetBase::SetBaseXi(ABase);
    if (!delie && ABase)
        ABase->SetBaseTrans(static_cast<INetBaseTrans*>(this));
}

void TNetBaseTrans::CreerTransaction(bool ASimulation, IPtr<ITransactionBase>& ATransaction)
{
    bool simulation = ASimulation;
    if (!simulation && BaseXi() && BaseXi()->ListeProxies() != FListeLocale) {
        // A client base: its transactions run against its local services.
        simulation = true;
        if (OptionsLibrairies().netbase.boitechecktransactionclient)
            AfficherMessageSimple(true, QStringLiteral("Il faut toujours créer des transactions en simulation côté client"),
                                  QString(), 1, 0);
    }
    ATransaction = TNetTransaction::Commencer(this, simulation, BaseXi());
    // Without a PARAMBASE item the transaction gets no parameter infos and its rollback leaves the
    // blocks alone. With one, SauvegarderAvantModification finds these infos by their name at each
    // level.
    if (auto* parametres = dynamic_cast<TNetDonneeParametresBase*>(GetNetDonneeParNom(QStringLiteral("PARAMBASE"))))
        ATransaction->AjouterInfos({new TInfosRollbackParametresBase(parametres->Dictionnaire())});
}

bool TNetBaseTrans::EstEnModeSimulation()
{
    return GetSimulation() != 0 || (FTransactionCourante && FTransactionCourante->EstSimulation());
}

void TNetBaseTrans::GetTransactionCourante(IPtr<ITransactionNetBase>& ATransaction)
{
    ATransaction = FTransactionCourante;
}

void TNetBaseTrans::SetTransactionCourante(IInterface* ATransaction)
{
    // The counted pointer t ends with this call and only the bare address is stored, so the base
    // does not keep the transaction alive.
    IPtr<ITransactionNetBase> t = Query<ITransactionNetBase>(ATransaction);
    FTransactionCourante = t.get();
}

void TNetBaseTrans::DebutSimulation()
{
    // A depth rather than a flag, because simulations nest: with two open it is 2, and ending the
    // inner one leaves 1, so SimulationOuverte stays true.
    ++FProfondeurSimulation;
    RouterProxies();
}

void TNetBaseTrans::FinSimulation()
{
    // Kept from going below zero; at -1 the next DebutSimulation would only reach 0 and the
    // simulation would not be seen as open.
    if (FProfondeurSimulation > 0)
        --FProfondeurSimulation;
    RouterProxies();
}

void TNetBaseTrans::CommitCommandes(const QList<TypeCommandeSerialisee>& ACommandes, bool AReessayer, bool AForce)
{
    if (ACommandes.isEmpty())
        return;
    if (AForce || GetModeServeur()) {
        IFichierNetBase* fichier = GetFichierNetBase();
        try {
            if (!fichier)
                throw EExceptionEcritureFichier(NouvelleErreur(QStringLiteral("Aucun fichier pour la base")).get());
            IPtr<IResultat> r;
            fichier->EcrireCommandes(ACommandes, r);
        } catch (const EExceptionEcritureCommande&) {
            // A failed command is not tried again: it is reported at once as a need to stop the
            // server.
            throw EExceptionArretServeurNecessaire(NouvelleErreur(QStringLiteral("EExceptionEcritureCommande")).get());
        } catch (EExceptionEcritureFichier& e) {
            IPtr<IResultat> r = e.GetResultat();
            const QString message = r ? r->GetMessage() : QStringLiteral("Erreur écriture article mode client/serveur");
            Journaliser(QStringLiteral("Erreur écriture article mode client/serveur"), message);
            // The inner call below passes false here, which limits the retry to one; if that one
            // fails too, its exception is replaced by the one that asks for a server stop.
            if (!AReessayer)
                throw;
            try {
                fichier->VerifierOuverture(true);
                CommitCommandes(ACommandes, false, false);
            } catch (...) {
                throw EExceptionArretServeurNecessaire(
                    NouvelleErreur(QStringLiteral("TentativeReconnexion en échec")).get());
            }
        } catch (const EExceptionArretServeurNecessaire&) {
            // Passed on unchanged, so that the general handler below cannot replace its message.
            throw;
        } catch (const std::exception&) {
            throw EExceptionArretServeurNecessaire(
                NouvelleErreur(QStringLiteral("Exception inattendue sur CommitCommandes")).get());
        }
    }
    // Server mode broadcasts through a broadcaster; none is set in this system.
}

void TNetBaseTrans::Flush()
{
    int32_t ouvertes = 0;
    // Cancelling makes the parent current, so the loop works outwards: with levels 0, 1 and 2 open
    // it runs three times and the journal reports 3.
    while (FTransactionCourante) {
        IPtr<ITransactionNetBase> t(FTransactionCourante);
        ++ouvertes;
        try {
            t->Annuler();
        } catch (...) {
            // Every open transaction is cancelled whatever the one before raised.
            SignalerExceptionIgnoree("cancelling an open transaction");
        }
        // Annuler normally moves the base on to the parent. If it raised before doing so, the same
        // transaction would still be current and the loop would not end.
        if (FTransactionCourante == t.get())
            FTransactionCourante = nullptr;
    }
    if (ouvertes > 0)
        Journaliser(QStringLiteral("Flush avec transactions ouvertes"),
                    Format(QStringLiteral("%d transaction(s) annulée(s)"), {ouvertes}));
    TNetBase::Flush();
}

// ------------------------------------------------------------- table item

void TNetXiTrans::AppliquerCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat)
{
    // The message is a diagnostic only; the command is applied whether or not it is shown.
    if (IPtr<IBaseDeDonnees> b = Query<IBaseDeDonnees>(InfosNetBase()))
        if (b->EnTransaction() && OptionsLibrairies().netbase.boitechecktransactionclient)
            AfficherMessageSimple(true,
                                  QStringLiteral("un traitement sous transaction sur le client ne doit pas laisser "
                                                 "passer les messages Windows"),
                                  QString(), 1, 0);
    TNetXi::AppliquerCommande(ACommande, AResultat);
}

namespace {
TypeOperation OperationAvant(TypeNetCommande AOperation)
{
    switch (AOperation) {
    case TypeNetCommande::C: return TypeOperation::cNotifAvantCreation;
    case TypeNetCommande::M: return TypeOperation::cNotifAvantModification;
    case TypeNetCommande::S: return TypeOperation::cNotifAvantSuppression;
    }
    return TypeOperation::cNotifGenerique;
}
} // namespace

void TNetXiTrans::AvantModification(TypeNetCommande AOperation, Cardinal ANumero, void* AArticle)
{
    // A creation is announced with number 0 whatever ANumero holds; changes and deletions pass the
    // number they were given.
    if (FBaseXi && FTable)
        FBaseXi->Publisher().NotifierXi(FTable, OperationAvant(AOperation),
                                        AOperation == TypeNetCommande::C ? 0 : ANumero, AArticle);
}

void TNetXiTrans::ApresModification(TypeNetCommande AOperation, Cardinal ANumero)
{
    if (!FBaseXi || !FTable)
        return;
    // The later events carry the address of a zero in place of an article. A deletion also passes
    // 0 as its number, so a listener that needs the number must take it from the earlier event.
    uint32_t zero = 0;
    switch (AOperation) {
    case TypeNetCommande::C:
        FBaseXi->Publisher().NotifierXi(FTable, TypeOperation::cNotifApresCreation, ANumero, &zero);
        break;
    case TypeNetCommande::M:
        FBaseXi->Publisher().NotifierXi(FTable, TypeOperation::cNotifApresModification, ANumero, &zero);
        break;
    case TypeNetCommande::S:
        FBaseXi->Publisher().NotifierXi(FTable, TypeOperation::cNotifApresSuppression, 0, &zero);
        break;
    }
}

void TNetXiTrans::EnregistrerModification(TypeNetCommande, Cardinal)
{
    IPtr<IControleBase> controle = Query<IControleBase>(InfosNetBase());
    if (!controle || !controle->GetControleActif())
        return;
    // The commit-mode condition; nothing in this system acts on it yet.
    IPtr<IBaseDeDonnees> b = Query<IBaseDeDonnees>(controle);
    IPtr<IModeCommit> mode;
    const bool conditionCommit = b && !b->EstEnModeSimulation() && !(TryGetExtensionTypee(mode) && mode->ModeCommit());
    (void)conditionCommit;
}

} // namespace sorv
