#include "relay/windows/connection/FrameParamConnexionDansEtab.h"

#include "core/services/MessageSimple.h"
#include "relay/settings/Raccourci.h"
#include "relay/settings/StockageParametresConnexionClient.h"
#include "relay/windows/connection/LienEcranClient.h"
#include "relay/windows/pages/VclSaisiePort.h"
#include "ui/buttons/SkinButton.h"
#include "ui/inputs/ChampsSkin.h"
#include "ui/inputs/Saisies.h"

#include <QCoreApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QTableWidget>
#include <QVBoxLayout>

namespace sorv {

namespace {

constexpr uint8_t GenreErreur = 3;
constexpr uint8_t BoutonOk = 8;
constexpr int LongueurAdresseMax = 122;
constexpr int LongueurDesignationMax = 50;

const QString SAucunServeur = QStringLiteral("Aucun serveur sélectionné!");
const QString SAucunServeurRaccourci = QStringLiteral("Aucun serveur sélectionné !");
const QString SModificationRefusee =
    QStringLiteral("L'adresse IP saisie est soit invalide, soit déjà dans la liste pour un même port TCP !");
const QString SDoublon = QStringLiteral("Cette adresse IP et ce port TCP sont déjà présents dans la liste ! ");
const QString STitreSuspendu = QStringLiteral("Accès à la base suspendu !");
const QString STexteSuspendu =
    QStringLiteral("Vous avez dépassé le nombre de mauvaises identifications autorisées. Votre accès à la base "
                   "est momentanément suspendu.") +
    QStringLiteral("\r\n") + QStringLiteral("Veuillez patienter avant de vous reconnecter.");

void Message(const QString& ATexte)
{
    AfficherMessageSimple(true, ATexte, QString(), GenreErreur, BoutonOk);
}

// A port the port entry accepts (number in range or service name).
bool PortCorrect(const QString& APort)
{
    int64_t port = 0;
    return !APort.isEmpty() && ClasseAcceptee(ClasserPort(APort, 1, port));
}

TKorbsSkinButton* Bouton(const QString& ACaption, QWidget* AParent)
{
    auto* b = new TKorbsSkinButton(AParent);
    b->SetCaption(ACaption);
    b->setFixedSize(b->fontMetrics().horizontalAdvance(ACaption) + 24, 25);
    return b;
}

QTableWidgetItem* Cellule(const QString& ATexte, bool AModifiable)
{
    auto* item = new QTableWidgetItem(ATexte);
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (AModifiable)
        f |= Qt::ItemIsEditable;
    item->setFlags(f);
    return item;
}

QTableWidget* NouvelleListe(QWidget* AParent, const QStringList& ATitres, const QList<int>& ALargeurs)
{
    auto* l = new QTableWidget(0, int(ATitres.size()), AParent);
    l->setHorizontalHeaderLabels(ATitres);
    for (int i = 0; i < ALargeurs.size(); ++i)
        l->setColumnWidth(i, ALargeurs[i]);
    l->horizontalHeader()->setStretchLastSection(true);
    l->verticalHeader()->hide();
    l->setSelectionBehavior(QAbstractItemView::SelectRows);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    l->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    return l;
}

} // namespace

TFrameParamConnexionDansEtab::TFrameParamConnexionDansEtab(TLienEcranClient* ALien,
                                                           IStockageParametresConnexionClient* AStockage,
                                                           QWidget* AParent)
    : QWidget(AParent), FLien(ALien), FStockage(AStockage)
{
    auto* couche = new QVBoxLayout(this);
    couche->setContentsMargins(0, 5, 0, 0);
    FPanelPrincipal = new QWidget(this);
    couche->addWidget(FPanelPrincipal);
    auto* principal = new QVBoxLayout(FPanelPrincipal);
    principal->setContentsMargins(0, 0, 0, 0);

    auto* ligneTitre = new QHBoxLayout;
    FTitreDecouverte = new QLabel(QStringLiteral("Serveurs du réseau accessibles au n° de port"), FPanelPrincipal);
    QFont gras = FTitreDecouverte->font();
    gras.setBold(true);
    FTitreDecouverte->setFont(gras);
    FPanelSaisiePortDEnvoiUDP = new TKorbsSkinPanelEdit(FPanelPrincipal);
    FPanelSaisiePortDEnvoiUDP->setFixedSize(63, 21);
    FTextePortUdp = new QLabel(FPanelSaisiePortDEnvoiUDP);
    FTextePortUdp->setTextFormat(Qt::PlainText);
    FTextePortUdp->setFont(gras);
    FTextePortUdp->setGeometry(4, 2, 55, 17);
    FTextePortUdp->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette pal = FTextePortUdp->palette();
    pal.setColor(QPalette::Disabled, QPalette::WindowText, QColor(150, 150, 150));
    FTextePortUdp->setPalette(pal);
    FPanelSaisiePortDEnvoiUDP->setFrameShape(QFrame::Box);
    FPanelSaisiePortDEnvoiUDP->installEventFilter(this);
    FBtnDefaut = Bouton(QStringLiteral("Réinitialiser le port UDP"), FPanelPrincipal);
    FBtnDefaut->OnClick = [this](QObject*) { BtnDefautClick(); };
    ligneTitre->addWidget(FTitreDecouverte);
    ligneTitre->addWidget(FPanelSaisiePortDEnvoiUDP);
    ligneTitre->addStretch();
    ligneTitre->addWidget(FBtnDefaut);
    ligneTitre->addSpacing(20);
    principal->addLayout(ligneTitre);
    FListeConnexions = NouvelleListe(FPanelPrincipal,
                                     {QStringLiteral("Poste"), QStringLiteral("Nom de la base"),
                                      QStringLiteral("Version")},
                                     {162, 425, 150});
    FListeConnexions->setEditTriggers(QAbstractItemView::NoEditTriggers);
    principal->addWidget(FListeConnexions);

    FTitreDirecte =
        new QLabel(QStringLiteral("Serveurs accessibles par adresse IP ou nom de domaine"), FPanelPrincipal);
    FTitreDirecte->setFont(gras);
    principal->addWidget(FTitreDirecte);
    FListeConnexionsDirectes = NouvelleListe(FPanelPrincipal,
                                             {QStringLiteral("Adresse IP ou domaine"), QStringLiteral("Port TCP"),
                                              QStringLiteral("Désignation du serveur")},
                                             {140, 97, 297});
    FListeConnexionsDirectes->installEventFilter(this);
    // A hand over the data cells, as over every list here.
    FListeConnexions->viewport()->setCursor(Qt::PointingHandCursor);
    FListeConnexionsDirectes->viewport()->setCursor(Qt::PointingHandCursor);
    principal->addWidget(FListeConnexionsDirectes);

    auto* boutons = new QHBoxLayout;
    boutons->addStretch();
    FBtnCreerRaccourci = Bouton(QStringLiteral("Créer un raccourci"), FPanelPrincipal);
    FBtnConnexion = Bouton(QStringLiteral("Se connecter"), FPanelPrincipal);
    boutons->addWidget(FBtnCreerRaccourci);
    boutons->addWidget(FBtnConnexion);
    principal->addLayout(boutons);

    connect(FListeConnexions, &QTableWidget::itemSelectionChanged, this,
            [this] { SurSelection(FListeConnexions); });
    connect(FListeConnexionsDirectes, &QTableWidget::itemSelectionChanged, this,
            [this] { SurSelection(FListeConnexionsDirectes); });
    connect(FListeConnexionsDirectes, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem* i) { SurCelluleModifiee(i); });
    connect(FListeConnexions, &QTableWidget::cellDoubleClicked, this, [this](int, int) { Connecter(); });
    connect(FListeConnexionsDirectes, &QTableWidget::cellDoubleClicked, this, [this](int ALigne, int AColonne) {
        if (AColonne == 1)
            SaisirPortServeurDirect(ALigne);
    });
    FBtnConnexion->OnClick = [this](QObject*) { Connecter(); };
    FBtnCreerRaccourci->OnClick = [this](QObject*) { BtnCreerRaccourciClick(); };

    if (FLien)
        FLien->SurChangementServeurs = [this] { ConstruireListeDecouverte(); AppliquerEtats(); };
    ActualiserSurChangementActivation();
    Actualiser();
}

TFrameParamConnexionDansEtab::~TFrameParamConnexionDansEtab()
{
    if (FLien)
        FLien->SurChangementServeurs = nullptr;
    if (SurConnexionPossible)
        SurConnexionPossible(false);
}

void TFrameParamConnexionDansEtab::ActualiserSurActivation()
{
    ConstruireListeDecouverte();
    ConstruireListeDirecte();
    AppliquerEtats();
}

void TFrameParamConnexionDansEtab::ActualiserSurChangementActivation()
{
    const bool modifiable = FStockage && FStockage->EstModifiable();
    FBtnDefaut->setVisible(modifiable);
    FPanelSaisiePortDEnvoiUDP->setEnabled(modifiable);
    // In callback mode nothing here applies.
    FPanelPrincipal->setEnabled(!FLien || FLien->ModeDecouverte());
}

void TFrameParamConnexionDansEtab::Actualiser()
{
    // The creation row comes and goes with the right to change settings.
    ActualiserSurChangementActivation();
    ActualiserSurActivation();
}

void TFrameParamConnexionDansEtab::ConstruireListeDecouverte()
{
    FTextePortUdp->setText(FLien ? FLien->PortUdp() : QString());
    FListeConnexions->clearContents();
    FListeConnexions->setRowCount(0);
    if (!FLien)
        return;
    const std::vector<TServeurPresent> serveurs = FLien->ServeursPresents();
    for (size_t i = 0; i < serveurs.size(); ++i) {
        const TServeurPresent& s = serveurs[i];
        if (!s.Visible)
            continue;
        const int ligne = FListeConnexions->rowCount();
        FListeConnexions->insertRow(ligne);
        if (s.Fichier.isEmpty()) {
            // Answered discovery, base name not received yet.
            auto* poste = Cellule(s.Adresse, false);
            auto* reste = Cellule(QStringLiteral("Serveur indéterminé ..."), false);
            QFont f = FListeConnexions->font();
            f.setItalic(true);
            poste->setFont(f);
            reste->setFont(f);
            FListeConnexions->setItem(ligne, 0, poste);
            FListeConnexions->setItem(ligne, 1, reste);
            FListeConnexions->setSpan(ligne, 1, 1, 2);
        } else {
            FListeConnexions->setItem(ligne, 0,
                                      Cellule(QStringLiteral("%1 : %2").arg(s.NomHote).arg(s.PortTcp), false));
            FListeConnexions->setItem(ligne, 1, Cellule(s.Fichier, false));
            auto* version = Cellule(s.TitreVersion, false);
            if (s.ComparaisonVersion > 0)
                version->setForeground(QColor(255, 128, 0));
            else if (s.ComparaisonVersion < 0)
                version->setForeground(QColor(255, 0, 0));
            FListeConnexions->setItem(ligne, 2, version);
        }
        FListeConnexions->item(ligne, 0)->setData(Qt::UserRole, int(i));
    }
}

int TFrameParamConnexionDansEtab::PremiereLigneDirecte() const
{
    return FStockage && FStockage->EstModifiable() ? 1 : 0;
}

uint32_t TFrameParamConnexionDansEtab::NumeroDirect(int ALigne) const
{
    const int i = ALigne - PremiereLigneDirecte();
    return i >= 0 && i < int(FNumerosDirects.size()) ? FNumerosDirects[size_t(i)] : 0;
}

void TFrameParamConnexionDansEtab::ConstruireListeDirecte()
{
    FConstruction = true;
    FListeConnexionsDirectes->clearContents();
    FListeConnexionsDirectes->setRowCount(0);
    FNumerosDirects.clear();
    FAdresseEnAttente.clear();
    FPortEnAttente.clear();
    const bool modifiable = FStockage && FStockage->EstModifiable();
    if (modifiable) {
        FListeConnexionsDirectes->insertRow(0);
        auto* nouveau = Cellule(QString(), true);
        nouveau->setData(Qt::DisplayRole, QString());
        nouveau->setToolTip(QStringLiteral("Saisie d'un nouveau serveur Sorv"));
        FListeConnexionsDirectes->setItem(0, 0, nouveau);
        FListeConnexionsDirectes->setItem(0, 1, Cellule(QString(), false));
        FListeConnexionsDirectes->setItem(0, 2, Cellule(QString(), true));
        FListeConnexionsDirectes->setVerticalHeaderItem(0, new QTableWidgetItem(QStringLiteral("Nouveau")));
        FListeConnexionsDirectes->item(0, 0)->setData(Qt::UserRole + 1, QStringLiteral("Nouveau"));
        FListeConnexionsDirectes->item(0, 0)->setText(QStringLiteral("Nouveau"));
        FListeConnexionsDirectes->item(0, 0)->setForeground(QColor(128, 128, 128));
    }
    if (FStockage) {
        TXiCoordonneesServeurs* table = FStockage->GetServeurs();
        for (uint32_t n : table->Numeros(false)) {
            TypeCoordonneesServeur s;
            if (!table->Lire(n, s))
                continue;
            const int ligne = FListeConnexionsDirectes->rowCount();
            FListeConnexionsDirectes->insertRow(ligne);
            FListeConnexionsDirectes->setItem(ligne, 0, Cellule(s.NomMachine, modifiable));
            // The port goes through the port entry (double click).
            FListeConnexionsDirectes->setItem(ligne, 1, Cellule(s.NomPort, false));
            FListeConnexionsDirectes->setItem(ligne, 2, Cellule(s.Designation, modifiable));
            for (int c = 0; c < 3; ++c)
                FListeConnexionsDirectes->item(ligne, c)->setToolTip(s.Designation);
            FNumerosDirects.push_back(n);
        }
    }
    FConstruction = false;
}

bool TFrameParamConnexionDansEtab::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
    if (AObjet == FPanelSaisiePortDEnvoiUDP) {
        // A press while an in-place edit runs ends that edit, cancelled.
        if (AEvenement->type() == QEvent::MouseButtonPress && RequeteSaisieEnCours()())
            EtatSaisie() |= ES_Annuler;
        else if (AEvenement->type() == QEvent::MouseButtonRelease &&
                 static_cast<QMouseEvent*>(AEvenement)->button() == Qt::LeftButton &&
                 FPanelSaisiePortDEnvoiUDP->isEnabled()) {
            PanelSaisiePortDEnvoiUDPClick();
            return true;
        }
    }
    if (AObjet == FListeConnexionsDirectes && AEvenement->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(AEvenement)->key() == Qt::Key_Delete && FStockage && FStockage->EstModifiable()) {
        const int ligne = FListeConnexionsDirectes->currentRow();
        if (NumeroDirect(ligne) != 0) {
            SupprimerServeurDirect(ligne);
            return true;
        }
    }
    return QWidget::eventFilter(AObjet, AEvenement);
}

void TFrameParamConnexionDansEtab::SurCelluleModifiee(QTableWidgetItem* AItem)
{
    if (FConstruction)
        return;
    const int ligne = AItem->row();
    const int colonne = AItem->column();
    const QString texte = AItem->text();
    if (ligne == 0 && PremiereLigneDirecte() == 1) {
        // The creation row: address, then port, then designation.
        if (colonne == 0) {
            if (texte == QStringLiteral("Nouveau"))
                return;
            FAdresseEnAttente = texte.trimmed().left(LongueurAdresseMax);
            FPortEnAttente = FLien ? FLien->PortTcp() : QString();
            FConstruction = true;
            FListeConnexionsDirectes->item(0, 1)->setText(FPortEnAttente);
            FConstruction = false;
        } else if (colonne == 1) {
            FPortEnAttente = texte.trimmed();
        } else if (!FAdresseEnAttente.isEmpty()) {
            const QString adresse = FAdresseEnAttente;
            const QString port = FPortEnAttente;
            // The list is rebuilt on success: leave this handler first.
            QMetaObject::invokeMethod(
                this, [this, adresse, port, texte] { CreerServeurDirect(adresse, port, texte); },
                Qt::QueuedConnection);
        }
        return;
    }
    QMetaObject::invokeMethod(
        this, [this, ligne, colonne, texte] { ModifierServeurDirect(ligne, colonne, texte); },
        Qt::QueuedConnection);
}

bool TFrameParamConnexionDansEtab::CreerServeurDirect(const QString& AAdresse, const QString& APort,
                                                      const QString& ADesignation)
{
    if (!FStockage)
        return false;
    TypeCoordonneesServeur s;
    s.HorsEtablissement = false;
    s.NomMachine = AAdresse.trimmed().left(LongueurAdresseMax);
    s.NomPort = APort.trimmed().isEmpty() && FLien ? FLien->PortTcp() : APort.trimmed();
    s.Designation = ADesignation.trimmed().left(LongueurDesignationMax);
    if (s.NomMachine.isEmpty() || !PortCorrect(s.NomPort)) {
        Message(SModificationRefusee);
        return false;
    }
    TXiCoordonneesServeurs* table = FStockage->GetServeurs();
    TypeCoordonneesServeur cle = s;
    if (table->IndexCle()->NumeroPourCle(cle) != 0) {
        Message(SDoublon);
        return false;
    }
    const uint32_t n = table->Creer(s);
    if (n == 0) {
        Message(SDoublon);
        return false;
    }
    if (FLien)
        FLien->EcrireParametres();
    ConstruireListeDirecte();
    for (size_t i = 0; i < FNumerosDirects.size(); ++i)
        if (FNumerosDirects[i] == n)
            FListeConnexionsDirectes->selectRow(int(i) + PremiereLigneDirecte());
    AppliquerEtats();
    return true;
}

bool TFrameParamConnexionDansEtab::ModifierServeurDirect(int ALigne, int AColonne, const QString& ATexte)
{
    const uint32_t n = NumeroDirect(ALigne);
    if (!FStockage || n == 0)
        return false;
    TXiCoordonneesServeurs* table = FStockage->GetServeurs();
    TypeCoordonneesServeur s;
    if (!table->Lire(n, s))
        return false;
    bool correct = true;
    switch (AColonne) {
    case 0:
        s.NomMachine = ATexte.trimmed().left(LongueurAdresseMax);
        correct = !s.NomMachine.isEmpty();
        break;
    case 1:
        s.NomPort = ATexte.trimmed();
        correct = PortCorrect(s.NomPort);
        break;
    default:
        s.Designation = ATexte.trimmed().left(LongueurDesignationMax);
        break;
    }
    if (!correct || !table->Modifier(n, s)) {
        Message(SModificationRefusee);
        ConstruireListeDirecte();
        return false;
    }
    if (FLien)
        FLien->EcrireParametres();
    ConstruireListeDirecte();
    FListeConnexionsDirectes->selectRow(ALigne);
    return true;
}

void TFrameParamConnexionDansEtab::SupprimerServeurDirect(int ALigne)
{
    const uint32_t n = NumeroDirect(ALigne);
    if (!FStockage || n == 0)
        return;
    if (FStockage->GetServeurs()->Supprimer(n) && FLien)
        FLien->EcrireParametres();
    ConstruireListeDirecte();
    AppliquerEtats();
}

void TFrameParamConnexionDansEtab::SaisirPortServeurDirect(int ALigne)
{
    if (!FStockage || !FStockage->EstModifiable())
        return;
    const bool creation = ALigne == 0 && PremiereLigneDirecte() == 1;
    if (creation && FAdresseEnAttente.isEmpty())
        return;
    if (!creation && NumeroDirect(ALigne) == 0)
        return;
    QTableWidgetItem* item = FListeConnexionsDirectes->item(ALigne, 1);
    QString texte = item ? item->text() : QString();
    bool annule = false;
    if (!SaisirPortDansCellule(texte, 1, FListeConnexionsDirectes, ALigne, 1, annule))
        return;
    if (creation) {
        FPortEnAttente = texte;
        FConstruction = true;
        item->setText(texte);
        FConstruction = false;
    } else {
        ModifierServeurDirect(ALigne, 1, texte);
    }
}

void TFrameParamConnexionDansEtab::PanelSaisiePortDEnvoiUDPClick()
{
    if (!FLien)
        return;
    QString texte = FLien->PortUdp();
    bool annule = false;
    if (!SaisirPortSurRect(texte, 0, FPanelSaisiePortDEnvoiUDP, FPanelSaisiePortDEnvoiUDP->contentsRect(), annule))
        return;
    FTextePortUdp->setText(texte);
    // Discovery starts again on the new port: the list is rebuilt from the
    // servers that answer there.
    FLien->DesactiverTransport(TransportLienUdp);
    FLien->SetPortUdp(texte);
    FLien->ActiverTransport(TransportLienUdp);
    ConstruireListeDecouverte();
    if (SurChangementClient)
        SurChangementClient();
    FLien->EcrireParametres();
    AppliquerEtats();
}

void TFrameParamConnexionDansEtab::BtnDefautClick()
{
    if (!FLien)
        return;
    FLien->ReprendrePortsParDefaut();
    FLien->DesactiverTransport(TransportLienUdp);
    FLien->ActiverTransport(TransportLienUdp);
    FLien->EcrireParametres();
    if (SurChangementClient)
        SurChangementClient();
    Actualiser();
}

void TFrameParamConnexionDansEtab::SurSelection(QTableWidget* AListe)
{
    QTableWidget* autre = AListe == FListeConnexions ? FListeConnexionsDirectes : FListeConnexions;
    if (!AListe->selectedItems().isEmpty() && !autre->selectedItems().isEmpty()) {
        const QSignalBlocker b(autre);
        autre->clearSelection();
    }
    AppliquerEtats();
}

namespace {

int LigneChoisie(QTableWidget* AListe)
{
    const QList<QTableWidgetSelectionRange> s = AListe->selectedRanges();
    if (s.size() != 1 || s.front().rowCount() != 1)
        return -1;
    return s.front().topRow();
}

} // namespace

bool TFrameParamConnexionDansEtab::ConnexionPossible() const
{
    if (!FLien || !FLien->UdpActif())
        return false;
    const int decouverte = LigneChoisie(FListeConnexions);
    const int directe = LigneChoisie(FListeConnexionsDirectes);
    return (decouverte >= 0) != (directe >= 0 && NumeroDirect(directe) != 0);
}

void TFrameParamConnexionDansEtab::AppliquerEtats()
{
    const bool possible = ConnexionPossible();
    FBtnConnexion->setEnabled(possible);
    FBtnCreerRaccourci->setEnabled(possible);
    if (SurConnexionPossible)
        SurConnexionPossible(possible);
}

void TFrameParamConnexionDansEtab::Connecter()
{
    if (!FLien)
        return;
    if (FLien->ModeDecouverte()) {
        const QDateTime fin = FLien->FinSuspension();
        if (fin.isValid() && fin > QDateTime::currentDateTimeUtc()) {
            AfficherMessageSimpleAvecDelai(STexteSuspendu, STitreSuspendu, 10000, GenreErreur, BoutonOk, true);
            return;
        }
        const int decouverte = LigneChoisie(FListeConnexions);
        const int directe = LigneChoisie(FListeConnexionsDirectes);
        if (decouverte >= 0) {
            const int indice = FListeConnexions->item(decouverte, 0)->data(Qt::UserRole).toInt();
            const std::vector<TServeurPresent> serveurs = FLien->ServeursPresents();
            if (indice < 0 || size_t(indice) >= serveurs.size())
                return;
            const TServeurPresent& s = serveurs[size_t(indice)];
            FLien->Connecter(s.Adresse, QString::number(s.PortTcp), indice);
        } else if (directe >= 0 && NumeroDirect(directe) != 0) {
            TypeCoordonneesServeur s;
            FStockage->GetServeurs()->Lire(NumeroDirect(directe), s);
            FLien->Connecter(s.NomMachine, s.NomPort, -1);
        } else {
            Message(SAucunServeur);
        }
        return;
    }
    // Callback mode: the main server calls in; the address stays as it is.
    FLien->Connecter(QString(), QString(), -1);
}

void TFrameParamConnexionDansEtab::BtnCreerRaccourciClick()
{
    QString titre, adresse, port;
    const int decouverte = LigneChoisie(FListeConnexions);
    const int directe = LigneChoisie(FListeConnexionsDirectes);
    if (decouverte >= 0 && FLien) {
        const int indice = FListeConnexions->item(decouverte, 0)->data(Qt::UserRole).toInt();
        const std::vector<TServeurPresent> serveurs = FLien->ServeursPresents();
        if (indice < 0 || size_t(indice) >= serveurs.size())
            return;
        const TServeurPresent& s = serveurs[size_t(indice)];
        titre = QStringLiteral("Connexion à la base %1").arg(s.Fichier);
        adresse = s.Adresse;
        port = QString::number(s.PortTcp);
    } else if (directe >= 0 && NumeroDirect(directe) != 0) {
        TypeCoordonneesServeur s;
        FStockage->GetServeurs()->Lire(NumeroDirect(directe), s);
        titre = QStringLiteral("Connexion au serveur %1").arg(s.Designation);
        adresse = s.NomMachine;
        port = s.NomPort;
    } else {
        Message(SAucunServeurRaccourci);
        return;
    }
    const QString description =
        QStringLiteral("Connexion à Sorv Serveur sur le poste") + QStringLiteral(" \"%1\"").arg(adresse);
    // The arguments are quoted by the shortcut's command line itself.
    const int32_t r = CreerRaccourci(titre, QCoreApplication::applicationFilePath(), {adresse, port}, QString(),
                                     description, QString(), 0, QString());
    switch (r) {
    case RaccourciCree:
        Message(QStringLiteral("Raccourci créé !"));
        break;
    case RaccourciExistant:
        Message(QStringLiteral("Le raccourci existe déjà !"));
        break;
    default:
        // A file that could not be written is a failure too.
        Message(QStringLiteral("Impossible de créer le raccourci!"));
        break;
    }
}

} // namespace sorv
