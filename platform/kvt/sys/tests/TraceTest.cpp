/*
 * Checks the component trace from the gate to the file. A routine asks its component's word before
 * each record, the sqlt calls append lines to a file named after the process, and the fixture
 * reads them back with time and thread stripped. The trace words and the registered names belong
 * to the whole process, so the fixture clears the words it used after each test. Calls made
 * straight to sqltEntry, sqltData2 and the like bypass the gates and write even when all words are
 * 0.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "logreader.h"
#include "sqlt.h"

namespace {

// Two components: the one whose word is set, and another.
constexpr int kWord = 95;
constexpr int kOtherWord = 120;
// The upper half is the component and the lower half the function: 0x1AF8 is 6904 and 0x0162 is
// 354.
constexpr uint32_t kTracedId = 0x1AF80162;  // component 6904, function 354
constexpr uint32_t kOtherId = 0x19580007;

// A routine that traces as the engine's routines do: each record only when
// its word asks for it.
int tracedRoutine(int word, uint32_t id, int value) {
    if (SQLT_WANTS_ENTRY(word)) sqltEntry(id);
    if (SQLT_WANTS_DATA(word)) sqltData(id, 10, sizeof value, &value);
    int rc = value * 2;
    if (SQLT_WANTS_ERROR(word)) sqltError(id, 20, sizeof rc, &rc);
    if (SQLT_WANTS_EXIT(word)) sqltExit(id, rc);
    return rc;
}

class KvtTrace : public kvttest::DiagFolderTest {
protected:
    // A word left set would carry over into the next test, and one of them expects the whole array
    // to be 0.
    void TearDown() override {
        sqltSetTraceFlags(kWord, 0);
        sqltSetTraceFlags(kOtherWord, 0);
        DiagFolderTest::TearDown();
    }

    std::string traceFile() { return "kvttrace." + std::to_string(getpid()) + ".trc"; }

    // The trace lines from line `from` on, with time and thread checked and
    // taken off.
    std::vector<std::string> records(size_t from = 0) {
        // Static, so the pattern is compiled once and not on each call.
        static const std::regex line(R"(^\d{4}-\d\d-\d\d-\d\d\.\d\d\.\d\d\.\d{6} \d+ (.*)$)");
        std::vector<std::string> out;
        std::istringstream in(folder_.read(traceFile()));
        for (std::string text; std::getline(in, text);) {
            std::smatch m;
            EXPECT_TRUE(std::regex_match(text, m, line)) << text;
            out.push_back(m[1]);
        }
        // Limited to the number of lines present, so a start beyond the end gives an empty list.
        out.erase(out.begin(), out.begin() + std::min(from, out.size()));
        return out;
    }
};

TEST_F(KvtTrace, OnlyTheComponentWhoseWordIsSetIsTraced) {
    sqltSetTraceFlags(kWord, SQLT_TRACE_ENTRY | SQLT_TRACE_EXIT | SQLT_TRACE_DATA);
    EXPECT_EQ(tracedRoutine(kWord, kTracedId, 0x11223344), 0x22446688);
    EXPECT_EQ(tracedRoutine(kOtherWord, kOtherId, 5), 10);
    // The data bytes appear in memory order, so 0x11223344 reads 44332211 on a little-endian
    // machine. The exit line shows the return value in decimal: 0x22446688 is 574908040.
    EXPECT_EQ(records(), (std::vector<std::string>{
                             "0x1AF80162 1AF80162 entry",
                             "0x1AF80162 1AF80162 data probe:10 [4] 44332211",
                             "0x1AF80162 1AF80162 exit rc:574908040",
                         }));
}

TEST_F(KvtTrace, EachBitOpensItsGate) {
    struct Case {
        uint32_t mask;
        std::vector<std::string> kinds;
    };
    const Case cases[] = {
        {0, {}},
        {SQLT_TRACE_ENTRY, {"entry"}},
        {SQLT_TRACE_EXIT, {"exit"}},
        {SQLT_TRACE_DATA, {"data"}},
        {SQLT_TRACE_ERROR, {"error"}},
        {SQLT_TRACE_ALL, {"entry", "data", "exit"}},  // errors have their own bit only
        {0xFF, {"entry", "data", "error", "exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        // The file keeps growing over the cases, so each case looks only at the lines added after
        // this count.
        size_t before = records().size();
        sqltSetTraceFlags(kWord, c.mask);
        tracedRoutine(kWord, kTracedId, 1);
        std::vector<std::string> kinds;
        // The kind starts at column 20: ten characters of id, a blank, eight of name and another
        // blank. For "entry" no blank follows; find then gives npos, and the huge length makes
        // substr run to the end of the line.
        for (const std::string& r : records(before)) kinds.push_back(r.substr(20, r.find(' ', 20) - 20));
        EXPECT_EQ(kinds, c.kinds);
    }
}

TEST_F(KvtTrace, RecordsShowBoundedDataOfEachItem) {
    // Four bytes over the limit, 4100 in all, so the record must cut the data and say so.
    std::vector<unsigned char> big(SQLT_MAX_TRACE_DATA + 4, 0xAB);
    const char a[] = {'A'};
    const char bc[] = {'B', 'C'};
    sqltData2(kTracedId, 3, sizeof a, a, sizeof bc, bc);
    // An item of length 0 may have a null pointer. It shows as [0] with nothing behind it, hence
    // the two blanks in the expected line.
    sqltData3(kTracedId, 4, sizeof a, a, 0, nullptr, big.size(), big.data());
    sqltError(kTracedId, 5, 0, nullptr);
    std::vector<std::string> r = records();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0], "0x1AF80162 1AF80162 data probe:3 [1] 41 [2] 4243");
    std::string shown;
    for (int i = 0; i < SQLT_MAX_TRACE_DATA; ++i) shown += "AB";
    EXPECT_EQ(r[1], "0x1AF80162 1AF80162 data probe:4 [1] 41 [0]  [4100] " + shown + " (4096 of 4100 bytes)");
    EXPECT_EQ(r[2], "0x1AF80162 1AF80162 error probe:5 [0] ");
}

TEST_F(KvtTrace, TraceFileIsTheProcesssOwnAndPrivate) {
    sqltEntry(kTracedId);
    struct stat st {};
    // lstat does not follow a symbolic link, so the mode is that of the directory entry itself.
    ASSERT_EQ(lstat(folder_.file(traceFile()).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u) << "traced data may hold anything: 0600";
}

// Registered names stay for the process: this test names ids of its own.
TEST_F(KvtTrace, ProbeNamesComeFromRegisteredTables) {
    // Names fill exactly eight columns: a shorter one is padded with a blank and a longer one is
    // cut. This keeps the columns of the trace lines in place.
    static const sqlt_identifier names[] = {{0x7FF00001, "cfgSrvr"}, {0x7FF00002, "LONGERTHAN8"}};
    sqltRegisterIdentifiers(names, 2);
    char name[9];
    sqltGetIdentiferStrings(0x7FF00001, name);
    EXPECT_STREQ(name, "cfgSrvr ");
    sqltGetIdentiferStrings(0x7FF00002, name);
    EXPECT_STREQ(name, "LONGERTH");
    sqltGetIdentiferStrings(0x0015021C, name);
    EXPECT_STREQ(name, "0015021C") << "an id without a name: its eight hex digits";
    sqltEntry(0x7FF00001);
    EXPECT_EQ(records(), std::vector<std::string>{"0x7FF00001 cfgSrvr  entry"});
}

// A table whose memory goes (the library that registered it was unloaded)
// leaves its names behind.
TEST_F(KvtTrace, RegisteredNamesOutliveTheirTable) {
    {
        std::vector<char> text(std::begin("unloaded"), std::end("unloaded"));
        const sqlt_identifier gone[] = {{0x7FF00003, text.data()}};
        sqltRegisterIdentifiers(gone, 1);
        // Overwrites the text and its zero byte before the memory goes, so a table that had kept
        // only the pointer could not still show the old name.
        std::fill(text.begin(), text.end(), 'X');
    }
    char name[9];
    sqltGetIdentiferStrings(0x7FF00003, name);
    EXPECT_STREQ(name, "unloaded");
}

// A word set while other threads trace: the gates read it atomically.
TEST_F(KvtTrace, WordMayChangeWhileThreadsTrace) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) tracedRoutine(kWord, kTracedId, i);
        });
    // Only the entry bit is ever switched on, so no other kind of record may appear. How many
    // there are depends on timing and is not checked, but each line must be whole although four
    // threads write to one file.
    for (int i = 0; i < 200; ++i) sqltSetTraceFlags(kWord, i % 2 ? SQLT_TRACE_ENTRY : 0);
    for (std::thread& t : threads) t.join();
    for (const std::string& r : records()) EXPECT_EQ(r, "0x1AF80162 1AF80162 entry");
}

TEST_F(KvtTrace, WordsOutsideTheArrayAreIgnored) {
    // These are the nearest indexes outside the array on either side.
    sqltSetTraceFlags(-1, 0xFF);
    sqltSetTraceFlags(SQLT_COMP_TRACE_WORDS, 0xFF);
    for (uint32_t word : g_sqltCompTraceFlags) EXPECT_EQ(word, 0u);
}

// KVT_TRACE sets the words when the library loads: the test runs itself
// again in a child process with the setting, where it checks the words.
TEST(KvtTraceSetting, WordsAreSetFromTheEnvironmentAtLoad) {
    // This branch must come first: the child runs the same test, and without it would fork a child
    // of its own, and so on.
    if (getenv("KVT_TRACE_CHILD")) {
        EXPECT_EQ(g_sqltCompTraceFlags[95], 0x85u);
        EXPECT_EQ(g_sqltCompTraceFlags[120], 7u);
        EXPECT_EQ(g_sqltCompTraceFlags[3], 0u) << "a word without a mask is skipped";
        return;
    }
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        // Masks may be hexadecimal or decimal, and an entry that cannot be read must not stop the
        // ones after it: 120:7 still counts after "bad".
        setenv("KVT_TRACE", "95:0x85,bad,120:7,300:1,3:", 1);
        setenv("KVT_TRACE_CHILD", "1", 1);
        // A fork alone would not do, as the library is already loaded in the copied process;
        // running the program afresh loads it with the new setting. The filter limits the child to
        // this test.
        execl("/proc/self/exe", "kvtsys_tests", "--gtest_filter=KvtTraceSetting.WordsAreSetFromTheEnvironmentAtLoad",
              nullptr);
        // Reached only when execl fails; the nonzero status then fails the parent's check.
        _exit(127);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Failed expectations in the child make its test program exit nonzero, which is how they reach
    // the parent.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

}  // namespace
