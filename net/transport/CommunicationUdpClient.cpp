#include "net/transport/CommunicationUdpClient.h"

#include "net/wire/TraceSimple.h"

#include <QTimer>

#include <cstring>

namespace sorv {

namespace {

template <class T>
int32_t Cmp(T A, T B)
{
    return A < B ? -1 : (A > B ? 1 : 0);
}

const TypeServeurIP& S(const void* P) { return *static_cast<const TypeServeurIP*>(P); }

int32_t ParAdresse(void*, const void* A, const void* B, int32_t)
{
    return Cmp(std::memcmp(&S(A).Adresse, &S(B).Adresse, sizeof(sockaddr_in)), 0);
}
int32_t ParIdent(void*, const void* A, const void* B, int32_t)
{
    return Cmp(S(A).IdentConnexion, S(B).IdentConnexion);
}
int32_t ParVisibleFichier(void*, const void* A, const void* B, int32_t N)
{
    const int32_t r = Cmp(S(B).Visible, S(A).Visible);
    return r || N == 1 ? r : QString(S(A).Fichier).compare(QString(S(B).Fichier));
}

} // namespace

void TXiServeurPresent::AfterConstruction()
{
    TXi<TypeServeurIP>::AfterConstruction();
    FIndexAdresse = DeclarerIndexParFonction(true, &ParAdresse, nullptr);
    FIndexIdent = DeclarerIndexParFonction(true, &ParIdent, nullptr);
    FIndexVisibleFichier = DeclarerIndexParFonction(false, &ParVisibleFichier, nullptr);
}

Cardinal TXiServeurPresent::NumeroDAdresse(const sockaddr_in& AAdresse) const
{
    TypeServeurIP cle;
    cle.Adresse = AAdresse;
    return FIndexAdresse->NumeroPourCle(cle);
}

Cardinal TXiServeurPresent::NumeroDIdent(int32_t AIdent) const
{
    TypeServeurIP cle;
    cle.IdentConnexion = AIdent;
    return FIndexIdent->NumeroPourCle(cle);
}

SORV_DEFINIR_CLASSE(TCommunicationUdpClient, TCommunicationUdp, nullptr, nullptr)

TCommunicationUdpClient::TCommunicationUdpClient(IBlackListageEvenements* ABlackList)
    : TCommunicationUdp(ABlackList),
      FTimerDemandeDePresence(std::make_unique<QTimer>()),
      FTableServeurPresent(New<TXiServeurPresent>())
{
    FTimerDemandeDePresence->setInterval(IntervalleDemandeDePresenceDefaut);
    QObject::connect(FTimerDemandeDePresence.get(), &QTimer::timeout, Contexte(), [this] {
        try {
            DemanderServeursPresents();
        } catch (const std::exception&) {
            // The next round tries again.
        }
    });
    DefinirOrdreReseau(CM_SIGNALER_PRESENCE,
                       TypeTraitementOrdre::Methode<&TCommunicationUdpClient::TraiterSignalerPresence>(this));
}

TCommunicationUdpClient::~TCommunicationUdpClient()
{
    if (FActif)
        Desactiver(TypeModeDeconnexionApplicatif::MDA_Aucun, true);
    ViderTable();
}

void TCommunicationUdpClient::SetIntervalleDemandeDePresence(int AMs)
{
    FTimerDemandeDePresence->setInterval(AMs);
}

void TCommunicationUdpClient::Changement()
{
    if (FSurChangementServeursPresents)
        FSurChangementServeursPresents(this);
}

void TCommunicationUdpClient::SupprimerServeur(int32_t AIdent)
{
    const Cardinal n = FTableServeurPresent->NumeroDIdent(AIdent);
    TypeServeurIP s;
    if (!n || !FTableServeurPresent->Lire(n, s))
        return;
    SignalerSuppressionInfosDistant(AIdent, 0);
    for (TRefBufferDynamique& b : s.BuffersCommunication)
        if (b)
            b->Abandonner();
    FTableServeurPresent->Supprimer(FTableServeurPresent->NumeroDIdent(AIdent));
    Changement();
}

void TCommunicationUdpClient::ViderTable()
{
    std::vector<int32_t> idents;
    for (const TypeServeurIP& s : FTableServeurPresent->Articles())
        idents.push_back(s.IdentConnexion);
    for (int32_t i : idents)
        SupprimerServeur(i);
}

bool TCommunicationUdpClient::ActiverCommunication()
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationUdpClient(%x).ActiverCommunication (port serveur = "
                                                   "\"%s\", adresse serveur = \"%s\") --->"),
                                    {objet, FPortDistant, FAdresseDistant}, 1);
    ViderTable();
    const bool r = TCommunicationUdp::ActiverCommunication();
    if (r) {
        FTimerDemandeDePresence->start();
        try {
            DemanderServeursPresents();
        } catch (const std::exception&) {
            // The timer's next round tries again.
        }
    }
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationUdpClient(%x).ActiverCommunication () <---"), {objet}, 1);
    return r;
}

bool TCommunicationUdpClient::DesactiverCommunication(TypeModeDeconnexionApplicatif AMode)
{
    const QVariant objet = quint64(quintptr(this));
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationUdpClient(%x).DesactiverCommunication () --->"),
                                    {objet}, 1);
    FTimerDemandeDePresence->stop();
    const bool r = TCommunicationUdp::DesactiverCommunication(AMode);
    ViderTable();
    TTraceSimple::FormatterEtTracer(NomTraceReseau,
                                    QStringLiteral("TCommunicationUdpClient(%x).DesactiverCommunication () <---"),
                                    {objet}, 1);
    return r;
}

bool TCommunicationUdpClient::GetInfosPair(const sockaddr_in& AAdresse, int ASens, TInfosPair& AInfos)
{
    TypeServeurIP s;
    const Cardinal n = FTableServeurPresent->NumeroDAdresse(AAdresse);
    if (n && FTableServeurPresent->Lire(n, s)) {
        if (s.TimerInactivite)
            s.TimerInactivite->start();
    } else {
        if (!SignalerDemandeCreationInfosDistant(AAdresse))
            return false;
        s.Adresse = AAdresse;
        s.IdentConnexion = FIdentConnexion;
        s.BuffersCommunication = {TRefBufferDynamique::Creer(), TRefBufferDynamique::Creer()};
        const int32_t ident = FIdentConnexion;
        s.TimerInactivite = CreerTimerExpiration([this, ident] { SupprimerServeur(ident); });
        if (!FTableServeurPresent->Creer(s))
            return false;
        ++FIdentConnexion;
        Changement();
    }
    AInfos.IdentConnexion = s.IdentConnexion;
    AInfos.Buffer = s.BuffersCommunication[size_t(ASens)];
    return true;
}

QList<sockaddr_in> TCommunicationUdpClient::AdressesDestinataires(const TypeInfosEchange& AInfosEchange)
{
    QList<sockaddr_in> r;
    if ((uint8_t(AInfosEchange.Genre) & 0x7F) == uint8_t(TypeGenreEchange::GE_Unique)) {
        TypeServeurIP s;
        const Cardinal n = FTableServeurPresent->NumeroDIdent(AInfosEchange.IdentConnexion);
        if (n && FTableServeurPresent->Lire(n, s))
            r.append(s.Adresse);
    } else {
        for (const TypeServeurIP& s : FTableServeurPresent->Articles())
            r.append(s.Adresse);
    }
    return r;
}

bool TCommunicationUdpClient::TraiterSignalerPresence(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                      uint32_t, const uint8_t*, uint32_t)
{
    TInfosPair pair;
    if (GetInfosPair(AAdresseDistant, FluxEmission, pair))
        DemanderHost(AuDestinataire(pair.IdentConnexion));
    return true;
}

bool TCommunicationUdpClient::TraiterEnvoyerHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                 uint32_t, const uint8_t* AParametre, uint32_t ATaille)
{
    const Cardinal n = FTableServeurPresent->NumeroDAdresse(AAdresseDistant);
    TypeServeurIP s;
    if (!n || !FTableServeurPresent->Lire(n, s))
        return true;
    const TypeEnvoiHostServeur h = ConvertirHostServeur(AParametre, ATaille);
    s.Host = QString(h.Host).left(30);
    s.PortTCPEcoute = h.PortTCP;
    s.Fichier = QString(h.NomFichier);
    s.IdentifiantBase = QString(h.IdentifiantBase);
    s.VersionBase = h.VersionBase.Get();
    s.Visible = true;
    FTableServeurPresent->Modifier(n, s);
    const bool r = SignalerReceptionHostServeur(s.IdentConnexion, AAdresseDistant, h);
    Changement();
    return r;
}

bool TCommunicationUdpClient::TraiterDemanderHost(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&,
                                                  uint32_t, const uint8_t*, uint32_t)
{
    const Cardinal n = FTableServeurPresent->NumeroDAdresse(AAdresseDistant);
    TypeServeurIP s;
    if (n && FTableServeurPresent->Lire(n, s))
        EnvoyerHostClient(AuDestinataire(s.IdentConnexion));
    return true;
}

bool TCommunicationUdpClient::TraiterDeconnexion(const sockaddr_in& AAdresseDistant, const TypeInfosEchange&, uint32_t,
                                                 const uint8_t*, uint32_t)
{
    const Cardinal n = FTableServeurPresent->NumeroDAdresse(AAdresseDistant);
    TypeServeurIP s;
    if (n && FTableServeurPresent->Lire(n, s))
        SupprimerServeur(s.IdentConnexion);
    return false;
}

} // namespace sorv
