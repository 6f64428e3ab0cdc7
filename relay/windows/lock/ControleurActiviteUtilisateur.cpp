/*
 * Watches keyboard and mouse input and calls Declencher once none has counted for the chosen
 * delay. The constructor installs the filter and settles the delay but leaves the timer stopped,
 * so nothing counts until Activer. From then on input goes from TFiltre to TraiterEvenement, which
 * calls Rearmer to push the deadline back; the timeout goes through SurTimer to Declencher.
 * FTimer's running state is the on/off switch that these methods share.
 */
#include "relay/windows/lock/ControleurActiviteUtilisateur.h"
#include "core/object/ExceptionIgnoree.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QTimer>

#include <libxml/tree.h>

#include <climits>

namespace sorv {

SORV_DEFINIR_CLASSE(TControleurActiviteUtilisateur, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TControleurActiviteUtilisateurVerrouillageIU, TControleurActiviteUtilisateur, nullptr, nullptr)

namespace {

// The watch built last. A later one takes the place, and the destructor clears it only if it still
// points to the object being destroyed.
TControleurActiviteUtilisateur* GControleurCourant = nullptr;

bool EstClavier(QEvent::Type AType)
{
    return AType == QEvent::KeyPress || AType == QEvent::KeyRelease;
}

bool EstSouris(QEvent::Type AType)
{
    switch (AType) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return true;
    default:
        return false;
    }
}

} // namespace

// Sees every event of the main thread before its receiver; never consumes.
class TControleurActiviteUtilisateur::TFiltre : public QObject {
public:
    explicit TFiltre(TControleurActiviteUtilisateur* AControleur) : FControleur(AControleur) {}

protected:
    bool eventFilter(QObject*, QEvent* AEvent) override
    {
        const QEvent::Type t = AEvent->type();
        if (!EstClavier(t) && !EstSouris(t))
            return false;
        // Filled for moves only; for other events TraiterEvenement never reads the position.
        QPoint position;
        if (t == QEvent::MouseMove)
            position = static_cast<QMouseEvent*>(AEvent)->globalPosition().toPoint();
        const bool active = QGuiApplication::applicationState() == Qt::ApplicationActive;
        try {
            FControleur->TraiterEvenement(t, position, active);
        } catch (...) {
            // Input is never lost because of the watch.
            SignalerExceptionIgnoree("user activity watch");
        }
        return false;
    }

private:
    TControleurActiviteUtilisateur* FControleur;
};

// The saved delay is read last, so it wins over a non-zero ADelai as well as over the default:
// ADelai 60 with 300 saved gives 300.
TControleurActiviteUtilisateur::TControleurActiviteUtilisateur(IPersistanceParametresApplicatif* AParametres,
                                                               uint32_t ADelai, THorlogeActivite AHorloge)
    : TObjetInterfacable(true), FParametres(AParametres), FHorloge(std::move(AHorloge))
{
    GControleurCourant = this;
    FHeureVerrouillage = Maintenant();
    FTimer = new QTimer();
    FTimer->setSingleShot(true);
    // The lambda holds a bare this; the connection ends when the destructor deletes FTimer.
    QObject::connect(FTimer, &QTimer::timeout, [this] { SurTimer(); });
    FFiltre = new TFiltre(this);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(FFiltre);
    if (ADelai != 0)
        FDelai = ADelai;
    else
        InitialiserDelaiParDefaut();
    Charger();
}

TControleurActiviteUtilisateur::~TControleurActiviteUtilisateur()
{
    // The application object may already be gone at shutdown, hence the test.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(FFiltre);
    delete FFiltre;
    delete FTimer;
    if (GControleurCourant == this)
        GControleurCourant = nullptr;
}

TControleurActiviteUtilisateur* TControleurActiviteUtilisateur::Courant()
{
    return GControleurCourant;
}

// Falls back to the system's local time when no clock was given.
QDateTime TControleurActiviteUtilisateur::Maintenant() const
{
    return FHorloge ? FHorloge() : QDateTime::currentDateTime();
}

void TControleurActiviteUtilisateur::Desactiver()
{
    if (FTimer->isActive())
        FTimer->stop();
}

void TControleurActiviteUtilisateur::Activer()
{
    const uint32_t delai = GetDelai();
    // Zero means no lock at all: a running timer is stopped too.
    if (delai == 0) {
        Desactiver();
        return;
    }
    // A delay too long for a timer waits as long as a timer can.
    const qint64 ms = qint64(delai) * 1000;
    // Computed in 64 bits because the product can exceed an int: 2147483 s gives 2147483000 ms and
    // fits, 2147484 s is cut to INT_MAX, about 24.8 days.
    FTimer->setInterval(int(std::min<qint64>(ms, INT_MAX)));
    if (!FTimer->isActive())
        Rearmer();
}

void TControleurActiviteUtilisateur::SetDelai(uint32_t ASecondes)
{
    FDelai = ASecondes;
    Enregistrer();
}

bool TControleurActiviteUtilisateur::EstActif()
{
    return FTimer->isActive();
}

bool TControleurActiviteUtilisateur::TraiterEvenement(QEvent::Type AType, const QPoint& APosition,
                                                      bool AApplicationActive)
{
    // A stopped timer makes input count for nothing, so after a timeout or Desactiver only Activer
    // starts the watch again.
    if (!FTimer->isActive() || (!EstClavier(AType) && !EstSouris(AType)))
        return false;
    if (AType == QEvent::MouseMove) {
        // A move event does not prove that the pointer moved. Moves at (5,5), (5,5), (6,5) count
        // the first and the third. The position is stored only when it counts, so moves made while
        // the program is inactive leave it alone.
        if (!AApplicationActive || APosition == FDernierePosition)
            return false;
        FDernierePosition = APosition;
    }
    Rearmer();
    return true;
}

// Restarts the full interval set by Activer and moves the announced lock time along with it.
void TControleurActiviteUtilisateur::Rearmer()
{
    FTimer->stop();
    FTimer->start();
    FHeureVerrouillage = Maintenant().addSecs(GetDelai());
}

void TControleurActiviteUtilisateur::SurTimer()
{
    // Stopped even when the handlers raise: activity never restarts it.
    struct TArret {
        // Its destructor runs after Declencher returns or throws, so a timer that a handler
        // started in the meantime is stopped as well.
        QTimer* t;
        ~TArret() { t->stop(); }
    } arret{FTimer};
    Declencher();
}

void TControleurActiviteUtilisateur::Charger()
{
    if (!FParametres)
        return;
    try {
        xmlNodePtr section = nullptr;
        bool anterieure = false;
        int32_t version = 0;
        if (!FParametres->ChercherSection(SSectionControleurActivite, section, anterieure, version) || !section)
            return;
        // The first Delai element decides, even when its text is unusable; later ones are not
        // read.
        for (xmlNodePtr n = section->children; n; n = n->next) {
            if (n->type != XML_ELEMENT_NODE || xmlStrcmp(n->name, BAD_CAST "Delai") != 0)
                continue;
            // libxml2 hands over this string, so it is freed here once QString has its own copy.
            xmlChar* texte = xmlNodeGetContent(n);
            const QString valeur = QString::fromUtf8(reinterpret_cast<const char*>(texte)).trimmed();
            xmlFree(texte);
            bool ok = false;
            // Parsed in 64 bits so that the range can be checked before narrowing: "300" is taken,
            // while "-5", "4294967296" and empty text leave FDelai as it was.
            const qlonglong d = valeur.toLongLong(&ok);
            if (ok && d >= 0 && d <= qlonglong(UINT32_MAX))
                FDelai = uint32_t(d);
            return;
        }
    } catch (...) {
        // An unreadable section keeps the delay we have.
        SignalerExceptionIgnoree("lock delay setting", TNiveauExceptionIgnoree::Info);
    }
}

// Unlike Charger it catches nothing: a failure reaches the caller of SetDelai, with FDelai already
// changed in memory.
void TControleurActiviteUtilisateur::Enregistrer()
{
    if (!FParametres)
        return;
    xmlNodePtr section = nullptr;
    FParametres->GetSection(SSectionControleurActivite, 1, true, section);
    if (!section)
        return;
    // The temporary byte array lives until the call ends, which is enough because libxml2 copies
    // the text.
    xmlNewTextChild(section, nullptr, BAD_CAST "Delai", BAD_CAST QByteArray::number(FDelai).constData());
    FParametres->Sauvegarder();
}

TControleurActiviteUtilisateurVerrouillageIU::TControleurActiviteUtilisateurVerrouillageIU(
    TGestionnaireInvocateursMultiples& AGestionnaire, IPersistanceParametresApplicatif* AParametres, uint32_t ADelai,
    THorlogeActivite AHorloge)
    : TControleurActiviteUtilisateur(AParametres, ADelai, std::move(AHorloge)), FGestionnaire(AGestionnaire)
{
}

// GetInvocateur fills n, which is then called. An exception from a handler leaves through
// SurTimer, whose guard still stops the timer.
void TControleurActiviteUtilisateurVerrouillageIU::Declencher()
{
    TNotificationVerrouillageIU n;
    TInvocateurMultiple::Creer<TNotificationVerrouillageIU>(FGestionnaire)->GetInvocateur(n);
    n();
}

} // namespace sorv
