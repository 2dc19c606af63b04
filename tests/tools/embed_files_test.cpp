/*
 * Checks the embed_files tool in two ways. The table it wrote for this test must list the two
 * fixture files in order, each byte for byte equal to the file in the test data folder. Run as a
 * shell command on bad arguments, the tool must exit with a given status, say a given message on
 * standard error, and leave no output source behind. runTool sends the tool's standard error to a
 * file in a scratch folder, and readBytes reads that file back.
 */
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "test_paths.h"
#include "tools/embedded_table.h"

namespace {

// Reads the whole file as binary; a file that cannot be opened gives an empty string, which the
// table test rejects.
std::string readBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(EmbedFiles, TableHoldsEachFileByItsNameWithEveryByte) {
    const auto files = quenlo::embedded::carriedFiles();
    ASSERT_EQ(files.size(), 2u);
    const struct {
        std::string_view name;
        std::filesystem::path source;
    } expected[] = {
        {"export-2.1.vcf", std::filesystem::path(QUENLO_TEST_DATA_DIR) / "vcard" / "export-2.1.vcf"},
        {"contacts.xls", std::filesystem::path(QUENLO_TEST_DATA_DIR) / "sheets" / "contacts.xls"},
    };
    // Pairs table entries with expected by position, so the table's order must match; the size
    // check above keeps the index in range.
    for (std::size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(std::string(expected[i].name));
        EXPECT_EQ(files[i].name, expected[i].name);
        const std::string bytes = readBytes(expected[i].source);
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(std::string(files[i].bytes.begin(), files[i].bytes.end()), bytes);
    }
    // The binary fixture holds NUL bytes, which a string literal must carry through.
    EXPECT_NE(std::string(files[1].bytes.begin(), files[1].bytes.end()).find('\0'), std::string::npos);
}

// Runs the tool; its exit status, and what it said on standard error.
int runTool(const ScratchFolder& folder, const std::string& arguments, std::string& said) {
    // The arguments go into the shell command as they stand, so each case quotes its own paths;
    // said.txt is overwritten on every run.
    const std::string command =
        std::string(QUENLO_EMBED_FILES) + " " + arguments + " 2>'" + (folder / "said.txt").string() + "'";
    const int status = std::system(command.c_str());
    said = readBytes(folder / "said.txt");
    // A tool ended by a signal gives -1, which matches no case's status.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(EmbedFiles, RefusesWhatItCannotWriteAndLeavesNoSource) {
    ScratchFolder folder("embed");
    std::ofstream(folder / "quote\".png") << "x";
    const std::string out = (folder / "out.cpp").string();
    const struct {
        const char* what;
        std::string arguments;
        int status;
        std::string said;
    } cases[] = {
        {"a table of nothing", "'" + out + "' h.h ns --table", 2,
         "embed_files: --table needs at least one file\n"},
        {"a name that needs escaping",
         "'" + out + "' h.h ns --table '" + (folder / "quote\".png").string() + "'", 2,
         "a file name the table cannot hold"},
        {"a file that is not there", "'" + out + "' h.h ns --table '" + (folder / "gone.png").string() + "'",
         1, "cannot be read"},
        {"a named block without its file", "'" + out + "' h.h ns block", 2, "block: expected NAME=FILE\n"},
    };
    // Every case writes to the same out.cpp, so each check that it is absent also covers the cases
    // before it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string said;
        EXPECT_EQ(runTool(folder, c.arguments, said), c.status);
        EXPECT_NE(said.find(c.said), std::string::npos) << said;
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

}  // namespace
