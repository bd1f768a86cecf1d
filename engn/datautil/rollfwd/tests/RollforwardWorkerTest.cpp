// The rollforward worker over a recoverable harness database, through the
// request block's version 5 as a single-partition instance gets it.
#include <gtest/gtest.h>

#include "rfwdfixture.h"
#include "sqlt.h"
#include "kvtSqldaBuilder.h"
#include "targetpaths.h"

namespace {

using namespace rfwdtest;

// Runs the real worker in the harness's engine. A test prepares the database with the fixture's
// recoverable() and restoredPending(), sends a request and judges the outcome by the reply, the
// request's sqlca and the number of pools still pending.
class Rollforward : public Database {
protected:
    // The reply is the return value; the sqlca and the outputs stay in the request, which must
    // therefore outlive the call.
    uint32_t roll(Request& r) {
        uint32_t reply = 0;
        harness_->run([&](sqle_agent_privatecb*) { reply = kvtRollforwardTripletRouteIn(r.block()); });
        return reply;
    }
};

TEST_F(Rollforward, ToTheEndOfTheLogsAndStopCompletesARestoredDatabase) {
    recoverable();
    restoredPending();
    // Without pending pools at the start, the zero expected at the end would prove nothing.
    ASSERT_GT(pendingPools(), 0u);
    auto r = version5(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
    EXPECT_EQ(roll(*r), SQLU_RFWD_REPLY_ENDED) << "the control is released";
    EXPECT_EQ(r->ca.sqlcode, 0);
    EXPECT_EQ(*r->out<int32_t>(21), 1) << "one reply";
    EXPECT_EQ(r->out<sqlurf_info>(22)->nodenum, 0);
    EXPECT_EQ(*r->out<int32_t>(14), -1) << "no load copy pending";
    EXPECT_EQ(pendingPools(), 0u);
}

TEST_F(Rollforward, RollingForwardWithoutStopLeavesTheDatabasePending) {
    recoverable();
    restoredPending();
    // Kept for comparison, since replaying without a stop must leave the number of pending pools
    // exactly as it was.
    const uint32_t before = pendingPools();
    auto r = version5(SQLU_RFWD_ROLL, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
    (void)roll(*r);
    EXPECT_EQ(r->ca.sqlcode, 0);
    EXPECT_EQ(pendingPools(), before);
    // A separate stop finishes what the roll began. It carries an empty stop time, because the
    // replay has already been done.
    auto stop = version5(SQLU_RFWD_STOP, 0, "");
    EXPECT_EQ(roll(*stop), SQLU_RFWD_REPLY_ENDED);
    EXPECT_EQ(stop->ca.sqlcode, 0);
    EXPECT_EQ(pendingPools(), 0u);
}

// The thin roll-forward redoes no general data-manager change: a log that
// holds one (or a database without LOGRETAIN) answers the engine's code and
// the database stays pending rather than reported recovered.
TEST_F(Rollforward, AReplayTheLogCannotDoLeavesTheDatabasePending) {
    // Two causes, one outcome: the first round has no retained logs, the second retains them and
    // puts a CREATE TABLE in the log.
    for (const bool retain : {false, true}) {
        recoverable(retain);
        restoredPending();
        // Taken anew in each round, as each prepares the database again.
        const uint32_t before = pendingPools();
        if (retain) {
            sqlca ca{};
            ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER",
                                        "CREATE TABLE APP.T (A INTEGER)", &ca), 0);
        }
        auto r = version5(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
        EXPECT_EQ(roll(*r), SQLU_RFWD_REPLY_ENDED);
        EXPECT_LT(r->ca.sqlcode, 0) << retain;
        EXPECT_EQ(std::string(r->ca.sqlerrp, 8), "sqlufrol") << retain;
        EXPECT_EQ(pendingPools(), before) << retain;
    }
}

TEST_F(Rollforward, AnOverflowPathThatIsNoFolderIsRefusedWithThePathCut) {
    recoverable();
    // 9 + 100 = 109 characters, longer than the token can be. The message keeps the first 69, that
    // is "relative/" and 60 of the letters.
    const std::string path = "relative/" + std::string(100, 'p');
    auto r = version5(SQLU_RFWD_ROLL, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
    r->text(16, path);
    EXPECT_EQ(roll(*r), SQLU_RFWD_REPLY_ENDED);
    EXPECT_EQ(r->ca.sqlcode, SQLU_RFWD_SQL_BAD_OVERFLOW);
    ASSERT_EQ(tokens(r->ca).size(), 1u);
    // The cut token must be the path's beginning, so that the user can still recognise it.
    EXPECT_EQ(tokens(r->ca)[0], path.substr(0, 69));
}

// A committed load's copy entry whose copy must be restored: the replay
// pauses, the copy restore (a double here) says its media need the user
// (3799): reply 64 with the position kept; the next request continues the
// restore (action 11), the replay resumes after the entry and completes.
TEST_F(Rollforward, ALoadCopyPausesTheRollforwardUntilTheNextRequestContinuesIt) {
    recoverable();
    // 1136 + 220 = 1356 bytes, all zero except for the fields set below, so the other object slots
    // stay unselected.
    std::vector<uint8_t> entry(1136 + 220, 0);
    std::memcpy(entry.data() + 6, "APP", 3);
    std::memcpy(entry.data() + 37, "LOADED", 6);
    // Object slot 0 (list at 168): pool 0, selected (0x20 at +40).
    entry[168 + 40] = 0x20;
    entry[1124] = 'L';
    entry[1128] = 1;
    commitPending(SQLP_PENDING_LOAD_COPY, entry);
    restoredPending();
    // Answers the first copy call alone; it must be set before the roll that reaches the entry.
    doubles().copyAnswers[0] = SQLU_RFWD_SQL_COPY_WAITING;
    auto first = version5(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT);
    EXPECT_EQ(roll(*first), SQLU_RFWD_REPLY_KEPT);
    EXPECT_EQ(first->ca.sqlcode, SQLU_RFWD_SQL_COPY_WAITING);
    EXPECT_EQ(*first->out<int32_t>(14), 0) << "a position to continue from";
    EXPECT_GT(pendingPools(), 0u);
    // An ASSERT on the whole list: one start and nothing else, before the control block it was
    // given is looked at.
    ASSERT_EQ(doubles().copyActions, std::vector<uint16_t>{SQLP_LOAD_COPY_START});
    // The LCCB: one table space (pool 0, its name), the entry's length, the entry.
    const std::vector<uint8_t>& lccb = doubles().lccb;
    // 208 bytes go before the entry, so 208 + 1356 = 1564 in all.
    ASSERT_EQ(lccb.size(), 208 + entry.size());
    EXPECT_EQ(lccb[64], 1);
    EXPECT_EQ(lccb[68] | lccb[69] << 8, 0);
    EXPECT_NE(lccb[70], 0) << "the pool's name";
    // The entry built above holds no pool name, so the worker must have added it.
    EXPECT_EQ(lccb[200] | lccb[201] << 8, int(entry.size()));
    // The copy restore gets the log entry unchanged, byte for byte, behind the part the worker
    // builds.
    EXPECT_TRUE(std::equal(entry.begin(), entry.end(), lccb.begin() + 208));

    // The last argument, 0, hands back the position the first reply gave; that is what makes this
    // request a continuation instead of a new rollforward.
    auto next = version5(SQLU_RFWD_ROLL_AND_STOP, 0, SQLU_RFWD_END_OF_LOGS_TEXT, 0);
    EXPECT_EQ(roll(*next), SQLU_RFWD_REPLY_ENDED);
    EXPECT_EQ(next->ca.sqlcode, 0);
    EXPECT_EQ(doubles().copyActions, (std::vector<uint16_t>{SQLP_LOAD_COPY_START, 11}));
    EXPECT_EQ(*next->out<int32_t>(14), -1);
    EXPECT_EQ(pendingPools(), 0u);
    // Two calls in all, the start and the continuation. A replay that began again before the entry
    // would have made a further start.
    EXPECT_EQ(doubles().copyCalls, 2) << "the replay resumed after the entry";
}

TEST_F(Rollforward, AContinueWithoutARollforwardInProgressIsRefused) {
    recoverable();
    // Position 0 asks to continue, yet no earlier request has paused in this database.
    auto r = version5(SQLU_RFWD_ROLL, 0, SQLU_RFWD_END_OF_LOGS_TEXT, 0);
    EXPECT_EQ(roll(*r), SQLU_RFWD_REPLY_ENDED);
    EXPECT_NE(r->ca.sqlcode, 0);
}

// Checks the message tokens apart from a replay. The arguments are the same for every case, so
// differences in the tokens come from the code alone: -1275 puts the stop before the database's
// name, -1276 the name before the stop, and 2160 takes no tokens.
TEST_F(Rollforward, TheTokensOfAnErrorFollowItsCode) {
    struct Case {
        int32_t sqlcode;
        std::vector<std::string> tokens;
    } const cases[] = {
        {-1275, {"END OF LOGS", "DB", "3"}},
        {-1276, {"DB", "END OF LOGS", "3"}},
        {-1268, {"7", "S0000001.LOG", "DB", "3"}},
        {-2013, {"-2013"}},
        {2160, {}},
        {-4977, {"/export"}},
        {-1042, {"DB"}},
    };
    for (const Case& c : cases) {
        sqlca ca{};
        ca.sqlcode = c.sqlcode;
        sqluRfwdLogError(0, "DB", "S0000001.LOG", "/export", "server", 5, &ca, 7, "END OF LOGS", 3);
        EXPECT_EQ(tokens(ca), c.tokens) << c.sqlcode;
        // An empty message has length 0, and indexing length - 1 would then read before the
        // buffer.
        if (!c.tokens.empty()) {
            // The last token ends with 0xFF as well, and the length includes that byte.
            EXPECT_EQ(uint8_t(ca.sqlerrmc[ca.sqlerrml - 1]), 0xFF) << c.sqlcode;
        }
    }
}

}  // namespace

namespace {

using namespace rfwdtest;

// The library as the engine loads it: the rollforward and ARCHIVE LOG
// requests reach their route-ins through the hook table.
TEST_F(Rollforward, TheEngineRoutesTheRequestsToTheLibrary) {
    recoverable();
    // Must come before the requests, which reach the library through what it registers.
    ASSERT_EQ(harness_->registerDatautil(DATAUTIL_LIBRARY), 0);
    restoredPending();
    // Copies raw memory into a triplet's bytes, so numbers go in the machine's own byte order and
    // the caller gives each length, terminator included for texts.
    auto bytes = [](const void* p, size_t n) {
        return std::vector<uint8_t>(static_cast<const uint8_t*>(p), static_cast<const uint8_t*>(p) + n);
    };
    const int32_t version = 5, position = -1;
    const uint16_t action = SQLU_RFWD_ROLL_AND_STOP, none = 0;
    // The list leaves out the sqlca's triplet 0, so t[k] is the request's triplet k + 1: the
    // version at t[0] is triplet 1, the position at t[13] triplet 14 and the action at t[14]
    // triplet 15.
    std::vector<zqtest::KvtTriplet> t(29);
    // Positions without a value of their own still carry one zero byte as an input.
    for (auto& x : t) x = {SQLE_KVTRA_INPUT, {0}};
    t[0] = {SQLE_KVTRA_INPUT, bytes(&version, 4)};
    t[1] = {SQLE_KVTRA_INPUT, bytes("SQLN", 5)};
    t[6] = {SQLE_KVTRA_INPUT, bytes(&none, 2)};
    t[7] = {SQLE_KVTRA_INPUT, bytes(SQLU_RFWD_END_OF_LOGS_TEXT, 27)};
    t[13] = {SQLE_KVTRA_INPUT, bytes(&position, 4)};
    t[14] = {SQLE_KVTRA_INPUT, bytes(&action, 2)};
    t[20] = {SQLE_KVTRA_OUTPUT, std::vector<uint8_t>(4)};
    t[21] = {SQLE_KVTRA_OUTPUT, std::vector<uint8_t>(sizeof(sqlurf_info))};
    uint32_t reply = 0;
    const sqlca ca = harness_->utility(SQLE_REQUEST_ROLLFORWARD, t, 0, &reply);
    EXPECT_EQ(ca.sqlcode, 0) << ca.sqlerrmc;
    EXPECT_EQ(reply, SQLU_RFWD_REPLY_ENDED);
    EXPECT_EQ(pendingPools(), 0u);
    std::vector<zqtest::KvtTriplet> none9(9, {SQLE_KVTRA_INPUT, {0}});
    const sqlca archived = harness_->utility(SQLE_REQUEST_ARCHIVE_LOG, none9, 0, &reply);
    EXPECT_EQ(archived.sqlcode, 0);
    // The same variable held the rollforward's reply, so 0 here is the archive's own answer.
    EXPECT_EQ(reply, 0u);
    EXPECT_NE(historyText().find("ARCHIVE LOG"), std::string::npos);
}

}  // namespace

namespace {

using namespace rfwdtest;

// A requester's descriptor areas of version 5: variables 1 version, 3 the
// table-space flag, 4 the access mode, 5 options, 6 alias, 7 action, 9 node
// information, 10 replies, 11 overflow path, 12 stop time, 13 position.
zqtest::kvtSqldaBuilder drdaVersion5(uint16_t action, const char* stop, bool nodeInfo = true) {
    zqtest::kvtSqldaBuilder in(22);
    // Of the 22 variables, these twelve are always null; 9 and 12 depend on the arguments below.
    for (int i : {0, 2, 8, 11, 14, 15, 16, 17, 18, 19, 20, 21}) in.null(i);
    in.word(1, 5).word(3, 0).text(4, "N").word(5, 0).text(6, "HARNESS").word(7, action);
    if (nodeInfo) in.bytes(9, std::vector<uint8_t>(sizeof(sqlurf_info)));
    else in.null(9);
    in.bytes(10, std::vector<uint8_t>(4)).word(13, uint32_t(-1));
    // A null stop time stands for the end of the logs, as the completing case below shows.
    if (stop) in.text(12, stop);
    else in.null(12);
    return in;
}

TEST_F(Rollforward, TheRequestersFormRunsTheWorkerAndChecksItsVariables) {
    recoverable();
    restoredPending();
    // The cases share one pending database, so the one that completes it must stay last. Sqlcode 1
    // is a marker meaning some negative code from sqlurout; other values are compared exactly.
    struct Case {
        const char* what;
        const char* stop;
        bool nodeInfo;
        int32_t sqlcode;
        bool completed;
    } const cases[] = {
        {"no node information", nullptr, false, 1, false},
        {"a stop time that is no time", "2026-13-45-99.99.99", true, SQLU_RFWD_SQL_BAD_TIME, false},
        {"to the end of the logs and stop", nullptr, true, 0, true},
    };
    for (const Case& c : cases) {
        zqtest::kvtSqldaBuilder in = drdaVersion5(SQLU_RFWD_ROLL_AND_STOP, c.stop, c.nodeInfo);
        zqtest::kvtSqldaBuilder out(1);
        sqlca ca{};
        harness_->run([&](sqle_agent_privatecb* agent) { (void)kvtRollforwardDRDARouteIn(in.area(), out.area(), agent, &ca); });
        if (c.sqlcode == 1) {
            EXPECT_LT(ca.sqlcode, 0) << c.what;
            EXPECT_EQ(std::string(ca.sqlerrp, 8), "sqlurout") << c.what;
        } else {
            EXPECT_EQ(ca.sqlcode, c.sqlcode) << c.what;
        }
        // The refused requests must leave the pools pending, which also keeps the database usable
        // for the case that follows.
        EXPECT_EQ(pendingPools() == 0, c.completed) << c.what;
        if (c.nodeInfo) {
            // Variable 7 is the action. It is marked even when the stop time is refused, so a
            // descriptor cannot be sent twice; each case builds its own.
            EXPECT_EQ(in.indicator(7), -1) << "a variable read is marked so";
        }
    }
}

}  // namespace
