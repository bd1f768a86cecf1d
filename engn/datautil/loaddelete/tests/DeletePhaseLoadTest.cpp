// Loads with duplicate keys through the table driver on a real agent: the
// delete phase leaves the earliest row of each key in the table, puts the
// others into the exception table with the load's time stamp and the
// violation text, reports their count with 3509, and leaves indexes that
// the engine's checker accepts in another process; exception tables with 0,
// 1 and 2 extra columns; a kill in the phase; the rows a DLR file names.
#include <functional>

#include "DeletePhaseFixture.h"
#include "sqlulCtrlFileMgr.h"
#include "listblocks.h"
#include "sqluvld.h"
#include "kvtlogrecords.h"

namespace {

using namespace deletetest;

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

// A load killed in its delete phase or in its index build, then RESTARTed.
// The delete phase runs in the load's unit with the index build, so
// restart recovery took back the killed run's index keys, deletes and
// exception rows while the rows the load placed stayed: the restart builds
// the indexes again and runs the phase whole. Every repeated row goes
// once, its exception row is there once, and the last 3509 counts each
// once; the same whether the RESTART lets the control file choose the
// phase, names the phase, or (delete phase) comes as the driver's
// delete-phase restart of an idle agent (mode 8).
TEST_P(DeletePhaseLoad, AKillInTheDeletePhaseThenRestartRemovesEachRowOnceAndCountsNoneTwice) {
    constexpr int kRows = 2100;
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(kRows);
    int repeated = 0;
    for (int i = 0; i < kRows; ++i) repeated += repeats(i);
    struct Case {
        const char* what;
        const char* point;
        unsigned pass;
        int16_t mode;
        char phase;
    } const cases[] = {
        {"delete phase, the phase from the control file", "deletephase.row", 120, SQLU_LDMODE_RESTART, 'A'},
        {"delete phase, RESTART in the delete phase", "deletephase.row", 120, SQLU_LDMODE_RESTART, 'D'},
        {"delete phase, the driver's delete-phase restart", "deletephase.row", 120, SQLU_LDMODE_DELETE_NEW, 'D'},
        {"index build, the phase from the control file", "loadindex.reset", 1, SQLU_LDMODE_RESTART, 'A'},
        {"index build, RESTART in the build phase", "loadindex.reset", 1, SQLU_LDMODE_RESTART, 'B'},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The last case's exception table goes: the DMS table space holds
        // the table and two exception tables with their LOB objects.
        if (n > 0) ddl("DROP TABLE E" + std::to_string(n - 1));
        exceptionTable(", TS TIMESTAMP, MSG CLOB(1K)", "E" + std::to_string(n++));
        EXPECT_EQ(killThenRestart(file, c.point, c.pass, c.mode, c.phase), std::to_string(repeated));
        expectOneRowPerKey(kRows, repeated, 4);
    }
}

// Two unique indexes: a row that either refuses goes, once, with one
// exception row, also when both refuse it.
TEST_P(DeletePhaseLoad, ARowTwoUniqueIndexesRefuseIsRemovedOnce) {
    ddl("DROP TABLE T");
    ddl("CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN TS");
    ddl("CREATE UNIQUE INDEX TX ON T (C1)");
    ddl("CREATE UNIQUE INDEX TY ON T (C2)");
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
    kvtCatalogSnapshotRelease(snap);
    exceptionTable(", TS TIMESTAMP, MSG VARCHAR(100)");
    constexpr int kRows = 1400;
    std::string text;
    std::set<int> c1Seen;
    std::set<std::string> c2Seen;
    int refused = 0, both = 0;
    for (int i = 0; i < kRows; ++i) {
        const int c1 = i % 7 == 6 ? 1000 + i - 3 : 1000 + i;
        const std::string c2 = "v" + std::to_string(i % 5 == 4 ? i - 1 : i);
        text += std::to_string(c1) + ",\"" + c2 + "\"\n";
        const bool a = !c1Seen.insert(c1).second, b = !c2Seen.insert(c2).second;
        refused += a || b;
        both += a && b;
    }
    ASSERT_GT(both, 0);
    const std::string file = scratch_.file("two.del");
    std::ofstream(file) << text;
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'R', ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    bool reported = false;
    for (const auto& [code, tokens] : messages())
        if (code == 3509) reported = tokens == std::to_string(refused);
    EXPECT_TRUE(reported) << "3509 with " << refused;
    harness_.reset();
    open();
    harness_->run([&](sqle_agent_privatecb* agent) {
        EXPECT_EQ(rowCount(agent, pool_, table_), size_t(kRows - refused));
        EXPECT_EQ(rowCount(agent, excPool_, excTable_), size_t(refused));
    });
    harness_.reset();
    const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
    EXPECT_EQ(check.status, 0) << check.out.substr(0, 400) << check.err;
    open();
}

// INCREMENTAL into a table with rows: a new row whose key an earlier row
// of the table holds goes, as does a repeat within the input.
TEST_P(DeletePhaseLoad, AnIncrementalLoadRemovesTheRowsThatRepeatTheTablesKeys) {
    exceptionTable(", TS TIMESTAMP, MSG VARCHAR(100)");
    harness_->run([&](sqle_agent_privatecb* agent) {
        insertRows(agent, 1000, 50);  // keys 1000 to 1049
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
    });
    constexpr int kRows = 700;
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(kRows);
    int refused = 0;
    for (int i = 0; i < kRows; ++i) {
        const int key = i % 7 == 6 ? 1000 + i - 3 : 1000 + i;
        refused += repeats(i) || key < 1050;
    }
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'I', ca, SQLU_LDMODE_NEW, SQLU_INDEX_INCREMENTAL);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    harness_.reset();
    open();
    harness_->run([&](sqle_agent_privatecb* agent) {
        EXPECT_EQ(rowCount(agent, pool_, table_), size_t(50 + kRows - refused));
        EXPECT_EQ(rowCount(agent, excPool_, excTable_), size_t(refused));
    });
    harness_.reset();
    const zqtest::ProgramEnd check = kvteng({"check-index", db_ + "/NODE0000", "KVTOWNER.T"});
    EXPECT_EQ(check.status, 0) << check.out.substr(0, 400) << check.err;
    open();
}

// A LOB value of a removed row reaches the exception table: the row (its
// CLOB stored through the LOB manager) goes through the exception-row
// builder and the insert, then the delete; read back from the exception
// table, the value is the row's. (The load's formatters place no LOB
// column yet, so the row is made here.)
TEST_P(DeletePhaseLoad, ALobValueOfARemovedRowIsInTheExceptionTable) {
    ddl("CREATE TABLE TL (C1 INTEGER NOT NULL, L CLOB(2K)) IN TS");
    ddl("CREATE TABLE EL (C1 INTEGER NOT NULL, L CLOB(2K), TS TIMESTAMP, MSG VARCHAR(100)) IN TS");
    uint16_t tp = 0, tt = 0, ep = 0, et = 0;
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "TL", &tp, &tt), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "EL", &ep, &et), 0);
    kvtCatalogSnapshotRelease(snap);
    const std::string value = "the row's long text " + std::string(900, 'q');
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB *t = nullptr, *e = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, tp, tt, 0, 0, &t), 0);
        ASSERT_EQ(sqldFixTCB(agent, ep, et, 0, 0, &e), 0);
        SQLDX_LOB_WORKAREA area{};
        ASSERT_EQ(sqldxInitWorkArea(agent, t, 0, &area), 0);
        std::vector<uint8_t> descriptor(SQLD_LOB_DESCRIPTOR_SIZE + 8, 0);
        ASSERT_EQ(sqldxCreateLob(&area, SQLD_STORE_NEW, 1, uint32_t(value.size()), uint32_t(value.size()),
                                 value.data(), 0, descriptor.data()),
                  0);
        (void)sqldxTermWorkArea(&area);
        int32_t key = 7;
        SQLD_VALUE v[2]{};
        v[0].column = 0;
        v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &key};
        v[1].column = 1;
        v[1].value = {SQLV_TYPE_CLOB, int16_t(descriptor[22]), 0, 0, descriptor.data()};
        SQLD_VALUE* p[2] = {&v[0], &v[1]};
        uint32_t rid = 0;
        ASSERT_EQ(sqldRowInsert(agent, t, p, 2, &rid), 0);
        std::vector<uint8_t> record(t->maxRecordLength + 64);
        uint32_t length = 0;
        ASSERT_EQ(sqldFetchDirect(agent, t, rid, record.data(), uint32_t(record.size()), &length), 0);
        uint8_t stamp[10];
        sqlulDeleteTimestamp(stamp);
        sqlulExceptionRow row;
        ASSERT_EQ(sqlulBuildExceptionRow(agent, t, e, record.data(), length, stamp, "00001I0000500001", &row), 0);
        uint32_t placed = 0;
        ASSERT_EQ(sqldRowInsert(agent, e, row.pointers.data(), uint32_t(row.pointers.size()), &placed), 0);
        SQLD_CCB cursor;
        ASSERT_EQ(sqldCursorInit(t, &cursor), 0);
        cursor.rid = rid;  // the image is read again into a work area
        ASSERT_EQ(sqluLoadDelete(agent, &cursor, 0, nullptr), 0);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        (void)sqldUnfixTCB(agent, t);
        (void)sqldUnfixTCB(agent, e);
    });
    harness_.reset();
    const zqtest::ProgramEnd dump = kvteng({"dump", db_ + "/NODE0000", "KVTOWNER.EL", "--canonical-csv"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    EXPECT_NE(dump.out.find(value), std::string::npos) << dump.out.substr(0, 200);
    EXPECT_NE(dump.out.find("00001I0000500001"), std::string::npos);
    const zqtest::ProgramEnd rows = kvteng({"dump", db_ + "/NODE0000", "KVTOWNER.TL", "--canonical-csv"});
    EXPECT_EQ(rows.out, "") << "the row went";
    const zqtest::ProgramEnd all = kvteng({"check", db_ + "/NODE0000"});
    EXPECT_EQ(all.status, 0) << all.out.substr(0, 400) << all.err;
    open();
}

// The phase's log records: the start (72) and the end (96) once each in
// the load's unit, with no body; flag 128 is on the unit's records between
// them and on none before or after. (The engine journals a row's delete
// and insert by page image, so the phase itself writes no records between
// them; the flag is seen not to leak onto the load's later records.)
TEST_P(DeletePhaseLoad, ItsStartAndEndRecordsBracketTheRecordsThatCarryFlag128) {
    exceptionTable(", TS TIMESTAMP, MSG VARCHAR(100)");
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(700);
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        (void)load(agent, file, 'R', ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
    });
    harness_.reset();
    open();
    const std::vector<zqtest::KvtLogRecord> records = zqtest::kvtLogRecords(*harness_);
    std::vector<size_t> starts, ends;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].kind == SQLP_LR_DELETE_PHASE_START) starts.push_back(i);
        if (records[i].kind == SQLP_LR_DELETE_PHASE_END) ends.push_back(i);
    }
    ASSERT_EQ(starts.size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    ASSERT_LT(starts[0], ends[0]);
    const uint32_t unit = records[starts[0]].unit;
    EXPECT_EQ(records[ends[0]].unit, unit);
    EXPECT_TRUE(records[starts[0]].body.empty());
    EXPECT_TRUE(records[ends[0]].body.empty());
    size_t after = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        if (records[i].unit != unit) continue;
        const bool inside = i > starts[0] && i < ends[0];
        EXPECT_EQ((records[i].flags & 128) != 0, inside) << "record " << i << " kind " << records[i].kind;
        after += i > ends[0];
    }
    EXPECT_GE(after, 1u) << "the load's commit comes after the phase";
}

// The driver's delete step with something done first, as the phase is
// about to run: the load's list files changed (the ".rid" file the build
// wrote, any ".dlr") as a crash or a hostile hand would leave them, or a
// hook of the phase set.
SQLU_DELETE_PHASE_STEP realDeleteStep = nullptr;
std::function<void()> beforePhase;
// The status bits of the table's load-list element as the phase (the
// agent's action 6) left it, before the step removes the element (0 when
// it has none).
uint32_t g_elementBitsAfter = 0;
SQLU_LOAD_AGENT_CALL realAgentCall = nullptr;
int32_t agentCallSeeingTheElement(SQLU_LOAD_DRIVER_REQ* r, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb,
                                  int32_t action) {
    const int32_t loadRc = realAgentCall(r, agent, lb, action);
    if (action == SQLU_ACTION_DELETE) {
        SQLU_LOAD_LIST_ELEM* e = nullptr;
        (void)sqlullstFind(agent->database, r->poolId, r->tableId, 0, &e);
        g_elementBitsAfter = e ? e->word2 : 0;
        sqlullstRelease(agent->database);
    }
    return loadRc;
}
// Run on the load's agent before (false) and after (true) the phase.
std::function<void(sqle_agent_privatecb*, sqlu_loadapi_load_cb*, bool)> aroundPhase;
int deleteStepAfterAction(SQLU_LOAD_DRIVER_REQ* r, sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb) {
    beforePhase();
    if (aroundPhase) aroundPhase(agent, lb, false);
    realAgentCall = sqluLoadAgentCall;
    sqluLoadAgentCall = agentCallSeeingTheElement;
    const int rc = realDeleteStep(r, agent, lb);
    sqluLoadAgentCall = realAgentCall;
    if (aroundPhase) aroundPhase(agent, lb, true);
    return rc;
}

class BeforeDeletePhase {
public:
    explicit BeforeDeletePhase(std::function<void()> action) {
        realDeleteStep = sqluDeletePhaseStep;
        beforePhase = std::move(action);
        sqluDeletePhaseStep = deleteStepAfterAction;
    }
    ~BeforeDeletePhase() {
        sqluDeletePhaseStep = realDeleteStep;
        aroundPhase = nullptr;
    }
};

// The phase with an action on the load's agent before and after it.
class AroundDeletePhase : public BeforeDeletePhase {
public:
    explicit AroundDeletePhase(std::function<void(sqle_agent_privatecb*, sqlu_loadapi_load_cb*, bool)> action)
        : BeforeDeletePhase([] {}) {
        aroundPhase = std::move(action);
    }
};

// Each list file under `folder` changed; how many there were.
int changeListFiles(const std::string& folder, const std::function<void(const std::filesystem::path&)>& change) {
    std::vector<std::filesystem::path> lists;
    for (const auto& f : std::filesystem::recursive_directory_iterator(folder))
        if (f.path().extension() == ".rid" || f.path().extension() == ".dlr") lists.push_back(f.path());
    for (const auto& f : lists) change(f);
    return int(lists.size());
}

// The link-column path of a load: the table's descriptor says it has a
// link column while the phase runs (the engine makes none), and a DLR file
// beside the ".rid" names the first row, which no index refused, and a row
// a unique index refused. The first goes with "00001L…", the other once,
// with "00002I00005… : L…"; every other refused row with "00001I00005…".
TEST_P(DeletePhaseLoad, TheRowsOfADlrFileGoWithTheirLinkTexts) {
    exceptionTable(", TS TIMESTAMP, MSG VARCHAR(100)");
    constexpr int kRows = 700;
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(kRows);
    int repeated = 0;
    for (int i = 0; i < kRows; ++i) repeated += repeats(i);
    int listedLine = -1;
    {
        AroundDeletePhase around([&](sqle_agent_privatecb* agent, sqlu_loadapi_load_cb* lb, bool after) {
            SQLD_TCB* t = lb->tcb;
            if (after) {
                t->datalinkColumnCount = 0;
                return;
            }
            std::vector<std::filesystem::path> lists;
            for (const auto& f : std::filesystem::recursive_directory_iterator(db_))
                if (f.path().extension() == ".rid") lists.push_back(f.path());
            ASSERT_EQ(lists.size(), 1u);
            sqlulRidDlrReader reader(0, uint16_t(pool_), uint16_t(table_));
            reader.open(lists[0].c_str());
            std::vector<sqlulDelEntry> listed;
            const char* reason = nullptr;
            ASSERT_EQ(reader.next(listed, &reason), 1);
            // The rows as the phase sees them: the load wrote past the buffer pool.
            ASSERT_EQ(sqluFlushPurgeTable(agent, t, 0), 0);
            ASSERT_EQ(sqldTableReload(t), 0);
            std::map<int, uint32_t> ridOfLine;
            std::map<uint32_t, int> lineOfRid;
            SQLD_SCAN* sc = nullptr;
            ASSERT_EQ(sqldScanOpen(agent, t, SQLD_SCAN_NO_LOCK, SQLD_NO_RID, &sc), 0);
            std::vector<sqlz_value> v(t->columnCount);
            for (SQLD_ROW r{}; sqldRowFetch(sc, &r) == 0;) {
                ASSERT_EQ(sqldRowToValues(t, r.record, r.length, v.data(), t->columnCount), 0);
                const int line = std::stoi(std::string(static_cast<const char*>(v[1].data) + 1, size_t(v[1].length - 1)));
                ridOfLine[line] = r.rid;
                lineOfRid[r.rid] = line;
            }
            (void)sqldmclo(sc);
            ASSERT_EQ(ridOfLine.count(0), 1u);
            listedLine = lineOfRid.at(listed.front().rid);
            const std::vector<uint8_t> b =
                listBlock(1, {{ridOfLine[0], 1, 7}, {listed.front().rid, 1, 7}}, ~0u, uint16_t(pool_), uint16_t(table_));
            std::filesystem::path dlr = lists[0];
            dlr.replace_extension(".dlr");
            std::ofstream(dlr, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
            t->datalinkColumnCount = 1;  // no column list: the phase reads only the count
        });
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, 'R', ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
    }
    ASSERT_TRUE(repeats(listedLine)) << listedLine;
    bool reported = false;
    for (const auto& [code, tokens] : messages())
        if (code == 3509) reported = tokens == std::to_string(repeated + 1);
    EXPECT_TRUE(reported) << "3509 with " << repeated + 1;
    harness_.reset();
    open();
    harness_->run([&](sqle_agent_privatecb* agent) {
        std::vector<std::vector<uint8_t>> keep;
        const auto kept = scan(agent, pool_, table_, keep);
        const auto excepted = scan(agent, excPool_, excTable_, keep);
        EXPECT_EQ(kept.size(), size_t(kRows - repeated - 1));
        EXPECT_EQ(kept.count(0), 0u) << "the row the DLR file names is gone";
        ASSERT_EQ(excepted.size(), size_t(repeated + 1));
        const std::string detail = "0001" "0001" "00007";  // one column: number 1, reason 7
        for (const auto& [line, v] : excepted) {
            const std::string text(static_cast<const char*>(v[3].data), size_t(v[3].length));
            SCOPED_TRACE(line);
            if (line == 0) {
                EXPECT_EQ(text, "00001L00013" + detail);
            } else if (line == listedLine) {
                EXPECT_EQ(text.substr(0, 11), "00002I00005");
                EXPECT_EQ(text.substr(16), " : L00013" + detail);
            } else {
                EXPECT_TRUE(repeats(line));
                EXPECT_EQ(text.substr(0, 11), "00001I00005");
                EXPECT_EQ(text.size(), 16u);
            }
        }
    });
}

// Neither a ".rid" nor a ".dlr" file when the phase runs: 3509 "0", no
// exception row, no row removed.
TEST_P(DeletePhaseLoad, NoRidAndNoDlrFileReports3509Zero) {
    exceptionTable(", TS TIMESTAMP, MSG VARCHAR(100)");
    constexpr int kRows = 700;
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(kRows);
    int changed = 0;
    {
        BeforeDeletePhase removed(
            [&] { changed = changeListFiles(db_, [](const std::filesystem::path& f) { std::filesystem::remove(f); }); });
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, 'R', ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
    }
    EXPECT_GE(changed, 1) << "the index build wrote a \".rid\" file";
    std::vector<std::string> counts;
    for (const auto& [code, tokens] : messages())
        if (code == 3509) counts.push_back(tokens);
    EXPECT_EQ(counts, std::vector<std::string>{"0"});
    harness_.reset();
    open();
    harness_->run([&](sqle_agent_privatecb* agent) {
        EXPECT_EQ(rowCount(agent, pool_, table_), size_t(kRows)) << "no row removed";
        EXPECT_EQ(rowCount(agent, excPool_, excTable_), 0u);
    });
}

// A ".rid" file damaged before the phase reads it: a flipped byte fails
// its block's check ("4"), a cut block is a short read ("2"); the load
// ends with -3508 "TEMP_FILE", nothing is removed, the table stays load
// pending, and a TERMINATE and a new load keep one row per key.
TEST_P(DeletePhaseLoad, ADamagedRidFileEndsTheLoadWithItsReasonAndATerminateRecovers) {
    constexpr int kRows = 1400;
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(kRows);
    int repeated = 0;
    for (int i = 0; i < kRows; ++i) repeated += repeats(i);
    const struct {
        const char* what;
        std::function<void(const std::filesystem::path&)> change;
        const char* reason;
    } cases[] = {
        {"a flipped byte", [](const std::filesystem::path& f) {
             std::fstream io(f, std::ios::in | std::ios::out | std::ios::binary);
             io.seekg(100);
             const char c = char(io.get());
             io.seekp(100);
             io.put(char(c ^ 0x20));
         }, "4"},
        {"a cut block", [](const std::filesystem::path& f) { std::filesystem::resize_file(f, 1000); }, "2"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exceptionTable(", TS TIMESTAMP, MSG VARCHAR(100)", "E" + std::to_string(++n));
        int changed = 0;
        {
            BeforeDeletePhase damaged([&] { changed = changeListFiles(db_, c.change); });
            harness_->run([&](sqle_agent_privatecb* agent) {
                sqlca ca;
                (void)load(agent, file, 'R', ca);
                EXPECT_EQ(ca.sqlcode, -3508) << tokensOf(ca);
                const std::string t = tokensOf(ca);
                EXPECT_EQ(t.substr(0, t.find('\xFF', t.find('\xFF') + 1)), std::string("TEMP_FILE\xFF") + c.reason) << t;
            });
        }
        ASSERT_GE(changed, 1);
        EXPECT_NE(g_elementBitsAfter & SQLU_LLST_FAILED, 0u) << "the load-list element is marked failed";
        harness_.reset();
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            EXPECT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
            EXPECT_EQ(rowCount(agent, excPool_, excTable_), 0u) << "nothing removed";
            sqlca ca;
            (void)load(agent, "", 'T', ca, SQLU_LDMODE_RESTART);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
            EXPECT_EQ(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
        });
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, 'R', ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
        expectOneRowPerKey(kRows, repeated, 4);
    }
}

// The phase's start fails (its phase line cannot be written: no time
// text): the phase fails with the sqlca the start left, so the load ends
// with -3012, nothing is removed and the table stays load pending.
int noTimeText(char*) { return -1; }

TEST_P(DeletePhaseLoad, AFailedStartFailsThePhase) {
    exceptionTable(", TS TIMESTAMP, MSG VARCHAR(100)");
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(700);
    int (*const time)(char*) = sqlulPhaseTimeText;
    {
        BeforeDeletePhase noTime([] { sqlulPhaseTimeText = noTimeText; });
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, 'R', ca);
            EXPECT_EQ(ca.sqlcode, -3012) << tokensOf(ca);
        });
    }
    sqlulPhaseTimeText = time;
    for (const auto& [code, tokens] : messages()) EXPECT_NE(code, 3509) << "no rows were counted";
    harness_.reset();
    open();
    harness_->run([&](sqle_agent_privatecb* agent) {
        EXPECT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
        EXPECT_EQ(rowCount(agent, excPool_, excTable_), 0u);
    });
}

// An allocation of the phase that fails (its control blocks, its control
// file manager): the load ends with -3011 from the phase ("SQLULDEL"),
// nothing is removed, and a TERMINATE and a new load keep one row per key.
TEST_P(DeletePhaseLoad, AFailedAllocationOfThePhaseIsMinus3011) {
    constexpr int kRows = 700;
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(kRows);
    int repeated = 0;
    for (int i = 0; i < kRows; ++i) repeated += repeats(i);
    const size_t blocks = sizeof(sqlucacb) + sizeof(sqlulacb), manager = sizeof(sqlulCtrlFileMgr);
    const struct {
        const char* what;
        std::string fault;
    } cases[] = {
        {"the control blocks", "alloc:1:min=" + std::to_string(blocks)},
        // The second allocation at least that large: the first is the control blocks.
        {"the control file manager", "alloc:2:min=" + std::to_string(manager)},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        exceptionTable(", TS TIMESTAMP, MSG VARCHAR(100)", "E" + std::to_string(++n));
        {
            BeforeDeletePhase failing([&] { ASSERT_EQ(kvtFaultSet(c.fault.c_str()), 0); });
            harness_->run([&](sqle_agent_privatecb* agent) {
                sqlca ca;
                (void)load(agent, file, 'R', ca);
                kvtFaultReset();
                EXPECT_EQ(ca.sqlcode, -3011) << tokensOf(ca);
                EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLULDEL");
            });
        }
        harness_.reset();
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            EXPECT_NE(tableFlags(agent) & SQLD_TCB_LOAD_PENDING, 0u);
            EXPECT_EQ(rowCount(agent, excPool_, excTable_), 0u) << "nothing removed";
            sqlca ca;
            (void)load(agent, "", 'T', ca, SQLU_LDMODE_RESTART);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
        open();
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, 'R', ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " " << tokensOf(ca);
        });
        expectOneRowPerKey(kRows, repeated, 4);
    }
}

// The phase lines of a load's message file: each phase started and
// completed in order (the build ends the load phase); a table without
// indexes has no BUILD or DELETE phase and says 3346 "2" once; a REBUILD
// says nothing of pending indexes.
using LoadIndexBuildPhases = DeletePhaseLoad;

TEST_P(LoadIndexBuildPhases, EachPhaseStartsAndCompletesAndATableWithoutIndexesSays3346Once) {
    const struct {
        const char* what;
        bool index;
        std::vector<std::string> phases;
        int pending;
    } cases[] = {
        {"a unique index", true,
         {"3500 LOAD", "3515 LOAD", "3500 BUILD", "3515 BUILD", "3500 DELETE", "3515 DELETE"}, 0},
        {"no index", false, {"3500 LOAD", "3515 LOAD"}, 1},
    };
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << inputOf(700);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ddl("DROP TABLE T");
        ddl("CREATE TABLE T (C1 INTEGER NOT NULL, C2 VARCHAR(20)) IN TS");
        if (c.index) ddl("CREATE UNIQUE INDEX TX ON T (C1)");
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
        for (const auto& f : std::filesystem::recursive_directory_iterator(db_))
            if (f.path().extension() == ".msg") std::filesystem::remove(f.path());
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            (void)load(agent, file, 'R', ca);
            EXPECT_GE(ca.sqlcode, 0) << tokensOf(ca);
        });
        std::vector<std::string> phases;
        int pending = 0;
        for (const auto& [code, tokens] : messages()) {
            const std::string first = tokens.substr(0, tokens.find('\xFF'));
            if (code == 3500 || code == 3515) phases.push_back(std::to_string(code) + " " + first);
            if (code == 3346) {
                ++pending;
                EXPECT_EQ(first, "2");
            }
        }
        EXPECT_EQ(phases, c.phases);
        EXPECT_EQ(pending, c.pending);
    }
}

INSTANTIATE_TEST_SUITE_P(Sms, LoadIndexBuildPhases, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Dms, LoadIndexBuildPhases, ::testing::Values(true));

INSTANTIATE_TEST_SUITE_P(Sms, DeletePhaseLoad, ::testing::Values(false));
INSTANTIATE_TEST_SUITE_P(Dms, DeletePhaseLoad, ::testing::Values(true));

}  // namespace
