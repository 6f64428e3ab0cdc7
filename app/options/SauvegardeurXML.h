#pragma once
// Saving a property tree: one XML element per entry under a node, the tag
// naming the type ("Integer", "Proprietes" ...), the attribute "nom" the
// entry's name, "val" or the element's text its value.

#include "app/options/Proprietes.h"
#include "core/text/XMLFormateur.h"

namespace sorv {

inline const QString STagTypeInconnu = QStringLiteral("Tag de type inconnu : %s");
inline const QString SProfondeurProprietes = QStringLiteral("Arborescence de propriétés trop profonde (%d niveaux)");

// Texts of the numbers as the files hold them.
QString TexteExtended(long double AValeur);
// Raises EConvertError on a bad text.
long double ExtendedDepuisTexte(const QString& ATexte);

class TSauvegardeur : public TObject {
    SORV_CLASSE(TSauvegardeur, TObject)

    // Empties AProps and fills it with the saved tree; 0.
    virtual int32_t Lire(TProprietes& AProps) = 0;
    virtual void Ecrire(const TProprietes& AProps) = 0;
    virtual void Rewind() = 0;

    // APropsRef takes the saved values of the paths it knows; what the saved
    // tree held beyond them stays in APropsInconnues when given.
    int32_t MettreAJour(TProprietes& APropsRef, TProprietes* APropsInconnues);
};

class TSauvegardeurXML : public TSauvegardeur {
    SORV_CLASSE(TSauvegardeurXML, TSauvegardeur)

    // Deeper trees are refused on reading.
    static constexpr int32_t ProfondeurMax = 64;

    explicit TSauvegardeurXML(TNoeudXML ANode) : FNode(ANode) {}

    // Raises EExceptionSauvegardeurXML for an unknown tag, EConvertError for
    // a value that does not read.
    int32_t Lire(TProprietes& AProps) override;
    void Ecrire(const TProprietes& AProps) override;
    void Rewind() override {}

    static void EcrireXML(const TProprietes& AProps, TNoeudXML ANode);
    static int32_t LireXML(TProprietes& AProps, TNoeudXML ANode);
    static int32_t MettreAJourXML(TProprietes& APropsRef, TNoeudXML ANode, TProprietes* APropsInconnue);

private:
    static void EcrireNoeud(const TProprietes& AProps, TNoeudXML ANode);
    static void LireNoeud(TProprietes& AProps, TNoeudXML ANode, int32_t AProfondeur);

    TNoeudXML FNode;
};

} // namespace sorv
