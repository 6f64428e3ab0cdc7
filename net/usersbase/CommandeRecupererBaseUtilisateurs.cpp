/*
 * Fetches the users base from the main server, or only its server profiles, and loads it into the
 * local base manager. The request carries one byte for the choice; Traiter, on the answering side,
 * writes the base into a memory stream that travels in the answer after the same byte. On the
 * asking side the stream is rebuilt, then ChargerBaseRecue reads it into the manager.
 * RecupererBaseUtilisateurs waits for the answer and loads it itself, while
 * DemanderBaseUtilisateurs leaves the loading to TraiterReponse.
 */
#include "net/usersbase/CommandeRecupererBaseUtilisateurs.h"

#include "core/invoke/Crochets.h"
#include "core/object/BinaryFormatter.h"
#include "store/users/GestionBaseUtilisateurs.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TCommandeReseauBaseUtilisateurs, TCommandeReseau, nullptr, nullptr)
SORV_DEFINIR_CLASSE_SERIALISABLE(TCommandeRecupererBaseUtilisateurs, TCommandeReseauBaseUtilisateurs)

namespace {

// The hook lives in a static local to the function, made at first use, so it can be installed from
// another file's static initialisation whatever the order.
TCrochet<bool(const TOrdreReseau&)>& EmetteurAutorise()
{
    static TCrochet<bool(const TOrdreReseau&)> c;
    return c;
}

TCrochet<void(const QString&)>& SurBaseIllisible()
{
    static TCrochet<void(const QString&)> c;
    return c;
}

IPtr<IGestionNetBaseUtilisateurs> Gestionnaire()
{
    IPtr<IGestionNetBaseUtilisateurs> g = GetGestionNetBaseUtilisateurs();
    if (!g)
        throw Exception(QStringLiteral("Aucune base utilisateurs"));
    return g;
}

// Only the binary formatter has ReadStream and WriteStream, which the answer needs; another
// formatter ends in a read error, even when writing.
IBinaryFormatter* Binaire(IFormatter* AFormatter)
{
    auto* b = dynamic_cast<IBinaryFormatter*>(AFormatter);
    if (!b)
        throw EReadError(SReadError);
    return b;
}

} // namespace

void TCommandeRecupererBaseUtilisateurs::DefinirEmetteurAutorise(std::function<bool(const TOrdreReseau&)> ARegle)
{
    EmetteurAutorise().Installer(std::move(ARegle));
}

void TCommandeRecupererBaseUtilisateurs::DefinirSurBaseIllisible(std::function<void(const QString&)> AGestionnaire)
{
    SurBaseIllisible().Installer(std::move(AGestionnaire));
}

TCommandeRecupererBaseUtilisateurs::TCommandeRecupererBaseUtilisateurs(bool AProfilsServeursSeulement)
    : FProfilsServeursSeulement(AProfilsServeursSeulement), FFluxReponse(std::make_unique<TMemoryStream>())
{
    FSynchroneParDefaut = true;
}

void TCommandeRecupererBaseUtilisateurs::Traiter(IPtr<IResultat>& AResultat)
{
    AResultat = nullptr;
    // Only the whole base is guarded: a request for server profiles skips the rule. False is the
    // fallback answer, so the whole base is refused unless a rule grants it.
    if (!FProfilsServeursSeulement && !EmetteurAutorise().AppelerSinon(false, *this))
        throw Exception(SRecuperationBaseRefusee);
    if (!FFluxReponse)
        FFluxReponse = std::make_unique<TMemoryStream>();
    // Emptied first, so that handling the same command twice does not append a second base to the
    // first.
    FFluxReponse->Clear();
    Gestionnaire()->EcrireDansFlux(FFluxReponse.get(), FProfilsServeursSeulement);
}

void TCommandeRecupererBaseUtilisateurs::TraiterReponse(IPtr<IResultat>& AResultat)
{
    TCommandeReseauBaseUtilisateurs::TraiterReponse(AResultat);
    ChargerBaseRecue();
}

// Needs a stream already received and a local base manager, and raises without either. A failed
// read is raised again with its reason, and reported to the hook as well when the whole base was
// asked for.
void TCommandeRecupererBaseUtilisateurs::ChargerBaseRecue()
{
    if (!FFluxReponse)
        throw Exception(QStringLiteral("Aucune réponse reçue"));
    IPtr<IGestionNetBaseUtilisateurs> g = Gestionnaire();
    try {
        g->LireDepuisFlux(FFluxReponse.get(), FProfilsServeursSeulement);
    } catch (const std::exception& e) {
        const QString raison = Format(SBaseRecueIllisible, {QString::fromUtf8(e.what())});
        // The whole base is what the relay serves from: it must not be lost
        // without a word.
        if (!FProfilsServeursSeulement && SurBaseIllisible())
            SurBaseIllisible()(raison);
        throw Exception(raison);
    }
}

void TCommandeRecupererBaseUtilisateurs::SerialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseauBaseUtilisateurs::SerialiserRequete(AFormatter, AFormat);
    AFormatter->WriteByte(FProfilsServeursSeulement ? 1 : 0);
}

void TCommandeRecupererBaseUtilisateurs::DeserialiserRequete(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseauBaseUtilisateurs::DeserialiserRequete(AFormatter, AFormat);
    uint8_t octet = 0;
    AFormatter->ReadByte(octet);
    // Anything but 1 asks for the whole base, which is the guarded request.
    FProfilsServeursSeulement = octet == 1;
}

void TCommandeRecupererBaseUtilisateurs::SerialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseauBaseUtilisateurs::SerialiserReponse(AFormatter, AFormat);
    AFormatter->WriteByte(FProfilsServeursSeulement ? 1 : 0);
    // Stands in for a missing answer, so that a stream always follows the byte and the reader
    // stays in step.
    TMemoryStream vide;
    Binaire(AFormatter)->WriteStream(FFluxReponse ? static_cast<TStream&>(*FFluxReponse) : vide);
}

void TCommandeRecupererBaseUtilisateurs::DeserialiserReponse(IFormatter* AFormatter, TClasseFormat AFormat)
{
    TCommandeReseauBaseUtilisateurs::DeserialiserReponse(AFormatter, AFormat);
    uint8_t octet = 0;
    // Read only to move past it: the command keeps the choice it made in its own request, whatever
    // the answer says.
    AFormatter->ReadByte(octet);
    // Filled aside and taken over only once complete, so a read that raises leaves the former
    // stream in place. The rewind makes the loading start at the first byte.
    auto flux = std::make_unique<TMemoryStream>();
    Binaire(AFormatter)->ReadStream(*flux);
    flux->SetPosition(0);
    FFluxReponse = std::move(flux);
}

void RecupererBaseUtilisateurs(bool AProfilsServeursSeulement)
{
    OrdrePossede ordre(New<TCommandeRecupererBaseUtilisateurs>(AProfilsServeursSeulement));
    auto* commande = static_cast<TCommandeRecupererBaseUtilisateurs*>(ordre.get());
    if (!commande->FInterlocuteur)
        throw Exception(QStringLiteral("Serveur principal inconnu"));
    IPtr<IResultat> r;
    commande->Executer(TComportementSynchrone::Comportement(), 0, r);
    if (r && r->EstErreur())
        throw EResultat(r.get());
    commande->ChargerBaseRecue();
}

// Returns without the base being loaded. An error result is raised here only if Executer already
// gives one at the launch; a later failure does not reach this caller.
void DemanderBaseUtilisateurs()
{
    OrdrePossede ordre(New<TCommandeRecupererBaseUtilisateurs>(false));
    if (!ordre->FInterlocuteur)
        throw Exception(QStringLiteral("Serveur principal inconnu"));
    IPtr<IResultat> r;
    ordre->Executer(TComportementAsynchrone::Comportement(), 0, r);
    if (r && r->EstErreur())
        throw EResultat(r.get());
}

} // namespace sorv
