/*
 * Turns the raw payloads of the handshake orders into records and byte arrays, and deciphers the
 * secrets they carry. Each reader follows one path: it counts a null payload as zero bytes, resets
 * its outputs, has VerifierTailleParametres compare the size with the order's catalogue bounds,
 * and only then copies. The reads at fixed offsets rest on those bounds, so a catalogue minimum
 * must not fall below the part its reader copies.
 */
#include "net/handshake/ParametresIdentification.h"

#include "net/wire/ChiffreurClientServeur.h"
#include "net/wire/OrdresReseau.h"

#include <cstring>

namespace sorv {

namespace {

QString NomOrdre(uint32_t AOrdreId)
{
    const TypeDefinitionOrdre* d = DefinitionOrdre(AOrdreId);
    return d ? QString::fromLatin1(d->Nom) : QString();
}

// The result is False in every case, so a reader can set the reason and leave in one return
// statement.
bool Refuser(uint32_t AOrdreId, const QString& AMotif, QString& ARaison)
{
    ARaison = QStringLiteral("%1 pour ordre %2 (0x%3)").arg(AMotif, NomOrdre(AOrdreId)).arg(AOrdreId, 0, 16);
    return false;
}

// No bytes behind a null pointer, whatever the size given.
uint32_t TailleUtilisable(const void* AParametre, uint32_t ATaille)
{
    return AParametre ? ATaille : 0;
}

const char* Octets(const void* AParametre)
{
    return static_cast<const char*>(AParametre);
}

} // namespace

bool VerifierTailleParametres(uint32_t AOrdreId, uint32_t ATaille, QString& ARaison)
{
    const TypeDefinitionOrdre* d = DefinitionOrdre(AOrdreId);
    if (!d) {
        ARaison = QStringLiteral("Ordre réseau (0x%1) non trouvé").arg(AOrdreId, 0, 16);
        return false;
    }
    // Both bounds are inclusive: a size equal to TailleMin or TailleMax passes.
    if (ATaille < d->TailleMin || ATaille > d->TailleMax) {
        ARaison = QStringLiteral("Taille erronée (%1 hors de [%2,%3])pour ordre %4 (0x%5)")
                      .arg(ATaille)
                      .arg(d->TailleMin)
                      .arg(d->TailleMax)
                      .arg(QString::fromLatin1(d->Nom))
                      .arg(AOrdreId, 0, 16);
        return false;
    }
    return true;
}

bool LireDemandeIdentification(const void* AParametre, uint32_t ATaille,
                               TypeParametresDemandeIdentification& ADemande, QByteArray& AMasqueCrypte,
                               QString& ARaison)
{
    const uint32_t n = TailleUtilisable(AParametre, ATaille);
    // The outputs are reset before the size check, so a refused payload leaves no values from an
    // earlier call.
    ADemande = {};
    AMasqueCrypte.clear();
    if (!VerifierTailleParametres(CM_DEMANDER_IDENTIFICATION, n, ARaison))
        return false;
    std::memcpy(&ADemande.ModeDeLogin, AParametre, 1);
    // The mode takes the first byte and the rest is the enciphered mask: 73 bytes give a mask of
    // 72. A size of 0 must have been refused above, or n - 1 would wrap.
    AMasqueCrypte = QByteArray(Octets(AParametre) + 1, qsizetype(n - 1));
    return true;
}

bool LireReponseIdentification(const void* AParametre, uint32_t ATaille,
                               TypeParametresReponseIdentification& AReponse, QByteArray& AChallengeCrypte,
                               QString& ARaison)
{
    const uint32_t n = TailleUtilisable(AParametre, ATaille);
    AReponse = {};
    AChallengeCrypte.clear();
    if (!VerifierTailleParametres(CM_REPONDRE_IDENTIFICATION, n, ARaison))
        return false;
    static_assert(TailleEnteteReponseIdentification == 30);
    // Only the 30 bytes before ChallengeCrypte are copied: 1 + 3, six 4-byte fields, then 1 + 1. A
    // payload of 102 bytes leaves 72 for AChallengeCrypte.
    std::memcpy(static_cast<void*>(&AReponse), AParametre, TailleEnteteReponseIdentification);
    AChallengeCrypte = QByteArray(Octets(AParametre) + TailleEnteteReponseIdentification,
                                  qsizetype(n - TailleEnteteReponseIdentification));
    return true;
}

bool LireDemandeAuthentification(const void* AParametre, uint32_t ATaille, QByteArray& ABloc, QString& ARaison)
{
    const uint32_t n = TailleUtilisable(AParametre, ATaille);
    ABloc.clear();
    if (!VerifierTailleParametres(CM_DEMANDER_AUTHENTIFICATION, n, ARaison))
        return false;
    // When the catalogue admits an empty payload, ABloc stays empty and the pointer, which may be
    // null, is not used.
    if (n > 0)
        ABloc = QByteArray(Octets(AParametre), qsizetype(n));
    return true;
}

bool LireReponseAuthentification(const void* AParametre, uint32_t ATaille,
                                 TypeParametresReponseAuthentification& AReponse, QByteArray& ACleSessionCryptee,
                                 QString& ARaison)
{
    const uint32_t n = TailleUtilisable(AParametre, ATaille);
    AReponse = {};
    ACleSessionCryptee.clear();
    if (!VerifierTailleParametres(CM_REPONDRE_AUTHENTIFICATION, n, ARaison))
        return false;
    static_assert(TailleEnteteReponseAuthentification == 172);
    // Read into a local record first: a refusal below then leaves AReponse at its defaults instead
    // of half accepted.
    TypeParametresReponseAuthentification r;
    std::memcpy(static_cast<void*>(&r), AParametre, TailleEnteteReponseAuthentification);
    const uint16_t longueur = r.CleSessionEnClair.Get().FLongueur;
    if (longueur > LongueurCleSession)
        return Refuser(CM_REPONDRE_AUTHENTIFICATION,
                       QStringLiteral("Clé de session en clair trop longue (%1)").arg(longueur), ARaison);
    const uint32_t reste = n - TailleEnteteReponseAuthentification;
    // With 342 bytes received, 342 - 172 = 170 remain: a TailleCryptee of 168 passes and leaves
    // the two closing bytes out of the key, while 171 is refused.
    if (r.TailleCryptee > reste)
        return Refuser(CM_REPONDRE_AUTHENTIFICATION,
                       QStringLiteral("Taille cryptée erronée (%1 pour %2 octets)").arg(r.TailleCryptee).arg(reste),
                       ARaison);
    AReponse = r;
    ACleSessionCryptee = QByteArray(Octets(AParametre) + TailleEnteteReponseAuthentification,
                                    qsizetype(r.TailleCryptee));
    return true;
}

bool LireDemandeLogin(const void* AParametre, uint32_t ATaille, TypeParametresDemandeLogin& ADemande,
                      QString& ARaison)
{
    const uint32_t n = TailleUtilisable(AParametre, ATaille);
    ADemande = {};
    if (!VerifierTailleParametres(CM_DEMANDER_LOGIN, n, ARaison))
        return false;
    // The whole record is copied, so the size check must have required at least its 8 bytes.
    // Anything after them is ignored.
    std::memcpy(static_cast<void*>(&ADemande), AParametre, sizeof ADemande);
    return true;
}

bool LireReponseLogin(const void* AParametre, uint32_t ATaille, TypeReponseLogin& AReponse, QString& ARaison)
{
    const uint32_t n = TailleUtilisable(AParametre, ATaille);
    AReponse = {};
    if (!VerifierTailleParametres(CM_REPONDRE_LOGIN, n, ARaison))
        return false;
    std::memcpy(static_cast<void*>(&AReponse), AParametre, sizeof AReponse);
    return true;
}

bool DechiffrerSecret(TChiffreurClientServeur& AChiffreur, const QByteArray& ABloc, void* ASecret,
                      uint32_t ATaille) noexcept
{
    try {
        // The header length is tested first, so TailleApresDechiffrement is not asked about a
        // shorter block. Its result must equal ATaille before deciphering starts, since ASecret
        // has room for that many bytes and no more is promised.
        if (ABloc.size() < TChiffreurClientServeur::TailleEntete
            || TChiffreurClientServeur::TailleApresDechiffrement(ABloc.constData(), ABloc.size()) != int32_t(ATaille))
            return false;
        return AChiffreur.TryDechiffrer(ABloc.constData(), ABloc.size(), ASecret, ATaille);
    } catch (...) {
        // The function is noexcept: an exception let through here would end the process.
        return false;
    }
}

} // namespace sorv
