/*
 * Holds the out-of-line definitions of the two serialisable network exceptions.
 */
#include "core/ExceptionNet.h"

namespace sorv {

SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionNet, EResultat)
SORV_DEFINIR_EXCEPTION_SERIALISABLE(EExceptionLectureFichier, EExceptionNet)

} // namespace sorv
