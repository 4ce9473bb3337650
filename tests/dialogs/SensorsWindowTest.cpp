// SPDX-License-Identifier: GPL-3.0-or-later
// The sensors table on the offscreen platform: what a screen reader reads from every cell,
// and the shown sensor, a name and an offset set with the keyboard alone, each landing in the
// measurement that the cycle reads and QM.ini keeps.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAccessibleTableInterface>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QtTest/QTest>

#include "dialogs/SensorsWindow.h"
#include "measure/Measurement.h"

namespace qm52::dialogs {
namespace {

using Model = SensorTableModel;
using measure::BusSensorStatus;
using measure::SensorState;

// The tests address devices by row, and the rows follow the order SetUp hands to Refresh: 0
// Freezer, 1 Fridge, 2 Cellar, 3 Switch. The same strings key Calibrations and are what
// ShownSensorId holds once a row is chosen.
constexpr const char* Freezer = "280008014C3BA2F7";
constexpr const char* Fridge = "10A23B4C01080045";
constexpr const char* Cellar = "28000000000002B2";
constexpr const char* Switch = "01AABBCCDDEEFF3C";

// InvalidTemp stands for "no reading": the table shows such a cell as empty text. Leaving out min
// and max therefore gives a device without extremes.
BusSensorStatus Status(const char* id, std::uint8_t type, SensorState state, measure::Temp value,
                       measure::Temp min = measure::InvalidTemp,
                       measure::Temp max = measure::InvalidTemp, bool parasite = false) {
    BusSensorStatus s;
    s.Id = id;
    s.SensorType = type;
    s.State = state;
    s.Value = value;
    s.Min = min;
    s.Max = max;
    s.Parasite = parasite;
    return s;
}

class SensorsWindowTest : public testing::Test {
  protected:
    void SetUp() override {
        // Set before the first Refresh so that row 0 starts out with a stored name and offset,
        // which the later edits of other rows must leave alone.
        m_measurement.Calibrations = {{Freezer, {"Freezer", 0.5L}}};
        // The four rows differ on purpose: a reading sensor on parasite power, one in error that
        // still has its extremes, one that is gone, and a device that measures no temperature.
        m_window.Refresh(
            {Status(Freezer, measure::SensorDS18B20, SensorState::Reading, -18.25L, -19.0L, -17.5L,
                    true),
             Status(Fridge, measure::SensorDS18S20, SensorState::Error, measure::InvalidTemp, 3.5L,
                    5.0L),
             Status(Cellar, measure::SensorDS18B20, SensorState::Gone, measure::InvalidTemp),
             Status(Switch, measure::SensorNone, SensorState::Reading, measure::InvalidTemp)},
            "");
        m_window.show();
        m_window.activateWindow();
        // Key clicks and focus need an active window. A fatal failure here makes gtest skip the
        // test body, so no test runs against an unfocused window.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&m_window));
    }

    // The editor the table opened in a cell; none while no edit is under way.
    QLineEdit* OpenEditor() const {
        // A closed editor can linger as a hidden child until its deferred deletion, hence the
        // visibility check and not just the first child found.
        for (QLineEdit* edit : m_window.Table()->findChildren<QLineEdit*>())
            if (edit->isVisible()) return edit;
        return nullptr;
    }

    // What a screen reader reads from a cell.
    QString Cell(int row, int column) const {
        // Asks the accessibility interface, not the model, so a text the model has but the table
        // doesn't expose would show up as a failure. A missing cell yields a marker text that
        // matches no expected one.
        QAccessibleInterface* table = QAccessible::queryAccessibleInterface(m_window.Table());
        QAccessibleInterface* cell = table->tableInterface()->cellAt(row, column);
        return cell ? cell->text(QAccessible::Name) : QStringLiteral("<no cell>");
    }
    // Replaces a cell's text the way a keyboard user does. The ASSERT needs a void function and
    // leaves Edit alone: the calling test goes on to its next line after a failure here.
    void Edit(int row, int column, const QString& text) {
        QTableView* table = m_window.Table();
        table->setFocus();
        table->setCurrentIndex(m_window.Model()->index(row, column));
        QTest::keyClick(table, Qt::Key_F2);
        QLineEdit* editor = OpenEditor();
        ASSERT_NE(editor, nullptr) << "F2 opens an editor";
        // Selects the old text so that typing replaces it: over "-1.5", typing 20 gives "20" and
        // not "-1.520".
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the view commits the edit in a queued call
    }
    // An unknown id gives a default calibration, which looks the same as a stored default entry.
    // Where absence itself matters, count the ids in the map instead.
    measure::SensorCalibration CalibrationOf(const char* id) const {
        const auto calibrations = m_measurement.Calibrations.Load();
        const auto found = calibrations.find(id);
        return found == calibrations.end() ? measure::SensorCalibration{} : found->second;
    }

    // Declared before the window, which works on it: members are built in this order and destroyed
    // in reverse, so the measurement outlives the window.
    measure::Measurement m_measurement;
    SensorsWindow m_window{nullptr, m_measurement};
};

TEST_F(SensorsWindowTest, AScreenReaderReadsEveryCell) {
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(m_window.Table());
    // Everything below goes through these two pointers, so the test has to stop here if either is
    // null.
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    EXPECT_EQ(table->role(), QAccessible::Table);
    EXPECT_EQ(table->text(QAccessible::Name), "Sensors on the bus");
    EXPECT_EQ(table->tableInterface()->rowCount(), 4);
    EXPECT_EQ(table->tableInterface()->columnCount(), Model::ColumnCount);
    // Listed in column order, since the loop compares by index. A column added to the model needs
    // its header here too, or headers[column] runs past the list.
    const QStringList headers = {"Shown", "Name", "Identity", "Type",  "Value",
                                 "Min.",  "Max.", "State",    "Power", "Offset"};
    for (int column = 0; column < Model::ColumnCount; ++column)
        EXPECT_EQ(table->tableInterface()->columnDescription(column), headers[column]);

    struct Expected {
        int row;
        int column;
        const char* text;
    };
    // Row 0 is shown although no sensor was chosen: the first temperature sensor stands in. Its
    // -18.25 reads "-18.3", rounded to one decimal; adding the offset of 0.5 would have given
    // -17.75, so the table shows the value as handed over. Row 3 was passed as Reading, but reads
    // "not read" because its type is SensorNone.
    const Expected cells[] = {
        {0, Model::ShownColumn, "shown"},
        {0, Model::NameColumn, "Freezer"},
        {0, Model::IdColumn, Freezer},
        {0, Model::TypeColumn, "DS18B20"},
        {0, Model::ValueColumn, "-18.3 °C"},
        {0, Model::MinColumn, "-19.0 °C"},
        {0, Model::MaxColumn, "-17.5 °C"},
        {0, Model::StateColumn, "reading"},
        {0, Model::OffsetColumn, "0.5 °C"},
        {1, Model::ShownColumn, ""},
        {1, Model::TypeColumn, "DS18S20"},
        {1, Model::ValueColumn, ""},
        {1, Model::MinColumn, "3.5 °C"},
        {1, Model::StateColumn, "error"},
        {1, Model::PowerColumn, "external"},
        {2, Model::StateColumn, "gone"},
        {3, Model::TypeColumn, "not a temperature sensor"},
        {3, Model::StateColumn, "not read"},
        {3, Model::OffsetColumn, ""},
    };
    for (const Expected& c : cells)
        EXPECT_EQ(Cell(c.row, c.column), QString::fromUtf8(c.text)) << c.row << "," << c.column;
    EXPECT_TRUE(Cell(0, Model::PowerColumn).startsWith("parasite")) << "the warning in its row";
    EXPECT_FALSE(m_window.Warning()->isHidden()) << "and beneath the table";
}

// The keyboard alone: Space on the Shown cell chooses the sensor, F2 edits a name or an
// offset; a name is kept as plain text, an offset beyond the limit or no number is refused;
// a device that is no temperature sensor can be neither.
TEST_F(SensorsWindowTest, TheKeyboardChoosesRenamesAndCalibrates) {
    QTableView* table = m_window.Table();
    table->setFocus();
    table->setCurrentIndex(m_window.Model()->index(1, Model::ShownColumn));
    QTest::keyClick(table, Qt::Key_Space);
    // The choice moves, it doesn't add up: row 1 gains the mark and row 0, shown by default until
    // now, loses it.
    EXPECT_EQ(m_measurement.ShownSensorId.Load(), Fridge);
    EXPECT_EQ(Cell(1, Model::ShownColumn), "shown");
    EXPECT_EQ(Cell(0, Model::ShownColumn), "");

    Edit(1, Model::NameColumn, "Fridge");
    EXPECT_EQ(CalibrationOf(Fridge).Name, "Fridge");
    EXPECT_EQ(Cell(1, Model::NameColumn), "Fridge");
    Edit(1, Model::OffsetColumn, "-1.5");
    EXPECT_EQ(CalibrationOf(Fridge).Offset, -1.5L);
    // A refused offset is dropped, not clamped: the earlier -1.5 stays, and so it does for text
    // that is no number.
    Edit(1, Model::OffsetColumn, "20");
    EXPECT_EQ(CalibrationOf(Fridge).Offset, -1.5L) << "beyond the limit";
    Edit(1, Model::OffsetColumn, "warm");
    EXPECT_EQ(CalibrationOf(Fridge).Offset, -1.5L) << "no number";
    EXPECT_EQ(CalibrationOf(Freezer).Name, "Freezer") << "another sensor's stays";

    Model& model = *m_window.Model();
    // Goes to the model directly, as a line break and a DEL character can't be typed into the
    // editor. The break becomes a space and the DEL vanishes, yet setData reports success. Row 2
    // also shows that a sensor that is gone can be renamed.
    EXPECT_TRUE(model.setData(model.index(2, Model::NameColumn), "Cel\nlar\x7F"));
    EXPECT_EQ(CalibrationOf(Cellar).Name, "Cel lar");
    EXPECT_FALSE(model.flags(model.index(3, Model::NameColumn)) & Qt::ItemIsEditable);
    EXPECT_FALSE(model.setData(model.index(3, Model::NameColumn), "Switch"));
    EXPECT_FALSE(
        model.setData(model.index(3, Model::ShownColumn), Qt::Checked, Qt::CheckStateRole));
    // Counts the id because CalibrationOf would return a default whether or not the refused edits
    // had left an entry behind.
    EXPECT_EQ(m_measurement.Calibrations.Load().count(Switch), 0u);
}

// A redraw with the same devices keeps an edit under way; another bus replaces the rows.
TEST_F(SensorsWindowTest, ARedrawKeepsAnOpenEditor) {
    QTableView* table = m_window.Table();
    table->setFocus();
    table->setCurrentIndex(m_window.Model()->index(0, Model::NameColumn));
    QTest::keyClick(table, Qt::Key_F2);
    QLineEdit* editor = OpenEditor();
    ASSERT_NE(editor, nullptr);
    // Same four ids in the same order, with new values and states: the rows can be updated in
    // place. Rebuilding them would close the editor opened above.
    m_window.Refresh({Status(Freezer, measure::SensorDS18B20, SensorState::Reading, -18.0L),
                      Status(Fridge, measure::SensorDS18S20, SensorState::Reading, 4.0L),
                      Status(Cellar, measure::SensorDS18B20, SensorState::Reading, 12.0L),
                      Status(Switch, measure::SensorNone, SensorState::Reading, 0)},
                     "");
    // Compares pointers: a new editor in the same cell would have lost the text typed so far.
    EXPECT_EQ(OpenEditor(), editor) << "still open";
    EXPECT_EQ(Cell(1, Model::ValueColumn), "4.0 °C");

    // Cellar moves from row 2 to row 0. No sensor was chosen in this test, so the shown mark falls
    // to the first temperature sensor that is left.
    m_window.Refresh({Status(Cellar, measure::SensorDS18B20, SensorState::Reading, 12.0L)}, "");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(table)->tableInterface()->rowCount(), 1);
    EXPECT_EQ(Cell(0, Model::ShownColumn), "shown") << "the first temperature sensor";
}

}  // namespace
}  // namespace qm52::dialogs
