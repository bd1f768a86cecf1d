// The restore's and the rollforward's adjustments of backup statuses
// (`ctest -R HistoryAdjust`).
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <string>

#include "ScratchFolder.h"
#include "historysupport.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqlotime.h"
#include "sqlp.h"
#include "sqluhist.h"

using namespace historytest;

namespace {

// Builds a history of backups, copies, restores and rollforwards in a scratch folder, lets a
// restore or rollforward append its own entry, and compares the statuses of the whole file.
// `insert` lays down the starting entries, `rollforward` or sqluhInsertRestore runs the
// adjustment, and `statuses` reads the file back as one letter per entry in file order, the new
// entry last. The database block and `folder` carry the same path, so both routes reach one file.
// The order of insertion matters: a rollforward adjusts backups when a restore is the last entry
// before it.
class HistoryAdjust : public ::testing::Test {
protected:
    zqtest::ScratchFolder scratch{"history-adjust"};
    std::string folder = scratch.folder("db") + "/";
    std::string file = folder + SQLUH_FILE_NAME;
    sqle_dbcb db{};
    sqle_agent_privatecb agent{};

    void SetUp() override {
        std::strcpy(db.path, folder.c_str());
        agent.database = &db;
    }
    void insert(const Values& v) {
        Entry e(v);
        ASSERT_EQ(sqluhInsertSingle(&db, e.get()), 0);
    }
    std::string statuses() {
        std::string out;
        for (const Read& r : entriesOfFile(file)) out += r.status;
        return out;
    }
    static Values backup(const char* time, char type, const char* end, char status = 0) {
        return {.operation = 'B', .object = 'D', .operationType = type, .status = status,
                .objectPart = std::string(time) + "001", .endTime = end};
    }
    static Values restoreOf(const char* image, const char* comment) {
        return {.operation = 'R', .object = 'D', .operationType = 'F', .objectPart = "20260301000000001",
                .endTime = "20260301000100", .identifier = image, .comment = comment};
    }
    // A log control block whose end times read as these local digits.
    static SQLP_DBCB times(const char* t1, const char* t2) {
        auto seconds = [](const char* digits) {
            std::tm tm{};
            std::sscanf(digits, "%4d%2d%2d%2d%2d%2d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday, &tm.tm_hour, &tm.tm_min,
                        &tm.tm_sec);
            tm.tm_year -= 1900;
            tm.tm_mon -= 1;
            int32_t offset = 0;
            (void)sqlotmzn(&offset);
            // timegm takes the digits as UTC, so the zone offset is subtracted to get the instant
            // at which a local clock shows them: with an offset of 3600, the digits 120000 become
            // 11:00:00 UTC.
            return int64_t(timegm(&tm)) - offset;
        };
        return {seconds(t1), seconds(t2)};
    }
    // The log's end times alone steer the adjustment here; the entry's own times stay the same in
    // every test.
    int rollforward(const SQLP_DBCB& log) {
        Entry e({.operation = 'F', .object = 'D', .operationType = 'E', .objectPart = "20260302000000001",
                 .endTime = "20260302000000"});
        return sqluhins_rfwd(e.get(), &agent, &log, nullptr, nullptr);
    }
};

TEST_F(HistoryAdjust, ARestoreMakesTheLaterBackupsOfItsChainInactive) {
    insert(backup("20251201000000", 'F', "20251201000500"));
    insert(backup("20260101000000", 'F', "20260101000500"));
    insert(backup("20260201000000", 'F', "20260201000500"));
    insert(backup("20260210000000", 'N', "20260210000500", 'a'));
    insert(backup("20260215000000", 'F', "20260215000500", 'N'));  // ignored by the recovery readers
    Entry restore(restoreOf("20260101000000", "RESTORE SAMPLE NO RF"));
    // The restored image is of 20260101. The backups of 20251201 and 20260101 are not later and
    // stay 'A'; that of 20260201 turns 'I'. The lower case of an unfinished backup is kept, so 'a'
    // turns 'i', and 'N' stays.
    ASSERT_EQ(sqluhInsertRestore(restore.get(), folder.c_str(), nullptr), 0);
    EXPECT_EQ(statuses(), "AAIiNA");
    EXPECT_EQ(entriesOfFile(file).back().operation, 'R');
}

TEST_F(HistoryAdjust, ARollforwardAfterARestoreTestsBackupsAgainstItsEndTimes) {
    insert(backup("20260101000000", 'F', "20260101000500"));  // the restored image itself
    insert(backup("20260201000000", 'N', "20260201000500"));  // online, ended after T1
    insert(backup("20260105000000", 'F', "20260105000500"));  // offline, ended before T2
    Values copy = backup("20260112000000", 'F', "20260112000000");
    copy.operation = 'C';  // a load copy of type F: T1 does not catch it, T2 does
    insert(copy);
    // Goes in by the plain insert and not by sqluhInsertRestore, so that the adjustment under test
    // is the one sqluhins_rfwd makes.
    insert(restoreOf("20260101000000", "RESTORE SAMPLE WITH RF"));
    // T1 is 20260115 and T2 is 20260110. The online backup ended on 20260201, after T1, and turns
    // 'I'; the offline one ended on 20260105, before T2, and stays. The copy ended on 20260112,
    // between the two, so its 'I' shows that T2 was used for it.
    ASSERT_EQ(rollforward(times("20260115000000", "20260110000000")), 0);
    EXPECT_EQ(statuses(), "AIAIAA");
    EXPECT_EQ(entriesOfFile(file).back().operation, 'F');
}

TEST_F(HistoryAdjust, ARollforwardBackOnAnOlderChainReactivatesItsBackups) {
    insert(backup("20260101000000", 'F', "20260101000500"));
    insert({.operation = 'F', .object = 'D', .operationType = 'E', .objectPart = "20260103000000001",
            .endTime = "20260103000000"});                          // a chain break at or before T1: the start
    insert(backup("20260110000000", 'F', "20260110000500", 'I'));  // older than T1: active again
    insert({.operation = 'F', .object = 'D', .operationType = 'E', .objectPart = "20260201000000001",
            .endTime = "20260201000000"});                          // a later chain
    insert(backup("20260202000000", 'N', "20260202000500"));       // on the later chain: inactive
    insert(restoreOf("20260101000000", "RESTORE SAMPLE WITH RF"));
    // Here the status goes both ways: the third entry comes back from 'I' to 'A', while the fifth,
    // behind the rollforward of 20260201, goes from 'A' to 'I'.
    ASSERT_EQ(rollforward(times("20260115000000", "20260115000000")), 0);
    EXPECT_EQ(statuses(), "AAAAIAA");
}

TEST_F(HistoryAdjust, WithoutARestoreLastTheRollforwardOnlyAppends) {
    insert(backup("20260101000000", 'N', "20260201000000"));
    insert(backup("20260102000000", 'F', "20260202000000"));
    // Both backups ended well after T1 and T2, so the times alone would catch them; they stay 'A'
    // because no restore precedes the rollforward.
    ASSERT_EQ(rollforward(times("20260101000000", "20260101000000")), 0);
    EXPECT_EQ(statuses(), "AAA");
    // An empty file too.
    std::filesystem::remove(file);
    // The copy goes as well, or the next open could bring the two backups back from it.
    std::filesystem::remove(folder + SQLUH_COPY_NAME);
    ASSERT_EQ(rollforward(times("20260101000000", "20260101000000")), 0);
    EXPECT_EQ(statuses(), "A");
}

TEST_F(HistoryAdjust, ADamagedEntryMetOnTheWayLeavesTheFileAsItWas) {
    insert(backup("20251201000000", 'F', "20251201000500"));
    insert(backup("20260201000000", 'F', "20260201000500"));
    insert(backup("20260202000000", 'F', "20260202000500"));
    const std::string before = bytesOf(file);
    std::string damaged = before;
    // The header takes 1028 bytes and the entries follow without gaps. Doubling the first entry's
    // size is right because the first two have fields of equal length.
    const size_t third = 1028 + 2 * entriesOfFile(file)[0].size;
    damaged[third + 600] ^= 1;  // the third entry's comment line
    writeBytes(file, damaged);
    Entry restore(restoreOf("20260101000000", "RESTORE SAMPLE NO RF"));
    // The second entry is later than the image and is met before the damaged third, so a change to
    // it may already be under way when the walk fails. It has to be undone with the rest.
    EXPECT_EQ(sqluhInsertRestore(restore.get(), folder.c_str(), nullptr), SQLUH_RC_FILE_UNUSABLE);
    SQLUH_HANDLE* h = nullptr;
    // This open is what repairs the file from its copy; the statuses are compared after it.
    ASSERT_EQ(sqluhOpenFile(&h, folder.c_str(), 4), 0);
    ASSERT_EQ(sqluhCloseFile(&h), 0);
    // Compared from 1028 on, since the header's status and checksum may differ from those saved
    // before the failure.
    EXPECT_EQ(bytesOf(file).substr(1028), before.substr(1028));
    EXPECT_EQ(statuses(), "AAA");
}

}  // namespace
