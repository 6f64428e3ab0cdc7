#pragma once

#include "core/object/ObjetInterfacable.h"
#include "core/services/JournauxEvenementsIntf.h"

#include <QStringList>

namespace sorv::essai {

// An event journal that keeps what is written: "<category>|<priority>|<text>"
// in Lignes, the texts alone in Entrees. Counted when held by an interface
// pointer, or owned by its test (ACompte false).
class TJournauxNotes : public TObjetInterfacable, public virtual IJournauxEvenements {
public:
    using inherited = TObjetInterfacable;
    SORV_INTERFACES(IJournauxEvenements)
    explicit TJournauxNotes(bool ACompte = true) : TObjetInterfacable(ACompte) {}
    void CreerJournaux() override {}
    void Ecrire(const QString& C, const QString& P, const QString& I, const QString&, uint32_t) override
    {
        Lignes << C + QLatin1Char('|') + P + QLatin1Char('|') + I;
        Entrees << I;
    }
    void AjouterCategorie(const QString&, const QString&, const QString&, uint32_t, bool, uint32_t, uint32_t) override {}
    void SetNiveauActivation(const QString&, uint32_t) override {}
    void SetActif(TypeGenreJournalEvenements, bool) override {}
    IPtr<IJournalEvenements> GetJournal(TypeGenreJournalEvenements) override { return {}; }
    QString GetNomFichier(TypeGenreJournalEvenements) override { return {}; }
    TStream* GetFlux(TypeGenreJournalEvenements) override { return nullptr; }
    void Afficher(TypeGenreJournalEvenements) override {}
    QStringList Lignes;
    QStringList Entrees;
};

} // namespace sorv::essai
