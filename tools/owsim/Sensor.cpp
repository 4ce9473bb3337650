// SPDX-License-Identifier: GPL-3.0-or-later
#include "tools/owsim/Sensor.h"

#include <span>
#include <utility>

namespace qm52::owsim {

namespace {

// ROM commands.
constexpr std::uint8_t kReadRom = 0x33;
constexpr std::uint8_t kMatchRom = 0x55;
constexpr std::uint8_t kSkipRom = 0xCC;
constexpr std::uint8_t kSearchRom = 0xF0;
// Function commands.
constexpr std::uint8_t kConvertT = 0x44;
constexpr std::uint8_t kReadScratchpad = 0xBE;
constexpr std::uint8_t kWriteScratchpad = 0x4E;
constexpr std::uint8_t kCopyScratchpad = 0x48;
constexpr std::uint8_t kRecallE2 = 0xB8;
constexpr std::uint8_t kReadPowerSupply = 0xB4;

constexpr int kRomBits = 64;
// The data sheets' longest conversion times at 9 to 12 bits; a DS18S20 or DS1820 always
// takes the 12-bit time. Then the EEPROM write time of Copy Scratchpad.
constexpr std::chrono::microseconds kConversionTimes[] = {
    std::chrono::microseconds(93750), std::chrono::microseconds(187500),
    std::chrono::microseconds(375000), std::chrono::microseconds(750000)};
constexpr std::chrono::milliseconds kEepromWriteTime{10};
constexpr int kDefaultSixteenths = 401;    // 25.0625 °C
constexpr std::uint8_t kCrcDamage = 0xFF;  // XORed into the CRC byte of a corrupted read
constexpr std::uint8_t kBadFamily = 0x22;

std::chrono::microseconds ConversionTime(SensorType type, const Scratchpad& pad) {
    const int resolution = type == SensorType::Ds18b20 ? Ds18b20Resolution(pad) : kMaxResolution;
    return kConversionTimes[resolution - kMinResolution];
}

// Bit `bit` of `bytes`, least significant bit of the first byte first: the order of the wire.
bool BitAt(std::span<const std::uint8_t> bytes, std::size_t bit) {
    return ((bytes[bit / 8] >> (bit % 8)) & 1) != 0;
}

}  // namespace

Sensor::Sensor() : m_rom(DefaultRom(SensorType::Ds18b20)), m_sixteenths(kDefaultSixteenths) {
    SetType(SensorType::Ds18b20);
}

void Sensor::SetTimed(bool on) {
    m_timed = on;
    if (!on) Advance(Clock::time_point::max());
}

void Sensor::SetType(SensorType type) {
    m_type = type;
    PowerUp();
}

void Sensor::PowerUp() {
    m_conversionEnd.reset();
    m_copyEnd.reset();
    m_pad = PowerUpScratchpad(m_type, m_eeprom);
    m_rawScratchpad = false;
    m_phase = Phase::Idle;
}

void Sensor::SetTemperature(int sixteenths) {
    m_sixteenths = sixteenths;
    m_rawScratchpad = false;
}

void Sensor::SetRawScratchpad(const Scratchpad& pad) {
    m_pad = pad;
    m_rawScratchpad = true;
}

void Sensor::SetConfig(std::uint8_t config) {
    m_eeprom.config = StoredConfig(config);
    m_pad[kConfig] = m_eeprom.config;
    UpdateCrc(m_pad);
}

void Sensor::SetFault(const Fault& fault) {
    const auto everyNth = [&fault](FaultKind kind) { return fault.kind == kind ? fault.value : 0; };
    m_corruptCrcEvery = everyNth(FaultKind::Crc);
    m_readsSinceCrcFault = 0;
    m_brownOutEvery = everyNth(FaultKind::BrownOut);
    m_convertsSinceBrownOut = 0;
    m_romCrcFaultEvery = everyNth(FaultKind::RomCrc);
    m_romCommandsSinceFault = 0;
    m_familyOverride =
        fault.kind == FaultKind::BadFamily ? std::optional<std::uint8_t>(kBadFamily) : std::nullopt;
}

void Sensor::Reset(Clock::time_point now) {
    BusActivity(now);
    m_phase = Phase::RomCommand;
    m_inByte = 0;
    m_inBits = 0;
}

bool Sensor::Drive(bool masterBit, Clock::time_point now) {
    BusActivity(now);
    switch (m_phase) {
        case Phase::Converting:
            return false;  // busy: the sensor holds every read slot low
        case Phase::PowerSupply:
            return masterBit && !m_parasite;
        case Phase::Sending:
            // A device sending a 0 holds the line low; a master's write-0 slot is low anyway.
            return masterBit && BitAt(m_out, m_outBit);
        case Phase::SearchRom:
            return SearchDrive(masterBit);
        default:
            return masterBit;  // listening, or not addressed
    }
}

void Sensor::Sample(bool line, Clock::time_point now) {
    switch (m_phase) {
        case Phase::Sending:
            // The device sends on whatever the line did: a collision is the master's to see.
            if (++m_outBit == m_out.size() * 8) m_phase = m_afterSending;
            break;
        case Phase::SearchRom:
            SearchSample(line);
            break;
        case Phase::RomCommand:
        case Phase::MatchRom:
        case Phase::FunctionCommand:
        case Phase::WriteScratchpad:
            ReceiveBit(line, now);
            break;
        default:
            break;
    }
}

void Sensor::Advance(Clock::time_point now) {
    if (m_conversionEnd && now >= *m_conversionEnd) {
        m_conversionEnd.reset();
        if (!m_rawScratchpad) LatchTemperature(m_type, m_convertingSixteenths, m_pad);
        if (m_phase == Phase::Converting) m_phase = Phase::Idle;
    }
    if (m_copyEnd && now >= *m_copyEnd) {
        m_copyEnd.reset();
        m_eeprom = m_copying;
    }
}

void Sensor::BusActivity(Clock::time_point now) {
    // The echoing adapter has no strong pull-up: a parasite-powered part that has to drive a
    // reset or slot while it writes its EEPROM browns out and the write is lost.
    if (m_copyEnd && now < *m_copyEnd) {
        m_copyEnd.reset();
        ++m_counters.failedCopies;
    }
    // A parasite part converting draws its current from the line; a reset or slot pulls the
    // line low under it and the conversion is lost as in a brown-out.
    if (m_parasite && m_conversionEnd && now < *m_conversionEnd) BrownOut();
    Advance(now);
}

void Sensor::BrownOut() {
    ++m_counters.brownOuts;
    PowerUp();
}

void Sensor::ReceiveBit(bool bit, Clock::time_point now) {
    if (bit) m_inByte |= static_cast<std::uint8_t>(1U << m_inBits);
    if (++m_inBits < 8) return;
    const std::uint8_t byte = m_inByte;
    m_inByte = 0;
    m_inBits = 0;
    ByteReceived(byte, now);
}

void Sensor::ByteReceived(std::uint8_t byte, Clock::time_point now) {
    switch (m_phase) {
        case Phase::RomCommand:
            RomCommandReceived(byte);
            break;
        case Phase::MatchRom:
            if (byte != PresentedRom()[m_bytesReceived]) {
                m_phase = Phase::Idle;
            } else if (++m_bytesReceived == static_cast<int>(Rom{}.size())) {
                m_phase = Phase::FunctionCommand;
            }
            break;
        case Phase::FunctionCommand:
            FunctionCommandReceived(byte, now);
            break;
        case Phase::WriteScratchpad:
            WriteScratchpadByte(byte);
            break;
        default:
            break;
    }
}

void Sensor::RomCommandReceived(std::uint8_t command) {
    switch (command) {
        case kReadRom: {
            ++m_counters.romReads;
            const Rom rom = RomForCommand();
            StartSending({rom.begin(), rom.end()}, Phase::FunctionCommand);
            break;
        }
        case kSkipRom:
            m_phase = Phase::FunctionCommand;
            break;
        case kMatchRom:
            m_bytesReceived = 0;
            m_phase = Phase::MatchRom;
            break;
        case kSearchRom:
            ++m_counters.searches;
            m_commandRom = RomForCommand();
            m_searchBit = 0;
            m_searchStep = 0;
            m_phase = Phase::SearchRom;
            break;
        default:  // a command this sensor does not know: it waits for the next reset
            m_phase = Phase::Idle;
            break;
    }
}

void Sensor::FunctionCommandReceived(std::uint8_t command, Clock::time_point now) {
    // Untimed, conversion and copy finish at once; recall always does. Read slots after them
    // see 1 (done). A device that is no temperature sensor knows none of these commands.
    m_phase = Phase::Idle;
    if (m_type == SensorType::Other) return;
    switch (command) {
        case kConvertT:
            ++m_counters.converts;
            StartConversion(now);
            break;
        case kReadScratchpad: {
            ++m_counters.reads;
            Scratchpad answer = m_pad;
            if (m_corruptCrcEvery > 0 && ++m_readsSinceCrcFault % m_corruptCrcEvery == 0) {
                answer[kCrc] ^= kCrcDamage;
            }
            StartSending({answer.begin(), answer.end()}, Phase::Idle);
            break;
        }
        case kWriteScratchpad:
            ++m_counters.writes;
            m_bytesReceived = 0;
            m_phase = Phase::WriteScratchpad;
            break;
        case kCopyScratchpad:
            ++m_counters.copies;
            StartCopy(now);
            break;
        case kRecallE2:
            ++m_counters.recalls;
            m_pad[kTh] = m_eeprom.th;
            m_pad[kTl] = m_eeprom.tl;
            if (m_type == SensorType::Ds18b20) m_pad[kConfig] = m_eeprom.config;
            UpdateCrc(m_pad);
            break;
        case kReadPowerSupply:
            m_phase = Phase::PowerSupply;
            break;
        default:
            break;
    }
}

void Sensor::StartConversion(Clock::time_point now) {
    if (m_brownOutEvery > 0 && ++m_convertsSinceBrownOut % m_brownOutEvery == 0) {
        BrownOut();
        return;
    }
    m_convertingSixteenths = m_sixteenths;
    m_conversionEnd = now + (m_timed ? ConversionTime(m_type, m_pad) : Clock::duration::zero());
    // A parasite part cannot hold read slots low while it converts: the line is its supply.
    m_phase = m_parasite ? Phase::Idle : Phase::Converting;
    Advance(now);
}

void Sensor::StartCopy(Clock::time_point now) {
    m_copying = m_eeprom;
    m_copying.th = m_pad[kTh];
    m_copying.tl = m_pad[kTl];
    if (m_type == SensorType::Ds18b20) m_copying.config = m_pad[kConfig];
    m_copyEnd = now + (m_timed ? kEepromWriteTime : Clock::duration::zero());
    Advance(now);
}

void Sensor::WriteScratchpadByte(std::uint8_t byte) {
    // TH, TL and, on a DS18B20, the configuration; a DS18S20 or DS1820 takes two bytes and
    // lets the slots of any further byte pass.
    const int index = m_bytesReceived++;
    if (index == 0) m_pad[kTh] = byte;
    if (index == 1) m_pad[kTl] = byte;
    if (index == 2 && m_type == SensorType::Ds18b20) m_pad[kConfig] = StoredConfig(byte);
    UpdateCrc(m_pad);
    const int dataBytes = m_type == SensorType::Ds18b20 ? 3 : 2;
    if (m_bytesReceived == dataBytes) m_phase = Phase::Idle;
}

void Sensor::StartSending(std::vector<std::uint8_t> bytes, Phase next) {
    m_out = std::move(bytes);
    m_outBit = 0;
    m_afterSending = next;
    m_phase = Phase::Sending;
}

Rom Sensor::PresentedRom() const {
    if (!m_familyOverride) return m_rom;
    Rom rom = m_rom;
    rom[0] = *m_familyOverride;
    UpdateRomCrc(rom);
    return rom;
}

Rom Sensor::RomForCommand() {
    Rom rom = PresentedRom();
    if (m_romCrcFaultEvery > 0 && ++m_romCommandsSinceFault % m_romCrcFaultEvery == 0) {
        rom[kRomCrcIndex] ^= kCrcDamage;
    }
    return rom;
}

bool Sensor::SearchDrive(bool masterBit) const {
    const bool bit = BitAt(m_commandRom, m_searchBit);
    switch (m_searchStep) {
        case 0:
            return masterBit && bit;
        case 1:
            return masterBit && !bit;
        default:
            return masterBit;  // the master writes the direction
    }
}

void Sensor::SearchSample(bool line) {
    if (m_searchStep < 2) {
        ++m_searchStep;
        return;
    }
    // The master picked a branch; a device whose bit differs drops out until the next reset.
    m_searchStep = 0;
    const bool bit = BitAt(m_commandRom, m_searchBit);
    if (line != bit) {
        m_phase = Phase::Idle;
    } else if (++m_searchBit == kRomBits) {
        m_phase = Phase::FunctionCommand;
    }
}

std::string Sensor::PhaseName() const {
    switch (m_phase) {
        case Phase::Idle:
            return "idle";
        case Phase::RomCommand:
            return "rom-command";
        case Phase::MatchRom:
            return "match-rom";
        case Phase::SearchRom:
            return "search-rom";
        case Phase::FunctionCommand:
            return "function-command";
        case Phase::Sending:
            return "sending";
        case Phase::WriteScratchpad:
            return "write-scratchpad";
        case Phase::Converting:
            return "converting";
        case Phase::PowerSupply:
            return "power-supply";
    }
    return "?";
}

}  // namespace qm52::owsim
