#include "measure/SensorReading.h"

#include "bus/CommandCodes.h"
#include "bus/OneWire.h"
#include "bus/SensorCommands.h"
#include "measure/TempDecode.h"
#include "platform/Tick.h"

namespace qm52::measure {

Temp ReadSensorTemperature(std::uint32_t conversionWaitMs) {
    // A sensor that missed its Convert T still holds its power-on 85 degrees: only a
    // conversion whose every slot was echoed makes the scratchpad a reading.
    if (!bus::OWReset()) return InvalidTemp;
    constexpr std::uint8_t convert[] = {bus::SkipRom, bus::ConvertT};
    if (!bus::OWWriteBytes(convert)) return InvalidTemp;
    if (conversionWaitMs != 0) platform::SleepMs(conversionWaitMs);
    std::uint8_t lsb = 0;
    std::uint8_t msb = 0;
    std::uint8_t countRemain = 0;
    std::uint8_t countPerC = 0;
    if (!bus::ReadTempRegisters(lsb, msb, countRemain, countPerC)) return InvalidTemp;
    return DecodeTemperature(SensorType, lsb, msb, countRemain, countPerC);
}

}  // namespace qm52::measure
