// SPDX-License-Identifier: GPL-3.0-or-later
// The system calls that a platform's backend supplies to the shared front end (uartio.cpp).
// The front end checks the arguments, keeps the records and calls these only while a line is
// open (CanOpen and OpenLine excepted). A false result leaves the reason as the system's last
// error (LastError.h). Not exported from the library.
#pragma once

#include <cstdint>

#include "uartio/SerialRecords.h"

namespace qm52::uartio {

struct Transfer {
    std::uint32_t count = 0;
    bool ok = true;
};

// AccessCOM: opens the port exclusively and closes it again at once.
bool CanOpen(const char* portName);
// Opens the port exclusively and reads its line settings and time-outs into the records.
bool OpenLine(const char* portName, Dcb& lineSettings, CommTimeouts& timeouts);
bool CloseLine();

bool ApplyLineSettings(const Dcb& lineSettings);
bool ApplyTimeouts(const CommTimeouts& timeouts);
bool RecommendQueues(std::uint32_t inQueue, std::uint32_t outQueue);
// function is one of the escape codes of uartio.h.
bool EscapeFunction(std::uint32_t function);
bool ReadModemStatus(std::uint32_t& status);
bool PurgeLine();
bool FlushLine();
bool TransmitByte(std::uint8_t data);
// Synchronous transfers under the time-outs given (ReadFile's and WriteFile's rules).
Transfer WriteLine(const std::uint8_t* data, std::uint32_t count, const CommTimeouts& timeouts);
Transfer ReadLine(std::uint8_t* buffer, std::uint32_t count, const CommTimeouts& timeouts);
// The communication errors pending since the last call, as ClearCommError's bits.
bool ClearErrors(std::uint32_t& errors);

}  // namespace qm52::uartio
