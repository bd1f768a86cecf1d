// The cost of the cursor layer: a prepared insert and a prepared select by key
// through ZQOdbcCursor, against the same statements through raw ODBC calls
// on the same connection (SQLite control file unless ZQ_TEST_DB says
// otherwise), in alternating rounds. Inserts commit every 1000 rows on both
// paths; SQLite does not wait for the disk on commit, so that the layer's
// share shows. The ratios of the rates are printed at the end, round by
// round.
//
//   build/release/bench/bench_odbc
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <cstdio>
#include <memory>

#include "ControlDatabase.h"
#include "ZQOdbc.h"
#include "benchratio.h"

namespace {

constexpr int kCommitEvery = 1000;
constexpr int kSelectRows = 1000;

// One control database and one connection for the whole run.
struct Fixture {
    Fixture() {
        if (db.connect(connection) != 0) std::abort();
        // The layer is measured, not the disk: no waiting for the device on commit.
        if (db.backend() == zqtest::Backend::SQLite)
            exec("PRAGMA " + db.prefix() + ".synchronous = OFF");
        if (connection.connectOptionManual() != 0) std::abort();
        exec("CREATE TABLE " + table("sel") + " (k INTEGER NOT NULL PRIMARY KEY, v VARCHAR(40))");
        for (const char* t : {"ins_raw", "ins_cursor"})
            exec("CREATE TABLE " + table(t) + " (k INTEGER NOT NULL PRIMARY KEY, v VARCHAR(40))");
        for (int k = 0; k < kSelectRows; ++k)
            exec("INSERT INTO " + table("sel") + " (k, v) VALUES (" + ZQSTRING::number(k) +
                 ", 'value number " + ZQSTRING::number(k) + "')");
        if (connection.commit() != 0) std::abort();
    }
    ZQSTRING table(const char* name) const { return db.prefix() + "." + name; }
    void exec(const ZQSTRING& sql) {
        if (connection.executeStmt(sql, 1) != 0) std::abort();
    }

    zqtest::ControlDatabase db;
    ZQOdbcConnect connection;
};

Fixture& fixture() {
    static Fixture* f = new Fixture();  // lives to the end of the process
    return *f;
}

struct Row {
    SQLINTEGER k = 0;
    char v[41] = "a value of some twenty characters";
    SQLLEN vLength = SQL_NTS;
};

// Raw ODBC: one statement handle, prepared once.
class RawStatement {
public:
    RawStatement(SQLHDBC hdbc, const ZQSTRING& sql) {
        SQLAllocHandle(SQL_HANDLE_STMT, hdbc, &h_);
        const std::string text = sql.toAscii();
        if (SQLPrepare(h_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS) !=
            SQL_SUCCESS)
            std::abort();
    }
    ~RawStatement() { SQLFreeHandle(SQL_HANDLE_STMT, h_); }
    SQLHSTMT handle() const { return h_; }

private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
};

// kCommitEvery inserts and one commit per round on each side, in
// alternating rounds; keys go on rising across rounds.
void BM_Insert(benchmark::State& state) {
    Fixture& f = fixture();
    for (const char* t : {"ins_raw", "ins_cursor"}) f.exec("DELETE FROM " + f.table(t));
    if (f.connection.commit() != 0) std::abort();

    RawStatement raw(f.connection.handle(), "INSERT INTO " + f.table("ins_raw") + " (k, v) VALUES (?, ?)");
    Row rawRow;
    SQLBindParameter(raw.handle(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &rawRow.k, 0, nullptr);
    SQLBindParameter(raw.handle(), 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, rawRow.v, sizeof rawRow.v,
                     &rawRow.vLength);

    const ZQSTRING sql = "INSERT INTO " + f.table("ins_cursor") + " (k, v) VALUES (?, ?)";
    ZQOdbcCursor cursor;
    cursor.connection = &f.connection;
    Row row;
    if (cursor.prepare(sql) != 0 ||
        cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &row.k, 0, nullptr) != 0 ||
        cursor.bindParameter(2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, row.v, sizeof row.v,
                             &row.vLength) != 0)
        std::abort();

    zqtest::alternateRounds(
        state, kCommitEvery,
        [&] {
            for (int i = 0; i < kCommitEvery; ++i) {
                ++row.k;
                // The callers' idiom: prepare the same text again, then execute.
                if (cursor.prepare(sql) != 0 || cursor.execute() != 0) std::abort();
            }
            if (f.connection.commit() != 0) std::abort();
        },
        [&] {
            for (int i = 0; i < kCommitEvery; ++i) {
                ++rawRow.k;
                if (SQLExecute(raw.handle()) != SQL_SUCCESS) std::abort();
            }
            if (SQLEndTran(SQL_HANDLE_DBC, f.connection.handle(), SQL_COMMIT) != SQL_SUCCESS) std::abort();
        });
}

// kSelectRows selects by key per round on each side, in alternating rounds.
void BM_Select(benchmark::State& state) {
    Fixture& f = fixture();
    const ZQSTRING sql = "SELECT v FROM " + f.table("sel") + " WHERE k = ?";

    RawStatement raw(f.connection.handle(), sql);
    Row rawRow;
    SQLLEN rawLength = 0;
    SQLBindParameter(raw.handle(), 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &rawRow.k, 0, nullptr);
    SQLBindCol(raw.handle(), 1, SQL_C_CHAR, rawRow.v, sizeof rawRow.v, &rawLength);

    ZQOdbcCursor cursor;
    cursor.connection = &f.connection;
    Row row;
    SQLLEN length = 0;
    if (cursor.prepare(sql) != 0 ||
        cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &row.k, 0, nullptr) != 0 ||
        cursor.bindCol(1, SQL_C_CHAR, row.v, sizeof row.v, &length) != 0)
        std::abort();

    zqtest::alternateRounds(
        state, kSelectRows,
        [&] {
            for (int i = 0; i < kSelectRows; ++i) {
                row.k = (row.k + 7) % kSelectRows;
                ZQRC rc;
                // prepare closes the previous result; fetch executes and reads the row.
                if (cursor.prepare(sql) != 0 || cursor.fetch(rc) != 1) std::abort();
            }
        },
        [&] {
            for (int i = 0; i < kSelectRows; ++i) {
                rawRow.k = (rawRow.k + 7) % kSelectRows;
                if (SQLExecute(raw.handle()) != SQL_SUCCESS || SQLFetch(raw.handle()) != SQL_SUCCESS) std::abort();
                SQLFreeStmt(raw.handle(), SQL_CLOSE);
            }
        });
    if (f.connection.commit() != 0) std::abort();
}

BENCHMARK(BM_Insert)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Select)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    const auto both = [](const char* label, const char* run) {
        return zqtest::Comparison{label, {run, "class_per_s"}, {run, "raw_per_s"}};
    };
    return zqtest::runWithRatios(argc, argv,
                                 {both("ZQOdbcCursor against raw ODBC, prepared inserts", "BM_Insert/real_time"),
                                  both("ZQOdbcCursor against raw ODBC, selects by key", "BM_Select/real_time")});
}
