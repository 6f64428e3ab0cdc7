#include "net/transport/CommunicationUdpServeur.h"

#include "core/services/InformationApplicationIntf.h"
#include "net/admission/LimitationDemandeDePresence.h"
#include "net/wire/HorlogeReseau.h"
#include "net/wire/TraceSimple.h"

#include <QTimer>

namespace sorv {

SORV_DEFINIR_CLASSE(TCommunicationUdpServeur, TCommunicationUdp, nullptr, nullptr)

TCommunicationUdpServeur::TCommunicationUdpServeur(IBlackListageEvenements* ABlackList,
                                                   TClassLimitationDemandeDePresence* ALimitation)
    : TCommunicationUdp(ABlackList),
      FTableClientPresent(New<TXiClientPresent>()),
      FLimitationDemandeDePresence(ALimitation)
{
    FGenreApplication = TypeGenreProcess::GP_Serveur;
    DefinirOrdreReseau(CM_DEMANDER_PRESENCE,
                       TypeTraitementOrdre::Methode<&TCommunicationUdpServeur::TraiterDemanderPresence>(this));
    DefinirOrdreReseau(CM_SIGNALER_PRESENCE,
                       TypeTraitementOrdre::Methode<&TCommunicationUdpServeur::TraiterSignalerPresence>(this));
}

TCommunicationUdpServeur::~TCommunicationUdpServeur()
{
    if (FActif)
        Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    ViderTable();
}

void TCommunicationUdpServeur::Changement()
{
    if (FSurChangementClientsPresents)
        FSurChangementClientsPresents(this);
}

void TCommunicationUdpServeur::SupprimerClient(int32_t AIdent)
{
    const Cardinal n = FTableClientPresent->NumeroDIdent(AIdent);
    TypeClientIP c;
    if (!n || !FTableClientPresent->Lire(n, c))
        return;
    SignalerSuppressionInfosDistant(AIdent, 0);
    for (TRefBufferDynamique& b : c.BuffersCommunication)
        if (b)
            b->Abandonner();
    FTableClientPresent->Supprimer(FTableClientPresent->NumeroDIdent(AIdent));
    Changement();
}

void TCommunicationUdpServeur::ViderTable()
{
    std::vector<int32_t> idents;
    for (const TypeClientIP& c : FTableClientPresent->Articles())
        idents.push_back(c.IdentConnexion);
    for (int32_t i : idents)
        SupprimerClient(i);
}

bool TCommunicationUdpServeur::ActiverCommunication()
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationUdpServeur(%x).ActiverCommunication (port serveur = "
                                                   "\"%s\", adresse serveur = \"%s\") --->"),
                                    {objet, FPortLocal, FAdresseLocal}, 1);
    ViderTable();
    const bool r = TCommunicationUdp::ActiverCommunication();
    if (r && FSurDetectionServeurPresent) {
        // Another server on this port answers a request of ours.
        FPortDistant = QString::number(GetPortNum());
        try {
            DemanderServeursPresents();
        } catch (const std::exception&) {
            // Without a broadcast, no other server is found: nothing more.
        }
    }
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationUdpServeur(%x).ActiverCommunication () <---"), {objet},
                                    1);
    return r;
}

bool TCommunicationUdpServeur::DesactiverCommunication(TypeModeDeconnexionApplicatif AMode)
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationUdpServeur(%x).DesactiverCommunication () --->"),
                                    {objet}, 1);
    const bool r = TCommunicationUdp::DesactiverCommunication(AMode);
    ViderTable();
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationUdpServeur(%x).DesactiverCommunication () <---"),
                                    {objet}, 1);
    return r;
}

bool TCommunicationUdpServeur::AccepterDatagramme()
{
    return !FLimitationDemandeDePresence || FLimitationDemandeDePresence->AutoriserSignalerPresence();
}

bool TCommunicationUdpServeur::GetInfosPair(const sockaddr_in& AAdresse, int ASens, TInfosPair& AInfos)
{
    TypeClientIP c;
    const Cardinal n = FTableClientPresent->NumeroDAdresse(AAdresse);
    bool nouveau = false;
    if (n && FTableClientPresent->Lire(n, c)) {
        if (c.TimerInactivite)
            c.TimerInactivite->start();
    } else {
        if (!SignalerDemandeCreationInfosDistant(AAdresse))
            return false;
        c.Adresse = AAdresse;
        c.Proto = TypeDefinitionProtocole::UDP;
        c.Statut = TypeStatutConnection::NonAutorise;
        c.HeureConnexion = QDateTimeVersTDateTime(QDateTime::currentDateTime());
        c.IdentConnexion = c.IdentConnexionParent = FIdentConnexion;
        c.BuffersCommunication = {TRefBufferDynamique::Creer(), TRefBufferDynamique::Creer()};
        InitialiserInfosFlux(c.InfosFluxDonnees);
        const int32_t ident = FIdentConnexion;
        c.TimerInactivite = CreerTimerExpiration([this, ident] { SupprimerClient(ident); });
        if (!FTableClientPresent->Creer(c))
            return false;
        ++FIdentConnexion;
        nouveau = true;
    }
    AInfos.IdentConnexion = c.IdentConnexion;
    AInfos.Buffer = c.BuffersCommunication[size_t(ASens)];
    if (nouveau) {
        Changement();
        DemanderHost(AuDestinataire(c.IdentConnexion));
    }
    return true;
}

QList<sockaddr_in> TCommunicationUdpServeur::AdressesDestinataires(const TypeInfosEchange& AInfosEchange)
{
    QList<sockaddr_in> r;
    if ((uint8_t(AInfosEchange.Genre) & 0x7F) == uint8_t(TypeGenreEchange::GE_Unique)) {
        TypeClientIP c;
        const Cardinal n = FTableClientPresent->NumeroDIdent(AInfosEchange.IdentConnexion);
        if (n && FTableClientPresent->Lire(n, c))
            r.append(c.Adresse);
    } else {
        for (const TypeClientIP& c : FTableClientPresent->Articles())
            r.append(c.Adresse);
    }
    return r;
}

void TCommunicationUdpServeur::SignalerPresence(const TypeInfosEchange& AInfosEchange)
{
    EnvoyerOrdre(AInfosEchange, CM_SIGNALER_PRESENCE);
}

bool TCommunicationUdpServeur::TraiterDemanderPresence(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                       uint32_t, const uint8_t* AParametre, uint32_t ATaille)
{
    if (ATaille != sizeof(TypeDemandePresence))
        return true;
    TypeDemandePresence d;
    std::memcpy(static_cast<void*>(&d), AParametre, sizeof d);
    if (!EstApplicationCompatible(QString(d.NomApplication)))
        return true;
    const Cardinal n = FTableClientPresent->NumeroDAdresse(AAdresseDistant);
    TypeClientIP c;
    if (n && FTableClientPresent->Lire(n, c))
        SignalerPresence(AuDestinataire(c.IdentConnexion));
    return true;
}

bool TCommunicationUdpServeur::TraiterSignalerPresence(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                       uint32_t, const uint8_t*, uint32_t ATaille)
{
    const Cardinal n = FTableClientPresent->NumeroDAdresse(AAdresseDistant);
    TypeClientIP c;
    if (ATaille == 0 && n && FTableClientPresent->Lire(n, c) && FSurDetectionServeurPresent)
        FSurDetectionServeurPresent(AAdresseDistant, c);
    return true;
}

bool TCommunicationUdpServeur::TraiterEnvoyerHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                  uint32_t, const uint8_t* AParametre, uint32_t ATaille)
{
    const Cardinal n = FTableClientPresent->NumeroDAdresse(AAdresseDistant);
    TypeClientIP c;
    TypeEnvoiHostClient h{};
    if (!n || !FTableClientPresent->Lire(n, c) || !ConvertirHostClient(AParametre, ATaille, FGenreProduit, h))
        return true;
    const QString nom = QString(h.Version.Get().NomApplication);
    QString nomApplication = QString(FNomApplication);
    IPtr<IInformationApplication> info;
    if (TryGetInformationApplication(info))
        nomApplication = info->GetVersion().NomApplication;
    if (!nom.isEmpty() && nom != nomApplication)
        return true;
    c.GenreClient = h.GenreProcess;
    c.GenreProduit = h.GenreProduit;
    c.Host = QString(h.Host);
    c.Version = h.Version.Get();
    FTableClientPresent->Modifier(n, c);
    SignalerReceptionHostClient(c.IdentConnexion, h);
    Changement();
    return true;
}

bool TCommunicationUdpServeur::TraiterDemanderHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                   uint32_t, const uint8_t*, uint32_t)
{
    const Cardinal n = FTableClientPresent->NumeroDAdresse(AAdresseDistant);
    TypeClientIP c;
    if (n && FTableClientPresent->Lire(n, c))
        EnvoyerHostServeur(AuDestinataire(c.IdentConnexion));
    return true;
}

bool TCommunicationUdpServeur::TraiterDeconnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                  uint32_t, const uint8_t*, uint32_t)
{
    const Cardinal n = FTableClientPresent->NumeroDAdresse(AAdresseDistant);
    TypeClientIP c;
    if (n && FTableClientPresent->Lire(n, c))
        SupprimerClient(c.IdentConnexion);
    return false;
}

} // namespace sorv
