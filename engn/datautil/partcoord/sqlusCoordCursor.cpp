// The coordinator's cursor feed of a load from a cursor: the cursor opened
// on the coordinator's agent before the groups are built (the mini task's
// request names it and its locator wait block), then, once the
// partitioning sub-agents told their data ports, the sockets to them, over
// which the feed sends the cursor's rows with their LOB values already in
// LOB files of this node; its locators go back to the mini task.
#include <stdio.h>

#include <new>

#include "LdReqDesc.h"
#include "sqluCrossSection.h"
#include "sqluLoadParms.h"
#include "sqluNodeArray.h"
#include "sqluSocket.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlulxmpp.h"
#include "sqlusFlagsWord.h"
#include "sqlusMPPCoordinator.h"
#include "sqlusSARouter.h"
#include "sqlusMiniTaskLink.h"

namespace {

const char* const kModule = "sqlusMPPCoordinator";
// The partitioning sub-agent's stream blocks.
constexpr uint32_t kFeedBytes = 32768;
constexpr int32_t kActionLoadOnly = 4;

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

// The LOB files' base: "xlob" in the load's folder of the table on this
// node (the user's temporary path when it is absolute, which the loading
// nodes then read; else this node's database folder).
int lobFileBase(sqlusMPPCoordinator* c) {
    LdReqDesc* d = c->request;
    if (!d->cross || d->cross->locatorColumns <= 0) return 0;
    const char* user = d->loadParms->tempPath[0] ? d->loadParms->tempPath : nullptr;
    char folder[SQLU_TEMP_PATH_SIZE] = {};
    const sqluTableInfo* t = c->catalog;
    if (int rc = sqluGetLoadTempPath(user ? &user : nullptr, 1, nullptr, c->agent, folder, uint16_t(t ? t->poolId : 0),
                                     uint16_t(t ? t->objectId : 0), 1))
        return report("Failed to determine temp path", rc, __LINE__);
    const int n = snprintf(d->lobFileBase, sizeof d->lobFileBase, "%s/xlob", folder);
    if (n < 0 || size_t(n) >= sizeof d->lobFileBase - sizeof ".lob000.000")
        return report("LOB file path too long", SQLU_SQLCODE_TEMP_FILE, __LINE__);
    d->lobFileNode = c->options.coordinatorNode;
    return 0;
}

}  // namespace

bool sqlusMPPCoordinator::readsCursor() const {
    const sqluLoadParms* p = request ? request->loadParms : nullptr;
    return p && p->fileType == '5' && p->actionCode != kActionLoadOnly;
}

int sqlusMPPCoordinator::openCursorFeed() {
    if (!readsCursor() || cursorFeed) return 0;
    if (int rc = lobFileBase(this)) return rc;
    if (int rc = sqlulxldmppFeedCreate(agent, request, nullptr, 0, kFeedBytes, pool, &cursorFeed))
        return report("Failed to open the cursor feed", rc, __LINE__);
    if (auto* load = staticData ? static_cast<sqlu_loadapi_load_cb*>(staticData->loadControl) : nullptr)
        load->crossLoad = cursorFeed->reader.cross;
    return 0;
}

int sqlusMPPCoordinator::connectCursorFeed() {
    if (!cursorFeed) return 0;
    const sqluNodeArray* partitioning = catalog ? catalog->partitioningNodes : nullptr;
    if (!partitioning || partitioning->count() <= 0)
        return report("No partitioning nodes for the cursor feed", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqluSocket), 0, &block) != 0 || !block)
        return report("Failed to new socket object", SQLUS_RC_NO_MEMORY, __LINE__);
    feedSockets = new (block) sqluSocket;
    feedSockets->setAgent(agent);
    feedSockets->setSecret(dataSecret);
    int rc = feedSockets->init(partitioning, SQLU_SOCKET_CONNECT, pool, nullptr);
    if (rc != 0) return report("Failed to initialize socket object", rc, __LINE__);
    if ((rc = feedSockets->iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1)))
        return report("Failed to open socket", rc, __LINE__);
    cursorFeed->media = feedSockets;
    cursorFeed->count = partitioning->count();
    cursorFeed->keepLobFiles = !(options.flagsWord & SQLUS_PHASE_LOAD);
    sqluCMediaListIO* toMiniTask = miniTask && miniTask->connected ? &miniTask->socket : nullptr;
    if ((rc = sqlulxldmppFeedLobs(cursorFeed, request, toMiniTask, pool)))
        return report("Failed to set up the LOB files", rc, __LINE__);
    return 0;
}

int sqlusMPPCoordinator::closeCursorFeed() {
    int first = 0;
    if (cursorFeed) {
        if (auto* load = staticData ? static_cast<sqlu_loadapi_load_cb*>(staticData->loadControl) : nullptr;
            load && load->crossLoad == cursorFeed->reader.cross)
            load->crossLoad = nullptr;
        first = sqlulxldmppFeedDestroy(request, &cursorFeed);
    }
    if (feedSockets) {
        if (int rc = feedSockets->iTerm(); rc && !first) first = rc;
        feedSockets->~sqluSocket();
        (void)sqlofmblkEx(feedSockets);
        feedSockets = nullptr;
    }
    return first;
}
