// The utility calls of a page-store database against a started kvtinstd
// with the real datautil, as a user meets them: history scans and the
// quiesce with their failures (a bad alias or handle, a table that is no
// name, no connection, a node stopped or killed with SIGKILL under an open
// scan, and the calls again after the node's restart), the archive of the
// current log file, a backup interrupted from another thread or whose
// caller is killed with SIGKILL, and the load.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <filesystem>
#include <string>

#include "UtilRoutingTesting.h"
#include "boundedwait.h"
#include "cfgfile.h"
#include "sqle.h"
#include "sqlf.h"
#include "sqlu.h"

namespace {

namespace fs = std::filesystem;
using kvtpeerstest::ProgramRun;
using kvtutiltest::CliConnection;
using kvtutiltest::datautilHas;
using kvtutiltest::firstToken;
using kvtutiltest::HistoryRecord;

constexpr int32_t kBackupInterrupted = -2001;

class KvtUtilRoutingNode : public kvtutiltest::UtilityInstanceTest {
protected:
    void SetUp() override {
        kvtutiltest::UtilityInstanceTest::SetUp();
        if (HasFatalFailure()) return;
        const ProgramRun made = sql("CREATE TABLE UTIL.T (K INTEGER NOT NULL, NAME VARCHAR(20));\n"
                                    "INSERT INTO UTIL.T VALUES (1, 'one');\n");
        ASSERT_EQ(made.status, 0) << made.output << made.errors;
    }
    // A backup of SAMPLE that must succeed: its time stamp.
    std::string backedUp() {
        char applicationId[SQLU_APPLICATION_ID_SIZE] = "";
        char timestamp[SQLU_TIME_STAMP_SIZE] = "";
        uint32_t size = 0;
        EXPECT_EQ(backup(applicationId, timestamp, &size), 0) << m_last.sqlcode << " " << firstToken(m_last);
        return timestamp;
    }
    // A history scan of SAMPLE's backups opened: its entry count.
    int32_t openScan(uint16_t& handle, uint16_t& entries, const char* alias = "SAMPLE") {
        sqlca ca{};
        EXPECT_EQ(sqluhops(alias, nullptr, nullptr, &entries, &handle, SQLUH_LIST_BACKUP, nullptr, &ca), 0);
        return ca.sqlcode;
    }
    // The one image file of the images folder.
    std::string firstImage() {
        for (const auto& e : fs::recursive_directory_iterator(images()))
            if (e.is_regular_file()) return e.path();
        return "";
    }
    ::testing::AssertionResult nodeEnds() {
        return zqtest::waitUntil([&] { return nodePid("KVTT") == 0; }, "the node's end",
                                 std::chrono::milliseconds(60000));
    }
};

TEST_F(KvtUtilRoutingNode, HistoryCallsRefuseABadAliasOrHandleAndNeedTheNode) {
    if (!datautilHas("sqluhops_route_in")) GTEST_SKIP() << "this datautil has no history route-ins";
    uint16_t handle = 0, entries = 0;
    sqlca ca{};
    EXPECT_EQ(openScan(handle, entries, "NOSUCH"), SQLE_RC_ALIAS_NOT_FOUND);
    EXPECT_EQ(openScan(handle, entries, "BAD ALIAS"), SQLE_RC_ALIAS_NOT_FOUND);
    ASSERT_EQ(sqluhupd("NOSUCH", "20260101000000001", nullptr, nullptr, "X", &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_ALIAS_NOT_FOUND);
    ASSERT_EQ(sqluhprn(nullptr, "20260101000000", 0, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_ALIAS_NOT_FOUND);
    // A handle no scan of this process holds, and one that was closed.
    HistoryRecord record;
    ASSERT_EQ(sqluhgne(777, nullptr, &record.info(), &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_BAD_SCAN_HANDLE);
    ASSERT_EQ(openScan(handle, entries), 0);
    ASSERT_EQ(sqluhcls(handle, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    ASSERT_EQ(sqluhcls(handle, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_BAD_SCAN_HANDLE);
    ASSERT_EQ(sqluhgne(handle, nullptr, &record.info(), &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_BAD_SCAN_HANDLE);
    // No output for the count or the handle.
    ASSERT_EQ(sqluhops("SAMPLE", nullptr, nullptr, nullptr, &handle, SQLUH_LIST_BACKUP, nullptr, &ca), 0);
    EXPECT_LT(ca.sqlcode, 0);
    // With the node stopped every call says so.
    stopNode();
    EXPECT_EQ(openScan(handle, entries), SQLE_RC_NOT_STARTED);
    ASSERT_EQ(sqluhupd("SAMPLE", "20260101000000001", nullptr, nullptr, "X", &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_NOT_STARTED);
    ASSERT_EQ(sqluhprn("SAMPLE", "20260101000000", 1, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_NOT_STARTED);
}

// A scan open while its node is killed: the next entry is a communication
// error, the close frees this process's handle, and after the restart the
// history (kept on disk by the node) is scanned again.
TEST_F(KvtUtilRoutingNode, AScanOutlivesNoKilledNodeAndTheRestartedNodeScansAgain) {
    if (!datautilHas("sqluhops_route_in")) GTEST_SKIP() << "this datautil has no history route-ins";
    const std::string stamp = backedUp();
    ASSERT_EQ(stamp.size(), 14u);
    uint16_t handle = 0, entries = 0;
    ASSERT_EQ(openScan(handle, entries), 0);
    EXPECT_EQ(entries, 1u);
    const int pid = nodePid("KVTT");
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_TRUE(nodeEnds());
    HistoryRecord record;
    sqlca ca{};
    ASSERT_EQ(sqluhgne(handle, nullptr, &record.info(), &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_COMM_ERROR);
    ASSERT_EQ(sqluhcls(handle, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_COMM_ERROR);
    ASSERT_EQ(sqluhcls(handle, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_BAD_SCAN_HANDLE);
    startNode();
    ASSERT_EQ(openScan(handle, entries), 0);
    EXPECT_EQ(entries, 1u);
    HistoryRecord again;
    ASSERT_EQ(sqluhgne(handle, nullptr, &again.info(), &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    EXPECT_EQ(std::string(again.info().objectPart).substr(0, 14), stamp);
    ASSERT_EQ(sqluhgne(handle, nullptr, &again.info(), &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_NO_MORE_ENTRIES);
    ASSERT_EQ(sqluhcls(handle, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
}

// Two scans of one process at once each keep their own place.
TEST_F(KvtUtilRoutingNode, TwoScansAtOnceKeepTheirOwnPlaces) {
    if (!datautilHas("sqluhops_route_in")) GTEST_SKIP() << "this datautil has no history route-ins";
    const std::string first = backedUp();
    const std::string second = backedUp();
    ASSERT_NE(first, second);
    uint16_t a = 0, b = 0, entries = 0;
    ASSERT_EQ(openScan(a, entries), 0);
    EXPECT_EQ(entries, 2u);
    ASSERT_EQ(openScan(b, entries), 0);
    EXPECT_NE(a, b);
    HistoryRecord ra1, rb1, ra2;
    sqlca ca{};
    ASSERT_EQ(sqluhgne(a, nullptr, &ra1.info(), &ca), 0);
    ASSERT_EQ(sqluhgne(b, nullptr, &rb1.info(), &ca), 0);
    ASSERT_EQ(sqluhgne(a, nullptr, &ra2.info(), &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    EXPECT_STREQ(ra1.info().objectPart, rb1.info().objectPart);
    EXPECT_STRNE(ra1.info().objectPart, ra2.info().objectPart);
    EXPECT_EQ(sqluhcls(a, nullptr, &ca), 0);
    EXPECT_EQ(sqluhcls(b, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
}

TEST_F(KvtUtilRoutingNode, QuiesceNeedsAConnectionAndATableName) {
    sqlca ca{};
    // No connection of the thread.
    ASSERT_EQ(sqluvqdp_api("UTIL.T", SQLU_QUIESCEMODE_SHARE, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLU_RC_NO_CONNECTION);
    CliConnection connection("SAMPLE");
    ASSERT_TRUE(connection.connected());
    // Texts that are no table name, refused before anything travels.
    for (const char* bad : {"", "UTIL.", ".T", "A.B.C", "UTIL.T; DROP TABLE UTIL.T", "TOOLONGSCHEMA.T"}) {
        ASSERT_EQ(sqluvqdp_api(bad, SQLU_QUIESCEMODE_SHARE, nullptr, &ca), 0);
        EXPECT_LT(ca.sqlcode, 0) << bad;
    }
    ASSERT_EQ(sqluvqdp_api(nullptr, SQLU_QUIESCEMODE_SHARE, nullptr, &ca), 0);
    EXPECT_LT(ca.sqlcode, 0);
    // Each mode, then the reset; the table takes its rows again.
    for (int32_t mode : {SQLU_QUIESCEMODE_SHARE, SQLU_QUIESCEMODE_INTENT_UPDATE, SQLU_QUIESCEMODE_EXCLUSIVE}) {
        ASSERT_EQ(sqluvqdp_api("UTIL.T", mode, nullptr, &ca), 0);
        EXPECT_EQ(ca.sqlcode, 0) << mode << " " << firstToken(ca);
        ASSERT_EQ(sqluvqdp_api("UTIL.T", SQLU_QUIESCEMODE_RESET, nullptr, &ca), 0);
        EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    }
    EXPECT_TRUE(connection.exec("INSERT INTO UTIL.T VALUES (2, 'two')"));
}

// The node stopped under a connection of the caller: the quiesce says so.
TEST_F(KvtUtilRoutingNode, QuiesceOfAStoppedNodeSaysSo) {
    CliConnection connection("SAMPLE");
    ASSERT_TRUE(connection.connected());
    ASSERT_EQ(run("kvtstop", {"NOMSG", "FORCE"}).status, 0);
    sqlca ca{};
    ASSERT_EQ(sqluvqdp_api("UTIL.T", SQLU_QUIESCEMODE_SHARE, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_NOT_STARTED);
}

// A backup interrupted from another thread while it runs ends with the
// utility's interrupt code (and leaves no image) or completes; either way the node serves on and the
// next backup makes an image that verifies.
TEST_F(KvtUtilRoutingNode, AnInterruptedBackupLeavesTheNodeServing) {
    ASSERT_EQ(sql("INSERT INTO UTIL.T SELECT K + 10, NAME FROM UTIL.T;\n").status, 0);
    std::atomic<bool> done{false};
    std::atomic<int32_t> code{1};
    std::thread caller([&] {
        char applicationId[SQLU_APPLICATION_ID_SIZE] = "", timestamp[SQLU_TIME_STAMP_SIZE] = "";
        uint32_t size = 0;
        code = backup(applicationId, timestamp, &size);
        done = true;
    });
    // Interrupts until the call has ended (sqleintr_api is a no-op while
    // nothing runs), at most for the wait's bound.
    EXPECT_TRUE(zqtest::waitUntil([&] {
        (void)sqleintr_api();
        return done.load();
    }, "the interrupted backup's end", std::chrono::milliseconds(120000)));
    caller.join();
    // The backup's own interrupt code, or done before the first interrupt.
    EXPECT_TRUE(code == 0 || code == kBackupInterrupted) << code;
    // An interrupted backup leaves no image behind.
    if (code == kBackupInterrupted) EXPECT_EQ(firstImage(), "");
    fs::remove_all(images());
    EXPECT_EQ(backedUp().size(), 14u);
    const ProgramRun verified = runPath({KVTIMG_PROGRAM, "verify", firstImage()});
    EXPECT_EQ(verified.status, 0) << verified.output << verified.errors;
}

// The caller's process killed with SIGKILL while its backup runs in the
// node: the node ends the backup with the connection and serves on; the
// next backup makes an image that verifies.
TEST_F(KvtUtilRoutingNode, ACallerKilledMidBackupLeavesTheNodeServing) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        char applicationId[SQLU_APPLICATION_ID_SIZE] = "", timestamp[SQLU_TIME_STAMP_SIZE] = "";
        uint32_t size = 0;
        (void)backup(applicationId, timestamp, &size);
        _exit(0);
    }
    // Killed once its image has begun (or once it ended by itself).
    (void)zqtest::waitUntil([&] {
        std::error_code error;
        return !fs::is_empty(images(), error) || waitpid(child, nullptr, WNOHANG) == child;
    }, "the killed caller's image", std::chrono::milliseconds(60000));
    kill(child, SIGKILL);
    (void)waitpid(child, nullptr, 0);
    EXPECT_GT(nodePid("KVTT"), 0);
    // The node may still be ending the killed caller's backup in the folder.
    std::error_code ignored;
    fs::remove_all(images(), ignored);
    EXPECT_TRUE(zqtest::waitUntil([&] {
        char applicationId[SQLU_APPLICATION_ID_SIZE] = "", timestamp[SQLU_TIME_STAMP_SIZE] = "";
        uint32_t size = 0;
        return backup(applicationId, timestamp, &size) == 0;
    }, "a backup after the killed one", std::chrono::milliseconds(60000))) << m_last.sqlcode << " " << firstToken(m_last);
    const ProgramRun verified = runPath({KVTIMG_PROGRAM, "verify", firstImage()});
    EXPECT_EQ(verified.status, 0) << verified.output << verified.errors;
}

// The archive of the log file: refused while the database keeps no log
// for roll-forward, done (and recorded in the history) once LOGRETAIN is
// on; a node list that names no node is refused before anything travels.
TEST_F(KvtUtilRoutingNode, ArchiveLogNeedsARecoverableDatabase) {
    if (!datautilHas("sqlpkvtarchivelog_route_in")) GTEST_SKIP() << "this datautil has no archive-log route-in";
    sqlca ca{};
    ASSERT_EQ(sqluarchlog_api("SAMPLE", nullptr, nullptr, 1, 0, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, -2417) << firstToken(ca);
    ASSERT_EQ(sqluarchlog_api("NOSUCH", nullptr, nullptr, 1, 0, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_ALIAS_NOT_FOUND);
    const int16_t badNode[] = {-1};
    ASSERT_EQ(sqluarchlog_api("SAMPLE", nullptr, nullptr, 0, 1, badNode, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_PARAMETER_NOT_VALID);
    ASSERT_EQ(sqluarchlog_api("SAMPLE", nullptr, nullptr, 0, 1, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_PARAMETER_NOT_VALID);
    // LOGRETAIN on, taken by the database's next activation.
    stopNode();
    char retain[] = "1";
    sqlfupd item{kvt::inst::SQLF_DBTN_LOGRETAIN, retain};
    ASSERT_EQ(sqlfudb("SAMPLE", 1, &item, &ca), 0);
    ASSERT_EQ(ca.sqlcode, 0) << firstToken(ca);
    startNode();
    ASSERT_EQ(sqluarchlog_api("SAMPLE", nullptr, nullptr, 1, 0, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    const int16_t node0[] = {0};
    ASSERT_EQ(sqluarchlog_api("SAMPLE", nullptr, nullptr, 0, 1, node0, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    stopNode();
    ASSERT_EQ(sqluarchlog_api("SAMPLE", nullptr, nullptr, 1, 0, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_NOT_STARTED);
}

}  // namespace

namespace {

using kvtutiltest::CliConnection;
using kvtutiltest::firstToken;

// A load call's arguments: the source media, the action and the file type.
struct LoadArguments {
    kvtutiltest::MediaList media;
    sqlu_media_list& source = media.list;
    std::vector<char> action;
    sqluload_out out{};

    LoadArguments(char type, const std::vector<std::string>& files, const std::string& text) : media(type, files) {
        action.resize(sizeof(uint16_t) + text.size() + 1);
        auto* a = reinterpret_cast<sqlchar*>(action.data());
        a->length = uint16_t(text.size());
        std::memcpy(a->data, text.data(), text.size());
        out.sizeOfStruct = sizeof out;
    }
    sqlchar* actionText() { return reinterpret_cast<sqlchar*>(action.data()); }
    sqlca run(const char* fileType = "DEL", sqluload_in* in = nullptr, sqldcol* columns = nullptr) {
        sqlca ca{};
        EXPECT_EQ(sqluload_api(&source, nullptr, columns, actionText(), fileType, nullptr, nullptr, nullptr, 0, in,
                               &out, nullptr, nullptr, nullptr, nullptr, &ca),
                  0);
        return ca;
    }
};

// DEL lines of `rows` rows from `first` on, every 97th with a key that is
// no number (rejected by the load).
std::string delRows(int rows, int first, int& good) {
    std::string text;
    good = 0;
    for (int i = 0; i < rows; ++i) {
        const bool bad = i % 97 == 50;
        text += (bad ? "x" + std::to_string(i) : std::to_string(first + i)) + ",\"n" + std::to_string(i) + "\"\n";
        good += bad ? 0 : 1;
    }
    return text;
}

class KvtUtilRoutingLoad : public KvtUtilRoutingNode {};

// A DEL file of the server's loaded into a page-store table: the load's
// warning for the rejected rows and its counts come back, and the rows are the table's on
// disk (read by kvteng from the stopped node's files); REPLACE then takes
// the rows that were there away.
TEST_F(KvtUtilRoutingLoad, AServerFileLoadsIntoThePageStoreTable) {
    if (!datautilHas("sqluvtld_route_in")) GTEST_SKIP() << "this datautil has no load route-in";
    int good = 0;
    const std::string file = m_scratch.write("rows.del", delRows(300, 100, good));
    const auto loaded = [&](const char* action, sqluload_in* in) {
        CliConnection connection("SAMPLE");
        EXPECT_TRUE(connection.connected());
        LoadArguments load(SQLU_SERVER_LOCATION, {file}, action);
        const sqlca ca = load.run("DEL", in);
        EXPECT_EQ(load.out.sizeOfStruct, sizeof load.out);
        // The counts the node's load wrote back.
        EXPECT_EQ(load.out.rowsRead, 300u);
        EXPECT_EQ(load.out.rowsSkipped, 0u);
        EXPECT_EQ(load.out.rowsLoaded, uint32_t(good));
        EXPECT_EQ(load.out.rowsRejected, uint32_t(300 - good));
        EXPECT_EQ(load.out.rowsCommitted, 300u);
        return ca;
    };
    const auto rowsOnDisk = [&](const char* query) {
        stopNode();
        const ProgramRun read = sql(query);
        EXPECT_EQ(read.status, 0) << read.errors;
        startNode();
        return read.output;
    };
    sqluload_in in{};
    in.sizeOfStruct = sizeof in;
    in.savecnt = 100;
    sqlca ca = loaded("INSERT INTO UTIL.T", &in);
    EXPECT_EQ(ca.sqlcode, SQLU_RC_ROWS_REJECTED) << firstToken(ca);
    EXPECT_NE(rowsOnDisk("SELECT COUNT(*) FROM UTIL.T;\n").find(std::to_string(good + 1)), std::string::npos);
    EXPECT_NE(rowsOnDisk("SELECT NAME FROM UTIL.T WHERE K = 399;\n").find("n299"), std::string::npos);
    ca = loaded("replace into util.t", nullptr);
    EXPECT_EQ(ca.sqlcode, SQLU_RC_ROWS_REJECTED) << firstToken(ca);
    EXPECT_NE(rowsOnDisk("SELECT COUNT(*) FROM UTIL.T WHERE K < 100;\n").find("\n0\n"), std::string::npos);
    EXPECT_NE(rowsOnDisk("SELECT COUNT(*) FROM UTIL.T;\n").find("\n" + std::to_string(good) + "\n"),
              std::string::npos);
}

// LOAD QUERY of a load the node died in: the table is load pending, the
// query brings the phase line and the load's messages, then its counters;
// after TERMINATE the table is in its normal state and the query has
// nothing to tell. Arguments it cannot send are refused before anything
// travels.
TEST_F(KvtUtilRoutingLoad, LoadQueryShowsALoadTheNodeDiedInUntilItIsTerminated) {
    if (!datautilHas("sqluqagt")) GTEST_SKIP() << "this datautil has no load query";
    int good = 0;
    const std::string file = m_scratch.write("rows.del", delRows(300, 100, good));
    struct Query {
        std::vector<int32_t> codes;
        sqluloadqry_out out{};
        sqlca ca{};
        static void add(void* self, const sqlca* m) { static_cast<Query*>(self)->codes.push_back(m->sqlcode); }
        explicit Query(const char* name = "UTIL.T", int32_t kind = SQLU_LOADQUERY_TABLE,
                       int32_t mode = SQLU_LOADQUERY_ALL_MESSAGES) {
            out.sizeOfStruct = sizeof out;
            EXPECT_EQ(sqluqload_api(name, kind, mode, &Query::add, this, &out, &ca), 0);
        }
    };
    EXPECT_EQ(Query().ca.sqlcode, SQLU_RC_NO_CONNECTION);
    stopNode();
    setenv("KVT_KILLPOINT", "loadcp.recorded:2", 1);
    startNode();
    unsetenv("KVT_KILLPOINT");
    {
        CliConnection connection("SAMPLE");
        ASSERT_TRUE(connection.connected());
        sqluload_in in{};
        in.sizeOfStruct = sizeof in;
        in.savecnt = 100;
        EXPECT_LT(LoadArguments(SQLU_SERVER_LOCATION, {file}, "INSERT INTO UTIL.T").run("DEL", &in).sqlcode, 0)
            << "the node dies at a consistency point";
    }
    (void)run("kvtstop", {"NOMSG", "FORCE"});
    startNode();
    CliConnection connection("SAMPLE");
    ASSERT_TRUE(connection.connected());
    const Query pending;
    ASSERT_GE(pending.ca.sqlcode, 0) << firstToken(pending.ca);
    EXPECT_NE(pending.out.tableState & 0x40, 0u) << "load pending";
    ASSERT_FALSE(pending.codes.empty());
    EXPECT_EQ(pending.codes.front(), 3532) << "the phase line first";
    // The load's own messages follow the phase lines: its start (3501) and
    // the rows it rejected (3185 for each).
    EXPECT_NE(std::find(pending.codes.begin(), pending.codes.end(), 3501), pending.codes.end());
    EXPECT_EQ(std::count(pending.codes.begin(), pending.codes.end(), 3185), 300 - good);
    EXPECT_GE(pending.out.rowsRead, 100u);
    EXPECT_LE(pending.out.rowsRead, 300u);
    // Message mode 1: the phase lines only, the same counters.
    const Query quiet("UTIL.T", SQLU_LOADQUERY_TABLE, SQLU_LOADQUERY_NO_MESSAGES);
    EXPECT_LE(quiet.codes.size(), pending.codes.size());
    EXPECT_EQ(quiet.out.rowsRead, pending.out.rowsRead);
    EXPECT_GE(LoadArguments(SQLU_SERVER_LOCATION, {file}, "TERMINATE INTO UTIL.T").run().sqlcode, 0);
    const Query ended;
    EXPECT_GE(ended.ca.sqlcode, 0) << firstToken(ended.ca);
    EXPECT_EQ(ended.out.tableState & 0x40, 0u);
    EXPECT_TRUE(ended.codes.empty());
    EXPECT_EQ(ended.out.rowsRead, 0u);
    EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM UTIL.T"), "1") << "TERMINATE leaves the rows before the load";
    struct Bad {
        const char* name;
        int32_t kind, mode;
        std::string token;
    } const bad[] = {
        {"UTIL.T; DROP TABLE UTIL.T", SQLU_LOADQUERY_TABLE, 0, "table"},
        {"tmp/load", SQLU_LOADQUERY_PATH, 0, "name"},
        {"UTIL.T", 7, 0, "kind"},
        {"UTIL.T", SQLU_LOADQUERY_TABLE, 5, "messageMode"},
        {"", SQLU_LOADQUERY_TABLE, 0, "name"},
    };
    for (const Bad& b : bad) {
        const Query q(b.name, b.kind, b.mode);
        EXPECT_EQ(q.ca.sqlcode, SQLE_RC_PARAMETER_NOT_VALID) << b.name;
        EXPECT_EQ(firstToken(q.ca), b.token) << b.name;
    }
    // A table the database does not know is the node's to refuse.
    EXPECT_EQ(Query("UTIL.NOSUCH").ca.sqlcode, -2306);
}

// A load interrupted from another thread while it runs: it ends with the
// interrupt's code and leaves the table load pending (or it had completed
// before the first interrupt); LOAD QUERY shows the pending load, the node
// serves on, and RESTART with the same input loads every row once.
TEST_F(KvtUtilRoutingLoad, AnInterruptedLoadIsPendingUntilItsRestartLoadsEveryRowOnce) {
    if (!datautilHas("sqluqagt")) GTEST_SKIP() << "this datautil has no load query";
    int good = 0;
    const std::string file = m_scratch.write("rows.del", delRows(200000, 100, good));
    std::atomic<bool> done{false};
    std::atomic<int32_t> code{1};
    std::thread caller([&] {
        // The load runs on this thread's own connection.
        CliConnection own("SAMPLE");
        EXPECT_TRUE(own.connected());
        code = LoadArguments(SQLU_SERVER_LOCATION, {file}, "INSERT INTO UTIL.T").run().sqlcode;
        done = true;
    });
    EXPECT_TRUE(zqtest::waitUntil([&] {
        (void)sqleintr_api();
        return done.load();
    }, "the interrupted load's end", std::chrono::milliseconds(120000)));
    caller.join();
    if (code >= 0) GTEST_SKIP() << "the load ended before the first interrupt reached it";
    EXPECT_EQ(code, -3005) << "the load's interrupt code";
    {
        CliConnection connection("SAMPLE");
        ASSERT_TRUE(connection.connected());
        sqluloadqry_out out{};
        out.sizeOfStruct = sizeof out;
        sqlca ca{};
        ASSERT_EQ(sqluqload_api("UTIL.T", SQLU_LOADQUERY_TABLE, SQLU_LOADQUERY_NO_MESSAGES, nullptr, nullptr, &out, &ca),
                  0);
        EXPECT_GE(ca.sqlcode, 0) << firstToken(ca);
        EXPECT_NE(out.tableState & 0x40, 0u) << "load pending";
        LoadArguments again(SQLU_SERVER_LOCATION, {file}, "RESTART INTO UTIL.T");
        const sqlca restarted = again.run();
        EXPECT_GE(restarted.sqlcode, 0) << firstToken(restarted);
        EXPECT_EQ(again.out.rowsLoaded, uint32_t(good));
    }
    // Counted on a connection made after the load.
    CliConnection after("SAMPLE");
    EXPECT_EQ(after.scalar("SELECT COUNT(*) FROM UTIL.T"), std::to_string(good + 1));
}


// A connection made before a load, and one made after, count the same
// rows once the load has ended: the load writes its pages past the buffer
// pool, and the table's pages that every agent scans follow its page 0.
TEST_F(KvtUtilRoutingLoad, AConnectionMadeBeforeALoadSeesItsRows) {
    if (!datautilHas("sqluvtld_route_in")) GTEST_SKIP() << "this datautil has no load route-in";
    int good = 0;
    const std::string file = m_scratch.write("rows.del", delRows(2000, 100, good));
    CliConnection before("SAMPLE");
    ASSERT_TRUE(before.connected());
    EXPECT_EQ(before.scalar("SELECT COUNT(*) FROM UTIL.T"), "1");
    EXPECT_GE(LoadArguments(SQLU_SERVER_LOCATION, {file}, "INSERT INTO UTIL.T").run().sqlcode, 0);
    EXPECT_EQ(before.scalar("SELECT COUNT(*) FROM UTIL.T"), std::to_string(good + 1));
    EXPECT_EQ(before.scalar("SELECT MAX(K) FROM UTIL.T"), "2099");
    CliConnection after("SAMPLE");
    EXPECT_EQ(after.scalar("SELECT COUNT(*) FROM UTIL.T"), std::to_string(good + 1));
    // REPLACE: the earlier row goes, on both connections.
    EXPECT_GE(LoadArguments(SQLU_SERVER_LOCATION, {file}, "REPLACE INTO UTIL.T").run().sqlcode, 0);
    EXPECT_EQ(before.scalar("SELECT COUNT(*) FROM UTIL.T"), std::to_string(good));
    EXPECT_EQ(after.scalar("SELECT COUNT(*) FROM UTIL.T WHERE K < 100"), "0");
}

// Calls the load refuses before anything travels, and those the node does.
TEST_F(KvtUtilRoutingLoad, ALoadItCannotRunIsRefusedAndChangesNothing) {
    if (!datautilHas("sqluvtld_route_in")) GTEST_SKIP() << "this datautil has no load route-in";
    int good = 0;
    const std::string file = m_scratch.write("rows.del", delRows(10, 100, good));
    // No connection of the thread.
    EXPECT_EQ(LoadArguments(SQLU_SERVER_LOCATION, {file}, "INSERT INTO UTIL.T").run().sqlcode, SQLU_RC_NO_CONNECTION);
    CliConnection connection("SAMPLE");
    ASSERT_TRUE(connection.connected());
    struct Case {
        char type;
        std::string file, action, fileType;
        int32_t code;
        std::string token;
    } const cases[] = {
        {SQLU_SERVER_LOCATION, file, "UPSERT INTO UTIL.T", "DEL", SQLE_RC_PARAMETER_NOT_VALID, "action"},
        {SQLU_SERVER_LOCATION, file, "INSERT INTO UTIL.T; DROP TABLE UTIL.T", "DEL", SQLE_RC_PARAMETER_NOT_VALID,
         "action"},
        {SQLU_SERVER_LOCATION, file, "INSERT INTO UTIL.T (K)", "DEL", SQLU_RC_NOT_SUPPORTED, "columns"},
        {SQLU_SERVER_LOCATION, file, "INSERT INTO UTIL.T FOR EXCEPTION UTIL.E", "DEL", SQLU_RC_NOT_SUPPORTED,
         "FOR EXCEPTION"},
        {SQLU_SERVER_LOCATION, file, "INSERT INTO UTIL.T", "WSF", SQLU_RC_FILE_TYPE, "WSF"},
        {SQLU_SERVER_LOCATION, "rows.del", "INSERT INTO UTIL.T", "DEL", SQLE_RC_PARAMETER_NOT_VALID, "media_entry"},
        {'T', file, "INSERT INTO UTIL.T", "DEL", SQLE_RC_PARAMETER_NOT_VALID, "media_type"},
    };
    for (const Case& c : cases) {
        const sqlca ca = LoadArguments(c.type, {c.file}, c.action).run(c.fileType.c_str());
        EXPECT_EQ(ca.sqlcode, c.code) << c.action << " " << c.fileType;
        EXPECT_EQ(firstToken(ca), c.token) << c.action;
    }
    sqluload_in in{};
    in.sizeOfStruct = sizeof in;
    in.non_recoverable = 1;
    EXPECT_EQ(LoadArguments(SQLU_SERVER_LOCATION, {file}, "INSERT INTO UTIL.T").run("DEL", &in).sqlcode,
              SQLU_RC_NOT_SUPPORTED);
    in = {};
    EXPECT_EQ(LoadArguments(SQLU_SERVER_LOCATION, {file}, "INSERT INTO UTIL.T").run("DEL", &in).sqlcode,
              SQLE_RC_PARAMETER_NOT_VALID);
    // The node's own refusals: a table that is not there, a file that is not.
    EXPECT_LT(LoadArguments(SQLU_SERVER_LOCATION, {file}, "INSERT INTO UTIL.NOSUCH").run().sqlcode, 0);
    EXPECT_LT(LoadArguments(SQLU_SERVER_LOCATION, {file + ".gone"}, "INSERT INTO UTIL.T").run().sqlcode, 0);
    EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM UTIL.T"), "1");
}

// The caller's own files go as client media: the node reads them through
// the client-data conversation only (the caller streams them), never by
// their paths; the rows are the table's on disk (read by kvteng from the
// stopped node's files).
TEST_F(KvtUtilRoutingLoad, TheCallersOwnFilesGoAsClientMedia) {
    if (!datautilHas("sqluvtld_route_in")) GTEST_SKIP() << "this datautil has no load route-in";
    int good = 0;
    const std::string file = m_scratch.write("rows.del", delRows(300, 100, good));
    sqlca ca{};
    {
        CliConnection connection("SAMPLE");
        ASSERT_TRUE(connection.connected());
        LoadArguments load(SQLU_LOCAL_MEDIA, {file}, "INSERT INTO UTIL.T");
        ca = load.run();
        EXPECT_EQ(load.out.rowsRead, 300u);
        EXPECT_EQ(load.out.rowsLoaded, uint32_t(good));
        EXPECT_EQ(load.out.rowsRejected, uint32_t(300 - good));
    }
    EXPECT_EQ(ca.sqlcode, SQLU_RC_ROWS_REJECTED) << firstToken(ca);
    // The table holds the row before the load and every good row of the
    // file, each once, as the stopped node's files give them.
    std::string expected = "1,\"one\"\n";
    for (int i = 0; i < 300; ++i)
        if (i % 97 != 50) expected += std::to_string(100 + i) + ",\"n" + std::to_string(i) + "\"\n";
    stopNode();
    const ProgramRun dumped = run("kvteng", {"dump", folder(), "UTIL.T", "--canonical-csv"});
    startNode();
    EXPECT_EQ(dumped.status, 0) << dumped.errors;
    EXPECT_EQ(dumped.output, expected);
}

// The node stopped under the caller's connection: the load says so.
TEST_F(KvtUtilRoutingLoad, ALoadOfAStoppedNodeSaysSo) {
    CliConnection connection("SAMPLE");
    ASSERT_TRUE(connection.connected());
    ASSERT_EQ(run("kvtstop", {"NOMSG", "FORCE"}).status, 0);
    int good = 0;
    const std::string file = m_scratch.write("rows.del", delRows(10, 100, good));
    EXPECT_EQ(LoadArguments(SQLU_SERVER_LOCATION, {file}, "INSERT INTO UTIL.T").run().sqlcode, SQLE_RC_NOT_STARTED);
}

}  // namespace
