/*
 * Draws random key text one character at a time from an alphabet assembled on each call out of
 * three fixed sets.
 */
#include "net/handshake/CustomCodage.h"

#include "net/handshake/MasqueChallenge.h"

namespace sorv {

const QString& TCustomCodage::Majuscules()
{
    static const QString s = QStringLiteral("ABCDEFHJKMNPQRSTUVWXYZ");
    return s;
}

const QString& TCustomCodage::Chiffres()
{
    static const QString s = QStringLiteral("2345789");
    return s;
}

const QString& TCustomCodage::Minuscules()
{
    static const QString s = QStringLiteral("abcdefhjkmnpqrstuvwxyz");
    return s;
}

QString TCustomCodage::GetRandomString(int ANombreCaracteres, bool ASansRepetition, bool AAvecChiffres,
                                       bool AMelangerMinEtMaj)
{
    if (ANombreCaracteres <= 0)
        return {};
    QString alphabet = Majuscules();
    if (AAvecChiffres)
        alphabet += Chiffres();
    if (AMelangerMinEtMaj)
        alphabet += Minuscules();
    // Strictly below the alphabet's length, so an unused character is always left and the redraw
    // loop can end. With capitals only (22), a count of 21 gives distinct characters, while 22
    // allows repeats.
    const bool sansRepetition = ASansRepetition && ANombreCaracteres < alphabet.size();
    TSourceAleatoire source;
    QString r;
    r.reserve(ANombreCaracteres);
    while (r.size() < ANombreCaracteres) {
        QChar c;
        // A repeat is drawn again, which keeps the choice even among the unused characters.
        do
            c = alphabet.at(source.Entier(uint32_t(alphabet.size())));
        while (sansRepetition && r.contains(c));
        r.append(c);
    }
    return r;
}

} // namespace sorv
