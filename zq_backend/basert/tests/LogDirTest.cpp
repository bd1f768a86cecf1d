#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "ScratchFolder.h"
#include "exceptionlog.h"
#include "logdir.h"
#include "textfields.h"

namespace fs = std::filesystem;

namespace {

// The log folder's chain of variables, each unset at the start, and the
// state folder in the test's own folder; TMPDIR is given back as it was.
class LogDir : public testing::Test {
protected:
    void SetUp() override {
        if (const char* tmpdir = std::getenv("TMPDIR")) tmpdir_ = tmpdir;
        for (const char* v : {"ZQS_LOGGING", "TEMP", "TMPDIR", "ZQ_LOG_FILE_LIMIT"}) unsetenv(v);
        setenv("XDG_STATE_HOME", (dir_ / "state").c_str(), 1);
    }
    void TearDown() override {
        for (const char* v : {"ZQS_LOGGING", "TEMP", "TMPDIR", "XDG_STATE_HOME", "ZQ_LOG_FILE_LIMIT"}) unsetenv(v);
        if (!tmpdir_.empty()) setenv("TMPDIR", tmpdir_.c_str(), 1);
    }
    std::string privateFolder() const { return (dir_ / "state/zq/log/").string(); }
    const zqtest::ScratchFolder folder_{"zqlogdir"};
    const fs::path dir_ = folder_.path();
    std::string tmpdir_;
};

TEST_F(LogDir, ChainOfFolders) {
    setenv("ZQS_LOGGING", dir_.c_str(), 1);
    EXPECT_EQ(setupLogDir().toAscii(), dir_.string() + "/");

    setenv("ZQS_LOGGING", (dir_.string() + "/").c_str(), 1);
    EXPECT_EQ(setupLogDir().toAscii(), dir_.string() + "/") << "no second slash";

    setenv("ZQS_LOGGING", (dir_ / "missing").c_str(), 1);
    const std::string temp = folder_.folder("temp");
    chmod(temp.c_str(), 0700);
    setenv("TEMP", temp.c_str(), 1);
    EXPECT_EQ(setupLogDir().toAscii(), temp + "/");

    unsetenv("TEMP");
    setenv("TMPDIR", temp.c_str(), 1);
    EXPECT_EQ(setupLogDir().toAscii(), temp + "/");
}

// A folder that others may write in, such as /tmp, is where a link can be
// planted: the private folder of the state folder is taken instead, made 0700.
TEST_F(LogDir, SharedTemporaryFolderIsNeverTheLogFolder) {
    const std::string shared = folder_.folder("shared");
    chmod(shared.c_str(), 01777);
    setenv("TEMP", shared.c_str(), 1);
    setenv("TMPDIR", "/tmp", 1);
    EXPECT_EQ(setupLogDir().toAscii(), privateFolder());
    for (const fs::path& p : {dir_ / "state/zq", dir_ / "state/zq/log"})
        EXPECT_EQ(fs::status(p).permissions(), fs::perms::owner_all) << p;
    // The exception log of the platform's containers follows the log folder.
    EXPECT_EQ(rw::exceptionLogPath(), privateFolder() + "exception.log");

    setenv("ZQS_LOGGING", shared.c_str(), 1);  // named on purpose: taken as it is
    EXPECT_EQ(setupLogDir().toAscii(), shared + "/");
}

TEST_F(LogDir, AFileIsNoFolder) {
    setenv("ZQS_LOGGING", folder_.write("file", "").c_str(), 1);
    EXPECT_EQ(setupLogDir().toAscii(), privateFolder());
}

// Files of the log folder are created 0600 and never opened through a link.
class LogFolderLinks : public LogDir {};

TEST_F(LogFolderLinks, LogFilesAreCreatedPrivateAndNoLinkIsFollowed) {
    const mode_t previous = umask(0);  // the mode asked for, whatever the umask
    const int fd = openLogFileForAppend(folder_.file("new.log"));
    umask(previous);
    ASSERT_GE(fd, 0);
    close(fd);
    EXPECT_EQ(fs::status(dir_ / "new.log").permissions(), fs::perms::owner_read | fs::perms::owner_write);

    folder_.write("elsewhere.txt", "kept");
    fs::create_symlink(dir_ / "elsewhere.txt", dir_ / "planted.log");
    EXPECT_EQ(openLogFileForAppend(folder_.file("planted.log")), -1);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_EQ(openLogStreamForAppend(folder_.file("planted.log")), nullptr);
    EXPECT_EQ(folder_.read("elsewhere.txt"), "kept");
}

// A full log file is moved to ".1" once; the limit comes from the environment.
class LogGrowth : public LogDir {};

TEST_F(LogGrowth, LimitComesFromTheEnvironmentWithASoundDefault) {
    const struct {
        const char* text;
        off_t limit;
    } cases[] = {
        {.text = nullptr, .limit = off_t{16} << 20}, {.text = "", .limit = off_t{16} << 20},
        {.text = "4096", .limit = 4096},             {.text = "0", .limit = off_t{16} << 20},
        {.text = "-5", .limit = off_t{16} << 20},    {.text = "12kb", .limit = off_t{16} << 20},
    };
    for (const auto& c : cases) {
        if (c.text) setenv("ZQ_LOG_FILE_LIMIT", c.text, 1);
        else unsetenv("ZQ_LOG_FILE_LIMIT");
        EXPECT_EQ(logFileLimit(), c.limit) << (c.text ? c.text : "unset");
    }
}

TEST_F(LogGrowth, FullFileIsMovedAsideReplacingTheOlderOne) {
    setenv("ZQ_LOG_FILE_LIMIT", "10", 1);
    const std::string path = folder_.file("grow.log");
    folder_.write("grow.log.1", "oldest");
    const int fd = openLogFileForAppend(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "123456789", 9), 9);
    EXPECT_FALSE(rotateWhenFull(fd, path)) << "below the limit";
    ASSERT_EQ(write(fd, "0", 1), 1);
    EXPECT_TRUE(rotateWhenFull(fd, path));
    close(fd);
    EXPECT_EQ(folder_.read("grow.log.1"), "1234567890");
    EXPECT_FALSE(folder_.exists("grow.log"));
}

TEST(TextFields, SplitsOnSemicolons) {
    const ZQSTRING text("a;b");
    unsigned pos = 0, count = 0;
    int done = 0;
    EXPECT_EQ(getAString(text, pos, count, done), ZQSTRING("a"));
    EXPECT_EQ(pos, 2u);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(getAString(text, pos, count, done), ZQSTRING("b"));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(done, 1);
}

TEST(TextFields, EmptyFieldLeavesPositionAndCount) {
    unsigned pos = 0, count = 0;
    int done = 0;
    EXPECT_EQ(getAString(ZQSTRING(";x"), pos, count, done), ZQSTRING(""));
    EXPECT_EQ(pos, 0u);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(done, 0);

    EXPECT_EQ(getAString(ZQSTRING(""), pos, count, done), ZQSTRING(""));
    EXPECT_EQ(done, 1);

    pos = 99;  // beyond the text
    done = 0;
    EXPECT_EQ(getAString(ZQSTRING("ab"), pos, count, done), ZQSTRING(""));
    EXPECT_EQ(done, 1);
}

}  // namespace
