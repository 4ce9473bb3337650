#include "tools/owsim/Sensor.h"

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
constexpr int kDefaultSixteenths = 401;    // 25.0625 °C
constexpr std::uint8_t kCrcDamage = 0xFF;  // XORed into the CRC byte of a corrupted read

}  // namespace

Sensor::Sensor() : m_rom(DefaultRom(SensorType::Ds18b20)), m_sixteenths(kDefaultSixteenths) {
    SetType(SensorType::Ds18b20);
}

void Sensor::SetType(SensorType type) {
    m_type = type;
    m_pad = PowerUpScratchpad(type, m_eeprom);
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

void Sensor::SetCorruptCrcEvery(int n) {
    m_corruptCrcEvery = n;
    m_readsSinceCrcFault = 0;
}

void Sensor::Reset() {
    m_phase = Phase::RomCommand;
    m_inByte = 0;
    m_inBits = 0;
}

bool Sensor::Slot(bool masterBit) {
    switch (m_phase) {
        case Phase::Idle:
            return masterBit;
        case Phase::Sending:
            // A sensor sending a 0 holds the line low; a master's write-0 slot is low anyway.
            return SendBit() && masterBit;
        case Phase::SearchRom:
            return SearchSlot(masterBit);
        case Phase::RomCommand:
        case Phase::MatchRom:
        case Phase::FunctionCommand:
        case Phase::WriteScratchpad:
            ReceiveBit(masterBit);
            return masterBit;
    }
    return masterBit;
}

void Sensor::ReceiveBit(bool bit) {
    if (bit) m_inByte |= static_cast<std::uint8_t>(1U << m_inBits);
    if (++m_inBits < 8) return;
    const std::uint8_t byte = m_inByte;
    m_inByte = 0;
    m_inBits = 0;
    ByteReceived(byte);
}

void Sensor::ByteReceived(std::uint8_t byte) {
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
            FunctionCommandReceived(byte);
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
        case kReadRom:
            ++m_counters.romReads;
            {
                const Rom rom = PresentedRom();
                StartSending({rom.begin(), rom.end()}, Phase::FunctionCommand);
                break;
            }
            break;
        case kSkipRom:
            m_phase = Phase::FunctionCommand;
            break;
        case kMatchRom:
            m_bytesReceived = 0;
            m_phase = Phase::MatchRom;
            break;
        case kSearchRom:
            ++m_counters.searches;
            m_searchBit = 0;
            m_searchStep = 0;
            m_phase = Phase::SearchRom;
            break;
        default:  // a command this sensor does not know: it waits for the next reset
            m_phase = Phase::Idle;
            break;
    }
}

void Sensor::FunctionCommandReceived(std::uint8_t command) {
    // Conversion, copy and recall finish at once: read slots after them see 1 (done), as
    // they do after Read Power Supply (external power).
    m_phase = Phase::Idle;
    switch (command) {
        case kConvertT:
            ++m_counters.converts;
            if (!m_rawScratchpad) LatchTemperature(m_type, m_sixteenths, m_pad);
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
            m_eeprom.th = m_pad[kTh];
            m_eeprom.tl = m_pad[kTl];
            if (m_type == SensorType::Ds18b20) m_eeprom.config = m_pad[kConfig];
            break;
        case kRecallE2:
            ++m_counters.recalls;
            m_pad[kTh] = m_eeprom.th;
            m_pad[kTl] = m_eeprom.tl;
            if (m_type == SensorType::Ds18b20) m_pad[kConfig] = m_eeprom.config;
            UpdateCrc(m_pad);
            break;
        case kReadPowerSupply:
        default:
            break;
    }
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

bool Sensor::SendBit() {
    const bool bit = ((m_out[m_outBit / 8] >> (m_outBit % 8)) & 1) != 0;
    if (++m_outBit == m_out.size() * 8) m_phase = m_afterSending;
    return bit;
}

Rom Sensor::PresentedRom() const {
    if (!m_familyOverride) return m_rom;
    Rom rom = m_rom;
    rom[0] = *m_familyOverride;
    UpdateRomCrc(rom);
    return rom;
}

bool Sensor::SearchSlot(bool masterBit) {
    const Rom rom = PresentedRom();
    const bool bit = ((rom[m_searchBit / 8] >> (m_searchBit % 8)) & 1) != 0;
    switch (m_searchStep) {
        case 0:
            m_searchStep = 1;
            return masterBit && bit;
        case 1:
            m_searchStep = 2;
            return masterBit && !bit;
        default:
            // The master picks a branch; a sensor whose bit differs drops out until the
            // next reset.
            m_searchStep = 0;
            if (masterBit != bit) {
                m_phase = Phase::Idle;
            } else if (++m_searchBit == kRomBits) {
                m_phase = Phase::FunctionCommand;
            }
            return masterBit;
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
    }
    return "?";
}

}  // namespace qm52::owsim
