// The datautil hook table, loaded by name and registered: the test
// datautil answers its route-in on a database agent of the embedded
// harness with its outputs and sqlca, a missing export answers -901 naming
// it, an interrupt or a force ends a route-in that waits, and a library of
// the name outside the install's lib folder is never taken; a crash of the
// harness leaves the files as a kill does and the next open restarts them;
// a backup or restore paused in the application's utility slot is ended
// with caller action 0x9999 when the application ends.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "kvtnumbers.h"
#include "kvtsql.h"
#include "sqle.h"
#include "probedatautil.h"
#include <dlfcn.h>
#include "sqlt.h"
#include "targetpaths.h"

namespace {

using zqtest::KvtTriplet;

std::vector<uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }
std::vector<uint8_t> wordOf(int32_t v) {
    std::vector<uint8_t> b(4);
    std::memcpy(b.data(), &v, 4);
    return b;
}
// The probe's count, from the library as the harness loaded it (the test
// program does not link it: a library loaded before would be the one the
// loader hands back, from wherever it came).
int probeCount(int which) {
    void* handle = dlopen(PROBE_DATAUTIL, RTLD_NOW | RTLD_NOLOAD);
    if (!handle) return -1;
    auto count = reinterpret_cast<int (*)(int)>(dlsym(handle, "probeCount"));
    const int n = count ? count(which) : -1;
    dlclose(handle);
    return n;
}

std::string tokenOf(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

class KvtHarnessUtility : public ::testing::Test {
protected:
    void SetUp() override {
        sqltSetDiagPath(scratch_.path().c_str());
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.file("db"));
        ASSERT_EQ(harness_->openCode(), 0);
        ASSERT_EQ(harness_->registerDatautil(PROBE_DATAUTIL), 0);
    }
    void TearDown() override {
        harness_.reset();
        sqltSetDiagPath(nullptr);
    }
    // A load request: the SQL code asked for, a text, and two outputs.
    std::vector<KvtTriplet> loadTriplets(int32_t code) {
        return {{SQLE_KVTRA_U32_IN, wordOf(code)},
                {SQLE_KVTRA_TEXT_IN, bytesOf("KVTOWNER.STAFF")},
                {SQLE_KVTRA_U32_OUT, std::vector<uint8_t>(4, 0xEE)},
                {SQLE_KVTRA_OUTPUT | 1, std::vector<uint8_t>(20, 0xEE)}};
    }

    zqtest::ScratchFolder scratch_{"kvtharness"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
};

TEST_F(KvtHarnessUtility, RouteInRunsOnAnAgentAndCommitsThroughTheHooks) {
    const int commits = probeCount(PROBE_COUNT_COMMITS);
    std::vector<KvtTriplet> t = loadTriplets(0);
    uint32_t reply = 0xFFFF;
    const sqlca ca = harness_->utility(SQLE_REQUEST_LOAD, t, 0, &reply);
    EXPECT_EQ(ca.sqlcode, 0) << tokenOf(ca);
    EXPECT_EQ(reply, 0u);
    // Inputs in order into outputs in order: the code word, then the text cut to fit.
    EXPECT_EQ(t[2].bytes, wordOf(0));
    std::vector<uint8_t> text = bytesOf("KVTOWNER.STAFF");
    text.resize(20, 0);
    EXPECT_EQ(t[3].bytes, text);
    // The route-in's commit ran the commit callback the table handed to the units of work.
    EXPECT_EQ(probeCount(PROBE_COUNT_COMMITS), commits + 1);
}

TEST_F(KvtHarnessUtility, RouteInAnswersTheCodeAskedFor) {
    std::vector<KvtTriplet> t = loadTriplets(-2554);
    uint32_t reply = 0;
    EXPECT_EQ(harness_->utility(SQLE_REQUEST_LOAD, t, 0, &reply).sqlcode, -2554);
    EXPECT_EQ(reply, uint32_t(SQLE_REPLY_ERROR));
}

TEST_F(KvtHarnessUtility, MissingExportAnswers901NamingIt) {
    std::vector<KvtTriplet> t = loadTriplets(0);
    uint32_t reply = 0;
    const sqlca ca = harness_->utility(SQLE_REQUEST_RECONCILE, t, 0, &reply);
    EXPECT_EQ(ca.sqlcode, -901);
    EXPECT_EQ(tokenOf(ca), "sqlurcon_route_in");
    EXPECT_EQ(reply, uint32_t(SQLE_REPLY_FAILED));
    EXPECT_EQ(t[2].bytes, std::vector<uint8_t>(4, 0xEE)) << "no route-in ran";
    EXPECT_EQ(harness_->utility(999, t).sqlcode, -901) << "a type without a route-in";
}

TEST_F(KvtHarnessUtility, RouteInOffAnAgentRefusesToRun) {
    sqlca ca{};
    std::vector<uint64_t> memory(8);
    auto* request = reinterpret_cast<sqle_kvtra*>(memory.data());
    kvtRequestInit(request, SQLE_REQUEST_LOAD, 1);
    request->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
    zqtest::BoundedThread([&] {
        uint32_t edu = 0;
        kvtEduAdoptThread("kvtnoagent", &edu);
        EXPECT_EQ(kvtDatautilRouteIn(request), uint32_t(SQLE_REPLY_FAILED));
        kvtEduReleaseThread();
    }).join("a route-in off an agent");
    EXPECT_EQ(ca.sqlcode, PROBE_SQL_NOT_AN_AGENT);
}

// A route-in that waits is ended by the interrupt of its application (the
// channel's INTERRUPT) or by a force (-1224).
TEST_F(KvtHarnessUtility, InterruptOrForceEndsAWaitingRouteIn) {
    struct Case {
        int (*send)(sqle_appcb*);
        int32_t sqlcode;
    };
    for (const Case c : {Case{kvtAgentInterrupt, PROBE_SQL_INTERRUPTED}, Case{kvtAgentForce, PROBE_SQL_FORCED}}) {
        const int started = probeCount(PROBE_COUNT_ROUTE_INS);
        std::vector<KvtTriplet> t = loadTriplets(PROBE_WAIT);
        sqlca ca{};
        zqtest::BoundedThread caller([&] { ca = harness_->utility(SQLE_REQUEST_LOAD, t); });
        ASSERT_TRUE(zqtest::waitUntil([&] { return probeCount(PROBE_COUNT_ROUTE_INS) > started; }, "the route-in"));
        ASSERT_TRUE(zqtest::waitUntil([&] { return c.send(&harness_->application()) == 1; }, "the agent"));
        caller.join("the end of the interrupted route-in");
        EXPECT_EQ(ca.sqlcode, c.sqlcode);
    }
}

// A backup or restore paused between the calls of its conversation keeps
// its control block in the application's utility slot: the application's
// end hands it back to the utility's route-in with the abort action, once;
// an application without one calls no route-in.
class EngineBackupServicesApplicationEnd : public KvtHarnessUtility {
protected:
    // A follow-up call of a conversation with its caller action.
    std::vector<KvtTriplet> followUp(uint32_t action) {
        return {{SQLE_KVTRA_U32_IN, wordOf(0)},
                {SQLE_KVTRA_U32_IN, wordOf(0)},
                {SQLE_KVTRA_U32_OUT, std::vector<uint8_t>(4)},
                {SQLE_KVTRA_U32_IN, wordOf(int32_t(action))}};
    }
    std::string readDiag() const {
        std::ifstream in(scratch_.file("kvtdiag.log"));
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(EngineBackupServicesApplicationEnd, APausedConversationIsAbortedWhenItsApplicationEnds) {
    for (uint16_t type : {uint16_t(SQLE_REQUEST_BACKUP_NEXT), uint16_t(SQLE_REQUEST_RESTORE)}) {
        SCOPED_TRACE(type);
        std::vector<KvtTriplet> t = followUp(0);
        ASSERT_EQ(harness_->utility(type, t).sqlcode, 0);
        ASSERT_NE(harness_->application().utilityBlock, nullptr) << "the conversation is paused";
        EXPECT_EQ(harness_->application().utilityRequest, type);
        // Later calls of the application find it still there.
        t = followUp(1);
        ASSERT_EQ(harness_->utility(type, t).sqlcode, 0);
        ASSERT_NE(harness_->application().utilityBlock, nullptr);
        const int aborts = probeCount(PROBE_COUNT_ABORTS), routeIns = probeCount(PROBE_COUNT_ROUTE_INS);
        EXPECT_EQ(harness_->endApplication(), 0);
        EXPECT_EQ(probeCount(PROBE_COUNT_ABORTS), aborts + 1);
        EXPECT_EQ(harness_->application().utilityBlock, nullptr);
        EXPECT_EQ(harness_->endApplication(), 0);
        EXPECT_EQ(probeCount(PROBE_COUNT_ROUTE_INS), routeIns + 1) << "the second end finds nothing to end";
    }
    EXPECT_NE(readDiag().find("ended with caller action 0x9999, SQL code 0"), std::string::npos) << readDiag();
}

// A conversation left open when the engine goes (the harness's end, as a
// node's stop) is ended before its database closes.
TEST_F(EngineBackupServicesApplicationEnd, AConversationLeftOpenIsEndedBeforeTheDatabaseCloses) {
    std::vector<KvtTriplet> t = followUp(0);
    ASSERT_EQ(harness_->utility(SQLE_REQUEST_BACKUP, t).sqlcode, 0);
    const int aborts = probeCount(PROBE_COUNT_ABORTS);
    // Held loaded here: the harness unloads it as it goes.
    void* held = dlopen(PROBE_DATAUTIL, RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(held, nullptr);
    harness_.reset();
    EXPECT_EQ(probeCount(PROBE_COUNT_ABORTS), aborts + 1);
    dlclose(held);
}

// Each node runs on its own thread, kernel control block and database.
TEST(KvtHarnessNodes, EachNodeRunsOnItsOwnKernelBlockAndDatabase) {
    zqtest::ScratchFolder scratch("kvtharnessnodes");
    sqltSetDiagPath(scratch.path().c_str());
    {
        zqtest::KvtEngineHarness harness(scratch.file("db"), 2);
        for (int node = 0; node < 2; ++node) {
            ASSERT_EQ(harness.openCode(node), 0);
            int16_t served = -1;
            int32_t staticNode = -1;
            const sqle_dbcb* db = nullptr;
            EXPECT_EQ(harness.run([&](sqle_agent_privatecb* agent) {
                served = sqlz_krcbp->nodeNumber;
                staticNode = sqlo_get_static_data()->nodeNumber;
                db = agent->database;
            }, node).sqlcode, 0);
            EXPECT_EQ(served, node);
            EXPECT_EQ(staticNode, node);
            EXPECT_EQ(db, &harness.database(node));
        }
        EXPECT_NE(std::string(harness.database(0).path), std::string(harness.database(1).path));
    }
    // A second harness reopens the databases the first made, from disk.
    zqtest::KvtEngineHarness again(scratch.file("db"), 2);
    EXPECT_EQ(again.openCode(0), 0);
    EXPECT_EQ(again.openCode(1), 0);
    sqltSetDiagPath(nullptr);
}

// A crash drops the database with nothing written (the log not marked
// consistent): the next open restarts it, the committed row is there and
// the row of a unit rolled back is not; the nodes are down meanwhile.
TEST(KvtHarnessCrash, CommittedRowsComeBackFromTheLogAfterACrash) {
    zqtest::ScratchFolder scratch("kvtharnesscrash");
    sqltSetDiagPath(scratch.path().c_str());
    zqtest::KvtEngineHarness harness(scratch.file("db"));
    ASSERT_EQ(harness.openCode(), 0);
    auto sql = [&](const std::vector<std::string>& statements, bool commit) {
        int32_t failed = 0;
        harness.run([&](sqle_agent_privatecb* agent) {
            KVT_SQL_SESSION* session = nullptr;
            ASSERT_EQ(kvtSqlSessionOpen(harness.database().catalog, agent, "KVTOWNER", &session), 0);
            sqlca ca{};
            for (const std::string& s : statements)
                if (kvtSqlExecute(session, s.c_str(), &ca) < 0 && !failed) failed = ca.sqlcode;
            if (commit) kvtSqlCommit(session, &ca);
            kvtSqlSessionClose(session);
        });
        return failed;
    };
    ASSERT_EQ(sql({"CREATE TABLE KEPT (K INTEGER, TAG VARCHAR(40))"}, true), 0);
    ASSERT_EQ(sql({"INSERT INTO KEPT VALUES (1, 'CRASHPROOF-ROW-7Q')"}, true), 0);
    ASSERT_EQ(sql({"INSERT INTO KEPT VALUES (2, 'ROLLED-BACK-ROW-7Q')"}, false), 0);
    bool down = false;
    harness.crash([&] { down = harness.database().catalog == nullptr; });
    EXPECT_TRUE(down);
    ASSERT_EQ(harness.openCode(), 0);
    std::string rows;
    harness.run([&](sqle_agent_privatecb* agent) {
        KVT_SQL_SESSION* session = nullptr;
        ASSERT_EQ(kvtSqlSessionOpen(harness.database().catalog, agent, "KVTOWNER", &session), 0);
        sqlca ca{};
        KVT_SQL_STMT* st = nullptr;
        const std::string text = "SELECT K, TAG FROM KEPT ORDER BY K";
        ASSERT_EQ(kvtSqlPrepare(session, text.c_str(), uint32_t(text.size()), &st, &ca), 0) << ca.sqlcode;
        while (kvtSqlStep(st, &ca) == 0) {
            char value[64];
            uint32_t length = 0;
            kvtSqlColumnCanonical(st, 1, value, sizeof value, &length);
            rows += std::string(value, length) + " ";
        }
        kvtSqlFinalize(st);
        kvtSqlSessionClose(session);
    });
    EXPECT_EQ(rows, "\"CRASHPROOF-ROW-7Q\" ");
    sqltSetDiagPath(nullptr);
}

// On a database agent an audit record goes to the database's own
// audit.log, made 0600, with the application's user.
TEST(KvtHarnessAudit, RecordsOfAnAgentGoToItsDatabasesAuditLog) {
    zqtest::ScratchFolder scratch("kvtharnessaudit");
    sqltSetDiagPath(scratch.path().c_str());
    zqtest::KvtEngineHarness harness(scratch.file("db"));
    ASSERT_EQ(harness.openCode(), 0);
    uint32_t status = 1;
    harness.run([&](sqle_agent_privatecb*) {
        sqlca ca{};
        EXPECT_EQ(sqlex_aud_rec_func(0, -2554, 0, 7, nullptr, &status, &ca), 0);
    });
    EXPECT_EQ(status, 0u);
    const std::string file = std::string(harness.database().path) + "/audit.log";
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::ifstream in(file);
    std::string line, more;
    ASSERT_TRUE(std::getline(in, line));
    EXPECT_FALSE(std::getline(in, more)) << "one record";
    EXPECT_NE(line.find("event=7 "), std::string::npos) << line;
    EXPECT_NE(line.find("sqlcode=-2554 "), std::string::npos) << line;
    EXPECT_NE(line.find("authid=KVTOWNER"), std::string::npos) << line;
    sqltSetDiagPath(nullptr);
}

// What the load test's child checks: 0 when every step held, else the
// number of the step that did not. Its folders go when it returns.
int loadOnlyFromTheInstall() {
    zqtest::ScratchFolder here("kvtdatautilcwd");
    std::filesystem::create_symlink(PROBE_DATAUTIL, here.file("libdatautil.so"));
    const std::filesystem::path before = std::filesystem::current_path();
    if (chdir(here.path().c_str()) != 0) return 10;
    int step = 0;
    {
        // No datautil in the install: the one in the current folder is not taken.
        zqtest::KvtTestInstall none(1, {}, {});
        if (kvtDatautilLoad() == 0) step = 11;
    }
    if (chdir(before.c_str()) != 0 || step) return step ? step : 10;
    zqtest::KvtTestInstall install(1, {}, {});
    install.linkLibrary(PROBE_DATAUTIL, "libdatautil.so");
    if (kvtDatautilLoad() != 0) return 12;
    const KVT_DATAUTIL_HOOKS* h = kvtDatautilHooks();
    if (!h->sqluvtld_route_in || !h->sqluCommitCallBack || h->sqlurcon_route_in) return 13;
    if (kvtDatautilLoad() != 0) return 14;  // loaded once
    // The library loaded by name answers a route-in on an agent of the harness.
    zqtest::ScratchFolder db("kvtdatautildb");
    zqtest::KvtEngineHarness harness(db.file("db"));
    std::vector<KvtTriplet> t = {{SQLE_KVTRA_U32_IN, wordOf(-2554)}, {SQLE_KVTRA_U32_OUT, std::vector<uint8_t>(4)}};
    if (harness.utility(SQLE_REQUEST_LOAD, t).sqlcode != -2554 || t[1].bytes != wordOf(-2554)) return 15;
    return 0;
}

TEST(KvtHarnessDatautilLoad, LoadedByNameFromTheInstallOnly) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // In a process of its own: the library, once loaded, stays.
    EXPECT_EXIT(std::_Exit(loadOnlyFromTheInstall()), ::testing::ExitedWithCode(0), "");
}

}  // namespace
