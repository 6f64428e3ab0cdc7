/*
 * Drives the message manager through its boxes and checks their kind, buttons, answers, width,
 * hosted control, queue and timed closing. AfficherMessage blocks while a box waits, so QuandBoite
 * is armed first; its callback inspects the box and clicks a button, which lets the call return.
 * Closed boxes are freed by deferred deletion, so tests call Vider before looking for leftovers.
 */
#include "ui/buttons/SkinButton.h"
#include "ui/dialogs/GestionMessageSimpleSkin.h"
#include "ui/dialogs/Messages.h"
#include "ui/panels/PanelTitre.h"
#include "tests/ui/dialogs/PiloteBoites.h"

#include <QTest>
#include <gtest/gtest.h>

using namespace sorv;
using sorv::test::QuandBoite;

namespace {

IPtr<IGestionMessageSimple> Gestionnaire()
{
    return IPtr<IGestionMessageSimple>(New<TGestionMessageSimpleSkin>(true));
}

int BoitesVisibles()
{
    // Each visible top-level dialog adds one, the condition being converted to 0 or 1; hidden
    // boxes not yet freed are not counted.
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += dynamic_cast<QDialog*>(w) && w->isVisible();
    return n;
}

QStringList Libelles(TKorCustomBoiteDeDialogue* d)
{
    QStringList r;
    // Walks the button codes in numeric order, so the captions come in code order and not in
    // screen order. Codes without a button in this box give null and are skipped.
    for (int b = KorBYes; b <= KorBExporter; ++b)
        if (TKorbsSkinButton* c = d->Bouton(TKorBDBouton(b)))
            r << c->Caption();
    return r;
}

void Vider()
{
    // Deferred deletions normally wait for the event loop, which a test body does not return to.
    // This carries them out at once.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

TEST(GestionMessageSimpleSkin, SansAffichageReponseParDefaut)
{
    auto g = Gestionnaire();
    EXPECT_TRUE(g->GetOption());
    const int avant = int(QApplication::topLevelWidgets().size());
    // With the first argument false no box is created and the answer depends on the kind alone, as
    // the button byte stays 8: kinds 3 and 4 give 1, the others 6, including the unknown 9.
    for (auto [genre, attendu] : {std::pair{0, 6}, {1, 6}, {2, 6}, {3, 1}, {4, 1}, {9, 6}})
        EXPECT_EQ(g->AfficherMessage(false, QStringLiteral("m"), QStringLiteral("t"), uint8_t(genre), 8, nullptr,
                                     false, true),
                  attendu)
            << genre;
    EXPECT_EQ(int(QApplication::topLevelWidgets().size()), avant);
}

TEST(GestionMessageSimpleSkin, GenreEtBoutons)
{
    // The kind decides whether the button byte matters. Byte 12 gives Annuler and Valider for kind
    // 1 but only Fermer for kind 3, and byte 3 gives Oui and Non for kind 1 but only Fermer for
    // kind 4.
    struct Cas {
        uint8_t genre, octet;
        const char* type;
        QStringList libelles;
        TKorBDBouton clic;
        int32_t reponse;
        bool compteCommeMessage;
    } cas[] = {
        {0, 3, "Information", {"&Fermer"}, KorBFermer, 1, true},
        {3, 12, "Information", {"&Fermer"}, KorBFermer, 1, true},
        {1, 12, "Confirmation", {"&Annuler", "&Valider"}, KorBOK, 1, true},
        {1, 3, "Confirmation", {"&Oui", "&Non"}, KorBNo, 7, true},
        {1, 9 | 0x20, "Confirmation", {"&Oui", "&Fermer"}, KorBYes, 6, true},
        {4, 3, "Mascotte", {"&Fermer"}, KorBFermer, 1, true},
        {2, 0x10 | 0x40 | 0x80, "General", {"Oui pour tous", "Non pour tous", "&Réessayer"}, KorBRetry, 4, false},
    };
    auto g = Gestionnaire();
    for (const Cas& c : cas) {
        QString type;
        QStringList vus;
        bool affiche = false;
        QString titre;
        QuandBoite([&](TKorCustomBoiteDeDialogue* d) {
            // Kind 2 is not a TKorCustomMessage, hence the second cast, and it is also the one
            // kind that MessageAffiche does not count.
            if (auto* m = dynamic_cast<TKorCustomMessage*>(d))
                type = m->Genre() == TGenreMessage::Information    ? "Information"
                       : m->Genre() == TGenreMessage::Confirmation ? "Confirmation"
                                                                    : "Mascotte";
            else if (dynamic_cast<TKorSkinBoiteDeDialogueNCheckBox*>(d))
                type = "General";
            vus = Libelles(d);
            affiche = MessageAffiche();
            titre = dynamic_cast<INCheckBoxable*>(d)->CadreNCheckBox()->GetTitreMessage();
            // The click comes last because it ends the modal run; the box has to be read while it
            // is still open.
            d->Bouton(c.clic)->Click();
        });
        EXPECT_EQ(g->AfficherMessage(true, QStringLiteral("Le message"), QStringLiteral("Le titre"), c.genre,
                                     c.octet, nullptr, false, true),
                  c.reponse)
            << int(c.genre) << "/" << int(c.octet);
        EXPECT_EQ(type, QString::fromUtf8(c.type));
        EXPECT_EQ(vus, c.libelles) << int(c.genre);
        EXPECT_EQ(affiche, c.compteCommeMessage);
        // The title is the heading of information, question and error boxes.
        EXPECT_EQ(titre.isEmpty(), c.genre == 2 || c.genre == 4);
        EXPECT_FALSE(MessageAffiche());
    }
    Vider();
    EXPECT_EQ(BoitesVisibles(), 0);
}

TEST(GestionMessageSimpleSkin, LargeurAjusteeAuTexte)
{
    // Short texts are held at a minimum width of 300.
    EXPECT_EQ(LargeurMessageAjustee(QStringLiteral("Court"), QStringLiteral("Titre")), 300);
    const QString longue(60, QLatin1Char('M'));
    // Width is measured line by line, so the short first line has no effect and the long second
    // one pushes the result past 300.
    const int l = LargeurMessageAjustee(QStringLiteral("a\r\n") + longue, QStringLiteral("T"));
    EXPECT_GT(l, 300);
    // The bold title decides when it is the widest.
    EXPECT_GT(LargeurMessageAjustee(QStringLiteral("a"), QString(70, QLatin1Char('M'))), l);

    auto g = Gestionnaire();
    int largeur = 0;
    QuandBoite([&](TKorCustomBoiteDeDialogue* d) {
        largeur = dynamic_cast<INCheckBoxable*>(d)->GetLargeur();
        d->Bouton(KorBFermer)->Click();
    });
    g->AfficherMessage(true, QStringLiteral("Court"), QStringLiteral("Titre"), 0, 8, nullptr, true, true);
    EXPECT_EQ(largeur, 300);
}

TEST(GestionMessageSimpleSkin, ControleHebergeRendu)
{
    QWidget parent;
    parent.resize(500, 400);
    auto* hote = new QWidget(&parent);
    hote->setGeometry(10, 20, 200, 90);
    auto g = Gestionnaire();
    QWidget* parentPendant = nullptr;
    QSize taillePendant;
    int clientHauteur = 0;
    QuandBoite([&](TKorCustomBoiteDeDialogue* d) {
        // While the box is open the host belongs to it, not to its former parent. It keeps its 200
        // by 90 size, and the client height follows it at 90.
        parentPendant = hote->parentWidget();
        taillePendant = hote->size();
        clientHauteur = d->ClientHeight();
        d->Bouton(KorBNo)->Click();
    });
    EXPECT_EQ(g->AfficherMessage(true, {}, QStringLiteral("Hôte"), 1, 3, hote, false, true), 7);
    EXPECT_NE(parentPendant, &parent);
    EXPECT_EQ(taillePendant, QSize(200, 90));
    EXPECT_EQ(clientHauteur, 90);
    // Both the parent and the position must come back, since changing a widget's parent loses its
    // place in the old one.
    EXPECT_EQ(hote->parentWidget(), &parent);
    EXPECT_EQ(hote->geometry(), QRect(10, 20, 200, 90));
    Vider();

    // Asked without waiting, an information box with a host is still shown
    // at once so that the host comes back.
    QuandBoite([&](TKorCustomBoiteDeDialogue* d) { d->Bouton(KorBFermer)->Click(); });
    EXPECT_EQ(g->AfficherMessage(true, {}, QStringLiteral("Hôte"), 0, 8, hote, false, false), 1);
    EXPECT_EQ(hote->parentWidget(), &parent);
    Vider();
}

TEST(GestionMessageSimpleSkin, InformationEnFileEtLiberee)
{
    auto g = Gestionnaire();
    int32_t reponseB = -1;
    int attente = -1;
    QPointer<QWidget> premiere;
    // Boxes already handled. Passing the list to QuandBoite makes it wait for another box than A,
    // which is still open when the second callback is armed. QPointer entries turn null once their
    // box is freed.
    QList<QPointer<QWidget>> vues;
    QuandBoite([&](TKorCustomBoiteDeDialogue* a) {
        premiere = a;
        vues << a;
        // Requested without waiting while A is open: queued, answer 0.
        reponseB = g->AfficherMessage(true, QStringLiteral("B"), QStringLiteral("B"), 0, 8, nullptr, false, false);
        attente = NombreMessagesEnAttente();
        // Armed before A is closed, because B leaves the queue only after that and would otherwise
        // have nobody to click it.
        QuandBoite([&](TKorCustomBoiteDeDialogue* b) { b->Bouton(KorBFermer)->Click(); }, vues);
        a->Bouton(KorBFermer)->Click();
    });
    EXPECT_EQ(g->AfficherMessage(true, QStringLiteral("A"), QStringLiteral("A"), 0, 8, nullptr, false, true), 1);
    EXPECT_EQ(reponseB, 0);
    EXPECT_EQ(attente, 1);
    EXPECT_EQ(NombreMessagesEnAttente(), 0);
    Vider();
    EXPECT_EQ(BoitesVisibles(), 0);
    for (QWidget* w : QApplication::topLevelWidgets())
        EXPECT_EQ(dynamic_cast<TKorCustomMessage*>(w), nullptr) << "a box was not freed";
}

TEST(GestionMessageSimpleSkin, DeuxiemeInformationAttendLaPremiere)
{
    auto g = Gestionnaire();
    int32_t reponseB = -1;
    bool bMontreeAvantFermetureA = false;
    QList<QPointer<QWidget>> vues;
    QuandBoite([&](TKorCustomBoiteDeDialogue* a) {
        vues << a;
        // Guards the box in the timer's lambda, which runs after this callback has gone on to the
        // nested request.
        QPointer<TKorCustomBoiteDeDialogue> pa(a);
        // A closes a little later; B must not appear before that.
        QTimer::singleShot(30, a, [&, pa] {
            // Looks for a visible box other than A just before A closes, the last moment at which
            // B would be too early.
            bMontreeAvantFermetureA = test::BoiteVisible(vues) != nullptr;
            QuandBoite([&](TKorCustomBoiteDeDialogue* b) { b->Bouton(KorBFermer)->Click(); }, vues);
            pa->Bouton(KorBFermer)->Click();
        });
        // This request waits, so it blocks inside A's callback. The timer fires during that wait,
        // closes A and has B answered, and only then does reponseB receive its 1.
        reponseB = g->AfficherMessage(true, QStringLiteral("B"), QStringLiteral("B"), 3, 8, nullptr, false, true);
    });
    EXPECT_EQ(g->AfficherMessage(true, QStringLiteral("A"), QStringLiteral("A"), 0, 8, nullptr, false, true), 1);
    EXPECT_FALSE(bMontreeAvantFermetureA);
    EXPECT_EQ(reponseB, 1);
    EXPECT_FALSE(MessageAffiche());
    Vider();
}

TEST(GestionMessageSimpleSkin, MessageAvecDelai)
{
    auto g = Gestionnaire();
    QElapsedTimer chrono;
    chrono.start();
    // No callback is armed: the box has to close by itself after the 40 ms delay, or the call
    // would not return.
    g->AfficherMessageAvecDelai(QStringLiteral("Bientôt fermé"), QStringLiteral("T"), 40, 3, 8, true);
    // The bound is 10 ms below the delay, which tolerates a timer that fires slightly early.
    EXPECT_GE(chrono.elapsed(), 30);
    EXPECT_EQ(BoitesVisibles(), 0);
    Vider();
}
