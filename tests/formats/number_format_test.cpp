// Number formats: which codes are dates and times, and the text a number takes in each shape.
#include "formats/number_format.h"

#include <gtest/gtest.h>

namespace {

using quenlo::NumberShape;

// The built-in id cases sit at and near the date and time ranges, so an id just outside a range,
// such as 49 or 59, must stay a plain number.
TEST(NumberFormat, BuiltInIdsOfDatesAndTimes) {
    const struct {
        unsigned id;
        NumberShape shape;
    } cases[] = {
        {0, NumberShape::Number},    {1, NumberShape::Number},  {14, NumberShape::Date},
        {17, NumberShape::Date},     {18, NumberShape::Time},   {21, NumberShape::Time},
        {22, NumberShape::DateTime}, {31, NumberShape::Date},   {32, NumberShape::Time},
        {45, NumberShape::Time},     {47, NumberShape::Time},   {49, NumberShape::Number},
        {57, NumberShape::Date},     {59, NumberShape::Number}, {164, NumberShape::Number},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quenlo::builtInNumberShape(c.id), c.shape) << c.id;
}

// Only letters that act as codes count. Quoted text, a backslash-escaped letter and the [$-...]
// prefix do not make a date. Bracketed elapsed units give Duration. m is read as minutes beside h
// or before :ss, as in mm:ss, and as a month elsewhere, as in mmm.
TEST(NumberFormat, CodesAsUsersWriteThem) {
    const struct {
        const char* code;
        NumberShape shape;
    } cases[] = {
        {"General", NumberShape::Number},
        {"0", NumberShape::Number},
        {"0.00E+00", NumberShape::Number},
        {"#,##0.00;[Red]-#,##0.00", NumberShape::Number},
        {"@", NumberShape::Number},
        {"\"day\" 0", NumberShape::Number},
        {"0\\d", NumberShape::Number},
        {"[$-804]General", NumberShape::Number},
        {"yyyy/m/d", NumberShape::Date},
        {"d-mmm-yy", NumberShape::Date},
        {"mmm", NumberShape::Date},
        {"yyyy\"年\"m\"月\"d\"日\"", NumberShape::Date},
        {"[$-F800]dddd, mmmm dd, yyyy", NumberShape::Date},
        {"h:mm", NumberShape::Time},
        {"mm:ss", NumberShape::Time},
        {"h:mm AM/PM", NumberShape::Time},
        {"[h]:mm:ss", NumberShape::Duration},
        {"[Red][h]", NumberShape::Duration},
        {"[mm]:ss", NumberShape::Duration},
        {"yyyy-mm-dd hh:mm:ss", NumberShape::DateTime},
        {"m/d/yyyy h:mm", NumberShape::DateTime},
        {"0;\"yyyy\"", NumberShape::Number},  // only the first section counts
    };
    for (const auto& c : cases)
        EXPECT_EQ(quenlo::numberFormatShape(c.code), c.shape) << c.code;
}

// The integer part counts days and the fraction counts the time of day: 0.6320601852 days is 54610
// seconds, which is 15:10:10. In the 1900 system, serial 60 is the day that never was and 0 shows
// as day 00. Past 2958465 or below 0, the plain number is shown. In the 1904 system serials run
// 1462 lower, so 42735 gives the date that 44197 gives. Durations show whole hours: 1.5 days is
// 36:00:00, and 0.0001 days is 8.64 seconds, rounded to 9.
TEST(NumberFormat, NumbersInEachShape) {
    const struct {
        double value;
        NumberShape shape;
        bool date1904;
        const char* text;
    } cases[] = {
        {44197, NumberShape::Date, false, "2021-01-01"},
        {44197.6320601852, NumberShape::DateTime, false, "2021-01-01 15:10:10"},
        {0.6320601852, NumberShape::Time, false, "15:10:10"},
        {44197.6320601852, NumberShape::Time, false, "15:10:10"},
        {0.99999999, NumberShape::Time, false, "00:00:00"},  // rounds to the next midnight
        {1, NumberShape::Date, false, "1900-01-01"},
        {59, NumberShape::Date, false, "1900-02-28"},
        {60, NumberShape::Date, false, "1900-02-29"},  // the day Excel counts that never was
        {61, NumberShape::Date, false, "1900-03-01"},
        {0, NumberShape::Date, false, "1900-01-00"},
        {2958465, NumberShape::Date, false, "9999-12-31"},
        {2958466, NumberShape::Date, false, "2958466"},  // past what Excel shows
        {-1, NumberShape::Date, false, "-1"},
        {0, NumberShape::Date, true, "1904-01-01"},
        {42735, NumberShape::Date, true, "2021-01-01"},
        {1.5, NumberShape::Duration, false, "36:00:00"},
        {0.0001, NumberShape::Duration, false, "00:00:09"},
        {13800138000, NumberShape::Number, false, "13800138000"},
        {3.5, NumberShape::Number, true, "3.5"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quenlo::shownNumber(c.value, c.shape, c.date1904), c.text) << c.value;
}

}  // namespace
