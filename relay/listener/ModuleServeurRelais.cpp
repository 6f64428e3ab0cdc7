/*
 * Owns the relay's listening server with its blacklist, its presence-request limiter and the
 * security settings that act on both. The constructor wires them together and publishes the
 * settings as an extension; SetIdentite then gives the server its name and ports. While it runs,
 * changes of the published base feed the host information sent by the server, and socket errors
 * become rate-limited messages. The destructor saves the server's parameters and undoes the
 * wiring, server first.
 */
#include "relay/listener/ModuleServeurRelais.h"

#include "core/services/InformationApplicationIntf.h"
#include "core/services/MessageSimple.h"
#include "relay/listener/StockageParametresConnexionServeur.h"

#include <QAbstractSocket>
#include <QCoreApplication>
#include <QPointer>

namespace sorv {

SORV_DEFINIR_CLASSE(TModuleServeurRelais, TObjetInterfacable, nullptr, nullptr)

namespace {

// Uses the registered storage service when there is one, otherwise a temporary one over the given
// persistence, so reading and writing work even before or after the registration.
IPtr<IStockageParametresConnexionServeur> Stockage(IPersistanceParametresApplicatif* APersistance)
{
    IPtr<IStockageParametresConnexionServeur> s = StockageParametresConnexionServeur();
    if (!s)
        s = IPtr<IStockageParametresConnexionServeur>(New<TStockageParametresConnexionServeur>(APersistance));
    return s;
}

} // namespace

TModuleServeurRelais::TModuleServeurRelais(IPersistanceParametresApplicatif* APersistance, THorlogeReseau* AHorloge)
    : TObjetInterfacable(true), Persistance(APersistance), FHorloge(AHorloge ? AHorloge : HorlogeSysteme())
{
    FBlackListage = std::make_unique<TClassBlackListageClientServeur>(AHorloge);
    FLimitationDemandeDePresence = std::make_unique<TClassLimitationDemandeDePresence>(AHorloge);
    // The server receives plain pointers to the two guards: they are made before it and must
    // outlive it.
    FServeurRelais = std::make_unique<TKorServeurRelais>(FBlackListage.get(), FLimitationDemandeDePresence.get());
    TKorServeurRelais& s = *FServeurRelais;
    s.SetGenreApplication(TypeGenreProcess::GP_Relais);
    s.SetGenreProduit(TypeProduitKorvane::RVK_OSTRANE);
    s.SetNomApplication(QStringLiteral("Ostrane"));
    s.SetKeepAlive(false);

    // Both callbacks capture this module; they stay valid because the destructor frees the server
    // before the members they use.
    s.SetSurErreurSocket([this](TCommunicationTcp*, QAbstractSocket* aSocket, TypeErreurEvenement aErreur,
                                int32_t& aCode) { SurErreurSocket(aSocket, aErreur, aCode); });
    s.SetSurRemplirHostServeur([this](TCommunicationIp*, int32_t, TypeEnvoiHostServeur& aHost) {
        RemplirInfosHost(aHost);
    });

    // The plain pointer serves the calls, and the guard next to it keeps the object alive; the
    // destructor clears both.
    FParametreSecurite = New<TParametreSecuriteClientServeur>(APersistance, AHorloge);
    FGardeParametreSecurite = FParametreSecurite;
    // Linked before the reload, so the blacklist and the limiter are already attached when the
    // settings are read.
    FParametreSecurite->Associer(FBlackListage.get(), FLimitationDemandeDePresence.get());
    FParametreSecurite->Recharger();
    FParametreSecurite->FDossierJournaux = SDossierJournauxRelais;
    FParametreSecurite->FDossierStatistiques = SDossierStatistiquesRelais;
    FParametreSecurite->ActualiserTimerStatistiques();
    TSingletonDictionnaireExtensions::AjouterExtension(IAdminParametresSecuriteClientServeur::IID,
                                                       static_cast<IAdminParametresSecuriteClientServeur*>(
                                                           FParametreSecurite));
}

TModuleServeurRelais::~TModuleServeurRelais()
{
    // The section is written back at every shut-down.
    try {
        // Must come before the server is freed, since the values written are taken from it.
        Stockage(Persistance.get())->Ecrire(*FServeurRelais);
    } catch (const std::exception&) {
        // A settings document that cannot be written must not stop the shut-down.
    }
    // The server goes before the blacklist and the limiter it points to. The settings are then
    // unlinked from both before these are freed, because the settings object may survive through
    // another reference.
    FServeurRelais.reset();
    FParametreSecurite->Associer(nullptr, nullptr);
    FBlackListage.reset();
    FLimitationDemandeDePresence.reset();
    IPtr<IInterface> enregistre =
        TSingletonDictionnaireExtensions::GetExtension(IAdminParametresSecuriteClientServeur::IID);
    // Removes the extension only if it is still this module's own object; one registered since by
    // another party stays in place.
    if (enregistre && Query<IAdminParametresSecuriteClientServeur>(enregistre.get()).get() ==
                          static_cast<IAdminParametresSecuriteClientServeur*>(FParametreSecurite))
        TSingletonDictionnaireExtensions::SupprimerExtension(IAdminParametresSecuriteClientServeur::IID);
    FParametreSecurite = nullptr;
    FGardeParametreSecurite.reset();
}

void TModuleServeurRelais::SetIdentite(const QString& ANom, const QString& APortUdp, const QString& APortTcp,
                                       bool ALire)
{
    FServeurRelais->SetNomApplication(ANom);
    FServeurRelais->SetPortUdp(APortUdp);
    FServeurRelais->SetPortTcp(APortTcp);
    // Read after the arguments are applied: in the reverse order the default ports would overwrite
    // the stored ones. Without ALire the arguments stand as given.
    if (ALire)
        Stockage(Persistance.get())->Lire(*FServeurRelais);
}

void TModuleServeurRelais::SurChangementBasePubliee(const QString& ANomBase, const QString& ANomSecondaire,
                                                    bool AIgnorer)
{
    // An ignored change keeps the previous names, which continue to be announced to the hosts.
    if (AIgnorer)
        return;
    FNomBase = ANomBase;
    FNomSecondaire = ANomSecondaire;
}

void TModuleServeurRelais::SurChangementInfosBasePubliee(IInfosBasePublieeServeur* AInfos,
                                                         TypeEventInfosBasePublieeServeur AType)
{
    // Only a change of name is followed; other events, or a null information object, leave the
    // stored names alone.
    if (AInfos && AType == TypeEventInfosBasePublieeServeur::IBPS_NomBaseChange)
        SurChangementBasePubliee(AInfos->GetNomBase(), AInfos->GetIdentifiantBase(), false);
}

void TModuleServeurRelais::RemplirInfosHost(TypeEnvoiHostServeur& AHost)
{
    // Names are cut, not refused: one of 60 characters is announced by its first 50, and the
    // secondary name by its first 40. The version is left as received when no application
    // information is registered.
    AHost.NomFichier = FNomBase.left(50);
    IPtr<IInformationApplication> info;
    if (TryGetInformationApplication(info))
        AHost.VersionBase = TypeNetVersion(info->GetVersion());
    AHost.IdentifiantBase = FNomSecondaire.left(40);
}

QString TModuleServeurRelais::TexteGenreErreur(TypeErreurEvenement AErreur)
{
    switch (AErreur) {
    case TypeErreurEvenement::eeGeneral:
        return QStringLiteral("Erreur générale");
    case TypeErreurEvenement::eeSend:
        return QStringLiteral("Erreur d'envoi");
    case TypeErreurEvenement::eeReceive:
        return QStringLiteral("Erreur de lecture");
    case TypeErreurEvenement::eeConnect:
        return QStringLiteral("Connexion impossible");
    case TypeErreurEvenement::eeDisconnect:
        return QStringLiteral("Erreur fermeture de connexion");
    case TypeErreurEvenement::eeAccept:
        return QStringLiteral("Problème acceptation connexion cliente");
    default:
        return QStringLiteral("Erreur inconnue");
    }
}

void TModuleServeurRelais::SurErreurSocket(QAbstractSocket* ASocket, TypeErreurEvenement AErreur,
                                           int32_t& ACodeErreur)
{
    // A send error does not drop the connection here, and a socket without a descriptor has
    // nothing left to abort.
    if (AErreur != TypeErreurEvenement::eeSend && ASocket && ASocket->socketDescriptor() != -1) {
        // Dropped once the transport's own error handling is over.
        QPointer<QAbstractSocket> s(ASocket);
        // Queued, so the abort runs on a later turn of the socket's event loop and not inside the
        // handler that reported the error. The guarded pointer covers a socket deleted in the
        // meantime.
        QMetaObject::invokeMethod(
            ASocket,
            [s] {
                if (s)
                    s->abort();
            },
            Qt::QueuedConnection);
    }
    // Set before the early returns, so the caller gets zero back whatever the error and whether or
    // not a message is shown.
    ACodeErreur = 0;
    if (AErreur == TypeErreurEvenement::eeDisconnect)
        return;
    // Peers decide how many errors happen: one message on screen at a time.
    const int64_t maintenant = FHorloge->MonotoneMs();
    // Were the delay 10000 ms, an error at 0 would be shown, one at 4000 only counted, and one at
    // 10000 shown again, the comparison being strict. Held errors do not extend the wait.
    // Monotonic time keeps a clock change from altering it.
    if (FMessageErreurAffiche && maintenant < FFinMessageErreurMs) {
        ++FMessagesRetenus;
        return;
    }
    FMessageErreurAffiche = true;
    FFinMessageErreurMs = maintenant + DelaiMessageErreurSocket;
    // Read now, while the abort is still pending; without a socket the address in the message is
    // empty.
    const QString hote = ASocket ? ASocket->peerAddress().toString() : QString();
    const QString texte =
        Format(QStringLiteral("Une erreur réseau est survenue (\"%s\" sur le socket \"%s\")."),
               {TexteGenreErreur(AErreur), hote}) +
        QStringLiteral("\r\nVérifier les paramètres de communication et l'état des applications.");
    // The message is given the same delay as the holding period, so the next one is due when this
    // one's time is up.
    AfficherMessageSimpleAvecDelai(texte, QString(), DelaiMessageErreurSocket, GMS_Information, BMS_OK, false);
}

QString RepertoireExecutable()
{
    static QString repertoire;
    // Computed once and kept for the process, so the application object must exist before the
    // first call. A folder "/opt/relais" is returned as "/opt/relais/", ready for a file name to
    // be appended.
    if (repertoire.isEmpty()) {
        repertoire = QCoreApplication::applicationDirPath();
        if (!repertoire.endsWith(u'/'))
            repertoire += u'/';
    }
    return repertoire;
}

} // namespace sorv
