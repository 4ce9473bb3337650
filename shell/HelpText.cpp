// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/HelpText.h"

#include <cstring>

namespace qm52::shell {

bool AsksForHelp(int argc, const char* const* argv) {
    return argc > 1 && std::strcmp(argv[1], "--help") == 0;
}

std::string HelpText(const platform::ProgramFolders& folders) {
    const std::string kind =
        folders.portable ? "portable copy: beside the program" : "installed: the user's folders";
    return "Usage: QM52 [--help]\n"
           "Temperature monitor for one DS18B20, DS18S20 or DS1820 sensor on a serial port.\n"
           "\n"
           "Folders in use (" +
           kind +
           "):\n"
           "  settings QM.ini      " +
           folders.settings +
           "QM.ini\n"
           "  port links ports/    " +
           folders.settings +
           "ports/\n"
           "  export files DATA/   " +
           folders.data + "DATA/\n";
}

}  // namespace qm52::shell
