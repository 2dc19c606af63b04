// Speed of the contact file formats at the sizes users bring: a phone book (10,000) and a bulk list
// (1,000,000).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <vector>

#include "cli/vcf_file_reading.h"
#include "formats/card.h"
#include "formats/csv.h"
#include "formats/entries.h"
#include "formats/file_conversion.h"
#include "formats/number_check.h"
#include "formats/vcard.h"
#include "formats/xlsx_writer.h"
#include "platform/codepage.h"
#include "platform/file_io.h"

namespace {

// A cheap generator that gives the same lists on every run, so that figures compare.
struct XorShift {
    std::uint64_t state;
    std::uint64_t operator()() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    }
};

// Three-character names from a pool of common characters and 11-digit numbers, one in twenty a
// repeat, as in lists gathered from several sources.
std::vector<quenlo::Contact> makeContacts(std::size_t count) {
    const std::string pool = quenlo::codepage::utf8ToGbk(
        "张王李赵刘陈杨黄周吴徐孙马朱胡郭何高林罗伟芳娜秀敏静丽强磊军洋勇艳杰涛明超");
    std::vector<quenlo::Contact> contacts;
    contacts.reserve(count);
    XorShift next{0x2545F4914F6CDD1DULL};
    const std::size_t characters = pool.size() / 2;
    for (std::size_t i = 0; i < count; ++i) {
        std::string name;
        for (int k = 0; k < 3; ++k)
            name += pool.substr(2 * (next() % characters), 2);
        const std::uint64_t n = (i % 20 == 19) ? i / 2 : i;
        std::string number = "13" + std::to_string(100000000 + n % 900000000);
        contacts.push_back({std::move(name), std::move(number)});
    }
    return contacts;
}

const std::vector<quenlo::Contact>& contactsOf(std::size_t count) {
    static const std::vector<quenlo::Contact> small = makeContacts(10'000);
    static const std::vector<quenlo::Contact> large = makeContacts(1'000'000);
    return count == small.size() ? small : large;
}

void report(benchmark::State& state, std::size_t bytes) {
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

// For a reading that hands its contacts on and keeps nothing: `contacts` counted in each run.
void reportContacts(benchmark::State& state, std::size_t contacts, std::size_t bytes) {
    state.counters["contacts/s"] =
        benchmark::Counter(static_cast<double>(contacts), benchmark::Counter::kIsIterationInvariantRate);
    report(state, bytes);
}

// A file of the benchmark's own in the temporary folder, for the readings from disk; removed after.
class BenchFile {
  public:
    BenchFile(benchmark::State& state, const std::string& text, const std::string& extension)
        : path_(std::filesystem::temp_directory_path() /
                ("quenlo-bench-" + std::to_string(::getpid()) + extension)) {
        if (!quenlo::file_io::writeFileAtomically(path_, text)) state.SkipWithError("cannot write the file");
    }
    ~BenchFile() {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

void BM_formatVcfCode(benchmark::State& state) {
    const auto& contacts = contactsOf(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string code = quenlo::formatVcfCode(contacts);
        bytes = code.size();
        benchmark::DoNotOptimize(code.data());
    }
    report(state, bytes);
}

// Every target, made into one string as the window does.
void BM_formatVcfCodeForTarget(benchmark::State& state) {
    const auto& contacts = contactsOf(1'000'000);
    const auto target = static_cast<quenlo::VcardTarget>(state.range(1));
    state.SetLabel(std::string(quenlo::vcardTargetName(target)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string code = quenlo::formatVcfCode(contacts, target);
        bytes = code.size();
        benchmark::DoNotOptimize(code.data());
    }
    report(state, bytes);
}

// The records made into one reused buffer of state.range(1) bytes, handed on whenever it fills, as
// the batch converter saves: no fresh memory is touched for the output.
void BM_formatVcfCodeInChunks(benchmark::State& state) {
    const auto& contacts = contactsOf(static_cast<std::size_t>(state.range(0)));
    const auto chunk = static_cast<std::size_t>(state.range(1));
    std::string buffer;
    buffer.reserve(chunk + 4096);
    std::size_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& c : contacts) {
            quenlo::appendVcardRecord(buffer, c);
            if (buffer.size() >= chunk) {
                benchmark::DoNotOptimize(buffer.data());
                bytes += buffer.size();
                buffer.clear();
            }
        }
        bytes += buffer.size();
        buffer.clear();
    }
    report(state, bytes);
}

void BM_parseVcfCode(benchmark::State& state) {
    const std::string code = quenlo::formatVcfCode(contactsOf(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto result = quenlo::parseVcfCode(code);
        benchmark::DoNotOptimize(result.contacts.data());
    }
    report(state, code.size());
}

// The batch converter's reading of a vCard file, cut into pieces of the given size as its file
// reader cuts them, read one after another on one core: contacts per second, with nothing kept.
void BM_readVcfInPieces(benchmark::State& state) {
    const std::string code = quenlo::formatVcfCode(contactsOf(static_cast<std::size_t>(state.range(0))));
    const auto size = static_cast<std::size_t>(state.range(1));
    std::size_t contacts = 0;
    quenlo::VcfPiece piece;
    for (auto _ : state) {
        contacts = 0;
        std::vector<quenlo::ReadProblem> problems;
        quenlo::VcfPiecesInOrder inOrder([&](const quenlo::Contact& c) { contacts += !c.name.empty(); },
                                         problems);
        for (std::string_view rest = code; !rest.empty();) {
            const std::string_view held = rest.substr(0, size);
            const std::size_t used =
                held.size() == rest.size() ? held.size() : quenlo::VcfPiece::wholeRecordsIn(held);
            if (used == 0) {
                state.SkipWithError("a record longer than a piece");
                break;
            }
            piece.text().assign(held.substr(0, used));
            piece.read(rest.data() == code.data());
            inOrder.add(piece);
            rest.remove_prefix(used);
        }
        inOrder.finish();
        benchmark::DoNotOptimize(contacts);
    }
    reportContacts(state, contacts, code.size());
}

// The batch converter's reading of a vCard file from disk, its pieces read side by side on both cores:
// contacts per second, in wall time, with nothing kept.
void BM_readVcfFileSideBySide(benchmark::State& state) {
    const std::string code = quenlo::formatVcfCode(contactsOf(static_cast<std::size_t>(state.range(0))));
    const BenchFile file(state, code, ".vcf");
    std::size_t contacts = 0;
    for (auto _ : state) {
        contacts = 0;
        std::vector<quenlo::ReadProblem> problems;
        const bool read = quenlo::cli::readVcfFileSideBySide(
            file.path(), [&](const quenlo::Contact& c) { contacts += !c.name.empty(); }, problems, nullptr);
        if (!read) state.SkipWithError("cannot read the file");
        benchmark::DoNotOptimize(contacts);
    }
    reportContacts(state, contacts, code.size());
}

void BM_parseCsvFile(benchmark::State& state) {
    const std::string csv = quenlo::formatCsvFile(contactsOf(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto result = quenlo::parseCsvFile(csv);
        benchmark::DoNotOptimize(result.contacts.data());
    }
    report(state, csv.size());
}

// The batch converter's reading of a CSV file through its 4 MiB pieces, with the checks of every
// row a conversion makes: contacts per second, with nothing kept.
void BM_readCsvInPieces(benchmark::State& state) {
    const std::string csv = quenlo::formatCsvFile(contactsOf(static_cast<std::size_t>(state.range(0))));
    const BenchFile file(state, csv, ".csv");
    std::size_t contacts = 0;
    for (auto _ : state) {
        contacts = 0;
        std::vector<quenlo::ReadProblem> problems;
        quenlo::file_io::FileInPieces pieces(file.path());
        quenlo::readCsvContactsAndCards(
            pieces, quenlo::ColumnChoice{{}, {}, {}, true}, [&](const quenlo::Contact&) { ++contacts; },
            [](const quenlo::Card&) {}, problems);
        benchmark::DoNotOptimize(contacts);
    }
    reportContacts(state, contacts, csv.size());
}

void BM_dedupe(benchmark::State& state) {
    std::vector<std::string> numbers;
    for (const auto& c : contactsOf(static_cast<std::size_t>(state.range(0))))
        numbers.push_back(c.number);
    std::size_t bytes = 0;
    for (const auto& n : numbers)
        bytes += n.size() + 2;
    for (auto _ : state) {
        auto keep = quenlo::firstOccurrences(numbers);
        benchmark::DoNotOptimize(keep.data());
    }
    report(state, bytes);
}

// A pasted list of 100,000 numbers as people bring them: most written plainly, some with hyphens or
// the country code, a few a digit short and a few already spoilt by a spreadsheet.
std::vector<std::string> makeNumberEntries(std::size_t count) {
    std::vector<std::string> numbers;
    numbers.reserve(count);
    for (const auto& c : contactsOf(1'000'000)) {
        if (numbers.size() == count) break;
        const std::string& n = c.number;
        switch (numbers.size() % 20) {
            case 0:
                numbers.push_back(n.substr(0, 3) + "-" + n.substr(3, 4) + "-" + n.substr(7));
                break;
            case 1:
                numbers.push_back("+86 " + n);
                break;
            case 2:
                numbers.push_back(n.substr(1));
                break;
            case 3:
                numbers.push_back(n.substr(0, 1) + "." + n.substr(1, 2) + "E+10");
                break;
            default:
                numbers.push_back(n);
        }
    }
    return numbers;
}

void BM_checkNumber(benchmark::State& state) {
    const std::vector<std::string> numbers = makeNumberEntries(static_cast<std::size_t>(state.range(0)));
    std::size_t bytes = 0;
    for (const auto& n : numbers)
        bytes += n.size() + 2;
    for (auto _ : state) {
        std::size_t doubtful = 0;
        for (const auto& n : numbers)
            doubtful += quenlo::checkNumber(n).verdict != quenlo::NumberClass::Fine;
        benchmark::DoNotOptimize(doubtful);
    }
    report(state, bytes);
}

// Mobile numbers spread over every block a list may hold: any second and third digit, any eight
// after them, so that some are valid and some not, and the blocks are many.
std::vector<quenlo::Contact> makeSpreadContacts(std::size_t count) {
    std::vector<quenlo::Contact> contacts;
    contacts.reserve(count);
    XorShift next{0x9E3779B97F4A7C15ULL};
    const std::string name = quenlo::codepage::utf8ToGbk("张伟");
    for (std::size_t i = 0; i < count; ++i)
        contacts.push_back({name, std::to_string(10'000'000'000ULL + next() % 10'000'000'000ULL)});
    return contacts;
}

// What a conversion's report costs per row: the full check (damaged and doubtful) of each contact
// delivered. The blocks the numbers fall in are asked about once per process: run alone
// (--benchmark_filter) and with --benchmark_min_time=1x for the first time through.
void BM_typedNumberProblem(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    const std::vector<quenlo::Contact> contacts = state.range(1) ? makeSpreadContacts(count) : [&] {
        std::vector<quenlo::Contact> mixed;
        for (const std::string& n : makeNumberEntries(count))
            mixed.push_back({"a", n});
        return mixed;
    }();
    std::size_t bytes = 0;
    for (const auto& c : contacts)
        bytes += c.number.size() + 2;
    for (auto _ : state) {
        std::size_t reported = 0;
        for (const auto& c : contacts)
            reported += quenlo::typedNumberProblem(c).has_value();
        benchmark::DoNotOptimize(reported);
    }
    report(state, bytes);
}

// The contacts as an .xlsx file of a header and one row per contact, written by libxlsxwriter as a
// spreadsheet program would: names as shared strings, numbers as number cells.
const std::string& xlsxOf(std::size_t count) {
    static std::map<std::size_t, std::string> files;
    std::string& bytes = files[count];
    if (!bytes.empty()) return bytes;
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quenlo-bench-" + std::to_string(::getpid()) + ".xlsx"))
            .string();
    lxw_workbook* book = workbook_new(path.c_str());
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    worksheet_write_string(sheet, 0, 0, "Name", nullptr);
    worksheet_write_string(sheet, 0, 1, "Phone Number", nullptr);
    lxw_row_t row = 1;
    for (const auto& c : makeContacts(count)) {
        worksheet_write_string(sheet, row, 0, quenlo::codepage::gbkToUtf8(c.name).c_str(), nullptr);
        worksheet_write_number(sheet, row, 1, std::stod(c.number), nullptr);
        ++row;
    }
    workbook_close(book);
    bytes = quenlo::file_io::readFile(path).value_or("");
    return bytes;
}

// Reading the first worksheet into contacts, as CSV转VCF does before it writes the records.
void BM_parseXlsxFile(benchmark::State& state) {
    const std::string& xlsx = xlsxOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto result = quenlo::parseCsvFile(xlsx);
        benchmark::DoNotOptimize(result.contacts.data());
    }
    report(state, xlsx.size());
}

// The whole conversion of the same rows, from an .xlsx and from the CSV file of the same contacts.
void BM_convertXlsxToVcf(benchmark::State& state) {
    const std::string& xlsx = xlsxOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto conversion = quenlo::convertCsvToVcf(xlsx);
        benchmark::DoNotOptimize(conversion.text.data());
    }
    report(state, xlsx.size());
}

void BM_convertCsvToVcf(benchmark::State& state) {
    const std::string csv = quenlo::formatCsvFile(makeContacts(static_cast<std::size_t>(state.range(0))));
    for (auto _ : state) {
        auto conversion = quenlo::convertCsvToVcf(csv);
        benchmark::DoNotOptimize(conversion.text.data());
    }
    report(state, csv.size());
}

// The same contacts in a staff sheet of seven columns (序号, 公司, 姓名, 职务, 手机, 座机, 备注), whose
// name and number columns are found by the header: within 1.5 times the two-column file.
std::string staffSheetCsv(std::size_t count) {
    const std::vector<quenlo::Contact> contacts = makeContacts(count);
    std::string csv = quenlo::codepage::utf8ToGbk("序号,公司,姓名,职务,手机,座机,备注\r\n");
    const std::string company = quenlo::codepage::utf8ToGbk("星河科技有限公司");
    const std::string title = quenlo::codepage::utf8ToGbk("经理");
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        csv += std::to_string(i + 1) + ',' + company + ',' + contacts[i].name + ',' + title + ',' +
               contacts[i].number + ",010-62345678,\r\n";
    }
    return csv;
}

void BM_convertStaffSheetCsvToVcf(benchmark::State& state) {
    const std::string csv = staffSheetCsv(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        auto conversion = quenlo::convertCsvToVcf(csv);
        benchmark::DoNotOptimize(conversion.text.data());
    }
    report(state, csv.size());
}

// A phone's export as Android writes it: every card with a mobile and a home number, every third with
// a work number, every other with an e-mail address.
std::string androidExport(std::size_t count) {
    std::string text;
    std::size_t i = 0;
    for (const quenlo::Contact& contact : makeContacts(count)) {
        quenlo::Card card = quenlo::cardOf(contact);
        card.phones.push_back({quenlo::PhoneKind::Home, "010-" + std::to_string(60000000 + i)});
        if (i % 3 == 0)
            card.phones.push_back({quenlo::PhoneKind::Work, "021-" + std::to_string(50000000 + i)});
        if (i % 2 == 0) card.emails.push_back("user" + std::to_string(i) + "@example.com");
        quenlo::appendVcardRecord(text, card);
        ++i;
    }
    return text;
}

// vcf2csv -o OUT.xlsx without the file system: every card read, then the workbook made.
void BM_vcfToXlsx(benchmark::State& state) {
    const std::string vcf = androidExport(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        quenlo::CardMerger merger;
        std::vector<quenlo::ReadProblem> problems;
        quenlo::readVcfCards(
            vcf, [&](const quenlo::Card& card) { merger.add(card); }, problems);
        auto workbook = quenlo::formatXlsxFile(merger.cards());
        benchmark::DoNotOptimize(workbook);
    }
    report(state, vcf.size());
}

BENCHMARK(BM_formatVcfCode)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_formatVcfCodeForTarget)
    ->Args({1'000'000, static_cast<int>(quenlo::VcardTarget::Vcard21)})
    ->Args({1'000'000, static_cast<int>(quenlo::VcardTarget::Vcard21WithoutBirthday)})
    ->Args({1'000'000, static_cast<int>(quenlo::VcardTarget::Vcard30)})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_formatVcfCodeInChunks)->Args({1'000'000, 4 << 20})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parseVcfCode)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readVcfInPieces)->Args({1'000'000, 4 << 20})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readVcfFileSideBySide)->Arg(1'000'000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_parseCsvFile)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readCsvInPieces)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dedupe)->Arg(10'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// 100,000 numbers must be classified in well under half a second.
BENCHMARK(BM_checkNumber)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
// A conversion's report: 1,000,000 numbers in well under a second, as people write them (0) and
// spread over every block (1).
BENCHMARK(BM_typedNumberProblem)->Args({1'000'000, 0})->Args({1'000'000, 1})->Unit(benchmark::kMillisecond);

// 50,000, 100,000 and 200,000 rows, to show the reading stays linear.
BENCHMARK(BM_parseXlsxFile)->Arg(50'000)->Arg(100'000)->Arg(200'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_convertXlsxToVcf)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_convertCsvToVcf)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_convertStaffSheetCsvToVcf)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_vcfToXlsx)->Arg(100'000)->Arg(200'000)->Arg(400'000)->Unit(benchmark::kMillisecond);

}  // namespace
