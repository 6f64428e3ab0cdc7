#pragma once
// Base instantiators: they build the two halves of a base for its manager
// and are the networked base's personalisation. Publishing a base makes its
// serialisation context the context of the main server's interlocutor, so
// that what the main server sends is read against this base.

#include "store/netbase/NetBase.h"
#include "store/users/NetBaseUtilisateurs.h"

namespace sorv {

inline const QString SPublierDeuxBases = QStringLiteral("Impossible de publier deux bases");

struct IInstanciateurBase : virtual IInterface {
    SORV_IID(IInterface, "{306B57BD-4EEB-472F-A0ED-86CC50A73444}")
    // The caller owns both halves.
    virtual void CreerBases(int32_t ASimulation, TBaseXi*& ABaseXi, TNetBase*& ANetBase) = 0;
    virtual TNetBase* GetBasePubliee() = 0;
    // Nil withdraws the published base.
    virtual void PublierBase(TNetBase* ABase) = 0;
};

class TCustomInstanciateurBase : public TObjetInterfacable,
                                 public virtual IPersonnalisationNetBase,
                                 public virtual IInstanciateurBase {
    SORV_CLASSE(TCustomInstanciateurBase, TObjetInterfacable)
    SORV_INTERFACES(IPersonnalisationNetBase, IInstanciateurBase)

    // AListeProxies: publishing also hands the base's local proxy list to the interlocutor.
    explicit TCustomInstanciateurBase(bool AListeProxies);

    // IInstanciateurBase
    void CreerBases(int32_t ASimulation, TBaseXi*& ABaseXi, TNetBase*& ANetBase) override = 0;
    TNetBase* GetBasePubliee() override { return FBasePubliee; }
    void PublierBase(TNetBase* ABase) override;

    // IPersonnalisationNetBase
    IPtr<IContexteSerialisation> CreerContexteSerialisation(TNetBase* ABase) override;
    IPtr<IFichierNetBase> CreerFichierNetBase(TNetBase* ABase) override = 0;
    TypeModesOuvertureFichier ModesOuvertureParDefaut() override { return {TypeModeOuvertureFichier::GOF_LectureEcriture}; }
    IPtr<ISessionDeTravail> CreerSessionDeTravail(TGestionnaireInvocateursMultiples* AGestionnaire, TNetBase* ABase,
                                                 IControleBase* AControle) override;
    TListePatcheursNetBaseDynArray GetPatcheurs() override { return {}; }
    IPtr<IConvertisseurPostLecture> GetConvertisseurPostLecture(TNetBase*) override { return {}; }
    void ApresVider(TNetBase*) override {}
    void ApresLectureSansCreation(TNetBase* ABase) override;
    void ApresCreation(TNetBase* ABase) override;
    void ApresFermeture(TNetBase*) override {}
    IPtr<IListeNetFormatterClass> GetListeNetFormatterClass() override { return {}; }
    IPtr<IVerificateurNetBase> CreerVerificateur(TBaseXi*) override { return {}; }

    // The interlocutor's number, or -1 when this instantiator cannot publish.
    virtual int32_t GetInterlocuteur() = 0;

protected:
    bool FListeProxies;
    TNetBase* FBasePubliee = nullptr;
};

// The users base: its file object and its formatter list.
class TInstanciateurBaseUTI : public TCustomInstanciateurBase {
    SORV_CLASSE(TInstanciateurBaseUTI, TCustomInstanciateurBase)
    TInstanciateurBaseUTI(uint8_t AValeurTables, bool AListeProxies)
        : TCustomInstanciateurBase(AListeProxies), FValeurTables(AValeurTables)
    {
    }

    IPtr<IListeNetFormatterClass> GetListeNetFormatterClass() override;
    IPtr<IFichierNetBase> CreerFichierNetBase(TNetBase* ABase) override;
    uint8_t ValeurTables() const { return FValeurTables; }

protected:
    uint8_t FValeurTables;
};

// A users base that works through the main server: after each read its
// remote services are attached.
class TInstanciateurBaseUTIClient : public TInstanciateurBaseUTI {
    SORV_CLASSE(TInstanciateurBaseUTIClient, TInstanciateurBaseUTI)
    explicit TInstanciateurBaseUTIClient(uint8_t AValeurTables) : TInstanciateurBaseUTI(AValeurTables, false) {}

    void ApresLectureSansCreation(TNetBase* ABase) override;
    int32_t GetInterlocuteur() override;
};

// The relay's: the users base in memory, one server profile, the initial
// articles looked up in what the main server sent.
class TInstanciateurBaseUTIRelais : public TInstanciateurBaseUTIClient {
    SORV_CLASSE(TInstanciateurBaseUTIRelais, TInstanciateurBaseUTIClient)
    TInstanciateurBaseUTIRelais(const QString& ACodeProduit, uint8_t ADernierNumero, uint8_t AValeurTables)
        : TInstanciateurBaseUTIClient(AValeurTables), FCodeProduit(ACodeProduit), FDernierNumero(ADernierNumero)
    {
    }

    void CreerBases(int32_t ASimulation, TBaseXi*& ABaseXi, TNetBase*& ANetBase) override;

    // The multicast-invoker manager given to the bases (the application's when nil).
    TGestionnaireInvocateursMultiples* GestionnaireApplication = nullptr;

private:
    QString FCodeProduit;
    uint8_t FDernierNumero;
};

} // namespace sorv
