// Classing and entering a listening port: numbers by range, service names
// from the system's services file, spaces typed inside a number.
#include "relay/windows/pages/VclSaisiePort.h"

#include "tests/relay/windows/pages/RepondeurMessages.h"
#include "tests/relay/windows/pages/ServicesTcp.h"

#include <QFile>
#include <QRect>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace sorv {
namespace {


using essai::PremierServiceTcp;

TEST(SaisiePort, ClassesByRange)
{
    struct Cas {
        const char* Texte;
        uint8_t Classe;
        int64_t Port;
    };
    // The limits are tested on both sides: 1 to 49151 is reserved, 49152 to 65535 dynamic, and 0,
    // negative numbers and 65536 upwards are invalid. An invalid number is still handed back, so
    // that the message can name it.
    const Cas cas[] = {
        {"49600", CP_PortDynamique, 49600}, {"49152", CP_PortDynamique, 49152}, {"65535", CP_PortDynamique, 65535},
        {"5000", CP_PortReserve, 5000},     {"1", CP_PortReserve, 1},           {"49151", CP_PortReserve, 49151},
        {"0", CP_PortInvalide, 0},          {"70000", CP_PortInvalide, 70000},  {"65536", CP_PortInvalide, 65536},
        {"-1", CP_PortInvalide, -1},        {"-2147483648", CP_PortInvalide, -2147483648LL},
        // Beyond 32 bits it is no number: a name no service has.
        {"99999999999", CP_ServiceInconnu, 0}, {"sorv-aucun-service", CP_ServiceInconnu, 0},
    };
    for (const Cas& c : cas) {
        // No case expects -7, so a port left unwritten shows up, even for an unknown service,
        // which must give 0.
        int64_t port = -7;
        EXPECT_EQ(ClasserPort(QString::fromLatin1(c.Texte), 1, port), c.Classe) << c.Texte;
        EXPECT_EQ(port, c.Port) << c.Texte;
        // Only an invalid number is refused; a reserved port or an unknown service passes, with a
        // warning at most.
        EXPECT_EQ(ClasseAcceptee(c.Classe), c.Classe != CP_PortInvalide);
    }
}

TEST(SaisiePort, ServiceNameIsClassedByItsPort)
{
    QString nom;
    int attendu = 0;
    if (!PremierServiceTcp(nom, attendu))
        GTEST_SKIP() << "no services file";
    int64_t port = 0;
    // The first entry depends on the machine, so the expected class is worked out from its port.
    EXPECT_EQ(ClasserPort(nom, 1, port), attendu <= 49151 ? CP_PortReserve : CP_PortDynamique);
    EXPECT_EQ(port, attendu);
    // No protocol: no lookup under any protocol name succeeds.
    EXPECT_EQ(ClasserPort(nom, 9, port), CP_ServiceInconnu);
}

TEST(SaisiePort, MessagesNameTheTextOrTheNumber)
{
    EXPECT_EQ(MessageClassePort(CP_PortDynamique, "49600", 49600), QString());
    EXPECT_EQ(MessageClassePort(CP_PortInvalide, "70000", 70000),
              QStringLiteral("70000 n'est pas un numéro de port valide."));
    EXPECT_EQ(MessageClassePort(CP_PortInvalide, "0", 0), QStringLiteral("0 n'est pas un numéro de port valide."));
    EXPECT_EQ(MessageClassePort(CP_PortReserve, "5000", 5000),
              QStringLiteral("5000 est un numéro de port TCP réservé. Il est possible que cela pose des problèmes de "
                             "compatibilité avec d'autres applications."));
    // The text holds a format marker and a tag on purpose: both must come out in the message
    // unchanged.
    EXPECT_EQ(MessageClassePort(CP_ServiceInconnu, "%d<b>x", 0),
              QStringLiteral("Impossible de trouver le service %d<b>x. Vérifier l'orthographe ou définir le service."));
}

// Replaces the in-place editor by a function that types a given text, so that port entry runs
// without a window or a user.
class SaisiePortSurPlace : public ::testing::Test {
protected:
    // The editor function is shared by the whole program, so the one found here is kept and put
    // back after each test.
    void SetUp() override { ancienne = SaisieTexteSurPlace(); }
    void TearDown() override { SaisieTexteSurPlace() = ancienne; }
    // The next entry types ATexte, or is cancelled when null.
    void Taper(const char* ATexte)
    {
        // Only the pointer is captured, so the text must still exist when the entry runs; the
        // callers pass string literals. On cancel the text is left untouched.
        SaisieTexteSurPlace() = [ATexte](QWidget*, const QRect&, QString& t) {
            if (!ATexte)
                return false;
            t = QString::fromUtf8(ATexte);
            return true;
        };
    }
    essai::TCaptureMessagesPages capture;
    // Initialised from capture, so it must be declared after it.
    essai::TRepondeurMessages* journal = capture.Repondeur;
    TSaisieTexteSurPlace ancienne;
};

TEST_F(SaisiePortSurPlace, EntriesAreCleanedCheckedAndReported)
{
    struct Cas {
        const char* Tape;
        bool Accepte;
        const char* Resultat;
        const char* Message; // empty: none
    };
    // Refused entries leave the starting text 41000 in place, while accepted ones replace it, "4 9
    // 6 0 0" becoming "49600". In the messages "0|8|" is the recorded kind and buttons, and only
    // the start of the text is given.
    const Cas cas[] = {
        {"4 9 6 0 0", true, "49600", ""},
        {"5000", true, "5000", "0|8|5000 est un numéro de port TCP réservé."},
        {"70000", false, "41000", "0|8|70000 n'est pas un numéro de port valide."},
        {"0", false, "41000", "0|8|0 n'est pas un numéro de port valide."},
        {"sorv-aucun-service", true, "sorv-aucun-service", "0|8|Impossible de trouver le service sorv-aucun-service."},
    };
    for (const Cas& c : cas) {
        // The journal lasts for the whole test, so messages of the previous case would be counted
        // here.
        journal->Messages.clear();
        Taper(c.Tape);
        QString texte = QStringLiteral("41000");
        // Starts at the opposite of the expected value, which proves that the call writes it.
        bool annule = true;
        EXPECT_EQ(SaisirPortSurRect(texte, 1, nullptr, QRect(), annule), c.Accepte) << c.Tape;
        EXPECT_FALSE(annule);
        EXPECT_EQ(texte, QString::fromUtf8(c.Resultat)) << c.Tape;
        if (*c.Message) {
            ASSERT_EQ(journal->Messages.size(), 1) << c.Tape;
            EXPECT_TRUE(journal->Messages[0].startsWith(QString::fromUtf8(c.Message))) << journal->Messages[0].toStdString();
        } else {
            EXPECT_TRUE(journal->Messages.isEmpty()) << c.Tape;
        }
    }
}

TEST_F(SaisiePortSurPlace, CancelledEntryKeepsTheTextAndShowsNothing)
{
    Taper(nullptr);
    QString texte = QStringLiteral("41000");
    // False here for the same reason: a cancelled entry has to set it.
    bool annule = false;
    EXPECT_FALSE(SaisirPortSurRect(texte, 0, nullptr, QRect(), annule));
    EXPECT_TRUE(annule);
    EXPECT_EQ(texte, QStringLiteral("41000"));
    EXPECT_TRUE(journal->Messages.isEmpty());
}

} // namespace
} // namespace sorv
