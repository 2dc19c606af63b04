#include "formats/number_format.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "formats/spreadsheet.h"
#include "platform/ascii.h"

namespace quenlo {
namespace {

struct BuiltIn {
    unsigned first;
    unsigned last;
    NumberShape shape;
};

// 14-22 and 45-47 in every edition; 27-36 and 50-58 are the dates and times of the East Asian
// editions ("yyyy年m月d日", "上午/下午h时mm分").
constexpr BuiltIn kBuiltIns[] = {
    {14, 17, NumberShape::Date}, {18, 21, NumberShape::Time}, {22, 22, NumberShape::DateTime},
    {27, 31, NumberShape::Date}, {32, 35, NumberShape::Time}, {36, 36, NumberShape::Date},
    {45, 47, NumberShape::Time}, {50, 54, NumberShape::Date}, {55, 56, NumberShape::Time},
    {57, 58, NumberShape::Date},
};

// The last day Excel shows (9999-12-31), counted in its 1900 system.
constexpr double kLastSerial = 2958466.0;

}  // namespace

NumberShape builtInNumberShape(unsigned id) {
    for (const auto& range : kBuiltIns)
        if (id >= range.first && id <= range.last) return range.shape;
    return NumberShape::Number;
}

NumberShape numberFormatShape(std::string_view code) {
    bool date = false;
    bool time = false;
    bool elapsed = false;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = ascii::toUpper(code[i]);
        if (c == ';') break;
        if (c == '"') {  // literal text
            const std::size_t close = code.find('"', i + 1);
            if (close == std::string_view::npos) break;
            i = close;
        } else if (c == '\\' || c == '_' || c == '*') {  // the next character is literal or padding
            ++i;
        } else if (c == '[') {
            // [h], [mm] and [ss] are elapsed time; colours, conditions and locales are not shown.
            const std::size_t close = code.find(']', i + 1);
            if (close == std::string_view::npos) break;
            const std::string_view inside = code.substr(i + 1, close - i - 1);
            if (!inside.empty() && inside.find_first_not_of("hHmMsS") == std::string_view::npos)
                elapsed = true;
            i = close;
        } else if (ascii::startsWithNoCase(code.substr(i), "General")) {
            i += 6;
        } else if (c == 'E' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
            ++i;  // an exponent (0.00E+00)
        } else if (c == 'Y' || c == 'D' || c == 'E' || c == 'G') {
            date = true;  // e and g are the year and era of the East Asian calendars
        } else if (c == 'H' || c == 'S') {
            time = true;
        } else if (c == 'M') {
            // Alone, m is the month; next to hours or seconds it is the minutes (h:mm, mm:ss).
            const std::string_view before = code.substr(0, i);
            const std::string_view after = code.substr(i);
            const std::size_t h = before.find_last_of("hH");
            const std::size_t y = before.find_last_of("yYdD");
            const std::size_t s = after.find_first_of("sS");
            const std::size_t d = after.find_first_of("yYdD");
            if ((h != std::string_view::npos && (y == std::string_view::npos || h > y)) ||
                (s != std::string_view::npos && (d == std::string_view::npos || s < d)))
                time = true;
            else
                date = true;
        } else if (ascii::startsWithNoCase(code.substr(i), "AM/PM") ||
                   ascii::startsWithNoCase(code.substr(i), "A/P")) {
            time = true;
            i += code[i + 1] == '/' ? 2 : 4;
        }
    }
    if (date && (time || elapsed)) return NumberShape::DateTime;
    if (date) return NumberShape::Date;
    if (elapsed) return NumberShape::Duration;
    if (time) return NumberShape::Time;
    return NumberShape::Number;
}

std::string shownNumber(double value, NumberShape shape, bool date1904) {
    if (shape == NumberShape::Number || !std::isfinite(value) || value < 0 ||
        value >= kLastSerial - (date1904 ? 1462 : 0))
        return numberCellText(value);
    // Excel rounds to the nearest second before it shows a time.
    const auto seconds = static_cast<long long>(std::llround(value * 86400.0));
    char text[32];
    if (shape == NumberShape::Duration) {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60,
                      seconds % 60);
        return text;
    }
    long long day = seconds / 86400;
    const long long second = seconds % 86400;
    std::string shown;
    if (shape != NumberShape::Time) {
        using namespace std::chrono;
        int year = 0;
        unsigned month = 0;
        unsigned dayOfMonth = 0;
        if (!date1904 && day == 60) {
            // Excel counts 1900 as a leap year, as Lotus 1-2-3 did; the day it invented is shown.
            year = 1900, month = 2, dayOfMonth = 29;
        } else if (!date1904 && day == 0) {
            year = 1900, month = 1, dayOfMonth = 0;
        } else {
            if (!date1904 && day < 60) ++day;
            const sys_days epoch = date1904 ? sys_days(1904y / January / 1) : sys_days(1899y / December / 30);
            const year_month_day date(epoch + days(day));
            year = int(date.year()), month = unsigned(date.month()), dayOfMonth = unsigned(date.day());
        }
        std::snprintf(text, sizeof text, "%04d-%02u-%02u", year, month, dayOfMonth);
        shown = text;
    }
    if (shape != NumberShape::Date) {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", second / 3600, second / 60 % 60,
                      second % 60);
        if (!shown.empty()) shown += ' ';
        shown += text;
    }
    return shown;
}

}  // namespace quenlo
