/*
 * Turns a conversion's row problems into Chinese explanations and a CSV file of those rows.
 * whyRowRejected picks its text from kWhy by the problem's kind and, for number problems, by the
 * fault checkNumber finds again in the row's number. formatRejectedRows writes one CSV line per
 * problem, ending with that text.
 */
#include "formats/rejected_rows.h"

#include "formats/csv.h"
#include "formats/number_check.h"
#include "platform/codepage.h"

namespace quenlo {
namespace {

constexpr std::string_view kHeaderLine = "Name, Phone Number, Line, Problem\r\n";

// UTF-8 here; "{}" stands for the number as it was read.
struct Why {
    ReadProblem::Kind kind;
    NumberFault fault;  // for DamagedNumber and DoubtfulNumber
    std::string_view text;
};

// Each kind and fault pair appears once, so the search finds at most one text; a pair that is not
// listed falls back to describe(problem.kind).
constexpr Why kWhy[] = {
    {ReadProblem::Kind::TooFewFields, NumberFault::None, "只有一列，没有号码，已跳过"},
    {ReadProblem::Kind::EmptyRecord, NumberFault::None, "既没有姓名也没有号码，已跳过"},
    {ReadProblem::Kind::NoNumber, NumberFault::None, "没有号码"},
    {ReadProblem::Kind::DamagedNumber, NumberFault::ScientificNotation,
     "号码 {} 已被表格软件改成科学计数法，无法还原"},
    {ReadProblem::Kind::DamagedNumber, NumberFault::CutTo15Digits,
     "号码 {} 超过15位，已被表格软件把第15位以后改成0，无法还原"},
    {ReadProblem::Kind::DamagedNumber, NumberFault::NotAscii, "号码 {} 中有手机无法识别的字符，写入时已略去"},
    {ReadProblem::Kind::DoubtfulNumber, NumberFault::NotDigits, "号码 {} 中有字母或其他字符"},
    {ReadProblem::Kind::DoubtfulNumber, NumberFault::NotValid,
     "号码 {} 不是有效的电话号码，请检查位数和号段"},
    {ReadProblem::Kind::MoreNumbers, NumberFault::None, "一格里有多个号码，只转换了其中一个（先取手机号）"},
};

}  // namespace

std::vector<ReadProblem> rowProblems(std::span<const ReadProblem> problems) {
    std::vector<ReadProblem> rows;
    for (const ReadProblem& p : problems)
        if (isRowProblem(p.kind)) rows.push_back(p);
    return rows;
}

std::string whyRowRejected(const ReadProblem& problem) {
    const bool aboutNumber =
        problem.kind == ReadProblem::Kind::DamagedNumber || problem.kind == ReadProblem::Kind::DoubtfulNumber;
    // The fault is not kept in the problem, so it is worked out again from the number as read.
    // Every other kind is matched with None, as its table entries carry.
    const NumberFault fault = aboutNumber ? checkNumber(problem.row.number).fault : NumberFault::None;
    for (const Why& why : kWhy) {
        if (why.kind != problem.kind || why.fault != fault) continue;
        // The text is converted before the number goes in, since the number is already code page
        // 936 and must not pass through the UTF-8 conversion. Only the first "{}" is replaced.
        std::string text = codepage::utf8ToGbk(why.text);
        if (const std::size_t at = text.find("{}"); at != std::string::npos)
            text.replace(at, 2, problem.row.number);
        return text;
    }
    return std::string(describe(problem.kind));
}

std::string formatRejectedRows(std::span<const ReadProblem> rows) {
    std::string out(kHeaderLine);
    for (const ReadProblem& row : rows) {
        appendCsvField(out, row.row.name);
        out += ',';
        appendCsvField(out, row.row.number);
        out += ',';
        // The line number is bare digits, so it needs no CSV quoting.
        out += std::to_string(row.line);
        out += ',';
        appendCsvField(out, whyRowRejected(row));
        out += "\r\n";
    }
    return out;
}

}  // namespace quenlo
