// The mini buffer-manipulator sub-agent: its sections, its set-up, the
// copy of the received blocks into the partition files, its end.
#include "sqlusMiniBMSA.h"

#include <stdio.h>
#include <string.h>

#include "kvtnumbers.h"
#include "sqlotime.h"
#include "sqluNodeArray.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordGroups.h"
#include "sqlusGroupKinds.h"
#include "sqlusGroupRequests.h"
#include "sqlusInitSA.h"
#include "sqlusSARouter.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqluint.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace {

// Runs a sub-agent that receives blocks of rows over sockets and writes them to this node's
// partition files. The factory creates it and calls setUp, which opens the files, starts the
// listening sockets and allocates the buffers. run then sends the bound port over the channel,
// waits for the answer, and moves blocks from the sockets through per-sender slots and m_area into
// the files. finish gives back what the earlier steps took. Most steps return 0 or a code, and the
// first failure stops the work and becomes the result.
const char* const kModule = "sqlusMiniBMSA";

int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

// The engine's clock in whole seconds.
uint64_t nowSeconds() {
    // Zeroed first because the clock call's code is ignored.
    SQLO_TIME t{};
    (void)sqlogmt2(&t);
    return t.seconds;
}

// -2708 with the first output name as its token into the sqlca.
int fileOpenFailed(sqlca* ca, const char* name, int32_t line) {
    const uint16_t length = uint16_t(strnlen(name, SQLU_MEDIA_TEXT));
    const char* tokens[1] = {name};
    (void)sqlulumw(nullptr, SQLUS_RC_PART_FILE_OPEN, 1, &length, tokens, "SQLUSMBM", ca, 0);
    return report("Error opening partitioning output file.", SQLUS_RC_PART_FILE_OPEN, line);
}

}  // namespace

// ------------------------------------------------------------ sections

void sqlusPartOutputParms::iResetMembers() {
    socketCount = 0;
    lowPort = highPort = 0;
    omitHeader = 0;
    memset(secret, 0, sizeof secret);
}

int sqlusPartOutputParms::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, 4, &socketCount)) return rc;
    if (int rc = addEntry(list, 2, &lowPort)) return rc;
    if (int rc = addEntry(list, 2, &highPort)) return rc;
    if (int rc = addEntry(list, 4, &omitHeader)) return rc;
    return addEntry(list, sizeof secret, secret);
}

// The pointers are cleared here so that setUp's null tests on files, output and crossLoad do not
// read leftovers.
int sqlusMiniBMReq::init(SQLO_MEM_POOL pool) {
    files = nullptr;
    crossLoad = nullptr;
    table = nullptr;
    output = nullptr;
    connections = 0;
    return sqluCSection::init(pool);
}

int sqlusMiniBMReq::iInitMembers(SQLO_MEM_POOL pool) {
    sqluCSectionLink* link = nullptr;
    if (int rc = sqluAddChildLink(this, pool, &files, &link)) return rc;
    if (int rc = sqluAddChildLink(this, pool, &crossLoad, &link)) return rc;
    if (int rc = sqluAddChildLink(this, pool, &table, &link)) return rc;
    // partInfo is embedded in the request, so it is linked in place; the other sections are
    // children reached through pointers.
    if (int rc = newMember<sqluFixedLink>(static_cast<sqluCSection*>(&partInfo))) return rc;
    return sqluAddChildLink(this, pool, &output, &link);
}

// The result comes from the code that termInfo fills in, not from its return value.
int sqlusMiniBMReq::iTermMembers() {
    int code = 0;
    (void)partInfo.termInfo(&code);
    return code;
}

int sqlusMiniBMRep::iInitMembers(SQLO_MEM_POOL) {
    return newMember<sqluFixedLink>(static_cast<sqluCSection*>(&stats));
}

// ------------------------------------------------------------ sub-agent

int sqlusMiniBMSA::setUp() {
    // A positive count is required because names[0] is read below.
    if (!request.files || request.files->count <= 0 || !request.output)
        return report("Incomplete MiniBM request", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
    if (!request.partInfo.usable())
        return report("Invalid partitioning information", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
    if (request.crossLoad)
        return report("Cross-load output is not available on this node", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
    node = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    // The partition information takes the node this agent runs on, whatever value the request
    // carried.
    request.partInfo.info.node = int16_t(node);
    const char* const* names = nullptr;
    if (int rc = request.files->texts(&names)) return report("Invalid output file list", rc, __LINE__);
    // Copied before the loop adds suffixes, so an open failure names the file as it was requested.
    snprintf(firstName, sizeof firstName, "%s", names[0]);
    for (int32_t i = 0; i < request.files->count; ++i) {
        // The suffixed name is written back into the media entry itself, because partFiles.setUp
        // takes the same section and must see the new names.
        char* name = reinterpret_cast<char*>(request.files->entry(i) + SQLU_MEDIA_NAME_OFFSET);
        char suffixed[SQLU_MEDIA_TEXT];
        if (sqlusAddPartitionSuffix(name, node, suffixed, sizeof suffixed) != 0)
            return fileOpenFailed(&ca, firstName, __LINE__);
        memcpy(name, suffixed, strlen(suffixed) + 1);
    }
    int rc = partFiles.setUp(request.files, SQLU_OPEN_WRITE, pool);
    // Recorded before the open, so that finish ends partFiles even when opening a file fails.
    m_filesSetUp = rc == 0;
    if (rc == 0) rc = partFiles.iOpenMedia(SQLU_MEDIA_ALL, SQLUS_MINIBM_FILE_OPEN, -1);
    if (rc != 0) return fileOpenFailed(&ca, firstName, __LINE__);
    (void)partFiles.iSwitchMedia(0, -1);
    sockets.setAgent(agent);
    static const uint8_t kNone[SQLU_SOCKET_SECRET_SIZE] = {};
    if (memcmp(request.output->secret, kNone, sizeof kNone) != 0) sockets.setSecret(request.output->secret);
    // The sockets must be listening before handshake, which reads boundPort to tell the other side
    // where to connect.
    if ((rc = sockets.initListen(request.connections, request.output->lowPort, request.output->highPort,
                                 SQLU_SOCKET_LISTEN, pool, nullptr)))
        return report("Failed to initialize incoming sockets", rc, __LINE__);
    // One slot for each connection: copyData picks the slot by the sender number in the block's
    // tag, so a partial record of one sender never mixes with another's.
    if ((rc = data.alloc(uint32_t(request.connections), SQLUS_MINIBM_SLOT_BYTES, pool)))
        return report("Failed to allocate data buffer", rc, __LINE__);
    m_dataAllocated = true;
    void* area = nullptr;
    // copyData hands this area to sendCompleteToArea and flushToArea without a size, so it must be
    // large enough for the most that either can copy out of a slot.
    if (sqlogmblk(pool, 2 * SQLUS_MINIBM_SLOT_BYTES + SQLUS_TAG_SIZE + 1, 0, &area) != 0 || !area)
        return report("Failed to allocate data buffer", SQLUS_RC_NO_MEMORY, __LINE__);
    m_area = static_cast<uint8_t*>(area);
    return 0;
}

// Sends the bound port as the start reply and then waits for an answer, so no data is read before
// the other side has responded. Only the arrival of the answer counts; its contents are not looked
// at. Without a channel there is nobody to tell, and the step succeeds at once.
int sqlusMiniBMSA::handshake() {
    if (!channel) return 0;
    sqlusPortReplyDesc start;
    sqlusPortAnswerDesc answer;
    int rc = start.init(pool);
    if (rc == 0) rc = answer.init(pool);
    start.port = sockets.boundPort();
    if (rc == 0) rc = channel->prepareReply(&ca);
    if (rc == 0) rc = start.transfer(channel, SQLUS_MODE_SEND_REPLY);
    if (rc == 0 && (rc = channel->completeSend(1))) (void)report("Failed to complete send", rc, __LINE__);
    if (rc == 0) rc = channel->allocReply();
    if (rc == 0) rc = answer.transfer(channel, SQLUS_MODE_RECEIVE_DATA);
    (void)start.term();
    (void)answer.term();
    return rc;
}

// A send may take less than it was offered: if 60 of 100 bytes are written, the next call offers
// 40 from offset 60. Zero bytes to write is a success without a call, which copyData relies on
// when a block completes no record.
int sqlusMiniBMSA::writeArea(uint32_t bytes) {
    uint32_t done = 0;
    while (done < bytes) {
        uint32_t written = 0;
        if (int rc = partFiles.iSendBuffer(m_area + done, bytes - done, &written)) return rc;
        // A success that wrote nothing would otherwise repeat this loop forever.
        if (written == 0) return SQLUS_RC_SHORT_DATA;
        done += written;
    }
    return 0;
}

int sqlusMiniBMSA::copyData() {
    for (;;) {
        uint32_t recordBytes = 0;
        int rc = data.read(&sockets, &recordBytes);
        // The normal way out of the loop; the other exits are failures.
        if (rc == SQLU_MEDIA_ALL_DONE) return 0;
        if (rc != 0) return report("Failed to fill a buffer", rc, __LINE__);
        // Counted on receipt, before the write, so the total includes a block whose write then
        // fails.
        reply.stats.word += recordBytes;
        // The block went into its sender's slot; whole records leave the
        // partial rest for that sender's next block.
        data.setCurrentSlot(uint32_t(data.lastTag()[SQLUS_TAG_SENDER]));
        // A sender's last block leaves nothing behind it.
        const int32_t flags = data.lastTag()[SQLUS_TAG_FLAGS];
        uint32_t copied = 0;
        // Only a block flagged for complete records and without the end mark may leave a rest in
        // its slot. A block with both flags is flushed whole, since no later block would complete
        // the remainder.
        if ((flags & SQLUS_TAG_COMPLETE_RECORD) && !(flags & SQLUS_TAG_END_MARK))
            rc = data.sendCompleteToArea(m_area, &copied);
        else rc = data.flushToArea(m_area, false, &copied);
        if (rc == 0) rc = writeArea(copied);
        if (rc != 0) return report("Failed on a send or flush", rc, __LINE__);
    }
}

// The order is header, rows, sync, close. With omitHeader set, the files begin directly with rows.
int sqlusMiniBMSA::writeFiles() {
    if (!request.output->omitHeader) {
        sqlusPartInfo& info = request.partInfo.info;
        // Emptied first, so that the header text starts at the beginning of the buffer and used
        // gives its length afterwards.
        info.used = 0;
        if (int rc = info.writeHeaderText()) return report("Failed to fill header buffer!", rc, __LINE__);
        if (int rc = data.writeHeader(&partFiles, info.text, info.used))
            return report("Failed to write header to disk!", rc, __LINE__);
    }
    // The two times enclose the copy alone, without header or sync, and the second is taken even
    // after a failed copy. In whole seconds, a short copy can show equal values.
    reply.stats.first = nowSeconds();
    int rc = copyData();
    reply.stats.second = nowSeconds();
    // A reply of success promises the rows are on disk.
    if (rc == 0 && (rc = partFiles.syncOpen())) (void)report("Failed to sync partitioning output file.", rc, __LINE__);
    // The files are closed after a failure too, but a close code is reported only when nothing
    // failed before it.
    if (const int closed = partFiles.iCloseMedia(SQLU_MEDIA_ALL); rc == 0 && closed)
        rc = report("Failed to close partitioning output file.", closed, __LINE__);
    return rc;
}

int sqlusMiniBMSA::run() {
    (void)sqluReportErrToDiag("Mini-BM Sub-agent is running!", 0, 0, __LINE__, kModule);
    int rc = handshake();
    if (rc == 0) rc = writeFiles();
    // An sqlcode that an earlier step already set is kept; rc fills the sqlca only when there is
    // none.
    if (rc != 0 && ca.sqlcode == 0) sqlzelsc(agent, &ca, rc);
    return rc;
}

// Can follow a setUp that stopped part way: the flags and the null test skip what was never taken.
// Each step runs even if one before it failed, and the first nonzero code is returned.
int sqlusMiniBMSA::finish() {
    int first = sockets.iTerm();
    if (m_filesSetUp) {
        if (int rc = partFiles.iTerm(); rc && !first) first = rc;
        m_filesSetUp = false;
    }
    if (m_dataAllocated) {
        if (int rc = data.cleanup(); rc && !first) first = rc;
        m_dataAllocated = false;
    }
    if (m_area) (void)sqlofmblkEx(m_area);
    m_area = nullptr;
    if (int rc = request.term(); rc && !first) first = rc;
    if (int rc = reply.term(); rc && !first) first = rc;
    // It pointed at the reply just ended, so it is cleared before commonFinish runs.
    replySection = nullptr;
    if (int rc = commonFinish(nullptr); rc && !first) first = rc;
    return first;
}

// The new object is stored in *subAgent before the steps that can fail, so on an error the caller
// still holds it and can finish it. It is null only when memory ran out.
int sqlusMiniBMSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                         sqlusSubAgent** subAgent) {
    auto* sa = sqlusNewSubAgent<sqlusMiniBMSA>(pool);
    *subAgent = sa;
    if (!sa) return SQLUS_RC_NO_MEMORY;
    if (int rc = sa->commonInit(kind ? kind->threadName : "kvtlmjqz", pool, agent, &sa->request, nullptr)) return rc;
    if (int rc = sa->reply.init(pool)) return report("Failed to intialize MiniBM reply desc", rc, __LINE__);
    sa->replySection = &sa->reply;
    return sa->setUp();
}

// ------------------------------------------------------------ group kind

namespace {

// g_registered below passes this by address during static initialisation; the comma expression
// yields true so that the call can stand as an initialiser.
const sqlusGroupKind kMiniBMGroup = {
    .newRequest = &sqlusNewMiniBMRequest,
    .newStartReply = nullptr,
    .newFinalReply = &sqlusNewSection<sqlusMiniBMRep>,
};

// The kind's sections in the coordinator's group table.
const bool g_registered = (sqlusSetGroupKind(SQLUS_SUB_PART_FILES, &kMiniBMGroup), true);

}  // namespace
