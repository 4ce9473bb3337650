// SPDX-License-Identifier: GPL-3.0-or-later
// What the feeds send: the Prometheus text, the MQTT topics and the Home Assistant
// discovery messages, which must parse as JSON and name the right topics and device.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <stdexcept>

#include "feeds/MetricsText.h"
#include "feeds/MqttMessages.h"
#include "platform/ProgramVersion.h"

namespace qm52::feeds {
namespace {

// Compares the texts made for Prometheus and MQTT with what their readers expect. The metrics
// tests start from this full snapshot, change what they need and search the page that MetricsText
// returns for whole fragments. The MQTT tests build a SensorTopics from prefix, serial, model and
// expiry, and read its topics directly and its discovery payloads through Json. Discovery returns
// the temperature, the error and the alarm in this order, and the tests rely on it by index.
FeedSnapshot Measuring() {
    FeedSnapshot s;
    s.Sensor = SensorName{"DS18B20", "28000000A1B2C3D4"};
    // 369 sixteenths, which a double holds exactly, so the expected text needs no rounding.
    s.Temperature = 23.0625;
    // Ten digits before the point: a format with six significant digits would give 1.79755e+09 and
    // lose the time.
    s.LastReadingTime = 1797552000.25;
    s.Measuring = true;
    s.LowLevel = -10.5;
    s.HighLevel = 30;
    // The five counters all differ, so two of them exchanged in the output would be noticed.
    s.Readings = 12;
    s.FailedReadings = 3;
    s.Reconnects = 1;
    s.ExportErrors = 4;
    s.HistoryErrors = 2;
    return s;
}

TEST(MetricsTextTest, EveryMetricHasItsHelpTypeAndValue) {
    const std::string text = MetricsText(Measuring());
    // Each fragment joins the TYPE line with its sample, so the two must stand directly one after
    // the other. The order of the metrics among themselves is left open, apart from the first.
    const char* const expected[] = {
        "# TYPE qm52_temperature_celsius gauge\n"
        "qm52_temperature_celsius{sensor=\"DS18B20\",serial=\"28000000A1B2C3D4\"} 23.0625\n",
        "# TYPE qm52_sensor_error gauge\nqm52_sensor_error 0\n",
        "# TYPE qm52_alarm gauge\nqm52_alarm 0\n",
        "# TYPE qm52_measuring gauge\nqm52_measuring 1\n",
        "# TYPE qm52_alarm_low_celsius gauge\nqm52_alarm_low_celsius -10.5\n",
        "# TYPE qm52_alarm_high_celsius gauge\nqm52_alarm_high_celsius 30\n",
        "# TYPE qm52_readings_total counter\nqm52_readings_total 12\n",
        "# TYPE qm52_reading_failures_total counter\nqm52_reading_failures_total 3\n",
        "# TYPE qm52_reconnects_total counter\nqm52_reconnects_total 1\n",
        "# TYPE qm52_export_errors_total counter\nqm52_export_errors_total 4\n",
        "# TYPE qm52_history_errors_total counter\nqm52_history_errors_total 2\n",
        "# TYPE qm52_last_reading_timestamp_seconds gauge\n"
        "qm52_last_reading_timestamp_seconds 1797552000.25\n",
        "# TYPE qm52_up gauge\nqm52_up 1\n",
    };
    for (const char* part : expected) EXPECT_NE(text.find(part), std::string::npos) << part;
    // The Prometheus text format wants a line feed after the last line as well.
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(text.find("# HELP qm52_temperature_celsius "), 0u);
    // The leading line feed ties the match to the start of a line.
    EXPECT_NE(text.find(std::string("\nqm52_build_info{version=\"") + platform::ProgramVersion +
                        "\"} 1\n"),
              std::string::npos)
        << text;
}

TEST(MetricsTextTest, NoTemperatureWithoutACurrentReadingAndStatesAsOnes) {
    FeedSnapshot s = Measuring();
    s.Temperature.reset();
    s.SensorError = true;
    s.Alarm = true;
    const std::string text = MetricsText(s);
    // The bare name is searched, so its HELP and TYPE lines must be missing as well, not just the
    // sample.
    EXPECT_EQ(text.find("qm52_temperature_celsius"), std::string::npos) << text;
    EXPECT_NE(text.find("\nqm52_last_reading_timestamp_seconds 1797552000.25\n"), std::string::npos)
        << "the age of the last value stays readable";
    EXPECT_NE(text.find("\nqm52_sensor_error 1\n"), std::string::npos);
    EXPECT_NE(text.find("\nqm52_alarm 1\n"), std::string::npos);

    s.LastReadingTime.reset();
    EXPECT_EQ(MetricsText(s).find("qm52_last_reading_timestamp_seconds"), std::string::npos)
        << "no time before the first reading";
}

// Several sensors: one temperature sample each while its reading is current, labelled with
// the identity and the user's name (escaped, left out when there is none); each sensor's
// error and last reading time; the unlabelled samples stay the shown sensor's.
TEST(MetricsTextTest, EverySensorOfTheBusHasItsOwnLabelledSamples) {
    FeedSnapshot s = Measuring();
    SensorFeed shown;
    // The shown sensor copies the snapshot's own values, as the labelled and the unlabelled
    // samples describe the same readings.
    shown.Sensor = *s.Sensor;
    shown.Shown = true;
    shown.Temperature = s.Temperature;
    shown.LastReadingTime = s.LastReadingTime;
    SensorFeed freezer;
    freezer.Sensor = {"DS18S20", "10A23B4C01080045"};
    freezer.Name = "Freezer \"left\" \\ back";
    freezer.Temperature = -18.5;
    freezer.LastReadingTime = 1797552000.5;
    SensorFeed gone;
    gone.Sensor = {"DS18B20", "28000000000002B2"};
    gone.Name = "Cellar";
    // No temperature is set here, so this sensor has an error and a last reading time but must get
    // no temperature sample.
    gone.Error = gone.Gone = true;
    gone.LastReadingTime = 1797551000;
    s.Sensors = {shown, freezer, gone};

    const std::string text = MetricsText(s);
    const std::string shownLabels = "{sensor=\"DS18B20\",serial=\"28000000A1B2C3D4\"}";
    const std::string freezerLabels =
        "{sensor=\"DS18S20\",serial=\"10A23B4C01080045\",name=\"Freezer \\\"left\\\" \\\\ back\"}";
    const std::string goneLabels =
        "{sensor=\"DS18B20\",serial=\"28000000000002B2\",name=\"Cellar\"}";
    // The # at the end of a fragment is the start of the next metric's comment lines, so no
    // further sample can follow unnoticed. The samples come in the order of s.Sensors.
    const std::string expected[] = {
        "# TYPE qm52_temperature_celsius gauge\n"
        "qm52_temperature_celsius" +
            shownLabels +
            " 23.0625\n"
            "qm52_temperature_celsius" +
            freezerLabels + " -18.5\n#",
        "# TYPE qm52_sensor_reading_error gauge\n"
        "qm52_sensor_reading_error" +
            shownLabels +
            " 0\n"
            "qm52_sensor_reading_error" +
            freezerLabels +
            " 0\n"
            "qm52_sensor_reading_error" +
            goneLabels + " 1\n#",
        "# TYPE qm52_sensor_last_reading_timestamp_seconds gauge\n"
        "qm52_sensor_last_reading_timestamp_seconds" +
            shownLabels +
            " 1797552000.25\n"
            "qm52_sensor_last_reading_timestamp_seconds" +
            freezerLabels +
            " 1797552000.5\n"
            "qm52_sensor_last_reading_timestamp_seconds" +
            goneLabels + " 1797551000\n#",
        "\nqm52_sensor_error 0\n",
        "\nqm52_last_reading_timestamp_seconds 1797552000.25\n",
    };
    for (const std::string& part : expected)
        EXPECT_NE(text.find(part), std::string::npos) << part << text;
    EXPECT_EQ(text.find("qm52_temperature_celsius" + goneLabels), std::string::npos);
    // Each metric's HELP and TYPE once, however many sensors it has.
    std::size_t types = 0;
    // The search goes on one character after the last hit; from the same place it would find that
    // hit again and never end.
    for (std::size_t at = text.find("# TYPE qm52_temperature_celsius "); at != std::string::npos;
         at = text.find("# TYPE qm52_temperature_celsius ", at + 1))
        ++types;
    EXPECT_EQ(types, 1u);
}

TEST(MetricsTextTest, LabelValuesAreEscaped) {
    // These are the three characters the text format escapes in a label value: the quote, the
    // backslash and the line feed.
    EXPECT_EQ(EscapeLabelValue("a\"b\\c\nd"), "a\\\"b\\\\c\\nd");
    EXPECT_EQ(NumberText(-0.0625), "-0.0625");
    // A whole number is written without a decimal point.
    EXPECT_EQ(NumberText(125), "125");
}

TEST(MqttMessagesTest, TopicsLieUnderThePrefixAndTheSerial) {
    // The 5 plays no part in these topics; it comes back as expire_after in the discovery
    // messages.
    const SensorTopics topics("home/cellar", "28000000A1B2C3D4", "DS18B20", 5);
    EXPECT_EQ(topics.Temperature(), "home/cellar/28000000A1B2C3D4/temperature");
    EXPECT_EQ(topics.Error(), "home/cellar/28000000A1B2C3D4/error");
    EXPECT_EQ(topics.Alarm(), "home/cellar/28000000A1B2C3D4/alarm");
    EXPECT_EQ(topics.Availability(), "home/cellar/28000000A1B2C3D4/availability");

    // Nothing that could widen or reshape a topic gets through.
    EXPECT_THROW(SensorTopics("qm52/#", "28", "DS18B20", 5), std::invalid_argument);
    // A slash in the serial would add a level and + is a wildcard, so the serial is checked as
    // well as the prefix.
    EXPECT_THROW(SensorTopics("qm52", "28/+", "DS18B20", 5), std::invalid_argument);
    // An empty serial would leave an empty level, as in qm52//temperature.
    EXPECT_THROW(SensorTopics("qm52", "", "DS18B20", 5), std::invalid_argument);
}

QJsonObject Json(const std::string& payload) {
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(payload), &error);
    // This does not end the test: after a parse error the object is empty and the caller's own
    // checks fail too.
    EXPECT_EQ(error.error, QJsonParseError::NoError) << payload;
    return json.object();
}

TEST(MqttMessagesTest, DiscoveryMessagesAreJsonForTheSensorAndItsTwoStates) {
    const SensorTopics topics("qm52", "28000000A1B2C3D4", "DS18B20", 5);
    const std::vector<MqttMessage> messages = topics.Discovery();
    // An ASSERT, because the loop below runs over messages and uses the same index for the three
    // expected rows.
    ASSERT_EQ(messages.size(), 3u);
    struct Expected {
        const char* topic;
        const char* state;
        const char* deviceClass;
        bool available;   // follows the availability topic
        // Home Assistant shows an entity as unavailable when no new message arrives within that
        // many seconds.
        bool expires;     // carries expire_after
        bool diagnostic;  // entity_category
    };
    const Expected expected[] = {
        {"homeassistant/sensor/qm52_28000000A1B2C3D4/temperature/config",
         "qm52/28000000A1B2C3D4/temperature", "temperature", true, true, false},
        // The error must show exactly while there is no reading, so no availability for it.
        {"homeassistant/binary_sensor/qm52_28000000A1B2C3D4/error/config",
         "qm52/28000000A1B2C3D4/error", "problem", false, true, true},
        {"homeassistant/binary_sensor/qm52_28000000A1B2C3D4/alarm/config",
         "qm52/28000000A1B2C3D4/alarm", "problem", true, false, false},
    };
    for (std::size_t i = 0; i < messages.size(); ++i) {
        const Expected& e = expected[i];
        EXPECT_EQ(messages[i].Topic, e.topic);
        const QJsonObject o = Json(messages[i].Payload);
        EXPECT_EQ(o["state_topic"].toString().toStdString(), e.state);
        EXPECT_EQ(o["device_class"].toString().toStdString(), e.deviceClass);
        // The key's presence is compared in both directions, so an availability topic on the error
        // entity would fail as well.
        EXPECT_EQ(o.contains("availability_topic"), e.available) << e.topic;
        if (e.available) {
            EXPECT_EQ(o["availability_topic"].toString(), "qm52/28000000A1B2C3D4/availability");
            EXPECT_EQ(o["payload_available"].toString(), "online");
            EXPECT_EQ(o["payload_not_available"].toString(), "offline");
        }
        EXPECT_EQ(o.contains("expire_after"), e.expires) << e.topic;
        if (e.expires) {
            EXPECT_EQ(o["expire_after"].toInt(), 5);
        }
        // A missing key reads as an empty string, so one line covers the entities with and without
        // a category.
        EXPECT_EQ(o["entity_category"].toString(), e.diagnostic ? "diagnostic" : "") << e.topic;
        EXPECT_FALSE(o["unique_id"].toString().isEmpty());

        const QJsonObject device = o["device"].toObject();
        // Home Assistant groups entities by this identifier, so all three messages have to carry
        // the same one.
        EXPECT_EQ(device["identifiers"].toArray().first().toString(), "qm52_28000000A1B2C3D4");
        EXPECT_EQ(device["model"].toString(), "DS18B20");
        EXPECT_EQ(device["serial_number"].toString(), "28000000A1B2C3D4");
        EXPECT_EQ(device["sw_version"].toString(), platform::ProgramVersion);
        EXPECT_FALSE(device["manufacturer"].toString().isEmpty());
        const QJsonObject origin = o["origin"].toObject();
        EXPECT_EQ(origin["name"].toString(), "QM52");
        EXPECT_EQ(origin["sw_version"].toString(), platform::ProgramVersion);
    }
    const QJsonObject temperature = Json(messages[0].Payload);
    // The degree sign is two bytes in UTF-8 and must be decoded as such to compare equal.
    EXPECT_EQ(temperature["unit_of_measurement"].toString(), QString::fromUtf8("°C"));
    EXPECT_EQ(temperature["state_class"].toString(), "measurement");

    // Clearing the same topics with empty payloads removes the entities.
    const std::vector<MqttMessage> cleared = topics.ClearedDiscovery();
    ASSERT_EQ(cleared.size(), messages.size());
    for (std::size_t i = 0; i < cleared.size(); ++i) {
        // The topics must match exactly: an empty payload removes a retained message only on its
        // own topic.
        EXPECT_EQ(cleared[i].Topic, messages[i].Topic);
        EXPECT_TRUE(cleared[i].Payload.empty());
    }
}

// The device is named by the user's name when it has one, whatever characters it holds; only
// the sensor the alarm watches has an alarm entity, the others' alarm message is empty, which
// removes one announced before.
TEST(MqttMessagesTest, ANamedSensorsDeviceCarriesItsNameAndOnlyTheShownOneAnAlarm) {
    // Holds a letter outside ASCII, quotes, a backslash, and the slash, # and + that have a
    // meaning in topics, so it tests the JSON escaping and the topics together.
    const std::string name = "Fr\xC3\xBChling \"#1\" / +\\";
    // The last two arguments are the user's name and whether the sensor gets an alarm entity.
    const SensorTopics named("qm52", "10A23B4C01080045", "DS18S20", 5, name, false);
    const std::vector<MqttMessage> messages = named.Discovery();
    ASSERT_EQ(messages.size(), 3u);
    for (const MqttMessage& message : messages)
        EXPECT_EQ(message.Topic.find(name), std::string::npos) << "a name never makes a topic";
    // Only the first two payloads are parsed; the third is empty and would be no valid JSON.
    for (int i = 0; i < 2; ++i) {
        const QJsonObject device = Json(messages[i].Payload)["device"].toObject();
        EXPECT_EQ(device["name"].toString(), QString::fromStdString(name));
        EXPECT_EQ(device["identifiers"].toArray()[0].toString(), "qm52_10A23B4C01080045");
    }
    EXPECT_EQ(messages[2].Topic, "homeassistant/binary_sensor/qm52_10A23B4C01080045/alarm/config");
    EXPECT_EQ(messages[2].Payload, "");
    // Differs from named in nothing but the name, so the comparison has to include it.
    EXPECT_FALSE(named == SensorTopics("qm52", "10A23B4C01080045", "DS18S20", 5, "", false));

    // Left out, the name is empty and the alarm is on. The device is then named by program, model
    // and serial.
    const SensorTopics unnamed("qm52", "10A23B4C01080045", "DS18S20", 5);
    EXPECT_EQ(Json(unnamed.Discovery()[0].Payload)["device"].toObject()["name"].toString(),
              "QM52 DS18S20 10A23B4C01080045");
    EXPECT_FALSE(unnamed.Discovery()[2].Payload.empty());
}

TEST(MqttMessagesTest, JsonStringsEscapeQuotesBackslashesAndControls) {
    EXPECT_EQ(JsonString("a\"b\\c\n"), "\"a\\\"b\\\\c\\u000a\"");
}

}  // namespace
}  // namespace qm52::feeds
