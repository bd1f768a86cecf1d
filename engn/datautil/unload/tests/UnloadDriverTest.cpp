// The unload driver's conversation on a real agent: start and history
// with the entry in the recovery history, the table's share quiesce when
// it held none and its table lock when it held the quiesce, the state
// checks (-3805 with the operation and 3), an unknown sub-operation, a
// table that is not there, the table locked once for two requests, the
// media prompt's error bit without a rollback.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KvtEngineHarness.h"
#include "ScratchFolder.h"
#include "historysupport.h"
#include "kvtcatalog.h"
#include "kvtnumbers.h"
#include "sqlp.h"
#include "sqlr.h"
#include "sqlu.h"
#include "sqluhist.h"
#include "sqluint.h"
#include "sqlutext.h"
#include "sqluunload.h"

namespace {

// An unload request block as the route-in reads it: triplet 0 the sqlca,
// then the table, the schema, the operation, the history flag, the
// sub-operation and the history block.
struct UnloadRequest {
    static constexpr uint16_t kTriplets = 7;
    sqlca ca{};
    std::string table, schema = "KVTOWNER";
    uint32_t operation = SQLU_UNLOAD_OP_START, historyGiven = 0;
    uint16_t sub = 0;
    std::string history;  // the block's bytes
    alignas(sqle_kvtra) unsigned char memory[sizeof(sqle_kvtra) + kTriplets * sizeof(sqle_kvtra_triplet)] = {};

    explicit UnloadRequest(std::string t, uint32_t op) : table(std::move(t)), operation(op) {}
    uint32_t run() {
        auto* r = reinterpret_cast<sqle_kvtra*>(memory);
        kvtRequestInit(r, SQLE_REQUEST_UNLOAD, kTriplets);
        ca = sqlca{};
        r->triplet[0] = {uint32_t(sizeof ca), SQLE_KVTRA_SQLCA, &ca};
        r->triplet[1] = {uint32_t(table.size() + 1), SQLE_KVTRA_TEXT_IN, table.data()};
        r->triplet[2] = {uint32_t(schema.size() + 1), SQLE_KVTRA_TEXT_IN, schema.data()};
        r->triplet[3] = {4, SQLE_KVTRA_U32_IN, &operation};
        r->triplet[4] = {4, SQLE_KVTRA_U32_IN, historyGiven ? &historyGiven : nullptr};
        r->triplet[5] = {2, SQLE_KVTRA_U16_IN, &sub};
        r->triplet[6] = {uint32_t(history.size()), SQLE_KVTRA_INPUT | 1, history.data()};
        return sqluvtun_route_in(r);
    }
};

std::string tokens(const sqlca& ca) { return std::string(ca.sqlerrmc, size_t(std::max<int16_t>(0, ca.sqlerrml))); }

class UnloadDriver : public ::testing::Test {
protected:
    void SetUp() override {
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(scratch_.folder("db"));
        for (const char* text : {"CREATE TABLESPACE S1 MANAGED BY SYSTEM USING ('s1')",
                                 "CREATE TABLESPACE S2 MANAGED BY SYSTEM USING ('s2')",
                                 "CREATE TABLE T (C1 INTEGER, DOC CLOB(1M)) IN S1 LONG IN S2"}) {
            sqlca ca{};
            ASSERT_EQ(kvtCatalogExecute(harness_->database().catalog, "KVTOWNER", text, &ca), 0) << text;
        }
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database().catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", "T", &t_.poolId, &t_.tableId), 0);
        kvtCatalogSnapshotRelease(snap);
        std::snprintf(location_.location_entry, sizeof location_.location_entry, "%s", "/unload/out.ixf");
        media_.media_type = 'S';
        media_.sessions = 1;
        media_.target.location = &location_;
    }
    uint32_t call(uint32_t op, SQLU_UNLOAD_WORK& work, sqlca& ca, const char* table = "T") {
        return sqluvtun("KVTOWNER", table, op, &media_, &work, sqlo_get_static_data(), &ca);
    }
    uint32_t heldMode(sqle_agent_privatecb* agent) {
        SQLP_LOCK_REQUEST q{};
        q.poolId = t_.poolId;
        q.objectId = t_.tableId;
        q.kind = uint8_t(SQLP_KIND_TABLE);
        q.mode = SQLP_MODE_SIX;
        q.mark = SQLP_REQUEST_MARK;
        EXPECT_GE(sqlplrq(agent, &q), 0);
        return q.heldMode;
    }
    uint32_t shareState() {
        SQLB_POOL_STATE s{};
        EXPECT_EQ(sqlbGetDatapoolState(harness_->database().globals, &t_.poolId, 1, &s), 0);
        return s.state & 7u;
    }

    KVT_DATAUTIL_HOOKS hooks_{};
    zqtest::ScratchFolder scratch_{"unloaddriver"};
    std::unique_ptr<zqtest::KvtEngineHarness> harness_;
    sqlr_tid t_{};
    sqlu_location_entry location_{};
    sqlu_media_list media_{};
};

TEST_F(UnloadDriver, StartAndHistoryWriteTheEntryAndEndTheUtility) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        auto work = std::make_unique<SQLU_UNLOAD_WORK>();
        sqlca ca{};
        EXPECT_EQ(call(SQLU_UNLOAD_OP_START, *work, ca), 0u) << ca.sqlcode << " " << tokens(ca);
        EXPECT_EQ(agent->utilityState, SQLU_UTILITY_UNLOADING);
        EXPECT_EQ(work->lastPoolId, t_.poolId);
        EXPECT_EQ(work->lastObjectId, t_.tableId) << "the table is remembered: the next request does not lock it";
        EXPECT_EQ(shareState(), uint32_t(SQLB_POOL_QUIESCED_SHARE)) << "quiesced share, as it held no quiesce";
        EXPECT_EQ(std::string(work->cb.logFiles[0]).substr(8), ".LOG");
        sqlca history{};
        EXPECT_EQ(call(SQLU_UNLOAD_OP_HISTORY, *work, history), SQLU_UNLOAD_REPLY_DONE) << history.sqlcode;
        EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_NONE));
    });
    const auto h = historytest::entriesOfFile(std::string(harness_->database().path) + "/" + SQLUH_FILE_NAME);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].operation, 'U');
    EXPECT_EQ(h[0].tableName, "T");
    EXPECT_EQ(h[0].location, "/unload/out.ixf");
    EXPECT_EQ(h[0].tablespaces, (std::vector<std::string>{"S1", "S2"}));
}

TEST_F(UnloadDriver, ATableThatHoldsTheQuiesceIsLockedByItsMode) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        sqlca q{};
        ASSERT_EQ(sqluvqdp("KVTOWNER", "T", 0, sqlo_get_static_data(), &q), 0u) << q.sqlcode;
        auto work = std::make_unique<SQLU_UNLOAD_WORK>();
        sqlca ca{};
        EXPECT_EQ(call(SQLU_UNLOAD_OP_START, *work, ca), 0u) << ca.sqlcode;
        EXPECT_EQ(heldMode(agent), uint32_t(SQLP_MODE_S)) << "a share quiesce: lock mode 3";
        sqlca rb{};
        EXPECT_EQ(call(SQLU_UNLOAD_OP_ROLLBACK, *work, rb) & SQLU_UNLOAD_REPLY_ERROR, 0u);
    });
}

TEST_F(UnloadDriver, TheStateChecksAndAnUnknownSubOperation) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        auto work = std::make_unique<SQLU_UNLOAD_WORK>();
        sqlca ca{};
        EXPECT_EQ(call(SQLU_UNLOAD_OP_HISTORY, *work, ca), SQLU_UNLOAD_REPLY_ERROR);
        EXPECT_EQ(ca.sqlcode, -3805);
        EXPECT_EQ(tokens(ca), "2\xFF" "3");
        EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_NONE)) << "left as it was";
        sqlca unknown{};
        EXPECT_EQ(call(7, *work, unknown), SQLU_UNLOAD_REPLY_ERROR);
        EXPECT_EQ(unknown.sqlcode, -3805);
        EXPECT_EQ(tokens(unknown), "7\xFF" "3");
        work->subOperation = 4;
        sqlca sub{};
        EXPECT_EQ(call(SQLU_UNLOAD_OP_COMBINED, *work, sub), SQLU_UNLOAD_REPLY_DONE | SQLU_UNLOAD_REPLY_ERROR);
        EXPECT_EQ(sub.sqlcode, -901);
        EXPECT_EQ(tokens(sub), "4");
        EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_NONE)) << "the unload is over";
        // A table that is not there: -204, nothing changes.
        auto other = std::make_unique<SQLU_UNLOAD_WORK>();
        sqlca missing{};
        EXPECT_EQ(call(SQLU_UNLOAD_OP_START, *other, missing, "NOSUCH"), SQLU_UNLOAD_REPLY_ERROR);
        EXPECT_EQ(missing.sqlcode, -204);
        EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_NONE));
        EXPECT_EQ(other->lastPoolId, 0u);
    });
    EXPECT_EQ(shareState(), 0u);
}

// The work area remembers the table it locked: a second request on it
// looks nothing up again (the lock step's object list stays as the test
// marked it), one whose work area forgot the table locks it again.
TEST_F(UnloadDriver, TwoRequestsOnOneTableLockItOnce) {
    harness_->run([&](sqle_agent_privatecb*) {
        for (const bool remembered : {true, false}) {
            SCOPED_TRACE(remembered);
            auto work = std::make_unique<SQLU_UNLOAD_WORK>();
            sqlca ca{};
            ASSERT_EQ(call(SQLU_UNLOAD_OP_START, *work, ca), 0u) << ca.sqlcode;
            ASSERT_EQ(work->cb.work.objects[0].objectId, t_.tableId);
            work->cb.work.objects[0].objectId = 0xFFFF;
            if (!remembered) work->lastObjectId = 0;
            sqlca rb{};
            EXPECT_EQ(call(SQLU_UNLOAD_OP_ROLLBACK, *work, rb) & SQLU_UNLOAD_REPLY_ERROR, 0u) << rb.sqlcode;
            EXPECT_EQ(work->cb.work.objects[0].objectId, remembered ? 0xFFFF : t_.tableId);
            EXPECT_EQ(work->lastObjectId, t_.tableId);
            sqlca history{};
            EXPECT_EQ(call(SQLU_UNLOAD_OP_HISTORY, *work, history), SQLU_UNLOAD_REPLY_DONE) << history.sqlcode;
        }
    });
}

// A request that ends with a non-zero SQLCODE rolls the unit back, unless
// it is the media prompt 3534: the unload goes on after the prompt, so the
// unit's records stay. Either way the reply has 0x40.
TEST_F(UnloadDriver, TheMediaPromptSetsTheErrorBitWithoutARollback) {
    struct Case {
        int32_t sqlcode;
        bool rolledBack;
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (const Case c : {Case{3534, false}, Case{100, true}, Case{-1, true}}) {
            SCOPED_TRACE(c.sqlcode);
            auto work = std::make_unique<SQLU_UNLOAD_WORK>();
            sqlca ca{};
            ASSERT_EQ(call(SQLU_UNLOAD_OP_START, *work, ca), 0u) << ca.sqlcode;
            uint8_t body[4] = {};
            const SQLP_LR_PART part{0, 0, sizeof body, body};
            ASSERT_EQ(sqlpWriteLR(agent, 0, 0, SQLP_LR_QUIESCE, 2, sizeof body, &part, 0, nullptr), 0);
            ASSERT_EQ(sqluvLogStarted(agent), 1);
            sqlca history{};
            history.sqlcode = c.sqlcode;  // the code the request ends with
            const uint32_t reply = call(SQLU_UNLOAD_OP_HISTORY, *work, history);
            EXPECT_NE(reply & SQLU_UNLOAD_REPLY_ERROR, 0u);
            EXPECT_EQ(history.sqlcode, c.sqlcode);
            EXPECT_EQ(sqluvLogStarted(agent), c.rolledBack ? 0 : 1);
            uint32_t out = 0;
            sqlca rb{};
            (void)sqluv_rollback(agent, &out, &rb, 0);
            agent->utilityState = SQLE_UTILITY_NONE;
        }
    });
}

// The route-in runs the conversation: the start leaves the work area in
// the application's utility slot, the history request finds it there
// (the table locked once), writes the entry with the location of the
// history block and empties the slot.
TEST_F(UnloadDriver, TheRouteInKeepsTheConversationInTheApplicationsSlotUntilTheUnloadEnds) {
    harness_->run([&](sqle_agent_privatecb* agent) {
        UnloadRequest start("T", SQLU_UNLOAD_OP_START);
        EXPECT_EQ(start.run(), 0u) << start.ca.sqlcode << " " << tokens(start.ca);
        EXPECT_EQ(start.ca.sqlcode, 0);
        EXPECT_EQ(agent->utilityState, SQLU_UTILITY_UNLOADING);
        ASSERT_NE(agent->application->utilityBlock, nullptr);
        EXPECT_EQ(agent->application->utilityRequest, SQLE_REQUEST_UNLOAD);
        EXPECT_EQ(agent->utilityFlags & SQLE_AGENT_UTILITY_RUNNING, 0u) << "set for the call only";
        auto* work = static_cast<SQLU_UNLOAD_WORK*>(agent->application->utilityBlock);
        EXPECT_EQ(work->lastObjectId, t_.tableId);
        uint32_t process = 0;
        (void)sqluGetCodePageKind(&process);
        if (process) {
            // A request whose names cannot be converted fails alone: the unload goes on.
            const uint32_t kept = agent->database->codepage;
            agent->database->codepage = 1;
            UnloadRequest unreadable("T", SQLU_UNLOAD_OP_HISTORY);
            EXPECT_EQ(unreadable.run(), uint32_t(SQLE_REPLY_FAILED));
            agent->database->codepage = kept;
            EXPECT_EQ(agent->application->utilityBlock, work);
            EXPECT_EQ(agent->utilityState, SQLU_UTILITY_UNLOADING);
        }
        UnloadRequest history("T", SQLU_UNLOAD_OP_HISTORY);
        history.historyGiven = 1;
        history.history = std::string("S/unload/routed.ixf") + '\0';
        EXPECT_EQ(history.run(), SQLU_UNLOAD_REPLY_DONE) << history.ca.sqlcode << " " << tokens(history.ca);
        EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_NONE));
        EXPECT_EQ(agent->application->utilityBlock, nullptr);
        EXPECT_EQ(agent->application->utilityRequest, 0);
    });
    const auto h = historytest::entriesOfFile(std::string(harness_->database().path) + "/" + SQLUH_FILE_NAME);
    ASSERT_EQ(h.size(), 1u);
    EXPECT_EQ(h[0].operation, 'U');
    EXPECT_EQ(h[0].tableName, "T");
    EXPECT_EQ(h[0].location, "/unload/routed.ixf");
}

// What the route-in refuses before the unload runs (-2038, the failure
// flags, nothing kept), and what sqluvtun refuses (its code, the error
// bit cleared from the reply, nothing kept).
TEST_F(UnloadDriver, TheRouteInRefusesABlockItCannotReadAndKeepsNothingAfterAFailedStart) {
    struct Case {
        const char* what;
        std::string table;
        uint32_t operation;
        bool given;
        std::string history;
        int32_t sqlcode;
        uint32_t reply;
    };
    const std::string longest(255, 'x'), tooLong(256, 'x');
    const Case cases[] = {
        {"a location without its terminator", "T", SQLU_UNLOAD_OP_HISTORY, true, "S/unload/a", -2038,
         SQLE_REPLY_FAILED},
        {"a location longer than an entry holds", "T", SQLU_UNLOAD_OP_HISTORY, true, "S" + tooLong + '\0', -2038,
         SQLE_REPLY_FAILED},
        {"a block without its media type", "T", SQLU_UNLOAD_OP_HISTORY, true, "", -2038, SQLE_REPLY_FAILED},
        {"a table that is not there", "NOSUCH", SQLU_UNLOAD_OP_START, false, "", -204, 0},
        {"a history without a running unload", "T", SQLU_UNLOAD_OP_HISTORY, true, "S" + longest + '\0', -3805, 0},
    };
    harness_->run([&](sqle_agent_privatecb* agent) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            UnloadRequest r(c.table, c.operation);
            r.historyGiven = c.given;
            r.history = c.history;
            EXPECT_EQ(r.run(), c.reply);
            EXPECT_EQ(r.ca.sqlcode, c.sqlcode) << tokens(r.ca);
            EXPECT_EQ(agent->utilityState, uint32_t(SQLE_UTILITY_NONE));
            EXPECT_EQ(agent->application->utilityBlock, nullptr);
        }
    });
}

// An application that ends with its unload open: the engine hands the
// conversation back to the route-in with the abort caller action, which
// rolls the unload back and empties the slot.
TEST_F(UnloadDriver, TheEndOfTheApplicationRollsAnOpenUnloadBack) {
    hooks_.sqluvtun_route_in = reinterpret_cast<void*>(sqluvtun_route_in);
    kvtDatautilRegister(&hooks_);
    sqle_appcb* app = nullptr;
    harness_->run([&](sqle_agent_privatecb* agent) {
        UnloadRequest start("T", SQLU_UNLOAD_OP_START);
        ASSERT_EQ(start.run(), 0u) << start.ca.sqlcode;
        app = agent->application;
        ASSERT_NE(app->utilityBlock, nullptr);
    });
    ASSERT_NE(app, nullptr);
    EXPECT_EQ(harness_->endApplication(), 0);
    EXPECT_EQ(app->utilityBlock, nullptr);
    EXPECT_EQ(app->utilityRequest, 0);
    // Nothing of the conversation is left: a new unload starts and ends.
    harness_->run([&](sqle_agent_privatecb* agent) {
        UnloadRequest start("T", SQLU_UNLOAD_OP_START);
        EXPECT_EQ(start.run(), 0u) << start.ca.sqlcode << " " << tokens(start.ca);
        UnloadRequest rollback("T", SQLU_UNLOAD_OP_ROLLBACK);
        EXPECT_EQ(rollback.run(), 0u) << rollback.ca.sqlcode;
        EXPECT_NE(agent->application->utilityBlock, nullptr) << "a rollback does not end the conversation";
        UnloadRequest end("T", SQLU_UNLOAD_OP_HISTORY);
        EXPECT_EQ(end.run(), SQLU_UNLOAD_REPLY_DONE) << end.ca.sqlcode;
        EXPECT_EQ(agent->application->utilityBlock, nullptr);
    });
    const KVT_DATAUTIL_HOOKS none{};
    kvtDatautilRegister(&none);
}

}  // namespace
