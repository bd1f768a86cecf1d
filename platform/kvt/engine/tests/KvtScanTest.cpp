// Scans in row-id order over rows inserted, moved and deleted, from a start
// row id, after a restart and beside writers on other threads; temporary
// tables and their ends.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "DmTestSupport.h"
#include "boundedwait.h"
#include "forkedchildren.h"
#include "kvtnumbers.h"
#include "sqld.h"

namespace {

using dmtest::DmTest;
using dmtest::Person;
using dmtest::RowTable;

// Tests row scans by keeping a std::map from row id to the expected person and comparing it with
// what a scan returns, since the map iterates in the order a scan must follow. fill builds that
// map from the ids the inserts return, a test then changes table and map in step, and expectScan
// compares the two. The concurrent test instead gathers ids per writer and checks them once the
// threads have joined. The last tests look at the lock a scan leaves behind, and at temporary
// tables through the files they keep on disk.
class KvtScan : public DmTest {
protected:
    // The rows a scan must give: by row id, in row-id order.
    std::map<uint32_t, Person> fill(RowTable& t, int rows) {
        std::map<uint32_t, Person> want;
        // The id returned by the insert is the key, so an id given twice would overwrite an entry
        // and leave the map shorter than the table.
        for (int32_t i = 0; i < rows; ++i) want[insertPerson(t, i, "n" + std::to_string(i))] = {i, "n" + std::to_string(i)};
        return want;
    }
    void expectScan(RowTable& t, const std::map<uint32_t, Person>& want, uint32_t start = uint32_t(SQLD_NO_RID)) {
        const auto rows = scanAll(t, start);
        // lower_bound gives the first row id not below start, so a start between two rows expects
        // the scan to begin at the next one.
        auto it = start == uint32_t(SQLD_NO_RID) ? want.begin() : want.lower_bound(start);
        // Comparing the sizes first keeps the iterator in the loop below from running past the end
        // of the map.
        ASSERT_EQ(rows.size(), size_t(std::distance(it, want.end())));
        for (const auto& [rid, p] : rows) {
            ASSERT_EQ(rid, it->first);
            ASSERT_EQ(p, it->second);
            ++it;
        }
    }
};

TEST_F(KvtScan, EveryRowComesOnceInRowIdOrderAMovedOneAtItsHome) {
    RowTable& t = makeTable(dmtest::peopleTable());
    std::map<uint32_t, Person> want = fill(t, 600);
    int i = 0;
    // i counts the original rows, deleted ones included, because continue still runs ++i. Of 600
    // rows, 120 are deleted (multiples of 5) and 160 renamed (multiples of 3 that are not
    // multiples of 15), leaving 480.
    for (auto it = want.begin(); it != want.end(); ++i) {
        if (i % 5 == 0) {
            ASSERT_EQ(sqldDeleteRow(dmtest::agent(0), &t.tcb, it->first), 0);
            it = want.erase(it);
            continue;
        }
        if (i % 3 == 0) {
            it->second.name = std::string(40, char('A' + i % 26));  // most of these move
            ASSERT_EQ(updateName(t, it->first, it->second.name), 0);
        }
        ++it;
    }
    expectScan(t, want);
    // From a row id on: the rows from it, whether the start names a row or not.
    auto middle = std::next(want.begin(), long(want.size() / 2));
    expectScan(t, want, middle->first);
    // This id may or may not belong to a row; lower_bound gives the right expectation in both
    // cases.
    expectScan(t, want, middle->first + 1);
    expectScan(t, want, 0);
    ASSERT_EQ(sqldFlushTable(&t.tcb), 0);
    restart();
    expectScan(t, want);
}

TEST_F(KvtScan, AnEmptyTableScansNothing) {
    RowTable& t = makeTable(dmtest::peopleTable());
    EXPECT_TRUE(scanAll(t).empty());
    // A table whose only row was deleted is a different case from one that never held a row, and
    // must scan just as empty.
    const uint32_t rid = insertPerson(t, 1, "only");
    ASSERT_EQ(sqldDeleteRow(dmtest::agent(0), &t.tcb, rid), 0);
    EXPECT_TRUE(scanAll(t).empty());
}

TEST_F(KvtScan, WritersOnFourThreadsAndAScannerBesideThemSeeEachRowOnce) {
    RowTable& t = makeTable(dmtest::peopleTable());
    constexpr int kThreads = 4, kRows = 400;
    // Agents 1 to 4 serve the writers and 5 the scanner, so no two threads share an agent.
    for (int a = 1; a <= kThreads + 1; ++a) ASSERT_EQ(sqldInitAgent(dmtest::agent(a), dm_), 0);
    std::atomic<bool> writing{true};
    std::atomic<int> scanFaults{0};
    std::thread scanner([&] {
        while (writing.load()) {
            SQLD_SCAN* scan = nullptr;
            if (sqldScanOpen(dmtest::agent(kThreads + 1), &t.tcb, SQLD_SCAN_NO_LOCK, uint32_t(SQLD_NO_RID), &scan)) {
                ++scanFaults;
                return;
            }
            // The set is new for each scan: an id may return in the next scan but not within one.
            // The number of rows is not checked here, as inserts are still going on.
            std::set<int32_t> seen;
            SQLD_ROW row;
            int rc;
            while ((rc = sqldRowFetch(scan, &row)) == 0) {
                sqlz_value v[1];
                if (sqldRowToValues(&t.tcb, row.record, row.length, v, 1) != 0 ||
                    !seen.insert(dmtest::integerOf(v[0])).second)
                    ++scanFaults;
            }
            // The fetch loop ends on any nonzero code, so an error has to be told apart from the
            // normal end.
            if (rc != SQLD_NO_MORE_ROWS) ++scanFaults;
            sqldmclo(scan);
        }
    });
    std::vector<std::thread> writers;
    std::vector<std::vector<uint32_t>> rids(kThreads);
    for (int w = 0; w < kThreads; ++w)
        writers.emplace_back([&, w] {
            for (int32_t i = 0; i < kRows; ++i) {
                dmtest::Values v;
                // Ids do not overlap between writers: row 5 of writer 2 gets 2 * 400 + 5 = 805.
                // Names are 0 to 39 characters long, so the 40 characters written below always
                // lengthen the row.
                v.integer(0, w * kRows + i).varchar(1, std::string(size_t(i % 40), 'x'));
                std::vector<SQLD_VALUE*> p = v.pointers();
                uint32_t rid = 0;
                // Each thread appends only to its own inner vector, and the outer one was sized
                // beforehand, so no lock is needed. A failed insert shows up later as a short
                // vector.
                if (sqldRowInsert(dmtest::agent(w + 1), &t.tcb, p.data(), 2, &rid) == 0) rids[size_t(w)].push_back(rid);
                // Every other row grows and may move, beside the other writers.
                if (i % 2 == 0) {
                    dmtest::Values u;
                    u.varchar(1, std::string(40, 'y'));
                    std::vector<SQLD_VALUE*> q = u.pointers();
                    sqldRowUpdate(dmtest::agent(w + 1), &t.tcb, rid, q.data(), 1);
                }
            }
        });
    for (std::thread& w : writers) w.join();
    // Cleared only after the writers have joined, so the scanner keeps going while they work; it
    // must come before scanner.join(), which would otherwise never return.
    writing = false;
    scanner.join();
    EXPECT_EQ(scanFaults.load(), 0);
    std::set<uint32_t> allRids;
    for (int w = 0; w < kThreads; ++w) {
        ASSERT_EQ(rids[size_t(w)].size(), size_t(kRows));
        for (int32_t i = 0; i < kRows; ++i) {
            // Fetching by the id from the insert shows that a row that grew is still reached under
            // its first id.
            const Person p = fetchPerson(t, rids[size_t(w)][size_t(i)]);
            EXPECT_EQ(p.id, w * kRows + i);
            EXPECT_TRUE(allRids.insert(rids[size_t(w)][size_t(i)]).second) << "a row id given twice";
        }
    }
    std::set<int32_t> ids;
    for (const auto& [rid, p] : scanAll(t)) EXPECT_TRUE(ids.insert(p.id).second) << "row " << p.id << " twice";
    // With no writer left the count is exact: 4 * 400 = 1600 different ids.
    EXPECT_EQ(ids.size(), size_t(kThreads * kRows));
}

TEST_F(KvtScan, AShareScanLocksTheTableUntilItsUnitOfWorkEnds) {
    RowTable& t = makeTable(dmtest::peopleTable());
    fill(t, 10);
    ASSERT_EQ(sqldInitAgent(dmtest::agent(1), dm_), 0);
    SQLD_SCAN* scan = nullptr;
    ASSERT_EQ(sqldScanOpen(dmtest::agent(0), &t.tcb, SQLD_SCAN_SHARE, uint32_t(SQLD_NO_RID), &scan), 0);
    // The scan is closed before the lock is tried, so the refusal below comes from a lock that
    // outlives the scan.
    sqldmclo(scan);
    SQLP_LOCK_REQUEST x{};
    x.poolId = uint16_t(t.tcb.poolId);
    x.objectId = uint16_t(t.tcb.tableId);
    x.kind = SQLP_KIND_TABLE;
    x.mode = SQLP_MODE_X;
    x.duration = SQLP_DURATION_UNIT;
    // Without waiting, the conflicting request returns at once; both agents are driven by this one
    // thread, so a wait could not be ended from here.
    x.timeout = SQLP_WAIT_NONE;
    EXPECT_EQ(sqldLockTable(dmtest::agent(1), &x, 0), SQLP_LOCK_TIMEOUT);
    ASSERT_EQ(kvtLockEndUnitOfWork(dmtest::agent(0)), 0);
    EXPECT_EQ(sqldLockTable(dmtest::agent(1), &x, 0), 0);
}

TEST_F(KvtScan, TemporaryTablesLiveInTheTemporaryPoolAndGoWithTheirAgent) {
    ASSERT_EQ(sqldInitAgent(dmtest::agent(1), dm_), 0);
    RowTable first = dmtest::peopleTable(), second = dmtest::peopleTable();
    ASSERT_EQ(sqldTableCreateTemp(dmtest::agent(1), &first.tcb), 0);
    ASSERT_EQ(sqldTableCreateTemp(dmtest::agent(1), &second.tcb), 0);
    EXPECT_NE(first.tcb.tableId, second.tcb.tableId);
    EXPECT_NE(first.tcb.poolId, int16_t(pool_));
    std::map<uint32_t, Person> want = fill(first, 50);
    expectScan(first, want);
    const std::filesystem::path files = dbFile("tmp/tables");
    auto count = [&] {
        return std::distance(std::filesystem::directory_iterator(files), std::filesystem::directory_iterator());
    };
    // Later counts are compared with this one, so other files in the folder do not matter.
    const auto made = count();
    EXPECT_GE(made, 2);
    ASSERT_EQ(sqldTableDrop(dmtest::agent(1), &first.tcb), 0);
    EXPECT_EQ(count(), made - 1);
    EXPECT_EQ(first.tcb.state, nullptr);
    ASSERT_EQ(sqldTermAgent(dmtest::agent(1)), 0);
    EXPECT_EQ(second.tcb.state, nullptr) << "the agent's end drops its tables";
    EXPECT_EQ(count(), made - 2);
}

TEST_F(KvtScan, TemporaryTablesAProcessLeftBehindGoAtTheNextOpen) {
    // The parent lets go of the database first, because the child opens the same folder itself.
    closeDm();
    closeDatabase();
    const int status = zqtest::inChild([&] {
        SQLB_GLOBALS* g = nullptr;
        SQLD_DATABASE* d = nullptr;
        if (kvtStorageOpen(dbFolder_.c_str(), &g) || sqldOpenDatabase(dbFolder_.c_str(), g, &d) ||
            sqldInitAgent(dmtest::agent(1), d))
            return 1;
        RowTable temp = dmtest::peopleTable();
        if (sqldTableCreateTemp(dmtest::agent(1), &temp.tcb) || sqldFlushTable(&temp.tcb)) return 2;
        _exit(KVT_KILLPOINT_STATUS);  // a crash: no agent end, no close
    });
    // Statuses 1 and 2 mean the child failed during setup; only this one shows that it reached the
    // crash with its table made and flushed.
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    const std::filesystem::path files = dbFile("tmp/tables");
    auto objects = [&] {
        int n = 0;
        for (const auto& e : std::filesystem::directory_iterator(files)) n += e.path().extension() == ".DAT";
        return n;
    };
    // Confirms that the crash really left a table file, without which the final count of 0 would
    // prove nothing.
    EXPECT_EQ(objects(), 1);
    ASSERT_EQ(reopen(), 0);
    openDm();
    EXPECT_EQ(objects(), 0);
}

}  // namespace
