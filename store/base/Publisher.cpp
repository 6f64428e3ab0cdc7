/*
 * Keeps subscribers in a tree keyed by the words of an event path. Notifying descends to the
 * deepest existing node on the path, then climbs to the root calling the callbacks met on the way.
 * Subscribing and switching off grow the tree; unsubscribing and switching adjust one node, then
 * prune whatever has become useless, with deletion postponed while a notification runs. The
 * standard layers only build paths, decode the part a subscriber receives, and count nested
 * inhibitions and blockings on top of that tree.
 */
#include "store/base/Publisher.h"

#include "core/params/Parametre.h"

#include <algorithm>

namespace sorv {

SORV_DEFINIR_CLASSE(TParametresBase, TObjetInterfacable, nullptr, nullptr)

// ------------------------------------------------------------------ nodes

TNoeudEvenement::TNoeudEvenement(TNoeudEvenement* AParent, const QString& AContenu, uint32_t AHash)
    : FContenu(AContenu), FParent(AParent), FNiveau(AParent->FNiveau + 1), FHashContenu(AHash)
{
}

TNoeudEvenement::~TNoeudEvenement()
{
    // The children belong to this node. A child's destructor does not touch its parent's list, so
    // code that deletes a single node must unlink it first, as Cleanup does.
    const QList<TNoeudEvenement*> fils = FSuffixes;
    FSuffixes.clear();
    qDeleteAll(fils);
}

uint32_t TNoeudEvenement::Hash(const QString& AContenu)
{
    // Mixes the length with the last three characters, a missing one counting as 0. "API" gives (3
    // << 24) + 0x49 + 0x5000 + 0x410000 = 0x03415049.
    const qsizetype n = AContenu.size();
    auto car = [&](qsizetype depuisLaFin) -> uint32_t {
        return n >= depuisLaFin ? uint32_t(AContenu.at(n - depuisLaFin).unicode()) : 0u;
    };
    return (uint32_t(n) << 24) + car(1) + (car(2) << 8) + (car(3) << 16);
}

TNoeudEvenement* TNoeudEvenement::TrouverFils(const QString& AContenu, uint32_t AHash) const
{
    // The hash is only a quick filter, so the text must be compared too: "AvantCreation" and
    // "ApresCreation" have the same length and ending, hence the same hash.
    for (TNoeudEvenement* f : FSuffixes)
        if (f->FHashContenu == AHash && f->FContenu == AContenu)
            return f;
    return nullptr;
}

// Returns the deepest existing node on the path, which may be shallower than the path itself. The
// result is null only when APasserDesactives is false and a node on the way, the start and the end
// included, is switched off.
TNoeudEvenement* TNoeudEvenement::Chercher(const QStringList& AEvenement, bool APasserDesactives)
{
    TNoeudEvenement* n = this;
    for (;;) {
        if (!APasserDesactives && n->FNbDesactivations > 0)
            return nullptr;
        if (n->FNiveau >= AEvenement.size())
            return n;
        // A node's level is also the index of the next word to match: the root, at level 0, looks
        // for word 0 among its children.
        const QString& c = AEvenement.at(n->FNiveau);
        TNoeudEvenement* f = n->TrouverFils(c, Hash(c));
        if (!f)
            return n;
        n = f;
    }
}

TNoeudEvenement* TNoeudEvenement::ObtenirFils(const QString& AContenu)
{
    const uint32_t h = Hash(AContenu);
    if (TNoeudEvenement* f = TrouverFils(AContenu, h))
        return f;
    auto* f = new TNoeudEvenement(this, AContenu, h);
    FSuffixes.append(f);
    return f;
}

bool TNoeudEvenement::AjouterCallback(const TypeCallbackNotification& ACallback)
{
    // A callback is held at most once per node, which is why removing a single occurrence is
    // enough to unsubscribe it.
    if (FCallbacks.contains(ACallback))
        return false;
    FCallbacks.append(ACallback);
    return true;
}

bool TNoeudEvenement::EnleverCallback(const TypeCallbackNotification& ACallback)
{
    return FCallbacks.removeOne(ACallback);
}

bool TNoeudEvenement::Ajouter(const QStringList& AEvenement, const TypeCallbackNotification& ACallback)
{
    TNoeudEvenement* n = this;
    // Levels count from the root, so AEvenement is the full path even if the call starts on an
    // inner node.
    while (n->FNiveau < AEvenement.size())
        n = n->ObtenirFils(AEvenement.at(n->FNiveau));
    return n->AjouterCallback(ACallback);
}

void TNoeudEvenement::AppliquerCallbacks(TPublisher* ASender, const QStringList& AEvenement, void* AArg)
{
    // Subscribers see only what lies below their node: for API, T, ApresCreation, 12, a node at
    // level 1 passes T, ApresCreation, 12, and the root passes the whole path.
    const QStringList relatif = AEvenement.mid(FNiveau);
    // Callbacks may subscribe or unsubscribe while the loop runs. Iterating over the snapshot
    // keeps the loop valid, and a callback added meanwhile waits for the next event.
    const QList<TypeCallbackNotification> instantane = FCallbacks;
    for (const TypeCallbackNotification& c : instantane) {
        // One removed meanwhile may be gone with its object: never called.
        if (!FCallbacks.contains(c))
            continue;
        c.FCode(c.FObjet, ASender, relatif, AArg);
    }
}

void TNoeudEvenement::ViderCallbacks()
{
    // No node is unlinked here, so this can run from inside a callback: a notification in progress
    // finds the lists empty and skips its remaining callbacks.
    FCallbacks.clear();
    const QList<TNoeudEvenement*> fils = FSuffixes;
    for (TNoeudEvenement* f : fils)
        f->ViderCallbacks();
}

void TNoeudEvenement::Cleanup(std::vector<TNoeudEvenement*>* AALiberer)
{
    // The root has no parent and is never removed. A nonzero counter also keeps a node without
    // subscribers, otherwise the switched-off state would be lost.
    if (!FParent || FNbDesactivations != 0 || !FCallbacks.isEmpty() || !FSuffixes.isEmpty())
        return;
    TNoeudEvenement* parent = FParent;
    // Unlinking comes before the parent's turn, since the parent goes only if its child list is
    // empty. FParent is left set in this node, so a notification standing on it can still climb.
    parent->FSuffixes.removeOne(this);
    parent->Cleanup(AALiberer);
    if (AALiberer)
        AALiberer->push_back(this);
    else
        delete this;
}

// -------------------------------------------------------------- publisher

TPublisher::TPublisher() : FRacine(new TNoeudEvenement) {}

TPublisher::~TPublisher()
{
    // Nodes waiting in FALiberer were already unlinked from the tree, so the two deletions never
    // meet the same node.
    delete FRacine;
    for (TNoeudEvenement* n : FALiberer)
        delete n;
}

bool TPublisher::Abonner(const QStringList& AEvenement, const TypeCallbackNotification& ACallback)
{
    return FRacine->Ajouter(AEvenement, ACallback);
}

bool TPublisher::AbonnerATout(const TypeCallbackNotification& ACallback)
{
    return Abonner({}, ACallback);
}

bool TPublisher::Desabonner(const QStringList& AEvenement, const TypeCallbackNotification& ACallback)
{
    // Switched-off nodes are passed through, so unsubscribing also works under an inhibited path.
    // In this mode the search cannot return null.
    TNoeudEvenement* n = FRacine->Chercher(AEvenement, true);
    if (!n->EnleverCallback(ACallback))
        return false;
    Nettoyer(n);
    return true;
}

bool TPublisher::AbonnerOuDesabonner(bool AAbonner, const QStringList& AEvenement,
                                     const TypeCallbackNotification& ACallback)
{
    return AAbonner ? Abonner(AEvenement, ACallback) : Desabonner(AEvenement, ACallback);
}

void TPublisher::ViderAbonnes()
{
    FRacine->ViderCallbacks();
}

void TPublisher::Notifier(const QStringList& AEvenement, void* AArg)
{
    // A null result means some node on the path is switched off, and then nobody is called, not
    // even subscribers to everything. This is tested once, before the first callback: switching
    // off from a callback does not stop the current round.
    TNoeudEvenement* n = FRacine->Chercher(AEvenement, false);
    if (!n)
        return;
    // Counts nested notifications, as a callback may notify in turn. Only the outermost one frees
    // the waiting nodes, and being a destructor it also does so when a callback throws.
    struct Garde {
        TPublisher& p;
        explicit Garde(TPublisher& AP) : p(AP) { ++p.FNotificationsEnCours; }
        ~Garde()
        {
            if (--p.FNotificationsEnCours == 0) {
                std::vector<TNoeudEvenement*> l;
                l.swap(p.FALiberer);
                for (TNoeudEvenement* x : l)
                    delete x;
            }
        }
    } garde(*this);
    // The parent is read after the callbacks have run, possibly from a node they caused to be
    // unlinked; the guard keeps that node allocated until the climb is over.
    for (; n; n = n->FParent)
        if (!n->FCallbacks.isEmpty())
            n->AppliquerCallbacks(this, AEvenement, AArg);
}

void TPublisher::ActivationEvenement(const QStringList& AEvenement, bool AActiver)
{
    TNoeudEvenement* n = FRacine->Chercher(AEvenement, true);
    // Missing nodes are created even without subscribers, because the counter needs a place: a
    // later subscription below is then silenced too.
    while (n->FNiveau < AEvenement.size())
        n = n->ObtenirFils(AEvenement.at(n->FNiveau));
    // Calls must be paired: two switches off need two switches on. The counter has no floor, so a
    // surplus switch on leaves -1 and absorbs the next switch off.
    n->FNbDesactivations += AActiver ? -1 : 1;
    Nettoyer(n);
}

void TPublisher::Nettoyer(TNoeudEvenement* ANoeud)
{
    ANoeud->Cleanup(FNotificationsEnCours > 0 ? &FALiberer : nullptr);
}

// ------------------------------------------------------- standard words

namespace {

const QString& MotOperation(int i)
{
    // Indexed by the numeric value of TypeOperation, so the order and cNombreOperations must
    // follow the enum. Publishers and subscribers match on these very words.
    static const QString mots[] = {
        QStringLiteral("NotifGenerique"),    QStringLiteral("AvantCreation"),    QStringLiteral("ApresCreation"),
        QStringLiteral("AvantModification"), QStringLiteral("ApresModification"), QStringLiteral("AvantSuppression"),
        QStringLiteral("ApresSuppression"),
    };
    return mots[i];
}
constexpr int cNombreOperations = 7;

// The signal argument of the API blocking events.
int32_t gArgumentMono = 0;

QString Composant(const QStringList& AEvenement, int ANumero)
{
    // Positions start at 1. A missing one yields an empty string, which the decoders turn into
    // article 0 or the generic operation.
    return AEvenement.value(ANumero - 1);
}

} // namespace

QString NomOperation(TypeOperation AOperation)
{
    const int i = int(AOperation);
    return i < cNombreOperations ? MotOperation(i) : MotOperation(0);
}

QStringList TPublisherStd::EvenementApi(const QString& AObjetRef, TypeOperation AOperation, Cardinal AID)
{
    QStringList e{cEvtApi, AObjetRef};
    // The operation word is also written for a generic event with an identifier, so that the
    // identifier stays in fourth place: T with 12 gives API, T, NotifGenerique, 12, while T with 0
    // gives just API, T and, as a subscription, covers every operation on T.
    if (AOperation != TypeOperation::cNotifGenerique || AID != 0)
        e.append(NomOperation(AOperation));
    if (AID != 0)
        e.append(QString::number(AID));
    return e;
}

QStringList TPublisherStd::EvenementApi(const QStringList& AComposants)
{
    return QStringList{cEvtApi} + AComposants;
}

void TPublisherStd::NotifierApi(const QString& AObjetRef, TypeOperation AOperation, Cardinal AID, void* AArg)
{
    if (!EstEnModeSimulation())
        Notifier(EvenementApi(AObjetRef, AOperation, AID), AArg);
}

TypeOperation TPublisherStd::QuelleOperation(const QString& AMorceauEvt)
{
    for (int i = 0; i < cNombreOperations; ++i)
        if (MotOperation(i) == AMorceauEvt)
            return TypeOperation(i);
    return TypeOperation::cNotifGenerique;
}

// Returns 0 for text that is not a valid number, so a caller cannot tell it from a written 0.
Cardinal TPublisherStd::QuelArticle(const QString& AMorceauEvt)
{
    // Integer syntax of the class library: decimal, "$" or "0x" hexadecimal.
    QStringView s(AMorceauEvt);
    while (!s.isEmpty() && s.front() == u' ')
        s = s.mid(1);
    bool negatif = false;
    if (!s.isEmpty() && (s.front() == u'-' || s.front() == u'+')) {
        negatif = s.front() == u'-';
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.mid(1);
    } else if (s.startsWith(u"0x", Qt::CaseInsensitive)) {
        base = 16;
        s = s.mid(2);
    }
    // Refuses what the Qt conversion would tolerate by itself, such as a second sign or trailing
    // spaces: "--5" and "5 " both give 0.
    if (s.isEmpty() || !s.front().isLetterOrNumber() || !s.back().isLetterOrNumber())
        return 0;
    bool ok = false;
    const qulonglong v = s.toULongLong(&ok, base);
    if (!ok)
        return 0;
    // Hexadecimal may use all 32 bits, decimal only the signed range: "$FFFFFFFF" is accepted,
    // "4294967295" gives 0. Negative values wrap around, so "-1" becomes the highest value.
    if (base == 16) {
        if (v > 0xFFFFFFFFull)
            return 0;
        return negatif ? Cardinal(0u - Cardinal(v)) : Cardinal(v);
    }
    if (negatif ? v > 2147483648ull : v > 2147483647ull)
        return 0;
    return negatif ? Cardinal(0u - Cardinal(v)) : Cardinal(v);
}

Cardinal TPublisherStd::Article(const QStringList& AEvenement)
{
    return QuelArticle(Composant(AEvenement, 1));
}

TypeOperation TPublisherStd::OpEtArticle(const QStringList& AEvenement, Cardinal& AArticle)
{
    // Expects the path as seen from a node such as API, T: the operation first, then the article.
    AArticle = QuelArticle(Composant(AEvenement, 2));
    return QuelleOperation(Composant(AEvenement, 1));
}

TypeOperation TPublisherStd::NetXiOpEtArticle(const QStringList& AEvenement, QString& ANomTable, Cardinal& AArticle)
{
    // Expects the path as seen one level higher, from API itself, so the table name comes first
    // and the rest shifts by one.
    ANomTable = Composant(AEvenement, 1);
    AArticle = QuelArticle(Composant(AEvenement, 3));
    return QuelleOperation(Composant(AEvenement, 2));
}

TypeOperation TPublisherStd::OpEtParametre(const QStringList& AEvenement, QString& ANomParametre)
{
    ANomParametre = Composant(AEvenement, 2);
    return QuelleOperation(Composant(AEvenement, 1));
}

void TPublisherStd::InhiberAffichage()
{
    // Only the first nested call touches the tree, and only the last release restores it. A
    // surplus release is ignored, so it cannot unbalance the node's counter.
    if (FCompteurInhibationAffichage == 0)
        ActivationEvenement({cEvtApi}, false);
    ++FCompteurInhibationAffichage;
}

void TPublisherStd::DesinhiberAffichage()
{
    if (FCompteurInhibationAffichage == 0)
        return;
    if (--FCompteurInhibationAffichage == 0)
        ActivationEvenement({cEvtApi}, true);
}

void TPublisherStd::InhiberEvenementsBase()
{
    // Acts on the same node counter as InhiberAffichage; when both are in force, both must be
    // undone before API events flow again.
    ActivationEvenement({cEvtApi}, false);
}

void TPublisherStd::DesinhiberEvenementsBase()
{
    ActivationEvenement({cEvtApi}, true);
}

void TPublisherStd::BloquerApi()
{
    if (EstEnModeSimulation())
        return;
    // Nested blockings announce ON once and OFF once. The counter changes before the notification,
    // so a subscriber reading GetBlocageApi already sees the new state. These events lie outside
    // the API branch and still pass while it is inhibited.
    if (++FCompteurBlocageApi == 1)
        Notifier({cEvtMono, cEvtOn}, &gArgumentMono);
}

void TPublisherStd::DebloquerApi()
{
    if (EstEnModeSimulation() || FCompteurBlocageApi <= 0)
        return;
    if (--FCompteurBlocageApi == 0)
        Notifier({cEvtMono, cEvtOff}, &gArgumentMono);
}

// ------------------------------------------------------ base parameters

void TParametresBase::DeclarerClassesParametres()
{
    auto declarer = [](TCustomParametre* p) {
        IPtr<IMetaInfoClasse> meta;
        p->GetMetaInfoClasse(meta);
        p->Free();
    };
    declarer(New<TParametreBooleen>());
    declarer(New<TParametreInteger>());
    declarer(New<TParametreCardinal>());
    declarer(New<TParametreString>());
    declarer(New<TParametreReal>());
    declarer(New<TParametreDateTime>());
    declarer(New<TParametreInt64>());
    declarer(New<TParametreDomaine>());
}

QStringList TPublisherParametresBase::EvenementParametreBase(TParametresBase* AParametreBase,
                                                             TypeOperation AOperation, const QString& ANomParametre)
{
    // The class name identifies the block, so two blocks of one class share their events. A
    // parameter name counts only with a specific operation; with the generic one it is dropped and
    // the path covers the whole block.
    QStringList e{cEvtParamBase, AParametreBase->ClassName()};
    if (AOperation != TypeOperation::cNotifGenerique) {
        e.append(NomOperation(AOperation));
        if (!ANomParametre.isEmpty())
            e.append(ANomParametre);
    }
    return e;
}

void TPublisherParametresBase::NotifierParametreBase(TParametresBase* AParametreBase, TypeOperation AOperation,
                                                     const QString& ANomParametre, void* AArg)
{
    Notifier(EvenementParametreBase(AParametreBase, AOperation, ANomParametre), AArg);
}

bool TPublisherParametresBase::GestionAbonnementParametreBase(bool AAbonner,
                                                              const TypeCallbackNotification& ACallback,
                                                              TParametresBase* AParametreBase,
                                                              const QString& ANomParametre, TypeOperation AOperation)
{
    return AbonnerOuDesabonner(AAbonner, EvenementParametreBase(AParametreBase, AOperation, ANomParametre),
                               ACallback);
}

void TPublisherParametresBase::InhiberEvenementsBase()
{
    TPublisherStd::InhiberEvenementsBase();
    ActivationEvenement({cEvtParamBase}, false);
}

void TPublisherParametresBase::DesinhiberEvenementsBase()
{
    ActivationEvenement({cEvtParamBase}, true);
    TPublisherStd::DesinhiberEvenementsBase();
}

} // namespace sorv
