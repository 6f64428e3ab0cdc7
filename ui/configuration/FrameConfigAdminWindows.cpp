/*
 * Shows and edits the machine's URL reservations, certificate bindings and proxy settings on three
 * tabs. The constructor builds the controls, then Rafraichir reads the stores into FReservations,
 * FDroits and FLiaisons, and RemplirListes copies these into the tables so that a row number is
 * also a list index. Actions check that index, change the store through FAdmin or a store object,
 * then call Rafraichir again, so the screen follows the store and not the request. SetParametres
 * picks the visible tabs and queues the start-up work. Without administrator rights the editing
 * controls are disabled and the lists stay readable.
 */
#include "ui/configuration/FrameConfigAdminWindows.h"

#include "app/httpconfig/DroitsDossier.h"
#include "app/httpconfig/MagasinCertificats.h"
#include "app/httpconfig/Sddl.h"
#include "core/object/SysUtils.h"
#include "core/services/MessageSimple.h"
#include "core/services/FinApplicationIntf.h"
#include "core/services/OptionsCommunProduits.h"
#include "ui/buttons/CheckBox.h"
#include "ui/buttons/LabelVerrMaj.h"
#include "ui/buttons/SkinButton.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/pages/KorbsSkinPageControl.h"
#include "ui/panels/GroupBox.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QListWidget>
#include <QTableWidget>
#include <QUuid>
#include <QVBoxLayout>

#include <sys/socket.h>
#include <unistd.h>

namespace sorv {

namespace {

// At the end request, Qt's own modal dialogs (a file to open, a line to
// type) close as by Cancel.
void FermerModaleActive()
{
    // With nested modal windows this closes the innermost one; with none open it does nothing.
    if (QWidget* w = QApplication::activeModalWidget())
        w->close();
}

// Message kinds and button sets of this page.
constexpr uint8_t GenreErreur = 0;
constexpr uint8_t GenreQuestion = 1;
constexpr uint8_t GenreSucces = 3;
constexpr uint8_t BoutonsOK = 8;
constexpr uint8_t BoutonsOuiNon = 3;

const QString SOngletReservations = QStringLiteral("Préfixes d'URL réservés");
const QString SExplicationReservations = QStringLiteral(
    "Il faut réserver un préfixe d'URL pour le serveur HTTP. Attention ! Les modifications effectuées ici affectent "
    "d'autres programmes sur cet ordinateur.");
const QString SLigneCreation = QStringLiteral("Cliquez ici pour réserver un nouveau préfixe d'URL");
const QString SOngletLiaisons = QStringLiteral("Liaisons avec les certificats");
const QString SExplicationLiaisons = QStringLiteral(
    "Il faut associer un certificat à un port IP pour activer HTTPS sur ce port. Les certificats doivent être dans le "
    "magasin de certificats Personnel de l'ordinateur local (et non de l'utilisateur courant pour être visibles des "
    "services Windows) et doivent avoir pour rôle de garantir l'identité d'un ordinateur distant. Attention ! Les "
    "modifications effectuées ici affectent d'autres programmes sur cet ordinateur.");
const QString SGroupBoxImport =
    QStringLiteral("Import de certificats dans le magasin de certificats Personnel de l'ordinateur local");
const QString SGroupBoxCreation = QStringLiteral(
    "Création de liaisons depuis un certificat dans le magasin de certificats Personnel de l'ordinateur local");
const QString SOngletProxy = QStringLiteral("Proxy HTTP");
const QString SExplicationProxy = QStringLiteral(
    "Vous pouvez définir ici un serveur proxy pour l'accès à internet depuis cet ordinateur. La configuration des "
    "proxies dans Internet Explorer est donnée pour comparaison.");
const QString SGroupBoxProxyWinHttp = QStringLiteral("Configuration par défaut des proxies en utilisant WinHttp");
const QString SGroupBoxProxyWinINet = QStringLiteral(
    "Configuration des proxies dans Internet Explorer pour la connexion active (dépend de l'utilisateur courant)");
const QString SServeurProxy = QStringLiteral("Serveur proxy :");
const QString SContournement = QStringLiteral("Ne pas utiliser de proxy pour les adresses commençant par :");
const QString SVide = QStringLiteral("(vide)");
const QString SFiltreCertificats = QStringLiteral(
    "Fichier PKCS#12 (*.p12, *.pfx)|*.P12;*.PFX|Certificat X.509 (*.cer, *.crt)|*.CER;*.CRT|Tous les fichiers (*.*)|*.*");

const QString SDoitEtreAdministrateur = QStringLiteral(
    "Il faut être administrateur Windows pour modifier ces paramètres, vous ne pourrez que les consulter.");
const QString SPrefixeReserve = QStringLiteral("Le préfixe d'URL %s est maintenant réservé");
const QString SConfirmerSuppressionReservation =
    QStringLiteral("Confirmez-vous la suppression de la réservation du préfixe d'URL %s ?");
const QString SReservationSupprimee = QStringLiteral("La réservation du préfixe d'URL %s a été supprimée.");
// The arguments are numbered: 0 is the certificate's hash in hexadecimal, 1 the name of the store
// that was searched.
const QString SCertificatIntrouvableMagasin =
    QStringLiteral("Certificat %0:s introuvable dans le magasin de certificats %1:s de l'ordinateur local");
const QString SConfirmerSuppressionLiaison =
    QStringLiteral("Confirmez-vous la suppression de cette liaison avec le certificat %s ?");
const QString SLiaisonSupprimee = QStringLiteral("La liaison avec le certificat %s a été supprimée.");
const QString SCertificatsImportes = QStringLiteral("Certificats importés avec succès");
const QString SPasAuthentificationServeur = QStringLiteral(
    "Ce certificat ne convient pas car il n'a pas pour rôle de garantir l'identité d'un serveur distant.");
const QString SPasDeClePrivee =
    QStringLiteral("Ce certificat ne convient pas car il n'y a pas de clé privée associée.");
const QString SLiaisonsCreees = QStringLiteral("Liaisons créées avec succès");
const QString SLiaisonCreee = QStringLiteral("Liaison créée avec succès");
// The code is written with eight hexadecimal digits, so code 5 appears as 0x00000005, followed by
// the system's text for it.
const QString SEchecEnregistrementProxy =
    QStringLiteral("Échec de l'enregistrement de la configuration (0x%0:.8x) : %1:s");
const QString SAucunProtocole =
    QStringLiteral("Aucun des deux protocoles IP V4 et IP V6 n'est activé sur ce poste");

// Gives back the button chosen, which the confirmations compare with mrYes; plain notices ignore
// it.
int32_t Message(const QString& ATexte, uint8_t AGenre, uint8_t ABoutons = BoutonsOK)
{
    return AfficherMessageSimple(true, ATexte, QString(), AGenre, ABoutons);
}

// Plain text is forced because QLabel otherwise guesses the format, and a value holding markup
// characters would be drawn as rich text. Word wrap lets the long explanations follow the width of
// the page.
QLabel* Libelle(const QString& ATexte, QWidget* AParent)
{
    auto* l = new QLabel(ATexte, AParent);
    l->setWordWrap(true);
    l->setTextFormat(Qt::PlainText);
    return l;
}

// The group box's own margins keep its children clear of its caption and
// border; the layout adds a small gap only.
QVBoxLayout* DispositionGroupe(TKorSkinGroupBox* AGroupe)
{
    auto* d = new QVBoxLayout(AGroupe);
    d->setContentsMargins(4, 4, 4, 4);
    return d;
}

// The minimum width is the caption's width in the button's font plus 24 pixels. A button made with
// an empty caption therefore starts at 24, and its width must be computed again once the real
// caption is known, as SetProtocoles does.
TKorbsSkinButton* Bouton(const QString& ACaption, QWidget* AParent)
{
    auto* b = new TKorbsSkinButton(AParent);
    b->SetCaption(ACaption);
    b->setMinimumHeight(25);
    b->setMinimumWidth(b->fontMetrics().horizontalAdvance(ACaption) + 24);
    return b;
}

// A two-column table, empty at first, where one whole row is selected at a time. Cell editing is
// off because a double click is used for the page's own actions, see CelluleActivee.
QTableWidget* Liste(const QString& ATitre1, const QString& ATitre2, QWidget* AParent)
{
    auto* t = new QTableWidget(0, 2, AParent);
    t->setHorizontalHeaderLabels({ATitre1, ATitre2});
    t->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    t->horizontalHeader()->setStretchLastSection(true);
    t->verticalHeader()->hide();
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    t->setWordWrap(true);
    // Wrapped rights texts take the height the column's width gives them.
    QObject::connect(t->horizontalHeader(), &QHeaderView::sectionResized, t, [t] { t->resizeRowsToContents(); });
    return t;
}

// The flags leave out editing, so the cell stays read-only by itself too. The table takes
// ownership of the item when it is set in a row.
QTableWidgetItem* Cellule(const QString& ATexte)
{
    auto* c = new QTableWidgetItem(ATexte);
    c->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return c;
}

// The store's certificates in a list; the chosen one's SHA-1.
QByteArray ChoisirDansMagasin(QWidget* AProprietaire, const QList<TypeCertificatMagasin>& ACertificats)
{
    QDialog d(AProprietaire);
    d.setWindowTitle(QStringLiteral("Sélectionner un certificat"));
    auto* disposition = new QVBoxLayout(&d);
    auto* liste = new QListWidget(&d);
    // Rows are added in the order of ACertificats, and nothing sorts the list, so the current row
    // can index the certificates directly below.
    for (const auto& c : ACertificats)
        liste->addItem(NomSimpleCertificat(c.Der) + QStringLiteral("  [") + QString::fromLatin1(c.Hash.toHex()) + u']');
    disposition->addWidget(liste);
    auto* boutons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    QObject::connect(boutons, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    QObject::connect(boutons, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    disposition->addWidget(boutons);
    TFinSurDemande fin(&d, [&d] { d.reject(); });
    // OK with no row selected counts as Cancel. Both give an empty array, which the caller takes
    // as no choice.
    if (d.exec() != QDialog::Accepted || liste->currentRow() < 0)
        return QByteArray();
    return ACertificats[liste->currentRow()].Hash;
}

// The "Internet Explorer" column of this system: the user's proxy variables.
QString VariableOuVide(const char* ANom)
{
    // qgetenv gives an empty array for an unset variable, so unset and set to nothing are both
    // shown as the same placeholder.
    const QByteArray v = qgetenv(ANom);
    return v.isEmpty() ? SVide : QString::fromLocal8Bit(v);
}

} // namespace

// Tests each address family by opening a TCP socket and closing it at once. Nothing is bound or
// connected: the answer says that the system can create such sockets, not that an address is
// configured or a network reachable.
void ProtocolesIpDisponibles(bool& AIpV4, bool& AIpV6)
{
    auto essayer = [](int AFamille) {
        const int s = ::socket(AFamille, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (s < 0)
            return false;
        ::close(s);
        return true;
    };
    AIpV4 = essayer(AF_INET);
    AIpV6 = essayer(AF_INET6);
}

// The order matters. Construire must come first since the following calls use its controls;
// SetProtocoles gives the binding button its caption and throws when neither protocol is
// available, which makes the construction fail. FAdministrateur and FAdmin are set before
// Rafraichir, which needs both.
TFrameConfigAdminWindows::TFrameConfigAdminWindows(QWidget* AOwner, TKorbsSkinData* ASkin)
    : TKorSkinFrame(AOwner, {}, ASkin)
{
    FAdministrateur = EstAdministrateurWindows();
    FAdmin = std::make_unique<TAdminConfigHttp>();
    Construire();
    bool v4 = false, v6 = false;
    ProtocolesIpDisponibles(v4, v6);
    SetProtocoles(v4, v6);
    // Hidden unless the product options allow it; eventFilter can still bring it up later.
    BtnGenererCertificat->setVisible(OptionsCommunProduits().serveurhttp.ActiverGenerationCertificat);
    AppliquerDroits();
    Rafraichir();
}

TFrameConfigAdminWindows::~TFrameConfigAdminWindows() = default;

// Creates the controls of the three tabs and connects their actions, then installs the default
// dialogs. No data is read here; the tables stay empty until Rafraichir. The controls belong to
// their Qt parents, so they are not deleted by hand.
void TFrameConfigAdminWindows::Construire()
{
    resize(760, 560);
    auto* principal = new QVBoxLayout(this);
    principal->setContentsMargins(0, 0, 0, 0);
    Onglets = new TKorbsSkinPageControl(this);
    principal->addWidget(Onglets);

    // URL reservations.
    OngletReservations = new TKorbsSkinTabSheet(SOngletReservations);
    Onglets->AjouterPage(OngletReservations);
    auto* dr = new QVBoxLayout(OngletReservations);
    LabelExplicationReservations = Libelle(SExplicationReservations, OngletReservations);
    dr->addWidget(LabelExplicationReservations);
    ListeReservations = Liste(QStringLiteral("Préfixe d'URL"), QStringLiteral("Autorisations"), OngletReservations);
    ListeReservations->setColumnWidth(0, 300);
    dr->addWidget(ListeReservations, 1);
    BtnSupprimerReservation = Bouton(QStringLiteral("Supprimer la réservation"), OngletReservations);
    dr->addWidget(BtnSupprimerReservation, 0, Qt::AlignRight);
    // The row is looked up at the time of the click, through ReservationCourante, so that the
    // creation row is not mistaken for a reservation.
    BtnSupprimerReservation->OnClick = [this](QObject*) { SupprimerReservation(ReservationCourante()); };
    connect(ListeReservations, &QTableWidget::cellDoubleClicked, this,
            [this](int l, int c) { CelluleActivee(ListeReservations, l, c); });

    // Certificate bindings.
    OngletLiaisons = new TKorbsSkinTabSheet(SOngletLiaisons);
    Onglets->AjouterPage(OngletLiaisons);
    auto* dl = new QVBoxLayout(OngletLiaisons);
    LabelExplicationLiaisons = Libelle(SExplicationLiaisons, OngletLiaisons);
    dl->addWidget(LabelExplicationLiaisons);
    PanelCommandesLiaisons = new QWidget(OngletLiaisons);
    // Stacked: the group boxes' captions are long.
    auto* commandes = new QVBoxLayout(PanelCommandesLiaisons);
    commandes->setContentsMargins(0, 0, 0, 0);
    dl->addWidget(PanelCommandesLiaisons);

    GroupBoxImport = new TKorSkinGroupBox(PanelCommandesLiaisons);
    GroupBoxImport->SetCaption(SGroupBoxImport);
    // Mouse presses on this box go through eventFilter first.
    GroupBoxImport->installEventFilter(this);
    auto* di = DispositionGroupe(GroupBoxImport);
    auto* grille = new QGridLayout();
    di->addLayout(grille);
    LabelNomFichier = Libelle(QStringLiteral("Fichier contenant les certificats :"), GroupBoxImport);
    grille->addWidget(LabelNomFichier, 0, 0, 1, 2);
    EdNomFichier = new TKorbsSkinEdit(GroupBoxImport);
    grille->addWidget(EdNomFichier, 1, 0);
    BtnParcourir = Bouton(QStringLiteral("Parcourir ..."), GroupBoxImport);
    grille->addWidget(BtnParcourir, 1, 1);
    LabelMotDePasse = Libelle(QStringLiteral("Mot de passe :"), GroupBoxImport);
    grille->addWidget(LabelMotDePasse, 2, 0, 1, 2);
    EdMotDePasse = new TKorbsSkinPasswordEdit(GroupBoxImport);
    grille->addWidget(EdMotDePasse, 3, 0);
    KorLabelVerrMaj1 = new TKorLabelVerrMaj(GroupBoxImport);
    grille->addWidget(KorLabelVerrMaj1, 4, 0);
    BtnImporterCertificats = Bouton(QStringLiteral("Importer"), GroupBoxImport);
    grille->addWidget(BtnImporterCertificats, 3, 1);
    BtnGenererCertificat = Bouton(QStringLiteral("[Debug] Générer un certificat pour ce poste"), GroupBoxImport);
    di->addWidget(BtnGenererCertificat);
    commandes->addWidget(GroupBoxImport);
    BtnParcourir->OnClick = [this](QObject*) { BtnParcourirClick(); };
    // The dialogs are kept in callable members, and their callers test them before use, so a
    // dialog can be replaced or left empty without touching the actions.
    SelecPfx = [this]() {
        // The filter's "label|patterns|..." form read as Qt's.
        const QStringList morceaux = SFiltreCertificats.split(u'|');
        QStringList filtres;
        // The pieces go by pairs, a label then its patterns. The label is cut at its first
        // parenthesis and the patterns are put back separated by spaces: "Fichier PKCS#12 (*.p12,
        // *.pfx)" with "*.P12;*.PFX" becomes "Fichier PKCS#12 (*.P12 *.PFX)". The condition i + 1
        // leaves out a last label without patterns.
        for (qsizetype i = 0; i + 1 < morceaux.size(); i += 2)
            filtres << morceaux[i].section(u'(', 0, 0).trimmed() + QStringLiteral(" (") +
                           QString(morceaux[i + 1]).replace(u';', u' ') + u')';
        TFinSurDemande fin(this, FermerModaleActive);
        return QFileDialog::getOpenFileName(this, QString(), QString(), filtres.join(QStringLiteral(";;")));
    };
    // The import reports its failures by exceptions. They are turned into a message here because
    // an exception must not pass through Qt's event handling.
    BtnImporterCertificats->OnClick = [this](QObject*) {
        try {
            BtnImporterCertificatsClick();
        } catch (const Exception& e) {
            Message(e.Message(), GenreErreur);
        }
    };

    GroupBoxCreation = new TKorSkinGroupBox(PanelCommandesLiaisons);
    GroupBoxCreation->SetCaption(SGroupBoxCreation);
    auto* dc = DispositionGroupe(GroupBoxCreation);
    auto* ligne = new QHBoxLayout();
    dc->addLayout(ligne);
    LabelPortIp = Libelle(QStringLiteral("Port IP :"), GroupBoxCreation);
    ligne->addWidget(LabelPortIp);
    EdPortIp = new TKorbsSkinNumericEdit(GroupBoxCreation);
    EdPortIp->setText(QStringLiteral("443"));
    EdPortIp->setMaximumWidth(80);
    ligne->addWidget(EdPortIp);
    // The caption depends on the IP protocols present and is given by SetProtocoles.
    BtnCreerLiaisons = Bouton(QString(), GroupBoxCreation);
    ligne->addWidget(BtnCreerLiaisons);
    ligne->addStretch(1);
    commandes->addWidget(GroupBoxCreation);
    BtnCreerLiaisons->OnClick = [this](QObject*) { BtnCreerLiaisonsClick(); };

    ListeLiaisons = Liste(QStringLiteral("Masque réseau"), QStringLiteral("Certificat"), OngletLiaisons);
    ListeLiaisons->setColumnWidth(0, 160);
    dl->addWidget(ListeLiaisons, 1);
    BtnSupprimerLiaison = Bouton(QStringLiteral("Supprimer la liaison"), OngletLiaisons);
    dl->addWidget(BtnSupprimerLiaison, 0, Qt::AlignRight);
    BtnSupprimerLiaison->OnClick = [this](QObject*) { SupprimerLiaison(ListeLiaisons->currentRow()); };
    connect(ListeLiaisons, &QTableWidget::cellDoubleClicked, this,
            [this](int l, int c) { CelluleActivee(ListeLiaisons, l, c); });

    // Proxy.
    OngletProxy = new TKorbsSkinTabSheet(SOngletProxy);
    Onglets->AjouterPage(OngletProxy);
    auto* dp = new QVBoxLayout(OngletProxy);
    LabelExplicationProxy = Libelle(SExplicationProxy, OngletProxy);
    dp->addWidget(LabelExplicationProxy);
    GroupBoxProxyWinHttp = new TKorSkinGroupBox(OngletProxy);
    GroupBoxProxyWinHttp->SetCaption(SGroupBoxProxyWinHttp);
    auto* dw = DispositionGroupe(GroupBoxProxyWinHttp);
    cbWinHttpAccesDirect = new TKorSkinCheckBox(GroupBoxProxyWinHttp);
    cbWinHttpAccesDirect->SetCaption(QStringLiteral("Accéder à Internet directement"));
    cbWinHttpAccesDirect->setMinimumHeight(20);
    dw->addWidget(cbWinHttpAccesDirect);
    cbWinHttpAccesDirect->OnClick = [this](QObject*) { AccesDirectClique(); };
    PanelWinHttpConfig = new QWidget(GroupBoxProxyWinHttp);
    auto* dpc = new QVBoxLayout(PanelWinHttpConfig);
    dpc->setContentsMargins(16, 0, 0, 0);
    dpc->addWidget(Libelle(SServeurProxy, PanelWinHttpConfig));
    edWinHttpProxy = new TKorbsSkinEdit(PanelWinHttpConfig);
    dpc->addWidget(edWinHttpProxy);
    dpc->addWidget(Libelle(SContournement, PanelWinHttpConfig));
    edWinHttpProxyBypass = new TKorbsSkinEdit(PanelWinHttpConfig);
    dpc->addWidget(edWinHttpProxyBypass);
    dw->addWidget(PanelWinHttpConfig);
    btnModifierConfigWinHttp = Bouton(QStringLiteral("Enregistrer la configuration"), GroupBoxProxyWinHttp);
    dw->addWidget(btnModifierConfigWinHttp, 0, Qt::AlignRight);
    btnModifierConfigWinHttp->OnClick = [this](QObject*) { EnregistrerProxy(); };
    dp->addWidget(GroupBoxProxyWinHttp);

    GroupBoxProxyWinINet = new TKorSkinGroupBox(OngletProxy);
    GroupBoxProxyWinINet->SetCaption(SGroupBoxProxyWinINet);
    auto* dn = new QGridLayout(GroupBoxProxyWinINet);
    dn->setContentsMargins(4, 4, 4, 4);
    const QString libelles[] = {QStringLiteral("Détecter automatiquement les paramètres de connexion :"),
                                QStringLiteral("URL de configuration automatique :"), SServeurProxy, SContournement};
    // Addresses of the label members, in the same order as the captions above: the loop creates
    // label i, stores it in its member and puts it beside caption i. A new line needs an entry in
    // both arrays and a higher loop limit.
    QLabel** valeurs[] = {&edWinINetAutoDetect, &edWinINetAutoConfigUrl, &edWinINetProxy, &edWinINetProxyBypass};
    for (int i = 0; i < 4; ++i) {
        dn->addWidget(Libelle(libelles[i], GroupBoxProxyWinINet), i, 0);
        *valeurs[i] = Libelle(QString(), GroupBoxProxyWinINet);
        (*valeurs[i])->setTextInteractionFlags(Qt::TextSelectableByMouse);
        dn->addWidget(*valeurs[i], i, 1);
    }
    dp->addWidget(GroupBoxProxyWinINet);
    dp->addStretch(1);

    // The argument gives the text proposed and receives the text typed. On Cancel, getText returns
    // a null string, so the argument is emptied and the caller must rely on the returned flag.
    SaisirPrefixe = [this](QString& APrefixe) {
        bool ok = false;
        TFinSurDemande fin(this, FermerModaleActive);
        const QString t = QInputDialog::getText(this, SLigneCreation, QStringLiteral("Préfixe d'URL :"),
                                                QLineEdit::Normal, APrefixe, &ok);
        APrefixe = t;
        return ok;
    };
    // The store is listed again at each opening, so certificates imported a moment ago are offered
    // too.
    ChoisirCertificat = [this]() {
        TMagasinCertificats magasin(SMagasinParDefaut);
        return ChoisirDansMagasin(this, magasin.Lister());
    };
    // True when the rights text was changed, with the new text in ASddl; a cancelled or unchanged
    // edit gives false.
    EditerSddl = [this](const QString& ANomObjet, QString& ASddl, const TypeDroitsEditablesSddl& ADroits) {
        return TEditeurSddl::Editer(this, ANomObjet, ASddl, ADroits);
    };
}

// Records which protocols BtnCreerLiaisonsClick will bind and words its button to match. Having
// neither is an error, so after a normal return at least one binding can be created.
void TFrameConfigAdminWindows::SetProtocoles(bool AIpV4, bool AIpV6)
{
    FIpV4 = AIpV4;
    FIpV6 = AIpV6;
    if (AIpV4 && AIpV6)
        BtnCreerLiaisons->SetCaption(QStringLiteral("Créer des liaisons IP V4 et IP V6 pour ce port ..."));
    else if (AIpV4)
        BtnCreerLiaisons->SetCaption(QStringLiteral("Créer une liaison IP V4 pour ce port ..."));
    else if (AIpV6)
        BtnCreerLiaisons->SetCaption(QStringLiteral("Créer une liaison IP V6 pour ce port ..."));
    else
        throw Exception(SAucunProtocole);
    // Bouton measured an empty caption, so the width is computed again, with the same margin of 24
    // pixels.
    BtnCreerLiaisons->setMinimumWidth(BtnCreerLiaisons->fontMetrics().horizontalAdvance(BtnCreerLiaisons->Caption()) + 24);
}

// This method disables controls and does not enable them again. It must therefore run after
// anything that may have enabled them, as at the end of Rafraichir's proxy part. The two tables
// are left out of the list so that their content can still be selected and read.
void TFrameConfigAdminWindows::AppliquerDroits()
{
    if (FAdministrateur)
        return;
    for (QWidget* w : std::initializer_list<QWidget*>{
             BtnSupprimerReservation, EdNomFichier, BtnParcourir, EdMotDePasse, BtnImporterCertificats, EdPortIp,
             BtnCreerLiaisons, BtnGenererCertificat, BtnSupprimerLiaison, cbWinHttpAccesDirect, edWinHttpProxy,
             edWinHttpProxyBypass, btnModifierConfigWinHttp})
        w->setEnabled(false);
}

// Affichages is a set of bits: the server bit shows the reservations and bindings tabs together,
// the other bit the proxy tab. The first visible tab is then made active. With no bit set no tab
// is visible, and the start-up work closes the form when it is finished.
void TFrameConfigAdminWindows::SetParametres(const TypeParamConfigAdminWindows& AParametres)
{
    FParametres = AParametres;
    const bool http = AParametres.Affichages & AffichageBit(TypeAffichageConfigAdminWindows::cawServeurHttp);
    const bool proxy = AParametres.Affichages & AffichageBit(TypeAffichageConfigAdminWindows::cawProxyWinhttp);
    OngletReservations->SetTabVisible(http);
    OngletLiaisons->SetTabVisible(http);
    OngletProxy->SetTabVisible(proxy);
    for (int i = 0; i < Onglets->PageCount(); ++i)
        if (Onglets->Page(i)->TabVisible()) {
            Onglets->SetActivePageIndex(i);
            break;
        }
    // After the host form is shown.
    QMetaObject::invokeMethod(this, [this] { TravailDeDemarrage(); }, Qt::QueuedConnection);
}

// Runs from the event loop, where an exception must not escape; what the inner method lets through
// ends as a message here.
void TFrameConfigAdminWindows::TravailDeDemarrage()
{
    try {
        TravailDeDemarrageSansGarde();
    } catch (const std::exception& e) {
        Message(QString::fromUtf8(e.what()), GenreErreur);
    }
}

// The steps follow a fixed order: rights on the configuration folder, then the requested
// reservation, then the closing or the warning. Closing comes last because a run without any tab
// to show exists for the first two steps.
void TFrameConfigAdminWindows::TravailDeDemarrageSansGarde()
{
    try {
        if (FAdministrateur && !FParametres.DossierConfig.isEmpty()) {
            AccorderDroitsDossier(FParametres.DossierConfig, DossierDonneesProduit());
            Message(Format(SDroitsDossierModifies, {FParametres.DossierConfig}), GenreSucces);
        }
    } catch (const Exception& e) {
        // The rest of the start-up work is skipped; the form stays.
        Message(e.Message(), GenreErreur);
        return;
    }
    const QString url = FParametres.UrlAReserver;
    if (!url.isEmpty()) {
        bool liste = false;
        for (const auto& r : FReservations)
            liste = liste || r.PrefixeUrl == url;
        if (liste)
            SelectionnerPrefixe(url);
        else if (FAdministrateur)
            ReserverPrefixe(url);
    }
    // Nothing to display: the host form is asked to close. The warning about missing rights is
    // shown only when the page stays open for reading.
    if (FParametres.Affichages == 0) {
        if (SurFermeture)
            SurFermeture();
    } else if (!FAdministrateur) {
        Message(SDoitEtreAdministrateur, GenreErreur);
    }
}

// Reads everything again from the stores. The three lists are replaced together or, when one
// reading fails, emptied together, so the tables do not show rows from an earlier state and the
// index checks of the actions reject every row. A failure also skips the proxy part.
void TFrameConfigAdminWindows::Rafraichir()
{
    try {
        FReservations = FAdmin->ListerReservationsUrl();
        // Sorting comes before DroitsEnClair because the texts are matched to the reservations by
        // position; sorting afterwards would show rights beside the wrong prefix.
        TAdminConfigHttp::TrierListeReservationsUrl(FReservations);
        FDroits = TAdminConfigHttp::DroitsEnClair(FReservations);
        FLiaisons = FAdmin->ListerLiaisonsCertificats();
    } catch (const Exception& e) {
        FReservations.clear();
        FDroits.clear();
        FLiaisons.clear();
        RemplirListes();
        Message(e.Message(), GenreErreur);
        return;
    }
    RemplirListes();

    TMagasinConfigHttp magasin;
    TypeConfigProxy proxy;
    // LireProxy gives 0 on success. With another result the whole group is disabled and its fields
    // keep their former content.
    const bool lu = magasin.LireProxy(proxy) == 0;
    GroupBoxProxyWinHttp->SetEnabled(lu);
    if (lu) {
        cbWinHttpAccesDirect->SetChecked(proxy.TypeAcces == 1);
        edWinHttpProxy->setText(proxy.Proxy);
        edWinHttpProxyBypass->setText(proxy.Contournement);
        // The proxy fields make sense when access is not direct; AccesDirectClique keeps the same
        // rule when the box is clicked.
        PanelWinHttpConfig->setEnabled(!cbWinHttpAccesDirect->Checked());
    }
    // The group box hands its state down to its controls.
    AppliquerDroits();
    // These two values are fixed here; the proxy and its exceptions come from environment
    // variables.
    edWinINetAutoDetect->setText(QStringLiteral("Non"));
    edWinINetAutoConfigUrl->setText(SVide);
    const QString p = VariableOuVide("https_proxy");
    // https_proxy comes first and http_proxy is used when it is unset or empty. With http_proxy
    // alone set to "proxy:3128", that value is shown.
    edWinINetProxy->setText(p == SVide ? VariableOuVide("http_proxy") : p);
    edWinINetProxyBypass->setText(VariableOuVide("no_proxy"));
}

// Row i shows entry i of its list, which the actions depend on. An administrator gets one more row
// at the end of the reservations, the one to double-click for a new prefix: with 3 reservations
// the table has 4 rows, and row 3 is that creation row.
void TFrameConfigAdminWindows::RemplirListes()
{
    const int fixes = FAdministrateur ? 1 : 0;
    ListeReservations->setRowCount(int(FReservations.size()) + fixes);
    for (int i = 0; i < FReservations.size(); ++i) {
        ListeReservations->setItem(i, 0, Cellule(FReservations[i].PrefixeUrl));
        // value(i) gives an empty text when there is no entry at that position. The line ends are
        // reduced to a single line feed, so one right per line is drawn without a stray carriage
        // return.
        ListeReservations->setItem(i, 1, Cellule(QString(FDroits.value(i)).replace(QLatin1String("\r\n"), QLatin1String("\n"))));
    }
    if (fixes) {
        const int l = int(FReservations.size());
        auto* c = Cellule(SLigneCreation);
        c->setForeground(Qt::darkGray);
        ListeReservations->setItem(l, 0, c);
        ListeReservations->setItem(l, 1, Cellule(QString()));
    }
    // Needed after the texts are set, since the height follows the number of lines in the rights
    // column.
    ListeReservations->resizeRowsToContents();
    ListeLiaisons->setRowCount(int(FLiaisons.size()));
    for (int i = 0; i < FLiaisons.size(); ++i) {
        ListeLiaisons->setItem(i, 0, Cellule(FLiaisons[i].MasqueReseau));
        ListeLiaisons->setItem(i, 1, Cellule(FLiaisons[i].NomCertificat));
    }
}

// Gives -1 when no row is current or when the current one is the creation row, whose number equals
// the size of the list. SupprimerReservation ignores -1.
int TFrameConfigAdminWindows::ReservationCourante() const
{
    const int l = ListeReservations->currentRow();
    return l >= 0 && l < FReservations.size() ? l : -1;
}

void TFrameConfigAdminWindows::SelectionnerPrefixe(const QString& APrefixe)
{
    for (int i = 0; i < FReservations.size(); ++i)
        if (FReservations[i].PrefixeUrl == APrefixe) {
            ListeReservations->setCurrentCell(i, 0);
            if (FReservations[i].PrefixeUrlDecompose.Https)
                EdPortIp->setText(QString::number(FReservations[i].PrefixeUrlDecompose.PortIp));
            return;
        }
}

// Sends a double click to its action. In the reservations, the creation row asks for a prefix
// whatever the column, and the rights column of another row opens the rights editor; both need
// administrator rights. In the bindings, the certificate column shows the certificate, for other
// users too. Exceptions from these actions become messages here.
void TFrameConfigAdminWindows::CelluleActivee(QTableWidget* AListe, int ALigne, int AColonne)
{
    try {
        if (AListe == ListeReservations) {
            if (ALigne == FReservations.size() && FAdministrateur) {
                // Proposed as a starting text that the user can change.
                QString prefixe = QStringLiteral("http://+:80/");
                if (SaisirPrefixe && SaisirPrefixe(prefixe))
                    ReserverPrefixe(prefixe);
            } else if (AColonne == 1 && FAdministrateur) {
                EditerDroits(ALigne);
            }
        } else if (AColonne == 1) {
            VoirCertificat(ALigne);
        }
    } catch (const Exception& e) {
        Message(e.Message(), GenreErreur);
    }
}

// Handles its own errors because it is called from the start-up work as well as from a double
// click. The new reservation gets the rights text SSddlEcouteUtilisateurs, which can be changed
// afterwards through the rights column.
void TFrameConfigAdminWindows::ReserverPrefixe(const QString& APrefixe)
{
    TypeReservationUrl r;
    r.PrefixeUrl = APrefixe;
    r.Sddl = SSddlEcouteUtilisateurs;
    try {
        FAdmin->CreerReservation(r);
    } catch (const Exception& e) {
        Rafraichir();
        Message(e.Message(), GenreErreur);
        return;
    }
    // The reading comes first: the selection looks for the new prefix in the refreshed list, and
    // the list behind the message is already current.
    Rafraichir();
    SelectionnerPrefixe(APrefixe);
    Message(Format(SPrefixeReserve, {APrefixe}), GenreSucces);
}

// Shows the rights of one reservation and writes them back by deleting the reservation and
// creating it again with the new text. Errors are passed on to CelluleActivee, which reports them.
void TFrameConfigAdminWindows::EditerDroits(int AReservation)
{
    if (AReservation < 0 || AReservation >= FReservations.size() || !EditerSddl)
        return;
    // The rights offered as check boxes; other rights of an account are not shown but are kept by
    // the editor.
    const TypeDroitsEditablesSddl droits{{GENERIC_EXECUTE_SDDL, QStringLiteral("Écouter")},
                                         {GENERIC_WRITE_SDDL, QStringLiteral("Déléguer")}};
    TypeReservationUrl ancienne = FReservations[AReservation];
    // The text is converted for the editor here and converted back after it, so the two calls go
    // together.
    QString sddl = SddlVersEditeur(ancienne.Sddl);
    // Also false when nothing was changed, so closing the editor without a change does not touch
    // the reservation.
    if (!EditerSddl(ancienne.PrefixeUrl, sddl, droits))
        return;
    TypeReservationUrl nouvelle = ancienne;
    nouvelle.Sddl = SddlDepuisEditeur(sddl);
    try {
        FAdmin->SupprimerReservation(ancienne);
        FAdmin->CreerReservation(nouvelle);
    } catch (...) {
        // Either step may have failed, the second after the first took effect, so the list is read
        // again to show what the store now holds before the error goes on.
        Rafraichir();
        throw;
    }
    Rafraichir();
}

void TFrameConfigAdminWindows::SupprimerReservation(int AReservation)
{
    if (AReservation < 0 || AReservation >= FReservations.size())
        return;
    // A copy, not a reference: Rafraichir replaces the list while the prefix is still needed for
    // the last message.
    const TypeReservationUrl r = FReservations[AReservation];
    // Another answer than Yes, such as closing the question, leaves the reservation in place.
    if (Message(Format(SConfirmerSuppressionReservation, {r.PrefixeUrl}), GenreQuestion, BoutonsOuiNon) != mrYes)
        return;
    try {
        FAdmin->SupprimerReservation(r);
    } catch (const Exception& e) {
        Rafraichir();
        Message(e.Message(), GenreErreur);
        return;
    }
    Rafraichir();
    Message(Format(SReservationSupprimee, {r.PrefixeUrl}), GenreSucces);
}

// Looks the certificate up in the store named by the binding. A binding holds just the hash, so it
// can outlive its certificate; the message then gives the hash in capitals and the store's name.
void TFrameConfigAdminWindows::VoirCertificat(int ALiaison)
{
    if (ALiaison < 0 || ALiaison >= FLiaisons.size())
        return;
    const TypeLiaisonCertificat& l = FLiaisons[ALiaison];
    QByteArray der;
    if (l.TrouverCertificat(der))
        Message(DescriptionCertificat(der), GenreSucces);
    else
        Message(Format(SCertificatIntrouvableMagasin, {QString::fromLatin1(l.HashCertificat.toHex()).toUpper(), l.NomMagasin}),
                GenreErreur);
}

void TFrameConfigAdminWindows::SupprimerLiaison(int ALiaison)
{
    if (ALiaison < 0 || ALiaison >= FLiaisons.size())
        return;
    // Copied because the list is replaced by Rafraichir before the certificate's name is used in
    // the last message.
    TypeLiaisonCertificat l = FLiaisons[ALiaison];
    if (Message(Format(SConfirmerSuppressionLiaison, {l.NomCertificat}), GenreQuestion, BoutonsOuiNon) != mrYes)
        return;
    try {
        FAdmin->SupprimerLiaisonCertificat(l);
    } catch (const Exception& e) {
        Rafraichir();
        Message(e.Message(), GenreErreur);
        return;
    }
    Rafraichir();
    Message(Format(SLiaisonSupprimee, {l.NomCertificat}), GenreSucces);
}

// A cancelled choice gives an empty name and leaves the field as it was.
void TFrameConfigAdminWindows::BtnParcourirClick()
{
    const QString f = SelecPfx ? SelecPfx() : QString();
    if (!f.isEmpty())
        EdNomFichier->setText(f);
}

void TFrameConfigAdminWindows::BtnImporterCertificatsClick()
{
    QFile f(EdNomFichier->text());
    // Thrown to the button's handler, which shows it. Whatever made the opening fail, the text
    // given is that of the file not found code.
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(Format(SEchecImportation, {ERROR_FILE_NOT_FOUND_CONFIG, TexteErreurSysteme(ERROR_FILE_NOT_FOUND_CONFIG)}));
    // Reads at most 2 * 1024 * 1024 = 2,097,152 bytes, so choosing a huge file by mistake does not
    // load it whole into memory.
    const QByteArray contenu = f.read(2 * 1024 * 1024);
    sorv::ImporterCertificats(contenu, EdMotDePasse->text());
    Message(SCertificatsImportes, GenreSucces);
}

// Creates one binding per available protocol for the chosen certificate and the port typed. The
// certificate is checked before anything is written: it must allow server authentication and have
// its private key, without which HTTPS could not work on the port. A missing store, a cancelled
// choice or a certificate no longer found ends the method without a message.
void TFrameConfigAdminWindows::BtnCreerLiaisonsClick()
{
    TMagasinCertificats magasin(SMagasinParDefaut);
    if (!magasin.Existe() || !ChoisirCertificat)
        return;
    const QByteArray hash = ChoisirCertificat();
    if (hash.isEmpty())
        return;
    TypeCertificatMagasin c;
    // The dialog gives back a hash alone, so the certificate itself is fetched again for the
    // checks below.
    if (!magasin.Trouver(hash, c))
        return;
    if (!UsageAuthentificationServeur(c.Der)) {
        Message(SPasAuthentificationServeur, GenreErreur);
        return;
    }
    if (!c.AvecCle) {
        Message(SPasDeClePrivee, GenreErreur);
        return;
    }
    TypeLiaisonCertificat l;
    // At most 100 bytes are kept; a SHA-1 hash has 20 and passes unchanged. The application
    // identifier is stored as the 16 bytes of the UUID in network order.
    l.HashCertificat = c.Hash.left(100);
    l.AppId = QUuid(SAppIdLiaisons).toRfc4122();
    try {
        if (FIpV4) {
            l.MasqueReseau = QStringLiteral("0.0.0.0:") + EdPortIp->text();
            l.TypeAdresse = AF_INET_CONFIG;
            FAdmin->CreerLiaisonCertificat(l);
        }
        if (FIpV6) {
            l.MasqueReseau = QStringLiteral("[::]:") + EdPortIp->text();
            l.TypeAdresse = AF_INET6_CONFIG;
            FAdmin->CreerLiaisonCertificat(l);
        }
    } catch (const Exception& e) {
        // The IP V4 binding may already exist when the IP V6 one fails. It is not taken back, and
        // the refreshed list shows it.
        Rafraichir();
        Message(e.Message(), GenreErreur);
        return;
    }
    Rafraichir();
    Message(FIpV4 && FIpV6 ? SLiaisonsCreees : SLiaisonCreee, GenreSucces);
}

void TFrameConfigAdminWindows::AccesDirectClique()
{
    PanelWinHttpConfig->setEnabled(!cbWinHttpAccesDirect->Checked());
}

// Stores access type 1 for direct access, or 3 with the two texts of the panel. For direct access
// the texts are not copied, so what is left in the disabled fields is not saved.
void TFrameConfigAdminWindows::EnregistrerProxy()
{
    TypeConfigProxy p;
    if (cbWinHttpAccesDirect->Checked()) {
        p.TypeAcces = 1;
    } else {
        p.TypeAcces = 3;
        p.Proxy = edWinHttpProxy->text();
        p.Contournement = edWinHttpProxyBypass->text();
    }
    TMagasinConfigHttp magasin;
    const uint32_t code = magasin.DefinirProxy(p);
    // A code other than 0 is a failure. Success has no message of its own.
    if (code)
        Message(Format(SEchecEnregistrementProxy, {code, TexteErreurSysteme(code)}), GenreErreur);
    // Done after a failure too: the fields go back to the values really stored, and a rejected
    // entry does not stay on screen as if it had been saved.
    Rafraichir();
}

// Public to the host forms, which pass on the keys they receive themselves; F5 thus works when the
// focus is outside the page.
void TFrameConfigAdminWindows::TraiterTouche(int AToucheQt)
{
    if (AToucheQt == Qt::Key_F5)
        Rafraichir();
}

void TFrameConfigAdminWindows::keyPressEvent(QKeyEvent* AEvent)
{
    TraiterTouche(AEvent->key());
    TKorSkinFrame::keyPressEvent(AEvent);
}

// The modifiers are compared for equality, so Ctrl+Alt+Shift does not match. The click is not
// consumed and goes on to the base class. Making the button visible does not enable it: for a user
// without administrator rights it stays disabled by AppliquerDroits.
bool TFrameConfigAdminWindows::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    // Ctrl+Alt and a click on the import box show the generation button.
    if (AObjet == GroupBoxImport && AEvent->type() == QEvent::MouseButtonPress &&
        static_cast<QMouseEvent*>(AEvent)->modifiers() == (Qt::ControlModifier | Qt::AltModifier))
        BtnGenererCertificat->setVisible(true);
    return TKorSkinFrame::eventFilter(AObjet, AEvent);
}

} // namespace sorv
