// Loads with duplicate keys through the table driver on a real agent: the
// delete phase leaves the earliest row of each key in the table, puts the
// others into the exception table with the load's time stamp and the
// violation text, reports their count with 3509, and leaves indexes that
// the engine's checker accepts in another process; exception tables with 0,
// 1 and 2 extra columns.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "LoadTableFixture.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "programrun.h"
#include "sqlulridder.h"
#include "sqluvtld.h"
#include "targetpaths.h"

namespace {

using loadtabletest::LoadTableTest;

std::string tokensOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

// Line i has key 1000 + i, except every 7th line, which repeats the key of
// the line 3 before it.
std::string inputOf(int rows) {
    std::string text;
    for (int i = 0; i < rows; ++i) {
        const int key = i % 7 == 6 ? 1000 + i - 3 : 1000 + i;
        text += std::to_string(key) + ",\"r" + std::to_string(i) + "\"\n";
    }
    return text;
}
bool repeats(int line) { return line % 7 == 6; }

struct Rows {
    std::map<int, std::vector<std::string>> byLine;  // line → the row's other columns as text
};

class DeletePhaseLoad : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        makeTable(true, 0);
    }
    void exceptionTable(const std::string& extra, const std::string& name = "E") {
        ddl("CREATE TABLE " + name + " (C1 INTEGER NOT NULL, C2 VARCHAR(20)" + extra + ") IN TS");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", name.c_str(), &excPool_, &excTable_), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    uint32_t load(sqle_agent_privatecb* agent, const std::string& file, char action, sqlca& ca,
                  int16_t mode = SQLU_LDMODE_NEW) {
        SQLU_LOAD_DRIVER_REQ r{};
        r.kind = SQLU_LDKIND_TABLE;
        r.action = action;
        r.schema = "KVTOWNER";
        r.table = "T";
        r.poolId = pool_;
        r.tableId = table_;
        r.newLoad = 1;
        r.options.mode = mode;
        r.options.restartPhase = mode == SQLU_LDMODE_NEW ? ' ' : action == 'T' ? 'L' : 'A';
        r.options.statsOpt = ' ';
        r.options.exceptionPoolId = excPool_;
        r.options.exceptionTableId = excTable_;
        sqluTableInfo info;
        info.numTableSpaces = 1;
        info.tableSpaceIds[0] = int16_t(pool_);
        r.options.table.tableInfo = &info;
        sqlu_location_entry entry{};
        std::snprintf(entry.location_entry, sizeof entry.location_entry, "%s", file.c_str());
        sqlu_media_list source{};
        source.media_type = 'S';
        source.sessions = 1;
        source.target.location = &entry;
        if (!file.empty()) r.options.table.sourceList = &source;
        sqloinca(&ca);
        sqloinca(&r.catalogCa);
        r.ca = &ca;
        sqlu_loadapi_load_cb lb{};
        SQLO_STATIC_DATA* sd = sqlo_get_static_data();
        void* saved = sd->loadControl;
        sd->loadControl = &lb;
        const uint32_t flags = sqluLoadDriverRun(&r, agent, &lb);
        sd->loadControl = saved;
        return flags;
    }
    // Each row of a table by the line its C2 names ("r<line>"), its columns as text.
    std::map<int, std::vector<sqlz_value>> scan(sqle_agent_privatecb* agent, uint16_t pool, uint16_t table,
                                                std::vector<std::vector<uint8_t>>& keep) {
        std::map<int, std::vector<sqlz_value>> out;
        SQLD_TCB* tcb = nullptr;
        EXPECT_EQ(sqldFixTCB(agent, pool, table, 0, 0, &tcb), 0);
        if (!tcb) return out;
        SQLD_SCAN* s = nullptr;
        EXPECT_EQ(sqldScanOpen(agent, tcb, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &s), 0);
        for (SQLD_ROW r{}; s && sqldRowFetch(s, &r) == 0;) {
            keep.emplace_back(r.record, r.record + r.length);
            std::vector<sqlz_value> v(tcb->columnCount);
            EXPECT_EQ(sqldRowToValues(tcb, keep.back().data(), r.length, v.data(), tcb->columnCount), 0);
            const std::string c2(static_cast<const char*>(v[1].data), size_t(v[1].length));
            out[std::stoi(c2.substr(1))] = v;
        }
        if (s) (void)sqldmclo(s);
        (void)sqldUnfixTCB(agent, tcb);
        return out;
    }
    zqtest::ProgramEnd kvteng(const std::vector<std::string>& args) {
        std::vector<std::string> all = {KVTENG_PROGRAM};
        all.insert(all.end(), args.begin(), args.end());
        return zqtest::ProgramRun(scratch_, "kvteng").run(all, {});
    }
    // The messages of the load's message files under the database: (sqlcode, tokens).
    std::vector<std::pair<int32_t, std::string>> messages() {
        std::vector<std::pair<int32_t, std::string>> out;
        for (const auto& f : std::filesystem::recursive_directory_iterator(db_)) {
            if (f.path().extension() != ".msg") continue;
            std::ifstream in(f.path(), std::ios::binary);
            sqlca ca{};
            while (in.read(reinterpret_cast<char*>(&ca), sizeof ca)) out.emplace_back(ca.sqlcode, tokensOf(ca));
        }
        return out;
    }
    // The table keeps the earliest row of each key, the exception table
    // holds the others once each, and the index passes the engine's check.
    void expectOneRowPerKey(int rows, int repeated, size_t exceptionColumns) {
        harness_.reset();
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            std::vector<std::vector<uint8_t>> keep;
            const auto kept = scan(agent, pool_, table_, keep);
            const auto excepted = scan(agent, excPool_, excTable_, keep);
            EXPECT_EQ(kept.size(), size_t(rows - repeated));
            EXPECT_EQ(excepted.size(), size_t(repeated));
            for (const auto& [line, v] : kept) EXPECT_FALSE(repeats(line)) << line;
            for (const auto& [line, v] : excepted) {
                ASSERT_TRUE(repeats(line)) << line;
                ASSERT_EQ(v.size(), exceptionColumns);
                if (exceptionColumns > 2) EXPECT_FALSE(v[2].flags & SQLZ_VALUE_NULL) << "the load's time stamp";
                if (exceptionColumns > 3) EXPECT_FALSE(v[3].flags & SQLZ_VALUE_NULL) << "the violation text";
            }
        });
        harness_.reset();
        const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
        EXPECT_EQ(check.status, 0) << check.out.substr(0, 400) << check.err;
        const zqtest::ProgramEnd all = kvteng({"check", db_ + "/NODE0000"});
        EXPECT_EQ(all.status, 0) << all.out.substr(0, 400) << all.err;
        open();
    }
    uint32_t tableFlags(sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        if (sqldFixTCB(agent, pool_, table_, 0, 0, &tcb)) return ~0u;
        const uint32_t flags = tcb->flags;
        (void)sqldUnfixTCB(agent, tcb);
        return flags;
    }
    uint16_t excPool_ = 0, excTable_ = 0;
};

TEST_P(DeletePhaseLoad, DuplicateRowsGoToTheExceptionTableWithTheirTextAndTheIndexHoldsEveryRowLeft) {
    exceptionTable(", TS TIMESTAMP, MSG CLOB(1K)");
    constexpr int kRows = 3000;
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(kRows);
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'R', ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    int repeated = 0;
    for (int i = 0; i < kRows; ++i) repeated += repeats(i);
    const auto msgs = messages();
    bool reported = false;
    for (const auto& [code, tokens] : msgs)
        if (code == 3509) reported = tokens == std::to_string(repeated);
    std::string all;
    for (const auto& [code, tokens] : msgs) all += std::to_string(code) + "(" + tokens + ") ";
    EXPECT_TRUE(reported) << "no 3509 with the count among " << all;
    expectOneRowPerKey(kRows, repeated, 4);
}


// Exception tables with no extra column, one (the time stamp) and two.
TEST_P(DeletePhaseLoad, ExceptionTablesWithNoneOneAndTwoExtraColumns) {
    struct Case {
        const char* extra;
        size_t columns;
    } cases[] = {{"", 2}, {", TS TIMESTAMP", 3}, {", TS TIMESTAMP, MSG VARCHAR(100)", 4}};
    constexpr int kRows = 700;
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(kRows);
    int repeated = 0;
    for (int i = 0; i < kRows; ++i) repeated += repeats(i);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra);
        // Each case its own table: a table made in the session after another was dropped.
        exceptionTable(c.extra, "E" + std::to_string(n++));
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, 'R', ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
        expectOneRowPerKey(kRows, repeated, c.columns);
        if (c.columns == 4) {
            harness_->run([&](sqle_agent_privatecb* agent) {
                std::vector<std::vector<uint8_t>> keep;
                for (const auto& [line, v] : scan(agent, excPool_, excTable_, keep))
                    EXPECT_EQ(std::string(static_cast<const char*>(v[3].data), size_t(v[3].length)), "00001I0000500001") << v[3].type << " " << v[3].length << " " << v[3].flags;
            });
        }
    }
}


// A load killed in its delete phase (at its first row, and after 120 rows
// went): restart recovery completes and takes the phase's deletes and
// exception rows back with the load's unit; TERMINATE gives the table back
// as before the load (REPLACE: empty), and the next load leaves one row per
// key with every other row in the exception table once.
TEST_P(DeletePhaseLoad, AKillInTheDeletePhaseThenTerminateAndLoadAgainRemovesEachRowOnce) {
    constexpr int kRows = 2100;
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(kRows);
    int repeated = 0;
    for (int i = 0; i < kRows; ++i) repeated += repeats(i);
    for (int hit : {1, 120}) {
        SCOPED_TRACE(hit);
        exceptionTable(", TS TIMESTAMP, MSG CLOB(1K)", "E" + std::to_string(hit));
        harness_.reset();
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                kvtKillPointSet("deletephase.row", unsigned(hit));
                sqlca ca;
                (void)load(agent, file, 'R', ca);
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
        open();  // restart recovery
        harness_->run([&](sqle_agent_privatecb* agent) {
            ASSERT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
            std::vector<std::vector<uint8_t>> keep;
            EXPECT_TRUE(scan(agent, excPool_, excTable_, keep).empty()) << "the killed run's exception rows";
            sqlca ca;
            (void)load(agent, "", 'T', ca, SQLU_LDMODE_RESTART);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
        });
        open();  // a scan in this process sees the pages a load changed after a reopen
        harness_->run([&](sqle_agent_privatecb* agent) {
            std::vector<std::vector<uint8_t>> keep;
            EXPECT_TRUE(scan(agent, pool_, table_, keep).empty()) << "REPLACE terminated: the table is empty";
            sqlca ca;
            (void)load(agent, file, 'R', ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
        expectOneRowPerKey(kRows, repeated, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Sms, DeletePhaseLoad, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Dms, DeletePhaseLoad, ::testing::Values(true));

}  // namespace
