/*
 * Sets up the networked users base: its version, the product names it accepts, and the item that
 * converts each table's records. DefinirVersion and SetGestionnairesInitiaux fill the state that
 * CreerNetDonnees and the version checks use, so they come before the base is built.
 * CreerNetDonnees then picks the item classes that match the version of the base's data and
 * registers the initial-article managers. NouvelleInstance and CopierDepuis carry the version over
 * to another base.
 */
#include "store/users/NetBaseUtilisateurs.h"

namespace sorv {

TContexteConversionUtilisateurs TNetXiBaseUtilisateurs::Contexte() const
{
    TContexteConversionUtilisateurs c;
    c.Base = BaseUtilisateurs();
    // Without a table the name is empty, and without an owner NomApplicationLue keeps its default.
    c.NomTable = FTable ? FTable->ClassName() : QString();
    if (FOwner)
        c.NomApplicationLue = FOwner->GetVersionLue().NomApplication;
    return c;
}

void TNetBaseUtilisateurs::DefinirVersion(const QString& ACodeProduit, uint8_t ADernierNumero,
                                          const QStringList& ANoms)
{
    // With ADernierNumero 7 the version is 3.0.3.7. The first three numbers equal the last limit
    // tested in CreerNetDonnees, so a base at this version gets the current forms.
    FVersion = TypeVersion::Create({3, 0, 3, ADernierNumero}, ACodeProduit);
    // Clearing first makes a second call replace the accepted names instead of adding to them.
    FNomsAcceptes.Clear();
    for (const QString& n : ANoms)
        FNomsAcceptes.Add(n);
}

bool TNetBaseUtilisateurs::NomProduitAccepte(const QString& ANom) const
{
    // The base's own product name is not in FNomsAcceptes, so it is tested apart, ignoring case.
    if (QString::compare(ANom, FVersion.NomApplication, Qt::CaseInsensitive) == 0)
        return true;
    return FNomsAcceptes.Contains(ANom);
}

void TNetBaseUtilisateurs::SetGestionnairesInitiaux(IGestionnaireArticlesInitiaux* AProfils,
                                                    IGestionnaireArticlesInitiaux* AUtilisateurs,
                                                    IGestionnaireArticlesInitiaux* AGroupes,
                                                    IGestionnaireArticlesInitiaux* AAffectations)
{
    FInitiauxProfils = AProfils;
    FInitiauxUtilisateurs = AUtilisateurs;
    FInitiauxGroupes = AGroupes;
    FInitiauxAffectations = AAffectations;
}

void TNetBaseUtilisateurs::SetBaseXi(TBaseXi* ABase)
{
    TNetBaseTrans::SetBaseXi(ABase);
    // Null when ABase is null or not a users base; CreerNetDonnees then registers no initial
    // articles.
    FBaseUtilisateurs = dynamic_cast<TBaseXiUtilisateurs*>(ABase);
}

void TNetBaseUtilisateurs::CreerNetDonnees()
{
    // The choice follows the version of the base's data, not FVersion, so older data gets items
    // that understand its form.
    const QList<uint8_t> version = GetVersionBase().Numeros;
    // True only when strictly lower: version 3.0.1 is not before the limit 3.0.1.
    auto avant = [&](std::initializer_list<uint8_t> ALimite) {
        return TypeVersion::ComparerNumeros(version, QList<uint8_t>(ALimite)) < 0;
    };
    auto creer = [this](TFabriqueNetXi AFabrique, TClassXiCS AClasse, const char* ANom) {
        return static_cast<TNetXiBaseUtilisateurs*>(CreerNetXi(AFabrique, AClasse, QString::fromLatin1(ANom)));
    };
    FNetTavorin = creer(&FabriqueNetXi<TNetTavorinUTI>, &TXiTavorin::Classe(), "Tavorin");
    FNetProfils = creer(&FabriqueNetXi<TNetProfilServeur>, &TXiProfilServeur::Classe(), "ProfilServeur");
    TFabriqueNetXi utilisateurs = &FabriqueNetXi<TNetUtilisateur>;
    TFabriqueNetXi groupes = &FabriqueNetXi<TNetGroupeUtilisateurs>;
    // The limits rise and the first match wins, so their order matters. Version 3.0.0 takes both
    // Avant_3_0_1 forms and 3.0.1 both Avant_3_0_2 forms; 3.0.2 takes TNetUtilisateurAvant_3_0_3
    // with the current groups, and 3.0.3 the current form of both.
    if (avant({3, 0, 1})) {
        utilisateurs = &FabriqueNetXi<TNetUtilisateurAvant_3_0_1>;
        groupes = &FabriqueNetXi<TNetGroupeUtilisateursAvant_3_0_1>;
    } else if (avant({3, 0, 2})) {
        utilisateurs = &FabriqueNetXi<TNetUtilisateurAvant_3_0_2>;
        groupes = &FabriqueNetXi<TNetGroupeUtilisateursAvant_3_0_2>;
    } else if (avant({3, 0, 3})) {
        utilisateurs = &FabriqueNetXi<TNetUtilisateurAvant_3_0_3>;
    }
    FNetUtilisateurs = creer(utilisateurs, &TXiUtilisateur::Classe(), "Utilisateur");
    FNetGroupes = creer(groupes, &TXiGroupeUtilisateurs::Classe(), "GroupeUtilisateurs");
    FNetAffectations =
        creer(&FabriqueNetXi<TNetAffectationUtilisateur>, &TXiAffectationUtilisateur::Classe(), "AffectationUtilisateur");
    // Needs the in-memory base attached beforehand, since its invoker manager is taken here.
    AjouterNetDonnee(New<TNetDonneeNotification>(this, &BaseXi()->GestionnaireInvocateursCS()));

    if (FBaseUtilisateurs) {
        const std::pair<TClassXiCS, IGestionnaireArticlesInitiaux*> initiaux[] = {
            {&TXiProfilServeur::Classe(), FInitiauxProfils.get()},
            {&TXiUtilisateur::Classe(), FInitiauxUtilisateurs.get()},
            {&TXiGroupeUtilisateurs::Classe(), FInitiauxGroupes.get()},
            {&TXiAffectationUtilisateur::Classe(), FInitiauxAffectations.get()},
        };
        // A null manager leaves its table without one.
        for (const auto& [classe, gestionnaire] : initiaux)
            if (gestionnaire)
                FBaseUtilisateurs->AjouterGestionnaireArticlesInitiaux(classe, gestionnaire);
    }
}

void TNetBaseUtilisateurs::CopierDepuis(TNetBase* ASource)
{
    TNetBaseTrans::CopierDepuis(ASource);
    // A source of another class leaves FVersion as it was. The accepted names are not copied here,
    // unlike in NouvelleInstance.
    if (auto* s = dynamic_cast<TNetBaseUtilisateurs*>(ASource))
        FVersion = s->FVersion;
}

int32_t TNetBaseUtilisateurs::AccepterVersionFichier(IListeNetFormatterClass* AListe, int32_t ACode,
                                                     const TClasseNetFormatter* AClasse, const TypeVersion& AVersion,
                                                     uint8_t ANumeroFormat, IPtr<IResultat>& AResultat)
{
    const int32_t r = TNetBaseTrans::AccepterVersionFichier(AListe, ACode, AClasse, AVersion, ANumeroFormat, AResultat);
    // The inherited answer 0 is turned into 1; every other code passes through, and AResultat
    // stays as the inherited call left it.
    return r == 0 ? 1 : r;
}

TNetBase* TNetBaseUtilisateurs::NouvelleInstance(int32_t ASimulation, TBaseXi* ABaseXi, uint32_t AEtats,
                                                 IPersonnalisationNetBase* APersonnalisation,
                                                 TGestionnaireInvocateursMultiples* AGestionnaire)
{
    auto* b = New<TNetBaseUtilisateurs>(ASimulation, ABaseXi, AEtats, APersonnalisation, AGestionnaire);
    // Set before Construire because GetVersionApplication answers from FVersion. The
    // initial-article managers are not passed on, so the new base registers none of its own while
    // it is built.
    b->FVersion = FVersion;
    b->FNomsAcceptes = FNomsAcceptes;
    try {
        b->Construire();
    } catch (...) {
        // Only the new networked half is released on failure; ABaseXi remains the caller's.
        b->Free();
        throw;
    }
    return b;
}

void TNetBaseUtilisateurs::EcrireEtatProfils(IFormatter* AFormatter)
{
    // The qualifier is needed: the member of the same name hides the free function. A users base
    // must be attached, as its profiles are dereferenced here.
    sorv::EcrireEtatProfils(*FBaseUtilisateurs->Profils(), AFormatter);
}

void TNetBaseUtilisateurs::LireEtatProfils(IFormatter* AFormatter)
{
    sorv::LireEtatProfils(*FBaseUtilisateurs->Profils(), AFormatter);
}

// The items name TNetXiBaseUtilisateurs as parent, as in their SORV_CLASSE, and pass over the
// template between them.
SORV_DEFINIR_CLASSE(TNetXiBaseUtilisateurs, TNetXiTrans, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetTavorinUTI, TNetXiBaseUtilisateurs, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetProfilServeur, TNetXiBaseUtilisateurs, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetUtilisateur, TNetXiBaseUtilisateurs, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetUtilisateurAvant_3_0_1, TNetXiBaseUtilisateurs, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetUtilisateurAvant_3_0_2, TNetXiBaseUtilisateurs, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetUtilisateurAvant_3_0_3, TNetXiBaseUtilisateurs, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetGroupeUtilisateurs, TNetXiBaseUtilisateurs, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetGroupeUtilisateursAvant_3_0_1, TNetXiBaseUtilisateurs, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetGroupeUtilisateursAvant_3_0_2, TNetXiBaseUtilisateurs, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetAffectationUtilisateur, TNetXiBaseUtilisateurs, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TNetBaseUtilisateurs, TNetBaseTrans, nullptr, nullptr)

} // namespace sorv
