// The conversions and the key order beside PostgreSQL: numeric, date, time
// and timestamp texts cast there and converted here must give the same
// values and the same refusals, and keys ordered there (ORDER BY, COLLATE
// "C" for ASCII text) must come out in the order sqlvKeyCompareParts gives.
// Runs on the PostgreSQL leg (ZQ_TEST_DB=postgresql under scripts/pg); the
// SQLite leg skips it.
#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "TestDataSources.h"
#include "valuetesting.h"

namespace {

using namespace kvtvaluetest;

// The ODBC calls take non-const text, hence the const_cast. The pointer leads into the string's
// own buffer, so the string must outlive the call; a temporary made from kDataSource lasts just
// until the end of the full SQLConnect expression.
SQLCHAR* sqlText(const std::string& s) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(s.c_str())); }

// One connection to the server of scripts/pg, through its ODBC driver.
class Postgres {
public:
    // The data source has to be registered before SQLConnect can find it by name, and ODBC wants
    // the version attribute set on the environment before a connection handle is allocated from
    // it. A failure does not throw: it ends in connected_ being false, which SetUp asserts on.
    Postgres() {
        const zqtest::PostgresServer server = zqtest::postgresServer();
        zqtest::addDataSource(kDataSource, zqtest::postgresEntries(server));
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        connected_ = SQL_SUCCEEDED(SQLConnect(dbc_, sqlText(kDataSource), SQL_NTS, sqlText(server.user), SQL_NTS,
                                              sqlText(server.password), SQL_NTS));
    }
    // Teardown runs in the reverse order of setup, because ODBC frees a connection handle only
    // once it is disconnected, and the environment only once its connections are gone.
    ~Postgres() {
        if (connected_) SQLDisconnect(dbc_);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        SQLFreeHandle(SQL_HANDLE_ENV, env_);
    }
    // The object owns raw handles, so a copy would disconnect and free them a second time.
    Postgres(const Postgres&) = delete;
    Postgres& operator=(const Postgres&) = delete;

    bool connected() const { return connected_; }

    // Runs `sql` with text parameters (nullopt: NULL); the first column of
    // each row as text, or nullopt when the statement failed.
    std::optional<std::vector<std::string>> rows(const std::string& sql,
                                                 const std::vector<std::optional<std::string>>& parameters = {}) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt);
        // Sized once before the loop: ODBC keeps the address of each indicator and reads it when
        // the statement executes, so the vector must not reallocate after the first bind.
        std::vector<SQLLEN> indicators(parameters.size());
        for (size_t i = 0; i < parameters.size(); ++i) {
            const auto& p = parameters[i];
            indicators[i] = p ? static_cast<SQLLEN>(p->size()) : SQL_NULL_DATA;
            // ODBC numbers parameters from 1. The column size is held at 1 or more because empty
            // text or NULL would otherwise give 0. The indicator carries the real length, so empty
            // text (0) stays distinct from NULL (SQL_NULL_DATA).
            SQLBindParameter(stmt, static_cast<SQLUSMALLINT>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                             std::max<SQLULEN>(p ? p->size() : 1, 1), 0,
                             p ? const_cast<char*>(p->data()) : nullptr, 0, &indicators[i]);
        }
        std::optional<std::vector<std::string>> result;
        if (SQL_SUCCEEDED(SQLExecDirect(stmt, sqlText(sql), SQL_NTS))) {
            // Success without rows gives an empty vector, not nullopt. Callers rely on this to
            // check SET, CREATE and INSERT with ASSERT_TRUE.
            result.emplace();
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt, &columns);
            // A statement without a result set has 0 columns, and fetching from it would be an
            // error, so the loop is not entered.
            while (columns > 0 && SQL_SUCCEEDED(SQLFetch(stmt))) {
                char text[256] = {};
                SQLLEN length = 0;
                // The buffer holds up to 255 characters plus the terminator; longer text would be
                // cut. A NULL column comes back as the word NULL, which looks the same as that
                // text.
                SQLGetData(stmt, 1, SQL_C_CHAR, text, sizeof text, &length);
                result->push_back(length == SQL_NULL_DATA ? "NULL" : text);
            }
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return result;
    }

private:
    static constexpr const char* kDataSource = "kvtvalues_pg";
    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

class KvtValueFormatPostgres : public ::testing::Test {
protected:
    void SetUp() override {
        if (zqtest::testBackend() != zqtest::Backend::PostgreSQL)
            GTEST_SKIP() << "compares with PostgreSQL: runs on the PostgreSQL leg (scripts/pg env "
                            "ZQ_TEST_DB=postgresql ctest -L controldb)";
        pg_.emplace();
        ASSERT_TRUE(pg_->connected());
        // ISO makes dates print as year-month-day, the form the tests compare with, and MDY makes
        // 03/07/2024 mean March 7. The setting belongs to the session, so it holds for later calls
        // on this connection.
        ASSERT_TRUE(pg_->rows("SET DateStyle = 'ISO, MDY'"));
    }
    // Optional so that a skipped test opens no connection. Each test that runs gets its own,
    // closed when the fixture is destroyed.
    std::optional<Postgres> pg_;
};

// Our packed decimal's text as PostgreSQL writes a numeric: no plus sign,
// no leading zeros, the scale's digits.
std::string postgresNumeric(const sqlz_value* v) {
    // The text must start with a sign character and contain a point: the first character is
    // removed whatever it is, and the split below depends on the point. For example, -007.25
    // becomes 007 and 25, and then -7.25.
    std::string t = decimalText(v);
    const bool negative = t[0] == '-';
    t.erase(0, 1);
    const size_t point = t.find('.');
    std::string whole = t.substr(0, point), fraction = t.substr(point + 1);
    whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
    if (whole.empty()) whole = "0";
    // PostgreSQL's numeric has no negative zero, so the sign is dropped when all digits are zero:
    // -0.00 comes out as 0.00.
    const bool zero = whole == "0" && fraction.find_first_not_of('0') == std::string::npos;
    return (negative && !zero ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

// Our conversion of `text` into `target`, as PostgreSQL would print it.
std::optional<std::string> ours(const std::string& text, Value target) {
    Value source = chars(SQLV_TYPE_VARCHAR, text, 1208);
    // Any nonzero return counts as a refusal and becomes nullopt, the same result that a failed
    // cast gives on the PostgreSQL side.
    if (sqlrxciu(nullptr, source.get(), target.get()) != 0) return std::nullopt;
    const sqlz_value* v = target.get();
    char out[SQLV_TIMESTAMP_TEXT_SIZE] = {};
    // Types not listed fall to the timestamp branch, so a new target type needs its own case here.
    switch (v->type) {
    case SQLV_TYPE_SMALLINT: return std::to_string(*static_cast<const int16_t*>(v->data));
    case SQLV_TYPE_INTEGER: return std::to_string(*static_cast<const int32_t*>(v->data));
    case SQLV_TYPE_BIGINT: return std::to_string(*static_cast<const int64_t*>(v->data));
    case SQLV_TYPE_DECIMAL: return postgresNumeric(v);
    case SQLV_TYPE_DATE: sqlvdate2char(static_cast<const uint8_t*>(v->data), SQLV_FORM_SQL, out); return out;
    case SQLV_TYPE_TIME: sqlvtime2char(static_cast<const uint8_t*>(v->data), SQLV_FORM_SQL, out); return out;
    default: sqlvstmp2char(static_cast<const uint8_t*>(v->data), SQLV_FORM_SQL, out); return out;
    }
}

TEST_F(KvtValueFormatPostgres, CastsAgreeOnValuesAndRefusals) {
    // The limits of each width appear with their neighbours just outside. Every text goes to all
    // three widths, so 32768 must be refused as smallint but accepted as integer and bigint.
    const std::string integers[] = {"0",      " 42 ",   "+7",    "-0012", "32767", "-32768", "32768",
                                    "-32769", "1.5",    "1e3",   "abc",   "",      "- 1",
                                    "2147483647", "-2147483648", "2147483648", "9223372036854775807",
                                    "-9223372036854775808", "9223372036854775808", "-9223372036854775809"};
    struct Cast {
        std::string text;
        std::string sql;  // the cast's target in PostgreSQL; ? is the text
        Value target;
    };
    std::vector<Cast> casts;
    for (const std::string& t : integers) {
        // The inner cast fixes the parameter's type as text, so the server itself parses the
        // string; the final ::text gives its printed form.
        casts.push_back({t, "CAST(CAST(? AS text) AS smallint)::text", target(SQLV_TYPE_SMALLINT, 2)});
        casts.push_back({t, "CAST(CAST(? AS text) AS integer)::text", target(SQLV_TYPE_INTEGER, 4)});
        casts.push_back({t, "CAST(CAST(? AS text) AS bigint)::text", target(SQLV_TYPE_BIGINT, 8)});
    }
    // The engine cuts fraction digits off; PostgreSQL rounds, so its side
    // truncates first.
    const struct {
        std::string text;
        int precision, scale;
    } decimals[] = {
        {"1.239", 5, 2},  {"-1.239", 5, 2}, {"123456", 5, 2}, {"999.999", 5, 2}, {"-0.001", 5, 2},
        {"  12.5 ", 4, 1}, {"1.5E2", 5, 1}, {".5", 3, 3},     {"5.", 3, 0},      {"1.2.3", 5, 2},
        {"", 5, 2},       {"1e40", 31, 0},  {"9999999999999999999999999999999", 31, 0},
        {"-9999999999999999999999999999999", 31, 0}, {"10000000000000000000000000000000", 31, 0},
        {".9999999999999999999999999999999", 31, 31}, {"-.0000000000000000000000000000001", 31, 31},
        {"1", 31, 31},    {"-7.25", 31, 2},
    };
    // Truncating first changes both values and refusals. With precision 5 and scale 2, -1.239
    // gives -1.23 where rounding gives -1.24, and 999.999 gives 999.99 where rounding gives
    // 1000.00, which no longer fits.
    for (const auto& d : decimals)
        casts.push_back({d.text,
                         "trunc(CAST(CAST(? AS text) AS numeric), " + std::to_string(d.scale) + ")::numeric(" +
                             std::to_string(d.precision) + "," + std::to_string(d.scale) + ")::text",
                         target(SQLV_TYPE_DECIMAL, decimalLength(d.precision, d.scale))});
    for (const char* t : {"2024-02-29", "2023-02-29", "0001-01-01", "9999-12-31", "03/07/2024", "2024-13-01",
                                 "2024-00-10", "2024-1-5", "not a date"})
        casts.push_back({t, "CAST(CAST(? AS text) AS date)::text", target(SQLV_TYPE_DATE, 4)});
    // PostgreSQL accepts 24:00:00 as the end of the day and keeps it as such, but refuses
    // 24:00:01.
    for (const char* t : {"23:59:59", "24:00:00", "24:00:01", "12:60:00", "9:05:07", "00:00:00", "12:00:61"})
        casts.push_back({t, "CAST(CAST(? AS text) AS time)::text", target(SQLV_TYPE_TIME, 3)});
    // to_char with US prints six fraction digits every time, while a plain cast to text drops
    // trailing zeros: 23:59:59.5 must read 23:59:59.500000 here.
    for (const char* t : {"2024-02-29 23:59:59.999999", "2024-02-29 23:59:59", "2024-02-29 23:59:59.5",
                                 "2023-02-29 00:00:00", "2024-01-01 25:00:00", "1999-12-31 00:00:00.000001"})
        casts.push_back({t, "to_char(CAST(CAST(? AS text) AS timestamp), 'YYYY-MM-DD HH24:MI:SS.US')",
                         target(SQLV_TYPE_TIMESTAMP, 10)});
    size_t values = 0, refusals = 0;
    for (Cast& c : casts) {
        // ODBC connections start in autocommit mode, so a refused cast does not spoil the
        // statements that follow it.
        const auto theirs = pg_->rows("SELECT " + c.sql, {c.text});
        const std::optional<std::string> theirValue =
            theirs && !theirs->empty() ? std::optional<std::string>(theirs->front()) : std::nullopt;
        // Two empty optionals compare equal, so a refusal on both sides passes and a refusal on
        // one side fails.
        EXPECT_EQ(ours(c.text, c.target), theirValue) << "'" << c.text << "' as " << c.sql;
        ++(theirValue ? values : refusals);
    }
    // Both sides of the comparison are exercised: values and refusals.
    EXPECT_GT(values, casts.size() / 3);
    // The lists make 101 casts, so at least 34 must give values and 21 must be refused. Keep both
    // shares in mind when adding cases.
    EXPECT_GT(refusals, casts.size() / 5);
}

// Random rows ordered by PostgreSQL and by the key order; the row number
// breaks ties on both sides.
TEST_F(KvtValueFormatPostgres, OrderByAgreesWithTheKeyOrder) {
    // A temporary table is visible to its own session alone, so the inserts and queries must all
    // go through this pg_.
    ASSERT_TRUE(pg_->rows("CREATE TEMP TABLE kvtkeys (id integer, i integer, d numeric(9,3), dt date, "
                          "s varchar(12))"));
    std::mt19937 random(28164);
    struct Row {
        std::optional<int32_t> i;
        std::string d, dt, s;
    };
    std::vector<Row> rows;
    const std::string ascii = [] {
        std::string a;
        // Printable ASCII without the blank, 0x21 to 0x7E; blanks are mixed in separately below.
        for (char c = 0x21; c < 0x7F; ++c) a += c;
        return a;
    }();
    for (int id = 0; id < 300; ++id) {
        Row row;
        // About one row in six is NULL. The others fall in -20 to 20, so 300 rows are bound to
        // repeat values and the tie-break on id gets used.
        if (random() % 6) row.i = static_cast<int32_t>(random() % 41) - 20;
        const int whole = static_cast<int>(random() % 2001) - 1000, fraction = static_cast<int>(random() % 1000);
        // The fraction is padded to three digits: whole -5 and fraction 42 give -5.042, not -5.42.
        row.d = (whole < 0 ? "-" : "") + std::to_string(std::abs(whole)) + "." + std::to_string(fraction).insert(0, 3 - std::to_string(fraction).size(), '0');
        // Days stop at 28 so that every month is valid. Month and day are not zero-padded, so both
        // sides must also read forms like 1990-1-5.
        row.dt = std::to_string(1990 + random() % 40) + "-" + std::to_string(1 + random() % 12) + "-" +
                 std::to_string(1 + random() % 28);
        for (size_t n = random() % 6; n > 0; --n) row.s += random() % 8 ? ascii[random() % ascii.size()] : ' ';
        row.s += ascii[random() % ascii.size()];  // no trailing blank: PostgreSQL's varchar does not pad
        ASSERT_TRUE(pg_->rows("INSERT INTO kvtkeys VALUES (CAST(? AS integer), CAST(? AS integer), "
                              "CAST(? AS numeric), CAST(? AS date), CAST(? AS varchar))",
                              {std::to_string(id), row.i ? std::optional(std::to_string(*row.i)) : std::nullopt,
                               row.d, row.dt, row.s}));
        rows.push_back(row);
    }
    // Each row as a key of values: id, i, d, dt, s.
    std::vector<std::vector<Value>> keys;
    for (size_t id = 0; id < rows.size(); ++id) {
        const Row& r = rows[id];
        // The 0 is a placeholder for a NULL row; the flag set next is what marks the value as
        // NULL.
        Value i = integer(r.i.value_or(0));
        if (!r.i) i->flags = SQLZ_VALUE_NULL;
        Value dt = target(SQLV_TYPE_DATE, 4);
        Value dtText = chars(SQLV_TYPE_VARCHAR, r.dt);
        EXPECT_EQ(sqlrxciu(nullptr, dtText.get(), dt.get()), 0) << r.dt;
        // The order here fixes the positions that the key parts below refer to: 0 is id, 1 i, 2 d,
        // 3 dt and 4 s.
        keys.push_back({integer(static_cast<int32_t>(id)), i, decimal(r.d, 9, 3), dt, chars(SQLV_TYPE_VARCHAR, r.s)});
    }
    const struct {
        std::string orderBy;
        // Position in the key, descending flag, comparison kind. PostgreSQL puts NULLs last
        // ascending and first descending, so the comparison must rank NULL above every integer to
        // agree.
        SQLV_KEY_PART part;
    } orders[] = {
        {"i", {1, 0, SQLV_COMPARE_INT32_NULLABLE}},
        {"i DESC", {1, 1, SQLV_COMPARE_INT32_NULLABLE}},
        {"d", {2, 0, SQLV_COMPARE_DECIMAL}},
        {"d DESC", {2, 1, SQLV_COMPARE_DECIMAL}},
        {"dt", {3, 0, SQLV_COMPARE_BYTES}},
        {"s COLLATE \"C\"", {4, 0, SQLV_COMPARE_PADDED}},
        {"s COLLATE \"C\" DESC", {4, 1, SQLV_COMPARE_PADDED}},
    };
    for (const auto& o : orders) {
        const auto theirs = pg_->rows("SELECT id FROM kvtkeys ORDER BY " + o.orderBy + ", id");
        ASSERT_TRUE(theirs) << o.orderBy;
        std::vector<std::string> mine(rows.size());
        std::vector<size_t> ids(rows.size());
        std::iota(ids.begin(), ids.end(), 0);
        // The id part stays ascending even when the first part descends, matching the ", id" at
        // the end of the query.
        const SQLV_KEY_PART parts[] = {o.part, {0, 0, SQLV_COMPARE_INT32}};
        // The comparison takes a plain array of sqlz_value, so the structs are copied out of their
        // holders. The copies keep the same data pointers, so keys must stay alive and unchanged
        // while flat is in use.
        std::vector<std::vector<sqlz_value>> flat;
        for (auto& key : keys) {
            flat.emplace_back();
            for (auto& v : key) flat.back().push_back(*v.get());
        }
        // No two rows share an id, so no two keys compare equal and the unstable std::sort has
        // just one possible result.
        std::sort(ids.begin(), ids.end(), [&](size_t a, size_t b) {
            return sqlvKeyCompareParts(nullptr, parts, 2, flat[a].data(), flat[b].data()) == SQLV_LESS;
        });
        std::transform(ids.begin(), ids.end(), mine.begin(), [](size_t id) { return std::to_string(id); });
        EXPECT_EQ(mine, *theirs) << "ORDER BY " << o.orderBy;
    }
}

}  // namespace
