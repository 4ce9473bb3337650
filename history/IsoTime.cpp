// SPDX-License-Identifier: GPL-3.0-or-later
#include "history/IsoTime.h"

#include <cstdio>
#include <ctime>
#include <regex>

namespace qm52::history {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's days_from_civil).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // The year is counted from March, so that a leap day is its last day and does not shift the
    // months after it.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Eras are blocks of 400 years, each 146097 days long. For 1970-01-01 the year becomes 1969,
    // era 4, day 135080 within it: 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// The month must be 1 to 12, as it indexes the table; ParseIsoTime tests that before calling.
unsigned DaysInMonth(int year, unsigned month) {
    static constexpr unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : days[month - 1];
}

}  // namespace

std::string IsoUtcText(std::int64_t ms) {
    // Rounds down for times before 1970 so that the milliseconds left over are never negative: -1
    // gives second -1 and 999 ms, written as 1969-12-31T23:59:59.999Z.
    const std::int64_t seconds = (ms >= 0 ? ms : ms - 999) / 1000;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &t);
#else
    gmtime_r(&t, &utc);
#endif
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(ms - seconds * 1000));
    return text;
}

std::optional<std::int64_t> ParseIsoTime(const std::string& text) {
    // Seconds need a time and a fraction needs seconds, while the zone may follow a bare date as
    // well.
    static const std::regex form(
        R"((\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?)"
        R"((Z|[+-]\d{2}(?::?\d{2})?)?)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) return std::nullopt;
    const int year = std::stoi(m[1]);
    const unsigned month = static_cast<unsigned>(std::stoi(m[2]));
    const unsigned day = static_cast<unsigned>(std::stoi(m[3]));
    const int hour = m[4].matched ? std::stoi(m[4]) : 0;
    const int minute = m[5].matched ? std::stoi(m[5]) : 0;
    const int second = m[6].matched ? std::stoi(m[6]) : 0;
    std::string fraction = m[7].matched ? m[7].str() : "0";
    // Pads on the right because these are decimal places: ".5" means 500 ms and ".25" means 250
    // ms.
    fraction.resize(3, '0');
    const int millis = std::stoi(fraction);
    // The pattern checks only the number of digits, so 2026-02-30 or 25:00 is turned away here. A
    // leap second written as 60 is refused too.
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) || hour > 23 ||
        minute > 59 || second > 59)
        return std::nullopt;

    const std::int64_t wallSeconds =
        DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60 + second;
    if (!m[8].matched) {
        // Local time: the C library knows the zone and its daylight saving rules.
        std::tm local{};
        local.tm_year = year - 1900;
        local.tm_mon = static_cast<int>(month) - 1;
        local.tm_mday = static_cast<int>(day);
        local.tm_hour = hour;
        local.tm_min = minute;
        local.tm_sec = second;
        // Negative means unknown: mktime then decides whether daylight saving time applies on that
        // date.
        local.tm_isdst = -1;
        const std::time_t t = std::mktime(&local);
        if (t == static_cast<std::time_t>(-1)) return std::nullopt;
        return static_cast<std::int64_t>(t) * 1000 + millis;
    }
    std::int64_t offsetSeconds = 0;
    const std::string zone = m[8];
    if (zone != "Z") {
        const int sign = zone[0] == '-' ? -1 : 1;
        std::string digits;
        // Dropping the colon lets "+05:30" and "+0530" share one path: two digits of hours, then
        // minutes if there are more.
        for (char c : zone.substr(1))
            if (c != ':') digits += c;
        const int hours = std::stoi(digits.substr(0, 2));
        const int minutes = digits.size() > 2 ? std::stoi(digits.substr(2)) : 0;
        if (hours > 23 || minutes > 59) return std::nullopt;
        offsetSeconds = sign * (hours * 3600 + minutes * 60);
    }
    // The offset says how far the written time is ahead of UTC, so it is subtracted: 12:00+01:00
    // is 43200 - 3600 = 39600 seconds into the day, 11:00 UTC.
    return (wallSeconds - offsetSeconds) * 1000 + millis;
}

}  // namespace qm52::history
