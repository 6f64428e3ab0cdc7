/*
 * Loads the old binary profile format from a stream into the tables of a users base. LireBloc
 * reads one block per call in a fixed order: profiles, users, groups, assignments. Each block is a
 * header, a run of packed records copied field by field, and an end marker. The order matters
 * because the profile version affects how the user and group versions are taken, and because
 * assignments are resolved against the three tables filled before them. A failure raises an
 * exception, and records already created are not removed here.
 */
#include "store/users/AncienFormatProfils.h"

#include "core/types/Type_ChaineCourteN.h"

#include <cstddef>
#include <cstring>

namespace sorv {

namespace {

#pragma pack(push, 1)
// This type and the three below are filled straight from the stream bytes, so field order, sizes
// and packing must stay as they are. The assertions after them stop the build if a layout shifts.
struct TypeProfilAncien {
    uint32_t Ident;
    TypeChaineCourte32 Nom;
    TypeChaineCourte30 PortTcpEcoute;
    TypeChaineCourte255 BaseAssociee;
    TypeChaineCourte30 PosteHote;
    uint8_t Bourrage[2];
    TypeAdresseIPv4 AdresseHote;
    uint8_t Reserve[82];
    uint8_t Iconifier;
    uint8_t DemarrerEnService;
};
struct TypeUtilisateurAncien {
    uint32_t Ident;
    TypeChaineCourte32 Nom;
    TypeLoginChiffreV1 Login;
    TypeMotDePasseChiffreV1 MotDePasse;
    uint8_t MDPModifiable;
    uint8_t AdminPotentiel;
};
struct TypeGroupeAncien {
    uint32_t Ident;
    TypeChaineCourte32 Nom;
    uint8_t Autorisations;
    uint8_t Droits[32];
    uint8_t DeconnexionAuto;
    uint32_t DelaiDeconnexion;
};
struct TypeAffectationAncienne {
    uint32_t Ident;
    uint32_t IdentProfil;
    uint32_t IdentGroupe;
    uint32_t IdentUtilisateur;
};
#pragma pack(pop)
static_assert(sizeof(TypeProfilAncien) == TailleProfilAncien);
// AdresseHote starts at 708 and Iconifier at 806; less the 82 bytes of Reserve, that leaves 16
// bytes for the address. The two flags at the end bring the record to 808 bytes.
static_assert(offsetof(TypeProfilAncien, AdresseHote) == 708);
static_assert(offsetof(TypeProfilAncien, Iconifier) == 806);
static_assert(sizeof(TypeUtilisateurAncien) == TailleUtilisateurAncien);
static_assert(sizeof(TypeGroupeAncien) == TailleGroupeAncien);
static_assert(sizeof(TypeAffectationAncienne) == TailleAffectationAncienne);

// The old record has no field for the user kind, so it is derived from the login in clear. The
// comparison is exact: "spr" gives GU_Standard.
TypeGenreUtilisateur GenreDepuisLogin(const QString& ALogin)
{
    if (ALogin == QLatin1String("SPR"))
        return TypeGenreUtilisateur::GU_SuperUtilisateur;
    if (ALogin == QLatin1String("INV"))
        return TypeGenreUtilisateur::GU_Invite;
    if (ALogin == QLatin1String("ENT"))
        return TypeGenreUtilisateur::GU_ENT;
    if (ALogin == QLatin1String("SSO"))
        return TypeGenreUtilisateur::GU_SSO;
    return TypeGenreUtilisateur::GU_Standard;
}

} // namespace

void TLecteurAncienFormatProfils::Lire(void* ATampon, int64_t ANombre)
{
    // A short read raises at once, so a partly filled record never reaches the tables.
    if (FFlux.Read(ATampon, ANombre) != ANombre)
        throw EReadError(SReadError);
}

uint32_t TLecteurAncienFormatProfils::LireCardinal()
{
    uint32_t v = 0;
    Lire(&v, 4);
    return v;
}

int32_t TLecteurAncienFormatProfils::LireEnteteBloc(uint32_t& AVersion, int32_t ATailleEnregistrement,
                                                    TXiClientServeur_& ATable)
{
    // The header is three 4-byte values: version, record count and last ident. The version is only
    // handed back; judging it is left to the caller.
    AVersion = LireCardinal();
    const auto nombre = int32_t(LireCardinal());
    const uint32_t compteur = LireCardinal();
    const int64_t reste = FFlux.GetSize() - FFlux.Seek(0, TSeekOrigin::soCurrent);
    // Refuses a count the stream cannot hold before any record is read: three assignments of 16
    // bytes need 48 bytes after the header. The 64-bit product cannot overflow, and a count too
    // large for int32_t shows up as negative.
    if (nombre < 0 || int64_t(nombre) * ATailleEnregistrement > reste)
        throw EReadError(SReadError);
    ATable.SetDernierIdent(compteur);
    return nombre;
}

void TLecteurAncienFormatProfils::LireProfils()
{
    TXiProfilServeur& t = *FBase.Profils();
    // The version goes into a member, not a local, because the user and group blocks test it
    // later.
    const int32_t nombre = LireEnteteBloc(VersionProfils, TailleProfilAncien, t);
    for (int32_t i = 0; i < nombre; ++i) {
        TypeProfilServeur p;
        t.InitialiserEnregistrement(p);
        // Tested before the record is read, so bytes of an unknown layout are not interpreted.
        // With a count of 0 the loop, and this test with it, is skipped.
        if (VersionProfils != 5)
            throw Exception(QStringLiteral("Version ProfilServeur inconnue"));
        TypeProfilAncien a;
        Lire(&a, sizeof a);
        p.Ident = a.Ident;
        p.Nom = a.Nom;
        p.PortTcpEcoute = a.PortTcpEcoute;
        p.BaseAssociee = a.BaseAssociee;
        p.PosteHote = a.PosteHote;
        p.AdresseHote = a.AdresseHote;
        p.Iconifier = a.Iconifier != 0;
        p.DemarrerEnService = a.DemarrerEnService != 0;
        t.Creer(p);
    }
    // The marker confirms that the records ended where the count said; a shifted stream is caught
    // here, before the next block is read.
    if (LireCardinal() != MarqueurFinProfils)
        throw Exception(QStringLiteral("Un problème est survenu lors de la lecture des profils serveur !"));
}

void TLecteurAncienFormatProfils::LireUtilisateurs()
{
    TXiUtilisateur& t = *FBase.Utilisateurs();
    uint32_t version = 0;
    const int32_t nombre = LireEnteteBloc(version, TailleUtilisateurAncien, t);
    // Under profile version 5, user version 9 is read with the layout of version 10. In any other
    // case a 9 is refused in the loop.
    if (VersionProfils == 5 && version == 9)
        version = 10;
    for (int32_t i = 0; i < nombre; ++i) {
        TypeUtilisateur u;
        t.InitialiserEnregistrement(u);
        if (version != 10)
            throw Exception(QStringLiteral("Version Utilisateurs inconnue"));
        TypeUtilisateurAncien a;
        Lire(&a, sizeof a);
        u.Ident = a.Ident;
        // The packed record leaves the forms unaligned: copied out first.
        TypeLoginChiffreV1 login1;
        TypeMotDePasseChiffreV1 motDePasse1;
        std::memcpy(&login1, reinterpret_cast<const uint8_t*>(&a) + offsetof(TypeUtilisateurAncien, Login), sizeof login1);
        std::memcpy(&motDePasse1, reinterpret_cast<const uint8_t*>(&a) + offsetof(TypeUtilisateurAncien, MotDePasse),
                    sizeof motDePasse1);
        u.LoginUtilisateur = TypeLoginChiffre(login1);
        u.MotDePasse = TypeMotDePasseChiffre(motDePasse1);
        const QString login = u.LoginUtilisateur.EnClair();
        const QString nom = a.Nom;
        // A user stored without a name takes the login as name.
        u.Nom = nom.isEmpty() ? login : nom;
        u.MDPModifiable = a.MDPModifiable != 0;
        u.AdminPotentiel = a.AdminPotentiel != 0;
        u.GenreUtilisateur = GenreDepuisLogin(login);
        t.Creer(u);
    }
    if (LireCardinal() != MarqueurFinUtilisateurs)
        throw Exception(QStringLiteral("Un problème est survenu lors de la lecture des utilisateurs !"));
}

void TLecteurAncienFormatProfils::LireGroupes()
{
    TXiGroupeUtilisateurs& t = *FBase.Groupes();
    uint32_t version = 0;
    const int32_t nombre = LireEnteteBloc(version, TailleGroupeAncien, t);
    if (VersionProfils == 5 && version == 9)
        version = 10;
    // Only the low byte of the version is kept, after the adjustment above: a 9 in the header,
    // raised to 10, is recorded as 1, 0, 0, 10.
    VersionLue = TypeVersion::Create({1, 0, 0, uint8_t(version)}, QStringLiteral("Ostrane"));
    for (int32_t i = 0; i < nombre; ++i) {
        TypeGroupeUtilisateurs g;
        t.InitialiserEnregistrement(g);
        if (version != 10)
            throw Exception(QStringLiteral("Version groupe utilisateurs inconnue"));
        TypeGroupeAncien a;
        Lire(&a, sizeof a);
        const QString nom = a.Nom;
        // Skipped only after the whole record has been read, so that the next one starts at the
        // right byte.
        if (a.Ident == 0 || nom.isEmpty())
            continue;
        g.Ident = a.Ident;
        g.Nom = nom;
        // An unknown level gets the least rights.
        g.Autorisations = a.Autorisations <= uint8_t(TypeGenreAutorisation::GA_Consult)
                              ? TypeGenreAutorisation(a.Autorisations)
                              : TypeGenreAutorisation::GA_Consult;
        g.Droits.assign(std::begin(a.Droits), std::end(a.Droits));
        g.DeconnexionAuto = a.DeconnexionAuto != 0;
        g.DelaiDeconnexion = a.DelaiDeconnexion;
        t.Creer(g);
    }
    if (LireCardinal() != MarqueurFinUtilisateurs)
        throw Exception(QStringLiteral("Problème de lecture des groupes utilisateurs"));
}

void TLecteurAncienFormatProfils::LireAffectations()
{
    TXiAffectationUtilisateur& t = *FBase.Affectations();
    uint32_t version = 0;
    const int32_t nombre = LireEnteteBloc(version, TailleAffectationAncienne, t);
    for (int32_t i = 0; i < nombre; ++i) {
        TypeAffectationUtilisateur f;
        t.InitialiserEnregistrement(f);
        TypeAffectationAncienne a;
        Lire(&a, sizeof a);
        f.Ident = a.Ident;
        // The stream links records by ident, the tables by number, so the three other tables must
        // be loaded first. If one of the numbers comes back as 0, the assignment is dropped
        // without an error.
        f.NumeroProfilServeur = FBase.Profils()->NumeroParIdent(a.IdentProfil);
        f.NumeroGroupeUtilisateurs = FBase.Groupes()->NumeroParIdent(a.IdentGroupe);
        f.NumeroUtilisateur = FBase.Utilisateurs()->NumeroParIdent(a.IdentUtilisateur);
        if (f.NumeroProfilServeur && f.NumeroGroupeUtilisateurs && f.NumeroUtilisateur)
            t.Creer(f);
    }
    if (LireCardinal() != MarqueurFinProfils)
        throw Exception(QStringLiteral("Problème de lecture de l'affectation utilisateur"));
}

void TLecteurAncienFormatProfils::LireBloc()
{
    switch (FBlocsLus) {
    case 0: LireProfils(); break;
    case 1: LireUtilisateurs(); break;
    case 2: LireGroupes(); break;
    case 3: LireAffectations(); break;
    default: return;
    }
    // Counted only when the block was read to its end; an exception leaves the count as it was.
    // Once four blocks are read, further calls return without touching the stream.
    ++FBlocsLus;
}

void TLecteurAncienFormatProfils::LireTout()
{
    while (BlocDisponible())
        LireBloc();
}

} // namespace sorv
