// SPDX-License-Identifier: GPL-3.0-or-later
// A disk that runs full: a tmpfs of a few pages, or of a few inodes, mounted on a new folder
// for one test and unmounted after it. Mounting needs root; elsewhere Mounted() is false and
// the test skips.
#pragma once

#include <cstddef>
#include <string>

#include "tests/support/TestPaths.h"

namespace qm52::test {

class SmallDisk {
  public:
    SmallDisk(std::size_t bytes, std::size_t inodes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool Mounted() const { return m_mounted; }
    const std::string& Path() const { return m_dir.Path(); }
    std::string File(const std::string& name) const { return m_dir.File(name); }

    // Takes every free byte with one file, or every free inode with empty files, all under
    // the folder "filler"; FreeAll gives them back.
    void UseAllSpace();
    void UseAllInodes();
    void FreeAll();

  private:
    TempDir m_dir;
    bool m_mounted = false;
};

}  // namespace qm52::test
