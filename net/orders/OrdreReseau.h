#pragma once
// Network orders: objects built and filled on one side, processed here or
// on a peer that re-creates them from their class name, with an answer that
// may come back. The request and answer formats select which parameters
// travel; the behaviours decide where and how an order is executed.

#include "net/orders/InterfacesOrdres.h"
#include "net/orders/Serializable.h"

#include <memory>

namespace sorv {

// --------------------------------------------------------------- formats

// Writes and reads what an object answering IFSModeRequete puts in a request;
// any other object completely.
class TFSModeRequete : public TFSComplet {
    SORV_FORMAT(TFSModeRequete, TFSComplet)
    void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
    void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
};

// The same for what goes in an answer (IFSModeReponse).
class TFSModeReponse : public TFSComplet {
    SORV_FORMAT(TFSModeReponse, TFSComplet)
    void Serialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
    void Deserialiser(IInterface* AObjet, IFormatter* AFormatter) const override;
};

// ---------------------------------------------------------------- orders

class TOrdreReseau : public TSerializable,
                     public virtual IComportementLocal,
                     public virtual IFSModeReponse,
                     public virtual IFSModeRequete {
    SORV_CLASSE(TOrdreReseau, TSerializable)
    SORV_INTERFACES(IComportementLocal, IFSModeReponse, IFSModeRequete)

    // Orders are freed by whoever created or received them.
    explicit TOrdreReseau(bool AAutoLiberation = false);

    static void DeclarerInstanciateurOrdre(const TClasse& AClasse, IMetaInfoClasse* AMeta);

    // The processing at the receiver.
    virtual void Traiter(IPtr<IResultat>& AResultat) = 0;
    // Which parameters travel with the request and with the answer; a filter
    // may also replace the format used for that one parameter.
    virtual bool EstParametreRequete(int32_t ANumero, TClasseFormat& AFormat);
    virtual bool EstParametreReponse(int32_t ANumero, TClasseFormat& AFormat);
    // IFSModeRequete, IFSModeReponse
    void SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void SerialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void DeserialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat) override;
    virtual void AvantTraitement() {}
    virtual void ApresTraitement() {}
    // With no behaviour: the interlocutor's default one. The result is null
    // when nothing was done or nothing came back.
    virtual void Executer(TClasseComportementCS AComportement, int32_t AAutorisationsSpeciales,
                          IPtr<IResultat>& AResultat);
    // An answer object received for an order sent without waiting.
    virtual void TraiterReponse(IPtr<IResultat>& AResultat);

    // IComportementLocal
    void TraiterLocalement(IPtr<IResultat>& AResultat) override;

    IPtr<IResultat> ResultatTraiter() const;
    void SetResultatTraiter(IResultat* AResultat);

    IPtr<IInterlocuteur> FInterlocuteur;
    int32_t FConnexionEmetteur = 0;
    bool FSynchroneParDefaut = true;
    bool FReponseAttendue = false;
};

class TCommandeReseau : public TOrdreReseau {
    SORV_CLASSE(TCommandeReseau, TOrdreReseau)
    explicit TCommandeReseau(bool AAutoLiberation = false);
    explicit TCommandeReseau(IInterlocuteur* AInterlocuteur);
};

// Carries an exception back to the side that sent an order; processing it
// raises the exception there.
class TOrdreDeclencherException : public TCommandeReseau {
    SORV_CLASSE(TOrdreDeclencherException, TCommandeReseau)
    explicit TOrdreDeclencherException(bool AAutoLiberation = false);
    // The exception's class and message are kept (a copy of it); anything
    // else becomes an EExceptionSerialisable with the same message.
    TOrdreDeclencherException(const std::exception& AException, IInterlocuteur* AInterlocuteur);

    void Traiter(IPtr<IResultat>& AResultat) override;
    void TraiterReponse(IPtr<IResultat>& AResultat) override;
    void SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void SerialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat) override;
    void DeserialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat) override;

    const EExceptionSerialisable* ExceptionPortee() const { return FException.get(); }

protected:
    ~TOrdreDeclencherException() override;

private:
    [[noreturn]] void Declencher();
    void LireException(IFormatter* AFormatter, TClasseFormat AFormat);

    std::unique_ptr<EExceptionSerialisable> FException;
};

// ------------------------------------------------------------- behaviours

class TComportementCS : public TObject {
    SORV_CLASSE(TComportementCS, TObject)
    virtual void Executer(TObject* AObjet, IInterlocuteur* AInterlocuteur, IPtr<IResultat>& AResultat,
                          int32_t AAutorisationsSpeciales) const = 0;
};

#define SORV_COMPORTEMENT(T)                                                   \
    class T : public TComportementCS {                                         \
        SORV_CLASSE(T, TComportementCS)                                        \
        static TClasseComportementCS Comportement()                            \
        {                                                                      \
            static const T instance;                                           \
            return &instance;                                                  \
        }                                                                      \
        void Executer(TObject* AObjet, IInterlocuteur* AInterlocuteur, IPtr<IResultat>& AResultat, \
                      int32_t AAutorisationsSpeciales) const override;         \
    };

SORV_COMPORTEMENT(TComportementLocal)
SORV_COMPORTEMENT(TComportementSynchrone)
SORV_COMPORTEMENT(TComportementAsynchrone)
#undef SORV_COMPORTEMENT

// ------------------------------------------------------- reading orders

// The class an order name received from a peer designates: only a
// registered class deriving from AFamille (an order class by default);
// null otherwise, and nothing is created.
const TClasse* ClasseOrdreRecu(const QString& ANom, const TClasse& AFamille = TOrdreReseau::Classe());

// Reads an object written with WriteObjet whose name must be that of a
// registered order class (and of AAttendue when given); EExceptionOrdreReseau
// for anything else, before anything is created. The caller owns the order.
TOrdreReseau* LireOrdreReseau(IFormatter* AFormatter, TClasseFormat AFormat, const TClasse* AAttendue = nullptr);

SORV_DECLARER_EXCEPTION_SIMPLE(EExceptionOrdreReseau, Exception)

// Frees an order (nothing for null).
struct LiberateurOrdre {
    void operator()(TOrdreReseau* p) const { if (p) p->Free(); }
};
using OrdrePossede = std::unique_ptr<TOrdreReseau, LiberateurOrdre>;

// Declares the formats, the order classes and their properties; called once
// at start after RegisterCoreTypes.
void RegisterOrdresReseauTypes();

} // namespace sorv
