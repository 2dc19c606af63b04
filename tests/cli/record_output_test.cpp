// The batch converter's output in-process, where a save can be made to fail on cue.
#include "cli/record_output.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "formats/vcard.h"
#include "platform/file_io.h"
#include "scratch_folder.h"

namespace fs = std::filesystem;
using quenlo::Contact;
using quenlo::VcardTarget;
using quenlo::cli::ChunkedOutput;
using quenlo::cli::Outcome;
using quenlo::cli::RecordOutput;

namespace {

class RecordOutputTest : public ::testing::Test {
  protected:
    void TearDown() override {
        quenlo::file_io::testing::failNextWrites(0);
        quenlo::file_io::testing::failRename(0);
    }

    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir_))
            names.insert(entry.path().filename().string());
        return names;
    }
    std::string bytesOf(const char* name) const {
        return quenlo::file_io::readFile(dir_ / name).value_or("<unreadable>");
    }

    ScratchFolder scratch_{"output"};
    const fs::path dir_ = scratch_.path();
};

// While it stands, this process may write files of at most `bytes`; a write past that fails with
// EFBIG (the signal it would also raise is ignored meanwhile).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) : previous_(std::signal(SIGXFSZ, SIG_IGN)) {
        if (::getrlimit(RLIMIT_FSIZE, &limit_) != 0) return;
        const struct rlimit lowered = {bytes, limit_.rlim_max};
        ok_ = ::setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    ~FileSizeLimit() {
        if (ok_) ::setrlimit(RLIMIT_FSIZE, &limit_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool ok() const { return ok_; }

  private:
    struct rlimit limit_ {};
    void (*previous_)(int);
    bool ok_ = false;
};

std::vector<Contact> contacts(std::size_t count) {
    std::vector<Contact> list;
    for (std::size_t i = 0; i < count; ++i)
        list.push_back({"name" + std::to_string(i), std::to_string(13800000000 + i)});
    return list;
}

// Enough records for several chunks: the file is the one string the window would make, byte for byte.
TEST_F(RecordOutputTest, ManyChunksMakeTheSameBytesAsOneString) {
    const std::vector<Contact> list = contacts(100'000);
    for (const auto& target : quenlo::vcardTargetNames()) {
        SCOPED_TRACE(target.name);
        const std::string expected = quenlo::formatVcfCode(list, target.target);
        ASSERT_GT(expected.size(), 2 * ChunkedOutput::kChunkBytes);
        std::ostringstream written;
        RecordOutput out(dir_ / "all.vcf", target.target, std::nullopt, written);
        for (const auto& c : list)
            out.add(c.name, c.number);
        EXPECT_FALSE(out.commit());
        EXPECT_EQ(out.count(), list.size());
        EXPECT_EQ(bytesOf("all.vcf"), expected);
        EXPECT_EQ(written.str(), "");
    }
}

// Once the writing thread runs, the records of names and numbers are made there in batches, and a
// card's record is made by the caller: runs of either, across batch and chunk ends, keep their order.
TEST_F(RecordOutputTest, CardsBetweenBatchesKeepTheirPlace) {
    const std::vector<Contact> list = contacts(100'000);
    std::string expected;
    std::ostringstream written;
    RecordOutput out(dir_ / "mixed.vcf", VcardTarget::Vcard21, std::nullopt, written);
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (i % 9'000 < 3) {  // a few cards in a row, now and then
            quenlo::Card card;
            card.name = list[i].name;
            card.phones.push_back({quenlo::PhoneKind::Home, list[i].number});
            card.emails.push_back("n" + std::to_string(i) + "@example.com");
            quenlo::appendVcardRecord(expected, card);
            out.add(card);
        } else {
            quenlo::appendVcardRecord(expected, list[i]);
            out.add(list[i].name, list[i].number);
        }
    }
    ASSERT_GT(expected.size(), 3 * ChunkedOutput::kChunkBytes);
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(out.count(), list.size());
    EXPECT_TRUE(bytesOf("mixed.vcf") == expected);
}

// A save that fails at the end, or output dropped without commit, leaves the earlier file as it was
// and no temporary file.
TEST_F(RecordOutputTest, AFailedOrDroppedSaveLeavesTheOldFile) {
    ASSERT_TRUE(quenlo::file_io::writeFileAtomically(dir_ / "old.vcf", "previous"));
    {
        std::ostringstream written;
        RecordOutput dropped(dir_ / "old.vcf", VcardTarget::Vcard21, std::nullopt, written);
        dropped.add("a", "1");
    }
    EXPECT_EQ(bytesOf("old.vcf"), "previous");
    EXPECT_EQ(files(), std::set<std::string>{"old.vcf"});

    quenlo::file_io::testing::failNextWrites(1);
    ChunkedOutput out(dir_ / "old.vcf");
    out.text() += std::string(ChunkedOutput::kChunkBytes + 1, 'x');
    out.appended();
    const std::string message =
        "cannot write " + (dir_ / "old.vcf").string() + ": " + quenlo::systemError(ENOSPC).message();
    const Outcome committed = out.commit();
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->code, quenlo::cli::kFailure);
    EXPECT_EQ(committed->reason, message);
    EXPECT_EQ(out.failure()->reason, message);
    // Text appended after the failure is dropped rather than gathered, and the save stays refused.
    out.text() += std::string(ChunkedOutput::kChunkBytes + 1, 'y');
    out.appended();
    EXPECT_EQ(out.text(), "");
    EXPECT_EQ(out.commit()->reason, message);
    EXPECT_EQ(bytesOf("old.vcf"), "previous");
    EXPECT_EQ(files(), std::set<std::string>{"old.vcf"});
}

// A write that fails while later chunks are being made (here the file outgrows what the process may
// write) is seen at the next chunk: the output ends with the system's reason, and the old file stays.
TEST_F(RecordOutputTest, AWriteThatFailsPartWayLeavesTheOldFile) {
    ASSERT_TRUE(quenlo::file_io::writeFileAtomically(dir_ / "old.vcf", "previous"));
    std::optional<std::size_t> firstRefused;
    Outcome committed;
    {
        const FileSizeLimit lowered(3 * ChunkedOutput::kChunkBytes / 2);
        ASSERT_TRUE(lowered.ok());
        ChunkedOutput out(dir_ / "old.vcf");
        for (std::size_t chunk = 0; chunk < 10; ++chunk) {
            out.text() += std::string(ChunkedOutput::kChunkBytes, static_cast<char>('a' + chunk));
            out.appended();
            if (out.failure() && !firstRefused) firstRefused = chunk;
        }
        committed = out.commit();
    }
    // The second chunk failed while the third was made.
    EXPECT_EQ(firstRefused, 2u);
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->reason,
              "cannot write " + (dir_ / "old.vcf").string() + ": " + quenlo::systemError(EFBIG).message());
    EXPECT_EQ(bytesOf("old.vcf"), "previous");
    EXPECT_EQ(files(), std::set<std::string>{"old.vcf"});
}

// The same with records made on the writing thread: the failure ends the output, later records are
// dropped, and the old file stays.
TEST_F(RecordOutputTest, ARecordWriteThatFailsPartWayLeavesTheOldFile) {
    ASSERT_TRUE(quenlo::file_io::writeFileAtomically(dir_ / "old.vcf", "previous"));
    std::ostringstream written;
    bool failedBeforeTheEnd = false;
    Outcome committed;
    {
        const FileSizeLimit lowered(3 * ChunkedOutput::kChunkBytes / 2);
        ASSERT_TRUE(lowered.ok());
        RecordOutput out(dir_ / "old.vcf", VcardTarget::Vcard21, std::nullopt, written);
        for (const Contact& c : contacts(200'000)) {
            out.add(c.name, c.number);
            failedBeforeTheEnd = failedBeforeTheEnd || out.failure();
        }
        committed = out.commit();
    }
    EXPECT_TRUE(failedBeforeTheEnd);
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->reason,
              "cannot write " + (dir_ / "old.vcf").string() + ": " + quenlo::systemError(EFBIG).message());
    EXPECT_EQ(bytesOf("old.vcf"), "previous");
    EXPECT_EQ(files(), std::set<std::string>{"old.vcf"});
}

// The second of three files cannot be put in place: the first is whole and named, the failure says
// so, and the third is never begun.
TEST_F(RecordOutputTest, ASplitThatFailsPartWayKeepsTheFilesBefore) {
    const std::vector<Contact> list = contacts(5);
    quenlo::file_io::testing::failRename(2);
    std::ostringstream written;
    RecordOutput out(dir_ / "out.vcf", VcardTarget::Vcard30, 2, written);
    std::size_t added = 0;
    for (const auto& c : list) {
        out.add(c.name, c.number);
        if (out.failure()) break;
        ++added;
    }
    ASSERT_TRUE(out.failure()) << "every file was written";
    const std::string message = out.failure()->reason;
    EXPECT_EQ(message.rfind("cannot write " + (dir_ / "out-002.vcf").string() + ": ", 0), 0u) << message;
    EXPECT_TRUE(message.ends_with(" (1 file written before it)")) << message;
    EXPECT_EQ(added, 3u);  // the fourth record closed the second file
    // Later records and the commit change nothing and give the same failure.
    out.add("late", "13900000000");
    const Outcome committed = out.commit();
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->reason, message);
    EXPECT_EQ(written.str(), (dir_ / "out-001.vcf").string() + "\n");
    EXPECT_EQ(files(), std::set<std::string>{"out-001.vcf"});
    EXPECT_EQ(bytesOf("out-001.vcf"), quenlo::formatVcfCode(std::span(list).first(2), VcardTarget::Vcard30));
}

// Records of a name and number and whole cards alike: the parts of an earlier, larger run stay until
// this run's last part is in place, so a failure part-way leaves them and says so.
TEST_F(RecordOutputTest, OlderPartsStayUntilTheLastPartIsInPlace) {
    const std::vector<Contact> list = contacts(5);
    for (const bool cards : {false, true}) {
        SCOPED_TRACE(cards ? "cards" : "names and numbers");
        for (const char* name : {"out-001.vcf", "out-002.vcf", "out-003.vcf", "out-004.vcf", "out-005.vcf"})
            ASSERT_TRUE(quenlo::file_io::writeFileAtomically(dir_ / name, "older"));
        auto add = [cards](RecordOutput& out, const Contact& c) {
            if (!cards) return out.add(c.name, c.number);
            quenlo::Card card;
            card.name = c.name;
            card.phones.push_back({quenlo::PhoneKind::Mobile, c.number});
            out.add(card);
        };
        std::ostringstream written;
        RecordOutput whole(dir_ / "out.vcf", VcardTarget::Vcard21, 3, written);
        for (const Contact& c : std::span(list).first(4)) {
            add(whole, c);
            EXPECT_EQ(bytesOf("out-005.vcf"), "older");
        }
        EXPECT_FALSE(whole.commit());
        EXPECT_EQ(files(), (std::set<std::string>{"out-001.vcf", "out-002.vcf"}));

        for (const char* name : {"out-003.vcf", "out-004.vcf", "out-005.vcf"})
            ASSERT_TRUE(quenlo::file_io::writeFileAtomically(dir_ / name, "older"));
        quenlo::file_io::testing::failRename(2);
        RecordOutput failing(dir_ / "out.vcf", VcardTarget::Vcard21, 2, written);
        for (const Contact& c : list)
            add(failing, c);
        const Outcome committed = failing.commit();
        ASSERT_TRUE(committed);
        EXPECT_TRUE(committed->reason.ends_with(
            " (1 file written before it; 4 files from " + (dir_ / "out-002.vcf").string() + " to " +
            (dir_ / "out-005.vcf").string() + " are left from an earlier run)"))
            << committed->reason;
        EXPECT_EQ(bytesOf("out-005.vcf"), "older");
        for (const auto& name : files())
            fs::remove(dir_ / name);
    }
}

// In a shared folder (sticky and writable by all, as /tmp) a file another user made under a part's
// name is theirs: a split output neither replaces it nor removes it as an older part.
TEST_F(RecordOutputTest, SplitInASharedFolderLeavesOtherUsersFiles) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a file another user's";
    fs::permissions(dir_, fs::perms::all | fs::perms::sticky_bit);
    for (const char* name : {"out-003.vcf", "out-004.vcf"})
        ASSERT_TRUE(quenlo::file_io::writeFileAtomically(dir_ / name, "older"));
    ASSERT_EQ(::chown((dir_ / "out-004.vcf").c_str(), 65534, 65534), 0);
    std::ostringstream written;
    RecordOutput out(dir_ / "out.vcf", VcardTarget::Vcard21, 1, written);
    for (const Contact& c : contacts(2))
        out.add(c.name, c.number);
    EXPECT_FALSE(out.commit());
    EXPECT_EQ(files(), (std::set<std::string>{"out-001.vcf", "out-002.vcf", "out-004.vcf"}));
    EXPECT_EQ(bytesOf("out-004.vcf"), "older");

    ASSERT_TRUE(quenlo::file_io::writeFileAtomically(dir_ / "planted.vcf", "theirs"));
    ASSERT_EQ(::chown((dir_ / "planted.vcf").c_str(), 65534, 65534), 0);
    fs::rename(dir_ / "planted.vcf", dir_ / "out-002.vcf");
    RecordOutput again(dir_ / "out.vcf", VcardTarget::Vcard21, 1, written);
    for (const Contact& c : contacts(2))
        again.add(c.name, c.number);
    const Outcome committed = again.commit();
    ASSERT_TRUE(committed);
    EXPECT_EQ(committed->reason,
              "cannot write " + (dir_ / "out-002.vcf").string() +
                  ": a file made by another user in a shared folder (1 file written before it)");
    EXPECT_EQ(bytesOf("out-002.vcf"), "theirs");
}

TEST(PartName, NumbersBeforeTheExtension) {
    EXPECT_EQ(quenlo::cli::partName("out.vcf", 1), fs::path("out-001.vcf"));
    EXPECT_EQ(quenlo::cli::partName("dir/a.b.vcf", 12), fs::path("dir/a.b-012.vcf"));
    EXPECT_EQ(quenlo::cli::partName("noext", 1000), fs::path("noext-1000"));
}

// Only the names partName writes count as parts, so that removing older parts never takes a file
// that merely looks alike.
TEST(PartNumber, OnlyTheNamesPartNameWrites) {
    struct Case {
        fs::path output;
        std::string fileName;
        std::optional<std::size_t> part;
    };
    const Case cases[] = {
        {"out.vcf", "out-001.vcf", 1},
        {"dir/out.vcf", "out-012.vcf", 12},
        {"out.vcf", "out-1000.vcf", 1000},
        {"noext", "noext-007", 7},
        {"a.b.vcf", "a.b-003.vcf", 3},
        {"out.vcf", "out-000.vcf", std::nullopt},
        {"out.vcf", "out-01.vcf", std::nullopt},
        {"out.vcf", "out-0012.vcf", std::nullopt},
        {"out.vcf", "out-00a.vcf", std::nullopt},
        {"out.vcf", "out-001.csv", std::nullopt},
        {"out.vcf", "other-001.vcf", std::nullopt},
        {"out.vcf", "out-999999999999999999999.vcf", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fileName);
        EXPECT_EQ(quenlo::cli::partNumber(c.output, c.fileName), c.part);
        if (c.part) {
            EXPECT_EQ(quenlo::cli::partName(c.output, *c.part).filename(), c.fileName);
        }
    }
}

}  // namespace
