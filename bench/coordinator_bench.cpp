// The partitioned load's coordinator beside the node transport's own
// request/reply round trips, in alternating rounds, over three in-process
// nodes: one whole coordinator flow (prepare, launch and final sync-up of
// four groups: load and partitioning on the three nodes with their start
// replies answered, user exit and pre-partitioning on node 0; eight
// sub-agents whose kinds answer at once) beside eight direct round trips
// (dispatch, reply) to an entry on the same nodes. The ratio is the flows'
// rate over the round trips' in units of eight (goal: at least 0.5).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "LdReqDesc.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "sqleagent.h"
#include "sqlk.h"
#include "sqloedu.h"
#include "sqluNodeArray.h"
#include "sqluTableInfo.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordGroups.h"
#include "sqlusGroupKinds.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusReplyDescs.h"
#include "sqlusSARouter.h"
#include "sqlusSubAgent.h"
#include "sqluint.h"
#include "sqlzkrcb.h"

extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

constexpr int kNodes = 3;
constexpr int kSubAgents = 8;  // load 3, partitioning 3, user exit 1, pre-partitioning 1
constexpr uint16_t kFlags = 0x1D0;
constexpr uint32_t kRawCode = 0x80000041;
constexpr uint32_t kSubs[] = {SQLUS_SUB_PREPART, SQLUS_SUB_PARTITION, SQLUS_SUB_LOAD, SQLUS_SUB_USER_EXIT};

// A request or reply of one word.
struct Word final : sqluCSection {
    int32_t value = 0;
    void iResetMembers() override { value = 0; }
    int iAddPart1(sqluSectionEntryList* list) override { return addEntry(list, 4, &value); }
};

// The bench's kind: the load and partitioning kinds answer a start reply
// first; every kind replies at once.
struct BenchKind final : sqlusSubAgent {
    Word request, other;
    sqlusLoadReplyDesc load;
    sqlusPartReplyDesc part;
    uint32_t sub = 0;
    int run() override {
        if (sub == SQLUS_SUB_LOAD || sub == SQLUS_SUB_PARTITION) {
            sqlca ok{};
            sqlusPortReplyDesc port;
            sqlusPortAnswerDesc answer;
            (void)port.init(pool);
            (void)answer.init(pool);
            port.port = 6200 + int(sub) * 10 + (sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0);
            int rc = channel->prepareReply(&ok);
            if (rc == 0) rc = port.transfer(channel, SQLUS_MODE_SEND_REPLY);
            if (rc == 0) rc = channel->completeSend(1);
            if (rc == 0) rc = answer.transfer(channel, SQLUS_MODE_RECEIVE_DATA);
            (void)port.term();
            (void)answer.term();
            if (rc) return rc;
        }
        load.counters[0] = 1;
        return 0;
    }
    int finish() override { return commonFinish(&request); }
};

int benchFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                 sqlusSubAgent** out) {
    BenchKind* k = sqlusNewSubAgent<BenchKind>(pool);
    *out = k;
    if (!k) return -3011;
    k->sub = kind->subRequest;
    sqluCSection* reply = k->sub == SQLUS_SUB_LOAD        ? static_cast<sqluCSection*>(&k->load)
                          : k->sub == SQLUS_SUB_PARTITION ? static_cast<sqluCSection*>(&k->part)
                                                          : static_cast<sqluCSection*>(&k->other);
    return k->commonInit(kind->threadName, pool, agent, &k->request, reply);
}

int newRequest(sqlusMPPCoordinator* c, sqlusGroupRecord*, sqluCSection** out) {
    return sqlusNewSection<Word>(c->pool, out);
}
int newLoadReply(SQLO_MEM_POOL pool, sqluCSection** out) { return sqlusNewSection<sqlusLoadReplyDesc>(pool, out); }
int newPartReply(SQLO_MEM_POOL pool, sqluCSection** out) { return sqlusNewSection<sqlusPartReplyDesc>(pool, out); }
int newWordReply(SQLO_MEM_POOL pool, sqluCSection** out) { return sqlusNewSection<Word>(pool, out); }
const sqlusGroupKind kLoadKind{&newRequest, nullptr, &newLoadReply};
const sqlusGroupKind kPartKind{&newRequest, nullptr, &newPartReply};
const sqlusGroupKind kWordKind{&newRequest, nullptr, &newWordReply};

int g_lastMain = 0;
int scriptedDriver(LdReqDesc*, sqlusMPPCoordinator* coordinator, SQLO_STATIC_DATA*) {
    coordinator->options.flagsWord = kFlags;
    coordinator->options.isolation = 1;
    g_lastMain = coordinator->coordinatorMain();
    return g_lastMain;
}

// The raw entry: the head, then the reply header and one word.
int rawEntry(sqle_agent_privatecb* agent, uint32_t) {
    void* t = agent->partTransport;
    uint32_t type = 0, word = 0;
    char loadId[SQLUS_LOAD_ID_SIZE];
    SQLKD_DATA_ELEMENT headElements[2] = {{4, &type}, {SQLUS_LOAD_ID_SIZE, loadId}};
    std::vector<uint64_t> room(SQLKD_DATA_ARRAY_SIZE(2) / 8 + 1);
    auto* head = reinterpret_cast<SQLKD_DATA_ARRAY*>(room.data());
    head->count = 2;
    head->element[0] = headElements[0];
    head->element[1] = headElements[1];
    sqlkdRqstRplyFmt f{};
    f.transport = t;
    f.data = head;
    if (sqlkdReceiveData(&f) != 0) return 0;
    uint8_t header[SQLKD_REPLY_HEADER_SIZE] = {1};
    uint32_t state = 1;
    head->element[0] = {4, &state};
    head->element[1] = {4, &word};
    f.header = header;
    (void)sqlkdSendReply(&f);
    return 0;
}

struct Setting {
    Setting() {
        for (uint32_t s : kSubs) sqlusSetSubAgentFactory(SQLUS_REQUEST_SUBAGENT, s, &benchFactory);
        sqlusSetGroupKind(SQLUS_SUB_LOAD, &kLoadKind);
        sqlusSetGroupKind(SQLUS_SUB_PARTITION, &kPartKind);
        sqlusSetGroupKind(SQLUS_SUB_PREPART, &kWordKind);
        sqlusSetGroupKind(SQLUS_SUB_USER_EXIT, &kWordKind);
        sqlusSetCoordinatorDriver(&scriptedDriver);
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        (void)kvtPartRegisterRequest(kRawCode, &rawEntry);
        ok = harness.servePartitions() == 0;
    }
    zqtest::KvtTestInstall install{kNodes, {}, {}};
    zqtest::ScratchFolder scratch{"coordbench"};
    zqtest::KvtEngineHarness harness{scratch.folder("db"), kNodes};
    KVT_DATAUTIL_HOOKS hooks{};
    bool ok = false;
};
Setting& setting() {
    static Setting& s = *new Setting;  // once per process: its nodes stay up
    return s;
}

// One coordinator flow on node 0's agent.
bool coordinatorFlow(sqle_agent_privatecb*) {
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool) != 0) return false;
    bool ok = false;
    {
        LdReqDesc request;
        (void)request.reset(pool, 0);
        if (request.createTableInfo() == 0 && request.tableInfo->newLoadNodes() == 0 &&
            request.tableInfo->newPartitioningNodes() == 0) {
            for (int n = 0; n < kNodes; ++n) {
                request.tableInfo->loadNodes->append(n);
                request.tableInfo->partitioningNodes->append(n);
            }
            sqlu_loadapi_load_cb load{};
            request.failureTolerance = 1;
            SQLO_STATIC_DATA* sd = sqlo_get_static_data();
            void* const saved = sd->loadControl;
            sd->loadControl = &load;
            const int result = sqlusRunCoordinator(&request, sd);
            sd->loadControl = saved;
            ok = result == 0x20000 && g_lastMain == 0 && request.requestSqlca.sqlcode == 0;

        }
        (void)request.term();
    }
    (void)sqlofpol(pool);
    return ok;
}

// One direct round trip to `node`.
bool rawTrip(sqle_agent_privatecb* agent, int node) {
    void* t = nullptr;
    if (sqlkdini(&t, nullptr, agent)) return false;
    std::vector<uint8_t> header(SQLKD_REQUEST_HEADER_SIZE);
    std::memcpy(header.data(), &kRawCode, 4);
    std::memcpy(header.data() + SQLKD_APPLICATION_ID_OFFSET, reinterpret_cast<uint8_t*>(agent->application) + 24,
                SQLKD_APPLICATION_ID_SIZE);
    uint32_t type = 1, state = 0, word = 0;
    char loadId[SQLUS_LOAD_ID_SIZE] = {};
    std::vector<uint64_t> room(SQLKD_DATA_ARRAY_SIZE(2) / 8 + 1);
    auto* data = reinterpret_cast<SQLKD_DATA_ARRAY*>(room.data());
    data->count = 2;
    data->element[0] = {4, &type};
    data->element[1] = {SQLUS_LOAD_ID_SIZE, loadId};
    sqlkdRqstRplyFmt f{};
    f.targetKind = SQLKD_TARGET_NODE;
    f.targetNode = uint32_t(node);
    f.targetCount = 1;
    f.transport = t;
    f.header = header.data();
    f.data = data;
    bool ok = sqlkdDispatchRequest(&f, agent->application) == 0;
    uint8_t reply[SQLKD_REPLY_HEADER_SIZE];
    data->element[0] = {4, &state};
    data->element[1] = {4, &word};
    f.header = reply;
    ok = ok && sqlkdReceiveReply(&f) == 0 && state == 1;
    return sqlkdtrm(&t, 1) == 0 && ok;
}

// Every round on a clean application: no failed node, no interrupt (a
// load that interrupted its sub-agents leaves the mark), the application's
// next sequence (the nodes keep an interrupt of it for a while).
template <class Round>
bool onCleanApplication(sqle_agent_privatecb* agent, Round round) {
    std::memset(agent->application->failedNodes, 0, sizeof agent->application->failedNodes);
    agent->application->failedCount = 0;
    std::atomic_ref<uint8_t>(agent->application->interrupted).store(0);
    ++agent->application->applicationSequence;
    return round();
}

void BM_CoordinatorFlow(benchmark::State& state) {
    Setting& s = setting();
    if (!s.ok) {
        state.SkipWithError("the nodes cannot be started");
        return;
    }
    bool ok = true;
    s.harness.run(
        [&](sqle_agent_privatecb* agent) {
            zqtest::alternateRounds(
                state, 1, [&] { ok = onCleanApplication(agent, [&] { return coordinatorFlow(agent); }) && ok; },
                [&] {
                    for (int i = 0; i < kSubAgents; ++i)
                        ok = onCleanApplication(agent, [&] { return rawTrip(agent, i % kNodes); }) && ok;
                });
        },
        0);
    if (!ok) state.SkipWithError("a flow or a round trip failed");
}

BENCHMARK(BM_CoordinatorFlow)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"a coordinator flow of four groups (eight sub-agents) beside eight direct request/reply round trips "
          "(goal: at least 0.5)",
          {"BM_CoordinatorFlow", "class_per_s"}, {"BM_CoordinatorFlow", "raw_per_s"}, 0.5}});
}
