// The pre-partitioning sub-agent: its sections, its set-up, the reading of
// its media into record-aligned blocks, its messages and its end.
#include "sqlusPrePartSA.h"

#include <stdio.h>
#include <string.h>

#include "kvtnumbers.h"
#include "sqlolatch.h"
#include "sqlotime.h"
#include "sqlusCoordGroups.h"
#include "sqlusCoordRefs.h"
#include "sqlusGroupKinds.h"
#include "sqlusGroupRequests.h"
#include "sqlusSARouter.h"
#include "sqlzkrcb.h"
#include "sqluUExt.h"

namespace {

const char* const kModule = "sqlusPrePartSA";
const char* const kThreadName = "kvtlpprt";
constexpr uint64_t kMegabyte = 1024 * 1024;

// Hands rc back unchanged, so an error path can log and leave in a single return statement. The
// caller passes its own __LINE__, because the macro written here would give this function's line
// for each report.
int report(const char* text, int rc, int32_t line, intptr_t value = 0) {
    (void)sqluReportErrToDiag(text, rc, value, line, kModule);
    return rc;
}

// A holder of the request made from the pool and registered: 0 or -3011
// with its text.
template <class Holder, class Child>
int addHolder(sqluCSection* owner, SQLO_MEM_POOL pool, Child** slot, Holder** holder, const char* text) {
    sqluCSectionLink* link = nullptr;
    // Whatever sqluAddChildLink answers, the caller sees SQLUS_RC_NO_MEMORY. Holder must be the
    // link class that belongs to Child: the static_cast below is not checked at run time.
    if (sqluAddChildLink(owner, pool, slot, &link) != 0) return report(text, SQLUS_RC_NO_MEMORY, __LINE__);
    *holder = static_cast<Holder*>(link);
    return 0;
}

// Answers node 0 while sqlz_krcbp is not set, so the messages can be written without the control
// block.
int32_t ownNode() { return sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0; }

}  // namespace

// ------------------------------------------------------------ sections

int PrePartRequestDesc::init(SQLO_MEM_POOL pool) {
    // The section pointers are cleared before the base init because setUp() reads a null pointer
    // as a section that did not come with the request. It refuses the request when one of four is
    // null; fileTMod may stay null and then counts as record length 0.
    iResetMembers();
    fileTMod = nullptr;
    partNodeList = nullptr;
    dataSource = nullptr;
    preParser2 = nullptr;
    mppLoadIn = nullptr;
    return sqluCSection::init(pool);
}

int PrePartRequestDesc::iInitMembers(SQLO_MEM_POOL pool) {
    if (int rc = addHolder(this, pool, &fileTMod, &fileTModHolder,
                           "Failed to alloc object sqlusCDynSerializableFileTModHolder"))
        return rc;
    if (int rc = addHolder(this, pool, &partNodeList, &partNodeListHolder,
                           "Failed to alloc object                     sqlusCDynSerializablePartNodeListHolder"))
        return rc;
    if (int rc = addHolder(this, pool, &dataSource, &dataSourceHolder,
                           "Failed to alloc object                     sqlusCDynSerializableDataSourceHolder"))
        return rc;
    if (int rc = addHolder(this, pool, &preParser2, &preParser2Holder,
                           "Failed to alloc object                     sqlusCDynSerializablePreParser2Holder"))
        return rc;
    return addHolder(this, pool, &mppLoadIn, &mppLoadInHolder,
                     "Failed to alloc object                     sqlusCDynSerializableMPPLoadInHolder");
}

// Resets the plain fields only. The pointers to the child sections are left alone here and cleared
// in init(), so a reset does not lose sections already attached.
void PrePartRequestDesc::iResetMembers() {
    index = count = clientMedia = 0;
    fileType = 0;
    memset(tempPath, 0, sizeof tempPath);
    latchRef = counterRef = pipeValue = 0;
    memset(secret, 0, sizeof secret);
    userExitRef = 0;
}

int PrePartRequestDesc::iAddPart1(sqluSectionEntryList* list) {
    // The lengths are given by hand and must equal the size of the member behind each pointer: 4
    // for the 32-bit fields, 1 for fileType, sizeof for the arrays. A member that changes its type
    // needs its entry changed with it.
    if (int rc = addEntry(list, 4, &index)) return rc;
    if (int rc = addEntry(list, 4, &count)) return rc;
    if (int rc = addEntry(list, 4, &clientMedia)) return rc;
    if (int rc = addEntry(list, 1, &fileType)) return rc;
    if (int rc = addEntry(list, sizeof tempPath, tempPath)) return rc;
    if (int rc = addEntry(list, 4, &latchRef)) return rc;
    if (int rc = addEntry(list, 4, &counterRef)) return rc;
    if (int rc = addEntry(list, 4, &pipeValue)) return rc;
    if (int rc = addEntry(list, sizeof secret, secret)) return rc;
    return addEntry(list, 4, &userExitRef);
}

void sqlusPrePartTracker::iResetMembers() {
    bytesRead = 0;
    startSeconds = endSeconds = 0;
}

int sqlusPrePartTracker::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, 8, &bytesRead)) return rc;
    if (int rc = addEntry(list, 4, &startSeconds)) return rc;
    return addEntry(list, 4, &endSeconds);
}

int PrePartReplyDesc::init(SQLO_MEM_POOL pool) {
    tracker = nullptr;
    trackerHolder = nullptr;
    if (int rc = sqluCSection::init(pool)) return rc;
    // Unlike the request's sections, the tracker has to exist before a reply is sent, since
    // endMessages() fills it in place. This call works through trackerHolder, which iInitMembers()
    // sets, so it has to come after the base init.
    if (int rc = sqluOwnedChild(pool, trackerHolder, &tracker))
        return report("Failed to initialize performance trackor object", rc, __LINE__);
    return 0;
}

int PrePartReplyDesc::iInitMembers(SQLO_MEM_POOL pool) {
    sqluCSectionLink* link = nullptr;
    if (sqluAddChildLink(this, pool, &tracker, &link) != 0)
        return report("Failed to alloc object sqluCSerializableStaticObj", SQLUS_RC_NO_MEMORY, __LINE__);
    trackerHolder = static_cast<sqluChildLink<sqlusPrePartTracker>*>(link);
    return 0;
}

// The interval holds megabytes in its upper 24 bits. With 100 << 8 and 100 last reported, 199 MB
// is not due; 205 MB is and becomes the new mark, so the next report comes at 305 MB, not 300. An
// interval below 256 makes each call due unless the count fell below the mark.
bool sqlusProgressDue(uint64_t bytesRead, uint32_t interval, uint32_t* lastReported) {
    const uint64_t megabytes = bytesRead / kMegabyte;
    // The first test keeps the unsigned subtraction from wrapping to a huge distance when the mark
    // is ahead of the count.
    if (megabytes < *lastReported || megabytes - *lastReported < (interval >> 8)) return false;
    *lastReported = uint32_t(megabytes);
    return true;
}

// Splits seconds into hours, minutes and seconds, each at least two characters wide and padded
// with a blank, not a zero: 3725 gives " 1", " 2" and " 5".
void sqlusElapsedTokens(uint32_t elapsed, char tokens[3][SQLUS_MESSAGE_TOKEN]) {
    snprintf(tokens[0], SQLUS_MESSAGE_TOKEN, "%2.1d", int(elapsed / 3600));
    snprintf(tokens[1], SQLUS_MESSAGE_TOKEN, "%2.1d", int(elapsed % 3600 / 60));
    snprintf(tokens[2], SQLUS_MESSAGE_TOKEN, "%2.1d", int(elapsed % 60));
}

// ------------------------------------------------------------ set-up

int sqlusPrePartSA::setUp() {
    if (!request.partNodeList || !request.dataSource || !request.preParser2 || !request.mppLoadIn)
        return report("Incomplete pre-partitioning request", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
    // Has to come first: the client reader and user exit status found here are used by
    // setUpDataSource(), the latch and opener count by openMessageFile().
    if (int rc = resolveReferences()) return rc;
    // Shifted up by 8 because sqlusProgressDue() shifts it down again: an option71 of 100 is
    // stored as 25600 and means a report every 100 MB.
    progressInterval = uint32_t(request.mppLoadIn->option71) << 8;
    lastReported = 0;
    clientMedia = request.clientMedia;
    // Connections are made only when the blocks go to this object's own sockets. With output
    // pointing elsewhere, partNodeList is still required but nothing is connected.
    if (output == &sockets) {
        sockets.setAgent(agent);
        static const uint8_t kNone[SQLU_SOCKET_SECRET_SIZE] = {};
        if (memcmp(request.secret, kNone, sizeof kNone) != 0) sockets.setSecret(request.secret);
        int rc = sockets.init(request.partNodeList, SQLU_SOCKET_CONNECT, pool, nullptr);
        if (rc == 0) rc = sockets.iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1);
        if (rc != 0) return report("Failed to open outgoing sockets", rc, __LINE__);
    }
    if (int rc = setUpDataSource()) return report("Failed to setup incoming data source object", rc, __LINE__);
    // The CLI load's row buffer is the cursor input's, not built on this
    // node: such a request is refused before any row is read.
    if (request.fileType == '6')
        return report("Failed to allocate object sqlusCRawCliBuffer", SQLUS_RC_KIND_NOT_BUILT, __LINE__);
    const int32_t reclen = request.fileTMod ? request.fileTMod->recordLength() : 0;
    if (int rc = raw.init(request.preParser2, reclen, pool))
        return report("Failed to allocate object sqlusCRawUserDataBuffer", rc, __LINE__);
    // Set only after raw.init() succeeded, so that finish() ends the buffer only if it was really
    // set up.
    m_rawReady = true;
    // The sender tag is set once, before the first fill, and carries this sub-agent's index.
    raw.buffer().tag[SQLUS_TAG_SENDER] = request.index;
    // The message file comes last, so a set-up that failed earlier has neither touched the shared
    // file nor raised its opener count.
    return openMessageFile();
}

int sqlusPrePartSA::resolveReferences() {
    // The coordinator's objects are named by ids of this node's table,
    // never by addresses a peer could choose: all are checked before
    // anything is opened.
    void* object = nullptr;
    // Latch and counter go together: a latch reference with an unusable counter reference fails
    // the set-up. Without a latch reference the counter is not looked at, and openMessageFile()
    // takes the unshared way.
    if (request.latchRef) {
        if (int rc = sqlusResolveRef(request.latchRef, SQLUS_REF_LATCH, &object))
            return report("Invalid message file latch reference", rc, __LINE__, request.latchRef);
        m_latch = static_cast<SQLO_LATCH*>(object);
        if (int rc = sqlusResolveRef(request.counterRef, SQLUS_REF_COUNTER, &object))
            return report("Invalid message file counter reference", rc, __LINE__, request.counterRef);
        m_openers = static_cast<int32_t*>(object);
    }
    if (request.clientMedia) {
        if (int rc = sqlusResolveRef(request.clientMedia, SQLUS_REF_CLIENT_READER, &object))
            return report("Invalid client media reference", rc, __LINE__, request.clientMedia);
        m_reader = static_cast<SQLU_REMLD_CB*>(object);
    }
    if (request.userExitRef) {
        if (int rc = sqlusResolveRef(request.userExitRef, SQLUS_REF_USEREXIT_STATUS, &object))
            return report("Invalid user exit status reference", rc, __LINE__, request.userExitRef);
        m_userExit = static_cast<sqlusUserExitStatus*>(object);
    }
    return 0;
}

int sqlusPrePartSA::setUpDataSource() {
    const char* const* names = nullptr;
    // A count above zero is needed because names[0] is read below. Only this first name is checked
    // for its attributes; the others are first met when the source switches to them.
    if (request.dataSource->count <= 0 || request.dataSource->texts(&names) != 0)
        return report("Invalid data source list", SQLUS_RC_DEVICE_CHECK, __LINE__);
    uint32_t attributes = 0;
    // A pipe of the load's list need not exist yet: its writer makes it.
    if (!clientMedia && !pipeMedia() && sqloFileAttrib(names[0], &attributes) != 0)
        return report("Failed to check for device type", SQLUS_RC_DEVICE_CHECK, __LINE__, SQLUS_RC_DEVICE_CHECK);
    // Pipes are asked for before client media, so a request that matches both is read through
    // m_pipe.
    if (pipeMedia()) {
        source = &m_pipe;
        // The watch is a static function, so this object goes along as its context and is cast
        // back there. Without a user exit reference no watch is set, which is why userExitWatch()
        // can use m_userExit without a null test.
        m_pipe.setWatch(m_userExit ? &userExitWatch : nullptr, this);
        return m_pipe.setUp(request.dataSource, nullptr, SQLU_OPEN_READ, request.pipeValue, pool);
    }
    if (clientMedia) {
        source = &m_remote;
        return m_remote.setUp(request.dataSource, m_reader, pool);
    }
    source = &m_file;
    return m_file.setUp(request.dataSource, SQLU_OPEN_READ, pool);
}

int sqlusPrePartSA::userExitWatch(void* context) {
    // Three answers are possible: 0 while the command runs, the failure code once it failed, and
    // end of data from the second call that finds it done. The flag that tells the first such call
    // from the second lives in the object, since the function keeps no state.
    auto* sa = static_cast<sqlusPrePartSA*>(context);
    (void)sqlusUserExitWaitChange(sa->m_userExit, &sa->m_userExitSeen, 0);
    const sqlusUserExitView v = sqlusUserExitRead(sa->m_userExit);
    if (v.state == SQLUS_USEREXIT_FAILED) {
        (void)report("The file transfer command failed", SQLUS_RC_USEREXIT_FAILED, __LINE__);
        return SQLUS_RC_USEREXIT_FAILED;
    }
    if (v.state != SQLUS_USEREXIT_DONE) return 0;
    // The command ended well: one more wait takes what it wrote last, and
    // a pipe it never wrote into has nothing more to come.
    if (!sa->m_userExitDoneSeen) {
        sa->m_userExitDoneSeen = true;
        return 0;
    }
    return SQLU_MEDIA_END_OF_DATA;
}

int sqlusPrePartSA::openMessageFile() {
    uint32_t online = 0, tableId = 0, poolCount = 0;
    uint16_t poolIds[SQLU_APP_SLOTS + 1] = {};
    uint16_t catalogTable = 0, catalogPool = 0;
    sqluGetAppUtilityState(agent, &online, &tableId, &poolCount, poolIds, &catalogTable, &catalogPool, nullptr);
    const uint16_t poolId = poolIds[0] == 0xFFFE ? 0 : poolIds[0];
    char base[SQLU_TEMP_PATH_SIZE] = {};
    const char* user = request.tempPath[0] ? request.tempPath : nullptr;
    int32_t created = 0;
    // A name that would have to be cut would be another file's: refused.
    if (sqluGetLoadTempPath(user ? &user : nullptr, 1, &created, agent, base, poolId, uint16_t(tableId), 0) != 0 ||
        strlen(base) + sizeof ".prep" > sizeof msgFile.name) {
        (void)report("Failed to determine temp path", SQLUS_RC_TEMP_PATH, __LINE__);
        (void)report("Pool ID & Object ID", poolId, __LINE__, intptr_t(tableId));
        return SQLUS_RC_TEMP_PATH;
    }
    // The base is copied without its terminator; the second copy brings it, as sizeof ".prep" is 6
    // and includes it. The length test above counted the same 6 bytes, so the name just fits at
    // the limit.
    memcpy(msgFile.name, base, strlen(base));
    memcpy(msgFile.name + strlen(base), ".prep", sizeof ".prep");
    int rc = 0;
    if (!request.latchRef) {
        rc = sqlulOpenMsgfile(msgFile.name, &msgFile.handle, &msgFile.open, SQLUL_OPEN_CREATE);
    } else {
        // The first sub-agent of the load starts the shared file afresh.
        (void)sqloxltcEx(m_latch);
        // Test, removal and increment happen under one latch. If two sub-agents could both see 0,
        // the second would remove the file the first had already begun to write. With three
        // sub-agents the first sees 0 and removes, the others see 1 and 2 and only append.
        if (*m_openers == 0) {
            int32_t none = 0;
            SQLO_FHANDLE scratch = -1;
            (void)sqlulOpenMsgfile(msgFile.name, &scratch, &none, SQLUL_OPEN_REMOVE);
        }
        // Counted before the latch is released and before the real open, so a sub-agent whose open
        // fails still counts and a later one does not remove the file again.
        ++*m_openers;
        (void)sqloxultEx(m_latch);
        rc = sqlulOpenMsgfile(msgFile.name, &msgFile.handle, &msgFile.open, SQLUL_OPEN_APPEND_EMPTY);
    }
    if (rc != 0) {
        (void)report("Failed to open message file", rc, __LINE__);
        (void)report(msgFile.name, poolId, __LINE__, intptr_t(tableId));
        return rc;
    }
    messageFile = msgFile.handle;
    messageFileOpen = msgFile.open;
    return 0;
}

// ------------------------------------------------------------ run

void sqlusPrePartSA::message(int32_t code, const char* probe, int32_t count, const char* const* tokens) {
    // There is room for three tokens, so count must not exceed 3. Each length stops at
    // SQLUS_MESSAGE_TOKEN even if the text runs on.
    uint16_t lengths[3] = {};
    for (int32_t i = 0; i < count; ++i) lengths[i] = uint16_t(strnlen(tokens[i], SQLUS_MESSAGE_TOKEN));
    (void)sqlulumwSA(code, count, lengths, tokens, probe, nullptr, &msgFile, 1);
}

void sqlusPrePartSA::startMessages() {
    (void)sqlogmt2(&startTime);
    char node[SQLUS_MESSAGE_TOKEN], when[SQLO_TIME_TEXT_SIZE] = {};
    snprintf(node, sizeof node, "%ld", long(ownNode()));
    (void)sqlotims(startTime.seconds, startTime.microseconds, when, 0);
    const char* start[3] = {"PRE_PARTITION", node, when};
    message(27903, "PREPSABN", 3, start);
    (void)sqluReportErrToDiag("Pre-Partitioning Sub-agent is running!", 0, 0, __LINE__, kModule);
    const char type = request.fileType;
    // The message uses its own digits, not the file type's: '1' stays "1", '4' becomes "0", '5'
    // becomes "3", and other types give "2".
    const char* digit = type == '1' ? "1" : type == '4' ? "0" : type == '5' ? "3" : "2";
    message(27950, "PREPSABN", 1, &digit);
    const int32_t reclen = request.fileTMod ? request.fileTMod->recordLength() : 0;
    if (reclen != 0 && type != '1') {
        char length[SQLUS_MESSAGE_TOKEN];
        snprintf(length, sizeof length, "%d", int(reclen + 1));
        const char* t = length;
        message(27907, "PREPSABN", 1, &t);
    }
}

void sqlusPrePartSA::endMessages() {
    (void)sqlogmt2(&endTime);
    char node[SQLUS_MESSAGE_TOKEN], when[SQLO_TIME_TEXT_SIZE] = {};
    snprintf(node, sizeof node, "%ld", long(ownNode()));
    (void)sqlotims(endTime.seconds, endTime.microseconds, when, 0);
    const char* end[3] = {"PRE_PARTITION", node, when};
    message(27935, "PREPSAED", 3, end);
    char elapsed[3][SQLUS_MESSAGE_TOKEN];
    // Only the whole seconds are subtracted: a start at 100.9 and an end at 102.1 are reported as
    // 2 seconds.
    sqlusElapsedTokens(endTime.seconds - startTime.seconds, elapsed);
    const char* t[3] = {elapsed[0], elapsed[1], elapsed[2]};
    message(27936, "PREPSAED", 3, t);
    // Filled after a failed run too, so the reply then holds the bytes read up to the failure.
    if (reply.tracker) {
        reply.tracker->bytesRead = bytesRead;
        reply.tracker->startSeconds = startTime.seconds;
        reply.tracker->endSeconds = endTime.seconds;
    }
}

int sqlusPrePartSA::prePartitionMedium() {
    for (;;) {
        uint32_t got = 0;
        const int filled = raw.iFill(source, &got);
        const char type = request.fileType;
        // The header is looked for once per sub-agent, not once per medium. The flag falls only
        // when a fill left data in the buffer, so an empty first medium passes the check on to the
        // next one.
        if (m_firstFill && type != '5' && type != '6' && raw.buffer().length() > 0) {
            m_firstFill = false;
            const bool ignore = request.fileTMod && request.fileTMod->options.ignoreHeader;
            const int found = sqlu_header_detect(raw.buffer().data(), raw.buffer().length());
            if (found == SQLU_SQLCODE_UNEXPECTED_HEADER) {
                if (!ignore) (void)report("Found an unexpected file header", SQLUS_RC_HEADER_FOUND, __LINE__);
                return filled < 0 ? filled : SQLUS_RC_HEADER_FOUND;
            }
            if (found == 0 && ignore)
                (void)report("File header not found. IGNOREHEADER modifier was used incorrectly.", 0, __LINE__);
            if (found != 0) return filled < 0 ? filled : found;
        }
        // Added before the result is tested, so bytes that arrive together with the end of data
        // are counted as well.
        bytesRead += got;
        if (sqlusProgressDue(bytesRead, progressInterval, &lastReported)) {
            char count[SQLUS_MESSAGE_TOKEN];
            snprintf(count, sizeof count, "%u", lastReported);
            const char* t = count;
            message(6574, "PREPARTD", 1, &t);
        }
        if (filled == SQLU_MEDIA_END_OF_DATA) {
            const int rc = raw.flushAndSwitch(output, 0);
            if (rc != 0) (void)report("Error found in flusing buffer", rc, __LINE__);
            return rc;
        }
        if (filled != 0) return report("Error found in reading in raw user data", filled, __LINE__);
        // Only whole records go out here; the start of a cut record waits in raw for the next fill
        // to complete it.
        if (int rc = raw.sendComplete(output)) return report("Error found in sending complete rec out", rc, __LINE__);
    }
}

int sqlusPrePartSA::readMedia() {
    // Pipes shared by several sub-agents: each reads the one of its index.
    const bool own = pipeMedia() && request.count > 1;
    // With count 3 and index 1, a pipe load opens just the medium of index 1, and the loop then
    // sets SQLU_MEDIA_NO_MORE itself. Otherwise the source hands out its media in turn until it
    // reports that none are left.
    int rc = source->iSwitchMedia(own ? request.index : SQLU_MEDIA_NEXT, -1);
    while (rc == 0) {
        if (request.partNodeList->count() > 1) request.preParser2->resetState();
        if ((rc = prePartitionMedium())) {
            (void)report("Error occurred during pre-partitioning", rc, __LINE__);
            return rc;
        }
        rc = own ? SQLU_MEDIA_NO_MORE : source->iSwitchMedia(SQLU_MEDIA_NEXT, -1);
    }
    // Running out of media is the normal end, and the result of the drain replaces it. Any other
    // code is a failed switch and is returned without draining.
    if (rc == SQLU_MEDIA_NO_MORE) rc = raw.drain(output);
    return rc;
}

int sqlusPrePartSA::run() {
    startMessages();
    int rc = sqluUnholdLocks(agent);
    if (rc != 0) (void)report("Failed to unhold lock", rc, __LINE__);
    else if ((rc = readMedia())) (void)report("IO error in Pre-partitioning", rc, __LINE__);
    (void)sqluReportErrToDiag("Pre-Partitioning Sub-agent is finished!", 0, 0, __LINE__, kModule);
    endMessages();
    if (rc != 0) (void)report("Pre-partitioning failed", rc, __LINE__);
    // An sqlca that already holds an sqlcode is kept, so the more exact earlier error is not
    // overwritten by the general one made from rc.
    if (rc != 0 && ca.sqlcode == 0) sqlzelsc(agent, &ca, rc);
    return rc;
}

// ------------------------------------------------------------ end

int sqlusPrePartSA::finish() {
    // The buffer, sockets and source were set up with sections of the request, so they are ended
    // before request.term(). Their own results are dropped; of the later steps the first failure
    // is returned, and each step runs whatever the one before it gave.
    if (m_rawReady) (void)raw.term();
    m_rawReady = false;
    (void)sockets.iTerm();
    if (source) (void)source->iTerm();
    source = nullptr;
    int first = request.term();
    if (int rc = reply.term(); rc && !first) first = rc;
    replySection = nullptr;
    if (int rc = commonFinish(nullptr); rc && !first) first = rc;
    msgFile.open = 0;
    return first;
}

int sqlusPrePartSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                          sqlusSubAgent** subAgent) {
    // The object is stored in *subAgent before anything else can fail, so the caller holds it even
    // when commonInit() or setUp() returns an error and can still end it with finish().
    auto* sa = sqlusNewSubAgent<sqlusPrePartSA>(pool);
    *subAgent = sa;
    if (!sa) return SQLUS_RC_NO_MEMORY;
    if (int rc = sa->commonInit(kind ? kind->threadName : kThreadName, pool, agent, &sa->request, &sa->reply))
        return rc;
    return sa->setUp();
}

// ------------------------------------------------------------ group kind

namespace {

const sqlusGroupKind kPrePartGroup = {
    .newRequest = &sqlusNewPrePartRequest,
    .newStartReply = nullptr,
    .newFinalReply = &sqlusNewSection<PrePartReplyDesc>,
};

// The registration is a side effect of initialising this constant; the comma operator yields true
// whatever the call did. It runs during static initialisation, whose order between source files is
// not fixed, so the call must not depend on another file's dynamically initialised objects.
const bool g_registered = (sqlusSetGroupKind(SQLUS_SUB_PREPART, &kPrePartGroup), true);

}  // namespace
