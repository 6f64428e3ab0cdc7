/*
 * Enciphers and deciphers stored values by XOR with a keystream that the value's leading seed
 * determines, so one buffer routine serves both directions. Text goes through UTF-8, padding and
 * that routine; the way back checks the padding before handing anything out. The Try forms report
 * failure by their result, and their counterparts raise on it. The generator's constants, step
 * order and counters are part of the stored format: changing one makes existing values unreadable.
 */
#include "store/credentials/ChiffrementKorvane.h"

#include "core/text/Chaine.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cstring>

namespace sorv {

namespace {

constexpr uint16_t Permuter(uint16_t s)
{
    return uint16_t((s << 8) | (s >> 8));
}

// Lagged step on (X0, X1, C); answers the new X1.
inline uint16_t Pas(uint16_t& X0, uint16_t& X1, uint16_t& C)
{
    // The sum wraps at 16 bits and its bytes are then swapped. From 47326, 52819 and counter 0,
    // 100145 wraps to 0x8731 and the new X1 is 0x3187.
    const uint16_t s = uint16_t(X0 + X1 + C);
    C = uint16_t(C + 1);
    X0 = X1;
    X1 = Permuter(s);
    return X1;
}

// Clear bytes are wiped before their storage goes back.
void Effacer(QByteArray& A)
{
    // On a shared array data() would detach and only a fresh copy would be wiped, so the wipe
    // needs the sole reference.
    if (!A.isEmpty() && A.isDetached())
        OPENSSL_cleanse(A.data(), size_t(A.size()));
    A.clear();
}

} // namespace

void InitialiserGenerateur(TEtatGenerateur& E, const void* ACle, uint16_t ALongueurCle)
{
    E.A0 = 47326;
    E.A1 = 52819;
    E.B0 = 58164;
    E.B1 = 44817;
    E.C1 = 0;
    E.C2 = 1;
    const uint8_t* k = static_cast<const uint8_t*>(ACle);
    // The pairs are crossed so that each key byte enters both generators. C1 runs on from here
    // through the table fill: a 4-byte key leaves it at 16, and the 146 table steps bring it to
    // 162.
    for (uint16_t i = 0; i < ALongueurCle; ++i) {
        const uint8_t c = k[i];
        Pas(E.A0, E.A1, E.C1);
        E.A0 = uint16_t(E.A1 + c);
        Pas(E.A0, E.B1, E.C1);
        E.B0 = uint16_t(E.B1 + c);
        Pas(E.B0, E.A1, E.C1);
        E.A1 = uint16_t(E.A1 + c);
        Pas(E.B0, E.B1, E.C1);
        E.B1 = uint16_t(E.B1 + c);
    }
    for (int32_t i = 0; i < TailleTableGenerateur; ++i)
        E.T[i] = Pas(E.A0, E.A1, E.C1);
}

uint16_t ValeurSuivanteGenerateur(TEtatGenerateur& E)
{
    // Generator B picks a slot from 0 to 145; the value there is returned and generator A refills
    // the slot. The refill must come after the read.
    const uint16_t j = uint16_t(Pas(E.B0, E.B1, E.C2) % TailleTableGenerateur);
    const uint16_t r = E.T[j];
    E.T[j] = Pas(E.A0, E.A1, E.C1);
    return r;
}

uint32_t GraineAleatoire()
{
    uint32_t g = 0;
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&g), sizeof g) != 1)
        throw Exception(QStringLiteral("Le générateur aléatoire n'a pas pu fournir de graine."));
    return g;
}

void ChiffrerTampon(const void* ASource, void* ADestination, int64_t ANombre, uint16_t ALongueurCle,
                    const void* ACle)
{
    // Tested before the sign, so a negative odd count raises too, while zero or a negative even
    // count does nothing.
    if (ANombre % 2 != 0)
        throw ERangeError(STamponChiffrementImpair);
    if (ANombre <= 0)
        return;
    TEtatGenerateur e;
    InitialiserGenerateur(e, ACle, ALongueurCle);
    const uint8_t* s = static_cast<const uint8_t*>(ASource);
    uint8_t* d = static_cast<uint8_t*>(ADestination);
    for (int64_t i = 0; i < ANombre; i += 2) {
        // Both source bytes are read, low byte first, before either is written, which is what lets
        // source and destination be the same buffer.
        const uint16_t v = uint16_t(s[i] | (s[i + 1] << 8)) ^ ValeurSuivanteGenerateur(e);
        d[i] = uint8_t(v);
        d[i + 1] = uint8_t(v >> 8);
    }
    // The state would allow the rest of the keystream to be reproduced.
    OPENSSL_cleanse(&e, sizeof e);
}

QByteArray ChiffrerOctets(const QByteArray& AClair)
{
    const int64_t n = AClair.size();
    // Rounds up to the next multiple of 16, strictly above n: 5 gives 16 with 11 bytes of padding,
    // 16 gives 32 with 16. The array is filled with the padding length at once, so copying the
    // text leaves the padding in place.
    const int64_t p = (n | 15) + 1;
    QByteArray r(TailleGraineChiffrement + p, char(p - n));
    const uint32_t graine = GraineAleatoire();
    uint8_t* d = reinterpret_cast<uint8_t*>(r.data());
    // The seed is stored low byte first whatever the host, and these stored bytes are the key used
    // below.
    for (int i = 0; i < TailleGraineChiffrement; ++i)
        d[i] = uint8_t(graine >> (8 * i));
    if (n > 0)
        std::memcpy(d + TailleGraineChiffrement, AClair.constData(), size_t(n));
    ChiffrerTampon(d + TailleGraineChiffrement, d + TailleGraineChiffrement, p, TailleGraineChiffrement, d);
    return r;
}

bool TryDechiffrerOctets(const QByteArray& AChiffre, QByteArray& AClair)
{
    AClair.clear();
    const int64_t corps = int64_t(AChiffre.size()) - TailleGraineChiffrement;
    if (corps <= 0 || corps % 16 != 0)
        return false;
    QByteArray clair(corps, Qt::Uninitialized);
    const char* s = AChiffre.constData();
    ChiffrerTampon(s + TailleGraineChiffrement, clair.data(), corps, TailleGraineChiffrement, s);
    // The body holds at least 16 bytes, so a padding length of 1 to 16 cannot reach before its
    // start; for other lengths the loop does not run.
    const uint8_t b = uint8_t(clair.at(corps - 1));
    bool ok = b != 0 && b <= 16;
    for (int64_t i = corps - b; ok && i < corps; ++i)
        ok = uint8_t(clair.at(i)) == b;
    if (!ok) {
        Effacer(clair);
        return false;
    }
    clair.truncate(corps - b);
    AClair = clair;
    return true;
}

QByteArray DechiffrerOctets(const QByteArray& AChiffre)
{
    QByteArray r;
    if (!TryDechiffrerOctets(AChiffre, r))
        throw Exception(SErreurDechiffrement);
    return r;
}

QByteArray ChiffrerTexte(const QString& ATexte)
{
    QByteArray clair = ATexte.toUtf8();
    QByteArray r = ChiffrerOctets(clair);
    Effacer(clair);
    return r;
}

bool TryDechiffrerTexte(const QByteArray& AChiffre, QString& ATexte)
{
    ATexte.clear();
    QByteArray clair;
    if (!TryDechiffrerOctets(AChiffre, clair))
        return false;
    ATexte = QString::fromUtf8(clair);
    Effacer(clair);
    return true;
}

QString DechiffrerTexte(const QByteArray& AChiffre)
{
    QString r;
    if (!TryDechiffrerTexte(AChiffre, r))
        throw Exception(SErreurDechiffrement);
    return r;
}

int32_t ComparerChiffres(const QByteArray& AGauche, const QByteArray& ADroite, uint32_t AModeComparaison)
{
    // Seeds differ between encipherings, so unequal bytes may still hold the same text and both
    // must be deciphered, which raises if either fails. Identical bytes, two empty values
    // included, return 0 before that.
    if (AGauche.constData() == ADroite.constData() || AGauche == ADroite)
        return 0;
    const QString g = DechiffrerTexte(AGauche);
    const QString d = DechiffrerTexte(ADroite);
    return ComparerChainesWindows(g, d, AModeComparaison & (NORM_IGNORECASE | NORM_IGNORENONSPACE));
}

void DechiffrerTamponFixe(const void* AForme, int32_t ATailleForme, void* ADestination, int32_t ANombre)
{
    // The whole body is deciphered even when fewer bytes are wanted; an odd body size raises in
    // ChiffrerTampon.
    const int32_t corps = ATailleForme - TailleGraineChiffrement;
    if (corps <= 0 || ANombre < 0 || ANombre > corps)
        throw ERangeError(SErreurDechiffrement);
    QByteArray clair(corps, Qt::Uninitialized);
    const char* s = static_cast<const char*>(AForme);
    ChiffrerTampon(s + TailleGraineChiffrement, clair.data(), corps, TailleGraineChiffrement, s);
    if (ANombre > 0)
        std::memcpy(ADestination, clair.constData(), size_t(ANombre));
    Effacer(clair);
}

QString DechiffrerTexteFixe(const void* AForme, int32_t ATailleForme)
{
    const int32_t corps = ATailleForme - TailleGraineChiffrement;
    if (corps <= 0)
        return QString();
    QByteArray clair(corps, Qt::Uninitialized);
    DechiffrerTamponFixe(AForme, ATailleForme, clair.data(), corps);
    QString r(corps / 2, Qt::Uninitialized);
    int32_t n = 0;
    // Stops at the first null character or at the end of the body: a 68-byte form has a 64-byte
    // body, hence at most 32 characters.
    for (; n < corps / 2; ++n) {
        const char16_t c = char16_t(uint8_t(clair.at(2 * n)) | (uint8_t(clair.at(2 * n + 1)) << 8));
        if (c == 0)
            break;
        r[n] = QChar(c);
    }
    r.truncate(n);
    Effacer(clair);
    return r;
}

} // namespace sorv
