// One temperature reading of the sensor as a sampling cycle takes it: conversion, wait,
// scratchpad, decoding by SensorType.
#pragma once

#include <cstdint>

#include "measure/ProgramState.h"

namespace qm52::measure {

inline constexpr std::uint32_t ConversionTimeMs = 750;  // a 12-bit conversion
// Failed readings in a row that the sampling thread (or the probe) retries without reporting.
inline constexpr std::uint8_t SilentRetries = 2;

// Reset, Skip ROM, Convert T, the conversion wait, then ReadTempRegisters and decoding with
// SensorType. InvalidTemp when no device answered, an echo of Skip ROM or Convert T was
// missing (the scratchpad may hold the power-on 85 degrees) or the scratchpad read failed.
// A benchmark passes a wait of 0 to time the bus alone.
Temp ReadSensorTemperature(std::uint32_t conversionWaitMs = ConversionTimeMs);

}  // namespace qm52::measure
