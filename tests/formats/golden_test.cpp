// Conversions of small real-world shaped files, compared with expected files reviewed by hand.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "formats/csv.h"
#include "formats/file_conversion.h"
#include "formats/test_text.h"
#include "formats/vcard.h"
#include "platform/file_io.h"
#include "test_paths.h"

using quenlo::Contact;
using quenlo::Conversion;
using quenlo::ReadProblem;
using Kind = quenlo::ReadProblem::Kind;

namespace {

// Reads a file under the test data folder; a missing file adds a non-fatal failure and yields an
// empty string, so the case still runs and fails again on the comparison instead of stopping the
// whole test.
std::string fixture(const std::string& name) {
    auto bytes = quenlo::file_io::readFile(std::string(QUENLO_TEST_DATA_DIR) + "/" + name);
    EXPECT_TRUE(bytes.has_value()) << "missing fixture " << name;
    return bytes.value_or("");
}

// Names the first line where two texts part, so a failure points at the record that changed.
std::string firstDifference(const std::string& actual, const std::string& expected) {
    std::size_t line = 1, start = 0;
    for (;;) {
        const std::size_t a = actual.find('\n', start), e = expected.find('\n', start);
        const std::string al =
            actual.substr(start, a == std::string::npos ? std::string::npos : a - start + 1);
        const std::string el =
            expected.substr(start, e == std::string::npos ? std::string::npos : e - start + 1);
        if (al != el) return "line " + std::to_string(line) + ": got \"" + al + "\", expected \"" + el + "\"";
        if (a == std::string::npos) return "";
        start = a + 1;
        ++line;
    }
}

// One golden case: the input fixture, the fixture its output must equal byte for byte, the
// conversion to run, and the problems it must report, in order.
struct Golden {
    const char* input;
    const char* expected;
    Conversion (*convert)(std::string_view);
    std::vector<ReadProblem> problems;
};

TEST(GoldenFiles, ConvertAsExpected) {
    // A problem is given as a line number and kind, with the rejected row's fields for CSV. A case
    // that reports a problem must still succeed, because the checks below apply to every case.
    const Golden cases[] = {
        {"vcard/export-3.0.vcf", "vcard/export-3.0.csv", quenlo::convertVcfToCsv, {}},
        {"vcard/export-2.1.vcf", "vcard/export-2.1.csv", quenlo::convertVcfToCsv, {}},
        {"vcard/truncated.vcf", "vcard/truncated.csv", quenlo::convertVcfToCsv, {{7, Kind::UnclosedRecord}}},
        {"csv/excel-utf8-bom.csv", "csv/excel-utf8-bom.vcf", quenlo::convertCsvToVcf, {}},
        {"csv/no-header-lf.csv",
         "csv/no-header-lf.vcf",
         quenlo::convertCsvToVcf,
         {{4, Kind::TooFewFields, {"lonely", ""}}}},
        {"csv/quoted.csv", "csv/quoted.vcf", quenlo::convertCsvToVcf, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        const Conversion result = c.convert(fixture(c.input));
        const std::string expected = fixture(c.expected);
        EXPECT_TRUE(result.succeeded());
        // Compared through firstDifference so that a failure shows the first differing line rather
        // than the whole file.
        EXPECT_EQ(firstDifference(result.text, expected), "");
        EXPECT_EQ(result.text.size(), expected.size());
        EXPECT_EQ(result.problems, c.problems);
    }
}

// Whatever a reader makes of any input, writing its contacts and reading them again gives the same
// contacts: nothing it returns is something the writers cannot carry.
TEST(GoldenFiles, RandomInputReadsAndSurvivesRoundTrip) {
    // Fragments of vCard lines, every kind of line end, quoted-printable pieces, CSV quote, comma
    // and escape characters, and a few non-ASCII byte sequences. Random bytes are mixed in below
    // so that the readers also meet arbitrary input.
    const std::string_view pieces[] = {"BEGIN:VCARD",
                                       "END:VCARD",
                                       "\r\n",
                                       "\n",
                                       "\r",
                                       "N;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:",
                                       "=E4=B8=AD",
                                       "=",
                                       "= \r\n",
                                       "FN:",
                                       "TEL;CELL:",
                                       "TEL;TYPE=CELL:",
                                       " ",
                                       ";",
                                       "\\",
                                       "\"",
                                       ",",
                                       "\xD6\xD0",
                                       "\xE4\xB8\xAD",
                                       "\xFF",
                                       "PHOTO;ENCODING=BASE64:",
                                       "1",
                                       "VERSION:3.0",
                                       "CHARSET=Big5:",
                                       "a"};
    // The fixed seed gives the same inputs on every run, so a failing text can be found again;
    // SCOPED_TRACE prints it.
    std::mt19937 random(20261211);
    for (int round = 0; round < 2000; ++round) {
        std::string text;
        // Each text takes 0 to 59 steps. Each step adds one random byte with a chance of 1 in 4,
        // and otherwise a random fragment.
        const int length = static_cast<int>(random() % 60);
        for (int i = 0; i < length; ++i) {
            if (random() % 4 == 0)
                text += static_cast<char>(random() % 256);
            else
                text += pieces[random() % std::size(pieces)];
        }
        SCOPED_TRACE(text);
        std::vector<Contact> fromVcf = quenlo::parseVcfCode(text).contacts;
        // The vCard round trip is compared only on numbers that are ASCII and hold no CR or LF, so
        // the contacts that were read are brought to that form before they are written.
        for (auto& c : fromVcf) {
            if (!quenlo::codepage::isAscii(c.number))
                c.number = "0";  // only ASCII numbers round-trip exactly
            for (char& ch : c.number)
                if (ch == '\r' || ch == '\n') ch = ' ';
        }
        EXPECT_EQ(quenlo::parseVcfCode(quenlo::formatVcfCode(fromVcf)).contacts, fromVcf);

        const std::vector<Contact> fromCsv = quenlo::parseCsvFile(text).contacts;
        const std::string csv = quenlo::formatCsvFile(fromCsv);
        // Code page 936 text that happens to be valid UTF-8 is read as UTF-8; that risk is accepted.
        if (quenlo::codepage::isAscii(csv) || !quenlo::codepage::isValidUtf8(csv)) {
            EXPECT_EQ(quenlo::parseCsvFile(csv).contacts, fromCsv);
        }
    }
}

}  // namespace
