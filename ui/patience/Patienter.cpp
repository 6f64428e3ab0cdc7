/*
 * Covers two kinds of waiting: a small window shown around a blocking procedure, and an object
 * that lets code wait for an asynchronous result while events still run. Both disable the usable
 * top-level windows through the same helpers and enable them again at the end, at the latest in
 * their destructors. The procedure goes through a replaceable hook, while the asynchronous wait
 * sleeps in the event loop until something wakes it.
 */
#include "ui/patience/Patienter.h"

#include "core/services/FinApplicationIntf.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>

namespace sorv {

SORV_DEFINIR_CLASSE(TAttenteRetourAsynchrone, TObjetInterfacable, nullptr, nullptr)

namespace {

void Desactiver(QList<QPointer<QWidget>>& AListe, const QWidget* ASauf)
{
    // A second call with the same list adds nothing for windows already in it, since they are no
    // longer enabled.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != ASauf && w->isVisible() && w->isEnabled()) {
            w->setEnabled(false);
            AListe.append(w);
        }
}

void Reactiver(QList<QPointer<QWidget>>& AListe)
{
    for (const auto& w : AListe)
        if (w)
            w->setEnabled(true);
    // Emptying the list makes a repeated call harmless, as when the destructor follows hideEvent.
    AListe.clear();
}

TExecuterAvecPatience& Crochet()
{
    // Built at first use, so it is ready whatever the order of static initialisation.
    static TExecuterAvecPatience c;
    return c;
}

} // namespace

// ==== Wait form

TPatienter::TPatienter(QWidget* AOwner, const QString& ATexte)
    : QWidget(AOwner, Qt::Window | Qt::FramelessWindowHint)
{
    setWindowTitle(QStringLiteral("Patientez"));
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
    auto* l = new QVBoxLayout(this);
    l->setContentsMargins(2, 2, 2, 2);
    l->addStretch();
    FTexte = new QLabel(this);
    FTexte->setAlignment(Qt::AlignCenter);
    FTexte->setFixedHeight(31);
    FTexte->setAutoFillBackground(true);
    QPalette t = FTexte->palette();
    t.setColor(QPalette::Window, QColor(0, 0, 128));
    t.setColor(QPalette::WindowText, Qt::white);
    FTexte->setPalette(t);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    f.setBold(true);
    FTexte->setFont(f);
    l->addWidget(FTexte);
    resize(172, 203);
    QFont mesure(QStringLiteral("Arial"), 10);
    mesure.setBold(true);
    const int largeur = QFontMetrics(mesure).horizontalAdvance(ATexte);
    // Widens the window only for a long text: at 172, a text of 170 needs 174 where 168 are free,
    // so the width becomes 186.
    if (width() - 4 < largeur + 4)
        resize(largeur + 16, height());
    FTexte->setText(ATexte);
}

TPatienter::~TPatienter()
{
    Reactiver(FDesactivees);
}

void TPatienter::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    Desactiver(FDesactivees, this);
}

void TPatienter::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    Reactiver(FDesactivees);
}

void ExecuterAvecPatienceParDefaut(const QString& ATexte, const TProcedurePatience& AProcedure)
{
    auto forme = std::make_unique<TPatienter>(nullptr, ATexte);
    forme->show();
    // Paints now, since the procedure may keep the event loop from running until it ends.
    forme->repaint();
    // Hides the window even when the procedure throws. Declared after the form, it is destroyed
    // first, while the form still exists.
    struct Fin {
        std::unique_ptr<TPatienter>& f;
        ~Fin() { f->hide(); }
    } fin{forme};
    if (AProcedure)
        AProcedure();
}

void ExecuterAvecPatience(const QString& ATexte, const TProcedurePatience& AProcedure)
{
    // An empty hook means the default, so passing an empty one to SetExecuterAvecPatience restores
    // it.
    if (!Crochet())
        Crochet() = ExecuterAvecPatienceParDefaut;
    Crochet()(ATexte, AProcedure);
}

void SetExecuterAvecPatience(TExecuterAvecPatience AHook)
{
    Crochet() = std::move(AHook);
}

// ==== Asynchronous wait

TAttenteRetourAsynchrone::TAttenteRetourAsynchrone() : TObjetInterfacable(true) {}

TAttenteRetourAsynchrone::~TAttenteRetourAsynchrone()
{
    Reactiver(FDesactivees);
}

void TAttenteRetourAsynchrone::SetAttente(bool AAttente)
{
    if (AAttente) {
        // A null exception spares no window: all the visible, enabled ones are disabled.
        QWidget* principale = nullptr;
        Desactiver(FDesactivees, principale);
    } else {
        Reactiver(FDesactivees);
    }
}

// Returns after one pass, whatever caused it, so the caller must test its own condition and call
// again. An interruption that arrives during a pass throws at the next call.
void TAttenteRetourAsynchrone::Attendre()
{
    // Asked to end: interrupted, as by its button.
    if (FInterrompu || FinApplicationDemandee())
        throw EAbort(STraitementInterrompu);
    // One pass of the main loop, sleeping until something happens.
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TAttenteRetourAsynchrone::Reveiller()
{
    // Aims at the application's thread, not the caller's, and wakeUp is thread-safe, so a worker
    // thread may call this.
    if (QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(qApp->thread()))
        d->wakeUp();
}

void TAttenteRetourAsynchrone::Interrompre()
{
    // Set before the wake-up; otherwise the waiting code could wake, find no flag and go back to
    // sleep.
    FInterrompu = true;
    Reveiller();
}

IPtr<IAttenteRetourAsynchrone> CreerAttenteRetourAsynchrone()
{
    return IPtr<IAttenteRetourAsynchrone>(New<TAttenteRetourAsynchrone>());
}

} // namespace sorv
