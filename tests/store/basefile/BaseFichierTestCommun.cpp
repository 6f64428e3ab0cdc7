#include "tests/store/basefile/BaseFichierTestCommun.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TFormatterBaseTest, TNetDatabaseFormatter, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TPersonnalisationFichier, TPersonnalisationTest, nullptr, nullptr)

QByteArray EnteteFichierSorv()
{
    return Hex("5501"          // Signature 341
               "01 01"         // VersionFichier 1, SousVersionFichier 1
               "04 536F7276")  // application name: length 4, "Sorv"
           + QByteArray(251, '\0') // the rest of the 255 name bytes
           + Hex("03000000 00000000 03000000 00000000"); // 3.0.3.0
}

} // namespace sorv
