/*
 * Creates the defaults and the live record on first call; the live one begins as their copy.
 */
#include "core/services/OptionsLibrairies.h"

namespace sorv {

const TypeOptionsLibrairies& OptionsLibrairiesParDefaut()
{
    static const TypeOptionsLibrairies defauts;
    return defauts;
}

TypeOptionsLibrairies& OptionsLibrairies()
{
    static TypeOptionsLibrairies live = OptionsLibrairiesParDefaut();
    return live;
}

} // namespace sorv
