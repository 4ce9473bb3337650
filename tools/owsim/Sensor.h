// SPDX-License-Identifier: GPL-3.0-or-later
// One device on the bus, a DS18B20, DS18S20, DS1820 or a device that is no temperature
// sensor, seen slot by slot: what it answers to a reset, which level it drives in each time
// slot and what it makes of the level the line carried.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/owsim/Clock.h"
#include "tools/owsim/Fault.h"
#include "tools/owsim/Rom.h"
#include "tools/owsim/Scratchpad.h"

namespace qm52::owsim {

// What the sensor has been asked to do since owsim started.
struct SensorCounters {
    long romReads = 0;
    long searches = 0;
    long converts = 0;
    long reads = 0;   // Read Scratchpad commands
    long writes = 0;  // Write Scratchpad commands
    long copies = 0;
    long failedCopies = 0;  // copies cut short by bus activity during the EEPROM write
    long brownOuts = 0;     // conversions lost to a brown-out
    long recalls = 0;
};

class Sensor {
  public:
    Sensor();

    // On: Convert T and Copy Scratchpad take the data sheets' times (see README.md); off:
    // they finish at once. Turning it off finishes what is in progress.
    void SetTimed(bool on);

    // Changing the type is a power cycle: the scratchpad takes its power-up contents again.
    void SetType(SensorType type);
    SensorType Type() const { return m_type; }
    void SetRom(const Rom& rom) { m_rom = rom; }
    const Rom& GetRom() const { return m_rom; }
    // Powered from the data line: Read Power Supply reads 0, and a timed conversion has no
    // supply but the line, so bus activity before it ends browns the sensor out (the echoing
    // adapter has no strong pull-up).
    void SetParasite(bool on) { m_parasite = on; }
    bool Parasite() const { return m_parasite; }
    // Replaces this device's fault (crc, brownout, badfamily, romcrc); any other kind
    // clears it.
    void SetFault(const Fault& fault);

    // The temperature the next Convert T latches, in 1/16 °C. Ends a raw scratchpad.
    void SetTemperature(int sixteenths);
    // Sets the scratchpad as given, its CRC byte included; conversions leave it alone until
    // the next SetTemperature.
    void SetRawScratchpad(const Scratchpad& pad);
    // The power-up configuration (EEPROM) and the configuration register (DS18B20 only).
    void SetConfig(std::uint8_t config);
    // A reset pulse at `now`: the sensor answers with presence and waits for a ROM command.
    void Reset(Clock::time_point now);
    // A time slot at `now` in which the master leaves `masterBit` on the line: the level this
    // device leaves it at, 0 when it drives it low. Changes nothing but what the time does.
    bool Drive(bool masterBit, Clock::time_point now);
    // The same slot ends with the line at `line`, the wired-AND of every device's drive: the
    // device takes it as the bit it reads and moves on.
    void Sample(bool line, Clock::time_point now);
    // Finishes a conversion or EEPROM write whose time is up by `now`.
    void Advance(Clock::time_point now);

    const Scratchpad& GetScratchpad() const { return m_pad; }
    const Eeprom& GetEeprom() const { return m_eeprom; }
    const SensorCounters& Counters() const { return m_counters; }
    std::string PhaseName() const;

  private:
    enum class Phase {
        Idle,  // not addressed, or the command is done: the sensor leaves the line high
        RomCommand,
        MatchRom,
        SearchRom,
        FunctionCommand,
        Sending,  // the Read ROM or Read Scratchpad answer
        WriteScratchpad,
        Converting,   // a timed Convert T: read slots see 0 until it is done
        PowerSupply,  // after Read Power Supply: read slots see 0 from a parasite device
    };

    void ReceiveBit(bool bit, Clock::time_point now);
    void ByteReceived(std::uint8_t byte, Clock::time_point now);
    void RomCommandReceived(std::uint8_t command);
    void FunctionCommandReceived(std::uint8_t command, Clock::time_point now);
    void StartConversion(Clock::time_point now);
    void PowerUp();
    void StartCopy(Clock::time_point now);
    void BusActivity(Clock::time_point now);
    void WriteScratchpadByte(std::uint8_t byte);
    void StartSending(std::vector<std::uint8_t> bytes, Phase next);
    bool SearchDrive(bool masterBit) const;
    void SearchSample(bool line);
    Rom PresentedRom() const;
    Rom RomForCommand();
    void BrownOut();

    SensorType m_type = SensorType::Ds18b20;
    Rom m_rom{};
    bool m_parasite = false;
    std::optional<std::uint8_t> m_familyOverride;  // a bad-family fault's family code
    int m_romCrcFaultEvery = 0;  // every nth Read ROM or Search ROM damages the ROM's CRC
    long m_romCommandsSinceFault = 0;
    Rom m_commandRom{};  // the ROM the current Read ROM or Search ROM presents
    Eeprom m_eeprom;
    Scratchpad m_pad{};
    int m_sixteenths = 0;
    bool m_rawScratchpad = false;
    int m_corruptCrcEvery = 0;
    long m_readsSinceCrcFault = 0;
    int m_brownOutEvery = 0;
    long m_convertsSinceBrownOut = 0;
    SensorCounters m_counters;
    bool m_timed = false;
    std::optional<Clock::time_point> m_conversionEnd;  // a timed conversion in progress
    int m_convertingSixteenths = 0;                    // what it will latch
    std::optional<Clock::time_point> m_copyEnd;        // a timed EEPROM write in progress
    Eeprom m_copying;                                  // what it will store

    Phase m_phase = Phase::Idle;
    std::uint8_t m_inByte = 0;  // bits received so far, least significant first
    int m_inBits = 0;
    int m_bytesReceived = 0;  // of the ROM (Match ROM) or of the Write Scratchpad data
    std::vector<std::uint8_t> m_out;
    std::size_t m_outBit = 0;
    Phase m_afterSending = Phase::Idle;
    int m_searchBit = 0;   // ROM bit of the Search ROM triplet in progress
    int m_searchStep = 0;  // 0 bit, 1 complement, 2 the master's direction
};

}  // namespace qm52::owsim
