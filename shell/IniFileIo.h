// Reading the settings file whole, and replacing it so that a crash or a full disk during the
// write leaves either the old file or the new one, never a mixture.
#pragma once

#include <string>
#include <string_view>

namespace qm52::shell {

enum class FileRead { Read, Missing, Failed };

// Missing: there is no such file (text is then empty). Failed: it exists but cannot be read.
FileRead ReadWholeFile(const std::string& path, std::string& text);

// Writes text to path + ".new" beside the file, flushes it to the disk and renames it over
// path (over the target, when path is a symbolic link). False when anything fails; the old
// file is then as it was. A file the user made read-only is not replaced.
bool ReplaceFileAtomically(const std::string& path, std::string_view text);

}  // namespace qm52::shell
