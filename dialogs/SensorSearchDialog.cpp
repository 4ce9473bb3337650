// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/SensorSearchDialog.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <algorithm>

#include "bus/SensorSearch.h"
#include "dialogs/SensorSearchRules.h"
#include "platform/Tick.h"
#include "platform/qt/GuiCall.h"

namespace qm52::dialogs {

namespace {

constexpr int ClientWidth = 335;
constexpr int ClientHeight = 98;
constexpr int FormFontHeight = 11;  // "MS Sans Serif" 8 point
constexpr int LabelFontHeight = 13;
constexpr int ArmDelayMs = 500;  // the port line shows this long before the search starts
constexpr std::uint32_t ResultShownMs = 1500;
const QColor NotFoundColour(0, 0, 255);  // the colour value 0x00FF0000, blue

QFont SansSerif(int pixelHeight, QFont::Weight weight = QFont::Normal) {
    QFont font("MS Sans Serif");
    font.setPixelSize(pixelHeight);
    font.setWeight(weight);
    return font;
}

QLabel* MakeLabel(QWidget* parent, const char* text, QPoint place, const QFont& font) {
    auto* label = new QLabel(text, parent);
    label->setFont(font);
    label->move(place);
    label->adjustSize();
    return label;
}

// A label sizes itself to its text, as the form's self-sizing labels do.
void SetText(QLabel* label, const QString& text) {
    label->setText(text);
    label->adjustSize();
}

}  // namespace

void SensorSearchDialog::WaitProcessingMessages(std::uint32_t ms) {
    const std::uint32_t start = platform::TickCount();
    platform::WaitProcessingMessages([&] { return platform::TickCount() - start >= ms; },
                                     platform::WaitCursor::Unchanged);
}

SensorSearchDialog::SensorSearchDialog(QWidget* parent, std::uint8_t port,
                                       measure::Measurement& measurement,
                                       measure::SensorPort& sensorPort, Wait wait)
    : QDialog(parent),
      m_port(port),
      m_measurement(measurement),
      m_sensorPort(sensorPort),
      m_wait(std::move(wait)) {
    setObjectName("InitSensor");
    setWindowTitle("Sensor initialisation");
    setFixedSize(ClientWidth, ClientHeight);
    setFont(SansSerif(FormFontHeight));
    QPalette face = palette();
    face.setColor(QPalette::Window, face.color(QPalette::Button));
    setPalette(face);
    setAutoFillBackground(true);

    FindSensor = MakeLabel(this, "Searching COMx...", QPoint(11, 16),
                           SansSerif(LabelFontHeight, QFont::Bold));
    Sensor = MakeLabel(this, "Found:", QPoint(16, 48), SansSerif(LabelFontHeight));
    SN = MakeLabel(this, "Serial number:", QPoint(16, 72), SansSerif(LabelFontHeight));
    Timer = new QTimer(this);
    Timer->setInterval(ArmDelayMs);
    connect(Timer, &QTimer::timeout, this, &SensorSearchDialog::TimerTimer);

    FormCreate();
}

void SensorSearchDialog::FormCreate() {
    // A title bar without the system menu has no close button either.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    SetText(FindSensor, QString("Search on COM%1...").arg(m_port));
    SetText(Sensor, QString());
    SetText(SN, QString());
    m_sensorPort.Sensor.SerialHigh = 0;
    m_sensorPort.Sensor.SerialLow = 0;
}

void SensorSearchDialog::FormActivate() {
    if (m_armed) return;
    m_armed = true;
    Timer->start();
}

void SensorSearchDialog::TimerTimer() {
    Timer->stop();
    bus::SearchResult search;
    std::vector<bus::RomCode> roms;
    if (m_sensorPort.Open(m_port)) {
        search = bus::FindSensor(m_wait);
        // Several devices answer Read ROM at once: their codes collide into a CRC error, a
        // family of 0, or rarely a code that passes. The search of the whole tree tells them
        // apart; a bus where nothing answered is not searched again.
        const bus::ReadFailure failure = search.Failure;
        if (search.Found || failure == bus::ReadFailure::Crc ||
            failure == bus::ReadFailure::NotASensor) {
            if (bus::SearchRoms(roms) != bus::ReadFailure::None || roms.size() < 2) roms.clear();
        }
    }
    const bool found = search.Found || !roms.empty();
    if (!roms.empty()) {
        ShowBus(roms);
    } else if (found) {
        const bus::SensorIdentity& identity = search.Identity;
        SetText(Sensor, QString::fromStdString(identity.ResultText));
        SetText(SN, QString::fromStdString("Serial number: " + identity.SerialNumber + "h"));
        m_sensorPort.Sensor = identity;
    } else {
        QFont bold = Sensor->font();
        bold.setBold(true);
        Sensor->setFont(bold);
        QPalette blue = Sensor->palette();
        blue.setColor(QPalette::WindowText, NotFoundColour);
        Sensor->setPalette(blue);
        SetText(Sensor, "Sensor not found!");
        m_sensorPort.Sensor.SensorType = bus::SensorNone;
    }
    repaint();
    m_wait(ResultShownMs);
    m_measurement.SensorFound = found;
    m_finished = true;
    close();
}

void SensorSearchDialog::ShowBus(const std::vector<bus::RomCode>& roms) {
    const SearchReport report = ReportBus(roms, m_measurement.ShownSensorId.Load());
    SetText(Sensor, QString::fromStdString(report.Result));
    SetText(SN, QString::fromStdString(report.List));
    m_sensorPort.Sensor = report.Shown;
    // The list needs the room the one serial number line had, and more.
    setFixedSize(std::max(ClientWidth, SN->x() + SN->width() + SN->x()),
                 std::max(ClientHeight, SN->y() + SN->height() + SN->x()));
}

void SensorSearchDialog::FormKeyDown(QKeyEvent* event) {
    const bool altF4 = event->key() == Qt::Key_F4 && event->modifiers().testFlag(Qt::AltModifier);
    if (altF4 || event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void SensorSearchDialog::reject() {
    if (m_finished) QDialog::reject();
}

void SensorSearchDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormActivate();
}

void SensorSearchDialog::keyPressEvent(QKeyEvent* event) { FormKeyDown(event); }

// The window manager's close (its Alt+F4 included) ends nothing while the search runs.
void SensorSearchDialog::closeEvent(QCloseEvent* event) {
    if (!m_finished) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

}  // namespace qm52::dialogs
