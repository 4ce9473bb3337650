// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/IniFile.h"

#include <algorithm>

#include "settings/IniNumbers.h"

namespace qm52::settings {

namespace {

constexpr std::string_view Utf8Bom = "\xEF\xBB\xBF";
constexpr std::string_view NewFileLineEnding = "\r\n";  // as the Windows build writes it
constexpr std::size_t MaxUtf8TailBytes = 3;

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return AsciiLower(x) == AsciiLower(y);
           });
}

// The name of a "[name]" line; an editor's byte order mark before the first line is skipped.
std::optional<std::string_view> SectionName(std::string_view line, bool firstLine) {
    if (firstLine && line.starts_with(Utf8Bom)) line.remove_prefix(Utf8Bom.size());
    line = Trim(line);
    if (!line.starts_with('[')) return std::nullopt;
    const std::size_t close = line.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    return Trim(line.substr(1, close - 1));
}

struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> SplitKeyLine(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return std::nullopt;
    return KeyLine{Trim(line.substr(0, equals)), Trim(line.substr(equals + 1))};
}

// The quote character around a value in matching quotes, which the profile read takes off:
// "C:\My Data\t.txt" reads as C:\My Data\t.txt. 0 when there is no such pair.
char EnclosingQuote(std::string_view value) {
    if (value.size() < 2 || value.front() != value.back()) return 0;
    return value.front() == '"' || value.front() == '\'' ? value.front() : 0;
}

std::string_view Unquoted(std::string_view value) {
    return EnclosingQuote(value) != 0 ? value.substr(1, value.size() - 2) : value;
}

// The text after "key=" that reads back as value. A value that the read would change
// (blanks at either end, quotes of its own around it) goes in double quotes, and a value
// that was in quotes in the file stays in the same kind of quotes.
std::string ValueText(std::string_view value, std::string_view oldText) {
    char quote = EnclosingQuote(oldText);
    const bool changedByRead = !value.empty() && (IsBlank(value.front()) || IsBlank(value.back()) ||
                                                  EnclosingQuote(value) != 0);
    if (quote == 0 && changedByRead) quote = '"';
    if (quote == 0) return std::string(value);
    return quote + std::string(value) + quote;
}

// Cuts to at most max bytes without splitting a UTF-8 character.
std::string_view CutValue(std::string_view value, std::size_t max) {
    if (value.size() <= max) return value;
    std::size_t cut = max;
    const auto isContinuation = [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
    };
    for (std::size_t back = 0; back < MaxUtf8TailBytes && cut > 0 && isContinuation(value[cut]);
         ++back) {
        --cut;
    }
    // Not UTF-8 after all (a long run of such bytes): cut at the byte limit.
    if (isContinuation(value[cut])) cut = max;
    return value.substr(0, cut);
}

}  // namespace

IniFile::IniFile(std::string_view text) {
    while (!text.empty()) {
        const std::size_t newline = text.find('\n');
        std::string_view piece = text.substr(0, newline);
        std::string ending;
        if (newline == std::string_view::npos) {
            text = {};
        } else {
            text.remove_prefix(newline + 1);
            ending = "\n";
            if (piece.ends_with('\r')) {
                piece.remove_suffix(1);
                ending = "\r\n";
            }
        }
        Append(std::string(piece), std::move(ending));
    }
}

void IniFile::Append(std::string text, std::string ending) {
    Insert(m_lines.size(), std::move(text), std::move(ending));
}

// Lines are classified once, as they arrive, so that a lookup only compares names.
void IniFile::Insert(std::size_t index, std::string text, std::string ending) {
    Line line{std::move(text), std::move(ending), false, {}};
    if (const auto name = SectionName(line.text, index == 0)) {
        line.isHeader = true;
        line.section = *name;
    }
    m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(index), std::move(line));
}

std::string IniFile::Text() const {
    std::string text;
    for (const Line& line : m_lines) text.append(line.text).append(line.ending);
    return text;
}

std::optional<IniFile::SectionRange> IniFile::FindSection(std::string_view section) const {
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (!m_lines[i].isHeader || !EqualsNoCase(m_lines[i].section, section)) continue;
        std::size_t end = i + 1;
        while (end < m_lines.size() && !m_lines[end].isHeader) ++end;
        return SectionRange{i, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> IniFile::FindKey(const SectionRange& range, std::string_view key) const {
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const auto keyLine = SplitKeyLine(m_lines[i].text);
        if (keyLine && EqualsNoCase(keyLine->key, key)) return i;
    }
    return std::nullopt;
}

std::string IniFile::NewLineEnding() const {
    for (const Line& line : m_lines) {
        if (!line.ending.empty()) return line.ending;
    }
    return std::string(NewFileLineEnding);
}

std::optional<std::string> IniFile::ReadValue(std::string_view section,
                                              std::string_view key) const {
    const auto range = FindSection(section);
    if (!range) return std::nullopt;
    const auto index = FindKey(*range, key);
    if (!index) return std::nullopt;
    return std::string(
        CutValue(Unquoted(SplitKeyLine(m_lines[*index].text)->value), MaxValueLength));
}

std::vector<std::string> IniFile::SectionNames() const {
    std::vector<std::string> names;
    for (const Line& line : m_lines)
        if (line.isHeader) names.push_back(line.section);
    return names;
}

void IniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    value = value.substr(0, value.find_first_of("\r\n"));
    std::string text = std::string(key) + "=" + ValueText(value, {});
    const std::string ending = NewLineEnding();
    // A last line without a line break gets one before anything follows it.
    const auto endLine = [&](std::size_t index) {
        if (m_lines[index].ending.empty()) m_lines[index].ending = ending;
    };

    const auto range = FindSection(section);
    if (!range) {
        if (!m_lines.empty()) endLine(m_lines.size() - 1);
        Append("[" + std::string(section) + "]", ending);
        Append(std::move(text), ending);
        return;
    }
    if (const auto index = FindKey(*range, key)) {
        // The key keeps the spelling it has in the file.
        const KeyLine old = *SplitKeyLine(m_lines[*index].text);
        m_lines[*index].text = std::string(old.key) + "=" + ValueText(value, old.value);
        return;
    }
    // After the section's last key, so that blank lines and comments before the next
    // section stay where they are.
    std::size_t after = range->header;
    for (std::size_t i = range->header + 1; i < range->end; ++i) {
        if (SplitKeyLine(m_lines[i].text)) after = i;
    }
    endLine(after);
    Insert(after + 1, std::move(text), ending);
}

std::string IniFile::ReadString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    auto value = ReadValue(section, key);
    return value ? std::move(*value) : std::string(defaultValue);
}

std::int32_t IniFile::ReadInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
    const auto value = ReadValue(section, key);
    if (!value) return defaultValue;
    return ParseIniInteger(*value).value_or(defaultValue);
}

bool IniFile::ReadBool(std::string_view section, std::string_view key, bool defaultValue) const {
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

double IniFile::ReadFloat(std::string_view section, std::string_view key, double defaultValue,
                          char decimalSeparator) const {
    const auto value = ReadValue(section, key);
    if (!value) return defaultValue;
    return ParseIniReal(*value, decimalSeparator).value_or(defaultValue);
}

void IniFile::WriteInteger(std::string_view section, std::string_view key, std::int32_t value) {
    WriteString(section, key, std::to_string(value));
}

void IniFile::WriteBool(std::string_view section, std::string_view key, bool value) {
    WriteString(section, key, value ? "1" : "0");
}

void IniFile::WriteFloat(std::string_view section, std::string_view key, double value,
                         char decimalSeparator) {
    WriteString(section, key, FormatIniReal(value, decimalSeparator));
}

}  // namespace qm52::settings
