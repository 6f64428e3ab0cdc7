/*
 * Defines the test order classes, their counters and their registration. An order's Traiter counts
 * the call, then answers through AResultat or throws, so a test picks the outcome by the text it
 * puts in the order. DeclarerOrdresEssai must run before such orders are created or read.
 */
#include "tests/net/orders/OrdresEssai.h"
#include "tests/net/orders/BancOrdres.h"

namespace sorv::essai {

SORV_DEFINIR_CLASSE_SERIALISABLE(TOrdreEssai, TOrdreReseau)
SORV_DEFINIR_CLASSE_SERIALISABLE(TCommandeEssai, TCommandeReseau)
SORV_DEFINIR_CLASSE_SERIALISABLE(TOrdreIncomplet, TOrdreReseau)
SORV_DEFINIR_CLASSE_SERIALISABLE(TRequeteEssai, TRequeteReseau)
SORV_DEFINIR_CLASSE(TRoleFaux, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TRoleEssai, TObjetInterfacable, nullptr, nullptr)

int TOrdreEssai::Traitements = 0;
// Lets a test see which text reached the processing when the order object itself is out of its
// reach.
QString TOrdreEssai::DernierTexte;
std::function<void(TOrdreEssai*)> TOrdreEssai::PendantTraitement;
int TCommandeEssai::Traitements = 0;
int TRequeteEssai::Traitements = 0;
int TCommandeEssai::Reponses = 0;

// The counter and DernierTexte are set before the callback and before any throw, so they are right
// even when the processing raises.
void TOrdreEssai::Traiter(IPtr<IResultat>& AResultat)
{
    ++Traitements;
    const QString texte = GetParametreString(1);
    DernierTexte = texte;
    if (PendantTraitement)
        PendantTraitement(this);
    if (texte == QLatin1String("leve")) {
        IPtr<IResultat> cause = NouvelleErreur(QStringLiteral("cause profonde"));
        IPtr<IResultat> tete = NouvelleErreur(QStringLiteral("refusé par le serveur"));
        tete->AjouterResultat(cause.get());
        throw EResultat(tete.get());
    }
    if (texte == QLatin1String("exception"))
        throw EConvertError(QStringLiteral("valeur illisible"));
    // An answer as large as the order.
    if (texte.startsWith(QLatin1String("echo:"))) {
        // Skips the five characters of "echo:", so "echo:abc" answers "abc".
        AResultat = NouvelleErreur(texte.mid(5));
        return;
    }
    if (texte == QLatin1String("erreur")) {
        AResultat = NouvelleErreur(QStringLiteral("non"));
        return;
    }
    AResultat = IPtr<IResultat>(New<TResultat>());
}

void TRequeteEssai::Traiter(IPtr<IResultat>& AResultat)
{
    ++Traitements;
    AResultat = IPtr<IResultat>(New<TResultat>());
}

void TCommandeEssai::Traiter(IPtr<IResultat>& AResultat)
{
    ++Traitements;
    // A command answers no result at all, where TRequeteEssai answers a neutral one.
    AResultat = nullptr;
}

void TCommandeEssai::TraiterReponse(IPtr<IResultat>& AResultat)
{
    ++Reponses;
    AResultat = nullptr;
}

void DeclarerOrdresEssai()
{
    static bool fait = false;
    if (fait)
        return;
    fait = true;
    // The base order types come first because the test classes derive from them.
    RegisterOrdresReseauTypes();
    // Properties are published before the class's meta-information is declared. Their order here
    // gives the parameter indices, Texte 1 and Nombre 2.
    DeclarerProprietesPubliees(TOrdreEssai::Classe(), {{QStringLiteral("Texte"), TypeInfo<QString>()},
                                                       {QStringLiteral("Nombre"), TypeInfo<int32_t>()}});
    DeclarerProprietesPubliees(TCommandeEssai::Classe(), {{QStringLiteral("Texte"), TypeInfo<QString>()}});
    DeclarerProprietesPubliees(TOrdreIncomplet::Classe(), {{QStringLiteral("Court"), TypeInfo<int16_t>()}});
    TSerializable::DeclarerMetaInfoClasseSerializable(TOrdreEssai::Classe());
    TSerializable::DeclarerMetaInfoClasseSerializable(TCommandeEssai::Classe());
    DeclarerProprietesPubliees(TRequeteEssai::Classe(), {{QStringLiteral("Texte"), TypeInfo<QString>()}});
    TSerializable::DeclarerMetaInfoClasseSerializable(TRequeteEssai::Classe());
}

} // namespace sorv::essai
