// Scans of a catalogued database's history file on an engine agent: the
// kinds, the filters, the counters that tell a change, the slot limits and
// handles (`ctest -R HistoryScan`).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <cstring>
#include <string>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "TestDataSources.h"
#include "historysupport.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqluhist.h"

using namespace historytest;

namespace {

// Runs scans against the history file of a real SAMPLE database. A test first writes entries
// straight into the file with insert, which goes by the folder in db, and then opens, reads and
// closes scans inside onAgent, which find the same database by its alias. The handle from openScan
// ties the later calls together, and scanAll turns a whole scan into a string of operation letters
// in file order.
class HistoryScan : public ::testing::Test {
protected:
    zqtest::KvtTestInstall install{1, {}, {}};
    zqtest::ScratchFolder scratch{"history-scan"};
    std::string folder;
    sqle_dbcb db{};

    void SetUp() override {
        zqtest::odbcFolder();
        // Set before the create call and removed in TearDown, because the environment belongs to
        // the whole process and would otherwise reach later tests.
        setenv("KVT_DEFAULT_STORE", "sqlite", 1);
        sqlca ca{};
        ASSERT_EQ(sqlecrea("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca), 0);
        ASSERT_EQ(ca.sqlcode, 0);
        folder = install.layout().databaseFolder(0, 1) + "/";
        std::strcpy(db.path, folder.c_str());
    }
    void TearDown() override {
        // Runs even when an ASSERT stopped SetUp early, so the database may not exist; the result
        // of the drop is therefore ignored.
        sqlca ca{};
        (void)sqledrpd_api("SAMPLE", "", &ca);
        unsetenv("KVT_DEFAULT_STORE");
    }
    void insert(const Values& v) {
        // The entry owns the buffers that get() points into, so it has to live until the insert
        // has returned.
        Entry e(v);
        ASSERT_EQ(sqluhInsertSingle(&db, e.get()), 0);
    }
    // Runs the body on an engine agent of a harness.
    void onAgent(const std::function<void()>& body) {
        // An ASSERT that fails in the body leaves just that lambda; the test function itself goes
        // on after onAgent.
        zqtest::KvtEngineHarness harness(scratch.folder("engine"));
        harness.run([&](sqle_agent_privatecb*) { body(); });
    }
};

// A record to read scanned entries into, with room for `room` table spaces.
struct ScanRecord {
    // EXPECT is used because gtest's ASSERT macros return from the function, which a constructor
    // does not allow.
    explicit ScanRecord(uint32_t room = 8) { EXPECT_EQ(sqluhAllocEntryData(&data, nullptr, room, 1, 1000), 0); }
    ~ScanRecord() { sqluhFreeEntryData(&data); }
    SQLUH_ENTRY_DATA* data = nullptr;
};

// What one open call gave back. The sqlca is kept so that tests can check the message tokens and
// reuse it for the close.
struct Opened {
    int rc = 0;
    uint16_t handle = 0, count = 0;
    uint32_t maxTablespaces = 0;
    sqlca ca{};
};

// The object comes before the time here but after it in sqluhOpenScan. Both are plain strings, so
// a swapped pair would still compile.
Opened openScan(uint16_t kind, const char* object = nullptr, const char* time = nullptr, const char* alias = "SAMPLE") {
    Opened o;
    o.rc = sqluhOpenScan(alias, time, object, &o.maxTablespaces, &o.count, &o.handle, kind, &o.ca);
    return o;
}

// The operations a scan returns to its end, with the results met.
std::string scanAll(uint16_t handle, int* lastRc = nullptr) {
    ScanRecord r;
    std::string ops;
    for (;;) {
        sqlca ca{};
        const int rc = sqluhScanNext(handle, 0, r.data, &ca, 0, 0);
        // A changed file still delivers its entry, so the loop takes it and goes on. Every other
        // nonzero result ends the loop, a real error as well as the normal end, and also a
        // truncated table space list, which needs more than eight names here. Pass lastRc when the
        // difference matters.
        if (rc != 0 && rc != SQLUH_RC_FILE_CHANGED) {
            if (lastRc) *lastRc = rc;
            return ops;
        }
        ops += r.data->operation;
    }
}

TEST_F(HistoryScan, KindsSelectTheirOperations) {
    for (char op : {'B', 'L', 'R', 'F', 'C', 'U', 'X'}) insert({.operation = op});
    insert({.operation = 'B', .status = 'N'});  // never returned
    onAgent([&] {
        struct Case {
            uint16_t kind;
            const char* ops;
        } cases[] = {{0, "BLRFCUX"}, {1, "BR"}, {2, "F"}, {7, "LCU"}, {10, "X"}, {3, ""}, {11, ""}};
        // Kinds 3 and 11 match none of the entries, yet the open succeeds with a count of 0 and
        // the first read reports the end.
        for (const Case& c : cases) {
            Opened o = openScan(c.kind);
            ASSERT_EQ(o.rc, 0) << c.kind;
            // A kind filter counts just its matches, while kind 0 without other filters takes the
            // header's number. That includes the 'N' entry: seven operations plus one make 8,
            // though the scan returns seven letters.
            if (c.kind != 0) {
                EXPECT_EQ(o.count, std::strlen(c.ops)) << c.kind;
            } else {
                EXPECT_EQ(o.count, 8u);  // the header's count
            }
            int end = 0;
            EXPECT_EQ(scanAll(o.handle, &end), c.ops) << c.kind;
            EXPECT_EQ(end, SQLUH_RC_NO_MORE);
            EXPECT_EQ(sqluhCloseScan(o.handle, &o.ca), 0);
        }
    });
}

TEST_F(HistoryScan, ObjectAndTimeFiltersPickTheirEntries) {
    insert({.operation = 'L', .objectPart = "20260101000000001", .qualifier = "KVTUSER", .tableName = "ORDERS"});
    insert({.operation = 'B', .objectPart = "20260102000000001", .tablespaces = {"ORDERS", "TS2"}});
    insert({.operation = 'U', .objectPart = "20260103000000001", .tableName = "ORDERS"});
    insert({.operation = 'R', .objectPart = "20260104000000001", .qualifier = "OTHER", .tableName = "ORDERS"});
    onAgent([&] {
        // A qualified name has to match qualifier and table, so "kvtuser.orders" finds L and not
        // the R entry of OTHER. The time is a lower bound on the entry's time stamp:
        // "20260102000000" drops L and keeps B, U and R. Both filters must hold together, so
        // "orders" from "20260103000000" loses B and leaves U.
        struct Case {
            const char* object;
            const char* time;
            const char* ops;
        } cases[] = {
            {"kvtuser.orders", nullptr, "L"},
            {"\"KVTUSER\".ORDERS", nullptr, "L"},
            {"orders", nullptr, "BU"},  // a table space, or a table without qualifier
            {"ts2", nullptr, "B"},
            {nullptr, "20260102000000", "BUR"},
            {nullptr, "00000101000000", "LBUR"},  // the empty time stamp: no filter
            {"orders", "20260103000000", "U"},
        };
        for (const Case& c : cases) {
            Opened o = openScan(0, c.object, c.time);
            ASSERT_EQ(o.rc, 0) << (c.object ? c.object : c.time);
            // With an object or a real time given, kind 0 reports the number of matching entries
            // rather than the header's total.
            EXPECT_EQ(o.count, std::strlen(c.ops)) << (c.object ? c.object : c.time);
            EXPECT_EQ(scanAll(o.handle), c.ops) << (c.object ? c.object : c.time);
            EXPECT_EQ(sqluhCloseScan(o.handle, &o.ca), 0);
        }
        // Nineteen letters without a dot, a missing schema and a blank in front of the table name:
        // each is refused at the open, so no handle has to be closed.
        for (const char* bad : {"abcdefghijklmnopqrs", ".orders", "kvtuser. orders"}) {
            Opened o = openScan(0, bad);
            EXPECT_EQ(o.rc, SQLUH_RC_BAD_PARAMETER) << bad;
            EXPECT_EQ(o.ca.sqlcode, SQLUH_RC_BAD_PARAMETER) << bad;
            // The token in sqlerrmc is delimited by sqlerrml and not by a terminator, hence the
            // string built from both.
            EXPECT_EQ(std::string(o.ca.sqlerrmc, size_t(o.ca.sqlerrml)), "table_name") << bad;
        }
    });
}

TEST_F(HistoryScan, AChangeBetweenCallsIsReportedAndAPruneRestartsTheScan) {
    insert({.operation = 'L', .objectPart = "20260101000000001"});
    insert({.operation = 'U', .objectPart = "20260102000000001"});
    insert({.operation = 'C', .objectPart = "20260103000000001"});
    onAgent([&] {
        Opened o = openScan(0);
        ASSERT_EQ(o.rc, 0);
        ScanRecord r;
        sqlca ca{};
        EXPECT_EQ(sqluhScanNext(o.handle, 0, r.data, &ca, 0, 0), 0);
        EXPECT_EQ(r.data->operation, 'L');
        // Written straight to the file while the scan is open, so the next call meets a file that
        // differs from the one it last saw.
        insert({.operation = 'X', .objectPart = "20260104000000001"});
        EXPECT_EQ(sqluhScanNext(o.handle, 0, r.data, &ca, 0, 0), SQLUH_RC_FILE_CHANGED);
        EXPECT_EQ(r.data->operation, 'U');  // still returned
        EXPECT_EQ(ca.sqlcode, SQLUH_RC_FILE_CHANGED);
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "sqluhgne");
        sqlca pruneCa{};
        // Removes L, whose key starts with this time stamp. The scan had already returned L and U.
        ASSERT_EQ(sqluhPrune("20260101000000", 1, &pruneCa, &db), 0);
        // After the prune the scan starts again, from the first entry left.
        EXPECT_EQ(sqluhScanNext(o.handle, 0, r.data, &ca, 0, 0), SQLUH_RC_FILE_CHANGED);
        EXPECT_EQ(r.data->operation, 'U');
        // The change was reported by the call before, so this one is a plain step forward again.
        EXPECT_EQ(sqluhScanNext(o.handle, 0, r.data, &ca, 0, 0), 0);
        EXPECT_EQ(r.data->operation, 'C');
        EXPECT_EQ(sqluhCloseScan(o.handle, &ca), 0);
    });
}

TEST_F(HistoryScan, CommandTextsAndTheStepBack) {
    // Three table spaces and 300 characters of command text: too many names for the small record,
    // which has room for two, and few enough for the large one with four.
    insert({.operation = 'L', .command = std::string(300, 'k'), .tablespaces = {"A", "B", "C"}});
    onAgent([&] {
        Opened o = openScan(0);
        ASSERT_EQ(o.rc, 0);
        EXPECT_EQ(o.maxTablespaces, 3u);
        ScanRecord small(2), large(4);
        sqlca ca{};
        EXPECT_EQ(sqluhScanNext(o.handle, 0, small.data, &ca, 0, 1), SQLUH_RC_TS_TRUNCATED);
        // The count tells how many table spaces the entry has, not how many fitted, so a caller
        // can learn the room it needs.
        EXPECT_EQ(small.data->tablespaceCount, 3u);
        EXPECT_EQ(small.data->commandText.length, 0u);  // mode 0 keeps it in the slot
        // Mode 1 fetches the command text of the entry just returned and does not move the scan
        // on.
        EXPECT_EQ(sqluhScanNext(o.handle, 1, small.data, &ca, 0, 0), 0);
        EXPECT_EQ(small.data->commandText.length, 300u);
        EXPECT_EQ(std::string(small.data->commandText.buffer), std::string(300, 'k'));
        // The step-back gives the same entry again, now with room.
        EXPECT_EQ(sqluhScanNext(o.handle, 2, large.data, &ca, 0, 0), 0);
        EXPECT_EQ(std::string(large.data->tablespaces[2].buffer), "C");
        EXPECT_EQ(std::string(large.data->commandText.buffer), std::string(300, 'k'));
        // The step-back moved the position by just this one entry, which has been returned again,
        // so the next step finds the end.
        EXPECT_EQ(sqluhScanNext(o.handle, 0, large.data, &ca, 0, 0), SQLUH_RC_NO_MORE);
        EXPECT_EQ(large.data->operation, ' ');  // cleared
        EXPECT_EQ(sqluhCloseScan(o.handle, &ca), 0);
    });
}

TEST_F(HistoryScan, SlotsHandlesAndAliasesAreChecked) {
    insert({});
    onAgent([&] {
        // Eight scans fill the agent's slots, which is why the ninth open below fails.
        uint16_t handles[8];
        for (uint16_t& h : handles) {
            Opened o = openScan(0);
            ASSERT_EQ(o.rc, 0);
            h = o.handle;
        }
        Opened ninth = openScan(0);
        EXPECT_EQ(ninth.rc, SQLUH_RC_TOO_MANY_SCANS);
        sqlca ca{};
        EXPECT_EQ(sqluhCloseScan(handles[3], &ca), 0);
        // The first close gave the slot back, so the same handle no longer names an open scan.
        EXPECT_EQ(sqluhCloseScan(handles[3], &ca), SQLUH_RC_BAD_PARAMETER);
        EXPECT_EQ(std::string(ca.sqlerrmc, size_t(ca.sqlerrml)), "handle");
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "sqluhcls");
        ScanRecord r;
        EXPECT_EQ(sqluhScanNext(8, 0, r.data, &ca, 0, 0), SQLUH_RC_BAD_PARAMETER);
        EXPECT_EQ(openScan(0).rc, 0);  // the freed slot serves again
        // All eight slots are taken again at this point: eight opened, one closed, one opened. The
        // unknown alias is reported all the same, so it takes precedence over the slot limit.
        Opened unknown = openScan(0, nullptr, nullptr, "NOSUCH");
        EXPECT_EQ(unknown.rc, SQLUH_RC_DB_NOT_FOUND);
        EXPECT_EQ(std::string(unknown.ca.sqlerrmc, size_t(unknown.ca.sqlerrml)), "NOSUCH");
        // The slots left open go with the agent.
    });
}

}  // namespace
