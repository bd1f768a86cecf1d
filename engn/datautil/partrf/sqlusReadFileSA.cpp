// The read-file sub-agent: its two sections, its start, the read of one
// piece of a load's file on this node.
#include "sqlusReadFileSA.h"

#include <stdio.h>
#include <string.h>

#include "kvtnumbers.h"
#include "sqloedu.h"
#include "sqlofile.h"
#include "sqluq.h"
#include "sqlusBDSChannel.h"
#include "sqlusBufferFormat.h"
#include "sqlusGroupKinds.h"
#include "sqlusLoadFiles.h"
#include "sqlusSARouter.h"
#include "sqlz.h"

namespace {

const char* const kModule = "sqlusReadFileSA";

// Hands `rc` back so that a failure path can log and return in one statement. The line is a
// parameter because `__LINE__` in here would name this helper and not the place that failed.
int report(const char* text, int rc, int32_t line) {
    (void)sqluReportErrToDiag(text, rc, 0, line, kModule);
    return rc;
}

sqlu_loadapi_load_cb* loadControl(SQLO_STATIC_DATA* sd) {
    return sd ? static_cast<sqlu_loadapi_load_cb*>(sd->loadControl) : nullptr;
}

// Gives null for a kind without a temporary file, which fileName turns into -3508. The coordinator
// and message kinds never get here: fileName settles both before it asks.
const char* tempExtension(uint32_t kind) {
    switch (kind) {
        case SQLUS_RF_PREP: return ".prep";
        case SQLUS_RF_PART: return ".part";
        case SQLUS_RF_LOAD: return ".load";
        default: return nullptr;
    }
}

}  // namespace

// ------------------------------------------------------------ sections

int sqlusReadFileRequest::init(SQLO_MEM_POOL pool) {
    memoryPool = pool;
    marker = 1;
    const int rc = sqluCSection::init(pool);
    iResetMembers();
    return rc;
}

void sqlusReadFileRequest::iResetMembers() {
    memset(path, 0, sizeof path);
    offset = 0;
    length = 0;
    number = 0;
    poolId = objectId = fileKind = 0;
}

// The order and sizes of these entries are the layout of the request. The requester builds its
// list with this same method, so a member added, moved or resized here changes both ends at once.
int sqlusReadFileRequest::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, sizeof path, path)) return rc;
    if (int rc = addEntry(list, sizeof offset, &offset)) return rc;
    if (int rc = addEntry(list, sizeof length, &length)) return rc;
    if (int rc = addEntry(list, sizeof number, &number)) return rc;
    if (int rc = addEntry(list, sizeof poolId, &poolId)) return rc;
    if (int rc = addEntry(list, sizeof objectId, &objectId)) return rc;
    return addEntry(list, sizeof fileKind, &fileKind);
}

int sqlusReadFileReply::init(SQLO_MEM_POOL pool) {
    memoryPool = pool;
    marker = 1;
    const int rc = sqluCTwoPartSection::init(pool);
    bytesRead = 0;
    data = nullptr;
    dataCapacity = 0;
    return rc;
}

// Leaves `data` and `dataCapacity` alone, so a buffer given with useBuffer outlives a reset. init
// does clear them, so useBuffer has to come after init, as in start.
void sqlusReadFileReply::iResetMembers() {
    bytesRead = 0;
    memset(info, 0, sizeof info);
    tableState = 0;
}

int sqlusReadFileReply::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, sizeof bytesRead, &bytesRead)) return rc;
    for (uint32_t& word : info)
        if (int rc = addEntry(list, sizeof word, &word)) return rc;
    return addEntry(list, sizeof tableState, &tableState);
}

int sqlusReadFileReply::iPreparePart2(uint32_t) {
    // The count is the sender's: never more than a node serves.
    if (bytesRead > SQLUS_RF_MAX_READ) return SQLU_SECTION_RC_NO_NODE;
    // A buffer that is just large enough is kept: with a capacity of 100, a count of 100 reuses it
    // and 101 allocates a new block. An empty piece needs no buffer.
    if (bytesRead == 0 || (data && dataCapacity >= bytesRead)) return 0;
    void* block = nullptr;
    if (int rc = allocOwned(bytesRead, &block); rc != 0 || !block) return rc ? rc : SQLUS_RC_NO_MEMORY;
    useBuffer(static_cast<uint8_t*>(block), bytesRead);
    return 0;
}

int sqlusReadFileReply::iAddPart2(sqluSectionEntryList* list) {
    if (bytesRead == 0) return 0;
    // The entry would cover `bytesRead` bytes from `data`, so a count beyond the capacity is
    // refused here too and does not rely on iPreparePart2 having run.
    if (!data || dataCapacity < bytesRead) return SQLU_SECTION_RC_NO_NODE;
    return addEntry(list, int32_t(bytesRead), data);
}

// ------------------------------------------------------------ sub-agent

int sqlusReadFileSA::start(SQLO_MEM_POOL memoryPool, sqle_agent_privatecb* owner, const char* name) {
    // Has to come first, as the steps below use the static data, pool and channel of the base
    // class.
    if (int rc = commonInit(name, memoryPool, owner, nullptr, nullptr)) return rc;
    if (sqlu_loadapi_load_cb* lcb = loadControl(staticData)) lcb->readFileSA = this;
    if (int rc = request.init(pool)) return rc;
    if (int rc = request.transfer(channel, SQLUS_MODE_RECEIVE_DATA))
        return report("Failed to receive request section", rc, __LINE__);
    if (int rc = reply.init(pool)) return rc;
    // Known only once the request has arrived. A request for 4 MiB gets a buffer of 1 MiB; one for
    // 0 bytes gets none, and readAt then skips the read.
    const uint32_t served = request.servedLength();
    if (served) {
        void* block = nullptr;
        if (sqlogmblk(pool, served, SQLO_MEM_CLEAR, &block) != 0 || !block)
            return report("Failed to allocate read buffer", SQLUS_RC_NO_MEMORY, __LINE__);
        // The sub-agent owns this block and frees it in finish; the reply only points to it.
        m_buffer = static_cast<uint8_t*>(block);
        reply.useBuffer(m_buffer, served);
    }
    replySection = &reply;
    return 0;
}

// The message file needs both a load-list entry and a location file. The `.load` file needs the
// entry but may fall back to the temporary path, and `.prep` and `.part` need no entry at all.
int sqlusReadFileSA::fileName(char* name) {
    const uint32_t kind = request.fileKind;
    if (kind == SQLUS_RF_COORD) return 1;
    // The ids travel as 32 bits but are used as 16. Without this check 0x10003 would be cut to 3
    // and name the files of another table.
    if (request.poolId > 0xFFFF || request.objectId > 0xFFFF) return SQLU_SQLCODE_TEMP_FILE;
    const auto poolId = uint16_t(request.poolId), tableId = uint16_t(request.objectId);
    sqlusLoadEntryView entry;
    if (kind == SQLUS_RF_MSG || kind == SQLUS_RF_LOAD) {
        entry = sqlusFindLoadEntry(agent, poolId, tableId);
        if (!entry.found) return 1;
    }
    char base[SQLU_NAME_SIZE] = {};
    if (kind == SQLUS_RF_MSG) {
        if (int rc = sqlusLoadBaseName(agent, poolId, tableId, true, base))
            return report("Failed to read loc file", rc, __LINE__);
        // Only the piece at offset 0 brings the table state and the counters; later pieces of the
        // same file skip this work.
        if (request.offset == 0) {
            reply.tableState = sqluqFixTableTCB(agent, poolId, tableId);
            uint8_t progress[SQLU_LOAD_PROGRESS_SIZE] = {};
            if (entry.running) {
                // A live load's counters come from the copy taken under the entry's latch; for a
                // load marked as failed they are read from its control file.
                memcpy(progress, entry.progress, sizeof progress);
            } else if (int rc = sqluqReadCtrlFile(agent, poolId, tableId, base, progress); rc != 0) {
                // Fills `ca` here, so run finds a code in it and leaves it as it is. The eight
                // letters below fill `sqlerrp` completely, without a closing zero.
                sqlzelsc(agent, &ca, rc);
                memcpy(ca.sqlerrp, "SQLURFSA", 8);
                return report("Failed to read LQ info", rc, __LINE__);
            }
            // Word i is taken from bytes 4i to 4i+3, so word 3 is bytes 12 to 15. Copying avoids
            // reading the byte array through a pointer to a wider type.
            for (size_t i = 0; i < SQLUS_RF_INFO_WORDS; ++i) memcpy(&reply.info[i], progress + 4 * i, 4);
        }
        return sqlusSuffixedName(base, ".msg", name);
    }
    const char* extension = tempExtension(kind);
    if (!extension) return report("Unknown file kind", SQLU_SQLCODE_TEMP_FILE, __LINE__);
    if (int rc = sqlusLoadBaseName(agent, poolId, tableId, false, base))
        return report("Failed to determine temp path", rc, __LINE__);
    return sqlusSuffixedName(base, extension, name);
}

int sqlusReadFileSA::readAt(const char* name) {
    SQLO_FHANDLE handle = -1;
    if (sqloopenp(name, SQLO_OPEN_READ, 0, &handle) != 0) {
        const char* tokens[3] = {"TEMP_FILE", "1", name};
        const uint16_t lengths[3] = {9, 1, uint16_t(strnlen(name, SQLU_NAME_SIZE))};
        (void)sqlulumw(nullptr, SQLU_SQLCODE_TEMP_FILE, 3, lengths, tokens, "SQLURFSA", &ca, 0);
        // Set directly because the result of the message call above is ignored; run then sees a
        // filled `ca` and adds nothing.
        ca.sqlcode = SQLU_SQLCODE_TEMP_FILE;
        return report("Failed to open file", SQLU_SQLCODE_TEMP_FILE, __LINE__);
    }
    const uint32_t served = request.servedLength();
    size_t got = 0;
    int rc = served ? kvtReadAt(handle, m_buffer, served, request.offset, &got) : 0;
    // The end of the file is an answer of zero bytes and no failure: a requester that reads piece
    // after piece stops on it.
    if (rc == int(SQLO_END_OF_FILE)) rc = 0, got = 0;
    if (rc == 0) reply.bytesRead = uint32_t(got);
    else (void)report("Failed to read file", rc, __LINE__);
    // Reached after a failed read as well, so the handle is closed in either case. A failure to
    // close counts only when the read itself went well.
    const int closed = sqloclose(handle);
    return rc ? rc : closed;
}

int sqlusReadFileSA::run() {
    (void)sqluReportErrToDiag("ReadFile Sub-agent is running!", 0, 0, __LINE__, kModule);
    reply.bytesRead = 0;
    char name[SQLU_NAME_SIZE] = {};
    int rc = fileName(name);
    // No load here, or the coordinator kind: the request succeeds with the zero count set above,
    // and part 2 stays empty.
    if (rc == 1) return 0;
    if (rc == 0) rc = readAt(name);
    if (rc != 0 && ca.sqlcode == 0) {
        if (rc == SQLU_SQLCODE_TEMP_FILE) ca.sqlcode = rc;
        else sqlzelsc(agent, &ca, rc);
    }
    return rc;
}

// Each step runs even when an earlier one failed, and the first failure is the one returned. The
// reply ends before the buffer it points to is freed.
int sqlusReadFileSA::finish() {
    int first = request.term();
    if (int rc = reply.term(); rc && !first) first = rc;
    replySection = nullptr;
    if (m_buffer) (void)sqlofmblkEx(m_buffer);
    m_buffer = nullptr;
    // Cleared only while it still names this object, so another sub-agent that has since put
    // itself there keeps its place.
    if (sqlu_loadapi_load_cb* lcb = loadControl(staticData); lcb && lcb->readFileSA == this) lcb->readFileSA = nullptr;
    if (int rc = commonFinish(nullptr); rc && !first) first = rc;
    return first;
}

int sqlusReadFileSAFactory(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, const sqlusSubAgentKind* kind,
                           sqlusSubAgent** subAgent) {
    // Handed out before start runs, so the caller holds the object even when start fails.
    auto* sa = sqlusNewSubAgent<sqlusReadFileSA>(pool);
    *subAgent = sa;
    if (!sa) return SQLUS_RC_NO_MEMORY;
    return sa->start(pool, agent, kind ? kind->threadName : "kvtlrdfl");
}

namespace {

const sqlusGroupKind kReadFileGroup = {
    .newRequest = &sqlusNewUnfilledRequest<sqlusReadFileRequest>,
    .newStartReply = nullptr,
    .newFinalReply = &sqlusNewSection<sqlusReadFileReply>,
};

// The comma expression gives the constant a value, which makes the registration run during static
// initialization.
const bool g_registered = (sqlusSetGroupKind(SQLUS_SUB_READ_FILE, &kReadFileGroup), true);

}  // namespace
