// SPDX-License-Identifier: GPL-3.0-or-later
// Which Celsius file the export writes, as the [DATA] section of QM.ini names it: the automatic
// one in DATA/ or a path the user chose. One of the main window's settings; the saving dialog
// changes it, OpenDataFiles settles it. The GUI thread alone uses it: the sampling thread writes
// to the paths OpenDataFiles bound.
#pragma once

#include <cstdint>
#include <string>

namespace qm52::measure {

struct ExportFileChoice {
    std::uint8_t FileType = 0;  // 0 the automatic file, 1 FileSave
    std::string FileSave;       // the Celsius file; OpenDataFiles sets it for FileType 0

    bool operator==(const ExportFileChoice&) const = default;
};

}  // namespace qm52::measure
