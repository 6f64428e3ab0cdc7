/*
 * Keeps the administrator lock and ties it to an inactivity watch, a lock button and the button's
 * delay menu. When the watch runs out, its notification reaches SurInactivite, which ends the
 * current edit, closes the other windows and locks; SetVerrouille then stops the watch and tells
 * the subscribers. VerifierAdministrateur goes the other way: it checks the supervisor's password
 * and unlocks, which starts the watch again. Button handlers, timers and queued calls may run
 * late, so they test a witness flag before calling back into the lock. The main window and the two
 * extension registrations live in function-level statics shared by the free functions.
 */
#include "relay/windows/lock/VerrouillageAdmin.h"

#include "core/object/ExceptionIgnoree.h"
#include "relay/windows/lock/DlgVerificationMDP.h"
#include "store/users/AccesBaseUtilisateurs.h"
#include "store/users/TablesUtilisateurs.h"
#include "ui/buttons/FlatBoutonImage.h"
#include "ui/contracts/PanelArrondi.h"
#include "ui/contracts/Skinnable.h"
#include "ui/inputs/Saisies.h"
#include "ui/manager/CacheImages.h"
#include "ui/menus/KorPopupMenu.h"
#include "ui/skin/Bitmap.h"
#include "ui/skin/KorbsSkinData.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>

namespace sorv {

SORV_DEFINIR_CLASSE(TVerrouillageAdmin, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TAuthentificationSorv, TVerrouillageAdmin, nullptr, nullptr)

namespace {

constexpr int LargeurDecompte = 40;
constexpr TColor CouleurBordureDecompte = 0xB3B3B3;

// A QPointer, so the kept window reads as null once it is destroyed instead of dangling.
QPointer<QWidget>& GFichePrincipale()
{
    static QPointer<QWidget> f;
    return f;
}

// The registrations made, to remove them exactly.
struct TEnregistrement {
    IAdministrationAuthentification* Administration = nullptr;
    IVerrouillageAdministrationAuthentification* Verrouillage = nullptr;
};

TEnregistrement& GEnregistrement()
{
    static TEnregistrement e;
    return e;
}

} // namespace

// Cuts down to whole seconds and treats a negative rest as zero. 179500 ms gives 179 s, shown as
// 02'59''; 5400000 ms is past the hour and gives 01:30.
QString TexteDecompte(qint64 AResteMs)
{
    const qint64 reste = std::max<qint64>(AResteMs, 0);
    const qint64 secondes = reste / 1000;
    if (reste < 3600 * 1000)
        return QStringLiteral("%1'%2''").arg(secondes / 60, 2, 10, QChar('0')).arg(secondes % 60, 2, 10, QChar('0'));
    return QStringLiteral("%1:%2")
        .arg((secondes / 3600) % 24, 2, 10, QChar('0'))
        .arg((secondes / 60) % 60, 2, 10, QChar('0'));
}

// ------------------------------------------------------------------ the lock

TVerrouillageAdmin::TVerrouillageAdmin(TGestionnaireInvocateursMultiples& AGestionnaire,
                                       IPersistanceParametresApplicatif* AParametres, TKorbsSkinData* ASkin,
                                       IControleurActiviteUtilisateur* AControleur)
    : TObjetInterfacable(true), FGestionnaire(AGestionnaire)
{
    // The watch must be in place before the menu is built, because ConstruireMenuDelais asks it
    // for the current delay.
    if (AControleur)
        FControleur = AControleur;
    else
        FControleur = New<TControleurActiviteUtilisateurVerrouillageIU>(AGestionnaire, AParametres, 0u);

    CreerMenuDelais(ASkin);

    // The handler is kept in a member because the destructor has to remove the very one that was
    // added here.
    FSurInactivite = TNotificationVerrouillageIU(this, &TVerrouillageAdmin::SurInactivite);
    TInvocateurMultiple::Creer<TNotificationVerrouillageIU>(FGestionnaire)->Ajouter(FSurInactivite);
}

void TVerrouillageAdmin::CreerMenuDelais(TKorbsSkinData* ASkin)
{
    FMenu = new TKorPopupMenu();
    FMenu->setObjectName(QStringLiteral("MenuDelais"));
    try {
        // FCoche stays null when the picture is missing or empty, and ConstruireMenuDelais reads
        // that as the signal to use a check mark.
        const QImage coche = ChargerImageCache(QStringLiteral("CocheVerte"), std::nullopt, true);
        if (!coche.isNull())
            FCoche = new QIcon(QPixmap::fromImage(AvecCleTransparente(coche)));
    } catch (...) {
        // Without the picture the current delay is only checked.
        SignalerExceptionIgnoree("picture of the delay menu", TNiveauExceptionIgnoree::Info);
    }
    if (ASkin)
        FMenu->AppliquerCouleurs(CouleursMenuJeu(ASkin->SkinJeuxCouleurs()));
    ConstruireMenuDelais();
}

TVerrouillageAdmin::~TVerrouillageAdmin()
{
    // Unsubscribing comes first, so that no inactivity notification reaches a lock whose menu is
    // already gone. The menu was created without a parent, hence the explicit delete; its actions,
    // whose handlers hold this object, go with it.
    TInvocateurMultiple::Creer<TNotificationVerrouillageIU>(FGestionnaire)->Supprimer(FSurInactivite);
    delete FMenu;
    delete FCoche;
}

void TVerrouillageAdmin::SetVerrouille(bool AVerrouille)
{
    // Setting the state it already has touches neither the watch nor the subscribers.
    if (AVerrouille == FVerrouille)
        return;
    // Changed before the watch and the subscribers are called, so a subscriber that reads
    // GetVerrouille sees the new state.
    FVerrouille = AVerrouille;
    // Subscribers hear of the change even when the watch raised.
    struct TNotifier {
        TGestionnaireInvocateursMultiples& g;
        bool enErreur = true;
        // Runs on leaving SetVerrouille, whether normally or by an exception. Destructors are
        // noexcept by default, so without noexcept(false) a subscriber that throws on the normal
        // path would end the program. On the error path a second exception would do the same,
        // which is why that call is caught.
        ~TNotifier() noexcept(false)
        {
            TNotificationChangementVerrouillageIU n;
            TInvocateurMultiple::Creer<TNotificationChangementVerrouillageIU>(g)->GetInvocateur(n);
            if (enErreur) {
                try {
                    n();
                } catch (...) {
                    // The watch's error is the one that goes on.
                    SignalerExceptionIgnoree("lock change notification");
                }
            } else {
                n();
            }
        }
    } notifier{FGestionnaire};
    if (FVerrouille)
        FControleur->Desactiver();
    else
        FControleur->Activer();
    // Reached only when the watch did not raise; from here on a subscriber's exception goes to the
    // caller.
    notifier.enErreur = false;
}

uint32_t TVerrouillageAdmin::GetDelai()
{
    return FControleur->GetDelai();
}

// Also activates the watch, so choosing a delay starts it even after ActiverControle(false).
void TVerrouillageAdmin::SetDelai(uint32_t ASecondes)
{
    FControleur->SetDelai(ASecondes);
    FControleur->Activer();
}

void TVerrouillageAdmin::ActiverControle(bool AActiver)
{
    if (AActiver)
        FControleur->Activer();
    else
        FControleur->Desactiver();
}

QDateTime TVerrouillageAdmin::GetHeureVerrouillage()
{
    return FControleur->GetHeureVerrouillage();
}

const TMappingCardinalString& MappingDelais()
{
    // Built once, on the first call, from the ChoixDelais table; later calls return the same
    // object.
    static const TMappingCardinalString delais = [] {
        TMappingCardinalString m;
        for (const TChoixDelai& c : ChoixDelais)
            m.Affecter(c.Secondes, QString::fromUtf8(c.Libelle));
        return m;
    }();
    return delais;
}

void TVerrouillageAdmin::ConstruireMenuDelais()
{
    // Clearing deletes the actions the menu owns, together with their connections, so this must
    // not run while one of them is still emitting triggered. MenuDelaiClick queues the rebuild for
    // that reason.
    FMenu->clear();
    const uint32_t courant = GetDelai();
    const TMappingCardinalString& delais = MappingDelais();
    TIterateurMappingClef it = delais.Cles();
    uint32_t secondes = 0;
    while (it.Suivant(secondes)) {
        QAction* a = FMenu->addAction(delais.Valeur(secondes));
        a->setData(secondes);
        // The current delay carries the green tick; without the picture,
        // the menu's own check mark.
        if (secondes == courant) {
            if (FCoche) {
                a->setIcon(*FCoche);
            } else {
                a->setCheckable(true);
                a->setChecked(true);
            }
        }
        QObject::connect(a, &QAction::triggered, FMenu, [this, secondes] {
            try {
                MenuDelaiClick(secondes);
            } catch (...) {
                // A settings file that cannot be written keeps the old
                // delay on disk; the new one holds for this run.
                SignalerExceptionIgnoree("lock delay setting");
            }
        });
    }
}

void TVerrouillageAdmin::MenuDelaiClick(uint32_t ASecondes)
{
    if (ASecondes == GetDelai())
        return;
    // The menu is rebuilt after the action's signal has returned.
    QMetaObject::invokeMethod(FMenu, [t = Temoin(), this] {
        if (*t)
            ConstruireMenuDelais();
    }, Qt::QueuedConnection);
    SetDelai(ASecondes);
}

// Locking comes last: the edit is ended while its window still exists, and the subscribers to the
// lock change are told once the other windows have been dealt with.
void TVerrouillageAdmin::SurInactivite()
{
    TerminerSaisieEnCours(true);
    FermerAutresFenetres(nullptr);
    SetVerrouille(true);
}

bool TVerrouillageAdmin::AfficherMenuDelais(const QPoint& AEcran)
{
    if (FVerrouille)
        return false;
    if (AfficherMenu)
        AfficherMenu(FMenu, AEcran);
    else
        FMenu->Popup(AEcran.x(), AEcran.y());
    return true;
}

void TVerrouillageAdmin::BoutonMouseDown(TKorFlatBoutonImage* ABouton, Qt::MouseButton ABoutonSouris)
{
    if (ABoutonSouris != Qt::RightButton || FVerrouille)
        return;
    // The menu takes the mouse: the button never sees it leave, and would
    // stay drawn hovered until the mouse came back.
    QPointer<TKorFlatBoutonImage> bouton(ABouton);
    // Connected before the menu opens, so that a menu closed at once is not missed. The connection
    // serves a single closing; otherwise each right click would add one more handler to the shared
    // menu.
    QObject::connect(
        FMenu, &QMenu::aboutToHide, ABouton,
        [bouton] {
            if (bouton) {
                QEvent sortie(QEvent::Leave);
                QCoreApplication::sendEvent(bouton, &sortie);
            }
        },
        Qt::SingleShotConnection);
    AfficherMenuDelais(ABouton->mapToGlobal(QPoint(0, ABouton->height())));
}

void TVerrouillageAdmin::AttacherBouton(TKorFlatBoutonImage* ABouton, bool AAvecDecompte, bool AElargirParent)
{
    // The button and the timer belong to the window and may outlive the lock. The witness is
    // shared by value with their handlers, which do nothing once it reads false.
    auto temoin = Temoin();
    ABouton->OnSourisBas = [this, temoin](TKorFlatBoutonImage* b, Qt::MouseButton m, int, int,
                                          Qt::KeyboardModifiers) {
        if (*temoin)
            BoutonMouseDown(b, m);
    };
    ABouton->setVisible(true);

    if (AAvecDecompte && ABouton->parentWidget()) {
        QWidget* parent = ABouton->parentWidget();
        auto* panel = new TKorPanelArrondi(parent);
        panel->setObjectName(QStringLiteral("PanelDelaiAvantVerrouillage"));
        // The countdown takes 40 pixels to the left of the button. For a button at x = 100,
        // widening moves it to 140 and the panel gets 100; without widening the button stays and
        // the panel starts at 60, so that space must be free.
        if (AElargirParent) {
            parent->resize(parent->width() + LargeurDecompte, parent->height());
            ABouton->move(ABouton->x() + LargeurDecompte, ABouton->y());
        }
        panel->setGeometry(ABouton->x() - LargeurDecompte, ABouton->y(), LargeurDecompte, ABouton->height());
        panel->setToolTip(SDelaiAvantVerrouillage);
        panel->Arrondi().SetRayonCourbure(8);
        panel->Arrondi().SetParentRayonCourbure(true);
        panel->Arrondi().SetCoinsArrondis(
            {TCoinsArrondisKind::akBasGauche, TCoinsArrondisKind::akHautDroit, TCoinsArrondisKind::akBasDroit});
        panel->Arrondi().SetParentCoinsArrondis(true);
        panel->Arrondi().SetBordure(true);
        panel->Arrondi().SetLargeurBordure(1);
        panel->Arrondi().CouleurBordure().SetCouleurActive(CouleurBordureDecompte);
        panel->Arrondi().CouleurBordure().SetCouleurInactive(CouleurBordureDecompte);
        panel->Arrondi().SetCouleurBordure(panel->Arrondi().CouleurBordure());
        auto* texte = new QLabel(QStringLiteral("0:00"), panel);
        texte->setObjectName(QStringLiteral("TexteDelaiAvantVerrouillage"));
        texte->setAlignment(Qt::AlignCenter);
        texte->setGeometry(panel->rect());
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(11);
        texte->setFont(f);
        panel->setVisible(true);

        // A child of the button's parent, so it stops and is destroyed with that window. It holds
        // the label through a QPointer, and ActualiserDecompte skips a label that is gone.
        auto* timer = new TTimerRafraichissement(parent);
        timer->setObjectName(QStringLiteral("TimerRafraichissement"));
        timer->Panel = texte;
        // Twice a second, so that the seconds shown do not lag by a whole one.
        timer->setInterval(500);
        QObject::connect(timer, &QTimer::timeout, timer, [this, temoin, timer] {
            if (*temoin)
                ActualiserDecompte(timer);
        });
        timer->start();
    }
    ActualiserBouton(ABouton);
}

// Shows "off" when no countdown is running, that is while locked or with the watch stopped.
// Otherwise the rest is the lock time minus now, taken from the current activity controller's
// clock if there is one, else from the system.
QString TVerrouillageAdmin::TexteDecompteCourant()
{
    if (FVerrouille || !FControleur->EstActif())
        return QStringLiteral("off");
    const QDateTime maintenant = TControleurActiviteUtilisateur::Courant()
                                     ? TControleurActiviteUtilisateur::Courant()->Maintenant()
                                     : QDateTime::currentDateTime();
    return TexteDecompte(maintenant.msecsTo(FControleur->GetHeureVerrouillage()));
}

void TVerrouillageAdmin::ActualiserDecompte(TTimerRafraichissement* ATimer)
{
    if (ATimer->Panel)
        ATimer->Panel->setText(TexteDecompteCourant());
}

void TVerrouillageAdmin::ActualiserBouton(TKorFlatBoutonImage* ABouton)
{
    try {
        // Drawn in the reference set: the padlock takes the window's set.
        QImage image = ChargerGraphiqueRessource(TClasseGraphique::Png,
                                                 FVerrouille ? QStringLiteral("VerrouillerApplicationDeverrouiller")
                                                             : QStringLiteral("VerrouillerApplication"));
        if (TKorbsSkinData* skin = TOutilSkinnable::ChercherDansParents(ABouton))
            image = ImageDansLeJeu(image, skin->SkinJeuxCouleurs());
        ABouton->SetImage(image);
    } catch (...) {
        // A missing picture leaves the button's face; state and hint follow.
        SignalerExceptionIgnoree("picture of the lock button", TNiveauExceptionIgnoree::Info);
    }
    ABouton->setToolTip(FVerrouille ? SHintDeverrouiller : SHintVerrouiller);
    ABouton->SetDown(FVerrouille);
}

// ------------------------------------------------------- the authentication

namespace {

// Fails when the user table is not available, when no supervisor number is set (0), or when the
// record cannot be read. Callers treat all three as a refusal.
bool LireSuperviseur(TypeUtilisateur& AUtilisateur)
{
    TXiUtilisateur* u = GetXiUtilisateurs();
    return u && u->NumeroSuperviseur != 0 && u->Lire(u->NumeroSuperviseur, AUtilisateur);
}

} // namespace

bool TAuthentificationSorv::VerifierAdministrateur()
{
    // While unlocked nothing is asked; the password dialog is for the locked state.
    if (!GetVerrouille() && Controleur())
        return true;
    TypeUtilisateur superviseur;
    if (!LireSuperviseur(superviseur))
        return false;
    const bool ok = VerifierMotDePasse(QString(), superviseur.MotDePasse, superviseur.LoginUtilisateur);
    // Unlocking goes through SetVerrouille, so the watch restarts and the subscribers are told. A
    // wrong password or a cancelled check leaves the lock as it was.
    if (ok && GetVerrouille())
        SetVerrouille(false);
    return ok;
}

bool TAuthentificationSorv::MotDePasseAdministrateurSuffisant()
{
    TypeUtilisateur superviseur;
    if (!LireSuperviseur(superviseur))
        return false;
    QString clair = superviseur.MotDePasse.EnClair();
    // Eight characters are enough, seven are not. The clear text is overwritten as soon as its
    // length is known, and only the answer leaves the method.
    const bool suffisant = clair.size() >= 8;
    clair.fill(QChar(0));
    return suffisant;
}

void EnregistrerAuthentificationSorv(TAuthentificationSorv* AAuthentification)
{
    // Removes an earlier registration first, so registering again replaces it.
    RetirerAuthentificationSorv();
    auto* a = static_cast<IAdministrationAuthentification*>(AAuthentification);
    auto* v = static_cast<IVerrouillageAdministrationAuthentification*>(AAuthentification);
    TSingletonDictionnaireExtensions::AjouterExtension(IAdministrationAuthentification::IID, a);
    // Each pointer is noted only after its registration went through. If the second one raises,
    // RetirerAuthentificationSorv removes just the first.
    GEnregistrement().Administration = a;
    TSingletonDictionnaireExtensions::AjouterExtension(IVerrouillageAdministrationAuthentification::IID, v);
    GEnregistrement().Verrouillage = v;
}

void RetirerAuthentificationSorv()
{
    TEnregistrement& e = GEnregistrement();
    if (e.Administration)
        TSingletonDictionnaireExtensions::SupprimerExtension(IAdministrationAuthentification::IID);
    if (e.Verrouillage)
        TSingletonDictionnaireExtensions::SupprimerExtension(IVerrouillageAdministrationAuthentification::IID);
    // Emptying the record makes a second removal do nothing.
    e = TEnregistrement();
}

// The result is empty when no lock is registered, so callers must test it before use.
IPtr<IAdministrationAuthentification> AdministrationAuthentification()
{
    IPtr<IAdministrationAuthentification> a;
    TryGetExtensionTypee(a);
    return a;
}

IPtr<IVerrouillageAdministrationAuthentification> VerrouillageAdministrationAuthentification()
{
    IPtr<IVerrouillageAdministrationAuthentification> v;
    TryGetExtensionTypee(v);
    return v;
}

// ------------------------------------------------------- the other windows

void DefinirFichePrincipale(QWidget* AFiche)
{
    GFichePrincipale() = AFiche;
}

QWidget* FichePrincipale()
{
    return GFichePrincipale();
}

// Works on visible top-level windows, leaving out the kept one and its ancestors. True means that
// a closing was at least requested: a modal window may still be on screen when this returns.
bool FermerAutresFenetres(QWidget* AFiche)
{
    QWidget* garder = AFiche ? AFiche : FichePrincipale();
    bool ferme = false;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w == garder || !w->isVisible() || w->isAncestorOf(garder))
            continue;
        ferme = true;
        // Our own modal forms (the password dialog, the about box) close
        // with Cancel.
        if (auto* modale = dynamic_cast<TKorSkinFormArrondieModale*>(w)) {
            modale->Fermer(mrCancelModal);
            continue;
        }
        if (w->windowModality() == Qt::NonModal && !w->isModal()) {
            // Only hidden, so the window receives no close event and keeps its content.
            w->hide();
            continue;
        }
        // A modal window ends its own loop: as if the user pressed Escape,
        // then closed it.
        QApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        QApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
        QPointer<QWidget> p(w);
        QMetaObject::invokeMethod(w, [p] {
            if (p)
                p->close();
        }, Qt::QueuedConnection);
    }
    return ferme;
}

} // namespace sorv
