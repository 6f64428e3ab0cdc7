#pragma once
// The net formatter: a binary formatter with the operations of a base
// file's sections (neutral here, given by the concrete file formats), the
// list of formatter classes that writes new files and identifies existing
// ones by their first two bytes, and the options of an end-of-read check.

#include "store/netbase/InterfacesNetBase.h"

namespace sorv {

// Codes of FormatFichier besides the formatter's own (1: version read).
namespace CodeFormatFichier {
constexpr int32_t Inconnu = -1;        // no formatter class accepts the file
constexpr int32_t Verrouille = -2;     // another process holds the file
constexpr int32_t Manquant = -3;       // the file does not exist
constexpr int32_t AccesRefuse = -4;    // the file's permissions refuse reading
constexpr int32_t Illisible = -5;      // any other failure to open or read it
} // namespace CodeFormatFichier

class TNetFormatter : public TBinaryFormatter,
                      public virtual INetFormatter,
                      public virtual INetTranslateurNomNetDonnee {
    SORV_CLASSE(TNetFormatter, TBinaryFormatter)
    SORV_INTERFACES(INetFormatter, INetTranslateurNomNetDonnee)

    // Over another binary formatter's stream and encoding (not owned, raising).
    explicit TNetFormatter(IBinaryFormatter* AFormatter);
    // For a base-file object: its open file's stream, the class's encoding.
    TNetFormatter(IFichierNetBase* AFichier, const TEncodage* AEncodage);

    void LireEnteteFichier(IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    bool NetDonneeDisponible() override { return false; }
    void LireNetDonnee(TCustomNetDonnee*& ADonnee, IPtr<IResultat>& AResultat) override
    {
        ADonnee = nullptr;
        AResultat = nullptr;
    }
    bool CommandeDisponible() override { return false; }
    void LireCommande(TCommandeModification*& ACommande, IPtr<IResultat>& AResultat) override
    {
        ACommande = nullptr;
        AResultat = nullptr;
    }
    void EcrireEnteteEtParametres(IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void EcrireNetDonnee(TCustomNetDonnee*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void EcrireCommande(TCommandeModification*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    QString TraduireNomNetDonnee(const QString& ANom, const TypeVersion&) override { return ANom; }

    virtual int32_t LireVersion(TypeVersion& AVersion, uint8_t& ANumeroFormat) = 0;
    virtual int32_t GetValeurClasseEcriture() { return 0; }

    // Command classes travel under their alias ("MA") and come back as their class.
    int32_t WriteMetaInfo(IMetaInfo* AMetaInfo) override;
    int32_t ReadMetaInfo(IPtr<IMetaInfo>& AMetaInfo) override;

    IFichierNetBase* Fichier() const { return FFichier; }

protected:
    // Reads the string that opens a section; True when it is ASignature,
    // else the stream is put back where it was.
    bool LireSignature(QLatin1String ASignature);
    // Runs AContenu, then writes the byte count it wrote into the i32 at
    // APositionTaille (written before by the caller); also when AContenu
    // raises, so that what follows can still be walked.
    template <class F>
    void CompleterTaille(int64_t APositionTaille, F AContenu)
    {
        TStream* flux = GetFlux();
        const auto reporter = [&] {
            const int64_t e = flux->GetPosition();
            if (flux->Seek(APositionTaille, TSeekOrigin::soBeginning) != APositionTaille)
                throw EExceptionEcritureFichier();
            WriteLongInt(int32_t(e - APositionTaille - 4));
            flux->Seek(e, TSeekOrigin::soBeginning);
        };
        try {
            AContenu();
        } catch (...) {
            reporter();
            throw;
        }
        reporter();
    }

    IFichierNetBase* FFichier = nullptr; // not counted: the file object owns its formatters
};

// A net formatter that knows the command sections of a base file:
//   string "CMD", i32 byte count, the command written as an object (its alias
//   then its fields) in the commands format.
class TNetFormatterCommandes : public TNetFormatter {
    SORV_CLASSE(TNetFormatterCommandes, TNetFormatter)
    using TNetFormatter::TNetFormatter;

    static bool Accepte(uint16_t, const QString&, IBinaryFormatter*) { return false; }
    static uint8_t NumeroFormat() { return 0; }

    bool CommandeDisponible() override;
    void LireCommande(TCommandeModification*& ACommande, IPtr<IResultat>& AResultat) override;
    void EcrireCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat) override;
    int32_t LireVersion(TypeVersion& AVersion, uint8_t& ANumeroFormat) override;

protected:
    QString NomFichierPourMessage() const;
};

// The class object of a formatter class F, which declares
//   static bool Accepte(uint16_t, const QString&, IBinaryFormatter*);
//   static uint8_t NumeroFormat();
// and the two constructors of TNetFormatter.
template <class F>
class TClasseNetFormatterDe : public TClasseNetFormatter {
public:
    QString Nom() const override { return F::Classe().NomQ(); }
    bool Accepte(uint16_t ASignature, const QString& AExtension, IBinaryFormatter* AFormatter) const override
    {
        return F::Accepte(ASignature, AExtension, AFormatter);
    }
    uint8_t NumeroFormat() const override { return F::NumeroFormat(); }
    TNetFormatter* CreerSurFormatter(IBinaryFormatter* AFormatter) const override { return New<F>(AFormatter); }
    TNetFormatter* CreerPourFichier(IFichierNetBase* AFichier) const override
    {
        return New<F>(AFichier, EncodageParDefaut());
    }
    static const TClasseNetFormatter* Instance()
    {
        static const TClasseNetFormatterDe instance;
        return &instance;
    }
};

class TListeNetFormatterClass : public TObjetInterfacable, public virtual IListeNetFormatterClass {
    SORV_CLASSE(TListeNetFormatterClass, TObjetInterfacable)
    SORV_INTERFACES(IListeNetFormatterClass)

    // The class that writes, and the classes tried in order to read.
    TListeNetFormatterClass(const TClasseNetFormatter* ACourant, const QList<const TClasseNetFormatter*>& AClasses)
        : TObjetInterfacable(true), FCourant(ACourant), FClasses(AClasses), FDeclares(true)
    {
    }
    // A derived list declares its classes in DeclarerFormatters, on first use.
    TListeNetFormatterClass() : TObjetInterfacable(true) {}

    const TClasseNetFormatter* GetFormatterCourant() override
    {
        Declarer();
        return FCourant;
    }
    const TClasseNetFormatter* IdentifierFichier(IFichierNetBase* AFichier) override;
    const TClasseNetFormatter* IdentifierFormatter(IBinaryFormatter* AFormatter, const QString& AExtension) override;
    int32_t FormatFichier(const QString& ANomFichier, const TClasseNetFormatter*& AClasse, TypeVersion& AVersion,
                          uint8_t& ANumeroFormat) override;
    int32_t FormatFormatter(IBinaryFormatter* AFormatter, const QString& AExtension,
                            const TClasseNetFormatter*& AClasse, TypeVersion& AVersion,
                            uint8_t& ANumeroFormat) override;

protected:
    // Sets FCourant and fills FClasses.
    virtual void DeclarerFormatters() {}
    void Declarer()
    {
        if (!FDeclares) {
            FDeclares = true;
            DeclarerFormatters();
        }
    }

    const TClasseNetFormatter* FCourant = nullptr;
    QList<const TClasseNetFormatter*> FClasses;

private:
    bool FDeclares = false;
};

class TImplOptionsVerification : public TObjetInterfacable, public virtual IOptionsVerification {
    SORV_CLASSE(TImplOptionsVerification, TObjetInterfacable)
    SORV_INTERFACES(IOptionsVerification)
    explicit TImplOptionsVerification(uint8_t AOptions) : TObjetInterfacable(true), FOptions(AOptions) {}

    uint8_t GetOptions() override { return FOptions; }
    bool GetIndicateur() override { return FIndicateur; }
    void SetIndicateur(bool AValeur) override { FIndicateur = AValeur; }

private:
    uint8_t FOptions;
    bool FIndicateur = false;
};

IPtr<IOptionsVerification> CreerOptionsVerification(uint8_t AOptions);

} // namespace sorv
