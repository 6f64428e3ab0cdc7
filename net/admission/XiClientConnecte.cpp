/*
 * Looks up connection rows through indexes ordered by the comparison functions below. Each finder
 * fills the key fields of a blank row, asks an index for a row number, and treats 0 as not found;
 * some then copy the row out, others return the number or a pointer. AfterConstruction creates the
 * indexes, so it must run before any finder, as these use the index pointers unchecked. Rows also
 * form a tree through IdentConnexionParent, where a primary connection names itself as parent, and
 * the methods on carried connections and parents rely on that.
 */
#include "net/admission/XiClientConnecte.h"

#include <QTcpSocket>
#include <QTimer>

#include <cstring>

namespace sorv {

QString StrStatutConnection(uint8_t AStatut)
{
    // The top bit is masked off before the choice, so 0x82 reads the same as 2, a connection in
    // consultation. Values from 10 up give an empty string.
    switch (AStatut & 0x7F) {
    case 0:
    case 1:
        return QStringLiteral("Connecté en modification");
    case 2:
        return QStringLiteral("Connecté en consultation");
    case 3:
    case 4:
        return QStringLiteral("Demande de connexion en modification");
    case 5:
        return QStringLiteral("Demande de connexion en consultation");
    case 6:
    case 7:
    case 8:
        return QStringLiteral("Connexion en cours");
    case 9:
        return QStringLiteral("Demande de connexion automatique");
    default:
        return QString();
    }
}

namespace {

// Compares instead of subtracting, which could overflow for identifiers far apart or wrap for
// unsigned types.
template <class T>
int32_t Cmp(T A, T B)
{
    return A < B ? -1 : (A > B ? 1 : 0);
}

// The indexes pass untyped row pointers. This cast is right only for tables of TypeClientIP, which
// is why ParWinSocket does its own.
const TypeClientIP& C(const void* P) { return *static_cast<const TypeClientIP*>(P); }

// Each compares the leading ANbChamps key fields (0: all of them).
int32_t ParIdent(void*, const void* A, const void* B, int32_t)
{
    return Cmp(C(A).IdentConnexion, C(B).IdentConnexion);
}
// A prefix of 1 finds every row of one GenreUtilisateur; 0 or 2 compares the identifier as well.
int32_t ParUtilisateur(void*, const void* A, const void* B, int32_t N)
{
    const int32_t r = Cmp(C(A).GenreUtilisateur, C(B).GenreUtilisateur);
    return r || N == 1 ? r : Cmp(C(A).IdentUtilisateur, C(B).IdentUtilisateur);
}
// Pointers are compared as integers because the language does not define an order between
// unrelated objects. IdentConnexion separates rows that share one socket, and a prefix of 1 leaves
// it out.
int32_t ParSocket(void*, const void* A, const void* B, int32_t N)
{
    const int32_t r = Cmp(reinterpret_cast<quintptr>(C(A).SocketClient), reinterpret_cast<quintptr>(C(B).SocketClient));
    return r || N == 1 ? r : Cmp(C(A).IdentConnexion, C(B).IdentConnexion);
}
int32_t ParIdentServeur(void*, const void* A, const void* B, int32_t)
{
    return Cmp(C(A).IdentConnexionServeur, C(B).IdentConnexionServeur);
}
int32_t ParParent(void*, const void* A, const void* B, int32_t N)
{
    const int32_t r = Cmp(C(A).IdentConnexionParent, C(B).IdentConnexionParent);
    return r || N == 1 ? r : Cmp(C(A).IdentConnexion, C(B).IdentConnexion);
}
// Compares the whole structure byte by byte, padding included, so stored and searched addresses
// must both have their unused bytes zeroed to match. The resulting order is not numeric, which is
// enough for finding equal addresses. Cmp reduces memcmp's result to -1, 0 or 1.
int32_t ParAdresse(void*, const void* A, const void* B, int32_t)
{
    const int r = std::memcmp(&C(A).Adresse, &C(B).Adresse, sizeof(sockaddr_in));
    return Cmp(r, 0);
}
int32_t ParGenreProfil(void*, const void* A, const void* B, int32_t N)
{
    const int32_t r = Cmp(uint8_t(C(A).GenreClient), uint8_t(C(B).GenreClient));
    return r || N == 1 ? r : Cmp(C(A).IdentProfilServeur, C(B).IdentProfilServeur);
}
// Its rows are TypeClientAContacter, so it must not be declared on a table of TypeClientIP.
int32_t ParWinSocket(void*, const void* A, const void* B, int32_t)
{
    return Cmp(reinterpret_cast<quintptr>(static_cast<const TypeClientAContacter*>(A)->WinSocket),
               reinterpret_cast<quintptr>(static_cast<const TypeClientAContacter*>(B)->WinSocket));
}

} // namespace

void TXiClientConnecte::AfterConstruction()
{
    TXi<TypeClientIP>::AfterConstruction();
    FIndexIdent = DeclarerIndexParFonction(true, &ParIdent, nullptr);
    FIndexUtilisateur = DeclarerIndexParFonction(false, &ParUtilisateur, nullptr);
    FIndexSocket = DeclarerIndexParFonction(false, &ParSocket, nullptr);
    FIndexIdentServeur = DeclarerIndexParFonction(false, &ParIdentServeur, nullptr);
    FIndexParent = DeclarerIndexParFonction(false, &ParParent, nullptr);
    FIndexAdresse = DeclarerIndexParFonction(false, &ParAdresse, nullptr);
    FIndexGenreProfil = DeclarerIndexParFonction(false, &ParGenreProfil, nullptr);
}

// Common end of the finders that copy a row. ANbChamps is the number of leading key fields to
// match, 0 for all. ANumero is 0 when the key is absent, and AClient is then not read.
bool TXiClientConnecte::Lire1(TIndexComparaison<TypeClientIP>* AIndex, const TypeClientIP& ACle, int32_t ANbChamps,
                              Cardinal& ANumero, TypeClientIP& AClient) const
{
    ANumero = AIndex->NumeroPourCle(ACle, ANbChamps);
    return ANumero && Lire(ANumero, AClient);
}

bool TXiClientConnecte::TrouverDIdent(int32_t AIdent, Cardinal& ANumero, TypeClientIP& AClient) const
{
    TypeClientIP cle;
    cle.IdentConnexion = AIdent;
    return Lire1(FIndexIdent, cle, 0, ANumero, AClient);
}

bool TXiClientConnecte::TrouverDIdentServeur(int32_t AIdentServeur, Cardinal& ANumero, TypeClientIP& AClient) const
{
    TypeClientIP cle;
    cle.IdentConnexionServeur = AIdentServeur;
    return Lire1(FIndexIdentServeur, cle, 0, ANumero, AClient);
}

bool TXiClientConnecte::TrouverDAdresse(const sockaddr_in& AAdresse, Cardinal& ANumero, TypeClientIP& AClient) const
{
    TypeClientIP cle;
    cle.Adresse = AAdresse;
    return Lire1(FIndexAdresse, cle, 0, ANumero, AClient);
}

// A null socket is refused because it would match any row whose SocketClient is null. The prefix
// of 1 ignores IdentConnexion, so when several connections share the socket the result is just one
// of them.
bool TXiClientConnecte::TrouverDeSocket(const QTcpSocket* ASocket, Cardinal& ANumero, TypeClientIP& AClient) const
{
    ANumero = 0;
    if (!ASocket)
        return false;
    TypeClientIP cle;
    cle.SocketClient = const_cast<QTcpSocket*>(ASocket);
    return Lire1(FIndexSocket, cle, 1, ANumero, AClient);
}

// Does the same search as TrouverDeSocket but returns the table's own row, sparing the copy. The
// key is a member reused from call to call, so two threads must not run this at once, and it is
// set back to null so that no pointer to a finished socket stays behind.
const TypeClientIP* TXiClientConnecte::ArticleDeSocket(const QTcpSocket* ASocket, Cardinal& ANumero) const
{
    ANumero = 0;
    if (!ASocket)
        return nullptr;
    FCleSocket.SocketClient = const_cast<QTcpSocket*>(ASocket);
    ANumero = FIndexSocket->NumeroPourCle(FCleSocket, 1);
    FCleSocket.SocketClient = nullptr;
    return ANumero ? static_cast<const TypeClientIP*>(EnregistrementArticle(ANumero)) : nullptr;
}

bool TXiClientConnecte::TrouverDeGenreProcessEtProfilServeur(TypeGenreProcess AGenre, Cardinal AIdentProfilServeur,
                                                             Cardinal& ANumero, TypeClientIP& AClient) const
{
    TypeClientIP cle;
    cle.GenreClient = AGenre;
    cle.IdentProfilServeur = AIdentProfilServeur;
    return Lire1(FIndexGenreProfil, cle, 0, ANumero, AClient);
}

// Counts the rows naming AIdentParent as parent, minus the primary itself. If 7 is primary and
// carries 8 and 9, the index finds 3 rows and the result is 2. If row 7 is absent, nothing is
// subtracted and the result is still 2.
int64_t TXiClientConnecte::NombreConnexionsPortees(int32_t AIdentParent) const
{
    TypeClientIP cle;
    cle.IdentConnexionParent = AIdentParent;
    int32_t premier = 0;
    int64_t n = FIndexParent->NombrePourCle(&cle, 1, premier);
    // A primary row is its own parent.
    Cardinal k = 0;
    TypeClientIP parent;
    if (n > 0 && TrouverDIdent(AIdentParent, k, parent) && parent.IdentConnexionParent == AIdentParent)
        --n;
    return n;
}

// Returns row numbers, not connection identifiers, and leaves out the primary by the same
// self-parent rule as NombreConnexionsPortees.
std::vector<Cardinal> TXiClientConnecte::NumerosConnexionsPortees(int32_t AIdentParent) const
{
    TypeClientIP cle;
    cle.IdentConnexionParent = AIdentParent;
    std::vector<Cardinal> tous, r;
    FIndexParent->NumerosPourCle(&cle, 1, tous);
    for (Cardinal n : tous) {
        const auto* c = static_cast<const TypeClientIP*>(EnregistrementArticle(n));
        if (c && c->IdentConnexion != AIdentParent)
            r.push_back(n);
    }
    return r;
}

// Climbs from row to row until one is its own parent: with 9 under 8 and 8 under the primary 7, it
// returns the row of 7. A primary given as AIdent is returned on the first step. A missing link
// gives false.
bool TXiClientConnecte::TrouverParent(int32_t AIdent, Cardinal& ANumero, TypeClientIP& AClient) const
{
    // A chain longer than the table is a loop: give up rather than hang.
    int32_t ident = AIdent;
    for (int32_t pas = 0; pas <= GetNombreArticles(); ++pas) {
        if (!TrouverDIdent(ident, ANumero, AClient))
            return false;
        if (AClient.IdentConnexionParent == AClient.IdentConnexion)
            return true;
        ident = AClient.IdentConnexionParent;
    }
    // Clears the number left by the last step, so a caller testing only ANumero also sees the
    // failure. AClient still holds the last row read.
    ANumero = 0;
    return false;
}

// A user can have several connections, so every row with the full key is tested until one has a
// status in AStatuts. The status is tested with its top bit, unlike in StrStatutConnection, so the
// set must contain the exact stored values.
bool TXiClientConnecte::TrouverDUtilisateur(uint8_t AGenreUtilisateur, Cardinal AIdentUtilisateur,
                                            const TypeStatutsConnexion& AStatuts) const
{
    TypeClientIP cle;
    cle.GenreUtilisateur = AGenreUtilisateur;
    cle.IdentUtilisateur = AIdentUtilisateur;
    std::vector<Cardinal> numeros;
    FIndexUtilisateur->NumerosPourCle(&cle, 0, numeros);
    for (Cardinal n : numeros) {
        const auto* c = static_cast<const TypeClientIP*>(EnregistrementArticle(n));
        if (c && AStatuts.Contient(int64_t(uint8_t(c->Statut))))
            return true;
    }
    return false;
}

// The base class is initialised before the index is declared on it, as in the two other tables.
void TXiClientAContacter::AfterConstruction()
{
    TXi<TypeClientAContacter>::AfterConstruction();
    FIndexWinSocket = DeclarerIndexParFonction(true, &ParWinSocket, nullptr);
}

// Returns 0 when no row has this WinSocket. The pointer is only compared, never followed, so it
// may belong to an object that is already gone.
Cardinal TXiClientAContacter::NumeroDeWinSocket(const void* AWinSocket) const
{
    TypeClientAContacter cle;
    cle.WinSocket = AWinSocket;
    return FIndexWinSocket->NumeroPourCle(cle);
}

// This table shares TypeClientIP, ParAdresse and ParIdent with TXiClientConnecte, so a change to
// either function affects the order in both.
void TXiClientPresent::AfterConstruction()
{
    TXi<TypeClientIP>::AfterConstruction();
    FIndexAdresse = DeclarerIndexParFonction(true, &ParAdresse, nullptr);
    FIndexIdent = DeclarerIndexParFonction(true, &ParIdent, nullptr);
}

// Needs an address with zeroed padding, since ParAdresse compares every byte. Returns the row
// number, or 0 when absent.
Cardinal TXiClientPresent::NumeroDAdresse(const sockaddr_in& AAdresse) const
{
    TypeClientIP cle;
    cle.Adresse = AAdresse;
    return FIndexAdresse->NumeroPourCle(cle);
}

// Only IdentConnexion is filled in the key because ParIdent reads nothing else; 0 means that no
// row has it.
Cardinal TXiClientPresent::NumeroDIdent(int32_t AIdent) const
{
    TypeClientIP cle;
    cle.IdentConnexion = AIdent;
    return FIndexIdent->NumeroPourCle(cle);
}

} // namespace sorv
