// Help sheets as stored and shown: the presentations, the text and title
// kept across them, the mascot box's design mode, the service showing a
// sheet modally, the rich-text frame's modes and drafts.

#include "../dialogs/PiloteBoites.h"

#include "ui/buttons/SkinButton.h"
#include "ui/help/MonsieurFiche.h"
#include "ui/help/MrFicheEditeur.h"
#include "ui/help/TraductionEditeur.h"
#include "ui/panels/PanelTitre.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace sorv;

namespace {

// Wraps the given properties in a minimal sheet. They are inserted as they are just before "end",
// so each line has to bring its own indent and final newline.
QString Fiche(const char* AProprietes)
{
    return QStringLiteral("object F: TKorTraductionEditeur\n  Titre = 'Aide'\n"
                          "  TexteRiche = '<p>Bonjour</p>'\n") +
           QString::fromUtf8(AProprietes) + QStringLiteral("end\n");
}

TEST(TraductionEditeur, SampleSheetInTheMascotBox)
{
    QString texte;
    ASSERT_TRUE(LireFiche(QStringLiteral("FicheConnexionRelais"), texte));
    TKorTraductionEditeur e(nullptr, false);
    ASSERT_TRUE(e.ChargerFiche(texte));
    EXPECT_EQ(e.TypeCourant(), TKorTypeEditeur::KorAide);
    // The cast proves that the help type is shown in the mascot box, and the ASSERT stops the test
    // before a null pointer is used.
    auto* aide = dynamic_cast<TKorMrFicheEditeur*>(e.Boite());
    ASSERT_NE(aide, nullptr);
    EXPECT_EQ(aide->objectName(), QStringLiteral("BoiteDialogue"));
    EXPECT_EQ(aide->Caption(), QStringLiteral("Connexion au serveur"));
    EXPECT_EQ(aide->Boutons(), TKorBDBoutons({KorBFermer}));
    EXPECT_EQ(e.Cadre()->TypeEditeur(), TKorTypeEditeur::KorAide);
    EXPECT_TRUE(e.Cadre()->Editeur()->isReadOnly());
    EXPECT_TRUE(e.Cadre()->Editeur()->toPlainText().contains(QStringLiteral("postés clients")));
    // The page gives the box's client area.
    EXPECT_EQ(aide->ClientWidth(), 420);
    EXPECT_EQ(aide->ClientHeight(), 200);
    // Text that is not a sheet is reported by a false return, not by an exception.
    EXPECT_FALSE(e.ChargerFiche(QStringLiteral("pas une fiche")));
}

TEST(TraductionEditeur, StoredTypeNotPossibleGivesTheFirstPossible)
{
    struct Cas {
        const char* Proprietes;
        TKorTypeEditeur Attendu;
    };
    // Aide is possible unless a sheet says otherwise, so it receives a stored type that is
    // switched off or unknown. With Aide off and both Information and Confirmation on, Information
    // comes first. With nothing possible the type is KorAucun.
    const Cas cas[] = {
        {"  TypeCourant = KorBoite\n", TKorTypeEditeur::KorAide},
        {"  Boite.Possible = True\n  TypeCourant = KorBoite\n", TKorTypeEditeur::KorBoite},
        {"  Information.Possible = True\n  Confirmation.Possible = True\n  Aide.Possible = False\n"
         "  TypeCourant = KorAide\n",
         TKorTypeEditeur::KorInformation},
        {"  Aide.Possible = False\n  TypeCourant = KorAide\n", TKorTypeEditeur::KorAucun},
        {"  TypeCourant = KorInconnu\n", TKorTypeEditeur::KorAide},
    };
    for (const Cas& c : cas) {
        TKorTraductionEditeur e(nullptr, false);
        ASSERT_TRUE(e.ChargerFiche(Fiche(c.Proprietes)));
        EXPECT_EQ(e.TypeCourant(), c.Attendu) << c.Proprietes;
        // KorAucun is the one case without a box, so Boite() may be null and callers have to check
        // it. The frame exists even then.
        EXPECT_EQ(e.Boite() == nullptr, c.Attendu == TKorTypeEditeur::KorAucun) << c.Proprietes;
        EXPECT_NE(e.Cadre(), nullptr);
    }
}

TEST(TraductionEditeur, ChangingThePresentationKeepsTextAndTitle)
{
    TKorTraductionEditeur e(nullptr, true);
    e.resize(500, 400);
    // Three presentations are possible in this sheet: the two named here, and Aide, which is on by
    // default.
    ASSERT_TRUE(e.ChargerFiche(Fiche("  Boite.Possible = True\n  Confirmation.Possible = True\n"
                                     "  Confirmation.Boutons = [KorBYes, KorBNo]\n  TypeCourant = KorBoite\n")));
    ASSERT_EQ(e.TypeCourant(), TKorTypeEditeur::KorBoite);
    // Built with true, the editor holds the box as its own child widget.
    EXPECT_EQ(e.Boite()->parentWidget(), &e);
    e.SetMode(TKorModeEditeur::KorMConception);
    EXPECT_FALSE(e.Cadre()->Editeur()->isReadOnly());
    // The edits are made in the frame and the box, not through the editor object, so a switch has
    // to collect them before it builds the next presentation.
    e.Cadre()->Editeur()->setHtml(QStringLiteral("<p>Texte revu</p>"));
    e.Boite()->SetCaption(QStringLiteral("Titre revu"));

    e.SetTypeCourant(TKorTypeEditeur::KorAide);
    ASSERT_EQ(e.TypeCourant(), TKorTypeEditeur::KorAide);
    EXPECT_EQ(e.Titre(), QStringLiteral("Titre revu"));
    EXPECT_TRUE(e.Cadre()->Editeur()->toPlainText().contains(QStringLiteral("Texte revu")));
    // Boite() is read again after the switch, since the help presentation uses a box class of its
    // own. The static_cast relies on the type asserted just above.
    EXPECT_EQ(static_cast<TKorMrFicheEditeur*>(e.Boite())->Caption(), QStringLiteral("Titre revu"));

    // Not possible: nothing changes.
    e.SetTypeCourant(TKorTypeEditeur::KorInformation);
    EXPECT_EQ(e.TypeCourant(), TKorTypeEditeur::KorAide);

    // The current confirmation box follows its buttons at once.
    e.SetTypeCourant(TKorTypeEditeur::KorConfirmation);
    ASSERT_NE(e.Boite(), nullptr);
    EXPECT_EQ(e.Boite()->Boutons(), TKorBDBoutons({KorBYes, KorBNo}));
    e.SetBoutons(TKorTypeEditeur::KorConfirmation, {KorBOK});
    EXPECT_EQ(e.Boite()->Boutons(), TKorBDBoutons({KorBOK}));

    // Switching the current type off falls back to the first possible one.
    e.SetPossible(TKorTypeEditeur::KorConfirmation, false);
    EXPECT_EQ(e.TypeCourant(), TKorTypeEditeur::KorBoite);
    EXPECT_TRUE(e.TexteRiche().contains(QStringLiteral("Texte revu")));
}

TEST(MrFicheEditeur, DesignModeEditsTheCaptionOnTheBand)
{
    TKorMrFicheEditeur m(nullptr, QStringLiteral("Avant"));
    // The caption's edit field exists only in design mode; outside it the accessor gives null.
    EXPECT_EQ(m.EditionCaption(), nullptr);
    m.SetMode(TKorModeEditeur::KorMConception);
    ASSERT_NE(m.EditionCaption(), nullptr);
    EXPECT_EQ(m.EditionCaption()->parentWidget(), m.PanelTitre());
    EXPECT_EQ(m.EditionCaption()->text(), QStringLiteral("Avant"));
    // The field starts 24 pixels from the left and leaves 8 on the right, hence the width less 32.
    // It starts 2 down with a height 2 less, so it reaches the bottom of the band.
    EXPECT_EQ(m.EditionCaption()->geometry(),
              QRect(24, 2, m.PanelTitre()->width() - 32, m.PanelTitre()->height() - 2));
    EXPECT_FALSE(m.CadreEditeur()->Editeur()->isReadOnly());
    // The caption follows the typing directly, with no need to leave design mode first.
    m.EditionCaption()->setText(QStringLiteral("Après"));
    EXPECT_EQ(m.Caption(), QStringLiteral("Après"));

    // Going back to viewing removes the field, so a pointer to it must not be kept across a mode
    // change. The text typed stays as the caption.
    m.SetMode(TKorModeEditeur::KorMVisualisation);
    EXPECT_EQ(m.EditionCaption(), nullptr);
    EXPECT_EQ(m.Caption(), QStringLiteral("Après"));
    // The qualified call reads the base class's caption, which must agree with the one the mascot
    // box gives.
    EXPECT_EQ(m.TKorCustomBoiteDeDialogue::Caption(), QStringLiteral("Après"));
    EXPECT_TRUE(m.CadreEditeur()->Editeur()->isReadOnly());
}

TEST(MonsieurFiche, ShowsAKnownSheetModally)
{
    IPtr<IMonsieurFiche> service(New<TMonsieurFiche>());
    QString titre;
    // Registered before the sheet is shown, because AfficherFiche does not return until its box is
    // closed, and this callback is what closes it.
    test::QuandBoite([&](TKorCustomBoiteDeDialogue* b) {
        titre = b->Caption();
        b->Bouton(KorBFermer)->Click();
    });
    EXPECT_EQ(service->AfficherFiche(QStringLiteral("FicheCafe")), 1);
    EXPECT_EQ(titre, QStringLiteral("Café"));
    // The box must be gone by the time the service answers, not just closed later by the event
    // loop.
    EXPECT_EQ(test::BoiteVisible(), nullptr);
    EXPECT_EQ(service->AfficherFiche(QStringLiteral("FicheInconnue")), 0);
}

TEST(CadreFiche, DraftsLoadOnlyByPlainNameFromTheirFolder)
{
    QTemporaryDir dossier;
    ASSERT_TRUE(dossier.isValid());
    // The file carries the .html extension but is asked for below as "Brouillon": the frame adds
    // the extension itself.
    QFile f(dossier.filePath(QStringLiteral("Brouillon.html")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<p>Brouillon de fiche</p>");
    // Closed before the frame reads it, so that the buffered text is on disk.
    f.close();
    TKorSkinCadreEditeur cadre;
    // The folder is set before the name, since setting the name loads the file at once.
    cadre.DossierFichiersRTF = dossier.path();
    cadre.SetFichierRTF(QStringLiteral("Brouillon"));
    EXPECT_EQ(cadre.FichierRTF(), QStringLiteral("Brouillon"));
    EXPECT_TRUE(cadre.Editeur()->toPlainText().contains(QStringLiteral("Brouillon de fiche")));
    // A valid draft is loaded when the loop starts, so the first refusal also proves that the old
    // name is cleared. "Brouillon.html" names the real file and is still refused, because only the
    // plain name is accepted.
    for (const char* nom : {"Absent", "../Brouillon", "Brouillon.html", ""}) {
        cadre.SetFichierRTF(QString::fromUtf8(nom));
        EXPECT_TRUE(cadre.FichierRTF().isEmpty()) << nom;
    }
    // The page follows the frame, in twips at 96 dots a inch.
    cadre.show();
    cadre.resize(480, 240);
    // An inch is 1440 twips, so a pixel is 1440 / 96 = 15 of them: 480 x 15 = 7200 and 240 x 15 =
    // 3600.
    EXPECT_EQ(cadre.Header(), (TTextHeader{7200, 3600}));
    // No bars take up room here, so the editor covers the whole frame.
    EXPECT_EQ(cadre.Editeur()->geometry(), QRect(0, 0, 480, 240));
}

} // namespace
