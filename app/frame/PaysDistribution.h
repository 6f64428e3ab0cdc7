#pragma once
// The distribution country of the build and whether the executable lies on
// a local volume.

#include <QString>

#include <cstdint>

namespace sorv {

// Fixed for the build: 3 (Switzerland).
uint32_t GetPaysDistribution();
// Two-letter code of a country number (its low seven bits); empty outside the table.
QString CodeLanguePaysDe(uint32_t APays);
void CodeLanguePays(QString& ACode);
// The executable's folder lies on a volume of this machine (not a network share).
bool ExecutableSurVolumeLocal();

} // namespace sorv
