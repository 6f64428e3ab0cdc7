#pragma once
// The program-version record: byte-sized numbers, most significant first,
// and the application's name.

#include <QString>

#include <cstdint>
#include <vector>

namespace sorv {

struct TypeVersion {
    std::vector<uint8_t> Numeros;
    QString NomApplication;
};

} // namespace sorv
