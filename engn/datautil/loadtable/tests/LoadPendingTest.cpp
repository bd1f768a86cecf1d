// The pending operations of a load through the engine: every action code in
// the three recovery modes (the commit driver, restart recovery after a
// kill past the commit record, the thin roll-forward), each run twice in a
// row; and the actions' own cases (the copy decision, the MIN file that
// stays in use, an invalid switch record, entries naming foreign files).
#include "LoadTableFixture.h"

#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "sqluvhf.h"
#include "kvtclock.h"

namespace {

using namespace loadtabletest;
using datautiltest::DiagCapture;

constexpr uint16_t kMissingPool = 99;
const std::set<uint32_t> kRefused = {21, 22, 27, 29, 31, 34};
// The modes each action runs in (an action absent here runs in none).
const std::map<uint32_t, std::set<int>> kModes = {
    {15, {0, 1}}, {16, {0, 1}}, {17, {2}},    {18, {2}},       {19, {0, 1}},    {20, {0, 1}}, {23, {1, 2}},
    {24, {2}},    {26, {0, 1}}, {28, {2}},    {30, {0, 1}},    {32, {0, 1, 2}}, {33, {0, 1, 2}}, {35, {0, 1}}};

class LoadPending : public LoadTableTest {
protected:
    // One entry of every action code 15 to 35, each as load end would build it.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> everyAction(sqle_agent_privatecb* agent,
                                                                        const sqlu_loadapi_load_cb& lb) {
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> entries;
        const std::string base = workingFiles(agent);
        auto objectListEntry = [&](sqle_agent_privatecb*, uint32_t size = SQLU_ENTRY_SIZE, uint32_t at = 0) {
            std::vector<uint8_t> e(size, 0);
            sqluvtl::buildObjectList(&lb, e.data() + at);
            return e;
        };
        for (uint32_t action = SQLU_PENDING_FIRST; action <= SQLU_PENDING_LAST; ++action) {
            std::vector<uint8_t> e;
            switch (action) {
                case 18:
                    e = objectListEntry(agent, SQLU_ENTRY_SIZE, SQLU_COPY_LIST_AT);
                    sqluvtl::put32(e.data() + SQLU_COPY_MEDIA_TYPE_AT, 'L');
                    break;
                case 24: e = objectListEntry(agent, SQLU_ENTRY_SIZE, SQLU_DELETE_LIST_AT); break;
                case 25: e.assign(SQLU_ENTRY_SIZE, 0); break;
                case 26: e = objectListEntry(agent, SQLUVHF_EID_BASE); break;
                case 30:
                    e = objectListEntry(agent);
                    std::memcpy(e.data() + SQLU_FILES_BASE_AT, base.c_str(), base.size());
                    std::memcpy(e.data() + SQLU_FILES_MIN_AT, (base + ".min").c_str(), base.size() + 4);
                    break;
                case 32: e = page0Record(agent, lb, 'I'); break;
                case 33: {
                    e.assign(SQLU_ENTRY_SIZE, 0);
                    const SQLB_OBJECT_DESC o = objectOf(kMissingPool, 7, SQLB_OBJ_INDEX);
                    std::memcpy(e.data(), &o, 12);
                    sqluvtl::put32(e.data() + SQLU_SWITCH_KIND_AT, 2);
                    break;
                }
                case 35:
                    e.assign(SQLU_ENTRY_SIZE, 0);
                    std::memcpy(e.data(), &lb.objects[1], 12);
                    break;
                default: e = objectListEntry(agent);
            }
            entries.emplace_back(action, std::move(e));
        }
        return entries;
    }
    std::vector<uint8_t> page0Record(sqle_agent_privatecb* agent, const sqlu_loadapi_load_cb& lb, char action) {
        std::vector<uint8_t> r(SQLU_ENTRY_SIZE, 0);
        std::memcpy(r.data() + SQLU_P0_OBJECT_AT, &lb.objects[0], 12);
        SQLP_LSN lsn{};
        uint32_t pages = 0;
        readPage0(agent->database->globals, pool_, table_, &lsn, &pages);
        sqluvtl::put32(r.data() + SQLU_P0_START_PAGES_AT, pages);
        sqluvtl::put32(r.data() + SQLU_P0_END_PAGES_AT, pages);
        r[SQLU_P0_ACTION_AT] = uint8_t(action);
        return r;
    }
    // Every call of `mode` checked against the table of modes.
    void expectMode(int mode) {
        std::set<uint32_t> seen;
        for (const Call& c : g_calls) {
            if (c.mode != mode) continue;
            SCOPED_TRACE("action " + std::to_string(c.action) + " mode " + std::to_string(mode));
            seen.insert(c.action);
            const auto it = kModes.find(c.action);
            const bool runs = it != kModes.end() && it->second.count(mode);
            if (kRefused.count(c.action)) {
                EXPECT_EQ(c.first, SQLU_SQLCODE_NOT_HANDLED);
                EXPECT_FALSE(c.firstChanged);
            } else if (!runs) {
                EXPECT_EQ(c.first, 0);
                EXPECT_FALSE(c.firstChanged) << "an action that does not run changed the state";
            }
            EXPECT_FALSE(c.secondChanged) << "the second run changed the state";
            if (mode != SQLP_REC_MODE_ROLLFORWARD && (c.action == 15 || c.action == 30 || c.action == 32))
                EXPECT_TRUE(c.firstChanged) << "the first run did its work";
        }
        EXPECT_EQ(seen.size(), size_t(SQLU_PENDING_LAST - SQLU_PENDING_FIRST + 1)) << "mode " << mode;
    }
    const Call* callOf(uint32_t action, int mode) {
        for (const Call& c : g_calls)
            if (c.action == action && c.mode == mode) return &c;
        return nullptr;
    }
};

TEST_P(LoadPending, EveryActionAtCommitAndInRestartRecoveryRunsWhereItShouldAndOnlyOnce) {
    open();
    makeTable(true, 150);
    // Restart recovery: the commit record is written, the process dies
    // before its first pending entry.
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> entries;
    harness_->run([&](sqle_agent_privatecb* agent) { entries = everyAction(agent, lifeboat(agent)); });
    harness_.reset();
    const int status = zqtest::inChild([&] {
        open();
        kvtKillPointSet("uow.commit", 1);
        harness_->run([&](sqle_agent_privatecb* agent) {
            agent->utilityState = SQLE_UTILITY_LOAD;
            (void)commitEntries(agent, entries);
        });
        return 4;
    });
    ASSERT_EQ(status, KVT_KILLPOINT_STATUS);
    g_calls.clear();
    open();
    expectMode(SQLP_REC_MODE_RESTART);
    {
        const Call* files = callOf(30, SQLP_REC_MODE_RESTART);
        ASSERT_NE(files, nullptr);
        EXPECT_EQ(files->first, 0);
        EXPECT_FALSE(fs::exists(g_probe.base + ".CT1")) << "restart deleted the control files";
    }
    // The commit driver.
    g_calls.clear();
    harness_->run([&](sqle_agent_privatecb* agent) {
        entries = everyAction(agent, lifeboat(agent));
        agent->utilityState = SQLE_UTILITY_LOAD;
        ASSERT_EQ(commitEntries(agent, entries), 0);
    });
    expectMode(SQLP_REC_MODE_NORMAL);
    EXPECT_TRUE(callOf(30, SQLP_REC_MODE_NORMAL)->firstChanged) << "the commit deleted the files";
    EXPECT_FALSE(fs::exists(g_probe.base + ".min"));
}

// The roll-forward redoes no data-manager page, so no unit of the log it
// replays may have changed one: the loaded objects are made outside the
// log, in a table space outside the catalog.
TEST_P(LoadPending, EveryActionInRollForwardRunsWhereItShouldAndOnlyOnce) {
    open();
    setLogRetain();
    open();
    std::vector<std::pair<uint32_t, std::vector<uint8_t>>> entries;
    harness_->run([&](sqle_agent_privatecb* agent) {
        SQLB_GLOBALS* g = agent->database->globals;
        SQLB_POOL_DEF def{};
        def.poolId = SQLB_NO_POOL_ID;
        std::snprintf(def.name, sizeof def.name, "RFW");
        def.kind = dms() ? SQLB_POOL_DMS : SQLB_POOL_SMS;
        def.pageSize = 4096;
        def.containerCount = 1;
        std::snprintf(def.containers[0].path, sizeof def.containers[0].path, dms() ? "rfw.dat" : "rfw");
        if (dms()) def.containers[0].pages = 512;
        ASSERT_EQ(kvtStorageCreatePool(g, &def, &pool_), 0);
        table_ = 5;
        g_probe.pool = pool_;
        g_probe.table = table_;
        sqlu_loadapi_load_cb lb{};
        lb.poolId = pool_;
        lb.objectId = table_;
        lb.poolCount = 1;
        lb.poolIds[0] = pool_;
        for (uint8_t kind : {uint8_t(SQLB_OBJ_DATA), uint8_t(SQLB_OBJ_INDEX)}) {
            lb.objects[kind] = objectOf(pool_, table_, kind);
            ASSERT_EQ(sqlbCreateObject(&lb.objects[kind], 1, g), 0);
        }
        entries = everyAction(agent, lb);
        agent->utilityState = SQLE_UTILITY_LOAD;
        ASSERT_EQ(commitEntries(agent, entries), 0);
    });
    g_calls.clear();
    harness_->run([&](sqle_agent_privatecb* agent) {
        int32_t outcome = -1;
        ASSERT_EQ(sqlpForwardRecovery(agent, 1, "", &outcome, nullptr, nullptr, nullptr, 1), 0);
    });
    expectMode(SQLP_REC_MODE_ROLLFORWARD);
    const Call* copy = callOf(18, SQLP_REC_MODE_ROLLFORWARD);
    ASSERT_NE(copy, nullptr);
    const Call* nonRecoverable = callOf(28, SQLP_REC_MODE_ROLLFORWARD);
    ASSERT_NE(nonRecoverable, nullptr);
    EXPECT_EQ(nonRecoverable->out & SQLU_PENDING_OUT_NONRECOVERABLE, SQLU_PENDING_OUT_NONRECOVERABLE);
}


// The engine's list element of an entry: its kind, its length at 4.
std::vector<uint8_t> elementOf(uint32_t kind, size_t length) {
    std::vector<uint8_t> e(8, 0);
    sqluvtl::put32(e.data(), kind);
    sqluvtl::put16(e.data() + 4, uint16_t(length));
    return e;
}

int pending(sqle_agent_privatecb* agent, uint32_t action, std::vector<uint8_t>& entry, const SQLP_LSN& lsn,
            uint32_t* out = nullptr) {
    std::vector<uint8_t> element = elementOf(action, entry.size());
    uint32_t word = 0;
    return sqlu_process_pending_operation(agent, action, entry.data(), &lsn, element.data(), out ? out : &word, nullptr);
}

SQLP_LSN highLsn() {
    SQLP_LSN l;
    std::memset(l.bytes, 0x7F, sizeof l.bytes);
    return l;
}
const SQLP_LSN& highLsnRef() {
    static const SQLP_LSN l = highLsn();
    return l;
}

TEST_P(LoadPending, RefusedAndMalformedEntriesChangeNothing) {
    open();
    makeTable(false, 20);
    harness_->run([&](sqle_agent_privatecb* agent) {
        agent->utilityState = SQLE_UTILITY_LOAD;
        const std::string base = workingFiles(agent);
        const Snapshot before = snapshot(agent->database->globals);
        std::vector<uint8_t> list = objectListEntry(agent);
        for (uint32_t action : {0u, 14u, 21u, 36u, 99u}) {
            DiagCapture diag;
            EXPECT_EQ(pending(agent, action, list, highLsn()), SQLU_SQLCODE_NOT_HANDLED) << action;
            EXPECT_NE(diag.all().find("Pending operation of a load failed"), std::string::npos);
        }
        std::vector<uint8_t> shortEntry(100, 0);
        EXPECT_EQ(pending(agent, 15, shortEntry, highLsn()), SQLU_RC_BAD_LOAD_RECORD);
        std::vector<uint8_t> badCount = list;
        sqluvtl::put32(badCount.data() + SQLU_LIST_COUNT_AT, 9);
        EXPECT_EQ(pending(agent, 15, badCount, highLsn()), SQLU_RC_BAD_LOAD_RECORD);
        // A temporary-file record whose names lie outside the load's folder.
        for (const std::string& name : {std::string("/etc/passwd"), base + "/../../x/load", db_ + "/load"}) {
            std::vector<uint8_t> files = objectListEntry(agent);
            std::memcpy(files.data() + SQLU_FILES_BASE_AT, name.c_str(), name.size());
            std::memcpy(files.data() + SQLU_FILES_MIN_AT, (base + ".min").c_str(), base.size() + 4);
            DiagCapture diag;
            EXPECT_EQ(pending(agent, 30, files, highLsn()), SQLU_SQLCODE_TEMP_FILE) << name;
            EXPECT_NE(diag.all().find("nothing deleted"), std::string::npos);
        }
        EXPECT_TRUE(snapshot(agent->database->globals) == before) << "a refused entry changed something";
        EXPECT_TRUE(fs::exists(base + ".min") && fs::exists(base + ".CT1"));
        // A page 0 record of a table that is gone is passed over.
        std::vector<uint8_t> page0(SQLU_ENTRY_SIZE, 0);
        const SQLB_OBJECT_DESC gone = objectOf(pool_, 999, SQLB_OBJ_DATA);
        std::memcpy(page0.data() + SQLU_P0_OBJECT_AT, &gone, 12);
        sqluvtl::put32(page0.data() + SQLU_P0_END_PAGES_AT, 7);
        EXPECT_EQ(pending(agent, 32, page0, highLsn()), 0);
        EXPECT_TRUE(snapshot(agent->database->globals) == before);
    });
}

// Action 18 is the roll-forward's: called here on an agent in that state.
TEST_P(LoadPending, TheCopyIsNeededUnlessTheLoadStartedAtEveryRecoveryPoint) {
    open();
    makeTable(false, 20);
    harness_->run([&](sqle_agent_privatecb* agent) {
        agent->utilityState = SQLE_UTILITY_DB_ROLLFORWARD;
        SQLB_GLOBALS* g = agent->database->globals;
        std::vector<uint8_t> copy = objectListEntry(agent, SQLU_ENTRY_SIZE + 520, SQLU_COPY_LIST_AT);
        sqluvtl::put32(copy.data() + SQLU_COPY_LIST_AT + 40, SQLU_SLOT_SELECT);  // slot 0 goes to the copy
        const SQLP_LSN point{{0, 0, 0, 1, 0, 0x42}};
        ASSERT_EQ(sqlbSetPoolRecoveryLSN(g, pool_, &point), 0);
        struct Case {
            const char* what;
            SQLP_LSN start;
            char type;
            uint32_t locations;
            bool named;
            int rc;
        } cases[] = {
            {"start at the recovery point", point, 'L', 1, false, 0},
            {"a zero start", SQLP_LSN{}, 'L', 1, false, SQLU_RC_RESTORE_COPY},
            {"another start", SQLP_LSN{{0, 0, 0, 1, 0, 0x41}}, 'L', 1, false, SQLU_RC_RESTORE_COPY},
            {"no location, a file type", SQLP_LSN{}, 'L', 0, false, 0},
            {"no location, a vendor naming its library", SQLP_LSN{}, 'A', 0, true, SQLU_RC_RESTORE_COPY},
            {"no location, a vendor naming nothing", SQLP_LSN{}, 'A', 0, false, 0},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            sqluvtl::putLsn(copy.data() + SQLU_COPY_START_LSN_AT, c.start);
            sqluvtl::put32(copy.data() + SQLU_COPY_MEDIA_TYPE_AT, uint32_t(c.type));
            sqluvtl::put32(copy.data() + SQLU_COPY_COUNT_AT, c.locations);
            copy[SQLU_COPY_ENTRIES_AT + 4] = c.named ? 'v' : 0;
            SQLD_RECOV_INFO recovery{};
            uint32_t out = 0;
            EXPECT_EQ(sqluRestoreLoadCopy(agent, copy.data(), uint32_t(copy.size()), &highLsnRef(), &out, &recovery), c.rc);
            EXPECT_EQ(out & SQLU_PENDING_OUT_NO_COPY, c.rc == 0 ? SQLU_PENDING_OUT_NO_COPY : 0u);
            EXPECT_EQ(recovery.outcome, c.rc ? SQLU_RFW_COPY_NEEDED : 0u);
        }
        // A stopped roll-forward does nothing.
        SQLD_RECOV_INFO failed{};
        failed.outcome = SQLU_RFW_FAILED;
        uint32_t out = 0;
        EXPECT_EQ(sqluRestoreLoadCopy(agent, copy.data(), uint32_t(copy.size()), &highLsnRef(), &out, &failed), 0);
        EXPECT_EQ(out, 0u);
    });
}

std::atomic<int> g_busyDeletes{0};
int busyMinFile(const char* name, uint32_t flags) {
    const std::string n = name;
    if (n.size() > 4 && n.compare(n.size() - 4, 4, ".min") == 0 && g_busyDeletes.fetch_sub(1) > 0)
        return SQLO_SHARING_VIOLATION;
    return sqlodelete(name, flags);
}

// Another holds the MIN file for 25 attempts: the wait (1000 ms of the
// manual engine clock each) reports the retry once, at the 20th attempt,
// then the success; the control files go too.
TEST_P(LoadPending, AMinFileInUseIsRetriedAndItsDeletionReported) {
    open();
    makeTable(false, 20);
    harness_->run([&](sqle_agent_privatecb* agent) {
        const std::string base = workingFiles(agent);
        std::vector<uint8_t> files = objectListEntry(agent);
        std::memcpy(files.data() + SQLU_FILES_BASE_AT, base.c_str(), base.size());
        std::memcpy(files.data() + SQLU_FILES_MIN_AT, (base + ".min").c_str(), base.size() + 4);
        g_busyDeletes = 25;
        sqluPendingSetDeleteHook(busyMinFile);
        kvtClockUseManual(0);
        std::atomic<bool> done{false};
        std::thread clock([&] {
            while (!done) {
                if (kvtClockSleepers() > 0) (void)kvtClockAdvance(1000 * 1000);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
        DiagCapture diag;
        const int rc = pending(agent, 30, files, highLsn());
        done = true;
        clock.join();
        kvtClockReset();
        sqluPendingSetDeleteHook(nullptr);
        EXPECT_EQ(rc, 0);
        const std::string all = diag.all();
        size_t retries = 0;
        for (size_t at = all.find("Problem deleting min recovery file, retrying."); at != std::string::npos;
             at = all.find("Problem deleting min recovery file, retrying.", at + 1))
            ++retries;
        EXPECT_EQ(retries, 1u) << all;
        EXPECT_NE(all.find("Re-try to delete min recovery file successful."), std::string::npos) << all;
        EXPECT_EQ(all.find("Attempt to delete min recovery file failed."), std::string::npos);
        EXPECT_FALSE(fs::exists(base + ".min"));
        EXPECT_FALSE(fs::exists(base + ".CT1"));
        EXPECT_FALSE(fs::exists(base + ".CT2"));
    });
}

// A switch record with kind 2 and flag word 2 can only come from a damaged
// log: the engine stops before any page of the index is touched.
TEST_P(LoadPending, AnInvalidSwitchRecordStopsTheEngine) {
    open();
    makeTable(true, 20);
    harness_.reset();
    for (const auto& [kind, flags] : std::vector<std::pair<uint32_t, uint32_t>>{{2, 2}, {0, 0}, {3, 1}}) {
        const int status = zqtest::inChild([&] {
            open();
            harness_->run([&](sqle_agent_privatecb* agent) {
                const sqlu_loadapi_load_cb lb = lifeboat(agent);
                std::vector<uint8_t> record(SQLU_ENTRY_SIZE, 0);
                std::memcpy(record.data(), &lb.objects[1], 12);
                sqluvtl::put32(record.data() + SQLU_SWITCH_KIND_AT, kind);
                sqluvtl::put32(record.data() + SQLU_SWITCH_FLAGS_AT, flags);
                (void)pending(agent, 33, record, highLsn());
            });
            return 4;
        });
        EXPECT_NE(status, 4) << "kind " << kind << " flags " << flags << " went on";
        EXPECT_NE(status, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Pools, LoadPending, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? std::string("Dms") : std::string("Sms"); });

}  // namespace
