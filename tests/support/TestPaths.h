// SPDX-License-Identifier: GPL-3.0-or-later
// Where the tests find the build's programs and the sources' fixtures.
#pragma once

#include <string>

namespace qm52::test {

std::string BuildDir();                          // the folder of QM52, owsim, the probe
std::string BuildFile(const std::string& name);  // BuildDir() + "/" + name
std::string SourceFile(const std::string& relative);

// A new empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

}  // namespace qm52::test
