/*
 * Moves the articles of one table between memory and a stream, and carries out single changes on
 * that table. Writing fixes the article count first, then emits header and articles; reading takes
 * the count from the header and loops that many times. Problems with one article are chained into
 * a result and the loop goes on, while a stream failure throws and ends the pass. Local changes go
 * through Creer, Modifier and Supprimer, which notify, record and open the work session; changes
 * from elsewhere go through AppliquerModification, which neither records nor opens it.
 */
#include "store/netbase/NetXi.h"

#include "core/object/ExceptionIgnoree.h"
#include "store/base/BaseXi.h"
#include "store/netbase/CommandeModification.h"
#include "store/netbase/ConvertisseursNetBase.h"
#include "store/netbase/NetBase.h"
#include "store/xi/IndexXi.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TNetXi, TCustomNetTable, nullptr, nullptr)

QString TexteRefusTable(TXi_* ATable)
{
    // A null table and a table without a refusing hook both give an empty text; an index describes
    // itself, and other hooks give their class name.
    THookXi* h = ATable ? ATable->HookRefusant() : nullptr;
    if (!h)
        return {};
    if (auto* i = dynamic_cast<TIndexXi*>(h))
        return i->ToString();
    return h->ClassName();
}

namespace {
// A table's scratch record, given back whatever happens.
class TTampon {
public:
    // The table is dereferenced at once, so callers must rule out null first. FTable is declared
    // before FEnregistrement because the destructor needs both.
    explicit TTampon(TXi_* ATable) : FTable(ATable), FEnregistrement(ATable->EnregistrementTmp(true)) {}
    ~TTampon() { FTable->LibererEnregistrementTmp(FEnregistrement); }
    TTampon(const TTampon&) = delete;
    TTampon& operator=(const TTampon&) = delete;
    void* get() const { return FEnregistrement; }

private:
    TXi_* FTable;
    void* FEnregistrement;
};

QString MessageDe(const std::exception& e)
{
    // The project's own exceptions carry a QString message; others offer just what(), decoded here
    // as UTF-8.
    if (auto* x = dynamic_cast<const Exception*>(&e))
        return x->Message();
    return QString::fromUtf8(e.what());
}

QString MessageResultat(const EResultat& e)
{
    // The message of the attached result wins over the exception's own text, which serves when no
    // result is attached.
    EResultat& m = const_cast<EResultat&>(e);
    if (IPtr<IResultat> r = m.GetResultat())
        return r->GetMessage();
    return e.Message();
}
} // namespace

TNetXi::TNetXi(TNetBase* AOwner, TBaseXi* ABaseXi, TXiClientServeur_* ATable, const QString& ANom,
               ISessionDeTravail* ASession, const QList<uint8_t>& AVersion)
    : TCustomNetTable(AOwner, ANom), FTable(ATable), FBaseXi(ABaseXi), FSession(ASession)
{
    SetVersion(AVersion);
    // Binding is skipped when owner state 9 is set. FLie remembers that this item did the binding,
    // so that destruction undoes nothing it did not do.
    if (FTable && !Delie()) {
        FTable->SetPersistance(this);
        FLie = true;
    }
}

void TNetXi::BeforeDestruction()
{
    if (FLie && FTable) {
        IPtr<IPersistanceXi> p;
        FTable->GetPersistance(p);
        // Another item may have bound itself to the table since, and its binding must survive. The
        // cast gives the address of the interface part, which is what p holds. The local reference
        // is dropped before the table lets go of this object.
        if (p.get() == static_cast<IPersistanceXi*>(this)) {
            p = nullptr;
            FTable->SetPersistance(nullptr);
        }
        FLie = false;
    }
    FSession = nullptr;
    FActionsPostLecture.clear();
    TCustomNetTable::BeforeDestruction();
}

QString TNetXi::MessageArticleInexistant()
{
    return Format(QStringLiteral("Article inexistant %s (%s)"), {FNom, ClassName()});
}

void TNetXi::Serialiser(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // The count is fixed before the base class serialises, because EcrireEntete writes it and
    // EcrireDonnees checks against it. With a partial send of 3 idents it is 3, even if the table
    // holds 500 articles.
    FNombreArticlesEntete =
        GetEnvoiPartiel() ? uint32_t(FEnsembleEnvoiPartiel.size()) : uint32_t(FTable ? FTable->GetNombreArticles() : 0);
    TCustomNetTable::Serialiser(AFormatter, AFormat);
}

void TNetXi::EcrireEntete(IFormatter* AFormatter, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // Two 32-bit values make the 8 bytes written below; LireEntete must read them in the same
    // order.
    const uint32_t entete[2] = {FTable ? FTable->DernierIdent() : 0u, FNombreArticlesEntete};
    bool ok = false;
    try {
        // A negative return and a thrown std::exception are treated alike: ok stays false and one
        // write exception naming the table is raised.
        ok = AFormatter->WriteBuffer(entete, 8) >= 0;
    } catch (const std::exception&) {
    }
    if (!ok)
        throw EExceptionEcritureFichier(
            NouvelleErreur(Format(QStringLiteral("%s : Erreur écriture entête"), {FNom})).get());
}

void TNetXi::LireEntete(IFormatter* AFormatter, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    uint32_t entete[2] = {0, 0};
    bool ok = false;
    try {
        ok = AFormatter->ReadBuffer(entete, 8) >= 0;
    } catch (const std::exception&) {
    }
    if (!ok)
        throw EExceptionLectureStream(
            NouvelleErreur(Format(QStringLiteral("%s : Erreur lecture entête"), {FNom})).get());
    // Every article takes at least its canary: a count the stream cannot
    // hold is a damaged body, refused before anything is read or made.
    if (Options().AvecCanaris && AFormatter->GetFlux()) {
        const int64_t restant = AFormatter->GetFlux()->Restant();
        // The product is taken in 64 bits: a count of 1073741824 times 4 is 4294967296, which
        // would wrap to 0 in 32 bits and pass the test. With 1000 articles announced, at least
        // 4000 bytes must remain.
        if (int64_t(entete[1]) * 4 > restant)
            throw EExceptionLectureStream(NouvelleErreur(
                Format(QStringLiteral("%s : Nombre d'articles %u supérieur à ce que le flux contient"),
                       {FNom, entete[1]})).get());
    }
    // This sets the counter outright; LireArticle afterwards raises it if an article carries a
    // higher ident.
    if (FTable)
        FTable->SetDernierIdent(entete[0]);
    // LireDonnees loops on this count, so the header must be read before the data.
    FNombreArticlesEntete = entete[1];
}

void TNetXi::EcrireDonnees(IFormatter* AFormatter, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    if (!AFormatter || !FTable)
        return;
    const QString titre = Format(QStringLiteral("Erreur écriture données de la table %s"), {FNom});
    IPtr<IErreur> erreur;
    if (GetEnvoiPartiel()) {
        for (Cardinal ident : FEnsembleEnvoiPartiel) {
            const Cardinal n = FTable->NumeroParIdent(ident);
            if (n == 0)
                continue;
            IPtr<IResultat> r;
            EcrireArticle(n, AFormatter, r);
            // An article that cannot be converted adds its error here and the next one is still
            // written. Exceptions from EcrireArticle are not caught and stop the whole write.
            ChainerResultat(r.get(), erreur, titre);
        }
    } else {
        std::vector<Cardinal> numeros;
        FTable->GetNumerosArticles(numeros);
        uint32_t ecrits = 0;
        for (Cardinal n : numeros) {
            IPtr<IResultat> r;
            EcrireArticle(n, AFormatter, r);
            ChainerResultat(r.get(), erreur, titre);
            ++ecrits;
        }
        // The header is already out, and the reader will loop exactly that many times. If it
        // announced 10 and 11 articles were written, the eleventh would be taken for whatever
        // follows, so the write fails.
        if (ecrits != FNombreArticlesEntete)
            throw EExceptionEcritureFichier();
    }
    AResultat = erreur;
}

void TNetXi::EcrireArticle(Cardinal ANumero, IFormatter* AFormatter, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    const void* article = FTable->EnregistrementArticle(ANumero);
    if (!article) {
        AResultat = NouvelleErreur(QStringLiteral("Demande écriture article inexistant"));
        return;
    }
    TConteneurParametre* conteneur = Conteneur();
    bool echec = false;
    // Conversion comes before any byte is written, so that the canary can tell whether a record
    // follows. A failure is kept in AResultat and leaves no half record in the stream.
    try {
        ConvertirDepuisArticle(article, conteneur, true, ANumero, AResultat);
    } catch (const EExceptionSerialisationArticle& e) {
        AResultat = NouvelleErreur(MessageResultat(e));
        echec = true;
    } catch (const std::exception& e) {
        AResultat = NouvelleErreur(QStringLiteral("Exception = ") + MessageDe(e));
        echec = true;
    }
    bool ok = false;
    try {
        ok = AFormatter->WriteLongWord(echec ? CanariArticleNonEcrit : CanariArticle) >= 0;
    } catch (const std::exception&) {
    }
    if (!ok)
        throw EExceptionEcritureFichier();
    // The "not written" canary stands alone, and LireArticle returns right after reading it, so
    // both sides stay aligned.
    if (echec)
        return;
    try {
        // The two Propre hooks are empty in this class, so a table using that option must override
        // both, with matching layouts.
        if (Options().LectureEcriturePropre)
            EcrireArticlePropre(AFormatter, conteneur->FAdresseValeur);
        else
            EcrireArticleStocke(AFormatter, conteneur);
    } catch (const std::exception&) {
        // The canary has already promised a record, so a failure here cannot be passed off as one
        // bad article; the stream is given up.
        throw EExceptionEcritureFichier();
    }
}

void TNetXi::EcrireArticleStocke(IFormatter* AFormatter, TConteneurParametre* AConteneur)
{
    Serialiseur()->ConteneurVersFormateur(AConteneur, AFormatter, false);
}

void TNetXi::LireArticleStocke(IFormatter* AFormatter, TConteneurParametre* AConteneur)
{
    // The container's value memory is cleared first so that nothing left from an earlier use mixes
    // with the article being read.
    Serialiseur()->ReinitialiserMemoire(AConteneur->FAdresseValeur, true);
    Serialiseur()->FormateurVersConteneur(AConteneur, AFormatter, false);
}

void TNetXi::LireDonnees(IFormatter* AFormatter, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    if (!AFormatter)
        return;
    const QString titre = Format(QStringLiteral("LireDonnee %s : Erreur chargement"), {FNom});
    IPtr<IErreur> erreur;
    for (uint32_t i = 0; i < FNombreArticlesEntete; ++i) {
        IPtr<IResultat> r;
        // A result returned here concerns one article and the loop continues; an exception means
        // the position in the stream can no longer be relied on and ends the loop.
        LireArticle(AFormatter, r);
        ChainerResultat(r.get(), erreur, titre);
    }
    AResultat = erreur;
}

void TNetXi::LireArticle(IFormatter* AFormatter, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    if (!FTable)
        throw EExceptionLectureFichier(
            NouvelleErreur(Format(QStringLiteral("%s : table absente"), {FNom})).get());
    // Taken before the first read, so that each return and throw below gives the scratch record
    // back.
    TTampon tampon(FTable);
    const QString titreConversion = Format(QStringLiteral("LireArticle %s : Erreur de convertion"), {FNom});
    if (Options().AvecCanaris) {
        uint32_t canari = 0;
        bool lu = false;
        try {
            lu = AFormatter->ReadLongWord(canari) >= 0;
        } catch (const std::exception&) {
        }
        // No record follows this canary, so returning at once leaves the stream at the next
        // article.
        if (lu && canari == CanariArticleNonEcrit) {
            AResultat = NouvelleErreur(Format(QStringLiteral("%s - Article non écrit"), {FNom}));
            return;
        }
        // A wrong value means that the reader and the stream have drifted apart. Reading on would
        // turn arbitrary bytes into articles, hence an exception and not a chained error.
        if (!lu || canari != CanariArticle)
            throw EExceptionLectureFichier(
                NouvelleErreur(Format(QStringLiteral("%s - Canary article non vérifié (décalage ?)"), {FNom})).get());
    }
    TConteneurParametre* conteneur = Conteneur();
    try {
        if (Options().LectureEcriturePropre) {
            Serialiseur()->ReinitialiserMemoire(conteneur->FAdresseValeur, true);
            LireArticlePropre(AFormatter, conteneur->FAdresseValeur);
        } else {
            LireArticleStocke(AFormatter, conteneur);
        }
    } catch (const std::exception&) {
        // How much of the record was consumed is unknown at this point, so the next canary could
        // not be found.
        throw EExceptionLectureFichier();
    }

    IPtr<IErreur> erreur;
    try {
        FTable->InitialiserArticle(tampon.get());
        // Each action is reset for every article before conversion, and runs further down only if
        // the table accepted the article.
        for (auto& a : FActionsPostLecture)
            a->Init();
        IPtr<IResultat> r;
        ConvertirVersArticle(conteneur, tampon.get(), false, r);
        // AResultat is still null here, so a dropped article leaves no error, and neither the
        // counter nor the table is touched.
        if (Supports<IArticleIgnore>(r.get()))
            return;
        // A conversion error is reported but does not stop the creation below.
        ChainerResultat(r.get(), erreur, titreConversion);
        const Cardinal ident = FTable->IdentEnregistrement(tampon.get());
        // NumeroParIdent finds articles by ident for later changes, so a record without one is
        // reported and not created.
        if (ident == 0) {
            ChainerResultat(NouvelleErreur(Format(QStringLiteral("LireArticle %s : Ident = 0"), {FNom})).get(), erreur,
                            titreConversion);
            AResultat = erreur;
            return;
        }
        // The counter is raised, not lowered: at 40, an ident of 57 moves it to 57 and an ident of
        // 12 leaves it. Creer hands out DernierIdent + 1, so a lagging counter would give an ident
        // already in use.
        if (FTable->DernierIdent() < ident)
            FTable->SetDernierIdent(ident);
        const Cardinal n = FTable->Creer(tampon.get());
        IPtr<IResultat> r2;
        if (n != 0) {
            ApresLectureArticle(conteneur->FAdresseValeur, n, tampon.get(), r2);
            for (auto& a : FActionsPostLecture) {
                IPtr<IResultat> ra;
                a->DoExecuter(n, ra);
                ChainerResultat(ra.get(), erreur, titreConversion);
            }
        } else {
            const QString texte =
                Format(QStringLiteral("LireArticle %s : Erreur de création - %s"), {FNom, TexteRefusTable(FTable)});
            ChainerResultat(NouvelleErreur(texte).get(), erreur, texte);
        }
        ChainerResultat(r2.get(), erreur, titreConversion);
    } catch (const EExceptionDeserialisationArticle& e) {
        // The bytes of this article are fully read by now, so its conversion failure can be
        // chained and the next article read. Other exceptions pass through.
        ChainerResultat(NouvelleErreur(MessageResultat(e)).get(), erreur, titreConversion);
    }
    AResultat = erreur;
}

void TNetXi::ApresLecture(IPtr<IResultat>& AResultat)
{
    TCustomNetTable::ApresLecture(AResultat);
    if (!FTable)
        return;
    // Initial articles are skipped when owner state 7 is set or there is no base; the dictionary's
    // pass below runs in either case, after them.
    if (!EtatOwner(7) && FBaseXi)
        FBaseXi->CreerArticlesInitiaux(&FTable->ClassType(),
                                       InfosNetBase() ? InfosNetBase()->ArticlesInitiauxSansCreation() : false);
    if (FDictionnaire)
        FDictionnaire->TraiterPostTable(&FTable->ClassType());
}

// ------------------------------------------------------------- persistence

Cardinal TNetXi::Creer(void* AEnregistrement)
{
    // With DernierIdent at 41 the record gets 42, replacing any ident the caller put there. The
    // counter itself moves after the table's creation call.
    const Cardinal ident = FTable->DernierIdent() + 1;
    FTable->AffecterIdent(AEnregistrement, ident);
    AvantModification(TypeNetCommande::C, 0, AEnregistrement);
    const Cardinal n = FTable->Creer(AEnregistrement);
    if (n == 0) {
        // The refusing hook is asked for its text only when the table reports a refusal; for other
        // failures the text stays empty.
        const QString index =
            FTable->Resultat() == ResultatXi::CreationRefusee ? TexteRefusTable(FTable) : QString();
        IPtr<IResultat> r(New<TResultatBaseCreationImpossible>(FTable, index));
        r->Declencher();
    }
    FTable->SetDernierIdent(ident);
    // Recording needs the article's number, which exists only once the table has created it.
    EnregistrerModification(TypeNetCommande::C, n);
    if (FSession)
        FSession->Ouvrir();
    ApresModification(TypeNetCommande::C, n);
    // The caller's record is read again last, so that it shows the article as it stands after
    // ApresModification.
    FTable->LireArticle(n, AEnregistrement);
    return n;
}

bool TNetXi::Modifier(Cardinal ANumero, void* AEnregistrement)
{
    // The listener gets the new values while the table still holds the old article under ANumero.
    AvantModification(TypeNetCommande::M, ANumero, AEnregistrement);
    if (!FTable->Modifier(ANumero, AEnregistrement)) {
        const QString index =
            FTable->Resultat() == ResultatXi::ModificationRefusee ? TexteRefusTable(FTable) : QString();
        IPtr<IResultat> r(New<TResultatBaseModificationImpossible>(FTable, index));
        r->Declencher();
    }
    EnregistrerModification(TypeNetCommande::M, ANumero);
    if (FSession)
        FSession->Ouvrir();
    ApresModification(TypeNetCommande::M, ANumero);
    FTable->LireArticle(ANumero, AEnregistrement);
    return true;
}

bool TNetXi::Supprimer(Cardinal ANumero)
{
    {
        TTampon tampon(FTable);
        // The caller supplies just a number, so the article is read into a scratch record for the
        // listener. The inner block gives that record back before the deletion.
        FTable->LireArticle(ANumero, tampon.get());
        AvantModification(TypeNetCommande::S, ANumero, tampon.get());
    }
    // Unlike creation and modification, recording comes before the change, while ANumero still
    // designates the article.
    EnregistrerModification(TypeNetCommande::S, ANumero);
    if (!FTable->Supprimer(ANumero)) {
        IPtr<IResultat> r(New<TResultatBaseSuppressionImpossible>(FTable));
        r->Declencher();
    }
    if (FSession)
        FSession->Ouvrir();
    ApresModification(TypeNetCommande::S, ANumero);
    return true;
}

// ------------------------------------------------------------------ replay

void TNetXi::AppliquerCommande(TCommandeModification* ACommande, IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // A null command fails this cast too and is reported as "nil".
    auto* c = dynamic_cast<TCommandeModificationArticle*>(ACommande);
    if (!c) {
        AResultat = NouvelleErreur(
            Format(QStringLiteral("%s : commande %s non applicable"), {FNom, ACommande ? ACommande->ClassName() : "nil"}));
        return;
    }
    try {
        TConteneurParametre* conteneur = c->GetConteneur();
        AppliquerModification(conteneur, c->GetOperation(), c->GetIdent(), AResultat);
    } catch (const std::exception& e) {
        // Exceptions raised while applying end up in AResultat, so the caller has one place to
        // look.
        AResultat = NouvelleErreur(MessageDe(e));
    }
}

void TNetXi::AppliquerModification(TConteneurParametre* AConteneur, TypeNetCommande AOperation, Cardinal AIdent,
                                   IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    if (!FTable)
        return;
    const bool chargement = ModeChargement();
    Cardinal numero = 0;
    // A creation has no article yet, so numero stays 0, which is also the "not found" answer of
    // NumeroParIdent.
    if (AOperation != TypeNetCommande::C) {
        numero = FTable->NumeroParIdent(AIdent);
        if (numero == 0) {
            // Nothing to change, but a replicated change must not vanish unseen.
            AResultat = NouvelleErreur(Format(QStringLiteral("%s - IDENT = %u"), {MessageArticleInexistant(), AIdent}));
            return;
        }
    }
    if (!chargement) {
        try {
            AvantModificationDistante(AOperation, numero);
        } catch (...) {
            // A replicated change is applied whatever a listener did before it.
            SignalerExceptionIgnoree("notification before a replicated change");
        }
    }
    TTampon tampon(FTable);
    // A creation starts from an initialised record, a modification from the stored article, which
    // the conversion then works on. A deletion reads it so that the listener can see what goes.
    if (AOperation == TypeNetCommande::C)
        FTable->InitialiserArticle(tampon.get());
    else
        FTable->LireArticle(numero, tampon.get());
    if (AOperation != TypeNetCommande::S) {
        IPtr<IResultat> r;
        ConvertirVersArticle(AConteneur, tampon.get(), AOperation == TypeNetCommande::M, r);
        // A conversion result does not stop the change, but it suppresses the closing remote
        // notification unless it is null.
        if (r)
            AResultat = r;
    }
    if (!chargement) {
        try {
            AvantModification(AOperation, numero, tampon.get());
        } catch (...) {
            // A replicated change is applied whatever a listener did before it.
            SignalerExceptionIgnoree("notification before a replicated change");
        }
    }
    IPtr<IResultat> refus;
    // Read after the listener has run, so an ident it altered in the record is the one that
    // counts.
    const Cardinal ident = FTable->IdentEnregistrement(tampon.get());
    switch (AOperation) {
    case TypeNetCommande::C: {
        const Cardinal n = FTable->Creer(tampon.get());
        if (n != 0) {
            if (FTable->DernierIdent() < ident)
                FTable->SetDernierIdent(ident);
            // While a base is loading, the after-read hook takes the place of the change
            // notification.
            if (chargement) {
                IPtr<IResultat> r;
                ApresLectureArticle(AConteneur->FAdresseValeur, n, tampon.get(), r);
            } else {
                ApresModification(AOperation, n);
            }
        } else {
            // The table's result is shown with its sign reversed: -3 would appear as 3.
            refus = NouvelleErreur(Format(QStringLiteral("Impossible de créer un article (%s) - Erreur = %d"),
                                          {FNom, -FTable->Resultat()}));
        }
        break;
    }
    case TypeNetCommande::M:
        if (FTable->DernierIdent() < ident)
            FTable->SetDernierIdent(ident);
        if (FTable->Modifier(numero, tampon.get())) {
            if (chargement) {
                IPtr<IResultat> r;
                ApresLectureArticle(AConteneur->FAdresseValeur, numero, tampon.get(), r);
            } else {
                ApresModification(AOperation, numero);
            }
        } else {
            refus = NouvelleErreur(Format(QStringLiteral("Impossible de modifier unarticle (%s) - Erreur = %d"),
                                          {FNom, -FTable->Resultat()}));
        }
        break;
    case TypeNetCommande::S:
        if (FTable->Supprimer(numero)) {
            if (!chargement)
                ApresModification(AOperation, 0);
        } else {
            refus = NouvelleErreur(Format(QStringLiteral("Impossible de supprimer un article (%s) - Erreur = %d"),
                                          {FNom, -FTable->Resultat()}));
        }
        break;
    }
    // A refusal by the table replaces an earlier conversion result, since it says that the change
    // was not made.
    if (refus)
        AResultat = refus;
    if (!chargement && !AResultat)
        ApresModificationDistante(AOperation, numero);
}

} // namespace sorv
