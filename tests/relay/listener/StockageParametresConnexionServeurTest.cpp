/*
 * Checks how the connection settings of a relay server are read from a section of an XML document
 * and written back. Lire changes the server only for values that the section really holds, so the
 * server must carry its defaults beforehand. Ecrire goes the other way: it replaces the whole
 * section with the server's current values and saves the document once.
 */
#include "relay/listener/StockageParametresConnexionServeur.h"

#include "net/roles/KorRelais.h"
#include "tests/support/PersistanceMemoire.h"

#include <gtest/gtest.h>

#include <memory>

namespace sorv {
namespace {

// A server in a known state beside a store on an in-memory document. The server is built directly,
// without the module that normally owns it.
struct Banc {
    IPtr<TPersistanceMemoire> doc;
    IPtr<TStockageParametresConnexionServeur> stockage;
    std::unique_ptr<TKorServeurRelais> serveur{new TKorServeurRelais(nullptr, nullptr)};

    // A null ASection gives a document with no section at all, which is a different case from an
    // empty section.
    explicit Banc(const char* ASection = nullptr)
    {
        const QByteArray texte = QByteArray("<PARAMETRES>") + (ASection ? ASection : "") + "</PARAMETRES>";
        doc = IPtr<TPersistanceMemoire>(New<TPersistanceMemoire>(ChargerXML(texte)));
        stockage = IPtr<TStockageParametresConnexionServeur>(New<TStockageParametresConnexionServeur>(doc.get()));
        // The starting values, which a missing or empty element must leave as they are.
        serveur->SetPortUdp(QStringLiteral("55300"));
        serveur->SetPortTcp(QStringLiteral("49600"));
        serveur->FActivationUdp = false;
        serveur->GetCommunicationTcpServeur()->FDeconnecterClientsMorts = true;
    }
    bool Morts() const { return serveur->GetCommunicationTcpServeur()->FDeconnecterClientsMorts; }
};

// The stored values and what each leaves (before reading: dead clients
// disconnected, UDP off); the words are case-sensitive.
TEST(StockageParametresConnexionServeur, ReadRulesOfTheSection)
{
    // The two switches treat unknown words in opposite ways: dead clients are disconnected only
    // for exactly "true", while UDP is off only for exactly "false". So "TRUE" gives false for the
    // first and "False" gives true for the second. The last case shows that a section without
    // VERSION is read as well.
    const struct {
        const char* section;
        bool morts, udp;
        const char *portUdp, *portTcp;
    } cas[] = {
        {nullptr, true, false, "55300", "49600"},
        {"<ParametresConnexionServeur VERSION=\"1\"/>", true, false, "55300", "49600"},
        {"<ParametresConnexionServeur VERSION=\"1\"><DeconnexionClientsTcpMorts>true</DeconnexionClientsTcpMorts>"
         "<ActivationUDP>true</ActivationUDP><PortUDP>1234</PortUDP><PortTCP>5678</PortTCP>"
         "</ParametresConnexionServeur>",
         true, true, "1234", "5678"},
        {"<ParametresConnexionServeur VERSION=\"1\"><DeconnexionClientsTcpMorts>false</DeconnexionClientsTcpMorts>"
         "<ActivationUDP>false</ActivationUDP></ParametresConnexionServeur>",
         false, false, "55300", "49600"},
        // "TRUE" is not true; "False" is not false; an empty port keeps the default.
        {"<ParametresConnexionServeur VERSION=\"1\"><DeconnexionClientsTcpMorts>TRUE</DeconnexionClientsTcpMorts>"
         "<ActivationUDP>False</ActivationUDP><PortUDP/><PortTCP></PortTCP></ParametresConnexionServeur>",
         false, true, "55300", "49600"},
        {"<ParametresConnexionServeur><PortTCP>40000</PortTCP></ParametresConnexionServeur>", true, false, "55300",
         "40000"},
    };
    for (const auto& c : cas) {
        // A new server and document for each case, so that no value read earlier passes for a
        // default.
        Banc b(c.section);
        b.stockage->Lire(*b.serveur);
        SCOPED_TRACE(c.section ? c.section : "(none)");
        EXPECT_EQ(b.Morts(), c.morts);
        EXPECT_EQ(b.serveur->FActivationUdp, c.udp);
        EXPECT_EQ(b.serveur->GetPortUdp(), QString::fromUtf8(c.portUdp));
        EXPECT_EQ(b.serveur->GetPortTcp(), QString::fromUtf8(c.portTcp));
    }
}

TEST(StockageParametresConnexionServeur, WritingRecreatesTheSectionAndSaves)
{
    // An older content to be replaced: another version number, an unknown element and a former
    // port, followed by a neighbouring section.
    Banc b("<ParametresConnexionServeur VERSION=\"3\"><Autre>x</Autre><PortTCP>1</PortTCP>"
           "</ParametresConnexionServeur><AUTRESECTION/>");
    b.serveur->FActivationUdp = false;
    // Set on the server only, so it reaches the document through Ecrire alone.
    b.serveur->SetPortTcp(QStringLiteral("49601"));
    b.stockage->Ecrire(*b.serveur);
    EXPECT_EQ(b.doc->FSauvegardes, 1);
    // The section now stands after its neighbour, which is untouched: the old one was removed and
    // a new one added at the end. Nothing of the former content survives, and VERSION is 1 again.
    EXPECT_EQ(b.doc->Texte(),
              QStringLiteral("<PARAMETRES><AUTRESECTION/><ParametresConnexionServeur VERSION=\"1\">"
                             "<DeconnexionClientsTcpMorts>true</DeconnexionClientsTcpMorts>"
                             "<ActivationUDP>false</ActivationUDP><PortUDP>55300</PortUDP>"
                             "<PortTCP>49601</PortTCP></ParametresConnexionServeur></PARAMETRES>"));
}

} // namespace
} // namespace sorv
