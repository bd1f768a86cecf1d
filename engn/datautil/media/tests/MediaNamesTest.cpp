// Media names: the transfer pipe, numbered files and qualified paths.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <thread>
#include <vector>
#include <string>

#include "ScratchFolder.h"
#include "sqlumedianames.h"

namespace {

// The process id in six hex digits, then a number of the call's own: two
// loads of one process never share a transfer pipe, also when they name
// theirs at once.
TEST(PipeName, ProcessIdInSixHexDigitsAndANumberOfItsOwn) {
    char prefix[SQLU_PIPE_NAME_SIZE];
    // The width pads to six digits: process 1234 is 0x4D2 and gives LD0004D2_.
    snprintf(prefix, sizeof prefix, "\\\\.\\pipe\\LD%06X_", unsigned(getpid()));
    constexpr int kThreads = 4, kEach = 500;
    std::vector<std::vector<std::string>> made(kThreads);
    std::vector<std::thread> threads;
    // The outer vector has its full size before the threads start and each thread appends to its
    // own element, so no lock is needed. Every call passes the same 7, so the argument cannot be
    // what makes the names differ.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&made, t] {
            for (int k = 0; k < kEach; ++k) {
                char name[SQLU_PIPE_NAME_SIZE];
                EXPECT_EQ(sqluMakeTransferPipeName(7, name), 0);
                made[size_t(t)].emplace_back(name);
            }
        });
    for (std::thread& t : threads) t.join();
    std::set<std::string> distinct;
    for (const auto& names : made)
        for (const std::string& n : names) {
            EXPECT_EQ(n.rfind(prefix, 0), 0u) << n;
            EXPECT_LT(n.size(), size_t(SQLU_PIPE_NAME_SIZE));
            distinct.insert(n);
        }
    EXPECT_EQ(distinct.size(), size_t(kThreads * kEach));
}

TEST(PipeName, NumberedFiles) {
    char name[256];
    struct Case {
        // Three digits are a minimum, not a limit: 42 is padded to 042, while 1234 keeps its four
        // digits.
        int number;
        const char* out;
    } cases[] = {{1, "data.001"}, {42, "data.042"}, {1234, "data.1234"}};
    for (const Case& c : cases) {
        EXPECT_EQ(sqluMakeNumberedFileName(c.number, "data", name), 0);
        EXPECT_STREQ(name, c.out);
    }
    EXPECT_EQ(sqluMakeNumberedFileName(1, std::string(260, 'x').c_str(), name), -5);
}

class MediaPathTest : public ::testing::Test {
protected:
    void SetUp() override {
        old = std::filesystem::current_path();
        std::filesystem::current_path(folder.path());
        // The folder is read back after the change because the system may give it in another form
        // than folder.path(), for instance with symbolic links resolved, and the expected names
        // are built from it.
        cwd = std::filesystem::current_path().string();
    }
    void TearDown() override { std::filesystem::current_path(old); }
    // A failure comes back as text such as "rc -3", so one column of the table can hold both paths
    // and codes.
    std::string qualify(const std::string& name, uint32_t options, int pathKind = 0, int mode = 0,
                        size_t size = 512, int* rc = nullptr) {
        char out[512] = {};
        const int r = sqluQualifyMediaPath(name.c_str(), 1208, options, pathKind, mode, out, size);
        if (rc) *rc = r;
        return r == 0 ? out : "rc " + std::to_string(r);
    }
    zqtest::ScratchFolder folder{"mediapath"};
    std::filesystem::path old;
    std::string cwd;
};

TEST_F(MediaPathTest, TableOfCases) {
    // The table is built inside the test because cwd is known only after SetUp. The last folder of
    // a relative name is joined to the file with a backslash, but earlier slashes stay:
    // sub/data.del ends in /sub\data.del. Option 0x100 adds a closing slash and 0x10 takes one
    // off.
    struct Case {
        std::string name;
        uint32_t options;
        int pathKind, mode;
        std::string out;
    } cases[] = {
        {"nul", 1, 0, 0, "nul"},
        {"NUL", 1, 0, 0, "NUL"},
        {"NULL", 1, 0, 0, cwd + "\\NULL"},
        {"data.del", 1, 0, 0, cwd + "\\data.del"},
        {"data.del", 0, 0, 0, cwd + "\\data.del"},
        {"sub/data.del", 1, 0, 0, cwd + "/sub\\data.del"},
        {"/abs/data.del", 1, 0, 0, "/abs/data.del"},
        {"\\\\.\\pipe\\LD00001", 1, 1, 0, "\\\\.\\pipe\\LD00001"},
        {"\\\\.\\TAPE0", 1, 0, 0, "\\\\.\\TAPE0"},
        {"/abs/dir", 0x100 | 1, 0, 0, "/abs/dir/"},
        {"/abs/dir/", 0x10 | 1, 0, 0, "/abs/dir"},
        {"", 16, 0, 0, cwd + "\\"},  // a qualified path keeps a backslash after its slash form
        {"", 1, 0, 0, "rc -3"},
        {"sub/x", 1, 0, 3, "rc -1"},
        {"/abs/x", 1, 0, 3, "rc -1"},
        {cwd + "/x", 1, 0, 3, cwd + "/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(qualify(c.name, c.options, c.pathKind, c.mode), c.out) << c.name;
}

TEST_F(MediaPathTest, ResultThatFillsTheBufferIsRefused) {
    const std::string expect = cwd + "\\f";
    int rc = 0;
    // The size includes the closing zero byte, so one byte more than the text is the smallest
    // buffer that works.
    EXPECT_EQ(qualify("f", 1, 0, 0, expect.size() + 1, &rc), expect);
    EXPECT_EQ(qualify("f", 1, 0, 0, expect.size(), &rc), "rc -5");
    EXPECT_EQ(qualify("/abs", 0, 0, 0, 4, &rc), "rc -5");
    // A directory part taken in whole characters: the second byte of a
    // double-byte character of 943 is no separator.
    char out[512];
    // The literal is split because the f would otherwise be read as another hex digit of the
    // escape. The byte 0x5C is a backslash when taken alone.
    ASSERT_EQ(sqluQualifyMediaPath("\x81\x5C" "f", 943, 1, 0, 0, out, sizeof out), 0);
    EXPECT_EQ(std::string(out), cwd + "\\\x81\x5C" "f");
}

}  // namespace
