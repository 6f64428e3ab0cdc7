/*
 * Funnels typed values into text: the inline integer writers widen to WriteInt64, WriteSingle and
 * WriteDouble widen to WriteExtended, and strings and GUIDs go straight to EcrireTexte. Reading
 * mirrors this for the narrower integers, where ReadInt64 supplies the number and LireBorne checks
 * that it fits. EcrireTexte and LireTexte are virtual, so a descendant can change how text is laid
 * out or fetched without touching the typed methods built on them.
 */
#pragma once
// Formatters that write every value as text: TFormateurTexte writes one
// value per line, indented by the nesting of blocks.

#include "core/object/Serialisation.h"

namespace sorv {

// Descendants adapt the layout by overriding EcrireTexte; WriteString and WriteGUID reach it by
// virtual dispatch, so an override applies to them with no further change.
class TCustomFormateurTexte : public TCustomFormatter {
    SORV_CLASSE(TCustomFormateurTexte, TCustomFormatter)
    SORV_INTERFACES(IFormatterTypesSimples)

    // The preamble is written once, before the first text of an empty stream.
    TCustomFormateurTexte(const TEncodage* AEncodage, const QString& APreambule, bool ALibererFlux, TStream* AFlux,
                          uint8_t AModeErreur);

    // Bytes written; -1 on a short write when errors are not raised.
    virtual int32_t EcrireTexte(const QString& ATexte);
    // Reads nothing here: descendants that read supply it.
    virtual int32_t LireTexte(QString& ATexte);

    int32_t WriteBoolean(bool v) override;
    int32_t ReadBoolean(bool& v) override;
    int32_t WriteChar(char16_t v) override;
    int32_t ReadChar(char16_t& v) override;
    int32_t WriteShortInt(int8_t v) override { return WriteInt64(v); }
    // The check in LireBorne makes 200 raise EConvertError here instead of turning into -56.
    int32_t ReadShortInt(int8_t& v) override { return LireBorne(v); }
    int32_t WriteSmallInt(int16_t v) override { return WriteInt64(v); }
    int32_t ReadSmallInt(int16_t& v) override { return LireBorne(v); }
    int32_t WriteInteger(int32_t v) override { return WriteInt64(v); }
    int32_t ReadInteger(int32_t& v) override { return LireBorne(v); }
    int32_t WriteInt64(int64_t v) override;
    int32_t ReadInt64(int64_t& v) override;
    int32_t WriteByte(uint8_t v) override { return WriteInt64(v); }
    int32_t ReadByte(uint8_t& v) override { return LireBorne(v); }
    int32_t WriteWord(uint16_t v) override { return WriteInt64(v); }
    int32_t ReadWord(uint16_t& v) override { return LireBorne(v); }
    int32_t WriteCardinal(uint32_t v) override { return WriteInt64(v); }
    int32_t ReadCardinal(uint32_t& v) override { return LireBorne(v); }
    int32_t WriteSingle(float v) override { return WriteExtended(v); }
    // Reals cannot share LireBorne: it works through int64_t, which holds no fraction.
    int32_t ReadSingle(float& v) override;
    int32_t WriteDouble(double v) override { return WriteExtended(v); }
    int32_t ReadDouble(double& v) override;
    int32_t WriteExtended(Extended v) override;
    int32_t ReadExtended(Extended& v) override;
    int32_t WriteDateTime(TDateTime v) override;
    int32_t ReadDateTime(TDateTime& v) override;
    // Passed on as it stands: no quotes or escapes are added at this step.
    int32_t WriteString(const QString& v) override { return EcrireTexte(v); }
    int32_t ReadString(QString& v) override { return LireTexte(v); }
    int32_t WriteGUID(const TGUID& v) override { return EcrireTexte(v.ToString()); }
    int32_t ReadGUID(TGUID& v) override;
    int32_t WriteTypeInfo(const void* value, const TTypeInfo* typeInfo) override;
    int32_t ReadTypeInfo(void* value, const TTypeInfo* typeInfo) override;
    // Blocks produce no text at this level: the name is ignored and 0 is returned. A descendant
    // that shows nesting overrides these methods.
    int32_t BeginWriteBlock(const QString&) override { return 0; }
    int32_t BeginReadBlock(const QString&) override { return 0; }
    int32_t EndWriteBlock() override { return 0; }
    int32_t EndReadBlock() override { return 0; }

protected:
    // T must be an integer type whose limits fit in int64_t. With uint64_t the maximum would
    // convert to -1 and the range test would lose its meaning.
    template <class T>
    int32_t LireBorne(T& v)
    {
        int64_t l = 0;
        const int32_t n = ReadInt64(l);
        // Tested before the assignment, so v keeps its old value on error. For uint8_t, 256 raises
        // where a bare cast would give 0.
        if (l < int64_t(std::numeric_limits<T>::min()) || l > int64_t(std::numeric_limits<T>::max()))
            throw EConvertError(QStringLiteral("Débordement d'entier"));
        v = T(l);
        return n;
    }

    QString FPreambule;
};

// LireTexte is not overridden, so ReadString still calls the inherited one.
class TFormateurTexte : public TCustomFormateurTexte {
    SORV_CLASSE(TFormateurTexte, TCustomFormateurTexte)

    TFormateurTexte(const TEncodage* AEncodage, const QString& AUniteIndentation, const QString& APreambule,
                    bool ALibererFlux, TStream* AFlux, uint8_t AModeErreur);

    // The indentation, the text and CR LF.
    int32_t EcrireTexte(const QString& ATexte) override;
    int32_t BeginWriteBlock(const QString& nom) override;
    int32_t BeginReadBlock(const QString& nom) override;
    int32_t EndWriteBlock() override;
    int32_t EndReadBlock() override;

private:
    QString FUniteIndentation;
    QString FIndentation;
};

} // namespace sorv
