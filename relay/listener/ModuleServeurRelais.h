#pragma once
// The relay's listener module: builds and owns the relay server towards the
// clients with its blacklist, presence limiter and security parameters,
// sets its identity and ports, describes the relay in its host record and
// reports socket errors. The listener settings are read at SetIdentite and
// written back when the module goes.

#include "core/object/ObjetInterfacable.h"
#include "core/services/PersistanceParametresApplicatifIntf.h"
#include "net/link/InfosBasePublieeServeur.h"
#include "net/admission/ParametreSecuriteClientServeur.h"
#include "net/roles/KorRelais.h"

#include <memory>

class QAbstractSocket;

namespace sorv {

inline const QString PortUdpRelaisDefaut = QStringLiteral("55300");
inline const QString PortTcpRelaisDefaut = QStringLiteral("49600");
// The daily statistics go to <program folder>/journaux/connexions_relais/.
inline const QString SDossierJournauxRelais = QStringLiteral("journaux");
inline const QString SDossierStatistiquesRelais = QStringLiteral("connexions_relais");
inline const QString NomFichierParametresSecuriteRelais = QStringLiteral("relais.txt");

class TModuleServeurRelais : public TObjetInterfacable {
    SORV_CLASSE(TModuleServeurRelais, TObjetInterfacable)

public:
    // A null clock is the system clock (the admission rules and the
    // socket-error messages run on it).
    explicit TModuleServeurRelais(IPersistanceParametresApplicatif* APersistance, THorlogeReseau* AHorloge = nullptr);
    ~TModuleServeurRelais() override;

    // ANom cut to the short-string capacity; the ports become the server's
    // defaults; ALire applies the stored listener settings over them.
    void SetIdentite(const QString& ANom, const QString& APortUdp, const QString& APortTcp, bool ALire);

    // The published base changed (AIgnorer: a change the listener does not show).
    void SurChangementBasePubliee(const QString& ANomBase, const QString& ANomSecondaire, bool AIgnorer);
    // The same, as the link's published-base event gives it.
    void SurChangementInfosBasePubliee(IInfosBasePublieeServeur* AInfos, TypeEventInfosBasePublieeServeur AType);

    TKorServeurRelais& ServeurRelais() const { return *FServeurRelais; }
    TClassBlackListageClientServeur& BlackListage() const { return *FBlackListage; }
    TClassLimitationDemandeDePresence& LimitationDemandeDePresence() const { return *FLimitationDemandeDePresence; }
    TParametreSecuriteClientServeur& ParametreSecurite() const { return *FParametreSecurite; }
    QString NomBase() const { return FNomBase; }
    QString NomSecondaire() const { return FNomSecondaire; }

    // Socket errors of the server's transport; public for the transport's hook.
    void SurErreurSocket(QAbstractSocket* ASocket, TypeErreurEvenement AErreur, int32_t& ACodeErreur);
    // How long a socket-error message stays on screen; others arriving
    // meanwhile are only counted.
    static constexpr uint32_t DelaiMessageErreurSocket = 5000;
    int32_t MessagesErreurSocketRetenus() const { return FMessagesRetenus; }

    // The text shown for an error kind.
    static QString TexteGenreErreur(TypeErreurEvenement AErreur);

private:
    void RemplirInfosHost(TypeEnvoiHostServeur& AHost);

    IPtr<IPersistanceParametresApplicatif> Persistance;
    THorlogeReseau* FHorloge;
    std::unique_ptr<TClassBlackListageClientServeur> FBlackListage;
    std::unique_ptr<TClassLimitationDemandeDePresence> FLimitationDemandeDePresence;
    std::unique_ptr<TKorServeurRelais> FServeurRelais;
    IPtr<IAdminParametresSecuriteClientServeur> FGardeParametreSecurite;
    TParametreSecuriteClientServeur* FParametreSecurite = nullptr;
    QString FNomBase;
    QString FNomSecondaire;
    int64_t FFinMessageErreurMs = 0;
    bool FMessageErreurAffiche = false;
    int32_t FMessagesRetenus = 0;
};

// The executable's folder with its trailing separator, computed once.
QString RepertoireExecutable();

} // namespace sorv
