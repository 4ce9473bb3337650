// SPDX-License-Identifier: GPL-3.0-or-later
// The embedded assets: the alarm sound's WAVE header byte for byte, the scale picture's
// marks and tube, and a sound player that stays silent where it cannot play.
#include <gtest/gtest.h>

#include <QAudioDevice>
#include <QFile>
#include <QImage>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTest>
#include <QUrl>
#include <array>
#include <set>

#include "display/QtAlarmSound.h"
#include "display/Resources.h"
#include "display/Thermometer.h"
#include "tests/display/DisplayFixture.h"

namespace qm52::test {
namespace {

QByteArray Resource(const char* name) {
    display::InitResources();
    QFile file(QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

TEST(AssetsTest, WarningIsAPcmWaveOfTheGivenFormat) {
    const QByteArray wav = Resource(":/WARNING");
    ASSERT_EQ(wav.size(), 57706);
    const std::array<unsigned char, 44> header = {
        'R',  'I',  'F',  'F',  0x62, 0xE1, 0x00, 0x00,  // chunk size 57,698
        'W',  'A',  'V',  'E',  'f',  'm',  't',  ' ',   //
        0x10, 0x00, 0x00, 0x00,                          // 16 bytes of format
        0x01, 0x00,                                      // PCM
        0x01, 0x00,                                      // one channel
        0x11, 0x2B, 0x00, 0x00,                          // 11,025 samples per second
        0x11, 0x2B, 0x00, 0x00,                          // 11,025 bytes per second
        0x01, 0x00,                                      // block alignment 1
        0x08, 0x00,                                      // 8 bits per sample
        'd',  'a',  't',  'a',  0x3E, 0xE1, 0x00, 0x00,  // 57,662 bytes of samples
    };
    for (std::size_t i = 0; i < header.size(); ++i)
        EXPECT_EQ(static_cast<unsigned char>(wav[static_cast<int>(i)]), header[i]) << "byte " << i;
    // The loop joins without a click: both ends lie on the unsigned zero line.
    EXPECT_EQ(static_cast<unsigned char>(wav[44]), 128);
    EXPECT_EQ(static_cast<unsigned char>(wav[wav.size() - 1]), 128);
    // And there is a sound in between.
    int loud = 0;
    for (int i = 44; i < wav.size(); ++i)
        loud += std::abs(static_cast<unsigned char>(wav[i]) - 128) > 40;
    EXPECT_GT(loud, 5000);
}

TEST(AssetsTest, ThermBGHasTheScaleMarksAndTheTube) {
    const QImage picture = QImage::fromData(Resource(":/ThermBG"));
    ASSERT_EQ(picture.size(), QSize(53, 156));
    EXPECT_TRUE(picture.hasAlphaChannel());
    EXPECT_EQ(qAlpha(picture.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(52, 155)), 0);

    // The long marks stand only at the labelled rows.
    std::set<int> marks;
    for (int y = 0; y < picture.height(); ++y)
        if (qAlpha(picture.pixel(28, y)) == 255) marks.insert(y);
    EXPECT_EQ(marks, (std::set<int>{6, 26, 45, 65, 84, 104, 124, 147}));
    // Short marks every 5 degrees: 37 in all from -55 to 125.
    int allMarks = 0;
    for (int y = 0; y < picture.height(); ++y) allMarks += qAlpha(picture.pixel(33, y)) == 255;
    EXPECT_EQ(allMarks, 37);
    // Labels left of the long marks: ink on the row of each.
    for (int row : marks) {
        bool ink = false;
        for (int x = 0; x < 25; ++x) ink |= qAlpha(picture.pixel(x, row)) == 255;
        EXPECT_TRUE(ink) << row;
    }

    // The tube: columns 36 to 50, rows 1 to 146, light grey with its edges.
    EXPECT_EQ(PixelColour(picture, 43, 60), display::TubeColor);
    EXPECT_EQ(PixelColour(picture, 50, 60), display::ShadowColor);
    EXPECT_GT(qRed(picture.pixel(36, 60)), qRed(picture.pixel(43, 60)));  // lighter left edge
    EXPECT_EQ(qAlpha(picture.pixel(43, 1)), 255);
    EXPECT_EQ(qAlpha(picture.pixel(43, 0)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(43, 146)), 255);
    EXPECT_EQ(qAlpha(picture.pixel(43, 147)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(35, 60)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(51, 60)), 0);
    EXPECT_EQ(qAlpha(picture.pixel(36, 1)), 0);  // rounded top
}

TEST(AssetsTest, WarningDecodesAsASoundEffect) {
#if defined(__SANITIZE_THREAD__)
    // The sound effect decodes on a thread of Qt Multimedia, which is not built with the
    // sanitizer and shows false races; the plain and address builds run this test.
    GTEST_SKIP() << "Qt Multimedia's loader thread under ThreadSanitizer";
#endif
    display::InitResources();
    QSoundEffect effect;
    effect.setSource(QUrl(QStringLiteral("qrc:/WARNING")));
    constexpr int Patience = 10000;
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return effect.status() != QSoundEffect::Loading; }, Patience));
    EXPECT_EQ(effect.status(), QSoundEffect::Ready);
}

TEST(AssetsTest, TheSoundPlayerIsSilentWhereItCannotPlay) {
    display::InitResources();
    display::QtAlarmSound missing(QStringLiteral(":/NO-SUCH-SOUND"));
    missing.PlayLoop();
    missing.Stop();
    EXPECT_FALSE(missing.HasPlayer());

    // The real sound gets a player exactly where the machine has an audio output.
    display::QtAlarmSound warning;
    warning.PlayLoop();
    EXPECT_EQ(warning.HasPlayer(), !QMediaDevices::audioOutputs().isEmpty());
    warning.Stop();
    warning.PlayLoop();
    warning.Stop();
}

}  // namespace
}  // namespace qm52::test
