// The cost of the persistence base: 10,000 small objects (a step with two
// columns of its own) created, retrieved by id and updated through DIRBase,
// against the same rows written, read and updated by raw prepared ODBC
// statements on one connection to an SQLite control file (unless ZQ_TEST_DB
// says otherwise). Both sides commit every 1000 objects.
//
// Each round runs every operation on both sides in slices of one commit
// that alternate the sides (DIRBase first in every other slice), after one
// untimed round, on one processor, so that neither gains from the other's
// warm-up or from the machine's drift. On SQLite the connection runs with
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
#include "benchpin.h"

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

// Commits that do not wait for the disk, where the back end allows it.
void settle() {
    std::string settings;
    const bool settled = database().withoutDiskWaits(settings);
    std::printf("%s\n", settings.c_str());
    if (!settled) std::abort();
}

void emptyTable() {
    check(database().exec("DELETE FROM " + database().table("BusinessView")));
    check(database().connection().commit());
}

// Names unique to a side, alike in length, as both sides' rows share the
// table in a round.
std::string objectName(char side, int round, int i) {
    return std::string("object ") + side + std::to_string(round) + "." + std::to_string(i);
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
// processor time), round by round, and the statements of each.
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

// The persistence base's side: objects created, then retrieved by their
// ids into objects of their own, then updated through those.
class DirBaseSide {
public:
    void begin(int round) {
        round_ = round;
        ids_.assign(kObjects, DIRId());
        steps_.clear();
        steps_.resize(kObjects);
    }
    void run(Operation operation, int i) {
        switch (operation) {
        case Create: {
            TestStep s;
            check(s.setName(objectName('d', round_, i)));
            s.persistentFlag = 1;
            s.contact = "a contact of some twenty characters";
            check(s.create());
            ids_[i] = s.getDIRId();
            break;
        }
        case Retrieve:
            steps_[i] = std::make_unique<TestStep>();
            check(steps_[i]->retrieveId(ids_[i]));
            break;
        default:
            steps_[i]->contact = "changed";
            check(steps_[i]->update());
        }
    }

private:
    int round_ = 0;
    std::vector<DIRId> ids_;
    std::vector<std::unique_ptr<TestStep>> steps_;
};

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

// The raw side: the same rows written, read and updated by statements
// prepared once and bound once.
class RawSide {
public:
    RawSide()
        : table_(database().table("BusinessView")),
          insert_("INSERT INTO " + table_ +
                  " (rztid, updated_by, update_ts, name, short_description, persistentFlag,"
                  " contact) VALUES (?, ?, ?, ?, ?, ?, ?)"),
          select_("SELECT rztid, updated_by, update_ts, name, short_description,"
                  " persistentFlag, contact FROM " + table_ + " WHERE rztid = ?"),
          update_("UPDATE " + table_ +
                  " SET updated_by = ?, update_ts = ?, name = ?, short_description = ?,"
                  " persistentFlag = ?, contact = ? WHERE rztid = ? AND update_ts = ?") {
        row_.bindText(insert_.h(), 1, row_.id, 10);
        row_.bindWritten(insert_.h(), 2);
        row_.bindText(select_.h(), 1, row_.id, 10);
        SQLBindCol(select_.h(), 1, SQL_C_CHAR, row_.id, sizeof row_.id, &ind_[0]);
        SQLBindCol(select_.h(), 2, SQL_C_CHAR, row_.updatedBy, sizeof row_.updatedBy, &ind_[1]);
        SQLBindCol(select_.h(), 3, SQL_C_TYPE_TIMESTAMP, &row_.oldStamp, 0, &ind_[2]);
        SQLBindCol(select_.h(), 4, SQL_C_CHAR, row_.name, sizeof row_.name, &ind_[3]);
        SQLBindCol(select_.h(), 5, SQL_C_CHAR, row_.shortDescription, sizeof row_.shortDescription,
                   &ind_[4]);
        SQLBindCol(select_.h(), 6, SQL_C_SSHORT, &row_.flag, 0, &ind_[5]);
        SQLBindCol(select_.h(), 7, SQL_C_CHAR, row_.contact, sizeof row_.contact, &ind_[6]);
        row_.bindWritten(update_.h(), 1);
        row_.bindText(update_.h(), 7, row_.id, 10);
        row_.bindStamp(update_.h(), 8, &row_.oldStamp);
    }
    void begin(int round) {
        round_ = round;
        read_.assign(kObjects, RawRead{});
    }
    void run(Operation operation, int i) {
        // Ids far above those the persistence base hands out.
        std::snprintf(row_.id, sizeof row_.id, "%010u", 3000000000u + static_cast<unsigned>(i));
        switch (operation) {
        case Create:
            std::snprintf(row_.name, sizeof row_.name, "%s", objectName('r', round_, i).c_str());
            std::strcpy(row_.contact, "a contact of some twenty characters");
            TimeStamp().toOdbc(row_.stamp);
            insert_.run();
            break;
        case Retrieve:
            select_.run();
            if (SQLFetch(select_.h()) != SQL_SUCCESS) std::abort();
            SQLFreeStmt(select_.h(), SQL_CLOSE);
            std::memcpy(read_[i].name, row_.name, sizeof row_.name);
            read_[i].stamp = row_.oldStamp;
            break;
        default:
            std::memcpy(row_.name, read_[i].name, sizeof row_.name);
            row_.oldStamp = read_[i].stamp;
            std::strcpy(row_.contact, "changed");
            TimeStamp().toOdbc(row_.stamp);
            update_.run();  // where the stamp is the one just read
        }
    }

private:
    ZQSTRING table_;
    RawStatement insert_, select_, update_;
    RawRow row_;
    SQLLEN ind_[7] = {};
    int round_ = 0;
    std::vector<RawRead> read_;
};

// Runs one operation over one commit's slice of the objects, timed, its
// statements counted; returns its seconds.
template <class Side>
double measureSlice(Side& side, Totals& totals, Operation operation, int from) {
    const Statements before = Statements::now();
    const double cpuStart = threadCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    for (int i = from; i < from + kCommitEvery; ++i) side.run(operation, i);
    check(database().connection().commit());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    totals.seconds[operation] += seconds;
    totals.cpuSeconds[operation] += threadCpuSeconds() - cpuStart;
    totals.statements[operation] += Statements::now() - before;
    return seconds;
}

// One round: each operation over every object on both sides, in slices of
// one commit that alternate the sides (which goes first alternating from
// slice to slice and round to round), so that a swing in the machine's
// speed meets both alike; a side's time of an operation in the round is
// the sum of its slices. Both sides' rows share the table until the round
// ends.
void runRound(int number, DirBaseSide& dirBaseSide, RawSide& rawSide, Totals& dirBase, Totals& raw) {
    dirBaseSide.begin(number);
    rawSide.begin(number);
    for (int op = 0; op < kOperations; ++op) {
        const auto operation = static_cast<Operation>(op);
        double mine = 0, theirs = 0;
        for (int from = 0; from < kObjects; from += kCommitEvery) {
            const bool dirBaseFirst = (from / kCommitEvery + number) % 2 == 0;
            if (dirBaseFirst) mine += measureSlice(dirBaseSide, dirBase, operation, from);
            theirs += measureSlice(rawSide, raw, operation, from);
            if (!dirBaseFirst) mine += measureSlice(dirBaseSide, dirBase, operation, from);
        }
        dirBase.roundSeconds[op].push_back(mine);
        raw.roundSeconds[op].push_back(theirs);
    }
    emptyTable();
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
    // One processor for the whole run, and a round untimed first: the
    // statement caches, the driver's pages and the processor's clock settle.
    zqtest::pinThisThread(0);
    settle();
    DirBaseSide dirBaseSide;
    RawSide rawSide;
    {
        Totals untimed[2];
        runRound(0, dirBaseSide, rawSide, untimed[0], untimed[1]);
    }
    Totals dirBase, raw;
    for (int number = 1; number <= rounds; ++number) {
        runRound(number, dirBaseSide, rawSide, dirBase, raw);
        std::printf("round %d of %d done\n", number, rounds);
    }
    report(dirBase, raw, rounds);
    return 0;
}
