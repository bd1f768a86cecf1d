// Internal SQL through the UC interface on a database agent of the
// embedded engine: prepare with the describe output, open, fetch to the
// end and close; the rollback mark of a deadlock inside a fetch; LOB values
// handed whole as piece lists; the LOB locators' limit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtsql.h"
#include "sqldlob.h"
#include "sqlp.h"
#include "sqlr.h"

namespace {

// What the callbacks saw.
struct Seen {
    std::vector<uint8_t> describe;
    std::vector<int32_t> firstColumn;
    int errors = 0;
    int stopAfter = 0;  // clears the more-rows bit after this many rows (0: never)
};

SQLR_UC_CALLBACKS callbacksFor(Seen& seen) {
    SQLR_UC_CALLBACKS cb{};
    cb.context = &seen;
    cb.describe = [](void* c, const void* out, uint32_t length) {
        auto* s = static_cast<Seen*>(c);
        s->describe.assign(static_cast<const uint8_t*>(out), static_cast<const uint8_t*>(out) + length);
        return 0;
    };
    cb.row = [](void* c, const sqlz_value* values, uint32_t, uint32_t* flags) {
        auto* s = static_cast<Seen*>(c);
        int32_t v = 0;
        std::memcpy(&v, values[0].data, 4);
        s->firstColumn.push_back(v);
        if (s->stopAfter && int(s->firstColumn.size()) % s->stopAfter == 0) *flags &= ~uint32_t(SQLR_CURSOR_MORE_ROWS);
        return 0;
    };
    cb.error = [](void* c, const sqlca*) {
        ++static_cast<Seen*>(c)->errors;
        return 0;
    };
    return cb;
}

template <typename T>
T at(const std::vector<uint8_t>& b, size_t offset) {
    T v;
    std::memcpy(&v, b.data() + offset, sizeof v);
    return v;
}

class KvtUcInterface : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.file("db"));
        ASSERT_EQ(harness_->openCode(), 0);
        current_ = harness_.get();
        sqlca ca = harness_->run([](sqle_agent_privatecb* agent) {
            KVT_SQL_SESSION* s = nullptr;
            ASSERT_EQ(kvtSqlSessionOpen(harness()->database().catalog, agent, "app", &s), 0);
            sqlca c{};
            ASSERT_EQ(kvtSqlExecute(s, "CREATE TABLE S.T (C1 INTEGER NOT NULL, C2 VARCHAR(10), C3 DECIMAL(7,2))", &c), 0)
                << c.sqlcode;
            for (int i = 1; i <= 10; ++i)
                ASSERT_EQ(kvtSqlExecute(s, ("INSERT INTO S.T VALUES (" + std::to_string(i) + ", 'r" + std::to_string(i) +
                                            "', " + std::to_string(i) + ".25)").c_str(), &c),
                          0);
            ASSERT_EQ(kvtSqlExecute(s, "COMMIT", &c), 0);
            kvtSqlSessionClose(s);
        });
        ASSERT_EQ(ca.sqlcode, 0);
    }
    static zqtest::KvtEngineHarness* harness() { return current_; }

    zqtest::ScratchFolder scratch_{"kvtucinterface"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    static inline zqtest::KvtEngineHarness* current_ = nullptr;
};

constexpr const char* kQuery = "SELECT * FROM \"S\".\"T\" WHERE C1 > 5";

TEST_F(KvtUcInterface, PrepareDescribesOpenFetchesToTheEndAndCloseEnds) {
    current_ = harness_.get();
    Seen seen;
    const SQLR_UC_CALLBACKS cb = callbacksFor(seen);
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLE_UC_INTERFACE& uc = agent->uc;
        sqlca ca{};
        std::memset(&uc, 0, sizeof uc);
        uc.ca = &ca;
        uc.flags |= SQLR_UC_WANT_DESCRIBE;
        ASSERT_EQ(kvtUCSetRequest(&uc, 9, kQuery, uint32_t(std::strlen(kQuery)), &cb), 0);
        ASSERT_EQ(sqlrr_prepare(&uc), 0);
        EXPECT_EQ(ca.sqlcode, 0);
        // The describe output: three columns, their types and lengths, the names as string 1.
        ASSERT_GE(seen.describe.size(), size_t(SQLR_DESCRIBE_HEADER + 3 * SQLR_DESCRIBE_ENTRY + SQLR_ATTRIBUTE_HEADER));
        EXPECT_EQ(at<uint32_t>(seen.describe, 16), 3u);
        EXPECT_EQ(at<uint32_t>(seen.describe, 20), 3u);
        const struct { uint32_t length; uint16_t type, codepage; } entries[] = {
            {4, SQLV_TYPE_INTEGER, 0}, {10, SQLV_TYPE_VARCHAR, 1208}, {(2u << 8) | 7u, SQLV_TYPE_DECIMAL, 0}};
        for (size_t c = 0; c < 3; ++c) {
            const size_t e = SQLR_DESCRIBE_HEADER + SQLR_DESCRIBE_ENTRY * c;
            EXPECT_EQ(at<uint32_t>(seen.describe, e), entries[c].length) << c;
            EXPECT_EQ(at<uint16_t>(seen.describe, e + 4), entries[c].type) << c;
            EXPECT_EQ(at<uint16_t>(seen.describe, e + 6), entries[c].codepage) << c;
        }
        const size_t attributes = SQLR_DESCRIBE_HEADER + 3 * SQLR_DESCRIBE_ENTRY;
        EXPECT_EQ(at<uint32_t>(seen.describe, attributes + 24), 1u) << "the attribute area lies inside the block";
        const size_t records = attributes + SQLR_ATTRIBUTE_HEADER + 12;
        const uint32_t second = at<uint32_t>(seen.describe, attributes + SQLR_ATTRIBUTE_HEADER + 4);
        EXPECT_EQ(second % 4, 0u);
        EXPECT_EQ(at<uint32_t>(seen.describe, records + second), 0x1u);
        EXPECT_EQ(at<uint16_t>(seen.describe, records + second + 4), 2u);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(seen.describe.data() + records + second + 6), 2), "C2");

        SQLR_CURSOR_INFO cursor{};
        cursor.request = 1;
        ASSERT_EQ(kvtUCSetRequest(&uc, 5, kQuery, uint32_t(std::strlen(kQuery)), &cb), 0);
        ASSERT_EQ(sqlrr_open(&uc, &cursor), 0);
        ASSERT_EQ(kvtUCSetRequest(&uc, 6, nullptr, 0, &cb), 0);
        // The callback stops the fetch after every second row.
        seen.stopAfter = 2;
        int calls = 0, rc = 0;
        while ((rc = sqlrr_fetch(&uc, &cursor)) == 0 && ++calls < 20) EXPECT_EQ(ca.sqlcode, 0);
        EXPECT_EQ(rc, SQLD_NO_MORE_ROWS);
        EXPECT_EQ(ca.sqlcode, 100);
        EXPECT_EQ(calls, 2) << "two fetches of two rows, then the fifth row and the end";
        EXPECT_EQ(seen.firstColumn, (std::vector<int32_t>{6, 7, 8, 9, 10}));
        EXPECT_EQ(uc.state & SQLE_UC_STATE_RDS_ROLLBACK, 0u);
        ASSERT_EQ(kvtUCSetRequest(&uc, 7, nullptr, 0, &cb), 0);
        EXPECT_EQ(sqlrr_close(&uc, &cursor), 0);
        EXPECT_EQ(cursor.cursor, nullptr);
        // A statement that does not compile: the SQL code in the sqlca, the error callback.
        const char* bad = "SELECT NOPE FROM S.T";
        ASSERT_EQ(kvtUCSetRequest(&uc, 9, bad, uint32_t(std::strlen(bad)), &cb), 0);
        EXPECT_NE(sqlrr_prepare(&uc), 0);
        EXPECT_EQ(ca.sqlcode, -206);
        EXPECT_EQ(seen.errors, 1);
    });
}

TEST_F(KvtUcInterface, ADeadlockDuringAFetchAnswersZeroWithTheRollbackMark) {
    current_ = harness_.get();
    // Another agent of the database holds the table exclusively.
    char token = 0;
    auto* other = reinterpret_cast<sqle_agent_privatecb*>(&token);
    ASSERT_EQ(sqldInitAgent(other, harness_->database().dm), 0);
    SQLP_LOCK_REQUEST x{};
    Seen seen;
    const SQLR_UC_CALLBACKS cb = callbacksFor(seen);
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        uint16_t pool = 0, table = 0;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness()->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "S", "T", &pool, &table), 0);
        kvtCatalogSnapshotRelease(snap);
        (void)tcb;
        x.poolId = pool;
        x.objectId = table;
        x.kind = SQLP_KIND_TABLE;
        x.mode = SQLP_MODE_X;
        x.duration = SQLP_DURATION_UNIT;
        x.mark = SQLP_REQUEST_MARK;
        ASSERT_EQ(sqlplrq(other, &x), 0);
        SQLE_UC_INTERFACE& uc = agent->uc;
        sqlca ca{};
        std::memset(&uc, 0, sizeof uc);
        uc.ca = &ca;
        SQLR_CURSOR_INFO cursor{};
        cursor.request = 1;
        ASSERT_EQ(kvtUCSetRequest(&uc, 5, kQuery, uint32_t(std::strlen(kQuery)), &cb), 0);
        ASSERT_EQ(sqlrr_open(&uc, &cursor), 0);
        kvtLockInjectDeadlock();
        EXPECT_EQ(sqlrr_fetch(&uc, &cursor), 0);
        EXPECT_GE(ca.sqlcode, 0);
        EXPECT_NE(uc.state & SQLE_UC_STATE_RDS_ROLLBACK, 0u);
        EXPECT_TRUE(seen.firstColumn.empty());
        sqlrr_close(&uc, &cursor);
    });
    sqlrr_rollback(other, nullptr);
    sqldTermAgent(other);
}

TEST_F(KvtUcInterface, LocatorsStopAtTheLimitAndAFreedOneIsUnknown) {
    ASSERT_EQ(setenv("KVT_MAX_LOCATORS", "3", 1), 0);
    int relational = 0;
    const char bytes[] = "a LOB value";
    const sqlz_value v{SQLV_TYPE_CLOB, int16_t(sizeof bytes - 1), 0, 1208, const_cast<char*>(bytes)};
    uint32_t h[4] = {};
    for (int i = 0; i < 3; ++i) ASSERT_EQ(sqlrh_create_handle(&relational, &v, &h[i], SQLV_TYPE_CLOB), 0);
    EXPECT_EQ(sqlrh_create_handle(&relational, &v, &h[3], SQLV_TYPE_CLOB), SQLR_LOCATOR_LIMIT);
    sqlz_value back{};
    uint32_t length = 0;
    ASSERT_EQ(sqlrh_return_value(&relational, h[1], &back, &length, nullptr, 0), 0);
    EXPECT_EQ(std::string(static_cast<const char*>(back.data), length), "a LOB value");
    EXPECT_EQ(sqlrh_free_handle(&relational, h[1], 0, nullptr, 0), 0);
    EXPECT_EQ(sqlrh_free_handle(&relational, h[1], 0, nullptr, 0), SQLR_LOCATOR_NOT_VALID);
    EXPECT_EQ(sqlrh_return_value(&relational, h[1], &back, &length, nullptr, 0), SQLR_LOCATOR_NOT_VALID);
    EXPECT_EQ(sqlrh_create_handle(&relational, &v, &h[3], SQLV_TYPE_CLOB), 0) << "a freed place is free again";
    EXPECT_NE(h[3], h[1]) << "a handle is never reused";
    int32_t sqlcode = 0, severity = 0, reason = 0;
    sqlzGetZRCInfo(SQLR_LOCATOR_LIMIT, &severity, &reason, &sqlcode, nullptr);
    EXPECT_EQ(sqlcode, -429);
    for (uint32_t i : {h[0], h[2], h[3]}) sqlrh_free_handle(&relational, i, 0, nullptr, 0);
    EXPECT_EQ(kvtLocatorsHeld(&relational), 0u);
    EXPECT_EQ(kvtLocatorsMade(&relational), 4u) << "the refused one is not counted";
    unsetenv("KVT_MAX_LOCATORS");
}

}  // namespace

// A LOB column reaches the row callback as a piece list of its whole bytes
// (40,000 and 2 MB here, past a plain value's 16-bit length); a short one
// and a null too, and a scalar column stays a plain value.
TEST_F(KvtUcInterface, LobValuesReachTheRowCallbackWholeAsPieceLists) {
    const std::vector<std::string> lobs = {"short", std::string(40000, 'x'), std::string(2 << 20, 'y')};
    struct Row {
        uint16_t flags = 0;
        std::string bytes;
    };
    std::vector<Row> rows;
    SQLR_UC_CALLBACKS cb{};
    cb.context = &rows;
    cb.row = [](void* c, const sqlz_value* values, uint32_t count, uint32_t*) {
        auto* out = static_cast<std::vector<Row>*>(c);
        EXPECT_EQ(count, 2u);
        EXPECT_EQ(values[0].flags & SQLZ_VALUE_PIECE_LIST, 0) << "a scalar column is a plain value";
        Row r{values[1].flags, {}};
        if (values[1].flags & SQLZ_VALUE_PIECE_LIST) {
            const auto* cso = static_cast<const sqllf_cso*>(values[1].data);
            const sqllf_cso_piece* p = sqllfFirstPiece(cso);
            EXPECT_EQ(cso->count, 1);
            EXPECT_EQ(p->kind, SQLLF_CSO_MEMORY);
            const char* data = nullptr;
            std::memcpy(&data, sqllfPieceExtra(p), sizeof data);
            r.bytes.assign(data, p->length);
        }
        out->push_back(r);
        return 0;
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        KVT_SQL_SESSION* s = nullptr;
        ASSERT_EQ(kvtSqlSessionOpen(harness()->database().catalog, agent, "app", &s), 0);
        sqlca c{};
        ASSERT_EQ(kvtSqlExecute(s, "CREATE TABLE S.L (N INTEGER NOT NULL, DOC CLOB(3M))", &c), 0) << c.sqlcode;
        const std::string insert = "INSERT INTO S.L VALUES (?, ?)";
        KVT_SQL_STMT* st = nullptr;
        ASSERT_EQ(kvtSqlPrepare(s, insert.c_str(), uint32_t(insert.size()), &st, &c), 0) << c.sqlcode;
        for (size_t i = 0; i <= lobs.size(); ++i) {
            ASSERT_EQ(kvtSqlBindInt64(st, 1, int64_t(i)), 0);
            ASSERT_EQ(i < lobs.size() ? kvtSqlBindText(st, 2, lobs[i].data(), uint32_t(lobs[i].size()))
                                      : kvtSqlBindNull(st, 2),
                      0);
            ASSERT_EQ(kvtSqlStep(st, &c), 100) << c.sqlcode;
            ASSERT_EQ(kvtSqlReset(st), 0);
        }
        EXPECT_EQ(kvtSqlFinalize(st), 0);
        ASSERT_EQ(kvtSqlExecute(s, "COMMIT", &c), 0);
        kvtSqlSessionClose(s);
        const char* query = "SELECT N, DOC FROM \"S\".\"L\" ORDER BY N";
        SQLE_UC_INTERFACE& uc = agent->uc;
        sqlca ca{};
        std::memset(&uc, 0, sizeof uc);
        uc.ca = &ca;
        SQLR_CURSOR_INFO cursor{};
        cursor.request = 1;
        ASSERT_EQ(kvtUCSetRequest(&uc, 5, query, uint32_t(std::strlen(query)), &cb), 0);
        ASSERT_EQ(sqlrr_open(&uc, &cursor), 0);
        ASSERT_EQ(kvtUCSetRequest(&uc, 6, nullptr, 0, &cb), 0);
        EXPECT_EQ(sqlrr_fetch(&uc, &cursor), SQLD_NO_MORE_ROWS);
        sqlrr_close(&uc, &cursor);
    });
    ASSERT_EQ(rows.size(), lobs.size() + 1);
    for (size_t i = 0; i < lobs.size(); ++i) {
        EXPECT_NE(rows[i].flags & SQLZ_VALUE_PIECE_LIST, 0) << i;
        EXPECT_TRUE(rows[i].bytes == lobs[i]) << i << ": " << rows[i].bytes.size() << " bytes";
    }
    EXPECT_NE(rows.back().flags & SQLZ_VALUE_NULL, 0);
    EXPECT_EQ(rows.back().flags & SQLZ_VALUE_PIECE_LIST, 0) << "a null is no piece list";
}

// DBCLOB and LONG VARGRAPHIC columns reach the row callback as their UTF-16
// bytes in the graphic code page (1200), as the columns keep them, whatever
// form the statement's rows hold them in.
TEST_F(KvtUcInterface, GraphicLobValuesReachTheRowCallbackInTheGraphicCodePage) {
    struct Seen {
        uint16_t codepage = 0;
        std::string bytes;
    };
    std::vector<Seen> seen;
    SQLR_UC_CALLBACKS cb{};
    cb.context = &seen;
    cb.row = [](void* c, const sqlz_value* values, uint32_t count, uint32_t*) {
        auto* out = static_cast<std::vector<Seen>*>(c);
        for (uint32_t i = 0; i < count; ++i) {
            EXPECT_NE(values[i].flags & SQLZ_VALUE_PIECE_LIST, 0) << i;
            const sqllf_cso_piece* p = sqllfFirstPiece(static_cast<const sqllf_cso*>(values[i].data));
            const char* data = nullptr;
            std::memcpy(&data, sqllfPieceExtra(p), sizeof data);
            out->push_back({values[i].codepage, std::string(data, p->length)});
        }
        return 0;
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        KVT_SQL_SESSION* s = nullptr;
        ASSERT_EQ(kvtSqlSessionOpen(harness()->database().catalog, agent, "app", &s), 0);
        sqlca c{};
        ASSERT_EQ(kvtSqlExecute(s, "CREATE TABLE S.G (D DBCLOB(1M), L LONG VARGRAPHIC)", &c), 0) << c.sqlcode;
        ASSERT_EQ(kvtSqlExecute(s, "INSERT INTO S.G VALUES ('w\xC3\xA9\xE6\x97\xA5', '\xE6\x97\xA5" "a')", &c), 0)
            << c.sqlcode;
        ASSERT_EQ(kvtSqlExecute(s, "COMMIT", &c), 0);
        kvtSqlSessionClose(s);
        const char* query = "SELECT D, L FROM \"S\".\"G\"";
        SQLE_UC_INTERFACE& uc = agent->uc;
        sqlca ca{};
        std::memset(&uc, 0, sizeof uc);
        uc.ca = &ca;
        SQLR_CURSOR_INFO cursor{};
        cursor.request = 1;
        ASSERT_EQ(kvtUCSetRequest(&uc, 5, query, uint32_t(std::strlen(query)), &cb), 0);
        ASSERT_EQ(sqlrr_open(&uc, &cursor), 0);
        ASSERT_EQ(kvtUCSetRequest(&uc, 6, nullptr, 0, &cb), 0);
        EXPECT_EQ(sqlrr_fetch(&uc, &cursor), SQLD_NO_MORE_ROWS);
        sqlrr_close(&uc, &cursor);
    });
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].bytes, std::string("\x00w\x00\xE9\x65\xE5", 6));
    EXPECT_EQ(seen[1].bytes, std::string("\x65\xE5\x00\x61", 4));
    for (const Seen& v : seen) EXPECT_EQ(v.codepage, 1200);
}

namespace {

// One value as the row callback saw it: its descriptor words and bytes.
struct Field {
    uint16_t type = 0, flags = 0, codepage = 0;
    int16_t length = 0;
    std::string bytes;
    bool operator==(const Field&) const = default;
};

std::string bytesOf(const sqlz_value& v) {
    if (v.flags & SQLZ_VALUE_NULL) return "";
    if (v.flags & SQLZ_VALUE_PIECE_LIST) {
        const sqllf_cso_piece* p = sqllfFirstPiece(static_cast<const sqllf_cso*>(v.data));
        const char* data = nullptr;
        std::memcpy(&data, sqllfPieceExtra(p), sizeof data);
        return std::string(data, p->length);
    }
    const size_t n = v.type == SQLV_TYPE_DECIMAL ? size_t(sqlzPackedLength(v.length & 0xFF)) : size_t(uint16_t(v.length));
    return std::string(static_cast<const char*>(v.data), n);
}

struct Fetched {
    std::vector<std::vector<Field>> rows;
    uint32_t direct = 0;
};

}  // namespace

// A query of one table's columns reads its rows directly (its non-LOB
// columns from the rows as the engine keeps them, not through SQLite's
// values): each value reaches the row callback with the descriptor and
// bytes a query that reads through SQLite gives, nulls and every scalar
// type included; a condition, a second table or an expression reads
// through SQLite.
TEST_F(KvtUcInterface, AQueryOfOneTablesColumnsReadsItsRowsDirectlyWithTheSameValues) {
    const auto fetch = [&](sqle_agent_privatecb* agent, const std::string& query) {
        Fetched out;
        SQLR_UC_CALLBACKS cb{};
        cb.context = &out;
        cb.row = [](void* c, const sqlz_value* values, uint32_t count, uint32_t*) {
            auto* f = static_cast<Fetched*>(c);
            std::vector<Field>& row = f->rows.emplace_back();
            for (uint32_t i = 0; i < count; ++i)
                row.push_back({values[i].type, uint16_t(values[i].flags & (SQLZ_VALUE_NULL | SQLZ_VALUE_PIECE_LIST)),
                               values[i].codepage, (values[i].flags & SQLZ_VALUE_PIECE_LIST) ? int16_t(0) : values[i].length,
                               bytesOf(values[i])});
            return 0;
        };
        SQLE_UC_INTERFACE& uc = agent->uc;
        sqlca ca{};
        std::memset(&uc, 0, sizeof uc);
        uc.ca = &ca;
        SQLR_CURSOR_INFO cursor{};
        cursor.request = 1;
        EXPECT_EQ(kvtUCSetRequest(&uc, 5, query.c_str(), uint32_t(query.size()), &cb), 0);
        EXPECT_EQ(sqlrr_open(&uc, &cursor), 0) << query << ": " << ca.sqlcode;
        out.direct = cursor.direct;
        EXPECT_EQ(kvtUCSetRequest(&uc, 6, nullptr, 0, &cb), 0);
        EXPECT_EQ(sqlrr_fetch(&uc, &cursor), SQLD_NO_MORE_ROWS) << query;
        sqlrr_close(&uc, &cursor);
        return out;
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        KVT_SQL_SESSION* s = nullptr;
        ASSERT_EQ(kvtSqlSessionOpen(harness()->database().catalog, agent, "app", &s), 0);
        sqlca c{};
        ASSERT_EQ(kvtSqlExecute(s, "CREATE TABLE S.ALLT (N INTEGER NOT NULL, SM SMALLINT, BI BIGINT, D DECIMAL(12,2), "
                                   "W DECIMAL(31,5), R REAL, F DOUBLE, C CHAR(6), V VARCHAR(20), G GRAPHIC(3), "
                                   "VG VARGRAPHIC(8), DT DATE, TM TIME, TS TIMESTAMP, DOC CLOB(1M))",
                                &c),
                  0)
            << c.sqlcode;
        ASSERT_EQ(kvtSqlExecute(s, "CREATE TABLE S.ONE (N INTEGER NOT NULL)", &c), 0) << c.sqlcode;
        ASSERT_EQ(kvtSqlExecute(s, "INSERT INTO S.ONE VALUES (1)", &c), 0) << c.sqlcode;
        ASSERT_EQ(kvtSqlExecute(s,
                                "INSERT INTO S.ALLT VALUES (1, -7, 9000000000, -1234567890.12, "
                                "'12345678901234567890123456.54321', 1.5, -2.25e-3, 'ab', 'text  ', 'g\xC3\xA9', "
                                "'\xE6\x97\xA5 v', '2024-02-29', '23:59:58', '2026-12-31 04:05:06.000007', 'doc'), "
                                "(2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, "
                                "NULL), (3, 0, 0, 0, 0, 0, 0, '', '', '', '', '0001-01-01', '00:00:00', "
                                "'9999-12-31 23:59:59.999999', '')",
                                &c),
                  0)
            << c.sqlcode;
        ASSERT_EQ(kvtSqlExecute(s, "COMMIT", &c), 0);
        kvtSqlSessionClose(s);
        struct Case {
            const char* direct;
            const char* through;
            uint32_t directColumns;
        } cases[] = {
            {"SELECT * FROM S.ALLT", "SELECT * FROM S.ALLT WHERE N > 0", 14},
            {"SELECT V, N, TS, W FROM S.ALLT", "SELECT V, N, TS, W FROM S.ALLT WHERE N > 0", 4},
            {"SELECT DOC FROM S.ALLT", "SELECT DOC FROM S.ALLT WHERE N > 0", 0},
        };
        for (const Case& k : cases) {
            SCOPED_TRACE(k.direct);
            const Fetched direct = fetch(agent, k.direct), through = fetch(agent, k.through);
            EXPECT_EQ(direct.direct, k.directColumns);
            EXPECT_EQ(through.direct, 0u);
            ASSERT_EQ(direct.rows.size(), 3u);
            EXPECT_TRUE(direct.rows == through.rows);
            for (size_t r = 0; r < direct.rows.size() && r < through.rows.size(); ++r)
                for (size_t i = 0; i < direct.rows[r].size() && i < through.rows[r].size(); ++i)
                    EXPECT_TRUE(direct.rows[r][i] == through.rows[r][i]) << "row " << r << " column " << i << ": type "
                        << direct.rows[r][i].type << " length " << direct.rows[r][i].length << " / "
                        << through.rows[r][i].length << " code page " << direct.rows[r][i].codepage << " / "
                        << through.rows[r][i].codepage;
        }
        for (const char* other : {"SELECT T.N FROM S.ALLT T, S.ONE U", "SELECT N + 1 FROM S.ALLT", "SELECT N FROM S.ALLT ORDER BY V",
                                  "SELECT COUNT(*) FROM S.ALLT"})
            EXPECT_EQ(fetch(agent, other).direct, 0u) << other;
    });
}
