// RECONCILE with linked-file support off, on real agents of a harness
// database: a plain table ends complete with DRP set and reset and the
// administration log's start and end entries; a table in check pending is
// refused; a table that is not there is -204; a report base whose ".rid"
// file exists already is refused and the file left in place; the ".rid"
// file this run made is deleted also after a failure. With a fake file
// manager installed as the DATALINK support, on a test table whose column
// the test's descriptor calls DATALINK: the rows whose files are missing
// are copied into the exception table with the time stamp, a manager down
// in the exception processing is 1162, a manager without the columns'
// metadata 1161 and DRNP, a pending manager 2077 and DRDP; a ".rid" file
// whose length is not a multiple of 12 is "Error reading RID file"; the
// route-in refuses without DATALINK support and keeps 2077 with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqld.h"
#include "sqleagent.h"
#include "sqlr.h"
#include "sqlt.h"
#include "sqluint.h"
#include "sqlv.h"

namespace {

namespace fs = std::filesystem;

std::string tokens(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

class Reconcile : public ::testing::Test {
protected:
    void SetUp() override {
        sqltSetDiagPath(scratch_.folder("diag").c_str());
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", "CREATE TABLE T (C1 INTEGER)", &ca), 0);
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &t_.poolId, &t_.tableId), 0);
        kvtCatalogSnapshotRelease(snap);
        base_ = scratch_.folder("reports") + "/t";
    }
    void TearDown() override {
        harness_.reset();
        sqltSetDiagPath(nullptr);  // the folder goes with the scratch
    }
    int32_t reconcile(sqlca& ca, const char* table = "T", const char* exception = "") {
        int32_t rc = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            rc = sqlurcon(agent, "KVTOWNER", table, "", exception, nullptr, base_.c_str(), sqlo_get_static_data(), &ca);
        });
        return rc;
    }
    uint32_t flags() {
        uint32_t f = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, t_.poolId, t_.tableId, 0, 0, &tcb), 0);
            f = tcb->flags;
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
        });
        return f;
    }
    std::string adminLog() { return diagFile("admin.log"); }
    std::string diagFile(const char* name) {
        std::ifstream in(scratch_.folder("diag") + "/" + name);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    }

    zqtest::ScratchFolder scratch_{"reconcile"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    sqlr_tid t_{};
    std::string base_;
};

TEST_F(Reconcile, APlainTableEndsCompleteWithDrpSetAndReset) {
    for (const char* exception : {"", "VERIFY_ONLY", "verify_only_too"}) {
        SCOPED_TRACE(exception);
        sqlca ca{};
        EXPECT_EQ(reconcile(ca, "T", exception), 0) << ca.sqlcode << " " << tokens(ca);
        EXPECT_EQ(ca.sqlcode, 0);
        EXPECT_EQ(flags() & SQLD_TCB_RECONCILE_PENDING, 0u) << "DRP reset";
        EXPECT_TRUE(fs::exists(base_ + ".ulk"));
        EXPECT_TRUE(fs::exists(base_ + ".exp"));
        EXPECT_FALSE(fs::exists(base_ + ".rid")) << "the work file goes";
        fs::remove(base_ + ".ulk");
        fs::remove(base_ + ".exp");
    }
    const std::string log = adminLog();
    EXPECT_NE(log.find("1010"), std::string::npos) << log;
    EXPECT_NE(log.find("1011"), std::string::npos) << log;
}

TEST_F(Reconcile, DrpLeftByAnEarlierRunIsResetAndKeptAcrossARestart) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        ASSERT_EQ(sqldTableAlter(agent, t_.poolId, t_.tableId, 0, SQLD_ALTER_RECONCILE_STATE,
                                 SQLD_TCB_RECONCILE_PENDING, SQLD_TCB_RECONCILE_PENDING, nullptr, "KVTOWNER", 8, "T", 1),
                  0);
        ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
    });
    harness_.reset();
    harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
    EXPECT_NE(flags() & SQLD_TCB_RECONCILE_PENDING, 0u) << "kept in the catalog";
    sqlca ca{};
    EXPECT_EQ(reconcile(ca), 0) << tokens(ca);
    EXPECT_EQ(flags() & SQLD_TCB_RECONCILE_PENDING, 0u);
}

TEST_F(Reconcile, ACheckPendingTableIsRefusedAndItsRidFileGoes) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, t_.poolId, t_.tableId, 0, 0, &tcb), 0);
        __atomic_or_fetch(&tcb->flags, SQLD_TCB_LOAD_MARK, __ATOMIC_ACQ_REL);  // the shared descriptor
        sqlca ca{};
        EXPECT_EQ(sqlurcon(agent, "KVTOWNER", "T", "", "", nullptr, base_.c_str(), sqlo_get_static_data(), &ca), -2554);
        EXPECT_EQ(ca.sqlcode, -2554);
        EXPECT_EQ(tokens(ca), "10\xFFTable in check pending state");
        EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLURECO");
        __atomic_and_fetch(&tcb->flags, ~uint32_t(SQLD_TCB_LOAD_MARK), __ATOMIC_ACQ_REL);
        ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
    });
    EXPECT_FALSE(fs::exists(base_ + ".rid")) << "deleted also after a failure";
    EXPECT_NE(adminLog().find("1014"), std::string::npos);
}

TEST_F(Reconcile, AnExistingRidFileIsRefusedAndLeftInPlace) {
    { std::ofstream(base_ + ".rid") << "someone else's"; }
    sqlca ca{};
    EXPECT_EQ(reconcile(ca), -2554);
    EXPECT_EQ(tokens(ca), "4\xFF" + base_ + ".rid");
    std::ifstream in(base_ + ".rid");
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "someone else's");
    EXPECT_EQ(flags() & SQLD_TCB_RECONCILE_PENDING, 0u) << "refused before the table was marked";
    // A report folder that is a link is refused before anything is made.
    fs::create_directory_symlink(scratch_.folder("reports"), scratch_.path() / "linked");
    base_ = (scratch_.path() / "linked" / "u").string();
    sqlca linked{};
    EXPECT_EQ(reconcile(linked), -2554);
    EXPECT_FALSE(fs::exists(scratch_.folder("reports") + "/u.ulk"));
}

TEST_F(Reconcile, ATableThatIsNotThereIsMinus204) {
    sqlca ca{};
    EXPECT_EQ(reconcile(ca, "NOSUCH"), -204);
    EXPECT_EQ(tokens(ca), "KVTOWNER.NOSUCH");
    EXPECT_FALSE(fs::exists(base_ + ".ulk")) << "nothing made";
}


// A file manager of the test: the values are file names; a name it holds
// as missing is an exception, its other answers are set by the test. Two
// managers: values starting "a:" belong to manager 11 ("DLFMA"), others
// to 12 ("DLFMB").
struct FakeManager {
    std::set<std::string> missing;
    bool noMetadata = false, down = false;
    std::map<int32_t, uint32_t> finishState{{11, SQLU_DL_STATE_COMPLETE}, {12, SQLU_DL_STATE_COMPLETE}};
    std::vector<std::pair<uint32_t, uint32_t>> exceptions;  // row id, column
    std::vector<std::pair<int32_t, uint32_t>> entries;      // manager, operation
    std::map<int32_t, uint32_t> entryState;
    std::function<void()> onFinish;  // run as the read ends
    SQLU_DATALINK_SUPPORT support{this, check, finish, exception, entry};

    static FakeManager& of(void* c) { return *static_cast<FakeManager*>(c); }
    static int32_t check(void* c, uint32_t, const uint8_t* value, uint32_t length, int32_t* manager, int32_t* kind,
                         char* name, uint32_t* reason) {
        const std::string file(reinterpret_cast<const char*>(value), length);
        const bool a = file.rfind("a:", 0) == 0;
        *manager = a ? 11 : 12;
        *kind = 1;
        std::snprintf(name, SQLU_DL_NAME_SIZE, "%s", a ? "DLFMA" : "DLFMB");
        if (of(c).noMetadata && !a) {
            *reason = 21;
            return SQLU_DL_NO_METADATA;
        }
        *reason = 5;
        return of(c).missing.count(file) ? SQLU_DL_FILE_MISSING : SQLU_DL_LINKED;
    }
    static int32_t finish(void* c, int32_t manager, uint32_t* state) {
        if (of(c).onFinish) of(c).onFinish();
        *state = of(c).finishState[manager];
        return 0;
    }
    static int32_t exception(void* c, uint32_t rid, uint32_t column) {
        of(c).exceptions.push_back({rid, column});
        return of(c).down ? SQLU_DL_MANAGERS_DOWN : 0;
    }
    static int32_t entry(void* c, int32_t manager, uint32_t operation, uint32_t* state) {
        of(c).entries.push_back({manager, operation});
        if (operation == SQLU_DL_ENTRY_SET) of(c).entryState[manager] = *state;
        if (operation == SQLU_DL_ENTRY_GET) *state = of(c).entryState[manager];
        return 0;
    }
};

// T (C1 INTEGER, C2 VARCHAR(40)) with six rows whose C2 names a file of
// either manager (row 3 null), and the exception table E with the time
// stamp and the message column. The linked column is C2 of T's and E's
// descriptors (E's without file link control), typed DATALINK while the
// test holds them: the engine makes no such column.
class ReconcileManager : public Reconcile {
protected:
    void SetUp() override {
        Reconcile::SetUp();
        sqlca ca{};
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER",
                                    "CREATE TABLE L (C1 INTEGER NOT NULL, C2 VARCHAR(40))", &ca), 0);
        ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER",
                                    "CREATE TABLE E (C1 INTEGER NOT NULL, C2 VARCHAR(40), TS TIMESTAMP, MSG VARCHAR(200))",
                                    &ca), 0);
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "L", &l_.poolId, &l_.tableId), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "E", &e_.poolId, &e_.tableId), 0);
        kvtCatalogSnapshotRelease(snap);
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, l_.poolId, l_.tableId, 0, 0, &tcb), 0);
            for (int32_t i = 1; i <= 6; ++i) {
                const std::string file = files_[i - 1];
                SQLD_VALUE v[2]{};
                v[0].column = 0;
                v[0].value = {SQLV_TYPE_INTEGER, 4, 0, 0, &i};
                v[1].column = 1;
                v[1].value = {SQLV_TYPE_VARCHAR, int16_t(file.size()), uint16_t(file.empty() ? SQLZ_VALUE_NULL : 0), 0,
                              const_cast<char*>(file.data())};
                SQLD_VALUE* values[] = {&v[0], &v[1]};
                uint32_t rid = 0;
                ASSERT_EQ(sqldRowInsert(agent, tcb, values, 2, &rid), 0);
                rids_[rid] = i;
            }
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        });
        sqluSetDatalinkSupport(&manager_.support);
    }
    void TearDown() override {
        sqluSetDatalinkSupport(nullptr);
        harness_->run([&](sqle_agent_privatecb* agent) {
            for (auto& [tcb, columns] : linked_) {
                tcb->columns = columns;
                (void)sqldUnfixTCB(agent, tcb);
            }
        });
        linked_.clear();
        Reconcile::TearDown();
    }
    // The linked column typed DATALINK in the descriptor the agent fixes next.
    void link(sqle_agent_privatecb* agent, const sqlr_tid& t, uint16_t flags) {
        SQLD_TCB* tcb = nullptr;
        ASSERT_EQ(sqldFixTCB(agent, t.poolId, t.tableId, 0, 0, &tcb), 0);
        if (tcb->columns[1].type == SQLV_TYPE_DATALINK) {
            (void)sqldUnfixTCB(agent, tcb);
            return;
        }
        copies_.emplace_back(tcb->columns, tcb->columns + tcb->columnCount);
        copies_.back()[1].type = SQLV_TYPE_DATALINK;
        copies_.back()[1].flags |= flags;
        linked_.push_back({tcb, tcb->columns});
        tcb->columns = copies_.back().data();
    }
    // L's descriptor is linked before the reconcile fixes it; E's as the
    // read ends, after the reconcile's commit of DRP has made the catalog
    // build its descriptors anew.
    int32_t reconcileL(sqlca& ca, const char* exception = "E") {
        int32_t rc = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            link(agent, l_, 0);
            manager_.onFinish = [&, agent] { link(agent, e_, 0x1000); };  // E: no file link control
            rc = sqlurcon(agent, "KVTOWNER", "L", "KVTOWNER", exception, nullptr, base_.c_str(), sqlo_get_static_data(),
                          &ca);
            manager_.onFinish = nullptr;
        });
        return rc;
    }
    uint32_t flagsOf(const sqlr_tid& t) {
        uint32_t f = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, t.poolId, t.tableId, 0, 0, &tcb), 0);
            f = tcb->flags;
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
        });
        return f;
    }
    // E's rows: C1, C2, the time stamp's bytes and the message.
    struct ExceptionRow {
        int32_t key;
        std::string file, stamp, message;
    };
    std::vector<ExceptionRow> exceptionRows() {
        std::vector<ExceptionRow> out;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            link(agent, e_, 0x1000);
            ASSERT_EQ(sqldFixTCB(agent, e_.poolId, e_.tableId, 0, 0, &tcb), 0);
            SQLD_SCAN* scan = nullptr;
            ASSERT_EQ(sqldScanOpen(agent, tcb, SQLD_SCAN_SHARE, SQLD_NO_RID, &scan), 0);
            SQLD_ROW row{};
            std::vector<sqlz_value> v(tcb->columnCount);
            while (sqldRowFetch(scan, &row) == 0) {
                ASSERT_EQ(sqldRowToValues(tcb, row.record, row.length, v.data(), tcb->columnCount), 0);
                ExceptionRow r{};
                std::memcpy(&r.key, v[0].data, 4);
                r.file.assign(static_cast<const char*>(v[1].data), size_t(v[1].length));
                r.stamp.assign(static_cast<const char*>(v[2].data), 10);
                r.message.assign(static_cast<const char*>(v[3].data), size_t(v[3].length));
                out.push_back(r);
            }
            (void)sqldmclo(scan);
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
            ASSERT_EQ(sqlrr_commit(agent, nullptr), 0);
        });
        return out;
    }

    const std::vector<std::string> files_{"a:/f1", "b:/f2", "", "a:/f4", "b:/f5", "b:/f6"};
    FakeManager manager_;
    sqlr_tid l_{}, e_{};
    std::map<uint32_t, int32_t> rids_;  // row id -> C1
    std::vector<std::vector<SQLD_COLUMN>> copies_;
    std::vector<std::pair<SQLD_TCB*, const SQLD_COLUMN*>> linked_;
};

TEST_F(ReconcileManager, MissingFilesCopyTheirRowsIntoTheExceptionTableWithTheTimeStamp) {
    manager_.missing = {"a:/f4", "b:/f2"};
    sqlca ca{};
    EXPECT_EQ(reconcileL(ca), 0) << tokens(ca) << diagFile("kvtdiag.log");
    EXPECT_EQ(ca.sqlcode, 0);
    const std::vector<ExceptionRow> rows = exceptionRows();
    ASSERT_EQ(rows.size(), 2u);
    std::set<int32_t> keys;
    for (const ExceptionRow& r : rows) {
        keys.insert(r.key);
        EXPECT_EQ(r.file, files_[size_t(r.key - 1)]);
        EXPECT_EQ(r.message, "00001L000130001000100005") << "one link column, column 1, reason 5";
        EXPECT_NE(r.stamp, std::string(10, '\0'));
        EXPECT_EQ(r.stamp, rows.front().stamp) << "one time stamp per reconcile";
    }
    EXPECT_EQ(keys, (std::set<int32_t>{2, 4}));
    ASSERT_EQ(manager_.exceptions.size(), 2u);
    EXPECT_LT(manager_.exceptions[0].first, manager_.exceptions[1].first) << "in row-id order";
    for (const auto& [rid, column] : manager_.exceptions) {
        EXPECT_EQ(column, 1u);
        EXPECT_TRUE(rids_[rid] == 2 || rids_[rid] == 4);
    }
    EXPECT_EQ(flagsOf(l_) & (SQLD_TCB_RECONCILE_PENDING | SQLD_TCB_RECONCILE_DEFERRED), 0u) << "DRP reset";
    // Both managers' entries set complete and cleaned up.
    EXPECT_EQ(manager_.entryState[11], uint32_t(SQLU_DL_STATE_COMPLETE));
    EXPECT_EQ(manager_.entryState[12], uint32_t(SQLU_DL_STATE_COMPLETE));
    size_t cleanups = 0;
    for (const auto& e : manager_.entries) cleanups += e.second == SQLU_DL_ENTRY_CLEANUP;
    EXPECT_EQ(cleanups, 2u);
    EXPECT_FALSE(fs::exists(base_ + ".rid"));
    EXPECT_NE(adminLog().find("1011"), std::string::npos);
}

TEST_F(ReconcileManager, AVerifyOnlyRunCopiesNothing) {
    manager_.missing = {"a:/f4"};
    sqlca ca{};
    EXPECT_EQ(reconcileL(ca, "VERIFY_ONLY"), 0) << tokens(ca);
    EXPECT_TRUE(manager_.exceptions.empty());
    EXPECT_TRUE(exceptionRows().empty());
}

// The managers' answers and the outcome: the code, the table's states, the
// administration log's entry.
struct ManagerCase {
    const char* name;
    bool down, noMetadata;
    uint32_t finishB;
    int32_t code;
    uint32_t states;
    const char* admin;
};
class ReconcileManagerAnswer : public ReconcileManager, public ::testing::WithParamInterface<ManagerCase> {};

TEST_P(ReconcileManagerAnswer, EndsWithItsCodeAndTableState) {
    const ManagerCase& c = GetParam();
    manager_.missing = {"b:/f5"};
    manager_.down = c.down;
    manager_.noMetadata = c.noMetadata;
    manager_.finishState[12] = c.finishB;
    sqlca ca{};
    EXPECT_EQ(reconcileL(ca), c.code) << tokens(ca) << diagFile("kvtdiag.log");
    EXPECT_EQ(ca.sqlcode, c.code);
    const uint32_t all = SQLD_TCB_RECONCILE_PENDING | SQLD_TCB_RECONCILE_DEFERRED | SQLD_TCB_RECONCILE_NOT_POSSIBLE;
    EXPECT_EQ(flagsOf(l_) & all, c.states);
    EXPECT_NE(adminLog().find(c.admin), std::string::npos) << adminLog();
    EXPECT_FALSE(fs::exists(base_ + ".rid")) << "deleted whatever the outcome";
    if (c.down) {
        EXPECT_EQ(exceptionRows().size(), 1u) << "the row copied all the same";
    }
    if (c.noMetadata) {
        EXPECT_EQ(tokens(ca), "DLFMB");
        EXPECT_NE(adminLog().find("1022"), std::string::npos);
        // A table in DRNP is refused from then on.
        fs::remove(base_ + ".ulk");
        fs::remove(base_ + ".exp");
        sqlca again{};
        EXPECT_EQ(reconcileL(again), -2554);
        EXPECT_EQ(tokens(again), "6\xFFTable in DRNP state");
    }
    if (c.finishB == SQLU_DL_STATE_PENDING) {
        EXPECT_EQ(manager_.entryState[12], uint32_t(SQLU_DL_STATE_PENDING)) << "the pending manager's entry set";
        EXPECT_NE(adminLog().find("1023"), std::string::npos) << "the pending manager";
        EXPECT_NE(adminLog().find("1024"), std::string::npos) << "the complete one";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Answers, ReconcileManagerAnswer,
    ::testing::Values(
        ManagerCase{"ManagerDown", true, false, SQLU_DL_STATE_COMPLETE, 1162, SQLD_TCB_RECONCILE_PENDING, "1014"},
        ManagerCase{"NoMetadata", false, true, SQLU_DL_STATE_COMPLETE, 1161, SQLD_TCB_RECONCILE_NOT_POSSIBLE, "1012"},
        ManagerCase{"Pending", false, false, SQLU_DL_STATE_PENDING, 2077,
                    SQLD_TCB_RECONCILE_PENDING | SQLD_TCB_RECONCILE_DEFERRED, "1013"}),
    [](const ::testing::TestParamInfo<ManagerCase>& i) { return std::string(i.param.name); });

// The exception processing over a ".rid" file the test writes: a length
// that is not a multiple of 12 is refused before any row is handed on.
TEST_F(ReconcileManager, ARidFileWhoseLengthIsNotAMultipleOf12IsAnErrorReadingIt) {
    const std::string name = scratch_.folder("reports") + "/cut.rid";
    const uint32_t record[3] = {rids_.begin()->first, 1, 5};
    for (size_t cut : {size_t(0), size_t(5), size_t(11)}) {
        SCOPED_TRACE(cut);
        {
            std::ofstream out(name, std::ios::binary | std::ios::trunc);
            out.write(reinterpret_cast<const char*>(record), sizeof record);
            out.write(reinterpret_cast<const char*>(record), std::streamsize(cut));
        }
        manager_.exceptions.clear();
        int32_t rc = 0;
        harness_->run([&](sqle_agent_privatecb* agent) {
            SQLD_TCB* tcb = nullptr;
            ASSERT_EQ(sqldFixTCB(agent, l_.poolId, l_.tableId, 0, 0, &tcb), 0);
            const uint8_t stamp[10] = {0x20, 0x26};
            rc = sqluSortAndProcessExceptions(agent, &manager_.support, tcb, nullptr, name.c_str(), stamp);
            ASSERT_EQ(sqldUnfixTCB(agent, tcb), 0);
        });
        if (cut == 0) {
            EXPECT_EQ(rc, 0);
            EXPECT_EQ(manager_.exceptions.size(), 1u);
        } else {
            EXPECT_NE(rc, 0);
            EXPECT_TRUE(manager_.exceptions.empty()) << "nothing handed on";
        }
    }
    EXPECT_NE(diagFile("kvtdiag.log").find("Error reading RID file"), std::string::npos);
}

// The route-in of request 21: refused while DATALINK support is off (no
// support installed: the engine's state); with the fake manager it runs
// the reconcile on the names it converts, and a pending reconcile's 2077
// stays, under the route-in's probe.
TEST_F(ReconcileManager, TheRouteInRefusesWithoutSupportAndKeepsThePendingWarning) {
    KVT_DATAUTIL_HOOKS hooks{};
    hooks.sqlurcon_route_in = reinterpret_cast<void*>(sqlurcon_route_in);
    struct Registered {
        explicit Registered(const KVT_DATAUTIL_HOOKS* h) { kvtDatautilRegister(h); }
        ~Registered() { kvtDatautilRegister(nullptr); }
    } registered(&hooks);
    auto text = [](const std::string& v) {
        zqtest::KvtTriplet t;
        t.kind = SQLE_KVTRA_TEXT_IN;
        t.bytes.assign(v.begin(), v.end());
        t.bytes.push_back(0);
        return t;
    };
    std::vector<zqtest::KvtTriplet> triplets{text("L"), text("KVTOWNER"), text("E"), text("KVTOWNER"), text(""),
                                             text(base_)};
    sqluSetDatalinkSupport(nullptr);
    uint32_t reply = 0;
    sqlca ca = harness_->utility(SQLE_REQUEST_RECONCILE, triplets, 0, &reply);
    EXPECT_EQ(ca.sqlcode, -2554);
    EXPECT_EQ(tokens(ca), "DATALINKS=NO. Set DATALINKS YES to use RECONCILE");
    EXPECT_EQ(reply, uint32_t(SQLE_REPLY_FAILED));
    EXPECT_FALSE(fs::exists(base_ + ".ulk")) << "nothing made";
    sqluSetDatalinkSupport(&manager_.support);
    manager_.finishState[12] = SQLU_DL_STATE_PENDING;
    harness_->run([&](sqle_agent_privatecb* agent) {
        link(agent, l_, 0);
        manager_.onFinish = [&, agent] { link(agent, e_, 0x1000); };
    });
    ca = harness_->utility(SQLE_REQUEST_RECONCILE, triplets, 0, &reply);
    manager_.onFinish = nullptr;
    EXPECT_EQ(ca.sqlcode, 2077) << tokens(ca) << diagFile("kvtdiag.log");
    EXPECT_EQ(std::string(ca.sqlerrp, 8), "SQLURCON");
    EXPECT_EQ(reply, 0u);
    EXPECT_NE(flagsOf(l_) & SQLD_TCB_RECONCILE_DEFERRED, 0u) << "DRDP";
}

}  // namespace
