// SPDX-License-Identifier: GPL-3.0-or-later
// The 1-Wire bus master over the serial port and its echoing adapter: a reset is 0xF0 at
// 9600 baud, each bit slot one byte at 115200 baud, the echo tells what the bus did.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qm52::bus {

// "COM1" to "COM4" for 1 to 4; an empty name for 0.
std::string PortName(std::uint8_t port);

// Closes whatever port uartio holds and, unless name is empty, opens it for the bus and sets
// the line up. A port that cannot be opened is reported through the PortUi ("Port COM2 not
// accessible!" with the name as given, and the reason).
bool OpenSensorLine(const std::string& name);

// True once an exchange found the serial line itself gone (hang-up or I/O error), not a
// missing echo; cleared by a successful (re)open.
bool PortLost();

// Closes what uartio holds and opens "COM<port>" again with the same line set-up as
// OpenSensorLine, but quietly: no PortUi call (it runs on the sampling thread); true when open.
bool ReopenSensorPort(std::uint8_t port);

// The same for a port given by name (a device path); false for an empty name.
bool ReopenSensorLine(const std::string& name);

// True when COM<port> exists, is no console and nobody holds it; false for 0.
bool PortAvailable(std::uint8_t port);

// Drops DTR and RTS, discards what is queued and closes the port, if one is open.
void CloseSensorLine();

// What the echo of a reset pulse says about the line.
enum class ResetEcho : std::uint8_t {
    Presence,  // a device pulled the high half of the byte low
    Empty,     // the byte came back unchanged: nobody answered
    Short,     // 0x00: the line is held low, which no presence pulse can do
    None,      // no echo within the budget
};

// Reset pulse and what its echo says.
ResetEcho ResetBus();

// Reset pulse; true when any echo but the unchanged byte came back, a line held low
// included. ResetBus tells a short from a presence pulse.
bool OWReset();

// Eight write slots, least significant bit first; a missing echo is not reported.
void OWWriteByte(std::uint8_t value);

// Eight read slots, least significant bit first; 0xFF when an echo is missing.
std::uint8_t OWReadByte();

// The bytes' slots as one burst, each byte least significant bit first; true when every
// echo came back within the budget of 50 ms per byte.
bool OWWriteBytes(std::span<const std::uint8_t> bytes);

// One slot per entry, all in one burst: an entry of 1 is a write-1 or read slot, 0 a write-0
// slot; each entry then holds the level the line carried (what a read slot reads). True when
// every echo came back within the budget of 50 ms per eight slots; else every entry is 1.
bool OWTouchBits(std::span<std::uint8_t> bits);

// `command` written, then answer.size() bytes read, all in one burst: a ROM or function
// command with the bytes the device sends after it. When any echo is missing every byte
// of the answer is 0xFF (which slot lost its echo cannot be told) and the result false.
bool OWWriteThenRead(std::span<const std::uint8_t> command, std::span<std::uint8_t> answer);

}  // namespace qm52::bus
