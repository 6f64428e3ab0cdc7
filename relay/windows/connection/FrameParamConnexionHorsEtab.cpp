#include "relay/windows/connection/FrameParamConnexionHorsEtab.h"

#include "relay/settings/StockageParametresConnexionClient.h"
#include "relay/windows/connection/LienEcranClient.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace sorv {

TFrameParamConnexionHorsEtab::TFrameParamConnexionHorsEtab(TLienEcranClient* ALien,
                                                           IStockageParametresConnexionClient* AStockage,
                                                           QWidget* AParent)
    : QWidget(AParent), FLien(ALien), FStockage(AStockage)
{
    auto* couche = new QVBoxLayout(this);
    FCommentaire = new QLabel(this);
    couche->addWidget(FCommentaire);
    const QString titres[2] = {QStringLiteral("Premier établissement"), QStringLiteral("Deuxième établissement")};
    for (int i = 0; i < 2; ++i) {
        auto* boite = new QGroupBox(titres[i], this);
        auto* grille = new QGridLayout(boite);
        grille->addWidget(new QLabel(QStringLiteral("Adresse IP ou nom de domaine"), boite), 0, 0);
        grille->addWidget(new QLabel(QStringLiteral("Port TCP"), boite), 0, 1);
        grille->addWidget(new QLabel(QStringLiteral("Description"), boite), 0, 2);
        FAdresse[i] = new QLineEdit(boite);
        FAdresse[i]->setMaxLength(122);
        FPort[i] = new QLineEdit(boite);
        FPort[i]->setMaxLength(5);
        FDescription[i] = new QLineEdit(boite);
        FDescription[i]->setMaxLength(50);
        FConnecter[i] = new QPushButton(QStringLiteral("Se connecter"), boite);
        grille->addWidget(FAdresse[i], 1, 0);
        grille->addWidget(FPort[i], 1, 1);
        grille->addWidget(FDescription[i], 1, 2);
        grille->addWidget(FConnecter[i], 1, 3);
        for (QLineEdit* e : {FAdresse[i], FPort[i], FDescription[i]}) {
            e->installEventFilter(this);
            connect(e, &QLineEdit::editingFinished, this, [this] { Enregistrer(); });
        }
        connect(FAdresse[i], &QLineEdit::textChanged, this, [this] { AppliquerBoutons(); });
        connect(FConnecter[i], &QPushButton::clicked, this, [this, i] { Connecter(i + 1); });
        couche->addWidget(boite);
    }
    couche->addStretch();
    Actualiser();
}

void TFrameParamConnexionHorsEtab::Actualiser()
{
    const bool modifiable = FStockage && FStockage->EstModifiable();
    FCommentaire->setText(modifiable
                              ? QStringLiteral("Coordonnées des serveurs auxquels vous souhaitez vous connecter")
                              : QStringLiteral("Serveurs de l'établissement auxquels vous pouvez vous connecter."));
    for (int i = 0; i < 2; ++i) {
        TypeCoordonneesServeur s;
        if (FStockage)
            FStockage->GetServeurs()->TrouverHorsEtablissement(i + 1, s);
        const QSignalBlocker b0(FAdresse[i]), b1(FPort[i]), b2(FDescription[i]);
        FAdresse[i]->setText(s.NomMachine);
        FPort[i]->setText(s.NomPort);
        FDescription[i]->setText(s.Designation);
        for (QLineEdit* e : {FAdresse[i], FPort[i], FDescription[i]})
            e->setEnabled(modifiable);
    }
    AppliquerBoutons();
}

void TFrameParamConnexionHorsEtab::AppliquerBoutons()
{
    for (int i = 0; i < 2; ++i)
        FConnecter[i]->setEnabled(!FAdresse[i]->text().trimmed().isEmpty());
}

void TFrameParamConnexionHorsEtab::Enregistrer()
{
    if (!FStockage || !FStockage->EstModifiable())
        return;
    for (int i = 0; i < 2; ++i)
        FStockage->GetServeurs()->DefinirHorsEtablissement(i + 1, FAdresse[i]->text().trimmed(),
                                                           FPort[i]->text().trimmed(),
                                                           FDescription[i]->text().trimmed());
    if (FLien)
        FLien->EcrireParametres();
    AppliquerBoutons();
}

bool TFrameParamConnexionHorsEtab::eventFilter(QObject* AObjet, QEvent* AEvenement)
{
    if (AEvenement->type() == QEvent::FocusIn && FLien)
        for (QLineEdit* port : FPort)
            if (AObjet == port && port->text().isEmpty())
                port->setText(FLien->PortTcp());
    return QWidget::eventFilter(AObjet, AEvenement);
}

void TFrameParamConnexionHorsEtab::Connecter(int ANumero)
{
    if (!FLien || ANumero < 1 || ANumero > 2)
        return;
    FLien->Connecter(FAdresse[ANumero - 1]->text().trimmed(), FPort[ANumero - 1]->text().trimmed(), -1);
}

} // namespace sorv
