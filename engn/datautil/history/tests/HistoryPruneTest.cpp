// Pruning the history file, expiring surplus backups and the retention
// time stamp; a prune killed at each step (`ctest -R HistoryPrune`).
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "ScratchFolder.h"
#include "forkedchildren.h"
#include "historysupport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqluhist.h"
#include "sqluhprune.h"

using namespace historytest;

namespace {

// Fills a history file with backups and loads whose time stamps rise in file order, runs a prune
// or an expiry over it and reads the result back. Cases in a loop share one folder, so the file
// and its copy are removed before each refill. Kill points are set in a child process, and the
// parent then opens the file, which completes or undoes the interrupted prune, before it compares
// anything. The retention test works on time values alone and touches no file.
class HistoryPrune : public ::testing::Test {
protected:
    zqtest::ScratchFolder scratch{"history-prune"};
    std::string folder = scratch.folder("db") + "/";
    std::string file = folder + SQLUH_FILE_NAME;
    std::string copy = folder + SQLUH_COPY_NAME;
    sqle_dbcb db{};

    void SetUp() override {
        kvtFaultReset();
        std::strcpy(db.path, folder.c_str());
    }
    void TearDown() override { kvtFaultReset(); }
    // The copy has to go as well, because an open can restore the file from it and bring back
    // entries of the previous case. Removing a file that does not exist is no error.
    void fresh() {
        std::filesystem::remove(file);
        std::filesystem::remove(copy);
    }
    void insert(const Values& v) {
        Entry e(v);
        ASSERT_EQ(sqluhInsertSingle(&db, e.get()), 0);
    }
    // The 14-digit time plus "001" makes the 17-character object part. A status of 0 leaves the
    // choice to the insert, and such entries read back as A.
    static Values backup(const char* time, char status = 0) {
        return {.operation = 'B', .object = 'D', .operationType = 'F', .status = status,
                .objectPart = std::string(time) + "001"};
    }
    // Differs from a backup in operation, object and operation type, so it is neither protected as
    // the newest full backup nor expired.
    static Values load(const char* time, char status = 0) {
        return {.operation = 'L', .object = 'T', .operationType = 'I', .status = status,
                .objectPart = std::string(time) + "001"};
    }
    // Backup 1, a load, backup 2 (the newest), a load after it.
    void fourEntries() {
        fresh();
        insert(backup("20260101000000"));
        insert(load("20260102000000"));
        insert(backup("20260103000000"));
        insert(load("20260104000000"));
    }
    // Joins the 14-digit time and the status letter, as in "20260101000000A", so that one
    // comparison covers which entries remain, their order and their state.
    std::vector<std::string> timesOf() {
        std::vector<std::string> out;
        for (const Read& r : entriesOfFile(file)) out.push_back(r.objectPart.substr(0, 14) + r.status);
        return out;
    }
};

// The limit is inclusive: an entry whose time equals it is removed, as the second case shows. With
// the limit at noon on 3 January and no force, the load of 2 January goes while the backup of 3
// January stays, although it is older than the limit too.
TEST_F(HistoryPrune, KeepsWhatIsLaterAndWithoutForceTheNewestFullBackup) {
    struct Case {
        const char* what;
        const char* time;
        int force;
        std::vector<std::string> kept;
    } cases[] = {
        {"before everything", "20251231000000", 0,
         {"20260101000000A", "20260102000000A", "20260103000000A", "20260104000000A"}},
        {"after the first backup", "20260101000000", 0, {"20260102000000A", "20260103000000A", "20260104000000A"}},
        {"after the newest backup, without force", "20260103120000", 0, {"20260103000000A", "20260104000000A"}},
        {"after the newest backup, with force", "20260103120000", 1, {"20260104000000A"}},
        {"after everything, with force", "20270101000000", 1, {}},
    };
    for (const Case& c : cases) {
        fourEntries();
        sqlca ca{};
        ASSERT_EQ(sqluhPrune(c.time, c.force, &ca, &db), 0) << c.what;
        EXPECT_EQ(ca.sqlcode, 0);
        EXPECT_EQ(timesOf(), c.kept) << c.what;
        // The file is new in each case, so the count of rewrites is 1 even where nothing was
        // removed. The next number stays 5 after four inserts, however many entries are left.
        const SQLUH_FILE_HEADER h = headerOfFile(file);
        EXPECT_EQ(h.entryCount, c.kept.size()) << c.what;
        EXPECT_EQ(h.reorgCount, 1u) << c.what;
        EXPECT_EQ(h.nextSeq, 5u) << c.what;
        // The numbering goes on after a prune.
        insert(load("20260105000000"));
        // Holds for the emptied file as well: numbering follows the header and not the last entry
        // present.
        EXPECT_EQ(entriesOfFile(file).back().sequence, 5u) << c.what;
    }
}

TEST_F(HistoryPrune, ExpiredAndDeletedEntriesAlwaysGo) {
    fresh();
    insert(backup("20260101000000", 'E'));
    insert(load("20260102000000", 'D'));
    insert(load("20260103000000"));
    sqlca ca{};
    // The limit is older than all three entries, so only their status can remove them. The expired
    // backup goes without force although it is the only full backup in the file.
    ASSERT_EQ(sqluhPrune("20250101000000", 0, &ca, &db), 0);
    EXPECT_EQ(timesOf(), (std::vector<std::string>{"20260103000000A"}));
    EXPECT_EQ(headerOfFile(file).firstSeq, 3u);
}

// The expected letters leave keep - 1 full backups active. With keep 3 those of 5 and 3 January
// stay and the one of 1 January expires; with keep 2 only that of 5 January stays, and with keep 1
// none. The load copy uses up no place: it expires once it is older than the oldest backup that
// stays.
TEST_F(HistoryPrune, ExpiryKeepsTheNewestFullBackups) {
    struct Case {
        uint16_t keep;
        const char* statuses;  // of the six entries in file order
    } cases[] = {{2, "EAEEAA"}, {3, "EAAAAA"}, {4, "AAAAAA"}, {1, "EAEEEA"}};
    for (const Case& c : cases) {
        fresh();
        insert(backup("20260101000000"));
        insert(load("20260102000000"));  // not backup-like: never expires
        insert(backup("20260103000000"));
        Values copyEntry = load("20260104000000");
        copyEntry.operation = 'C';  // a load copy is backup-like
        insert(copyEntry);
        insert(backup("20260105000000"));
        insert(load("20260106000000"));
        SQLUH_HANDLE* h = nullptr;
        // A positive code is let through, as a warning still gives a usable handle.
        ASSERT_GE(sqluhOpen(&h, folder.c_str()), 0);
        EXPECT_EQ(kvt::history::expireBackups(*h, c.keep), 0) << c.keep;
        // Closed before the file is read back, so the comparison sees what the handle has written.
        ASSERT_EQ(sqluhClose(&h, 1), 0);
        std::string statuses;
        for (const Read& r : entriesOfFile(file)) statuses += r.status;
        EXPECT_EQ(statuses, c.statuses) << "keep " << c.keep;
    }
}

// The commit is the dividing line. A kill before it must end with all four entries, a kill after
// it with three, since the limit equals the time of the first backup.
TEST_F(HistoryPrune, APruneKilledAtEachStepLeavesTheFileAsBeforeOrPruned) {
    struct Case {
        const char* point;
        bool pruned;
    } cases[] = {{"history.pending", false},    {"history.entry", false}, {"history.committed", true},
                 {"history.copy.header", true}, {"history.copy", true},   {"history.consistent", true}};
    for (const Case& c : cases) {
        fourEntries();
        const std::string before = bytesOf(file).substr(1028);
        const int status = zqtest::inChild([&] {
            kvtKillPointSet(c.point, 1);
            sqlca ca{};
            return sqluhPrune("20260101000000", 0, &ca, &db);
        });
        // Shows that the child really died at the named point; if the point were never reached,
        // the checks below would prove nothing.
        EXPECT_EQ(status, KVT_KILLPOINT_STATUS) << c.point;
        SQLUH_HANDLE* h = nullptr;
        // This open does the recovery, so it has to come before the entries are counted and before
        // file and copy are compared.
        ASSERT_EQ(sqluhOpenFile(&h, folder.c_str(), 4), 0);
        ASSERT_EQ(sqluhCloseFile(&h), 0);
        EXPECT_EQ(entriesOfFile(file).size(), c.pruned ? 3u : 4u) << c.point;
        if (!c.pruned) {
            EXPECT_EQ(bytesOf(file).substr(1028), before) << c.point;
        }
        EXPECT_EQ(bytesOf(copy).substr(1028), bytesOf(file).substr(1028)) << c.point;
    }
}

TEST_F(HistoryPrune, ADamagedSourceEntryCommitsNothing) {
    fourEntries();
    std::string bytes = bytesOf(file);
    // Flipping one bit keeps the length, so the damage lies in the content alone.
    bytes[bytes.size() - 5] ^= 1;  // the last entry's comment line
    writeBytes(file, bytes);
    // The copy gets the same damage, so the restored file can be compared with these bytes.
    writeBytes(copy, bytes);
    sqlca ca{};
    EXPECT_EQ(sqluhPrune("20260101000000", 0, &ca, &db), SQLUH_RC_FILE_UNUSABLE);
    EXPECT_EQ(ca.sqlcode, SQLUH_RC_FILE_UNUSABLE);
    // The field holds eight characters with no terminator, hence the explicit length.
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "sqluhprn");
    // The next open finds the file pending and restores it from the copy.
    SQLUH_HANDLE* h = nullptr;
    // The open succeeds in spite of the damaged entry, which returns unchanged with the rest.
    ASSERT_EQ(sqluhOpenFile(&h, folder.c_str(), 4), 0);
    ASSERT_EQ(sqluhCloseFile(&h), 0);
    EXPECT_EQ(bytesOf(file).substr(1028), bytes.substr(1028));
    EXPECT_EQ(headerOfFile(file).reorgCount, 0u);
}

// The cases cross leap days and century years. 1 March 2024 less 365 days is 2 March 2023, because
// 29 February 2024 lies between; 1900 has no such day and 2000 has one. Year 1 may run back into
// year 0.
TEST_F(HistoryPrune, RetentionCountsDaysBackByTheGregorianCalendar) {
    struct Case {
        int year, month, day, days;
        const char* expected;
    } cases[] = {
        {2024, 3, 1, 1, "20240229"},  {2023, 3, 1, 1, "20230228"},   {1900, 3, 1, 1, "19000228"},
        {2000, 3, 1, 1, "20000229"},  {2024, 3, 1, 365, "20230302"}, {2025, 3, 1, 365, "20240301"},
        {2024, 1, 1, 366, "20221231"}, {1, 1, 2, 1, "00010101"},     {1, 1, 1, 1, "00001231"},
        {2026, 12, 28, 0, "20261228"},
    };
    for (const Case& c : cases) {
        std::tm local{};
        local.tm_year = c.year - 1900;
        local.tm_mon = c.month - 1;
        local.tm_mday = c.day;
        // Noon keeps the date clear of clock changes near midnight, and mktime works out daylight
        // saving time itself.
        local.tm_hour = 12;
        local.tm_isdst = -1;
        const std::time_t now = std::mktime(&local);
        char stamp[15];
        kvt::history::retentionTimestamp(c.days, now, stamp);
        EXPECT_EQ(std::string(stamp, 8), c.expected) << c.year << "-" << c.month << "-" << c.day << " less " << c.days;
        EXPECT_EQ(std::string(stamp + 8, 2), "12");
    }
    char stamp[15];
    kvt::history::retentionTimestamp(-1, 0, stamp);
    EXPECT_STREQ(stamp, "00000101000000");
    // The time is 31 January of year 1. Only 30 days and the 366 of year 0 lie before it, so 800
    // days pass the calendar's start and the lowest stamp is returned.
    kvt::history::retentionTimestamp(800, std::time_t(-62135596800LL + 86400 * 30), stamp);  // before year 0
    EXPECT_STREQ(stamp, "00000101000000");
}

}  // namespace
