/*
 * Builds both option records on first use, the live one as a copy of the constant defaults.
 */
#include "core/services/OptionsCommunProduits.h"

namespace sorv {

const TypeOptionsCommunProduits& OptionsCommunProduitsParDefaut()
{
    static const TypeOptionsCommunProduits defauts;
    return defauts;
}

TypeOptionsCommunProduits& OptionsCommunProduits()
{
    static TypeOptionsCommunProduits live = OptionsCommunProduitsParDefaut();
    return live;
}

} // namespace sorv
