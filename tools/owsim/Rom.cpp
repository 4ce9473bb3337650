// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/Rom.h"

#include <algorithm>

#include "tools/owsim/DallasCrc.h"
#include "tools/owsim/Hex.h"

namespace qm52::owsim {

namespace {
constexpr int kDs18s20SerialFrom = 8;  // lowest value of ROM bytes 6:5 on a DS18S20
constexpr int kSerialHigh = 6;
constexpr int kSerialLow = 5;
constexpr std::uint8_t kDs1820SerialLow = 0x07;
}  // namespace

std::optional<Rom> ParseRom(std::string_view text) {
    const auto bytes = ParseHexBytes(text);
    // The CRC's index doubles as the count of bytes before it, so seven or eight bytes pass; this
    // also keeps the copy below inside the array.
    if (!bytes || (bytes->size() != kRomCrcIndex && bytes->size() != Rom{}.size())) {
        return std::nullopt;
    }
    Rom rom{};
    std::copy(bytes->begin(), bytes->end(), rom.begin());
    // With seven bytes the CRC slot is still zero from the initialisation.
    if (bytes->size() == kRomCrcIndex) UpdateRomCrc(rom);
    return rom;
}

void UpdateRomCrc(Rom& rom) { rom[kRomCrcIndex] = DallasCrc8(rom.data(), kRomCrcIndex); }

Rom DefaultRom(SensorType type) {
    Rom rom{kFamilyDs18b20, 0xA2, 0x3B, 0x4C, 0x01, 0x08, 0x00, 0x00};
    if (type == SensorType::Ds18s20 || type == SensorType::Ds1820) rom[0] = kFamilyDs18s20;
    if (type == SensorType::Other) rom[0] = kFamilySerialNumber;
    if (type == SensorType::Ds1820) rom[kSerialLow] = kDs1820SerialLow;
    // Comes last because the CRC covers the family and serial bytes changed above.
    UpdateRomCrc(rom);
    return rom;
}

SensorType TypeOfRom(const Rom& rom) {
    if (rom[0] != kFamilyDs18s20) return SensorType::Ds18b20;
    // Byte 6 is the high half: the default serial's 0x00 and 0x08 give 8, a DS18S20, while 0x00
    // and 0x07 give 7, a DS1820.
    const int serialTop = rom[kSerialHigh] << 8 | rom[kSerialLow];
    return serialTop >= kDs18s20SerialFrom ? SensorType::Ds18s20 : SensorType::Ds1820;
}

}  // namespace qm52::owsim
