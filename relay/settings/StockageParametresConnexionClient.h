#pragma once
// The relay's knowledge of main servers: the link's login mode and the main
// server's discovery port, and the known servers, kept as the section
// "PARAMETRESCONNEXIONCLIENT" of the settings document (or of a per-machine
// document when allowed and switched on). Servers of a legacy
// "ParamConnex.ini" next to the executable are imported once, each with a
// desktop shortcut, and the file is deleted.

#include "core/object/ObjetInterfacable.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/services/PersistanceParametresApplicatifIntf.h"
#include "store/xi/XiType.h"

namespace sorv {

class TKorClient;

inline const QString SectionParametresConnexionClient = QStringLiteral("PARAMETRESCONNEXIONCLIENT");
inline const QString NomFichierParamConnex = QStringLiteral("ParamConnex.ini");
inline const QString NomDocumentParametresLocaux = QStringLiteral("ParamLocaux.xcfg");

struct TypeCoordonneesServeur {
    bool HorsEtablissement = false;
    int32_t NumeroEtablissement = 0;
    QString NomMachine;
    QString NomPort;
    QString Designation;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeCoordonneesServeur, SORV_CHAMP_MEMOIRE(HorsEtablissement),
                             SORV_CHAMP_MEMOIRE(NumeroEtablissement), SORV_CHAMP_MEMOIRE(NomMachine),
                             SORV_CHAMP_MEMOIRE(NomPort), SORV_CHAMP_MEMOIRE(Designation))

// Unique sorted key: outside flag, establishment number, machine, port.
class TXiCoordonneesServeurs : public TXi<TypeCoordonneesServeur> {
public:
    void AfterConstruction() override;

    // The outside server of that number: its article number, or 0.
    Cardinal TrouverHorsEtablissement(int32_t ANumero, TypeCoordonneesServeur& AServeur);
    // Modifies the outside server of that number, or adds it; its article
    // number, 0 when the table refuses.
    Cardinal DefinirHorsEtablissement(int32_t ANumero, const QString& AAdresse, const QString& APort,
                                      const QString& ADesignation);
    int32_t NombreDansEtablissement();
    // Article numbers in key order: outside servers or inside ones.
    std::vector<Cardinal> Numeros(bool AHorsEtablissement);

    TIndexComparaison<TypeCoordonneesServeur>* IndexCle() const { return FIndexCle; }

private:
    TIndexComparaison<TypeCoordonneesServeur>* FIndexCle = nullptr;
};

struct IStockageParametresConnexionClient : virtual IInterface {
    SORV_IID(IInterface, "{7E2B94C3-1A6D-4F58-8C0B-5D3A9E71F246}")
    virtual void Lire(TKorClient* ALien) = 0;
    virtual void Ecrire(TKorClient* ALien) = 0;
    virtual bool EstModifiable() = 0;
    virtual TXiCoordonneesServeurs* GetServeurs() = 0;
    virtual bool GetLocauxActifs() = 0;
    virtual void SetLocauxActifs(bool AValeur, TKorClient* ALien) = 0;
};

class TStockageParametresConnexionClient : public TObjetInterfacable,
                                           public virtual IStockageParametresConnexionClient {
    SORV_CLASSE(TStockageParametresConnexionClient, TObjetInterfacable)
    SORV_INTERFACES(IStockageParametresConnexionClient)

public:
    // ALien: the relay link (may be nil). AInformation gives the per-machine
    // document's folder; without it no per-machine document is used.
    // ADossierExecutable: where "ParamConnex.ini" is looked for (the
    // executable's folder when empty).
    TStockageParametresConnexionClient(TKorClient* ALien, IPersistanceParametresApplicatif* ADocument,
                                       bool ALocauxAutorises, IInformationApplication* AInformation,
                                       const QString& ADossierExecutable = {});
    ~TStockageParametresConnexionClient() override;

    // The link's login mode as stored (0 to 127).
    uint8_t GetModeDeLogin() const { return FModeDeLogin; }
    void SetModeDeLogin(uint8_t AMode) { FModeDeLogin = AMode & 0x7F; }
    bool SectionARecrire() const { return FSectionARecrire; }

    // IStockageParametresConnexionClient
    void Lire(TKorClient* ALien) override;
    void Ecrire(TKorClient* ALien) override;
    bool EstModifiable() override { return !LocauxAutorises || FSectionARecrire || LocauxActifs; }
    TXiCoordonneesServeurs* GetServeurs() override { return Serveurs.get(); }
    bool GetLocauxActifs() override { return LocauxActifs; }
    void SetLocauxActifs(bool AValeur, TKorClient* ALien) override;

private:
    IPersistanceParametresApplicatif* Source() const;
    // The servers added from the legacy file.
    QString CheminAncienFichier() const;
    // The servers added; ALu false when the file was not read (absent, too
    // large, unreadable, no regular file): it is then never deleted.
    int32_t ImporterAncienFichier(bool& ALu);
    // Ecrire, answering whether the document was saved.
    bool EcrireSection(TKorClient* ALien);

    bool LocauxAutorises;
    IPtr<IPersistanceParametresApplicatif> Document;
    IPtr<IPersistanceParametresApplicatif> DocumentLocal;
    bool FSectionARecrire = false;
    bool LocauxActifs = false;
    std::unique_ptr<TXiCoordonneesServeurs> Serveurs;
    uint8_t FModeDeLogin = 0;
    QString FDossierExecutable;
};

// The registered storage, or nil.
IPtr<IStockageParametresConnexionClient> StockageParametresConnexionClient();

} // namespace sorv
