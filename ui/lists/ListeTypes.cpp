/*
 * Holds the definition behind EInvalidListOperation, which the header declares.
 */
#include "ui/lists/ListeTypes.h"

namespace sorv {

SORV_DEFINIR_CLASSE(EInvalidListOperation, Exception, nullptr, nullptr)

} // namespace sorv
