// SPDX-License-Identifier: GPL-3.0-or-later
// A program folder for the saving dialog's tests: a fresh temporary folder holds DATA/, the
// export settings of a measurement at known values, export failures recorded instead of ending the
// test.
#pragma once

#include <gtest/gtest.h>

#include <QRadioButton>
#include <QtTest/QTest>
#include <filesystem>
#include <string>
#include <vector>

#include "measure/DataFiles.h"
#include "measure/Measurement.h"
#include "tests/support/TestPaths.h"

namespace qm52::test {

class SavingFixture : public testing::Test {
  protected:
    void SetUp() override {
        using namespace qm52::measure;
        m_measurement.OneSecondCycle = true;
        m_measurement.PeriodSave = 1;
        SetExportFailureHandler([this](const std::string& m) { m_failures.push_back(m); });
    }
    void TearDown() override {
        using namespace qm52::measure;
        CloseCelsiusFile();
        SetExportFailureHandler(nullptr);
        EXPECT_TRUE(m_failures.empty()) << m_failures.front();
    }

    std::string AutomaticPath() const { return m_dir.File("DATA/tempC.txt"); }

    measure::Measurement m_measurement;
    measure::ExportFileChoice m_exportFile;
    TempDir m_dir;
    const std::string m_dataHome = m_dir.Path() + "/";  // holds DATA/
    std::vector<std::string> m_failures;
};

// A radio button takes clicks on its mark and its text only, not on the rest of its width.
inline void Choose(QRadioButton* item) {
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(6, item->height() / 2));
}

// How many descriptors of this process are open on the file at path.
inline int OpenDescriptorsOn(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path wanted = fs::weakly_canonical(path, ec);
    int count = 0;
    for (const auto& fd : fs::directory_iterator("/proc/self/fd", ec)) {
        const fs::path target = fs::read_symlink(fd.path(), ec);
        if (!ec && target == wanted) ++count;
    }
    return count;
}

}  // namespace qm52::test
