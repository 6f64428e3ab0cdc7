/*
 * Supplies the definition matching SORV_CLASSE, with TObjetInterfacable as parent.
 */
#include "ui/lists/AssociationStringCardinal.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TAssociationStringCardinal, TObjetInterfacable, nullptr, nullptr)

} // namespace sorv
