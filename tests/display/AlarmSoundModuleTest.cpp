// SPDX-License-Identifier: GPL-3.0-or-later
// The system's alarm sound leaves Qt Multimedia out of the process until the alarm first
// sounds. This test program links no Qt Multimedia of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "display/AlarmSound.h"
#include "display/Resources.h"

namespace qm52::test {
namespace {

bool QtMultimediaLoaded() {
    void* library = dlopen("libQt6Multimedia.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (library != nullptr) dlclose(library);  // the look took a reference
    return library != nullptr;
}

TEST(AlarmSoundModuleTest, QtMultimediaLoadsWithTheFirstAlarm) {
    display::InitResources();
    const auto sound = display::SystemAlarmSound();
    sound->Stop();  // stopping what never sounded loads nothing
    EXPECT_FALSE(QtMultimediaLoaded());

    sound->PlayLoop();  // silent on a machine without audio output
    EXPECT_TRUE(QtMultimediaLoaded());
    sound->Stop();
    sound->PlayLoop();
    sound->Stop();
}

}  // namespace
}  // namespace qm52::test
