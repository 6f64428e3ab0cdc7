#pragma once

#include "core/object/ObjetInterfacable.h"
#include "core/services/JournauxEvenementsIntf.h"

#include <QStringList>

namespace sorv::essai {

// The HTML journal of the pair, there so that writers take the journals as
// open; what goes to the pair is kept by the pair.
class TJournalNote : public TObjetInterfacable, public virtual IJournalEvenements {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IJournalEvenements)
    TJournalNote() : TObjetInterfacable(true) {}
    void Ecrire(const QString&, const QString&, const QString&, const QString&, uint32_t) override {}
    void AjouterCategorie(const QString&, const QString&, const QString&, uint32_t, bool, uint32_t, uint32_t) override {}
    void Afficher() override {}
    void SetNiveauActivation(const QString&, uint32_t) override {}
};

// An event journal that keeps what is written: "<category>|<priority>|<text>"
// in Lignes, the texts alone in Entrees, the details in Details. Counted when held by an interface
// pointer, or owned by its test (ACompte false).
class TJournauxNotes : public TObjetInterfacable, public virtual IJournauxEvenements {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IJournauxEvenements)
    explicit TJournauxNotes(bool ACompte = true) : TObjetInterfacable(ACompte) {}
    void CreerJournaux() override {}
    void Ecrire(const QString& C, const QString& P, const QString& I, const QString& D, uint32_t) override
    {
        Lignes << C + QLatin1Char('|') + P + QLatin1Char('|') + I;
        Entrees << I;
        Details << D;
    }
    void AjouterCategorie(const QString&, const QString&, const QString&, uint32_t, bool, uint32_t, uint32_t) override {}
    void SetNiveauActivation(const QString&, uint32_t) override {}
    void SetActif(TypeGenreJournalEvenements, bool) override {}
    IPtr<IJournalEvenements> GetJournal(TypeGenreJournalEvenements AGenre) override
    {
        return AGenre == TypeGenreJournalEvenements::GJE_HTML ? FJournal : IPtr<IJournalEvenements>();
    }
    QString GetNomFichier(TypeGenreJournalEvenements) override { return {}; }
    TStream* GetFlux(TypeGenreJournalEvenements) override { return nullptr; }
    void Afficher(TypeGenreJournalEvenements) override {}
    QStringList Lignes;
    QStringList Entrees;
    QStringList Details;
    IPtr<IJournalEvenements> FJournal{New<TJournalNote>()};
};

} // namespace sorv::essai
