/*
 * Builds the about box, fills it for the distribution country and places its widgets by hand, from
 * top to bottom. The constructor creates the widgets, loads the picture, passes the country's
 * details to AfficherContacts and then calls FormShow, which showEvent calls again.
 * AfficherContacts has to run before FormShow, because the button's place and the box's height
 * depend on the height it gives PanelPropos. The e-mail and web labels are plain labels: their
 * clicks arrive through eventFilter and go out through OuvrirAdresse or, without it, the desktop.
 */
#include "relay/windows/about/AboutBox.h"

#include "app/frame/PaysDistribution.h"
#include "app/frame/ServiceNTKorvane.h"
#include "app/update/MajAuto.h"
#include "core/services/InformationApplicationIntf.h"
#include "core/types/TypeVersion.h"
#include "ui/buttons/SkinButton.h"
#include "ui/manager/ImplGestionSkin.h"
#include "ui/skin/KorbsSkinData.h"

#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QUrl>

#include <algorithm>
#include <memory>

namespace sorv {

namespace {

// The bands start at x = 10 and are 391 wide, so they end at 401; 411 leaves the same margin of 10
// on the right. FormShow aligns the button's right edge on that 401 too, so these numbers change
// together.
constexpr int LargeurClient = 411;
constexpr int LargeurBandes = 391;
constexpr int EcartValeur = 5;
constexpr int HauteurLigne = 17;

QLabel* Etiquette(QWidget* AParent, const QString& ANom, bool AGras = false)
{
    auto* l = new QLabel(AParent);
    l->setObjectName(ANom);
    // Contact values are shown as they stand, never as markup.
    l->setTextFormat(Qt::PlainText);
    // The size is in pixels, like the fixed rows of 17 in AfficherContacts, so text and rows keep
    // their proportion whatever the screen's point scaling.
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(12);
    f.setBold(AGras);
    l->setFont(f);
    return l;
}

// Gives a label the look of a link and no more. A plain-text QLabel emits no linkActivated, so a
// new link also needs an event filter and a branch in eventFilter.
QLabel* Lien(QWidget* AParent, const QString& ANom)
{
    QLabel* l = Etiquette(AParent, ANom);
    l->setCursor(Qt::PointingHandCursor);
    l->setStyleSheet(QStringLiteral("color: #0000C0"));
    return l;
}

} // namespace

TAboutBox::TAboutBox(QWidget* AOwner, TKorbsSkinData* ASkin) : TKorSkinFormArrondieModale(AOwner, ASkin)
{
    setObjectName(QStringLiteral("AboutBox"));
    QWidget* c = Client();
    Image1 = new QLabel(c);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setAlignment(Qt::AlignCenter);
    PanelNotice = new QWidget(c);
    LabelNotice = Etiquette(PanelNotice, QStringLiteral("LabelNotice"));
    LabelNotice->setWordWrap(true);
    LabelNotice->setAlignment(Qt::AlignCenter);
    PanelPropos = new QWidget(c);
    PanelInformation = new QWidget(PanelPropos);
    Commentaires = Etiquette(PanelInformation, QStringLiteral("Commentaires"));
    Societe = Etiquette(PanelInformation, QStringLiteral("Societe"), true);
    LabelAdresse1 = Etiquette(PanelInformation, QStringLiteral("LabelAdresse1"));
    LabelAdresse2 = Etiquette(PanelInformation, QStringLiteral("LabelAdresse2"));
    LabelTelephone = Etiquette(PanelInformation, QStringLiteral("LabelTelephone"));
    LabelNoTelephone = Etiquette(PanelInformation, QStringLiteral("LabelNoTelephone"));
    LabelFax = Etiquette(PanelInformation, QStringLiteral("LabelFax"));
    LabelNoFax = Etiquette(PanelInformation, QStringLiteral("LabelNoFax"));
    LabelMail = Etiquette(PanelInformation, QStringLiteral("LabelMail"));
    LabelEMail = Lien(PanelInformation, QStringLiteral("LabelEMail"));
    LabelSiteWeb = Etiquette(PanelInformation, QStringLiteral("LabelSiteWeb"));
    LabelWeb = Lien(PanelInformation, QStringLiteral("LabelWeb"));
    LabelEMail->installEventFilter(this);
    LabelWeb->installEventFilter(this);
    PanelBase = new QWidget(c);
    PanelBase->hide();
    BtnOk = new TKorbsSkinButton(c);
    BtnOk->setObjectName(QStringLiteral("BtnOk"));
    BtnOk->SetCancel(true);
    BtnOk->SetModalResult(mrCancelModal);
    BtnOk->resize(90, 25);
    // The handler closes the box with the button's own modal result, mrCancelModal, the same one
    // Escape gives.
    BtnOk->OnClick = [this](QObject*) {
        BtnOKClick();
        Fermer(BtnOk->ModalResult());
    };

    // What the form does at creation.
    SetCaption(SAPropos);
    IPtr<IInformationApplication> info;
    // The test for the service comes first, so info is not read when there is none. The
    // single-station picture needs a service that answers 0; without a service the network picture
    // is taken.
    const bool reseau = !TryGetInformationApplication(info) || info->GetGenreComposant() != 0;
    const QString image = reseau ? QStringLiteral("AProposSorvReseau") : QStringLiteral("AProposSorvMonoposte");
    // Without the resource the label keeps no pixmap, and FormShow then gives the picture no
    // height.
    if (RessourceImageExiste(image))
        // Drawn in the reference set: the picture takes the box's set.
        Image1->setPixmap(QPixmap::fromImage(ImageDansLeJeu(ChargerGraphiqueRessource(TClasseGraphique::Png, image),
                                                            ASkin ? ASkin->SkinJeuxCouleurs() : JeuCouleursOlive())));
    LabelNotice->setText(SNoticeEditeur);
    BtnOk->SetCaption(QStringLiteral("Fermer"));
    TypeInfosKorvane infos;
    InfosKorvane(infos, GetPaysDistribution());
    AfficherContacts(infos);
    // Laid out before the first show too: a size that changes while the
    // window appears can leave its shape a step behind on a real display.
    FormShow();
}

// Sets the texts, then stacks the rows and sizes the two panels to fit. With both address lines, y
// goes 17, 21, 38, 55, 72, 76 and the four contact rows bring it to 144, so PanelPropos is 154
// high; one empty address line makes that 137. FormShow must follow a later call, since the button
// and the box's height are not moved here.
void TAboutBox::AfficherContacts(const TypeInfosKorvane& AInfos)
{
    Commentaires->setText(QStringLiteral("Pour toute information, veuillez contacter :"));
    Societe->setText(AInfos.Nom);
    LabelAdresse1->setText(AInfos.Adresse1);
    LabelAdresse2->setText(AInfos.Adresse2);
    LabelNoTelephone->setText(AInfos.Telephone);
    LabelNoFax->setText(AInfos.Fax);
    // The after-sales addresses are held per product, and this box takes the entry of RVK_SORV.
    LabelEMail->setText(AInfos.AdresseMailSAV[size_t(TypeProduitKorvane::RVK_SORV)]);
    LabelWeb->setText(AInfos.SiteWEB);
    LabelTelephone->setText(QStringLiteral("Tél :"));
    LabelFax->setText(QStringLiteral("Fax :"));
    LabelMail->setText(QStringLiteral("E-mail :"));
    LabelSiteWeb->setText(QStringLiteral("Site web :"));

    // Rows from the top; an empty address line takes no room.
    int y = 0;
    // Places one full-width row and moves y, captured by reference, below it. A hidden label
    // leaves y alone, so the next row closes the gap.
    const auto ligne = [&](QLabel* ALabel, bool AVisible) {
        ALabel->setVisible(AVisible);
        if (!AVisible)
            return;
        ALabel->setGeometry(0, y, LargeurBandes - 20, HauteurLigne);
        y += HauteurLigne;
    };
    ligne(Commentaires, true);
    y += 4;
    ligne(Societe, true);
    ligne(LabelAdresse1, !AInfos.Adresse1.trimmed().isEmpty());
    ligne(LabelAdresse2, !AInfos.Adresse2.trimmed().isEmpty());
    y += 4;
    QLabel* const libelles[] = {LabelTelephone, LabelFax, LabelMail, LabelSiteWeb};
    QLabel* const valeurs[] = {LabelNoTelephone, LabelNoFax, LabelEMail, LabelWeb};
    // The values share one left edge, set by the widest caption as measured in its own font. If
    // that is 50 pixels, the values start at 55 and are 391 - 20 - 55 = 316 wide. These four rows
    // keep their place even when a value is empty.
    int largeur = 0;
    for (QLabel* l : libelles)
        largeur = std::max(largeur, l->fontMetrics().horizontalAdvance(l->text()));
    for (int i = 0; i < 4; ++i) {
        libelles[i]->setGeometry(0, y, largeur, HauteurLigne);
        const int x = largeur + EcartValeur;
        valeurs[i]->setGeometry(x, y, LargeurBandes - 20 - x, HauteurLigne);
        y += HauteurLigne;
    }
    PanelInformation->setGeometry(10, 5, LargeurBandes - 20, y);
    PanelPropos->resize(LargeurBandes, y + 10);
}

void TAboutBox::showEvent(QShowEvent* AEvent)
{
    TKorSkinFormArrondieModale::showEvent(AEvent);
    FormShow();
}

// Each block is placed from the bottom of the one above, so the order of the steps matters.
// QRect::bottom() is the last row inside the rectangle, hence the + 1. With no picture and a
// notice 34 high, the notice panel runs from 5 to 44, PanelPropos starts at 50, and if it is 154
// high the button sits at 209 and the client height is 239.
void TAboutBox::FormShow()
{
    SetClientWidth(LargeurClient);
    const QSize image = Image1->pixmap().isNull() ? QSize(LargeurBandes, 0) : Image1->pixmap().size();
    Image1->setGeometry(10, 5, LargeurBandes, image.height());
    // The wrapped notice decides its own height for the width it will get; the 6 extra pixels are
    // the 3 above and the 3 below the label.
    const int hauteurNotice = LabelNotice->heightForWidth(LargeurBandes - 10) + 6;
    PanelNotice->setGeometry(7, Image1->geometry().bottom() + 1, LargeurBandes, hauteurNotice);
    LabelNotice->setGeometry(5, 3, LargeurBandes - 10, hauteurNotice - 6);
    SetCaption(SAPropos);
    PanelPropos->move(10, PanelNotice->geometry().bottom() + 1 + 5);
    BtnOk->move(401 - BtnOk->width(), PanelPropos->y() + PanelPropos->height() + 5);
    SetClientHeight(BtnOk->geometry().bottom() + 1 + 5);
    BtnOk->setFocus();
}

void TAboutBox::keyPressEvent(QKeyEvent* AEvent)
{
    if (AEvent->key() == Qt::Key_Escape) {
        Fermer(mrCancelModal);
        return;
    }
    TKorSkinFormArrondieModale::keyPressEvent(AEvent);
}

// The event type is tested before the cast, which holds for mouse events alone. The click is not
// consumed: the base class still gets the event and decides the answer.
bool TAboutBox::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(AEvent)->button() == Qt::LeftButton) {
        if (AObjet == LabelWeb)
            LabelWebClick();
        else if (AObjet == LabelEMail)
            LabelMailClick();
    }
    return TKorSkinFormArrondieModale::eventFilter(AObjet, AEvent);
}

void TAboutBox::LabelWebClick()
{
    const QString adresse = LabelWeb->text();
    // When set, the callback replaces the desktop's handler altogether, and its answer is not
    // used. The address is read from the label, so what opens is what the box shows.
    if (OuvrirAdresse)
        OuvrirAdresse(adresse);
    else
        QDesktopServices::openUrl(QUrl(adresse));
}

void TAboutBox::LabelMailClick()
{
    const QString adresse = QStringLiteral("mailto:") + LabelEMail->text();
    if (OuvrirAdresse)
        OuvrirAdresse(adresse);
    else
        QDesktopServices::openUrl(QUrl(adresse));
}

bool AfficherAPropos()
{
    TKorbsSkinData* skin = nullptr;
    // The box must open without a skin too: with no manager, or when GetSkinData throws, skin
    // stays null and the constructor draws the picture in the olive set.
    if (IPtr<IGestionSkin> g = GestionSkin()) {
        try {
            skin = g->GetSkinData(1);
        } catch (...) {
            skin = nullptr;
        }
    }
    auto box = std::make_unique<TAboutBox>(nullptr, skin);
    return box->ShowModal() == 1;
}

void BasculerMAJAutomatique()
{
    // The new value is the opposite of the stored one, read at this moment. A menu that shows the
    // setting has to be refreshed by the caller.
    EcrireMAJAutomatique(!LireMAJAutomatique());
}

} // namespace sorv
