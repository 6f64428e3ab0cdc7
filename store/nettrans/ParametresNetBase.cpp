/*
 * Keeps named persistence objects for parameter blocks and makes their changes undoable within
 * nested transactions. SauvegarderAvantModification has to run before a change: it walks from the
 * innermost transaction out through its parents, and those that carry the parameter infos write
 * the block to a memory stream unless they already hold it. Rollback reads these streams back
 * through Lire. The dictionary owns the persistence objects and finds them by name, for rollbacks
 * and commands alike, so a block must be added there before either can reach it.
 */
#include "store/nettrans/ParametresNetBase.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TNetParametresBase, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetDonneeParametresBase, TCustomNetDonnee, nullptr, nullptr)

TNetParametresBase::TNetParametresBase(TNetBase* ABase, TParametresBase* ABloc)
    : TObjetInterfacable(false), FBase(ABase), FNom(ABloc ? ABloc->ClassName() : QString()), FBloc(ABloc)
{
    // The block receives a pointer back to this object, which BeforeDestruction takes away again.
    // A null block leaves FNom empty.
    if (FBloc)
        FBloc->SetPersistanceParametres(static_cast<IPersistanceParametresBase*>(this));
}

void TNetParametresBase::BeforeDestruction()
{
    // The block is not owned and may outlive this object, so its back pointer is cleared. In the
    // Delie state the block is not touched at all.
    if (FBloc && !(FBase && FBase->Contient(EtatNetBase::Delie)))
        FBloc->SetPersistanceParametres(nullptr);
    TObjetInterfacable::BeforeDestruction();
}

void TNetParametresBase::SauvegarderAvantModification()
{
    IPtr<INetBaseTrans> base = Query<INetBaseTrans>(static_cast<IInfosNetBase*>(FBase));
    if (!base)
        return;
    IPtr<ITransactionNetBase> courante;
    base->GetTransactionCourante(courante);
    IPtr<ITransactionBase> t(courante.get());
    // Parents save the block too: with levels 0 and 1 open, level 1 may commit and level 0 still
    // roll back, and it then needs the value from before the change.
    while (t) {
        if (auto* infos = dynamic_cast<TInfosRollbackParametresBase*>(t->GetInfos(QStringLiteral("INFOSTRANSPARAMBASE"))))
            infos->AddBackupSiNecessaire(this);
        IPtr<ITransactionBase> parent;
        t->GetParent(parent);
        t = parent;
    }
}

void TNetParametresBase::EnregistrerModification(uint32_t A1, uint32_t A2, uint32_t A3, uint8_t A4)
{
    if (IPtr<IGestionNetModifParametreBase> g =
            Query<IGestionNetModifParametreBase>(static_cast<IInfosNetBase*>(FBase)))
        g->EnregistrerModificationParametre(FNom, A1, A2, A3, A4);
}

bool TNetParametresBase::PeutModifier()
{
    if (!FBase)
        return true;
    // Server mode refuses before the working session is touched; with no base the change is simply
    // allowed.
    if (FBase->GetModeServeur())
        return false;
    if (FBase->EstChargee() && FBase->SessionDeTravail())
        FBase->SessionDeTravail()->Ouvrir();
    return true;
}

void TNetParametresBase::Ecrire(IFormatter* AFormatter)
{
    AFormatter->WriteString(FNom);
}

void TNetParametresBase::Lire(IFormatter* AFormatter)
{
    QString nom;
    bool lu = false;
    try {
        lu = AFormatter->ReadString(nom) >= 0;
    } catch (const std::exception&) {
    }
    // An exception and a negative read result both leave lu false and end in the same error as a
    // wrong name. Case is ignored, so "Bloc" matches "BLOC".
    if (!lu || nom.compare(FNom, Qt::CaseInsensitive) != 0)
        throw EExceptionLectureFichier(
            NouvelleErreur(QStringLiteral("Nom de paramètres de base incorrect (décalage ?)")).get());
}

TDictionnaireNetParametresBase::~TDictionnaireNetParametresBase()
{
    for (TNetParametresBase* p : std::as_const(FParametres))
        p->Free();
}

void TDictionnaireNetParametresBase::AjouterNetParametresBase(TNetParametresBase* AParametres)
{
    // Tested first because QHash::insert replaces the value of an existing key, and the object
    // stored before would then never be freed.
    if (FParametres.contains(AParametres->Nom()))
        throw EListError(QStringLiteral("Doublons non autorisés"));
    FParametres.insert(AParametres->Nom(), AParametres);
}

TInfosRollbackParametresBase::~TInfosRollbackParametresBase() = default;

void TInfosRollbackParametresBase::AddBackupSiNecessaire(TNetParametresBase* ABloc)
{
    // Only the first save counts: if a value goes from 1 to 2 to 3 in one transaction, the stream
    // keeps 1.
    if (!ABloc || ASauvegarde(ABloc->Nom()))
        return;
    TSauvegarde s;
    s.Flux = std::make_unique<TMemoryStream>();
    s.Formatter.reset(New<TBinaryFormatter>(s.Flux.get(), false, uint8_t(1), TEncodage::UTF8()));
    try {
        ABloc->Ecrire(s.Formatter.get());
    } catch (const std::exception& e) {
        // Without its backup the block's change could not be undone: refused.
        const auto* x = dynamic_cast<const Exception*>(&e);
        throw EExceptionEcritureFichier(
            NouvelleErreur(Format(QStringLiteral("Sauvegarde des paramètres %s impossible : %s"),
                                  {ABloc->Nom(), x ? x->Message() : QString::fromUtf8(e.what())}))
                .get());
    }
    // Recorded only once Ecrire has succeeded, so a failed write leaves no name that ASauvegarde
    // would take for a backup.
    FOrdre.append(ABloc->Nom());
    FAssociationNomParametreStreamBackup.emplace(ABloc->Nom(), std::move(s));
}

void TInfosRollbackParametresBase::Rollback(bool)
{
    for (const QString& nom : std::as_const(FOrdre)) {
        TNetParametresBase* bloc = FDictParametres ? FDictParametres->GetParametre(nom) : nullptr;
        auto it = FAssociationNomParametreStreamBackup.find(nom);
        if (!bloc || it == FAssociationNomParametreStreamBackup.end())
            continue;
        // Writing left the stream at its end; it must be rewound before the block can be read from
        // it.
        it->second.Flux->SetPosition(0);
        bloc->Lire(it->second.Formatter.get());
    }
}

TNetDonneeParametresBase::TNetDonneeParametresBase(TNetBase* AOwner)
    : TCustomNetDonnee(AOwner, QStringLiteral("PARAMBASE"))
{
}

void TNetDonneeParametresBase::AppliquerCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    auto* c = dynamic_cast<TCommandeModificationParametreBase*>(ACommande);
    if (!c)
        return;
    TNetParametresBase* p = FDictionnaire.GetParametre(c->FNomParametresBase);
    if (p && p->Bloc())
        p->Bloc()->AppliquerModification(c->FValeur, c->FParametres.get());
}

} // namespace sorv
