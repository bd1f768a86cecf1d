// The coordinator probe's sub-agent kind (coordinatorprobe.h), put in the
// load-query pair's place when the library loads.
#include "coordinatorprobe.h"

#include <string.h>

#include <string>

#include "partcoordload.h"
#include "sqluCatalog.h"
#include "sqlusBufferFormat.h"
#include "sqlusFlagsWord.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusMicroTaskSA.h"
#include "sqlusSubAgent.h"
#include "sqluint.h"

namespace {

// Nodes 0 to 31 of a list as bits.
uint32_t maskOf(const sqluNodeArray* list) {
    uint32_t mask = 0;
    for (int32_t i = 0; list && i < list->count(); ++i)
        if (list->nodeAt(i) < 32) mask |= 1u << list->nodeAt(i);
    return mask;
}

struct CoordinatorProbe final : sqlusSubAgent {
    CoordProbeRequest request;
    CoordProbeReply reply;

    // The coordinator's catalog step as the load driver takes it: the
    // table's basic information on this node, then the catalog sub-agent.
    void catalogStep() {
        partcoordtest::Load load(pool);
        std::string table = "SALES", schema = "KVTOWNER";
        load.request.table = table.data();
        load.request.schema = schema.data();
        load.request.tableLength = uint32_t(table.size());
        load.request.schemaLength = uint32_t(schema.size());
        load.request.homeNode = agent->application ? agent->application->node : 0;
        load.mpp.optionBits = SQLU_MPP_OPTIONS_GIVEN;
        load.mpp.mode = SQLUS_LOAD_MODE_PARTITION_AND_LOAD;
        request.input[sizeof request.input - 1] = '\0';
        load.names(request.input);
        sqlca& ca = load.request.requestSqlca;
        reply.rc = load.ok ? load.request.tableInfo->getBasicInfo(agent, table.data(), schema.data(), 0, nullptr, &ca)
                           : SQLUS_RC_NO_MEMORY;
        if (reply.rc == 0 && ca.sqlcode >= 0) {
            sqlusMPPCoordinator coordinator;
            coordinator.request = &load.request;
            coordinator.agent = agent;
            coordinator.pool = pool;
            reply.rc = sqlusCoordCatalogSA(1, load.request.tableInfo, &coordinator);
        }
        reply.sqlcode = ca.sqlcode;
        memcpy(reply.token, ca.sqlerrmc, size_t(ca.sqlerrml) < sizeof reply.token ? size_t(ca.sqlerrml) : 0);
        reply.flagsWord = load.mpp.mode;
        const sqluTableInfo* info = load.request.tableInfo;
        reply.tableNodes = info && info->tableNodes ? info->tableNodes->count() : -1;
        reply.loading = maskOf(info ? info->loadNodes : nullptr);
        reply.partitioning = maskOf(info ? info->partitioningNodes : nullptr);
        reply.poolId = info ? info->poolId : 0;
        reply.objectId = info ? info->objectId : 0;
        if (!load.request.namesOwned) load.request.table = load.request.schema = nullptr;
    }

    void microTask() {
        sqlusMicroTaskReq task;
        sqlusMicroTaskReply answer;
        sqlca target{};
        reply.rc = task.construct(pool);
        if (reply.rc == 0) reply.rc = answer.construct(pool);
        if (reply.rc == 0) {
            task.taskType = request.taskType;
            task.lock.poolId = 0;
            task.lock.objectId = 5;
            task.lock.rowId = 77;
            task.lock.kind = SQLP_KIND_ROW;
            answer.lockState = -1;
            reply.rc = sqlusRunMicroTask(agent, pool, &task, &answer, uint16_t(request.node), &target);
            reply.state = answer.lockState;
        }
        reply.sqlcode = target.sqlcode;
        (void)task.term();
        (void)answer.term();
    }

    // The steps run for the application's own block, as on the node where
    // the load was issued (its master block, apart from the node's block
    // that serves the other nodes' requests of the application): what
    // interrupts or fails that block's sub-agents reaches the coordinator
    // through its replies, and its process is the application's home.
    int run() override {
        sqle_appcb* served = agent->application;
        sqle_appcb master = *served;
        master.interrupted = 0;
        agent->application = &master;
        if (request.step == COORDPROBE_CATALOG_STEP) catalogStep();
        else if (request.step == COORDPROBE_MICRO_TASK) microTask();
        agent->application = served;
        return 0;
    }
};

int probeFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                 sqlusSubAgent** out) {
    auto* probe = sqlusNewSubAgent<CoordinatorProbe>(pool);
    *out = probe;
    return probe ? probe->commonInit(kind->threadName, pool, agent, &probe->request, &probe->reply) : SQLUS_RC_NO_MEMORY;
}

[[maybe_unused]] const bool g_installed = [] {
    sqlusSetSubAgentFactory(SQLUS_REQUEST_SUBAGENT, COORDPROBE_SUB_REQUEST, &probeFactory);
    return true;
}();

}  // namespace
