#pragma once
// The rights editor of one SDDL text: each account with the rights offered
// as check boxes, and accounts added by name.

#include <QDialog>
#include <QList>
#include <QString>

#include <cstdint>

class QGridLayout;
class QLineEdit;
class QCheckBox;

namespace sorv {

struct TypeDroitEditableSddl {
    uint32_t Masque;
    QString Nom;
};
using TypeDroitsEditablesSddl = QList<TypeDroitEditableSddl>;

// "GA" shown as its two rights, and back; the editor's automatic
// inheritance flag is not kept.
QString SddlVersEditeur(const QString& ASddl);
QString SddlDepuisEditeur(const QString& ASddl);

class TEditeurSddl : public QDialog {
public:
    TEditeurSddl(QWidget* AProprietaire, const QString& ANomObjet, const QString& ASddl,
                 const TypeDroitsEditablesSddl& ADroits);

    // Raises Exception when the SDDL cannot be read; true when the text
    // changed, the new text in ASddl.
    static bool Editer(QWidget* AProprietaire, const QString& ANomObjet, QString& ASddl,
                       const TypeDroitsEditablesSddl& ADroits);

    // The text the boxes give now.
    QString Sddl() const;
    int NombreComptes() const { return int(FLignes.size()); }
    QCheckBox* Case(int ACompte, int ADroit) const;
    // False when the name is no known account.
    bool AjouterCompte(const QString& ANom);

private:
    struct TLigne {
        QString Sid;
        uint8_t Type;
        uint32_t Autres; // rights not offered, kept as they were
        QString Drapeaux;
        QList<QCheckBox*> Cases;
    };
    void AjouterLigne(const QString& ASid, uint8_t AType, uint32_t AMasque, const QString& ADrapeaux = {});
    QString FSddlOrigine;
    TypeDroitsEditablesSddl FDroits;
    QList<TLigne> FLignes;
    QGridLayout* FGrille;
    QLineEdit* FNouveau;
};

} // namespace sorv
