// The cost of the persistence base: 10,000 small objects (a step with two
// columns of its own) created, retrieved by id and updated through DIRBase,
// against the same rows written, read and updated by raw prepared ODBC
// statements, on one SQLite control file (unless ZQ_TEST_DB says otherwise).
// Both paths commit every 1000 objects; SQLite does not wait for the disk.
// The ratio of the two rates is printed at the end.
//
//   build/release/bench/bench_dirbase
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "QmdDatabase.h"
#include "TestObjects.h"
#include "benchratio.h"

namespace {

constexpr int kObjects = 10000;
constexpr int kCommitEvery = 1000;

qmdtest::QmdDatabase& database() {
    static qmdtest::QmdDatabase* db = [] {
        auto* d = new qmdtest::QmdDatabase();  // lives to the end of the process
        if (d->database().backend() == zqtest::Backend::SQLite)
            if (d->exec("PRAGMA " + d->prefix() + ".synchronous = OFF") != 0) std::abort();
        return d;
    }();
    return *db;
}

void check(const ZQRC& rc) {
    if (rc != 0) {
        std::fprintf(stderr, "failed: %d %s\n", rc.GetCode(), rc.GetSystemMessage().toAscii().c_str());
        std::abort();
    }
}

void commitEvery(int i) {
    if ((i + 1) % kCommitEvery == 0) check(database().connection().commit());
}

void emptyTable() {
    check(database().exec("DELETE FROM " + database().table("BusinessView")));
    check(database().connection().commit());
}

std::string objectName(int round, int i) {
    return "object " + std::to_string(round) + "." + std::to_string(i);
}

void BM_DirBase(benchmark::State& state) {
    database();  // connected and configured before the first object
    int round = 0;
    for (auto _ : state) {
        ++round;
        std::vector<DIRId> ids(kObjects);
        for (int i = 0; i < kObjects; ++i) {
            TestStep s;
            check(s.setName(objectName(round, i)));
            s.persistentFlag = 1;
            s.contact = "a contact of some twenty characters";
            check(s.create());
            ids[i] = s.getDIRId();
            commitEvery(i);
        }
        for (int i = 0; i < kObjects; ++i) {
            TestStep s;
            check(s.retrieveId(ids[i]));
            s.contact = "changed";
            check(s.update());
            commitEvery(i);
        }
        state.PauseTiming();
        emptyTable();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

// One raw statement handle, prepared once.
class RawStatement {
public:
    explicit RawStatement(const ZQSTRING& sql) {
        SQLAllocHandle(SQL_HANDLE_STMT, database().connection().handle(), &h_);
        const std::string text = sql.toAscii();
        if (SQLPrepare(h_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS) !=
            SQL_SUCCESS)
            std::abort();
    }
    ~RawStatement() { SQLFreeHandle(SQL_HANDLE_STMT, h_); }
    SQLHSTMT h() const { return h_; }
    void run() {
        if (!SQL_SUCCEEDED(SQLExecute(h_))) std::abort();
    }

private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
};

// The values of one row, as both raw statements bind them.
struct RawRow {
    char id[11] = {};
    char updatedBy[129] = "";
    SQL_TIMESTAMP_STRUCT stamp{}, oldStamp{};
    char name[81] = {};
    char shortDescription[255] = "";
    char contact[65] = {};
    SQLSMALLINT flag = 1;
    SQLLEN nts = SQL_NTS;

    // updated_by, update_ts, name, short_description, persistentFlag and
    // contact, the columns that insert and update both write, from parameter
    // first on.
    void bindWritten(SQLHSTMT h, SQLUSMALLINT first) {
        bindText(h, first, updatedBy, 128);
        bindStamp(h, first + 1, &stamp);
        bindText(h, first + 2, name, 80);
        bindText(h, first + 3, shortDescription, 254);
        SQLBindParameter(h, first + 4, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &flag, 0,
                         nullptr);
        bindText(h, first + 5, contact, 64);
    }
    void bindText(SQLHSTMT h, SQLUSMALLINT n, char* value, SQLULEN size) {
        SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0, value, 0, &nts);
    }
    void bindStamp(SQLHSTMT h, SQLUSMALLINT n, SQL_TIMESTAMP_STRUCT* s) {
        SQLBindParameter(h, n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, s,
                         0, nullptr);
    }
};

void BM_RawOdbc(benchmark::State& state) {
    const ZQSTRING table = database().table("BusinessView");
    RawStatement insert("INSERT INTO " + table +
                        " (rztid, updated_by, update_ts, name, short_description, persistentFlag,"
                        " contact) VALUES (?, ?, ?, ?, ?, ?, ?)");
    RawStatement select("SELECT rztid, updated_by, update_ts, name, short_description,"
                        " persistentFlag, contact FROM " + table + " WHERE rztid = ?");
    RawStatement update("UPDATE " + table +
                        " SET updated_by = ?, update_ts = ?, name = ?, short_description = ?,"
                        " persistentFlag = ?, contact = ? WHERE rztid = ? AND update_ts = ?");
    RawRow row;
    row.bindText(insert.h(), 1, row.id, 10);
    row.bindWritten(insert.h(), 2);
    row.bindText(select.h(), 1, row.id, 10);
    SQLLEN ind[7];
    SQLBindCol(select.h(), 1, SQL_C_CHAR, row.id, sizeof row.id, &ind[0]);
    SQLBindCol(select.h(), 2, SQL_C_CHAR, row.updatedBy, sizeof row.updatedBy, &ind[1]);
    SQLBindCol(select.h(), 3, SQL_C_TYPE_TIMESTAMP, &row.oldStamp, 0, &ind[2]);
    SQLBindCol(select.h(), 4, SQL_C_CHAR, row.name, sizeof row.name, &ind[3]);
    SQLBindCol(select.h(), 5, SQL_C_CHAR, row.shortDescription, sizeof row.shortDescription,
               &ind[4]);
    SQLBindCol(select.h(), 6, SQL_C_SSHORT, &row.flag, 0, &ind[5]);
    SQLBindCol(select.h(), 7, SQL_C_CHAR, row.contact, sizeof row.contact, &ind[6]);
    row.bindWritten(update.h(), 1);
    row.bindText(update.h(), 7, row.id, 10);
    row.bindStamp(update.h(), 8, &row.oldStamp);

    int round = 0;
    unsigned long nextId = 1000000;
    for (auto _ : state) {
        ++round;
        const unsigned long first = nextId;
        for (int i = 0; i < kObjects; ++i) {
            std::snprintf(row.id, sizeof row.id, "%010lu", nextId++);
            std::snprintf(row.name, sizeof row.name, "%s", objectName(round, i).c_str());
            std::strcpy(row.contact, "a contact of some twenty characters");
            TimeStamp().toOdbc(row.stamp);
            insert.run();
            commitEvery(i);
        }
        for (int i = 0; i < kObjects; ++i) {
            std::snprintf(row.id, sizeof row.id, "%010lu", first + i);
            select.run();
            if (SQLFetch(select.h()) != SQL_SUCCESS) std::abort();
            SQLFreeStmt(select.h(), SQL_CLOSE);
            std::strcpy(row.contact, "changed");
            TimeStamp().toOdbc(row.stamp);
            update.run();  // where the stamp is the one just read
            commitEvery(i);
        }
        state.PauseTiming();
        emptyTable();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}

BENCHMARK(BM_DirBase)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RawOdbc)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"DIRBase against raw ODBC, objects created, retrieved and updated", {"BM_DirBase/iterations:3"},
          {"BM_RawOdbc/iterations:3"}}});
}
