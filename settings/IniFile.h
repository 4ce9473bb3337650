// SPDX-License-Identifier: GPL-3.0-or-later
// The settings file as the Windows profile functions treat it, held in memory line by line:
// names compared without regard to case, the first matching section and key win, and a
// write replaces only its own key, so every line the program does not know survives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm52::settings {

class IniFile {
  public:
    // The longest value a read returns, as the profile functions' 2048-character buffer.
    static constexpr std::size_t MaxValueLength = 2047;

    IniFile() = default;
    // Any bytes at all: lines end in LF or CR LF; a line the reader cannot use is kept as is.
    explicit IniFile(std::string_view text);

    // The whole file as it is to be written.
    std::string Text() const;

    // The trimmed value of the first key of that name in the first section of that name,
    // without the quotes when it is enclosed in a pair of matching double or single quotes,
    // cut to MaxValueLength characters; nothing when either is missing.
    std::optional<std::string> ReadValue(std::string_view section, std::string_view key) const;

    // The names of the file's sections, in the file's order, a repeated one as often as it
    // appears.
    std::vector<std::string> SectionNames() const;

    // Typed reads: the default when the key is missing or its value does not convert.
    std::string ReadString(std::string_view section, std::string_view key,
                           std::string_view defaultValue) const;
    std::int32_t ReadInteger(std::string_view section, std::string_view key,
                             std::int32_t defaultValue) const;
    bool ReadBool(std::string_view section, std::string_view key, bool defaultValue) const;
    double ReadFloat(std::string_view section, std::string_view key, double defaultValue,
                     char decimalSeparator) const;

    // Replaces the line of that key with "key=value" (the key spelt as in the file), or adds
    // it after the last key of its section, or appends the section. Line breaks in value
    // would split the line: the value ends before the first one. The value is written so
    // that it reads back as it is: in quotes where a read would trim or unquote it, and in
    // the quotes it had in the file.
    void WriteString(std::string_view section, std::string_view key, std::string_view value);
    void WriteInteger(std::string_view section, std::string_view key, std::int32_t value);
    void WriteBool(std::string_view section, std::string_view key, bool value);
    void WriteFloat(std::string_view section, std::string_view key, double value,
                    char decimalSeparator);

  private:
    struct Line {
        std::string text;    // without its line break
        std::string ending;  // "\n", "\r\n", or empty on a last line without one
        bool isHeader = false;
        std::string section;  // the name, on a [section] line
    };
    struct SectionRange {
        std::size_t header;  // index of the [section] line
        std::size_t end;     // index of the next section's header, or the line count
    };

    std::optional<SectionRange> FindSection(std::string_view section) const;
    std::optional<std::size_t> FindKey(const SectionRange& range, std::string_view key) const;
    std::string NewLineEnding() const;
    void Append(std::string text, std::string ending);
    void Insert(std::size_t index, std::string text, std::string ending);

    std::vector<Line> m_lines;
};

}  // namespace qm52::settings
