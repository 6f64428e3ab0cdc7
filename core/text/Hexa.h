#pragma once
// Bytes as upper-case hexadecimal text and back. Only the sixteen digits of
// "0123456789ABCDEF" are accepted on input.

#include "core/object/SysUtils.h"

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace sorv {

inline const QString SValeurHexaIncorrecte = QStringLiteral("Valeur héxadécimale incorrecte");

void OctetsEnHexa(const void* AOctets, int32_t ANombre, QString& ATexte);
QString OctetsEnHexa(const QByteArray& AOctets);
bool TryChiffreHexa(QChar C, uint8_t& AValeur);
// Exactly twice ANombre digits; bytes before a bad pair are already written.
bool TryHexaEnOctets(const QString& ATexte, void* ATampon, int32_t ANombre);
// Raises EConvertError "Valeur héxadécimale incorrecte".
void HexaEnOctets(const QString& ATexte, void* ATampon, int32_t ANombre);

} // namespace sorv
