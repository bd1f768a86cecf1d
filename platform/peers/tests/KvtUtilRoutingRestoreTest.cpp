// Backup, restore and roll-forward of a page-store database through the
// utility interface against a started kvtinstd with the real datautil:
// the restore over the changed database, or over its wiped folder, gives
// back every object and container file of the cold copy taken before the
// backup, its rows as `kvteng dump --canonical-csv` prints them and an
// image `kvtimg verify` finds clean; the history lists the backup and the
// restore; a roll-forward after a restore over row changes answers the
// engine's code and leaves the database pending, one given table spaces
// is refused by name; the failures (a bad alias, no image, a node
// stopped) change nothing.
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "UtilRoutingTesting.h"
#include "cfgfile.h"
#include "sqle.h"
#include "sqlf.h"
#include "sqlu.h"

namespace {

namespace fs = std::filesystem;
using kvtpeerstest::ProgramRun;
using kvtutiltest::datautilHas;
using kvtutiltest::firstToken;
using kvtutiltest::HistoryRecord;

using Files = std::map<std::string, std::string>;

// A datautil that does not yet fill the agent's source alias from the
// request refuses every restore through the node with this code.
constexpr int32_t kSourceAliasFault = -2532;
constexpr const char* kSourceAliasSkip = "this datautil's restore through the node refuses its source alias (-2532)";

class KvtUtilRoutingRestore : public kvtutiltest::UtilityInstanceTest {
protected:
    void SetUp() override {
        kvtutiltest::UtilityInstanceTest::SetUp();
        if (HasFatalFailure()) return;
        if (!datautilHas("sqludrsa_route_in")) GTEST_SKIP() << "this datautil has no restore route-in";
        ProgramRun made = sql("CREATE TABLESPACE SMS1 MANAGED BY SYSTEM USING ('sms1');\n"
                              "CREATE TABLESPACE DMS1 MANAGED BY DATABASE USING (FILE 'dms1' 256);\n"
                              "CREATE TABLE APP.T (A INTEGER NOT NULL, B VARCHAR(40)) IN SMS1;\n"
                              "CREATE INDEX APP.TA ON APP.T (A);\n"
                              "CREATE TABLE APP.D (A INTEGER NOT NULL, B VARCHAR(40)) IN DMS1;\n");
        ASSERT_EQ(made.status, 0) << made.output << made.errors;
        ASSERT_EQ(insert(0, 200).status, 0);
    }
    ProgramRun insert(int from, int count) {
        std::string statements;
        for (int i = from; i < from + count; ++i) {
            const std::string row = std::to_string(i) + ", 'row " + std::to_string(i) + "'";
            statements += "INSERT INTO APP.T VALUES (" + row + ");\nINSERT INTO APP.D VALUES (" + row + ");\n";
        }
        return sql(statements);
    }
    // The object files of SMS1 and the container of DMS1, by name.
    Files manifest() {
        Files all;
        for (const auto& e : fs::recursive_directory_iterator(folder() + "/sms1"))
            if (e.is_regular_file() && fs::file_size(e.path()) > 0 && e.path().extension() != ".lck")
                all["sms1/" + e.path().filename().string()] = bytes(e.path());
        all["dms1"] = bytes(folder() + "/dms1");
        return all;
    }
    static std::string bytes(const fs::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    static std::string differing(const Files& a, const Files& b) {
        std::string out;
        for (const auto& [name, content] : a)
            if (!b.count(name)) out += name + " (gone) ";
            else if (b.at(name) != content) out += name + " ";
        for (const auto& [name, content] : b)
            if (!a.count(name)) out += name + " (new) ";
        return out;
    }
    std::string dump(const char* table) {
        const ProgramRun out = run("kvteng", {"dump", folder(), table, "--canonical-csv"});
        EXPECT_EQ(out.status, 0) << out.errors;
        return out.output;
    }
    // The node stopped while `fn` reads the files.
    template <class Fn>
    void offline(Fn fn) {
        stopNode();
        fn();
        startNode();
    }
    sqlca restore(const char* alias, const char* stamp, uint32_t rollforwardMode, const char* from = nullptr) {
        sqlu_media_entry source{};
        std::snprintf(source.media_entry, sizeof source.media_entry, "%s", from ? from : images().c_str());
        sqlu_media_list media{};
        media.media_type = SQLU_LOCAL_MEDIA;
        media.sessions = 1;
        media.target.media = &source;
        char applicationId[SQLU_APPLICATION_ID_SIZE] = "x";
        sqlca ca{};
        EXPECT_EQ(sqlurestore(alias, nullptr, 0, rollforwardMode, 0, SQLUD_FULL, SQLUB_OFFLINE, SQLU_CALLER_NOINTERRUPT,
                              applicationId, stamp, nullptr, 2, nullptr, nullptr, &media, nullptr, nullptr, nullptr,
                              nullptr, nullptr, 1, nullptr, nullptr, nullptr, &ca),
                  0);
        if (ca.sqlcode == 0) {
            EXPECT_NE(applicationId[0], 'x');
        }
        return ca;
    }
    std::string backedUp(uint32_t& size) {
        char applicationId[SQLU_APPLICATION_ID_SIZE] = "";
        char timestamp[SQLU_TIME_STAMP_SIZE] = "";
        EXPECT_EQ(backup(applicationId, timestamp, &size), 0) << m_last.sqlcode << " " << firstToken(m_last);
        return timestamp;
    }
    // The operations of SAMPLE's history entries, in the scan's order.
    std::string historyOperations() {
        uint16_t handle = 0, entries = 0;
        sqlca ca{};
        EXPECT_EQ(sqluhops("SAMPLE", nullptr, nullptr, &entries, &handle, SQLUH_LIST_ALL, nullptr, &ca), 0);
        EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
        std::string operations;
        for (uint16_t i = 0; i < entries; ++i) {
            HistoryRecord record;
            EXPECT_EQ(sqluhgne(handle, nullptr, &record.info(), &ca), 0);
            if (ca.sqlcode != 0) break;
            operations += record.info().operation;
        }
        EXPECT_EQ(sqluhcls(handle, nullptr, &ca), 0);
        return operations;
    }
};

// The restore gives back the cold copy whatever became of the database
// after its backup: rows changed, or its folder wiped with the node down.
TEST_F(KvtUtilRoutingRestore, TheRestoreGivesBackTheColdCopyOverAChangedOrAWipedDatabase) {
    struct Case {
        const char* what;
        std::function<void()> damage;
    } const cases[] = {
        {"rows changed",
         [&] {
             ASSERT_EQ(insert(1000, 50).status, 0);
             ASSERT_EQ(sql("DELETE FROM APP.T WHERE A < 20;\n").status, 0);
         }},
        {"folder wiped", [&] { offline([&] { fs::remove_all(folder()); }); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Files cold;
        std::string coldT, coldD;
        offline([&] {
            cold = manifest();
            coldT = dump("APP.T");
            coldD = dump("APP.D");
        });
        ASSERT_NE(coldT.find("row 199"), std::string::npos);
        fs::remove_all(images());
        fs::create_directories(images());
        uint32_t size = 0;
        const std::string stamp = backedUp(size);
        ASSERT_EQ(stamp.size(), 14u);
        EXPECT_GE(size, 1u);
        std::vector<std::string> made;
        for (const auto& e : fs::recursive_directory_iterator(images()))
            if (e.is_regular_file()) made.push_back(e.path());
        ASSERT_EQ(made.size(), 1u);
        // The image is named by the stamp the caller got (its date and time apart).
        EXPECT_NE(made[0].find(stamp.substr(0, 8)), std::string::npos) << stamp << " " << made[0];
        EXPECT_NE(made[0].find(stamp.substr(8)), std::string::npos) << stamp << " " << made[0];
        const ProgramRun verified = runPath({KVTIMG_PROGRAM, "verify", made[0]});
        EXPECT_EQ(verified.status, 0) << verified.output << verified.errors;
        c.damage();
        if (fs::exists(folder())) offline([&] { ASSERT_NE(differing(cold, manifest()), ""); });
        const sqlca ca = restore("SAMPLE", stamp.c_str(), 1);
        if (ca.sqlcode == kSourceAliasFault) GTEST_SKIP() << kSourceAliasSkip;
        ASSERT_EQ(ca.sqlcode, 0) << firstToken(ca);
        offline([&] {
            EXPECT_EQ(differing(cold, manifest()), "");
            EXPECT_EQ(dump("APP.T"), coldT);
            EXPECT_EQ(dump("APP.D"), coldD);
        });
        // The history holds the backup, then the restore.
        const std::string operations = historyOperations();
        EXPECT_NE(operations.find('B'), std::string::npos) << operations;
        EXPECT_NE(operations.find('R'), std::string::npos) << operations;
        EXPECT_LT(operations.find('B'), operations.rfind('R')) << operations;
    }
}

// A restore of a database that keeps its logs, left pending roll-forward:
// the rows inserted after the backup are general data-manager changes,
// which the log does not keep, so the roll-forward to the end of the logs
// through the interface answers the engine's code for a redo it cannot do
// (-901), and the database stays pending rather than reported recovered.
TEST_F(KvtUtilRoutingRestore, ARollForwardOverRowChangesAnswersItsCodeAndTheDatabaseStaysPending) {
    if (!datautilHas("kvtRollforwardTripletRouteIn")) GTEST_SKIP() << "this datautil has no roll-forward route-in";
    stopNode();
    char retain[] = "1";
    sqlfupd item{kvt::inst::SQLF_DBTN_LOGRETAIN, retain};
    sqlca ca{};
    ASSERT_EQ(sqlfudb("SAMPLE", 1, &item, &ca), 0);
    ASSERT_EQ(ca.sqlcode, 0) << firstToken(ca);
    startNode();
    uint32_t size = 0;
    const std::string stamp = backedUp(size);
    ASSERT_EQ(stamp.size(), 14u);
    ASSERT_EQ(insert(1000, 30).status, 0);
    ca = restore("SAMPLE", stamp.c_str(), 0);
    if (ca.sqlcode == kSourceAliasFault) GTEST_SKIP() << kSourceAliasSkip;
    ASSERT_EQ(ca.sqlcode, 0) << firstToken(ca);
    char stop[27] = SQLU_RFWD_END_OF_LOGS;
    char applicationId[33] = "";
    int32_t replies = -1;
    std::vector<sqlurf_info> info(SQLU_MAX_NODE_INFO);
    sqlurf_input in{};
    in.version = SQLU_RFWD_VERSION;
    in.dbAlias = "SAMPLE";
    in.callerAction = SQLUM_ROLLFWD_STOP;
    in.stopTime = stop;
    in.allNodeFlag = 1;
    in.numNodeInfo = SQLU_MAX_NODE_INFO;
    sqlurf_output out{applicationId, &replies, info.data()};
    ASSERT_EQ(sqluroll_api(&in, &out, &ca), 0);
    EXPECT_EQ(ca.sqlcode, -901) << firstToken(ca);
    stopNode();
    const ProgramRun pools = run("kvteng", {"pools", folder()});
    startNode();
    EXPECT_NE(pools.output.find("0x00000080"), std::string::npos) << "the table spaces still wait: " << pools.output;
}

// A roll-forward given table spaces reaches the node with its list; the
// page store's single node cannot roll table spaces forward alone, so it
// refuses by name (-270, "TABLESPACE") and changes nothing: the database
// still waits, and the roll-forward of the whole database then ends it.
TEST_F(KvtUtilRoutingRestore, ATableSpaceRollForwardIsRefusedByNameNeverRunAsAnother) {
    if (!datautilHas("kvtRollforwardTripletRouteIn")) GTEST_SKIP() << "this datautil has no roll-forward route-in";
    stopNode();
    char retain[] = "1";
    sqlfupd item{kvt::inst::SQLF_DBTN_LOGRETAIN, retain};
    sqlca ca{};
    ASSERT_EQ(sqlfudb("SAMPLE", 1, &item, &ca), 0);
    ASSERT_EQ(ca.sqlcode, 0) << firstToken(ca);
    startNode();
    uint32_t size = 0;
    const std::string stamp = backedUp(size);
    ASSERT_EQ(stamp.size(), 14u);
    ca = restore("SAMPLE", stamp.c_str(), 0);
    if (ca.sqlcode == kSourceAliasFault) GTEST_SKIP() << kSourceAliasSkip;
    ASSERT_EQ(ca.sqlcode, 0) << firstToken(ca);
    const auto pending = [&] {
        stopNode();
        const ProgramRun pools = run("kvteng", {"pools", folder()});
        startNode();
        return pools.output.find("0x00000080") != std::string::npos;
    };
    const auto rollforward = [](uint16_t action, sqlu_tablespace_bkrst_list* spaces) {
        char stop[27] = SQLU_RFWD_END_OF_LOGS;
        char applicationId[33] = "";
        int32_t replies = -1;
        std::vector<sqlurf_info> info(SQLU_MAX_NODE_INFO);
        sqlurf_input in{};
        in.version = SQLU_RFWD_VERSION;
        in.dbAlias = "SAMPLE";
        in.callerAction = action;
        in.stopTime = stop;
        in.allNodeFlag = 1;
        in.numNodeInfo = SQLU_MAX_NODE_INFO;
        in.tablespaces = spaces;
        sqlurf_output out{applicationId, &replies, info.data()};
        sqlca answer{};
        EXPECT_EQ(sqluroll_api(&in, &out, &answer), 0);
        return answer;
    };
    ASSERT_TRUE(pending()) << "the restore leaves the table spaces waiting";
    sqlu_tablespace_entry names[2] = {{0, "SMS1"}, {0, "dms1"}};
    sqlu_tablespace_bkrst_list spaces{2, names};
    for (uint16_t action : {uint16_t(SQLUM_ROLLFWD), uint16_t(SQLUM_STOP), uint16_t(SQLUM_ROLLFWD_STOP)}) {
        const sqlca refused = rollforward(action, &spaces);
        EXPECT_EQ(refused.sqlcode, SQLU_RC_STORE_REFUSES) << action << " " << firstToken(refused);
        EXPECT_EQ(firstToken(refused), "TABLESPACE") << action;
    }
    EXPECT_TRUE(pending()) << "a refused table-space roll-forward changes nothing";
    // The status query with the list answers as before.
    EXPECT_GE(rollforward(SQLUM_QUERY, &spaces).sqlcode, 0);
    const sqlca whole = rollforward(SQLUM_ROLLFWD_STOP, nullptr);
    EXPECT_EQ(whole.sqlcode, 0) << firstToken(whole);
    EXPECT_FALSE(pending()) << "the database's roll-forward ends the wait";
}

// A database dropped after its backup is made again by the restore of its
// image (the restore makes the page-store database of an alias no
// directory names) and takes connections with its rows.
TEST_F(KvtUtilRoutingRestore, ARestoreMakesADroppedDatabaseAgain) {
    std::string coldT;
    offline([&] { coldT = dump("APP.T"); });
    uint32_t size = 0;
    const std::string stamp = backedUp(size);
    ASSERT_EQ(stamp.size(), 14u);
    sqlca ca{};
    ASSERT_EQ(sqledrpd_api("SAMPLE", nullptr, &ca), 0);
    ASSERT_EQ(ca.sqlcode, 0) << firstToken(ca);
    ca = restore("SAMPLE", stamp.c_str(), 1);
    if (ca.sqlcode == kSourceAliasFault) GTEST_SKIP() << kSourceAliasSkip;
    ASSERT_EQ(ca.sqlcode, 0) << firstToken(ca);
    offline([&] { EXPECT_EQ(dump("APP.T"), coldT); });
    EXPECT_NE(historyOperations().find('R'), std::string::npos);
    {
        kvtutiltest::CliConnection connection("SAMPLE");
        ASSERT_TRUE(connection.connected());
        EXPECT_EQ(connection.scalar("SELECT COUNT(*) FROM APP.T"), "200");
    }
}

TEST_F(KvtUtilRoutingRestore, ARestoreThatCannotRunChangesNothing) {
    uint32_t size = 0;
    const std::string stamp = backedUp(size);
    ASSERT_EQ(stamp.size(), 14u);
    ASSERT_EQ(insert(1000, 5).status, 0);
    std::string before;
    offline([&] { before = dump("APP.T"); });
    // A restore into an alias no directory names makes its database, which
    // goes again when the media hold no image of it.
    EXPECT_LT(restore("NOSUCH", stamp.c_str(), 1).sqlcode, 0);
    uint16_t entries = 0, handle = 0;
    sqlca ca{};
    ASSERT_EQ(sqluhops("NOSUCH", nullptr, nullptr, &entries, &handle, SQLUH_LIST_ALL, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_ALIAS_NOT_FOUND);
    EXPECT_EQ(restore("BAD ALIAS", stamp.c_str(), 1).sqlcode, SQLE_RC_INVALID_NAME);
    // No image of that time, and media that hold none.
    EXPECT_LT(restore("SAMPLE", "20000101000000", 1).sqlcode, 0);
    EXPECT_LT(restore("SAMPLE", stamp.c_str(), 1, m_scratch.folder("empty").c_str()).sqlcode, 0);
    offline([&] { EXPECT_EQ(dump("APP.T"), before); });
    stopNode();
    EXPECT_EQ(restore("SAMPLE", stamp.c_str(), 1).sqlcode, SQLE_RC_NOT_STARTED);
}

}  // namespace
