// SPDX-License-Identifier: GPL-3.0-or-later
// The feeds' settings: the rules for each field, the dialog's form, and the two sections of
// QM.ini read, kept when unusable and written beside the other keys.
#include <gtest/gtest.h>

#include <string>

#include "feeds/FeedRules.h"
#include "feeds/FeedSettings.h"
#include "settings/FeedSettingsIni.h"
#include "settings/IniFile.h"

namespace qm52::feeds {
namespace {

// Takes the feeds' settings through three layers: validators for one field, the dialog's form of
// plain texts, and the ini file. The validators run over tables of TextCase rows or over single
// calls. FormOf turns settings into a form, and SettingsOf turns it back into either settings or a
// FeedFormError, so both directions are checked against each other. The ini tests share a fixture
// whose LoadAndStore leaves the loaded settings in m_feeds and returns the text after storing, so
// one call shows both what was understood and what was written.
struct TextCase {
    // A std::string and not a pointer to a literal, because some rows build their text at run time
    // from a length limit.
    std::string text;
    bool valid;
};

TEST(FeedSettingsTest, TopicPrefixesCannotAddWildcardsLevelsOrReservedTopics) {
    // The prefix is the front of a topic, so a slash at either end or a double one would make an
    // empty level, and + and # are MQTT's wildcards. The non-ASCII literal is split in two because
    // a hex escape takes every hex digit that follows: the c of "che" would become part of the
    // number.
    const TextCase cases[] = {
        {"qm52", true},
        {"home/cellar", true},
        {"a-b_c/D9", true},
        {"", false},
        {"qm52/", false},
        {"/qm52", false},
        {"home//cellar", false},
        {"qm52/+", false},
        {"qm52/#", false},
        {"$SYS", false},
        {"qm 52", false},
        {"qm52\n", false},
        {"k\xC3\xBC"
         "che",
         false},  // outside ASCII letters
        {std::string(MaxTopicPrefixLength, 'a'), true},
        {std::string(MaxTopicPrefixLength + 1, 'a'), false},
    };
    for (const TextCase& c : cases) EXPECT_EQ(IsValidTopicPrefix(c.text), c.valid) << c.text;
}

// The resolver takes the old numeric forms as addresses ("0" is 0.0.0.0, this machine, and
// "0x7f.1" is 127.0.0.1), so a broker host is a name or a plain address literal.
TEST(FeedSettingsTest, BrokerHostIsADnsNameOrAnAddressLiteral) {
    // DNS allows 63 characters in a label. The row that adds one more l makes 64 and must fail,
    // while the same label alone before ".lan" passes.
    const std::string longestLabel(63, 'l');
    const TextCase cases[] = {
        {"broker.lan", true},
        {"localhost", true},
        {"mqtt-1.home.example.", true},  // the root's dot
        {"my_broker", true},
        {"192.168.1.5", true},
        {"127.0.0.1", true},
        {"fe80::1", true},
        {"::ffff:127.0.0.1", true},
        {longestLabel + ".lan", true},
        {"0", false},
        {"0x7f", false},
        {"0x", false},
        {"127.1", false},
        {"127.0.1", false},
        {"2130706433", false},
        {"0x7f.1", false},
        {"0x7f000001", false},
        {"0X7F.0.0.1", false},
        {"0177.0.0.1", false},
        {"127.0.0.1.", false},
        {"1.2.3.4.5", false},
        {"127.0.0.256", false},
        {"host.123", false},  // no top level is all digits
        {"-broker.lan", false},
        {"broker-.lan", false},
        {"broker..lan", false},
        {".broker", false},
        {longestLabel + "l.lan", false},
        {"", false},
        {"a b", false},
        {"host;rm", false},
        {"[::1]", false},
        {"fe80::1%eth0", false},
        {std::string(MaxHostLength + 1, 'h'), false},
    };
    for (const TextCase& c : cases) EXPECT_EQ(IsValidHost(c.text), c.valid) << c.text;
}

TEST(FeedSettingsTest, AddressesHostsUsersAndPasswordFilesHaveTheirRules) {
    EXPECT_TRUE(IsValidBindAddress("127.0.0.1"));
    // All interfaces is a valid choice when it is written out; only the default is loopback.
    EXPECT_TRUE(IsValidBindAddress("0.0.0.0"));
    EXPECT_TRUE(IsValidBindAddress("::1"));
    EXPECT_FALSE(IsValidBindAddress("localhost")) << "a name could resolve to anything";
    EXPECT_FALSE(IsValidBindAddress("127.0.0.256"));
    EXPECT_FALSE(IsValidBindAddress(""));

    // An empty user passes here, as does an empty password file below. That the two fit together
    // is checked by the form, not by these functions.
    EXPECT_TRUE(IsValidUser(""));
    EXPECT_TRUE(IsValidUser("qm52@home"));
    EXPECT_FALSE(IsValidUser("two words"));
    EXPECT_FALSE(IsValidUser("tab\there"));

    EXPECT_TRUE(IsValidPasswordFile(""));
    EXPECT_TRUE(IsValidPasswordFile("/home/me/.config/qm52-mqtt"));
    EXPECT_FALSE(IsValidPasswordFile("relative/file"));
    // The ini file holds one key per line, so a line break in the path would cut the value in two.
    EXPECT_FALSE(IsValidPasswordFile("/a\nb"));

    EXPECT_EQ(ValidPort(1), 1);
    EXPECT_EQ(ValidPort(65535), 65535);
    EXPECT_FALSE(ValidPort(0));
    // Narrowed to 16 bits first, -1 would become 65535 and 65536 would become 0, so the range has
    // to be checked on the wider number.
    EXPECT_FALSE(ValidPort(-1));
    EXPECT_FALSE(ValidPort(65536));
}

TEST(FeedSettingsTest, TheFormNamesTheFirstUnusableFieldAndTakesAUsableOne) {
    // The defaults must be usable themselves: they go through the form and come back equal.
    const FeedForm good = FormOf(FeedSettings{});
    const auto taken = SettingsOf(good);
    ASSERT_TRUE(std::holds_alternative<FeedSettings>(taken));
    EXPECT_EQ(std::get<FeedSettings>(taken), FeedSettings{});

    struct Case {
        void (*change)(FeedForm&);
        FeedField field;
    };
    // Each row spoils a form that was good, so the field to be named is clear. The path
    // /etc/qm52-pw is usable in itself, but the default user is empty, and a password file without
    // a user is reported at MqttUser.
    const Case cases[] = {
        {[](FeedForm& f) { f.MetricsAddress = "localhost"; }, FeedField::MetricsAddress},
        {[](FeedForm& f) { f.MetricsPort = "0"; }, FeedField::MetricsPort},
        {[](FeedForm& f) { f.MetricsPort = "70000"; }, FeedField::MetricsPort},
        {[](FeedForm& f) { f.MetricsPort = ""; }, FeedField::MetricsPort},
        {[](FeedForm& f) { f.MqttHost = ""; }, FeedField::MqttHost},
        {[](FeedForm& f) { f.MqttPort = "12x"; }, FeedField::MqttPort},
        {[](FeedForm& f) { f.MqttUser = "a b"; }, FeedField::MqttUser},
        {[](FeedForm& f) { f.PasswordFile = "pw.txt"; }, FeedField::PasswordFile},
        {[](FeedForm& f) { f.PasswordFile = "/etc/qm52-pw"; }, FeedField::MqttUser},
        {[](FeedForm& f) { f.Prefix = "qm52/#"; }, FeedField::Prefix},
        // A feed that is off is checked as well: QM.ini never keeps an unusable value.
        {[](FeedForm& f) {
             f.MqttEnabled = false;
             f.Prefix = "+";
         },
         FeedField::Prefix},
    };
    for (const Case& c : cases) {
        // A fresh copy for each row; otherwise the first spoiled field would still be there and
        // hide the later ones.
        FeedForm form = good;
        c.change(form);
        const auto result = SettingsOf(form);
        ASSERT_TRUE(std::holds_alternative<FeedFormError>(result));
        EXPECT_EQ(std::get<FeedFormError>(result).Field, c.field);
        EXPECT_FALSE(std::get<FeedFormError>(result).Message.empty());
    }

    // This looks at one character, not at the number: backspace has to pass so that digits can be
    // deleted, and "70000" consists of passing characters yet is refused by SettingsOf.
    EXPECT_TRUE(PortCharPasses(U'7'));
    EXPECT_TRUE(PortCharPasses(U'\b'));
    EXPECT_FALSE(PortCharPasses(U'-'));
    EXPECT_FALSE(PortCharPasses(U'a'));
}

class FeedSettingsIniTest : public testing::Test {
  protected:
    // Loads the text into m_feeds and writes them back into it.
    std::string LoadAndStore(const std::string& text) {
        // Loading and storing use the same IniFile, since the lines that are no feed keys live
        // only there.
        settings::IniFile file(text);
        m_feeds = settings::LoadFeedSettings(file);
        settings::StoreFeedSettings(file, m_feeds);
        return file.Text();
    }

    FeedSettings m_feeds;
};

TEST_F(FeedSettingsIniTest, AFileWithoutFeedsGetsNoFeedSections) {
    const std::string text = "[GENERAL]\nAutoRun=1\n";
    // Defaults are not written into a file that never mentioned the feeds, so the text stays the
    // same byte for byte.
    EXPECT_EQ(LoadAndStore(text), text);
    EXPECT_EQ(m_feeds, FeedSettings{});
    EXPECT_FALSE(m_feeds.Prometheus.Enabled) << "the endpoint is off by default";
    EXPECT_EQ(m_feeds.Prometheus.Address, "127.0.0.1") << "and on loopback";
}

TEST_F(FeedSettingsIniTest, KeysAreReadAndWrittenInTheirOwnSectionsKeepingOtherLines) {
    // The lower-case section and key are found all the same, and keep their spelling when stored.
    const std::string saved = LoadAndStore(
        "; hand-made\n[prometheus]\nenabled=1\nPort=9100\n# note\n[MQTT]\nEnabled=1\n"
        "Host=broker.lan\nUser=me\nPasswordFile=/home/me/.qm52-pw\nPrefix=home/cellar\n");
    EXPECT_TRUE(m_feeds.Prometheus.Enabled);
    EXPECT_EQ(m_feeds.Prometheus.Port, 9100);
    EXPECT_EQ(m_feeds.Prometheus.Address, "127.0.0.1");
    EXPECT_TRUE(m_feeds.Mqtt.Enabled);
    EXPECT_EQ(m_feeds.Mqtt.Host, "broker.lan");
    EXPECT_EQ(m_feeds.Mqtt.Port, 1883);
    EXPECT_EQ(m_feeds.Mqtt.User, "me");
    EXPECT_EQ(m_feeds.Mqtt.PasswordFile, "/home/me/.qm52-pw");
    EXPECT_EQ(m_feeds.Mqtt.Prefix, "home/cellar");
    // Once a section exists its missing keys are added after its last key: Address comes before
    // the note, and Port after Prefix.
    EXPECT_EQ(saved,
              "; hand-made\n[prometheus]\nenabled=1\nPort=9100\nAddress=127.0.0.1\n# note\n"
              "[MQTT]\nEnabled=1\nHost=broker.lan\nUser=me\nPasswordFile=/home/me/.qm52-pw\n"
              "Prefix=home/cellar\nPort=1883\n");
}

// An unusable value never falls back to a default without a word: the broker's user and
// password would go to whoever listens on localhost. It is kept as written, in memory and in
// the file, its feed stays off, and the messages name it.
TEST_F(FeedSettingsIniTest, UnusableValuesAreKeptAndReportedInsteadOfReplaced) {
    const std::string text =
        "[PROMETHEUS]\nEnabled=1\nAddress=0.0.0.0 ; all\nPort=99999\n"
        "[MQTT]\nEnabled=1\nHost=broker lan\nPort=0\nUser=a b\nPasswordFile=pw\nPrefix=qm52/#\n";
    const std::string saved = LoadAndStore(text);
    EXPECT_EQ(saved, text) << "the file keeps what its user wrote";
    // The switch is loaded as written although the values beside it are unusable.
    EXPECT_TRUE(m_feeds.Prometheus.Enabled);
    EXPECT_TRUE(m_feeds.Mqtt.Enabled);
    const std::vector<RejectedValue> rejected = {
        {FeedField::MetricsAddress, "0.0.0.0 ; all"},
        {FeedField::MetricsPort, "99999"},
        {FeedField::MqttHost, "broker lan"},
        {FeedField::MqttPort, "0"},
        {FeedField::MqttUser, "a b"},
        {FeedField::PasswordFile, "pw"},
        {FeedField::Prefix, "qm52/#"},
    };
    EXPECT_EQ(m_feeds.Rejected, rejected);

    // The flag picks the section: five of the seven rejected values belong to MQTT, two to
    // Prometheus.
    const std::vector<std::string> mqtt = RejectionMessages(m_feeds, true);
    ASSERT_EQ(mqtt.size(), 5u);
    // rfind with position 0 can match only at the start, so this tests the beginning and leaves
    // the rest of the message open.
    EXPECT_EQ(mqtt[0].rfind("QM.ini [MQTT] Host=broker lan cannot be used. ", 0), 0u) << mqtt[0];
    const std::vector<std::string> prometheus = RejectionMessages(m_feeds, false);
    ASSERT_EQ(prometheus.size(), 2u);
    EXPECT_EQ(prometheus[1].rfind("QM.ini [PROMETHEUS] Port=99999 cannot be used. ", 0), 0u)
        << prometheus[1];

    // The dialog opens with the texts as written, and takes none of them.
    const FeedForm form = FormOf(m_feeds);
    EXPECT_EQ(form.MqttHost, "broker lan");
    EXPECT_EQ(form.MetricsPort, "99999");
    EXPECT_TRUE(std::holds_alternative<FeedFormError>(SettingsOf(form)));

    // A usable value of the same file is taken, and the rest stays rejected.
    LoadAndStore("[MQTT]\nEnabled=1\nHost=broker.lan\nPort=18830\nPrefix=\n");
    EXPECT_EQ(m_feeds.Mqtt.Host, "broker.lan");
    EXPECT_EQ(m_feeds.Mqtt.Port, 18830);
    // A key that is present but empty is rejected, whereas a missing one takes its default. The
    // seven values of the first load are gone, since each load replaces m_feeds.
    EXPECT_EQ(m_feeds.Rejected, (std::vector<RejectedValue>{{FeedField::Prefix, ""}}));
}

TEST_F(FeedSettingsIniTest, ChangedSettingsAddTheirSection) {
    settings::IniFile file("[GENERAL]\r\nAutoRun=0\r\n");
    m_feeds.Mqtt.Enabled = true;
    settings::StoreFeedSettings(file, m_feeds);
    // The new lines take the file's own CRLF endings. Only the changed feed gets a section, and it
    // lists its empty and default values too.
    EXPECT_EQ(file.Text(),
              "[GENERAL]\r\nAutoRun=0\r\n[MQTT]\r\nEnabled=1\r\nHost=localhost\r\nPort=1883\r\n"
              "User=\r\nPasswordFile=\r\nPrefix=qm52\r\n");
}

}  // namespace
}  // namespace qm52::feeds
