/*
 * Gives each network order its name and accepted parameter sizes, and translates the host and
 * carried-order payloads between raw bytes and packed records. The host converters pick a layout
 * from the byte count alone, since no layout carries a tag, and fields absent from an older layout
 * keep their defaults. Writing the older server layout mirrors the 109-byte reading, so the
 * offsets on both sides must change together. The carried-order readers copy the head out and hand
 * back a pointer into the caller's buffer.
 */
#include "net/wire/OrdresReseau.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace sorv {

// The first call builds the list, once even with concurrent callers. Later calls return the same
// object, so references and row pointers taken from it stay valid until the process ends.
const QList<TypeDefinitionOrdre>& CatalogueOrdresReseau()
{
    // Never destroyed: connections closed at exit still send their frames.
    static const auto* catalogue = new QList<TypeDefinitionOrdre>{
        {CM_DEMANDER_PRESENCE, "CM_DEMANDER_PRESENCE", 12, 12},
        {CM_SIGNALER_PRESENCE, "CM_SIGNALER_PRESENCE", 0, 0},
        {CM_DEMANDER_HOST, "CM_DEMANDER_HOST", 0, 0},
        {CM_ENVOYER_HOST, "CM_ENVOYER_HOST", TailleHostClientMin, TailleHostMax},
        {CM_DEMANDER_LOGIN, "CM_DEMANDER_LOGIN", 8, 8},
        {CM_ANNULER_LOGIN, "CM_ANNULER_LOGIN", 0, 0},
        {CM_REPONDRE_LOGIN, "CM_REPONDRE_LOGIN", 2, 2},
        {CM_DEMANDER_IDENTIFICATION, "CM_DEMANDER_IDENTIFICATION", 1, 501},
        {CM_REPONDRE_IDENTIFICATION, "CM_REPONDRE_IDENTIFICATION", 30, 530},
        {CM_DEMANDER_AUTHENTIFICATION, "CM_DEMANDER_AUTHENTIFICATION", 0, 800},
        {CM_REPONDRE_AUTHENTIFICATION, "CM_REPONDRE_AUTHENTIFICATION", 174, 674},
        {CM_ENVOYER_OrdreReseau, "CM_ENVOYER_OrdreReseau", sizeof(TypeEnteteEnvoiOrdreReseau), TailleParametreMax},
        {CM_REPONDRE_OrdreReseau, "CM_REPONDRE_OrdreReseau", sizeof(TypeEnteteReponseOrdreReseau),
         TailleParametreMax},
        {CM_DEBUT_REQUETE, "CM_DEBUT_REQUETE", 0, 4},
        {CM_FIN_REQUETE, "CM_FIN_REQUETE", 0, 4},
        {CM_DECONNEXION, "CM_DECONNEXION", sizeof(TypeParametresDeconnexion), sizeof(TypeParametresDeconnexion)},
        {CM_RECONNEXION, "CM_RECONNEXION", 0, 0},
        {CM_ENVOYER_TRAITEMENT_LONG, "CM_ENVOYER_TRAITEMENT_LONG", sizeof(TypeEtatTraitementLong),
         sizeof(TypeEtatTraitementLong)},
        {CM_REPONDRE_TRAITEMENT_LONG, "CM_REPONDRE_TRAITEMENT_LONG", 1, 1},
        {CM_TRAITEMENT_LONG_MODIFIE, "CM_TRAITEMENT_LONG_MODIFIE", sizeof(TypeEtatTraitementLong),
         sizeof(TypeEtatTraitementLong)},
        {CM_DEMANDER_IDENT_CONNEXION, "CM_DEMANDER_IDENT_CONNEXION", 4, 20},
        {CM_ENVOYER_IDENT_CONNEXION, "CM_ENVOYER_IDENT_CONNEXION", 8, 16},
    };
    return *catalogue;
}

const TypeDefinitionOrdre* DefinitionOrdre(uint32_t AOrdreID)
{
    // A linear scan, so the lookup does not depend on the order of the rows. CM_HEART_BIT has no
    // row and gives null.
    for (const TypeDefinitionOrdre& d : CatalogueOrdresReseau())
        if (d.OrdreID == AOrdreID)
            return &d;
    return nullptr;
}

namespace {

// The four version numbers alone: the older records carry no name.
void LireNumerosVersion(const uint8_t* s, TChampNonAligne<TypeNetVersion>& AChamp)
{
    // Filled as an aligned local and then assigned whole, because the destination sits in a packed
    // record. The rest of the version keeps its defaults.
    TypeNetVersion v;
    v.NoVersion = qFromLittleEndian<uint32_t>(s);
    v.NoSousVersion = qFromLittleEndian<uint32_t>(s + 4);
    v.NoRelease = qFromLittleEndian<uint32_t>(s + 8);
    v.NoSousRelease = qFromLittleEndian<uint32_t>(s + 12);
    AChamp = v;
}

// Counterpart of LireNumerosVersion: writes 16 bytes at d, which the caller must have room for.
void EcrireNumerosVersion(const TypeNetVersion& AVersion, uint8_t* d)
{
    qToLittleEndian<uint32_t>(AVersion.NoVersion, d);
    qToLittleEndian<uint32_t>(AVersion.NoSousVersion, d + 4);
    qToLittleEndian<uint32_t>(AVersion.NoRelease, d + 8);
    qToLittleEndian<uint32_t>(AVersion.NoSousRelease, d + 12);
}

// 51 + 32 = 83 bytes, the head that every server layout shares; the layouts differ only after it.
constexpr size_t TailleNomFichierEtHost = sizeof(TypeChaineCourte50Ansi) + sizeof(TypeChaineCourte31Ansi);

} // namespace

// AHost is reset before the size is examined, so a refused size leaves a default record and not
// the previous contents. AGenreProduit is ignored for the full record, which carries its own.
bool ConvertirHostClient(const void* AParametre, uint32_t ATaille, TypeProduitKorvane AGenreProduit,
                         TypeEnvoiHostClient& AHost)
{
    const auto* s = static_cast<const uint8_t*>(AParametre);
    AHost = TypeEnvoiHostClient{};
    switch (ATaille) {
    case sizeof(TypeEnvoiHostClient):
        std::memcpy(static_cast<void*>(&AHost), s, sizeof AHost);
        return true;
    // The full record without its product byte: everything after the process kind sits one byte
    // earlier. Host and Version are adjacent in the packed struct, so a single copy of 32 + 272
    // bytes from s + 1 fills both.
    case sizeof(TypeEnvoiHostClient) - 1:
        AHost.GenreProcess = TypeGenreProcess(s[0]);
        AHost.GenreProduit = AGenreProduit;
        std::memcpy(static_cast<void*>(&AHost.Host), s + 1, sizeof AHost.Host + sizeof AHost.Version);
        return true;
    // Process kind at 0, host at 1 to 32, four bytes skipped, then the version numbers at 37 to
    // 52.
    case TailleHostClientMin:
        AHost.GenreProcess = TypeGenreProcess(s[0]);
        AHost.GenreProduit = AGenreProduit;
        std::memcpy(static_cast<void*>(&AHost.Host), s + 1, sizeof AHost.Host);
        LireNumerosVersion(s + 37, AHost.Version);
        return true;
    default:
        return false;
    }
}

// An unknown size is not signalled apart: the caller just gets the empty record, with port 0.
TypeEnvoiHostServeur ConvertirHostServeur(const void* AParametre, uint32_t ATaille)
{
    const auto* s = static_cast<const uint8_t*>(AParametre);
    TypeEnvoiHostServeur h{};
    const auto nomEtHost = [&] { std::memcpy(static_cast<void*>(&h), s, TailleNomFichierEtHost); };
    switch (ATaille) {
    case sizeof(TypeEnvoiHostServeur):
        std::memcpy(static_cast<void*>(&h), s, sizeof h);
        break;
    // The port is at 84, not 83, so byte 83 is skipped; the numbers end the record at 92 + 16 =
    // 108. It has no profile ident, which stays 0.
    case 108:
        nomEtHost();
        h.PortTCP = qFromLittleEndian<uint16_t>(s + 84);
        LireNumerosVersion(s + 92, h.VersionBase);
        break;
    case 109:
        nomEtHost();
        h.PortTCP = qFromLittleEndian<uint16_t>(s + 83);
        LireNumerosVersion(s + 89, h.VersionBase);
        h.IdentProfilServeur = qFromLittleEndian<uint32_t>(s + 105);
        break;
    // Port at 84 as in the 108-byte layout, but with the whole 272-byte version: 88 + 272 = 360.
    case 360:
        nomEtHost();
        h.PortTCP = qFromLittleEndian<uint16_t>(s + 84);
        std::memcpy(static_cast<void*>(&h.VersionBase), s + 88, sizeof h.VersionBase);
        break;
    // Same offsets as the current record, cut before IdentifiantBase: 357 + 4 = 361.
    case 361:
        nomEtHost();
        h.PortTCP = qFromLittleEndian<uint16_t>(s + 83);
        std::memcpy(static_cast<void*>(&h.VersionBase), s + 85, sizeof h.VersionBase);
        h.IdentProfilServeur = qFromLittleEndian<uint32_t>(s + 357);
        break;
    default:
        break;
    }
    return h;
}

QByteArray HostServeurAncienFormat(const TypeEnvoiHostServeur& AHost)
{
    // Zero-filled first, so bytes 85 to 88, which nothing below writes, go out as zeros. The rest
    // of the version and IdentifiantBase have no place here and are dropped.
    QByteArray r(TailleHostServeurAncien, '\0');
    auto* d = reinterpret_cast<uint8_t*>(r.data());
    std::memcpy(d, &AHost, TailleNomFichierEtHost);
    qToLittleEndian<uint16_t>(AHost.PortTCP, d + 83);
    EcrireNumerosVersion(AHost.VersionBase.Get(), d + 89);
    qToLittleEndian<uint32_t>(AHost.IdentProfilServeur, d + 105);
    return r;
}

// AOrdre points into AParametre, so it is valid only as long as that buffer. On a short or null
// input both outputs are left untouched; when the inner size is too large they are already filled,
// so only the result tells whether they may be used.
bool LireEnvoiOrdreReseau(const void* AParametre, uint32_t ATaille, TypeEnteteEnvoiOrdreReseau& AEntete,
                          const uint8_t*& AOrdre)
{
    // Must come before the subtraction below, which is unsigned and would wrap for an input
    // shorter than the head. With 300 bytes, 23 follow the 277-byte head: a Taille of 23 passes,
    // 24 is refused.
    if (!AParametre || ATaille < sizeof AEntete)
        return false;
    std::memcpy(static_cast<void*>(&AEntete), AParametre, sizeof AEntete);
    AOrdre = static_cast<const uint8_t*>(AParametre) + sizeof AEntete;
    // Bytes after the m order bytes are padding.
    return AEntete.Taille <= ATaille - sizeof AEntete;
}

// Same contract as LireEnvoiOrdreReseau, with a 262-byte head; an answer of no bytes is accepted
// when Taille is 0.
bool LireReponseOrdreReseau(const void* AParametre, uint32_t ATaille, TypeEnteteReponseOrdreReseau& AEntete,
                            const uint8_t*& AReponse)
{
    if (!AParametre || ATaille < sizeof AEntete)
        return false;
    std::memcpy(static_cast<void*>(&AEntete), AParametre, sizeof AEntete);
    AReponse = static_cast<const uint8_t*>(AParametre) + sizeof AEntete;
    return AEntete.Taille <= ATaille - sizeof AEntete;
}

} // namespace sorv
