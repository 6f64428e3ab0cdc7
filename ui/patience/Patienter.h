#pragma once
// Making the user wait besides the progress windows: the splash-like wait
// form run around a procedure (replaceable hook), and the asynchronous wait.

#include "core/object/ObjetInterfacable.h"
#include "core/services/AttenteRetourAsynchroneIntf.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;

namespace sorv {

class TPatienter : public QWidget {
public:
    TPatienter(QWidget* AOwner, const QString& ATexte);
    ~TPatienter() override;
    QLabel* Texte() const { return FTexte; }

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QLabel* FTexte = nullptr;
    QList<QPointer<QWidget>> FDesactivees;
};

using TProcedurePatience = std::function<void()>;
using TExecuterAvecPatience = std::function<void(const QString&, const TProcedurePatience&)>;

// Runs the procedure with the wait form shown; the form goes in every case
// and the procedure's exception passes on.
void ExecuterAvecPatience(const QString& ATexte, const TProcedurePatience& AProcedure);
void ExecuterAvecPatienceParDefaut(const QString& ATexte, const TProcedurePatience& AProcedure);
// Empty: the default comes back.
void SetExecuterAvecPatience(TExecuterAvecPatience AHook);

inline const QString STraitementInterrompu = QStringLiteral("Le traitement a été interrompu.");

class TAttenteRetourAsynchrone : public TObjetInterfacable, public virtual IAttenteRetourAsynchrone {
    SORV_CLASSE(TAttenteRetourAsynchrone, TObjetInterfacable)
    SORV_INTERFACES(IAttenteRetourAsynchrone)

    TAttenteRetourAsynchrone();
    ~TAttenteRetourAsynchrone() override;
    void SetAttente(bool AAttente) override;
    void Attendre() override;
    void Reveiller() override;
    void Interrompre() override;
    bool Interrompu() const { return FInterrompu; }

private:
    bool FInterrompu = false;
    QList<QPointer<QWidget>> FDesactivees;
};

IPtr<IAttenteRetourAsynchrone> CreerAttenteRetourAsynchrone();

} // namespace sorv
