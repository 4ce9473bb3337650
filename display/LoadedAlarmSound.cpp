// SPDX-License-Identifier: GPL-3.0-or-later
// The system's alarm sound on Linux: the module's, loaded at the first PlayLoop. Without the
// module the alarm is silent and says so once on standard error.
#include <dlfcn.h>

#include <cstdio>

#include "display/AlarmSound.h"
#include "display/AlarmSoundModule.h"

namespace qm52::display {

namespace {

std::unique_ptr<AlarmSound> LoadModuleSound() {
    // Never unloaded: the sound's code and Qt Multimedia's threads live in it.
    void* module = dlopen(AlarmSoundModuleName, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "QM52: no alarm sound: %s\n", dlerror());
        return nullptr;
    }
    const auto make = reinterpret_cast<MakeAlarmSoundFunction>(dlsym(module, MakeAlarmSoundSymbol));
    if (make == nullptr) {
        std::fprintf(stderr, "QM52: no alarm sound: %s\n", dlerror());
        return nullptr;
    }
    return std::unique_ptr<AlarmSound>(make());
}

class LoadedAlarmSound : public AlarmSound {
  public:
    void PlayLoop() override {
        if (!m_loaded) {
            m_loaded = true;
            m_sound = LoadModuleSound();
        }
        if (m_sound) m_sound->PlayLoop();
    }
    void Stop() override {
        if (m_sound) m_sound->Stop();
    }

  private:
    bool m_loaded = false;  // tried once: a missing module is reported once
    std::unique_ptr<AlarmSound> m_sound;
};

}  // namespace

std::unique_ptr<AlarmSound> SystemAlarmSound() { return std::make_unique<LoadedAlarmSound>(); }

}  // namespace qm52::display
