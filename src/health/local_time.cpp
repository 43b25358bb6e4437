/*
 * Converts a time point into local calendar parts, using the zone offset the platform reports for
 * that moment, and formats those parts as text; LocalTimeText is built on ToLocal.
 */
#include "health/local_time.h"

#include <cstdlib>

#include "link/text_format.h"
#include "platform/process.h"

namespace kelvora::health {

LocalParts ToLocal(std::chrono::system_clock::time_point t) {
    using namespace std::chrono;
    const int offset = platform::LocalUtcOffsetMinutes(system_clock::to_time_t(t));
    // The calendar of the local wall clock: UTC shifted by the zone's offset at that moment.
    const auto local = floor<seconds>(t) + minutes(offset);
    // The day is floored after the shift, so 23:30:15 UTC with an offset of +60 gives 00:30:15 on
    // the next day.
    const auto day = floor<days>(local);
    const year_month_day date{day};
    const hh_mm_ss<seconds> time{local - day};
    return LocalParts{static_cast<int>(date.year()),
                      static_cast<int>(static_cast<unsigned>(date.month())),
                      static_cast<int>(static_cast<unsigned>(date.day())),
                      static_cast<int>(time.hours().count()),
                      static_cast<int>(time.minutes().count()),
                      static_cast<int>(time.seconds().count()),
                      offset};
}

std::string LocalTimeText(std::chrono::system_clock::time_point t, bool withOffset) {
    const LocalParts p = ToLocal(t);
    std::string text = FormatText("%04d-%02d-%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute, p.second);
    // The sign is taken separately and the hours and minutes come from the absolute value: -330
    // gives 330/60=5 and 330%60=30, printed as -0530.
    if (withOffset)
        text += FormatText(" %c%02d%02d", p.offsetMinutes < 0 ? '-' : '+', std::abs(p.offsetMinutes) / 60,
                           std::abs(p.offsetMinutes) % 60);
    return text;
}

}  // namespace kelvora::health
