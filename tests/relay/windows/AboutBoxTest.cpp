/*
 * Checks the about box's layout and its ways out. Contact builds the data, with a second address
 * line that can be filled, blank or empty, and the rows below must move up when that line is
 * hidden. The button, the Escape key and closing the window must end the modal call with the same
 * result. Clicks on the contact labels go to a replaceable hook, which records the addresses.
 */
#include "relay/windows/about/AboutBox.h"
#include "ui/buttons/SkinButton.h"
#include "tests/support/ImagesEssai.h"
#include "tests/ui/support/SkinDeTest.h"

#include <QLabel>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace sorv {
namespace {

TypeInfosKorvane Contact(const QString& AAdresse2)
{
    TypeInfosKorvane i;
    // The name holds markup, which the plain text format checked on Societe shows as typed instead
    // of rendering it.
    i.Nom = QStringLiteral("Korvane <b>SA</b>");
    i.Adresse1 = QStringLiteral("1 rue de l'Exemple");
    i.Adresse2 = AAdresse2;
    i.Telephone = QStringLiteral("01 02 03 04 05");
    i.Fax = QStringLiteral("01 02 03 04 06");
    i.SiteWEB = QStringLiteral("https://www.korvane.example");
    // All the entries get another address before entry 2 is replaced, so the test can tell which
    // one the box shows.
    for (QString& m : i.AdresseMailSAV)
        m = QStringLiteral("autre@korvane.example");
    i.AdresseMailSAV[2] = QStringLiteral("sorv.sav@korvane.example");
    return i;
}

TEST(AboutBox, LignesDeContact)
{
    auto skin = test::SkinCommun();
    // Spaces alone count as empty, so the last two cases must hide the line.
    for (const char* adresse2 : {"75000 Paris", "   ", ""}) {
        TAboutBox box(nullptr, skin.get());
        box.AfficherContacts(Contact(QString::fromUtf8(adresse2)));
        box.show();
        const bool vide = QString::fromUtf8(adresse2).trimmed().isEmpty();
        EXPECT_EQ(box.LabelAdresse2->isVisible(), !vide) << adresse2;
        // The telephone row comes right under the last address line shown.
        const QLabel* dessus = vide ? box.LabelAdresse1 : box.LabelAdresse2;
        // bottom() is the last row inside a label, so + 1 is the first row below it and 4 is the
        // gap: a label at y 60, 15 high, has bottom 74 and puts the telephone at 79.
        EXPECT_EQ(box.LabelTelephone->y(), dessus->geometry().bottom() + 1 + 4) << adresse2;
        // Values 5 pixels right of the widest row label, all on one column.
        for (QLabel* v : {box.LabelNoTelephone, box.LabelNoFax, box.LabelEMail, box.LabelWeb})
            EXPECT_EQ(v->x(), box.LabelSiteWeb->width() + 5);
        EXPECT_EQ(box.LabelEMail->text(), QStringLiteral("sorv.sav@korvane.example"));
        EXPECT_EQ(box.Societe->textFormat(), Qt::PlainText);
        EXPECT_EQ(box.ClientWidth(), 411);
        EXPECT_EQ(box.ClientHeight(), box.BtnOk->geometry().bottom() + 1 + 5);
        // The button's right edge at 401 leaves 10 pixels in a client width of 411.
        EXPECT_EQ(box.BtnOk->geometry().right() + 1, 401);
    }
}

TEST(AboutBox, FermeturesEtLiens)
{
    const struct {
        const char* nom;
        std::function<void(TAboutBox*)> action;
    } cas[] = {
        {"bouton", [](TAboutBox* b) { QTest::mouseClick(b->BtnOk, Qt::LeftButton); }},
        {"echap", [](TAboutBox* b) { QTest::keyClick(b, Qt::Key_Escape); }},
        {"fermeture", [](TAboutBox* b) { b->close(); }},
    };
    for (const auto& c : cas) {
        TAboutBox box;
        // Queued before ShowModal, which blocks; the action runs once the modal loop is turning.
        QTimer::singleShot(0, &box, [&] { c.action(&box); });
        EXPECT_EQ(box.ShowModal(), 2) << c.nom;
        EXPECT_FALSE(box.isVisible()) << c.nom;
    }

    TAboutBox box;
    box.AfficherContacts(Contact(QString()));
    QStringList ouvertes;
    // Set before the clicks, so the addresses land in a list instead of being opened.
    box.OuvrirAdresse = [&](const QString& A) {
        ouvertes << A;
        return true;
    };
    box.show();
    QTest::mouseClick(box.LabelEMail, Qt::LeftButton);
    QTest::mouseClick(box.LabelWeb, Qt::LeftButton);
    // The mail label adds the "mailto:" prefix, while the web address is passed as it stands.
    EXPECT_EQ(ouvertes, (QStringList{"mailto:sorv.sav@korvane.example", "https://www.korvane.example"}));
    if (ImagesGardees()) {
        auto skin = test::SkinCommun();
        TAboutBox image(nullptr, skin.get());
        image.show();
        GarderImage(image.grab().toImage(), QStringLiteral("a-propos.png"));
    }
}

} // namespace
} // namespace sorv
