/*
 * Defines the class data of both concrete maps, neither with a factory.
 */
#include "core/containers/Associations.h"

namespace sorv {

SORV_DEFINIR_CLASSE(TAssociationCardinalCardinal, TObjetInterfacable, nullptr, nullptr)
SORV_DEFINIR_CLASSE(TAssociationStringObject, TObjetInterfacable, nullptr, nullptr)

} // namespace sorv
