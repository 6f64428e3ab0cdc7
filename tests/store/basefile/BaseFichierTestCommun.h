#pragma once
// The test base over a real base file: the database formatter with its own
// signature (0x0155) and the file object of the base file.

#include "store/basefile/FichierNetBase.h"
#include "store/basefile/SqueletteNetFichier.h"

#include "tests/store/netbase/NetBaseTestCommun.h"

namespace sorv {

class TFormatterBaseTest : public TNetDatabaseFormatter {
    SORV_CLASSE(TFormatterBaseTest, TNetDatabaseFormatter)
    using TNetDatabaseFormatter::TNetDatabaseFormatter;
    static uint16_t Signature() { return 0x0155; }
    static bool Accepte(uint16_t ASignature, const QString&, IBinaryFormatter*) { return ASignature == Signature(); }
    static uint8_t NumeroFormat() { return 3; }
    uint16_t SignatureEcriture() override { return Signature(); }
    uint8_t NumeroFormatClasse() override { return NumeroFormat(); }
};

class TPersonnalisationFichier : public TPersonnalisationTest {
    SORV_CLASSE(TPersonnalisationFichier, TPersonnalisationTest)
    IPtr<IFichierNetBase> CreerFichierNetBase(TNetBase* ABase) override
    {
        FFichierBase = New<TFichierNetBase>(ABase, nullptr, QStringLiteral(".test"));
        return IPtr<IFichierNetBase>(FFichierBase);
    }
    IPtr<IListeNetFormatterClass> GetListeNetFormatterClass() override
    {
        const TClasseNetFormatter* c = TClasseNetFormatterDe<TFormatterBaseTest>::Instance();
        return IPtr<IListeNetFormatterClass>(New<TListeNetFormatterClass>(c, QList<const TClasseNetFormatter*>{c}));
    }
    TFichierNetBase* FFichierBase = nullptr;
};

// The file header of a base of version 3.0.3.0 named "Sorv", signature 0x0155.
QByteArray EnteteFichierSorv();

} // namespace sorv
