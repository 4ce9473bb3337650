// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ColoursRules.h"

#include "bus/SensorIdentity.h"
#include "measure/MeasureTypes.h"

namespace qm52::dialogs {

namespace {
// Holds stateless rules: a switch that picks the caption and a test that filters characters. Codes
// below this value are control characters, so Backspace (8) passes.
constexpr char32_t FirstPrintable = 32;
}  // namespace

QString SensorCaption(std::uint8_t sensorType) {
    switch (sensorType) {
        case measure::SensorDS1820:
        case measure::SensorDS18S20:
        case measure::SensorDS18B20:
            return bus::SensorTypeName(sensorType);
        case measure::SensorNone:
            return "Unknown sensor";
        default:
            return SensorDesignCaption;
    }
}

char32_t SerialNumberChar(char32_t c) {
    // Comes before the test so that one range serves both cases: 'b' becomes 'B' and passes, 'g'
    // becomes 'G' and gives 0.
    if (c >= 'a' && c <= 'z') c = c - 'a' + 'A';
    const bool passes = c < FirstPrintable || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
    return passes ? c : 0;
}

}  // namespace qm52::dialogs
