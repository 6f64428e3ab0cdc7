#pragma once
// Admission guard of a listening program: address rules by kind, declared
// events with their malus and bonus, and one scored entry per address and per
// (address, machine). An entry whose score reaches its limit is refused until
// its exit delay has passed. Main thread only.

#include "net/admission/ListeNoireIntf.h"
#include "store/xi/Xi.h"
#include "net/wire/HorlogeReseau.h"
#include "store/xi/XiType.h"

#include <array>
#include <memory>

namespace sorv {

class TIndexPlagesIP;

enum class TypeGenreEntiteABlacklister : uint8_t { EntiteIP = 0, EntiteMachine = 1 };

enum class TypeParametreSecuriteClientServeur : uint8_t {
    ParametreSecuriteClientServeur_Erreur = 0,
    ParametreSecuriteClientServeur_Aucune = 1,
    ParametreSecuriteClientServeur_AdresseControlee = 2,
    ParametreSecuriteClientServeur_AdressePrivilegiee = 3,
    ParametreSecuriteClientServeur_AdresseInderdite = 4,
    ParametreSecuriteClientServeur_AdresseServeur = 5,
    ParametreSecuriteClientServeur_AdresseServeurHttp = 6,
    ParametreSecuriteClientServeur_AdresseRelais = 7,
    ParametreSecuriteClientServeur_AdresseServiceWeb = 8,
    ParametreSecuriteClientServeur_AdresseClient = 9,
};
constexpr int NombreParametresSecuriteClientServeur = 10;

// The name of a kind, as written in the security settings text.
QString NomParametreSecuriteClientServeur(TypeParametreSecuriteClientServeur AGenre);
// Exact comparison; an unknown name gives ParametreSecuriteClientServeur_Erreur.
TypeParametreSecuriteClientServeur ParametreSecuriteClientServeurDepuisNom(const QString& ANom);

struct TypeBlackListageCSEvenement {
    QString NomEvenement;
    bool Machine;
    bool Ip;
    Cardinal Malus;
    Cardinal Bonus;
};
SORV_TYPEINFO_RECORD(TypeBlackListageCSEvenement, 40, SORV_CHAMP(NomEvenement, 0), SORV_CHAMP(Machine, 24),
                     SORV_CHAMP(Ip, 25), SORV_CHAMP(Malus, 28), SORV_CHAMP(Bonus, 32))

// A never-set date has no monotonic instant: it is older than everything.
constexpr int64_t InstantJamais = INT64_MIN;

struct TypeBlackListageCSIP {
    Cardinal IP_1;
    Cardinal IP_2;
    Cardinal IP_3;
    Cardinal IP_4;
    QString IdentifiantMachine;
    bool EnBlacklist;
    Cardinal PointBlackList;
    Cardinal NombreEntreeEnBlackList;
    TDateTime DateDeDernierEvenement;
    // The same moment on the monotonic clock: delays and the date order use it.
    int64_t InstantDernierEvenement;
};
SORV_TYPEINFO_RECORD(TypeBlackListageCSIP, 72, SORV_CHAMP(IP_1, 0), SORV_CHAMP(IP_2, 4), SORV_CHAMP(IP_3, 8),
                     SORV_CHAMP(IP_4, 12), SORV_CHAMP(IdentifiantMachine, 16), SORV_CHAMP(EnBlacklist, 40),
                     SORV_CHAMP(PointBlackList, 44), SORV_CHAMP(NombreEntreeEnBlackList, 48),
                     SORV_CHAMP_TYPE("DateDeDernierEvenement", DateDeDernierEvenement, 56, TypeInfoDateTime()),
                     SORV_CHAMP(InstantDernierEvenement, 64))

struct TypeBlackListageCSPrivilegeIP {
    Cardinal IP_1;
    Cardinal IP_2;
    Cardinal IP_3;
    Cardinal IP_4;
    bool Debut;
    bool Fin;
    Cardinal NumeroFinIntervalle;
    Cardinal Privilege;
    Cardinal Interdiction;
};
SORV_TYPEINFO_RECORD(TypeBlackListageCSPrivilegeIP, 32, SORV_CHAMP(IP_1, 0), SORV_CHAMP(IP_2, 4),
                     SORV_CHAMP(IP_3, 8), SORV_CHAMP(IP_4, 12), SORV_CHAMP(Debut, 16), SORV_CHAMP(Fin, 17),
                     SORV_CHAMP(NumeroFinIntervalle, 20), SORV_CHAMP(Privilege, 24), SORV_CHAMP(Interdiction, 28))

class TXiBlackListageCSEvenement : public TXi<TypeBlackListageCSEvenement> {
public:
    void AfterConstruction() override;
    // Unique, by the locale without regard to letter case.
    TIndexComparaison<TypeBlackListageCSEvenement>* FIndexNom = nullptr;
};

class TXiBlackListageCSIP : public TXi<TypeBlackListageCSIP> {
public:
    void AfterConstruction() override;
    TIndexComparaison<TypeBlackListageCSIP>* FIndexCle = nullptr;
    TIndexComparaison<TypeBlackListageCSIP>* FIndexDate = nullptr;
};

class TXiBlackListageCSPrivilegeIP : public TXi<TypeBlackListageCSPrivilegeIP> {
public:
    void AfterConstruction() override;
    TIndexComparaison<TypeBlackListageCSPrivilegeIP>* FIndexRegle = nullptr;
    TIndexComparaison<TypeBlackListageCSPrivilegeIP>* FIndexForme = nullptr;
    // The listed addresses of each kind, for the membership test.
    TIndexPlagesIP* FIndexPlages = nullptr;
};

// Owned by the listener module; the transports reach it through
// IBlackListageEvenements without counting references.
class TClassBlackListageClientServeur : public TObjIntf, public virtual IBlackListageEvenements {
public:
    explicit TClassBlackListageClientServeur(THorlogeReseau* AHorloge = nullptr);
    ~TClassBlackListageClientServeur() override;

    bool GetInterfaceObjIntf(const TGUID& iid, void** obj) override
    {
        return ChercherInterfaces<IBlackListageEvenements>(this, iid, obj);
    }
    TClassBlackListageClientServeur(const TClassBlackListageClientServeur&) = delete;
    TClassBlackListageClientServeur& operator=(const TClassBlackListageClientServeur&) = delete;

    void DeclarerEvenement(const QString& ANomEvenement, bool AMachine, bool AIp, Cardinal AMalus, Cardinal ABonus);
    void AutorisationIP(const QString& AIP, TypeParametreSecuriteClientServeur APrivilege);
    void AutorisationPlageIP(const QString& AIPDebut, const QString& AIPFin, TypeParametreSecuriteClientServeur APrivilege);
    void InterdictionApplication(TypeParametreSecuriteClientServeur APrivilege,
                                 TypeParametreSecuriteClientServeur AInterdiction);
    void EffacerIP();
    void EffacerBlacklist();
    void PurgerBlackList();
    bool AutoriserEvenement(const QString& AIp, const QString& AIdentifiantMachine, TDateTime& ADelaiSortie) override;
    void EnregistrerResultatEvenement(const QString& ANomEvenement, const QString& AIp,
                                      const QString& AIdentifiantMachine, bool AEchec,
                                      const QString& ARaison) override;
    bool EstUneIPServeurAutorise(const QString& AIp) override;
    bool EstUneIPServeurHttpAutorise(const QString& AIp) override;
    bool EstUneIPRelaisAutorise(const QString& AIp) override;
    bool EstUneIPServiceWebAutorise(const QString& AIp) override;
    bool EstUneIPClientAutorise(const QString& AIp) override;
    QString ProduireChainePourAffichageBlackListIP();
    QString ProduireChainePourAffichageHTMLBlackListIP();

    Cardinal GetLimiteBlackListage(TypeGenreEntiteABlacklister AEntite) const { return FLimiteBlackListage[Ix(AEntite)]; }
    void SetLimiteBlackListage(TypeGenreEntiteABlacklister AEntite, Cardinal AValeur) { FLimiteBlackListage[Ix(AEntite)] = AValeur; }
    Cardinal GetValeurSortieBlacklistage(TypeGenreEntiteABlacklister AEntite) const { return FValeurSortieBlacklistage[Ix(AEntite)]; }
    void SetValeurSortieBlacklistage(TypeGenreEntiteABlacklister AEntite, Cardinal AValeur) { FValeurSortieBlacklistage[Ix(AEntite)] = AValeur; }
    TDateTime GetDelaiSortieBlackList(TypeGenreEntiteABlacklister AEntite) const { return FDelaiSortieBlackList[Ix(AEntite)]; }
    void SetDelaiSortieBlackList(TypeGenreEntiteABlacklister AEntite, TDateTime AValeur) { FDelaiSortieBlackList[Ix(AEntite)] = AValeur; }

    // Is the address listed in the list of this kind (the marks, then the
    // address index of the rules).
    bool EstDansListe(const QString& AIp, TypeParametreSecuriteClientServeur AGenre) const;
    // The same answer from the marks and a walk of the kind's rows in rule
    // order, without the address index: the reference the index must match.
    bool EstDansListeParParcours(const QString& AIp, TypeParametreSecuriteClientServeur AGenre) const;

    bool FBLackListageUniquementParIP = false;
    bool FModePasDeBlacklistage = false;
    bool FGererParInterdiction = true;
    bool FFiltrageDesApplications = false;
    int32_t FLimiteNombreEnregistrementBlackList = 500;
    std::array<Cardinal, 2> FLimiteBlackListage{0, 0};
    std::array<Cardinal, 2> FValeurSortieBlacklistage{0, 0};
    std::array<TDateTime, 2> FDelaiSortieBlackList{2.0 / 1440.0, 1.0 / 1440.0};
    TDateTime FDelaiDePermanenceDansLaBlackListe = 10.0 / 1440.0;
    bool FDesactiverLaBlackListe = false;
    QString FSeparateurPourAffichage = QStringLiteral(";");
    // [octet position][octet value][kind]
    bool FTableHashCodingIP[4][256][NombreParametresSecuriteClientServeur] = {};
    std::unique_ptr<TXiBlackListageCSEvenement> FTableBlackListageCSEvenement;
    std::unique_ptr<TXiBlackListageCSPrivilegeIP> FTableBlackListageCSPrivilegeIP;
    std::unique_ptr<TXiBlackListageCSIP> FTableBlackListageCSIP;

    THorlogeReseau* Horloge() const { return FHorloge; }

private:
    using TOctets = std::array<Cardinal, 4>;
    static int Ix(TypeGenreEntiteABlacklister AEntite) { return AEntite == TypeGenreEntiteABlacklister::EntiteIP ? 0 : 1; }
    static TOctets Octets(const QString& AIp);
    bool Liste(const TOctets& AIp, Cardinal AGenre) const;
    bool Marque(const TOctets& AIp, Cardinal AGenre) const;
    bool ListeParParcours(const TOctets& AIp, Cardinal AGenre) const;
    bool TestParGenre(const TOctets& AIp, TypeParametreSecuriteClientServeur AGenre) const;
    bool EstBlacklistee(TypeGenreEntiteABlacklister AEntite, const TOctets& AIp, const QString& AIdentifiant);
    void MettreAJourPoints(TypeGenreEntiteABlacklister AEntite, const TOctets& AIp, QString AIdentifiant,
                           Cardinal APoints, bool AMalus, const QString& ARaison, bool ARenouvelerDate);
    void RetirerPointsAdresse(const TOctets& AIp, Cardinal APoints);
    void SupprimerPlusAncien(bool AForce);
    Cardinal ChercherEntree(const TOctets& AIp, const QString& AIdentifiant, TypeBlackListageCSIP& AEntree) const;
    void DaterMaintenant(TypeBlackListageCSIP& AEntree) const;
    int64_t Age(const TypeBlackListageCSIP& AEntree) const;
    void Journaliser(const TypeBlackListageCSIP& AEntree, const QString& ASource, const QString& ARaison) const;
    bool EstUneIPAutorisePourGenre(const QString& AIp, TypeParametreSecuriteClientServeur AGenre);
    // Peer-given identifiers cannot forge fields or sections of the monitor text.
    QString IdentifiantPourTexte(const QString& AIdentifiant) const;

    THorlogeReseau* FHorloge;
};

} // namespace sorv
