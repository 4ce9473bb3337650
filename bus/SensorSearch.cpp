#include "bus/SensorSearch.h"

#include "bus/CommandCodes.h"
#include "bus/Crc8.h"
#include "bus/OneWire.h"

namespace qm52::bus {

bool ReadRom(RomCode& rom) {
    if (!OWReset()) return false;
    constexpr std::uint8_t command[] = {ReadRomCommand};
    const bool complete = OWWriteThenRead(command, rom);
    return complete && Crc8(rom) == 0;
}

bool SearchSensor(RomCode& rom, const Pause& pause) {
    for (int attempt = 0; attempt < SearchAttempts; ++attempt) {
        if (ReadRom(rom)) return true;
        pause(SearchPauseMs);
    }
    return false;
}

SearchResult FindSensor(const Pause& pause) {
    SearchResult result;
    RomCode rom{};
    result.Found = SearchSensor(rom, pause);
    if (result.Found) result.Identity = IdentifySensor(rom);
    return result;
}

}  // namespace qm52::bus
