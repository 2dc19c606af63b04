#pragma once

#include <string>
#include <string_view>

// What a spreadsheet's number format makes of a number cell, as far as a contact list cares: a
// date, a time of day or both are shown in ISO form; every other format shows the number itself.
namespace quenlo {

// Duration: elapsed time ([h]:mm:ss), whose hours go past 24.
enum class NumberShape { Number, Date, Time, DateTime, Duration };

// The shape of a built-in number format (the ids both .xlsx and .xls use without writing the
// format out), including the date and time ids of Chinese and Japanese editions.
NumberShape builtInNumberShape(unsigned id);

// The shape of a number format code as the user wrote it ("yyyy/m/d", "h:mm AM/PM", "0.00").
// Only its first section counts: the one positive numbers are shown with.
NumberShape numberFormatShape(std::string_view code);

// A number cell's text in that shape: "2021-01-01", "15:10:10", "2021-01-01 15:10:10", "36:00:00"
// for a day and a half elapsed, or the
// number (see numberCellText). `date1904` is the workbook's date system (day 0 is 1904-01-01
// rather than Excel's 1900-01-00). A date the spreadsheet program cannot show stays a number.
std::string shownNumber(double value, NumberShape shape, bool date1904);

}  // namespace quenlo
