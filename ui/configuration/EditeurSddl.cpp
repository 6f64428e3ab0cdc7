/*
 * Edits the access list of an SDDL text in a grid with one row per entry and one check box per
 * right. The constructor parses the text and fills the rows, AjouterCompte appends more, and
 * Sddl() rebuilds the text from the boxes and from what each row keeps aside. Editer wraps this in
 * a modal dialog and changes the caller's text only when it is accepted with a different result.
 * The two free functions translate between the stored notation and the one used for editing.
 */
#include "ui/configuration/EditeurSddl.h"

#include "app/httpconfig/Sddl.h"
#include "core/object/SysUtils.h"
#include "core/services/FinApplicationIntf.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorv {

QString SddlVersEditeur(const QString& ASddl)
{
    QString s = ASddl;
    // Generic all is spelled out as generic execute plus generic write: (A;;GA;;;WD) becomes
    // (A;;GXGW;;;WD). The replacement is purely textual and applies to the whole string.
    return s.replace(QLatin1String("GA"), QLatin1String("GXGW"));
}

QString SddlDepuisEditeur(const QString& ASddl)
{
    QString s = ASddl;
    s.replace(QLatin1String("GXGW"), QLatin1String("GA"));
    // The AR flag directly after the first D: is removed, so D:AR(A;;GA;;;WD) becomes
    // D:(A;;GA;;;WD).
    const qsizetype i = s.indexOf(QLatin1String("D:AR"));
    if (i >= 0)
        s.replace(i, 4, QLatin1String("D:"));
    return s;
}

TEditeurSddl::TEditeurSddl(QWidget* AProprietaire, const QString& ANomObjet, const QString& ASddl,
                           const TypeDroitsEditablesSddl& ADroits)
    : QDialog(AProprietaire), FSddlOrigine(ASddl), FDroits(ADroits)
{
    TypeDescripteurSddl d;
    // Parsing comes before any widget is built. Since an invalid text throws here, Sddl() can
    // parse the same text again without checking the result.
    if (!LireSddl(ASddl, d))
        throw Exception(QStringLiteral("La structure de sécurité n'est pas valide : %1").arg(ASddl));
    setWindowTitle(QStringLiteral("Autorisations pour %1").arg(ANomObjet));
    auto* principal = new QVBoxLayout(this);
    principal->addWidget(new QLabel(ANomObjet, this));
    FGrille = new QGridLayout();
    FGrille->addWidget(new QLabel(QStringLiteral("Compte"), this), 0, 0);
    for (int i = 0; i < FDroits.size(); ++i)
        FGrille->addWidget(new QLabel(FDroits[i].Nom, this), 0, i + 1);
    principal->addLayout(FGrille);
    for (const auto& e : d.Entrees)
        AjouterLigne(e.Sid, e.Type, e.Masque, e.Drapeaux);
    auto* ajout = new QHBoxLayout();
    FNouveau = new QLineEdit(this);
    FNouveau->setPlaceholderText(QStringLiteral("Utilisateur ou groupe"));
    auto* bouton = new QPushButton(QStringLiteral("Ajouter"), this);
    connect(bouton, &QPushButton::clicked, this, [this] {
        // The field is cleared only if the account was found, so a mistyped name stays there to be
        // corrected.
        if (AjouterCompte(FNouveau->text()))
            FNouveau->clear();
    });
    ajout->addWidget(FNouveau);
    ajout->addWidget(bouton);
    principal->addLayout(ajout);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(boutons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(boutons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    principal->addWidget(boutons);
}

void TEditeurSddl::AjouterLigne(const QString& ASid, uint8_t AType, uint32_t AMasque, const QString& ADrapeaux)
{
    TLigne l{ASid, AType, AMasque, ADrapeaux, {}};
    // Row 0 of the grid holds the headings, so the first entry goes to row 1; likewise column 0
    // holds the account and right i sits in column i + 1.
    const int rang = int(FLignes.size()) + 1;
    QString compte = CompteSid(ASid);
    // An identifier that can't be turned into an account name is shown as it is, so its entry
    // stays visible and editable.
    if (compte.isEmpty())
        compte = ASid;
    if (AType == ACCESS_DENIED_ACE)
        compte = QStringLiteral("%1 (refusé)").arg(compte);
    FGrille->addWidget(new QLabel(compte, this), rang, 0);
    for (int i = 0; i < FDroits.size(); ++i) {
        auto* c = new QCheckBox(this);
        // A box is checked only when the entry has every bit of the right. Those bits then leave
        // Autres, which ends up with the bits no column covers: mask 0x7 with a single right 0x3
        // shows a checked box and keeps 0x4.
        c->setChecked((AMasque & FDroits[i].Masque) == FDroits[i].Masque);
        l.Autres &= ~FDroits[i].Masque;
        FGrille->addWidget(c, rang, i + 1);
        l.Cases.append(c);
    }
    FLignes.append(l);
}

bool TEditeurSddl::AjouterCompte(const QString& ANom)
{
    const QString sid = SidDeCompte(ANom.trimmed());
    if (sid.isEmpty())
        return false;
    // A new account starts with no rights. Unless a box is checked for it, Sddl() leaves it out.
    AjouterLigne(sid, ACCESS_ALLOWED_ACE, 0);
    return true;
}

QCheckBox* TEditeurSddl::Case(int ACompte, int ADroit) const
{
    if (ACompte < 0 || ACompte >= FLignes.size() || ADroit < 0 || ADroit >= FLignes[ACompte].Cases.size())
        return nullptr;
    return FLignes[ACompte].Cases[ADroit];
}

QString TEditeurSddl::Sddl() const
{
    TypeDescripteurSddl d;
    // The original is parsed again so that the parts of the descriptor the grid doesn't show are
    // carried over; only the access list is replaced.
    LireSddl(FSddlOrigine, d);
    // The result has a real list even if the original had none or a null one. The difference
    // matters in Windows: a null list lets everyone in, an empty one nobody.
    d.AvecDacl = true;
    d.DaclNulle = false;
    d.DrapeauxDacl.remove(QLatin1String("NO_ACCESS_CONTROL"));
    d.Entrees.clear();
    for (const auto& l : FLignes) {
        // Starts from the bits without a column, then adds the checked rights: 0x4 with right 0x3
        // checked gives 0x7, unchecked it stays 0x4.
        uint32_t masque = l.Autres;
        for (int i = 0; i < l.Cases.size(); ++i)
            if (l.Cases[i]->isChecked())
                masque |= FDroits[i].Masque;
        // Clearing all boxes of a row with no other bits removes its entry, which is how an
        // account is deleted.
        if (masque)
            d.Entrees.append(TypeEntreeAcl{l.Type, l.Drapeaux, masque, l.Sid});
    }
    return EcrireSddl(d);
}

bool TEditeurSddl::Editer(QWidget* AProprietaire, const QString& ANomObjet, QString& ASddl,
                          const TypeDroitsEditablesSddl& ADroits)
{
    TEditeurSddl editeur(AProprietaire, ANomObjet, ASddl, ADroits);
    // A request to end rejects the dialog, so exec returns and ASddl keeps its value.
    TFinSurDemande fin(&editeur, [&editeur] { editeur.reject(); });
    if (editeur.exec() != QDialog::Accepted)
        return false;
    const QString nouveau = editeur.Sddl();
    // Accepting without a change in the text also returns false, so true means that ASddl now
    // holds something new.
    if (nouveau == ASddl)
        return false;
    ASddl = nouveau;
    return true;
}

} // namespace sorv
