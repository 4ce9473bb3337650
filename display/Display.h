// SPDX-License-Identifier: GPL-3.0-or-later
// What one call of UpdateDisplay shows, decided from one snapshot of the program state:
// the value panel (through its setters), the alarm decision, the summary texts, the
// thermometer and the graph. The window only puts the result on its widgets.
#pragma once

#include <QImage>
#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "display/Alarm.h"
#include "display/Colour.h"
#include "display/Graph.h"
#include "display/ValuePanel.h"
#include "measure/Measurement.h"

namespace qm52::display {

struct DisplaySnapshot {
    measure::SampleHistory Samples;
    std::uint8_t ProcessState;
    bool SensorError;
    AlarmLevels Alarm;  // LoL, HiL, ControlT, SignalUse and the blink colours
    bool AutoScale;
    measure::Temp LoT;
    measure::Temp HiT;
    CurveColors Curves;
    measure::Colour NormalColor;
    measure::Colour StopColor;
    measure::Colour ErrorColor;
    measure::ReadingCounters Counters;  // drawn nowhere; the feeds report them
    // Every device of the bus as the last cycle left it, and the sensor chosen to be shown
    // (empty: the first found): the feeds and the sensors table show them.
    std::vector<measure::BusSensorStatus> Sensors;
    std::string ShownSensorId;
};

// What the window's settings decide about the drawing: its two check boxes, the alarm sound,
// the scale used when it is not automatic and the alarm's delay and margin.
struct DisplayChoices {
    bool ControlT;
    bool AutoScale;
    bool SignalUse;
    measure::Temp LoT;
    measure::Temp HiT;
    alarm::AlarmTiming Timing{};
};

// Reads the measurement once, with the window's colours and choices.
DisplaySnapshot TakeSnapshot(const measure::Measurement& measurement,
                             const measure::DisplayColours& colours, const DisplayChoices& choices);

struct SummaryTexts {
    QString Min;
    QString Avg;
    QString Max;
};

struct DisplayFrame {
    std::optional<SummaryTexts> Summary;      // none: the fields keep their texts
    QImage Thermometer;                       // the paint box ThermometerView
    QImage ThermometerScale;                  // the scale beneath it, ThermBG
    QImage Graph;                             // shown at (17, 7)
    std::optional<QString> ApplicationTitle;  // none: the title stays
};

inline const QString StoppedTitle = QStringLiteral("QM 2.0F");

// The pictures are composed at the given device pixel ratio (the window's); the value panel,
// which is drawn through its setters, at its sink's.
DisplayFrame RenderDisplay(const DisplaySnapshot& snapshot, ValuePanel& panel, Alarm& alarm,
                           const SystemColours& system, qreal ratio = 1.0);

}  // namespace qm52::display
