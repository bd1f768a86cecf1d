// The cursor load against a real page-store database: the cross section
// built by the catalog step from a real SELECT, the column map's pairs,
// the METHOD clause's positions, the describe output's copy, the cursor
// calls' outcomes, and the fetch cycle filling buffers whose rows parse
// back into the source's values (split rows, a row limit, LOBs by locator).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "catalogdb.h"
#include "ixffeed.h"
#include "kvtsql.h"
#include "ScratchFolder.h"
#include "sqluCatalog.h"
#include "sqluCrossSection.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqluNodeArray.h"
#include "sqlp.h"
#include "sqlr.h"
#include "sqldlob.h"
#include "sqlulxld.h"
#include "sqlulxlddesc.h"
#include "sqlulxldrow.h"
#include "sqlulloop.h"
#include "sqlulmsgs.h"
#include "sqlulpipe.h"
#include "sqlulxrd.h"
#include "xldrequest.h"

namespace {

using cattest::Pool;

// Runs the cursor load's steps one by one against a live test database and checks what each leaves
// behind. The fixture's helpers build a request over a pool, run SQL to fill source tables and run
// the catalog step, which hangs the cross section on the request; tests read that section or go on
// to open a cursor with it. The fetch tests then allocate a control block, open, fill buffers,
// close, terminate and release the request, in that order. Database work runs in lambdas given an
// agent, and a failed ASSERT leaves just that lambda, so code after the run call still executes.
class CursorLoad : public cattest::CatalogDatabase {
protected:
    // A cursor load request of `table` whose source is `statement`.
    LdReqDesc* request(Pool& p, const char* table, const std::string& statement, char fileType = '5') {
        // The request is a plain descriptor with the cursor's parameters added. File type '5' is
        // the default of these tests; the CLI load test passes '6' with an empty statement.
        LdReqDesc* d = descriptor(p, table);
        xldtest::addCursorParms(p, d, statement, fileType);
        return d;
    }
    static void release(Pool& p, LdReqDesc* d) { xldtest::releaseRequest(p, d); }
    // Statements through the SQL bridge on an agent, committed.
    void sql(const std::vector<std::string>& statements) {
        // All statements share one session and are committed together after the last one. A
        // failing statement is reported with its text and sqlcode, but the rest still run and the
        // commit is still tried.
        harness_->run([&](sqle_agent_privatecb* agent) {
            KVT_SQL_SESSION* session = nullptr;
            ASSERT_EQ(kvtSqlSessionOpen(harness_->database().catalog, agent, "KVTOWNER", &session), 0);
            sqlca ca{};
            for (const std::string& s : statements) EXPECT_EQ(kvtSqlExecute(session, s.c_str(), &ca), 0) << s << ca.sqlcode;
            EXPECT_EQ(kvtSqlCommit(session, &ca), 0);
            EXPECT_EQ(kvtSqlSessionClose(session), 0);
        });
    }
    // The catalog step of the request: its cross section built.
    int catalog(sqle_agent_privatecb* agent, LdReqDesc* d, sqlca* ca) {
        // The context and the constraint sqlca live just for this call, so callers judge the step
        // by its return code, by `ca` and by what it stored in the request, mainly `d->cross`.
        sqluCatalogContext context{};
        sqlca constraint{};
        return sqluCatalog(agent, d, &context, nullptr, nullptr, d->tableInfo, &constraint, ca);
    }
};

std::vector<std::string> tokensOf(const sqlca& ca) { return cattest::tokens(ca); }

TEST_F(CursorLoad, CrossSectionOfASelectOfEveryKindOfColumn) {
    const char* columns = "(I INTEGER NOT NULL, V VARCHAR(40), D DECIMAL(12,2), DT DATE, C CHAR(10), "
                          "DOC CLOB(1M), PIC BLOB(20K))";
    ddl(std::string("CREATE TABLE SRC1 ") + columns);
    ddl(std::string("CREATE TABLE DST1 ") + columns);
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = request(p, "DST1", "SELECT * FROM SRC1");
        sqlca ca{};
        ASSERT_EQ(catalog(agent, d, &ca), 0) << ca.sqlcode;
        const sqluCrossSection* x = d->cross;
        ASSERT_NE(x, nullptr);
        // The arrays below have one entry per column, in column order, so this count must hold
        // before seven entries are copied out of each.
        EXPECT_EQ(x->columnCount, 7);
        EXPECT_EQ(std::string(x->statement), "SELECT * FROM SRC1");
        EXPECT_EQ(x->locatorColumns, 1);  // the CLOB(1M); the BLOB(20K) travels inline
        const std::vector<int32_t> fixed(x->fixedLengths, x->fixedLengths + 7);
        // Types of varying length and LOBs have a fixed length of 0. DECIMAL(12,2) packs two
        // digits a byte plus the sign: 12 / 2 + 1 = 7. The DATE counts 4 here, although the row
        // length below reserves 10 for its text form.
        EXPECT_EQ(fixed, (std::vector<int32_t>{4, 0, 7, 4, 10, 0, 0}));
        const std::vector<int32_t> copy(x->copyFlags, x->copyFlags + 7);
        // Source and target columns are identical, yet the two LOBs still get 0: equal types alone
        // do not set the copy flag in a cursor load.
        EXPECT_EQ(copy, (std::vector<int32_t>{1, 1, 1, 1, 1, 0, 0}));
        const std::vector<int32_t> positions(x->sourcePositions, x->sourcePositions + 7);
        EXPECT_EQ(positions, (std::vector<int32_t>{1, 2, 3, 4, 5, 6, 7}));
        // 4 + 40 + 7 + 10 (a DATE as text) + 10 + 32703 + 20480, 6 a column and 6.
        EXPECT_EQ(x->rowLength, 4 + 40 + 7 + 10 + 10 + 32703 + 20480 + 6 * 7 + 6);
        EXPECT_EQ(x->nodeArray, nullptr);  // not partitioned
        release(p, d);
    });
}

TEST_F(CursorLoad, CursorColumnMapPairsAsTheRulesSay) {
    // Each case is one source and target pair. An accepted pair is checked by copy flag, fixed
    // length and locator count; a refused one by sqlcode and tokens, and its last three numbers
    // are not looked at. The third and fourth tokens are the SQL type codes of source and target,
    // so CHAR into VARCHAR gives 452 then 448. The codes are the even ones although the columns
    // are nullable.
    const struct {
        const char* source;
        const char* target;
        int32_t rc;
        std::vector<std::string> tokens;
        int32_t copy, fixed, locators;
    } cases[] = {
        {"CHAR(10)", "CHAR(10)", 0, {}, 1, 10, 0},
        {"CHAR(10)", "VARCHAR(5)", -1188, {"1", "1", "452", "448"}, 0, 0, 0},
        {"VARCHAR(100)", "CHAR(5)", 0, {}, 0, 5, 0},
        {"DATE", "TIMESTAMP", -1188, {"1", "1", "384", "392"}, 0, 0, 0},
        {"DATE", "CHAR(10)", 0, {}, 0, 10, 0},
        {"INTEGER", "CHAR(10)", -1188, {"1", "1", "496", "452"}, 0, 0, 0},
        {"SMALLINT", "DECIMAL(5,0)", 0, {}, 0, 3, 0},
        {"CLOB(1K)", "BLOB(1K)", -1188, {"1", "1", "408", "404"}, 0, 0, 0},
        {"BLOB(1M)", "BLOB(1M)", 0, {}, 0, 0, 1},
        {"REAL", "REAL", 0, {}, 1, 4, 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The source name is built before `n++` takes effect, so both tables of a case carry the
        // same number and no two cases share a table.
        const std::string s = "MS" + std::to_string(n), t = "MT" + std::to_string(n++);
        ddl("CREATE TABLE " + s + " (A " + c.source + ")");
        ddl("CREATE TABLE " + t + " (A " + c.target + ")");
        harness_->run([&](sqle_agent_privatecb* agent) {
            Pool p;
            LdReqDesc* d = request(p, t.c_str(), "SELECT A FROM " + s);
            sqlca ca{};
            const int rc = catalog(agent, d, &ca);
            const std::string pair = std::string(c.source) + " -> " + c.target;
            // An accepted pair need not be a straight copy: VARCHAR(100) into CHAR(5) passes with
            // copy flag 0 and the target's length 5, and SMALLINT into DECIMAL(5,0) with 5 / 2 + 1
            // = 3.
            if (c.rc == 0) {
                ASSERT_EQ(rc, 0) << pair << ": " << ca.sqlcode;
                EXPECT_EQ(d->cross->copyFlags[0], c.copy) << pair;
                EXPECT_EQ(d->cross->fixedLengths[0], c.fixed) << pair;
                EXPECT_EQ(d->cross->locatorColumns, c.locators) << pair;
            } else {
                EXPECT_EQ(ca.sqlcode, c.rc) << pair;
                EXPECT_EQ(tokensOf(ca), c.tokens) << pair;
            }
            release(p, d);
        });
    }
}

TEST_F(CursorLoad, CursorColumnMapOfACliLoadCopiesEveryColumn) {
    ddl("CREATE TABLE CLI1 (A INTEGER, B VARCHAR(20), C BLOB(1M))");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = request(p, "CLI1", "", '6');
        sqlca ca{};
        ASSERT_EQ(catalog(agent, d, &ca), 0) << ca.sqlcode;
        // Here even the BLOB has copy flag 1, unlike in a cursor load from a SELECT, and it is
        // still counted as a locator column.
        EXPECT_EQ(std::vector<int32_t>(d->cross->copyFlags, d->cross->copyFlags + 3), (std::vector<int32_t>{1, 1, 1}));
        EXPECT_EQ(d->cross->locatorColumns, 1);
        release(p, d);
    });
}

TEST_F(CursorLoad, LocatorBufferOfBothExamples) {
    harness_->run([&](sqle_agent_privatecb*) {
        Pool p;
        LdReqDesc* d = descriptor(p, "ANY");
        sqluTableInfo* t = d->tableInfo;
        // Both node arrays must exist before the loop, which sets their counts through the table
        // info's pointers for every case.
        ASSERT_EQ(t->newLoadNodes(), 0);
        ASSERT_EQ(t->newPartitioningNodes(), 0);
        // The cases differ in more than one input: four columns with two locators on one
        // partitioning and two load nodes need no buffer, while the other two both expect 32096.
        const struct {
            int32_t columns, locators, partitioning, load, expected;
        } cases[] = {{4, 2, 1, 2, 0}, {2, 2, 4, 4, 32096}, {2, 2, 16, 0, 32096}};  // no load nodes count as 1
        for (const auto& c : cases) {
            t->partitioningNodes->setCount(uint16_t(c.partitioning));
            t->loadNodes->setCount(uint16_t(c.load));
            EXPECT_EQ(sqluCrossLocatorBuffer(c.columns, c.locators, t), c.expected) << c.load;
        }
        // This descriptor never got cursor parameters, so it is dropped directly instead of going
        // through release().
        p.drop(d);
    });
}

TEST_F(CursorLoad, MethodPositionsFromPositionsNamesAndTheIgnoreModifiers) {
    ddl("CREATE TABLE MSRC (C1 INTEGER, \"low\" INTEGER, C3 INTEGER)");
    ddl("CREATE TABLE MDST (A INTEGER, B INTEGER, C INTEGER)");
    ddl("CREATE TABLE MIDT (A INTEGER, ID INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY, B INTEGER)");
    // Reads exactly `columnCount` entries. With the identity column ignored the expected answer
    // has two entries for a three-column table, so the count has to shrink along with the map.
    const auto positions = [](const LdReqDesc* d) {
        return std::vector<int32_t>(d->cross->sourcePositions, d->cross->sourcePositions + d->cross->columnCount);
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        // The sqldcol ends in an array of entries, so the block has room for four more behind the
        // header. Four is the longest list used below; a longer one would write past the vector.
        std::vector<uint8_t> method(sizeof(sqldcol) + 4 * sizeof(sqldcoln));
        auto* m = reinterpret_cast<sqldcol*>(method.data());
        // Runs the catalog step with one METHOD clause and returns the resulting source positions,
        // or an empty vector when the step fails. It returns a value, so it checks with EXPECT: a
        // gtest ASSERT compiles only in functions returning void.
        const auto run = [&](int16_t kind, const std::vector<std::pair<int16_t, const char*>>& e, sqlca* ca,
                             const char* table = "MDST", bool ignoreIdentity = false) {
            m->dcolmeth = kind;
            m->dcolnum = int16_t(e.size());
            // The number in an entry depends on the method: for positions it is the source
            // column's position and the name stays null, for names it is the length of the name in
            // bytes.
            for (size_t i = 0; i < e.size(); ++i) m->dcolname[i] = {e[i].first, const_cast<char*>(e[i].second)};
            LdReqDesc* d = request(p, table, "SELECT * FROM MSRC");
            d->loadParms->columnMethod = m;
            if (ignoreIdentity) {
                // The catalog step parses the request's modifier text.
                const std::string text = "IDENTITYIGNORE";
                void* b = nullptr;
                EXPECT_EQ(sqlogmblk(p.pool, sizeof(sqlchar) + text.size() + 4, 0, &b), 0);
                std::memset(b, 0, sizeof(sqlchar) + text.size() + 4);
                auto* m2 = static_cast<sqlchar*>(b);
                // The length is kept twice, in the sqlchar and in the request's size field, and
                // the two must agree: 14 for this text.
                m2->length = uint16_t(text.size());
                std::memcpy(m2->data, text.data(), text.size());
                d->loadParms->modifierText = m2;
                d->loadParms->modifierTextSize = uint32_t(text.size());
            }
            const int rc = catalog(agent, d, ca);
            // The cross section is read only after a return code of 0, so a failed step yields an
            // empty list and the caller looks at the sqlca instead.
            std::vector<int32_t> out = rc == 0 ? positions(d) : std::vector<int32_t>{};
            // The method block belongs to the local vector and not to the request, so it is
            // detached before the release and filled anew by the next run.
            d->loadParms->columnMethod = nullptr;
            release(p, d);
            return out;
        };
        sqlca ca{};
        // The result follows the order of the clause, not of the source: target A takes column 3
        // and B takes column 1. The third target column has no entry.
        EXPECT_EQ(run(SQLU_METHOD_POSITIONS, {{3, nullptr}, {1, nullptr}}, &ca), (std::vector<int32_t>{3, 1}));
        // An undelimited name matches without regard to case, so `c1` finds C1.
        EXPECT_EQ(run(SQLU_METHOD_NAMES, {{2, "C3"}, {2, "c1"}}, &ca), (std::vector<int32_t>{3, 1}));
        // A delimited name is passed with its quotes, which count towards the length: 3 letters
        // and 2 quotes make 5. The quotes keep the lower case that finds the second column.
        EXPECT_EQ(run(SQLU_METHOD_NAMES, {{5, "\"low\""}, {2, "C1"}}, &ca), (std::vector<int32_t>{2, 1}));
        sqlca bad{};
        // A name that is not in the source and a position of 0 fail with the same sqlcode; the
        // token is the name or the number as text.
        EXPECT_TRUE(run(SQLU_METHOD_NAMES, {{2, "C9"}}, &bad).empty());
        EXPECT_EQ(bad.sqlcode, -1191);
        EXPECT_EQ(tokensOf(bad), (std::vector<std::string>{"C9"}));
        sqlca zero{};
        EXPECT_TRUE(run(SQLU_METHOD_POSITIONS, {{0, nullptr}}, &zero).empty());
        EXPECT_EQ(zero.sqlcode, -1191);
        EXPECT_EQ(tokensOf(zero), (std::vector<std::string>{"0"}));
        sqlca many{};
        // Four entries are one more than the target's three columns. Each position exists in the
        // source, so it is the number of entries that is refused.
        EXPECT_TRUE(run(SQLU_METHOD_POSITIONS, {{1, nullptr}, {2, nullptr}, {3, nullptr}, {1, nullptr}}, &many).empty());
        EXPECT_EQ(many.sqlcode, -3010);
        // IDENTITYIGNORE: the identity column in the middle leaves the map
        // with its source position; B after it moves up and keeps its own.
        sqlca ident{};
        EXPECT_EQ(run(SQLU_METHOD_DEFAULT, {}, &ident, "MIDT", true), (std::vector<int32_t>{1, 3}));
    });
}

TEST_F(CursorLoad, DescribeCopyIntoACallersBlockAndRecordByRecord) {
    ddl("CREATE TABLE DSC1 (FIRST INTEGER, SECOND_NAME VARCHAR(10))");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = request(p, "DSC1", "SELECT * FROM DSC1");
        sqlca ca{};
        void* describe = nullptr;
        // The statement goes in with its length, 18 characters here, which has to be changed along
        // with the text. The call allocates the describe output, freed at the end of the test.
        ASSERT_EQ(sqluprpc(d, agent, "SELECT * FROM DSC1", 18, &describe, &ca), 0) << ca.sqlcode;
        ASSERT_NE(describe, nullptr);
        EXPECT_EQ(sqlulxldDescribeColumns(describe), 2u);
        sqluColAttr a;
        ASSERT_EQ(sqlulxldGetColAttr(describe, 1, &a), 0);
        // Column indexes start at 0, so 1 is the second column and 2 is already past the end.
        // Texts are read by their stored length and not up to a terminator.
        EXPECT_EQ(std::string(a.text[0], a.length[0]), "SECOND_NAME");
        EXPECT_EQ(sqlulxldGetColAttr(describe, 2, &a), SQLU_RC_NO_ATTRIBUTE);
        // Into a caller's block: its exact size works, one byte less does not.
        uint32_t total = 0;
        void* sized = nullptr;
        // This copy exists to learn the size: `total` is then the exact capacity for the caller's
        // block, and `total - 1` the largest one that must be refused.
        ASSERT_EQ(sqlulxldCopyDescribe(p.pool, &sized, describe, SQLU_DESCRIBE_ONE_BLOCK | SQLU_DESCRIBE_USED_ONLY, 0,
                                       &total),
                  0);
        std::vector<uint8_t> caller(total);
        void* into = caller.data();
        // The refused copy must leave `into` pointing at the caller's block, because the accepted
        // copy below passes the same variable again.
        EXPECT_EQ(sqlulxldCopyDescribe(p.pool, &into, describe, SQLU_DESCRIBE_INTO_CALLER, total - 1, nullptr),
                  SQLU_RC_CALLER_BLOCK);
        // With the caller's option a null block is refused even when the size is right, rather
        // than being allocated by the copy.
        void* none = nullptr;
        EXPECT_EQ(sqlulxldCopyDescribe(p.pool, &none, describe, SQLU_DESCRIBE_INTO_CALLER, total, nullptr),
                  SQLU_RC_CALLER_BLOCK);
        ASSERT_EQ(sqlulxldCopyDescribe(p.pool, &into, describe, SQLU_DESCRIBE_INTO_CALLER, total, nullptr), 0);
        ASSERT_EQ(sqlulxldGetColAttr(into, 0, &a), 0);
        EXPECT_EQ(std::string(a.text[0], a.length[0]), "FIRST");
        // Record by record: the records read back the same.
        void* rebuilt = nullptr;
        ASSERT_EQ(sqlulxldCopyDescribe(p.pool, &rebuilt, describe, SQLU_DESCRIBE_REBUILD, 0, nullptr), 0);
        ASSERT_EQ(sqlulxldGetColAttr(rebuilt, 1, &a), 0);
        EXPECT_EQ(std::string(a.text[0], a.length[0]), "SECOND_NAME");
        // An appended record grows the area.
        sqluColAttr extra{};
        const std::string label(300, 'L');
        extra.text[1] = label.data();
        extra.length[1] = uint16_t(label.size());
        // The new record replaces the old one of column 0 as a whole: the 300-byte label arrives
        // in text 1, and the name FIRST is gone because the new record has length 0 there. The
        // handle is passed by value, so `rebuilt` has to stay valid while the area grows.
        ASSERT_EQ(sqlulxldPutColAttr(p.pool, rebuilt, 0, &extra), 0);
        ASSERT_EQ(sqlulxldGetColAttr(rebuilt, 0, &a), 0);
        EXPECT_EQ(std::string(a.text[1], a.length[1]), label);
        EXPECT_EQ(a.length[0], 0);
        // Just the three blocks that the calls allocated are freed. `into` points into the local
        // vector and must stay out of this list.
        for (void** c : {&describe, &sized, &rebuilt}) sqlulxldFreeDescribe(c);
        release(p, d);
    });
}

TEST_F(CursorLoad, CursorCallsOutcomes) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = request(p, "NONE", "SELECT * FROM NOSUCH");
        sqlca ca{};
        void* describe = nullptr;
        EXPECT_EQ(sqluprpc(d, agent, "SELECT * FROM NOSUCH", 20, &describe, &ca), -204);
        EXPECT_EQ(ca.sqlcode, -204);
        // This has to be checked before the open below, which puts the same -204 into the
        // request's sqlca.
        EXPECT_EQ(d->requestSqlca.sqlcode, 0);  // the prepare leaves the request's alone
        alignas(8) uint8_t cursor[SQLU_XLD_CURSOR_INFO] = {};
        sqlca open{};
        EXPECT_EQ(sqluopnc(d, cursor, agent, "SELECT * FROM NOSUCH", 20, &open), -204);
        EXPECT_EQ(d->requestSqlca.sqlcode, -204);  // the open copies it
        release(p, d);
    });
    // The rules on their own: a memory code, and a rollback behind a success.
    sqlca ca{};
    // The rule works without a request: it turns the engine's internal code, negative as a 32-bit
    // integer, into an SQL code and stores that in the sqlca.
    EXPECT_EQ(sqlulxldErrorRule(nullptr, int32_t(0x8B0F0001), &ca, "SQLUFCHC"), -3011);
    EXPECT_EQ(ca.sqlcode, -3011);
    SQLE_UC_INTERFACE dump{};
    dump.state = SQLE_UC_STATE_RDS_ROLLBACK;
    sqlca ok{};
    // The return code passed in is 0 and the sqlca is clear, yet the dump's rollback state wins
    // and the outcome becomes -901. A caller that looked only at the return code would miss the
    // rollback.
    EXPECT_EQ(sqlulxldRollbackRule(dump, 0, &ok, "SQLUOPNC"), -901);
    EXPECT_EQ(ok.sqlcode, -901);
    // sqlerrp is a field of 8 characters without a terminator, hence the explicit length. It
    // carries the routine name given to the rule.
    EXPECT_EQ(std::string(ok.sqlerrp, 8), "SQLUOPNC");
}

// The fetch cycle: rows into buffers of a small capacity, parsed back.
class CrossLoadFetch : public CursorLoad {
protected:
    // What one whole fetch produced: the used bytes of every non-empty buffer in fill order, the
    // control block's row count and the return code of the last fill.
    struct Fetched {
        std::vector<std::string> buffers;
        uint64_t rows = 0;
        int rc = 0;
    };
    // Opens the cursor and fills buffers until the end of data or an error. The control block is
    // handed back still open through `out`, and the caller has to close and terminate it. The
    // catalog step must have run on the request before.
    Fetched fetch(sqle_agent_privatecb* agent, LdReqDesc* d, int32_t capacity, Pool& p, SQLU_CROSS_CB** out) {
        Fetched f;
        SQLU_CROSS_CB* cb = nullptr;
        EXPECT_EQ(sqlulxldAllocCB(reinterpret_cast<struct LdReqDesc*>(d), p.pool, &cb), 0);
        cb->agent = agent;
        EXPECT_EQ(sqlulxldOpen(p.pool, reinterpret_cast<struct LdReqDesc*>(d), cb), 0) << cb->fetchSqlca.sqlcode;
        std::vector<uint8_t> area(static_cast<size_t>(capacity), 0);
        // The bound only keeps a fill that never reports the end of data from hanging the test.
        for (int guard = 0; guard < 100000 && !cb->endOfData; ++guard) {
            int32_t used = 0, complete = 0;
            f.rc = sqlulxldFillBuffer(cb, area.data(), capacity, &used, &complete);
            if (f.rc != 0) break;
            // The same area is filled again on the next round, so its bytes are copied out first.
            // A fill may succeed with nothing used, and such a buffer is not kept.
            if (used) f.buffers.emplace_back(reinterpret_cast<char*>(area.data()), size_t(used));
        }
        f.rows = cb->rowsFetched;
        *out = cb;
        return f;
    }
};

TEST_F(CrossLoadFetch, RowsSplitOverBuffersParseBackToTheSourceAndALimitStopsExactly) {
    ddl("CREATE TABLE FSRC (N INTEGER, T VARCHAR(200), DOC CLOB(1M))");
    ddl("CREATE TABLE FDST (N INTEGER, T VARCHAR(200), DOC CLOB(1M))");
    sql({"INSERT INTO FSRC VALUES (1, 'one', 'small')", "INSERT INTO FSRC VALUES (2, NULL, NULL)",
         "INSERT INTO FSRC VALUES (3, '" + std::string(150, 'x') + "', 'third')"});
    harness_->run([&](sqle_agent_privatecb* agent) {
        // A row limit of 0 means no limit, so the first round expects all 3 rows. The second
        // expects exactly 2 and stops before the long row.
        for (const uint64_t limit : {uint64_t(0), uint64_t(2)}) {
            Pool p;
            LdReqDesc* d = request(p, "FDST", "SELECT * FROM FSRC ORDER BY N");
            d->loadParms->options->h.rowLimit = limit;
            sqlca ca{};
            ASSERT_EQ(catalog(agent, d, &ca), 0) << ca.sqlcode;
            SQLU_CROSS_CB* cb = nullptr;
            // 64 bytes: the third row is longer than a buffer and splits.
            const Fetched f = fetch(agent, d, 64, p, &cb);
            ASSERT_EQ(f.rc, 0);
            EXPECT_EQ(f.rows, limit ? limit : 3u);
            // The rows parse back from the buffers, cut where they were.
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, uint16_t(d->tableInfo->poolId), uint16_t(d->tableInfo->objectId), 0, 0, &tcb), 0);
            zqtest::ScratchFolder folder{"xldfetch"};
            zqtest::IxfFeed feed;
            ASSERT_TRUE(feed.openMessageFile(folder.file("load.msg")));
            feed.agent.cursorLoadCB = cb;
            // With a single formatter, all buffers go to the same reader, which can put a split
            // row together again. They have to be added in the order they were filled.
            feed.agent.formatterCount = 1;
            feed.cb.tableTCB = tcb;
            for (const std::string& b : f.buffers) feed.addInputCuts(b, {}, false);
            feed.end();
            std::vector<sqlz_value> values(tcb->columnCount);
            sqluXrdState* s = nullptr;
            ASSERT_EQ(sqlulxrb(tcb, values.data(), &feed.formatter, &s, p.pool, &feed.cb, &feed.ca), 0);
            std::vector<std::string> seen;
            // Each row becomes one text, such as `1|one|small`, with `-` for a null, so that whole
            // rows can be compared. Any return code but 0 ends the loop; a row lost to an error
            // shows up as a missing entry below.
            while (sqluixrr(tcb, values.data(), s) == 0) {
                std::string row = std::to_string(*static_cast<int32_t*>(values[0].data));
                row += values[1].flags & SQLZ_VALUE_NULL
                           ? "|-"
                           : "|" + std::string(static_cast<char*>(values[1].data), size_t(values[1].length));
                const auto* cso = static_cast<const sqllf_cso*>(values[2].data);
                const sqllf_cso_piece* piece = sqllfFirstPiece(cso);
                // The text is taken from the first piece only, which is enough for the five-byte
                // documents inserted above. Longer ones would need a walk over the pieces.
                row += values[2].flags & SQLZ_VALUE_NULL
                           ? "|-"
                           : "|" + std::string(reinterpret_cast<const char*>(sqllfPieceExtra(piece)), piece->length);
                seen.push_back(row);
            }
            (void)sqluixre(s);
            sqluXrdFree(s);
            std::vector<std::string> expected = {"1|one|small", "2|-|-", "3|" + std::string(150, 'x') + "|third"};
            // The expected rows are cut to the number fetched, so the limited round compares the
            // first two. ORDER BY in the statement is what makes this order dependable.
            expected.resize(size_t(f.rows));
            EXPECT_EQ(seen, expected);
            (void)sqldUnfixTCB(agent, tcb);
            // The reader's state is freed and the table control block unfixed before this, since
            // the feed refers to both the control block and the table. The request goes last
            // because the close still needs it.
            EXPECT_EQ(sqlulxldClose(d, cb), 0);
            EXPECT_EQ(sqlulxldTerm(cb), 0);
            release(p, d);
        }
    });
}

TEST_F(CrossLoadFetch, AStatementThatDoesNotPrepareGivesTheBridgesSqlcodeInTheRequest) {
    ddl("CREATE TABLE FDST2 (N INTEGER)");
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = request(p, "FDST2", "SELECT N FROM MISSING");
        sqlca ca{};
        // The missing source table already stops the catalog step, so there is no control block to
        // close and just the request is released.
        EXPECT_EQ(catalog(agent, d, &ca), -204);
        EXPECT_EQ(ca.sqlcode, -204);
        release(p, d);
    });
}

TEST_F(CrossLoadFetch, AFetchTheEngineRolledBackEndsWithMinus901AndItsDump) {
    ddl("CREATE TABLE RSRC (N INTEGER)");
    ddl("CREATE TABLE RDST (N INTEGER)");
    sql({"INSERT INTO RSRC VALUES (1)"});
    // Another agent of the database holds the source table exclusively; the
    // fetch's lock wait is made a deadlock, which rolls the unit back.
    char token = 0;
    // The second agent is no more than the address of a local byte, used as an identity; this test
    // never reads through it. `token` must therefore outlive the sqldTermAgent call at the end.
    auto* other = reinterpret_cast<sqle_agent_privatecb*>(&token);
    ASSERT_EQ(sqldInitAgent(other, harness_->database().dm), 0);
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = request(p, "RDST", "SELECT N FROM RSRC");
        sqlca ca{};
        ASSERT_EQ(catalog(agent, d, &ca), 0) << ca.sqlcode;
        SQLU_CROSS_CB* cb = nullptr;
        ASSERT_EQ(sqlulxldAllocCB(reinterpret_cast<struct LdReqDesc*>(d), p.pool, &cb), 0);
        cb->agent = agent;
        // The cursor is opened before the other agent takes its lock, so that the conflict is met
        // by the fetch and not by an earlier step.
        ASSERT_EQ(sqlulxldOpen(p.pool, reinterpret_cast<struct LdReqDesc*>(d), cb), 0);
        SQLP_LOCK_REQUEST x{};
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        uint16_t pool = 0, table = 0;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "RSRC", &pool, &table), 0);
        // The pool and table ids were copied into locals by the lookup, so the snapshot can go
        // before the lock request is built.
        kvtCatalogSnapshotRelease(snap);
        x.poolId = pool;
        x.objectId = table;
        x.kind = SQLP_KIND_TABLE;
        x.mode = SQLP_MODE_X;
        x.duration = SQLP_DURATION_UNIT;
        x.mark = SQLP_REQUEST_MARK;
        ASSERT_EQ(sqlplrq(other, &x), 0);
        // Has to come after the other agent's lock is granted and right before the fill, so that
        // the wait it turns into a deadlock is the fetch's.
        kvtLockInjectDeadlock();
        std::vector<uint8_t> area(4096, 0);
        int32_t used = 0, complete = 0;
        // The code reaches the caller twice, as the return value and in the request's sqlca, and
        // no byte of the buffer counts as used. Close and terminate must still succeed after the
        // rollback.
        EXPECT_EQ(sqlulxldFillBuffer(cb, area.data(), int32_t(area.size()), &used, &complete), -901);
        EXPECT_EQ(d->requestSqlca.sqlcode, -901);
        EXPECT_EQ(used, 0);
        EXPECT_EQ(sqlulxldClose(d, cb), 0);
        EXPECT_EQ(sqlulxldTerm(cb), 0);
        release(p, d);
    });
    // Placed outside the lambda so that it also runs when an ASSERT in there fails. The rollback
    // ends the unit that holds the exclusive lock, and only then is the agent terminated.
    sqlrr_rollback(other, nullptr);
    sqldTermAgent(other);
}

// The formatters' queues and the media reader's of a load, real ones.
struct Queues {
    explicit Queues(int formatters) : in(size_t(formatters)) {
        for (SQLU_QUEUE_REC& q : in) make(q);
        make(mr);
        table.numFormatters = formatters;
        table.frmInQ = in.data();
        table.mrQ = &mr;
        std::memcpy(cacb.eyeCatcher, "SQLUCACB", 8);
        cacb.pLoadACB = &acb;
        cacb.queueTable = &table;
    }
    ~Queues() {
        for (SQLU_QUEUE_REC& q : in) (void)sqlodque(&q.desc);
        (void)sqlodque(&mr.desc);
    }
    // A function of its own because a gtest ASSERT needs a void function and does not compile in a
    // constructor.
    static void make(SQLU_QUEUE_REC& q) {
        ASSERT_EQ(sqloique(&q.desc, q.name, 0), 0);
        q.state = SQLU_QSTATE_CREATED;
    }
    // The kinds of the messages waiting on a queue, in order.
    static std::vector<uint32_t> kinds(SQLU_QUEUE_REC& q, std::vector<SQLU_TBUF*>* buffers = nullptr) {
        std::vector<uint32_t> out;
        for (;;) {
            SQLU_MSG_AREA a{};
            a.capacity = SQLU_MSG_AREA_SIZE;
            if (sqlorque2(&q.desc, &a, SQLU_MSG_READ_OPTION, 0) != 0) break;
            out.push_back(a.head.kind);
            if (buffers && a.head.kind == sqluKind::SQLU_BUFADDR_MSG) buffers->push_back(a.bufaddr.buffer);
        }
        return out;
    }
    std::vector<SQLU_QUEUE_REC> in;
    SQLU_QUEUE_REC mr{};
    squeduinfo table{};
    sqlulacb acb{};
    sqlucacb cacb{};
};

TEST_F(CrossLoadFetch, BuffersGoRoundRobinExceptWhileARowIsSplitAndTheEndMovesTheReaderOn) {
    ddl("CREATE TABLE QSRC (N INTEGER, T VARCHAR(200))");
    ddl("CREATE TABLE QDST (N INTEGER, T VARCHAR(200))");
    // Rows of 24 bytes, and one of 166 that is longer than a 64-byte buffer.
    sql({"INSERT INTO QSRC VALUES (1, 'aa')", "INSERT INTO QSRC VALUES (2, 'bb')",
         "INSERT INTO QSRC VALUES (3, 'cc')", "INSERT INTO QSRC VALUES (4, '" + std::string(150, 'z') + "')",
         "INSERT INTO QSRC VALUES (5, 'ee')"});
    harness_->run([&](sqle_agent_privatecb* agent) {
        Pool p;
        LdReqDesc* d = request(p, "QDST", "SELECT * FROM QSRC ORDER BY N");
        sqlca ca{};
        ASSERT_EQ(catalog(agent, d, &ca), 0) << ca.sqlcode;
        SQLU_CROSS_CB* cb = nullptr;
        ASSERT_EQ(sqlulxldAllocCB(reinterpret_cast<struct LdReqDesc*>(d), p.pool, &cb), 0);
        cb->agent = agent;
        ASSERT_EQ(sqlulxldOpen(p.pool, reinterpret_cast<struct LdReqDesc*>(d), cb), 0);
        Queues q(3);
        q.acb.cursorLoadCB = cb;
        // Both vectors get their full size up front, because each buffer record keeps a pointer
        // into its area. Twelve are more than the five non-empty buffers expected.
        std::vector<std::vector<uint8_t>> areas(12, std::vector<uint8_t>(64, 0));
        std::vector<SQLU_TBUF> buffers(12);
        int filled = 0;
        // `filled` counts the finished calls, including one that only reports the end and leaves
        // its buffer empty.
        for (int i = 0; i < 12 && !q.acb.cursorAllFetched; ++i, ++filled) {
            buffers[size_t(i)].bufferSize = 64;
            buffers[size_t(i)].ptrBuffer = areas[size_t(i)].data();
            ASSERT_EQ(sqlulxldFetchToBuffer(&q.cacb, &buffers[size_t(i)]), 0);
        }
        EXPECT_EQ(cb->rowsFetched, 5u);
        // Which queue each buffer went to: rows 1 to 3, then row 4 longer
        // than a buffer in three (head, middle, tail) on one queue, then row 5.
        std::vector<int> owner;
        for (int i = 0; i < filled; ++i)
            if (buffers[size_t(i)].usedSize > 0) owner.push_back(buffers[size_t(i)].eduId);
        // The next queue is chosen only when the previous buffer ended with a complete row. Rows 1
        // to 3 fill one buffer for queue 0; row 4 starts on queue 1 and holds it for all three
        // parts, so one formatter gets the whole row; row 5 moves on to queue 2.
        EXPECT_EQ(owner, (std::vector<int>{0, 1, 1, 1, 2}));
        size_t sent = 0;
        for (SQLU_QUEUE_REC& r : q.in) sent += Queues::kinds(r).size();
        EXPECT_EQ(sent, owner.size());  // a buffer without a row goes to no formatter
        // The media reader gets exactly one message for the whole fetch, sent at the end of the
        // data and not once per buffer.
        EXPECT_EQ(Queues::kinds(q.mr), (std::vector<uint32_t>{sqluKind::SQLU_WARNING_MSG}));
        EXPECT_EQ(sqlulxldClose(d, cb), 0);
        // The control block may go before `q` is destroyed, since the destructor of Queues touches
        // nothing but the queues.
        EXPECT_EQ(sqlulxldTerm(cb), 0);
        release(p, d);
    });
}

}  // namespace
