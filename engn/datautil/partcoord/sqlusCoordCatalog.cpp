// The coordinator's side of the catalog sub-agent: the load request sent
// to the catalog node and received back completed, in place.
#include <new>

#include "LdReqDesc.h"
#include "kvtnumbers.h"
#include "sqleagent.h"
#include "sqloedu.h"
#include "sqluCatalog.h"
#include "sqluint.h"
#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlusCatalogSA.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusTrace.h"

namespace {

const char* const kModule = "sqlusMPPCoordinator";
constexpr uint32_t kReceiveOne = SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16 | SQLUS_RECEIVE_NO_FAILED_LIST;
constexpr int32_t kNoCoordinator = -901;

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

// An explicit context wins. Without one the coordinator is looked up through the load control
// block in the static data, and a gap anywhere on that path gives null, which sqlusCoordCatalogSA
// turns into -901.
sqlusMPPCoordinator* coordinatorOf(void* context) {
    if (context) return static_cast<sqlusMPPCoordinator*>(context);
    SQLO_STATIC_DATA* sd = sqlo_get_static_data();
    auto* load = sd ? static_cast<sqlu_loadapi_load_cb*>(sd->loadControl) : nullptr;
    return load ? static_cast<sqlusMPPCoordinator*>(load->coordinator) : nullptr;
}

int exchange(sqlusBDSChannel* channel, LdReqDesc* d, int32_t checkFlag, uint32_t catalogNode, SQLO_MEM_POOL pool) {
    // Nothing has been built yet at this point, so a failure may return directly; the later steps
    // must first detach and end the request.
    if (int rc = channel->create(SQLUS_REQUEST_CATALOG, SQLUS_SUB_CATALOG, 1, catalogNode, nullptr, nullptr))
        return report("Failed to prepare catalog request", rc, __LINE__);
    sqlusCatalogReqDesc request;
    int rc = request.init(pool);
    if (rc) (void)report("Failed to initialize catalog request desc", rc, __LINE__);
    // The load request is only lent to the catalog request. It has to be detached again before
    // term(), because the same object is needed afterwards to take the reply.
    request.loadRequest = d;
    request.checkFlag = checkFlag;
    // The node travels as a field of the catalog request itself; the catalog sub-agent checks its
    // range and puts it back into the load request it received.
    request.homeNode = d->homeNode;
    if (rc == 0 && (rc = request.transfer(channel, SQLUS_MODE_SEND_DATA)))
        (void)report("Failed to send catalog request", rc, __LINE__);
    if (rc == 0 && (rc = channel->sendRequest())) (void)report("Failed to dispatch catalog request", rc, __LINE__);
    request.loadRequest = nullptr;
    (void)request.term();
    if (rc) return rc;
    // The catalog sub-agent answers with the load request, completed.
    sqluCSection* slots[1] = {d};
    // The reply is read into the caller's own load request through slot 0, the one slot a
    // single-node request has. Pointers the caller holds to that object therefore stay valid, but
    // its contents are those the catalog node sent.
    if ((rc = channel->receive(slots, kReceiveOne, nullptr, &d->requestSqlca, nullptr, nullptr)))
        return report("Coord: problem receiving LRD from catalog SA.", rc, __LINE__);
    // A completed receive says only that an answer came. An error met on the catalog node shows as
    // a negative sqlcode, which is returned as the result; warnings give 0.
    if (d->requestSqlca.sqlcode < 0)
        return report("Coord: error encountered during catalog agent processing.", d->requestSqlca.sqlcode, __LINE__);
    return 0;
}

}  // namespace

int sqlusCoordCatalogSA(int32_t checkFlag, sqluTableInfo*, void* context) {
    sqlusTraceScope trace(sqlusTracePoint(3162));
    sqlusMPPCoordinator* coordinator = coordinatorOf(context);
    if (!coordinator || !coordinator->request || !coordinator->agent)
        return trace.exit(report("Coord: no coordinator for the catalog request", kNoCoordinator, __LINE__));
    LdReqDesc* d = coordinator->request;
    sqle_agent_privatecb* agent = coordinator->agent;
    // Without an application block the request goes to node 0.
    const uint32_t catalogNode = agent->application ? uint32_t(agent->application->catalogNode) : 0u;
    void* block = nullptr;
    if (sqlogmblk(coordinator->pool, sizeof(sqlusBDSChannel), 0, &block) != 0 || !block)
        return trace.exit(report("Failed to allocate catalog channel", SQLUS_RC_NO_MEMORY, __LINE__));
    auto* channel = new (block) sqlusBDSChannel;
    int rc = channel->init(coordinator->pool, agent, nullptr);
    if (rc) (void)report("Failed to initialize catalog channel", rc, __LINE__);
    // When init failed the exchange is skipped, but control still runs through term(), the
    // destructor and the freeing of the block, so each path past the allocation gives the channel
    // back.
    if (rc == 0) rc = exchange(channel, d, checkFlag, catalogNode, coordinator->pool);
    if (int ended = channel->term(); ended && rc == 0) rc = ended;
    channel->~sqlusBDSChannel();
    (void)sqlofmblkEx(channel);
    return trace.exit(rc);
}
