// SPDX-License-Identifier: GPL-3.0-or-later
// What both systems' file replacements share: the refusals' texts and the fresh names.
#include "platform/FileReplacement.h"

#include <random>

#include "platform/FileReplacementNames.h"

namespace qm52::platform {

namespace {

class FileRefusalCategoryImpl : public std::error_category {
  public:
    const char* name() const noexcept override { return "qm52 file"; }
    std::string message(int value) const override {
        switch (static_cast<FileRefusal>(value)) {
            case FileRefusal::NotARegularFile:
                return "not a regular file";
            case FileRefusal::ReadOnlyFile:
                return "the file is read-only";
            case FileRefusal::LinkNotFollowed:
                return "a link that others may have planted, not followed";
        }
        return "unknown refusal";
    }
};

constexpr char NameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int RandomLetters = 6;
// The longest part of the old name the new one repeats: with the dot, another dot and the
// random letters it stays within the 255 bytes a file name may have.
constexpr std::size_t KeptNameLength = 240;

}  // namespace

const std::error_category& FileRefusalCategory() {
    static const FileRefusalCategoryImpl category;
    return category;
}

std::error_code make_error_code(FileRefusal refusal) {
    return {static_cast<int>(refusal), FileRefusalCategory()};
}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
    if (this != &other) {
        Close();
        m_native = std::exchange(other.m_native, NoFile);
    }
    return *this;
}

std::string FreshNameBeside(const std::string& name) {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> letter(0, sizeof NameLetters - 2);
    std::string fresh = "." + name.substr(0, KeptNameLength) + ".";
    for (int i = 0; i < RandomLetters; ++i) fresh += NameLetters[letter(random)];
    return fresh;
}

}  // namespace qm52::platform
