// Class tokens of the transports and of the network classes around them:
// name, parent, and inheritance along the chain.
#include "net/orders/EchangeOrdresReseau.h"
#include "net/orders/OrdreReseau.h"
#include "net/orders/ServicesInvocablesReseau.h"
#include "net/transport/CommunicationTcpClient.h"
#include "net/transport/CommunicationTcpServeur.h"
#include "net/transport/CommunicationUdpClient.h"
#include "net/transport/CommunicationUdpServeur.h"
#include "net/wire/ChiffreurAES128.h"
#include "net/wire/ChiffreurClientServeur.h"
#include "net/wire/TraceSimple.h"
#include "store/netbase/FichierReseau.h"

#include <gtest/gtest.h>

using namespace sorv;

// Walks a table of class tokens, checking each one's own name, its direct parent's name and its
// descent from TObject, then tries a few pairs across the transport hierarchy. The table covers
// single links; the pairs after the loop cover longer chains and separate branches.
TEST(JetonsClassesReseau, NetworkClassesAnswerTheirNameAndParent)
{
    struct Cas {
        const TClasse& classe;
        const char* nom;
        const char* parent;
    };
    // The last column is the direct parent, not the root: TCommunicationTcpClient gives
    // TCommunicationTcp, though it also descends from TCommunicationIp.
    const Cas cas[] = {
        {TCommunicationIp::Classe(), "TCommunicationIp", "TObject"},
        {TCommunicationTcp::Classe(), "TCommunicationTcp", "TCommunicationIp"},
        {TCommunicationTcpClient::Classe(), "TCommunicationTcpClient", "TCommunicationTcp"},
        {TCommunicationTcpServeur::Classe(), "TCommunicationTcpServeur", "TCommunicationTcp"},
        {TCommunicationUdp::Classe(), "TCommunicationUdp", "TCommunicationIp"},
        {TCommunicationUdpClient::Classe(), "TCommunicationUdpClient", "TCommunicationUdp"},
        {TCommunicationUdpServeur::Classe(), "TCommunicationUdpServeur", "TCommunicationUdp"},
        {TEchangeOrdresReseau::Classe(), "TEchangeOrdresReseau", "TObject"},
        {TComportementCS::Classe(), "TComportementCS", "TObject"},
        {TGestionnaireInvocateursMultiplesCS::Classe(), "TGestionnaireInvocateursMultiplesCS",
         "TGestionnaireInvocateursMultiples"},
        {TTraceSimple::Classe(), "TTraceSimple", "TObject"},
        {TChiffreurAES128::Classe(), "TChiffreurAES128", "TObject"},
        {TChiffreurClientServeur::Classe(), "TChiffreurClientServeur", "TObject"},
        {TFluxFichier::Classe(), "TFluxFichier", "TStream"},
    };
    for (const Cas& c : cas) {
        // Names the row in a failure's output, since the checks below are the same for all rows.
        SCOPED_TRACE(c.nom);
        EXPECT_STREQ(c.classe.Nom, c.nom);
        // Fatal because the parent is dereferenced just below; a null one ends the test, leaving
        // later rows unchecked.
        ASSERT_NE(c.classe.Parent, nullptr);
        EXPECT_STREQ(c.classe.Parent->Nom, c.parent);
        EXPECT_TRUE(c.classe.HeriteDe(TObject::Classe()));
        // Inheritance goes one way: a HeriteDe that always answered true would pass the line above
        // and fail here.
        EXPECT_FALSE(c.classe.Parent->HeriteDe(c.classe));
    }
    EXPECT_TRUE(TCommunicationTcpServeur::Classe().HeriteDe(TCommunicationIp::Classe()));
    // Both sides descend from TCommunicationIp; sharing an ancestor must not count as inheriting.
    EXPECT_FALSE(TCommunicationTcpServeur::Classe().HeriteDe(TCommunicationUdp::Classe()));
    EXPECT_FALSE(TCommunicationUdpClient::Classe().HeriteDe(TCommunicationTcp::Classe()));
}
