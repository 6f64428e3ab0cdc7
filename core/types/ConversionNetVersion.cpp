// TypeNetVersion <-> TypeVersion, apart so that the version record can live
// with the application's identity.
#include "core/types/TypeNetVersion.h"
#include "core/types/TypeVersion.h"

namespace sorv {

TypeNetVersion::TypeNetVersion(const TypeVersion& AVersion)
{
    NomApplication = AVersion.NomApplication;
    uint32_t* numeros[] = {&NoVersion, &NoSousVersion, &NoRelease, &NoSousRelease};
    for (std::size_t i = 0; i < 4; ++i)
        *numeros[i] = qsizetype(i) < AVersion.Numeros.size() ? AVersion.Numeros[qsizetype(i)] : 0;
}

TypeNetVersion::operator TypeVersion() const
{
    TypeVersion v;
    v.NomApplication = QString(NomApplication);
    v.Numeros = {uint8_t(NoVersion), uint8_t(NoSousVersion), uint8_t(NoRelease), uint8_t(NoSousRelease)};
    return v;
}

} // namespace sorv
