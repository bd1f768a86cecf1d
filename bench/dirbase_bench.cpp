// The cost of the persistence base: 10,000 small objects (a step with two
// columns of its own) created, retrieved by id and updated through DIRBase,
// against the same rows written, read and updated by raw prepared ODBC
// statements on one connection to an SQLite control file (unless ZQ_TEST_DB
// says otherwise). Both sides commit every 1000 objects.
//
// The two sides run in alternating rounds (DIRBase first in odd rounds, raw
// ODBC first in even ones) so that neither gains from the other's warm-up or
// from the machine's drift. On SQLite the connection runs with
// synchronous = OFF, read back before the first round, so that neither
// side waits for the disk. At the end: each operation's time on both sides,
// DIRBase's rate as a share of raw ODBC's (the target is 0.67 or better),
// the same share of the thread's processor time (on a machine busy with
// other work, wall-clock time also counts the waits for a processor), and
// the statements DIRBase executes and prepares per object (raw ODBC
// executes one per object and prepares none), and the heap allocations
// through operator new per object on each side (the drivers allocate in C,
// uncounted, and alike for both).
//
//   build/release/bench/bench_dirbase [rounds]
#include <sqlext.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "QmdDatabase.h"
#include "StatementCache.h"
#include "TestObjects.h"
#include "ZQOdbcCursor.h"
#include "benchpath.h"

// Allocations through operator new on this thread, counted for the report.
// Every form of new (arrays, nothrow) comes here; aligned forms are not
// used on either side.
namespace {
thread_local std::uint64_t allocations = 0;
}  // namespace

void* operator new(std::size_t size) {
    ++allocations;
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kObjects = 10000;
constexpr int kCommitEvery = 1000;
constexpr double kTarget = 0.67;

enum Operation { Create, Retrieve, Update, kOperations };
constexpr const char* kOperationNames[kOperations] = {"create", "retrieve", "update"};

qmdtest::QmdDatabase& database() {
    static qmdtest::QmdDatabase* db = new qmdtest::QmdDatabase();  // lives to the end of the process
    return *db;
}

void check(const ZQRC& rc) {
    if (rc != 0) {
        std::fprintf(stderr, "failed: %d %s\n", rc.GetCode(), rc.GetSystemMessage().toAscii().c_str());
        std::abort();
    }
}

// SQLite takes synchronous only outside a unit of work (inside one it is
// ignored without a word): set with autocommit on, then read back.
void settle() {
    qmdtest::QmdDatabase& db = database();
    if (db.database().backend() != zqtest::Backend::SQLite) {
        std::printf("back end: PostgreSQL, server settings as they are\n");
        return;
    }
    ZQOdbcConnect& c = db.connection();
    check(c.commit());
    check(c.connectOptionAuto());
    check(db.exec("PRAGMA " + db.prefix() + ".synchronous = OFF"));
    check(c.connectOptionManual());
    const long long synchronous = db.number("PRAGMA " + db.prefix() + ".synchronous");
    const auto mode = zqtest::queryRows(c, "PRAGMA " + db.prefix() + ".journal_mode");
    std::printf("back end: SQLite, synchronous = %lld (0 is OFF), journal_mode = %s\n", synchronous,
                mode.empty() ? "?" : mode[0][0].c_str());
    if (synchronous != 0) {
        std::fprintf(stderr, "synchronous = OFF did not take effect\n");
        std::abort();
    }
    check(c.commit());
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

// What the process has executed and prepared so far, on any connection,
// and what this thread has allocated.
struct Statements {
    std::uint64_t executed = 0, prepared = 0, allocated = 0;

    static Statements now() {
        return {ZQOdbcCursor::executeCount + ZQOdbcConnect::executeDirectCount,
                database().connection().statementCache().counts().missed, allocations};
    }
    Statements operator-(const Statements& o) const {
        return {executed - o.executed, prepared - o.prepared, allocated - o.allocated};
    }
    Statements& operator+=(const Statements& o) {
        executed += o.executed;
        prepared += o.prepared;
        allocated += o.allocated;
        return *this;
    }
};

// One side's times of the three operations (wall clock and the thread's
// processor time), and the statements of each.
struct Totals {
    double seconds[kOperations] = {};
    std::vector<double> roundSeconds[kOperations];
    double cpuSeconds[kOperations] = {};
    Statements statements[kOperations];
};

double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

// Runs one operation over every object, timed, its statements counted.
template <class Body>
void measure(Totals& totals, Operation operation, Body body) {
    const Statements before = Statements::now();
    const double cpuStart = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kObjects; ++i) {
        body(i);
        commitEvery(i);
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    totals.seconds[operation] += seconds;
    totals.roundSeconds[operation].push_back(seconds);
    totals.cpuSeconds[operation] += threadCpuSeconds() - cpuStart;
    totals.statements[operation] += Statements::now() - before;
}

void dirBaseRound(int round, Totals& totals) {
    std::vector<DIRId> ids(kObjects);
    measure(totals, Create, [&](int i) {
        TestStep s;
        check(s.setName(objectName(round, i)));
        s.persistentFlag = 1;
        s.contact = "a contact of some twenty characters";
        check(s.create());
        ids[i] = s.getDIRId();
    });
    std::vector<std::unique_ptr<TestStep>> steps(kObjects);
    measure(totals, Retrieve, [&](int i) {
        steps[i] = std::make_unique<TestStep>();
        check(steps[i]->retrieveId(ids[i]));
    });
    measure(totals, Update, [&](int i) {
        steps[i]->contact = "changed";
        check(steps[i]->update());
    });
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
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;
    SQLHSTMT h() const { return h_; }
    void run() {
        if (!SQL_SUCCEEDED(SQLExecute(h_))) std::abort();
    }

private:
    SQLHSTMT h_ = SQL_NULL_HSTMT;
};

// The values of one row, as the raw statements bind them.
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

// What the raw retrieval keeps of a row for the update: its name and stamp.
struct RawRead {
    char name[81];
    SQL_TIMESTAMP_STRUCT stamp;
};

void rawRound(int round, Totals& totals) {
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

    auto setId = [&](int i) {
        std::snprintf(row.id, sizeof row.id, "%010u", 1000000u + static_cast<unsigned>(i) % kObjects);
    };
    measure(totals, Create, [&](int i) {
        setId(i);
        std::snprintf(row.name, sizeof row.name, "%s", objectName(round, i).c_str());
        std::strcpy(row.contact, "a contact of some twenty characters");
        TimeStamp().toOdbc(row.stamp);
        insert.run();
    });
    std::vector<RawRead> read(kObjects);
    measure(totals, Retrieve, [&](int i) {
        setId(i);
        select.run();
        if (SQLFetch(select.h()) != SQL_SUCCESS) std::abort();
        SQLFreeStmt(select.h(), SQL_CLOSE);
        std::memcpy(read[i].name, row.name, sizeof row.name);
        read[i].stamp = row.oldStamp;
    });
    measure(totals, Update, [&](int i) {
        setId(i);
        std::memcpy(row.name, read[i].name, sizeof row.name);
        row.oldStamp = read[i].stamp;
        std::strcpy(row.contact, "changed");
        TimeStamp().toOdbc(row.stamp);
        update.run();  // where the stamp is the one just read
    });
}

void report(const Totals& dirBase, const Totals& raw, int rounds) {
    const double objects = static_cast<double>(kObjects) * rounds;
    std::printf("\n%-9s %12s %12s %8s %9s %10s %10s %9s %8s %8s\n", "", "DIRBase ms", "raw ms",
                "ratio", "target", "cpu ratio", "executed", "prepared", "allocs", "raw");
    for (int op = 0; op < kOperations; ++op) {
        const double ratio = raw.seconds[op] / dirBase.seconds[op];
        std::printf("%-9s %12.1f %12.1f %8.3f %9s %10.3f %10.2f %9.4f %8.2f %8.2f\n",
                    kOperationNames[op], 1000 * dirBase.seconds[op] / rounds,
                    1000 * raw.seconds[op] / rounds, ratio, ratio >= kTarget ? "met" : "missed",
                    raw.cpuSeconds[op] / dirBase.cpuSeconds[op],
                    static_cast<double>(dirBase.statements[op].executed) / objects,
                    static_cast<double>(dirBase.statements[op].prepared) / objects,
                    static_cast<double>(dirBase.statements[op].allocated) / objects,
                    static_cast<double>(raw.statements[op].allocated) / objects);
    }
    std::printf("(times per round of %d objects; ratio: DIRBase's rate as a share of raw ODBC's,"
                " target %.2f; cpu ratio: the same of the thread's processor time; executed and"
                " prepared: DIRBase's statements per object, raw ODBC executes 1.00 and prepares 0"
                " per object; allocs and raw: operator new calls per object of each side)\n",
                kObjects, kTarget);
    std::printf("\nAgainst the baseline, round by round:\n");
    for (int op = 0; op < kOperations; ++op) {
        std::vector<double> shares;
        for (size_t r = 0; r < dirBase.roundSeconds[op].size() && r < raw.roundSeconds[op].size(); ++r)
            shares.push_back(raw.roundSeconds[op][r] / dirBase.roundSeconds[op][r]);
        zqtest::printPath(std::string("persistence base ") + kOperationNames[op] + " against raw prepared statements",
                          zqtest::spreadOf(shares), kTarget);
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 6;
    if (rounds < 1) {
        std::fprintf(stderr, "usage: bench_dirbase [rounds]\n");
        return 1;
    }
    settle();
    Totals dirBase, raw;
    for (int round = 1; round <= rounds; ++round) {
        for (bool dirBaseTurn : {round % 2 == 1, round % 2 == 0}) {
            if (dirBaseTurn)
                dirBaseRound(round, dirBase);
            else
                rawRound(round, raw);
            emptyTable();
        }
        std::printf("round %d of %d done\n", round, rounds);
    }
    report(dirBase, raw, rounds);
    return 0;
}
