/*
 * Converts between time points and fixed-width UTC text. Parsing goes by position: number() reads
 * the digits at each offset and parseTime checks the separators between them.
 */
#include "cli/stations/event_time.h"

#include <fmt/format.h>

#include <charconv>
#include <ctime>

namespace stations {
namespace {

bool number(std::string_view text, std::size_t at, std::size_t digits, int& value)
{
    if (at + digits > text.size())
        return false;
    // from_chars alone would take "-123" as a number, so each character has to be a digit.
    for (std::size_t i = at; i < at + digits; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
    }
    std::from_chars(text.data() + at, text.data() + at + digits, value);
    return true;
}

}  // namespace

std::string formatTime(Time time)
{
    using namespace std::chrono;
    // floor, unlike a cast, rounds down before 1970 too: -1 ms gives second -1, and (-1 % 1000 +
    // 1000) % 1000 below gives .999.
    const auto ms = floor<milliseconds>(time.time_since_epoch());
    const std::time_t seconds = floor<std::chrono::seconds>(ms).count();
    std::tm utc{};
    gmtime_r(&seconds, &utc);
    char text[32];
    const std::size_t n = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    return fmt::format("{}.{:03}Z", std::string_view(text, n), (ms.count() % 1000 + 1000) % 1000);
}

std::optional<Time> parseTime(std::string_view text)
{
    std::tm utc{};
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, milli = 0;
    // The size test comes before the first index, so text[4] to text[16] exist; 20 characters is
    // the form without milliseconds.
    if (!number(text, 0, 4, year) || text.size() < 20 || text[4] != '-' || !number(text, 5, 2, month)
        || text[7] != '-' || !number(text, 8, 2, day) || text[10] != 'T' || !number(text, 11, 2, hour)
        || text[13] != ':' || !number(text, 14, 2, minute) || text[16] != ':' || !number(text, 17, 2, second))
        return std::nullopt;
    std::size_t at = 19;
    if (text.size() == 24 && text[19] == '.') {
        if (!number(text, 20, 3, milli))
            return std::nullopt;
        at = 23;
    }
    // In either form Z must be the last character: index 19 of 20, or 23 of 24. Second 60 is let
    // through, and timegm carries it into the next minute.
    if (at + 1 != text.size() || text[at] != 'Z' || month < 1 || month > 12 || day < 1 || day > 31 || hour > 23
        || minute > 59 || second > 60)
        return std::nullopt;
    utc.tm_year = year - 1900;
    utc.tm_mon = month - 1;
    utc.tm_mday = day;
    utc.tm_hour = hour;
    utc.tm_min = minute;
    utc.tm_sec = second;
    return Clock::from_time_t(timegm(&utc)) + std::chrono::milliseconds(milli);
}

}  // namespace stations
