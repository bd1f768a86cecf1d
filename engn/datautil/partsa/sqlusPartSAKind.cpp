// The partitioning sub-agent as a kind of the router: its set-up from the
// coordinator's request, the handshake, the run, its end, its factory and
// its sections in the coordinator's group table.
#include <stdio.h>
#include <string.h>

#include <new>

#include "sqluCodePageSection.h"
#include "sqluFileTMod.h"
#include "sqluLoadParms.h"
#include "sqluModifierSection.h"
#include "sqluMppLoad.h"
#include "sqluNodeArray.h"
#include "sqluRecordFormat.h"
#include "sqluTableInfo.h"
#include "sqlusBDSChannel.h"
#include "sqlusCoordGroups.h"
#include "sqlusGroupKinds.h"
#include "sqlusGroupRequests.h"
#include "sqlusPartGenCol.h"
#include "sqlusPartitioningSA.h"
#include "sqlusRecordReaders.h"
#include "sqlusSARouter.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace {

// Logs the text with its code and value, then hands the same code back, so a caller can log and
// return in one statement. The (void) calls log a first line when a second one follows.
int report(const char* text, int rc, int32_t line, intptr_t value = 0) {
    (void)sqluReportErrToDiag(text, rc, value, line, SQLUS_PARTSA_MODULE);
    return rc;
}

// Gives a zeroed block from the pool. A request for 0 bytes is raised to 1, and both a failing
// code and a null block become SQLUS_RC_NO_MEMORY. The out pointer is null on failure, which lets
// releaseKind test it before freeing.
template <class T>
int take(SQLO_MEM_POOL pool, size_t bytes, T** out) {
    void* block = nullptr;
    *out = nullptr;
    if (sqlogmblk(pool, bytes ? bytes : 1, SQLO_MEM_CLEAR, &block) != 0 || !block) return SQLUS_RC_NO_MEMORY;
    *out = static_cast<T*>(block);
    return 0;
}

// The load's key conversion modifiers from the input-kind flags: zoned
// decimal is handled as packed decimal.
// A text of the load's partitioned-load options, null when not given.
const char* mppText(const sqluMppLoadInput* mpp, int i) {
    // A length of 0 or 1 counts as not given, just like a null text or no options at all.
    return mpp && mpp->texts[i] && mpp->textLengths[i] > 1 ? mpp->texts[i] : nullptr;
}

// With bit 0x20 set, bit 0x8 is forced on and 0x20 itself is dropped: 0x24 gives 0x4 | 0x8 = 0xC.
// Without it the bits of 0x19C pass through, so 0x4 stays 0x4.
uint32_t keyModifiers(uint16_t kind) { return (kind & 0x20) ? ((kind & 0x194) | 0x8) : (kind & 0x19C); }

}  // namespace

int sqlusPartSA::openMessageFile() {
    uint32_t online = 0, tableId = 0, poolCount = 0;
    uint16_t poolIds[SQLU_APP_SLOTS + 1] = {};
    uint16_t catalogTable = 0, catalogPool = 0;
    sqluGetAppUtilityState(agent, &online, &tableId, &poolCount, poolIds, &catalogTable, &catalogPool, nullptr);
    // The pool id 0xFFFE is replaced by 0 before the temp path is built from it.
    const uint16_t poolId = poolIds[0] == 0xFFFE ? 0 : poolIds[0];
    char base[SQLU_TEMP_PATH_SIZE] = {};
    int32_t created = 0;
    if (sqluGetLoadTempPath(nullptr, 1, &created, agent, base, poolId, uint16_t(tableId), 0) != 0) {
        (void)report("Failed to determine temp path", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
        return report("Pool ID & Object ID", poolId, __LINE__, intptr_t(tableId));
    }
    // The message file sits beside the load's temp files: the path found above with ".part"
    // appended.
    snprintf(msgFile.name, sizeof msgFile.name, "%s.%s", base, "part");
    if (int rc = sqlulOpenMsgfile(msgFile.name, &msgFile.handle, &msgFile.open, SQLUL_OPEN_CREATE)) {
        (void)report("Failed to open message file", rc, __LINE__);
        return report(msgFile.name, poolId, __LINE__, intptr_t(tableId));
    }
    return 0;
}

// Chooses one of four readers by input kind and points both reader and readerBuffer at it: the
// first is what the loop reads from, the second is what releaseKind ends. Both are null again
// after a failed init. It needs keys, keyCount and inputKindFlags, which setUp fills beforehand.
int sqlusPartSA::setUpReader() {
    const sqluFileTModOptions* mods = request.modifiers ? &request.modifiers->options : nullptr;
    sqlusReaderSettings s;
    s.recordLength = mods && mods->recLen > 0 ? uint32_t(mods->recLen) : 0;
    s.lengthGiven = s.recordLength > 0;
    s.defaults = mods ? mods->useDefaults : 0;
    s.keepBlanks = mods ? mods->keepBlanks : 0;
    if (request.format) s.chars = request.format->boundary.chars;
    if (request.delimiters) {
        s.decimalPoint = char(request.delimiters->chars[SQLUS_DELIM_POINT]);
        recordDelimiter = request.delimiters->chars[SQLUS_DELIM_RECORD];
        decimalPoint = request.delimiters->chars[SQLUS_DELIM_POINT];
    }
    // A format without elements is passed as null. The pointers lead into the request's modifiers
    // section rather than to a copy made here.
    s.dateFormat = mods && mods->dateFormat.elementCount ? &mods->dateFormat : nullptr;
    s.timeFormat = mods && mods->timeFormat.elementCount ? &mods->timeFormat : nullptr;
    s.timestampFormat = mods && mods->timestampFormat.elementCount ? &mods->timestampFormat : nullptr;
    delimiters = s.chars;
    // Taken before the delimited branch puts its default into s, so this member stays 0 when the
    // load gave no record length.
    recordLength = s.recordLength;
    const uint32_t n = keyCount;
    const int32_t connections = request.connections > 0 ? request.connections : 1;
    int rc = 0;
    if (inputKindFlags & SQLUS_INPUT_CURSOR) {
        rc = sqlulxldmppAllocForKeys(&cursorReader, keys, n, request.table, uint32_t(connections),
                                     SQLUS_PARTSA_STREAM_BYTES, agent, pool);
        reader = &cursorReader;
        readerBuffer = &cursorReader;
    } else if (inputKindFlags & SQLUS_INPUT_DELIMITED) {
        // Without a given length a delimited record may take a whole stream block, 32768 bytes.
        // The reader's buffer is twice that, 65536 bytes. lengthGiven was settled earlier and
        // stays false.
        if (s.recordLength == 0) s.recordLength = SQLUS_PARTSA_STREAM_BYTES;
        s.chars.delimited = 1;
        rc = delimitedReader.init(uint32_t(connections), 2 * SQLUS_PARTSA_STREAM_BYTES, n, keys, s, pool);
        reader = &delimitedReader;
        readerBuffer = &delimitedReader;
    } else if (s.recordLength > 0 && !options.newline) {
        // Fixed-length records need a length and no line ends: a length of 80 comes here, while 0,
        // or options.newline set, goes to the line reader below.
        rc = positionalReader.init(uint32_t(connections), SQLUS_PARTSA_STREAM_BYTES, n, s, pool);
        reader = &positionalReader;
        readerBuffer = &positionalReader;
    } else {
        rc = lineReader.init(uint32_t(connections), SQLUS_PARTSA_STREAM_BYTES, n, s, pool);
        reader = &lineReader;
        readerBuffer = &lineReader;
    }
    if (rc != 0) {
        reader = nullptr;
        readerBuffer = nullptr;
        return report("Failed to set up the record reader", rc, __LINE__);
    }
    return 0;
}

// Builds everything the run needs from the received request, stopping at the first failure. The
// order matters: options and keys come before the reader, the listening socket before the
// handshake reports its port, and the reader before keyContext.reader is set.
int sqlusPartSA::setUp() {
    node = int16_t(sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0);
    sqluTableInfo* table = request.table;
    if (!table || !table->partitionMap || (!request.columns && request.columnCount))
        return report("Incomplete partitioning request", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
    const sqluMppLoadInput* mpp = request.parms ? request.parms->mppInput : nullptr;
    // The low four bits hold the mode, so a mode word of 0x14 gives 4, the analysing mode. Without
    // partitioned-load options the mode is 0.
    options.mode = mpp ? (mpp->mode & 0xF) : 0;
    options.mapFile = mppText(mpp, SQLU_MPP_TEXT_MAP_OUT);
    options.distFile = mppText(mpp, SQLU_MPP_TEXT_DIST);
    const sqluFileTModOptions* mods = request.modifiers ? &request.modifiers->options : nullptr;
    options.readableByAll = mods ? mods->dumpFileAccessAll : 0;
    inputKindFlags = request.inputKind;
    keys = request.columns;
    keyCount = request.columnCount;
    map = table->partitionMap;
    mapBytes = table->partitionMapBytes;
    outputs = table->loadNodes;
    // The conversion work area and the key buffer: nothing is allocated per record.
    const int32_t expansion = request.codePages ? request.codePages->member(SQLU_CP_EXPANSION_TARGET) : 1;
    // The record length bounds the work area just for input that is neither delimited nor
    // line-ended; otherwise a stream block's size is used. With length 100 and an expansion of 3,
    // workRoom is 300 bytes; an expansion of 0 or less counts as 1.
    const uint32_t length = mods && mods->recLen > 0 && !options.newline && !(inputKindFlags & SQLUS_INPUT_DELIMITED)
                                ? uint32_t(mods->recLen)
                                : SQLUS_PARTSA_STREAM_BYTES;
    keyContext.workRoom = length * uint32_t(expansion > 0 ? expansion : 1);
    uint32_t keyBytesNeeded = 0;
    for (uint32_t i = 0; i < keyCount; ++i) keyBytesNeeded += uint32_t(keys[i].length > 0 ? keys[i].length : 0);
    // Columns of lengths 4 and 10 need 3 * 14 = 42 bytes, plus SQLUS_KEY_MAX_FIELD. Negative
    // lengths add nothing to the sum.
    keyBufferBytes = 3 * keyBytesNeeded + SQLUS_KEY_MAX_FIELD;
    // Set before the allocations, so that releaseKind frees the first area when the second cannot
    // be had.
    workAreasOwned = 1;
    if (take(pool, keyContext.workRoom, &keyContext.work) || take(pool, keyBufferBytes, &keyBuffer))
        return report("Failed to allocate the key work areas", SQLUS_RC_NO_MEMORY, __LINE__);
    keyContext.agent = agent;
    keyContext.modifiers = keyModifiers(inputKindFlags);
    if (request.codePages) {
        keyContext.inputCodePage = uint32_t(request.codePages->member(SQLU_CP_FILE));
        keyContext.databaseCodePage = uint32_t(request.codePages->member(SQLU_CP_TARGET));
        codePageFamily = request.codePages->member(SQLU_CP_FILE_CLASS);
    }
    sockets.setAgent(agent);
    if (int rc = sockets.initListen(request.connections, request.lowPort, request.highPort, SQLU_SOCKET_LISTEN, pool,
                                    nullptr))
        return report("Failed to initialize incoming sockets", rc, __LINE__);
    input = &sockets;
    static const uint8_t kNone[SQLU_SOCKET_SECRET_SIZE] = {};
    const bool secretGiven = memcmp(request.secret, kNone, sizeof kNone) != 0;
    if (secretGiven) sockets.setSecret(request.secret);
    // Analysing sends no records, so outputMedia and streams stay null in that mode; handshake
    // tests streams for this reason.
    if (options.mode != SQLUS_MODE_ANALYZE) {
        outSockets.setAgent(agent);
        int rc = outSockets.init(outputs, SQLU_SOCKET_CONNECT, pool, nullptr);
        if (secretGiven) outSockets.setSecret(request.secret);
        // The connections are opened after the secret is set, since it has to be in place when
        // they are made.
        if (rc == 0) rc = outSockets.iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1);
        if (rc != 0) return report("Failed to open outgoing sockets", rc, __LINE__);
        outputMedia = &outSockets;
    }
    if (int rc = setUpReader()) return rc;
    keyContext.reader = reader;
    if (options.mode != SQLUS_MODE_ANALYZE) {
        // At least one stream is allocated, even when there are no output partitions.
        const uint32_t n = outputs ? outputs->count() : 0;
        if (int rc = ownStreams.alloc(n ? n : 1, SQLUS_PARTSA_STREAM_BYTES, pool))
            return report("Failed to allocate output streams", rc, __LINE__);
        streamsAllocated = 1;
        streams = &ownStreams;
    }
    if (int rc = openMessageFile()) return rc;
    if (mods && mods->dumpFile[0]) {
        uint32_t flags = 0, mode = 0;
        // This goes before openDumpFile, which expects a name already qualified for the partition.
        if (int rc = sqluOpenPartFile(request.modifiers, SQLU_PART_FILE_PARTITION, 0, &ca)) return rc;
        if (int rc = sqluCheckDumpFileAccess(mods, 1, &flags, &mode, &ca)) return rc;
        if (int rc = openDumpFile(mods->dumpFile, flags, mode)) return rc;
    }
    return initGenCol(table, nullptr, mods);
}

// Tells the coordinator the listening port and waits for its answer. Each step runs only if those
// before it succeeded, while both descriptors are ended either way. Without a channel there is
// nobody to tell and the run simply goes on.
int sqlusPartSA::handshake() {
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
    // Every block this sub-agent sends names it by its place in the group.
    if (rc == 0 && streams) streams->setSenderId(answer.sequence);
    (void)start.term();
    (void)answer.term();
    return rc;
}

int sqlusPartSA::run() {
    if (int rc = sqluUnholdLocks(agent)) return report("Failed to unhold lock", rc, __LINE__);
    int rc = handshake();
    if (rc == 0) rc = runPartitioning();
    // The totals are filled in after a failed handshake or loop too, so the final reply shows how
    // far the run came.
    reply.stats.first = startTime;
    reply.stats.second = endTime;
    reply.stats.partTotals[0] = recordsRead;
    reply.stats.partTotals[1] = rejected;
    reply.stats.partTotals[2] = partitioned;
    reply.buckets.stopped = buckets.stopped;
    // An error already in the sqlca is kept, as it says more than the plain return code; only a
    // sqlcode of 0 or above is replaced.
    if (rc != 0 && ca.sqlcode >= 0) sqlzelsc(agent, &ca, rc);
    return rc;
}

// Gives back what setUp made. A failure does not stop the later steps, and the first code is the
// one returned. The ownership flags are cleared along the way so that streams and work areas are
// not freed twice.
int sqlusPartSA::releaseKind() {
    int first = 0;
    if (input == &sockets) first = sockets.iTerm();
    if (outputMedia == &outSockets)
        if (int rc = outSockets.iTerm(); rc && !first) first = rc;
    if (streamsAllocated) {
        if (int rc = ownStreams.cleanup(); rc && !first) first = rc;
        streamsAllocated = 0;
    }
    if (streams == &ownStreams) streams = nullptr;
    if (readerBuffer == &delimitedReader) {
        if (int rc = delimitedReader.term(); rc && !first) first = rc;
    } else if (readerBuffer) {
        if (int rc = static_cast<sqlusReaderBase*>(readerBuffer)->term(); rc && !first) first = rc;
    }
    // The reader is dropped only if it is one of this object's own, which readerBuffer shows, so
    // this must come before readerBuffer is cleared.
    if (readerBuffer) reader = nullptr;
    readerBuffer = nullptr;
    if (workAreasOwned) {
        if (keyContext.work) (void)sqlofmblkEx(keyContext.work);
        if (keyBuffer) (void)sqlofmblkEx(keyBuffer);
        keyContext.work = nullptr;
        keyBuffer = nullptr;
        workAreasOwned = 0;
    }
    return first;
}

// The object is handed out before its initialization, so the caller holds it even when a later
// step fails. setUp comes last because it reads the request that commonInit was given to fill.
int sqlusPartSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                       sqlusSubAgent** subAgent) {
    auto* sa = sqlusNewSubAgent<sqlusPartSA>(pool);
    *subAgent = sa;
    if (!sa) return SQLUS_RC_NO_MEMORY;
    if (int rc = sa->commonInit(kind ? kind->threadName : SQLUS_PARTSA_THREAD, pool, agent, &sa->request, nullptr))
        return rc;
    if (int rc = sa->reply.init(pool)) return report("Failed to intialize PartSA reply desc", rc, __LINE__);
    sa->replySection = &sa->reply;
    return sa->setUp();
}

// ------------------------------------------------------------ group kind

namespace {

// Entered in the group table by the initializer of g_registered below, so no explicit call is
// needed.
const sqlusGroupKind kPartGroup = {
    .newRequest = &sqlusNewPartRequest,
    .newStartReply = nullptr,
    .newFinalReply = &sqlusNewSection<sqlusPartSARep>,
};

// The kind's sections in the coordinator's group table.
const bool g_registered = (sqlusSetGroupKind(SQLUS_SUB_PARTITION, &kPartGroup), true);

}  // namespace
