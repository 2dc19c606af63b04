// Spreadsheets read at the sizes users bring, and the hostile files they must not be slowed or
// filled by. Each hostile case reports the process's peak memory (peak_MiB): run one at a time,
//   sheets_bench --benchmark_filter=BM_sharedStringAmplification
// so that an earlier case's peak does not stand for a later one's.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <optional>
#include <string>

#include "formats/csv.h"
#include "formats/spreadsheet.h"
#include "platform/file_io.h"
#include "sheet_files.h"

namespace {

void reportPeak(benchmark::State& state) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_MiB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
}

// 100,000 rows of seven columns as a spreadsheet program writes them: a header, then a name, a
// number cell, an e-mail address, a company, a title, an address (shared strings) and a date.
std::string contactSheet(std::size_t rows) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("quenlo-sheets-bench-" + std::to_string(::getpid()) + ".xlsx"))
                                 .string();
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* date = workbook_add_format(book);
    format_set_num_format(date, "yyyy-mm-dd");
    const char* header[] = {"姓名", "手机", "邮箱", "公司", "职位", "地址", "生日"};
    for (lxw_col_t c = 0; c < 7; ++c)
        worksheet_write_string(sheet, 0, c, header[c], nullptr);
    for (lxw_row_t r = 1; r <= rows; ++r) {
        const std::string n = std::to_string(r);
        worksheet_write_string(sheet, r, 0, ("张" + n).c_str(), nullptr);
        worksheet_write_number(sheet, r, 1, 13800000000.0 + r, nullptr);
        worksheet_write_string(sheet, r, 2, ("user" + n + "@example.com").c_str(), nullptr);
        worksheet_write_string(sheet, r, 3, ("公司" + std::to_string(r % 500)).c_str(), nullptr);
        worksheet_write_string(sheet, r, 4, "经理", nullptr);
        worksheet_write_string(sheet, r, 5, ("北京市" + std::to_string(r % 2000) + "号").c_str(), nullptr);
        worksheet_write_number(sheet, r, 6, 30000.0 + static_cast<double>(r % 15000), date);
    }
    workbook_close(book);
    std::string bytes = quenlo::file_io::readFile(path).value_or("");
    std::filesystem::remove(path);
    return bytes;
}

void BM_readXlsx7Columns(benchmark::State& state) {
    const std::string bytes = contactSheet(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const quenlo::Sheet sheet = quenlo::readSheet(bytes);
        if (sheet.rows.size() != static_cast<std::size_t>(state.range(0)) + 1)
            state.SkipWithError("rows lost");
        benchmark::DoNotOptimize(sheet.rows.data());
    }
    reportPeak(state);
}

// The whole conversion of the same file into contacts, as CSV转VCF reads it.
void BM_parseXlsx7Columns(benchmark::State& state) {
    const std::string bytes = contactSheet(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto result = quenlo::parseCsvFile(bytes);
        benchmark::DoNotOptimize(result.contacts.data());
    }
    reportPeak(state);
}

std::string oneSheet(const std::string& rows, const std::string& shared = {}) {
    return sheet_files::xlsxWorkbook({{"a", "", "worksheet", sheet_files::worksheetXml(rows)}}, shared);
}

std::string sst(const std::string& items) {
    return "<sst xmlns=\"" + std::string(sheet_files::kMainNs) + "\">" + items + "</sst>";
}

// Refused or read, a hostile file must end quickly and within its memory bound.
// `refusal` is the problem expected, none for a file that is read.
void runHostile(benchmark::State& state, const std::string& bytes,
                std::optional<quenlo::ReadProblem::Kind> refusal) {
    state.counters["file_KiB"] = static_cast<double>(bytes.size()) / 1024.0;
    for (auto _ : state) {
        const quenlo::Sheet sheet = quenlo::readSheet(bytes);
        const auto met = sheet.problems.empty() ? std::nullopt : std::optional(sheet.problems.back().kind);
        if (met != refusal) state.SkipWithError("not the outcome expected");
    }
    reportPeak(state);
}

// One shared string of 1 MB taken by 12,000 cells.
void BM_sharedStringAmplification(benchmark::State& state) {
    std::string rows;
    for (int r = 1; r <= 12'000; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c t=\"s\"><v>0</v></c></row>";
    runHostile(state, oneSheet(rows, sst("<si><t>" + std::string(1'000'000, 'x') + "</t></si>")),
               quenlo::ReadProblem::Kind::CellTooLong);
}

// Empty shared strings (<si/>, five bytes each) up to the unpacking cap: read, within a small
// multiple of the unpacked size.
void BM_emptySharedStrings(benchmark::State& state) {
    std::string items;
    items.reserve(quenlo::kMaxUnpackedBytes);
    while (items.size() < quenlo::kMaxUnpackedBytes - (64u << 10))
        items += "<si/>";
    runHostile(state, oneSheet("<row r=\"1\"><c t=\"s\"><v>7</v></c></row>", sst(items)), std::nullopt);
}

// Elements nested 40,000 deep.
void BM_deepNesting(benchmark::State& state) {
    std::string rows;
    for (int i = 0; i < 40'000; ++i)
        rows += "<a>";
    runHostile(state, oneSheet(rows), quenlo::ReadProblem::Kind::XmlTooDeep);
}

// An attribute of 96 MB, which the parser must hold whole: read, in time linear in its size.
void BM_hugeAttribute(benchmark::State& state) {
    runHostile(state, oneSheet("<row r=\"1\" x=\"" + std::string(96u << 20, 'a') + "\"/>"), std::nullopt);
}

BENCHMARK(BM_readXlsx7Columns)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parseXlsx7Columns)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_sharedStringAmplification)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_emptySharedStrings)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_deepNesting)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_hugeAttribute)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace
