// The connected-users page: rows from the relay's server role, relay rows
// expanded and collapsed, the loading bar, disconnection with confirmation.
#include "relay/windows/pages/FrameUtilisateursConnectesServeur.h"

#include "net/roles/KorClient.h"
#include "net/roles/ServeurIntf.h"
#include "relay/listener/ModuleServeurRelais.h"
#include "tests/relay/support/Attente.h"
#include "tests/relay/windows/pages/RepondeurMessages.h"
#include "tests/support/ImagesEssai.h"
#include "tests/support/PersistanceMemoire.h"
#include "ui/panels/PanelTitre.h"
#include "ui/skinlist/SkinListe.h"
#include "ui/colour/UtilitairesCouleur.h"
#include "ui/lists/SorvStringList.h"

#include <QMenu>
#include <QTest>
#include <QTimer>

#include <arpa/inet.h>

#include <gtest/gtest.h>

namespace sorv {
namespace {

using P = TypeGenreProcess;
using S = TypeStatutConnection;
// Counted in days, so the .5 is half a day. The fixture hands this value to the frame as its
// clock, which keeps displayed durations independent of the real time.
constexpr double Maintenant = 46000.5;

// Builds one row of the fixed list. A row that stands on its own carries its own ident as parent,
// while a row carried by a relay carries the relay's ident; the folding tests depend on that pair.
TypeAffUtilisateurConnecte Ligne(uint32_t AIdent, uint32_t AParent, P AGenre, const QString& AIdentite,
                                 S AStatut = S::AutoriseModif)
{
    TypeAffUtilisateurConnecte l;
    l.IdentConnexion = AIdent;
    l.IdentConnexionParent = AParent;
    l.GenreClient = AGenre;
    l.Statut = AStatut;
    l.StrIdentite = AIdentite;
    l.StrBase = QStringLiteral("Collège Jean Moulin 2026");
    l.GenreBaseDemandee = TypeGenreBaseDemandee::GBD_BasePubliee;
    // The second ident is padded to four digits after a literal 5: ident 7 gives "poste-7 : 50007"
    // and ident 12 gives "poste-12 : 50012", so each row has its own station text.
    l.Poste = QStringLiteral("poste-%1 : 5%2").arg(AIdent).arg(AIdent, 4, 10, QLatin1Char('0'));
    // One day, two hours and three minutes before the fixed clock: 1 + 2/24 + 3/1440 is about
    // 1.0854 days, which puts the start at about 45999.4146.
    l.HeureConnexion = Maintenant - (1 + 2.0 / 24 + 3.0 / 1440);
    return l;
}

// Fixed rows; records the disconnections.
class TActionEssai : public IActionAffichageUtilisateurConnecte {
public:
    void Remplir(TAffichageListeUtilisateurConnecte& ATable) override
    {
        // Emptied first because a refresh calls this again on the same table; without it the
        // second filling would add the eight rows to the eight already there.
        ATable.Vider();
        for (const auto& l : Lignes)
            ATable.AjouterUtilisateur(l);
        ++NbRemplissages;
    }
    // Only records the request and leaves the rows alone, so a disconnected client stays listed
    // and the same ident can be recorded twice in one test. Both lists grow together: entry i of
    // one belongs to entry i of the other.
    void DeconnecterClient(uint32_t AIdent, TypeModeDeconnexionApplicatif AMotif) override
    {
        Deconnexions << AIdent;
        Motifs << AMotif;
    }
    // The frame registers itself here when it is attached and passes null when it is detached. The
    // pointer is not owned.
    void SetActualisable(IActualisable* A) override { Actualisable = A; }
    uint32_t GetIdentConnexionPropre() override { return Propre; }

    // Tests may edit these rows directly, but the page shows the change only after the next
    // refresh calls Remplir.
    std::vector<TypeAffUtilisateurConnecte> Lignes;
    QList<uint32_t> Deconnexions;
    QList<TypeModeDeconnexionApplicatif> Motifs;
    IActualisable* Actualisable = nullptr;
    // Zero matches none of the fixture's rows; SetUp changes it to 8 so that one row becomes the
    // page's own connection.
    uint32_t Propre = 0;
    int NbRemplissages = 0;
};

// A teacher loading the base (25 %), a relay carrying three connections,
// an HTTP server, the own connection and a discovery-port presence.
class PageUtilisateurs : public ::testing::Test {
protected:
    // Rows, own ident, clock and product code are in place before SetAction, since attaching the
    // action fills the table at once from whatever it holds.
    void SetUp() override
    {
        // The markup in the name is deliberate: later tests expect it back character for character
        // in the question, the hint and the dragged text, which shows it is treated as plain text.
        auto charge = Ligne(2, 2, P::GP_Client, QStringLiteral("M. <b>Durand</b>"));
        charge.GenreUtilisateur = 1;
        charge.TailleTotale = 4000000;
        // 1,000,000 received out of 4,000,000 is the quarter that the loading-bar test measures in
        // pixels.
        charge.TailleRecu = 1000000;
        action.Lignes.push_back(charge);
        // Ident 5 is its own parent; the three rows added next name it as theirs and follow it
        // directly, which gives them positions 2 to 4.
        action.Lignes.push_back(Ligne(5, 5, P::GP_Relais, QString()));
        for (uint32_t i : {11u, 12u, 13u}) {
            auto l = Ligne(i, 5, P::GP_Client, QStringLiteral("Utilisateur %1").arg(i));
            // The remainders give three different user kinds: 11 gives 2, 12 gives 0 and 13 gives
            // 1.
            l.GenreUtilisateur = uint8_t(i % 3);
            action.Lignes.push_back(l);
        }
        action.Lignes.push_back(Ligne(7, 7, P::GP_ServeurHttp, QString()));
        action.Lignes.push_back(Ligne(8, 8, P::GP_Client, QStringLiteral("Administrateur")));
        // A presence differs from a connection in three ways here: it is not authorised, it came
        // over UDP and it has no connection time.
        auto udp = Ligne(9, 9, P::GP_Client, QStringLiteral("-"), S::NonAutorise);
        udp.Protocole = TypeDefinitionProtocole::UDP;
        udp.HeureConnexion = 0;
        action.Lignes.push_back(udp);
        action.Propre = 8;
        frame = std::make_unique<TFrameUtilisateurConnecte>();
        frame->Maintenant = [] { return Maintenant; };
        frame->CodeProduit = QStringLiteral("SORV");
        frame->resize(760, 240);
        frame->SetAction(&action);
    }
    // The frame keeps a plain pointer to the action, so it has to go first.
    void TearDown() override { frame.reset(); }

    // Takes zero-based positions among the displayed rows and replaces the previous selection. An
    // empty list therefore just clears it.
    void Selectionner(std::initializer_list<int> APositions)
    {
        frame->ListeConnections()->ViderSelection();
        // The list numbers its selectable rows from 1, so position 0 is row 1. Grid coordinates
        // are shifted by one more: the same position is grid row 2 in CellRect and TListCoord.
        for (int p : APositions)
            frame->ListeConnections()->SelectionnerLigne(uint32_t(p + 1));
    }

    essai::TCaptureMessagesPages capture;
    TActionEssai action;
    std::unique_ptr<TFrameUtilisateurConnecte> frame;
};

TEST_F(PageUtilisateurs, AttachingFillsAndRefreshesOnRequest)
{
    EXPECT_EQ(action.Actualisable, frame.get());
    EXPECT_EQ(frame->Table().NombreLignesAffichees(), 8);
    // Two grid rows come before the data, which is why position 0 sits in grid row 2.
    EXPECT_EQ(frame->ListeConnections()->Liste()->RowCount(), 8 + 2);
    // Drops the UDP presence, the last row. The refresh then goes through the pointer the action
    // received, the same path a real action would use.
    action.Lignes.pop_back();
    action.Actualisable->Actualiser();
    EXPECT_EQ(frame->Table().NombreLignesAffichees(), 7);
    // Detaching must also clear the pointer held by the action, otherwise a later refresh could
    // reach a frame that is gone.
    frame->SetAction(nullptr);
    EXPECT_EQ(action.Actualisable, nullptr);
}

// "Durée" moves on by itself: each tick of the one-second timer redraws
// the list while the page is shown.
TEST_F(PageUtilisateurs, DurationsAreRedrawnEachSecondWhileShown)
{
    QTimer* minuterie = frame->MinuterieDuree();
    EXPECT_EQ(minuterie->interval(), 1000);
    // The interval is set at construction, but the timer must not run for a page nobody sees.
    EXPECT_FALSE(minuterie->isActive());
    frame->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(frame.get()));
    EXPECT_TRUE(minuterie->isActive());

    // Counts the paint events that reach the list. Returning false lets each event continue to the
    // widget, so watching does not stop the drawing.
    struct Peintures : QObject {
        int n = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            n += e->type() == QEvent::Paint;
            return false;
        }
    } peintures;
    // Painting left over from show() is flushed before the filter is installed; otherwise it would
    // be counted as if the tick had caused it.
    QCoreApplication::processEvents();
    frame->ListeConnections()->Liste()->installEventFilter(&peintures);
    // Fires the signal by name, because QTimer::timeout is private and cannot be emitted from
    // outside, and because the test need not wait a full second.
    ASSERT_TRUE(QMetaObject::invokeMethod(minuterie, "timeout"));
    // A widget update is only queued, so the paint arrives later through the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return peintures.n > 0; }));
    frame->hide();
    EXPECT_FALSE(minuterie->isActive());
}

TEST_F(PageUtilisateurs, RelayCollapsesOnRequestAndTheNextRefreshExpandsIt)
{
    // Positions: 0 teacher, 1 relay, 2..4 carried, 5 HTTP, 6 own, 7 UDP.
    frame->BasculerDeploiement(1);
    // Eight rows less the three carried by the relay; the relay row itself stays.
    EXPECT_EQ(frame->Table().NombreLignesAffichees(), 5);
    frame->BasculerDeploiement(0); // not a relay: nothing
    EXPECT_EQ(frame->Table().NombreLignesAffichees(), 5);
    frame->BasculerDeploiement(1);
    EXPECT_EQ(frame->Table().NombreLignesAffichees(), 8);
    frame->BasculerDeploiement(1);
    // Folding is not kept across a refresh: the table is emptied and refilled, and a relay comes
    // back expanded.
    frame->Actualiser();
    EXPECT_EQ(frame->Table().NombreLignesAffichees(), 8);
}

// The same deletion is requested twice, first answered no and then yes. Both requests must ask the
// same question, and only the second may reach the action.
TEST_F(PageUtilisateurs, OneUserIsDisconnectedOnlyAfterYes)
{
    Selectionner({0});
    capture.Repondeur->Reponse = mrNo;
    frame->ListeConnectionsSurSuppression();
    EXPECT_TRUE(action.Deconnexions.isEmpty());
    capture.Repondeur->Reponse = mrYes;
    frame->ListeConnectionsSurSuppression();
    // The responder records each box as kind, buttons and text joined by "|", so the comparison
    // also fixes the icon and the two buttons offered.
    EXPECT_EQ(capture.Repondeur->Messages,
              QStringList(2, QStringLiteral("%1|%2|Voulez-vous vraiment déconnecter l'utilisateur 'M. <b>Durand</b>' ?")
                                 .arg(GMS_Question)
                                 .arg(BMS_Oui | BMS_Non)));
    EXPECT_EQ(action.Deconnexions, QList<uint32_t>{2});
    // value(0) gives a default on an empty list instead of asserting, so a missing disconnection
    // fails the test without stopping the program.
    EXPECT_EQ(action.Motifs.value(0), TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateur);
}

TEST_F(PageUtilisateurs, RelayAndSeveralRowsAskTheirOwnQuestion)
{
    capture.Repondeur->Reponse = mrYes;
    Selectionner({1});
    frame->ListeConnectionsSurSuppression();
    // These positions hold idents 2, 5, 8 and 9. Ident 8 is the own connection and 9 the presence,
    // which leaves 5 and then 2 after the 5 already recorded by the first request.
    Selectionner({0, 1, 6, 7});
    frame->ListeConnectionsSurSuppression();
    ASSERT_EQ(capture.Repondeur->Messages.size(), 2);
    EXPECT_TRUE(capture.Repondeur->Messages[0].endsWith(QStringLiteral("Voulez-vous vraiment déconnecter le Relais ?")));
    EXPECT_TRUE(capture.Repondeur->Messages[1].endsWith(
        QStringLiteral("Voulez-vous vraiment déconnecter les utilisateurs sélectionnés ?")));
    // The own connection and the presence are skipped; last selected first.
    EXPECT_EQ(action.Deconnexions, (QList<uint32_t>{5, 5, 2}));
}

TEST_F(PageUtilisateurs, OwnConnectionAndPresenceCannotBeDisconnected)
{
    // The answer is set to yes on purpose: if a question did appear, it would be accepted and the
    // disconnection would show up in the list below.
    capture.Repondeur->Reponse = mrYes;
    for (int pos : {6, 7}) {
        Selectionner({pos});
        frame->ListeConnectionsSurSuppression();
    }
    EXPECT_TRUE(capture.Repondeur->Messages.isEmpty());
    EXPECT_TRUE(action.Deconnexions.isEmpty());

    QMenu menu;
    Selectionner({6});
    frame->InitialiserMenuDeconnexion(&menu);
    // One menu object serves the three calls and holds a single entry after the second, so the
    // method has to clear the menu before filling it.
    ASSERT_EQ(menu.actions().size(), 1);
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Déconnecter l'utilisateur Administrateur"));
    // The own connection keeps its entry, only greyed, whereas an empty selection leaves no entry.
    EXPECT_FALSE(menu.actions()[0]->isEnabled());
    Selectionner({5});
    frame->InitialiserMenuDeconnexion(&menu);
    ASSERT_EQ(menu.actions().size(), 1);
    // An HTTP server has no identity to show, so its entry is named from CodeProduit with ".net"
    // added.
    EXPECT_EQ(menu.actions()[0]->text(), QStringLiteral("Déconnecter SORV.net"));
    EXPECT_TRUE(menu.actions()[0]->isEnabled());
    Selectionner({});
    frame->InitialiserMenuDeconnexion(&menu);
    EXPECT_TRUE(menu.actions().isEmpty());
}

TEST_F(PageUtilisateurs, LoadingBarCoversAQuarterOfTheStateCell)
{
    frame->show();
    const QImage image = frame->grab().toImage();
    GarderImage(image, QStringLiteral("utilisateurs-liste.png"));
    TSorvStringList* l = frame->ListeConnections()->Liste();
    // The state column's cell of the first data row, in frame coordinates.
    const QPoint origine = l->mapTo(frame.get(), QPoint(0, 0));
    const QRect cellule = l->CellRect(1, 2).translated(origine);
    // Wider than 100 pixels means a quarter of at least 25, enough for samples two pixels either
    // side of the bar's end to be meaningful.
    ASSERT_GT(cellule.width(), 100);
    // Read from the list's own colour set rather than written here, so the test follows a change
    // of colours.
    const QColor moyen = VersQColor(frame->ListeConnections()->JeuCouleurs().CouleurMoyen2);
    // Sampled just above the cell's lower edge, where the bar is expected.
    const int y = cellule.bottom() - 2;
    // For a cell 120 pixels wide the bar ends at 30: the samples at 28 and 32 must then be
    // coloured and white.
    const int quart = cellule.width() / 4;
    EXPECT_EQ(image.pixelColor(cellule.left() + 1, y), moyen);
    EXPECT_EQ(image.pixelColor(cellule.left() + quart - 2, y), moyen);
    EXPECT_EQ(image.pixelColor(cellule.left() + quart + 2, y), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(cellule.right() - 2, y), QColor(Qt::white));
}

TEST_F(PageUtilisateurs, HintsOnlyWhereTheListAllowsThem)
{
    // The flag alone changes nothing on screen; the refresh that follows copies it into the table.
    action.Lignes[0].ModeExclusifVerrouille = true;
    frame->Actualiser();
    TKorSkinListe* l = frame->ListeConnections();
    EXPECT_TRUE(frame->ListeConnectionsSurAutoriserHint(l, 1, QStringLiteral("EtatCnx")));
    EXPECT_FALSE(frame->ListeConnectionsSurAutoriserHint(l, 1, QStringLiteral("Base")));
    EXPECT_FALSE(frame->ListeConnectionsSurAutoriserHint(l, 2, QStringLiteral("EtatCnx")));
    // Row 99 is past the end and must be refused without being read.
    EXPECT_FALSE(frame->ListeConnectionsSurAutoriserHint(l, 99, QStringLiteral("EtatCnx")));
    QString colonne = QStringLiteral("EtatCnx");
    int sup = 0;
    EXPECT_EQ(frame->ListeConnectionsSurAccederHint(l, 2, 1, colonne, sup),
              QStringLiteral("L'état de la connexion de ce client empêche le passage en mode exclusif"));
    colonne = QStringLiteral("NomUtil");
    // The hint returns the name with its markup untouched.
    EXPECT_EQ(frame->ListeConnectionsSurAccederHint(l, 5, 1, colonne, sup), QStringLiteral("M. <b>Durand</b>"));
    colonne = QStringLiteral("Poste");
    EXPECT_TRUE(frame->ListeConnectionsSurAccederHint(l, 1, 1, colonne, sup).isEmpty());
    // The text dragged with the selection.
    Selectionner({});
    // With no row selected there is no name to give, so a fixed text stands in.
    EXPECT_EQ(frame->ListeConnectionsSurAccederInfoFantome(l, 0, 0), QStringLiteral("???"));
    Selectionner({5, 0});
    // Two rows are selected but one name is dragged: the teacher's, although position 5 was
    // selected first.
    EXPECT_EQ(frame->ListeConnectionsSurAccederInfoFantome(l, 0, 0), QStringLiteral("M. <b>Durand</b>"));
    // A modification request on a relay row folds it; never an edit.
    EXPECT_FALSE(frame->ListeConnectionsSurRequeteModification(l, TListCoord{0, 1 + 2}));
    EXPECT_EQ(frame->Table().NombreLignesAffichees(), 5);
}

TEST_F(PageUtilisateurs, KindPicturesTakeAFirstColumn)
{
    EXPECT_EQ(frame->ListeConnections()->Liste()->NombreColonnes(), 6) << "the relay has no pictures";
    // A single plain colour makes the picture recognisable from one pixel of the rendered page.
    QImage image(14, 14, QImage::Format_RGB32);
    image.fill(QColor(0, 0, 255));
    frame->SetImagesGenreProcess({{P::GP_Client, image}});
    TSorvStringList* l = frame->ListeConnections()->Liste();
    // The column exists only once pictures are supplied: six columns become seven, and displayed
    // ranks count from 1.
    ASSERT_EQ(l->NombreColonnes(), 7);
    EXPECT_EQ(l->NomColParRangAffiche(1), QStringLiteral("Icone"));
    frame->show();
    const QImage rendu = frame->grab().toImage();
    GarderImage(rendu, QStringLiteral("utilisateurs-icones.png"));
    // CellRect is relative to the list's client zone, so both the list's place in the frame and
    // that zone's offset are added. Grid row 2 is the teacher, a client, the one kind given a
    // picture.
    const QRect cellule = l->CellRect(0, 2).translated(l->mapTo(frame.get(), QPoint()) + l->ZoneClient().topLeft());
    EXPECT_EQ(rendu.pixelColor(cellule.left() + 6, cellule.top() + 6), QColor(0, 0, 255));
}

// Refreshes asked for by the application's exclusive-mode events.
TEST(ActionUtilisateurs, ExclusiveModeEventsRefresh)
{
    // Takes the page's place: only the number of refresh requests matters here.
    struct TCompteur : IActualisable {
        void Actualiser() override { ++N; }
        int N = 0;
    } compteur;
    TGestionnaireInvocateursMultiples evenements;
    // Publishes one event of each kind, looking up its invoker and then calling it. One call is
    // therefore worth two refreshes while an action is subscribed.
    const auto publier = [&] {
        TEvenementChangementModeExclusif m;
        evenements.Invocateur<TEvenementChangementModeExclusif>()->GetInvocateur(m);
        m();
        TEvenementChangementVerrouModeExclusif v;
        evenements.Invocateur<TEvenementChangementVerrouModeExclusif>()->GetInvocateur(v);
        v();
    };
    {
        // Built without a server role, so the events are the only source of refreshes. The inner
        // block ends its life, and its subscriptions, before the second publication.
        TActionUtilisateursConnectesServeur action(nullptr, &compteur, false, &evenements);
        publier();
        EXPECT_EQ(compteur.N, 2);
    }
    publier();
    EXPECT_EQ(compteur.N, 2) << "unsubscribed with the action";
}

// End to end: a client connected to the relay over loopback shows on the
// page and is disconnected from it with the administrator's motive.
TEST(PageUtilisateursRelais, ConnectedClientShowsAndIsDisconnected)
{
    essai::TCaptureMessagesPages capture;
    capture.Repondeur->Reponse = mrYes;
    // Declared before the module, which receives a plain pointer to it, so that it is destroyed
    // after the module.
    auto doc = IPtr<TPersistanceMemoire>(New<TPersistanceMemoire>());
    auto module = IPtr<TModuleServeurRelais>(New<TModuleServeurRelais>(doc.get()));
    module->SetIdentite(QStringLiteral("SORV"), QStringLiteral("0"), QStringLiteral("0"), false);
    TKorServeur& serveur = module->ServeurRelais();
    // Leaves the discovery port out: the test needs the TCP listener alone.
    serveur.FActivationUdp = false;
    serveur.Echange().SetTrouverInterlocuteur([](int32_t) { return IPtr<IInterlocuteur>(); });
    ASSERT_TRUE(serveur.Activer());
    // The page finds the listener in the registry.
    TSingletonDictionnaireExtensions::AjouterExtension(IServeur::IID, static_cast<IServeur*>(&serveur));
    {
        // The block destroys the page and the client before the listener leaves the registry and
        // is stopped.
        TFrameUtilisateursConnectesServeur page;
        page.resize(780, 200);
        EXPECT_EQ(page.PanelTitreConnections()->Caption(), QStringLiteral("Liste des utilisateurs connectés"));
        EXPECT_EQ(page.FrameListe()->Table().NombreLignesAffichees(), 0);

        TKorClient client;
        QList<TypeModeDeconnexionApplicatif> motifs;
        client.SetSurDeconnexionApplicatif([&](TCommunicationTcp*, int32_t, TypeModeDeconnexionApplicatif m, double) {
            motifs << m;
        });
        // The port is read from the listener once it is active, so the test does not depend on a
        // fixed number.
        client.Connecter(QStringLiteral("127.0.0.1"), QString::number(serveur.GetPortTcpNum()));
        // The page follows the role's client-change events by itself.
        ASSERT_TRUE(essai::Attendre([&] { return page.FrameListe()->Table().NombreLignesAffichees() == 1; }));
        Cardinal a = 0;
        TypeAffUtilisateurConnecte l;
        page.FrameListe()->Table().LireLigneAffichee(0, a, l);
        EXPECT_TRUE(l.Poste.startsWith(QStringLiteral("127.0.0.1:"))) << l.Poste.toStdString();
        EXPECT_EQ(l.Protocole, TypeDefinitionProtocole::TCP);
        page.show();
        GarderImage(page.grab().toImage(), QStringLiteral("utilisateurs-relais.png"));

        // The rest runs only if the rules allow this row to be disconnected in its present state.
        if (PeutDeconnecter(l, 0, true)) {
            page.FrameListe()->ListeConnections()->SelectionnerLigne(1);
            page.FrameListe()->ListeConnectionsSurSuppression();
            // The motive travels back over the connection, so it reaches the client some time
            // after the request.
            ASSERT_TRUE(essai::Attendre([&] { return !motifs.isEmpty(); }));
            EXPECT_EQ(motifs[0], TypeModeDeconnexionApplicatif::MDA_DeconnexionParAdministrateur);
        }
    }
    // The registry holds a plain pointer to the listener, so the entry is removed before the
    // module is released.
    TSingletonDictionnaireExtensions::SupprimerExtension(IServeur::IID);
    serveur.Desactiver(TContexteDesactivation(), true);
}

} // namespace
} // namespace sorv
