/*
 * Drives the update dialog through its public members, with stub callbacks in place of the
 * network, the browser and the installer. A run goes from a PreparerMiseAJour or PreparerAJour
 * call to ShowModal, which blocks, so the clicks are queued on a timer beforehand and play inside
 * its event loop. The main button starts SurLancerTelechargement, and that stub reports back
 * through DebutTelechargement, Progression and one closing call that decides what the dialog shows
 * next. Steps are gathered as strings in a list, so one comparison checks both their content and
 * their order. The last test covers the system warning box and changes process-wide options, which
 * it puts back.
 */
#include "ui/buttons/CheckBox.h"
#include "ui/buttons/SkinButton.h"
#include "ui/panels/PanelTitre.h"
#include "ui/frame/FicheSkinMAJAuto.h"
#include "ui/inputs/ListesEtBarresSkin.h"
#include "ui/patience/JaugeInfinie.h"
#include "tests/support/ImagesEssai.h"
#include "tests/ui/support/SkinDeTest.h"

#include "app/frame/ServiceNTKorvane.h"
#include "core/services/OptionsCommunProduits.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace sorv;

TEST(FicheSkinMAJAuto, SeulsLesLiensWebSOuvrent)
{
    const struct {
        const char* Adresse;
        bool Ouvrable;
    } cas[] = {
        {"https://www.korvane.test/notes", true},
        {"http://www.korvane.test/notes?v=3", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"smb://serveur/partage", false},
        {"http://", false},
        {"", false},
    };
    for (const auto& c : cas)
        EXPECT_EQ(LienMajOuvrable(c.Adresse), c.Ouvrable) << c.Adresse;

    TFicheSkinMAJAuto f;
    QStringList ouvertes;
    // Stands in for the browser: the address is recorded and success reported, so nothing opens
    // while the test runs.
    f.OuvrirAdresse = [&](const QString& A) {
        ouvertes.append(A);
        return true;
    };
    // A refused address must not even reach OuvrirAdresse. The comparison with a one-entry list
    // further down proves it, since a call made here would have added a second entry.
    f.PreparerMiseAJour("v", "d", "file:///etc/passwd");
    EXPECT_FALSE(f.OuvrirLien());
    f.PreparerMiseAJour("v", "d", "https://www.korvane.test/notes");
    // The dialog has to be shown: a child of a hidden window reports isVisible() as false anyway,
    // and the last check would then pass without proving anything.
    f.show();
    QTest::mouseClick(f.LienHypertexte, Qt::LeftButton);
    EXPECT_EQ(ouvertes, QStringList{"https://www.korvane.test/notes"});
    // No address, no link.
    f.PreparerMiseAJour("v", "d", "");
    EXPECT_FALSE(f.LienHypertexte->isVisible());
}

TEST(FicheSkinMAJAuto, TelechargementPuisInstallation)
{
    auto skin = test::SkinCommun();
    TFicheSkinMAJAuto f(skin.get());
    // Starts as the opposite of the expected result, so the final check fails if the callback is
    // not run.
    bool alerte = true;
    f.SurAlerteMaj = [&](bool A) { alerte = A; };
    f.SetAlerteMaj(true);
    f.PreparerMiseAJour("Nouvelle mise à jour disponible : Sorv 2027  2.0.5",
                        "Une nouvelle mise à jour est disponible depuis le 01/02/2027 sur le site korvane.test.",
                        "https://korvane.test/notes");
    QStringList etapes;
    // The whole download plays synchronously within the first click on BtnFermer, so when that
    // Click() returns the button and the label already describe the finished state.
    f.SurLancerTelechargement = [&] {
        f.DebutTelechargement();
        etapes.append(QString("boutons %1 %2").arg(f.BtnFermer->isEnabled()).arg(f.btnAnnuler->isEnabled()));
        // 50 bytes of 200 make 25 on the gauge, which counts in percent.
        f.Progression(50, 200);
        etapes.append(QString("jauge %1").arg(f.KorbsSkinGauge->value()));
        f.Progression(10, 0); // no total: the gauge stays at 0
        etapes.append(QString("jauge %1").arg(f.KorbsSkinGauge->value()));
        f.Progression(200, 200);
        f.FinTelechargement();
        return true;
    };
    // Queued before ShowModal, which does not return until the dialog closes. With &f as context,
    // the timer is dropped if the dialog is destroyed first.
    QTimer::singleShot(20, &f, [&] {
        GarderImage(f.grab().toImage(), QStringLiteral("sorv-maj-offerte.png"));
        // The box was ticked by SetAlerteMaj(true), so one click unticks it and SurAlerteMaj
        // receives false.
        QTest::mouseClick(f.CBAlerteMaj, Qt::LeftButton);
        f.BtnFermer->Click();
        etapes.append(f.BtnFermer->Caption() + "|" + f.lbProgression->text());
        GarderImage(f.grab().toImage(), QStringLiteral("sorv-maj-telechargee.png"));
        // The same button has a second role by now: the first click downloaded, this one accepts
        // the installation and ends ShowModal with 6.
        f.BtnFermer->Click();
    });
    EXPECT_EQ(f.ShowModal(), 6);
    // During the download the second button cancels.
    EXPECT_EQ(etapes, (QStringList{"boutons 0 1", "jauge 25", "jauge 0",
                                   "Installer la mise à jour|Téléchargement terminé."}));
    EXPECT_FALSE(alerte);
    EXPECT_FALSE(f.AlerteMaj());
    EXPECT_FALSE(f.isVisible());
}

TEST(FicheSkinMAJAuto, EchecEtModeAJour)
{
    auto skin = test::SkinCommun();
    TFicheSkinMAJAuto f(skin.get());
    f.PreparerMiseAJour("v", "d", "");
    // Height of the full offer, kept to measure the shorter "already up to date" form against it
    // below.
    const int hauteur = f.ClientHeight();
    f.SurLancerTelechargement = [&] {
        f.DebutTelechargement();
        f.EchecTelechargement();
        return false;
    };
    // A single click is enough: after EchecTelechargement and a false return the dialog closes by
    // itself with 2, the same result as a plain close.
    QTimer::singleShot(20, &f, [&] { f.BtnFermer->Click(); });
    EXPECT_EQ(f.ShowModal(), 2);
    EXPECT_EQ(f.lbProgression->text(), "Accès au serveur de mise à jour impossible!");

    // A download that raised: the run gets the exception after the close.
    f.SurLancerTelechargement = [&]() -> bool {
        f.DebutTelechargement();
        f.EchecTelechargement();
        throw EExceptionEchecTelech(SEchecTelechargement);
    };
    QTimer::singleShot(20, &f, [&] { f.BtnFermer->Click(); });
    // The throw happens in a click handled by the inner event loop, yet it must come out of
    // ShowModal. Running the same dialog again also shows that a failed round leaves it usable.
    EXPECT_THROW(f.ShowModal(), EExceptionEchecTelech);
    EXPECT_FALSE(f.isVisible());

    TFicheSkinMAJAuto a(skin.get());
    a.PreparerAJour("Vous êtes déjà en possession de la dernière version de :  SORV 2026  1.0.0");
    EXPECT_EQ(a.ClientHeight(), hauteur - 70);
    // Asked relative to the dialog, which is not shown yet; plain isVisible() would be false here
    // for its children, hidden or not.
    EXPECT_FALSE(a.BtnFermer->isVisibleTo(&a));
    EXPECT_FALSE(a.BtnFermer->isEnabled());
    EXPECT_FALSE(a.LabelDateMaj->isVisibleTo(&a));
    // The remaining button takes the place of the hidden one, so their right edges match.
    EXPECT_EQ(a.btnAnnuler->geometry().right(), a.BtnFermer->geometry().right());
    QTimer::singleShot(20, &a, [&] {
        GarderImage(a.grab().toImage(), QStringLiteral("sorv-maj-a-jour.png"));
        a.btnAnnuler->Click();
    });
    EXPECT_EQ(a.ShowModal(), 2);
}

// The download can be cancelled: its "Annuler" button cancels at once and
// the dialog offers the download again; closing the dialog (its title bar,
// Escape) cancels too and closes it.
TEST(FicheSkinMAJAuto, AnnulationDuTelechargement)
{
    auto skin = test::SkinCommun();
    TFicheSkinMAJAuto f(skin.get());
    f.PreparerMiseAJour("v", "d", "https://korvane.test/notes");
    int annulations = 0;
    QStringList etapes;
    // Held in a variable so that each download round can be cancelled in its own way: the stub
    // reads it when it queues the timer, and it is changed before the second round.
    std::function<void()> agir;
    // A download that waits, as the real one does, until it is cancelled.
    f.SurAnnulerTelechargement = [&] { ++annulations; };
    f.SurLancerTelechargement = [&] {
        f.DebutTelechargement();
        etapes.append(QString("boutons %1 %2 %3")
                          .arg(f.BtnFermer->isEnabled())
                          .arg(f.btnAnnuler->isEnabled())
                          .arg(f.btnAnnuler->Caption()));
        // The second round starts with the count already at 1. Waiting for a change from this
        // value, not for a non-zero count, makes each round wait for its own cancellation.
        const int avant = annulations;
        QTimer::singleShot(20, &f, agir);
        QElapsedTimer t;
        t.start();
        // Events must be pumped here or the queued cancel would not run. The 5 second limit turns
        // a cancel that does not arrive into a "jamais annulé" entry instead of a hang.
        while (annulations == avant && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        etapes.append(annulations > avant ? "annulé" : "jamais annulé");
        // The false return does not settle the outcome alone: after EchecTelechargement it closes
        // the dialog, after this call the dialog goes back to its offer.
        f.TelechargementAnnule();
        return false;
    };
    agir = [&] { f.btnAnnuler->Click(); };
    QTimer::singleShot(20, &f, [&] {
        f.BtnFermer->Click();
        // Back to the offer: the download can be asked again.
        etapes.append(QString("%1 %2 %3|%4 %5")
                          .arg(f.isVisible())
                          .arg(f.BtnFermer->isEnabled())
                          .arg(f.BtnFermer->Caption())
                          .arg(f.btnAnnuler->Caption())
                          .arg(f.CBAlerteMaj->isVisible()));
        GarderImage(f.grab().toImage(), QStringLiteral("sorv-maj-annulee.png"));
        // Then closed through its title bar while it downloads again.
        agir = [&] { f.BarreDeTitre()->BoutonStandard(TBoutonTitre::Fermer)->Click(); };
        f.BtnFermer->Click();
    });
    EXPECT_EQ(f.ShowModal(), 2);
    EXPECT_FALSE(f.isVisible());
    // One per round: once from the button, once from the title bar. A cancel reported twice on
    // closing would show here.
    EXPECT_EQ(annulations, 2);
    EXPECT_EQ(etapes, (QStringList{"boutons 0 1 Annuler", "annulé", "1 1 Télécharger la mise à jour|Fermer 1",
                                   "boutons 0 1 Annuler", "annulé"}));
}

TEST(FicheSkinMAJAuto, OctetsRecusEnMots)
{
    // Values sit on the unit borders: 1023 stays in bytes and 1024 becomes "1,0 Ko". In the last
    // case 200 / 1024 is about 0.195, so 5.195 is rounded to "5,2 Mo".
    const struct {
        int64_t Octets;
        const char* Texte;
    } cas[] = {
        {0, "0 octets reçus"},
        {1023, "1023 octets reçus"},
        {1024, "1,0 Ko reçus"},
        {1536, "1,5 Ko reçus"},
        {5 * 1024 * 1024 + 200 * 1024, "5,2 Mo reçus"},
    };
    for (const auto& c : cas)
        EXPECT_EQ(TexteOctetsRecusMaj(c.Octets), QString::fromUtf8(c.Texte)) << c.Octets;
}

// A download whose size is not given: in the gauge's place, a gauge that
// moves and the bytes received; once done, the gauge full.
TEST(FicheSkinMAJAuto, SansTailleLaJaugeMontreLActivite)
{
    auto skin = test::SkinCommun();
    TFicheSkinMAJAuto f(skin.get());
    f.PreparerMiseAJour("Nouvelle mise à jour disponible : Sorv 2027  2.0.5",
                        "Une nouvelle mise à jour est disponible depuis le 01/02/2027 sur le site korvane.test.", "");
    QStringList etapes;
    // Snapshot of both gauges in one string. The byte text is added only while its label is
    // visible, so nothing after the last bar means the label is hidden.
    auto etat = [&] {
        etapes.append(QString("jauge %1 %2|activité %3 %4|%5")
                          .arg(f.KorbsSkinGauge->isVisible())
                          .arg(f.KorbsSkinGauge->value())
                          .arg(f.JaugeActivite->isVisible())
                          .arg(f.JaugeActivite->EnMarche())
                          .arg(f.lbOctetsRecus->isVisible() ? f.lbOctetsRecus->text() : QString()));
    };
    f.SurLancerTelechargement = [&] {
        f.DebutTelechargement();
        // A total of -1 says the size is not given, and the moving gauge must appear from this
        // first report, with 0 bytes received.
        f.Progression(0, -1);
        etat();
        // 300 * 1024 bytes read "300,0 Ko". The wait that follows processes events, without which
        // the moving gauge would not advance.
        f.Progression(300 * 1024, -1);
        // It moves while the download runs: its squares come into sight.
        EXPECT_TRUE(QTest::qWaitFor([&] { return f.JaugeActivite->Position() >= 60; }, 10000));
        etat();
        GarderImage(f.grab().toImage(), QStringLiteral("sorv-maj-sans-taille.png"));
        f.FinTelechargement();
        etat();
        GarderImage(f.grab().toImage(), QStringLiteral("sorv-maj-sans-taille-fini.png"));
        return true;
    };
    QTimer::singleShot(20, &f, [&] {
        f.BtnFermer->Click();
        f.BtnFermer->Click();
    });
    EXPECT_EQ(f.ShowModal(), 6);
    EXPECT_EQ(etapes, (QStringList{"jauge 0 0|activité 1 1|0 octets reçus", "jauge 0 0|activité 1 1|300,0 Ko reçus",
                                   "jauge 1 100|activité 0 0|"}));
}

namespace {

// Looks the box up among the top-level widgets, because the code that creates it hands out no
// pointer. Hidden boxes are skipped, and null means none is on screen.
QMessageBox* BoiteSysteme()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
            return b;
    return nullptr;
}

} // namespace

// The developer's test-address warning: a system box without a title, with
// the warning icon, shown by the update in window mode; it closes by itself.
TEST(FicheSkinMAJAuto, AvertissementDeTestEnBoiteSysteme)
{
    ForcerModeSansAffichage(0);
    InstallerFicheMajAuto();
    OptionsCommunProduits().majautoserviceweb.urltestactive = true;
    QString titre, texte;
    QMessageBox::Icon icone = QMessageBox::NoIcon;
    // Queued first because building TMAJAuto shows the box and waits on it. The ASSERT inside
    // leaves only this lambda, not the test; the empty values collected then fail the checks
    // below.
    QTimer::singleShot(0, [&] {
        QMessageBox* b = BoiteSysteme();
        ASSERT_NE(b, nullptr);
        titre = b->windowTitle();
        texte = b->text();
        icone = b->icon();
        GarderImage(b->grab().toImage(), QStringLiteral("sorv-maj-avertissement-test.png"));
        QTest::mouseClick(b->button(QMessageBox::Ok), Qt::LeftButton);
    });
    {
        // The inner scope destroys the update object before the dialog factory is withdrawn.
        TMAJAuto maj(false, TypeVersion::Create({3, 1, 0, 0}), {TypeMajOptionRecherche::MajOR_VersionSuperieure});
        EXPECT_NE(maj.FFicheMAJAuto, nullptr);
    }
    EXPECT_TRUE(titre.isEmpty());
    EXPECT_EQ(texte, SConfigTestMaj);
    EXPECT_EQ(icone, QMessageBox::Warning);

    // Left alone, it goes after its delay: nothing waits on it.
    bool vue = false;
    QTimer::singleShot(0, [&] { vue = BoiteSysteme() != nullptr; });
    // Nobody clicks this time: the call has to return once the delay of 50 has run out, and the
    // queued lookup proves that the box was really shown meanwhile.
    AfficherAvertissementSysteme(SConfigTestMaj, 50);
    EXPECT_TRUE(vue);
    EXPECT_EQ(BoiteSysteme(), nullptr);

    // Options, factory and display mode are shared by the whole process, so they are put back for
    // the tests that run after this one.
    OptionsCommunProduits() = OptionsCommunProduitsParDefaut();
    RetirerFicheMajAuto();
    EXPECT_FALSE(FabriqueFicheMajAutoDefinie());
    ForcerModeSansAffichage(-1);
}
