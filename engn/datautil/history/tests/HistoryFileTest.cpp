// Opening, committing and recovering the history file; writers killed at
// each step, failed by fault hooks, and two writers at once (`ctest -R
// HistoryFile`).
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "ScratchFolder.h"
#include "forkedchildren.h"
#include "historysupport.h"
#include "kvtfault.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqluhist.h"

using namespace historytest;

namespace {

// Drives single inserts and updates against a file and its copy, interrupts them, and checks what
// the next open makes of the pair. A change passes through 'P' (pending), the entry's write, 'C'
// (committed), the refresh of the copy and ' ' (consistent); what is interrupted before 'C' is
// taken back from the copy, what is interrupted after it is kept and the copy is refreshed. The
// tests follow one pattern: set up with `insert`, arm a kill point or a fault, run the change,
// disarm, `reopen` to recover, then compare entries and call `expectCopyEqualsFile`. Kill points
// are armed in a child process, faults in the test's own.
class HistoryFile : public ::testing::Test {
protected:
    zqtest::ScratchFolder scratch{"history-file"};
    std::string folder = scratch.folder("db") + "/";
    std::string file = folder + SQLUH_FILE_NAME;
    std::string copy = folder + SQLUH_COPY_NAME;
    sqle_dbcb db{};

    void SetUp() override {
        kvtFaultReset();
        std::strcpy(db.path, folder.c_str());
    }
    // Faults are state of the process, so one left armed by a test that stopped at a failed
    // assertion would strike the next test.
    void TearDown() override { kvtFaultReset(); }

    int insert(const Values& v) {
        Entry e(v);
        return sqluhInsertSingle(&db, e.get());
    }
    // Opens and closes the file as a reader would, which recovers it.
    int reopen() {
        SQLUH_HANDLE* h = nullptr;
        const int rc = sqluhOpenFile(&h, folder.c_str(), 4);
        if (rc != 0) EXPECT_EQ(h, nullptr) << "an answer other than 0 leaves no handle";
        // Read before the close, which takes the handle. The open answers 0 for a file made new as
        // well, so the mark is turned into SQLUH_RC_NEW_FILE here to let a test tell it from a
        // recovery that kept the history.
        const bool made = h && h->newFile;
        if (h) {
            EXPECT_EQ(sqluhCloseFile(&h), 0);
        }
        return made ? SQLUH_RC_NEW_FILE : rc;
    }
    // The copy holds the file's history: the same entries and header
    // fields (its status and so its checksum are those of the commit).
    void expectCopyEqualsFile() {
        const std::string a = bytesOf(file), b = bytesOf(copy);
        ASSERT_GE(a.size(), 1028u);
        // substr throws when its start lies beyond the end, so a copy shorter than a header is
        // compared as having no entries.
        EXPECT_EQ(a.substr(1028), b.size() >= 1028 ? b.substr(1028) : "");
        SQLUH_FILE_HEADER ha = headerOfFile(file), hb = headerOfFile(copy);
        EXPECT_EQ(ha.entryCount, hb.entryCount);
        EXPECT_EQ(ha.nextSeq, hb.nextSeq);
        EXPECT_EQ(ha.updateCount, hb.updateCount);
        EXPECT_EQ(ha.lastEntryOffset, hb.lastEntryOffset);
        EXPECT_EQ(ha.status, ' ');
    }
    std::vector<char> statuses() {
        std::vector<char> out;
        for (const Read& r : entriesOfFile(file)) out.push_back(r.status);
        return out;
    }
};

TEST_F(HistoryFile, TheFirstInsertCreatesTheFileAndGetsSequenceOne) {
    ASSERT_EQ(insert({}), 0);
    const SQLUH_FILE_HEADER h = headerOfFile(file);
    EXPECT_EQ(h.firstSeq, 1u);
    EXPECT_EQ(h.lastSeq, 1u);
    EXPECT_EQ(h.nextSeq, 2u);
    EXPECT_EQ(h.entryCount, 1u);
    EXPECT_EQ(h.status, ' ');
    EXPECT_EQ(std::string(h.backupTime, 14), "20260102030405");  // a full database backup "001"
    expectCopyEqualsFile();
}

TEST_F(HistoryFile, AWriterKilledAtEachStepLeavesTheEntryCommittedOrAbsent) {
    struct Case {
        // The points stand in the order in which an insert passes them. `kept` turns true at
        // "history.committed" and stays so: from there on the entry must survive.
        const char* point;
        bool kept;
    } cases[] = {{"history.pending", false},    {"history.entry", false}, {"history.committed", true},
                 {"history.copy.header", true}, {"history.copy", true},   {"history.consistent", true}};
    for (const Case& c : cases) {
        // Both files go, so that the numbering starts at 1 again in each round.
        std::filesystem::remove(file);
        std::filesystem::remove(copy);
        ASSERT_EQ(insert({.objectPart = "20260101000000001"}), 0);
        ASSERT_EQ(insert({.operation = 'R', .objectPart = "20260101000001001"}), 0);
        // The child shares the files with the test but not its memory, so the kill point ends with
        // the child and the inserts below run undisturbed.
        const int status = zqtest::inChild([&] {
            kvtKillPointSet(c.point, 1);
            return insert({.operation = 'L', .objectPart = "20260101000002001"});
        });
        // Shows that the child died at the point; an insert that ran through would give its own
        // answer instead.
        EXPECT_EQ(status, KVT_KILLPOINT_STATUS) << c.point;
        // 0 and not SQLUH_RC_NEW_FILE: the recovery must find the old history, not start an empty
        // one.
        EXPECT_EQ(reopen(), 0) << c.point;
        const auto entries = entriesOfFile(file);
        ASSERT_EQ(entries.size(), c.kept ? 3u : 2u) << c.point;
        EXPECT_EQ(entries[0].operation, 'B');
        EXPECT_EQ(entries[1].operation, 'R');
        if (c.kept) {
            EXPECT_EQ(entries[2].sequence, 3u) << c.point;
        }
        expectCopyEqualsFile();
        // The numbering goes on from what the file kept.
        ASSERT_EQ(insert({.operation = 'U'}), 0);
        // A number is used up by the commit alone. With the killed entry kept as 3 the next one is
        // 4; with it gone, 3 is given out again.
        EXPECT_EQ(entriesOfFile(file).back().sequence, c.kept ? 4u : 3u) << c.point;
    }
}

// The copy is rewritten in place while the file says 'C': a writer killed
// in the middle of it, or before its ' ', and then a second writer killed
// half-way through its entry (the file 'P', restored from the copy) lose
// nothing that was acknowledged: the second writer's open refreshed the
// torn copy before its 'P'.
TEST_F(HistoryFile, ATornCopyIsNeverWhatALaterCrashRestores) {
    for (const char* point : {"history.copy.header", "history.copy"}) {
        SCOPED_TRACE(point);
        std::filesystem::remove(file);
        std::filesystem::remove(copy);
        ASSERT_EQ(insert({.objectPart = "20260101000000001"}), 0);
        ASSERT_EQ(insert({.operation = 'R', .objectPart = "20260101000001001"}), 0);
        EXPECT_EQ(zqtest::inChild([&] {
                      kvtKillPointSet(point, 1);
                      return insert({.operation = 'L', .objectPart = "20260101000002001"});
                  }),
                  KVT_KILLPOINT_STATUS);
        // Read straight from the file, because an open would already repair the copy and replace
        // the 'C'.
        EXPECT_EQ(headerOfFile(file).status, 'C');
        EXPECT_EQ(zqtest::inChild([&] {
                      kvtKillPointSet("history.entry", 1);
                      return insert({.operation = 'U'});
                  }),
                  KVT_KILLPOINT_STATUS);
        // With the file at 'P', the copy is what the recovery goes back to. The 'L' entry can come
        // through only if the second writer had refreshed the copy before it wrote this status.
        EXPECT_EQ(headerOfFile(file).status, 'P');
        EXPECT_EQ(reopen(), 0);
        const auto entries = entriesOfFile(file);
        // Backup, restore and load remain; the 'U' of the second writer was never committed.
        ASSERT_EQ(entries.size(), 3u);
        EXPECT_EQ(entries[2].operation, 'L');
        EXPECT_EQ(entries[2].sequence, 3u);
        expectCopyEqualsFile();
    }
}

TEST_F(HistoryFile, AnUpdateKilledAtEachStepIsAllOrNothing) {
    struct Case {
        const char* point;
        bool kept;
    } cases[] = {{"history.pending", false}, {"history.committed", true}, {"history.copy.header", true},
                 {"history.copy", true},     {"history.consistent", true}};
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        std::filesystem::remove(copy);
        ASSERT_EQ(insert({}), 0);
        ASSERT_EQ(insert({.operation = 'L'}), 0);
        const int status = zqtest::inChild([&] {
            kvtKillPointSet(c.point, 1);
            // Changes the second entry's comment and status in one call, so a half-done update
            // would show as one of them new and the other old. The ' ' leaves the device type as
            // it is.
            return sqluhUpdateSingle(&db, nullptr, {0, 2}, nullptr, nullptr, "CHANGED", nullptr, nullptr, ' ', 'I');
        });
        EXPECT_EQ(status, KVT_KILLPOINT_STATUS) << c.point;
        EXPECT_EQ(reopen(), 0);
        const auto entries = entriesOfFile(file);
        ASSERT_EQ(entries.size(), 2u);
        // The entry before the updated one must come through the recovery untouched.
        EXPECT_EQ(entries[0].status, 'A');
        EXPECT_EQ(entries[1].status, c.kept ? 'I' : 'A') << c.point;
        EXPECT_EQ(entries[1].comment, c.kept ? "CHANGED" : "KVT") << c.point;
        expectCopyEqualsFile();
    }
}

TEST_F(HistoryFile, FailedWritesAndSyncsCommitNothing) {
    struct Case {
        const char* what;
        // The counts start when the fault is set, after the first insert. An insert's writes are
        // the 'P' header (1), the entry (2), the 'C' header (3), the copy's header (4), the copy's
        // entries (5) and the ' ' (6); its syncs are those of the pending header (1), the commit
        // (2) and the copy (3).
        const char* fault;
    } cases[] = {
        {"the entry's write", "write:2:eio"},
        {"the entry's write on a full disk", "write:2:enospc"},
        {"the pending header's sync", "fsync:1"},
        {"the commit's sync", "fsync:2"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(file);
        std::filesystem::remove(copy);
        ASSERT_EQ(insert({}), 0);
        ASSERT_EQ(kvtFaultSet(c.fault), 0);
        EXPECT_NE(insert({.operation = 'L'}), 0) << c.what;
        // Disarmed before the reopen, so that the recovery's own writes and syncs are not counted
        // against the fault.
        kvtFaultReset();
        EXPECT_EQ(reopen(), 0) << c.what;
        // Holds for the failed commit sync too: the caller was told of a failure, so the entry
        // must not turn up later.
        EXPECT_EQ(entriesOfFile(file).size(), 1u) << c.what;
        expectCopyEqualsFile();
    }
}

// Once the commit's 'C' is on disk the entry is committed: a failure of the
// copy's refresh after it answers success (its caller keeps the work that
// the file keeps), the file stays 'C' (its ' ' would vouch for a copy that
// is not on disk) and the next open refreshes the copy.
TEST_F(HistoryFile, AFailureAfterTheCommitKeepsTheEntryAndTheNextOpenRefreshesTheCopy) {
    const struct {
        const char* fault;
        char status;  // the file's after the insert
    } cases[] = {
        {"write:4:eio", 'C'},     // the copy's header
        {"write:5:enospc", 'C'},  // the copy's entries
        {"fsync:3", 'C'},         // the copy's sync
        {"write:6:eio", 'C'},     // the ' ' after the copy
        {"open:2:eio", ' '},      // the open's look at the copy: the open refreshes it first
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        std::filesystem::remove(file);
        std::filesystem::remove(copy);
        ASSERT_EQ(insert({}), 0);
        ASSERT_EQ(kvtFaultSet(c.fault), 0);
        // The answer must be 0 although the fault struck: a caller told of a failure would undo
        // work that the history goes on recording.
        EXPECT_EQ(insert({.operation = 'L'}), 0);
        kvtFaultReset();
        // Has to come before `reopen`, which brings every one of these cases to ' '.
        EXPECT_EQ(headerOfFile(file).status, c.status);
        EXPECT_EQ(reopen(), 0);
        EXPECT_EQ(entriesOfFile(file).size(), 2u);
        expectCopyEqualsFile();
    }
}

TEST_F(HistoryFile, BothFilesDamagedAreSetAsideForANewFile) {
    ASSERT_EQ(insert({}), 0);
    writeBytes(file, "not a history file");
    // As long as a valid header, so it is the content that has to give it away and not the length.
    writeBytes(copy, std::string(1028, 'x'));
    // Neither file can repair the other, so a new one is made. The damaged bytes are moved to the
    // quarantine names unchanged, where they can still be looked at.
    EXPECT_EQ(reopen(), SQLUH_RC_NEW_FILE);
    EXPECT_EQ(bytesOf(folder + SQLUH_FILE_QUARANTINE), "not a history file");
    EXPECT_EQ(bytesOf(folder + SQLUH_COPY_QUARANTINE), std::string(1028, 'x'));
    // One header and no entries.
    EXPECT_EQ(bytesOf(file).size(), 1028u);
    EXPECT_TRUE(entriesOfFile(file).empty());
    // The new file is an ordinary one by now: the mark belongs to the open that made it.
    EXPECT_EQ(reopen(), 0);
}

// A caller that takes any answer but 0 as a failure and returns at once
// must not keep the file locked: a file made new is 0 with the handle's
// mark, for the reader and for the updater alike.
TEST_F(HistoryFile, ANewFileIsASuccessWhoseHandleTellsIt) {
    // The 4 is passed on to sqluhOpenFile; the 12 just selects sqluhOpen, which takes no mode.
    for (int mode : {4, 12}) {
        ASSERT_EQ(insert({}), 0);
        writeBytes(file, "not a history file");
        writeBytes(copy, std::string(1028, 'x'));
        SQLUH_HANDLE* h = nullptr;
        const int rc = mode == 4 ? sqluhOpenFile(&h, folder.c_str(), 4) : sqluhOpen(&h, folder.c_str());
        ASSERT_EQ(rc, 0) << mode;
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->newFile, 1) << mode;
        // A handle is closed by the partner of the call that opened it: sqluhCloseFile for the
        // reader, sqluhClose for the updater.
        EXPECT_EQ(mode == 4 ? sqluhCloseFile(&h) : sqluhClose(&h, 1), 0);
        // Nothing holds the lock now: an insert goes through at once.
        EXPECT_EQ(insert({.operation = 'L'}), 0) << mode;
        // Just the 'L' entry: the backup inserted at the top of the round went with the damaged
        // file.
        EXPECT_EQ(entriesOfFile(file).size(), 1u) << mode;
    }
}

TEST_F(HistoryFile, ADamagedFileIsRestoredFromItsCopy) {
    ASSERT_EQ(insert({}), 0);
    ASSERT_EQ(insert({.operation = 'L'}), 0);
    std::string bytes = bytesOf(file);
    // Still a readable digit, so the stored checksum is what no longer fits. Both entries must
    // come back from the copy.
    bytes[60] = 'F';  // the entry count, without its checksum
    writeBytes(file, bytes);
    EXPECT_EQ(reopen(), 0);
    EXPECT_EQ(entriesOfFile(file).size(), 2u);
    expectCopyEqualsFile();
}

TEST_F(HistoryFile, TwoWriterProcessesAtOnceLoseNothing) {
    ASSERT_EQ(insert({}), 0);
    constexpr int kEach = 40;
    auto writer = [&](char operation) {
        // `operation` is captured by value because the outer lambda's parameter is gone by the
        // time the child runs the inner one.
        return [&, operation] {
            for (int i = 0; i < kEach; ++i)
                if (insert({.operation = operation})) return 1;
            return 0;
        };
    };
    const auto results = zqtest::inChildren({writer('L'), writer('U')});
    EXPECT_EQ(results, (std::vector<int>{0, 0}));
    const auto entries = entriesOfFile(file);
    // 1 + 2 * 40 = 81 entries. The order of 'L' and 'U' is left open, but the sequences must run
    // from 1 to 81 without a gap or a repeat, which needs each insert to read the header and write
    // it back under one lock.
    ASSERT_EQ(entries.size(), 1u + 2 * kEach);
    for (size_t i = 0; i < entries.size(); ++i) EXPECT_EQ(entries[i].sequence, i + 1);
    expectCopyEqualsFile();
}

TEST_F(HistoryFile, AnUpdateKeepsTheEntrySize) {
    ASSERT_EQ(insert({.location = ""}), 0);
    ASSERT_EQ(insert({.operation = 'L', .location = "/old/place"}), 0);
    // Taken once, before the cases. They build on each other: the third finds the location and the
    // device type that the second has set.
    const auto before = entriesOfFile(file);
    struct Case {
        const char* what;
        uint32_t sequence;
        const char* location;
        char device;
        std::string expectLocation;
        char expectDevice;
    } cases[] = {
        {"no location stays without one", 1, "/new/place", 'D', "", 'K'},
        {"a location is replaced", 2, "/new/place", 'D', "/new/place", 'D'},
        {"an empty location keeps its line", 2, "", ' ', " ", 'D'},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(sqluhUpdateSingle(&db, nullptr, {0, c.sequence}, nullptr, c.location, nullptr, nullptr, nullptr,
                                    c.device, ' '),
                  0)
            << c.what;
        const auto after = entriesOfFile(file);
        ASSERT_EQ(after.size(), 2u);
        // Entries lie one behind the other, so one rewritten at another size would overlap the
        // next or leave a gap. Sequences start at 1, hence the index of sequence - 1.
        EXPECT_EQ(after[c.sequence - 1].size, before[c.sequence - 1].size) << c.what;
        EXPECT_EQ(after[c.sequence - 1].location, c.expectLocation) << c.what;
        EXPECT_EQ(after[c.sequence - 1].deviceType, c.expectDevice) << c.what;
    }
    EXPECT_EQ(sqluhUpdateSingle(&db, nullptr, {0, 9}, nullptr, nullptr, "X", nullptr, nullptr, ' ', ' '),
              SQLUH_RC_NOT_FOUND);
    // The three updates that succeeded; the one for the unknown sequence 9 is not counted.
    EXPECT_EQ(headerOfFile(file).updateCount, 3u);
}

TEST_F(HistoryFile, AFullDiskInAnUpdateIsReportedAs1004) {
    ASSERT_EQ(insert({}), 0);
    ASSERT_EQ(kvtFaultSet("write:2:enospc"), 0);  // the 'P' header, then the rewritten entry
    sqlca ca{};
    EXPECT_NE(sqluhUpdateSingle(&db, &ca, {0, 1}, nullptr, nullptr, "FULL", nullptr, nullptr, ' ', 'I'), 0);
    kvtFaultReset();
    EXPECT_EQ(ca.sqlcode, SQLUH_RC_DISK_FULL);
    // The field is 8 characters without a terminator, so the length is given.
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "sqluhupd");
    EXPECT_EQ(reopen(), 0);
    // The write that failed was the entry's own, after the 'P', so the reopen brings the old
    // status back from the copy.
    EXPECT_EQ(statuses(), std::vector<char>{'A'});
}

TEST_F(HistoryFile, BackupConfirmationsCountDownToTheFinalComment) {
    // The two comment forms are counted down differently. This one holds a number that drops by
    // one per confirmation, whichever server sends it; the other lists servers in columns of four,
    // and the confirming one's column is blanked, which leaves "   7" where it stood.
    ASSERT_EQ(insert({.status = 'a', .comment = "DLMS STILL TO PROCESS:  2 "}), 0);
    ASSERT_EQ(insert({.operationType = 'N', .status = 'i', .comment = "MISSING DLM   3   7 "}), 0);
    struct Case {
        uint32_t sequence;
        int server;
        std::string comment;
        char status;
    } cases[] = {
        {1, 4, "DLMS STILL TO PROCESS:  1 ", 'a'},
        {1, 5, "KVT BACKUP SAMPLE OFFLINE", 'A'},
        {2, 3, "MISSING DLM       7 ", 'i'},
        {2, 7, "KVT BACKUP SAMPLE ONLINE", 'I'},
    };
    for (const Case& c : cases) {
        // Read afresh in each round, as the next confirmation has to start from the comment and
        // status the previous one left.
        const auto entries = entriesOfFile(file);
        char comment[64];
        std::strcpy(comment, entries[c.sequence - 1].comment.c_str());
        const char type = c.sequence == 2 ? 'N' : 'F';
        ASSERT_EQ(sqluhUpdateBackupStatus(&db, nullptr, nullptr, {0, c.sequence}, comment, "SAMPLE", type,
                                          entries[c.sequence - 1].status, c.server),
                  0);
        const auto after = entriesOfFile(file);
        EXPECT_EQ(after[c.sequence - 1].comment, c.comment);
        EXPECT_EQ(after[c.sequence - 1].status, c.status);
    }
}

TEST_F(HistoryFile, FindAndTheRecoveryReadersWalkTheFile) {
    for (Values v : {Values{.operation = 'L'}, Values{.operation = 'B', .objectPart = "20260301000000001"},
                     Values{.operation = 'F', .status = 'N'}, Values{.operation = 'R'}})
        ASSERT_EQ(insert(v), 0);
    SQLUH_HANDLE* h = nullptr;
    ASSERT_EQ(sqluhOpenFile(&h, folder.c_str(), 4), 0);
    SQLUH_ENTRY_DATA* data = nullptr;
    ASSERT_EQ(sqluhAllocEntryData(&data, nullptr, 4, 1, 100), 0);
    SQLUH_ENTRY entry{};
    entry.data = data;
    // Sequences start at 1, so {0, 0} names no entry and the time decides. It matches on the 14
    // digits of the timestamp: the last three, 999 here and 001 in the file, do not count.
    EXPECT_EQ(sqluhFindEntry(h, {0, 0}, "20260301000000999", &entry), 0);
    EXPECT_EQ(data->eid.sequence, 2u);
    EXPECT_EQ(sqluhNextRecoveryEntry(h, &entry), 0);  // the rollforward has 'N': the restore
    EXPECT_EQ(data->operation, 'R');
    // The restore was the last entry, and running off the end is an ordinary answer, not an error
    // of the file.
    EXPECT_EQ(sqluhNextRecoveryEntry(h, &entry), SQLUH_RC_NOT_FOUND);
    // Found although the reader stood at the end: the search does not start from the current
    // position.
    EXPECT_EQ(sqluhFindEntry(h, {0, 1}, nullptr, &entry), 0);
    EXPECT_EQ(data->operation, 'L');
    EXPECT_EQ(sqluhFindEntry(h, {0, 7}, nullptr, &entry), SQLUH_RC_NOT_FOUND);
    sqluhFreeEntryData(&data);
    EXPECT_EQ(sqluhCloseFile(&h), 0);
}

TEST_F(HistoryFile, TheSmallServices) {
    sqlca ca{};
    ca.sqlcode = -968;
    sqluh_build_warning(&ca);
    EXPECT_EQ(ca.sqlcode, SQLUH_RC_WARNING);
    // The original code is kept as the warning's token, as text whose length is in sqlerrml.
    EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "-968");
    char stamp[15];
    // 86400 * 365 seconds lead to the first of January 1971 in UTC. West of it the local date is
    // still in 1970, so only "197" is compared.
    sqluh_gen_timestamp(stamp, 86400 * 365);
    EXPECT_EQ(std::strlen(stamp), 14u);
    EXPECT_EQ(std::string(stamp, 3), "197");
}

}  // namespace
