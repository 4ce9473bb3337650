// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes as QM.ini. Reading, repairing, writing back and reading again
// never crash, the repaired values always lie in their ranges, and the file settles after
// one save.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "measure/Measurement.h"
#include "settings/IniFile.h"
#include "settings/IniNumbers.h"
#include "settings/Settings.h"

namespace {

using namespace qm52;

void Require(bool condition) {
    if (!condition) std::abort();
}

void RequireValidSettings(const settings::WindowSettings& window,
                          const measure::Measurement& measurement) {
    using namespace measure;
    Require(window.Port >= 1 && window.Port <= 4);
    const std::uint8_t period = measurement.PeriodSave;
    Require(period == 1 || (period % 2 == 0 && period >= 2 && period <= 30));
    for (const auto& [low, high] : {std::pair{window.LoT, window.HiT},
                                    std::pair{measurement.LoL.Load(), measurement.HiL.Load()}}) {
        Require(low >= RangeBottom && low <= RangeTop - 1);
        Require(high >= RangeBottom + 1 && high <= RangeTop);
        Require(high - low >= 1);
    }
}

// Loads the text, checks the repairs, and returns the text a save makes of it.
std::string LoadAndStore(const std::string& text, char separator) {
    settings::IniFile file(text);
    measure::Measurement measurement;
    const settings::WindowSettings window =
        settings::LoadSettingsFrom(file, measurement, separator);
    RequireValidSettings(window, measurement);
    settings::StoreSettings(file, measurement, measure::SensorPort{}, window, separator);
    return file.Text();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const char separator = size > 0 && (data[0] & 1) != 0 ? ',' : '.';

    // Reading keeps every byte: a file nobody writes to comes out as it went in.
    Require(settings::IniFile(input).Text() == input);

    const std::string first = LoadAndStore(input, separator);
    const std::string second = LoadAndStore(first, separator);
    Require(LoadAndStore(second, separator) == second);

    // A number that converts comes back from its own text unchanged.
    if (const auto real = settings::ParseIniReal(input, separator)) {
        const std::string text = settings::FormatIniReal(*real, separator);
        Require(settings::FormatIniReal(*settings::ParseIniReal(text, separator), separator) ==
                text);
    }
    if (const auto integer = settings::ParseIniInteger(input)) {
        Require(settings::ParseIniInteger(std::to_string(*integer)) == integer);
    }
    return 0;
}
