#include "formats/xlsx_writer.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <xlsxwriter.h>

#include "formats/card_table.h"
#include "platform/codepage.h"
#include "platform/file_io.h"

namespace quenlo {
namespace {

// Column widths in Excel's units, about one per Latin letter; a code page 936 character is two bytes
// and shows about two letters wide, so the longest text's byte count is its width.
constexpr double kNarrowest = 8;
constexpr double kWidest = 50;

std::vector<double> columnWidths(std::span<const Card> cards, const std::vector<CardColumn>& columns) {
    std::vector<std::size_t> longest(columns.size());
    for (std::size_t c = 0; c < columns.size(); ++c)
        longest[c] = codepage::utf8ToGbk(columnHeader(columns[c])).size();
    for (const Card& card : cards)
        for (std::size_t c = 0; c < columns.size(); ++c)
            longest[c] = std::max(longest[c], cardCell(card, columns[c]).size());
    std::vector<double> widths;
    widths.reserve(longest.size());
    for (std::size_t size : longest)
        widths.push_back(std::clamp(static_cast<double>(size) + 2, kNarrowest, kWidest));
    return widths;
}

// The library writes only to a named file: a fresh one in the user's private temporary folder,
// removed again once its bytes are read.
class ScratchFile {
  public:
    ScratchFile() {
        const auto folder = file_io::privateTemporaryFolder();
        if (!folder) {
            error_ = systemError(EACCES);
            return;
        }
        folder_ = folder->string();
        std::string pattern = (*folder / "workbook-XXXXXX").string();
        const int fd = mkstemp(pattern.data());
        if (fd < 0) {
            error_ = lastSystemError();
            return;
        }
        ::close(fd);
        path_ = pattern;
    }
    ~ScratchFile() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    bool ok() const { return !error_; }
    const std::error_code& error() const { return error_; }
    const std::string& path() const { return path_; }
    std::string& folder() { return folder_; }

  private:
    std::string path_;
    std::string folder_;
    std::error_code error_;
};

}  // namespace

std::optional<std::string> formatXlsxFile(std::span<const Card> cards, std::error_code* error) {
    auto fail = [&](std::error_code reason) -> std::optional<std::string> {
        if (error) *error = reason;
        return std::nullopt;
    };
    if (cards.size() > kXlsxMostCards) return fail(systemError(EFBIG));
    ScratchFile scratch;
    if (!scratch.ok()) return fail(scratch.error());

    const std::vector<CardColumn> columns = cardColumns(cards);
    const std::vector<double> widths = columnWidths(cards, columns);

    // Rows are written in order and go to the file as they are made, so a long list never stands in
    // memory twice; strings are kept in their cells rather than in a shared table.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    options.tmpdir = scratch.folder().data();
    lxw_workbook* workbook = workbook_new_opt(scratch.path().c_str(), &options);
    if (!workbook) return fail(systemError(ENOMEM));
    lxw_worksheet* sheet = workbook_add_worksheet(workbook, "联系人");
    lxw_format* text = workbook_add_format(workbook);
    format_set_num_format(text, "@");
    lxw_format* header = workbook_add_format(workbook);
    format_set_num_format(header, "@");
    format_set_bold(header);

    lxw_error failure = LXW_NO_ERROR;
    auto check = [&](lxw_error result) {
        if (failure == LXW_NO_ERROR) failure = result;
    };
    for (std::size_t c = 0; c < columns.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        check(worksheet_set_column(sheet, col, col, widths[c], text));
        check(worksheet_write_string(sheet, 0, col, columnHeader(columns[c]).c_str(), header));
    }
    worksheet_freeze_panes(sheet, 1, 0);
    std::string utf8;
    lxw_row_t row = 1;
    for (const Card& card : cards) {
        for (std::size_t c = 0; c < columns.size() && failure == LXW_NO_ERROR; ++c) {
            const std::string_view cell = cardCell(card, columns[c]);
            if (cell.empty()) continue;
            if (codepage::isAscii(cell))
                utf8.assign(cell);
            else
                utf8 = codepage::gbkToUtf8(cell);
            check(worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), utf8.c_str(), text));
        }
        ++row;
    }
    check(workbook_close(workbook));
    if (failure != LXW_NO_ERROR)
        return fail(systemError(failure == LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED ? EFBIG : EIO));
    std::error_code readError;
    std::optional<std::string> bytes = file_io::readFile(scratch.path(), &readError);
    if (!bytes) return fail(readError);
    return bytes;
}

}  // namespace quenlo
