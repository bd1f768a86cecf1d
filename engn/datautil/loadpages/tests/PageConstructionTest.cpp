// A DEL input through the real formatter, placement and buffer
// manipulators into a table of a real database, read back by the engine's
// own tool in another process: the loaded table prints equal to a table
// the engine filled row by row with the input's good lines, and the
// database checks sound. Also the page construction's own rules on a
// table: FSCR pages, buffers of whole pages, extents, the page limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "formatterpipeline.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "programrun.h"
#include "targetpaths.h"
#include "sqlp.h"
#include "sqlulbm.h"
#include "sqlulpage.h"
#include "sqlulridder.h"

namespace {

using frmtest::FormatterRun;
using frmtest::Input;

// Under a sanitizer the large inputs are cut to a fifth to stay inside the
// pipeline's bounded waits; the full input (past FSCR page 500) runs in the
// plain builds.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
constexpr int kLarge = 20000;
#else
constexpr int kLarge = 100000;
#endif

const char* const kColumns =
    "(C1 INTEGER NOT NULL, C2 BIGINT, C3 DECIMAL(12,2), C4 VARCHAR(24), C5 CHAR(6) NOT NULL, C6 DATE, C7 TIME, "
    "C8 TIMESTAMP)";

struct Space {
    const char* name;
    const char* ddl;  // null: the default table space
};

class PageConstruction : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        frmtest::g_harness = harness_.get();
    }
    void TearDown() override {
        frmtest::g_harness = nullptr;
        harness_.reset();
    }
    std::string db() { return (scratch_.path() / "db" / "NODE0000").string(); }
    void ddl(const std::string& text) {
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text.c_str(), &ca), 0) << text;
    }
    void find(const char* name, uint16_t* pool, uint16_t* table) {
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", name, pool, table), 0);
        kvtCatalogSnapshotRelease(snap);
    }
    // Rows first .. last - 1 of the input, good lines only, inserted by the engine.
    void insertRows(const char* name, const Input& in, int first, int last) {
        uint16_t pool = 0, table = 0;
        find(name, &pool, &table);
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool, table, 0, 0, &tcb), 0);
            for (int i = first; i < last; ++i) {
                if (in.bad[size_t(i)]) continue;
                frmtest::Row row = Input::values(i);
                std::vector<SQLD_VALUE> v(row.values.size());
                std::vector<SQLD_VALUE*> p;
                for (size_t k = 0; k < v.size(); ++k) {
                    v[k].column = uint16_t(k);
                    v[k].value = row.values[k];
                    p.push_back(&v[k]);
                }
                uint32_t rid = 0;
                ASSERT_EQ(sqldRowInsert(agent, tcb, p.data(), uint32_t(p.size()), &rid), 0) << i;
            }
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        });
    }
    struct Options {
        int32_t formatters = 1;
        int32_t bms = 1;
        char mode = 'I';
        int32_t pageBufPages = 6;
        int64_t saveCount = 0;
    };
    // Loads the lines into the table; the sqlcodes of the formatters' final messages.
    std::vector<int32_t> load(const char* name, const std::vector<std::string>& lines, const Options& o,
                              SQLU_PAGE_STATE* out = nullptr) {
        uint16_t pool = 0, tableId = 0;
        find(name, &pool, &tableId);
        frmtest::Table table(frmtest::pipelineColumns());
        SQLD_TCB* fixed = nullptr;
        harness_->run([&](sqle_agent_privatecb* agent) { ASSERT_EQ(sqldFixTCB(agent, pool, tableId, 0, 0, &fixed), 0); });
        if (fixed == nullptr) return {};
        table.tcb = *fixed;
        // The sets outlive the run, whose end wakes every EDU through them.
        std::unique_ptr<SQLO_SYNC_OBJ> sets[2];
        FormatterRun run(table, o.formatters, o.bms);
        run.sinkAsRidder = false;
        sqlucacb& c = run.load().blocks.cacb;
        sqlulacb& acb = run.load().blocks.acb;
        squeduinfo& t = run.load().blocks.table;
        acb.loadMode = o.mode;
        run.load().blocks.options.saveCount = int32_t(o.saveCount);
        SQLU_PAGE_STATE ps{};
        const int kinds[2] = {SQLU_SYNC_CP, SQLU_SYNC_BM_BALANCE};
        struct sqlca ca;
        sqloinca(&ca);
        int initRc = 0;
        run.beforeStart = [&] {
            acb.placeList = nullptr;
            acb.pageBufSize = SQLU_TBUF_OBJ_HEADER + o.pageBufPages * int32_t(fixed->pageSize);
            acb.pageBufThreshold = 3;
            acb.tsRelativeAddressing = fixed->dataObject.poolType == SQLB_POOL_DMS;
            for (int k = 0; k < 2; ++k) {
                sets[k] = std::make_unique<SQLO_SYNC_OBJ>();
                EXPECT_EQ(sqloInitSyncObj(sets[k].get(), sqlulSyncMembers(&c, kinds[k]), SQLO_SYNC_SPIN), 0);
                *sqlulSyncSet(&acb, kinds[k]) = sets[k].get();
            }
            sqluEduEntries[SQLU_ENTRY_BM] = sqlulBMMain;
            SQLU_EDU_PARMS parms{};
            parms.context = &c;
            SQLO_EDU_SPAWN_ATTRS attrs{};
            int32_t n = t.numBMs;
            EXPECT_EQ(sqlulInitNBM(&c, t.pBMEDU, &parms, &attrs, &n, &run.load().blocks.ca), 0);
            if (o.formatters >= 2) {
                sqluEduEntries[SQLU_ENTRY_RIDDER] = sqluRidderMain;
                EXPECT_EQ(sqlulInitOneEDU(&c, t.pRidderEDU, &parms, "kvtlrid", &attrs, SQLU_EDU_RIDDER, sqluRidderMain,
                                          &run.load().blocks.ca),
                          0);
            }
            ps.freeQ = t.freeQ;
            ps.bmQ = t.bmQ;
            ps.agent = c.pAgentCB;
            initRc = sqlulInitObjects(&c, &ps, &ca);
            EXPECT_EQ(initRc, 0) << ca.sqlcode;
            acb.pageState = &ps;
        };
        run.seedRecordLists(4);
        run.feed(lines);
        EXPECT_TRUE(run.run()) << "the formatter reports in time";
        std::vector<int32_t> codes = run.sqlcodes();
        // The run ends once the formatters' final messages are in and every
        // EDU has ended; a RIDder or a manipulator that failed may have sent
        // its own after theirs (the formatters wake from its interrupt first).
        for (SQLU_QUEUE_REC* agentQ = t.pAgentEDU->queue;;) {
            SQLU_MSG_AREA a;
            a.capacity = SQLU_MSG_AREA_SIZE;
            if (sqlorque2(&agentQ->desc, &a, SQLU_MSG_READ_OPTION, 0) != 0) break;
            run.others.push_back({a.head.kind, a.end.code,
                                  a.head.kind == sqluKind::SQLU_WARNING_MSG ? a.warning.ca
                                  : a.head.kind == sqluKind::SQLU_ERROR_MSG ? a.error.ca
                                                                            : sqlca{}});
        }
        for (const FormatterRun::Final& f : run.others)
            if (f.kind != sqluKind::SQLU_END_OF_LOAD_MSG || f.status != 0) codes.push_back(f.ca.sqlcode ? f.ca.sqlcode : -1);
        if (initRc != 0) codes.push_back(initRc);
        EXPECT_TRUE(run.sink.fault.empty()) << run.sink.fault;
        if (out) *out = ps;
        acb.pageState = nullptr;
        sqlulFreePageState(&ps);
        if (out) out->page0 = out->fscrPage = nullptr;
        sqlulResetEduEntries();
        harness_->run([&](sqle_agent_privatecb* agent) { EXPECT_EQ(sqldUnfixTCB(agent, fixed), 0); });
        return codes;
    }
    // The object initialisation alone, as a TERMINATE runs it: its result.
    int initObjects(const char* name, char mode, SQLU_PAGE_STATE* out) {
        uint16_t pool = 0, tableId = 0;
        find(name, &pool, &tableId);
        frmtest::Table table(frmtest::pipelineColumns());
        SQLD_TCB* fixed = nullptr;
        harness_->run([&](sqle_agent_privatecb* agent) { ASSERT_EQ(sqldFixTCB(agent, pool, tableId, 0, 0, &fixed), 0); });
        if (fixed == nullptr) return -1;
        table.tcb = *fixed;
        FormatterRun run(table, 1, 1);
        sqlucacb& c = run.load().blocks.cacb;
        sqlulacb& acb = run.load().blocks.acb;
        acb.loadMode = mode;
        acb.tsRelativeAddressing = fixed->dataObject.poolType == SQLB_POOL_DMS;
        SQLU_PAGE_STATE ps{};
        ps.freeQ = run.load().blocks.table.freeQ;
        ps.bmQ = run.load().blocks.table.bmQ;
        struct sqlca ca;
        sqloinca(&ca);
        int rc = -1;
        harness_->run([&](sqle_agent_privatecb* agent) {
            c.pAgentCB = agent;
            c.pDbCB = agent->database;
            ps.agent = agent;
            rc = sqlulInitObjects(&c, &ps, &ca);
            c.pAgentCB = nullptr;
        });
        *out = ps;
        sqlulFreePageState(&ps);
        out->page0 = out->fscrPage = nullptr;
        harness_->run([&](sqle_agent_privatecb* agent) { EXPECT_EQ(sqldUnfixTCB(agent, fixed), 0); });
        return rc;
    }
    // The pages the table's data object owns.
    uint32_t objectPages(const char* name) {
        uint16_t pool = 0, tableId = 0;
        find(name, &pool, &tableId);
        uint32_t pages = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, pool, tableId, 0, 0, &tcb), 0);
            SQLB_OBJECT_DESC o = tcb->dataObject;
            SQLB_GLOBALS* globals = agent->database->globals;
            EXPECT_EQ(sqlbSetupObjDesc(&o, globals), 0);
            EXPECT_EQ(sqlbGetObjSize(globals, &o, o.pageSize, &pages), 0);
            EXPECT_EQ(sqldUnfixTCB(agent, tcb), 0);
        });
        return pages;
    }
    zqtest::ProgramEnd kvteng(std::vector<std::string> args) {
        args.insert(args.begin(), KVTENG_PROGRAM);
        return zqtest::ProgramRun(scratch_, "kvteng").run(args, {});
    }
    // Closes the database and prints both tables with the engine's tool.
    void expectEqualTables(const char* loaded, const char* reference, size_t rows) {
        frmtest::g_harness = nullptr;
        harness_.reset();
        const zqtest::ProgramEnd a = kvteng({"dump", db(), std::string("KVTOWNER.") + loaded, "--canonical-csv"});
        const zqtest::ProgramEnd b = kvteng({"dump", db(), std::string("KVTOWNER.") + reference, "--canonical-csv"});
        ASSERT_EQ(a.status, 0) << a.err;
        ASSERT_EQ(b.status, 0) << b.err;
        EXPECT_EQ(size_t(std::count(a.out.begin(), a.out.end(), '\n')), rows);
        EXPECT_TRUE(a.out == b.out) << "the loaded rows differ from the engine's";
        const zqtest::ProgramEnd check = kvteng({"check", db()});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
    }

    zqtest::ScratchFolder scratch_{"loadpages"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

size_t goodLines(const Input& in, int first, int last) {
    size_t n = 0;
    for (int i = first; i < last; ++i) n += !in.bad[size_t(i)];
    return n;
}

TEST_F(PageConstruction, ADelInputBecomesPagesTheEngineReadsInInputOrder) {
    struct Case {
        const char* space;  // the table space the tables are made in; "" the default
        int32_t formatters;
        int32_t bms;
        char mode;
        int before;         // rows in the table before the load
        int rows;           // rows of the input after the first 1000
    } cases[] = {
        {"S4", 1, 1, 'I', 0, kLarge},  // past FSCR page 500 and beyond
        {"S4", 4, 3, 'I', 0, kLarge},
        {"", 1, 3, 'I', 700, kLarge},  // INSERT into a half-full table
        {"", 4, 1, 'R', 900, kLarge},  // REPLACE of a full one
        {"D4", 4, 1, 'I', 0, kLarge}, {"D4", 1, 3, 'R', 900, kLarge}, {"D32", 4, 3, 'I', 700, kLarge},
        {"S32", 1, 1, 'R', 900, kLarge},
    };
    ddl("CREATE TABLESPACE S4 MANAGED BY SYSTEM USING ('s4') EXTENTSIZE 32");
    ddl("CREATE BUFFERPOOL BP32 SIZE 200 PAGESIZE 32 K");
    ddl("CREATE TABLESPACE D4 MANAGED BY DATABASE USING (FILE 'd4.dat' 8000) EXTENTSIZE 32");
    ddl("CREATE TABLESPACE D32 PAGESIZE 32 K MANAGED BY DATABASE USING (FILE 'd32.dat' 512) EXTENTSIZE 32 BUFFERPOOL BP32");
    ddl("CREATE TABLESPACE S32 PAGESIZE 32 K MANAGED BY SYSTEM USING ('s32') EXTENTSIZE 32 BUFFERPOOL BP32");
    const Input in = Input::make(101000, 97);
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "space '" << c.space << "' formatters " << c.formatters << " BMs " << c.bms << " mode " << c.mode
                                        << " before " << c.before << " rows " << c.rows);
        if (!harness_) SetUp();
        const std::string t = "LT" + std::to_string(k), ref = "RT" + std::to_string(k);
        const std::string in_ = std::string(" IN ") + (*c.space ? c.space : "USERSPACE1");
        ++k;
        ddl("CREATE TABLE " + t + " " + kColumns + in_);
        ddl("CREATE TABLE " + ref + " " + kColumns + " IN USERSPACE1");
        const int last = 1000 + c.rows;
        const std::vector<std::string> lines(in.lines.begin() + 1000, in.lines.begin() + last);
        insertRows(t.c_str(), in, 0, c.before);
        if (c.mode != 'R') insertRows(ref.c_str(), in, 0, c.before);
        insertRows(ref.c_str(), in, 1000, last);
        Options o;
        o.formatters = c.formatters;
        o.bms = c.bms;
        o.mode = c.mode;
        EXPECT_EQ(load(t.c_str(), lines, o), std::vector<int32_t>(size_t(c.formatters), 0));
        expectEqualTables(t.c_str(), ref.c_str(), (c.mode == 'R' ? 0 : goodLines(in, 0, c.before)) + goodLines(in, 1000, last));
    }
}

// A DMS load takes its table space's extents several at a time and gives
// back at its end those its pages did not reach: the table owns just the
// extents of its pages, also where the table space had room for fewer
// than one growth at a time and the load went on an extent at a time.
TEST_F(PageConstruction, ADmsLoadOwnsJustTheExtentsItsPagesUse) {
    struct Case {
        int32_t pages;  // of the table space's container
        int32_t bms;
        int32_t oneAtATime;  // the full input's last extents come one at a time
    } cases[] = {
        {8000, 3, 0},
        {1984, 1, 1},  // room for one growth of 32 extents, then one at a time
    };
    const Input in = Input::make(kLarge, 97);
    int k = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "container pages " << c.pages << " BMs " << c.bms);
        if (!harness_) SetUp();
        const std::string n = std::to_string(k++), t = "LA" + n, ref = "RA" + n;
        ddl("CREATE TABLESPACE DA" + n + " MANAGED BY DATABASE USING (FILE 'da" + n + ".dat' " + std::to_string(c.pages) +
            ") EXTENTSIZE 32");
        ddl("CREATE TABLE " + t + " " + kColumns + " IN DA" + n);
        ddl("CREATE TABLE " + ref + " " + kColumns + " IN USERSPACE1");
        insertRows(ref.c_str(), in, 0, kLarge);
        Options o;
        o.bms = c.bms;
        o.mode = 'R';
        SQLU_PAGE_STATE ps{};
        ASSERT_EQ(load(t.c_str(), in.lines, o, &ps), std::vector<int32_t>(1, 0));
        uint32_t pages = 0;
        ASSERT_EQ(sqlbGetObjSize(ps.globals, &ps.dataObj, ps.pageSize, &pages), 0);
        EXPECT_GT(ps.pagesUsed, 32u * 4) << "the load grew the table by several extents";
        EXPECT_EQ(pages, (ps.pagesUsed + 31) / 32 * 32) << "pages used " << ps.pagesUsed;
        if (kLarge == 100000) EXPECT_EQ(ps.aheadOff, c.oneAtATime);
        expectEqualTables(t.c_str(), ref.c_str(), goodLines(in, 0, kLarge));
    }
}

TEST_F(PageConstruction, AFullTableSpaceEndsTheLoadWithItsCodeAndWakesEveryThread) {
    ddl("CREATE TABLESPACE DS MANAGED BY DATABASE USING (FILE 'ds.dat' 320) EXTENTSIZE 32");
    ddl(std::string("CREATE TABLE FT ") + kColumns + " IN DS");
    const Input in = Input::make(20000, 0);
    for (int formatters : {1, 4}) {
        SCOPED_TRACE(formatters);
        if (!harness_) SetUp();
        Options o;
        o.formatters = formatters;
        o.bms = 3;
        o.mode = 'R';
        const std::vector<int32_t> codes = load("FT", in.lines, o);
        ASSERT_FALSE(codes.empty());
        EXPECT_TRUE(std::any_of(codes.begin(), codes.end(), [](int32_t c) { return c < 0; }))
            << "the engine's code ends the load";
        frmtest::g_harness = nullptr;
        harness_.reset();
        const zqtest::ProgramEnd check = kvteng({"check", db()});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        const zqtest::ProgramEnd dump = kvteng({"dump", db(), "KVTOWNER.FT", "--canonical-csv"});
        EXPECT_EQ(dump.status, 0) << dump.err;
    }
}

// A load killed at each step of a consistency point: after the restart the
// table holds the rows of a point it recorded, a prefix of the input in
// its order, and the database checks sound.
class ConsistencyPoint : public PageConstruction {};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        out.push_back(text.substr(at, end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return out;
}

TEST_F(ConsistencyPoint, AKillAtEveryStepLeavesTheRowsOfARecordedPointOnDisk) {
    const char* const points[] = {"loadcp.begin", "loadcp.flushed", "loadcp.fscr", "loadcp.page0", "loadcp.synced",
                                  "loadcp.recorded"};
    const Input in = Input::make(20000, 0);
    ddl("CREATE TABLESPACE S4 MANAGED BY SYSTEM USING ('s4') EXTENTSIZE 32");
    ddl(std::string("CREATE TABLE REF ") + kColumns + " IN USERSPACE1");
    insertRows("REF", in, 0, 20000);
    for (size_t k = 0; k < std::size(points); ++k)
        ddl("CREATE TABLE K" + std::to_string(k) + " " + kColumns + " IN S4");
    frmtest::g_harness = nullptr;
    harness_.reset();
    const zqtest::ProgramEnd ref = kvteng({"dump", db(), "KVTOWNER.REF", "--canonical-csv"});
    ASSERT_EQ(ref.status, 0) << ref.err;
    const std::vector<std::string> all = linesOf(ref.out);
    ASSERT_EQ(all.size(), 20000u);
    for (size_t k = 0; k < std::size(points); ++k) {
        SCOPED_TRACE(points[k]);
        const std::string table = "K" + std::to_string(k);
        // The third pass: the first is the object initialisation's point.
        const int status = zqtest::inChild([&] {
            SetUp();
            kvtKillPointSet(points[k], 3);
            Options o;
            o.saveCount = 500;
            (void)load(table.c_str(), in.lines, o);
            return 0;
        });
        EXPECT_EQ(status, KVT_KILLPOINT_STATUS) << "the load ends at the kill point";
        const zqtest::ProgramEnd check = kvteng({"check", db()});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        const zqtest::ProgramEnd dump = kvteng({"dump", db(), "KVTOWNER." + table, "--canonical-csv"});
        ASSERT_EQ(dump.status, 0) << dump.err;
        const std::vector<std::string> got = linesOf(dump.out);
        ASSERT_LE(got.size(), all.size());
        EXPECT_GT(got.size(), 0u) << "a point with rows was recorded before";
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin())) << "the rows are the input's first ones, in order";
    }
}

// A DMS load killed after a consistency point leaves its table owning the
// extents it took ahead of its pages; the RESTART that completes it, or the
// TERMINATE that ends it, gives back every extent past the table's pages.
TEST_F(ConsistencyPoint, TheExtentsAKilledDmsLoadTookAheadGoBackAtItsRestartOrTerminate) {
    struct Case {
        char mode;
        const char* what;
    } cases[] = {{' ', "RESTART"}, {'T', "TERMINATE"}};
    const Input in = Input::make(20000, 0);
    ddl(std::string("CREATE TABLE REF ") + kColumns + " IN USERSPACE1");
    insertRows("REF", in, 0, 20000);
    for (size_t k = 0; k < std::size(cases); ++k) {
        const std::string n = std::to_string(k);
        ddl("CREATE TABLESPACE DK" + n + " MANAGED BY DATABASE USING (FILE 'dk" + n + ".dat' 8000) EXTENTSIZE 32");
        ddl("CREATE TABLE K" + n + " " + kColumns + " IN DK" + n);
    }
    frmtest::g_harness = nullptr;
    harness_.reset();
    const zqtest::ProgramEnd ref = kvteng({"dump", db(), "KVTOWNER.REF", "--canonical-csv"});
    ASSERT_EQ(ref.status, 0) << ref.err;
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        SCOPED_TRACE(c.what);
        const std::string table = "K" + std::to_string(k);
        const int status = zqtest::inChild([&] {
            SetUp();
            kvtKillPointSet("loadcp.recorded", 3);
            Options o;
            o.saveCount = 500;
            (void)load(table.c_str(), in.lines, o);
            return 0;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS) << "the load ends at the kill point";
        const zqtest::ProgramEnd killed = kvteng({"dump", db(), "KVTOWNER." + table, "--canonical-csv"});
        ASSERT_EQ(killed.status, 0) << killed.err;
        const size_t kept = linesOf(killed.out).size();
        ASSERT_GT(kept, 0u);
        ASSERT_LT(kept, in.lines.size());
        SetUp();
        const uint32_t owned = objectPages(table.c_str());
        SQLU_PAGE_STATE ps{};
        if (c.mode == ' ') {
            Options o;
            o.mode = ' ';
            const std::vector<std::string> rest(in.lines.begin() + long(kept), in.lines.end());
            ASSERT_EQ(load(table.c_str(), rest, o, &ps), std::vector<int32_t>(1, 0));
            EXPECT_GT(owned, (ps.pagesUsed + 31) / 32 * 32) << "the killed load held extents past all the pages";
            EXPECT_EQ(objectPages(table.c_str()), (ps.pagesUsed + 31) / 32 * 32) << "pages used " << ps.pagesUsed;
        } else {
            ASSERT_EQ(initObjects(table.c_str(), 'T', &ps), 0);
            EXPECT_GT(owned, (ps.startPage + 31) / 32 * 32) << "the killed load held extents past the table's pages";
            EXPECT_EQ(objectPages(table.c_str()), (ps.startPage + 31) / 32 * 32) << "start page " << ps.startPage;
        }
        frmtest::g_harness = nullptr;
        harness_.reset();
        const zqtest::ProgramEnd check = kvteng({"check", db()});
        EXPECT_EQ(check.status, 0) << check.out << check.err;
        const zqtest::ProgramEnd dump = kvteng({"dump", db(), "KVTOWNER." + table, "--canonical-csv"});
        ASSERT_EQ(dump.status, 0) << dump.err;
        if (c.mode == ' ')
            EXPECT_TRUE(dump.out == ref.out) << "the restart completes the input in its order";
        else
            EXPECT_EQ(linesOf(dump.out).size(), kept) << "the terminate keeps the rows of the recorded point";
    }
}

TEST(PageConstructionRules, FreeSpacePagesFollowThePercentAndTheExtent) {
    struct Case {
        int32_t pct;
        uint32_t e, g;
        int32_t dms;
        uint32_t expected;
    } cases[] = {{0, 99, 32, 0, 0}, {10, 99, 32, 0, 10}, {10, 98, 32, 0, 9}, {10, 99, 32, 1, 28},
                 {10, 98, 32, 1, 29}, {10, 9, 32, 1, 1}, {50, 63, 32, 1, 32}};
    for (const Case& c : cases)
        EXPECT_EQ(sqlulFreeSpacePages(c.pct, c.e, c.g, c.dms), c.expected) << c.pct << " " << c.e << " " << c.dms;
    EXPECT_EQ(sqlulLifeLsnOf(4080), 4108u);
    EXPECT_EQ(sqlulLifeLsnOf(0), 12u);
}

}  // namespace
