/*
 * Runs network orders in place or through an interlocutor, and moves their parameters over the
 * wire in two passes, request and response. Executer chooses a behaviour: the local one processes
 * the order here, the synchronous and asynchronous ones hand it to the matching interface of the
 * interlocutor. At the receiver, LireOrdreReseau turns a class name into an order and lets the
 * given format fill it. Parameter 0 holds the result and by default travels only in the response,
 * the others only in the request. Exception orders carry an error to the other side and raise it
 * when they are processed there.
 */
#include "net/orders/OrdreReseau.h"

#include "core/services/DictionnaireExtensions.h"

namespace sorv {

namespace {
class TInstanciateurOrdreReseau : public TInstanciateurObjetSerialisable {
    SORV_CLASSE(TInstanciateurOrdreReseau, TInstanciateurObjetSerialisable)
    using TInstanciateurObjetSerialisable::TInstanciateurObjetSerialisable;
    // The registry's own instantiation serves objects named inside other
    // objects, held by counted references: an order a peer puts there frees
    // itself with them. Received orders come from CreerObjet(False) and
    // belong to their reader.
    TObject* CreerObjet() override { return TInstanciateurObjetSerialisable::CreerObjet(true); }
};

IInterface* CommeInterface(TOrdreReseau* AOrdre)
{
    return static_cast<IComportementLocal*>(AOrdre);
}
} // namespace

SORV_DEFINIR_CLASSE(TInstanciateurOrdreReseau, TInstanciateurObjetSerialisable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFSModeRequete, TFSComplet, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TFSModeReponse, TFSComplet, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TOrdreReseau, TSerializable, nullptr, &TOrdreReseau::DeclarerInstanciateurOrdre)
SORV_DEFINIR_CLASSE(TCommandeReseau, TOrdreReseau, nullptr, nullptr)
SORV_DEFINIR_CLASSE_SERIALISABLE(TOrdreDeclencherException, TCommandeReseau)
SORV_DEFINIR_CLASSE(TComportementLocal, TComportementCS, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TComportementSynchrone, TComportementCS, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TComportementAsynchrone, TComportementCS, nullptr, nullptr)
SORV_DEFINIR_CLASSE(EExceptionOrdreReseau, Exception, nullptr, nullptr)

SORV_DEFINIR_CLASSE(TComportementCS, TObject, nullptr, nullptr)

// ------------------------------------------------------------------ formats

void TFSModeRequete::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    // An object that implements the mode interface decides what it writes; anything else is
    // written whole. Passing this format along keeps nested values in request mode. The last
    // argument of SerialiserComplet is the direction: false writes, true reads.
    if (IPtr<IFSModeRequete> r = Query<IFSModeRequete>(AObjet))
        r->SerialiserRequete(AFormatter, this);
    else
        SerialiserComplet(AObjet, AFormatter, this, false);
}

void TFSModeRequete::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    if (IPtr<IFSModeRequete> r = Query<IFSModeRequete>(AObjet))
        r->DeserialiserRequete(AFormatter, this);
    else
        SerialiserComplet(AObjet, AFormatter, this, true);
}

// Mirrors the request format with the response interface, so one order can write different
// contents in each direction depending only on the format given.
void TFSModeReponse::Serialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    if (IPtr<IFSModeReponse> r = Query<IFSModeReponse>(AObjet))
        r->SerialiserReponse(AFormatter, this);
    else
        SerialiserComplet(AObjet, AFormatter, this, false);
}

void TFSModeReponse::Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const
{
    if (IPtr<IFSModeReponse> r = Query<IFSModeReponse>(AObjet))
        r->DeserialiserReponse(AFormatter, this);
    else
        SerialiserComplet(AObjet, AFormatter, this, true);
}

// ------------------------------------------------------------------- orders

TOrdreReseau::TOrdreReseau(bool AAutoLiberation) : TSerializable(AAutoLiberation) {}

// The instantiator is registered under both interface identifiers, with a separate instance for
// each. LireOrdreReseau looks it up by the second one.
void TOrdreReseau::DeclarerInstanciateurOrdre(const TClasse& AClasse, IMetaInfoClasse* AMeta)
{
    IPtr<IAvecConteneur> a(New<TInstanciateurOrdreReseau>(AClasse));
    AMeta->AjouterInterface(IInstanciateur::IID, a.get());
    IPtr<IAvecConteneur> b(New<TInstanciateurOrdreReseau>(AClasse));
    AMeta->AjouterInterface(IInstanciateurObjetSerialisable::IID, b.get());
}

namespace {
// Read through a format, then checked: an interface value must be a counted
// object; an exception named there by a peer is dropped and refused.
void LireParametre(TClasseFormat AFormat, ICustomParametre* AParametre, IFormatter* AFormatter)
{
    AFormat->Deserialiser(AParametre, AFormatter);
    // Only interface parameters need the check; other kinds are accepted as read.
    auto* p = dynamic_cast<TParametreInterface*>(AParametre->GetObjetParametre());
    if (!p)
        return;
    if (auto* e = dynamic_cast<Exception*>(p->GetValeur().get())) {
        // One read as a reference goes with its last one; otherwise it is ours.
        const bool parReferences = LibereParReferences(e);
        // Whether references free the exception has to be asked before this line, because dropping
        // the value may already destroy it. Deleting it afterwards in that case would free it
        // twice.
        p->SetValeur(nullptr);
        if (!parReferences)
            delete e;
        throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
    }
}
} // namespace

// With three parameters, the request carries 1 and 2 and the response carries 0. An override may
// also replace the format, which is passed by reference, to write one parameter differently.
bool TOrdreReseau::EstParametreRequete(int32_t ANumero, TClasseFormat&)
{
    return ANumero != 0;
}

bool TOrdreReseau::EstParametreReponse(int32_t ANumero, TClasseFormat&)
{
    return ANumero == 0;
}

void TOrdreReseau::SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // The flag leads the request, so the receiver knows whether an answer is expected before it
    // reads any parameter.
    AFormatter->WriteBoolean(FReponseAttendue);
    for (int32_t i = 0; i < NombreParametres(); ++i) {
        // A fresh copy for each parameter, so that a format replaced for one does not leak into
        // the next.
        TClasseFormat f = AFormat;
        if (EstParametreRequete(i, f))
            f->Serialiser(FParametres[std::size_t(i)].get(), AFormatter);
    }
}

void TOrdreReseau::DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    AFormatter->ReadBoolean(FReponseAttendue);
    for (int32_t i = 0; i < NombreParametres(); ++i) {
        // This loop finds no parameter number or name in the stream: both ends must give the same
        // answers from EstParametreRequete, or the values shift.
        TClasseFormat f = AFormat;
        if (EstParametreRequete(i, f))
            LireParametre(f, FParametres[std::size_t(i)].get(), AFormatter);
    }
}

void TOrdreReseau::SerialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat)
{
    for (int32_t i = 0; i < NombreParametres(); ++i) {
        TClasseFormat f = AFormat;
        if (EstParametreReponse(i, f))
            f->Serialiser(FParametres[std::size_t(i)].get(), AFormatter);
    }
}

void TOrdreReseau::DeserialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat)
{
    for (int32_t i = 0; i < NombreParametres(); ++i) {
        TClasseFormat f = AFormat;
        if (EstParametreReponse(i, f))
            LireParametre(f, FParametres[std::size_t(i)].get(), AFormatter);
    }
}

// The result is stored in parameter 0 before ApresTraitement, so that hook can read it through
// ResultatTraiter, and a later response can carry it. If Traiter throws, ApresTraitement is
// skipped and the caller's AResultat is left as it was.
void TOrdreReseau::TraiterLocalement(IPtr<IResultat>& AResultat)
{
    AvantTraitement();
    IPtr<IResultat> r;
    Traiter(r);
    SetResultatTraiter(r.get());
    ApresTraitement();
    AResultat = r;
}

void TOrdreReseau::Executer(TClasseComportementCS AComportement, int32_t AAutorisationsSpeciales,
                            IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    TClasseComportementCS comportement = AComportement;
    // An explicit behaviour wins over the interlocutor's default. With neither, nothing runs and
    // the result stays null, with no error reported.
    if (!comportement && FInterlocuteur)
        comportement = FInterlocuteur->GetComportementParDefaut();
    if (!comportement)
        return;
    // Puts the flag back when the method ends, by exception too, so one execution does not change
    // how the order behaves in the next. The old value is captured here, before the assignment
    // below.
    struct TRestaurer {
        bool& Drapeau;
        bool Valeur;
        ~TRestaurer() { Drapeau = Valeur; }
    } restaurer{FReponseAttendue, FReponseAttendue};
    // FSynchroneParDefaut asks for an answer whatever the behaviour. A command clears it, so under
    // the asynchronous behaviour it gets false || false and expects none, while under the
    // synchronous one it gets true.
    FReponseAttendue = FSynchroneParDefaut || comportement->InheritsFrom(TComportementSynchrone::Classe());
    // Local processing needs no interlocutor, so an order without one can still run this way.
    if (comportement->InheritsFrom(TComportementLocal::Classe()))
        TraiterLocalement(AResultat);
    else
        comportement->Executer(this, FInterlocuteur.get(), AResultat, AAutorisationsSpeciales);
}

// By default a response calls for no further work; the exception order overrides this to raise
// what it received.
void TOrdreReseau::TraiterReponse(IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
}

IPtr<IResultat> TOrdreReseau::ResultatTraiter() const
{
    // A value that is not an IResultat comes back as null.
    return Query<IResultat>(GetParametreInterface(0));
}

void TOrdreReseau::SetResultatTraiter(IResultat* AResultat)
{
    SetParametreInterface(0, AResultat);
}

TCommandeReseau::TCommandeReseau(bool AAutoLiberation) : TOrdreReseau(AAutoLiberation)
{
    FSynchroneParDefaut = false;
}

TCommandeReseau::TCommandeReseau(IInterlocuteur* AInterlocuteur) : TCommandeReseau(false)
{
    FInterlocuteur = AInterlocuteur;
}

// ------------------------------------------------------ exception orders

TOrdreDeclencherException::TOrdreDeclencherException(bool AAutoLiberation) : TCommandeReseau(AAutoLiberation) {}

// Keeps as much of the error as can travel. A serialisable exception is cloned with its class,
// another Exception is reduced to its message, and any other std::exception to its what() text
// read as UTF-8. The order owns its copy, so it can outlive the handler that caught the original.
TOrdreDeclencherException::TOrdreDeclencherException(const std::exception& AException,
                                                     IInterlocuteur* AInterlocuteur)
    : TCommandeReseau(AInterlocuteur)
{
    if (auto* e = dynamic_cast<const EExceptionSerialisable*>(&AException))
        FException.reset(static_cast<EExceptionSerialisable*>(e->Clone()));
    else if (auto* x = dynamic_cast<const Exception*>(&AException))
        FException = std::make_unique<EExceptionSerialisable>(x->Message());
    else
        FException = std::make_unique<EExceptionSerialisable>(QString::fromUtf8(AException.what()));
}

TOrdreDeclencherException::~TOrdreDeclencherException() = default;

// Does not return normally. An order without an exception raises its own error, and the throw
// after Raise covers a Raise that would come back.
void TOrdreDeclencherException::Declencher()
{
    if (!FException)
        throw EExceptionOrdreReseau(QStringLiteral("Exception absente de la réponse"));
    FException->Raise();
    throw EExceptionOrdreReseau(FException->Message());
}

void TOrdreDeclencherException::Traiter(IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    Declencher();
}

void TOrdreDeclencherException::TraiterReponse(IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    Declencher();
}

void TOrdreDeclencherException::LireException(IFormatter* AFormatter, TClasseFormat AFormat)
{
    // Dropped first so that a failed read leaves no exception from an earlier one behind.
    FException.reset();
    // The order owns the exception it reads (a failed read frees it itself);
    // anything else is freed and refused.
    TObject* o = AFormatter->ReadObject(AFormat);
    // A null object is accepted at this point; the absence is reported later, when Declencher
    // runs.
    if (!o)
        return;
    if (auto* e = dynamic_cast<EExceptionSerialisable*>(o)) {
        FException.reset(e);
        return;
    }
    LibererObjet(o);
    throw EInvalidCast(QStringLiteral("Transtypage incorrect"));
}

// The exception follows the base's fields, and DeserialiserRequete must read in that same order.
// The response methods do likewise, so the error can travel in either direction.
void TOrdreDeclencherException::SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseau::SerialiserRequete(AFormatter, AFormat);
    AFormatter->WriteObject(FException.get(), AFormat);
}

void TOrdreDeclencherException::DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseau::DeserialiserRequete(AFormatter, AFormat);
    LireException(AFormatter, AFormat);
}

void TOrdreDeclencherException::SerialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseau::SerialiserReponse(AFormatter, AFormat);
    AFormatter->WriteObject(FException.get(), AFormat);
}

void TOrdreDeclencherException::DeserialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseau::DeserialiserReponse(AFormatter, AFormat);
    LireException(AFormatter, AFormat);
}

// --------------------------------------------------------------- behaviours

void TComportementLocal::Executer(TObject* AObjet, IInterlocuteur*, IPtr<IResultat>& AResultat, int32_t) const
{
    // The interlocutor and the authorisations play no part here. Executer handles this behaviour
    // itself, so this path serves callers that invoke the behaviour directly.
    AResultat = nullptr;
    if (auto* o = dynamic_cast<TOrdreReseau*>(AObjet))
        o->TraiterLocalement(AResultat);
    else
        AResultat = NouvelleErreur(Format(QStringLiteral("L'objet de classe %s n'est pas un TOrdreReseau"),
                                          {AObjet ? AObjet->ClassName() : QStringLiteral("NIL")}));
}

namespace {
template <class I, class Envoi>
void ExecuterParInterlocuteur(const TComportementCS& AComportement, TObject* AObjet, IInterlocuteur* AInterlocuteur,
                              IPtr<IResultat>& AResultat, Envoi AEnvoi)
{
    AResultat = nullptr;
    // No interlocutor means nothing is sent and the result is null, not an error. This is what
    // makes a broadcast with no registered party a silent no-op.
    if (!AInterlocuteur)
        return;
    auto* ordre = dynamic_cast<TOrdreReseau*>(AObjet);
    if (!ordre) {
        AResultat = NouvelleErreur(Format(QStringLiteral("L'objet de classe %s n'est pas un TOrdreReseau"),
                                          {AObjet ? AObjet->ClassName() : QStringLiteral("NIL")}));
        return;
    }
    if (IPtr<I> i = Query<I>(AInterlocuteur)) {
        AEnvoi(i.get(), ordre);
        return;
    }
    // Reached only when the interlocutor lacks the interface. An order that offers it itself gets
    // a distinct message, since that way of sending is no longer served.
    if (Supports<I>(CommeInterface(ordre))) {
        AResultat = NouvelleErreur(QStringLiteral("Méchanisme de traitement des ordres réseau devenu obsolète"));
        return;
    }
    AResultat = NouvelleErreur(Format(QStringLiteral("Le comportement client serveur %s n'est pas implémenté par la classe"),
                                      {AComportement.ClassName()}));
}
} // namespace

void TComportementSynchrone::Executer(TObject* AObjet, IInterlocuteur* AInterlocuteur, IPtr<IResultat>& AResultat,
                                      int32_t AAutorisationsSpeciales) const
{
    ExecuterParInterlocuteur<IComportementSynchrone>(
        *this, AObjet, AInterlocuteur, AResultat, [&](IComportementSynchrone* i, TOrdreReseau* o) {
            i->EnvoyerSynchrone(o, AAutorisationsSpeciales, AResultat);
        });
}

void TComportementAsynchrone::Executer(TObject* AObjet, IInterlocuteur* AInterlocuteur, IPtr<IResultat>& AResultat,
                                       int32_t AAutorisationsSpeciales) const
{
    ExecuterParInterlocuteur<IComportementAsynchrone>(
        *this, AObjet, AInterlocuteur, AResultat, [&](IComportementAsynchrone* i, TOrdreReseau* o) {
            i->EnvoyerAsynchrone(o, AAutorisationsSpeciales, AResultat);
        });
}

// ---------------------------------------------------------- reading orders

const TClasse* ClasseOrdreRecu(const QString& ANom, const TClasse& AFamille)
{
    // Held for the whole lookup, because the metadata found is still being queried in the final
    // test.
    VerrouMetaInfo verrou;
    IPtr<IMetaInfo> meta = TSingletonMetaInfo::GetMetaInfoParNom(ANom);
    IPtr<IMetaInfoClasse> mc = Query<IMetaInfoClasse>(meta);
    const TClasse* c = mc ? mc->GetClasse() : nullptr;
    // A name read from the stream is accepted only if it denotes a known class that has a factory,
    // descends from the wanted family and has a registered instantiator. A class that exists but
    // lies outside the family gives null, just like an unknown name; raising is left to the
    // caller.
    if (!c || !c->Fabrique || !c->HeriteDe(AFamille) || !Supports<IInstanciateurObjetSerialisable>(mc.get()))
        return nullptr;
    return c;
}

TOrdreReseau* LireOrdreReseau(IFormatter* AFormatter, TClasseFormat AFormat, const TClasse* AAttendue)
{
    QString nom;
    AFormatter->ReadString(nom);
    const TClasse* c = ClasseOrdreRecu(nom);
    // The name is checked before anything is created. An expected class must match exactly: a
    // descendant of it is refused as well.
    if (!c || (AAttendue && c != AAttendue))
        throw EExceptionOrdreReseau(Format(QStringLiteral("Classe d'ordre réseau inattendue \"%s\""), {nom}));
    TObject* o = nullptr;
    {
        // The lock covers only the lookup and the creation; it is released before the contents are
        // read from the stream.
        VerrouMetaInfo verrou;
        IPtr<IInstanciateurObjetSerialisable> inst =
            Query<IInstanciateurObjetSerialisable>(TSingletonMetaInfo::GetMetaInfoParNom(nom));
        // False creates an order that does not free itself, which the guard below relies on.
        o = inst ? inst->CreerObjet(false) : nullptr;
    }
    auto* ordre = dynamic_cast<TOrdreReseau*>(o);
    if (!ordre) {
        LibererObjet(o);
        throw EExceptionOrdreReseau(Format(QStringLiteral("Classe d'ordre réseau inattendue \"%s\""), {nom}));
    }
    // Frees the order if reading its contents throws. On success, release hands it to the caller,
    // who must then free it.
    OrdrePossede garde(ordre);
    // The format selects the pass: the request format ends in DeserialiserRequete, the response
    // format in DeserialiserReponse.
    AFormat->Deserialiser(CommeInterface(ordre), AFormatter);
    return garde.release();
}

} // namespace sorv
