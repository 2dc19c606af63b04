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

#include "scratch_folder.h"

namespace fs = std::filesystem;
using quenlo::systemError;
using quenlo::file_io::FileError;
using quenlo::file_io::readFile;
using quenlo::file_io::writeFileAtomically;

namespace {

class FileIo : public ::testing::Test {
  protected:
    std::size_t entries() const {
        return std::distance(fs::directory_iterator(dir_), fs::directory_iterator());
    }
    ScratchFolder scratch_{"file-io"};
    const fs::path dir_ = scratch_.path();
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

// Our own reasons keep the numbers messages have always shown for them, apart from every errno
// value; an errno value compares equal to its portable name.
TEST(FileError, OwnReasonsKeepTheirNumbersAndWords) {
    struct Case {
        FileError error;
        int number;
        const char* words;
    };
    const Case cases[] = {
        {FileError::NotRegularFile, -1, "not a regular file"},
        {FileError::TooLarge, -2, "larger than 1024 MiB, more than any contact list"},
        {FileError::ForeignLink, -3, "a link made by another user in a shared folder"},
        {FileError::ForeignFile, -4, "a file made by another user in a shared folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        const std::error_code code = c.error;
        EXPECT_EQ(code.value(), c.number);
        EXPECT_EQ(code.message(), c.words);
        EXPECT_NE(code, systemError(c.number));
    }
    EXPECT_EQ(systemError(ENOENT), std::errc::no_such_file_or_directory);
    EXPECT_EQ(systemError(ENOSPC).message(), "No space left on device");
}

TEST_F(FileIo, ReadOfMissingFileOrFolderGivesNothingAndWhy) {
    std::error_code error;
    EXPECT_FALSE(readFile(dir_ / "absent", &error).has_value());
    EXPECT_EQ(error, systemError(ENOENT));
    EXPECT_FALSE(readFile(dir_, &error).has_value());
    EXPECT_EQ(error, systemError(EISDIR));
}

// An endless stream stops at the limit with a reason instead of taking all memory.
TEST_F(FileIo, StreamReadStopsAtItsLimit) {
    quenlo::file_io::testing::setReadLimit(100000);
    std::error_code error;
    EXPECT_FALSE(readFile("/dev/zero", &error).has_value());
    EXPECT_EQ(error, FileError::TooLarge);
    EXPECT_EQ(readFile("/dev/null", &error).value_or("<none>"), "");
    quenlo::file_io::testing::setReadLimit(0);
}

// What each reader gives for files a contact list never is: too large, a pipe with no writer, a
// device. The reader for the window's thread refuses what is not a regular file before it could
// wait; a file past the limit is refused from its size, before any of it is read.
TEST_F(FileIo, ReadsRefuseWhatNoContactListIs) {
    constexpr FileError kNotRegularFile = FileError::NotRegularFile;
    constexpr FileError kTooLarge = FileError::TooLarge;
    using quenlo::file_io::readRegularFile;
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    fs::create_symlink("fifo", dir_ / "link-to-fifo");
    ASSERT_TRUE(writeFileAtomically(dir_ / "list.csv", "a,1\r\n"));
    fs::create_symlink("list.csv", dir_ / "link.csv");
    // A sparse file: past the real limit without taking the disk space.
    const fs::path huge = dir_ / "huge.csv";
    ASSERT_TRUE(writeFileAtomically(huge, ""));
    ASSERT_EQ(::truncate(huge.c_str(), static_cast<off_t>(quenlo::file_io::kReadLimit + 1)), 0);

    struct Case {
        const char* what;
        fs::path path;
        bool regularOnly;
        std::error_code error;  // none: read
        std::string bytes;
    };
    const Case cases[] = {
        {"list", dir_ / "list.csv", true, {}, "a,1\r\n"},
        {"link to a list", dir_ / "link.csv", true, {}, "a,1\r\n"},
        {"file past the limit", huge, false, kTooLarge, ""},
        {"file past the limit, window", huge, true, kTooLarge, ""},
        {"pipe without a writer, window", dir_ / "fifo", true, kNotRegularFile, ""},
        {"link to a pipe, window", dir_ / "link-to-fifo", true, kNotRegularFile, ""},
        {"endless device, window", "/dev/zero", true, kNotRegularFile, ""},
        {"empty device, window", "/dev/null", true, kNotRegularFile, ""},
        {"folder, window", dir_, true, systemError(EISDIR), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code error;
        const auto bytes = c.regularOnly ? readRegularFile(c.path, &error) : readFile(c.path, &error);
        EXPECT_EQ(bytes.value_or("<none>"), !c.error ? c.bytes : "<none>");
        EXPECT_EQ(error, c.error);
    }
    EXPECT_EQ(std::error_code(kTooLarge).message(), "larger than 1024 MiB, more than any contact list");
}

// A link another user planted in a shared folder (sticky and writable by all, as /tmp) is followed
// neither to read nor to save: as root it could send a save over any file on the system. The
// user's own links there, and links in folders of their own, work as ever.
TEST_F(FileIo, LinksOfOtherUsersInSharedFoldersAreNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a link another user's";
    constexpr uid_t kOtherUser = 65534;
    const fs::path shared = dir_ / "shared";
    const fs::path privateFolder = dir_ / "private";
    fs::create_directory(shared);
    fs::create_directory(privateFolder);
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    fs::permissions(privateFolder, fs::perms::owner_all);
    const fs::path secret = privateFolder / "secret";
    ASSERT_TRUE(writeFileAtomically(secret, "precious"));
    auto linkOf = [&](const fs::path& link, uid_t owner) {
        fs::create_symlink(secret, link);
        EXPECT_EQ(::lchown(link.c_str(), owner, owner), 0);
        return link;
    };
    struct Case {
        const char* what;
        fs::path link;
        std::error_code error;  // none: followed
    };
    const Case cases[] = {
        {"another user's link in a shared folder", linkOf(shared / "planted.vcf", kOtherUser),
         FileError::ForeignLink},
        {"own link in a shared folder", linkOf(shared / "mine.vcf", ::geteuid()), {}},
        {"another user's link in a folder of one's own", linkOf(dir_ / "given.vcf", kOtherUser), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code error;
        EXPECT_EQ(readFile(c.link, &error).value_or("<none>"), !c.error ? "precious" : "<none>");
        EXPECT_EQ(error, c.error);
        error.clear();
        EXPECT_EQ(writeFileAtomically(c.link, "replaced", &error), !c.error);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(readFile(secret).value_or("<none>"), !c.error ? "replaced" : "precious");
        EXPECT_TRUE(fs::is_symlink(c.link));
        ASSERT_TRUE(writeFileAtomically(secret, "precious"));
    }
    // A file planted under the name a save will use is not taken over either: its maker would own
    // what is saved. One's own file there is replaced as ever.
    const fs::path planted = shared / "out-002.vcf";
    ASSERT_TRUE(writeFileAtomically(planted, "theirs"));
    ASSERT_EQ(::chown(planted.c_str(), kOtherUser, kOtherUser), 0);
    std::error_code plantedError;
    EXPECT_FALSE(writeFileAtomically(planted, "contacts", &plantedError));
    EXPECT_EQ(plantedError.message(), "a file made by another user in a shared folder");
    EXPECT_EQ(readFile(planted).value_or("<none>"), "theirs");
    ASSERT_TRUE(writeFileAtomically(shared / "own.vcf", "old"));
    EXPECT_TRUE(writeFileAtomically(shared / "own.vcf", "new"));
    EXPECT_EQ(readFile(shared / "own.vcf").value_or("<none>"), "new");

    // A planted link further down a chain counts as much as the first.
    fs::create_symlink(shared / "planted.vcf", dir_ / "chain.vcf");
    std::error_code error;
    EXPECT_FALSE(writeFileAtomically(dir_ / "chain.vcf", "replaced", &error));
    EXPECT_EQ(error.message(), "a link made by another user in a shared folder");
    EXPECT_EQ(readFile(secret).value_or("<none>"), "precious");
}

TEST_F(FileIo, SameFileSeesThroughLinksAndSpellings) {
    using quenlo::file_io::sameFile;
    ASSERT_TRUE(writeFileAtomically(dir_ / "a.csv", "a"));
    ASSERT_TRUE(writeFileAtomically(dir_ / "b.csv", "b"));
    fs::create_symlink("a.csv", dir_ / "link-a.csv");
    fs::create_symlink("new.csv", dir_ / "link-new.csv");
    ASSERT_EQ(::link((dir_ / "a.csv").c_str(), (dir_ / "hard-a.csv").c_str()), 0);
    fs::create_directory(dir_ / "sub");
    struct Case {
        fs::path first, second;
        bool same;
    };
    const Case cases[] = {
        {dir_ / "a.csv", dir_ / "a.csv", true},
        {dir_ / "a.csv", dir_ / "sub" / ".." / "a.csv", true},
        {dir_ / "a.csv", dir_ / "link-a.csv", true},
        {dir_ / "a.csv", dir_ / "hard-a.csv", true},
        {dir_ / "a.csv", dir_ / "b.csv", false},
        {dir_ / "new.csv", dir_ / "link-new.csv", true},
        {dir_ / "new.csv", dir_ / "sub" / ".." / "." / "new.csv", true},
        {dir_ / "new.csv", dir_ / "other.csv", false},
        {dir_ / "new.csv", dir_ / "a.csv", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.string() + " " + c.second.string());
        EXPECT_EQ(sameFile(c.first, c.second), c.same);
        EXPECT_EQ(sameFile(c.second, c.first), c.same);
    }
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
        std::error_code error;
        std::string reason;
    };
    const Case cases[] = {
        {"pipe", dir_ / "fifo", FileError::NotRegularFile, "not a regular file"},
        {"link to a pipe", dir_ / "link-to-fifo", FileError::NotRegularFile, "not a regular file"},
        {"device", "/dev/null", FileError::NotRegularFile, "not a regular file"},
        {"folder", dir_ / "folder", systemError(EISDIR), "Is a directory"},
        {"missing folder", dir_ / "missing" / "x.vcf", systemError(ENOENT), "No such file or directory"},
        {"link loop", dir_ / "loop", systemError(ELOOP), "Too many levels of symbolic links"},
    };
    const auto before = fs::status("/dev/null").type();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code error;
        EXPECT_FALSE(writeFileAtomically(c.target, "new", &error));
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(error.message(), c.reason);
    }
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
    EXPECT_TRUE(fs::is_directory(dir_ / "folder"));
    EXPECT_EQ(fs::status("/dev/null").type(), before);
    EXPECT_EQ(entries(), 4u);

    std::error_code error;
    quenlo::file_io::testing::failNextWrites(1);
    EXPECT_FALSE(writeFileAtomically(dir_ / "full.vcf", "new", &error));
    EXPECT_EQ(error.message(), "No space left on device");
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
    EXPECT_EQ(failure.error, systemError(ENOENT));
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
    EXPECT_EQ(failure.error, systemError(EIO));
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
