#pragma once
// The networked base's exception family: each member carries an optional
// result tree, whose message becomes the exception's.

#include "core/Resultat.h"

namespace sorv {

class EExceptionNet : public EResultat {
    SORV_EXCEPTION(EExceptionNet, EResultat)
    using EResultat::EResultat;
};

class EExceptionLectureFichier : public EExceptionNet {
    SORV_EXCEPTION(EExceptionLectureFichier, EExceptionNet)
    using EExceptionNet::EExceptionNet;
};

} // namespace sorv
