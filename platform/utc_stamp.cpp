// Writing a moment in UTC, without the C++ streams: the dialogs' programs link no streams.
#include "platform/utc_stamp.h"

namespace platform {
namespace {

// value in decimal, with zeros ahead of it up to nWidth digits.
std::string Padded(long long value, std::size_t nWidth) {
    const std::string digits = std::to_string(value);
    return digits.size() < nWidth ? std::string(nWidth - digits.size(), '0') + digits : digits;
}

// "2026-12-16" and the time of day, to the millisecond.
struct Moment {
    std::string date;
    std::chrono::hh_mm_ss<std::chrono::milliseconds> time;
};

Moment MomentOf(std::chrono::system_clock::time_point at) {
    using namespace std::chrono;
    const auto moment = floor<milliseconds>(at);
    const auto day = floor<days>(moment);
    const year_month_day date{day};
    return {Padded(static_cast<int>(date.year()), 4) + '-' +
                Padded(static_cast<unsigned>(date.month()), 2) + '-' +
                Padded(static_cast<unsigned>(date.day()), 2),
            hh_mm_ss<milliseconds>{moment - day}};
}

}  // namespace

std::string UtcStamp(std::chrono::system_clock::time_point at, bool bWithDate) {
    const Moment moment = MomentOf(at);
    const auto& time = moment.time;
    return (bWithDate ? moment.date + ' ' : std::string()) + Padded(time.hours().count(), 2) +
           ':' + Padded(time.minutes().count(), 2) + ':' + Padded(time.seconds().count(), 2) +
           '.' + Padded(time.subseconds().count(), 3);
}

std::string UtcFileStamp(std::chrono::system_clock::time_point at) {
    const Moment moment = MomentOf(at);
    const auto& time = moment.time;
    return moment.date + '-' + Padded(time.hours().count(), 2) +
           Padded(time.minutes().count(), 2) + Padded(time.seconds().count(), 2);
}

}  // namespace platform
