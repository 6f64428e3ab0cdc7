#pragma once
// String helpers: heads of strings, lists joined in one text field with an
// escape character, locale comparison, the normalisation behind the
// comparison modes of stored credentials, and encoding helpers.

#include "core/text/Encodage.h"
#include "core/object/SysUtils.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace sorv {

SORV_DECLARER_EXCEPTION_SIMPLE(EChaineTronquee, Exception)
inline const QString SChaineTronquee = QStringLiteral("Chaîne de caractères tronquée");

// The head of AChaine up to the first ASeparateur; AChaine keeps what follows
// (it is emptied when the separator is absent).
void CouperAuCaractere(QString& AChaine, QChar ASeparateur, QString& ATete);
QString CouperAuCaractere(QString& AChaine, QChar ASeparateur);
void CouperALaChaine(QString& AChaine, const QString& ASeparateur, QString& ATete);

bool EstUnChiffre(QChar C);
bool CaractereDans(QChar C, const QString& S);

// Locale comparison flags.
constexpr uint32_t NORM_IGNORECASE = 0x1;
constexpr uint32_t NORM_IGNORENONSPACE = 0x2;
// -1, 0 or 1 in the user's locale.
int32_t ComparerChainesWindows(const QString& A, const QString& B, uint32_t AFlags);

// Every item is followed by the separator; separators and escape characters
// inside an item are preceded by the escape character.
QString JoindreChaines(const QStringList& AListe, QChar ASeparateur, QChar AEchappement);
// The inverse; a dangling escape character or an unterminated last item
// raises EChaineTronquee.
QStringList SeparerChaines(const QString& ATexte, QChar ASeparateur, QChar AEchappement);

// Encodings are process-wide: releasing one only clears the variable.
void LibererEncodage(const TEncodage*& AEncodage);
// Sets AEncodage from a byte-order mark (ADefaut without one); answers the
// mark's length.
int32_t DetecterEncodage(const QByteArray& ABuffer, const TEncodage*& AEncodage,
                         const TEncodage* ADefaut);
QString ConvertirParEncodage(const QString& AChaine, const TEncodage* AEncodage);

// Comparison modes of stored credentials: 0 exact, 1 case-insensitive,
// 3 case- and accent-insensitive (through US-ASCII: letters without an
// ASCII base become "?", as the main server does).
QString NormaliserChaine(const QString& S, uint8_t AMode);

} // namespace sorv
