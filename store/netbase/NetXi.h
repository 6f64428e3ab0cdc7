#pragma once
// The table item of one client/server table: writes the table as an 8-byte
// header and its articles, each behind a 4-byte canary; reads it back; and,
// bound as the table's persistence, carries out the changes made through it
// so that they can be published and recorded.
//
// Body layout (little-endian):
//   u32 DernierIdent, u32 NombreArticles, then per article
//   u32 canary: 0x69547241 "ArTi" + stored record, or 0x63456E41 "AnEc" alone.

#include "store/netbase/NetDonnee.h"

#include <set>

namespace sorv {

class TDictionnaireConvertisseurs;
class TBaseXi;

constexpr uint32_t CanariArticle = 0x69547241;      // "ArTi"
constexpr uint32_t CanariArticleNonEcrit = 0x63456E41; // "AnEc"

// A conversion result that drops the article silently while a table is read.
struct IArticleIgnore : virtual IInterface {
    SORV_IID(IInterface, "{4400596D-8305-4A5E-9609-E67E28546F7B}")
};

class TNetXi : public TCustomNetTable, public virtual IPersistanceXi {
    SORV_CLASSE(TNetXi, TCustomNetTable)
    SORV_INTERFACES(IPersistanceXi)

    TNetXi(TNetBase* AOwner, TBaseXi* ABaseXi, TXiClientServeur_* ATable, const QString& ANom,
           ISessionDeTravail* ASession, const QList<uint8_t>& AVersion = {});

    void Serialiser(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void DebutEnvoiPartiel() override { FEnsembleEnvoiPartiel.clear(); }
    void FinEnvoiPartiel() override { FEnsembleEnvoiPartiel.clear(); }
    void LireEntete(IFormatter* AFormatter, IPtr<IResultat>& AResultat) override;
    void LireDonnees(IFormatter* AFormatter, IPtr<IResultat>& AResultat) override;
    void EcrireEntete(IFormatter* AFormatter, IPtr<IResultat>& AResultat) override;
    void EcrireDonnees(IFormatter* AFormatter, IPtr<IResultat>& AResultat) override;
    void ApresLecture(IPtr<IResultat>& AResultat) override;
    QString GetNomClasseTable() override { return FTable ? FTable->ClassName() : QString(); }
    void AppliquerCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat) override;
    int32_t NombreArticles() override { return FTable ? FTable->GetNombreArticles() : 0; }

    // IPersistanceXi
    Cardinal Creer(void* AEnregistrement) override;
    bool Modifier(Cardinal ANumero, void* AEnregistrement) override;
    bool Supprimer(Cardinal ANumero) override;
    void GetNom(QString& ANom) override { ANom = FNom; }

    virtual void AvantModification(TypeNetCommande, Cardinal, void*) {}
    virtual void ApresModification(TypeNetCommande, Cardinal) {}
    virtual void LireArticleStocke(IFormatter* AFormatter, TConteneurParametre* AConteneur);
    virtual void EcrireArticleStocke(IFormatter* AFormatter, TConteneurParametre* AConteneur);
    virtual void LireArticlePropre(IFormatter*, void*) {}
    virtual void EcrireArticlePropre(IFormatter*, void*) {}
    virtual void EnregistrerModification(TypeNetCommande AOperation, Cardinal ANumero) = 0;
    virtual QString MessageArticleInexistant();

    // Replays a received or stored change on the table, without recording it
    // again: loading mode while the owner reads a base (state 0), live mode
    // otherwise.
    void AppliquerModification(TConteneurParametre* AConteneur, TypeNetCommande AOperation, Cardinal AIdent,
                               IPtr<IResultat>& AResultat);

    TXiClientServeur_* Table() const { return FTable; }
    TBaseXi* BaseXi() const { return FBaseXi; }
    void SetDictionnaireConvertisseurs(TDictionnaireConvertisseurs* ADictionnaire) { FDictionnaire = ADictionnaire; }
    TDictionnaireConvertisseurs* DictionnaireConvertisseurs() const { return FDictionnaire; }
    std::set<Cardinal>& EnsembleEnvoiPartiel() { return FEnsembleEnvoiPartiel; }
    uint32_t NombreArticlesEntete() const { return FNombreArticlesEntete; }
    std::vector<std::unique_ptr<TActionPostLectureArticle>>& ActionsPostLecture() { return FActionsPostLecture; }

protected:
    void BeforeDestruction() override;
    void EcrireArticle(Cardinal ANumero, IFormatter* AFormatter, IPtr<IResultat>& AResultat);
    void LireArticle(IFormatter* AFormatter, IPtr<IResultat>& AResultat);
    bool ModeChargement() const { return EtatOwner(0); }
    bool Delie() const { return EtatOwner(9); }

    std::set<Cardinal> FEnsembleEnvoiPartiel;
    uint32_t FNombreArticlesEntete = 0;
    TXiClientServeur_* FTable;
    TBaseXi* FBaseXi;
    IPtr<ISessionDeTravail> FSession;
    TDictionnaireConvertisseurs* FDictionnaire = nullptr;
    std::vector<std::unique_ptr<TActionPostLectureArticle>> FActionsPostLecture;
    bool FLie = false;
};

// The text of what refused the table's last change (empty when nothing did).
QString TexteRefusTable(TXi_* ATable);

} // namespace sorv
