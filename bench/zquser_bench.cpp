// The log-on's look-up of a user by log-on id over raw ODBC: 10,000 users
// on one SQLite control file (unless ZQ_TEST_DB says otherwise), looked up
// one by one through ZQUser::retrieveByUserID and through a raw prepared
// SELECT of the same columns by user id. Each iteration runs both, in
// alternating order, so that both meet the same caches; the ratio of the
// two rates is printed at the end, with the goal of the other persistence
// classes (0.67).
//
//   build/release/bench/bench_zquser
#include <benchmark/benchmark.h>

#include <sqlext.h>

#include <cstdio>
#include <string>
#include <vector>

#include "QmdDatabase.h"
#include "RawRowSelect.h"
#include "ZQUser.h"
#include "benchratio.h"
#include "zqusercolumns.h"

namespace {

constexpr int kUsers = 10000;
constexpr int kLookUps = 500;  // spread over the table, per side and iteration
constexpr int kCommitEvery = 1000;

void check(const ZQRC& rc) {
    if (rc != 0) {
        std::fprintf(stderr, "failed: %d %s\n", rc.GetCode(), rc.GetSystemMessage().toAscii().c_str());
        std::abort();
    }
}

std::string userid(int i) { return "user" + std::to_string(100000 + i); }

qmdtest::QmdDatabase& database() {
    static qmdtest::QmdDatabase* db = [] {
        auto* d = new qmdtest::QmdDatabase(qmdtest::QmdDatabase::Schema::Complete);  // to the end
        for (int i = 0; i < kUsers; ++i) {
            ZQUser u;
            check(u.setName(ZQSTRING("User ") + ZQSTRING(userid(i))));
            check(u.setUserid(ZQSTRING(userid(i))));
            check(u.setEmailAddress(ZQSTRING(userid(i) + "@example.org")));
            check(u.create(1));
            if ((i + 1) % kCommitEvery == 0) check(d->connection().commit());
        }
        check(d->connection().commit());
        return d;
    }();
    return *db;
}

// The select the class runs, prepared once, its columns bound into a row
// buffer as the class binds them, the user id bound as its parameter.
class RawSelect {
public:
    RawSelect() {
        ZQSTRING sql = "SELECT rztid, updated_by, update_ts, name, short_description";
        DIRSelect columns(zqusercol::table(), "");
        (void)cols_.addTo(columns);  // only recorded
        for (const DIRSelectCol& c : columns.columns) sql += ", " + c.colName;
        sql += " FROM " + zqusercol::table() + " WHERE userid = ? ORDER BY rztid";
        SQLAllocHandle(SQL_HANDLE_STMT, database().connection().handle(), &h_);
        const std::string text = sql.toAscii();
        if (SQLPrepare(h_, reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.c_str())), SQL_NTS) != SQL_SUCCESS)
            std::abort();
        common_.bind(h_);
        SQLUSMALLINT n = 6;
        for (const DIRSelectCol& c : columns.columns)
            SQLBindCol(h_, n++, static_cast<SQLSMALLINT>(c.fCType), c.rgbValue, c.cbValueMax, c.pcbValue);
        wanted_.reserve(129);
        SQLBindParameter(h_, 1, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_VARCHAR, 128, 0, wanted_.data(), 0,
                         &wantedLength_);
    }
    ~RawSelect() { SQLFreeHandle(SQL_HANDLE_STMT, h_); }
    RawSelect(const RawSelect&) = delete;
    RawSelect& operator=(const RawSelect&) = delete;

    // The first row of the user id, as the class reads it.
    void lookUp(const std::u16string& id) {
        wanted_.assign(id);  // within the reserved room: the bound buffer stays
        wantedLength_ = static_cast<SQLLEN>(wanted_.size() * sizeof(char16_t));
        if (!SQL_SUCCEEDED(SQLExecute(h_)) || SQLFetch(h_) != SQL_SUCCESS) std::abort();
        SQLFreeStmt(h_, SQL_CLOSE);
    }

private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
    qmdtest::RawCommonColumns common_;
    ZQUserCols_t cols_;
    std::u16string wanted_;
    SQLLEN wantedLength_ = 0;
};

void BM_RetrieveByUserID(benchmark::State& state) {
    database();
    std::vector<ZQSTRING> ids;
    for (int i = 0; i < kLookUps; ++i) ids.emplace_back(userid(i * (kUsers / kLookUps) + 7));
    RawSelect raw;
    zqtest::alternateRounds(
        state, kLookUps,
        [&] {
            ZQUser u;
            for (const ZQSTRING& id : ids) check(u.retrieveByUserID(id));
        },
        [&] {
            for (const ZQSTRING& id : ids) raw.lookUp(id);
        });
}

BENCHMARK(BM_RetrieveByUserID)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"ZQUser::retrieveByUserID against a raw prepared select, one user among 10,000 by user id",
          {"BM_RetrieveByUserID/iterations:4/real_time", "class_per_s"},
          {"BM_RetrieveByUserID/iterations:4/real_time", "raw_per_s"},
          0.67}});
}
