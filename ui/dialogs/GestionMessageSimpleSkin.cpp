/*
 * Turns message requests into dialog boxes and hands back the answer. A request takes the
 * application's skin, decodes the button byte, creates the box class its genre calls for and
 * passes it to Montrer, which shows it, reads the result and sees to its release. A request that
 * brings a control places that control inside the box for the time of the display, then puts it
 * back; other requests give the box a text. The timed variant also sets a delay and returns no
 * answer.
 */
#include "ui/dialogs/GestionMessageSimpleSkin.h"

#include "ui/dialogs/Messages.h"
#include "ui/draw/RetaillageObjet.h"
#include "ui/manager/ImplGestionSkin.h"

#include <QApplication>
#include <QPointer>

#include <memory>

namespace sorv {

SORV_DEFINIR_CLASSE(TGestionMessageSimpleSkin, TObjetInterfacable, nullptr, nullptr)

namespace {

TKorbsSkinData* SkinApplication()
{
    if (IPtr<IGestionSkin> g = GestionSkin())
        return g->GetSkinData(1);
    return nullptr;
}

// Boxes are top-level windows; the handler frees them (see Montrer).
QWidget* Proprietaire()
{
    return nullptr;
}

// Shows the box and reads its answer; frees it after a modal request.
// Shows the box (AAttendre: even a queued one is waited for) and reads its
// answer. A queued box asked without waiting frees itself once shown; any
// other box is freed here, at once after a modal request, later otherwise.
int32_t Montrer(QDialog* ABoite, bool AAttendre, bool AModal, const std::function<void()>& AAvantLiberation = {})
{
    // A box can be gone once shown; the guarded pointer tells, so nothing is read from it or freed
    // twice.
    QPointer<QDialog> boite(ABoite);
    int32_t r = 0;
    bool enFile = false;
    if (auto* m = dynamic_cast<TKorCustomMessage*>(ABoite)) {
        // A queued box has no answer yet: 0 is returned and its release is left to the box.
        enFile = m->EnFile() && !AAttendre;
        m->Afficher(AAttendre);
        if (!enFile && boite)
            r = m->Resultat();
    } else if (auto* d = dynamic_cast<TKorCustomBoiteDeDialogue*>(ABoite)) {
        r = d->ShowModal();
    }
    // Must come before the release, since a borrowed control is still a child of the box and would
    // be destroyed with it.
    if (AAvantLiberation)
        AAvantLiberation();
    if (enFile || !boite)
        return r;
    if (AModal)
        delete boite.data();
    else
        boite->deleteLater();
    return r;
}

} // namespace

int LargeurMessageAjustee(const QString& AMessage, const QString& ATitre)
{
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(9);
    QList<int> largeurs;
    for (const QString& l : DecouperLignes(AMessage))
        largeurs.append(TKorRetaillageObjet::LargeurTexteSelonPolice(f, l));
    // Bold only from here: the message lines are measured in the normal weight, the title in bold.
    f.setBold(true);
    return LargeurAjusteeMessage(largeurs, TKorRetaillageObjet::LargeurTexteSelonPolice(f, ATitre));
}

int32_t TGestionMessageSimpleSkin::AfficherMessage(bool AAfficher, const QString& AMessage, const QString& ATitre,
                                                   uint8_t AGenre, uint8_t ABoutons, QObject* AControle,
                                                   bool AAjusterLargeur, bool AModal)
{
    TKorbsSkinData* skin = SkinApplication();
    const int32_t defaut = ReponseParDefautMessage(AGenre);
    if (!AAfficher)
        return defaut;
    const TKorBDBoutons boutons = BoutonsDepuisOctet(ABoutons);
    // A null or non-widget AControle gives null here and leads to the text boxes below. With a
    // control, AMessage and AAjusterLargeur go unused: the control is the content.
    auto* hote = qobject_cast<QWidget*>(AControle);
    if (hote) {
        TKorCustomBoiteDeDialogue* boite = nullptr;
        switch (AGenre) {
        case 0:
        case 3: boite = new TKorInformation(Proprietaire(), CreerCadreSimple, skin); break;
        case 1: boite = new TKorConfirmation(Proprietaire(), boutons, CreerCadreSimple, skin); break;
        case 4: boite = new TKorMrFiche(Proprietaire(), ATitre, CreerCadreSimple, skin); break;
        default: boite = new TKorSkinBoiteDeDialogue(Proprietaire(), boutons, ATitre, CreerCadreSimple, skin);
        }
        // The host is put back with its place and state even when the
        // box raises; it cannot wait in the queue, so the box is shown now.
        struct Retour {
            QPointer<QWidget> h, p;
            QRect g;
            bool v;
            void operator()()
            {
                if (!h)
                    return;
                // The parent goes first: setParent hides a widget and geometry is relative to the
                // parent, so place and visibility follow.
                h->setParent(p);
                h->setGeometry(g);
                h->setVisible(v);
                // Montrer calls this and the destructor calls it again; clearing h makes the
                // second run do nothing.
                h = nullptr;
            }
            ~Retour() { (*this)(); }
        } retour{hote, hote->parentWidget(), hote->geometry(), hote->isVisibleTo(hote->parentWidget())};
        boite->SetClientHeight(hote->height());
        boite->SetClientWidth(hote->width());
        hote->setParent(boite->Cadre());
        hote->setGeometry(boite->Cadre()->rect());
        hote->show();
        return Montrer(boite, true, AModal, [&retour] { retour(); });
    }

    TKorCustomBoiteDeDialogue* boite = nullptr;
    // Points to the same object as boite, seen as the holder of text and title instead of the
    // dialog to show.
    INCheckBoxable* n = nullptr;
    switch (AGenre) {
    case 0:
    case 3: {
        auto* x = new TKorInformationNCheckBox(Proprietaire(), skin);
        boite = x;
        n = x;
        break;
    }
    case 1: {
        auto* x = new TKorConfirmationNCheckBox(Proprietaire(), boutons, skin);
        boite = x;
        n = x;
        break;
    }
    case 4: {
        auto* x = new TKorMrFicheNCheckBox(Proprietaire(), ATitre, skin);
        boite = x;
        n = x;
        break;
    }
    default: {
        auto* x = new TKorSkinBoiteDeDialogueNCheckBox(Proprietaire(), boutons, ATitre, skin);
        boite = x;
        n = x;
    }
    }
    if (AAjusterLargeur)
        n->SetLargeur(LargeurMessageAjustee(AMessage, ATitre));
    // The other genres were given the title in their constructor.
    if (AGenre == 0 || AGenre == 1 || AGenre == 3)
        n->SetTitreMessage(ATitre);
    n->SetTexteMessage(AMessage);
    // Without AModal nothing waits, so a queued box answers 0 and not the genre's default.
    return Montrer(boite, AModal, AModal);
}

void TGestionMessageSimpleSkin::AfficherMessageAvecDelai(const QString& AMessage, const QString& ATitre,
                                                         uint32_t ADelai, uint8_t AGenre, uint8_t ABoutons,
                                                         bool AModal)
{
    TKorbsSkinData* skin = SkinApplication();
    const TKorBDBoutons boutons = BoutonsDepuisOctet(ABoutons);
    QDialog* boite = nullptr;
    INCheckBoxable* n = nullptr;
    TKorCustomDelai* delai = nullptr;
    // Generic so that each concrete class can be converted to the dialog, the text holder and its
    // own delay object.
    auto prendre = [&](auto* x) {
        boite = x;
        n = x;
        delai = &x->Delai();
    };
    switch (AGenre) {
    case 0:
    case 3: prendre(new TKorInformationNCheckBoxAvecDelai(Proprietaire(), skin)); break;
    case 1: prendre(new TKorConfirmationNCheckBoxAvecDelai(Proprietaire(), boutons, skin)); break;
    case 4: prendre(new TKorMrFicheNCheckBoxAvecDelai(Proprietaire(), ATitre, skin)); break;
    default: prendre(new TKorSkinBoiteDeDialogueNCheckBoxAvecDelai(Proprietaire(), boutons, ATitre, skin));
    }
    // Zero keeps the delay the box was created with.
    if (ADelai > 0)
        delai->SetDelai(ADelai);
    if (AGenre == 0 || AGenre == 1 || AGenre == 3)
        n->SetTitreMessage(ATitre);
    n->SetTexteMessage(AMessage);
    Montrer(boite, AModal, AModal);
}

} // namespace sorv
