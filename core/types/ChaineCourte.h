#pragma once
// Shared operations of the fixed-capacity short strings. A wide short string
// is a 16-bit length and N UTF-16 units (2 + 2N bytes); an Ansi one an 8-bit
// length and N Windows-1252 bytes (1 + N bytes). Unused units are zero.
// The functions take the record's address and its capacity.

#include "core/types/AttributsRTTI.h"

#include <QByteArray>
#include <QString>

namespace sorv {

// Record to text; a stored length above the capacity raises the size message.
QString ChaineCourteVersChaine(const void* AChaine, int N);
// Text to record: truncated at N, the rest zero-filled. Never fails.
void ChaineVersChaineCourte(void* AChaine, const QString& S, int N);

QByteArray ChaineCourteAnsiVersAnsiString(const void* AChaine, int N);
void AnsiStringVersChaineCourteAnsi(void* AChaine, const QByteArray& S, int N);
QString ChaineCourteAnsiVersChaine(const void* AChaine, int N);
void ChaineVersChaineCourteAnsi(void* AChaine, const QString& S, int N);

// Written as an ordinary string (32-bit byte count, then the formatter's
// encoding), not as the fixed layout; a longer string read is truncated.
int32_t SerialiserChaineCourteTaille(int N, TypeModeSerialisation AMode, void* AContenu,
                                     IFormatterTypesSimples* AFormatter);
int32_t SerialiserChaineCourteAnsiTaille(int N, TypeModeSerialisation AMode, void* AContenu,
                                         IFormatterTypesSimples* AFormatter);

// Orders by the user's locale ignoring case (equality stays exact). A stored
// length above the capacity is read as the capacity: an order never raises.
int ComparerChaineCourteTaille(const void* A, const void* B, int N);
int ComparerChaineCourteAnsiTaille(const void* A, const void* B, int N);

template <int N>
class TComparerChaineCourte : public TComparerDecl {
public:
    static int ComparerChaineCourte(const void* A, const void* B) { return ComparerChaineCourteTaille(A, B, N); }
    static TComparateur_ GetComparateur() { return &ComparerChaineCourte; }
};

template <int N>
class TComparerChaineCourteAnsi : public TComparerDecl {
public:
    static int ComparerChaineCourteAnsi(const void* A, const void* B) { return ComparerChaineCourteAnsiTaille(A, B, N); }
    static TComparateur_ GetComparateur() { return &ComparerChaineCourteAnsi; }
};

template <int N, bool Ansi = false>
class TAuxSerializerChaineCourte : public TSerializerDecl {
public:
    static int32_t Serialiser(TypeModeSerialisation AMode, void* AContenu, IFormatterTypesSimples* AFormatter)
    {
        return Ansi ? SerialiserChaineCourteAnsiTaille(N, AMode, AContenu, AFormatter)
                    : SerialiserChaineCourteTaille(N, AMode, AContenu, AFormatter);
    }
    static TSerialiseur_ GetSerialiseur() { return &Serialiser; }
};

template <int N>
class TAuxStringReprChaineCourte : public TStringReprDecl {
public:
    static void ToStringRepr(const void* AContenu, QString& ARepr) { ARepr = ChaineCourteVersChaine(AContenu, N); }
    static bool FromStrinRepr(void* AContenu, const QString& ARepr)
    {
        ChaineVersChaineCourte(AContenu, ARepr, N);
        return true;
    }
    static TClassStringReprDecl Classe() { return ClasseStringRepr<TAuxStringReprChaineCourte>("TStringReprChaineCourte"); }
};

template <int N>
class TAuxStringReprChaineCourteAnsi : public TStringReprDecl {
public:
    static void ToStringRepr(const void* AContenu, QString& ARepr) { ARepr = ChaineCourteAnsiVersChaine(AContenu, N); }
    static bool FromStrinRepr(void* AContenu, const QString& ARepr)
    {
        ChaineVersChaineCourteAnsi(AContenu, ARepr, N);
        return true;
    }
    static TClassStringReprDecl Classe() { return ClasseStringRepr<TAuxStringReprChaineCourteAnsi>("TStringReprChaineCourteAnsi"); }
};

} // namespace sorv
