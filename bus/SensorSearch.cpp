#include "bus/SensorSearch.h"

#include "bus/CommandCodes.h"
#include "bus/OneWire.h"
#include "measure/ProgramState.h"

namespace qm52::bus {

bool ReadRom(RomCode& rom) {
    if (!OWReset()) return false;
    constexpr std::uint8_t command[] = {ReadRomCommand};
    const bool complete = OWWriteThenRead(command, rom);
    measure::Crc8 = 0;
    for (std::uint8_t byte : rom) Crc8Update(byte);
    return complete && measure::Crc8 == 0;
}

bool SearchSensor(RomCode& rom, const Pause& pause) {
    for (int attempt = 0; attempt < SearchAttempts; ++attempt) {
        if (ReadRom(rom)) return true;
        pause(SearchPauseMs);
    }
    return false;
}

}  // namespace qm52::bus
