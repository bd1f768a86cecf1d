// The load sub-agent as the coordinator starts it: node 0 of the engine
// harness sends the load request to node 1, whose router builds the
// sub-agent. Its steps on the table and the load are the test's own here,
// so that what the sub-agent decides (restart state, how often and as what
// it starts the load, the end of the partition, the reply) is seen; the
// sections travel through the real channel.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"
#include "sqluLoadParms.h"
#include "sqluMediaSection.h"
#include "sqluMppLoad.h"
#include "sqluNodeArray.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordGroups.h"
#include "sqlusGroupKinds.h"
#include "sqlusLoadSA.h"
#include "sqlusReplyCallbacks.h"
#include "sqlusSARouter.h"
#include "loadsatestsupport.h"
#include "sqlulloop.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using partloadtest::TestPool;

constexpr uint64_t kCounters[SQLUS_LOAD_REPLY_COUNTERS] = {1000, 3, 990, 7, 0, 990};

// What the scripted steps saw on node 1, and how they answer.
struct Script {
    int loadCode = 0;
    bool againOnFirst = false;
    std::vector<std::string> steps;
    std::vector<int16_t> actions, subActions;
    std::vector<uint32_t> states;
    char restartPhase = 0;
    uint64_t restartCount = 0;
    char inputType = 0;
    std::string inputName;
    int32_t port = 0;      // the media reader's port the load reports (0: none)
    int portResult = 1;    // what the port reply answered
};
std::mutex g_lock;
Script g_script;

void seen(const char* step) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_script.steps.push_back(step);
}

int lockStep(sqlusLoadSA*) { return seen("lock"), 0; }
int fixStep(sqlusLoadSA*) { return seen("fix"), 0; }
int restartStep(sqlusLoadSA*) { return seen("restart set-up"), 0; }
int loadStep(sqlusLoadSA* sa, int32_t* again) {
    seen("load");
    std::lock_guard<std::mutex> hold(g_lock);
    g_script.actions.push_back(sa->action());
    g_script.subActions.push_back(sa->subAction());
    g_script.states.push_back(sa->agent->utilityState);
    sqluLoadParms* p = sa->request.descriptor->loadParms;
    g_script.restartPhase = p->options ? p->options->h.restartPhase : 0;
    g_script.restartCount = p->options ? p->options->h.restartCount : 0;
    if (sqluMediaSection* m = p->media[0]) {
        g_script.inputType = m->mediaType;
        if (m->count > 0 && m->entries) g_script.inputName = reinterpret_cast<const char*>(m->entry(0) + 4);
    }
    *again = g_script.againOnFirst && g_script.actions.size() == 1 ? 1 : 0;
    if (g_script.port) {
        // The load agent's message of its media reader's port.
        SQLU_MSG_AREA area{};
        const int32_t head[5] = {20, 39, 2, 0, g_script.port};
        std::memcpy(area.bytes, head, sizeof head);
        g_script.portResult = sqlulPortReply(nullptr, &area);
    }
    // The load's statistics as the load agent leaves them.
    if (p->rowCounts) std::memcpy(p->rowCounts->c, kCounters, sizeof kCounters);
    if (g_script.loadCode) sa->ca.sqlcode = g_script.loadCode;
    return g_script.loadCode;
}
void endStep(sqlusLoadSA* sa) {
    seen("end");
    sa->reply.finalValue = 1;
}
const sqlusLoadSASteps kScripted{&lockStep, &fixStep, &restartStep, &loadStep, &endStep};

// One case: the request's action and restart phase, this node's status
// and restart count, the load's answers, and what the sub-agent must do.
struct Case {
    const char* name;
    int16_t action;
    char restartPhase;
    char status;
    int32_t restartCount;
    bool againOnFirst;
    int loadCode;
    std::vector<std::string> steps;
    std::vector<int16_t> actions;
    std::vector<int16_t> subActions;
    std::vector<uint32_t> states;
    char phaseSeen;
    uint64_t countSeen;
    uint16_t phases = 0;
};

class LoadSARouter : public testing::Test {
protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_script = Script{};
        }
        sqlusLoadSAStepTable = kScripted;
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }
    void TearDown() override { sqlusLoadSAStepTable = sqlusLoadSADriverSteps; }

    // The request of the load group for node 1, with the load parameters,
    // the options, the row counters, one input file and the loading list.
    static void fill(sqlusLoadSAReq& request, SQLO_MEM_POOL pool, const Case& c, const std::string& input) {
        loadsatest::fillRequest(pool, request, "APP", "T", input);
        sqluLoadParms* p = request.descriptor->loadParms;
        p->actionCode = c.action;
        p->options->h.restartPhase = c.restartPhase;
        sqluTableInfo* info = request.descriptor->tableInfo;
        ASSERT_EQ(sqluCreateChild(pool, &info->loadNodes), 0);
        ASSERT_EQ(info->loadNodes->append(1), 0);
        ASSERT_EQ(info->loadNodes->ensureDetails(), 0);
        info->loadNodes->detail(1)->status = c.status;
        info->loadNodes->detail(1)->catalogValue = c.restartCount;
        request.senders = 2;
        if (c.phases) {
            ASSERT_EQ(sqluCreateChild(pool, &p->mppInput), 0);
            p->mppInput->mode = c.phases;
        }
    }

    // Sends the request to node 1 and takes its replies.
    loadsatest::Answers load(const Case& c, sqlusLoadSARep* reply, sqlusCoordStatsDesc* stats,
                             bool startOwed = false) {
        loadsatest::Answers a;
        harness.run(
            [&](sqle_agent_privatecb* agent) {
                TestPool pool;
                sqlusLoadSAReq request;
                ASSERT_EQ(request.init(pool.pool), 0);
                fill(request, pool.pool, c, "/data/part.del");
                a = loadsatest::askLoad(pool.pool, agent, 1, request, startOwed, reply, stats);
                (void)request.term();
            },
            0);
        return a;
    }

    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"loadsa"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
};

TEST_F(LoadSARouter, RestartStateStartsAndReply) {
    const std::vector<std::string> once{"lock", "fix", "load", "end"};
    const std::vector<std::string> twice{"lock", "fix", "load", "load", "end"};
    const uint32_t run = SQLUS_LOADSA_STATE_RUNNING, again = SQLUS_LOADSA_STATE_RESTART;
    const Case cases[] = {
        {"a new load starts once", 0, 'A', ' ', 0, false, 0, once, {0}, {0}, {run}, 'A', 0},
        {"a load that asks for a restart on its first start runs twice, then as action 6", 0, 'A', ' ', 0, true, 0,
         twice, {0, 6}, {0, 6}, {run, again}, 'A', 0},
        {"a restart of a node whose status is 'D' runs as action 6 with the restart set-up", 5, 'A', 'D', 0, false,
         0, {"lock", "fix", "restart set-up", "load", "end"}, {6}, {8}, {run}, 'D', 0},
        {"a restart of a node whose status is 'L' resumes at its restart count", 5, ' ', 'L', 77, false, 0, once,
         {5}, {0}, {run}, 'L', 77},
        {"a restart whose phase the request names keeps it", 5, 'B', 'L', 77, false, 0, once, {5}, {0}, {run}, 'B', 0},
        {"a failed load still ends the partition and replies its code", 0, 'A', ' ', 0, false, -3005, once, {0}, {0},
         {run}, 'A', 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_script = Script{};
            g_script.againOnFirst = c.againOnFirst;
            g_script.loadCode = c.loadCode;
        }
        TestPool pool;
        sqlusLoadSARep reply;
        sqlusCoordStatsDesc stats;
        ASSERT_EQ(reply.init(pool.pool), 0);
        ASSERT_EQ(stats.init(pool.pool), 0);
        const loadsatest::Answers a = load(c, &reply, &stats);
        ASSERT_EQ(a.rc, 0);
        const sqlca& final = a.final;
        const uint64_t* totals = stats.loadTotals;
        std::lock_guard<std::mutex> hold(g_lock);
        EXPECT_EQ(g_script.steps, c.steps);
        EXPECT_EQ(g_script.actions, c.actions);
        EXPECT_EQ(g_script.subActions, c.subActions);
        EXPECT_EQ(g_script.states, c.states);
        EXPECT_EQ(g_script.restartPhase, c.phaseSeen);
        EXPECT_EQ(g_script.restartCount, c.countSeen);
        EXPECT_EQ(final.sqlcode, c.loadCode);
        EXPECT_EQ(g_script.inputType, 'S');
        EXPECT_EQ(g_script.inputName, "/data/part.del.001") << "the node's own partition file";
        EXPECT_EQ(reply.finalValue, 1) << "the backup-pending decision word";
        for (int i = 0; i < SQLUS_LOAD_REPLY_COUNTERS; ++i) {
            EXPECT_EQ(reply.stats.loadTotals[i], kCounters[i]) << "counter " << i;
            EXPECT_EQ(totals[i], kCounters[i]) << "the coordinator's total " << i;
        }
        (void)reply.term();
        (void)stats.term();
    }
}

}  // namespace

namespace {

// With partitioning ahead of it the sub-agent's input is the incoming
// stream; the load's media reader reports its port, which goes to the
// coordinator as the start reply before the final reply. A restart at 'D'
// owes no start reply: the port has nowhere to go.
TEST_F(LoadSARouter, StreamInputSendsTheMediaReadersPortFirst) {
    struct PortCase {
        const char* name;
        int16_t action;
        char status;
        bool startReply;
    } const cases[] = {
        {"a new load", 0, ' ', true},
        {"a restart at 'L'", 5, 'L', true},
        {"a restart at 'D'", 5, 'D', false},
    };
    for (const PortCase& pc : cases) {
        SCOPED_TRACE(pc.name);
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_script = Script{};
            g_script.port = 6543;
        }
        Case c{"", pc.action, 'A', pc.status, 5, false, 0, {}, {}, {}, {}, 0, 0, 0x40};
        TestPool pool;
        sqlusLoadSARep reply;
        ASSERT_EQ(reply.init(pool.pool), 0);
        const loadsatest::Answers a = load(c, &reply, nullptr, pc.startReply);
        ASSERT_EQ(a.rc, 0);
        const sqlca& start = a.start;
        const sqlca& final = a.final;
        const int32_t portSeen = a.port;
        const uint64_t counter0 = reply.stats.loadTotals[0];
        (void)reply.term();
        std::lock_guard<std::mutex> hold(g_lock);
        EXPECT_EQ(g_script.inputType, 'I') << "the incoming stream, not a file";
        EXPECT_EQ(start.sqlcode, 0);
        EXPECT_EQ(final.sqlcode, 0);
        EXPECT_EQ(counter0, kCounters[0]);
        if (pc.startReply) {
            EXPECT_EQ(portSeen, 6543);
            EXPECT_EQ(g_script.portResult, 0);
        } else {
            EXPECT_EQ(g_script.portResult, -901) << "no start reply is owed";
        }
    }
}

}  // namespace
