#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ScratchFolder.h"
#include "logdir.h"
#include "textfields.h"

namespace fs = std::filesystem;

namespace {

// The log folder's chain of variables, each unset at the start; TMPDIR is
// given back afterwards.
class LogDir : public testing::Test {
protected:
    void SetUp() override {
        if (const char* tmpdir = std::getenv("TMPDIR")) tmpdir_ = tmpdir;
        for (const char* v : {"ZQS_LOGGING", "TEMP", "TMPDIR"}) unsetenv(v);
    }
    void TearDown() override {
        for (const char* v : {"ZQS_LOGGING", "TEMP"}) unsetenv(v);
        if (!tmpdir_.empty()) setenv("TMPDIR", tmpdir_.c_str(), 1);
    }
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
    setenv("TEMP", dir_.c_str(), 1);
    EXPECT_EQ(setupLogDir().toAscii(), dir_.string() + "/");

    unsetenv("TEMP");
    EXPECT_EQ(setupLogDir().toAscii(), "/tmp/");
}

TEST_F(LogDir, AFileIsNoFolder) {
    setenv("ZQS_LOGGING", folder_.write("file", "").c_str(), 1);
    EXPECT_EQ(setupLogDir().toAscii(), "/tmp/");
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
