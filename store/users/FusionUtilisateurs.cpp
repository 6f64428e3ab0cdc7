#include "store/users/FusionUtilisateurs.h"

namespace sorv {

namespace {

// A unique key nobody else can hold: a control character never typed.
QString Provisoire(Cardinal AIdent)
{
    return QChar(0x0001) + QString::number(AIdent);
}

template <class T, class F>
void PourChaque(TXiTableUtilisateurs<T>& ATable, F AFaire)
{
    std::vector<Cardinal> numeros;
    ATable.GetNumerosArticles(numeros);
    T r;
    for (Cardinal n : numeros) {
        ATable.LireStrict(n, r);
        AFaire(n, r);
    }
}

// Gives up the unique keys of the local articles the received base will
// overwrite.
template <class T, class F>
void Liberer(TXiTableUtilisateurs<T>& ALocale, TXiTableUtilisateurs<T>& ARecue, F ANeutraliser)
{
    PourChaque(ALocale, [&](Cardinal n, T& r) {
        if (ARecue.NumeroParIdent(r.Ident) == 0)
            return;
        ANeutraliser(r);
        if (!ALocale.Modifier(n, r))
            throw Exception(SFusionImpossible.arg(1));
    });
}

// Deletes the local articles the received base lacks, but the kept ones.
template <class T>
void SupprimerAbsents(TXiTableUtilisateurs<T>& ALocale, TXiTableUtilisateurs<T>& ARecue,
                      std::initializer_list<Cardinal> AGardes = {})
{
    PourChaque(ALocale, [&](Cardinal n, T& r) {
        if (ARecue.NumeroParIdent(r.Ident) != 0)
            return;
        for (Cardinal g : AGardes)
            if (g != 0 && g == n)
                return;
        ALocale.Supprimer(n);
    });
}

} // namespace

void FusionnerBaseUtilisateurs(TBaseXiUtilisateurs& ALocale, TBaseXiUtilisateurs& ARecue)
{
    TypeTransactionBaseXi transaction;
    transaction.Commencer(ALocale);
    try {
        TXiUtilisateur& u = *ALocale.Utilisateurs();
        // Kept when the received base lacks them: the relay must keep a way in.
        const Cardinal superviseur = u.NumeroSuperviseur;
        const Cardinal invite = u.NumeroInvite;

        // Deletions first, assignments before what they name: freed keys and
        // numbers are then free for the received articles.
        SupprimerAbsents(*ALocale.Affectations(), *ARecue.Affectations());
        SupprimerAbsents(*ALocale.Profils(), *ARecue.Profils());
        SupprimerAbsents(*ALocale.Groupes(), *ARecue.Groupes());
        SupprimerAbsents(u, *ARecue.Utilisateurs(), {superviseur, invite});
        SupprimerAbsents(*ALocale.Tavorin(), *ARecue.Tavorin());
        // An assignment of a kept user may name a deleted group or profile.
        ALocale.Affectations()->SupprimerOrphelines();

        Liberer(u, *ARecue.Utilisateurs(), [](TypeUtilisateur& r) {
            r.LoginUtilisateur.SetEnClair(Provisoire(r.Ident));
            r.Nom = Provisoire(r.Ident);
            r.Prenom.clear();
        });
        Liberer(*ALocale.Groupes(), *ARecue.Groupes(), [](TypeGroupeUtilisateurs& r) { r.Nom = Provisoire(r.Ident); });
        Liberer(*ALocale.Profils(), *ARecue.Profils(), [](TypeProfilServeur& r) {
            r.Nom = Provisoire(r.Ident);
            r.PortTcpEcoute = Provisoire(r.Ident);
        });
        // An assignment moving to another user could meet another's key; no
        // real assignment has profile 0.
        Liberer(*ALocale.Affectations(), *ARecue.Affectations(), [](TypeAffectationUtilisateur& r) {
            r.NumeroProfilServeur = 0;
            r.NumeroUtilisateur = r.Ident;
        });

        if (const int32_t refuses = ALocale.CopierDepuis(ARecue))
            throw Exception(SFusionImpossible.arg(refuses));

        u.NumeroSuperviseur = superviseur && u.Existe(superviseur) ? superviseur : 0;
        u.NumeroInvite = invite && u.Existe(invite) ? invite : 0;
        transaction.Valider();
    } catch (...) {
        transaction.Annuler();
        throw;
    }
}

} // namespace sorv
