// SPDX-License-Identifier: GPL-3.0-or-later
// The command line's words (the quoting rules the README gives) and the environment an event
// gives the command.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "alarm/CommandLine.h"

namespace qm52::alarm {
namespace {

using Words = std::vector<std::string>;

// Checks how a command line is split into words and which variables a command receives. The first
// two tests run SplitCommandLine over tables of lines, one for usable lines with their words, one
// for unusable lines with their error text. The last passes hand-built events to
// CommandEnvironment and looks at the names and texts that come out. No process is started, so
// even the shell-like lines are just compared as text.
TEST(CommandLineTest, WordsFollowTheQuotingRules) {
    struct Case {
        std::string line;
        Words words;
    };
    // Read these through two layers, C++ escapes first. Single quotes keep everything, backslashes
    // included. In double quotes a backslash escapes a quote or another backslash, and \n stays
    // two characters. Outside quotes it also escapes a space, but before a letter it stays, which
    // keeps C:\Tools whole. Quoted and bare pieces that touch form one word, and an empty pair of
    // quotes gives an empty word.
    const Case cases[] = {
        {"notify-alarm", {"notify-alarm"}},
        {"  /usr/bin/mail  -s   alarm\tme@example.org ",
         {"/usr/bin/mail", "-s", "alarm", "me@example.org"}},
        {"curl -d 'a b \"c\" \\n' x", {"curl", "-d", "a b \"c\" \\n", "x"}},
        {"say \"it's \\\"hot\\\" \\\\ \\n\"", {"say", "it's \"hot\" \\ \\n"}},
        {"a\\ b c\\\"d \\'e\\\\", {"a b", "c\"d", "'e\\"}},
        {"C:\\Tools\\alert.exe --x", {"C:\\Tools\\alert.exe", "--x"}},
        {"pre'quoted part'post \"\" ''", {"prequoted partpost", "", ""}},
        // What a shell would take as its own is plain text here.
        {"echo $(id) ; rm -rf ~ | tee `x` > out &",
         {"echo", "$(id)", ";", "rm", "-rf", "~", "|", "tee", "`x`", ">", "out", "&"}},
    };
    for (const Case& c : cases) {
        const SplitLine split = SplitCommandLine(c.line);
        EXPECT_EQ(split.Words, c.words) << c.line;
        EXPECT_EQ(split.Error, "") << c.line;
    }
}

TEST(CommandLineTest, AnUnusableLineIsAnErrorWithoutWords) {
    // Positions count from 1 and name the opening quote: in the first line it is the ninth
    // character. In the second the last quote is escaped, so it does not close the one at position
    // 5.
    const std::pair<std::string, std::string> cases[] = {
        {"mail -s 'alarm", "The quote at position 9 is not closed."},
        {"say \"hot\\\"", "The quote at position 5 is not closed."},
        {"", "The command line names no program."},
        {" \t ", "The command line names no program."},
    };
    for (const auto& [line, error] : cases) {
        const SplitLine split = SplitCommandLine(line);
        // Words read before the error are dropped too, so no half-split command is left to run.
        EXPECT_TRUE(split.Words.empty()) << line;
        EXPECT_EQ(split.Error, error) << line;
    }
}

TEST(CommandLineTest, TheEnvironmentHoldsTheEventsFacts) {
    AlarmEvent end{EventKind::AlarmEnd, 90000, 21.5L};
    end.Below = false;
    end.Level = 30.0L;
    end.Extreme = 35.04L;
    // Chosen to show that seconds are cut, not rounded: 301999 ms gives "301".
    end.DurationMs = 301999;
    end.Reason = EndReason::Cleared;
    const Environment env = CommandEnvironment(end, {"28FF123456789ABC", "Freezer; \"top\""}, 10.0L,
                                               30.0L, "2026-12-18T14:03:07+01:00", "over", "body");
    // Put into a map so that the comparison does not depend on the order of the variables; a
    // missing or additional name still fails it.
    const std::map<std::string, std::string> got(env.begin(), env.end());
    const std::map<std::string, std::string> expected{{"QM52_EVENT", "alarm_end"},
                                                      {"QM52_SENSOR_ID", "28FF123456789ABC"},
                                                      {"QM52_SENSOR_NAME", "Freezer; \"top\""},
                                                      {"QM52_VALUE", "21.5"},
                                                      {"QM52_LEVEL", "30.0"},
                                                      {"QM52_LOW_LEVEL", "10.0"},
                                                      {"QM52_HIGH_LEVEL", "30.0"},
                                                      {"QM52_TIME", "2026-12-18T14:03:07+01:00"},
                                                      {"QM52_SUMMARY", "over"},
                                                      {"QM52_MESSAGE", "body"},
                                                      {"QM52_SIDE", "high"},
                                                      {"QM52_REASON", "cleared"},
                                                      {"QM52_EXTREME", "35.0"},
                                                      {"QM52_DURATION", "301"}};
    EXPECT_EQ(got, expected);

    // A sensor's events: no level, side or end facts.
    const AlarmEvent error{EventKind::SensorError, 0, 20.0L};
    const Environment errorEnv = CommandEnvironment(error, {"", "demo"}, 10, 30, "t", "s", "m");
    const std::map<std::string, std::string> errorGot(errorEnv.begin(), errorEnv.end());
    EXPECT_EQ(errorGot.at("QM52_EVENT"), "sensor_error");
    // The level is present but empty, whereas side and reason are left out altogether; at() would
    // throw if the name were missing.
    EXPECT_EQ(errorGot.at("QM52_LEVEL"), "");
    EXPECT_EQ(errorGot.count("QM52_SIDE"), 0u);
    EXPECT_EQ(errorGot.count("QM52_REASON"), 0u);
    EXPECT_EQ(errorGot.at("QM52_VALUE"), "20.0");
}

}  // namespace
}  // namespace qm52::alarm
