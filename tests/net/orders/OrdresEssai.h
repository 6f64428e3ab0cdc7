#pragma once
// Order classes and a recording role for the order tests.

#include "net/orders/Interlocuteurs.h"
#include "net/orders/ServicesInvocablesReseau.h"

#include <QStringList>

namespace sorv::essai {

// Published: ResultatTraiter, Texte (string), Nombre (integer). What the
// processing does depends on Texte: "leve" raises EResultat, "erreur"
// answers an error, "echo:TEXT" answers an error whose message is TEXT,
// "exception" raises a plain Exception, anything else
// answers a neutral result.
class TOrdreEssai : public TOrdreReseau {
    SORV_CLASSE(TOrdreEssai, TOrdreReseau)
    using TOrdreReseau::TOrdreReseau;
    void Traiter(IPtr<IResultat>& AResultat) override;
    static int Traitements;
    static QString DernierTexte;
    // Run inside the processing when set.
    static std::function<void(TOrdreEssai*)> PendantTraitement;
};

// A command (not synchronous by default) with one property, Texte.
class TCommandeEssai : public TCommandeReseau {
    SORV_CLASSE(TCommandeEssai, TCommandeReseau)
    using TCommandeReseau::TCommandeReseau;
    void Traiter(IPtr<IResultat>& AResultat) override;
    void TraiterReponse(IPtr<IResultat>& AResultat) override;
    static int Traitements;
    static int Reponses;
};

// A request (an order a base may process) with one property, Texte;
// answers a neutral result.
class TRequeteEssai : public TRequeteReseau {
    SORV_CLASSE(TRequeteEssai, TRequeteReseau)
    using TRequeteReseau::TRequeteReseau;
    void Traiter(IPtr<IResultat>& AResultat) override;
    static int Traitements;
};

// A property whose type has no parameter class.
class TOrdreIncomplet : public TOrdreReseau {
    SORV_CLASSE(TOrdreIncomplet, TOrdreReseau)
    using TOrdreReseau::TOrdreReseau;
    void Traiter(IPtr<IResultat>& AResultat) override { AResultat = nullptr; }
};

// Records what an interlocutor hands it.
class TRoleFaux : public TObjetInterfacable, public virtual ICommuniquantReseau {
    SORV_CLASSE(TRoleFaux, TObjetInterfacable)
    SORV_INTERFACES(ICommuniquantReseau)
    TRoleFaux() : TObjetInterfacable(true) {}

    void EnvoyerOrdreReseauSynchrone(uint8_t p, const TypeInfosEchange& i, TOrdreReseau* o, int32_t a,
                                     IPtr<IResultat>& r) override
    {
        Noter(QStringLiteral("sync"), p, i, o, a);
        r = nullptr;
    }
    void EnvoyerOrdreReseauAsynchrone(uint8_t p, const TypeInfosEchange& i, TOrdreReseau* o, int32_t a,
                                      IPtr<IResultat>& r) override
    {
        Noter(QStringLiteral("async"), p, i, o, a);
        r = nullptr;
    }
    TGestionnaireInvocateursMultiples* GetGestionnaireInvocateurs() override { return &Gestionnaire; }
    bool GetUdpActif() override { return UdpActif; }
    bool GetTcpActif() override { return TcpActif; }

    // "sync 1 ident=42 genre=2 TOrdreEssai attendue=1 aut=5"
    void Noter(const QString& AMode, uint8_t p, const TypeInfosEchange& i, TOrdreReseau* o, int32_t a)
    {
        Envois << QStringLiteral("%1 %2 ident=%3 genre=%4 %5 attendue=%6 aut=%7")
                      .arg(AMode)
                      .arg(p)
                      .arg(i.IdentConnexion)
                      .arg(int(i.Genre))
                      .arg(o->ClassName())
                      .arg(int(o->FReponseAttendue))
                      .arg(a);
    }

    QStringList Envois;
    bool TcpActif = true;
    bool UdpActif = false;
    TGestionnaireInvocateursMultiples Gestionnaire;
};

// Declares the test classes once (after RegisterOrdresReseauTypes).
void DeclarerOrdresEssai();

} // namespace sorv::essai
