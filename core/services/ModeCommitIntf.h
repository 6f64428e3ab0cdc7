#pragma once
// The application-wide commit mode that transactional tables consult.

#include "core/services/DictionnaireExtensions.h"

namespace sorv {

struct IModeCommit : virtual IInterface {
    SORV_IID(IInterface, "{1AA6C10B-46CB-48C3-9999-09DF1B9ED3DB}")
    virtual bool ModeCommit() = 0;
};

inline IPtr<IModeCommit> GetModeCommit()
{
    return GetExtensionTypee<IModeCommit>();
}

} // namespace sorv
