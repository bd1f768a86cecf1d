// The partitioned load's channel over the node transport: its blocks, the
// order of transport calls for a request, a reply and a conversation, and
// the collection of replies.
#include "sqlusBDSChannel.h"

#include <string.h>

#include <initializer_list>
#include <new>

#include "sqleagent.h"
#include "sqlolatch.h"
#include "sqluCSection.h"
#include "sqluint.h"
#include "sqlusBufferFormat.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace {

const char* const kModule = "sqlusBDSChannel";

// The first element of a request's data array points at m_subRequestType with this length, so the
// two must agree in size.
constexpr uint32_t kSubRequestTypeSize = 4;

// A transport or cache code as the channel answers it.
int32_t converted(int32_t code) {
    // Zero passes through without a lookup. The channel returns converted codes but keeps the raw
    // one in m_lastCode, which receiveOne needs for telling transport conditions apart.
    if (code == 0) return 0;
    int32_t sqlcode = 0;
    sqlzGetZRCInfo(code, nullptr, nullptr, &sqlcode, nullptr);
    return sqlcode;
}

// Nodes count from the high bit of each byte: node 10 is byte 1, bit 0x80 >> 2 = 0x20. The places
// here that set bits use the same order, and so must any new one.
bool inMask(const uint8_t* mask, int node) { return (mask[node / 8] & (0x80 >> (node % 8))) != 0; }
void clearInMask(uint8_t* mask, int node) { mask[node / 8] &= uint8_t(~(0x80 >> (node % 8))); }

// Copied bytewise in the host's order, so the offset need not be aligned.
void put32(uint8_t* at, uint32_t value) { memcpy(at, &value, 4); }
void put16(uint8_t* at, uint16_t value) { memcpy(at, &value, 2); }

// The application identification words of the request header, field by
// field from the application block: words at 24, 28, 32, then four 16-bit
// words at 36 to 43.
void putApplicationId(uint8_t* header, const sqle_appcb* app) {
    // Without an application the header words keep what they held, which is zero after create's
    // memset.
    if (!app) return;
    const auto* from = reinterpret_cast<const uint8_t*>(app);
    for (int word = 0; word < 3; ++word) {
        uint32_t value = 0;
        memcpy(&value, from + 24 + 4 * word, 4);
        put32(header + 36 + 4 * word, value);
    }
    // These land at 48, 50, 52 and 54 of the header and end at byte 55, just below the word that
    // create sets at 56.
    for (int half = 0; half < 4; ++half) {
        uint16_t value = 0;
        memcpy(&value, from + 36 + 2 * half, 2);
        put16(header + 48 + 2 * half, value);
    }
}

int32_t replySqlcode(const uint8_t* reply) {
    // The copy into a local avoids reading a structure in place from a byte buffer that may not be
    // aligned for it.
    sqlca ca{};
    memcpy(&ca, reply + SQLKD_REPLY_SQLCA_OFFSET, sizeof ca);
    return ca.sqlcode;
}

}  // namespace

// Ranks codes so that the worst of several replies can be kept: success 0, warnings 1, four named
// errors 2, other errors 3. takeReply replaces a kept code on a strictly higher rank, so among
// equals the first stays: -952 gives way to -901, but not the other way round.
int sqlusSqlcodeSeverity(int32_t sqlcode) {
    if (sqlcode == 0) return 0;
    if (sqlcode > 0) return 1;
    if (sqlcode == -6555 || sqlcode == -3005 || sqlcode == -1044 || sqlcode == -952) return 2;
    return 3;
}

// Both masks are cleared whole: a partial clear would leave stale nodes
// behind the kernel block's node count.
sqlusBDSChannel::sqlusBDSChannel() {
    memset(m_outstandingMask, 0, sizeof m_outstandingMask);
    memset(m_healthyMask, 0, sizeof m_healthyMask);
    memset(m_loadId, 0, sizeof m_loadId);
    // The element points at this object's own state word, so transfer can append it to a section's
    // list and a receive can deliver into it. It is valid as long as the object stays where it is.
    m_stateElement = {&m_stateWord, 4};
}

// Hands the code back unchanged, so a caller can log and return in one statement. The line is the
// caller's, to tell apart places that share a text.
int sqlusBDSChannel::fail(const char* text, int32_t code, int32_t line) {
    (void)sqluReportErrToDiag(text, code, 0, line, kModule);
    return code;
}

int sqlusBDSChannel::init(SQLO_MEM_POOL pool, sqle_agent_privatecb* agent, void* transport) {
    m_pool = pool;
    m_agent = agent;
    // Set before anything can fail, because term does nothing while it is zero.
    m_initialised = 1;
    // A transport passed in is borrowed; one made here is owned. The flag decides whether term
    // ends it with sqlkdtrm.
    if (transport) {
        m_transport = transport;
        m_ownsTransport = 0;
    } else {
        void* block = nullptr;
        const int rc = sqlkdini(&block, sqlz_krcbp, agent);
        if (rc != 0) {
            m_transport = nullptr;
            m_lastCode = rc;
            return fail("Failed to initialize BDS CB", converted(rc), __LINE__);
        }
        m_transport = block;
        m_ownsTransport = 1;
    }
    m_cache.init(pool);
    m_lastCode = 0;
    m_state |= SQLUS_BDS_CACHE_READY;
    return 0;
}

// May be called repeatedly: create, allocReply and prepareReply all do, and blocks already held
// are kept. After a failure the blocks obtained so far stay with the channel until term frees
// them.
int sqlusBDSChannel::allocBlocks() {
    auto take = [&](size_t size, void** block, const char* text) {
        if (*block) return 0;
        // A call that succeeds but yields no block counts as out of memory.
        if (const int rc = sqlogmblk(m_pool, size, SQLO_MEM_CLEAR, block); rc != 0 || !*block) {
            *block = nullptr;
            return fail(text, converted(rc ? rc : SQLO_NO_MEMORY), __LINE__);
        }
        return 0;
    };
    if (int rc = take(sizeof(sqlkdRqstRplyFmt), reinterpret_cast<void**>(&m_format), "Failed to allocate BDS CB"))
        return rc;
    if (int rc = take(SQLUS_REQUEST_BLOCK_SIZE, reinterpret_cast<void**>(&m_request),
                      "Failed to allocate common request structure"))
        return rc;
    if (int rc = take(SQLUS_REPLY_BLOCK_SIZE, reinterpret_cast<void**>(&m_reply),
                      "Failed to allocate common reply structure"))
        return rc;
    if (!m_pending) {
        void* storage = nullptr;
        if (const int rc = take(sizeof(sqluPtrList), &storage, "Failed to allocate data array list")) return rc;
        // Built in place in pool memory, so term has to run the destructor itself before it frees
        // the block.
        m_pending = new (storage) sqluPtrList;
        if (m_pending->init(m_pool) != 0) return fail("Failed to allocate data array list", int32_t(0x8B0F0000), __LINE__);
    }
    // allocReply relies on this line for the transport. create and prepareReply reset the whole
    // format afterwards and set it again themselves.
    if (!m_format->transport) m_format->transport = m_transport;
    return 0;
}

// Prepares the request header and the transport format; nothing is sent until sendRequest. Data
// sections transferred before then are kept and go out with it.
int sqlusBDSChannel::create(uint32_t requestCode, uint32_t subRequestType, uint32_t targetCount, uint32_t node,
                            uint8_t* nodeMask, uint8_t* replyMask) {
    if (const int rc = allocBlocks()) return fail("Failed to allocate BDS CB", rc, __LINE__);
    m_subRequestType = subRequestType;
    // With a single target the node masks are out of play: counts are 1, the reply slot is 0, and
    // the node is named directly in the format.
    m_singleTarget = targetCount == 1;
    // Zeroed first, so that the gaps between the fields, and the application words when there is
    // no application, go out as zero.
    memset(m_request, 0, SQLUS_REQUEST_BLOCK_SIZE);
    put32(m_request, requestCode);
    (void)sqleBuildBDSUniqueId(m_agent, m_request + 4);
    put32(m_request + 32, 3);
    putApplicationId(m_request, m_agent ? m_agent->application : nullptr);
    put32(m_request + 56, 1);

    sqlkdRqstRplyFmt& f = *m_format;
    f = sqlkdRqstRplyFmt{};
    f.completion = 0;
    f.word1 = 1;
    f.targetKind = m_singleTarget ? SQLKD_TARGET_NODE : SQLKD_TARGET_MASK;
    f.targetNode = m_singleTarget ? node : 0;
    f.targetCount = targetCount;
    // The masks are held by address, not copied. They must stay valid until sendRequest has read
    // them, both for the nodes in use and for the expected replies.
    f.targetMask = m_singleTarget ? nullptr : nodeMask;
    f.replyMask = m_singleTarget ? nullptr : replyMask;
    f.transport = m_transport;
    f.header = m_request;
    f.word12 = 1;
    f.word13 = m_singleTarget ? 0 : 1;
    m_state |= SQLUS_BDS_REQUEST_PREPARED | SQLUS_BDS_REQUEST_PREPARED2;
    return 0;
}

int sqlusBDSChannel::makeDataArray(sqluBlockSource* cache, const sqluSectionEntryList* list,
                                   SQLKD_DATA_ARRAY** array) {
    *array = nullptr;
    // A null list gives a valid array with no elements.
    const uint32_t count = list ? list->count : 0;
    void* block = nullptr;
    if (cache->get(SQLKD_DATA_ARRAY_SIZE(count), &block) != 0 || !block)
        return fail("Failed to get block from cache manager", SQLUS_RC_NO_MEMORY, __LINE__);
    auto* a = static_cast<SQLKD_DATA_ARRAY*>(block);
    a->count = count;
    // Each element takes the buffer's address, not its bytes. The buffers must therefore outlive
    // the array's use: for data sent before dispatch, that means until sendRequest has gone out.
    for (uint32_t k = 0; k < count; ++k) a->element[k] = {list->buffers[k].length, list->buffers[k].data};
    *array = a;
    return 0;
}

// Counts elements, not arrays: two kept arrays of 3 and 2 elements give 5, and sendRequest then
// asks for room for 2 + 5 = 7.
uint32_t sqlusBDSChannel::pendingCount() const {
    uint32_t n = 0;
    for (const sqluPtrList::Node* p = m_pending ? m_pending->first() : nullptr; p; p = p->next)
        n += static_cast<const SQLKD_DATA_ARRAY*>(p->item)->count;
    return n;
}

// Adds the elements in the order the sections were transferred. There is no bound check, so the
// array must have been sized with pendingCount.
void sqlusBDSChannel::appendPending(SQLKD_DATA_ARRAY* array) const {
    for (const sqluPtrList::Node* p = m_pending ? m_pending->first() : nullptr; p; p = p->next) {
        const auto* pending = static_cast<const SQLKD_DATA_ARRAY*>(p->item);
        for (uint32_t k = 0; k < pending->count; ++k) array->element[array->count++] = pending->element[k];
    }
}

// Step 4's table: which transport call a message takes in the channel's
// state. Once a reply has arrived (requester) or gone out (sub-agent) the
// two sides converse: each section transfer, or each plain list, is one
// transport message, opened by a conversation send and taken by a
// conversation receive, its further messages riding inside it. The
// transport delimits messages, so a receive that starts a new one must
// say so.
int sqlusBDSChannel::callTransport(uint32_t mode) {
    const bool send = mode & SQLU_CHANNEL_SEND, receive = mode & SQLU_CHANNEL_RECEIVE;
    const bool data = mode & SQLU_CHANNEL_DATA, reply = mode & SQLU_CHANNEL_REQUEST;
    // True for a section's begin and for each list outside a section. Later lists of an open
    // section are not starts and take the plain data calls, which continue the message.
    const bool messageStart = (mode & SQLU_CHANNEL_BEGIN) || !m_inSection;
    sqlkdRqstRplyFmt* f = m_format;
    int rc = 0;
    const char* text = nullptr;
    // A mode lacking either a direction or a kind moves nothing, and leaves the last code as it
    // was.
    if (!(send || receive) || !(data || reply)) return 0;
    // prepareReply sets this flag for the sender and receiveOne for the receiver; transfer clears
    // it after one successful call. So the reply calls carry the first message, and what follows
    // is conversation or plain data.
    if (send && reply && (m_state & SQLUS_BDS_FIRST_REPLY_EXCHANGE)) {
        rc = sqlkdSendReply(f);
        text = "Failed to send reply";
        if (rc == 0) m_state |= SQLUS_BDS_REPLY_SENT;
        if (rc == 0) m_conversing = 1;
    } else if (receive && reply && (m_state & SQLUS_BDS_FIRST_REPLY_EXCHANGE)) {
        rc = sqlkdReceiveReply(f);
        text = "Failed to receive reply";
        // The end-of-data code can still come with a filled reply block. Setting m_lastReply here
        // is how receiveOne tells that case from an end with no reply at all.
        if (rc == 0 || rc == SQLKD_NO_MORE_DATA) {
            m_lastReply = m_reply + SQLKD_REPLY_NODE_OFFSET;
            m_state |= SQLUS_BDS_REPLY_ARRIVED;
            m_conversing = 1;
        }
    } else if (send && m_conversing && messageStart) {
        // Every open message ends first: a later send must reach this
        // partner only.
        (void)sqlkd_snd_complete(m_transport);
        // The requester aims at the node whose reply came last. The reply side leaves the target
        // alone.
        if (!(m_state & SQLUS_BDS_REPLY_SIDE)) f->targetNode = uint32_t(lastReplyNode());
        f->completion = 1;
        rc = sqlkdConvSendMessage(f);
        text = "Failed to send conv message";
        // The turn has passed to the partner, so term no longer completes a receive on account of
        // this reply. A failed send keeps the flag.
        if (rc == 0) m_state &= ~SQLUS_BDS_REPLY_ARRIVED;
    } else if (send) {
        rc = sqlkdSendData(f);
        text = reply ? "Failed to send reply" : "Failed to send data";
    } else if (m_conversing && messageStart) {
        rc = sqlkdConvReceiveMessage(f);
        text = "Failed to receive conv msg";
        if (rc == 0) m_state &= ~SQLUS_BDS_REPLY_SENT;
    } else {
        rc = sqlkdReceiveData(f);
        text = "Failed to receive data";
    }
    // Stored raw before conversion, since receiveOne decides by transport codes that the converted
    // result no longer shows.
    m_lastCode = rc;
    if (rc == 0) return 0;
    // The end of a conversation is receive's to judge (from the last
    // code), not a failure to log; it still stops the section's transfer.
    if (rc == SQLKD_CONVERSATION_ENDED && receive) return rc;
    return fail(text, converted(rc), __LINE__);
}

int sqlusBDSChannel::transfer(uint32_t mode, const sqluSectionEntryList* list, sqluBlockSource* cache) {
    // The end sends no message; it closes the bracket, so the next list starts a message of its
    // own.
    if (mode & SQLU_CHANNEL_END) {
        m_inSection = 0;
        return 0;
    }
    // An empty begin still goes through, because the state word appended below gives it an
    // element. A begin with a null list fails, having nothing to append to.
    if ((!list || list->count == 0) && !(mode & SQLU_CHANNEL_BEGIN)) return 0;
    if (!m_format) return fail("Failed to allocate BDS CB", SQLUS_RC_NO_MEMORY, __LINE__);
    // The begin message carries the state word as its last element.
    if (mode & SQLU_CHANNEL_BEGIN) {
        // The sender marks its begin with 1. On a receive the word is left for the incoming
        // message to fill, and takeReply runs the callback when it finds 1 there.
        if (mode & SQLU_CHANNEL_SEND) m_stateWord = 1;
        // The caller's list really grows: three entries become four, with the state word last.
        // Both sides append it, so the element positions match.
        auto* l = const_cast<sqluSectionEntryList*>(list);
        if (!l || sqluAppendEntry(l, cache, m_stateElement.length, m_stateElement.data) != 0)
            return fail("Failed to allocate more memory", SQLUS_RC_NO_MEMORY, __LINE__);
    }
    const bool sendData = (mode & SQLU_CHANNEL_SEND) && (mode & SQLU_CHANNEL_DATA);
    if (sendData && !(m_state & SQLUS_BDS_DISPATCHED)) {
        // Before the request goes out: kept, to ride with it.
        SQLKD_DATA_ARRAY* array = nullptr;
        // Taken from the channel's own cache rather than the caller's, since the array has to live
        // past this call and is freed with that cache in term.
        if (makeDataArray(&m_cache, list, &array) != 0)
            return fail("Failed to generate data array", SQLUS_RC_NO_MEMORY, __LINE__);
        if (!m_pending || m_pending->append(array) != 0)
            return fail("Failed to allocate more memory", SQLUS_RC_NO_MEMORY, __LINE__);
        return 0;
    }
    SQLKD_DATA_ARRAY* array = nullptr;
    if (makeDataArray(cache, list, &array) != 0)
        return fail("Failed to generate data array", SQLUS_RC_NO_MEMORY, __LINE__);
    m_format->data = array;
    int rc = callTransport(mode);
    // Cleared on success alone, so that after a failed exchange the next attempt still uses the
    // reply calls.
    if (rc == 0) m_state &= ~SQLUS_BDS_FIRST_REPLY_EXCHANGE;
    if (mode & SQLU_CHANNEL_BEGIN) m_inSection = rc == 0;
    // The pointer is dropped before the array returns to its cache, so the format does not keep a
    // block that may be handed out again.
    m_format->data = nullptr;
    if (const int put = cache->put(array); put != 0) {
        (void)fail("Failed to free block from cache manager", converted(put), __LINE__);
        // A transport error outranks a failure to return the block; the latter is logged either
        // way.
        if (rc == 0) rc = converted(put);
    }
    return rc;
}

int sqlusBDSChannel::sendRequest() {
    if (!m_format || !m_request) return fail("Failed to dispatch request", SQLUS_RC_NO_MEMORY, __LINE__);
    void* block = nullptr;
    const uint32_t pending = pendingCount();
    if (const int rc = m_cache.get(SQLKD_DATA_ARRAY_SIZE(2 + pending), &block); rc != 0 || !block)
        return fail("Failed to get block from cache manager", converted(rc ? rc : SQLO_NO_MEMORY), __LINE__);
    auto* array = static_cast<SQLKD_DATA_ARRAY*>(block);
    memset(array, 0, SQLKD_DATA_ARRAY_SIZE(2 + pending));
    // Copying one byte less than the field leaves its last byte at the zero the constructor wrote,
    // so a long identifier is cut but still terminated.
    if (const char* id = sqluCurrentLoadId()) strncpy(m_loadId, id, sizeof m_loadId - 1);
    // Set before appendPending, which writes from this count onward. The receiver gets the
    // sub-request type first, the load id second, then the kept sections.
    array->count = 2;
    array->element[0] = {kSubRequestTypeSize, &m_subRequestType};
    array->element[1] = {SQLUS_LOAD_ID_SIZE, m_loadId};
    appendPending(array);

    // The nodes in use take the application's latch: the interrupt updates
    // the same mask under it, and a torn update would lose a node there.
    sqle_appcb* app = m_agent ? m_agent->application : nullptr;
    if (app) {
        sqloxltcEx(&app->nodesLatch);
        if (m_singleTarget) {
            // A node number past the mask is not marked, as it would write outside the array.
            if (m_format->targetNode < SQLUS_MAX_NODES)
                app->nodesInUse[m_format->targetNode / 8] |= uint8_t(0x80 >> (m_format->targetNode % 8));
        } else if (m_format->targetMask) {
            // Merged with OR, so nodes marked by the application's other requests stay marked.
            for (int k = 0; k < SQLUS_NODE_MASK_BYTES; ++k) app->nodesInUse[k] |= m_format->targetMask[k];
        }
        sqloxultEx(&app->nodesLatch);
    }
    m_format->data = array;
    int rc = sqlkdDispatchRequest(m_format, app);
    m_lastCode = rc;
    if (rc != 0) rc = fail("Failed to dispatch request", converted(rc), __LINE__);
    if (rc == 0 && m_format->completion == 1) {
        if (const int done = sqlkd_snd_complete(m_transport); done != 0) {
            m_lastCode = done;
            rc = fail("Failed to complete send", converted(done), __LINE__);
        }
    }
    m_format->data = nullptr;
    if (rc == 0) {
        // From here on data sections go straight to the transport instead of to the pending list.
        m_state |= SQLUS_BDS_DISPATCHED;
        if (m_format->targetCount < 2) {
            m_expected = 1;
        } else {
            // When a reply mask is given, it decides who is awaited: targets 0xF0 with a reply
            // mask of 0xC0 reach four nodes but expect two replies.
            const uint8_t* mask = m_format->replyMask ? m_format->replyMask : m_format->targetMask;
            if (mask) memcpy(m_healthyMask, mask, SQLUS_NODE_MASK_BYTES);
            m_expected = countNodes(m_healthyMask);
            // The two masks start equal and then part: takeReply clears a node here once it has
            // answered, but in the healthy mask only when its answer was an error.
            memcpy(m_outstandingMask, m_healthyMask, SQLUS_NODE_MASK_BYTES);
        }
    }
    if (const int put = m_cache.put(block); put != 0) {
        (void)fail("Failed to free block in cache manager", converted(put), __LINE__);
        if (rc == 0) rc = converted(put);
    }
    return rc;
}

// Rebuilds the outstanding mask from the slots that hold a section, and returns their number.
// Sections at 1 and 9 set 0x40 in bytes 0 and 1 and give 2. Unless there is a single target, the
// array must have SQLUS_MAX_NODES slots.
int sqlusBDSChannel::setOutstanding(sqluCSection* const* replies) {
    if (m_singleTarget) return 1;
    memset(m_outstandingMask, 0, sizeof m_outstandingMask);
    int n = 0;
    for (int node = 0; node < SQLUS_MAX_NODES; ++node)
        if (replies[node]) {
            m_outstandingMask[node / 8] |= uint8_t(0x80 >> (node % 8));
            ++n;
        }
    return n;
}

int sqlusBDSChannel::allocReply() {
    if (const int rc = allocBlocks()) return fail("Failed to allocate BDS CB", rc, __LINE__);
    m_format->completion = 1;
    m_format->word14 = 1;
    // Being the reply side keeps callTransport from retargeting conversation sends at a last reply
    // node.
    m_state |= SQLUS_BDS_REPLY_SIDE | SQLUS_BDS_REPLY_SIDE2;
    return 0;
}

int sqlusBDSChannel::prepareReply(const sqlca* ca) {
    if (const int rc = allocBlocks()) return fail("Failed to allocate BDS CB", rc, __LINE__);
    memset(m_reply, 0, SQLUS_REPLY_BLOCK_SIZE);
    put32(m_reply, 1);
    // receiveOne reads this word back: in the last-flag mode, a zero here ends the receive before
    // the reply is taken.
    put32(m_reply + 4, 0);
    put16(m_reply + SQLKD_REPLY_NODE_OFFSET, uint16_t(sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0));
    // With no sqlca given the area stays zero, which the requester reads as sqlcode 0, success.
    if (ca) memcpy(m_reply + SQLKD_REPLY_SQLCA_OFFSET, ca, sizeof *ca);
    sqlkdRqstRplyFmt& f = *m_format;
    f = sqlkdRqstRplyFmt{};
    f.completion = f.word1 = f.targetKind = f.word12 = f.word15 = 1;
    f.transport = m_transport;
    f.header = m_reply;
    m_state |= SQLUS_BDS_REPLY_PREPARED | SQLUS_BDS_FIRST_REPLY_EXCHANGE;
    return 0;
}

int sqlusBDSChannel::completeSend(int clearMode) {
    if (clearMode && m_format) m_format->completion = 0;
    const int rc = sqlkd_snd_complete(m_transport);
    m_lastCode = rc;
    return rc ? fail("Failed to complete send", converted(rc), __LINE__) : 0;
}

// Carries on past failures so that everything is released, and returns the first error, converted.
// A second call returns 0 at once.
int sqlusBDSChannel::term() {
    if (!m_initialised) return 0;
    int first = 0;
    auto note = [&](const char* text, int code) {
        if (code == 0) return;
        (void)fail(text, converted(code), __LINE__);
        if (first == 0) first = converted(code);
    };
    // An open receive is completed while the transport still exists, so this must precede the
    // terminate call.
    if (m_transport && (m_state & (SQLUS_BDS_REPLY_SENT | SQLUS_BDS_REPLY_ARRIVED)))
        note("Failed to complete receive", sqlkdCompleteReceive(m_transport));
    if (m_transport && m_ownsTransport) note("Failed to call kd-terminate", sqlkdtrm(&m_transport, 1));
    m_transport = nullptr;
    m_ownsTransport = 0;
    for (void** block : {reinterpret_cast<void**>(&m_format), reinterpret_cast<void**>(&m_request),
                         reinterpret_cast<void**>(&m_reply)}) {
        if (*block) (void)sqlofmblkEx(*block);
        *block = nullptr;
    }
    if (m_pending) {
        m_pending->release();
        m_pending->~sqluPtrList();
        (void)sqlofmblkEx(m_pending);
        m_pending = nullptr;
    }
    // The cache frees every block it handed out, the pending arrays too.
    const int cached = m_cache.term();
    if (cached && !first) note("Failed to cleanup cache manager", cached);
    m_lastReply = nullptr;
    m_state = 0;
    m_conversing = m_inSection = 0;
    m_initialised = 0;
    return first;
}

int sqlusBDSChannel::countNodes(const uint8_t* mask) const {
    if (m_singleTarget) return 1;
    int n = 0;
    for (int node = 0; node < SQLUS_MAX_NODES; ++node) n += inMask(mask, node);
    return n;
}

int sqlusBDSChannel::firstOutstanding() const {
    if (m_singleTarget) return 0;
    for (int node = 0; node < SQLUS_MAX_NODES; ++node)
        if (inMask(m_outstandingMask, node)) return node;
    // One past the last node means none is outstanding. That is no valid slot; receive avoids it
    // by calling receiveOne only while its count is at least 1.
    return SQLUS_MAX_NODES;
}

int32_t sqlusBDSChannel::lastReplyNode() const {
    if (!m_lastReply) return -1;
    // Read as unsigned 16 bits and widened, so a node number cannot be mistaken for the -1 that
    // means no reply.
    uint16_t node = 0;
    memcpy(&node, m_lastReply, 2);
    return node;
}

// ------------------------------------------------------------ receive

int sqlusBDSChannel::takeReply(sqluCSection** replies, int32_t first, sqlusReplyCallback* callback, sqlca* ca,
                               uint8_t* statusTable) {
    const int32_t r = lastReplyNode();
    sqlca got{};
    memcpy(&got, m_reply + SQLKD_REPLY_SQLCA_OFFSET, sizeof got);
    int slot = m_singleTarget ? 0 : r;
    if (!m_singleTarget && (r < 0 || r >= SQLUS_MAX_NODES)) return fail("Failed to receive reply", -901, __LINE__);
    // receiveOne reads into the first outstanding node's section before it knows who answers. With
    // 2 and 5 outstanding and 5 replying first, the data sits in slot 2; the swap puts it in slot
    // 5 and leaves 5's unused section in slot 2 for the next reply.
    if (!m_singleTarget && r != first) {
        sqluCSection* swap = replies[first];
        replies[first] = replies[r];
        replies[r] = swap;
    }
    if (ca && sqlusSqlcodeSeverity(got.sqlcode) > sqlusSqlcodeSeverity(ca->sqlcode)) *ca = got;
    if (statusTable && r >= 0 && r < SQLUS_MAX_NODES) {
        uint8_t* entry = statusTable + size_t(r) * SQLUS_STATUS_ENTRY_SIZE;
        uint32_t flags = 0;
        memcpy(&flags, entry, 4);
        sqlca kept{};
        memcpy(&kept, entry + SQLUS_STATUS_SQLCA_OFFSET, sizeof kept);
        // A node's first sqlca is stored whatever its code, so a success is recorded too; later
        // ones must be more severe.
        if (!(flags & SQLUS_STATUS_HAS_SQLCA) || sqlusSqlcodeSeverity(got.sqlcode) > sqlusSqlcodeSeverity(kept.sqlcode)) {
            memcpy(entry + SQLUS_STATUS_SQLCA_OFFSET, &got, sizeof got);
            flags |= SQLUS_STATUS_HAS_SQLCA;
            memcpy(entry, &flags, 4);
        }
    }
    int rc = 0;
    if (callback && m_stateWord == 1) {
        m_inCallback = 1;
        // Narrowed to one node so the callback can converse with the replier over this channel.
        // m_inCallback stops a nested receiveOne from widening it again.
        m_format->targetKind = SQLKD_TARGET_NODE;
        m_format->targetCount = 1;
        m_format->targetMask = nullptr;
        rc = callback->onReply(r, replies[slot], this, &got);
        m_inCallback = 0;
    }
    if (got.sqlcode < 0) m_negativeReply = 1;
    if (!m_singleTarget) {
        // Cleared even when the callback failed, since the node has answered and must not be
        // awaited again.
        clearInMask(m_outstandingMask, r);
        if (got.sqlcode < 0) clearInMask(m_healthyMask, r);
    }
    return rc;
}

int sqlusBDSChannel::receiveOne(sqluCSection** replies, uint32_t mode, sqlusReplyCallback* callback, sqlca* ca,
                                uint8_t* statusTable, int32_t* partition, bool* stop) {
    // Set anew for each reply, because transfer clears it after a successful exchange.
    m_state |= SQLUS_BDS_FIRST_REPLY_EXCHANGE;
    memset(m_reply, 0, SQLUS_REPLY_BLOCK_SIZE);
    put32(m_reply, 1);
    m_lastReply = nullptr;
    const int32_t first = firstOutstanding();
    // Any node still outstanding may answer next. The target is set again for each reply, as a
    // callback may have narrowed it to one node.
    if (!m_singleTarget && !m_inCallback) {
        m_format->targetKind = SQLKD_TARGET_ANY;
        m_format->targetCount = uint32_t(m_outstanding);
        m_format->targetMask = m_outstandingMask;
    }
    sqluCSection* section = replies[m_singleTarget ? 0 : first];
    int rc = section ? section->transfer(this, SQLUS_MODE_RECEIVE_REPLY) : -901;
    if (rc != 0 && m_lastCode != SQLKD_NO_MORE_DATA) {
        if (m_lastCode == SQLKD_CONVERSATION_ENDED) {
            rc = 0;
            // word14 is 0 in the last-flag mode, where the end of the conversation ends the
            // receive. Otherwise it is no error, and the loop waits for further replies.
            if (m_format->word14 == 0) *stop = true;
        }
        return rc;
    }
    if (rc != 0) {
        if (!m_lastReply) {
            (void)sqluReportErrToDiag("No more data received without reply msg", first, m_outstanding, __LINE__,
                                      kModule);
            return converted(SQLKD_NO_MORE_DATA);
        }
        // The reply block is good but its section is not complete, so the word is cleared to keep
        // takeReply from running the callback on it.
        m_stateWord = 0;
        (void)sqluReportErrToDiag("No more data received but continue processing", replySqlcode(m_reply),
                                  lastReplyNode(), __LINE__, kModule);
    }
    uint32_t last = 1;
    memcpy(&last, m_reply + 4, 4);
    if ((mode & SQLUS_RECEIVE_LAST_FLAG) && last == 0) {
        *stop = true;
        return 0;
    }
    rc = takeReply(replies, first, callback, ca, statusTable);
    if (partition) *partition = lastReplyNode();
    if (--m_outstanding <= 0 || !(mode & SQLUS_RECEIVE_ALL)) {
        // Every node answered: the all-failed note when every answer was an
        // error; the outstanding mask then names the nodes that did well.
        if (m_outstanding <= 0 && statusTable && sqlusCountFailedReplies(statusTable) == m_expected) m_allFailed = 1;
        // With nodes 0, 1 and 2 expected and node 1 failed, the mask goes from 0xE0 to 0xA0, so
        // the caller can go on with nodes 0 and 2.
        if (m_outstanding <= 0 && !m_singleTarget) memcpy(m_outstandingMask, m_healthyMask, SQLUS_NODE_MASK_BYTES);
        *stop = true;
    }
    return rc;
}

int sqlusBDSChannel::receive(sqluCSection** replies, uint32_t mode, sqlusReplyCallback* callback, sqlca* ca,
                             uint8_t* statusTable, int32_t* partition) {
    if (!m_format || !m_reply) return fail("Failed to receive reply", SQLUS_RC_NO_MEMORY, __LINE__);
    m_state |= SQLUS_BDS_RECEIVED;
    m_lastReply = nullptr;
    sqlkdRqstRplyFmt& f = *m_format;
    // The format still describes the request or an earlier exchange, so it is reshaped here: the
    // header becomes the reply block and the request's masks are dropped.
    f.completion = 1;
    f.word1 = 0;
    f.targetKind = SQLKD_TARGET_NODE;
    f.targetNode = 0;
    f.targetCount = 1;
    f.targetMask = f.replyMask = nullptr;
    f.header = m_reply;
    f.word11 = 0;
    f.word12 = 1;
    f.word14 = (mode & SQLUS_RECEIVE_LAST_FLAG) ? 0 : 1;
    f.word15 = 1;
    f.word16 = (mode & SQLUS_RECEIVE_NO_WORD16) ? 0 : 1;
    m_outstanding = m_singleTarget ? 1 : countNodes(m_outstandingMask);
    int rc = 0;
    bool stop = false;
    m_negativeReply = 0;
    while (m_outstanding >= 1 && rc == 0 && !stop) {
        rc = receiveOne(replies, mode, callback, ca, statusTable, partition, &stop);
        // Sees the outcome of each reply; its result replaces rc, and it can end the loop through
        // stop.
        rc = checkInterruptAndFailure(mode, rc, &stop);
        // Recounted from the mask rather than taken from the decrement, so a pass in which no
        // reply was taken still waits for the same nodes.
        if (!stop && !m_singleTarget) m_outstanding = countNodes(m_outstandingMask);
    }
    return rc;
}
