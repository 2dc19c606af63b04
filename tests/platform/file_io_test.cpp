#include "platform/file_io.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using quenlo::file_io::readFile;
using quenlo::file_io::writeFileAtomically;

namespace {

class FileIo : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("quenlo_file_io_" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir_);
    }
    std::size_t entries() const {
        return std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    }
    fs::path dir_;
};

TEST_F(FileIo, WritesExactBytesAndReplacesOldContent) {
    const fs::path file = dir_ / "\xE9\x80\x9A\xE8\xAE\xAF.vcf";
    ASSERT_TRUE(writeFileAtomically(file, std::string("old content that is longer")));
    const std::string bytes("A\r\n\0\xD6\xD0", 6);
    ASSERT_TRUE(writeFileAtomically(file, bytes));
    EXPECT_EQ(readFile(file).value(), bytes);
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileIo, FailedWriteLeavesOldFileAndNoTemporary) {
    const fs::path file = dir_ / "keep.vcf";
    ASSERT_TRUE(writeFileAtomically(file, "precious"));
    quenlo::file_io::testing::failNextWrites(1);
    EXPECT_FALSE(writeFileAtomically(file, "new"));
    EXPECT_EQ(readFile(file).value(), "precious");

    if (::geteuid() != 0) {  // root writes into read-only folders anyway
        fs::permissions(dir_, fs::perms::owner_write, fs::perm_options::remove);
        EXPECT_FALSE(writeFileAtomically(file, "new"));
        EXPECT_EQ(readFile(file).value(), "precious");
    }
    EXPECT_FALSE(writeFileAtomically(dir_ / "missing" / "x.vcf", "new"));
    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileIo, LinkIsFollowedAndLongNamesSave) {
    const fs::path real = dir_ / "real.vcf";
    ASSERT_TRUE(writeFileAtomically(real, "old"));
    fs::create_symlink(real, dir_ / "link.vcf");
    ASSERT_TRUE(writeFileAtomically(dir_ / "link.vcf", "new"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.vcf"));
    EXPECT_EQ(readFile(real).value(), "new");

    // 250 bytes: a legal name that leaves no room for a temporary name built from it.
    const fs::path longName = dir_ / (std::string(246, 'n') + ".vcf");
    ASSERT_TRUE(writeFileAtomically(longName, "x"));
    EXPECT_EQ(readFile(longName).value(), "x");
}

TEST_F(FileIo, ReadOnlyFileIsNotReplaced) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
    const fs::path file = dir_ / "locked.vcf";
    ASSERT_TRUE(writeFileAtomically(file, "precious"));
    fs::permissions(file, fs::perms::owner_read);
    EXPECT_FALSE(writeFileAtomically(file, "new"));
    EXPECT_EQ(readFile(file).value(), "precious");
}

TEST_F(FileIo, ReadOfMissingFileOrFolderGivesNothingAndWhy) {
    int error = 0;
    EXPECT_FALSE(readFile(dir_ / "absent", &error).has_value());
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(readFile(dir_, &error).has_value());
    EXPECT_EQ(error, EISDIR);
}

// An endless stream stops at the limit with a reason instead of taking all memory.
TEST_F(FileIo, StreamReadStopsAtItsLimit) {
    quenlo::file_io::testing::setStreamReadLimit(100000);
    int error = 0;
    EXPECT_FALSE(readFile("/dev/zero", &error).has_value());
    EXPECT_EQ(error, EFBIG);
    EXPECT_EQ(readFile("/dev/null", &error).value_or("<none>"), "");
    quenlo::file_io::testing::setStreamReadLimit(0);
}

// What the user is told for each way a save fails, and that the target is left alone each time.
TEST_F(FileIo, SaveFailuresSayWhyAndTouchNothing) {
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_directory(dir_ / "folder");
    fs::create_symlink("fifo", dir_ / "link-to-fifo");
    fs::create_symlink("loop", dir_ / "loop");
    struct Case {
        const char* what;
        fs::path target;
        int error;
        std::string reason;
    };
    const Case cases[] = {
        {"pipe", dir_ / "fifo", quenlo::file_io::kNotRegularFile, "not a regular file"},
        {"link to a pipe", dir_ / "link-to-fifo", quenlo::file_io::kNotRegularFile, "not a regular file"},
        {"device", "/dev/null", quenlo::file_io::kNotRegularFile, "not a regular file"},
        {"folder", dir_ / "folder", EISDIR, "Is a directory"},
        {"missing folder", dir_ / "missing" / "x.vcf", ENOENT, "No such file or directory"},
        {"link loop", dir_ / "loop", ELOOP, "Too many levels of symbolic links"},
    };
    const auto before = fs::status("/dev/null").type();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int error = 0;
        EXPECT_FALSE(writeFileAtomically(c.target, "new", &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(quenlo::file_io::describeError(error), c.reason);
    }
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_EQ(fs::status("/dev/null").type(), before);
    EXPECT_EQ(entries(), 4u);

    int error = 0;
    quenlo::file_io::testing::failNextWrites(1);
    EXPECT_FALSE(writeFileAtomically(dir_ / "full.vcf", "new", &error));
    EXPECT_EQ(quenlo::file_io::describeError(error), "No space left on device");
    EXPECT_EQ(entries(), 4u);
}

// A dangling link is a file still to be made: the link stays and its target is created.
TEST_F(FileIo, DanglingLinkCreatesItsTarget) {
    fs::create_directory(dir_ / "sub");
    fs::create_symlink("sub/missing.vcf", dir_ / "l.vcf");
    ASSERT_TRUE(writeFileAtomically(dir_ / "l.vcf", "new"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "l.vcf"));
    EXPECT_EQ(readFile(dir_ / "sub" / "missing.vcf").value_or("<none>"), "new");
}

// New files get the process's umask however the system is set up; replaced files keep their mode.
TEST_F(FileIo, NewFileTakesUmaskAndReplacedFileKeepsMode) {
    const mode_t old = ::umask(077);
    ASSERT_TRUE(writeFileAtomically(dir_ / "new.vcf", "x"));
    ::umask(old);
    EXPECT_EQ(fs::status(dir_ / "new.vcf").permissions(), fs::perms::owner_read | fs::perms::owner_write);

    fs::permissions(dir_ / "new.vcf", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    ASSERT_TRUE(writeFileAtomically(dir_ / "new.vcf", "y"));
    EXPECT_EQ(fs::status(dir_ / "new.vcf").permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

// Root saving over another user's file leaves it that user's.
TEST_F(FileIo, ReplacedFileKeepsOwnerWhereAllowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
    const fs::path file = dir_ / "theirs.vcf";
    ASSERT_TRUE(writeFileAtomically(file, "old"));
    ASSERT_EQ(::chown(file.c_str(), 4321, 4322), 0);
    ASSERT_TRUE(writeFileAtomically(file, "new"));
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 4321u);
    EXPECT_EQ(info.st_gid, 4322u);
    EXPECT_EQ(readFile(file).value_or(""), "new");
}

TEST_F(FileIo, GroupIsAllOrNothing) {
    using quenlo::file_io::FileContent;
    using quenlo::file_io::WriteFailure;
    ASSERT_TRUE(writeFileAtomically(dir_ / "names.txt", "A\r\nB\r\n"));
    const FileContent intoMissingFolder[] = {{dir_ / "names.txt", "A\r\n"}, {dir_ / "no" / "p.txt", "1\r\n"}};
    WriteFailure failure;
    EXPECT_FALSE(quenlo::file_io::writeFilesAtomically(intoMissingFolder, &failure));
    EXPECT_EQ(failure.path, dir_ / "no" / "p.txt");
    EXPECT_EQ(failure.error, ENOENT);
    EXPECT_EQ(readFile(dir_ / "names.txt").value_or(""), "A\r\nB\r\n");

    EXPECT_EQ(entries(), 1u);
}

TEST_F(FileIo, GroupPutsBackWhenALaterRenameFails) {
    using quenlo::file_io::FileContent;
    ASSERT_TRUE(writeFileAtomically(dir_ / "names.txt", "old names"));
    ASSERT_TRUE(writeFileAtomically(dir_ / "p.txt", "old numbers"));
    const FileContent group[] = {
        {dir_ / "names.txt", "new names"}, {dir_ / "fresh.txt", "f"}, {dir_ / "p.txt", "new"}};
    quenlo::file_io::testing::failRename(3);
    quenlo::file_io::WriteFailure failure;
    EXPECT_FALSE(quenlo::file_io::writeFilesAtomically(group, &failure));
    EXPECT_EQ(failure.path, dir_ / "p.txt");
    EXPECT_EQ(failure.error, EIO);
    EXPECT_EQ(readFile(dir_ / "names.txt").value_or(""), "old names");
    EXPECT_EQ(readFile(dir_ / "p.txt").value_or(""), "old numbers");
    EXPECT_FALSE(fs::exists(dir_ / "fresh.txt"));
    EXPECT_EQ(entries(), 2u);

    ASSERT_TRUE(quenlo::file_io::writeFilesAtomically(group));
    EXPECT_EQ(readFile(dir_ / "names.txt").value_or(""), "new names");
    EXPECT_EQ(readFile(dir_ / "p.txt").value_or(""), "new");
    EXPECT_EQ(entries(), 3u);
}

// An interrupt or termination while a file is being written removes its temporary file.
TEST_F(FileIo, SignalDuringSaveRemovesTheTemporaryFile) {
    for (int sig : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(sig);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            quenlo::file_io::ReplacementFile file(dir_ / "out.vcf");
            if (!file.ok() || !file.write("partial")) ::_exit(3);
            ::raise(sig);
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << status;
        EXPECT_EQ(WTERMSIG(status), sig);
        EXPECT_EQ(entries(), 0u);
    }
}

TEST_F(FileIo, PrivateTemporaryFolderIsTheUsersAlone) {
    ::setenv("TMPDIR", dir_.c_str(), 1);
    const auto folder = quenlo::file_io::privateTemporaryFolder();
    ASSERT_TRUE(folder.has_value());
    EXPECT_EQ(folder->parent_path(), dir_);
    EXPECT_EQ(fs::status(*folder).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(quenlo::file_io::privateTemporaryFolder(), folder);  // found again

    // One made open to others, or a link planted in its place, is not taken.
    fs::permissions(*folder, fs::perms::all);
    EXPECT_FALSE(quenlo::file_io::privateTemporaryFolder().has_value());
    fs::remove(*folder);
    fs::create_directory_symlink(dir_, *folder);
    EXPECT_FALSE(quenlo::file_io::privateTemporaryFolder().has_value());
    ::unsetenv("TMPDIR");
}

}  // namespace
