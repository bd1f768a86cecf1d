// The decisions of the end of a restore (rollforward required, the target
// check's warnings, the image's code page) and the wait for the buffer
// manipulators on a scaled engine clock.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kvtclock.h"
#include "restoreend.h"
#include "sqlt.h"
#include "sqlubagt.h"
#include "utilqueues.h"

namespace {

namespace fs = std::filesystem;

// Adds up the hits over the regular files in the diagnostic folder, subfolders included. The
// folder may already hold text from earlier steps, so a caller compares the counts before and
// after instead of expecting a fixed total.
size_t countOf(const std::string& text) {
    char folder[SQLT_DIAG_PATH_SIZE] = {};
    (void)sqltGetDiagPath(folder, 1);
    size_t n = 0;
    for (const auto& e : fs::recursive_directory_iterator(folder))
        if (e.is_regular_file()) {
            std::ifstream in(e.path());
            const std::string all{std::istreambuf_iterator<char>(in), {}};
            // Moving on by one character, not by the length of the text, counts overlapping hits
            // too.
            for (size_t at = 0; (at = all.find(text, at)) != std::string::npos; ++at) ++n;
        }
    return n;
}

// Replaces the agent's media header, so a test can call it again on the same agent. The names must
// fit the header's fields together with their terminators.
void setImage(SQLU_BAGT_CB& agent, uint8_t imageFlags, const char* database = "SAMPLE", const char* alias = "SAMPLE",
              uint32_t seed = 0x5EED0001, const char* codeset = "ISO8859-1") {
    sqluMediaHeaderFields f;
    f.imageFlags = imageFlags;
    std::strcpy(f.database, database);
    std::strcpy(f.aliasName, alias);
    f.dbConfig = seed;  // the seed of the image's database
    std::strcpy(f.codeset, codeset);
    sqluPutMediaHeader(f, agent.mediaHeader);
}

// sqlerrmc is a counted field, so the length comes from sqlerrml and not from a terminator.
std::string tokens(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(ca.sqlerrml)); }

TEST(RestoreEndDecisions, RollforwardRequired) {
    struct Case {
        const char* what;
        uint8_t imageFlags;
        int32_t recoverable;
        int32_t rollForward;
        bool required;
    } cases[] = {
        {"an online image, rollforward declined", 0x01, 0, 0, true},
        {"an online image", 0x01, 1, 1, true},
        {"offline, recoverable, rolled forward", 0, 1, 1, true},
        {"offline, recoverable, without rolling forward", 0, 1, 0, false},
        {"offline, not recoverable", 0, 0, 1, false},
    };
    for (const Case& c : cases) {
        SQLU_BAGT_CB agent;
        setImage(agent, c.imageFlags);
        agent.mirrorFlagsSet = c.recoverable;
        agent.rst.rollForward = c.rollForward;
        EXPECT_EQ(sqludIsRfwRequired(&agent), c.required) << c.what;
    }
}

TEST(RestoreEndDecisions, TargetCheckWarnings) {
    struct Case {
        const char* what;
        uint32_t flags;
        const char* given;    // the target name of the request
        const char* target;   // the target database's name
        uint32_t seed;
        // The flags expected after the check: 0x80 stays, 0x01 is added where the target's name is
        // the image's, 0x02 where the given name is, and 0x04 where the seeds agree. OTHER with
        // the image's seed, asked for as SAMPLE, gives 0x80 + 0x02 + 0x04 = 0x86.
        uint32_t after;
        int32_t warning;
        // 0xFF separates the tokens. In a new row, a token that begins with a digit or a letter
        // from A to F needs its own string literal after \xFF, or the escape swallows that
        // character.
        const char* tokens;
    } cases[] = {
        {"no check asked", 0, "SAMPLE", "SAMPLE", 0x5EED0001, 0, 0, ""},
        {"the image's own database", 0x80, "SAMPLE", "SAMPLE", 0x5EED0001, 0x87, 2539, ""},
        {"another name, the same seed", 0x80, "SAMPLE", "OTHER", 0x5EED0001, 0x86, 2526, "OTHER\xFFSAMPLE"},
        {"nothing alike", 0x80, "NEWDB", "NEWDB", 1, 0x80, 2529, "NEWDB\xFFSAMPLE\xFFNEWDB\xFFSAMPLE"},
        {"the same database name only", 0x80, "NEWDB", "SAMPLE", 1, 0x81, 2525, "NEWDB\xFFSAMPLE"},
        {"a new database of the image's names", 0x80, "SAMPLE", "SAMPLE", 7, 0x83, 2523, ""},
    };
    for (const Case& c : cases) {
        SQLU_BAGT_CB agent;
        setImage(agent, 0);
        agent.rst.restoreFlags = c.flags;
        std::strcpy(agent.restore.targetDbName, c.given);
        std::strcpy(agent.rst.dbName, c.target);
        agent.dbLogValue = int32_t(c.seed);  // the target's seed
        EXPECT_EQ(sqludCheckTargetDb(&agent), c.warning) << c.what;
        EXPECT_EQ(agent.rst.restoreFlags, c.after) << c.what;
        EXPECT_EQ(agent.errorRecord.ca.sqlcode, c.warning) << c.what;
        EXPECT_EQ(tokens(agent.errorRecord.ca), c.tokens) << c.what;
    }
}

TEST(RestoreEndDecisions, ImageCodepage) {
    SQLU_BAGT_CB agent;
    setImage(agent, 0, "SAMPLE", "SAMPLE", 1, "UTF-8");
    uint32_t codepage = 0;
    ASSERT_EQ(sqludImageCodepage(&agent, &codepage), 0);
    EXPECT_EQ(codepage, 1208u);
    // The same agent is used again: the new header alone must turn the earlier success into the
    // error, both as the return value and in the SQLCA.
    setImage(agent, 0, "SAMPLE", "SAMPLE", 1, "NO-SUCH-SET");
    EXPECT_EQ(sqludImageCodepage(&agent, &codepage), -2548);
    EXPECT_EQ(agent.errorRecord.ca.sqlcode, -2548);
}

class RestoreEndWait : public ::testing::Test {
protected:
    void SetUp() override {
        // With one buffer manipulator, entry 3 is the one whose signals the tests post. The agent
        // borrows the list's address below, so the list must not be resized after this.
        list_.resize(4);
        ASSERT_EQ(sqluCreateQueueSet(list_.data(), 1, 0, 0), 0);
        ASSERT_EQ(sqluEduSignalsInit(&list_[3].signals), 0);
        agent_.eduList = list_.data();
        agent_.bufManCount = 1;
    }
    void TearDown() override {
        // Runs even when a test fails, so the scaled clock of one test does not speed up the waits
        // of the next.
        kvtClockReset();
        sqluEduSignalsTerm(&list_[3].signals);
        sqluDestroyQueueSet(list_.data(), uint32_t(list_.size()));
    }
    std::vector<SQLU_EDU_ENTRY> list_;
    SQLU_BAGT_CB agent_;
};

TEST_F(RestoreEndWait, ABufferManipulatorThatNeverEndsFailsAfterTheSlices) {
    // 100000 slices of one second: about 28 hours, on a clock that runs
    // 200000 times as fast.
    ASSERT_EQ(kvtClockSetScale(200000), 0);
    const size_t before = countOf("Only 0 of 1 EDUs have terminated successfully");
    // Nothing posts entry 3's signals here, so the wait has to use up its slices: 100000 seconds
    // at 200000 times the speed is about half a second of real time. The error carries -1042 as
    // its token.
    EXPECT_EQ(sqludWaitBufferManipulators(&agent_), -2038);
    EXPECT_EQ(agent_.errorRecord.ca.sqlcode, -2038);
    EXPECT_EQ(tokens(agent_.errorRecord.ca), "-1042");
    EXPECT_EQ(countOf("Only 0 of 1 EDUs have terminated successfully"), before + 1);
}

TEST_F(RestoreEndWait, ABufferManipulatorThatEndsIsWaitedFor) {
    // Started is posted before the thread exists, so the wait finds a running manipulator, and its
    // end comes from another thread about 30 ms later.
    sqluEduPostStarted(&list_[3].signals);
    std::thread bufman([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        sqluEduPostEnded(&list_[3].signals);
    });
    EXPECT_EQ(sqludWaitBufferManipulators(&agent_), 0);
    bufman.join();
}

TEST(RestoreEndSfp, OnlyADatabaseRestoreGoesOn) {
    SQLU_BAGT_CB agent;
    // Type 4 has to come back with 0 and no error although nothing else in the agent is filled in.
    agent.restore.restoreType = 4;
    EXPECT_EQ(sqludsfp(&agent), 0);
    EXPECT_EQ(agent.errorRecord.ca.sqlcode, 0);
}

}  // namespace
