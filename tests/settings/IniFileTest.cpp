// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "settings/IniFile.h"
#include "settings/IniNumbers.h"

namespace qm52::settings {
namespace {

// --- reading ---------------------------------------------------------------------------

struct ReadCase {
    // This also becomes the test's name in GoogleTest, so it must be unique in its table and hold
    // only letters, digits or underscores.
    const char* name;
    // A std::string, not a pointer, so that a row can hold NUL bytes.
    std::string text;
    const char* section;
    const char* key;
    // nullopt means that the key was not found; a key with nothing after its '=' gives an empty
    // string instead.
    std::optional<std::string> value;
};

class IniReadTest : public testing::TestWithParam<ReadCase> {};

TEST_P(IniReadTest, FindsTheValueAsTheProfileFunctionsDo) {
    const ReadCase& c = GetParam();
    EXPECT_EQ(IniFile(c.text).ReadValue(c.section, c.key), c.value);
}

using std::nullopt;
using namespace std::string_literals;

// The search stays in the first section of that name: in FirstSectionWins it holds no PORT, so the
// result is nullopt and not the 4 further down. Outer blanks go first, then one matching pair of
// quotes, so blanks inside the quotes stay and "a"b" in quotes keeps its inner quote. A lone quote
// is no pair and stays. The s suffix on the NUL row keeps the bytes after the NUL, which a plain
// literal would lose.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniReadTest,
    testing::Values(
        ReadCase{"Plain", "[GENERAL]\nPORT=3\n", "GENERAL", "PORT", "3"},
        ReadCase{"NamesIgnoreCase", "[general]\r\nport=3\r\n", "GENERAL", "PORT", "3"},
        ReadCase{"BlanksAroundEverything", "  [ GENERAL ]  \n \t PORT \t=  3 \t\n", "GENERAL",
                 "PORT", "3"},
        ReadCase{"FirstKeyWins", "[GENERAL]\nPORT=3\nport=4\n", "GENERAL", "PORT", "3"},
        ReadCase{"FirstSectionWins", "[GENERAL]\nAutoRun=1\n[Other]\nPORT=9\n[GENERAL]\nPORT=4\n",
                 "GENERAL", "PORT", nullopt},
        ReadCase{"KeyOfAnotherSection", "[DATA]\nPORT=3\n", "GENERAL", "PORT", nullopt},
        ReadCase{"KeyBeforeAnySection", "PORT=3\n[GENERAL]\n", "GENERAL", "PORT", nullopt},
        ReadCase{"CommentedOut", "[GENERAL]\n;PORT=3\n#PORT=4\n", "GENERAL", "PORT", nullopt},
        ReadCase{"LineWithoutEquals", "[GENERAL]\nPORT\nPORT 3\n", "GENERAL", "PORT", nullopt},
        ReadCase{"EqualsInTheValue", "[DATA]\nFileSave=/a=b/c\n", "DATA", "FileSave", "/a=b/c"},
        ReadCase{"EmptyValue", "[DATA]\nFileSave=\n", "DATA", "FileSave", ""},
        ReadCase{"LastLineWithoutBreak", "[GENERAL]\nPORT=2", "GENERAL", "PORT", "2"},
        ReadCase{"ByteOrderMark", "\xEF\xBB\xBF[GENERAL]\r\nPORT=2\r\n", "GENERAL", "PORT", "2"},
        ReadCase{"UnclosedHeaderIsNoSection", "[GENERAL]\nPORT=2\n[DATA\nPORT=5\n", "GENERAL",
                 "PORT", "2"},
        ReadCase{"TextAfterTheHeader", "[GENERAL] ; main\nPORT=2\n", "GENERAL", "PORT", "2"},
        ReadCase{"NonUtf8Bytes", "[DATA]\nFileSave=\xFF\xFE\x80 x\n", "DATA", "FileSave",
                 "\xFF\xFE\x80 x"},
        ReadCase{"NulBytesAreJustBytes", "[DATA]\nFileSave=a\0b\n"s, "DATA", "FileSave", "a\0b"s},
        ReadCase{"LoneCarriageReturnsStayInTheLine", "[GENERAL]\rPORT=2\n", "GENERAL", "PORT",
                 nullopt},
        ReadCase{"EmptyFile", "", "GENERAL", "PORT", nullopt},
        // A value in matching double or single quotes is read without them.
        ReadCase{"QuotedPathWithBlanks", "[DATA]\r\nFileSave=\"C:\\My Data\\t.txt\"\r\n", "DATA",
                 "FileSave", "C:\\My Data\\t.txt"},
        ReadCase{"SingleQuotes", "[DATA]\nFileSave='/tmp/a b'\n", "DATA", "FileSave", "/tmp/a b"},
        ReadCase{"BlanksInsideTheQuotesStay", "[DATA]\nFileSave = \" a b \" \n", "DATA", "FileSave",
                 " a b "},
        ReadCase{"QuotedNumber", "[GENERAL]\nPORT=\"3\"\n", "GENERAL", "PORT", "3"},
        ReadCase{"InnerQuotesStay", "[DATA]\nFileSave=\"a\"b\"\n", "DATA", "FileSave", "a\"b"},
        ReadCase{"EmptyQuotes", "[DATA]\nFileSave=\"\"\n", "DATA", "FileSave", ""},
        ReadCase{"LoneQuote", "[DATA]\nFileSave=\"\n", "DATA", "FileSave", "\""},
        ReadCase{"UnmatchedQuotesStay", "[DATA]\nFileSave=\"/tmp/a\n", "DATA", "FileSave",
                 "\"/tmp/a"},
        ReadCase{"MixedQuotesStay", "[DATA]\nFileSave='a\"\n", "DATA", "FileSave", "'a\""}),
    [](const testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// The limit applies to the value and not to the line: the other 2953 characters are dropped, not
// read as something else, and the key on the next line is still found.
TEST(IniRead, CutsLongValuesTo2047Characters) {
    const std::string longValue(5000, 'x');
    const auto value =
        IniFile("[DATA]\nFileSave=" + longValue + "\nSave=1\n").ReadValue("DATA", "FileSave");
    ASSERT_TRUE(value);
    EXPECT_EQ(*value, longValue.substr(0, IniFile::MaxValueLength));
    EXPECT_EQ(IniFile("[DATA]\nFileSave=" + longValue + "\nSave=1\n").ReadValue("DATA", "Save"),
              "1");
}

TEST(IniRead, CutNeverSplitsAUtf8Character) {
    // 2046 ASCII bytes and a two-byte "ä": the limit falls inside the character.
    const std::string text = std::string(2046, 'a') + "\xC3\xA4" + "tail";
    const auto value = IniFile("[DATA]\nFileSave=" + text + "\n").ReadValue("DATA", "FileSave");
    ASSERT_TRUE(value);
    // Filling the limit of 2047 bytes would keep 0xC3 without its second byte, so the cut goes
    // back to 2046.
    EXPECT_EQ(*value, std::string(2046, 'a'));
}

// --- writing ---------------------------------------------------------------------------

struct WriteCase {
    const char* name;
    // Compared through the after text byte for byte, so comments, blank lines and line ends that
    // should survive are checked as well.
    std::string before;
    const char* section;
    const char* key;
    // The plain value as a caller passes it; quotes that the file needs are added by the write.
    const char* value;
    std::string after;
};

class IniWriteTest : public testing::TestWithParam<WriteCase> {};

TEST_P(IniWriteTest, ReplacesOnlyItsOwnKey) {
    const WriteCase& c = GetParam();
    IniFile file(c.before);
    file.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(file.Text(), c.after);
    // A fresh IniFile reads the written text, which shows that any quotes added on writing come
    // off again on reading.
    EXPECT_EQ(IniFile(file.Text()).ReadValue(c.section, c.key), c.value);
}

// A replaced line is written whole: "port = 4 ; old" becomes "port=2", without its blanks and the
// text after the value. A new key goes right after the last key of its section, ahead of other
// lines and blank ones. Added lines take the file's own line ends, and CRLF when it has none yet.
// A value that itself starts and ends with quotes gets a second pair, because reading takes one
// off.
INSTANTIATE_TEST_SUITE_P(
    Cases, IniWriteTest,
    testing::Values(
        WriteCase{"NewFileUsesCrLf", "", "GENERAL", "PORT", "2", "[GENERAL]\r\nPORT=2\r\n"},
        WriteCase{"ReplaceKeepsEverythingElse",
                  "; my notes\n[general]\nport = 4 ; old\n\nport=9\n[Mine]\nPORT=7\n", "GENERAL",
                  "PORT", "2", "; my notes\n[general]\nport=2\n\nport=9\n[Mine]\nPORT=7\n"},
        WriteCase{"ReplaceKeepsMixedLineEnds", "[GENERAL]\r\nPORT=1\nAutoRun=0\r\n", "GENERAL",
                  "PORT", "3", "[GENERAL]\r\nPORT=3\nAutoRun=0\r\n"},
        WriteCase{"NewKeyAfterTheLastKeyOfItsSection",
                  "[GENERAL]\nSignalUse=1\nnot a key\n\n; about DATA\n[DATA]\nSave=1\n", "GENERAL",
                  "PORT", "2",
                  "[GENERAL]\nSignalUse=1\nPORT=2\nnot a key\n\n; about DATA\n[DATA]\nSave=1\n"},
        WriteCase{"NewKeyInAnEmptySection", "[GENERAL]\n\n[DATA]\n", "GENERAL", "PORT", "2",
                  "[GENERAL]\nPORT=2\n\n[DATA]\n"},
        WriteCase{"OnlyTheFirstOfTwoSections", "[GENERAL]\nA=1\n[GENERAL]\nPORT=4\n", "GENERAL",
                  "PORT", "2", "[GENERAL]\nA=1\nPORT=2\n[GENERAL]\nPORT=4\n"},
        WriteCase{"MissingSectionIsAppended", "[GENERAL]\r\nPORT=1\r\n; end\r\n", "DATA", "Save",
                  "1", "[GENERAL]\r\nPORT=1\r\n; end\r\n[DATA]\r\nSave=1\r\n"},
        WriteCase{"LastLineWithoutBreakGetsOne", "; only a comment", "DATA", "Save", "1",
                  "; only a comment\r\n[DATA]\r\nSave=1\r\n"},
        WriteCase{"KeyOnLastLineWithoutBreak", "[DATA]\nSave=0", "DATA", "PeriodSave", "2",
                  "[DATA]\nSave=0\nPeriodSave=2\n"},
        WriteCase{"KeysBeforeAnySectionAreNotOurs", "PORT=5\n", "GENERAL", "PORT", "2",
                  "PORT=5\n[GENERAL]\nPORT=2\n"},
        WriteCase{"AKeyKeepsItsOwnSpelling", "[data]\nfilesave=/old\n", "DATA", "FileSave", "/new",
                  "[data]\nfilesave=/new\n"},
        WriteCase{"AQuotedValueStaysQuoted", "[DATA]\nFileSave=\"C:\\old\"\n", "DATA", "FileSave",
                  "C:\\My Data\\t.txt", "[DATA]\nFileSave=\"C:\\My Data\\t.txt\"\n"},
        WriteCase{"SingleQuotesStaySingle", "[DATA]\nFileSave='a'\n", "DATA", "FileSave", "it's",
                  "[DATA]\nFileSave='it's'\n"},
        WriteCase{"BlanksAtTheEndsAreQuoted", "[DATA]\n", "DATA", "FileSave", " /tmp/a ",
                  "[DATA]\nFileSave=\" /tmp/a \"\n"},
        WriteCase{"AValueInQuotesKeepsThem", "[DATA]\nFileSave=x\n", "DATA", "FileSave", "\"q\"",
                  "[DATA]\nFileSave=\"\"q\"\"\n"}),
    [](const testing::TestParamInfo<WriteCase>& info) { return std::string(info.param.name); });

TEST(IniWrite, AValueEndsBeforeALineBreak) {
    IniFile file("[DATA]\nSave=1\n");
    // Everything from the first line break on is dropped, so the value can add neither a PORT key
    // nor a [GENERAL] section to the file.
    file.WriteString("DATA", "FileSave", "/tmp/a\nPORT=9\r\n[GENERAL]");
    EXPECT_EQ(file.Text(), "[DATA]\nSave=1\nFileSave=/tmp/a\n");
}

TEST(IniWrite, TypedValuesReadBackAsWritten) {
    IniFile file;
    // The smallest 32-bit integer is written as a difference because 2147483648 does not fit an
    // int as a literal.
    file.WriteInteger("S", "I", -2147483647 - 1);
    file.WriteBool("S", "B", true);
    // -54.25 has an exact binary form, so the value read back can be compared for equality.
    file.WriteFloat("S", "R", -54.25, ',');
    EXPECT_EQ(file.Text(), "[S]\r\nI=-2147483648\r\nB=1\r\nR=-54,25\r\n");
    EXPECT_EQ(file.ReadInteger("S", "I", 0), -2147483647 - 1);
    EXPECT_TRUE(file.ReadBool("S", "B", false));
    EXPECT_EQ(file.ReadFloat("S", "R", 0.0, ','), -54.25);
    // With '.' as the separator "-54,25" is no number, so the caller's default comes back, not the
    // -54 before the comma.
    EXPECT_EQ(file.ReadFloat("S", "R", 7.0, '.'), 7.0);  // another locale's reader
}

// --- numbers ---------------------------------------------------------------------------

struct IntegerCase {
    const char* text;
    // nullopt stands for text that does not convert as a whole or does not fit.
    std::optional<std::int32_t> value;
};

class IniIntegerTest : public testing::TestWithParam<IntegerCase> {};

TEST_P(IniIntegerTest, Converts) {
    EXPECT_EQ(ParseIniInteger(GetParam().text), GetParam().value) << GetParam().text;
}

// Hex digits may fill all 32 bits, so "$FFFFFFFF" wraps to -1, while decimal text must fit the
// signed range and "2147483648" is refused. A sign goes before the prefix, as in "-$10" for -16.
// Nothing may follow the digits: "12a" gives nullopt, not 12.
INSTANTIATE_TEST_SUITE_P(
    Table, IniIntegerTest,
    testing::Values(IntegerCase{"0", 0}, IntegerCase{"255", 255}, IntegerCase{"-55", -55},
                    IntegerCase{"+7", 7}, IntegerCase{"007", 7}, IntegerCase{"0xFF", 255},
                    IntegerCase{"0Xff", 255}, IntegerCase{"$FF", 255}, IntegerCase{"$ff", 255},
                    IntegerCase{"-$10", -16}, IntegerCase{"$FFFFFFFF", -1},
                    IntegerCase{"$7FFFFFFF", 2147483647}, IntegerCase{"2147483647", 2147483647},
                    IntegerCase{"-2147483648", -2147483647 - 1}, IntegerCase{"2147483648", nullopt},
                    IntegerCase{"-2147483649", nullopt}, IntegerCase{"$100000000", nullopt},
                    IntegerCase{"99999999999999999999", nullopt}, IntegerCase{"", nullopt},
                    IntegerCase{"-", nullopt}, IntegerCase{"$", nullopt},
                    IntegerCase{"0x", nullopt}, IntegerCase{"12a", nullopt},
                    IntegerCase{"1.0", nullopt}, IntegerCase{"1e3", nullopt},
                    IntegerCase{"$G", nullopt}, IntegerCase{"--1", nullopt},
                    IntegerCase{"true", nullopt}, IntegerCase{"1 2", nullopt}));

struct RealCase {
    const char* text;
    // The only decimal sign accepted in this row; the same text with another separator must fail,
    // as "22.5" does with ','.
    char separator;
    std::optional<double> value;
};

class IniRealTest : public testing::TestWithParam<RealCase> {};

TEST_P(IniRealTest, Converts) {
    EXPECT_EQ(ParseIniReal(GetParam().text, GetParam().separator), GetParam().value)
        << GetParam().text;
}

// Too small and too large differ: "1e-400" becomes 0.0, but "1e400" is refused, so no infinity
// comes out. Digits may be missing on one side of the separator, as in ".5" and "5.", but not on
// both. The words nan and inf, hex text and grouped thousands are refused too.
INSTANTIATE_TEST_SUITE_P(
    Table, IniRealTest,
    testing::Values(RealCase{"22.5", '.', 22.5}, RealCase{"22,5", ',', 22.5},
                    RealCase{"22.5", ',', nullopt}, RealCase{"22,5", '.', nullopt},
                    RealCase{"-55", '.', -55.0}, RealCase{"+125", '.', 125.0},
                    RealCase{".5", '.', 0.5}, RealCase{"5.", '.', 5.0}, RealCase{"1e2", '.', 100.0},
                    RealCase{"2,5E-1", ',', 0.25}, RealCase{"1e-400", '.', 0.0},
                    RealCase{"1e400", '.', nullopt}, RealCase{"1e+309", '.', nullopt},
                    RealCase{"", '.', nullopt}, RealCase{".", '.', nullopt},
                    RealCase{"-", '.', nullopt}, RealCase{"1e", '.', nullopt},
                    RealCase{"nan", '.', nullopt}, RealCase{"inf", '.', nullopt},
                    RealCase{"0x10", '.', nullopt}, RealCase{"1.2.3", '.', nullopt},
                    RealCase{"1,000.5", '.', nullopt}, RealCase{"22.5C", '.', nullopt}));

TEST(IniReal, VeryLongNumbers) {
    // A 1 and 400 zeros is 1e400, beyond the largest double of about 1.8e308.
    EXPECT_EQ(ParseIniReal("1" + std::string(400, '0'), '.'), nullopt);
    EXPECT_EQ(ParseIniReal("0." + std::string(400, '0') + "1", '.'), 0.0);
    // The long tail of fives must neither fail nor be cut early; the result is the double nearest
    // to the whole number.
    EXPECT_EQ(ParseIniReal("22." + std::string(400, '5'), '.'), 22.555555555555557);
}

TEST(IniReal, WritesFifteenSignificantDigits) {
    EXPECT_EQ(FormatIniReal(-55.0, '.'), "-55");
    EXPECT_EQ(FormatIniReal(125.0, '.'), "125");
    EXPECT_EQ(FormatIniReal(22.5, ','), "22,5");
    // The sum is slightly more than 0.3 in binary; fifteen digits round the difference away, where
    // seventeen would show 0.30000000000000004.
    EXPECT_EQ(FormatIniReal(0.1 + 0.2, '.'), "0.3");
    EXPECT_EQ(FormatIniReal(1.0 / 3.0, '.'), "0.333333333333333");
    // The number has eighteen digits before the point, more than the fifteen kept, so it is
    // rounded and written with an exponent.
    EXPECT_EQ(FormatIniReal(123456789012345678.0, '.'), "1.23456789012346e+17");
    // One digit before the exponent needs no separator, so the ',' does not appear.
    EXPECT_EQ(FormatIniReal(1e-20, ','), "1e-20");
}

TEST(IniReal, DecimalSeparatorComesFromTheUserLocale) {
    // LC_ALL overrides the other locale variables, so the result does not depend on the machine's
    // own settings. The changing answers below also show that each call looks at the environment
    // afresh instead of keeping its first result.
    ASSERT_EQ(setenv("LC_ALL", "de_DE.UTF-8", 1), 0);
    EXPECT_EQ(UserDecimalSeparator(), ',') << "is the de_DE.UTF-8 locale generated?";
    ASSERT_EQ(setenv("LC_ALL", "C", 1), 0);
    EXPECT_EQ(UserDecimalSeparator(), '.');
    // A locale that does not exist is no reason to fail.
    ASSERT_EQ(setenv("LC_ALL", "xx_NOWHERE.UTF-8", 1), 0);
    // An unknown locale falls back to '.', the same as C.
    EXPECT_EQ(UserDecimalSeparator(), '.');
    // The environment belongs to the whole process, so the made-up locale must not stay set for
    // tests that run after this one.
    unsetenv("LC_ALL");
}

}  // namespace
}  // namespace qm52::settings
