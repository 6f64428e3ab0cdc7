#pragma once
// The developer options editor: the options of one or more option sets in a
// four-column list (identifier, description, type, value); a cell opens the
// value-entry dialog (a Boolean is toggled), values go back to their
// defaults, and the set's override file is saved or deleted. Non-modal use
// owns its sets and applies every change at once.

#include "app/options/OptionsWrapper.h"
#include "ui/dialogs/FormeArrondie.h"
#include "ui/options/TableElargissementsColonnes.h"

#include <QHash>
#include <QPointer>

#include <memory>
#include <vector>

class QAction;
class QComboBox;
class QMenu;

namespace sorv {

class TKorbsSkinButton;
class TKorSkinListe;
class TSorvStringList;

// The columns' names, titles and starting widths; the widths a window
// leaves when it closes are where the next one starts.
struct TypeColonneParametrage {
    QString Nom;
    QString Titre;
};
const QList<TypeColonneParametrage>& ColonnesParametrage();
QHash<QString, int32_t>& LargeursColonnesParametrage();

class TKorFicheParametrageKorvane : public TKorSkinFormArrondie {
public:
    explicit TKorFicheParametrageKorvane(TKorbsSkinData* ASkin = nullptr, QWidget* AOwner = nullptr);
    ~TKorFicheParametrageKorvane() override;

    // The set's value entry becomes this window. Non-modal: the window owns it.
    void AjouterOptions(TOptionsWrapper* AOptions);
    void SetNonModal(bool A) { FNonModal = A; }
    bool NonModal() const { return FNonModal; }
    // 1 when closed with "Ok".
    int32_t ShowModal();

    TOptionsWrapper* OptionsChoisies() const;
    int32_t NombreOptions() const;
    // The text of a column for an option (0-based), and whether the option
    // differs from its default (painted bold).
    QString TexteCellule(const QString& AColonne, int32_t AOption) const;
    bool OptionModifiee(int32_t AOption) const;
    // Where typing a text moves: the first option whose identifier is not
    // before it (case ignored), or the count when none.
    int32_t OptionDepuisSaisie(const QString& ATexte) const;
    // Moves the list to that option (past the last row when none).
    void AllerA(const QString& ATexte);

    // The actions of the cells, buttons and menu.
    void ChangerChoix();
    void EditerOption(int32_t AOption);
    void ValeursParDefaut();
    void ValeursParDefautSelection();
    void Sauvegarder();
    void SupprimerSauvegarde();
    void ElargirColonnes();
    void Demonstration();

    // The value-entry dialog; true when accepted (the value is replaced).
    bool SaisirValeur(const QString& ATitre, QObject* AParent, const QStringList& AListeEnum,
                      TypeValeurProp& AValeur);
    // Stands in for the entry dialog (tests); empty: the dialog.
    std::function<bool(const QString&, const QStringList&, TypeValeurProp&)> SaisieDeTest;

    QWidget* PanelChoix = nullptr;
    QComboBox* ComboOptions = nullptr;
    QWidget* PanelListe = nullptr;
    TKorSkinListe* ListeParam = nullptr;
    // The list control inside ListeParam.
    TSorvStringList* Liste() const;
    QWidget* PanelValeursParDefaut = nullptr;
    TKorbsSkinButton* BtnValeursParDefaut = nullptr;
    TKorbsSkinButton* BtnSave = nullptr;
    TKorbsSkinButton* KorbsSkinButton1 = nullptr;
    QWidget* PanelBouton = nullptr;
    TKorbsSkinButton* BtnFermer = nullptr;
    TKorbsSkinButton* BtnAnnuler = nullptr;
    TKorbsSkinButton* BtnDemo = nullptr;
    QMenu* PopUpListe = nullptr;
    QAction* CmdValeurParDefaut = nullptr;

protected:
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void Disposer();
    void Appliquer();
    void Fermer(int32_t AResultat);
    TKorbsSkinData* FSkin;
    std::vector<TOptionsWrapper*> FOptions;
    std::vector<std::unique_ptr<TOptionsWrapper>> FPossedees;
    IPtr<IOptionSaisiesDiverses> FSaisie;
    TTableElargissementsColonnes FElargissements;
    bool FNonModal = false;
    int32_t FResultat = 2;
    int FChoix = -1;
    std::function<void()> FFinModal;
};

// Shows the options editor without waiting; it owns the sets.
TKorFicheParametrageKorvane* AfficherFicheParametrage(std::vector<std::unique_ptr<TOptionsWrapper>> AOptions,
                                                      const QString& ATitre, TKorbsSkinData* ASkin,
                                                      bool ADemoVisible);

} // namespace sorv
