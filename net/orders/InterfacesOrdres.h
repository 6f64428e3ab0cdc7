#pragma once
// The interfaces that network orders, interlocutors, connection roles and
// remote services speak to each other through. Implementations live beside
// them in net/orders/ (orders, interlocutors, proxies) and above (the
// connection roles implement ICommuniquantReseau).

#include "core/invoke/InvocateurMultiple.h"
#include "core/object/Resultat.h"
#include "net/wire/TrameReseau.h"

#include <QByteArray>

#include <netinet/in.h>

#include <vector>

namespace sorv {

class TOrdreReseau;
class TComportementCS;
class TListeProxiesServicesInvocables;

// A behaviour class: the behaviour's one instance stands for its class.
using TClasseComportementCS = const TComportementCS*;

// ------------------------------------------------------------ orders

struct IComportementLocal : virtual IInterface {
    SORV_IID(IInterface, "{388BA9D1-8568-4F44-BC4B-4B18DEDAA09C}")
    virtual void TraiterLocalement(IPtr<IResultat>& AResultat) = 0;
};

struct IFSModeReponse : virtual IInterface {
    SORV_IID(IInterface, "{6B787D55-DE66-44C9-B1AD-CD53F57D8B4D}")
    virtual void SerialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
    virtual void DeserialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
};

struct IFSModeRequete : virtual IInterface {
    SORV_IID(IInterface, "{3F828176-B7DA-4D94-90E9-EB1D10C367B5}")
    virtual void SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
    virtual void DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
};

struct ICommandeModification : virtual IInterface {
    SORV_IID(IInterface, "{95EC139C-9C47-4EE7-B5EA-D108B419A72D}")
};

// Sending through an interlocutor, with or without waiting for the answer.
struct IComportementSynchrone : virtual IInterface {
    SORV_IID(IInterface, "{0AE82C36-8AF5-41E1-84AA-1FBB65383F4D}")
    virtual void EnvoyerSynchrone(TOrdreReseau* AOrdre, int32_t AAutorisationsSpeciales,
                                  IPtr<IResultat>& AResultat) = 0;
};

struct IComportementAsynchrone : virtual IInterface {
    SORV_IID(IInterface, "{1D9F4BD9-D2A7-47D6-AA38-51750D1E6469}")
    virtual void EnvoyerAsynchrone(TOrdreReseau* AOrdre, int32_t AAutorisationsSpeciales,
                                   IPtr<IResultat>& AResultat) = 0;
};

// ------------------------------------------------------- connection roles

// What a connection role offers to the orders it carries. Mode 0 is UDP,
// 1 TCP.
struct ICommuniquantReseau : virtual IInterface {
    SORV_IID(IInterface, "{9ED433DF-DEEB-47A2-A762-50FB163D5590}")
    virtual void EnvoyerOrdreReseauSynchrone(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange,
                                             TOrdreReseau* AOrdre, int32_t AAutorisationsSpeciales,
                                             IPtr<IResultat>& AResultat) = 0;
    virtual void EnvoyerOrdreReseauAsynchrone(uint8_t AProtocole, const TypeInfosEchange& AInfosEchange,
                                              TOrdreReseau* AOrdre, int32_t AAutorisationsSpeciales,
                                              IPtr<IResultat>& AResultat) = 0;
    virtual TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() = 0;
    virtual bool GetUdpActif() = 0;
    virtual bool GetTcpActif() = 0;
};

// An order that wants to know who received it: the receiving role and the
// sender's address are given to it once it is read, before it is processed.
struct IInfosEmetteurOrdre : virtual IInterface {
    SORV_IID(IInterface, "{456E8CAD-84E5-468C-91D0-CB7BE6FAA85B}")
    virtual void SetCommuniquant(ICommuniquantReseau* ACommuniquant) = 0;
    virtual void SetAdresseEmetteur(const sockaddr_in& AAdresse) = 0;
};

// Events a role publishes that interlocutors follow.
SORV_TYPE_EVENEMENT(TEvenementDeconnexionServeur, bool AConnecte, int32_t AIdentConnexion,
                    int32_t AIdentConnexionServeur)
SORV_TYPE_EVENEMENT(TEvenementIdentConnexionAttribue, int32_t AIdentLocal, int32_t AIdentDirect)

// ------------------------------------------------------------ interlocutors

struct IInterlocuteur : virtual IInterface {
    SORV_IID(IInterface, "{C9C09F2B-DEB1-4224-B008-D7852952F4A4}")
    virtual void GetContexte(IPtr<IContexteSerialisation>& AContexte) = 0;
    virtual void SetContexte(IContexteSerialisation* AContexte) = 0;
    virtual TListeProxiesServicesInvocables* GetListeProxies() = 0;
    virtual int32_t GetIdentifiant() = 0;
    virtual TClasseComportementCS GetComportementParDefaut() = 0;
    virtual void SetComportementParDefaut(TClasseComportementCS AComportement) = 0;
    virtual TListeProxiesServicesInvocables* GetListeProxiesParIdentifiant(const TGUID& AIdentifiant) = 0;
    virtual void AjouterListeProxies(TListeProxiesServicesInvocables* AListe) = 0;
    virtual void SupprimerListeProxies(TListeProxiesServicesInvocables* AListe) = 0;
};

struct IInterlocuteurReseau : virtual IInterlocuteur {
    SORV_IID(IInterlocuteur, "{15410B8F-CC05-4502-9145-121E290C774E}")
    virtual bool EstConnecte() = 0;
    virtual void GetCommuniquant(IPtr<ICommuniquantReseau>& ACommuniquant) = 0;
};

struct IInterlocuteurServeur : virtual IInterlocuteurReseau {
    SORV_IID(IInterlocuteurReseau, "{6C2C21FA-D26E-498E-9326-4F05CA428523}")
    virtual int32_t GetIdentConnexion() = 0;
    virtual void SetIdentConnexion(int32_t AIdent) = 0;
};

struct IGestionnaireInterlocuteurs : virtual IInterface {
    SORV_IID(IInterface, "{6AAF7AC2-78F7-4884-A0F7-A18F86661A73}")
    virtual void Ajouter(const QList<int32_t>& AIdentifiants, IInterlocuteur* AInterlocuteur) = 0;
    virtual void Trouver(int32_t AIdentifiant, IPtr<IInterlocuteur>& AInterlocuteur) = 0;
    virtual void Vider() = 0;
};

// ------------------------------------------------------------ remote services

// Annex data sent with every call of a proxy list (the base's annex-data
// manager implements it).
struct IGestionDonneesAnnexes : virtual IInterface {
    SORV_IID(IInterface, "{92CBCDB6-8F4A-44B7-BB23-2BEBB36FE65E}")
    virtual void LireDonneesAnnexes(QByteArray& ADonnees) = 0;
    virtual void DebuterDonneesAnnexes(const QByteArray& ADonnees, int64_t& APoignee) = 0;
    virtual void TerminerDonneesAnnexes(int64_t APoignee, bool ASucces) = 0;
};

struct IInvocateurService : virtual IInterface {
    SORV_IID(IInterface, "{CE9E0713-0EB7-4B55-BEE5-1635DC1EADD8}")
    virtual void Invoquer(const TGUID& AGuidService, int32_t AMethode, QByteArray& AReponse, bool AAsynchrone,
                          int32_t AAutorisationsSpeciales, const QByteArray& AArguments) = 0;
    virtual uint32_t GetTypeDeClient() = 0;
    virtual int32_t Reserve() = 0;
    virtual int32_t GetAutorisationsAjoutees() = 0;
    virtual void SetAutorisationsAjoutees(int32_t AValeur) = 0;
    virtual void GetContexte(IPtr<IContexteSerialisation>& AContexte) = 0;
    virtual void GetGestionDonneesAnnexes(IPtr<IGestionDonneesAnnexes>& AGestion) = 0;
    virtual void SetGestionDonneesAnnexes(IGestionDonneesAnnexes* AGestion) = 0;
};

struct IProxyServiceInvocable : virtual IInterface {
    SORV_IID(IInterface, "{B670E164-117C-42AD-A167-7BED7ED77EDA}")
    virtual void GetGuidService(TGUID& AGuid) = 0;
    virtual void GetImplementation(IPtr<IInterface>& AImplementation) = 0;
    virtual void SetImplementation(IInterface* AImplementation) = 0;
    virtual uint32_t GetTypeDeClient() = 0;
    virtual bool GetAsynchronePossible() = 0;
    virtual void GetInvocateur(IPtr<IInvocateurService>& AInvocateur) = 0;
    virtual void SetInvocateur(IInvocateurService* AInvocateur) = 0;
    virtual void ExecuterLocalement(int32_t AMethode, IContexteSerialisation* AContexte, QByteArray& AReponse,
                                    const QByteArray& AArguments) = 0;
};

// Proxies as they travel: held by their IInterface (the form every
// interface value of a call takes), each answering IProxyServiceInvocable.
struct TypeTableauProxies : std::vector<IPtr<IInterface>> {
    using std::vector<IPtr<IInterface>>::vector;
};

template <>
struct TypeInfoDe<TypeTableauProxies> {
    static const TTypeInfo* Get()
    {
        static const TTypeInfo* t = CreerTypeInfoTableau<IPtr<IInterface>>(
            "TypeTableauProxies", CreerTypeInfoInterface(IProxyServiceInvocable::IID));
        return t;
    }
};

} // namespace sorv
