/*
 * Exercises the administration lock: a watch counts down a delay of inactivity, and its expiry
 * locks the program and closes the windows other than the main one. VerifierAdministrateur opens
 * the lock again once the supervisor's password is typed. Banc joins a lock, its watch, settings
 * kept in an XML document and a clock that the tests move by hand, so minutes pass without
 * waiting. BaseSuperviseur supplies the account and Saisies plays the user in the password dialog;
 * both register themselves globally and withdraw in their destructors.
 */
#include "relay/windows/lock/VerrouillageAdmin.h"
#include "relay/windows/about/AboutBox.h"
#include "relay/windows/lock/DlgVerificationMDP.h"
#include "store/users/AccesBaseUtilisateurs.h"
#include "ui/buttons/FlatBoutonImage.h"
#include "ui/buttons/SkinButton.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/menus/KorPopupMenu.h"
#include "tests/relay/support/Attente.h"
#include "tests/support/ImagesEssai.h"
#include "tests/ui/support/SkinDeTest.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <libxml/tree.h>

namespace sorv {
namespace {

// The settings document as the watch sees it: sections under "ROOT".
class TParametresEssai : public TObjetInterfacable, public virtual IPersistanceParametresApplicatif {
    SORV_CLASSE(TParametresEssai, TObjetInterfacable)
    SORV_INTERFACES(IPersistanceParametresApplicatif)

public:
    TParametresEssai() : TObjetInterfacable(true)
    {
        // The document starts with a bare root, so a delay that was not stored is a section that
        // does not exist.
        FDoc = xmlNewDoc(BAD_CAST "1.0");
        xmlDocSetRootElement(FDoc, xmlNewNode(nullptr, BAD_CAST "ROOT"));
    }
    // Frees the whole tree, so no node obtained from GetRacine or GetSection may be used after
    // this object is gone.
    ~TParametresEssai() override { xmlFreeDoc(FDoc); }

    bool Sauvegarder() override
    {
        // Nothing goes to disk; the count lets a test tell a real change of delay from a choice
        // that changes nothing.
        ++Sauvegardes;
        return true;
    }
    void Charger() override {}
    xmlNodePtr GetRacine() override { return xmlDocGetRootElement(FDoc); }
    bool ChercherSection(const QString& ATag, xmlNodePtr& ANoeud, bool& AAnterieure, int32_t& AVersion) override
    {
        // Each section found is reported as current and of version 1, without reading its VERSION
        // attribute.
        AAnterieure = false;
        AVersion = 1;
        ANoeud = Section(ATag);
        return ANoeud != nullptr;
    }
    // Finds the section or creates it. With ARemplacer an existing one is dropped first along with
    // its children, so storing a second delay leaves one Delai element, not two.
    void GetSection(const QString& ATag, int32_t AVersion, bool ARemplacer, xmlNodePtr& ANoeud) override
    {
        ANoeud = Section(ATag);
        if (ANoeud && ARemplacer) {
            // The node has to leave the tree before it is freed; otherwise its parent would keep a
            // dangling pointer and xmlFreeDoc would free it a second time.
            xmlUnlinkNode(ANoeud);
            xmlFreeNode(ANoeud);
            ANoeud = nullptr;
        }
        if (!ANoeud) {
            // The temporary from toUtf8() lives until the end of this statement, which is enough
            // because xmlNewChild copies the name.
            ANoeud = xmlNewChild(GetRacine(), nullptr, BAD_CAST ATag.toUtf8().constData(), nullptr);
            xmlSetProp(ANoeud, BAD_CAST "VERSION", BAD_CAST QByteArray::number(AVersion).constData());
        }
    }

    // The section as text, for the assertions.
    QString Texte()
    {
        // Level 0 and format 0 give one line without indentation, so the result can be compared
        // exactly. The text is copied into a QString before the buffer goes.
        xmlBufferPtr b = xmlBufferCreate();
        xmlNodeDump(b, FDoc, GetRacine(), 0, 0);
        const QString t = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(b)));
        xmlBufferFree(b);
        return t;
    }
    // Takes raw text so that a test can store something that is not a number, such as "dix" or an
    // empty string.
    void PoserDelai(const char* ATexte)
    {
        xmlNodePtr s = nullptr;
        GetSection(SSectionControleurActivite, 1, true, s);
        xmlNewTextChild(s, nullptr, BAD_CAST "Delai", BAD_CAST ATexte);
    }
    int Sauvegardes = 0;

private:
    xmlNodePtr Section(const QString& ATag)
    {
        // Children of the root can also be text nodes, so the type is checked before the name. The
        // first match wins, and null means there is none.
        for (xmlNodePtr n = GetRacine()->children; n; n = n->next)
            if (n->type == XML_ELEMENT_NODE && QString::fromUtf8(reinterpret_cast<const char*>(n->name)) == ATag)
                return n;
        return nullptr;
    }
    xmlDocPtr FDoc;
};

class TGestionBaseEssai : public TObjetInterfacable, public virtual IGestionBaseUtilisateurs {
    SORV_CLASSE(TGestionBaseEssai, TObjetInterfacable)
    SORV_INTERFACES(IGestionBaseUtilisateurs)

public:
    TGestionBaseEssai() : TObjetInterfacable(true) {}
    TBaseXiUtilisateurs* GetBaseXi() override { return Base.get(); }
    // The base belongs to this object, so the pointer from GetBaseXi is valid only as long as the
    // object lives.
    std::unique_ptr<TBaseXiUtilisateurs> Base{New<TBaseXiUtilisateurs>(0)};
};

} // namespace
SORV_DEFINIR_CLASSE(TParametresEssai, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TGestionBaseEssai, TObjetInterfacable, nullptr, nullptr)
namespace {

// A lock with its own manager, settings and clock.
struct Banc {
    // A fixed time in UTC keeps the additions below free of the real clock and of daylight saving
    // changes.
    QDateTime maintenant = QDateTime(QDate(2026, 3, 2), QTime(10, 0), Qt::UTC);
    // Members are destroyed in reverse order, so the manager, declared before the lock and the
    // watch, is still there when their references are released.
    TGestionnaireInvocateursMultiples gestionnaire;
    // The plain pointer gives access to the test's own members, and the IPtr beside it holds the
    // reference that keeps the object alive. The watch and the lock are held in the same way.
    TParametresEssai* parametres = New<TParametresEssai>();
    IPtr<IPersistanceParametresApplicatif> gardeParametres{parametres};
    TControleurActiviteUtilisateurVerrouillageIU* controleur = nullptr;
    IPtr<IControleurActiviteUtilisateur> gardeControleur;
    TAuthentificationSorv* verrou = nullptr;
    IPtr<IAdministrationAuthentification> gardeVerrou;
    int changements = 0;
    TNotificationChangementVerrouillageIU surChangement{this, &Banc::SurChangement};

    explicit Banc(const char* ADelaiEnregistre = nullptr)
    {
        // Stored before the watch is created, as when a program starts with settings from an
        // earlier run. A null pointer leaves the section out, which gives the default of 180
        // seconds.
        if (ADelaiEnregistre)
            parametres->PoserDelai(ADelaiEnregistre);
        // The watch reads the time through this lambda, so advancing maintenant moves its clock.
        // The lambda captures this, so a Banc has to stay where it was built.
        controleur = New<TControleurActiviteUtilisateurVerrouillageIU>(gestionnaire, parametres, 0u,
                                                                      [this] { return maintenant; });
        gardeControleur = controleur;
        verrou = New<TAuthentificationSorv>(gestionnaire, parametres, nullptr, controleur);
        gardeVerrou = static_cast<IAdministrationAuthentification*>(verrou);
        TInvocateurMultiple::Creer<TNotificationChangementVerrouillageIU>(gestionnaire)->Ajouter(surChangement);
    }
    // The handler points into this object and must leave the manager's list before the object
    // goes. Creer with the same manager reaches the same list again.
    ~Banc() { TInvocateurMultiple::Creer<TNotificationChangementVerrouillageIU>(gestionnaire)->Supprimer(surChangement); }
    void SurChangement() { ++changements; }
};

TEST(VerrouillageAdmin, TexteDuDecompte)
{
    // Under an hour the text shows minutes and seconds, from an hour up hours and minutes: 5400 s
    // gives 01:30 and 65 s gives 01'05''. Milliseconds are cut off rather than rounded, and a
    // negative time counts as zero.
    const struct {
        qint64 ms;
        const char* texte;
    } cas[] = {
        {(59 * 60 + 59) * 1000, "59'59''"},
        {(59 * 60 + 59) * 1000 + 999, "59'59''"},
        {90 * 60 * 1000, "01:30"},
        {3600 * 1000, "01:00"},
        {65 * 1000, "01'05''"},
        {0, "00'00''"},
        {-5000, "00'00''"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TexteDecompte(c.ms), QString::fromUtf8(c.texte)) << c.ms;
}

TEST(VerrouillageAdmin, UneActiviteReArmeLeDelai)
{
    Banc b;
    EXPECT_EQ(b.controleur->GetDelai(), 180u);
    // Stopped: nothing counts.
    EXPECT_FALSE(b.controleur->TraiterEvenement(QEvent::KeyPress, {}, true));
    b.verrou->ActiverControle(true);
    ASSERT_TRUE(b.controleur->EstActif());
    // The lock time is the current time plus the delay: 10:00:00 + 180 s = 10:03:00.
    EXPECT_EQ(b.verrou->GetHeureVerrouillage(), b.maintenant.addSecs(180));

    // It is now 10:01:40, so activity that counts shows up as a lock time of 10:04:40 instead of
    // 10:03:00.
    b.maintenant = b.maintenant.addSecs(100);
    // The rows run in order on one watch and depend on each other. A mouse move counts if the
    // program is active and the position differs from the last one recorded; a key press counts
    // even with the flag false, and a paint event does not.
    const struct {
        QEvent::Type type;
        QPoint position;
        bool active;
        bool compte;
    } suite[] = {
        {QEvent::MouseMove, {10, 10}, true, true},
        {QEvent::MouseMove, {10, 10}, true, false},  // same place: once
        {QEvent::MouseMove, {20, 20}, false, false}, // another program active
        {QEvent::MouseMove, {20, 20}, true, true},   // not recorded meanwhile
        {QEvent::KeyPress, {}, false, true},
        {QEvent::MouseButtonPress, {20, 20}, true, true},
        {QEvent::Paint, {}, true, false},
    };
    for (const auto& s : suite)
        EXPECT_EQ(b.controleur->TraiterEvenement(s.type, s.position, s.active), s.compte) << int(s.type);
    EXPECT_EQ(b.verrou->GetHeureVerrouillage(), b.maintenant.addSecs(180));

    // A real key press in a window of the program, through the filter.
    QWidget w;
    w.show();
    // At 10:02:30 the key press must move the lock time to 10:05:30. TraiterEvenement is not
    // called here, so the event has to reach the watch by itself.
    b.maintenant = b.maintenant.addSecs(50);
    QKeyEvent touche(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QApplication::sendEvent(&w, &touche);
    EXPECT_EQ(b.verrou->GetHeureVerrouillage(), b.maintenant.addSecs(180));
    EXPECT_EQ(b.verrou->TexteDecompteCourant(), QStringLiteral("03'00''"));
    // Half of the 180 seconds have gone, which leaves 01'30''.
    b.maintenant = b.maintenant.addSecs(90);
    EXPECT_EQ(b.verrou->TexteDecompteCourant(), QStringLiteral("01'30''"));

    // Expiry stops the watch; activity does not restart it.
    b.controleur->SurTimer();
    // 90 seconds were still left when SurTimer was called, so the call itself counts as expiry and
    // does not compare times.
    EXPECT_FALSE(b.controleur->EstActif());
    EXPECT_FALSE(b.controleur->TraiterEvenement(QEvent::KeyPress, {}, true));
}

TEST(VerrouillageAdmin, DelaiEnregistre)
{
    // Text that is not an unsigned number falls back to 180. "0" is a valid choice that means no
    // watch: ActiverControle(true) leaves it stopped and the countdown reads "off".
    const struct {
        const char* enregistre;
        uint32_t delai;
        bool actif;
        const char* decompte;
    } cas[] = {
        {nullptr, 180, true, "03'00''"},
        {"600", 600, true, "10'00''"},
        {"5400", 5400, true, "01:30"},
        {"0", 0, false, "off"},
        {"dix", 180, true, "03'00''"},
        {"", 180, true, "03'00''"},
        {"-4", 180, true, "03'00''"},
    };
    for (const auto& c : cas) {
        Banc b(c.enregistre);
        EXPECT_EQ(b.verrou->GetDelai(), c.delai) << c.enregistre;
        b.verrou->ActiverControle(true);
        EXPECT_EQ(b.controleur->EstActif(), c.actif) << c.enregistre;
        EXPECT_EQ(b.verrou->TexteDecompteCourant(), QString::fromUtf8(c.decompte)) << c.enregistre;
        // Reading and starting must not save, even when the stored text was unusable and the
        // default took its place.
        EXPECT_EQ(b.parametres->Sauvegardes, 0);
    }
}

TEST(VerrouillageAdmin, MenuDesDelais)
{
    Banc b;
    TKorPopupMenu* menu = b.verrou->MenuDelais();
    // Puts the menu into one string: label, delay in seconds, and a star on the chosen entry. The
    // mark can be a check or an icon, so either one counts.
    const auto coches = [menu] {
        QStringList l;
        for (QAction* a : menu->actions())
            l << QStringLiteral("%1=%2%3")
                     .arg(a->text())
                     .arg(a->data().toUInt())
                     .arg(a->isChecked() || !a->icon().isNull() ? "*" : "");
        return l.join(' ');
    };
    EXPECT_EQ(coches(), "3 min=180* 5 min=300 10 min=600 20 min=1200 30 min=1800 60 min=3600");

    // The current delay changes nothing.
    menu->actions()[0]->trigger();
    EXPECT_EQ(b.parametres->Sauvegardes, 0);
    // The watch was not running, and picking the delay already in force does not start it; picking
    // another one does, as the check further down shows.
    EXPECT_FALSE(b.controleur->EstActif());

    menu->actions()[2]->trigger();
    // Runs whatever the choice has left in the event queue before the results are read.
    QCoreApplication::processEvents();
    EXPECT_EQ(b.verrou->GetDelai(), 600u);
    EXPECT_EQ(b.parametres->Sauvegardes, 1);
    EXPECT_EQ(b.parametres->Texte(),
              "<ROOT><ControleurActiviteUtilisateur VERSION=\"1\"><Delai>600</Delai></ControleurActiviteUtilisateur></ROOT>");
    EXPECT_TRUE(b.controleur->EstActif());
    EXPECT_EQ(coches(), "3 min=180 5 min=300 10 min=600* 20 min=1200 30 min=1800 60 min=3600");

    // A new watch reads it back.
    Banc relu;
    relu.parametres->PoserDelai("600");
    // The manager is a different one but the settings are those of b, so the 600 read here is the
    // value that the menu saved.
    auto* c = New<TControleurActiviteUtilisateurVerrouillageIU>(relu.gestionnaire, b.parametres, 0u);
    IPtr<IControleurActiviteUtilisateur> garde(c);
    EXPECT_EQ(c->GetDelai(), 600u);
}

TEST(VerrouillageAdmin, BoutonEtMenuSelonEtat)
{
    Banc b;
    // Declared after b, so the window and its button are destroyed before the lock they are
    // attached to.
    QWidget parent;
    parent.resize(100, 30);
    auto* bouton = new TKorFlatBoutonImage(&parent);
    bouton->setGeometry(60, 2, 26, 26);
    // A toggle button, as the main window sets it up.
    bouton->SetGroupIndex(1);
    bouton->SetAllowAllUp(true);
    int menus = 0;
    // A counter stands in for the display, so the test sees that the menu would open without
    // having to close one.
    b.verrou->AfficherMenu = [&](TKorPopupMenu*, const QPoint&) { ++menus; };
    // Puts a countdown panel 40 pixels wide where the button was: the parent grows from 100 to
    // 140, and the button moves from x = 60 to 100.
    b.verrou->AttacherBouton(bouton, true, true);
    EXPECT_EQ(parent.width(), 140);
    EXPECT_EQ(bouton->x(), 100);
    auto* panel = parent.findChild<QWidget*>(QStringLiteral("PanelDelaiAvantVerrouillage"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->geometry(), QRect(60, 2, 40, 26));
    EXPECT_EQ(bouton->toolTip(), SHintVerrouiller);
    EXPECT_FALSE(bouton->Down());

    parent.show();
    QTest::mousePress(bouton, Qt::RightButton);
    QTest::mouseRelease(bouton, Qt::RightButton);
    EXPECT_EQ(menus, 1);

    b.verrou->SetVerrouille(true);
    b.verrou->ActualiserBouton(bouton);
    EXPECT_TRUE(bouton->Down());
    EXPECT_EQ(bouton->toolTip(), SHintDeverrouiller);
    QTest::mousePress(bouton, Qt::RightButton);
    QTest::mouseRelease(bouton, Qt::RightButton);
    EXPECT_EQ(menus, 1); // no menu while locked

    // The countdown shows "off" while locked.
    auto* texte = parent.findChild<QLabel*>(QStringLiteral("TexteDelaiAvantVerrouillage"));
    ASSERT_NE(texte, nullptr);
    // Polls the label instead of comparing at once, because its text need not change within the
    // SetVerrouille call.
    EXPECT_TRUE(essai::Attendre([&] { return texte->text() == QStringLiteral("off"); }));
    b.verrou->SetVerrouille(false);
    // The bench's clock stands still, so after unlocking the full 180 seconds show whenever the
    // label is refreshed.
    EXPECT_TRUE(essai::Attendre([&] { return texte->text() == QStringLiteral("03'00''"); }));
}

TEST(VerrouillageAdmin, VerrouillerArreteLaSurveillance)
{
    Banc b;
    b.verrou->ActiverControle(true);
    b.verrou->SetVerrouille(true);
    EXPECT_EQ(b.changements, 1);
    EXPECT_FALSE(b.controleur->EstActif());
    // Setting the state that is already in force sends no notification, so the count stays at 1
    // until the unlock below, which also restarts the watch.
    b.verrou->SetVerrouille(true);
    EXPECT_EQ(b.changements, 1);
    b.verrou->SetVerrouille(false);
    EXPECT_EQ(b.changements, 2);
    EXPECT_TRUE(b.controleur->EstActif());
}

// A users base with the supervisor "SPR" whose password is "secret-spr".
struct BaseSuperviseur {
    TGestionBaseEssai* gestion = New<TGestionBaseEssai>();
    IPtr<IGestionBaseUtilisateurs> garde{gestion};
    explicit BaseSuperviseur(bool AAvecSuperviseur = true)
    {
        // The lock looks the users base up in the global dictionary, so it is registered even when
        // it holds no supervisor; that case must fail for want of an account, not of a base.
        TSingletonDictionnaireExtensions::AjouterExtension(IGestionBaseUtilisateurs::IID,
                                                           static_cast<IGestionBaseUtilisateurs*>(gestion));
        if (!AAvecSuperviseur)
            return;
        TXiUtilisateur* u = gestion->Base->Utilisateurs();
        TypeUtilisateur x;
        u->InitialiserEnregistrement(x);
        x.Nom = QStringLiteral("SPR");
        x.LoginUtilisateur.SetEnClair(QStringLiteral("SPR"));
        x.MotDePasse.SetEnClair(QStringLiteral("secret-spr"));
        x.GenreUtilisateur = TypeGenreUtilisateur::GU_SuperUtilisateur;
        // Creation returns the record's number, which is then set as the supervisor's.
        u->NumeroSuperviseur = u->CreerAvecIdent(x, 11);
    }
    ~BaseSuperviseur() { TSingletonDictionnaireExtensions::SupprimerExtension(IGestionBaseUtilisateurs::IID); }
};

// Each time the dialog shows, types the next answer and presses a button
// ("" cancels).
struct Saisies {
    QStringList reponses;
    int affichages = 0;
    QStringList utilisateurs;
    Saisies()
    {
        // Password dialogs now come from this factory, which hooks SurAffichage on each of them.
        // The lambda captures this, so the destructor has to remove the factory.
        DefinirFabriqueDlgVerificationMDP([this] {
            auto* d = new TDlgVerificationMDP();
            d->SurAffichage = [this](TDlgVerificationMDP* AD) {
                // A "+" after the name marks a field that can be edited, so a plain "SPR" proves
                // that it is read-only.
                utilisateurs << QStringLiteral("%1%2").arg(AD->PUserName->text(), AD->PUserName->isEnabled() ? "+" : "");
                // Past the end of the list the answer is empty and cancels, so an unexpected extra
                // dialog closes instead of blocking the test.
                const QString r = affichages < reponses.size() ? reponses[affichages] : QString();
                ++affichages;
                QPointer<TDlgVerificationMDP> p(AD);
                // The typing waits for the event loop, when the dialog is up and can take keys.
                // With AD as context, the call is dropped if the dialog is destroyed first.
                QTimer::singleShot(0, AD, [p, r] {
                    if (r.isEmpty()) {
                        QTest::keyClick(p, Qt::Key_Escape);
                        return;
                    }
                    QTest::keyClicks(p->EditMotDePasse, r);
                    QTest::keyClick(p->EditMotDePasse, Qt::Key_Return);
                    // Return in the password field moves the focus to the OK button and does not
                    // accept the dialog, hence the click that follows.
                    EXPECT_EQ(p->focusWidget(), p->BtnOK);
                    QTest::mouseClick(p->BtnOK, Qt::LeftButton);
                });
            };
            return d;
        });
    }
    ~Saisies() { DefinirFabriqueDlgVerificationMDP(nullptr); }
};

TEST(VerrouillageAdmin, VerifierAdministrateur)
{
    // Three attempts are allowed. Case matters, so "secret-SPR" fails, but blanks around the
    // password are ignored. An open lock answers true and a missing supervisor answers false, both
    // without showing a dialog.
    const struct {
        const char* nom;
        bool verrouille;
        bool superviseur;
        QStringList reponses;
        bool resultat;
        int affichages;
        bool verrouilleApres;
    } cas[] = {
        {"ouvert", false, true, {}, true, 0, false},
        {"sans superviseur", true, false, {}, false, 0, true},
        {"trois erreurs", true, true, {"a", "secret-SPR", " b "}, false, 3, true},
        {"juste au troisieme", true, true, {"a", "b", "secret-spr"}, true, 3, false},
        {"blancs autour", true, true, {"  secret-spr  "}, true, 1, false},
        {"annule", true, true, {"x", ""}, false, 2, true},
    };
    for (const auto& c : cas) {
        Banc b;
        BaseSuperviseur base(c.superviseur);
        Saisies s;
        essai::TCaptureMessagesRelais messages;
        s.reponses = c.reponses;
        b.verrou->SetVerrouille(c.verrouille);
        EXPECT_EQ(b.verrou->VerifierAdministrateur(), c.resultat) << c.nom;
        EXPECT_EQ(s.affichages, c.affichages) << c.nom;
        EXPECT_EQ(b.verrou->GetVerrouille(), c.verrouilleApres) << c.nom;
        // Each wrong answer brings one message, a right answer or a cancel none: three errors give
        // 3, success at the third try 3 - 1 = 2, a cancel at the second 2 - 1 = 1. For the open
        // lock 0 - 1 would be negative, so max raises it to 0.
        const int erreurs = std::max(0, c.resultat || c.reponses.contains(QString()) ? c.affichages - 1 : c.affichages);
        EXPECT_EQ(messages.Retenus->Messages.size(), erreurs) << c.nom;
        for (const QString& m : messages.Retenus->Messages)
            EXPECT_EQ(m, SMotDePasseIncorrect);
        if (c.affichages > 0) {
            EXPECT_EQ(s.utilisateurs.first(), QStringLiteral("SPR")) << c.nom; // shown, not editable
        }
    }
}

TEST(VerrouillageAdmin, ExpirationFermeLesAutresFenetres)
{
    Banc b;
    QWidget principale;
    QLabel accueil(&principale);
    // An explicit hide() is needed, since showing the parent would otherwise show this label as
    // well.
    accueil.hide();
    // The main window shows its welcome picture while locked.
    struct Accueil {
        Banc& b;
        QLabel& l;
        void Changer() { l.setVisible(b.verrou->GetVerrouille()); }
    } a{b, accueil};
    TNotificationChangementVerrouillageIU surChangement(&a, &Accueil::Changer);
    TInvocateurMultiple::Creer<TNotificationChangementVerrouillageIU>(b.gestionnaire)->Ajouter(surChangement);
    // Names the window that expiry leaves open; outil, another top-level window, gets closed.
    DefinirFichePrincipale(&principale);
    principale.show();
    QWidget outil;
    outil.show();

    b.verrou->ActiverControle(true);
    TDlgVerificationMDP dlg;
    // ShowModal blocks, so the expiry has to be fired from inside the dialog's own event loop. The
    // lock then closes the dialog, and ShowModal returns the cancel result.
    dlg.SurAffichage = [&](TDlgVerificationMDP*) { QTimer::singleShot(0, [&] { b.controleur->SurTimer(); }); };
    EXPECT_EQ(dlg.ShowModal(), mrCancelMDP);
    EXPECT_TRUE(b.verrou->GetVerrouille());
    // The handler asks GetVerrouille itself, so the picture shows only if the state changes before
    // the notification goes out.
    EXPECT_TRUE(accueil.isVisible());
    EXPECT_TRUE(principale.isVisible());
    EXPECT_FALSE(outil.isVisible());
    EXPECT_FALSE(b.controleur->EstActif());

    // Any other modal window ends through Escape and a close.
    b.verrou->SetVerrouille(false);
    EXPECT_FALSE(accueil.isVisible());
    QDialog autre;
    QTimer::singleShot(0, [&] { b.controleur->SurTimer(); });
    EXPECT_EQ(autre.exec(), QDialog::Rejected);
    EXPECT_TRUE(b.verrou->GetVerrouille());

    // The about box, shown modally like the password dialog, ends with Cancel.
    b.verrou->SetVerrouille(false);
    TAboutBox apropos;
    // Queued before ShowModal blocks, so it fires while the box is open.
    QTimer::singleShot(0, [&] { b.controleur->SurTimer(); });
    EXPECT_EQ(apropos.ShowModal(), mrCancelModal);
    EXPECT_FALSE(apropos.isVisible());
    EXPECT_TRUE(b.verrou->GetVerrouille());
    EXPECT_FALSE(FermerAutresFenetres(nullptr)); // nothing left to close

    // The main window and the handler are locals of this test, so both registrations are undone
    // before they go out of scope.
    DefinirFichePrincipale(nullptr);
    TInvocateurMultiple::Creer<TNotificationChangementVerrouillageIU>(b.gestionnaire)->Supprimer(surChangement);
}

TEST(VerrouillageAdmin, EnregistreEtRetire)
{
    TGestionnaireInvocateursMultiples g;
    // Works with neither settings nor a watch passed in; the delay is then still the default of
    // 180 seconds.
    auto* a = New<TAuthentificationSorv>(g, nullptr, nullptr);
    // The witness is shared with the object and turns false when the object is destroyed, so it
    // can be read after a has become a dangling pointer.
    auto temoin = a->Temoin();
    EnregistrerAuthentificationSorv(a);
    EXPECT_TRUE(AdministrationAuthentification());
    EXPECT_TRUE(VerrouillageAdministrationAuthentification());
    EXPECT_EQ(a->GetDelai(), 180u);
    // No IPtr is held in this test, so this call destroys the object and a must not be used
    // afterwards.
    RetirerAuthentificationSorv();
    EXPECT_FALSE(AdministrationAuthentification());
    EXPECT_FALSE(VerrouillageAdministrationAuthentification());
    EXPECT_FALSE(*temoin); // the registry held the last references
}

TEST(VerrouillageAdmin, Images)
{
    auto skin = test::SkinCommun();
    TDlgVerificationMDP dlg(nullptr, skin.get());
    dlg.PUserName->setText(QStringLiteral("SPR"));
    dlg.PUserName->setEnabled(false);
    dlg.show();
    QTest::keyClicks(dlg.EditMotDePasse, QStringLiteral("abc"));
    const QImage image = dlg.grab().toImage();
    EXPECT_EQ(dlg.ClientWidth(), 216);
    EXPECT_EQ(dlg.ClientHeight(), 132);
    EXPECT_EQ(dlg.EditMotDePasse->echoMode(), QLineEdit::Password);
    // The size and the masked input are checked in each run; the pictures, and the bench for the
    // second one, are made only when images are kept.
    if (ImagesGardees()) {
        GarderImage(image, QStringLiteral("verrou-dialogue.png"));
        Banc b;
        QWidget parent;
        parent.setStyleSheet(QStringLiteral("background: #E0E8D0"));
        parent.resize(60, 30);
        auto* bouton = new TKorFlatBoutonImage(&parent);
        bouton->setGeometry(30, 2, 26, 26);
        b.verrou->AttacherBouton(bouton, true, true);
        b.verrou->ActiverControle(true);
        parent.show();
        auto* texte = parent.findChild<QLabel*>(QStringLiteral("TexteDelaiAvantVerrouillage"));
        // Waits for the label's text so that the picture is taken with the countdown in it.
        EXPECT_TRUE(essai::Attendre([&] { return texte->text() == QStringLiteral("03'00''"); }));
        GarderImage(parent.grab().toImage(), QStringLiteral("verrou-bouton.png"));
    }
}

} // namespace
} // namespace sorv
