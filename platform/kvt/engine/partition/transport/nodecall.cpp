// One call of a node on another over the transport (kvtPartCall): a
// request of one message {u32 length, bytes} to one node and its reply,
// whose header carries the node's sqlca and whose data is {u32 length,
// bytes}. The engine's own requests between nodes (a database made on every
// node, the catalog node's DDL) are such calls.
#include <cstring>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "partitionmaps.h"
#include "sqlca.h"
#include "sqleagent.h"
#include "sqlz.h"
#include "transportblock.h"

using namespace kvt::part;

namespace {

struct Elements {
    explicit Elements(std::initializer_list<SQLKD_DATA_ELEMENT> list)
        : room(SQLKD_DATA_ARRAY_SIZE(list.size()) / sizeof(uint64_t) + 1) {
        array()->count = uint32_t(list.size());
        size_t i = 0;
        for (const SQLKD_DATA_ELEMENT& e : list) array()->element[i++] = e;
    }
    SQLKD_DATA_ARRAY* array() { return reinterpret_cast<SQLKD_DATA_ARRAY*>(room.data()); }
    std::vector<uint64_t> room;
};

// The transport's code in the sqlca (SQLKD_NODE_FAILURE: -1229).
int failed(int rc, sqlca* ca) {
    sqlzRcToSqlca(rc, ca);
    return rc;
}

// The block ends with the call, whatever its outcome.
struct OwnBlock {
    void* block = nullptr;
    ~OwnBlock() {
        if (block) (void)sqlkdtrm(&block, 1);
    }
};

// A call belongs to no application: its id words name the request alone,
// so that the node's block of it is its own.
std::vector<uint8_t> headerOf(uint32_t code) {
    std::vector<uint8_t> h(SQLKD_REQUEST_HEADER_SIZE);
    std::memcpy(h.data(), &code, 4);
    (void)sqleBuildBDSUniqueId(nullptr, h.data() + 4);
    std::memcpy(h.data() + SQLKD_APPLICATION_ID_OFFSET, h.data() + 4, SQLKD_APPLICATION_ID_SIZE);
    return h;
}

// The end of the peer's current message: SQLKD_NO_MORE_DATA when nothing
// of it is left (0 when it holds more than announced).
int endOfMessage(sqlkdRqstRplyFmt& f) {
    uint8_t more = 0;
    Elements one({{1, &more}});
    f.data = one.array();
    return sqlkdReceiveData(&f);
}

}  // namespace

extern "C" KVT_EXPORT int kvtPartCall(const char* database, int node, uint32_t code, const void* request,
                                      uint32_t length, sqlca* ca, void* answer, uint32_t room,
                                      uint32_t* answerLength) {
    if (!ca || (!request && length) || (!answer && room) || node < 0 || node >= SQLK_NODES) return SQLO_CALL_FAILED;
    *ca = sqlca{};
    if (answerLength) *answerLength = 0;
    OwnBlock own;
    if (const int rc = sqlkdini(&own.block, nullptr, nullptr)) return failed(rc, ca);
    if (database) blockOf(own.block)->database = database;
    std::vector<uint8_t> header = headerOf(code);
    Elements out({{4, &length}, {length, const_cast<void*>(request)}});
    sqlkdRqstRplyFmt f{};
    f.targetKind = SQLKD_TARGET_NODE;
    f.targetNode = uint32_t(node);
    f.targetCount = 1;
    f.transport = own.block;
    f.header = header.data();
    f.data = out.array();
    if (const int rc = sqlkdDispatchRequest(&f, nullptr)) return failed(rc, ca);
    uint8_t reply[SQLKD_REPLY_HEADER_SIZE] = {};
    uint32_t whole = 0;
    Elements first({{4, &whole}});
    f.header = reply;
    f.data = first.array();
    if (const int rc = sqlkdReceiveReply(&f)) return failed(rc, ca);
    std::memcpy(ca, reply + SQLKD_REPLY_SQLCA_OFFSET, sizeof *ca);
    if (answerLength) *answerLength = whole;
    const uint32_t taken = whole < room ? whole : room;
    if (taken) {
        Elements rest({{taken, answer}});
        f.data = rest.array();
        const int rc = sqlkdReceiveData(&f);
        if (rc && rc != SQLKD_NO_MORE_DATA) return failed(rc, ca);
        if (rc == SQLKD_NO_MORE_DATA) return failed(SQLKD_NODE_FAILURE, ca);  // the node announced more than it sent
    }
    if (taken < whole) (void)sqlkdCompleteReceive(own.block);
    else if (endOfMessage(f) != SQLKD_NO_MORE_DATA) return failed(SQLKD_NODE_FAILURE, ca);  // it sent more
    // The node ends the conversation once its entry returned: waiting for
    // that leaves no frame of it to a closed socket.
    uint8_t ignored = 0;
    Elements close({{1, &ignored}});
    f.data = close.array();
    (void)sqlkdConvReceiveMessage(&f);
    return 0;
}

extern "C" KVT_EXPORT int kvtPartReceiveCall(void* transport, void* request, uint32_t room, uint32_t* length) {
    if (!transport || !length || (!request && room)) return SQLO_CALL_FAILED;
    uint32_t whole = 0;
    Elements first({{4, &whole}});
    sqlkdRqstRplyFmt f{};
    f.transport = transport;
    f.data = first.array();
    if (const int rc = sqlkdReceiveData(&f)) return rc;
    // The length is checked before a byte of the body is taken.
    if (whole > room) return SQLO_CALL_FAILED;
    *length = whole;
    if (whole) {
        Elements body({{whole, request}});
        f.data = body.array();
        if (const int rc = sqlkdReceiveData(&f)) return rc == SQLKD_NO_MORE_DATA ? SQLO_CALL_FAILED : rc;
    }
    // The requester's message is taken to its end before the node answers,
    // so that nothing it still sends meets a closed socket.
    return endOfMessage(f) == SQLKD_NO_MORE_DATA ? 0 : SQLO_CALL_FAILED;
}

extern "C" KVT_EXPORT int kvtPartAnswerCall(void* transport, const sqlca* ca, const void* answer, uint32_t length) {
    if (!transport || !ca || (!answer && length)) return SQLO_CALL_FAILED;
    uint8_t header[SQLKD_REPLY_HEADER_SIZE] = {};
    const uint32_t one = 1;
    std::memcpy(header, &one, 4);
    std::memcpy(header + SQLKD_REPLY_SQLCA_OFFSET, ca, sizeof *ca);
    Elements out({{4, &length}, {length, const_cast<void*>(answer)}});
    sqlkdRqstRplyFmt f{};
    f.transport = transport;
    f.header = header;
    f.data = out.array();
    return sqlkdSendReply(&f);
}

extern "C" KVT_EXPORT int kvtPartCatalogNode(void) { return kvt::catalog::catalogNode(); }

extern "C" KVT_EXPORT int kvtPartIsPartitioned(void) { return kvt::catalog::instanceNodes().size() > 1 ? 1 : 0; }
