// A kvtgen DEL file loaded through the table driver into a table with an
// identity column: the identity values the load gives, row for row in input
// order with one formatter and as a set with four, against what PostgreSQL
// gives the same good rows (the PostgreSQL leg of scripts/test); and a load
// killed after a range was drawn, then loaded again, hands no value out twice.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DriverLoad.h"
#include "LdReqDesc.h"
#include "LoadTableFixture.h"
#include "catalogloadinfo.h"
#include "catalogtestutil.h"
#include "forkedchildren.h"
#include "loadref.h"
#include "programrun.h"
#include "sqldseq.h"
#include "sqlr.h"
#include "sqluCatalog.h"
#include "sqluTableInfo.h"
#include "sqluvtld.h"
#include "targetpaths.h"

namespace {

using loadtabletest::LoadTableTest;

// The input's columns (kvtgen's and PostgreSQL COPY's) and the table's,
// whose identity and three expression-generated columns the load fills,
// with the same expressions as PostgreSQL's stored generated columns. The
// sequence keeps no cache: each range is then exactly what a formatter asked
// for, so that a formatter's first range (always a fresh one) leaves no
// value of another's behind and four formatters give exactly the values
// 1 .. N, as PostgreSQL does, however their requests interleave.
constexpr const char* kInput = "CREATE TABLE W (C1 SMALLINT NOT NULL, C2 SMALLINT, C4 VARCHAR(20), C5 VARCHAR(30))";
constexpr const char* kColumns =
    "(C1 SMALLINT NOT NULL, C2 SMALLINT, C4 VARCHAR(20), C5 VARCHAR(30), "
    "ID BIGINT NOT NULL GENERATED ALWAYS AS IDENTITY (START WITH 1, INCREMENT BY 1, NO CACHE), "
    "C3 INTEGER GENERATED ALWAYS AS (C1 * 2 + C2), U VARCHAR(20) GENERATED ALWAYS AS (UPPER(C4)), "
    "L INTEGER GENERATED ALWAYS AS (LENGTH(C5)))";
constexpr const char* kReference =
    "CREATE TABLE W (C1 SMALLINT NOT NULL, C2 SMALLINT, C4 VARCHAR(20), C5 VARCHAR(30), ID BIGINT, C3 INTEGER, "
    "U VARCHAR(20), L INTEGER)";
const std::vector<std::pair<std::string, std::string>> kClauses = {
    {"ID", "GENERATED ALWAYS AS IDENTITY"},
    {"C3", "GENERATED ALWAYS AS (\"C1\" * 2 + \"C2\") STORED"},
    {"U", "GENERATED ALWAYS AS (UPPER(\"C4\")) STORED"},
    {"L", "GENERATED ALWAYS AS (LENGTH(\"C5\")) STORED"}};
// The generated columns after the input's: the identity and three expressions.
constexpr int kGenerated = 4;

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

// The fields of a canonical row: character data quoted (a quote doubled), a null empty.
std::vector<std::string> fieldsOf(const std::string& row) {
    std::vector<std::string> out(1);
    bool quoted = false;
    for (size_t i = 0; i < row.size(); ++i) {
        const char ch = row[i];
        if (quoted && ch == '"' && i + 1 < row.size() && row[i + 1] == '"') out.back() += "\"\"", ++i;
        else if (ch == '"') quoted = !quoted, out.back() += ch;
        else if (ch == ',' && !quoted) out.emplace_back();
        else out.back() += ch;
    }
    return out;
}
std::string joinedFields(const std::vector<std::string>& f, size_t from, size_t to) {
    std::string out;
    for (size_t i = from; i < to; ++i) out += (i > from ? "," : "") + f[i];
    return out;
}
// A character field's text: the quotes taken off, a doubled quote one.
std::string unquoted(const std::string& f) {
    if (f.size() < 2 || f[0] != '"') return f;
    std::string out;
    for (size_t i = 1; i + 1 < f.size(); ++i) {
        out += f[i];
        if (f[i] == '"') ++i;
    }
    return out;
}
// The input part of a row and its identity value.
std::string withoutLast(const std::string& row) {
    const auto f = fieldsOf(row);
    return joinedFields(f, 0, f.size() - kGenerated);
}
std::string lastField(const std::string& row) {
    const auto f = fieldsOf(row);
    return f[f.size() - kGenerated];
}
// What the three expressions give for a good row's input fields, as the
// canonical form prints them (the reference's own computation).
std::string expected(const std::string& input) {
    const auto f = fieldsOf(input);
    const std::string c3 = f[1].empty() ? "" : std::to_string(std::stoll(f[0]) * 2 + std::stoll(f[1]));
    std::string u;
    if (!f[2].empty()) {
        u = f[2];
        for (char& ch : u) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    }
    const std::string l = f[3].empty() ? "" : std::to_string(unquoted(f[3]).size());
    return c3 + "," + u + "," + l;
}
std::string generatedPart(const std::string& row) {
    const auto f = fieldsOf(row);
    return joinedFields(f, f.size() - kGenerated + 1, f.size());
}

class GenColLoad : public LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        open();
        ddl(dms() ? "CREATE TABLESPACE TS MANAGED BY DATABASE USING (FILE 'tsfile.dat' 2048)"
                  : "CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('tsdir')");
        for (const char* name : {"W", "W4"}) ddl(std::string("CREATE TABLE ") + name + " " + kColumns + " IN TS");
    }
    std::string generate(int rows, std::string* oracle, double badRate = 0.01) {
        const std::string schema = scratch_.write("w.sql", kInput);
        const std::string stem = scratch_.file("w");
        const zqtest::ProgramEnd gen = zqtest::ProgramRun(scratch_, "kvtgen").run(
            {KVTGEN_PROGRAM, "--schema", schema, "--seed", "11", "--rows", std::to_string(rows), "--format", "del",
             "--bad-rate", std::to_string(badRate), "--csv-subset", "--out", stem},
            {});
        EXPECT_EQ(gen.status, 0) << gen.err;
        *oracle = stem + ".oracle.csv";
        return stem + ".del";
    }
    // The file loaded into W with `parallelism` formatters and the table's
    // catalog information as the catalog step reads it.
    void load(sqle_agent_privatecb* agent, const std::string& name, const std::string& file, int16_t parallelism,
              char action, sqlca& ca, const std::function<void(loadtabletest::DriverLoad&)>& more = {}) {
        uint16_t pool = 0, tableId = 0;
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", name.c_str(), &pool, &tableId), 0);
        kvtCatalogSnapshotRelease(snap);
        gencoltest::withCatalogInfo(agent, name, [&](sqluTableInfo* info) {
            ASSERT_GT(info->identityRef, 0);
            loadtabletest::DriverLoad l;
            l.table = name;
            l.pool = pool;
            l.tableId = tableId;
            l.action = action;
            l.file = file;
            l.parallelism = parallelism;
            l.adjust = [&](SQLU_LOAD_DRIVER_REQ& r) { r.options.table.tableInfo = info; };
            if (more) more(l);
            (void)loadtabletest::runDriverLoad(agent, l, ca);
        });
    }
    std::string loadAndDump(const std::string& name, const std::string& file, int16_t parallelism, char action = 'I') {
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            load(agent, name, file, parallelism, action, ca);
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
        });
        return dump(name);
    }
    std::string dump(const std::string& name) {
        harness_.reset();
        const zqtest::ProgramEnd out = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + "/NODE0000", "KVTOWNER." + name, "--canonical-csv"}, {});
        EXPECT_EQ(out.status, 0) << out.err;
        open();
        return out.out;
    }
};

// The reference rows: PostgreSQL's table with its identity and stored
// generated columns over the same good rows (the PostgreSQL leg), else the
// good rows with their places and the expressions computed here.
std::vector<std::string> referenceRows(const std::vector<std::string>& good, const std::string& oracle,
                                       const std::string& work) {
    std::vector<std::string> out;
    if (loadref::postgresAvailable()) {
        const loadref::Result pg = loadref::postgresGenerated(kInput, kReference, kClauses, oracle, {}, work);
        EXPECT_TRUE(pg.ok) << pg.why;
        return linesOf(pg.canonical);
    }
    for (size_t i = 0; i < good.size(); ++i) out.push_back(good[i] + "," + std::to_string(i + 1) + "," + expected(good[i]));
    return out;
}

// One formatter: the good rows in input order with the values PostgreSQL
// gives them (identity 1, 2, ... and the three expressions); four
// formatters: the same rows, exactly the same set of identity values, and
// each row's generated values those of its own input.
TEST_P(GenColLoad, IdentityAndGeneratedValuesAreThoseOfPostgres) {
    std::string oracle;
    const std::string file = generate(dms() ? 20000 : 100000, &oracle);
    const std::vector<std::string> good = linesOf(loadtabletest::fileText(oracle));
    ASSERT_GT(good.size(), 1000u);
    const std::vector<std::string> reference = referenceRows(good, oracle, scratch_.folder("pg"));
    ASSERT_EQ(reference.size(), good.size());
    const std::vector<std::string> one = linesOf(loadAndDump("W", file, 1));
    ASSERT_EQ(one.size(), reference.size());
    for (size_t i = 0; i < reference.size(); ++i) {
        ASSERT_EQ(one[i], reference[i]) << "row " << i;
        ASSERT_EQ(generatedPart(one[i]), expected(good[i])) << "row " << i;
    }
    const std::vector<std::string> four = linesOf(loadAndDump("W4", file, 4));
    ASSERT_EQ(four.size(), reference.size());
    std::multiset<std::string> rowsGot, rowsWant;
    std::set<int64_t> ids, idsWant;
    for (const std::string& r : reference) {
        rowsWant.insert(withoutLast(r));
        idsWant.insert(std::stoll(lastField(r)));
    }
    for (const std::string& r : four) {
        rowsGot.insert(withoutLast(r));
        EXPECT_TRUE(ids.insert(std::stoll(lastField(r))).second) << "identity value twice: " << r;
        EXPECT_EQ(generatedPart(r), expected(withoutLast(r))) << r;
    }
    EXPECT_TRUE(rowsGot == rowsWant);
    EXPECT_TRUE(ids == idsWant) << "the identity values are PostgreSQL's set: " << *ids.begin() << " .. " << *ids.rbegin();
}

// A load killed after it drew a range of identity values (as a formatter
// takes its second range, and at a consistency point after ranges were
// handed out), then restarted: every good row once, no identity value
// twice, each row's generated values its own. A formatter takes a second
// range in every load of more than one record list, with any number of
// formatters; the durable writes reserve so far ahead that a load of this
// size makes only its first.
TEST_P(GenColLoad, AKilledLoadRestartedIssuesNoValueTwice) {
    std::string oracle;
    const std::string file = generate(20000, &oracle, 0);
    const std::vector<std::string> good = linesOf(loadtabletest::fileText(oracle));
    struct Case {
        const char* point;
        int hit;
        int16_t parallelism;
        uint32_t saveCount;
    } cases[] = {{"ident.range", 2, 1, 0}, {"ident.range", 2, 4, 0}, {"loadcp.recorded", 2, 1, 5000}, {"loadcp.recorded", 2, 4, 5000}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.point) + " " + std::to_string(k.hit) + " x" + std::to_string(k.parallelism));
        auto options = [&](loadtabletest::DriverLoad& l) { l.saveCount = k.saveCount; };
        harness_.reset();
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                kvtKillPointSet(k.point, k.hit);
                sqlca ca;
                load(agent, "W", file, k.parallelism, 'R', ca, options);
            });
            return 4;
        });
        ASSERT_EQ(status, KVT_KILLPOINT_STATUS) << "the load ended before the point";
        open();  // restart recovery
        harness_->run([&](sqle_agent_privatecb* agent) {
            sqlca ca;
            load(agent, "W", file, k.parallelism, ' ', ca, [&](loadtabletest::DriverLoad& l) {
                l.mode = SQLU_LDMODE_RESTART;
                l.restartPhase = 'A';
                l.saveCount = k.saveCount;
            });
            EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
        });
        const std::vector<std::string> rows = linesOf(dump("W"));
        std::multiset<std::string> got, want(good.begin(), good.end());
        std::set<int64_t> ids;
        for (const std::string& r : rows) {
            got.insert(withoutLast(r));
            EXPECT_TRUE(ids.insert(std::stoll(lastField(r))).second) << "identity value twice: " << r;
            EXPECT_EQ(generatedPart(r), expected(withoutLast(r))) << r;
        }
        EXPECT_TRUE(got == want) << rows.size() << " rows, " << good.size() << " good";
    }
}

// A generated column's expression dividing by zero: the section's run
// fails with -802 (SQLite alone would give NULL), wherever the division
// stands, and only when the division is evaluated (a CASE branch not taken
// divides nothing); other rows get the engine's integer arithmetic.
TEST_P(GenColLoad, ADivisionByZeroInAGeneratedColumnIsMinus802) {
    ddl("CREATE TABLE D (C1 INTEGER NOT NULL, C2 INTEGER, Q INTEGER GENERATED ALWAYS AS (C1 / C2), "
        "R INTEGER GENERATED ALWAYS AS (CASE WHEN C2 = 0 THEN -1 ELSE C1 / C2 END), "
        "S INTEGER GENERATED ALWAYS AS (C1 / (C2 - 2)), T INTEGER GENERATED ALWAYS AS ((C1 + 1) / 2 * C2), "
        "V INTEGER GENERATED ALWAYS AS (C1 / C2 / 2), W INTEGER GENERATED ALWAYS AS (UPPER('a') || C1 / C2)) IN TS");
    struct Case {
        int32_t column;  // the generated column: 2 Q .. 7 W
        int32_t c1;
        std::optional<int32_t> c2;
        int32_t sqlcode;
        std::optional<int32_t> value;  // null when absent
    } cases[] = {
        {2, 7, 2, 0, 3},      {2, 7, 0, -802, {}}, {2, 7, {}, 0, {}},  {3, 7, 0, 0, -1},    {3, 8, 2, 0, 4},
        {4, 5, 2, -802, {}},  {4, 6, 5, 0, 2},     {5, 5, 3, 0, 9},    {6, 20, 5, 0, 2},    {6, 20, 0, -802, {}},
        {7, 7, 0, -802, {}},
    };
    uint16_t pool = 0, tableId = 0;
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "D", &pool, &tableId), 0);
    kvtCatalogSnapshotRelease(snap);
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (const Case& k : cases) {
            SCOPED_TRACE("column " + std::to_string(k.column) + " of " + std::to_string(k.c1) + ", " +
                         (k.c2 ? std::to_string(*k.c2) : "null"));
            SQLR_GENCOL_SECTION* section = nullptr;
            ASSERT_EQ(sqlriGenColOpen(agent, pool, tableId, &k.column, 1, &section), 0);
            int32_t c1 = k.c1, c2 = k.c2.value_or(0);
            std::vector<sqlz_value> row(8, sqlz_value{SQLV_TYPE_INTEGER, 4, SQLZ_VALUE_NULL, 0, nullptr});
            row[0] = {SQLV_TYPE_INTEGER, 4, 0, 0, &c1};
            if (k.c2) row[1] = {SQLV_TYPE_INTEGER, 4, 0, 0, &c2};
            sqlz_value out{};
            sqlca ca;
            sqloinca(&ca);
            const int rc = sqlriSectInvoke(section, row.data(), &out, &ca);
            EXPECT_EQ(ca.sqlcode, k.sqlcode);
            EXPECT_EQ(rc != 0, k.sqlcode != 0);
            if (rc == 0 && k.value) {
                ASSERT_FALSE(out.flags & SQLZ_VALUE_NULL);
                int32_t got = 0;
                std::memcpy(&got, out.data, 4);
                EXPECT_EQ(got, *k.value);
            } else if (rc == 0) {
                EXPECT_TRUE(out.flags & SQLZ_VALUE_NULL);
            }
            sqlriGenColClose(section);
        }
    });
}

// The section computes integer arithmetic, UPPER, LOWER and LENGTH over
// the row's values without SQLite (the load's table W included, whose
// values the test above checks against PostgreSQL's): each expression over
// each row gives what the section's SQLite statement gives, the same
// SQLCODE, null or bytes: truncating divisions, a zero divisor beside a
// null dividend, results past the column's type, 64-bit overflows (left to
// SQLite, whose value is then a floating one), sums of columns times
// constants (a column of factor 0 still making the value null), folds of
// texts of each length around 8, 16 and 32 bytes, values given in another
// type than their column's, multi-byte and stray UTF-8 bytes, a NUL, CHAR
// blanks; the values' descriptors too. Other expressions keep the
// statement for every row.
TEST_P(GenColLoad, SimpleExpressionsGiveWhatTheStatementGives) {
    ddl("CREATE TABLE N (C1 SMALLINT, C2 INTEGER, C3 BIGINT, C4 VARCHAR(20), C5 CHAR(5), "
        "G0 INTEGER GENERATED ALWAYS AS (C1 * 2 + C2), G1 BIGINT GENERATED ALWAYS AS (C3 * C3), "
        "G2 SMALLINT GENERATED ALWAYS AS (C2 - C1), G3 INTEGER GENERATED ALWAYS AS (C2 / C1), "
        "G4 BIGINT GENERATED ALWAYS AS (-C3), G5 BIGINT GENERATED ALWAYS AS (C3 / -1 + (C1 - -3) * 7), "
        "G6 VARCHAR(20) GENERATED ALWAYS AS (UPPER(C4)), G7 VARCHAR(3) GENERATED ALWAYS AS (lower(C4)), "
        "G8 INTEGER GENERATED ALWAYS AS (LENGTH(C4)), G9 INTEGER GENERATED ALWAYS AS (LENGTH(C5)), "
        "G10 CHAR(8) GENERATED ALWAYS AS (UPPER(LOWER(C5))), G11 INTEGER GENERATED ALWAYS AS (C2 / (C1 - 2) / 3), "
        "G12 VARCHAR(30) GENERATED ALWAYS AS (C4 || 'x'), G13 INTEGER GENERATED ALWAYS AS (C1 + LENGTH(C3)), "
        "G14 DOUBLE GENERATED ALWAYS AS (C2 * 2), G15 INTEGER GENERATED ALWAYS AS (C1 - C1 + 5), "
        "G16 BIGINT GENERATED ALWAYS AS ((C2 + 1) * -3 - C1 * 4), G17 SMALLINT GENERATED ALWAYS AS (-(C1 * 1000) + C2), "
        "G18 BIGINT GENERATED ALWAYS AS (C3 + C1)) IN TS");
    struct Row {
        std::optional<int16_t> c1;
        std::optional<int32_t> c2;
        std::optional<int64_t> c3;
        std::optional<std::string> c4, c5;
        bool c2AsSmallint = false;  // C2 handed over as a SMALLINT value
    };
    const std::vector<Row> rows = {
        {7, 2, 5, "abc xyz", "ab"},
        {-7, 2, -5, "MiXeD 09_z", "Zz  "},
        {2, -9, INT64_MAX, "\xC3\xA9t\xC3\xA9", "\xC3\xA9"},
        {0, 5, INT64_MIN, std::string("a\0b", 3), "\x80q"},
        {{}, 0, {}, {}, {}},
        {3, {}, 3037000500LL, "aaaaaaaaaaaaaaaaaaaa", "     "},
        {-32768, 32767, -1, "ab   ", "x"},
        {5, -70000, 0, "", ""},
        {5, 11, 9, "aBc", "qq", true},
        {0, {}, 1, "x", "y"},
        // Texts of each length around the short folds' blocks of 8, 16 and 32 bytes.
        {1, 1, 1, "q", "a"},
        {1, 1, INT64_MAX - 1, "abcdefgh", "abcd"},
        {1, 1, INT64_MIN + 1, "abcdefghijklmnop", "abcde"},
        {{}, 1, 1, "abcdefghijklmnopq", "abc"},
        {2, {}, {}, "abcdefghijklmnopqrs", "ab"},
    };
    const int32_t native[] = {5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 19, 20, 21, 22, 23}, statement[] = {17, 18};
    uint16_t pool = 0, tableId = 0;
    KVT_CATALOG_SNAPSHOT* snap = nullptr;
    ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "N", &pool, &tableId), 0);
    uint16_t wPool = 0, wTable = 0;
    ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "W", &wPool, &wTable), 0);
    kvtCatalogSnapshotRelease(snap);
    struct Run {
        int rc = 0;
        int32_t sqlcode = 0;
        bool null = false;
        std::string bytes;
        // The value's descriptor: type, length word and code page.
        uint16_t type = 0, codepage = 0;
        int16_t length = 0;
        bool operator==(const Run&) const = default;
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLR_GENCOL_SECTION* w = nullptr;
        const int32_t wColumns[] = {5, 6, 7};
        ASSERT_EQ(sqlriGenColOpen(agent, wPool, wTable, wColumns, 3, &w), 0);
        EXPECT_EQ(kvtGenColNativeCount(w), 3) << "the load's expressions are computed without SQLite";
        sqlriGenColClose(w);
        for (int32_t column : statement) {
            SQLR_GENCOL_SECTION* section = nullptr;
            ASSERT_EQ(sqlriGenColOpen(agent, pool, tableId, &column, 1, &section), 0);
            EXPECT_EQ(kvtGenColNativeCount(section), 0) << "column " << column;
            sqlriGenColClose(section);
        }
        auto runOn = [&](SQLR_GENCOL_SECTION* section, const Row& r) {
            int16_t c1 = r.c1.value_or(0), c2small = int16_t(r.c2.value_or(0));
            int32_t c2 = r.c2.value_or(0);
            int64_t c3 = r.c3.value_or(0);
            std::string c4 = r.c4.value_or(""), c5 = r.c5.value_or("");
            c5.resize(5, ' ');
            std::vector<sqlz_value> row(24, sqlz_value{SQLV_TYPE_INTEGER, 4, SQLZ_VALUE_NULL, 0, nullptr});
            row[0] = {SQLV_TYPE_SMALLINT, 2, uint16_t(r.c1 ? 0 : SQLZ_VALUE_NULL), 0, &c1};
            row[1] = r.c2AsSmallint ? sqlz_value{SQLV_TYPE_SMALLINT, 2, 0, 0, &c2small}
                                    : sqlz_value{SQLV_TYPE_INTEGER, 4, uint16_t(r.c2 ? 0 : SQLZ_VALUE_NULL), 0, &c2};
            row[2] = {SQLV_TYPE_BIGINT, 8, uint16_t(r.c3 ? 0 : SQLZ_VALUE_NULL), 0, &c3};
            row[3] = {SQLV_TYPE_VARCHAR, int16_t(c4.size()), uint16_t(r.c4 ? 0 : SQLZ_VALUE_NULL), 1208, c4.data()};
            row[4] = {SQLV_TYPE_CHAR, 5, uint16_t(r.c5 ? 0 : SQLZ_VALUE_NULL), 1208, c5.data()};
            sqlz_value out{};
            sqlca ca;
            sqloinca(&ca);
            Run got;
            got.rc = sqlriSectInvoke(section, row.data(), &out, &ca);
            got.sqlcode = ca.sqlcode;
            if (got.rc == 0) {
                got.null = out.flags & SQLZ_VALUE_NULL;
                got.type = out.type;
                got.length = out.length;
                got.codepage = out.codepage;
                if (!got.null) {
                    const size_t n = out.type == SQLV_TYPE_VARCHAR || out.type == SQLV_TYPE_CHAR ? size_t(uint16_t(out.length))
                                     : out.type == SQLV_TYPE_SMALLINT                            ? 2
                                     : out.type == SQLV_TYPE_INTEGER                             ? 4
                                                                                                 : 8;
                    got.bytes.assign(static_cast<const char*>(out.data), n);
                }
            }
            return got;
        };
        int failures = 0, values = 0;
        for (int32_t column : native) {
            SQLR_GENCOL_SECTION* fast = nullptr;
            SQLR_GENCOL_SECTION* slow = nullptr;
            ASSERT_EQ(sqlriGenColOpen(agent, pool, tableId, &column, 1, &fast), 0);
            ASSERT_EQ(sqlriGenColOpen(agent, pool, tableId, &column, 1, &slow), 0);
            EXPECT_EQ(kvtGenColNativeCount(fast), 1) << "column " << column;
            kvtGenColSqliteOnly(slow);
            ASSERT_EQ(kvtGenColNativeCount(slow), 0);
            for (size_t i = 0; i < rows.size(); ++i) {
                const Run a = runOn(fast, rows[i]), b = runOn(slow, rows[i]);
                EXPECT_EQ(a, b) << "column " << column << " row " << i << ": " << a.rc << "/" << a.sqlcode << " against "
                                << b.rc << "/" << b.sqlcode;
                failures += b.rc != 0;
                values += b.rc == 0 && !b.null;
            }
            sqlriGenColClose(fast);
            sqlriGenColClose(slow);
        }
        // The cases reach both outcomes: failed runs (-802, too long, out of range) and values.
        EXPECT_GE(failures, 10);
        EXPECT_GE(values, 60);
    });
}

// In a load the rows whose generated column divides by zero are rejected
// and the load goes on with the others.
TEST_P(GenColLoad, ALoadRejectsTheRowsDividingByZero) {
    ddl("CREATE TABLE DL (C1 INTEGER NOT NULL, C2 INTEGER, ID INTEGER NOT NULL GENERATED ALWAYS AS IDENTITY "
        "(START WITH 1, INCREMENT BY 1, NO CACHE), Q INTEGER GENERATED ALWAYS AS (C1 / C2)) IN TS");
    std::string text;
    std::vector<std::string> want;
    for (int i = 0; i < 500; ++i) {
        const int c2 = i % 7 == 3 ? 0 : i % 5 + 1;
        text += std::to_string(i) + "," + std::to_string(c2) + ",,\n";
        if (c2 != 0) want.push_back(std::to_string(i) + "," + std::to_string(c2) + "," + std::to_string(want.size() + 1) +
                                    "," + std::to_string(i / c2));
    }
    const std::string file = scratch_.write("dl.del", text);
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca ca;
        load(agent, "DL", file, 1, 'I', ca);
        EXPECT_GT(ca.sqlcode, 0) << "rejected rows are warnings: " << ca.sqlcode;
    });
    EXPECT_EQ(linesOf(dump("DL")), want);
}

INSTANTIATE_TEST_SUITE_P(Pools, GenColLoad, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& p) { return p.param ? "DMS" : "SMS"; });

}  // namespace
