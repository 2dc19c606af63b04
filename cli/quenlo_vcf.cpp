// quenlo-vcf: the conversions of the window, for long lists and scripts.
#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "cli/outcome.h"
#include "cli/record_output.h"
#include "cli/refusals.h"
#include "cli/vcf_file_reading.h"
#include "formats/card.h"
#include "formats/card_csv.h"
#include "formats/column_finder.h"
#include "formats/contact.h"
#include "formats/csv.h"
#include "formats/entries.h"
#include "formats/number_check.h"
#include "formats/rejected_rows.h"
#include "formats/sample_csv.h"
#include "formats/spreadsheet.h"
#include "formats/text_file.h"
#include "formats/vcard.h"
#include "formats/xlsx_writer.h"
#include "platform/ascii.h"
#include "platform/codepage.h"
#include "platform/file_io.h"

namespace {

namespace fs = std::filesystem;
using namespace quenlo;
using cli::failed;
using cli::kFailure;
using cli::kSuccess;
using cli::kUsageError;
using cli::Outcome;
using cli::Result;
using cli::Stop;
using cli::usage;

constexpr std::string_view kUsage =
    "quenlo-vcf: contact lists to vCard 2.1 and back (text in code page 936, GBK)\n"
    "\n"
    "Usage:\n"
    "  quenlo-vcf generate NAMES.txt NUMBERS.txt [--target T] [-o OUT.vcf [--split N]]\n"
    "      pair names and numbers (one per line, by position) into vCard records\n"
    "  quenlo-vcf csv2vcf IN.csv [--target T] [-o OUT.vcf [--split N]] [--rejects FILE] [--strict]\n"
    "                     [--name-column C [--name-column C]] [--number-column C] [--header|--no-header]\n"
    "                     [--sheet NAME|N]\n"
    "      convert a CSV contact file (name,number per line) into vCard records;\n"
    "      also .xlsx and .xls (the sheet Excel opens on), UTF-16 and tab-separated text; the columns\n"
    "      that vcf2csv writes (手机2, 住宅电话, 工作电话, 邮箱, 公司, 职务, 备注, 生日...)\n"
    "      become further TEL lines with their kinds, EMAIL, ORG, TITLE, NOTE and BDAY.\n"
    "      The name and number columns are found by their header (姓名, 手机, Name,\n"
    "      Mobile Phone ...) or their content; with more than two columns, which were\n"
    "      used is said on standard error\n"
    "  quenlo-vcf vcf2csv IN.vcf... [-o OUT.csv|OUT.xlsx] [--all-fields] [--rejects FILE] [--strict]\n"
    "      convert vCard files (2.1, 3.0 or 4.0) into one CSV contact file, read in order;\n"
    "      a contact that an earlier file held (same name, same numbers) is written once.\n"
    "      -o OUT.xlsx writes an Excel sheet with every field (all numbers by kind, e-mail,\n"
    "      company, department, title, address, birthday, note) as text cells;\n"
    "      --all-fields writes those columns as CSV in UTF-8 with a byte-order mark\n"
    "  quenlo-vcf dedupe NUMBERS.txt [--names NAMES.txt --names-out OUT2.txt] [-o OUT.txt]\n"
    "      remove repeated numbers, keeping the first of each; with --names, the names\n"
    "      of removed numbers go too, so that the two lists stay paired\n"
    "  quenlo-vcf sample [-o FILE]\n"
    "      the sample CSV file (-o FOLDER writes csv\xE6\xA0\xBC\xE5\xBC\x8F.csv into it)\n"
    "\n"
    "--target T   the phones the records are for:\n"
    "               vcard21         vCard 2.1, as Android exports it (the default)\n"
    "               vcard21-nobday  the same without the BDAY line\n"
    "               vcard30         vCard 3.0 in UTF-8, for iPhone and iCloud\n"
    "--split N    write OUT-001.vcf, OUT-002.vcf, ... of at most N contacts each\n"
    "             and print the name of each file written; numbered files past the\n"
    "             last one, left by an earlier run, are removed\n"
    "--name-column C, --number-column C\n"
    "             the column of the names or numbers: a letter (C), a 1-based index (3)\n"
    "             or the text of its header cell; --name-column twice joins a name kept\n"
    "             in two columns (姓 and 名, First Name and Last Name)\n"
    "--header, --no-header\n"
    "             whether the first row is a header rather than a contact\n"
    "--sheet NAME|N  the sheet of a workbook to read, by its name or its number from 1\n"
    "             (the one Excel opens on without it)\n"
    "\n"
    "Without -o the result goes to standard output. '-' as an input reads standard input.\n"
    "Rows left out, without a number or with a number a spreadsheet spoilt (1.38E+10) are\n"
    "each named on standard error, and so are csv2vcf's rows whose number is not a valid\n"
    "phone number (written all the same); --rejects writes them to FILE as CSV (name, number,\n"
    "line, problem), and --strict makes any of them a failure with no output written, as it\n"
    "does columns the converter is not sure of.\n"
    "Input in UTF-8 (with or without byte-order mark) or UTF-16 (with one) is converted;\n"
    "output is GBK\n"
    "(vcard30 records: UTF-8).\n"
    "Output files are written whole or not at all.\n"
    "Exit status: 0 success, 1 unreadable input or nothing to convert, 2 usage error.\n";

struct Arguments {
    std::string command;
    std::vector<std::string> inputs;
    std::optional<std::string> output;
    std::optional<std::string> names;
    std::optional<std::string> namesOut;
    std::optional<std::string> rejects;
    std::optional<std::string> sheet;
    bool strict = false;
    bool allFields = false;
    VcardTarget target = VcardTarget::Vcard21;
    std::optional<std::size_t> split;
    ColumnRequest columns;
};

struct CommandShape {
    std::string_view name;
    std::size_t inputs;  // for a command that reads several, the fewest
    bool takesNames;
    bool reportsRows;   // takes --rejects and --strict
    bool makesRecords;  // takes --target and --split
    bool manyInputs = false;
    bool readsTables = false;  // takes --name-column, --number-column, --header and --no-header
};

constexpr CommandShape kCommands[] = {
    {"generate", 2, false, false, true},      {"csv2vcf", 1, false, true, true, false, true},
    {"vcf2csv", 1, false, true, false, true}, {"dedupe", 1, true, false, false},
    {"sample", 0, false, false, false},
};

// A name may be kept in two columns, or three with a middle name.
constexpr std::size_t kMostNameColumns = 3;

const CommandShape* findCommand(std::string_view name) {
    for (const auto& c : kCommands)
        if (c.name == name) return &c;
    return nullptr;
}

Result<VcardTarget> targetNamed(const std::string& name) {
    if (auto target = vcardTargetNamed(name)) return *target;
    std::string known;
    for (const auto& n : vcardTargetNames())
        known += (known.empty() ? "" : ", ") + std::string(n.name);
    return usage("unknown target '" + name + "' (" + known + ")");
}

Result<std::size_t> contactsPerFile(const std::string& text) {
    std::size_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > 100'000'000)
            return usage("--split needs a number of contacts, not '" + text + "'");
        value = value * 10 + static_cast<std::size_t>(c - '0');
    }
    if (text.empty() || value == 0) return usage("--split needs a number of contacts above 0");
    return value;
}

// A column named on the command line (UTF-8, as the terminal types it) in the code page the
// header cells are read in.
std::string headerText(const std::string& typed) {
    return codepage::isValidUtf8(typed) ? codepage::utf8ToGbk(typed) : typed;
}

bool toStandardOutput(const std::optional<std::string>& name) {
    return !name || *name == "-";
}

// An option for a file written must name one: "dir/" and "." name folders, and split files would
// become "-001.vcf" or the hidden ".-001.vcf" there. The sample alone goes into a folder named.
[[nodiscard]] Outcome needsFileName(std::string_view option, const std::optional<std::string>& value) {
    if (!value || *value == "-") return {};
    const fs::path name = fs::path(*value).filename();
    if (name.empty() || name == "." || name == "..")
        return usage(std::string(option) + " needs a file name, not the folder '" + *value + "'");
    return {};
}

Result<Arguments> parseArguments(const std::vector<std::string>& args) {
    Arguments a;
    if (args.empty()) return usage("no command given");
    a.command = args[0];
    const CommandShape* shape = findCommand(a.command);
    if (!shape) return usage("unknown command '" + a.command + "'");
    std::optional<std::string> target;
    std::optional<std::string> split;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        auto value = [&](std::optional<std::string>& slot, const char* what = "a file name") -> Outcome {
            if (slot) return usage(arg + " given twice");
            if (i + 1 >= args.size()) return usage(arg + " needs " + what);
            slot = args[++i];
            return {};
        };
        Outcome stop;
        if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
            a.inputs.push_back(arg);
        } else if (arg == "--") {
            optionsEnded = true;
        } else if (arg == "-o" || arg == "--output") {
            stop = value(a.output);
        } else if ((arg == "--names" || arg == "--names-out") && shape->takesNames) {
            stop = value(arg == "--names" ? a.names : a.namesOut);
        } else if (arg == "--rejects" && shape->reportsRows) {
            stop = value(a.rejects);
        } else if (arg == "--strict" && shape->reportsRows) {
            a.strict = true;
        } else if (arg == "--all-fields" && shape->manyInputs) {
            a.allFields = true;
        } else if (arg == "--target" && shape->makesRecords) {
            stop = value(target, "a target");
        } else if (arg == "--split" && shape->makesRecords) {
            stop = value(split, "a number of contacts");
        } else if (arg == "--name-column" && shape->readsTables) {
            std::optional<std::string> column;
            stop = value(column, "a column");
            if (!stop && a.columns.name.size() == kMostNameColumns)
                stop = usage(arg + " given more than three times");
            if (!stop) a.columns.name.push_back(headerText(*column));
        } else if (arg == "--number-column" && shape->readsTables) {
            stop = value(a.columns.number, "a column");
            if (!stop) a.columns.number = headerText(*a.columns.number);
        } else if (arg == "--sheet" && shape->readsTables) {
            stop = value(a.sheet, "a sheet's name or number");
        } else if ((arg == "--header" || arg == "--no-header") && shape->readsTables) {
            if (a.columns.header) return usage("--header and --no-header given together or twice");
            a.columns.header = arg == "--header";
        } else {
            stop = usage("unknown option '" + arg + "' for " + a.command);
        }
        if (stop) return std::move(*stop);
    }
    if (shape->manyInputs && a.inputs.empty()) return usage(a.command + " takes at least one input file");
    if (!shape->manyInputs && a.inputs.size() != shape->inputs)
        return usage(a.command + " takes " + std::to_string(shape->inputs) + " input file" +
                     (shape->inputs == 1 ? "" : "s") + ", got " + std::to_string(a.inputs.size()));
    if (a.names.has_value() != a.namesOut.has_value()) return usage("--names and --names-out go together");
    if (target) {
        Result<VcardTarget> named = targetNamed(*target);
        if (!named) return std::move(named.stop());
        a.target = *named;
    }
    if (split) {
        Result<std::size_t> perFile = contactsPerFile(*split);
        if (!perFile) return std::move(perFile.stop());
        a.split = *perFile;
        if (!a.output || *a.output == "-") return usage("--split needs -o OUT.vcf");
    }
    std::size_t fromStdin = 0;
    for (const auto& in : a.inputs)
        fromStdin += in == "-";
    if (a.names == "-") ++fromStdin;
    if (fromStdin > 1) return usage("standard input can be read only once");
    if (a.rejects == "-" && a.output.value_or("-") == "-")
        return usage("--rejects and the output cannot both go to standard output");
    Outcome stop = a.command == "sample" ? Outcome() : needsFileName("-o", a.output);
    if (!stop) stop = needsFileName("--names-out", a.namesOut);
    if (!stop) stop = needsFileName("--rejects", a.rejects);
    if (stop) return std::move(*stop);
    return a;
}

// The rejected rows are written after the input was read and the records were written: over the
// input they would replace the list with its own bad rows, over the records they would take their
// place. Names are compared as files, so a link or another spelling is caught too.
[[nodiscard]] Outcome checkRejectsFile(const Arguments& a) {
    if (!a.rejects || *a.rejects == "-") return {};
    const fs::path rejects(*a.rejects);
    for (const auto& in : a.inputs)
        if (in != "-" && file_io::sameFile(rejects, in))
            return usage("--rejects names the input " + in + ", which it would replace");
    if (toStandardOutput(a.output)) return {};
    const fs::path output(*a.output);
    if (file_io::sameFile(rejects, output)) return usage("--rejects and -o name the same file " + *a.rejects);
    auto folderOf = [](const fs::path& p) {
        return p.parent_path().empty() ? fs::path(".") : p.parent_path();
    };
    if (a.split && cli::partNumber(output, rejects.filename().string()) &&
        file_io::sameFile(folderOf(rejects), folderOf(output)))
        return usage("--rejects names a file of the split output " + *a.rejects);
    return {};
}

std::string displayName(const std::string& input) {
    return input == "-" ? "<stdin>" : input;
}

// An input's bytes, read into memory: a mapped file that shrank meanwhile would end the run with a
// bus error, and an endless stream is cut off with a reason rather than filling memory.
Stop cannotRead(const std::string& name, const std::error_code& error) {
    if (error == std::errc::no_such_file_or_directory) return failed(name + ": no such file");
    return failed("cannot read " + displayName(name) + ": " + error.message());
}

Result<std::string> readInput(const std::string& name) {
    std::error_code error;
    std::optional<std::string> bytes =
        name == "-" ? file_io::readStandardInput(&error) : file_io::readFile(fs::path(name), &error);
    if (bytes) return std::move(*bytes);
    return cannotRead(name, error);
}

[[nodiscard]] Outcome writeToStandardOutput(std::string_view bytes) {
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size() || std::fflush(stdout) != 0)
        return failed(std::string(cli::kCannotWriteStandardOutput));
    return {};
}

Stop cannotWrite(const fs::path& name, const std::error_code& error) {
    return failed("cannot write " + name.string() + ": " + error.message());
}

[[nodiscard]] Outcome writeOutput(const std::optional<std::string>& name, std::string_view bytes) {
    if (toStandardOutput(name)) return writeToStandardOutput(bytes);
    std::error_code error;
    if (!file_io::writeFileAtomically(fs::path(*name), bytes, &error)) return cannotWrite(*name, error);
    return {};
}

// The problems a reader met, as warnings. Every row that was left out or lost its number is named,
// since the user must mend each; of the other problems the first few, then how many more there were.
void warn(const std::string& source, const std::vector<ReadProblem>& problems) {
    constexpr std::size_t kShown = 10;
    const std::string where = displayName(source);
    std::size_t shown = 0;
    std::size_t more = 0;
    for (const ReadProblem& p : problems) {
        const bool row = isRowProblem(p.kind);
        if (!row && shown == kShown) {
            ++more;
            continue;
        }
        shown += !row;
        std::cerr << "quenlo-vcf: " << where;
        if (p.line > 0) std::cerr << ':' << p.line;
        if (p.kind == ReadProblem::Kind::DamagedNumber || p.kind == ReadProblem::Kind::DoubtfulNumber)
            std::cerr << ": " << p.row.number << ": " << describe(checkNumber(p.row.number).fault) << '\n';
        else
            std::cerr << ": " << describe(p.kind) << '\n';
    }
    if (more > 0) std::cerr << "quenlo-vcf: " << where << ": " << more << " more problems\n";
}

std::string linesOf(const std::vector<std::string>& entries, const std::vector<std::size_t>& keep) {
    std::string out;
    std::size_t size = 0;
    for (std::size_t i : keep)
        size += entries[i].size() + 2;
    out.reserve(size);
    for (std::size_t i : keep) {
        out += entries[i];
        out += "\r\n";
    }
    return out;
}

// A list file's text in code page 936. Most lists are in the code page already and are used as they
// were read, without a copy.
class ListText {
  public:
    ListText(std::string bytes, std::vector<ReadProblem>& problems) : bytes_(std::move(bytes)) {
        const std::string_view text = textFileAsGbk(bytes_, converted_, &problems);
        isConverted_ = text.data() == converted_.data();
        if (!isConverted_) {
            start_ = static_cast<std::size_t>(text.data() - bytes_.data());
            size_ = text.size();
        }
    }
    ListText(ListText&&) = default;
    ListText& operator=(ListText&&) = default;
    ListText(const ListText&) = delete;
    ListText& operator=(const ListText&) = delete;
    ~ListText() = default;

    std::string_view text() const {
        return isConverted_ ? std::string_view(converted_) : std::string_view(bytes_).substr(start_, size_);
    }

  private:
    std::string bytes_;
    std::string converted_;
    bool isConverted_ = false;  // else the text is in bytes_, past a byte-order mark
    std::size_t start_ = 0;
    std::size_t size_ = 0;
};

// A list file's text, with a word about what its conversion could not keep.
Result<ListText> listText(const std::string& name) {
    Result<std::string> bytes = readInput(name);
    if (!bytes) return bytes.stop();
    std::vector<ReadProblem> problems;
    ListText list(std::move(*bytes), problems);
    warn(name, problems);
    return list;
}

std::optional<fs::path> outputFile(const std::optional<std::string>& name) {
    return toStandardOutput(name) ? std::nullopt : std::optional(fs::path(*name));
}

// Pairs the entries of the two lists into records, in order; the number of pairs made, or what
// ended the output. The record leaves out what no phone reads: the user hears which numbers lost it.
template <typename Entries>
Result<std::size_t> pairEntries(const Arguments& a, Entries& names, Entries& numbers,
                                cli::RecordOutput& out) {
    std::vector<ReadProblem> damaged;
    std::size_t paired = 0;
    std::string_view name;
    std::string_view number;
    while (names.next(name) && numbers.next(number)) {
        if (numberDamage(number) != NumberFault::None)
            damaged.emplace_back(numbers.line(), ReadProblem::Kind::DamagedNumber,
                                 Contact{std::string(name), std::string(number)});
        out.add(name, number);
        if (out.failure()) return *out.failure();
        ++paired;
    }
    warn(a.inputs[1], damaged);
    return paired;
}

[[nodiscard]] Outcome checkCounts(std::size_t names, std::size_t numbers) {
    if (names == 0 || numbers == 0) return failed(std::string(cli::kEnterNamesAndNumbers));
    if (names != numbers) return failed(std::string(cli::kCountsMustMatch));
    return {};
}

// The entries of a list file in code page 936 as it stands, counted through `file`; nothing when it
// is anything else, which is read whole and converted.
Result<std::optional<std::size_t>> codePageEntries(const std::string& name, file_io::FileInPieces& file) {
    EntryPieces entries(file);
    std::size_t count = 0;
    for (std::string_view entry; entries.next(entry);)
        ++count;
    if (!file.ok()) return cannotRead(name, file.error());
    if (!entries.codePageText()) return std::optional<std::size_t>();
    return std::optional(count);
}

// Two list files in code page 936, as nearly all are, are read through small buffers, twice: once
// to count their entries (the counts must match before anything is written), once to pair them.
// False when they are to be read whole: standard input, pipes, text to convert.
Result<bool> generateInPieces(const Arguments& a) {
    if (a.inputs[0] == "-" || a.inputs[1] == "-") return false;
    file_io::FileInPieces files[2] = {file_io::FileInPieces(a.inputs[0]), file_io::FileInPieces(a.inputs[1])};
    std::size_t counts[2] = {};
    for (int i = 0; i < 2; ++i) {
        if (!files[i].ok() && files[i].error() == file_io::FileError::NotRegularFile) return false;
        if (!files[i].ok()) return cannotRead(a.inputs[i], files[i].error());
        const Result<std::optional<std::size_t>> count = codePageEntries(a.inputs[i], files[i]);
        if (!count) return count.stop();
        if (!*count) return false;
        counts[i] = **count;
    }
    if (Outcome stop = checkCounts(counts[0], counts[1])) return std::move(*stop);
    for (int i = 0; i < 2; ++i)
        if (!files[i].rewind()) return cannotRead(a.inputs[i], files[i].error());
    cli::RecordOutput out(outputFile(a.output), a.target, a.split, std::cout);
    EntryPieces names(files[0]);
    EntryPieces numbers(files[1]);
    const Result<std::size_t> paired = pairEntries(a, names, numbers, out);
    if (!paired) return paired.stop();
    for (int i = 0; i < 2; ++i)
        if (!files[i].ok()) return cannotRead(a.inputs[i], files[i].error());
    std::string_view more;
    if (*paired != counts[0] || names.next(more) || numbers.next(more))
        return failed(displayName(a.inputs[0]) + " or " + displayName(a.inputs[1]) +
                      ": changed while being read");
    if (Outcome stop = out.commit()) return std::move(*stop);
    return true;
}

// The records go out as they are made (see cli/record_output.h), paired straight from the two texts.
[[nodiscard]] Outcome generate(const Arguments& a) {
    const Result<bool> done = generateInPieces(a);
    if (!done) return done.stop();
    if (*done) return {};
    const Result<ListText> names = listText(a.inputs[0]);
    if (!names) return names.stop();
    const Result<ListText> numbers = listText(a.inputs[1]);
    if (!numbers) return numbers.stop();
    if (Outcome stop = checkCounts(countEntries(names->text()), countEntries(numbers->text()))) return stop;
    cli::RecordOutput out(outputFile(a.output), a.target, a.split, std::cout);
    EntryCursor nameEntries(names->text());
    EntryCursor numberEntries(numbers->text());
    const Result<std::size_t> paired = pairEntries(a, nameEntries, numberEntries, out);
    if (!paired) return paired.stop();
    return out.commit();
}

// The problems met in the input, the rejected rows that --rejects saves, and the end of the run
// when --strict refuses them.
[[nodiscard]] Outcome reportProblems(const Arguments& a, const std::vector<ReadProblem>& problems) {
    warn(a.inputs[0], problems);
    const std::vector<ReadProblem> rows = rowProblems(problems);
    if (a.rejects) {
        if (Outcome stop = writeOutput(a.rejects, formatRejectedRows(rows))) return stop;
    }
    if (a.strict && !rows.empty())
        return failed(displayName(a.inputs[0]) + ": " + std::to_string(rows.size()) +
                      " rows left out or without a usable number (--strict)");
    return {};
}

// What --strict refuses must be known before anything becomes visible, so the input is read once
// beforehand when the output shows as it is made: on standard output, or as split files that are
// put in place as they fill. A single file only takes its place at the end anyway.
bool checksBeforeWriting(const Arguments& a) {
    return a.strict && (a.split || toStandardOutput(a.output));
}

// Reads the input with `read`, handing each contact to `each` as it comes, and reports the problems;
// first once without handing anything on where checksBeforeWriting says so. `read` returns
// what ended the run while it read (the output failed, the columns were refused), which is passed
// on before anything is reported.
// Returns the problems met.
template <typename Read>
Result<std::vector<ReadProblem>> readAndReport(const Arguments& a, std::string_view input, Read read,
                                               const ContactSink& each) {
    std::vector<ReadProblem> problems;
    const bool checkFirst = checksBeforeWriting(a);
    if (checkFirst) {
        const ContactSink none = [](const Contact&) {};
        if (Outcome stop = read(input, none, problems)) return std::move(*stop);
        if (Outcome stop = reportProblems(a, problems)) return std::move(*stop);
    }
    std::vector<ReadProblem> met;
    if (Outcome stop = read(input, each, met)) return std::move(*stop);
    if (!checkFirst) {
        if (Outcome stop = reportProblems(a, met)) return std::move(*stop);
    }
    return met;
}

// Which columns the contacts came from, said when the user could not tell from the file's look: it
// has more than two columns, or the converter had to guess (a failure with --strict).
[[nodiscard]] Outcome tellColumns(const Arguments& a, const ColumnAnswer& answer) {
    const std::string where = displayName(a.inputs[0]);
    if (answer.unknown) return failed(where + ": no column '" + codepage::gbkToUtf8(*answer.unknown) + "'");
    const Columns& columns = answer.columns;
    if (!columns.number) return {};  // the reader says so
    if (!columns.sure && a.strict)
        return failed(where +
                      ": not sure which columns hold the names and numbers (--strict); "
                      "choose them with --name-column and --number-column");
    if (columns.width <= 2 && columns.sure) return {};
    std::string names;
    for (const NameColumn& n : columns.name)
        names += (names.empty() ? "" : " + ") + columnTitle(n.column, answer.header);
    std::string text = columns.name.size() > 1 ? "names from columns " + names
                       : columns.name.empty()  ? std::string("no name column")
                                               : "names from column " + names;
    text += ", numbers from column " + columnTitle(*columns.number, answer.header);
    std::cerr << "quenlo-vcf: " << where << ": " << codepage::gbkToUtf8(text) << '\n';
    if (!columns.sure)
        std::cerr << "quenlo-vcf: " << where
                  << ": not sure of these columns, the best guess was taken; "
                     "choose them with --name-column and --number-column\n";
    return {};
}

// The sheet --sheet names: its name as the workbook lists it, else its number from 1 in the list.
Result<std::optional<std::size_t>> sheetNamed(const Arguments& a, std::string_view bytes) {
    if (!a.sheet) return std::optional<std::size_t>();
    const std::string where = displayName(a.inputs[0]);
    if (spreadsheetKind(bytes) == SpreadsheetKind::None)
        return failed(where + ": --sheet given, but no workbook");
    const SheetList list = listSheets(bytes);
    for (std::size_t i = 0; i < list.sheets.size(); ++i)
        if (list.sheets[i].name == *a.sheet) return std::optional(i);
    std::size_t number = 0;
    const auto parsed = std::from_chars(a.sheet->data(), a.sheet->data() + a.sheet->size(), number);
    if (parsed.ec == std::errc() && parsed.ptr == a.sheet->data() + a.sheet->size() && number >= 1 &&
        number <= list.sheets.size())
        return std::optional(number - 1);
    return failed(where + ": no sheet '" + *a.sheet + "'");
}

// A text file in code page 936, as nearly every CSV file is, to be read through a small buffer
// rather than whole; nothing for what is read whole: standard input and pipes, workbooks and text to
// convert, --sheet, and --strict where readAndReport reads the input twice.
Result<std::unique_ptr<file_io::FileInPieces>> codePageTextInPieces(const Arguments& a) {
    if (a.inputs[0] == "-" || a.sheet || checksBeforeWriting(a))
        return std::unique_ptr<file_io::FileInPieces>();
    auto file = std::make_unique<file_io::FileInPieces>(fs::path(a.inputs[0]));
    if (!file->ok() && file->error() != file_io::FileError::NotRegularFile)
        return cannotRead(a.inputs[0], file->error());
    if (!file->ok() || !isCodePageText(file->bytes(), file->atEnd())) file.reset();
    return file;
}

[[nodiscard]] Outcome csvToVcf(const Arguments& a) {
    // Every row's number is looked up in the plans, which take a while to load: they load meanwhile.
    const std::jthread plans(loadNumberPlans);
    Result<std::unique_ptr<file_io::FileInPieces>> pieces = codePageTextInPieces(a);
    if (!pieces) return pieces.stop();
    file_io::FileInPieces* const file = pieces->get();
    std::string whole;
    if (!file) {
        Result<std::string> csv = readInput(a.inputs[0]);
        if (!csv) return csv.stop();
        whole = std::move(*csv);
    }
    const Result<std::optional<std::size_t>> sheetOrStop = sheetNamed(a, whole);
    if (!sheetOrStop) return sheetOrStop.stop();
    const std::optional<std::size_t> sheet = *sheetOrStop;
    cli::RecordOutput out(outputFile(a.output), a.target, a.split, std::cout);
    bool told = false;
    // A sheet with further fields (the one vcf2csv writes) gives each row's card record; the pass
    // that only checks for --strict (see readAndReport) writes none.
    const CardSink cards = [&](const Card& c) { out.add(c); };
    const CardSink noCards = [](const Card&) {};
    bool checking = checksBeforeWriting(a);
    const auto read = [&](std::string_view text, const ContactSink& each,
                          std::vector<ReadProblem>& met) -> Outcome {
        const ColumnChoice choice{a.columns, {}, sheet, true};
        const CardSink& sink = std::exchange(checking, false) ? noCards : cards;
        const ColumnAnswer answer = file ? readCsvContactsAndCards(*file, choice, each, sink, met)
                                         : readCsvContactsAndCards(text, choice, each, sink, met);
        if (file && !file->ok()) return cannotRead(a.inputs[0], file->error());
        // The reader cannot be stopped part-way: an output that failed meanwhile took no more records.
        if (out.failure()) return out.failure();
        if (told) return {};
        told = true;
        return tellColumns(a, answer);
    };
    const Result<std::vector<ReadProblem>> problems =
        readAndReport(a, whole, read, [&](const Contact& c) { out.add(c.name, c.number); });
    if (!problems) return problems.stop();
    // A spreadsheet that could not be read has said why; it gives no contact at all.
    const bool unreadable = std::any_of(problems->begin(), problems->end(),
                                        [](const ReadProblem& p) { return stopsReading(p.kind); });
    if (out.count() == 0)
        return failed(displayName(a.inputs[0]) + (unreadable ? ": not converted" : ": no contact found"));
    return out.commit();
}

bool isXlsxName(const std::optional<std::string>& output) {
    if (toStandardOutput(output)) return false;
    const std::string extension = fs::path(*output).extension().string();
    return extension.size() == 5 && ascii::equalsNoCase(extension, ".xlsx");
}

// Several files, a sheet or all fields: every card is read first, since the columns depend on all of
// them and a card is compared with those of the files before it.
[[nodiscard]] Outcome cardsToTable(const Arguments& a) {
    CardMerger merger;
    std::vector<ReadProblem> rows;
    for (const std::string& input : a.inputs) {
        const Result<std::string> vcf = readInput(input);
        if (!vcf) return vcf.stop();
        std::vector<ReadProblem> problems;
        readVcfCards(
            *vcf, [&](const Card& card) { merger.add(card); }, problems);
        warn(input, problems);
        for (ReadProblem& row : rowProblems(problems))
            rows.push_back(std::move(row));
        merger.nextFile();
    }
    if (a.rejects) {
        if (Outcome stop = writeOutput(a.rejects, formatRejectedRows(rows))) return stop;
    }
    if (a.strict && !rows.empty())
        return failed(std::to_string(rows.size()) + " rows left out or without a usable number (--strict)");
    const std::vector<Card>& cards = merger.cards();
    if (cards.empty()) return failed(std::string(cli::kNoVcardRecord));
    if (merger.merged() > 0)
        std::cerr << "quenlo-vcf: " << merger.merged()
                  << " contacts found in an earlier file too, written once\n";
    if (isXlsxName(a.output)) {
        std::error_code error;
        const std::optional<std::string> workbook = formatXlsxFile(cards, &error);
        if (!workbook && error == std::errc::file_too_large)
            return failed(std::to_string(cards.size()) + " contacts are more than one sheet holds (" +
                          std::to_string(kXlsxMostCards) + ")");
        if (!workbook) return cannotWrite(*a.output, error);
        return writeOutput(a.output, *workbook);
    }
    if (a.allFields) return writeOutput(a.output, formatCardCsvFile(cards));
    std::string csv(kCsvHeaderLine);
    for (const Card& card : cards)
        appendCsvLine(csv, contactOf(card));
    return writeOutput(a.output, csv);
}

[[nodiscard]] Outcome vcfToCsv(const Arguments& a) {
    if (a.inputs.size() > 1 || a.allFields || isXlsxName(a.output)) return cardsToTable(a);
    std::optional<cli::ChunkedOutput> out;  // made with the first contact: nothing is written for none
    const ContactSink each = [&](const Contact& c) {
        if (!out) {
            out.emplace(outputFile(a.output));
            out->text() += kCsvHeaderLine;
        }
        appendCsvLine(out->text(), c);
        out->appended();
    };
    const auto outputFailure = [&] { return out ? out->failure() : Outcome(); };
    // A regular file is read a few MiB at a time, its pieces side by side on both cores: a million
    // records are never held whole. Standard input, pipes and --strict to standard output (which
    // reads the input twice when the output shows as it is made, see readAndReport) read it whole.
    bool read = false;
    if (a.inputs[0] != "-" && !(a.strict && toStandardOutput(a.output))) {
        std::vector<ReadProblem> problems;
        std::error_code error;
        read = cli::readVcfFileSideBySide(a.inputs[0], each, problems, &error);
        if (read) {
            if (Outcome stop = outputFailure()) return stop;
            if (Outcome stop = reportProblems(a, problems)) return stop;
        } else if (error != file_io::FileError::NotRegularFile) {
            return cannotRead(a.inputs[0], error);
        }
    }
    if (!read) {
        const Result<std::string> vcf = readInput(a.inputs[0]);
        if (!vcf) return vcf.stop();
        const auto readWhole = [&](std::string_view text, const ContactSink& sink,
                                   std::vector<ReadProblem>& met) -> Outcome {
            readVcfCode(text, sink, met);
            return outputFailure();
        };
        const Result<std::vector<ReadProblem>> problems = readAndReport(a, *vcf, readWhole, each);
        if (!problems) return problems.stop();
    }
    if (!out) return failed(displayName(a.inputs[0]) + ": " + std::string(cli::kNoVcardRecord));
    return out->commit();
}

[[nodiscard]] Outcome dedupe(const Arguments& a) {
    // Like generate, read UTF-8 lists (and their byte-order mark) as the code page they are written in.
    const Result<ListText> numberList = listText(a.inputs[0]);
    if (!numberList) return numberList.stop();
    const std::vector<std::string> numbers = splitEntries(numberList->text());
    if (numbers.empty()) return failed(displayName(a.inputs[0]) + ": no numbers");
    const std::vector<std::size_t> keep = firstOccurrences(numbers);
    if (!a.names) return writeOutput(a.output, linesOf(numbers, keep));
    const Result<ListText> nameList = listText(*a.names);
    if (!nameList) return nameList.stop();
    const std::vector<std::string> names = splitEntries(nameList->text());
    if (names.size() != numbers.size()) return failed(std::string(cli::kCountsMustMatch));
    const std::string keptNames = linesOf(names, keep);
    const std::string keptNumbers = linesOf(numbers, keep);
    if (toStandardOutput(a.namesOut) || toStandardOutput(a.output)) {
        // Names first: if they cannot be written, the numbers stay as they were too.
        if (Outcome stop = writeOutput(a.namesOut, keptNames)) return stop;
        return writeOutput(a.output, keptNumbers);
    }
    // The two lists stay paired: both files are replaced, or neither.
    const file_io::FileContent files[] = {{fs::path(*a.namesOut), keptNames},
                                          {fs::path(*a.output), keptNumbers}};
    file_io::WriteFailure notWritten;
    if (!file_io::writeFilesAtomically(files, &notWritten))
        return cannotWrite(notWritten.path, notWritten.error);
    return {};
}

[[nodiscard]] Outcome sample(const Arguments& a) {
    std::error_code ec;
    if (a.output && fs::is_directory(fs::path(*a.output), ec))
        return writeOutput(sampleCsvFilePath(*a.output).string(), kSampleCsvText);
    return writeOutput(a.output, kSampleCsvText);
}

[[nodiscard]] Outcome convert(const std::vector<std::string>& args) {
    const Result<Arguments> parsed = parseArguments(args);
    if (!parsed) return parsed.stop();
    const Arguments& a = *parsed;
    if (Outcome stop = checkRejectsFile(a)) return stop;
    if (a.command == "generate") return generate(a);
    if (a.command == "csv2vcf") return csvToVcf(a);
    if (a.command == "vcf2csv") return vcfToCsv(a);
    if (a.command == "dedupe") return dedupe(a);
    return sample(a);
}

int run(const std::vector<std::string>& args) {
    for (const auto& arg : args) {
        if (arg == "--") break;
        if (arg == "-h" || arg == "--help") {
            std::cout << kUsage;
            return std::cout.flush() ? kSuccess : kFailure;
        }
    }
    const Outcome stop = convert(args);
    if (!stop) return kSuccess;
    std::cerr << "quenlo-vcf: " << stop->reason << '\n';
    if (stop->code == kUsageError) std::cerr << "Try 'quenlo-vcf --help'.\n";
    return stop->code;
}

}  // namespace

int main(int argc, char** argv) {
    // A closed pipe downstream is an ordinary write failure here, not a reason to die by a signal.
    std::signal(SIGPIPE, SIG_IGN);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Every failure comes back to run() as a result; memory running out is the one left to end a
    // step by an exception.
    try {
        return run(args);
    } catch (const std::bad_alloc&) {
        std::cerr << "quenlo-vcf: out of memory\n";
        return kFailure;
    }
}
