/*
 * Shows the options of one chosen set at a time in a four-column list and sends edits, resets and
 * saves back to that set. Sets are added before the window is shown; showEvent then fills the
 * selector, restores the placement and calls ChangerChoix, which sizes the list. Cells hold no
 * text of their own: painting and hints ask the chosen set through TexteCellule, so a change needs
 * just a repaint. Editing goes from the cell to the set, which can call back SaisirValeur through
 * the TSaisieParFiche it was given. However the window closes, hideEvent stores widths and
 * placement, then ends the modal loop or schedules deletion.
 */
#include "ui/options/FicheParametrageKorvane.h"

#include "app/options/OptionsDeveloppeur.h"
#include "app/settings/ObjRegistre.h"
#include "core/services/FinApplicationIntf.h"
#include "core/services/MessageSimple.h"
#include "ui/buttons/SkinButton.h"
#include "ui/dialogs/BoiteDeDialogue.h"
#include "ui/lists/SorvStringList.h"
#include "ui/lists/TexteCellule.h"
#include "ui/skinlist/SkinListe.h"
#include "ui/options/FrameDeSaisieDiverse.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QGuiApplication>
#include <QScreen>

namespace sorv {

namespace {

// The window's value entry, held by the sets it edits.
class TSaisieParFiche : public TObjetInterfacable, public virtual IOptionSaisiesDiverses {
    SORV_CLASSE(TSaisieParFiche, TObjetInterfacable)
    SORV_INTERFACES(IOptionSaisiesDiverses)
    explicit TSaisieParFiche(TKorFicheParametrageKorvane* AFiche) : TObjetInterfacable(true), FFiche(AFiche) {}
    bool SaisirValeur(const QString& ATitre, QObject* AParent, const QStringList& AListeEnum,
                      TypeValeurProp& AValeur) override
    {
        // A set may hold this object longer than the window lives; the QPointer is then null and
        // the entry is refused like a cancelled one.
        return FFiche && FFiche->SaisirValeur(ATitre, AParent, AListeEnum, AValeur);
    }
    QPointer<TKorFicheParametrageKorvane> FFiche;
};

// The right and bottom edges are exclusive, so right minus left is the width. With a left of 10
// and a width of 100 the right is 110, where QRect::right() would give 109.
TypeRectangle Rectangle(const QRect& R)
{
    return {R.left(), R.top(), R.left() + R.width(), R.top() + R.height()};
}

// The window as the stored placements see it.
class TPlacementFiche : public TFenetrePlacable {
public:
    explicit TPlacementFiche(QWidget* AFiche) : FFiche(AFiche) {}
    QString NomClasse() const override { return QStringLiteral("TKorFicheParametrageKorvane"); }
    bool LirePlacement(TypePlacementFenetre& APlacement) override
    {
        APlacement.Maximisee = FFiche->isMaximized();
        // While maximised, geometry() is the whole screen area; normalGeometry() keeps the size to
        // return to, so that is what gets stored.
        APlacement.Normale = Rectangle(FFiche->isMaximized() ? FFiche->normalGeometry() : FFiche->geometry());
        return true;
    }
    bool AppliquerPlacement(const TypePlacementFenetre& APlacement) override
    {
        const TypeRectangle& r = APlacement.Normale;
        // The normal rectangle is set before the maximised state, so that leaving that state later
        // has a proper size to go back to.
        FFiche->setGeometry(r.Gauche, r.Haut, r.Largeur(), r.Hauteur());
        if (APlacement.Maximisee)
            FFiche->setWindowState(FFiche->windowState() | Qt::WindowMaximized);
        return true;
    }
    int32_t Largeur() const override { return FFiche->width(); }
    int32_t Hauteur() const override { return FFiche->height(); }
    void Deplacer(int32_t AGauche, int32_t AHaut) override { FFiche->move(AGauche, AHaut); }
    TypeGeometrieEcrans Ecrans() const override
    {
        TypeGeometrieEcrans e;
        // primaryScreen() is null when no screen is connected; the sizes then keep the defaults of
        // TypeGeometrieEcrans.
        if (const QScreen* p = QGuiApplication::primaryScreen()) {
            e.LargeurEcran = p->geometry().width();
            e.HauteurEcran = p->geometry().height();
            e.Bureau = Rectangle(p->virtualGeometry());
        }
        // The available area of each screen leaves out task bars and docks, unlike the full
        // geometry read above for the primary screen.
        for (const QScreen* s : QGuiApplication::screens())
            e.Ecrans.append(Rectangle(s->availableGeometry()));
        return e;
    }

private:
    QWidget* FFiche;
};

} // namespace

SORV_DEFINIR_CLASSE(TSaisieParFiche, TObjetInterfacable, nullptr, nullptr)

const QList<TypeColonneParametrage>& ColonnesParametrage()
{
    static const QList<TypeColonneParametrage> c{
        {QStringLiteral("colProp"), QStringLiteral("Identifiant")},
        {QStringLiteral("colDesc"), QStringLiteral("Description")},
        {QStringLiteral("colType"), QStringLiteral("Type")},
        {QStringLiteral("colVal"), QStringLiteral("Valeur")},
    };
    return c;
}

// Returned by modifiable reference on purpose: this one table is shared by every window of the
// process. The constructor reads it and hideEvent writes it, so the widths last until the program
// ends.
QHash<QString, int32_t>& LargeursColonnesParametrage()
{
    static QHash<QString, int32_t> l{{QStringLiteral("colProp"), 150},
                                     {QStringLiteral("colDesc"), 250},
                                     {QStringLiteral("colType"), 70},
                                     {QStringLiteral("colVal"), 120}};
    return l;
}

// Builds the controls in one pass, with the callbacks tied to this window. The selector's content,
// the row count and the chosen set are left to showEvent, because the sets are added after
// construction.
TKorFicheParametrageKorvane::TKorFicheParametrageKorvane(TKorbsSkinData* ASkin, QWidget* AOwner)
    : TKorSkinFormArrondie(AOwner, ASkin), FSkin(ASkin)
{
    SetCaption(QStringLiteral("Configuration"));
    SetResizeable(true);
    FSaisie = New<TSaisieParFiche>(this);
    QWidget* c = Client();
    PanelChoix = new QWidget(c);
    ComboOptions = new QComboBox(PanelChoix);
    // activated is emitted for a user's choice and not for setCurrentIndex or clear, so refilling
    // the selector in showEvent does not come through here.
    QObject::connect(ComboOptions, &QComboBox::activated, this, [this](int) { ChangerChoix(); });
    PanelListe = new QWidget(c);
    ListeParam = new TKorSkinListe(PanelListe);
    TSorvStringList* liste = ListeParam->Liste();
    liste->SetFixedCols(0);
    liste->SetFixedRows(1);
    // Name and title are copied into the lambdas, which outlive this loop; the column name then
    // serves as the key for texts, widths and widening.
    for (const TypeColonneParametrage& col : ColonnesParametrage()) {
        const QString nom = col.Nom, titre = col.Titre;
        liste->AjouterColonne(
            nom, LargeursColonnesParametrage().value(nom, 100),
            TSorvDrawCellProcObj([titre](TSorvStringList* l, int, int, QRect& r, TListSorvDrawState) {
                DessinerTexteCellule(l->CanvasDessin(), r, 3, 2, titre, Qt::AlignLeft | Qt::AlignTop);
            }),
            TSorvDrawCellProcObj{},
            TSorvDrawCellProcObj([this, nom](TSorvStringList* l, int, int ARow, QRect& r, TListSorvDrawState) {
                const int32_t o = l->LigneDonnee(ARow) - 1;
                QPainter* p = l->CanvasDessin();
                QFont f = p->font();
                // Bold is set both ways, since the font is taken from the painter and may still
                // carry the weight used for an earlier cell.
                f.setBold(OptionModifiee(o));
                p->setFont(f);
                DessinerTexteCellule(p, r, 3, 2, TexteCellule(nom, o), Qt::AlignLeft | Qt::AlignTop);
            }),
            TSorvEditCellProcObj([this](TSorvStringList* l, int, int ARow, TypeToucheDeValidation&, bool&) {
                EditerOption(l->LigneDonnee(ARow) - 1);
            }));
    }
    // The hint goes from displayed rank to column name, so it gives the text of the column under
    // the pointer whatever the display order.
    liste->OnSorvHint = [this](TSorvCustomAbstractList*, int ACol, int ARow) {
        return TexteCellule(Liste()->NomColParRangAffiche(ACol), Liste()->LigneDonnee(ARow) - 1);
    };
    // Each key starts a new search on its own text; letters typed in a row are not joined into a
    // prefix. Arrows and function keys carry no text, and control characters such as Escape are
    // not printable, so neither moves the list from here.
    liste->OnKeyPress = [this](TSorvCustomAbstractList*, QKeyEvent* AEvent) {
        if (!AEvent->text().isEmpty() && AEvent->text().at(0).isPrint())
            AllerA(AEvent->text());
    };
    // These names must match those of ColonnesParametrage, which ElargirColonnes uses as keys in
    // the width table it passes on.
    FElargissements.DefinirElargissement(QStringLiteral("colProp"), 3, 0);
    FElargissements.DefinirElargissement(QStringLiteral("colDesc"), 2, 0);
    FElargissements.DefinirElargissement(QStringLiteral("colType"), 2, 0);
    FElargissements.DefinirElargissement(QStringLiteral("colVal"), 2, 0);

    PopUpListe = new QMenu(this);
    CmdValeurParDefaut = PopUpListe->addAction(QStringLiteral("Valeur par défaut"));
    QObject::connect(CmdValeurParDefaut, &QAction::triggered, this, [this] { ValeursParDefautSelection(); });
    // Qt emits customContextMenuRequested only under this policy. The position it gives is
    // relative to the list, while popup() wants screen coordinates, hence the mapping.
    Liste()->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(Liste(), &QWidget::customContextMenuRequested, this,
                     [this](const QPoint& P) { PopUpListe->popup(Liste()->mapToGlobal(P)); });

    auto bouton = [](QWidget* AParent, const QString& ATexte, int ALargeur) {
        auto* b = new TKorbsSkinButton(AParent);
        b->SetCaption(ATexte);
        b->resize(ALargeur, 25);
        return b;
    };
    PanelValeursParDefaut = new QWidget(c);
    BtnValeursParDefaut = bouton(PanelValeursParDefaut, QStringLiteral("Réinitialiser les valeurs par defaut"), 230);
    BtnSave = bouton(PanelValeursParDefaut, QStringLiteral("Sauvegarder"), 110);
    KorbsSkinButton1 = bouton(PanelValeursParDefaut, QStringLiteral("Supprimer sauvegarde"), 150);
    BtnSave->setToolTip(QStringLiteral("Sauvegarder les options"));
    KorbsSkinButton1->setToolTip(QStringLiteral("Sauvegarder les options"));
    BtnValeursParDefaut->OnClick = [this](QObject*) { ValeursParDefaut(); };
    BtnSave->OnClick = [this](QObject*) { Sauvegarder(); };
    KorbsSkinButton1->OnClick = [this](QObject*) { SupprimerSauvegarde(); };
    PanelBouton = new QWidget(c);
    BtnFermer = bouton(PanelBouton, QStringLiteral("Ok"), 90);
    BtnAnnuler = bouton(PanelBouton, QStringLiteral("Annuler"), 90);
    BtnDemo = bouton(PanelBouton, QStringLiteral("Exemple"), 90);
    BtnFermer->OnClick = [this](QObject*) { Fermer(1); };
    BtnAnnuler->OnClick = [this](QObject*) { Fermer(2); };
    BtnDemo->OnClick = [this](QObject*) { Demonstration(); };
    // Sized last because the layout touches every panel and button, which must all exist by then.
    SetClientWidth(640);
    SetClientHeight(400);
    // Qt holds back the resize event of a hidden window until it is shown, so the first layout is
    // asked for directly.
    Disposer();
}

TKorFicheParametrageKorvane::~TKorFicheParametrageKorvane()
{
    // Sets that the window does not own outlive it and must not keep its value entry. Those in
    // FPossedees are still alive here, as members are destroyed after this body; a set that is not
    // owned must therefore stay alive until the window is gone.
    for (TOptionsWrapper* o : FOptions)
        o->SetOptionSaisiesDiverses(nullptr);
}

// A null set is ignored. Call it before the window is shown, since the selector is filled in
// showEvent, and after SetNonModal, since the mode at this moment decides the ownership.
void TKorFicheParametrageKorvane::AjouterOptions(TOptionsWrapper* AOptions)
{
    if (!AOptions)
        return;
    AOptions->SetOptionSaisiesDiverses(FSaisie.get());
    FOptions.push_back(AOptions);
    // In non-modal use the same set must not be added twice: two unique_ptr would then delete it.
    if (FNonModal)
        FPossedees.emplace_back(AOptions);
}

// Places everything by hand from the client size. From the bottom up come two strips of 35 pixels,
// then the list, which takes what is left: with a height of 400 it runs from 0, or from 30 under
// the selector, down to 330.
void TKorFicheParametrageKorvane::Disposer()
{
    const int l = ClientWidth(), h = ClientHeight();
    int y = 0;
    PanelChoix->setGeometry(0, 0, l, 30);
    ComboOptions->setGeometry(5, 4, std::min(300, l - 10), 22);
    // isVisibleTo tells whether the panel would show along with the window, so the answer is right
    // even before the window itself is visible.
    if (PanelChoix->isVisibleTo(this))
        y += 30;
    const int bas = h - 35 - 35;
    PanelListe->setGeometry(0, y, l, std::max(0, bas - y));
    ListeParam->setGeometry(PanelListe->rect().adjusted(4, 4, -4, -4));
    PanelValeursParDefaut->setGeometry(0, bas, l, 35);
    BtnValeursParDefaut->move(5, 5);
    // QRect::right() is the last pixel inside, so adding 6 leaves a gap of 5: the first button
    // covers 5 to 234 and this one starts at 240.
    BtnSave->move(BtnValeursParDefaut->geometry().right() + 6, 5);
    KorbsSkinButton1->move(BtnSave->geometry().right() + 6, 5);
    PanelBouton->setGeometry(0, bas + 35, l, 35);
    int x = l - 5;
    // Laid out from the right edge leftwards, a hidden button leaving no hole. With a width of 640
    // the closing button starts at 545 and the next visible one at 449.
    for (TKorbsSkinButton* b : {BtnFermer, BtnAnnuler, BtnDemo}) {
        if (!b->isVisibleTo(this) && b != BtnFermer)
            continue;
        x -= b->width();
        b->move(x, 5);
        x -= 6;
    }
}

TSorvStringList* TKorFicheParametrageKorvane::Liste() const
{
    return ListeParam->Liste();
}

void TKorFicheParametrageKorvane::AllerA(const QString& ATexte)
{
    const int32_t n = OptionDepuisSaisie(ATexte);
    // Past the last option: the last row.
    const int row = std::min(Liste()->RowDeLigne(n + 1), Liste()->RowCount() - 1);
    // With no options the last row is the title row, which must not become current; the test then
    // leaves the list where it is.
    if (row >= Liste()->FixedRows())
        Liste()->SetCurrent(TListCoord{Liste()->Col(), row});
}

// Null when nothing is chosen or the index is out of range; the actions and the cell texts all
// start from this and do nothing, or return empty, on null. The sign is tested before the cast, as
// -1 would become a huge size_t.
TOptionsWrapper* TKorFicheParametrageKorvane::OptionsChoisies() const
{
    return FChoix >= 0 && size_t(FChoix) < FOptions.size() ? FOptions[size_t(FChoix)] : nullptr;
}

int32_t TKorFicheParametrageKorvane::NombreOptions() const
{
    TOptionsWrapper* o = OptionsChoisies();
    return o ? o->GetNbOptions() : 0;
}

// Called while painting and for hints, possibly with an option of -1 or past the end, so a bad
// number or an unknown column gives an empty text.
QString TKorFicheParametrageKorvane::TexteCellule(const QString& AColonne, int32_t AOption) const
{
    TOptionsWrapper* o = OptionsChoisies();
    if (!o || AOption < 0 || AOption >= o->GetNbOptions())
        return {};
    if (AColonne == QLatin1String("colProp"))
        return o->GetStrIdentifiant(AOption);
    if (AColonne == QLatin1String("colDesc"))
        return o->GetStrDescription(AOption);
    if (AColonne == QLatin1String("colType"))
        return o->GetStrType(AOption);
    if (AColonne == QLatin1String("colVal"))
        return o->GetStrValeur(AOption);
    return {};
}

bool TKorFicheParametrageKorvane::OptionModifiee(int32_t AOption) const
{
    TOptionsWrapper* o = OptionsChoisies();
    return o && AOption >= 0 && AOption < o->GetNbOptions() && !o->GetEstValeurParDefaut(AOption);
}

// A linear search that makes sense for identifiers in ascending order. With Alpha, Delta and Mu,
// typing "c" gives 1 and "z" gives 3, the count. A count above zero implies a chosen set, so the
// pointer needs no test inside the loop.
int32_t TKorFicheParametrageKorvane::OptionDepuisSaisie(const QString& ATexte) const
{
    const int32_t n = NombreOptions();
    for (int32_t i = 0; i < n; ++i)
        if (QString::compare(OptionsChoisies()->GetStrIdentifiant(i), ATexte, Qt::CaseInsensitive) >= 0)
            return i;
    return n;
}

void TKorFicheParametrageKorvane::showEvent(QShowEvent* AEvent)
{
    // Decided before Disposer runs, which gives the list the selector's 30 pixels when there is a
    // single set.
    PanelChoix->setVisible(FOptions.size() > 1);
    // The selector is rebuilt at each showing; the previous choice is found again by its text,
    // since its index may have changed. Failing that the first set is taken, or -1 when there are
    // none.
    const QString avant = ComboOptions->currentText();
    ComboOptions->clear();
    for (TOptionsWrapper* o : FOptions)
        ComboOptions->addItem(o->NomOptions());
    const int garde = ComboOptions->findText(avant);
    ComboOptions->setCurrentIndex(garde >= 0 ? garde : (FOptions.empty() ? -1 : 0));
    // Where it was left, else centred on the screen.
    TPlacementFiche placement(this);
    RestaurerPositionFenetre(placement, poScreenCenter, {}, {});
    Disposer();
    // Called explicitly because setCurrentIndex does not emit activated; without it FChoix and the
    // row count would not follow the new content.
    ChangerChoix();
    TKorSkinFormArrondie::showEvent(AEvent);
}

void TKorFicheParametrageKorvane::hideEvent(QHideEvent* AEvent)
{
    TKorSkinFormArrondie::hideEvent(AEvent);
    // Keeps the current widths for the next window, including those the user has dragged or
    // ElargirColonnes has enlarged.
    for (const TypeColonneParametrage& c : ColonnesParametrage())
        LargeursColonnesParametrage()[c.Nom] = Liste()->LargeurColParNom(c.Nom);
    TPlacementFiche placement(this);
    SauverPositionFenetre(placement, {}, {});
    // The modal loop comes first: a modal window usually lives on its caller's stack and must not
    // be deleted here. deleteLater rather than delete, because this event handler is still running
    // on the object.
    if (FFinModal)
        FFinModal();
    else if (FNonModal)
        deleteLater();
}

void TKorFicheParametrageKorvane::resizeEvent(QResizeEvent* AEvent)
{
    TKorSkinFormArrondie::resizeEvent(AEvent);
    // A resize that arrives before the constructor has made the list has nothing to lay out.
    if (ListeParam) {
        Disposer();
        ElargirColonnes();
    }
}

// Initialises the set again each time it is chosen, even if it is the same one, then matches the
// row count to it. With no set the list ends up with no lines.
void TKorFicheParametrageKorvane::ChangerChoix()
{
    FChoix = ComboOptions->currentIndex();
    TOptionsWrapper* o = OptionsChoisies();
    if (o)
        o->Initialiser();
    ElargirColonnes();
    Liste()->SetNombreLignes(NombreOptions());
    Liste()->update();
}

// Shares spare width among the visible columns and does not shrink them. The starting widths add
// up to 590, so a client zone of 620 leaves 30 to distribute; at 590 or less the widths stay as
// they are.
void TKorFicheParametrageKorvane::ElargirColonnes()
{
    QHash<QString, int32_t> largeurs;
    int32_t total = 0;
    for (const TypeColonneParametrage& c : ColonnesParametrage()) {
        if (!Liste()->ColVisibleParNom(c.Nom))
            continue;
        const int32_t l = Liste()->LargeurColParNom(c.Nom);
        largeurs.insert(c.Nom, l);
        total += l;
    }
    const int32_t libre = Liste()->ZoneClient().width() - total;
    if (libre <= 0)
        return;
    FElargissements.Elargir(largeurs, libre);
    for (auto it = largeurs.cbegin(); it != largeurs.cend(); ++it)
        Liste()->SetLargeurColParNom(it.key(), it.value());
}

// Non-modal use validates the set after each action. In modal use nothing is validated here: the
// caller does it once ShowModal has returned 1, as Demonstration does.
void TKorFicheParametrageKorvane::Appliquer()
{
    if (FNonModal)
        if (TOptionsWrapper* o = OptionsChoisies())
            o->Valider();
    Liste()->update();
}

// The number comes from a clicked row and is checked, as a row without data gives one outside the
// set. Appliquer runs whether or not the value was changed.
void TKorFicheParametrageKorvane::EditerOption(int32_t AOption)
{
    TOptionsWrapper* o = OptionsChoisies();
    if (!o || AOption < 0 || AOption >= o->GetNbOptions())
        return;
    o->EditerOptionNumero(AOption, this);
    Appliquer();
}

void TKorFicheParametrageKorvane::ValeursParDefaut()
{
    TOptionsWrapper* o = OptionsChoisies();
    if (!o)
        return;
    for (int32_t i = 0; i < o->GetNbOptions(); ++i)
        o->AffecterValeurParDefautAOptionNumero(i);
    Appliquer();
}

void TKorFicheParametrageKorvane::ValeursParDefautSelection()
{
    TOptionsWrapper* o = OptionsChoisies();
    if (!o)
        return;
    QList<int32_t> options;
    for (int i = 0; i < Liste()->GetNombreLignesSelectionnees(); ++i)
        options.append(int32_t(Liste()->GetLigneSelectionnee(i)) - 1);
    // With nothing selected, the command applies to the current row.
    if (options.isEmpty())
        options.append(Liste()->LigneDonnee(Liste()->Row()) - 1);
    // The title row or an empty list can yield -1, so each number is checked before it reaches the
    // set.
    for (int32_t n : options)
        if (n >= 0 && n < o->GetNbOptions())
            o->AffecterValeurParDefautAOptionNumero(n);
    Appliquer();
}

void TKorFicheParametrageKorvane::Sauvegarder()
{
    if (TOptionsWrapper* o = OptionsChoisies())
        o->ToFile();
}

void TKorFicheParametrageKorvane::SupprimerSauvegarde()
{
    if (TOptionsWrapper* o = OptionsChoisies())
        o->DeleteFile();
}

void TKorFicheParametrageKorvane::Demonstration()
{
    // Declared before the window, so destroyed after it: the window's destructor still calls the
    // set.
    TOptionsWrapperTest test;
    test.Initialiser();
    TKorFicheParametrageKorvane f(FSkin);
    f.SetCaption(QStringLiteral("Jeux de tests"));
    f.AjouterOptions(&test);
    if (f.ShowModal() == 1)
        test.Valider();
}

int32_t TKorFicheParametrageKorvane::ShowModal()
{
    // Cancel is the result from the start, so closing the window by its frame, without passing
    // through Fermer, counts as a cancellation.
    FResultat = 2;
    // Asked to end: closed as by Cancel.
    TFinSurDemande fin(this, [this] { Fermer(2); });
    setWindowModality(Qt::ApplicationModal);
    show();
    QEventLoop boucle;
    // The loop is ended from hideEvent, so any way of hiding the window releases the caller. It
    // holds a reference to a local, which is why it is cleared before returning.
    FFinModal = [&boucle] { boucle.quit(); };
    // If the window was already hidden again during show(), no later hide would end the loop, so
    // it is not entered.
    if (isVisible())
        boucle.exec();
    FFinModal = nullptr;
    return FResultat;
}

void TKorFicheParametrageKorvane::Fermer(int32_t AResultat)
{
    FResultat = AResultat;
    hide();
}

bool TKorFicheParametrageKorvane::SaisirValeur(const QString& ATitre, QObject* AParent, const QStringList& AListeEnum,
                                              TypeValeurProp& AValeur)
{
    // A type without an entry control is refused before either the test function or the dialog is
    // reached.
    const int32_t genre = GenreSaisieValeur(AValeur);
    if (genre < 0)
        return false;
    if (SaisieDeTest)
        return SaisieDeTest(ATitre, AListeEnum, AValeur);
    TFrameDeSaisieDiverse* cadre = nullptr;
    // The dialog calls the lambda to build its content, which is how cadre gets its value;
    // Preparer can then fill it before the dialog is shown.
    TKorSkinBoiteDeDialogue dialogue(
        nullptr, {KorBOK, KorBCancel}, ATitre,
        [&](QWidget* AOwner) {
            cadre = new TFrameDeSaisieDiverse(AOwner, FSkin);
            return cadre;
        },
        FSkin);
    if (!cadre)
        return false;
    cadre->Preparer(genre, AValeur, AListeEnum, TailleValeurSaisie(AValeur));
    cadre->SurValidation = [&dialogue] { dialogue.ClicBouton(KorBOK); };
    // Centres the dialog on the parent: for a centre at (500, 400) and a dialog of 320 by 200,
    // whose own centre is (159, 99), it goes to (341, 301). Without a widget as parent the dialog
    // keeps its own placement.
    if (auto* parent = qobject_cast<QWidget*>(AParent))
        dialogue.move(parent->mapToGlobal(parent->rect().center()) - dialogue.rect().center());
    if (dialogue.ShowModal() != mrOk)
        return false;
    // Read into a separate value, so the caller's stays untouched if the text cannot be converted;
    // that case returns false, like Cancel.
    TypeValeurProp lue;
    if (!cadre->LireValeur(lue))
        return false;
    AValeur = lue;
    return true;
}

// The returned window deletes itself once hidden, so the caller must neither delete it nor use the
// pointer after it closes.
TKorFicheParametrageKorvane* AfficherFicheParametrage(std::vector<std::unique_ptr<TOptionsWrapper>> AOptions,
                                                      const QString& ATitre, TKorbsSkinData* ASkin,
                                                      bool ADemoVisible)
{
    auto* f = new TKorFicheParametrageKorvane(ASkin);
    f->SetCaption(ATitre);
    f->BtnDemo->setVisible(ADemoVisible);
    // Must come before AjouterOptions: release() gives up ownership, and the window takes it over
    // only in non-modal mode.
    f->SetNonModal(true);
    for (auto& o : AOptions)
        f->AjouterOptions(o.release());
    // Changes are applied as they are made, leaving nothing to cancel. Disposer skips the hidden
    // button when show() leads to the layout.
    f->BtnAnnuler->setVisible(false);
    f->BtnFermer->SetCaption(QStringLiteral("Fermer"));
    f->show();
    return f;
}

} // namespace sorv
