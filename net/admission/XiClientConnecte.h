#pragma once
// The rows a server-side transport keeps per peer: connected clients (primary
// or carried through an intermediary), clients present on the discovery port,
// and clients the server calls itself. Sockets, timers and buffers are shared
// by the copies of a row, never duplicated; the last copy frees what it owns.

#include "core/object/Serialisation.h"
#include "core/types/TypeNetVersion.h"
#include "net/wire/BufferDynamique.h"
#include "net/wire/TypeInfosFluxDonnees.h"
#include "store/credentials/LoginChiffre.h"
#include "store/xi/XiType.h"

#include <netinet/in.h>

#include <array>
#include <memory>

class QTcpSocket;
class QTimer;

namespace sorv {

using TypeStatutsConnexion = TEnsembleOrdinal<0, 9>;

enum class TypeModeDeLogin : uint8_t { ML_ModeAdministratif = 0, ML_ModeEnseignant = 1, ML_VieScolaire = 2 };
enum class TypeGenreBaseDemandee : uint8_t {
    GBD_Nul = 0, GBD_BasePubliee = 1, GBD_BaseAnneePrecedente = 2, GBD_BaseArchive = 3, GBD_BaseSauvegarde = 4,
};
// How the server reaches its clients (the server calling them is MC_ServeurClient).
enum class TypeModeConnexion : uint8_t { MC_ClientServeur = 0, MC_ServeurClient = 1 };

struct TypeInfosTransfertFichier {
    Cardinal Taille = 0;
    Cardinal NbRecu = 0;
};

// Display text of a status; the high bit is ignored.
QString StrStatutConnection(uint8_t AStatut);

struct TypeClientIP {
    sockaddr_in Adresse{};
    TypeGenreProcess GenreClient = TypeGenreProcess::GP_Inconnu;
    TypeProduitKorvane GenreProduit{};
    QString Host;
    TypeNetVersion Version{};
    QTcpSocket* SocketClient = nullptr; // not owned
    bool ConnexionPrete = false;
    int32_t IdentConnexion = 0;
    int32_t IdentConnexionParent = 0;
    int32_t IdentConnexionServeur = 0;
    Cardinal IdentEtendu = 0;
    Cardinal IdentProfilServeur = 0;
    TypeDefinitionProtocole Proto = TypeDefinitionProtocole::TCP;
    TypeStatutConnection Statut = TypeStatutConnection::NonAutorise;
    bool EnService = false;
    uint8_t GenreUtilisateur = 0;
    Cardinal IdentUtilisateur = 0;
    TypeModeDeLogin ModeDeLogin = TypeModeDeLogin::ML_ModeAdministratif;
    TypeLoginChiffre Login{};
    TypeMotDePasseChiffre MotDePasse{};
    TypeLoginChiffre LoginEtendu{};
    TypeMotDePasseChiffre MotDePasseEtendu{};
    TDateTime HeureConnexion = 0;
    TypeInfosTransfertFichier InfosReceptionFichier;
    TypeInfosTransfertFichier InfosEmissionFichier;
    bool TraitementLongEnCours = false;
    TypeGenreBaseDemandee GenreBaseDemandee = TypeGenreBaseDemandee::GBD_Nul;
    QString StrIdentiteClient;
    QString StrBaseDemandee;
    // 0 emission queue, 1 reception buffer.
    std::array<TRefBufferDynamique, 2> BuffersCommunication;
    Cardinal NbEchecsConnexionConsecutifs = 0;
    Cardinal NbEchecsConnexionTotal = 0;
    std::shared_ptr<QTimer> TimerInactivite;
    TypeInfosFluxDonnees InfosFluxDonnees{};
    std::array<uint8_t, 16> Challenge{};
    std::array<uint8_t, 16> Masque{};
    int32_t NbRequetesHttpEnCours = 0;
    int32_t NbReponsesHttpEnAttente = 0;
    bool PointsBlackListageConnexionARecuperer = false;
};
// In memory only: the layout is the compiler's.
SORV_TYPEINFO_RECORD_MEMOIRE(TypeClientIP, SORV_CHAMP_MEMOIRE(IdentConnexion), SORV_CHAMP_MEMOIRE(IdentConnexionParent),
                             SORV_CHAMP_MEMOIRE(IdentConnexionServeur), SORV_CHAMP_MEMOIRE(IdentProfilServeur),
                             SORV_CHAMP_MEMOIRE(IdentUtilisateur), SORV_CHAMP_MEMOIRE(Host))

struct TypeDefClientAContacter {
    TypeChaineCourte60 Adresse;
    TypeChaineCourte32 Port;
    TypeChaineCourte48 Nom;
};

struct TypeClientAContacter {
    TypeChaineCourte60 Adresse;
    TypeChaineCourte32 Port;
    TypeChaineCourte48 Nom;
    Cardinal IdentConnexion = 0;
    bool CnxEnCours = false;
    std::shared_ptr<QTcpSocket> Socket; // owned by the row
    const void* WinSocket = nullptr;
};
SORV_TYPEINFO_RECORD_MEMOIRE(TypeClientAContacter, SORV_CHAMP_MEMOIRE(IdentConnexion))

class TXiClientConnecte : public TXi<TypeClientIP> {
public:
    void AfterConstruction() override;

    // Each gives the row and its number; False (number 0) when absent.
    bool TrouverDIdent(int32_t AIdent, Cardinal& ANumero, TypeClientIP& AClient) const;
    bool TrouverDIdentServeur(int32_t AIdentServeur, Cardinal& ANumero, TypeClientIP& AClient) const;
    bool TrouverDAdresse(const sockaddr_in& AAdresse, Cardinal& ANumero, TypeClientIP& AClient) const;
    // Only primary rows have a socket.
    bool TrouverDeSocket(const QTcpSocket* ASocket, Cardinal& ANumero, TypeClientIP& AClient) const;
    // The same row in place, for the per-message paths: no copy of the
    // whole row. Valid until the table next changes; nil when absent.
    const TypeClientIP* ArticleDeSocket(const QTcpSocket* ASocket, Cardinal& ANumero) const;
    bool TrouverDeGenreProcessEtProfilServeur(TypeGenreProcess AGenre, Cardinal AIdentProfilServeur,
                                              Cardinal& ANumero, TypeClientIP& AClient) const;
    // The rows carried by a connection (never the connection itself).
    std::vector<Cardinal> NumerosConnexionsPortees(int32_t AIdentParent) const;
    // How many, without walking them: a link may carry thousands.
    int64_t NombreConnexionsPortees(int32_t AIdentParent) const;
    // Follows the parents up to the primary row; False when a link is missing.
    bool TrouverParent(int32_t AIdent, Cardinal& ANumero, TypeClientIP& AClient) const;
    bool TrouverDUtilisateur(uint8_t AGenreUtilisateur, Cardinal AIdentUtilisateur,
                             const TypeStatutsConnexion& AStatuts) const;

    TIndexComparaison<TypeClientIP>* FIndexIdent = nullptr;
    TIndexComparaison<TypeClientIP>* FIndexUtilisateur = nullptr;
    TIndexComparaison<TypeClientIP>* FIndexSocket = nullptr;
    TIndexComparaison<TypeClientIP>* FIndexIdentServeur = nullptr;
    TIndexComparaison<TypeClientIP>* FIndexParent = nullptr;
    TIndexComparaison<TypeClientIP>* FIndexAdresse = nullptr;
    TIndexComparaison<TypeClientIP>* FIndexGenreProfil = nullptr;

private:
    // The look-up key of ArticleDeSocket, built once.
    mutable TypeClientIP FCleSocket;
    bool Lire1(TIndexComparaison<TypeClientIP>* AIndex, const TypeClientIP& ACle, int32_t ANbChamps,
               Cardinal& ANumero, TypeClientIP& AClient) const;
};

class TXiClientAContacter : public TXi<TypeClientAContacter> {
public:
    void AfterConstruction() override;
    Cardinal NumeroDeWinSocket(const void* AWinSocket) const;
    TIndexComparaison<TypeClientAContacter>* FIndexWinSocket = nullptr;
};

class TXiClientPresent : public TXi<TypeClientIP> {
public:
    void AfterConstruction() override;
    Cardinal NumeroDAdresse(const sockaddr_in& AAdresse) const;
    Cardinal NumeroDIdent(int32_t AIdent) const;
    TIndexComparaison<TypeClientIP>* FIndexAdresse = nullptr;
    TIndexComparaison<TypeClientIP>* FIndexIdent = nullptr;
};

} // namespace sorv
