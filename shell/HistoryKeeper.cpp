// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/HistoryKeeper.h"

#include <QMessageBox>
#include <QPointer>

#ifdef QM52_HISTORY
#include "history/HistoryWriter.h"
#include "history/ReadingRecords.h"
#include "history/qt/HistoryWindow.h"
#endif

namespace qm52::shell {

#ifdef QM52_HISTORY

namespace {

// The user's name for the sensor with its id, or the id alone.
QString SensorName(const measure::Measurement& measurement, const std::string& id) {
    // The name is copied out inside the callback, so no reference into the map outlives Read; an
    // id without calibrations gives an empty name.
    const std::string name = measurement.Calibrations.Read([&id](const auto& calibrations) {
        const auto found = calibrations.find(id);
        return found == calibrations.end() ? std::string() : found->second.Name;
    });
    // Name "Cellar" with id "28-01" shows as "Cellar (28-01)", an unnamed sensor as "28-01".
    return QString::fromStdString(name.empty() ? id : name + " (" + id + ")");
}

// The constructor and SetRetention both convert here; the units differ, hours first and days
// second.
history::Retention RetentionOf(const settings::HistorySettings& keep) {
    return history::RetentionOf(keep.RawHours, keep.MinuteDays);
}
}  // namespace

// Defined here so that the header needs no history types. The QPointer turns null when the window
// is deleted, whoever deletes it.
struct HistoryKeeper::Parts {
    std::string Path;
    std::shared_ptr<history::HistoryWriter> Writer;
    QPointer<history::HistoryWindow> Window;
};

HistoryKeeper::HistoryKeeper(const std::string& dataFolder, const settings::HistorySettings& keep)
    : m_parts(std::make_unique<Parts>()) {
    // Kept beside the writer because ShowWindow gives the same path to the window.
    m_parts->Path = history::HistoryPath(dataFolder);
    history::WriterSettings settings;
    settings.Path = m_parts->Path;
    settings.Keep = RetentionOf(keep);
    m_parts->Writer = std::make_shared<history::HistoryWriter>(settings);
}

HistoryKeeper::~HistoryKeeper() {
    // An open window goes now, as its name callback refers to the measurement; one already deleted
    // has left the pointer null.
    if (m_parts->Window) delete m_parts->Window;
    // A sampling thread that never got deleted may still hold the writer: what is queued is
    // written now, not lost at the program's end.
    m_parts->Writer->Flush();
}

std::function<void(const measure::PublishedReading&)> HistoryKeeper::RecordHook(
    const std::string& sensorId) {
    return history::RecordHook(m_parts->Writer, sensorId);
}

void HistoryKeeper::SetRetention(const settings::HistorySettings& keep) {
    m_parts->Writer->SetRetention(RetentionOf(keep));
}

std::uint64_t HistoryKeeper::ErrorCount() const { return m_parts->Writer->ErrorCount(); }

std::string HistoryKeeper::Trouble() const { return m_parts->Writer->Trouble(); }

void HistoryKeeper::Flush() { m_parts->Writer->Flush(); }

void HistoryKeeper::ShowWindow(QWidget* owner, const measure::Measurement& measurement) {
    if (!m_parts->Window) {
        // The trouble callback shares ownership of the writer, but the name callback only refers
        // to measurement, which must therefore outlive the window. While a window exists, a later
        // call's owner and measurement are ignored.
        m_parts->Window = new history::HistoryWindow(
            m_parts->Path, measurement, [writer = m_parts->Writer] { return writer->Trouble(); },
            [&measurement](const std::string& id) { return SensorName(measurement, id); },
            history::SystemNowMs, owner);
        // Closing deletes the window instead of hiding it, so the next ShowWindow finds a null
        // pointer and makes a new one.
        m_parts->Window->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_parts->Window->show();
    // For a window that is already open, show changes nothing; these two calls bring it to the
    // front.
    m_parts->Window->raise();
    m_parts->Window->activateWindow();
}

QWidget* HistoryKeeper::Window() const { return m_parts->Window; }

#else

// Empty but still defined, because the unique_ptr in the header needs a complete type to destroy
// it; m_parts stays null in this build.
struct HistoryKeeper::Parts {};

HistoryKeeper::HistoryKeeper(const std::string&, const settings::HistorySettings&) {}
HistoryKeeper::~HistoryKeeper() = default;
std::function<void(const measure::PublishedReading&)> HistoryKeeper::RecordHook(
    const std::string&) {
    // An empty function, which throws when called, so it has to be tested first.
    return {};
}
void HistoryKeeper::SetRetention(const settings::HistorySettings&) {}
std::uint64_t HistoryKeeper::ErrorCount() const { return 0; }
std::string HistoryKeeper::Trouble() const { return {}; }
void HistoryKeeper::Flush() {}
// The box is modal: this call returns once it is answered, while the history window's version
// returns at once.
void HistoryKeeper::ShowWindow(QWidget* owner, const measure::Measurement&) {
    QMessageBox::information(owner, QStringLiteral("History"),
                             QStringLiteral("This build of QM52 keeps no history."));
}
QWidget* HistoryKeeper::Window() const { return nullptr; }

#endif

}  // namespace qm52::shell
