// The page store's ODBC driver (libkvtodbc.so, over a test instance's node)
// beside the SQLite3 ODBC driver on a file with synchronous=FULL, both
// through unixODBC, in alternating rounds: single-row SELECTs by a unique
// key over 10,000 rows, and 100,000 prepared INSERTs with one commit. The
// ratios are printed at the end (goal: at least 0.5 each). Beside them, the
// ceiling of a statement that takes one exchange with the node: the bare
// round trip of the same statement's frames (an EXECUTE and its answer, on
// a SOCK_SEQPACKET pair with an echoing thread, zqtest::ChannelEcho)
// beside the SQLite3 driver's whole statement; no node and no SQL work can
// make the page store's share higher than that. The node's
// process runs on one processor and the benchmark's thread on the next
// (zqtest::PinnedScope), so that the driver and the node's agent, which
// both look for their frames a while before they sleep, never share one.
//
//   build/release/bench/bench_kvtodbc
#include <benchmark/benchmark.h>

#include <sql.h>
#include <sqlext.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchpin.h"
#include "benchratio.h"
#include "channelecho.h"
#include "kvtchannel.h"
#include "kvtnumbers.h"
#include "sqle.h"
#include "sqloenv.h"
#include "sqlframes.h"
#include "targetpaths.h"

namespace {

constexpr int kKeys = 10000;
constexpr int kSelects = 10000;
constexpr int kInserts = 100000;

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE h, const char* what) {
    if (SQL_SUCCEEDED(rc)) return;
    SQLCHAR state[6] = {}, text[512] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, h, 1, state, &native, text, sizeof text, &length);
    std::fprintf(stderr, "%s failed: %s %d %s\n", what, state, int(native), text);
    std::abort();
}

// One data source's connection with the two prepared statements.
class Source {
public:
    explicit Source(const std::string& dsn, bool sqlite) {
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_);
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_);
        check(SQLConnect(dbc_, (SQLCHAR*)dsn.c_str(), SQL_NTS, nullptr, 0, nullptr, 0), SQL_HANDLE_DBC, dbc_, "connect");
        if (sqlite) exec("PRAGMA synchronous = FULL");
        exec("CREATE TABLE KEYED (ID INTEGER NOT NULL, NAME VARCHAR(40))");
        exec("CREATE UNIQUE INDEX KEYED_ID ON KEYED (ID)");
        exec("CREATE TABLE ROWS (ID INTEGER NOT NULL, NAME VARCHAR(40))");
        SQLSetConnectAttr(dbc_, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        prepare(insertKeyed_, "INSERT INTO KEYED VALUES (?, ?)");
        bindRow(insertKeyed_);
        for (id_ = 0; id_ < kKeys; ++id_) {
            setName(id_);
            check(SQLExecute(insertKeyed_), SQL_HANDLE_STMT, insertKeyed_, "insert");
        }
        commit();
        prepare(select_, "SELECT NAME FROM KEYED WHERE ID = ?");
        SQLBindParameter(select_, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &key_, 0, nullptr);
        prepare(insert_, "INSERT INTO ROWS VALUES (?, ?)");
        bindRow(insert_);
    }
    void selects() {
        for (int k = 0; k < kSelects; ++k) {
            key_ = (k * 7919) % kKeys;
            check(SQLExecute(select_), SQL_HANDLE_STMT, select_, "select");
            check(SQLFetch(select_), SQL_HANDLE_STMT, select_, "fetch");
            char value[64];
            SQLLEN length = 0;
            SQLGetData(select_, 1, SQL_C_CHAR, value, sizeof value, &length);
            SQLFreeStmt(select_, SQL_CLOSE);
        }
        commit();
    }
    void inserts() {
        for (id_ = 0; id_ < kInserts; ++id_) {
            setName(id_);
            check(SQLExecute(insert_), SQL_HANDLE_STMT, insert_, "insert");
        }
        commit();
    }
    void empty() {
        exec("DELETE FROM ROWS");
        commit();
    }

private:
    void exec(const std::string& sql) {
        SQLHSTMT s = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s);
        const SQLRETURN rc = SQLExecDirect(s, (SQLCHAR*)sql.c_str(), SQL_NTS);
        if (rc != SQL_NO_DATA) check(rc, SQL_HANDLE_STMT, s, sql.c_str());  // a DELETE of no rows
        SQLFreeHandle(SQL_HANDLE_STMT, s);
    }
    void prepare(SQLHSTMT& s, const char* sql) {
        SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &s);
        check(SQLPrepare(s, (SQLCHAR*)sql, SQL_NTS), SQL_HANDLE_STMT, s, sql);
    }
    void bindRow(SQLHSTMT s) {
        SQLBindParameter(s, 1, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &id_, 0, nullptr);
        SQLBindParameter(s, 2, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 40, 0, name_, sizeof name_, &nameLength_);
    }
    void setName(int id) { nameLength_ = std::snprintf(name_, sizeof name_, "name number %d", id); }
    void commit() { check(SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT), SQL_HANDLE_DBC, dbc_, "commit"); }

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    SQLHSTMT insertKeyed_ = SQL_NULL_HSTMT, select_ = SQL_NULL_HSTMT, insert_ = SQL_NULL_HSTMT;
    SQLINTEGER id_ = 0, key_ = 0;
    char name_[41] = {};
    SQLLEN nameLength_ = 0;
};

// A started test instance with the page-store database BENCH, and a
// data source of the SQLite3 driver on a file of its own.
struct Fixture {
    Fixture() {
        setenv("KVT_DEFAULT_STORE", "page", 1);
        setenv("ODBCINI", scratch.file("odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", scratch.folder("odbcsys").c_str(), 1);
        sqlo_force_refresh_env();
        std::ofstream(scratch.file("odbc.ini"))
            << "[LITEBENCH]\nDriver=" << ZQ_SQLITE_ODBC_DRIVER << "\nDatabase=" << scratch.file("lite.db")
            << "\nTimeout=10000\n";
        kvtStartRequest start{};
        sqlca ca{};
        if (kvtInstanceStart(SQLE_API_VERSION, &start, &ca) != 0 || ca.sqlcode < 0 ||
            sqlecrea_api("BENCH", nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca) != 0 || ca.sqlcode != 0) {
            std::fprintf(stderr, "the test instance does not start or make its database: SQLCODE %d\n", ca.sqlcode);
            std::abort();
        }
    }
    zqtest::ScratchFolder scratch{"kvtodbcbench"};
    zqtest::KvtTestInstall install{1, {KVT_INSTD, ZQ_SERVICE_TOOL}, {KVT_SYS_LIBRARY, KVT_ODBC_DRIVER, KVT_ODBC_SETUP}};
};

namespace sf = kvt::sqlframe;

// The frames of a statement as the driver and the node exchange them, and
// an echo that answers the request with as many bytes as the node's answer.
struct Exchange {
    Exchange(const sf::ExecuteRequest& request, const sf::ExecuteAnswer& answer) : echo(sizeOf(answer)) {
        sf::write(request, frame);
    }
    static uint32_t sizeOf(const sf::ExecuteAnswer& answer) {
        std::vector<uint8_t> bytes;
        sf::write(answer, bytes);
        return uint32_t(bytes.size());
    }
    std::vector<uint8_t> frame;
    zqtest::ChannelEcho echo;
    int roundTrips(int count) {
        for (int i = 0; i < count; ++i) echo.roundTrip(KVT_CHANNEL_EXECUTE, frame);
        return count;
    }
};

sf::Parameter integer(int32_t value) {
    return {SQLV_TYPE_INTEGER, sf::kValue, std::string(reinterpret_cast<const char*>(&value), sizeof value)};
}

// SELECT NAME FROM KEYED WHERE ID = ?: the key, and the row with the answer.
Exchange selectExchange() {
    sf::ExecuteAnswer answer;
    answer.rows = -1;
    answer.columns = answer.first.columns = 1;
    answer.hasFirst = answer.first.end = 1;
    answer.first.rows = {{sf::Cell{.bytes = "name number 4321"}}};
    return Exchange({.statement = 2, .flags = sf::kPrefetch, .parameters = {integer(4321)}}, answer);
}

// INSERT INTO ROWS VALUES (?, ?): the row, and the count answered.
Exchange insertExchange() {
    const sf::Parameter name{SQLV_TYPE_VARCHAR, sf::kValue, "name number 54321"};
    sf::ExecuteAnswer answer;
    answer.rows = 1;
    return Exchange({.statement = 3, .parameters = {integer(54321), name}}, answer);
}

struct Paths {
    Fixture fixture;
    Source page{"BENCH", false};
    Source lite{"LITEBENCH", true};
    Exchange select = selectExchange();
    Exchange insert = insertExchange();
};

// Where the threads run, as positions in the processors the program was
// started with: the node's process on one, the benchmark's thread on the next.
constexpr int kServing = 0;
constexpr int kCalling = 1;

Paths* made = nullptr;

Paths& paths() {
    if (!made) {
        const zqtest::PinnedScope serving(kServing);  // the node starts there
        made = new Paths();  // lives to the end of the runs
    }
    return *made;
}

void BM_PointSelect(benchmark::State& state) {
    Paths& p = paths();
    const zqtest::PinnedScope calling(kCalling);
    zqtest::alternateRounds(state, kSelects, [&] { p.page.selects(); }, [&] { p.lite.selects(); });
}

void BM_PreparedInserts(benchmark::State& state) {
    Paths& p = paths();
    const zqtest::PinnedScope calling(kCalling);
    zqtest::alternateRounds(
        state, kInserts, [&] { p.page.inserts(); }, [&] { p.lite.inserts(); },
        [&] {
            p.page.empty();
            p.lite.empty();
        });
}

// The ceilings: the bare round trips of the statements' frames beside the
// SQLite3 driver's statements.
void BM_SelectCeiling(benchmark::State& state) {
    Paths& p = paths();
    const zqtest::PinnedScope calling(kCalling);
    zqtest::alternateRounds(state, kSelects, [&] { p.select.roundTrips(kSelects); }, [&] { p.lite.selects(); });
}

void BM_InsertCeiling(benchmark::State& state) {
    Paths& p = paths();
    const zqtest::PinnedScope calling(kCalling);
    zqtest::alternateRounds(
        state, kInserts, [&] { p.insert.roundTrips(kInserts); }, [&] { p.lite.inserts(); }, [&] { p.lite.empty(); });
}

BENCHMARK(BM_PointSelect)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PreparedInserts)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SelectCeiling)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InsertCeiling)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    const int rc = zqtest::runWithRatios(
        argc, argv,
        {{"SELECT by a unique key", {"BM_PointSelect/iterations:5", "class_per_s"}, {"BM_PointSelect/iterations:5", "raw_per_s"}, 0.5},
         {"100,000 prepared INSERTs", {"BM_PreparedInserts/iterations:3", "class_per_s"},
          {"BM_PreparedInserts/iterations:3", "raw_per_s"}, 0.5},
         {"ceiling of a SELECT of one exchange (its frames' bare round trip)",
          {"BM_SelectCeiling/iterations:5", "class_per_s"}, {"BM_SelectCeiling/iterations:5", "raw_per_s"}},
         {"ceiling of an INSERT of one exchange (its frames' bare round trip)",
          {"BM_InsertCeiling/iterations:3", "class_per_s"}, {"BM_InsertCeiling/iterations:3", "raw_per_s"}}});
    // The test instance's node is stopped and its folders go.
    delete made;
    return rc;
}
