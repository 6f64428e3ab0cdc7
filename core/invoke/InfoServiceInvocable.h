#pragma once
// Descriptions of invocable services: for each method of a service interface,
// the layout of its arguments in a call frame and, per parameter, a
// serialiser that copies, holds, writes and reads the value.
//
// Stack sizes and offsets are those of a 32-bit stdcall frame, whatever the
// machine: descriptions travel to peers. A frame (TTrameAppel) is a byte
// buffer with that layout; where the 32-bit frame held an address (a value
// passed by reference, a string, an interface, an object, a dynamic array),
// its 4-byte cell holds a handle that the frame resolves to the C++ value.
// Pointers are never stored in the cells themselves.

#include "core/object/BinaryFormatter.h"
#include "core/object/Serialisation.h"
#include "core/types/TypeInfo.h"

#include <QVarLengthArray>

#include <memory>
#include <vector>

namespace sorv {

enum class TypeModeParametre : uint8_t { mpEntrant, mpSortant, mpParReference };
SORV_TYPEINFO_ENUM(TypeModeParametre, "mpEntrant", "mpSortant", "mpParReference")
using TypeModesParametre = TEnsemble<TypeModeParametre>;
static_assert(sizeof(TypeModesParametre) == 1);

SORV_DECLARER_EXCEPTION_SIMPLE(EInfoServiceInvocable, Exception)

// ---------------------------------------------------------------- the frame

// A captured call: offset 0 the result cell, 4 the return address, then the
// stack arguments. Every access is checked against the frame's size.
class TTrameAppel {
public:
    explicit TTrameAppel(int32_t ATaille);

    int32_t Taille() const { return int32_t(FOctets.size()); }
    uint8_t* Octets() { return FOctets.data(); }
    const uint8_t* Octets() const { return FOctets.data(); }

    // Bytes [offset, offset + taille) of the frame; ERangeError outside it.
    void* Zone(int32_t AOffset, int32_t ATaille);
    uint32_t LireCellule(int32_t AOffset) const;
    void EcrireCellule(int32_t AOffset, uint32_t AValeur);

    // The address whose handle the cell holds (null for 0); SetAdresse
    // stores a handle for it.
    void* Adresse(int32_t AOffset) const;
    void SetAdresse(int32_t AOffset, const void* AAdresse);

    // Where a result returned in registers lies: the result cell for 4 bytes
    // or less, the wider register area (EDX:EAX, ST(0)) beyond.
    void* ZoneResultat(int32_t ATaille);
    uint8_t* Registres() { return FRegistres; }

private:
    void Verifier(int32_t AOffset, int32_t ATaille) const;

    QVarLengthArray<uint8_t, 64> FOctets;
    QVarLengthArray<const void*, 8> FAdresses;
    alignas(16) uint8_t FRegistres[16] = {};
};

// ------------------------------------------------------------- containers

// Holds one value between two frames or a frame and a formatter.
class TConteneurParametre : public TObject {
    SORV_CLASSE(TConteneurParametre, TObject)

    TConteneurParametre(const QString& ANom, int32_t ATailleValeur);
    ~TConteneurParametre() override;

    QString FNom;
    void* FAdresseValeur = nullptr;

private:
    // The value's own memory, zeroed: the empty state of every value kind.
    std::unique_ptr<std::max_align_t[]> FValeur;
};

class TConteneurParametreRecord : public TConteneurParametre {
public:
    using TConteneurParametre::TConteneurParametre;
    ~TConteneurParametreRecord() override;
    std::vector<TConteneurParametre*> FConteneursChamps;
};

class TConteneurParametreTableau : public TConteneurParametre {
public:
    using TConteneurParametre::TConteneurParametre;
    ~TConteneurParametreTableau() override;
    TConteneurParametre* FConteneurElement = nullptr;
};

// An open array in memory: its elements and its highest position.
struct TypeTableauOuvert {
    void* PtrValeurs = nullptr;
    int32_t TailleMoinsUn = -1;
};

class TConteneurParametreTableauOuvert : public TConteneurParametreTableau {
public:
    using TConteneurParametreTableau::TConteneurParametreTableau;
    TypeTableauOuvert& Paire() { return *static_cast<TypeTableauOuvert*>(FAdresseValeur); }
    std::vector<std::max_align_t> FStockage;
};

// ------------------------------------------------------------ serialisers

class TInfoParametreServiceInvocable;
struct TypeListeInfoParametresServiceInvocable;

struct ISerialisateurParametre : virtual IInterface {
    SORV_IID(IInterface, "{BAC53061-D6D5-4963-857D-48129418906F}")
    virtual TConteneurParametre* CreerConteneur(const QString& ANom) = 0;
    virtual void DetruireConteneur(TConteneurParametre* AConteneur, bool ALibererValeur) = 0;
    virtual void LireAutresParametresSurPile(TTrameAppel& ATrame, TConteneurParametre* AConteneur) = 0;
    virtual void EcrireAutresParametresSurPile(TTrameAppel& ATrame, TConteneurParametre* AConteneur) = 0;
    virtual void CopierMemoire(const void* ASource, void* ADestination, bool ALibererDst) = 0;
    virtual void ReinitialiserMemoire(void* AValeur, bool ALibererValeur) = 0;
    virtual void ConteneurVersFormateur(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool ASurPlace) = 0;
    virtual void FormateurVersConteneur(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool ASurPlace) = 0;
    virtual int32_t TailleMemoire() = 0;
    // True when a value passed by value lies in the frame's bytes; false when
    // its cell holds the handle of the value (strings, references, arrays).
    virtual bool ValeurEnLigne() = 0;
    // Bytes of the C++ value in memory (TailleMemoire counts 32-bit bytes).
    virtual int32_t TailleValeur() = 0;
};

struct ISerialisateurAvecSousParametres : virtual IInterface {
    SORV_IID(IInterface, "{1813DCA9-0DCF-4B26-9565-28A6EE57BDB8}")
    // Appends the sub-descriptions matching a dotted name.
    virtual void GetListeInfoParametreDeNom(const QString& ANom, TypeListeInfoParametresServiceInvocable& AListe) = 0;
};

struct IFSJustePourTailleMemoire : virtual IInterface {
    SORV_IID(IInterface, "{DBEA9D74-394D-432C-9693-05C901AE209B}")
    virtual void SerialiserTailleMemoire(IFormatter* AFormatter, TClasseFormat AFormat, bool ALire) = 0;
};

// Writes, of an object answering IFSJustePourTailleMemoire, only what sets
// its memory size; other objects completely.
class TFSJustePourTailleMemoire : public TFSComplet {
    SORV_FORMAT(TFSJustePourTailleMemoire, TFSComplet)
    void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
    void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
};

class TSerialisateurParametre : public TObjetSerialisable,
                                public virtual ISerialisateurParametre,
                                public virtual IFSTraceInfoInvocation {
    SORV_CLASSE(TSerialisateurParametre, TObjetSerialisable)
    SORV_INTERFACES(ISerialisateurParametre, IFSTraceInfoInvocation)

    // Serialisers always free themselves, whatever an instantiator asks.
    explicit TSerialisateurParametre(bool = true) : TObjetSerialisable(true) {}

    void DetruireConteneur(TConteneurParametre* AConteneur, bool ALibererValeur) override;
    void LireAutresParametresSurPile(TTrameAppel&, TConteneurParametre*) override {}
    void EcrireAutresParametresSurPile(TTrameAppel&, TConteneurParametre*) override {}
    void ConteneurVersFormateur(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool ASurPlace) override
    {
        EcrireValeur(AConteneur->FAdresseValeur, AFormatter, ASurPlace);
    }
    void FormateurVersConteneur(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool ASurPlace) override
    {
        LireValeur(AConteneur->FAdresseValeur, AFormatter, ASurPlace);
    }
    bool ValeurEnLigne() override { return false; }

    // The trace of an invocation and the serialiser's own settings share
    // one signature; the format tells them apart.
    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    virtual void TracerInfoInvocation(IFormatter* AFormatter);
    virtual TConteneurParametre* GetConteneurElement(TConteneurParametre*) { return nullptr; }

    // A value at an address, to and from a formatter.
    virtual void EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace) = 0;
    virtual void LireValeur(void* AAdresse, IFormatter* AFormatter, bool ASurPlace) = 0;

protected:
    virtual void EcrireReglages(IFormatter*, TClasseFormat) {}
    virtual void LireReglages(IFormatter*, TClasseFormat) {}
};

class TSerialisateurParametreRaw : public TSerialisateurParametre {
    SORV_CLASSE(TSerialisateurParametreRaw, TSerialisateurParametre)
    explicit TSerialisateurParametreRaw(bool = true) {}
    explicit TSerialisateurParametreRaw(int32_t ATaille) : FTaille(ATaille) {}
    // A Boolean travels as one byte; any value a peer sends other than 0
    // is read as true, since a C++ bool holds only 0 or 1. Local only: the
    // description on the wire is the plain one-byte value.
    void SetBooleen(bool AValeur) { FBooleen = AValeur; }

    TConteneurParametre* CreerConteneur(const QString& ANom) override;
    void CopierMemoire(const void* ASource, void* ADestination, bool) override;
    void ReinitialiserMemoire(void* AValeur, bool) override;
    int32_t TailleMemoire() override { return FTaille; }
    int32_t TailleValeur() override { return FTaille; }
    bool ValeurEnLigne() override { return true; }
    void EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool) override;
    void LireValeur(void* AAdresse, IFormatter* AFormatter, bool) override;
    void TracerInfoInvocation(IFormatter* AFormatter) override;

protected:
    void EcrireReglages(IFormatter* AFormatter, TClasseFormat) override;
    void LireReglages(IFormatter* AFormatter, TClasseFormat) override;

private:
    int32_t FTaille = 0;
    bool FBooleen = false;
};

// QString values (the system's strings).
class TSerialisateurParametreString : public TSerialisateurParametre {
    SORV_CLASSE(TSerialisateurParametreString, TSerialisateurParametre)
    explicit TSerialisateurParametreString(bool = true) {}

    TConteneurParametre* CreerConteneur(const QString& ANom) override;
    void CopierMemoire(const void* ASource, void* ADestination, bool) override;
    void ReinitialiserMemoire(void* AValeur, bool) override;
    int32_t TailleMemoire() override { return 4; }
    int32_t TailleValeur() override { return int32_t(sizeof(QString)); }
    void EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool) override;
    void LireValeur(void* AAdresse, IFormatter* AFormatter, bool) override;
};

// Wide strings are QStrings too; written as strings.
class TSerialisateurParametreWideString : public TSerialisateurParametreString {
    SORV_CLASSE(TSerialisateurParametreWideString, TSerialisateurParametreString)
    explicit TSerialisateurParametreWideString(bool = true) {}
};

// Interface references, held as IPtr<IInterface> (the object's IInterface).
class TSerialisateurParametreInterface : public TSerialisateurParametre {
    SORV_CLASSE(TSerialisateurParametreInterface, TSerialisateurParametre)
    explicit TSerialisateurParametreInterface(bool = true) {}
    explicit TSerialisateurParametreInterface(const TGUID& AGuid) : FGuid(AGuid) {}

    TConteneurParametre* CreerConteneur(const QString& ANom) override;
    void CopierMemoire(const void* ASource, void* ADestination, bool) override;
    void ReinitialiserMemoire(void* AValeur, bool) override;
    int32_t TailleMemoire() override { return 4; }
    int32_t TailleValeur() override { return int32_t(sizeof(IPtr<IInterface>)); }
    void EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace) override;
    void LireValeur(void* AAdresse, IFormatter* AFormatter, bool ASurPlace) override;
    void TracerInfoInvocation(IFormatter* AFormatter) override;
    const TGUID& Guid() const { return FGuid; }

protected:
    void EcrireReglages(IFormatter* AFormatter, TClasseFormat) override;
    void LireReglages(IFormatter* AFormatter, TClasseFormat) override;

private:
    TGUID FGuid;
};

// Object references, held as TObject*.
class TSerialisateurParametreObject : public TSerialisateurParametre {
    SORV_CLASSE(TSerialisateurParametreObject, TSerialisateurParametre)
    explicit TSerialisateurParametreObject(bool = true) {}

    TConteneurParametre* CreerConteneur(const QString& ANom) override;
    void CopierMemoire(const void* ASource, void* ADestination, bool ALibererDst) override;
    void ReinitialiserMemoire(void* AValeur, bool ALibererValeur) override;
    int32_t TailleMemoire() override { return 4; }
    int32_t TailleValeur() override { return int32_t(sizeof(TObject*)); }
    void EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace) override;
    void LireValeur(void* AAdresse, IFormatter* AFormatter, bool ASurPlace) override;
};

class TInfoParametreServiceInvocable;

struct TypeListeInfoParametresServiceInvocable {
    std::vector<TInfoParametreServiceInvocable*> FInfoParametres;
    bool FProprietaireInfoParametres = false;

    TypeListeInfoParametresServiceInvocable() = default;
    explicit TypeListeInfoParametresServiceInvocable(bool AProprietaire) : FProprietaireInfoParametres(AProprietaire) {}
    TypeListeInfoParametresServiceInvocable(const TypeListeInfoParametresServiceInvocable&) = delete;
    TypeListeInfoParametresServiceInvocable& operator=(const TypeListeInfoParametresServiceInvocable&) = delete;
    ~TypeListeInfoParametresServiceInvocable() { Vider(); }

    void Vider();
    int32_t Nombre() const { return int32_t(FInfoParametres.size()); }
    TInfoParametreServiceInvocable* operator[](int32_t i) const { return FInfoParametres.at(std::size_t(i)); }
    // First parameter of that name, ignoring case by the user's locale.
    TInfoParametreServiceInvocable* ParNom(const QString& ANom) const;
    void GetListeInfoParametreDeNom(const QString& ANom, TypeListeInfoParametresServiceInvocable& AListe) const;

    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) const;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat);
    void TracerInfoInvocation(IFormatter* AFormatter, TClasseFormat AFormat) const;
};

class TSerialisateurParametreRecord : public TSerialisateurParametre,
                                      public virtual ISerialisateurAvecSousParametres,
                                      public virtual IFSJustePourTailleMemoire {
    SORV_CLASSE(TSerialisateurParametreRecord, TSerialisateurParametre)
    SORV_INTERFACES(ISerialisateurAvecSousParametres, IFSJustePourTailleMemoire)
    explicit TSerialisateurParametreRecord(bool = true) : FChamps(true) {}
    // The record's fields come from its descriptor.
    explicit TSerialisateurParametreRecord(const TTypeInfo* AType);

    TConteneurParametre* CreerConteneur(const QString& ANom) override;
    void LireAutresParametresSurPile(TTrameAppel& ATrame, TConteneurParametre* AConteneur) override;
    void EcrireAutresParametresSurPile(TTrameAppel& ATrame, TConteneurParametre* AConteneur) override;
    void CopierMemoire(const void* ASource, void* ADestination, bool ALibererDst) override;
    void ReinitialiserMemoire(void* AValeur, bool ALibererValeur) override;
    int32_t TailleMemoire() override { return FTaille; }
    int32_t TailleValeur() override { return FTaille; }
    bool ValeurEnLigne() override { return true; }
    void EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace) override;
    void LireValeur(void* AAdresse, IFormatter* AFormatter, bool ASurPlace) override;
    void TracerInfoInvocation(IFormatter* AFormatter) override;
    void GetListeInfoParametreDeNom(const QString& ANom, TypeListeInfoParametresServiceInvocable& AListe) override;
    void SerialiserTailleMemoire(IFormatter* AFormatter, TClasseFormat AFormat, bool ALire) override;

    const TypeListeInfoParametresServiceInvocable& Champs() const { return FChamps; }

protected:
    void EcrireReglages(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void LireReglages(IFormatter* AFormatter, TClasseFormat AFormat) override;

private:
    int32_t FTaille = 0;
    TypeListeInfoParametresServiceInvocable FChamps;
};

// The array kinds: one sub-description, "Elements", for the element.
class TSerialisateurParametreTableau : public TSerialisateurParametre,
                                       public virtual ISerialisateurAvecSousParametres {
    SORV_CLASSE(TSerialisateurParametreTableau, TSerialisateurParametre)
    SORV_INTERFACES(ISerialisateurAvecSousParametres)
    // APas: bytes from one element to the next in memory (0: the element's size).
    explicit TSerialisateurParametreTableau(ISerialisateurParametre* AElement = nullptr, int32_t APas = 0);

    void GetListeInfoParametreDeNom(const QString& ANom, TypeListeInfoParametresServiceInvocable& AListe) override;
    TConteneurParametre* GetConteneurElement(TConteneurParametre* AConteneur) override;
    ISerialisateurParametre* Element() const;
    int32_t TailleElement() const;
    void TracerInfoInvocation(IFormatter* AFormatter) override;

protected:
    void EcrireReglages(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void LireReglages(IFormatter* AFormatter, TClasseFormat AFormat) override;
    TConteneurParametre* CreerConteneurTableau(TConteneurParametreTableau* c);

    TypeListeInfoParametresServiceInvocable FSousParametres;
    int32_t FPasElement = 0;
};

class TSerialisateurParametreTableauTailleFixe : public TSerialisateurParametreTableau {
    SORV_CLASSE(TSerialisateurParametreTableauTailleFixe, TSerialisateurParametreTableau)
    explicit TSerialisateurParametreTableauTailleFixe(bool = true) {}
    TSerialisateurParametreTableauTailleFixe(int32_t ANombre, ISerialisateurParametre* AElement, int32_t APas = 0)
        : TSerialisateurParametreTableau(AElement, APas), FNombre(ANombre) {}

    TConteneurParametre* CreerConteneur(const QString& ANom) override;
    void CopierMemoire(const void* ASource, void* ADestination, bool ALibererDst) override;
    void ReinitialiserMemoire(void* AValeur, bool ALibererValeur) override;
    int32_t TailleMemoire() override;
    int32_t TailleValeur() override;
    bool ValeurEnLigne() override { return true; }
    void EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace) override;
    void LireValeur(void* AAdresse, IFormatter* AFormatter, bool ASurPlace) override;
    void TracerInfoInvocation(IFormatter* AFormatter) override;

protected:
    void EcrireReglages(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void LireReglages(IFormatter* AFormatter, TClasseFormat AFormat) override;

private:
    int32_t FNombre = 0;
};

// Dynamic arrays are std::vector in memory; the descriptor gives their
// element access, construction and destruction.
class TSerialisateurParametreTableauDynamique : public TSerialisateurParametreTableau {
    SORV_CLASSE(TSerialisateurParametreTableauDynamique, TSerialisateurParametreTableau)
    explicit TSerialisateurParametreTableauDynamique(bool = true) {}
    TSerialisateurParametreTableauDynamique(const TTypeInfo* AType, ISerialisateurParametre* AElement)
        : TSerialisateurParametreTableau(AElement, AType ? int32_t(AType->TailleElement) : 0), FType(AType) {}

    TConteneurParametre* CreerConteneur(const QString& ANom) override;
    void DetruireConteneur(TConteneurParametre* AConteneur, bool ALibererValeur) override;
    void CopierMemoire(const void* ASource, void* ADestination, bool ALibererDst) override;
    void ReinitialiserMemoire(void* AValeur, bool ALibererValeur) override;
    int32_t TailleMemoire() override { return 4; }
    int32_t TailleValeur() override { return FType ? int32_t(FType->Taille) : 4; }
    void EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace) override;
    void LireValeur(void* AAdresse, IFormatter* AFormatter, bool ASurPlace) override;

private:
    void VerifierType() const;
    // Null for a serialiser read from a stream: it describes, never holds.
    const TTypeInfo* FType = nullptr;
};

class TSerialisateurParametreTableauOuvert : public TSerialisateurParametreTableau {
    SORV_CLASSE(TSerialisateurParametreTableauOuvert, TSerialisateurParametreTableau)
    explicit TSerialisateurParametreTableauOuvert(bool = true) {}
    explicit TSerialisateurParametreTableauOuvert(ISerialisateurParametre* AElement)
        : TSerialisateurParametreTableau(AElement) {}

    TConteneurParametre* CreerConteneur(const QString& ANom) override;
    void CopierMemoire(const void* ASource, void* ADestination, bool ALibererDst) override;
    void ReinitialiserMemoire(void* AValeur, bool ALibererValeur) override;
    int32_t TailleMemoire() override { return 8; }
    int32_t TailleValeur() override { return int32_t(sizeof(TypeTableauOuvert)); }
    void EcrireValeur(const void* AAdresse, IFormatter* AFormatter, bool ASurPlace) override;
    void LireValeur(void* AAdresse, IFormatter* AFormatter, bool ASurPlace) override;
    // Reading needs the container's own storage.
    void FormateurVersConteneur(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool ASurPlace) override;
};

// The serialiser for a value of that type; null for a kind without one.
IPtr<ISerialisateurParametre> CreerSerialisateurParametre(const TTypeInfo* AType);

// ------------------------------------------------------------ descriptions

class TInfoParametreServiceInvocable : public TObject {
    SORV_CLASSE(TInfoParametreServiceInvocable, TObject)

    QString FNom;
    int32_t FOffset = 0;
    TypeModesParametre FModes;
    IPtr<ISerialisateurParametre> FSerialisateur;
    bool FNePasLibererLaValeur = false;
    bool FPlusieursParametres = false;

    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) const;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat);
    void TracerInfoInvocation(IFormatter* AFormatter, TClasseFormat AFormat) const;

    void* GetAdresseValeurSurPile(TTrameAppel& ATrame) const;
    void SetAdresseValeurSurPile(TTrameAppel& ATrame, const void* AAdresse) const;
    bool RetourSurPlace() const;
    int32_t TailleSurPile() const;

    TConteneurParametre* CreerConteneurEx() const;
    void LireAutresParametresSurPileEx(TTrameAppel& ATrame, TConteneurParametre* AConteneur) const;
    void EcrireAutresParametresSurPileEx(TTrameAppel& ATrame, TConteneurParametre* AConteneur) const;
    void CopierMemoireEx(const void* ASource, void* ADestination, bool ALibererDst) const;
    void ReinitialiserMemoireEx(void* AValeur, bool ALibererValeur) const;
    void DetruireConteneurEx(TConteneurParametre* AConteneur, bool ALibererValeur) const;
    void ConteneurVersFormateurEx(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool ASurPlace) const;
    void FormateurVersConteneurEx(TConteneurParametre* AConteneur, IFormatter* AFormatter, bool ASurPlace) const;
    int32_t TailleMemoireEx() const;

private:
    ISerialisateurParametre* Serialisateur() const;
    bool Liberer(bool ALiberer) const { return ALiberer && !FNePasLibererLaValeur; }
};

class TInfoMethodeServiceInvocable : public TObject {
    SORV_CLASSE(TInfoMethodeServiceInvocable, TObject)

    TInfoMethodeServiceInvocable() : FInfoParametres(true) {}

    QString FNom;
    int32_t FTaillePile = 0;
    bool FResultatDansEax = false;
    int32_t FAutorisationsSpeciales = 0;
    int32_t FOffsetInterface = 0;
    TypeListeInfoParametresServiceInvocable FInfoParametres;

    int32_t CreerInfoParametres(int32_t ANombre);
    void NoterParametreInterface();
    int32_t GetNombreParametres() const { return FInfoParametres.Nombre(); }
    TInfoParametreServiceInvocable* GetIEmeInfoParametre(int32_t APosition) const;
    void GetListeInfoParametreDeNom(const QString& ANom, TypeListeInfoParametresServiceInvocable& AListe) const;
    TInfoParametreServiceInvocable* GetInfoParametre(const QString& ANom) const;
    IPtr<ISerialisateurParametre> GetSerialisateurParametre(const QString& ANom) const;
    void SetSerialisateurParametre(const QString& ANom, ISerialisateurParametre* ASerialisateur);

    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) const;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat);
    void TracerInfoInvocation(IFormatter* AFormatter, TClasseFormat AFormat) const;
};

struct IInfoServiceInvocable : virtual IInterface {
    SORV_IID(IInterface, "{9CD0A60C-5742-45A3-9147-B151E1CAF5DB}")
    virtual void GetGuidService(TGUID& AGuid) = 0;
    virtual TInfoMethodeServiceInvocable* GetInfoMethodeDIndice(int32_t AMethode) = 0;
    virtual TInfoMethodeServiceInvocable* GetInfoMethodeDeNom(const QString& ANom) = 0;
    virtual int32_t GetNombreMethodes() = 0;
    virtual void GetNomService(QString& ANom) = 0;
    virtual bool SansSortie(bool AEntreeSortieCommeSortie) = 0;
    virtual void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
    virtual void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
    virtual void TracerInfoInvocation(IFormatter* AFormatter, TClasseFormat AFormat) = 0;
};

struct IAvecInfoServiceInvocable : virtual IInterface {
    SORV_IID(IInterface, "{AFF270EC-4244-46DB-965F-6E11AC8CDDD3}")
    virtual void GetInfoServiceInvocable(IPtr<IInfoServiceInvocable>& AInfo) = 0;
};

class TInfoServiceInvocable : public TObjetInterfacable, public virtual IInfoServiceInvocable {
    SORV_CLASSE(TInfoServiceInvocable, TObjetInterfacable)
    SORV_INTERFACES(IInfoServiceInvocable)

    TInfoServiceInvocable() : TObjetInterfacable(true) {}

    void GetGuidService(TGUID& AGuid) override { AGuid = FGuid; }
    // Method numbers outside the description raise ERangeError.
    TInfoMethodeServiceInvocable* GetInfoMethodeDIndice(int32_t AMethode) override;
    TInfoMethodeServiceInvocable* GetInfoMethodeDeNom(const QString& ANom) override;
    int32_t GetNombreMethodes() override { return int32_t(FMethodes.size()); }
    void GetNomService(QString& ANom) override { ANom = FNom; }
    bool SansSortie(bool AEntreeSortieCommeSortie) override;
    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void Deserialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void TracerInfoInvocation(IFormatter* AFormatter, TClasseFormat AFormat) override;

    // The local declaration the description was built from (proxies and
    // replay come from it); null for a description read from a stream.
    const TDeclarationService* Declaration() const { return FDeclaration; }

protected:
    ~TInfoServiceInvocable() override;

    TGUID FGuid;
    std::vector<TInfoMethodeServiceInvocable*> FMethodes;
    QString FNom;
    const TDeclarationService* FDeclaration = nullptr;
};

// What the platform's type information told of an interface's methods.
enum class TypeConventionAppel : uint8_t { ccStdCall, ccSafeCall };

namespace DrapeauParametre {
constexpr uint8_t pfVar = 0x01;
constexpr uint8_t pfConst = 0x02;
constexpr uint8_t pfArray = 0x04;   // an open array
constexpr uint8_t pfAddress = 0x08;
constexpr uint8_t pfOut = 0x20;
} // namespace DrapeauParametre

struct TInfoTypeParametre {
    QString Nom;
    uint8_t Drapeaux = 0;
    const TTypeInfo* Type = nullptr; // an open array: its element type
};

struct TInfoTypeMethode {
    QString Nom;
    TypeConventionAppel Convention = TypeConventionAppel::ccStdCall;
    const TTypeInfo* TypeResultat = nullptr; // null for a procedure
    std::vector<TInfoTypeParametre> Parametres;
};

struct TInfoTypeInterface {
    TGUID Guid;
    QString Nom;
    std::vector<TInfoTypeMethode> Methodes; // declared methods, after IInterface's
};

class TInfoServiceInvocableAuto : public TInfoServiceInvocable {
    SORV_CLASSE(TInfoServiceInvocableAuto, TInfoServiceInvocable)
    explicit TInfoServiceInvocableAuto(const TInfoTypeInterface& AType,
                                       const TDeclarationService* ADeclaration = nullptr);
};

// An empty description, filled by Deserialiser (a peer's description).
IPtr<IInfoServiceInvocable> NouvelleInfoServiceInvocable();

// Same bytes through the binary formatter.
bool MemeDescription(IInfoServiceInvocable* A, IInfoServiceInvocable* B);

// The local descriptions, by service GUID.
class TRegistreServicesInvocables {
public:
    static void Enregistrer(IInfoServiceInvocable* AInfo);
    static IPtr<IInfoServiceInvocable> Trouver(const TGUID& AGuid);
    // A description received from a peer is accepted only when it equals the
    // local description of its GUID; the local one is answered then.
    // EInfoServiceInvocable otherwise.
    static IPtr<IInfoServiceInvocable> Accepter(IInfoServiceInvocable* ARecue);
};

// Declares the serialiser classes and the format; called by RegisterCoreTypes.
void RegisterInvocationTypes();

} // namespace sorv
