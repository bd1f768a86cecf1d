// The utility calls of a page-store database through node 0's channel:
// against a node of the test's own on the instance's channel socket (what
// each call sends, the password in the CONNECT frame only, and answers that
// lie about their counts and lengths, which never overrun the caller's
// buffers; an interrupt; a backup beside another thread's statistics), and
// against a started kvtinstd with the real datautil (a backup whose image
// kvtimg verifies, the quiesce and the statistics of a table; a call on a
// stopped instance).
#include <sql.h>
#include <sqlext.h>

#include <dlfcn.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "UtilRoutingTesting.h"
#include "UtilityFakeNode.h"
#include "boundedwait.h"
#include "kvtsqlcli.h"
#include "requestframe.h"
#include "sqle.h"
#include "sqlf.h"
#include "sqleapp.h"
#include "sqloenv.h"
#include "sqlu.h"

namespace {

using kvtpeerstest::ProgramRun;
using kvtutiltest::create;
using kvtutiltest::datautilHas;
using kvtutiltest::firstToken;
using kvtutiltest::Answer;
using kvtutiltest::answerAtInterrupt;
using kvtutiltest::answerOf;
using kvtutiltest::bytesOf;
using kvtutiltest::FakeNode;
using kvtutiltest::Received;
using kvtutiltest::u32Bytes;
namespace fs = std::filesystem;

// The password is a distinctive text so that a search through raw frame bytes can count its
// occurrences; it must not also occur in an alias, a path or a user name the tests send.
constexpr const char* kPassword = "ut1l-secret";

// Adds nothing to the shared fixture beyond a suite name of its own. A test that puts a FakeNode
// on the instance's channel calls stopNode() before it makes one, so that the started node and the
// fake do not both serve the channel.
class KvtUtilRouting : public kvtutiltest::UtilityInstanceTest {};

TEST_F(KvtUtilRouting, BackupSendsItsRequestAndTheOutputsComeBackBounded) {
    stopNode();
    FakeNode node("KVTT");
    // Outputs that fill their rooms without a terminator.
    node.answer([](const Received& r) {
        // Entry 17 carries 15 characters of time stamp, entry 18 carries 40 bytes of application
        // id and entry 22 the size. None of the texts ends in a zero byte, so the caller's side
        // has to cut them and terminate them itself.
        return answerOf(r, 0, {{17, bytesOf("202612312359591")}, {18, bytesOf(std::string(40, 'A'))}, {22, u32Bytes(64)}});
    });
    // Each buffer has four bytes more than the interface's size, and everything is filled with
    // 'z'. The byte just past the documented room is read back below, so a terminator or a long
    // answer written one byte too far shows up there.
    char applicationId[SQLU_APPLICATION_ID_SIZE + 4];
    char timestamp[SQLU_TIME_STAMP_SIZE + 4];
    std::memset(applicationId, 'z', sizeof applicationId);
    std::memset(timestamp, 'z', sizeof timestamp);
    uint32_t size = 0;
    sqlu_tablespace_entry names[2] = {{0, "USERSPACE1"}, {0, "SYSCATSPACE"}};
    sqlu_tablespace_bkrst_list spaces{2, names};
    ASSERT_EQ(backup(applicationId, timestamp, &size, "someone", kPassword, &spaces), 0) << m_last.sqlcode;
    EXPECT_EQ(std::string(timestamp), "202612312359591");
    // Of the 40 bytes the node sent, 33 arrive and 7 are dropped, which leaves room for the
    // terminator inside the application id's buffer.
    EXPECT_EQ(std::string(applicationId), std::string(33, 'A'));
    EXPECT_EQ(applicationId[SQLU_APPLICATION_ID_SIZE], 'z');
    EXPECT_EQ(timestamp[SQLU_TIME_STAMP_SIZE], 'z');
    EXPECT_EQ(size, 64u);
    const std::vector<Received> got = node.received();
    ASSERT_EQ(got.size(), 1u);
    const Received& r = got[0];
    EXPECT_EQ(r.type, SQLE_REQUEST_BACKUP);
    // An ASSERT, because the checks below index the entries up to 22 and would read past the end
    // of a shorter request.
    ASSERT_EQ(r.kinds.size(), 23u);
    EXPECT_EQ(r.text(2), "SQLX");
    EXPECT_EQ(r.text(4), "SAMPLE");
    EXPECT_EQ(r.text(20), "SAMPLE");
    EXPECT_EQ(r.u32(7), uint32_t(SQLU_CALLER_NOINTERRUPT));
    EXPECT_EQ(r.u32(8), 16u);
    EXPECT_EQ(r.u32(9), uint32_t(SQLUB_TABLESPACE));
    EXPECT_EQ(r.u32(10), 2u);
    EXPECT_EQ(r.u32(11), 2u);
    // Two table-space entries of 24 bytes lie back to back, each with its name 4 bytes in, so the
    // second name starts at 24 + 4 = 28. The list keeps the caller's order, USERSPACE1 before
    // SYSCATSPACE.
    ASSERT_EQ(r.data[12].size(), 48u);
    EXPECT_STREQ(reinterpret_cast<const char*>(r.data[12].data() + 28), "SYSCATSPACE");
    EXPECT_EQ(r.text(13), "L");
    EXPECT_EQ(r.u32(14), 1u);
    ASSERT_EQ(r.data[15].size(), sizeof(sqlu_media_entry));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data[15].data() + 4)), m_scratch.folder("images"));
    EXPECT_EQ(r.u32(21), 1u);
    // These entries must be marked as outputs in the request. The fake fills 17, 18 and 22 of them
    // and leaves 19 without data, which the call accepts.
    for (size_t k : {17, 18, 19, 22}) EXPECT_TRUE(r.kinds[k] & SQLE_KVTRA_OUTPUT) << k;
    // The password went in the CONNECT frame, and nowhere else.
    const std::vector<std::vector<unsigned char>> connects = node.connects();
    ASSERT_EQ(connects.size(), 1u);
    // The frame is copied with its length, not as a C string, so the search runs on past the zero
    // bytes in it.
    const std::string connect(connects[0].begin(), connects[0].end());
    EXPECT_NE(connect.find(kPassword), std::string::npos);
    // The first and the last occurrence are at the same place only if the text occurs at most
    // once. Together with the find in the CONNECT frame this rules out a second copy in the
    // utility's request.
    const std::string all = node.allBytes();
    EXPECT_EQ(all.find(kPassword), all.rfind(kPassword));
}

TEST_F(KvtUtilRouting, RollForwardCarriesItsTableSpacesAndBoundsTheReplies) {
    stopNode();
    FakeNode node("KVTT");
    // Apart from its first two bytes the whole record is 'x', so every text field in it runs up to
    // the next field with no zero byte between them.
    std::vector<unsigned char> reply(sizeof(sqlurf_info), 'x');  // every text without a terminator
    reply[0] = 0;
    reply[1] = 0;
    node.answer([&](const Received& r) {
        return answerOf(r, 0, {{8, bytesOf(std::string(27, 'I'))}, {18, u32Bytes(1)}, {19, reply}});
    });
    char stop[27] = SQLU_RFWD_END_OF_LOGS;
    char applicationId[33];
    int32_t replies = -1;
    // The caller has four slots and the node answers for one, so the count that comes back in
    // replies, and not the capacity, says how many slots hold a record.
    std::vector<sqlurf_info> info(4);
    sqlu_tablespace_entry names[1] = {{0, "USERSPACE1"}};
    sqlu_tablespace_bkrst_list spaces{1, names};
    sqlurf_input in{};
    in.version = SQLU_RFWD_VERSION;
    in.dbAlias = "SAMPLE";
    in.callerAction = SQLUM_ROLLFWD_STOP;
    in.stopTime = stop;
    in.allNodeFlag = 1;
    in.numNodeInfo = uint16_t(info.size());
    in.tablespaces = &spaces;
    sqlurf_output out{applicationId, &replies, info.data()};
    sqlca ca{};
    ASSERT_EQ(sqluroll_api(&in, &out, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0);
    EXPECT_EQ(std::string(applicationId), std::string(27, 'I'));
    ASSERT_EQ(replies, 1);
    // The last byte of each text field has become its terminator: 12 characters of nextarclog and
    // 26 of lastcommit are left. Without it the string would run on into the field that follows.
    EXPECT_EQ(std::string(info[0].nextarclog), std::string(12, 'x'));
    EXPECT_EQ(std::string(info[0].lastcommit), std::string(26, 'x'));
    std::vector<Received> got = node.received();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, SQLE_REQUEST_ROLLFORWARD);
    EXPECT_EQ(got[0].u32(1), 7u);
    EXPECT_EQ(got[0].u32(20), 1u);
    ASSERT_EQ(got[0].data[21].size(), 24u);
    EXPECT_STREQ(reinterpret_cast<const char*>(got[0].data[21].data() + 4), "USERSPACE1");
    EXPECT_EQ(got[0].data[22][0], 1);  // the table-space flag
    EXPECT_EQ(got[0].text(23), SQLU_RFWD_END_OF_LOGS);
    // A node that claims more replies than the caller has slots for.
    for (uint32_t claimed : {5u, 1001u, 0xFFFFFFFFu}) {
        // 5 is one more than the four slots declared below, and 0xFFFFFFFF would turn into -1 in
        // the signed replies, which a check for "too many" made on the signed value would let
        // through.
        node.answer([&](const Received& r) { return answerOf(r, 0, {{18, u32Bytes(claimed)}}); });
        // Five slots exist but four are declared. The fifth starts as zero and serves as a guard:
        // its nodenum must still be 0 after the call.
        std::vector<sqlurf_info> slots(5);
        in.numNodeInfo = 4;
        // The vector is new in each round, so the output has to be pointed at it again; the
        // pointer from the round before refers to freed memory.
        out.nodeInfo = slots.data();
        replies = -1;
        ASSERT_EQ(sqluroll_api(&in, &out, &ca), 0);
        EXPECT_EQ(ca.sqlcode, SQLU_RC_REPLY_NOT_VALID) << claimed;
        // The error's first token names the output that was wrong, so the caller can tell a bad
        // count from other invalid replies.
        EXPECT_EQ(firstToken(ca), "numReplies");
        EXPECT_EQ(slots[4].nodenum, 0);
    }
}

// Each answer here breaks the agreed form in one way, and the call must turn it into an error code
// while the caller's process and buffers stay intact. One fake node serves the whole test, so a
// failed call must also leave the channel usable for the next.
TEST_F(KvtUtilRouting, AnswersThatLieEndTheCallNeverTheCaller) {
    stopNode();
    FakeNode node("KVTT");
    char applicationId[SQLU_APPLICATION_ID_SIZE];
    char timestamp[SQLU_TIME_STAMP_SIZE];
    uint32_t size = 0;
    // The first three lies start from a well-formed answer with code 0: one byte missing, one byte
    // too many, and cut down to the sqlca without the outputs the request asked for. The fourth,
    // three bytes long, is too short to hold even an sqlca.
    const std::vector<std::pair<const char*, Answer>> lies = {
        {"too short", [](const Received& r) { auto a = answerOf(r, 0, {}); a.resize(a.size() - 1); return a; }},
        {"too long", [](const Received& r) { auto a = answerOf(r, 0, {}); a.push_back(0); return a; }},
        {"a bare success", [](const Received& r) { auto a = answerOf(r, 0, {}); a.resize(KVT_SQLCA_SIZE); return a; }},
        {"no sqlca", [](const Received&) { return std::vector<unsigned char>(3, 0); }},
    };
    for (const auto& [what, lie] : lies) {
        node.answer(lie);
        EXPECT_EQ(backup(applicationId, timestamp, &size), SQLE_RC_COMM_ERROR) << what;
        // The buffer is not set before the call, so the empty string is the call's own doing:
        // after a failure the caller finds no stale or partial time stamp.
        EXPECT_STREQ(timestamp, "") << what;
    }
    // A refusal before the route-in ran is a bare sqlca with its error.
    node.answer([](const Received& r) {
        // This has the same length as the bare success above, which was a communication error.
        // What makes the short form acceptable is its error code, since a call that failed has no
        // outputs to bring back. The code arriving unchanged also shows that the four failed calls
        // left the channel working.
        auto a = answerOf(r, -1224, {});
        a.resize(KVT_SQLCA_SIZE);
        return a;
    });
    EXPECT_EQ(backup(applicationId, timestamp, &size), -1224);
    // An sqlca whose token length lies comes back well formed.
    node.answer([](const Received& r) {
        auto a = answerOf(r, -2038, {});
        // Bytes 16 and 17 are the token length, sqlerrml, low byte first: 0xFF and 0x7F make
        // 32767, the largest int16_t and far more than sqlerrmc holds. Code that trusted it would
        // read far past the sqlca.
        a[16] = 0xFF;
        a[17] = 0x7F;
        return a;
    });
    EXPECT_EQ(backup(applicationId, timestamp, &size), -2038);
    EXPECT_LE(m_last.sqlerrml, int16_t(sizeof m_last.sqlerrmc));
    // sqlcaid is eight characters without a terminator, so the length has to be given.
    EXPECT_EQ(std::string(m_last.sqlcaid, 8), "SQLCA   ");
}

TEST_F(KvtUtilRouting, InterruptEndsTheRunningUtilityWithItsCode) {
    stopNode();
    // Nothing runs: nothing to end.
    EXPECT_EQ(sqleintr_api(), 0);
    FakeNode node("KVTT");
    std::atomic<bool> waiting{false};
    // The answer function gets the flag so that the test can tell when the request has arrived. An
    // interrupt sent earlier would find nothing running and still return 0, as the call above did,
    // and the backup would then go on unhindered.
    node.answer([&](const Received& r) { return answerAtInterrupt(r, waiting); });
    char applicationId[SQLU_APPLICATION_ID_SIZE];
    char timestamp[SQLU_TIME_STAMP_SIZE];
    uint32_t size = 0;
    // Starts at 1, which is neither success nor the expected code, so a result that was never
    // stored cannot pass for one.
    std::atomic<int32_t> code{1};
    std::thread caller([&] { code = backup(applicationId, timestamp, &size); });
    const bool reached = zqtest::waitUntil([&] { return waiting.load(); }, "the backup's request at the node");
    // An EXPECT, not an ASSERT: leaving the test here would destroy a thread that is still
    // joinable, and that ends the whole process through std::terminate.
    EXPECT_TRUE(reached);
    EXPECT_EQ(sqleintr_api(), 0);
    caller.join();
    // The interrupt reports its own success with 0, while the code for the ended work goes to the
    // thread whose backup was running.
    EXPECT_EQ(code.load(), -952);
}

// The two calls overlap by construction. The backup cannot finish before the statistics are done,
// so if one lock were held around every utility call, the two threads would block each other until
// the bounded wait gives up and the test fails.
TEST_F(KvtUtilRouting, ABackupRunsWhileAnotherThreadTakesStatisticsOfAnotherDatabase) {
    stopNode();
    // An SQL-store database beside the page store's.
    unsetenv("KVT_DEFAULT_STORE");
    // The refresh has to come between the change of the variable and create(), so that OTHER is
    // made under the new setting.
    sqlo_force_refresh_env();
    ASSERT_EQ(create("OTHER"), 0);
    FakeNode node("KVTT");
    // waiting tells that the backup's request reached the node; statisticsDone lets the node
    // answer it. Both are atomic because they are set and read on different threads.
    std::atomic<bool> statisticsDone{false}, waiting{false};
    // The backup's answer waits until the other thread's statistics are in.
    node.answer([&](const Received& r) {
        waiting = true;
        EXPECT_TRUE(zqtest::waitUntil([&] { return statisticsDone.load(); }, "the statistics of the other database"));
        return answerOf(r, 0, {{22, u32Bytes(8)}});
    });
    char applicationId[SQLU_APPLICATION_ID_SIZE];
    char timestamp[SQLU_TIME_STAMP_SIZE];
    uint32_t size = 0;
    std::atomic<int32_t> backedUp{1};
    std::thread backupThread([&] { backedUp = backup(applicationId, timestamp, &size); });
    std::string card;
    std::thread statisticsThread([&] {
        // This thread opens a connection of its own to OTHER. The statistics call below names
        // neither a database nor a handle, so it depends on this connection being open first.
        SQLHENV env = SQL_NULL_HENV;
        SQLHDBC dbc = SQL_NULL_HDBC;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        // If the connect fails, card stays empty and the check for "2" reports it, while the code
        // after this block still frees the handles and releases the backup.
        if (SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>("OTHER")), SQL_NTS, nullptr, 0,
                                     nullptr, 0))) {
            SQLHSTMT stmt = SQL_NULL_HSTMT;
            SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
            for (const char* sql : {"CREATE TABLE S.T (K INTEGER)", "INSERT INTO S.T VALUES (1), (2)"})
                EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql)), SQL_NTS)))
                    << sql;
            sqlca ca{};
            // Taken after the insert of two rows, so the CARD read from the catalog next must be
            // 2.
            EXPECT_EQ(sqlustat_api("S.T", 0, nullptr, SQL_STATS_TABLE, 'R', &ca), 0);
            EXPECT_EQ(ca.sqlcode, 0);
            const char* read = "SELECT CARD FROM SYSCAT.TABLES WHERE TABSCHEMA = 'S' AND TABNAME = 'T'";
            char value[32] = {};
            SQLLEN length = 0;
            if (SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(read)), SQL_NTS)) &&
                SQL_SUCCEEDED(SQLFetch(stmt)))
                SQLGetData(stmt, 1, SQL_C_CHAR, value, sizeof value, &length);
            card = value;
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            SQLDisconnect(dbc);
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        // Set on every path through the thread, connected or not; otherwise the fake node would
        // hold the backup's answer until its wait runs out.
        statisticsDone = true;
    });
    // card and size are plain variables written by the two threads, so they may be read only after
    // both joins.
    statisticsThread.join();
    backupThread.join();
    EXPECT_TRUE(waiting.load());
    EXPECT_EQ(card, "2");
    EXPECT_EQ(backedUp.load(), 0);
    EXPECT_EQ(size, 8u);
}

TEST_F(KvtUtilRouting, TheUtilitiesNeedTheInstanceStarted) {
    stopNode();
    char applicationId[SQLU_APPLICATION_ID_SIZE];
    char timestamp[SQLU_TIME_STAMP_SIZE];
    uint32_t size = 0;
    EXPECT_EQ(backup(applicationId, timestamp, &size), SQLE_RC_NOT_STARTED);
    uint16_t entries = 0, handle = 0;
    sqlca ca{};
    // The history call itself returns 0 and puts its refusal in the sqlca, so both have to be
    // checked. No scan was opened, hence there is nothing to close.
    ASSERT_EQ(sqluhops("SAMPLE", nullptr, nullptr, &entries, &handle, 0, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLE_RC_NOT_STARTED);
}


TEST_F(KvtUtilRouting, BackupThroughTheNodeMakesAnImageThatVerifies) {
    if (!datautilHas("sqlubcka_route_in")) GTEST_SKIP() << "this datautil has no backup route-in";
    const ProgramRun made = sql("CREATE TABLE UTIL.T (K INTEGER NOT NULL, NAME VARCHAR(20));\n"
                                "INSERT INTO UTIL.T VALUES (1, 'one');\n"
                                "INSERT INTO UTIL.T VALUES (2, 'two');\n");
    ASSERT_EQ(made.status, 0) << made.output << made.errors;
    // The texts start as "x", so the 14 characters checked below can only come from the call.
    char applicationId[SQLU_APPLICATION_ID_SIZE] = "x";
    char timestamp[SQLU_TIME_STAMP_SIZE] = "x";
    uint32_t size = 0;
    ASSERT_EQ(backup(applicationId, timestamp, &size), 0) << m_last.sqlcode << " " << firstToken(m_last);
    EXPECT_EQ(strlen(timestamp), 14u) << timestamp;
    EXPECT_NE(applicationId[0], '\0');
    // The size in whole megabytes, rounded up: a small image is not 0 MB.
    EXPECT_GE(size, 1u);
    std::vector<std::string> images;
    // The search is recursive because the image lies in subfolders of the media folder. Exactly
    // one file is required before images[0] is used.
    for (const auto& entry : fs::recursive_directory_iterator(m_scratch.folder("images")))
        if (entry.is_regular_file()) images.push_back(entry.path());
    ASSERT_EQ(images.size(), 1u);
    // The image is named by its time stamp: <date>/<time>.<sequence>.
    const std::string stamp(timestamp);
    // The first eight characters of the stamp name the folder, and the remaining six the file up
    // to its dot. Including the slash and the dot in the search ties the match to these two path
    // parts rather than to digits elsewhere in the path.
    EXPECT_NE(images[0].find(stamp.substr(0, 8) + "/" + stamp.substr(8) + "."), std::string::npos) << images[0];
    const ProgramRun verified = runPath({KVTIMG_PROGRAM, "verify", images[0]});
    EXPECT_EQ(verified.status, 0) << verified.output << verified.errors;
    // The database is as it was, and takes its connections again.
    const ProgramRun rows = sql("SELECT K, NAME FROM UTIL.T ORDER BY K;\n");
    EXPECT_EQ(rows.status, 0) << rows.errors;
    EXPECT_NE(rows.output.find("two"), std::string::npos) << rows.output;
}

// The backup's history entry listed, updated and pruned, each through the
// node's UTILITY frames (the scan on a connection of its own).
TEST_F(KvtUtilRouting, TheHistoryRequestsRunInTheNode) {
    if (!datautilHas("sqluhops_route_in")) GTEST_SKIP() << "this datautil has no history route-ins";
    ASSERT_EQ(sql("CREATE TABLE UTIL.T (K INTEGER NOT NULL, NAME VARCHAR(20));\n"
                  "INSERT INTO UTIL.T VALUES (1, 'one');\n").status, 0);
    char applicationId[SQLU_APPLICATION_ID_SIZE] = "";
    char timestamp[SQLU_TIME_STAMP_SIZE] = "";
    uint32_t size = 0;
    ASSERT_EQ(backup(applicationId, timestamp, &size), 0) << m_last.sqlcode << " " << firstToken(m_last);
    // The entry of the backup, through a scan held on its own connection.
    // A record with room for the entry's table spaces.
    struct Record {
        // The record is followed by its table-space names, so it needs more room than the
        // structure alone. The bytes are aligned as sqluhinfo because info() views them as one,
        // and zeroed so that unwritten texts read as empty.
        alignas(sqluhinfo) unsigned char bytes[SQLUH_INFO_SIZE + 8 * SQLU_TABLESPACE_NAME_SIZE] = {};
        sqluhinfo& info() { return *reinterpret_cast<sqluhinfo*>(bytes); }
    };
    // Opens a scan, reads one entry and closes the scan again, so a later use sees the history as
    // it is by then. The checks are EXPECTs because gtest's ASSERT cannot be used in a function
    // that returns a value; the callers assert on the returned count instead.
    const auto first = [&](sqluhinfo& entry) {
        uint16_t entries = 0, handle = 0;
        sqlca ca{};
        EXPECT_EQ(sqluhops("SAMPLE", nullptr, nullptr, &entries, &handle, SQLUH_LIST_BACKUP, nullptr, &ca), 0);
        EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
        EXPECT_EQ(entries, 1u);
        // Must be set before the entry is fetched and must not exceed the 8 names Record has room
        // for, or the fetch could write past the record.
        entry.tablespaceCapacity = 8;
        EXPECT_EQ(sqluhgne(handle, nullptr, &entry, &ca), 0);
        EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
        EXPECT_EQ(sqluhcls(handle, nullptr, &ca), 0);
        return entries;
    };
    Record record;
    sqluhinfo& entry = record.info();
    ASSERT_EQ(first(entry), 1u);
    EXPECT_STREQ(entry.operation, "B");
    // The object part begins with the backup's 14-character time stamp. The whole part, not just
    // the stamp, is what the update below passes to pick the entry.
    EXPECT_EQ(std::string(entry.objectPart).substr(0, 14), timestamp);
    sqlca ca{};
    ASSERT_EQ(sqluhupd("SAMPLE", entry.objectPart, nullptr, nullptr, "MOVED", &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    // A second, zeroed record is used, so "MOVED" can only come from the history as read again
    // after the update.
    Record again;
    sqluhinfo& updated = again.info();
    ASSERT_EQ(first(updated), 1u);
    EXPECT_STREQ(updated.comment, "MOVED");
    // The prune, forced, takes the backup's entry.
    ASSERT_EQ(sqluhprn("SAMPLE", "20991231000000", 1, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    // Starts at 9 so that the 0 checked below is known to be written by the call. A scan that
    // finds no entry is still open and has to be closed.
    uint16_t entries = 9, handle = 0;
    ASSERT_EQ(sqluhops("SAMPLE", nullptr, nullptr, &entries, &handle, SQLUH_LIST_BACKUP, nullptr, &ca), 0);
    EXPECT_EQ(entries, 0u);
    EXPECT_EQ(sqluhcls(handle, nullptr, &ca), 0);
}

// A backup the node made restored through the node's restore request: the
// image names its database, and the restore takes it as the source's, by
// its time stamp and as the latest image, with the restore's default
// buffers (several of the image's in one) and with the backup's own size.
// A source alias no image on the media is of finds none.
TEST_F(KvtUtilRouting, ARestoreThroughTheNodeTakesTheImageItsBackupMade) {
    if (!datautilHas("sqludrsa_route_in")) GTEST_SKIP() << "this datautil has no restore route-in";
    ASSERT_EQ(sql("CREATE TABLE UTIL.T (K INTEGER NOT NULL, NAME VARCHAR(20));\n"
                  "INSERT INTO UTIL.T VALUES (1, 'one');\n").status, 0);
    char applicationId[SQLU_APPLICATION_ID_SIZE] = "";
    char timestamp[SQLU_TIME_STAMP_SIZE] = "";
    uint32_t size = 0;
    ASSERT_EQ(backup(applicationId, timestamp, &size), 0) << m_last.sqlcode << " " << firstToken(m_last);
    sqlu_media_entry source{};
    // The path goes into a field of fixed size, and snprintf bounds and terminates it. The media
    // list holds only a pointer to this entry, so the entry must live as long as the restores that
    // use the list.
    std::snprintf(source.media_entry, sizeof source.media_entry, "%s", m_scratch.folder("images").c_str());
    sqlu_media_list media{};
    media.media_type = SQLU_LOCAL_MEDIA;
    media.sessions = 1;
    media.target.media = &source;
    // A null stamp asks for the latest image, and a buffer size of 0 for the restore's default.
    // The code comes back in the sqlca so that the caller can expect a success or a certain
    // failure.
    const auto restore = [&](const char* sourceAlias, const char* stamp, uint32_t bufferSize) {
        sqlca ca{};
        EXPECT_EQ(sqlurestore(sourceAlias, nullptr, bufferSize, 1, 0, SQLUD_FULL, SQLUB_OFFLINE,
                              SQLU_CALLER_NOINTERRUPT, applicationId, stamp, nullptr, 2, nullptr, nullptr, &media,
                              nullptr, nullptr, nullptr, nullptr, nullptr, 1, nullptr, nullptr, nullptr, &ca),
                  0);
        return ca;
    };
    const auto rows = [&] { return sql("SELECT K, NAME FROM UTIL.T ORDER BY K;\n"); };
    struct Case {
        const char* what;
        const char* stamp;
        uint32_t bufferSize;  // pages; 0 the restore's default
    };
    for (const Case& c : {Case{"by its time stamp, default buffers", timestamp, 0},
                          Case{"the latest image, the backup's buffers", nullptr, 16}}) {
        // The row is added in each round because the round before has taken it away again. With
        // "one" back and "two" gone afterwards, the restore has really replaced the data; a call
        // that did nothing would leave both rows.
        ASSERT_EQ(sql("INSERT INTO UTIL.T VALUES (2, 'two');\n").status, 0) << c.what;
        const sqlca ca = restore("SAMPLE", c.stamp, c.bufferSize);
        EXPECT_EQ(ca.sqlcode, 0) << c.what << ": " << firstToken(ca);
        const ProgramRun after = rows();
        EXPECT_EQ(after.status, 0) << c.what << ": " << after.errors;
        EXPECT_NE(after.output.find("one"), std::string::npos) << c.what << ": " << after.output;
        EXPECT_EQ(after.output.find("two"), std::string::npos) << c.what << ": the row after the backup stays";
    }
    ASSERT_EQ(create("OTHER"), 0);
    // The stamp is that of an image in the folder, but that image is SAMPLE's. A matching time
    // alone is therefore not enough: the source alias has to match too, or the restore ends with
    // -2542.
    const sqlca none = restore("OTHER", timestamp, 0);
    EXPECT_EQ(none.sqlcode, -2542) << firstToken(none);
}

// A database dropped after its backup and made again under its name takes
// the backup's image through the node: its own seed differs from the
// image's, and a restore that does not prompt goes on.
TEST_F(KvtUtilRouting, ADroppedDatabaseMadeAgainTakesItsBackupThroughTheNode) {
    if (!datautilHas("sqludrsa_route_in")) GTEST_SKIP() << "this datautil has no restore route-in";
    ASSERT_EQ(sql("CREATE TABLE UTIL.T (K INTEGER NOT NULL, NAME VARCHAR(20));\n"
                  "INSERT INTO UTIL.T VALUES (1, 'one');\n").status, 0);
    char applicationId[SQLU_APPLICATION_ID_SIZE] = "";
    char timestamp[SQLU_TIME_STAMP_SIZE] = "";
    uint32_t size = 0;
    ASSERT_EQ(backup(applicationId, timestamp, &size), 0) << m_last.sqlcode << " " << firstToken(m_last);
    sqlca ca{};
    ASSERT_EQ(sqledrpd_api("SAMPLE", nullptr, &ca), 0);
    ASSERT_EQ(ca.sqlcode, 0) << firstToken(ca);
    ASSERT_EQ(create("SAMPLE"), 0);
    sqlu_media_entry source{};
    std::snprintf(source.media_entry, sizeof source.media_entry, "%s", m_scratch.folder("images").c_str());
    sqlu_media_list media{};
    media.media_type = SQLU_LOCAL_MEDIA;
    media.sessions = 1;
    media.target.media = &source;
    ASSERT_EQ(sqlurestore("SAMPLE", nullptr, 0, 1, 0, SQLUD_FULL, SQLUB_OFFLINE, SQLU_CALLER_NOINTERRUPT, applicationId,
                          timestamp, nullptr, 2, nullptr, nullptr, &media, nullptr, nullptr, nullptr, nullptr, nullptr,
                          1, nullptr, nullptr, nullptr, &ca),
              0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    // The database made again had no UTIL.T, so the table and its row can only have come from the
    // image.
    const ProgramRun rows = sql("SELECT K, NAME FROM UTIL.T ORDER BY K;\n");
    EXPECT_EQ(rows.status, 0) << rows.errors;
    EXPECT_NE(rows.output.find("one"), std::string::npos) << rows.output;
}

// An incremental chain (full, then delta) made by the node's backups and
// restored automatically through the node's restore request from its last
// image: the rows of the chain's end come back, the row after it is gone.
TEST_F(KvtUtilRouting, AnAutomaticIncrementalRestoreThroughTheNodeRestoresTheChain) {
    if (!datautilHas("sqludautController")) GTEST_SKIP() << "this datautil has no automatic restore";
    constexpr uint16_t kLogRetain = 23, kTrackMod = 703;  // the database configuration's tokens
    constexpr uint32_t kDelta = 0x30, kAutomaticIncremental = 0x110;
    ASSERT_EQ(sql("CREATE TABLE UTIL.T (K INTEGER NOT NULL, NAME VARCHAR(20));\n"
                  "INSERT INTO UTIL.T VALUES (1, 'one');\n").status, 0);
    // Both items point at this one two-byte value, which must stay alive until the configuration
    // call returns.
    uint16_t on = 1;
    sqlfupd items[] = {{kLogRetain, reinterpret_cast<char*>(&on)}, {kTrackMod, reinterpret_cast<char*>(&on)}};
    sqlca ca{};
    // The settings go in before the full backup, since the delta builds on it and both have to be
    // taken with them in force.
    ASSERT_EQ(sqlfudb("SAMPLE", 2, items, &ca), 0);
    ASSERT_EQ(ca.sqlcode, 0) << firstToken(ca);
    sqlu_media_entry target{};
    std::snprintf(target.media_entry, sizeof target.media_entry, "%s", m_scratch.folder("images").c_str());
    sqlu_media_list media{};
    media.media_type = SQLU_LOCAL_MEDIA;
    media.sessions = 1;
    media.target.media = &target;
    char applicationId[SQLU_APPLICATION_ID_SIZE] = "";
    char last[SQLU_TIME_STAMP_SIZE] = "";
    // Row 2 is inserted between the two backups, so the full image lacks it and the delta brings
    // it. Both images go to the same folder, and last is overwritten in each round, so it ends up
    // with the delta's stamp.
    for (uint32_t type : {uint32_t(SQLUB_FULL), kDelta}) {
        if (type == kDelta) ASSERT_EQ(sql("INSERT INTO UTIL.T VALUES (2, 'two');\n").status, 0);
        uint32_t size = 0;
        ASSERT_EQ(sqlubkp("SAMPLE", 16, SQLUB_OFFLINE, type, SQLU_CALLER_NOINTERRUPT, applicationId, last, 2, nullptr,
                          &media, nullptr, nullptr, 0, 0, 0, 1, &size, 0, 0, &ca),
                  0);
        ASSERT_EQ(ca.sqlcode, 0) << type << ": " << firstToken(ca);
    }
    ASSERT_EQ(sql("INSERT INTO UTIL.T VALUES (3, 'three');\n").status, 0);
    // The restore gets the delta's stamp and the folder, and has to find the full image there by
    // itself. Row 2 shows that the chain was applied to its end, and the missing row 3 that
    // nothing later than the chain survived.
    ASSERT_EQ(sqlurestore("SAMPLE", nullptr, 0, 1, 0, kAutomaticIncremental, SQLUB_OFFLINE, SQLU_CALLER_NOINTERRUPT,
                          applicationId, last, nullptr, 2, nullptr, nullptr, &media, nullptr, nullptr, nullptr, nullptr,
                          nullptr, 1, nullptr, nullptr, nullptr, &ca),
              0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    const ProgramRun rows = sql("SELECT K, NAME FROM UTIL.T ORDER BY K;\n");
    EXPECT_EQ(rows.status, 0) << rows.errors;
    EXPECT_NE(rows.output.find("two"), std::string::npos) << rows.output;
    EXPECT_EQ(rows.output.find("three"), std::string::npos) << rows.output;
}

TEST_F(KvtUtilRouting, TableUtilitiesOfAPageStoreTableRunInTheNode) {
    const ProgramRun made = sql("CREATE TABLE UTIL.T (K INTEGER NOT NULL, NAME VARCHAR(20));\n"
                                "INSERT INTO UTIL.T VALUES (1, 'one');\n");
    ASSERT_EQ(made.status, 0) << made.output << made.errors;
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
    // The quiesce, statistics and reorganisation calls below take a table name but no database or
    // handle, so they work on this connection and it must stay open until the last of them has
    // returned.
    ASSERT_TRUE(SQL_SUCCEEDED(SQLConnect(dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SAMPLE")), SQL_NTS,
                                         nullptr, 0, nullptr, 0)));
    sqlca ca{};
    ASSERT_EQ(sqluvqdp_api("UTIL.T", SQLU_QUIESCEMODE_SHARE, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    // The reset gives up the share quiesce taken above, so the calls that follow do not run
    // against a table still held.
    ASSERT_EQ(sqluvqdp_api("UTIL.T", SQLU_QUIESCEMODE_RESET, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    // A table the database does not hold is the engine's to refuse.
    ASSERT_EQ(sqluvqdp_api("UTIL.NOSUCH", SQLU_QUIESCEMODE_SHARE, nullptr, &ca), 0);
    EXPECT_LT(ca.sqlcode, 0);
    // Statistics of the table in the node (the engine's table statistics
    // write its catalog row, as their own tests show).
    ASSERT_EQ(sqlustat_api("UTIL.T", 0, nullptr, SQL_STATS_TABLE, 'R', &ca), 0);
    EXPECT_EQ(ca.sqlcode, 0) << firstToken(ca);
    // -204 is SQL's code for an undefined name, so the refusal comes from the lookup of the table
    // and not from the channel.
    ASSERT_EQ(sqlustat_api("UTIL.NOSUCH", 0, nullptr, SQL_STATS_TABLE, 'R', &ca), 0);
    EXPECT_EQ(ca.sqlcode, -204);
    // The page store has no reorganisation.
    ASSERT_EQ(sqlureot_api("UTIL.T", nullptr, nullptr, &ca), 0);
    EXPECT_EQ(ca.sqlcode, SQLU_RC_STORE_REFUSES);
    // The token names the refused call, which tells the caller what the store does not offer.
    EXPECT_EQ(firstToken(ca), "sqlureot_api");
    // CLI wants this order: a connection handle can be freed only once disconnected, and the
    // environment only after its connections are gone.
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
}

}  // namespace
