#include "ui/panels/PanelTitre.h"

#include "core/services/DictionnaireExtensions.h"
#include "ui/buttons/CheckBox.h"
#include "ui/draw/DessinerObjet.h"
#include "ui/panels/MonsieurFicheIntf.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>

namespace sorv {

// ------------------------------------------------------------ label

TEllipsisLabel::TEllipsisLabel(QWidget* AOwner) : QWidget(AOwner)
{
    setAttribute(Qt::WA_TransparentForMouseEvents, false);
}

void TEllipsisLabel::SetCaption(const QString& A)
{
    FCaption = A;
    AjusterTaille();
    update();
}

void TEllipsisLabel::SetWordWrap(bool A)
{
    FWordWrap = A;
    AjusterTaille();
}

void TEllipsisLabel::SetLargeurs(int AMin, int AMax)
{
    FMin = AMin;
    FMax = AMax;
    AjusterTaille();
}

void TEllipsisLabel::SetAlignment(Qt::Alignment A)
{
    FAlignment = A;
    update();
}

int TEllipsisLabel::LargeurTexte() const
{
    return fontMetrics().horizontalAdvance(FCaption);
}

void TEllipsisLabel::AjusterTaille()
{
    const QFontMetrics fm = fontMetrics();
    int w = LargeurTexte();
    if (FMax > 0)
        w = std::min(w, FMax);
    w = std::max(w, FMin);
    int h = fm.height();
    if (FWordWrap && w > 0)
        h = std::max(h, fm.boundingRect(QRect(0, 0, w, 100000), Qt::TextWordWrap, FCaption).height());
    resize(w, h);
}

QString TEllipsisLabel::TexteAffiche() const
{
    const QFontMetrics fm = fontMetrics();
    if (!FWordWrap)
        return fm.elidedText(FCaption, Qt::ElideRight, width());
    return FCaption;
}

void TEllipsisLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::WindowText));
    const QFontMetrics fm = fontMetrics();
    if (!FWordWrap) {
        p.drawText(rect(), int(FAlignment | Qt::AlignTop), TexteAffiche());
        return;
    }
    // Wrapped lines; the last one that fits ends with an ellipsis when the
    // text goes on.
    const QStringList mots = FCaption.split(QLatin1Char(' '));
    QStringList lignes;
    QString ligne;
    for (const QString& m : mots) {
        const QString essai = ligne.isEmpty() ? m : ligne + QLatin1Char(' ') + m;
        if (!ligne.isEmpty() && fm.horizontalAdvance(essai) > width()) {
            lignes << ligne;
            ligne = m;
        } else {
            ligne = essai;
        }
    }
    lignes << ligne;
    const int max = std::max(1, height() / std::max(1, fm.height()));
    if (lignes.size() > max) {
        QString fin = lignes.mid(max - 1).join(QLatin1Char(' '));
        lignes = lignes.mid(0, max - 1);
        lignes << fm.elidedText(fin, Qt::ElideRight, width());
    }
    for (int i = 0; i < lignes.size(); ++i) {
        const QString t = fm.horizontalAdvance(lignes[i]) > width() ? fm.elidedText(lignes[i], Qt::ElideRight, width())
                                                                     : lignes[i];
        p.drawText(QRect(0, i * fm.height(), width(), fm.height()), int(FAlignment | Qt::AlignTop), t);
    }
}

// The band takes its label's clicks as its own.
void TEllipsisLabel::mousePressEvent(QMouseEvent* AEvent) { AEvent->ignore(); }
void TEllipsisLabel::mouseReleaseEvent(QMouseEvent* AEvent) { AEvent->ignore(); }
void TEllipsisLabel::mouseDoubleClickEvent(QMouseEvent* AEvent) { AEvent->ignore(); }

void TEllipsisLabel::changeEvent(QEvent* AEvent)
{
    if (AEvent->type() == QEvent::FontChange)
        AjusterTaille();
    QWidget::changeEvent(AEvent);
}

// ------------------------------------------------------------ band

QString TKorCustomPanelTitre::NomGlyphe(TBoutonTitre b)
{
    switch (b) {
    case TBoutonTitre::Fermer: return QStringLiteral("CroixPourFermetureFenetre");
    case TBoutonTitre::PleinEcran: return QStringLiteral("PleinEcranPourBandeauTitre");
    case TBoutonTitre::Maximiser: return QStringLiteral("FenetreTailleMaximiser");
    case TBoutonTitre::Configuration: return QStringLiteral("OutilsPourBandeauTitre");
    case TBoutonTitre::Aide: return QStringLiteral("MonsieurFiche");
    case TBoutonTitre::Punaise: return QStringLiteral("PunaisePourBandeauTitre");
    case TBoutonTitre::Contact: return QStringLiteral("ContactPourBandeauTitre");
    case TBoutonTitre::Photo: return QStringLiteral("PhotoPourBandeauTitre");
    case TBoutonTitre::Assistant: return QStringLiteral("AssistantSaisieAppreciation");
    case TBoutonTitre::BasculeCours: return QStringLiteral("BasculeCoursPourBandeauTitre");
    }
    return {};
}

TKorCustomPanelTitre::TKorCustomPanelTitre(QWidget* AOwner) : TKorCustomPanelArrondi(AOwner), FTransmetteur(this)
{
    Arrondi().SetBordure(false);
    QFont f(NomPoliceArial, 8);
    f.setBold(true);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    SetColor(VersQColor(JeuCouleursSouris().CouleurFoncee));
    FLabel = new TEllipsisLabel(this);
    FLabel->move(8, 0);
    FMinuterieAffichage.setSingleShot(true);
    FMinuterieAffichage.setInterval(500);
    FMinuterieMasquage.setSingleShot(true);
    FMinuterieMasquage.setInterval(2500);
    connect(&FMinuterieAffichage, &QTimer::timeout, this, [this] { AfficherBulle(); });
    connect(&FMinuterieMasquage, &QTimer::timeout, this, [this] { FermerBulle(); });
    resize(200, 22);
}

TKorCustomPanelTitre::~TKorCustomPanelTitre()
{
    delete FBulle;
}

bool TKorCustomPanelTitre::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    return TKorCustomPanelArrondi::ChercherInterfaceControle(iid, obj) ||
           FTransmetteur.QueryInterface(iid, obj) == S_OK;
}

void TKorCustomPanelTitre::SetCaption(const QString& A)
{
    FLabel->SetCaption(A);
    Disposer();
}

void TKorCustomPanelTitre::SetVerticalAlignment(TAlignementVertical A)
{
    FAlignementVertical = A;
    Disposer();
}

void TKorCustomPanelTitre::SetImage(const QImage& AImage)
{
    FImage = AImage;
    delete FControleImage;
    FControleImage = nullptr;
    if (!AImage.isNull()) {
        auto* l = new QWidget(this);
        l->setFixedSize(18, 18);
        l->setAttribute(Qt::WA_TransparentForMouseEvents);
        TBitmap b(AImage);
        b.Transparent = true;
        b.TransparentColor = FImageTransparentColor;
        const QPixmap px = b.VersPixmap();
        l->installEventFilter(this);
        l->setProperty("sorvImage", QVariant::fromValue(px));
        l->show();
        FControleImage = l;
    }
    Disposer();
}

QImage TKorCustomPanelTitre::ImageGlyphe(TBoutonTitre ABouton)
{
    return ChargerGraphiqueRessource(TClasseGraphique::Bitmap, NomGlyphe(ABouton));
}

void TKorCustomPanelTitre::SetBouton(TBoutonTitre ABouton, bool AActif)
{
    TKorFlatBoutonImage*& b = FBoutons[size_t(ABouton)];
    if (AActif == (b != nullptr))
        return;
    if (!AActif) {
        if (FSurvole == b)
            FermerBulle();
        delete b;
        b = nullptr;
        if (ABouton == TBoutonTitre::Maximiser) {
            delete FBoutonTaillePerso;
            FBoutonTaillePerso = nullptr;
        }
        Disposer();
        return;
    }
    auto creer = [this, ABouton]() {
        auto* n = new TKorFlatBoutonImage(this);
        n->SetTransparent(true);
        n->resize(18, 18);
        n->OnClick = [this, ABouton](TKorFlatBoutonImage*) { ClicBouton(ABouton); };
        n->installEventFilter(this);
        n->show();
        return n;
    };
    b = creer();
    if (ABouton == TBoutonTitre::Maximiser)
        FBoutonTaillePerso = creer();
    if (ABouton == TBoutonTitre::BasculeCours) {
        b->SetGroupIndex(1);
        b->SetAllowAllUp(true);
        b->SetDown(!FAfficherCoursSelection);
    }
    if (ABouton == TBoutonTitre::Aide && !FHintBoutonAide.isEmpty())
        b->setToolTip(FHintBoutonAide);
    MettreAJourGlyphes();
    Disposer();
}

void TKorCustomPanelTitre::MettreAJourGlyphes()
{
    for (size_t i = 0; i < FBoutons.size(); ++i)
        if (FBoutons[i]) {
            FBoutons[i]->SetImage(ImageGlyphe(TBoutonTitre(i)));
            FBoutons[i]->resize(18, 18);
        }
    if (FBoutonTaillePerso) {
        FBoutonTaillePerso->SetImage(ChargerGraphiqueRessource(TClasseGraphique::Bitmap,
                                                               QStringLiteral("FenetreTaillePersonnalisee")));
        FBoutonTaillePerso->resize(18, 18);
    }
    SetFenetreMaximisee(FFenetreMaximisee);
}

void TKorCustomPanelTitre::SetFenetreMaximisee(bool A)
{
    FFenetreMaximisee = A;
    if (FBoutons[size_t(TBoutonTitre::Maximiser)]) {
        FBoutons[size_t(TBoutonTitre::Maximiser)]->setVisible(!A);
        FBoutonTaillePerso->setVisible(A);
    }
}

bool TKorCustomPanelTitre::BoutonConfigurationEnabled() const
{
    const auto* b = FBoutons[size_t(TBoutonTitre::Configuration)];
    return b && b->isEnabled();
}

void TKorCustomPanelTitre::SetBoutonConfigurationEnabled(bool A)
{
    if (auto* b = FBoutons[size_t(TBoutonTitre::Configuration)])
        b->setEnabled(A);
}

TKorFlatBoutonImage* TKorCustomPanelTitre::AjouterBoutonPerso(int APosition, const QString& ANom)
{
    auto* b = new TKorFlatBoutonImage(this);
    b->setObjectName(ANom);
    b->resize(18, 18);
    b->installEventFilter(this);
    b->show();
    if (APosition < 0 || APosition >= int(FBoutonsPerso.size()))
        FBoutonsPerso.emplace_back(ANom, b);
    else
        FBoutonsPerso.insert(FBoutonsPerso.begin() + APosition, {ANom, b});
    Disposer();
    return b;
}

void TKorCustomPanelTitre::SupprimerBoutonPerso(const QString& ANom)
{
    auto it = std::find_if(FBoutonsPerso.begin(), FBoutonsPerso.end(), [&](const auto& e) { return e.first == ANom; });
    if (it == FBoutonsPerso.end())
        return;
    if (FSurvole == it->second)
        FermerBulle();
    delete it->second;
    FBoutonsPerso.erase(it);
    Disposer();
}

TKorFlatBoutonImage* TKorCustomPanelTitre::GetBoutonPerso(const QString& ANom) const
{
    for (const auto& [nom, b] : FBoutonsPerso)
        if (nom == ANom)
            return b;
    return nullptr;
}

QStringList TKorCustomPanelTitre::NomsBoutonsPerso() const
{
    QStringList r;
    for (const auto& e : FBoutonsPerso)
        r << e.first;
    return r;
}

void TKorCustomPanelTitre::SetIdentifiantAide(const QString& A)
{
    FIdentifiantAide = A;
    QString titre;
    if (!A.isEmpty())
        if (IPtr<IMonsieurFiche> f =
                Query<IMonsieurFiche>(TSingletonDictionnaireExtensions::GetExtension(IMonsieurFiche::IID).get()))
            f->TitreFiche(A, titre);
    SetHintBoutonAide(titre);
}

void TKorCustomPanelTitre::SetHintBoutonAide(const QString& A)
{
    FHintBoutonAide = A;
    if (auto* b = FBoutons[size_t(TBoutonTitre::Aide)])
        b->setToolTip(A);
}

QString TKorCustomPanelTitre::HintBoutonAide() const
{
    return FHintBoutonAide;
}

void TKorCustomPanelTitre::SetVertAutoSize(bool A)
{
    FVertAutoSize = A;
    Disposer();
}

void TKorCustomPanelTitre::SetDegrade(bool A)
{
    FDegrade = A;
    update();
}

void TKorCustomPanelTitre::SetCouleursDegrade(TColor ADebut, TColor AFin)
{
    FCouleurDebutDegrade = ADebut;
    FCouleurFinDegrade = AFin;
    update();
}

void TKorCustomPanelTitre::SetEnabled(bool A)
{
    setEnabled(A);
    FTransmetteur.MAJActivationDesDescandants(A);
}

void TKorCustomPanelTitre::ClicBouton(TBoutonTitre ABouton)
{
    auto appeler = [this](const std::function<void(QObject*)>& f) {
        if (f)
            f(this);
    };
    switch (ABouton) {
    case TBoutonTitre::Aide:
        if (!FIdentifiantAide.isEmpty())
            if (IPtr<IMonsieurFiche> f =
                    Query<IMonsieurFiche>(TSingletonDictionnaireExtensions::GetExtension(IMonsieurFiche::IID).get())) {
                f->AfficherFiche(FIdentifiantAide);
                return;
            }
        appeler(OnAideClick);
        break;
    case TBoutonTitre::Fermer: appeler(OnFermerClick); break;
    case TBoutonTitre::PleinEcran: appeler(OnPleinEcranClick); break;
    case TBoutonTitre::Maximiser: appeler(OnMaximiserClick); break;
    case TBoutonTitre::Configuration: appeler(OnConfigurationClick); break;
    case TBoutonTitre::Punaise: appeler(OnPunaiseClick); break;
    case TBoutonTitre::Contact: appeler(OnContactClick); break;
    case TBoutonTitre::Photo: appeler(OnPhotoClick); break;
    case TBoutonTitre::Assistant: appeler(OnAssistantClick); break;
    case TBoutonTitre::BasculeCours:
        FAfficherCoursSelection = !FAfficherCoursSelection;
        if (auto* b = FBoutons[size_t(ABouton)])
            if (b->Down() == FAfficherCoursSelection) {
                // The button shows the opposite of the selection.
                if (FAfficherCoursSelection)
                    b->SetDown(false);
                else
                    b->SetDown(true);
            }
        appeler(OnBasculeCoursClick);
        break;
    }
}

QList<TKorFlatBoutonImage*> TKorCustomPanelTitre::BoutonsDansLOrdre() const
{
    QList<TKorFlatBoutonImage*> r;
    for (size_t i = 0; i < FBoutons.size(); ++i) {
        TKorFlatBoutonImage* b = FBoutons[i];
        if (!b)
            continue;
        if (TBoutonTitre(i) == TBoutonTitre::BasculeCours && b->isHidden())
            continue;
        r << b;
    }
    for (const auto& e : FBoutonsPerso)
        if (!e.second->isHidden())
            r << e.second;
    return r;
}

void TKorCustomPanelTitre::Disposer()
{
    if (FEnDisposition)
        return;
    FEnDisposition = true;
    const int W = width();
    // 1. Buttons from the right.
    const QList<TKorFlatBoutonImage*> boutons = BoutonsDansLOrdre();
    const QList<int> gauches = GauchesBoutonsTitre(W, int(boutons.size()));
    for (int i = 0; i < boutons.size(); ++i) {
        boutons[i]->setGeometry(gauches[i], boutons[i]->y(), 18, 18);
        if (boutons[i] == FBoutons[size_t(TBoutonTitre::Maximiser)] && FBoutonTaillePerso)
            FBoutonTaillePerso->setGeometry(gauches[i], boutons[i]->y(), 18, 18);
    }
    int R = gauches.isEmpty() ? W : gauches.last();
    // 2. The picture.
    int gaucheLabel = 8;
    if (FControleImage) {
        FControleImage->setGeometry(8, FControleImage->y(), 18, 18);
        gaucheLabel = 8 + 18 + 8;
    }
    // 3. The caption's room.
    FLabel->move(gaucheLabel, FLabel->y());
    FLabel->SetWordWrap(false);
    int L = R;
    bool autres = false;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == FLabel || w == FControleImage || w->isHidden() || w->isWindow())
            continue;
        L = autres ? std::min(L, w->x()) : w->x();
        autres = true;
    }
    if (!autres)
        L = R;
    if (L == R)
        FLabel->SetWordWrap(true);
    FDebordement = FLabel->LargeurTexte() + gaucheLabel > W;
    if (!FDebordement)
        R = L;
    // 4. Its width.
    const int largeur = std::max(0, R - gaucheLabel);
    FLabel->SetLargeurs(largeur, largeur);
    const int hl = FLabel->height();
    // 6. The band's height.
    if (FVertAutoSize || FDebordement) {
        const int h = HauteurBandeTitre(hl, FDebordement, FLabel->WordWrap());
        if (h != height()) {
            const int ancienne = height();
            resize(W, h);
            if (SurHauteurChange)
                SurHauteurChange(ancienne, h);
        }
    }
    const int H = height();
    // 5 and 7. Vertical positions.
    const TPositionsVerticalesTitre pv = PositionsVerticalesTitre(FAlignementVertical, H, hl);
    QList<QWidget*> places;
    for (TKorFlatBoutonImage* b : boutons)
        places << b;
    if (FBoutonTaillePerso)
        places << FBoutonTaillePerso;
    for (QObject* o : children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w == FLabel || w == FControleImage || w->isWindow())
            continue;
        if (places.contains(w))
            w->move(w->x(), pv.Boutons);
        else
            w->move(w->x(), FDebordement ? hl + 8 : (H - w->height()) / 2);
    }
    FLabel->move(FLabel->x(), pv.Label);
    if (FControleImage)
        FControleImage->move(FControleImage->x(), pv.Boutons);
    FEnDisposition = false;
}

void TKorCustomPanelTitre::resizeEvent(QResizeEvent* AEvent)
{
    TKorCustomPanelArrondi::resizeEvent(AEvent);
    Disposer();
}

void TKorCustomPanelTitre::paintEvent(QPaintEvent* AEvent)
{
    TKorCustomPanelArrondi::paintEvent(AEvent);
    if (FDegrade) {
        QPainter p(this);
        TKorDessinerObjet::DrawGradient(&p, rect(), false, {FCouleurDebutDegrade, FCouleurFinDegrade});
    }
}

bool TKorCustomPanelTitre::eventFilter(QObject* AObjet, QEvent* AEvent)
{
    if (AObjet == FControleImage && AEvent->type() == QEvent::Paint) {
        QPainter p(FControleImage);
        p.drawPixmap(0, 0, FControleImage->property("sorvImage").value<QPixmap>());
        return true;
    }
    auto* w = qobject_cast<QWidget*>(AObjet);
    if (w && w->parentWidget() == this) {
        if (AEvent->type() == QEvent::Enter)
            Survoler(w);
        else if (AEvent->type() == QEvent::Leave && FSurvole == w)
            Survoler(nullptr);
    }
    return TKorCustomPanelArrondi::eventFilter(AObjet, AEvent);
}

void TKorCustomPanelTitre::Survoler(QWidget* AControle)
{
    if (AControle == FSurvole)
        return;
    FMinuterieAffichage.stop();
    FMinuterieMasquage.stop();
    FermerBulle();
    FSurvole = AControle;
    if (AControle)
        FMinuterieAffichage.start();
}

bool TKorCustomPanelTitre::SuivreSouris(const QPoint& APoint)
{
    QWidget* sous = childAt(APoint);
    while (sous && sous->parentWidget() != this)
        sous = sous->parentWidget();
    if (sous == FSurvole)
        return false;
    QWidget* ancien = FSurvole;
    const bool flat = dynamic_cast<TKorFlatBoutonImage*>(ancien) || dynamic_cast<TKorFlatBoutonImage*>(sous);
    if (ancien) {
        QEvent e(QEvent::Leave);
        QCoreApplication::sendEvent(ancien, &e);
    }
    Survoler(sous);
    if (sous) {
        QEnterEvent e{QPointF(), QPointF(), QPointF()};
        QCoreApplication::sendEvent(sous, &e);
    }
    return flat;
}

void TKorCustomPanelTitre::AfficherBulle()
{
    FMinuterieAffichage.stop();
    if (!FSurvole || !FSurvole->isVisible() || FSurvole->toolTip().isEmpty())
        return;
    FMinuterieMasquage.start();
    if (!FBulle)
        FBulle = new TKorHintBulle();
    FBulle->SetCouleur(QToolTip::palette().color(QPalette::ToolTipBase));
    const QRect r = FBulle->CalcHintRect(250, FSurvole->toolTip());
    auto data = std::make_unique<TKorHintData>();
    data->FProprietes = &FHintProprietes;
    data->FHintControl = FSurvole;
    FBulle->ActivateHintData(r.translated(QCursor::pos()), FSurvole->toolTip(), std::move(data));
}

void TKorCustomPanelTitre::FermerBulle()
{
    if (FBulle)
        FBulle->hide();
}

// ------------------------------------------------------------ skinned

TKorSkinCustomPanelTitre::TKorSkinCustomPanelTitre(QWidget* AOwner)
    : TKorCustomPanelTitre(AOwner), FSkinnable(this)
{
    Arrondi().SetParentRayonCourbure(false);
    Arrondi().SetParentCoinsArrondis(false);
    FSkinnable.SetOnInitialiseSkinData([this](TKorbsSkinData* s) { AppliquerSkin(s); });
}

bool TKorSkinCustomPanelTitre::ChercherInterfaceControle(const TGUID& iid, void** obj)
{
    return TKorCustomPanelTitre::ChercherInterfaceControle(iid, obj) ||
           FSkinnable.QueryInterface(iid, obj) == S_OK;
}

void TKorSkinCustomPanelTitre::paintEvent(QPaintEvent* AEvent)
{
    FSkinnable.InitSiNecessaire();
    TKorCustomPanelTitre::paintEvent(AEvent);
}

QImage TKorSkinCustomPanelTitre::ImageGlyphe(TBoutonTitre ABouton)
{
    if (TKorbsSkinData* s = FSkinnable.KorSkinData())
        if (TBitmap* b = s->GetImageNommee(NomGlyphe(ABouton)))
            return b->Image;
    return TKorCustomPanelTitre::ImageGlyphe(ABouton);
}

void TKorSkinCustomPanelTitre::AppliquerSkin(TKorbsSkinData*)
{
    MettreAJourGlyphes();
}

void TKorSkinCustomPanelTitre::AppliquerPolice(TKorbsSkinData* ASkin, uint8_t APosition, bool ACouleurLight)
{
    AppliquerPoliceSkin(this, ASkin, APosition);
    if (ACouleurLight) {
        QPalette pal = palette();
        pal.setColor(QPalette::WindowText, VersQColor(ASkin->SkinJeuxCouleurs().CouleurLight));
        setPalette(pal);
    }
    Label()->AjusterTaille();
    Disposer();
}

void TKorSkinPanelTitre::SetTypeTitre(int A)
{
    FTypeTitre = A;
    if (FSkinnable.IsInitialized())
        AppliquerSkin(FSkinnable.KorSkinData());
}

void TKorSkinPanelTitre::AppliquerSkin(TKorbsSkinData* ASkin)
{
    TKorSkinCustomPanelTitre::AppliquerSkin(ASkin);
    const TJeuxCouleurs& j = ASkin->SkinJeuxCouleurs();
    if (FTypeTitre == 0) {
        SetColor(VersQColor(j.CouleurFoncee));
        SetCouleursDegrade(j.CouleurFoncee, j.CouleurMoyen1);
        AppliquerPolice(ASkin, 3);
    } else {
        SetColor(VersQColor(j.CouleurMoyen1));
        SetCouleursDegrade(j.CouleurMoyen1, j.CouleurMoyen1);
        AppliquerPolice(ASkin, 5);
    }
    MettreAJourGlyphes();
}

TKorSkinPanelTitreDlg::TKorSkinPanelTitreDlg(QWidget* AOwner) : TKorSkinCustomPanelTitre(AOwner)
{
    SetDegrade(false);
}

void TKorSkinPanelTitreDlg::SetActive(bool A)
{
    FActive = A;
    if (FSkinnable.IsInitialized())
        AppliquerSkin(FSkinnable.KorSkinData());
}

void TKorSkinPanelTitreDlg::AppliquerSkin(TKorbsSkinData* ASkin)
{
    TKorSkinCustomPanelTitre::AppliquerSkin(ASkin);
    const TJeuxCouleurs& j = ASkin->SkinJeuxCouleurs();
    const TColor c = FActive ? j.CouleurFoncee : j.CouleurMoyen1;
    SetColor(VersQColor(c));
    if (FActive)
        AppliquerPolice(ASkin, 3);
    else
        AppliquerPolice(ASkin, 6, ASkin->GetPolice(6).Color != j.CouleurLight);
    SetCouleursDegrade(c, c);
}

} // namespace sorv
