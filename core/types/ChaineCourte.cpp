/*
 * Converts, serialises and orders short strings held in fixed-capacity records, reached by raw
 * address and capacity N. The private helpers copy as many characters as they are told, so each
 * caller bounds the stored length first: conversions to text raise, comparisons clamp. Conversions
 * to a record truncate and zero the tail. Serialisation passes through QString in both directions,
 * and the Ansi variants add a step through TEncodage::Ansi.
 */
#include "core/types/ChaineCourte.h"

#include "core/object/Serialisation.h"

#include <algorithm>
#include <cstring>

namespace sorv {

namespace {

const QString STailleChaineCourte =
    QStringLiteral("Une chaîne courte de taille %0:d ne peut être traitée en tant que TypeChaineCourte%1:d");
const QString STailleChaineCourteAnsi =
    QStringLiteral("Une chaîne courte ANSI de taille %0:d ne peut être traitée en tant que TypeChaineCourte%1:dAnsi");

uint16_t LongueurLarge(const void* p)
{
    // Copied bytewise because the record's address need not be aligned for a 16-bit read.
    uint16_t n;
    std::memcpy(&n, p, 2);
    return n;
}

uint8_t LongueurAnsi(const void* p)
{
    return *static_cast<const uint8_t*>(p);
}

QString TexteLarge(const void* p, int n)
{
    QString s(n, Qt::Uninitialized);
    std::memcpy(s.data(), static_cast<const uint8_t*>(p) + 2, std::size_t(n) * 2);
    return s;
}

QByteArray OctetsAnsi(const void* p, int n)
{
    return QByteArray(static_cast<const char*>(p) + 1, n);
}

} // namespace

QString ChaineCourteVersChaine(const void* AChaine, int N)
{
    const int n = LongueurLarge(AChaine);
    // Must precede the copy: with N = 10 the record has 22 bytes, and a stored length of 12 would
    // read up to byte 26.
    if (n > N)
        throw Exception(Format(STailleChaineCourte, {n, N}));
    return TexteLarge(AChaine, n);
}

void ChaineVersChaineCourte(void* AChaine, const QString& S, int N)
{
    // The minimum is taken before narrowing; otherwise a text of 65537 units would get length 1. N
    // itself must fit in 16 bits.
    const uint16_t n = uint16_t(std::min<qsizetype>(S.size(), N));
    auto* o = static_cast<uint8_t*>(AChaine);
    std::memcpy(o, &n, 2);
    std::memcpy(o + 2, S.constData(), std::size_t(n) * 2);
    // "AB" with N = 4 leaves two units to clear, 4 bytes. Clearing them gives equal texts equal
    // bytes, which bytewise record comparison relies on.
    std::memset(o + 2 + std::size_t(n) * 2, 0, std::size_t(N - n) * 2);
}

QByteArray ChaineCourteAnsiVersAnsiString(const void* AChaine, int N)
{
    const int n = LongueurAnsi(AChaine);
    if (n > N)
        throw Exception(Format(STailleChaineCourteAnsi, {n, N}));
    return OctetsAnsi(AChaine, n);
}

void AnsiStringVersChaineCourteAnsi(void* AChaine, const QByteArray& S, int N)
{
    // The length has one byte, so N may not exceed 255.
    const uint8_t n = uint8_t(std::min<qsizetype>(S.size(), N));
    auto* o = static_cast<uint8_t*>(AChaine);
    o[0] = n;
    std::memcpy(o + 1, S.constData(), n);
    std::memset(o + 1 + n, 0, std::size_t(N - n));
}

QString ChaineCourteAnsiVersChaine(const void* AChaine, int N)
{
    return TEncodage::Ansi()->GetString(ChaineCourteAnsiVersAnsiString(AChaine, N));
}

void ChaineVersChaineCourteAnsi(void* AChaine, const QString& S, int N)
{
    // The cut at N falls on encoded bytes; Windows-1252 uses one byte per character, so no
    // character is split.
    AnsiStringVersChaineCourteAnsi(AChaine, TEncodage::Ansi()->GetBytes(S), N);
}

int32_t SerialiserChaineCourteTaille(int N, TypeModeSerialisation AMode, void* AContenu,
                                     IFormatterTypesSimples* AFormatter)
{
    // The conversion runs before WriteString, so an oversized stored length raises with nothing
    // written by this call.
    if (AMode == TypeModeSerialisation::mSerialise)
        return AFormatter->WriteString(ChaineCourteVersChaine(AContenu, N));
    QString s;
    const int32_t n = AFormatter->ReadString(s);
    ChaineVersChaineCourte(AContenu, s, N);
    return n;
}

int32_t SerialiserChaineCourteAnsiTaille(int N, TypeModeSerialisation AMode, void* AContenu,
                                         IFormatterTypesSimples* AFormatter)
{
    if (AMode == TypeModeSerialisation::mSerialise)
        return AFormatter->WriteString(ChaineCourteAnsiVersChaine(AContenu, N));
    QString s;
    const int32_t n = AFormatter->ReadString(s);
    ChaineVersChaineCourteAnsi(AContenu, s, N);
    return n;
}

int ComparerChaineCourteTaille(const void* A, const void* B, int N)
{
    return TBaseComparer::ComparerLocale(TexteLarge(A, std::min<int>(LongueurLarge(A), N)),
                                         TexteLarge(B, std::min<int>(LongueurLarge(B), N)), true);
}

int ComparerChaineCourteAnsiTaille(const void* A, const void* B, int N)
{
    const TEncodage* e = TEncodage::Ansi();
    return TBaseComparer::ComparerLocale(e->GetString(OctetsAnsi(A, std::min<int>(LongueurAnsi(A), N))),
                                         e->GetString(OctetsAnsi(B, std::min<int>(LongueurAnsi(B), N))), true);
}

} // namespace sorv
