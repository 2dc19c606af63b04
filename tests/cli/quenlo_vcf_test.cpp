// Runs the built quenlo-vcf on small inputs and checks its bytes, messages and exit codes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "formats/csv.h"
#include "formats/sample_csv.h"
#include "formats/vcard.h"
#include "gbk.h"
#include "platform/codepage.h"
#include "platform/file_io.h"
#include "scratch_folder.h"
#include "test_paths.h"

namespace fs = std::filesystem;
using quenlo::file_io::readFile;
using quenlo::file_io::writeFileAtomically;

namespace {

struct Outcome {
    int exitCode = -1;
    bool signalled = false;
    std::string out;
    std::string err;
};

// Wraps an argument in single quotes for the POSIX shell. Each ' inside becomes '\'' (close,
// escaped quote, reopen), so a'b becomes 'a'\''b' and every byte reaches the tool as given.
std::string quoted(const std::string& arg) {
    std::string q = "'";
    for (char c : arg)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

class QuenloVcf : public ::testing::Test {
  protected:
    // The scratch folder is made per test. dir_ is declared after it, so dir_ is initialised from
    // a folder that already exists.
    ScratchFolder scratch_{"vcf-cli"};
    const fs::path dir_ = scratch_.path();

    // Writes `bytes` under `name` in the scratch folder. A failed write is a non-fatal failure,
    // and the path is returned all the same.
    fs::path file(const std::string& name, const std::string& bytes) {
        fs::path p = dir_ / name;
        EXPECT_TRUE(writeFileAtomically(p, bytes));
        return p;
    }

    // With `fullDisk`, standard output is a device where every write fails for want of space.
    Outcome runTool(const std::vector<std::string>& args, const std::string& input = "",
                    bool fullDisk = false) {
        // Standard input always comes from a file, empty by default, so the tool never waits on
        // the terminal.
        const fs::path in = file(".stdin", input);
        // The run starts in the scratch folder, so relative names in args, and the messages that
        // echo them, stay as short as given.
        std::string command =
            "cd " + quoted(dir_.string()) + " && " + quoted(std::string(QUENLO_BIN_DIR) + "/quenlo-vcf");
        for (const auto& a : args)
            command += " " + quoted(a);
        command += fullDisk ? " <.stdin >/dev/full 2>.stderr" : " <.stdin >.stdout 2>.stderr";
        // std::system runs the line through /bin/sh and returns its wait status.
        const int status = std::system(command.c_str());
        Outcome r;
        // The shell returns 126 or 127 when the tool cannot be run, and 128+n when the tool dies
        // of signal n. So a normal shell exit of 126 or more counts as signalled too.
        r.signalled = WIFSIGNALED(status) || (WIFEXITED(status) && WEXITSTATUS(status) >= 126);
        if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
        r.out = readFile(dir_ / ".stdout").value_or("<none>");
        r.err = readFile(dir_ / ".stderr").value_or("<none>");
        // The three stream files are removed before returning, so a fileCount taken around a run
        // sees only the files the tool made.
        fs::remove(dir_ / ".stdin");
        fs::remove(dir_ / ".stdout");
        fs::remove(dir_ / ".stderr");
        return r;
    }

    // A run that read `input` from a file as another run read it from standard input: the same exit,
    // warnings (but for the name) and records, pieces.vcf and whole.vcf.
    // `extension`: of the two outputs, pieces.* and whole.*.
    void expectTheSameRun(const Outcome& pieces, const Outcome& whole, const std::string& input,
                          const std::string& extension = ".vcf") const {
        EXPECT_EQ(pieces.exitCode, 0);
        EXPECT_EQ(whole.exitCode, 0);
        // Every "<stdin>" (7 characters) in the whole run's warnings is replaced by the file's
        // name, so both runs must say the same lines in the same order.
        std::string said = whole.err;
        for (std::size_t at = 0; (at = said.find("<stdin>", at)) != std::string::npos;)
            said.replace(at, 7, input);
        EXPECT_EQ(pieces.err, said);
        // A missing output falls back to "" on one side and "-" on the other, so it never passes
        // as equal. EXPECT_TRUE keeps whole files out of the failure text.
        EXPECT_TRUE(readFile(dir_ / ("pieces" + extension)).value_or("") ==
                    readFile(dir_ / ("whole" + extension)).value_or("-"));
    }

    std::size_t fileCount() const {
        // Counts entries directly in the scratch folder, not those in its subfolders.
        return std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    }
};

std::string fixture(const std::string& name) {
    // Reads test data by relative name. A missing file yields a marker that matches no expected
    // output.
    return readFile(std::string(QUENLO_TEST_DATA_DIR) + "/" + name).value_or("<missing fixture>");
}

// The records the default target writes for the two names used below. Each name appears as
// quoted-printable bytes, with a BDAY line of zeros.
const std::string kZhangSanRecord =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=E4=B8=89\r\n"
    "TEL;CELL:13000000001\r\nBDAY:00000000\r\nEND:VCARD\r\n";
const std::string kLiSiRecord =
    "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=9D=8E=E5=9B=9B\r\n"
    "TEL;CELL:13000000002\r\nBDAY:00000000\r\nEND:VCARD\r\n";

TEST_F(QuenloVcf, HelpAndUsageErrors) {
    // Help goes to standard output with exit 0 and names every target, each with two spaces before
    // it and one after.
    const Outcome help = runTool({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_NE(
        help.out.find("quenlo-vcf generate NAMES.txt NUMBERS.txt [--target T] [-o OUT.vcf [--split N]]"),
        std::string::npos);
    for (const auto& target : quenlo::vcardTargetNames())
        EXPECT_NE(help.out.find("  " + std::string(target.name) + " "), std::string::npos) << target.name;

    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each of these is refused before any input is read. --split needs -o naming a file, not "-".
    // It takes only a plain count above 0: 0 is refused as not above 0, while -1 and 1e3 are not
    // counts at all. Names ending in a slash, ".", or ".." are folders by their spelling alone,
    // whether given to -o, --rejects or --names-out.
    const Case cases[] = {
        {{}, "quenlo-vcf: no command given\n"},
        {{"convert", "a"}, "quenlo-vcf: unknown command 'convert'\n"},
        {{"csv2vcf"}, "quenlo-vcf: csv2vcf takes 1 input file, got 0\n"},
        {{"generate", "a"}, "quenlo-vcf: generate takes 2 input files, got 1\n"},
        {{"vcf2csv", "a", "-x"}, "quenlo-vcf: unknown option '-x' for vcf2csv\n"},
        {{"vcf2csv", "a", "--names", "b"}, "quenlo-vcf: unknown option '--names' for vcf2csv\n"},
        {{"sample", "-o"}, "quenlo-vcf: -o needs a file name\n"},
        {{"sample", "-o", "a", "-o", "b"}, "quenlo-vcf: -o given twice\n"},
        {{"dedupe", "a", "--names", "b"}, "quenlo-vcf: --names and --names-out go together\n"},
        {{"generate", "-", "-"}, "quenlo-vcf: standard input can be read only once\n"},
        {{"dedupe", "a", "--strict"}, "quenlo-vcf: unknown option '--strict' for dedupe\n"},
        {{"csv2vcf", "a", "--rejects"}, "quenlo-vcf: --rejects needs a file name\n"},
        {{"csv2vcf", "a", "--rejects", "-"},
         "quenlo-vcf: --rejects and the output cannot both go to standard output\n"},
        {{"generate", "a", "b", "--target", "vcard40"},
         "quenlo-vcf: unknown target 'vcard40' (vcard21, vcard21-nobday, vcard30)\n"},
        {{"csv2vcf", "a", "--target"}, "quenlo-vcf: --target needs a target\n"},
        {{"vcf2csv", "a", "--target", "vcard30"}, "quenlo-vcf: unknown option '--target' for vcf2csv\n"},
        {{"csv2vcf", "a", "--split", "2"}, "quenlo-vcf: --split needs -o OUT.vcf\n"},
        {{"csv2vcf", "a", "--split", "2", "-o", "-"}, "quenlo-vcf: --split needs -o OUT.vcf\n"},
        {{"csv2vcf", "a", "--split", "0", "-o", "x"},
         "quenlo-vcf: --split needs a number of contacts above 0\n"},
        {{"csv2vcf", "a", "--split", "-1", "-o", "x"},
         "quenlo-vcf: --split needs a number of contacts, not '-1'\n"},
        {{"csv2vcf", "a", "--split", "1e3", "-o", "x"},
         "quenlo-vcf: --split needs a number of contacts, not '1e3'\n"},
        {{"dedupe", "a", "--split", "2", "-o", "x"}, "quenlo-vcf: unknown option '--split' for dedupe\n"},
        {{"csv2vcf", "a", "--header", "--no-header"},
         "quenlo-vcf: --header and --no-header given together or twice\n"},
        {{"csv2vcf", "a", "--number-column"}, "quenlo-vcf: --number-column needs a column\n"},
        {{"csv2vcf", "a", "--name-column", "A", "--name-column", "B", "--name-column", "C", "--name-column",
          "D"},
         "quenlo-vcf: --name-column given more than three times\n"},
        {{"vcf2csv", "a", "--name-column", "A"}, "quenlo-vcf: unknown option '--name-column' for vcf2csv\n"},
        {{"csv2vcf", "a", "-o", "dir/"}, "quenlo-vcf: -o needs a file name, not the folder 'dir/'\n"},
        {{"generate", "a", "b", "-o", ".", "--split", "2"},
         "quenlo-vcf: -o needs a file name, not the folder '.'\n"},
        {{"vcf2csv", "a", "-o", "x/.."}, "quenlo-vcf: -o needs a file name, not the folder 'x/..'\n"},
        {{"csv2vcf", "a", "--rejects", "dir/", "-o", "x"},
         "quenlo-vcf: --rejects needs a file name, not the folder 'dir/'\n"},
        {{"dedupe", "a", "--names", "b", "--names-out", "./"},
         "quenlo-vcf: --names-out needs a file name, not the folder './'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome r = runTool(c.args);
        // Usage errors end with exit 2, give one line pointing to --help, and write nothing to
        // standard output.
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, c.message + "Try 'quenlo-vcf --help'.\n");
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(QuenloVcf, GeneratePairsEntriesFromUtf8OrGbkFiles) {
    // Names in UTF-8 with blanks around them and a blank line, and the same names in code page
    // 936, give the same two records. Blanks are trimmed and blank lines skipped, whatever the
    // encoding.
    file("names.txt",
         "  \xE5\xBC\xA0\xE4\xB8\x89\r\n\r\n\xE6\x9D\x8E\xE5\x9B\x9B\t\n");  // UTF-8, blanks around
    file("names-gbk.txt", "\xD5\xC5\xC8\xFD\r\n\xC0\xEE\xCB\xC4\r\n");
    // The last number has no line end and is still read.
    file("numbers.txt", "13000000001\n13000000002");
    const Outcome toStdout = runTool({"generate", "names.txt", "numbers.txt"});
    EXPECT_EQ(toStdout.exitCode, 0);
    EXPECT_EQ(toStdout.out, kZhangSanRecord + kLiSiRecord);
    EXPECT_EQ(toStdout.err, "");

    // "-" reads the numbers from the given standard input. With -o, the records go to the file and
    // standard output stays empty.
    const Outcome toFile =
        runTool({"generate", "names-gbk.txt", "-", "-o", "out.vcf"}, "13000000001\n13000000002\n");
    EXPECT_EQ(toFile.exitCode, 0);
    EXPECT_EQ(toFile.out, "");
    EXPECT_EQ(readFile(dir_ / "out.vcf").value_or(""), kZhangSanRecord + kLiSiRecord);
}

TEST_F(QuenloVcf, GenerateRefusesWithTheWindowsMessages) {
    file("names.txt", "\xD5\xC5\xC8\xFD\r\n");
    file("two.txt", "1\r\n2\r\n");
    file("blank.txt", " \r\n\r\n");
    file("old.vcf", "previous");
    struct Case {
        std::string names, numbers, message;
    };
    // Lists of blanks count as empty, and one name against two numbers is refused; each refusal
    // uses the window's message.
    const Case cases[] = {
        {"names.txt", "blank.txt", "quenlo-vcf: 请先输入姓名与手机号码\n"},
        {"blank.txt", "two.txt", "quenlo-vcf: 请先输入姓名与手机号码\n"},
        {"names.txt", "two.txt", "quenlo-vcf: 姓名与手机号码数量要保持一致！\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::size_t files = fileCount();
        // Each run exits 1, old.vcf keeps its bytes, and no new file appears, temporaries
        // included.
        const Outcome r = runTool({"generate", c.names, c.numbers, "-o", "old.vcf"});
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(readFile(dir_ / "old.vcf").value_or(""), "previous");
        EXPECT_EQ(fileCount(), files);
    }
}

TEST_F(QuenloVcf, ConvertsBothWays) {
    file("sample.csv", std::string(quenlo::kSampleCsvText));
    const Outcome toVcf = runTool({"csv2vcf", "sample.csv", "-o", "sample.vcf"});
    EXPECT_EQ(toVcf.exitCode, 0);
    EXPECT_EQ(toVcf.err, "");
    const std::string vcf = readFile(dir_ / "sample.vcf").value_or("");
    // The sample CSV converts to formatVcfCode of its parsed contacts, with the default target.
    EXPECT_EQ(vcf, quenlo::formatVcfCode(quenlo::parseCsvFile(quenlo::kSampleCsvText).contacts));

    // Converted back through standard input, the records give the sample text byte for byte.
    const Outcome back = runTool({"vcf2csv", "-"}, vcf);
    EXPECT_EQ(back.exitCode, 0);
    EXPECT_EQ(back.out, quenlo::kSampleCsvText);

    // A 3.0 export converts to the stored CSV fixture.
    const Outcome phone = runTool({"vcf2csv", std::string(QUENLO_TEST_DATA_DIR) + "/vcard/export-3.0.vcf"});
    EXPECT_EQ(phone.exitCode, 0);
    EXPECT_EQ(phone.out, fixture("vcard/export-3.0.csv"));
}

TEST_F(QuenloVcf, Csv2vcfTakesSpreadsheetsByTheirContent) {
    for (const char* sheet : {"sheets/contacts.xlsx", "sheets/contacts.xls"}) {
        SCOPED_TRACE(sheet);
        // Both workbooks are saved as list.csv, so they are told apart by their bytes, not by
        // their name.
        file("list.csv", fixture(sheet));
        const Outcome r = runTool({"csv2vcf", "list.csv"});
        EXPECT_EQ(r.exitCode, 0);
        // More than two columns (a note in column C of the .xlsx): which were taken is said.
        EXPECT_EQ(r.err,
                  std::string_view(sheet).ends_with(".xlsx")
                      ? "quenlo-vcf: list.csv: names from column A (姓名), numbers from column B (手机号)\n"
                      : "");
        // Both workbooks give the records of their parsed contacts, and 13800138000 is among them.
        EXPECT_EQ(r.out, quenlo::formatVcfCode(quenlo::parseCsvFile(fixture(sheet)).contacts));
        EXPECT_NE(r.out.find("TEL;CELL:13800138000\r\n"), std::string::npos);
    }
}

TEST_F(QuenloVcf, Csv2vcfFindsTheColumnsAndSaysWhichItUsed) {
    // A header of seven columns: the name column is C, and two columns hold numbers, E and F.
    file("staff.csv",
         gbk("序号,单位,姓名,岗位,手机,座机,说明\r\n1,星河科技,张三,经理,13800138000,010-62345678,\r\n"
             "2,星河科技,李四,主管,13912345678,010-62345679,新来的\r\n"));
    const std::vector<quenlo::Contact> mobiles = {{gbk("张三"), "13800138000"}, {gbk("李四"), "13912345678"}};
    const std::vector<quenlo::Contact> offices = {{gbk("星河科技"), "010-62345678"},
                                                  {gbk("星河科技"), "010-62345679"}};
    // Columns can be named by header text, letter or 1-based number, so "2" is B. Header text
    // matches with blanks ignored: " 座 机 " finds 座机. Two name columns join their cells, so C and D
    // give 张三经理. With --no-header, the header row becomes a contact too.
    const struct {
        std::vector<std::string> args;
        std::vector<quenlo::Contact> contacts;
        std::string err;
    } cases[] = {
        {{}, mobiles, "quenlo-vcf: staff.csv: names from column C (姓名), numbers from column E (手机)\n"},
        {{"--name-column", "单位", "--number-column", "F"},
         offices,
         "quenlo-vcf: staff.csv: names from column B (单位), numbers from column F (座机)\n"},
        {{"--name-column", "2", "--number-column", " 座 机 "},
         offices,
         "quenlo-vcf: staff.csv: names from column B (单位), numbers from column F (座机)\n"},
        {{"--name-column", "C", "--name-column", "D", "--strict"},
         {{gbk("张三经理"), "13800138000"}, {gbk("李四主管"), "13912345678"}},
         "quenlo-vcf: staff.csv: names from columns C (姓名) + D (岗位), numbers from column E (手机)\n"},
        {{"--no-header", "--name-column", "C", "--number-column", "E"},
         {{gbk("姓名"), gbk("手机")}, mobiles[0], mobiles[1]},
         "quenlo-vcf: staff.csv: names from column C, numbers from column E\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.err);
        std::vector<std::string> args = {"csv2vcf", "staff.csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = runTool(args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, quenlo::formatVcfCode(c.contacts));
        // Only the start of standard error is compared, since other warnings may follow the line
        // naming the columns.
        EXPECT_EQ(r.err.substr(0, c.err.size()), c.err);
    }

    // A header text that no column has is refused with exit 1 and no records.
    const Outcome unknown = runTool({"csv2vcf", "staff.csv", "--number-column", "传真"});
    EXPECT_EQ(unknown.exitCode, 1);
    EXPECT_EQ(unknown.out, "");
    EXPECT_EQ(unknown.err, "quenlo-vcf: staff.csv: no column '传真'\n");

    // A header naming further fields (公司, 职务 ...) gives them too, from the columns found.
    file("fields.csv", gbk("序号,公司,姓名,职务,手机\r\n1,星河科技,张三,经理,13800138000\r\n"));
    // --strict accepts this file, so its columns are no guess. Each record gains ORG and TITLE
    // lines between TEL and BDAY.
    const Outcome fields = runTool({"csv2vcf", "fields.csv", "--strict"});
    EXPECT_EQ(fields.exitCode, 0);
    EXPECT_EQ(fields.out,
              "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E5=BC=A0=E4=B8=89\r\n"
              "TEL;CELL:13800138000\r\nORG;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:"
              "=E6=98=9F=E6=B2=B3=E7=A7=91=E6=8A=80\r\nTITLE;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:"
              "=E7=BB=8F=E7=90=86\r\nBDAY:00000000\r\nEND:VCARD\r\n");

    // Two columns of names and numbers: nothing to say.
    file("plain.csv", std::string(quenlo::kSampleCsvText));
    // A plain two-column CSV gets no line naming its columns.
    const Outcome plain = runTool({"csv2vcf", "plain.csv"});
    EXPECT_EQ(plain.exitCode, 0);
    EXPECT_EQ(plain.err, "");
}

TEST_F(QuenloVcf, Csv2vcfReadsTheSheetNamed) {
    file("book.xlsx", fixture("sheets/contacts.xlsx"));
    // A sheet can be picked by name or by 1-based number; both values here give the same sheet,
    // whose one contact is "not this sheet".
    for (const char* sheet : {"其他", "2"}) {
        SCOPED_TRACE(sheet);
        const Outcome r = runTool({"csv2vcf", "book.xlsx", "--sheet", sheet});
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.out, quenlo::formatVcfCode(std::vector<quenlo::Contact>{{"not this sheet", "1"}}));
    }
    // There is no third sheet, so the run exits 1.
    const Outcome missing = runTool({"csv2vcf", "book.xlsx", "--sheet", "3"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err, "quenlo-vcf: book.xlsx: no sheet '3'\n");
    file("list.csv", std::string(quenlo::kSampleCsvText));
    // --sheet on a text file is refused rather than ignored.
    const Outcome text = runTool({"csv2vcf", "list.csv", "--sheet", "1"});
    EXPECT_EQ(text.exitCode, 1);
    EXPECT_EQ(text.err, "quenlo-vcf: list.csv: --sheet given, but no workbook\n");
}

TEST_F(QuenloVcf, Csv2vcfSaysWhenItGuessedAndStrictRefusesAGuess) {
    // No header row and a third column of text, so the columns are guessed. Row 2's number has
    // text before it, and row 3 has no number.
    file("list.csv", gbk("张三,13800138000,北京\r\n李四,备用号 13912345678,上海\r\n王五,,广州\r\n"));
    const Outcome guess = runTool({"csv2vcf", "list.csv"});
    EXPECT_EQ(guess.exitCode, 0);
    // The guess is said first, then each row's problem with its line.
    EXPECT_EQ(guess.err,
              "quenlo-vcf: list.csv: names from column A, numbers from column B\n"
              "quenlo-vcf: list.csv: not sure of these columns, the best guess was taken; choose them with "
              "--name-column and --number-column\n"
              "quenlo-vcf: list.csv:2: " +
                  gbk("备用号") +
                  " 13912345678: characters a phone cannot read in the number, left out of it\n"
                  "quenlo-vcf: list.csv:3: contact without a number\n");
    // --strict refuses the guess itself with exit 1, and out.vcf is never written.
    const Outcome strict = runTool({"csv2vcf", "list.csv", "--strict", "-o", "out.vcf"});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(
        strict.err,
        "quenlo-vcf: list.csv: not sure which columns hold the names and numbers (--strict); choose them "
        "with --name-column and --number-column\n");
    EXPECT_FALSE(fs::exists(dir_ / "out.vcf"));
    // Named by the user, the columns are no guess.
    EXPECT_EQ(
        runTool({"csv2vcf", "list.csv", "--strict", "--name-column", "A", "--number-column", "B"}).exitCode,
        1);  // the row without a number is still refused
}

TEST_F(QuenloVcf, WarnsAboutProblemsWithLineNumbers) {
    file("cut.vcf", fixture("vcard/truncated.vcf"));
    const Outcome cut = runTool({"vcf2csv", "cut.vcf"});
    EXPECT_EQ(cut.exitCode, 0);
    EXPECT_EQ(cut.out, fixture("vcard/truncated.csv"));
    // The record lacking END:VCARD is still converted, and only its line is named.
    EXPECT_EQ(cut.err, "quenlo-vcf: cut.vcf:7: record without END:VCARD\n");

    // Every row left out is named; of the other problems only the first ten.
    std::string many = "Name,Phone\r\n";
    std::string named;
    for (int i = 0; i < 12; ++i) {
        many += "lonely\r\n";
        named +=
            "quenlo-vcf: <stdin>:" + std::to_string(i + 2) + ": line with fewer than two fields, skipped\n";
    }
    for (int i = 0; i < 12; ++i)
        many += "\"a\"b,13800138000\r\n";
    const Outcome r = runTool({"csv2vcf", "-"}, many);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err.substr(0, named.size()), named);
    EXPECT_NE(r.err.find("quenlo-vcf: <stdin>:23: text after a closing double quote, kept\n"),
              std::string::npos);
    EXPECT_EQ(r.err.find("quenlo-vcf: <stdin>:24:"), std::string::npos);
    EXPECT_NE(r.err.find("quenlo-vcf: <stdin>: 2 more problems\n"), std::string::npos);
}

// A CSV with a number a spreadsheet spoilt and a row without a number: both named, both in the
// rejects file, and --strict refuses the file without writing anything.
TEST_F(QuenloVcf, RejectedRowsNamedSavedAndRefusedWhenStrict) {
    file("list.csv", "Name,Phone\r\na,13000000001\r\nb,1.38E+10\r\nc\r\nd,\"1,38E+10\"\r\ne,12345\r\n");
    const std::string why =
        "quenlo-vcf: list.csv:3: 1.38E+10: number turned into scientific notation by a spreadsheet, digits "
        "lost\n"
        "quenlo-vcf: list.csv:4: line with fewer than two fields, skipped\n";
    // The rejects file has its own header and one row per problem: the name, the number, the line
    // and the reason, the reason in code page 936.
    const std::string rejects =
        "Name, Phone Number, Line, Problem\r\n"
        "b,1.38E+10,3," +
        gbk("号码 1.38E+10 已被表格软件改成科学计数法，无法还原") + "\r\n" + "c,,4," +
        gbk("只有一列，没有号码，已跳过") + "\r\n";

    // Without --strict all four rows are named and the run succeeds, with the rejects file written
    // beside the records.
    const Outcome lenient = runTool({"csv2vcf", "list.csv", "--rejects", "rejects.csv", "-o", "out.vcf"});
    EXPECT_EQ(lenient.exitCode, 0);
    EXPECT_EQ(lenient.err,
              why +
                  "quenlo-vcf: list.csv:5: 1,38E+10: number turned into scientific notation by a "
                  "spreadsheet, digits lost\n"
                  "quenlo-vcf: list.csv:6: 12345: not a valid phone number\n");
    // The doubtful number is written, and named among the rows to mend.
    EXPECT_EQ(readFile(dir_ / "rejects.csv").value_or(""),
              rejects + "d,\"1,38E+10\",5,\"" + gbk("号码 1,38E+10 已被表格软件改成科学计数法，无法还原") +
                  "\"\r\ne,12345,6," + gbk("号码 12345 不是有效的电话号码，请检查位数和号段") + "\r\n");
    EXPECT_NE(readFile(dir_ / "out.vcf").value_or("").find("\r\nTEL;CELL:12345\r\n"), std::string::npos);
    EXPECT_EQ(readFile(dir_ / "out.vcf").value_or("").find("BEGIN:VCARD"), 0u);

    file("list.csv", "Name,Phone\r\na,13000000001\r\nb,1.38E+10\r\nc\r\n");
    file("old.vcf", "previous");
    const Outcome strict =
        runTool({"csv2vcf", "list.csv", "--strict", "--rejects", "r2.csv", "-o", "old.vcf"});
    EXPECT_EQ(strict.exitCode, 1);
    EXPECT_EQ(strict.err,
              why + "quenlo-vcf: list.csv: 2 rows left out or without a usable number (--strict)\n");
    EXPECT_EQ(readFile(dir_ / "old.vcf").value_or(""), "previous");
    EXPECT_EQ(readFile(dir_ / "r2.csv").value_or(""), rejects);

    // Clean input under --strict converts, and its rejects file holds the header alone.
    file("clean.csv", "a,13000000001\r\n");
    // Clean input under --strict says nothing and sends its records to standard output.
    const Outcome clean = runTool({"csv2vcf", "clean.csv", "--strict", "--rejects", "r3.csv"});
    EXPECT_EQ(clean.exitCode, 0);
    EXPECT_EQ(clean.err, "");
    EXPECT_EQ(clean.out.find("BEGIN:VCARD"), 0u);
    EXPECT_EQ(readFile(dir_ / "r3.csv").value_or(""), "Name, Phone Number, Line, Problem\r\n");

    // A card without a number converts, and is named.
    const Outcome card = runTool({"vcf2csv", "-", "--strict"}, "BEGIN:VCARD\r\nFN:a\r\nEND:VCARD\r\n");
    // Under --strict the card's missing number fails the run with exit 1, and nothing goes to
    // standard output.
    EXPECT_EQ(card.exitCode, 1);
    EXPECT_EQ(card.out, "");
    EXPECT_EQ(card.err,
              "quenlo-vcf: <stdin>:1: contact without a number\n"
              "quenlo-vcf: <stdin>: 1 rows left out or without a usable number (--strict)\n");
}

TEST_F(QuenloVcf, FailsWithoutLeavingAnOutputFile) {
    file("header.csv", "Name, Phone Number\r\n");
    file("text.vcf", "no records here\r\n");
    file("plain", "x");
    // The first 1500 bytes of a workbook make a damaged file.
    file("cut.xlsx", fixture("sheets/contacts.xlsx").substr(0, 1500));
    file("last-row.xlsx", fixture("sheets/last-row.xlsx"));
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // Each case exits 1 with nothing on standard output and leaves the folder as it was. Row
    // 1048576 is the last row an .xlsx sheet can hold, so text there is taken as a cut-off list
    // and nothing is read. Empty standard input gives dedupe no numbers.
    const Case cases[] = {
        {{"csv2vcf", "header.csv", "-o", "out"}, "quenlo-vcf: header.csv: no contact found\n"},
        {{"vcf2csv", "text.vcf", "-o", "out"},
         "quenlo-vcf: text.vcf:1: text outside any vCard record\n"
         "quenlo-vcf: text.vcf: no vCard record with a name or number found\n"},
        {{"vcf2csv", "missing.vcf", "-o", "out"}, "quenlo-vcf: missing.vcf: no such file\n"},
        {{"csv2vcf", ".", "-o", "out"}, "quenlo-vcf: cannot read .: Is a directory\n"},
        {{"csv2vcf", "cut.xlsx", "-o", "out"},
         "quenlo-vcf: cut.xlsx: damaged spreadsheet or no worksheet in it, nothing read\n"
         "quenlo-vcf: cut.xlsx: not converted\n"},
        {{"csv2vcf", "last-row.xlsx", "-o", "out"},
         "quenlo-vcf: last-row.xlsx:1048576: text in the sheet's last possible row: the list was likely cut "
         "off there, nothing read\n"
         "quenlo-vcf: last-row.xlsx: not converted\n"},
        {{"dedupe", "-", "-o", "out"}, "quenlo-vcf: <stdin>: no numbers\n"},
        {{"sample", "-o", "plain/out"}, "quenlo-vcf: cannot write plain/out: Not a directory\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const std::size_t files = fileCount();
        const Outcome r = runTool(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.message);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(fileCount(), files);
    }
}

// Inputs and targets a hostile tester brings: what the user is told, and what is left untouched.
TEST_F(QuenloVcf, HostileInputsAndTargets) {
    // A named pipe as output target must be refused and must stay a pipe.
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    // A link to a file that does not exist yet. Writing through it makes missing.vcf, checked
    // below, and the link stays a link.
    fs::create_symlink("missing.vcf", dir_ / "dangling.vcf");
    file("n.txt", "A\r\nB\r\nC\r\n");
    // The first two numbers are the same, for the dedupe case below.
    file("p.txt", "1\r\n1\r\n2\r\n");
    // A UTF-8 byte-order mark before text in code page 936.
    file("mislabelled.csv", "\xEF\xBB\xBF" + quenlo::codepage::utf8ToGbk(
                                                 "姓名,手机号\r\n张三,13800138000\r\n李四,13912345678\r\n"));
    file("bad-name.csv", "h,p\r\na\xFF,13800138000\r\n");
    file("fuzzed.csv", "u\n,\"");
    // Sparse: past the size limit without taking the disk space, refused before any of it is read.
    const fs::path huge = file("huge.csv", "");
    // truncate grows the empty file to one byte past the read limit without writing, leaving it
    // sparse.
    ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(quenlo::file_io::kReadLimit + 1)), 0);
    file("chinese-numbers.txt", gbk("１３８００１３８０００\r\n\r\n13800138000转123\r\r\n1.38E+10\n"));
    file("numbers.csv", gbk("h,p\r\na,１３８００１３８０００\r\nb,13800138000转123\r\n"));
    struct Case {
        const char* what;
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    };
    // Each case checks its exit code and its exact standard error.
    const Case cases[] = {
        {"a pipe as target is refused",
         {"sample", "-o", "fifo"},
         1,
         "quenlo-vcf: cannot write fifo: not a regular file\n"},
        {"a dangling link as target makes its file", {"sample", "-o", "dangling.vcf"}, 0, ""},
        {"two lists stay paired when the second cannot be saved",
         {"dedupe", "p.txt", "--names", "n.txt", "--names-out", "n.txt", "-o", "nope/p.txt"},
         1,
         "quenlo-vcf: cannot write nope/p.txt: No such file or directory\n"},
        {"code page 936 behind a UTF-8 mark",
         {"csv2vcf", "mislabelled.csv", "-o", "m.vcf"},
         0,
         "quenlo-vcf: mislabelled.csv: marked as UTF-8 but written in GBK: read as GBK\n"},
        {"a byte code page 936 lacks",
         {"csv2vcf", "bad-name.csv", "-o", "b.vcf"},
         0,
         "quenlo-vcf: bad-name.csv:2: invalid bytes replaced\n"},
        {"a row of one quoted empty cell",
         {"csv2vcf", "fuzzed.csv", "-o", "f.vcf"},
         1,
         "quenlo-vcf: fuzzed.csv:1: line with fewer than two fields, skipped\n"
         "quenlo-vcf: fuzzed.csv:2: double quote never closed\n"
         "quenlo-vcf: fuzzed.csv: no contact found\n"},
        {"a list larger than any contact list",
         {"csv2vcf", "huge.csv", "-o", "h.vcf"},
         1,
         "quenlo-vcf: cannot read huge.csv: larger than 1024 MiB, more than any contact list\n"},
        {"paired numbers a phone cannot read whole, named with their lines",
         {"generate", "n.txt", "chinese-numbers.txt", "-o", "g.vcf"},
         0,
         gbk("quenlo-vcf: chinese-numbers.txt:3: 13800138000转123: characters a phone cannot read in the "
             "number, left out of it\n"
             "quenlo-vcf: chinese-numbers.txt:5: 1.38E+10: number turned into scientific notation by a "
             "spreadsheet, digits lost\n")},
        {"numbers in full-width digits and with a Chinese character",
         {"csv2vcf", "numbers.csv", "-o", "t.vcf"},
         0,
         gbk("quenlo-vcf: numbers.csv:3: 13800138000转123: characters a phone cannot read in the number, "
             "left "
             "out of it\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
    }
    // The pipe and the link are still what they were, and the sample was written through the link
    // into missing.vcf.
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "dangling.vcf"));
    EXPECT_EQ(readFile(dir_ / "missing.vcf").value_or(""), quenlo::kSampleCsvText);
    // n.txt, given as --names-out, keeps its bytes because writing the numbers failed, so the two
    // lists stay paired.
    EXPECT_EQ(readFile(dir_ / "n.txt").value_or(""), "A\r\nB\r\nC\r\n");
    // The mislabelled file, read as code page 936, gives its two names back in that code page.
    const auto names = quenlo::parseVcfCode(readFile(dir_ / "m.vcf").value_or("")).contacts;
    EXPECT_EQ(names, (std::vector<quenlo::Contact>{{quenlo::codepage::utf8ToGbk("张三"), "13800138000"},
                                                   {quenlo::codepage::utf8ToGbk("李四"), "13912345678"}}));
    // Failed runs leave no output file.
    EXPECT_FALSE(fs::exists(dir_ / "f.vcf"));
    EXPECT_FALSE(fs::exists(dir_ / "h.vcf"));
    const std::string records = readFile(dir_ / "t.vcf").value_or("");
    EXPECT_NE(records.find("\r\nTEL;CELL:13800138000\r\n"), std::string::npos) << records;
    // The Chinese character is dropped and the digits after it kept, so that number becomes
    // 13800138000123, while the full-width digits become 13800138000.
    EXPECT_NE(records.find("\r\nTEL;CELL:13800138000123\r\n"), std::string::npos) << records;
    // Any file whose name starts with ".quenlo-" counts as a leftover temporary, and none may
    // remain.
    std::size_t temporaries = 0;
    for (const auto& entry : fs::directory_iterator(dir_))
        temporaries += entry.path().filename().string().starts_with(".quenlo-");
    EXPECT_EQ(temporaries, 0u);
}

// The ways a run ends that the cases above leave out: every command when standard output cannot be
// written, the refusals of several vCard files read together, and outputs that cannot be saved. Each
// ends with its exit code and says why on its last line, and no output file is left.
TEST_F(QuenloVcf, EveryOtherRefusalHasItsCodeAndLine) {
    file("names.txt", "a\r\nb\r\n");
    file("numbers.txt", "13000000001\r\n13000000002\r\n");
    file("list.csv", "Name,Phone\r\na,13000000001\r\nb,13000000002\r\n");
    file("bad.csv", "Name,Phone\r\na,13000000001\r\nb\r\n");
    file("card.vcf", kZhangSanRecord);
    file("nonum.vcf", "BEGIN:VCARD\r\nFN:a\r\nEND:VCARD\r\n");
    file("text.vcf", "no records here\r\n");
    // Folders stand at names that outputs would take, so writing to those names fails.
    fs::create_directory(dir_ / "taken.vcf");
    fs::create_directory(dir_ / "taken.csv");
    // Taken after all inputs exist; each run below must leave the count at this.
    const std::size_t before = fileCount();
    // Every command, when standard output cannot be written: what it said before, then why it stops.
    struct FullDisk {
        std::vector<std::string> args;
        std::string said;
    };
    // Each command is run once against a full standard output. The vcf2csv case reading card.vcf
    // twice first says that its contact was found already.
    const FullDisk toFullDisk[] = {
        {{"generate", "names.txt", "numbers.txt"}, ""},
        {{"csv2vcf", "list.csv"}, ""},
        {{"csv2vcf", "list.csv", "--strict"}, ""},
        {{"vcf2csv", "card.vcf"}, ""},
        {{"vcf2csv", "card.vcf", "card.vcf"},
         "quenlo-vcf: 1 contacts found in an earlier file too, written once\n"},
        {{"dedupe", "numbers.txt"}, ""},
        {{"dedupe", "numbers.txt", "--names", "names.txt", "--names-out", "-", "-o", "n.txt"}, ""},
        {{"sample"}, ""},
    };
    for (const FullDisk& c : toFullDisk) {
        SCOPED_TRACE(c.args.front() + " " + std::to_string(c.args.size()));
        // With fullDisk set, standard output goes to /dev/full.
        const Outcome r = runTool(c.args, "", true);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_EQ(r.err, c.said + "quenlo-vcf: cannot write to standard output\n");
        EXPECT_EQ(fileCount(), before);
    }
    // The help has nothing to add when it cannot be shown.
    const Outcome help = runTool({"--help"}, "", true);
    // Help writes only to standard output, so a failed write ends with exit 1 and an empty
    // standard error.
    EXPECT_EQ(help.exitCode, 1);
    EXPECT_EQ(help.err, "");

    const auto cannotWrite = [](const std::string& why) { return "quenlo-vcf: cannot write " + why + "\n"; };
    const std::string tryHelp = "Try 'quenlo-vcf --help'.\n";
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string err;
    };
    // Reading text.vcf twice warns once per file, then refuses the whole run. Output under a
    // missing folder or over a folder fails with the system's reason. A rejects file that cannot
    // be written fails the run after the warnings and leaves no o.vcf. 999999999999 is refused as
    // no number of contacts, and a second --number-column is a usage error.
    const Case cases[] = {
        {{"vcf2csv", "text.vcf", "text.vcf"},
         1,
         "quenlo-vcf: text.vcf:1: text outside any vCard record\n"
         "quenlo-vcf: text.vcf:1: text outside any vCard record\n"
         "quenlo-vcf: no vCard record with a name or number found\n"},
        {{"vcf2csv", "nonum.vcf", "card.vcf", "--strict", "-o", "o.csv"},
         1,
         "quenlo-vcf: nonum.vcf:1: contact without a number\n"
         "quenlo-vcf: 1 rows left out or without a usable number (--strict)\n"},
        {{"vcf2csv", "card.vcf", "-o", "nope/book.xlsx"},
         1,
         cannotWrite("nope/book.xlsx: No such file or directory")},
        {{"vcf2csv", "card.vcf", "--all-fields", "-o", "taken.csv"},
         1,
         cannotWrite("taken.csv: Is a directory")},
        {{"vcf2csv", "card.vcf", "-o", "taken.csv"}, 1, cannotWrite("taken.csv: Is a directory")},
        {{"csv2vcf", "list.csv", "-o", "taken.vcf"}, 1, cannotWrite("taken.vcf: Is a directory")},
        {{"generate", "names.txt", "numbers.txt", "-o", "taken.vcf"},
         1,
         cannotWrite("taken.vcf: Is a directory")},
        {{"csv2vcf", "bad.csv", "-o", "o.vcf", "--rejects", "nope/rejects.csv"},
         1,
         "quenlo-vcf: bad.csv:3: line with fewer than two fields, skipped\n" +
             cannotWrite("nope/rejects.csv: No such file or directory")},
        {{"vcf2csv"}, 2, "quenlo-vcf: vcf2csv takes at least one input file\n" + tryHelp},
        {{"csv2vcf", "list.csv", "--split", "999999999999", "-o", "o.vcf"},
         2,
         "quenlo-vcf: --split needs a number of contacts, not '999999999999'\n" + tryHelp},
        {{"csv2vcf", "list.csv", "--number-column", "B", "--number-column", "C"},
         2,
         "quenlo-vcf: --number-column given twice\n" + tryHelp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.err);
        const Outcome r = runTool(c.args);
        EXPECT_EQ(r.exitCode, c.exitCode);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
        // Every case leaves the folder's entry count as it was before the cases.
        EXPECT_EQ(fileCount(), before);
    }
}

// The rejected rows are written last: over an input they would replace the list with its own bad
// rows, over the records they would take their place. However the same file is named, the run is
// refused before anything is read or written.
TEST_F(QuenloVcf, RejectsNeverReplaceAnInputOrTheOutput) {
    const std::string list = "h,p\r\na,13000000001\r\nb\r\n";
    file("bad.csv", list);
    file("card.vcf", kZhangSanRecord);
    file("old.vcf", "previous");
    // A link to the input, which must count as the same file.
    fs::create_symlink("bad.csv", dir_ / "link.csv");
    fs::create_directory(dir_ / "sub");
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    // The same file is reached plainly, through a link, through sub/.., and through ./.
    // out-002.vcf is the second file that -o out.vcf --split 1 would write.
    const Case cases[] = {
        {{"csv2vcf", "bad.csv", "-o", "o.vcf", "--rejects", "bad.csv"},
         "--rejects names the input bad.csv, which it would replace"},
        {{"csv2vcf", "bad.csv", "-o", "o.vcf", "--rejects", "link.csv"},
         "--rejects names the input bad.csv, which it would replace"},
        {{"csv2vcf", "link.csv", "--rejects", "sub/../bad.csv"},
         "--rejects names the input link.csv, which it would replace"},
        {{"vcf2csv", "card.vcf", "--rejects", "./card.vcf"},
         "--rejects names the input card.vcf, which it would replace"},
        {{"csv2vcf", "bad.csv", "--rejects", "new.csv", "-o", "new.csv"},
         "--rejects and -o name the same file new.csv"},
        {{"csv2vcf", "bad.csv", "--rejects", "old.vcf", "-o", "sub/../old.vcf"},
         "--rejects and -o name the same file old.vcf"},
        {{"csv2vcf", "bad.csv", "--rejects", "out-002.vcf", "-o", "out.vcf", "--split", "1"},
         "--rejects names a file of the split output out-002.vcf"},
    };
    const std::size_t before = fileCount();
    // Each case is a usage error with exit 2, and no file changes or appears.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome r = runTool(c.args);
        EXPECT_EQ(r.exitCode, 2);
        EXPECT_EQ(r.err, "quenlo-vcf: " + c.message + "\nTry 'quenlo-vcf --help'.\n");
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(fileCount(), before);
        EXPECT_EQ(readFile(dir_ / "bad.csv").value_or(""), list);
        EXPECT_EQ(readFile(dir_ / "card.vcf").value_or(""), kZhangSanRecord);
        EXPECT_EQ(readFile(dir_ / "old.vcf").value_or(""), "previous");
    }
    // A name that merely looks alike is another file.
    const Outcome other = runTool({"csv2vcf", "bad.csv", "--rejects", "sub/bad.csv", "-o", "out-1.vcf"});
    // sub/bad.csv shares only its last name with the input, so the run succeeds and writes its
    // rejects there, starting with the rejects header.
    EXPECT_EQ(other.exitCode, 0) << other.err;
    EXPECT_EQ(readFile(dir_ / "bad.csv").value_or(""), list);
    EXPECT_EQ(readFile(dir_ / "sub" / "bad.csv").value_or("").find("Name, Phone Number"), 0u);
}

TEST_F(QuenloVcf, DedupeKeepsFirstOccurrencesAndPairs) {
    file("numbers.txt",
         "130 0000 0001\r\n13000000001\r\n+8613000000002\r\n\r\n130-0000-0002\r\n0086 15000000003\n");
    file("names.txt", "a\r\nb\r\nc\r\nd\r\ne\r\n");
    const Outcome plain = runTool({"dedupe", "numbers.txt"});
    EXPECT_EQ(plain.exitCode, 0);
    // The first of each number is kept as it was written, and each line ends in CRLF.
    EXPECT_EQ(plain.out, "130 0000 0001\r\n+8613000000002\r\n0086 15000000003\r\n");

    const Outcome paired =
        runTool({"dedupe", "numbers.txt", "--names", "names.txt", "--names-out", "kept-names.txt"});
    EXPECT_EQ(paired.exitCode, 0);
    EXPECT_EQ(paired.out, plain.out);
    EXPECT_EQ(readFile(dir_ / "kept-names.txt").value_or(""), "a\r\nc\r\ne\r\n");

    file("short.txt", "a\r\n");
    const Outcome mismatch =
        runTool({"dedupe", "numbers.txt", "--names", "short.txt", "--names-out", "x.txt"});
    EXPECT_EQ(mismatch.exitCode, 1);
    EXPECT_EQ(mismatch.err, "quenlo-vcf: 姓名与手机号码数量要保持一致！\n");
    EXPECT_FALSE(fs::exists(dir_ / "x.txt"));
}

TEST_F(QuenloVcf, DedupeReadsUtf8ListsAsTheirCharacters) {
    // The byte-order mark must not stick to the first number and hide its repeat.
    file("numbers.txt",
         "\xEF\xBB\xBF"
         "13000000001\r\n13000000001\r\n15000000002\r\n");
    // The names are in UTF-8, and the kept names are written in code page 936.
    file("names.txt", "张三\r\n李四\r\n王五\r\n");
    const Outcome r = runTool({"dedupe", "numbers.txt", "--names", "names.txt", "--names-out", "kept.txt"});
    EXPECT_EQ(r.exitCode, 0);
    // 13000000001 appears once, so the mark was stripped before the numbers were compared.
    EXPECT_EQ(r.out, "13000000001\r\n15000000002\r\n");
    EXPECT_EQ(readFile(dir_ / "kept.txt").value_or(""), quenlo::codepage::utf8ToGbk("张三\r\n王五\r\n"));
}

TEST_F(QuenloVcf, SampleToStandardOutputFileOrFolder) {
    EXPECT_EQ(runTool({"sample"}).out, quenlo::kSampleCsvText);
    EXPECT_EQ(runTool({"sample", "-o", "s.csv"}).exitCode, 0);
    EXPECT_EQ(readFile(dir_ / "s.csv").value_or(""), quenlo::kSampleCsvText);
    fs::create_directories(dir_ / "folder");
    // With -o naming a folder, the sample goes to sampleCsvFilePath inside it.
    EXPECT_EQ(runTool({"sample", "-o", "folder"}).exitCode, 0);
    EXPECT_EQ(readFile(quenlo::sampleCsvFilePath(dir_ / "folder")).value_or(""), quenlo::kSampleCsvText);
}

TEST_F(QuenloVcf, AnyInputEndsWithSuccessOrFailureNeverASignal) {
    // A fixed seed gives the same inputs on every run.
    std::mt19937 random(7);
    for (int round = 0; round < 12; ++round) {
        // Each round gets 0 to 399 random bytes.
        std::string bytes(random() % 400, '\0');
        for (char& c : bytes)
            c = static_cast<char>(random() % 256);
        // Odd rounds start a vCard whose quoted-printable value ends in a lone '=' before the line
        // break, with the random bytes after it.
        if (round % 2) bytes = "BEGIN:VCARD\r\nN;QUOTED-PRINTABLE:=\r\n" + bytes;
        for (const char* command : {"csv2vcf", "vcf2csv", "dedupe"}) {
            SCOPED_TRACE(std::string(command) + " round " + std::to_string(round));
            const Outcome r = runTool({command, "-"}, bytes);
            EXPECT_FALSE(r.signalled);
            // Only exit codes 0 and 1 are accepted; 2 would mean the arguments were refused.
            EXPECT_TRUE(r.exitCode == 0 || r.exitCode == 1) << r.exitCode << " " << r.err;
        }
    }
}

// ---- Targets and split files.

const std::vector<quenlo::Contact> kFiveContacts = {
    {"\xD5\xC5\xC8\xFD", "13000000001"},  // 张三 in code page 936
    {"Ann", "13000000002"},
    {"a;b", "13000000003"},
    {"a,b", "13000000004"},
    {"a\\b", "13000000005"},
};

// One CRLF-ended line per contact, holding its name when `names` is true and its number otherwise.
std::string linesOfNames(const std::vector<quenlo::Contact>& contacts, bool names) {
    std::string text;
    for (const auto& c : contacts)
        text += (names ? c.name : c.number) + "\r\n";
    return text;
}

std::string csvOf(const std::vector<quenlo::Contact>& contacts) {
    return quenlo::formatCsvFile(contacts);
}

TEST_F(QuenloVcf, EveryTargetFromGenerateAndCsv2vcf) {
    // The names hold ';', ',' and a backslash, so each target's escaping and the CSV quoting are
    // exercised.
    file("names.txt", linesOfNames(kFiveContacts, true));
    file("numbers.txt", linesOfNames(kFiveContacts, false));
    file("in.csv", csvOf(kFiveContacts));
    // For every target by name, generate to standard output and csv2vcf to a file give the same
    // bytes as formatVcfCode for that target.
    for (const auto& target : quenlo::vcardTargetNames()) {
        SCOPED_TRACE(target.name);
        const std::string expected = quenlo::formatVcfCode(kFiveContacts, target.target);
        const std::string name(target.name);
        const Outcome generated = runTool({"generate", "names.txt", "numbers.txt", "--target", name});
        EXPECT_EQ(generated.exitCode, 0);
        EXPECT_EQ(generated.out, expected);
        const Outcome converted = runTool({"csv2vcf", "in.csv", "--target", name, "-o", name + ".vcf"});
        EXPECT_EQ(converted.exitCode, 0);
        EXPECT_EQ(converted.err, "");
        EXPECT_EQ(readFile(dir_ / (name + ".vcf")).value_or(""), expected);
    }
    // The default is the original record.
    EXPECT_EQ(runTool({"csv2vcf", "in.csv"}).out, quenlo::formatVcfCode(kFiveContacts));
    // 3.0 records are UTF-8: 张三 as its UTF-8 bytes, the escapes of RFC 2426.
    const std::string utf8 = runTool({"csv2vcf", "in.csv", "--target", "vcard30"}).out;
    // N carries the name followed by four empty parts separated by ';', and FN the name alone.
    EXPECT_NE(utf8.find("\r\nN:\xE5\xBC\xA0\xE4\xB8\x89;;;;\r\nFN:\xE5\xBC\xA0\xE4\xB8\x89\r\n"),
              std::string::npos);
    // A ';' inside a 3.0 value is escaped with a backslash, in both N and FN.
    EXPECT_NE(utf8.find("\r\nN:a\\;b;;;;\r\nFN:a\\;b\r\n"), std::string::npos);
}

// A file longer than the piece a file is read in at a time (standard input is read whole) gives the
// same records and warnings, with rows that are no contacts and a quoted name over two lines
// throughout.
TEST_F(QuenloVcf, Csv2vcfReadsALongFileInPiecesAsItReadsItWhole) {
    std::string csv = gbk("姓名,手机\r\n");
    // Rows are added until the text is over two pieces plus 1000 bytes. Row 7 of every 40 000 is a
    // quoted name across a line break, and row 9 is a name without a number.
    for (std::size_t i = 0; csv.size() < 2 * quenlo::file_io::kPieceBytes + 1000; ++i) {
        const std::string number = std::to_string(13800000000 + i);
        if (i % 40'000 == 7)
            csv += gbk("\"张\r\n三\",") + number + "\r\n";
        else if (i % 40'000 == 9)
            csv += gbk("没有号码") + "\r\n";
        else
            csv += gbk("李四") + std::to_string(i) + "," + number + "\r\n";
    }
    file("in.csv", csv);
    // The file is read in pieces and standard input whole. expectTheSameRun compares warnings with
    // "<stdin>" replaced by in.csv.
    const Outcome pieces = runTool({"csv2vcf", "in.csv", "-o", "pieces.vcf"});
    const Outcome whole = runTool({"csv2vcf", "-", "-o", "whole.vcf"}, csv);
    expectTheSameRun(pieces, whole, "in.csv");
    // The single-field rows were reported.
    EXPECT_NE(whole.err.find("line with fewer than two fields"), std::string::npos);
    // Records are longer than their CSV rows, so a full conversion writes more than it reads.
    EXPECT_GT(readFile(dir_ / "whole.vcf").value_or("").size(), csv.size());
}

// A vCard file of several pieces, read side by side, gives the contacts and warnings of one reading
// (standard input is read whole). The records just before each piece's end are left unclosed, so the
// piece after is read again on from there, as one reading reads it.
TEST_F(QuenloVcf, Vcf2csvReadsALongFileSideBySideAsItReadsItWhole) {
    const std::size_t piece = quenlo::file_io::kPieceBytes;
    std::string vcf;
    // Text is added until it runs past three pieces plus 1000 bytes.
    for (std::size_t i = 0; vcf.size() < 3 * piece + 1000; ++i) {
        // A record begun in the last 2000 bytes of a piece is left without END:VCARD, so the cut
        // falls inside an open record.
        const bool nearACut = vcf.size() % piece > piece - 2000;
        // Record 5 of every 30 000 gets the bad escape "=G" in its name.
        vcf += "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=E6=9D=8E" +
               std::to_string(i) + (i % 30'000 == 5 ? "=G" : "") +
               "\r\nTEL;CELL:" + std::to_string(13800000000 + i) + "\r\n" + (nearACut ? "" : "END:VCARD\r\n");
        // After record 11 of every 30 000, a line outside any record follows.
        if (i % 30'000 == 11) vcf += "stray line\r\n";
    }
    file("in.vcf", vcf);
    const Outcome pieces = runTool({"vcf2csv", "in.vcf", "-o", "pieces.csv"});
    const Outcome whole = runTool({"vcf2csv", "-", "-o", "whole.csv"}, vcf);
    expectTheSameRun(pieces, whole, "in.vcf", ".csv");
    EXPECT_NE(whole.err.find("without END:VCARD"), std::string::npos);
    EXPECT_NE(whole.err.find("outside"), std::string::npos);
    // A loose lower bound showing most records were converted.
    EXPECT_GT(readFile(dir_ / "whole.csv").value_or("").size(), vcf.size() / 10);
}

// Lists longer than a piece, read from files through small buffers, pair as they do read whole (one
// from standard input), warnings and their line numbers included.
TEST_F(QuenloVcf, GenerateReadsLongListsInPiecesAsItReadsThemWhole) {
    std::string names;
    std::string numbers;
    for (std::size_t i = 0; numbers.size() < quenlo::file_io::kPieceBytes + 1000; ++i) {
        // Every third name ends in a lone CR, and the rest end in CRLF.
        names += gbk("张三") + std::to_string(i) + (i % 3 == 0 ? "\r" : "\r\n");
        // Entry 3 of every 50 000 is a number in scientific notation followed by a blank line.
        numbers += i % 50'000 == 3 ? "1.38E+10\n\n" : std::to_string(13800000000 + i) + "\r\n";
    }
    file("names.txt", names);
    file("numbers.txt", numbers);
    const Outcome pieces = runTool({"generate", "names.txt", "numbers.txt", "-o", "pieces.vcf"});
    // Names come from the file both times, and numbers come from standard input in the whole run.
    // The warnings are compared with "<stdin>" replaced by numbers.txt.
    const Outcome whole = runTool({"generate", "names.txt", "-", "-o", "whole.vcf"}, numbers);
    expectTheSameRun(pieces, whole, "numbers.txt");
    // The warnings name standard input, so some were given.
    EXPECT_NE(whole.err.find("<stdin>:"), std::string::npos);
    EXPECT_GT(readFile(dir_ / "whole.vcf").value_or("").size(), names.size() + numbers.size());
}

// Split output names each file on standard output, one per line, and the files hold the contacts
// in order.
TEST_F(QuenloVcf, SplitWritesNumberedWholeFilesAndNamesThem) {
    file("names.txt", linesOfNames(kFiveContacts, true));
    file("numbers.txt", linesOfNames(kFiveContacts, false));
    file("in.csv", csvOf(kFiveContacts));
    struct Case {
        std::vector<std::string> args;
        std::string out;
        std::vector<std::size_t> counts;  // contacts in out-001.vcf, out-002.vcf, ...
    };
    // Five contacts split by 2 make files of 2, 2 and 1, and split by 5 make one file. An output
    // name without an extension gets its number at the end, from out-001 to out-005.
    const Case cases[] = {
        {{"generate", "names.txt", "numbers.txt", "-o", "out.vcf", "--split", "2"},
         "out-001.vcf\nout-002.vcf\nout-003.vcf\n",
         {2, 2, 1}},
        {{"csv2vcf", "in.csv", "--split", "5", "--target", "vcard30", "-o", "out.vcf"}, "out-001.vcf\n", {5}},
        {{"csv2vcf", "in.csv", "--split", "1", "-o", "out"},
         "out-001\nout-002\nout-003\nout-004\nout-005\n",
         {1, 1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.out);
        const std::size_t before = fileCount();
        const Outcome r = runTool(c.args);
        EXPECT_EQ(r.exitCode, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(fileCount(), before + c.counts.size());
        std::vector<quenlo::Contact> all;
        std::size_t part = 0;
        // Walks the listed names. Each file is parsed, counted against counts[part] and removed,
        // so the next case starts from the same folder.
        for (std::size_t start = 0; start < r.out.size(); ++part) {
            const std::size_t end = r.out.find('\n', start);
            const std::string name = r.out.substr(start, end - start);
            start = end + 1;
            const auto read = quenlo::parseVcfCode(readFile(dir_ / name).value_or(""));
            // Stops before counts is indexed past its end when more files are listed than
            // expected.
            ASSERT_LT(part, c.counts.size());
            EXPECT_EQ(read.contacts.size(), c.counts[part]) << name;
            all.insert(all.end(), read.contacts.begin(), read.contacts.end());
            fs::remove(dir_ / name);
        }
        // Read in order, the pieces give the five contacts again.
        EXPECT_EQ(all, kFiveContacts);
    }
}

// The second file cannot be written (a folder stands at its name): the first stays whole and is
// reported, nothing after it is written, and the run fails.
TEST_F(QuenloVcf, SplitThatFailsPartWaySaysWhatWasWritten) {
    file("in.csv", csvOf(kFiveContacts));
    // A folder stands at the second part's name.
    fs::create_directory(dir_ / "out-002.vcf");
    const std::size_t before = fileCount();
    const Outcome r = runTool({"csv2vcf", "in.csv", "--split", "2", "-o", "out.vcf"});
    EXPECT_EQ(r.exitCode, 1);
    // The first file is listed once it is in place, and the error says one file was written.
    EXPECT_EQ(r.out, "out-001.vcf\n");
    EXPECT_EQ(r.err.rfind("quenlo-vcf: cannot write out-002.vcf", 0), 0u) << r.err;
    EXPECT_NE(r.err.find("(1 file written before it)"), std::string::npos) << r.err;
    const std::vector<quenlo::Contact> firstTwo(kFiveContacts.begin(), kFiveContacts.begin() + 2);
    // out-001.vcf holds the first two contacts, whole.
    EXPECT_EQ(readFile(dir_ / "out-001.vcf").value_or(""), quenlo::formatVcfCode(firstTwo));
    EXPECT_FALSE(fs::exists(dir_ / "out-003.vcf"));
    EXPECT_EQ(fileCount(), before + 1);  // no temporary file left behind
}

// A split output over the parts of an earlier, larger run: once this run's parts are in place the
// older ones past them go, so the numbered files hold this run's contacts and no others. Files that
// are no part (another number form, a folder) stay.
TEST_F(QuenloVcf, SplitRemovesOlderPartsPastItsLastOne) {
    file("in.csv", csvOf(kFiveContacts));
    // out-006 and out-007 are parts that a larger run left. out-0008 has four digits and out-x no
    // number, so neither is a part, and out-009 is a folder.
    for (const char* name : {"out-006.vcf", "out-007.vcf", "out-0008.vcf", "out-x.vcf"})
        file(name, "older");
    fs::create_directory(dir_ / "out-009.vcf");
    const Outcome r = runTool({"csv2vcf", "in.csv", "--split", "1", "-o", "out.vcf"});
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "out-001.vcf\nout-002.vcf\nout-003.vcf\nout-004.vcf\nout-005.vcf\n");
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    // Five new parts are in place and 006 and 007 are gone, while the files that are no part stay.
    EXPECT_EQ(names,
              (std::vector<std::string>{"in.csv", "out-0008.vcf", "out-001.vcf", "out-002.vcf", "out-003.vcf",
                                        "out-004.vcf", "out-005.vcf", "out-009.vcf", "out-x.vcf"}));
}

// A split that fails part-way says which parts of an earlier run now follow the new ones.
TEST_F(QuenloVcf, SplitThatFailsPartWaySaysWhichOlderPartsRemain) {
    file("in.csv", csvOf(kFiveContacts));
    // Parts 001 to 007 of an earlier run, with 002 then made a folder.
    for (int part = 1; part <= 7; ++part)
        file("out-00" + std::to_string(part) + ".vcf", "older");
    fs::remove(dir_ / "out-002.vcf");
    fs::create_directory(dir_ / "out-002.vcf");
    const Outcome r = runTool({"csv2vcf", "in.csv", "--split", "2", "-o", "out.vcf"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "out-001.vcf\n");
    // Part 001 is replaced, and 003 to 007 are the five older files now following it.
    EXPECT_EQ(r.err,
              "quenlo-vcf: cannot write out-002.vcf: Is a directory (1 file written before it; 5 files from "
              "out-003.vcf to out-007.vcf are left from an earlier run)\n");
}

// Output that shows as it is made (standard output, split files put in place as they fill) shows
// nothing when --strict refuses the input.
TEST_F(QuenloVcf, StrictRefusalShowsNothingWhereOutputShowsAsItIsMade) {
    file("list.csv", "Name,Phone\r\na,13000000001\r\nb,13000000002\r\nc\r\n");
    const std::size_t before = fileCount();
    const Outcome toStdout = runTool({"csv2vcf", "list.csv", "--strict"});
    EXPECT_EQ(toStdout.exitCode, 1);
    // Nothing reaches standard output before the refusal.
    EXPECT_EQ(toStdout.out, "");
    const Outcome split = runTool({"csv2vcf", "list.csv", "--strict", "--split", "1", "-o", "out.vcf"});
    EXPECT_EQ(split.exitCode, 1);
    EXPECT_EQ(split.out, "");
    EXPECT_EQ(split.err,
              "quenlo-vcf: list.csv:4: line with fewer than two fields, skipped\n"
              "quenlo-vcf: list.csv: 1 rows left out or without a usable number (--strict)\n");
    // No part file appears either.
    EXPECT_EQ(fileCount(), before);

    // Without --strict, the two good rows make two parts.
    const Outcome lenient = runTool({"csv2vcf", "list.csv", "--split", "1", "-o", "out.vcf"});
    EXPECT_EQ(lenient.exitCode, 0);
    EXPECT_EQ(lenient.out, "out-001.vcf\nout-002.vcf\n");
}

}  // namespace
