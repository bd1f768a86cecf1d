// The fault hooks: their text form, their counting, and the environment
// and kill points as a child process sees them.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include "kvtchildrun.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqlofile.h"
#include "sqlomem.h"

namespace {

// The hooks belong to the process, so they are cleared on both sides of a test; one left set would
// fail a call in a later test.
class KvtSysFaultTest : public ::testing::Test {
protected:
    void SetUp() override { kvtFaultReset(); }
    void TearDown() override { kvtFaultReset(); }
};

TEST_F(KvtSysFaultTest, HookTextsAreReadOrRefusedWhole) {
    struct Case {
        const char* text;
        int result;
    };
    // A text is one or more hooks joined by commas, each a kind and a count from 1, then options
    // of that kind only: short fits write but not fsync, and newsize takes no error name.
    const Case cases[] = {
        {"alloc:17", 0},          {"alloc:3:min=4096", 0}, {"write:3", 0},        {"write:3:short", 0},
        {"write:5:enospc", 0},    {"write:1:eio", 0},      {"fsync:2", 0},        {"alloc:1,write:2,fsync:3", 0},
        {"", -1},                 {"alloc", -1},           {"alloc:0", -1},       {"alloc:x", -1},
        {"alloc:-1", -1},         {"write:2:full", -1},    {"fsync:1:short", -1}, {"alloc:1:max=3", -1},
        {"alloc:1,bogus:2", -1},  {"queue:1", -1},         {"newsize:2", 0},      {"newsize:1:eio", -1},
        {"alloc:2:code=0x870F0035", 0}, {"alloc:2:min=8:code=11", 0}, {"alloc:2:code=zz", -1},
        {"alloc:2:code=0", -1},   {"alloc:1:min=1:code=1:x", -1},
        {"open:1", 0},            {"open:2:erofs", 0},     {"open:1:etxtbsy", 0}, {"open:1:enomem", -1},
        {"open:0:eio", -1},       {"open:1:eio:x", -1},
        {"region:1", 0},          {"region:2:0xC0000094", 0}, {"region:1:zz", -1}, {"region:1:5:x", -1},
    };
    // Accepted texts really set their hooks. No hooked call is made in this test, and TearDown
    // clears them.
    for (const Case& c : cases) EXPECT_EQ(kvtFaultSet(c.text), c.result) << c.text;
    EXPECT_EQ(kvtFaultSet(nullptr), -1);
}

TEST_F(KvtSysFaultTest, ARefusedTextSetsNothing) {
    // The first part is valid by itself. If parts were applied as they are read, the write below
    // would fail.
    ASSERT_EQ(kvtFaultSet("write:1,bogus:1"), -1);
    EXPECT_EQ(kvtFaultWrite(), 0);
}

TEST_F(KvtSysFaultTest, EachHookFiresOnceOnTheNthCall) {
    ASSERT_EQ(kvtFaultSet("write:3:enospc,fsync:2,alloc:2"), 0);
    EXPECT_EQ(kvtFaultWrite(), 0);
    EXPECT_EQ(kvtFaultWrite(), 0);
    // Each kind counts its own calls: the third write fails, the fourth passes again, and none of
    // them moves the counts for fsync or alloc.
    EXPECT_EQ(kvtFaultWrite(), KVT_FAULT_WRITE_ENOSPC);
    EXPECT_EQ(kvtFaultWrite(), 0);
    EXPECT_EQ(kvtFaultSync(), 0);
    EXPECT_NE(kvtFaultSync(), 0);
    EXPECT_EQ(kvtFaultSync(), 0);
    EXPECT_EQ(kvtFaultAllocation(nullptr, 1), 0);
    EXPECT_NE(kvtFaultAllocation(nullptr, 1), 0);
    // The allocation count includes the call that was made to fail.
    EXPECT_EQ(kvtFaultAllocationCount(), 2u);
    // Counts from this call on: four writes have already passed, and 1 still means the very next
    // one.
    kvtFaultFailWrite(1, KVT_FAULT_WRITE_EIO);
    EXPECT_EQ(kvtFaultWrite(), KVT_FAULT_WRITE_EIO);
    kvtFaultReset();
    EXPECT_EQ(kvtFaultAllocationCount(), 0u);
}

// An open hook fails the Nth open with its errno, as the layer maps a real one.
TEST_F(KvtSysFaultTest, AnOpenHookFailsTheNthOpenWithItsError) {
    // The process number in the name keeps test runs at the same time apart.
    const std::filesystem::path file = std::filesystem::temp_directory_path() / ("kvtopenhook." + std::to_string(getpid()));
    struct Case {
        const char* error;
        int reason;
    };
    SQLO_FHANDLE handle = -1;
    // The file must exist beforehand, so that the second open of each round can succeed and show
    // that the hook fired only once.
    ASSERT_EQ(sqloopenp(file.c_str(), SQLO_OPEN_CREATE | SQLO_OPEN_WRITE, 0600, &handle), 0);
    sqloclose(handle);
    // Different errors may share a reason: erofs and eio both come back as SQLO_NOT_OPENABLE.
    for (const Case& c : {Case{"eacces", SQLO_ACCESS_DENIED}, Case{"erofs", SQLO_NOT_OPENABLE},
                          Case{"eio", SQLO_NOT_OPENABLE}, Case{"ebusy", SQLO_SHARING_VIOLATION}}) {
        ASSERT_EQ(kvtFaultSet((std::string("open:1:") + c.error).c_str()), 0);
        EXPECT_EQ(sqloopenp(file.c_str(), SQLO_OPEN_READ, 0, &handle), c.reason) << c.error;
        EXPECT_EQ(sqloopenp(file.c_str(), SQLO_OPEN_READ, 0, &handle), 0) << c.error;  // once
        sqloclose(handle);
        kvtFaultReset();
    }
    std::filesystem::remove(file);
}

// An allocation hook answers the code it names; the memory code otherwise.
TEST_F(KvtSysFaultTest, AnAllocationHookAnswersItsCode) {
    ASSERT_EQ(kvtFaultSet("alloc:1:code=0x870F0035"), 0);
    void* block = nullptr;
    // The code is larger than the largest int, so it comes back as a negative number and the
    // expected value needs the same cast.
    EXPECT_EQ(sqlogmblk(nullptr, 16, 0, &block), static_cast<int>(0x870F0035));
    EXPECT_EQ(block, nullptr);
    ASSERT_EQ(kvtFaultSet("alloc:1"), 0);
    EXPECT_EQ(sqlogmblk(nullptr, 16, 0, &block), SQLO_NO_MEMORY);
    // The hook is used up, so this allocation is real and has to be released.
    ASSERT_EQ(sqlogmblk(nullptr, 16, 0, &block), 0);
    sqlofmblkEx(block);
}

TEST_F(KvtSysFaultTest, TheEnvironmentSetsTheHooksOfANewProcess) {
    kvttest::ChildRun child;
    EXPECT_EQ(child.run({"alloc"}), 0);
    // Status 3 is the child's answer to a failed allocation. With alloc:2 it ends with 0, so it
    // makes only one counted allocation, and the hook was in place before that one.
    EXPECT_EQ(child.run({"alloc"}, {"KVT_FAULT=alloc:1"}), 3);
    EXPECT_EQ(child.run({"alloc"}, {"KVT_FAULT=alloc:2"}), 0);
}

TEST_F(KvtSysFaultTest, AKillPointEndsTheProcessAtTheNamedPass) {
    kvttest::ChildRun child;
    EXPECT_EQ(child.run({"killpoint", "step", "5"}, {"KVT_KILLPOINT=step:2"}), KVT_KILLPOINT_STATUS);
    // The child leaves a file for each pass. At step:2 the file of pass 2 is there and that of
    // pass 3 is not, so the process ended between the two.
    EXPECT_TRUE(std::filesystem::exists(child.folder().file("pass2")));
    EXPECT_FALSE(std::filesystem::exists(child.folder().file("pass3")));

    // A second child with its own folder, so files of the first run cannot stand in for its
    // passes. A kill point of another name lets all five passes run.
    kvttest::ChildRun other;
    EXPECT_EQ(other.run({"killpoint", "step", "5"}, {"KVT_KILLPOINT=other:1"}), 0);
    EXPECT_TRUE(std::filesystem::exists(other.folder().file("pass5")));
}

// A kill point ends the process as a crash does while threads of it have
// ended and are not joined yet: no exit processing of any kind (a
// sanitizer's end-of-process checks included) changes the status the
// caller waits for.
TEST_F(KvtSysFaultTest, AKillPointBeforeAnEndedThreadIsJoinedEndsWithItsStatus) {
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::atomic<bool> ended{false};
        std::thread done([&] { ended = true; });
        while (!ended) std::this_thread::yield();
        ::usleep(20000);  // the thread's own end, after its last statement
        kvtKillPointSet("with.thread", 1);
        // The process ends here with the kill point's status. Should the call return, the child
        // leaves with 1 instead, which fails the check in the parent.
        kvtKillPoint("with.thread");
        done.join();
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have exited by itself; death by a signal carries no exit status to compare.
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), KVT_KILLPOINT_STATUS);
}

TEST_F(KvtSysFaultTest, AKillPointSetByACallCountsFromThenAndAResetClearsIt) {
    kvtKillPointSet("never", 1);
    // The reset clears kill points as well as the fault hooks.
    kvtFaultReset();
    kvtKillPoint("never");  // would end the test program
    SUCCEED();
}

}  // namespace

namespace {

TEST_F(KvtSysFaultTest, CliHooksAreReadAndFailTheirCallsAsOftenAsTold) {
    struct Case {
        const char* text;
        int result;
    };
    // After the count come an optional call name, an SQLSTATE of exactly five characters and a
    // native code with an optional text after it. The name may be left empty, as in cli:1::HY000.
    // The other form is status=value@row, where both numbers are required.
    const Case cases[] = {
        {"cli:2", 0},        {"cli:2:SQLPrepare", 0}, {"cli:1:SQLFetch:57033", 0}, {"cli:2:SQLPrepare:57033:-913", 0},
        {"cli:1::HY000", 0}, {"cli:0", -1},           {"cli:1:SQLFetch:5703", -1}, {"cli:1:SQLFetch:57033:x", -1},
        {"cli:1:a:57033:1:extra:more", -1}, {"cli:1:a:57033:-270:98|x", 0}, {"cli:1:SQLFetchScroll:status=3@1", 0}, {"cli:1:SQLFetchScroll:status=5@0", 0},
        {"cli:1:SQLFetchScroll:status=3", -1}, {"cli:1:SQLFetchScroll:status=x@1", -1},
        {"cli:1:SQLFetchScroll:status=70000@1", -1},
    };
    for (const Case& c : cases) EXPECT_EQ(kvtFaultSet(c.text), c.result) << c.text;

    // A status hook: the fetch runs, then its row reports the status.
    ASSERT_EQ(kvtFaultSet("cli:2:SQLFetchScroll:status=5@7"), 0);
    kvt_fault_cli_record records[KVT_FAULT_CLI_MAX_CHAIN];
    unsigned count = 0;
    EXPECT_EQ(kvtFaultCliRecords("SQLFetchScroll", records, &count), 0);
    // The count of 2 lets the first fetch pass. The second reports one record with status 5 for
    // row 7, and its SQLSTATE is 22003 although the text names none.
    EXPECT_EQ(kvtFaultCliRecords("SQLFetchScroll", records, &count), KVT_FAULT_CLI_STATUS);
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(records[0].row_status, 5);
    EXPECT_EQ(records[0].row, 7u);
    EXPECT_STREQ(records[0].sqlstate, "22003");

    ASSERT_EQ(kvtFaultSet("cli:2:SQLPrepare:57033:-913"), 0);
    // Five characters of SQLSTATE and the terminator.
    char state[6];
    int native = 0;
    EXPECT_EQ(kvtFaultCli("SQLExecute", state, &native), 0) << "another call does not count";
    EXPECT_EQ(kvtFaultCli("SQLPrepare", state, &native), 0);
    EXPECT_EQ(kvtFaultCli("SQLPrepare", state, &native), 1);
    EXPECT_STREQ(state, "57033");
    EXPECT_EQ(native, -913);
    EXPECT_EQ(kvtFaultCli("SQLPrepare", state, &native), 0) << "a text's hook fails one call";

    // A null name matches any call and a null state gives the default one. With first call 1 and
    // two failures, the fetch and the next execute fail, and the third call passes.
    kvtFaultFailCli(nullptr, 1, nullptr, 7, 2);
    EXPECT_EQ(kvtFaultCli("SQLFetch", state, &native), 1);
    EXPECT_STREQ(state, KVT_FAULT_CLI_STATE);
    EXPECT_EQ(native, 7);
    EXPECT_EQ(kvtFaultCli("SQLExecute", state, &native), 1);
    EXPECT_EQ(kvtFaultCli("SQLExecute", state, &native), 0);
    // Five failures are pending here, and the reset must drop them all.
    kvtFaultFailCli("SQLFetch", 1, "40001", -911, 5);
    kvtFaultReset();
    EXPECT_EQ(kvtFaultCli("SQLFetch", state, &native), 0);
}

}  // namespace
