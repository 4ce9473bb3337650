// SPDX-License-Identifier: GPL-3.0-or-later
#include "display/Display.h"

#include "display/Thermometer.h"
#include "display/ThermometerScale.h"
#include "measure/TempFormat.h"

namespace qm52::display {

namespace {

constexpr int LargeText = 36;  // points
constexpr int SmallText = 12;

QString Temperature(measure::Temp t, const QString& suffix) {
    return QString::fromStdString(measure::FormatTemp(t)) + suffix;
}

const QString PanelSuffix = QStringLiteral(" °C");
const QString FieldSuffix = QStringLiteral(" °C  ");
// Ends with the same suffix as FieldSuffix, so a summary field without a value closes like one
// with a reading.
const QString NoValueField = QStringLiteral("- - - °C  ");

}  // namespace

DisplaySnapshot TakeSnapshot(const measure::Measurement& measurement,
                             const measure::DisplayColours& colours,
                             const DisplayChoices& choices) {
    using namespace measure;
    // Latest is called once, so samples, error flag, counters and sensors all come from the same
    // reading. The process state, the limits and the shown sensor are loaded one by one and may be
    // newer than it.
    const PublishedReading published = measurement.Latest();
    // The initializers are matched by position, so their order must follow the members of
    // DisplaySnapshot and, in the inner braces, of its nested structs. Swapping two of the same
    // type, such as LoT and HiT, would still compile.
    return {published.Samples,
            measurement.ProcessState.load(),
            published.SensorError,
            {measurement.LoL.Load(), measurement.HiL.Load(), choices.ControlT, choices.SignalUse,
             colours.LoTColor, colours.HiTColor, choices.Timing},
            choices.AutoScale,
            choices.LoT,
            choices.HiT,
            {colours.TempColor, colours.LPTColor, colours.HPTColor},
            colours.NormalColor,
            colours.StopColor,
            colours.ErrorColor,
            published.Counters,
            published.Sensors,
            measurement.ShownSensorId.Load()};
}

DisplayFrame RenderDisplay(const DisplaySnapshot& s, ValuePanel& panel, Alarm& alarm,
                           const SystemColours& system, qreal ratio) {
    DisplayFrame frame;
    frame.ThermometerScale = ThermometerScale(ratio);
    // Entry 0 is the newest sample, which the graph draws rightmost. The value is used only in the
    // branch that has checked SampleCount.
    const measure::Temp t = s.Samples.History[0].Reading;

    if (s.ProcessState == measure::ProcessRunning && s.Samples.SampleCount > 0) {
        // Returns early with Summary unset, so the minimum, average and maximum of the last good
        // cycle stay in their fields.
        if (s.SensorError) {
            panel.SetFontSize(SmallText);
            panel.SetBackColor(s.ErrorColor);
            panel.SetText(QStringLiteral("Sensor error!"));
            alarm.SensorFailed(t, s.Alarm);
            // Thermometer and graph are not drawn: their areas stay empty.
            frame.Thermometer = BlankThermometer(ratio);
            frame.Graph = BlankGraph(system, ratio);
            return frame;
        }
        // Comes before the IsOn test below, so the choice of background follows the decision made
        // for this very reading.
        alarm.CheckAlarm(t, s.Alarm);
        panel.SetFontSize(LargeText);
        if (!alarm.IsOn()) panel.SetBackColor(s.NormalColor);  // else the blink owns it
        panel.SetText(Temperature(t, PanelSuffix));
        const measure::Temp maxTemp = s.Samples.MaxTemp;
        const measure::Temp minTemp = s.Samples.MinTemp;
        // The middle value is the midpoint of the extremes, not the mean of the samples: 20 and 26
        // give 23, however many readings lay near 20.
        frame.Summary = SummaryTexts{Temperature(minTemp, FieldSuffix),
                                     Temperature((maxTemp + minTemp) / 2, FieldSuffix),
                                     Temperature(maxTemp, FieldSuffix)};
        // The limits colour the column only with ControlT on, and a reading equal to a limit still
        // counts as normal: with HiL 25, 25 is normal and 26 is high.
        frame.Thermometer = ComposeThermometer(
            t, ColumnColor(t, s.Alarm.ControlT, s.Alarm.LoL, s.Alarm.HiL), ratio);
    } else {
        // Reached in every state but running with samples, so the alarm is told before the panel
        // gets its idle look.
        alarm.NotMeasuring();
        switch (s.ProcessState) {
            case measure::ProcessStarting:
                panel.SetFontSize(SmallText);
                panel.SetBackColor(s.NormalColor);
                panel.SetText(QStringLiteral("Start process..."));
                break;
            case measure::ProcessStopped:
                panel.SetFontSize(LargeText);
                panel.SetBackColor(s.StopColor);
                panel.SetText(QStringLiteral("- - - °C"));
                frame.ApplicationTitle = StoppedTitle;
                break;
            default:  // running before the first sample, or finished: the panel stays
                break;
        }
        frame.Thermometer = ComposeIdleThermometer(ratio);
        frame.Summary = SummaryTexts{NoValueField, NoValueField, NoValueField};
    }

    // Shared by both branches, so the held samples stay on the graph after a stop. With AutoScale,
    // extremes of 20 and 26 give a scale from 19.5 to 26.5; otherwise LoT and HiT are used as they
    // are.
    const GraphScale scale = ChooseScale(s.Samples, s.AutoScale, s.LoT, s.HiT);
    frame.Graph = ComposeGraph(s.Samples, scale, s.Alarm.ControlT, s.Curves, system, ratio);
    return frame;
}

}  // namespace qm52::display
