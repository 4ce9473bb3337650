#include "bus/SensorSearch.h"

#include "bus/CommandCodes.h"
#include "bus/OneWire.h"
#include "measure/ProgramState.h"

namespace qm52::bus {

bool ReadRom(RomCode& rom) {
    if (!OWReset()) return false;
    OWWriteByte(ReadRomCommand);
    measure::Crc8 = 0;
    for (std::uint8_t& byte : rom) {
        byte = OWReadByte();
        Crc8Update(byte);
    }
    return measure::Crc8 == 0;
}

bool SearchSensor(RomCode& rom, const Pause& pause) {
    for (int attempt = 0; attempt < SearchAttempts; ++attempt) {
        if (ReadRom(rom)) return true;
        pause(SearchPauseMs);
    }
    return false;
}

}  // namespace qm52::bus
