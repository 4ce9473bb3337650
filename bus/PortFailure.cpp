// SPDX-License-Identifier: GPL-3.0-or-later
#include "bus/PortFailure.h"

namespace qm52::bus {

std::string PortFailureText(const uartio::PortError& error) {
    using uartio::Failure;
    // The kind alone picks the sentence; error.text counts only in the default case.
    switch (error.kind) {
        case Failure::NotFound:
            return "The device does not exist (is the converter plugged in?).";
        case Failure::InUse:
            // Stays a complete sentence because OpenSensorLine may append a space and
            // PortHolderAdvice's sentence to it.
            return "The device is in use by another program.";
        case Failure::NoPermission:
            return "You lack permission to use the device. Add your user to the dialout group "
                   "(sudo adduser $USER dialout), then log out and in again.";
        case Failure::Console:
            return "The line carries the system console and is never opened.";
        case Failure::NotATerminal:
            return "The device is no serial port.";
        default:
            // Kinds without a case of their own end here; an empty text gets the short sentence,
            // so the message never ends in a bare colon and full stop.
            return error.text.empty() ? "The device could not be opened."
                                      : "The device could not be opened: " + error.text + ".";
    }
}

}  // namespace qm52::bus
