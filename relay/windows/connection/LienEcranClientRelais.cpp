/*
 * Adapts the relay link to the interface the connection window works with. Queries convert the
 * link's state into plain values, with an empty or false result when there is no link, and changes
 * in the servers present are passed on through SurChangementServeurs. Connecter takes another
 * path: it fills the shared connection information, moves the connection sequence on and opens the
 * session, using the link just to look up a discovered server's version. The index it receives is
 * a position in the list built by ServeursPresents, so both must walk the table in the same order.
 */
#include "relay/windows/connection/LienEcranClientRelais.h"

#include "core/services/InformationApplicationIntf.h"
#include "core/services/ServicesRelaisIntf.h"
#include "net/roles/KorRelais.h"
#include "net/link/ModuleClientRelais.h"
#include "relay/connection/InformationsConnexion.h"
#include "relay/settings/StockageParametresConnexionClient.h"

#include <QHostAddress>

#include <arpa/inet.h>

namespace sorv {

TLienEcranClientRelais::TLienEcranClientRelais(TKorClientRelais* ALien)
    : FLien(ALien), FSurChangement(this, &TLienEcranClientRelais::SurChangementServeursPresents)
{
    if (FLien)
        FLien->Evenement<TEvenementChangementServeursPresents>()->Ajouter(FSurChangement);
}

// Takes the handler off the link's event before the member goes away; otherwise the link would
// keep calling a destroyed object. This is why the link must outlive this one.
TLienEcranClientRelais::~TLienEcranClientRelais()
{
    if (FLien)
        FLien->Evenement<TEvenementChangementServeursPresents>()->Supprimer(FSurChangement);
}

void TLienEcranClientRelais::SurChangementServeursPresents()
{
    // The window may not have set its callback, and calling an empty std::function throws.
    if (SurChangementServeurs)
        SurChangementServeurs();
}

// Returns a snapshot in table order. Hidden servers are kept and flagged through Visible, because
// dropping them here would shift the indexes Connecter counts on.
std::vector<TServeurPresent> TLienEcranClientRelais::ServeursPresents()
{
    std::vector<TServeurPresent> serveurs;
    TCommunicationUdpClient* udp = FLien ? FLien->GetCommunicationUdpClient() : nullptr;
    if (!udp || !udp->GetTableServeurPresent())
        return serveurs;
    IPtr<IInformationApplication> identite;
    TryGetInformationApplication(identite);
    // Without application information the comparison below is made against a default version.
    const TypeVersion propre = identite ? identite->GetVersion() : TypeVersion();
    for (const TypeServeurIP& s : udp->GetTableServeurPresent()->Articles()) {
        TServeurPresent p;
        p.Adresse = QHostAddress(ntohl(s.Adresse.sin_addr.s_addr)).toString();
        p.NomHote = QString(s.Host);
        p.PortTcp = s.PortTCPEcoute;
        p.Fichier = QString(s.Fichier);
        const TypeVersion version(s.VersionBase);
        p.TitreVersion = identite ? identite->TitreVersion(version, 4, 0) : version.EnChaine();
        // Equality is tested first, then the order: own version 2.0 against a server's 2.1 gives
        // 1, against 1.9 gives -1.
        p.ComparaisonVersion = version == propre ? 0 : (propre < version ? 1 : -1);
        p.Visible = s.Visible;
        serveurs.push_back(p);
    }
    return serveurs;
}

bool TLienEcranClientRelais::UdpActif()
{
    return FLien && FLien->GetUdpActif();
}

bool TLienEcranClientRelais::ModeDecouverte()
{
    return FLien && FLien->GetModeConnexion() == TypeModeConnexion::MC_ClientServeur;
}

void TLienEcranClientRelais::DefinirModeDecouverte(bool ADecouverte)
{
    if (FLien)
        FLien->SetModeConnexion(ADecouverte ? TypeModeConnexion::MC_ClientServeur
                                            : TypeModeConnexion::MC_ServeurClient);
}

void TLienEcranClientRelais::ActiverTransport(uint8_t ATransport)
{
    if (!FLien)
        return;
    // Nothing is returned or thrown for a standard exception, so a caller learns the outcome by
    // asking for the state, as with UdpActif.
    try {
        FLien->Activer(ATransport);
    } catch (const std::exception&) {
        // A port that cannot be opened leaves the transport closed; the
        // window shows it through the client item.
    }
}

void TLienEcranClientRelais::DesactiverTransport(uint8_t ATransport)
{
    if (!FLien)
        return;
    TContexteDesactivation c;
    c.FMotif = TypeModeDeconnexionApplicatif::MDA_Silencieux;
    // A single protocol goes into the set, so the other transport is not part of the request. Any
    // number other than TransportLienUdp is taken as TCP.
    c.FProtocoles = TypeEnsembleProtocoles{ATransport == TransportLienUdp ? TypeDefinitionProtocole::UDP
                                                                          : TypeDefinitionProtocole::TCP};
    try {
        FLien->Desactiver(c, false);
    } catch (const std::exception&) {
        // Not forced: a listener may keep the transport open.
    }
}

QString TLienEcranClientRelais::PortUdp()
{
    return FLien ? FLien->GetPortUdp() : QString();
}

void TLienEcranClientRelais::SetPortUdp(const QString& APort)
{
    if (FLien)
        FLien->SetPortUdp(APort);
}

QString TLienEcranClientRelais::PortTcpLocal()
{
    return FLien ? FLien->GetPortTcpLocal() : QString();
}

void TLienEcranClientRelais::ReprendrePortsParDefaut()
{
    if (FLien)
        FLien->InitialiserPorts();
}

QString TLienEcranClientRelais::PortTcp()
{
    return FLien ? FLien->GetPortTcp() : QString();
}

QDateTime TLienEcranClientRelais::FinSuspension()
{
    // The link keeps no suspension of its own here: the main server refuses
    // the identification and says so.
    return {};
}

void TLienEcranClientRelais::Connecter(const QString& AAdresse, const QString& APort, int32_t AIndiceServeur)
{
    TInformationsConnexion* info = InformationsConnexionRelais();
    // Without connection information nothing happens at all: the sequence is not moved on either.
    if (!info)
        return;
    // Callback mode: the main server calls in, the stored address stays.
    if (AAdresse.isEmpty()) {
        // The sequence is optional, and the session opens without it. When present, its state is
        // set before the session opens, here as in the addressed case below.
        if (const IPtr<IPersonnalisationRelais> sequence = GetPersonnalisationRelais())
            sequence->SetEtat(2);
        info->OuvrirSession(false);
        return;
    }
    info->SetAdresse(AAdresse);
    info->SetPort(APort);
    // A discovered server's own version; the relay's for an address typed in.
    TypeVersion version;
    bool trouve = false;
    if (AIndiceServeur >= 0 && FLien && FLien->GetCommunicationUdpClient()) {
        // Counts articles up to the requested position: for index 2, i is 0, then 1, and the third
        // article matches. The index therefore has to come from a list taken while the table had
        // the same content.
        int32_t i = 0;
        for (const TypeServeurIP& s : FLien->GetCommunicationUdpClient()->GetTableServeurPresent()->Articles())
            if (i++ == AIndiceServeur) {
                version = TypeVersion(s.VersionBase);
                trouve = true;
            }
    }
    IPtr<IInformationApplication> identite;
    // Also covers an index past the end of the table, which leaves trouve false. If the
    // application information is unavailable too, the default version is stored.
    if (!trouve && TryGetInformationApplication(identite))
        version = identite->GetVersion();
    info->SetVersion(version);
    if (const IPtr<IPersonnalisationRelais> sequence = GetPersonnalisationRelais())
        sequence->SetEtat(2);
    // Comes last, once the address, port and version are all in place for the session.
    info->OuvrirSession(false);
}

void TLienEcranClientRelais::EcrireParametres()
{
    // The storage is fetched at each call, and nothing is written when there is none.
    if (const IPtr<IStockageParametresConnexionClient> stockage = StockageParametresConnexionClient())
        stockage->Ecrire(FLien);
}

} // namespace sorv
