// LOAD FROM a cursor through the table driver, end to end: a page-store
// table of every mapped type with LOBs of 0, 30,000, 40,000 bytes and
// 2 MB, filled through the SQL bridge, copied by a cursor on its SELECT
// into a table of the same definition with one and three formatters; the
// copy's canonical dump equals the source's. A row limit loads exactly its
// rows, and a load killed midway then restarted or terminated gives the
// whole copy or the rows from before.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "DriverLoad.h"
#include "LoadTableFixture.h"
#include "catalogtestutil.h"
#include "forkedchildren.h"
#include "kvtfault.h"
#include "kvtsql.h"
#include "loadref.h"
#include "programrun.h"
#include "sqluCatalog.h"
#include "sqluCrossSection.h"
#include "sqlullong.h"
#include "sqluvtld.h"
#include "targetpaths.h"
#include "xldrequest.h"

namespace {

using loadtabletest::LoadTableTest;

constexpr const char* kColumns =
    "(I INTEGER NOT NULL, S SMALLINT, B BIGINT, V VARCHAR(40), C CHAR(8), D DECIMAL(12,2), F DOUBLE, "
    "DT DATE, TM TIME, TS TIMESTAMP, DOC CLOB(3M))";
// The longest LOB value a transfer row carries inline.
constexpr size_t kLongestInline = 32703;
// The types the first table lacks: REAL, graphic, long and the binary and
// graphic LOBs.
constexpr const char* kWideColumns =
    "(I INTEGER NOT NULL, R REAL, G GRAPHIC(4), VG VARGRAPHIC(20), LV LONG VARCHAR, LG LONG VARGRAPHIC, "
    "BL BLOB(3M), DB DBCLOB(2M))";
// The rows a table held before a load.
constexpr const char* kBefore = "INSERT INTO DST (I, V) VALUES (-1, 'before'), (-2, 'before')";

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The LOB of row i: mostly short, every 5000th row 40,000 or 30,000 bytes
// or empty, two rows of 2 MB, every 13th null.
std::string lobOf(int i, bool* null) {
    *null = i % 13 == 0;
    if (i == 5 || i == 77777) return std::string(2 * 1024 * 1024, char('a' + i % 26));
    switch (i % 5000) {
        case 1: return std::string(40000, char('A' + i % 26));
        case 2: return std::string(30000, char('k' + i % 7));
        case 3: return "";
        default: return "doc " + std::to_string(i);
    }
}

class CursorCopy : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        // The LOB manager stores a load's LOBs through the load's routines.
        sqlulSetLobHooks(hooks_);
        open();
        ddl(dms() ? "CREATE TABLESPACE TS MANAGED BY DATABASE USING (FILE 'tsfile.dat' 16384)"
                  : "CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('tsdir')");
        for (const char* name : {"SRC", "DST"}) ddl(std::string("CREATE TABLE ") + name + " " + kColumns + " IN TS");
    }
    // Rows 0 .. rows - 1 into `table` through the bridge by `insert`, each
    // row's parameters bound by `bind`, committed.
    void insertRows(const std::string& insert, int rows, const std::function<void(KVT_SQL_STMT*, int)>& bind) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            KVT_SQL_SESSION* session = nullptr;
            ASSERT_EQ(kvtSqlSessionOpen(harness_->database().catalog, agent, "KVTOWNER", &session), 0);
            sqlca ca{};
            KVT_SQL_STMT* st = nullptr;
            ASSERT_EQ(kvtSqlPrepare(session, insert.c_str(), uint32_t(insert.size()), &st, &ca), 0) << ca.sqlcode;
            for (int i = 0; i < rows; ++i) {
                bind(st, i);
                if (::testing::Test::HasFatalFailure()) break;
                ASSERT_EQ(kvtSqlStep(st, &ca), 100) << "row " << i << ": " << ca.sqlcode;
                ASSERT_EQ(kvtSqlReset(st), 0);
            }
            EXPECT_EQ(kvtSqlFinalize(st), 0);
            EXPECT_EQ(kvtSqlCommit(session, &ca), 0);
            EXPECT_EQ(kvtSqlSessionClose(session), 0);
        });
    }
    // Rows 0 .. rows - 1 into SRC.
    void fill(int rows) {
        insertRows("INSERT INTO SRC VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)", rows, [](KVT_SQL_STMT* st, int i) {
            char d[32], dt[16], tm[16], ts[40];
            std::snprintf(d, sizeof d, "%d.%02d", i - 50000, i % 100);
            std::snprintf(dt, sizeof dt, "20%02d-%02d-%02d", i % 100, 1 + i % 12, 1 + i % 28);
            std::snprintf(tm, sizeof tm, "%02d:%02d:%02d", i % 24, i % 60, (i * 7) % 60);
            std::snprintf(ts, sizeof ts, "2026-12-%02d %02d:%02d:%02d.%06d", 1 + i % 30, i % 24, i % 60, i % 60,
                          i % 1000000);
            const std::string v = "v" + std::to_string(i), c = "c" + std::to_string(i % 1000);
            bool lobNull = false;
            const std::string lob = lobOf(i, &lobNull);
            ASSERT_EQ(kvtSqlBindInt64(st, 1, i), 0);
            ASSERT_EQ(i % 7 == 0 ? kvtSqlBindNull(st, 2) : kvtSqlBindInt64(st, 2, i % 30000 - 15000), 0);
            ASSERT_EQ(kvtSqlBindInt64(st, 3, int64_t(i) * 1000003), 0);
            ASSERT_EQ(i % 11 == 0 ? kvtSqlBindNull(st, 4) : kvtSqlBindText(st, 4, v.data(), uint32_t(v.size())), 0);
            ASSERT_EQ(kvtSqlBindText(st, 5, c.data(), uint32_t(c.size())), 0);
            ASSERT_EQ(kvtSqlBindText(st, 6, d, uint32_t(std::strlen(d))), 0);
            ASSERT_EQ(kvtSqlBindDouble(st, 7, i / 7.0), 0);
            ASSERT_EQ(kvtSqlBindText(st, 8, dt, uint32_t(std::strlen(dt))), 0);
            ASSERT_EQ(kvtSqlBindText(st, 9, tm, uint32_t(std::strlen(tm))), 0);
            ASSERT_EQ(kvtSqlBindText(st, 10, ts, uint32_t(std::strlen(ts))), 0);
            ASSERT_EQ(lobNull ? kvtSqlBindNull(st, 11) : kvtSqlBindText(st, 11, lob.data(), uint32_t(lob.size())), 0);
        });
    }
    // One statement through the bridge, committed.
    void execute(const std::string& text) {
        harness_->run([&](sqle_agent_privatecb* agent) {
            KVT_SQL_SESSION* session = nullptr;
            ASSERT_EQ(kvtSqlSessionOpen(harness_->database().catalog, agent, "KVTOWNER", &session), 0);
            sqlca ca{};
            EXPECT_EQ(kvtSqlExecute(session, text.c_str(), &ca), 0) << text << ": " << ca.sqlcode;
            EXPECT_EQ(kvtSqlCommit(session, &ca), 0);
            EXPECT_EQ(kvtSqlSessionClose(session), 0);
        });
    }
    // One load of DST from a cursor on `statement` through the table driver,
    // its request's cross section built by the catalog step.
    void load(sqle_agent_privatecb* agent, const std::string& statement, int16_t parallelism, char action, sqlca& ca,
              const std::function<void(LdReqDesc*, loadtabletest::DriverLoad&)>& more = {},
              const std::string& target = "DST") {
        uint16_t pool = 0, tableId = 0;
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", target.c_str(), &pool, &tableId), 0);
        kvtCatalogSnapshotRelease(snap);
        cattest::Pool p;
        LdReqDesc* d = xldtest::tableRequest(p, target.c_str());
        xldtest::addCursorParms(p, d, statement);
        loadtabletest::DriverLoad l;
        l.table = target;
        l.pool = pool;
        l.tableId = tableId;
        l.action = action;
        l.parallelism = parallelism;
        if (more) more(d, l);
        sqluCatalogContext context{};
        sqlca constraint{};
        sqloinca(&ca);
        // The catalog step describes the statement: its failure ends the load
        // as the driver ends it, with the request's sqlca.
        // The method and modifier blocks a case sets are the test's own.
        const auto release = [&] {
            d->loadParms->columnMethod = nullptr;
            d->loadParms->modifierText = nullptr;
            xldtest::releaseRequest(p, d);
        };
        if (action != 'T' && (sqluCatalog(agent, d, &context, nullptr, nullptr, d->tableInfo, &constraint, &ca) != 0 ||
                              ca.sqlcode < 0 || !d->cross)) {
            release();
            return;
        }
        l.adjust = [&](SQLU_LOAD_DRIVER_REQ& r) {
            r.options.table.tableInfo = d->tableInfo;
            r.options.parms = d->loadParms;  // its modifier text, as the driver reads the request
            r.descriptor = action == 'T' ? nullptr : d;
        };
        // The engine keeps the cursor's locators under the load's agent.
        const uint32_t made = kvtLocatorsMade(agent);
        (void)loadtabletest::runDriverLoad(agent, l, ca);
        locatorsMade_ = kvtLocatorsMade(agent) - made;
        locatorsLeft_ = kvtLocatorsHeld(agent);
        release();
    }
    void loadOnce(const std::string& statement, int16_t parallelism, char action = 'R',
                  const std::function<void(LdReqDesc*, loadtabletest::DriverLoad&)>& more = {},
                  const std::string& target = "DST") {
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            load(agent, statement, parallelism, action, ca, more, target);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode << " [" << std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))) << "]";
        });
    }
    std::string dump(const std::string& name) {
        harness_.reset();
        const zqtest::ProgramEnd out = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER." + name, "--canonical-csv"}, {});
        EXPECT_EQ(out.status, 0) << out.err;
        open();
        return out.out;
    }
    // The locators the last load made and those it left held.
    uint32_t locatorsMade_ = 0, locatorsLeft_ = 0;
    static std::string firstDifference(const std::vector<std::string>& a, const std::vector<std::string>& b) {
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) {
                size_t at = 0;
                while (at < a[i].size() && at < b[i].size() && a[i][at] == b[i][at]) ++at;
                return "row " + std::to_string(i) + " (lengths " + std::to_string(a[i].size()) + ", " +
                       std::to_string(b[i].size()) + ") from byte " + std::to_string(at) + ": " +
                       a[i].substr(at, 60) + " | " + b[i].substr(at, 60);
            }
        return a.size() == b.size() ? "" : "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size());
    }
};

// 100,000 rows (20,000 on DMS) with one and with three formatters: the
// copy's rows are the source's, in order with one formatter, and (on the
// PostgreSQL leg) those of PostgreSQL's INSERT ... SELECT of the same rows.
TEST_P(CursorCopy, TheCopyOfASelectEqualsItsSourceWithOneAndThreeFormatters) {
    const int rows = dms() ? 20000 : 100000;
    fill(rows);
    const std::string sourceText = dump("SRC");
    const std::vector<std::string> source = linesOf(sourceText);
    ASSERT_EQ(source.size(), size_t(rows));
    int longLobs = 0;
    for (int i = 0; i < rows; ++i) {
        bool null = false;
        longLobs += lobOf(i, &null).size() > kLongestInline && !null;
    }
    for (int16_t formatters : {1, 3}) {
        SCOPED_TRACE(formatters);
        loadOnce("SELECT * FROM SRC", formatters);
        // The 40,000-byte and 2 MB values travelled as locators, all freed.
        EXPECT_EQ(locatorsMade_, uint32_t(longLobs)) << "locators made";
        EXPECT_EQ(locatorsLeft_, 0u) << "locators left held";
        std::vector<std::string> copy = linesOf(dump("DST"));
        ASSERT_EQ(copy.size(), source.size());
        if (formatters == 1) {
            EXPECT_EQ(firstDifference(copy, source), "");
            if (loadref::postgresAvailable()) {
                const loadref::Result pg = loadref::postgresInsertSelect(
                    std::string("CREATE TABLE SRC ") + kColumns, scratch_.write("src.csv", sourceText), {},
                    scratch_.folder("pg"));
                ASSERT_TRUE(pg.ok) << pg.why;
                EXPECT_EQ(firstDifference(copy, linesOf(pg.canonical)), "") << "PostgreSQL's INSERT ... SELECT";
            }
        } else {
            std::vector<std::string> a = source;
            std::sort(a.begin(), a.end());
            std::sort(copy.begin(), copy.end());
            EXPECT_EQ(firstDifference(copy, a), "");
        }
    }
}

// The bytes of the BLOB of row i (every byte value, zeros too) and the text
// of its DBCLOB (characters of two and three UTF-8 bytes): each of 0,
// 30,000 and 40,000 bytes and 2 MB, and short; every 9th null.
std::string blobOf(int i, bool* null) {
    *null = i % 9 == 0;
    const auto bytes = [i](size_t n) {
        std::string b(n, '\0');
        for (size_t k = 0; k < n; ++k) b[k] = char((k * 31 + size_t(i)) & 0xFF);
        return b;
    };
    if (i == 7) return bytes(2 * 1024 * 1024);
    switch (i % 500) {
        case 1: return bytes(40000);
        case 2: return bytes(30000);
        case 3: return "";
        default: return bytes(5 + size_t(i % 17));
    }
}
// Characters of the DBCLOB: two bytes each in the engine.
std::string dbclobOf(int i, bool* null) {
    *null = i % 10 == 0;
    const auto text = [i](size_t characters) {
        std::string t;
        for (size_t k = 0; k < characters; ++k) t += (k + size_t(i)) % 3 ? "\xC3\xA9" : (k % 2 ? "\xE6\x97\xA5" : "w");
        return t;
    };
    if (i == 11) return text(1024 * 1024);
    switch (i % 500) {
        case 4: return text(20000);   // 40,000 bytes
        case 5: return text(15000);   // 30,000 bytes
        case 6: return "";
        default: return "d" + std::to_string(i) + text(3);
    }
}

// The bytes of UTF-8 text of characters below U+10000 in UTF-16.
size_t utf16Bytes(const std::string& text) {
    size_t n = 0;
    for (const char c : text) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return 2 * n;
}

// The types of the second table (REAL, GRAPHIC, VARGRAPHIC, LONG VARCHAR,
// LONG VARGRAPHIC, BLOB and DBCLOB with values inline and as locators) with one and three
// formatters: the copy's dump equals the source's.
TEST_P(CursorCopy, BinaryGraphicAndLongColumnsCopyAsTheirSource) {
    const int rows = 2000;
    ddl(std::string("CREATE TABLE WSRC ") + kWideColumns + " IN TS");
    ddl(std::string("CREATE TABLE WDST ") + kWideColumns + " IN TS");
    int longLobs = 0;
    insertRows("INSERT INTO WSRC VALUES (?, ?, ?, ?, ?, ?, ?, ?)", rows, [&](KVT_SQL_STMT* st, int i) {
        bool blobNull = false, dbNull = false;
        const std::string g = "g\xC3\xA9" + std::to_string(i % 10), vg = "wide \xE6\x97\xA5 " + std::to_string(i);
        const std::string lv = i % 500 == 8 ? std::string(30000, char('a' + i % 26)) : "long " + std::to_string(i);
        bool lgNull = false;
        const std::string lg = i % 500 == 9 ? dbclobOf(5, &lgNull) : "\xE6\x97\xA5 " + std::to_string(i);
        const std::string bl = blobOf(i, &blobNull), db = dbclobOf(i, &dbNull);
        longLobs += (!blobNull && bl.size() > kLongestInline) + (!dbNull && utf16Bytes(db) > kLongestInline);
        ASSERT_EQ(kvtSqlBindInt64(st, 1, i), 0);
        ASSERT_EQ(i % 7 == 0 ? kvtSqlBindNull(st, 2) : kvtSqlBindDouble(st, 2, i / 8.0), 0);
        ASSERT_EQ(kvtSqlBindText(st, 3, g.data(), uint32_t(g.size())), 0);
        ASSERT_EQ(i % 5 == 0 ? kvtSqlBindNull(st, 4) : kvtSqlBindText(st, 4, vg.data(), uint32_t(vg.size())), 0);
        ASSERT_EQ(i % 6 == 0 ? kvtSqlBindNull(st, 5) : kvtSqlBindText(st, 5, lv.data(), uint32_t(lv.size())), 0);
        ASSERT_EQ(i % 8 == 0 ? kvtSqlBindNull(st, 6) : kvtSqlBindText(st, 6, lg.data(), uint32_t(lg.size())), 0);
        ASSERT_EQ(blobNull ? kvtSqlBindNull(st, 7) : kvtSqlBindText(st, 7, bl.data(), uint32_t(bl.size())), 0);
        ASSERT_EQ(dbNull ? kvtSqlBindNull(st, 8) : kvtSqlBindText(st, 8, db.data(), uint32_t(db.size())), 0);
    });
    const std::vector<std::string> source = linesOf(dump("WSRC"));
    ASSERT_EQ(source.size(), size_t(rows));
    for (int16_t formatters : {1, 3}) {
        SCOPED_TRACE(formatters);
        loadOnce("SELECT * FROM WSRC", formatters, 'R', {}, "WDST");
        EXPECT_EQ(locatorsMade_, uint32_t(longLobs)) << "locators made";
        EXPECT_EQ(locatorsLeft_, 0u) << "locators left held";
        std::vector<std::string> copy = linesOf(dump("WDST"));
        std::vector<std::string> expected = source;
        if (formatters > 1) std::sort(copy.begin(), copy.end()), std::sort(expected.begin(), expected.end());
        EXPECT_EQ(firstDifference(copy, expected), "");
    }
}

// A row limit of 1,000 loads exactly the first 1,000 rows.
TEST_P(CursorCopy, ARowLimitLoadsExactlyItsRows) {
    fill(5000);
    const std::vector<std::string> source = linesOf(dump("SRC"));
    loadOnce("SELECT * FROM SRC", 1, 'R', [](LdReqDesc* d, loadtabletest::DriverLoad&) {
        d->loadParms->options->h.rowLimit = 1000;
    });
    const std::vector<std::string> copy = linesOf(dump("DST"));
    EXPECT_EQ(firstDifference(copy, std::vector<std::string>(source.begin(), source.begin() + 1000)), "");
}

// METHOD P (3, 1) and METHOD N ("B", "I") load the same columns into the
// first two of a table of three (a position may not pass the table's
// columns); with IDENTITYIGNORE the identity column leaves the map and the
// engine gives its values (1, 2, ... in row order with one formatter).
TEST_P(CursorCopy, MethodPositionsAndNamesLoadTheSameColumnsAndIdentityIgnoreLetsTheEngineGenerate) {
    fill(3000);
    ddl("CREATE TABLE THREE (A BIGINT, B INTEGER NOT NULL, C VARCHAR(40)) IN TS");
    ddl("CREATE TABLE IDT (I INTEGER NOT NULL, ID BIGINT NOT NULL GENERATED ALWAYS AS IDENTITY (START WITH 1, "
        "INCREMENT BY 1, NO CACHE), V VARCHAR(40)) IN TS");
    std::vector<std::string> expected, expectedIdentity;
    for (int i = 0; i < 3000; ++i) {
        const std::string v = i % 11 == 0 ? "" : "\"v" + std::to_string(i) + "\"";
        expected.push_back(std::to_string(int64_t(i) * 1000003) + "," + std::to_string(i) + ",");
        expectedIdentity.push_back(std::to_string(i) + "," + std::to_string(i + 1) + "," + v);
    }
    struct Case {
        int16_t method;
        std::vector<std::pair<int16_t, const char*>> entries;
    } cases[] = {{SQLU_METHOD_POSITIONS, {{3, nullptr}, {1, nullptr}}}, {SQLU_METHOD_NAMES, {{1, "B"}, {1, "I"}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(char(c.method));
        std::vector<uint8_t> method(sizeof(sqldcol) + c.entries.size() * sizeof(sqldcoln));
        auto* m = reinterpret_cast<sqldcol*>(method.data());
        m->dcolmeth = c.method;
        m->dcolnum = int16_t(c.entries.size());
        for (size_t i = 0; i < c.entries.size(); ++i)
            m->dcolname[i] = {c.entries[i].first, const_cast<char*>(c.entries[i].second)};
        loadOnce("SELECT * FROM SRC", 1, 'R', [&](LdReqDesc* d, loadtabletest::DriverLoad&) {
            d->loadParms->columnMethod = m;
        }, "THREE");
        EXPECT_EQ(firstDifference(linesOf(dump("THREE")), expected), "");
    }
    std::string text = "IDENTITYIGNORE";
    std::vector<uint8_t> modifier(sizeof(sqlchar) + text.size() + 4, 0);
    auto* mt = reinterpret_cast<sqlchar*>(modifier.data());
    mt->length = uint16_t(text.size());
    std::memcpy(mt->data, text.data(), text.size());
    loadOnce("SELECT I, I, V FROM SRC", 1, 'R', [&](LdReqDesc* d, loadtabletest::DriverLoad&) {
        d->loadParms->modifierText = mt;
        d->loadParms->modifierTextSize = uint32_t(text.size());
    }, "IDT");
    EXPECT_EQ(firstDifference(linesOf(dump("IDT")), expectedIdentity), "");
}

// A statement that does not prepare (its describe in the catalog step)
// ends the load with the bridge's SQLCODE and nothing loaded.
TEST_P(CursorCopy, AStatementThatDoesNotPrepareEndsTheLoadWithItsSqlcode) {
    fill(10);
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        load(agent, "SELECT * FROM NOSUCH", 1, 'I', ca);
        EXPECT_EQ(ca.sqlcode, -204);
    });
    EXPECT_TRUE(linesOf(dump("DST")).empty());
}

// A load killed at a consistency point (SAVECOUNT 5000) or at the end of
// its load phase, then RESTART: the rows from before and the whole copy
// once; or TERMINATE: the rows from before.
TEST_P(CursorCopy, AKilledLoadRestartedGivesTheWholeCopyAndTerminatedTheRowsBefore) {
    fill(20000);
    execute(kBefore);
    const std::vector<std::string> before = linesOf(dump("DST"));
    ASSERT_EQ(before.size(), 2u);
    std::vector<std::string> whole = before;
    const std::vector<std::string> source = linesOf(dump("SRC"));
    whole.insert(whole.end(), source.begin(), source.end());
    struct Case {
        const char* point;
        int hit;
        uint32_t saveCount;
        char then;
    } cases[] = {{"loadcp.recorded", 2, 5000, ' '}, {"loadcp.recorded", 2, 5000, 'T'}, {"loadcp.synced", 1, 0, ' '}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.point) + " then '" + k.then + "'");
        harness_.reset();
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                kvtKillPointSet(k.point, k.hit);
                sqlca ca;
                load(agent, "SELECT * FROM SRC", 1, 'I', ca,
                     [&](LdReqDesc*, loadtabletest::DriverLoad& l) { l.saveCount = k.saveCount; });
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS) << "the load ended before the point";
        open();  // restart recovery
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            load(agent, "SELECT * FROM SRC", 1, k.then, ca, [&](LdReqDesc*, loadtabletest::DriverLoad& l) {
                l.mode = SQLU_LDMODE_RESTART;
                l.restartPhase = 'A';
                l.saveCount = k.saveCount;
            });
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
        });
        const std::vector<std::string> rows = linesOf(dump("DST"));
        EXPECT_EQ(firstDifference(rows, k.then == 'T' ? before : whole), "");
        if (k.then == ' ') {
            // The next case starts from the rows before again.
            loadOnce("SELECT * FROM SRC WHERE I < 0", 1, 'R');
            execute(kBefore);
            ASSERT_EQ(linesOf(dump("DST")), before);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Pools, CursorCopy, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DMS" : "SMS"; });

}  // namespace
