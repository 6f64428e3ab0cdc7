#pragma once
// The file object of a networked base: the file's name and extension, the
// open file, the data items to write; it picks the formatter class that
// accepts a file, reads the sections into the items and replays the
// commands, writes a complete new image (in a temporary file renamed over
// the old one), appends commands, copies and flushes the file.

#include "store/basefile/NetDatabaseFormatter.h"
#include "store/netbase/FichierReseau.h"

namespace sorv {

class TFichierNetBase : public TObjetInterfacable, public virtual IFichierNetBase, public virtual INetEnvoiPartiel {
    SORV_CLASSE(TFichierNetBase, TObjetInterfacable)
    SORV_INTERFACES(IFichierNetBase, INetEnvoiPartiel)

    // The formatter class of the open file (null: the binary formatter).
    TFichierNetBase(TNetBase* ABase, TClasseFormatterBinaire AClasse, const QString& AExtension);

    // INetEnvoiPartiel
    void DebutEnvoiPartiel() override;
    void FinEnvoiPartiel() override;
    bool GetEnvoiPartiel() override { return FEnvoiPartiel; }
    void SetEnvoiPartiel(bool AValeur) override;

    // IFichierNetBase
    void SetExtension(const QString& AExtension) override;
    QString GetExtension() override { return FExtension; }
    QString GetNomComplet() override { return FNomComplet; }
    void SetNomFichier(const QString& ANom, bool APrendreExtension, IPtr<IResultat>& AResultat) override;
    bool EstValide() override;
    bool Existe() override;
    bool Supprimer() override;
    TFichierReseau* GetFichierReseau() override { return FFichier; }
    void SetFichierReseau(TFichierReseau* AFichier) override { FFichier = AFichier; }
    TNetBase* GetNetBase() override { return FBase; }
    void ControlerCopie(const QString& ANom, IPtr<IResultat>& AResultat) override;
    void CopierVers(const QString& ANom, int32_t AMode, IPtr<IResultat>& AResultat) override;
    void EcrireDansFormatter(IBinaryFormatter* AFormatter) override;
    bool TraiterFichierOuvert(IVisiteurFichierOuvert* AVisiteur) override;
    void Creer(TypeModeOuvertureFichier AMode, IPtr<IResultat>& AResultat) override;
    void Ouvrir(TypeModeOuvertureFichier AMode, int32_t AOptionPartage, IPtr<IResultat>& AResultat) override;
    void Fermer() override;
    void Vider() override;
    int64_t GetTaille() override;
    int32_t GetValeurClasseEcriture() override { return 0; }
    void VerifierOuverture(bool AReouvertureAutorisee) override;
    void AjouterNetDonnee(TCustomNetDonnee* ADonnee) override;
    bool CommandesEcrites() override { return FCommandesEcrites; }
    void EcrireCommandes(const QList<TypeCommandeSerialisee>& ACommandes, IPtr<IResultat>& AResultat) override;
    void SetValeur32(uint32_t AValeur) override { FValeur32 = AValeur; }
    void Lire(QStringList& ANomsTables, IProgression* AProgression, IPtr<IResultat>& AResultat) override;
    void Ecrire(IBinaryFormatter* ACible, IProgression* AProgression, IPtr<IResultat>& AResultat) override;
    void LireParametres(IFormatter*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
    void EcrireParametres(IFormatter*, IPtr<IResultat>& AResultat) override { AResultat = nullptr; }

    virtual void LireEnteteEtParametres(IPtr<IResultat>& AResultat);
    virtual void LireNetDonnees(QStringList& ANomsTables, IProgression* AProgression, IPtr<IResultat>& AResultat);
    virtual void LireCommandes(IPtr<IResultat>& AResultat);
    virtual void EcrireEntete(IPtr<IResultat>& AResultat);
    virtual void EcrireNetDonnees(IProgression* AProgression, IPtr<IResultat>& AResultat);

    const QList<TCustomNetDonnee*>& Donnees() const { return FDonnees; }
    uint32_t Valeur32() const { return FValeur32; }

protected:
    void BeforeDestruction() override;

private:
    void SurSuppressionDonnee(TCustomNetDonnee* ADonnee);

    bool FEnvoiPartiel = false;
    QString FExtension;
    TClasseFormatterBinaire FClasseFormatter;
    QString FNomComplet;
    QList<TCustomNetDonnee*> FDonnees;
    Possede<TNetFormatter> FFormatterLecture;
    Possede<TNetFormatter> FFormatterEcriture;
    IPtr<IListeNetFormatterClass> FListe;
    IPtr<IContexteSerialisation> FContexte;
    bool FCommandesEcrites = false;
    TNetBase* FBase;
    TFichierReseau* FFichier = nullptr;
    // The mode the open file was opened or created in.
    TypeModeOuvertureFichier FModeFichier = TypeModeOuvertureFichier::GOF_Aucun;
    uint32_t FValeur32 = 0;
};

} // namespace sorv
