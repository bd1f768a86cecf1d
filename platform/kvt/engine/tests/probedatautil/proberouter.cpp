// The test datautil's sub-agent router (proberouter.h).
#include "proberouter.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "probedatautil.h"
#include "sqlca.h"
#include "sqleagent.h"
#include "sqlk.h"
#include "sqlz.h"
#include "sqlzkrcb.h"

namespace {

// The room for the second field of each request, read together with the type, so that a handler's
// first receive starts at its own fields.
constexpr uint32_t kLoadIdSize = 70;

// Builds a variable-length data array in a vector of 64-bit words, which gives it 8-byte
// alignment. Dividing by 8 and adding 1 rounds up: 40 bytes get 6 words, 48 bytes. The elements
// point at the caller's buffers, which must outlive the call that uses the array.
struct Array {
    explicit Array(std::initializer_list<SQLKD_DATA_ELEMENT> elements)
        : room(SQLKD_DATA_ARRAY_SIZE(elements.size()) / 8 + 1) {
        array()->count = uint32_t(elements.size());
        uint32_t i = 0;
        for (const SQLKD_DATA_ELEMENT& e : elements) array()->element[i++] = e;
    }
    SQLKD_DATA_ARRAY* array() { return reinterpret_cast<SQLKD_DATA_ARRAY*>(room.data()); }
    std::vector<uint64_t> room;
};

// Fills the listed buffers from the transport and returns 0 on success. The flag chooses the
// receive used within an open conversation instead of the one for the request's data.
int receive(void* transport, std::initializer_list<SQLKD_DATA_ELEMENT> elements, bool conversation = false) {
    Array a(elements);
    sqlkdRqstRplyFmt f{};
    f.transport = transport;
    f.data = a.array();
    return conversation ? sqlkdConvReceiveMessage(&f) : sqlkdReceiveData(&f);
}

int reply(void* transport, int32_t sqlcode, int node, std::initializer_list<SQLKD_DATA_ELEMENT> elements,
          bool leaveOpen = false) {
    // The header is a plain byte array filled by memcpy: a 4-byte 1 first, then the sqlca at its
    // fixed offset. The bytes between them stay zero.
    uint8_t header[SQLKD_REPLY_HEADER_SIZE] = {};
    const uint32_t one = 1;
    std::memcpy(header, &one, 4);
    sqlca ca{};
    std::memcpy(ca.sqlcaid, "SQLCA   ", 8);
    ca.sqlcabc = sizeof ca;
    ca.sqlcode = sqlcode;
    ca.sqlerrd[0] = node;
    std::memcpy(header + SQLKD_REPLY_SQLCA_OFFSET, &ca, sizeof ca);
    Array a(elements);
    sqlkdRqstRplyFmt f{};
    f.completion = leaveOpen ? 1 : 0;  // 1: the message stays open for a later COMPLETE
    f.transport = transport;
    f.header = header;
    f.data = a.array();
    return sqlkdSendReply(&f);
}

// Polls every 5 ms for a file that the test creates, for example "go3" in the folder for node 3.
// An empty folder name means no waiting. False means that the time ran out or the agent was
// interrupted or forced.
bool waitForGo(sqle_agent_privatecb* agent, const std::string& folder, int node) {
    if (folder.empty()) return true;
    const std::string file = folder + "/go" + std::to_string(node);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(PROBE_WAIT_SECONDS);
    while (access(file.c_str(), F_OK) != 0) {
        if (std::chrono::steady_clock::now() > end || sqleqint2(agent) || sqleqfrc(agent)) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Reads a length, a folder and that many bytes, answers with their hash, then stays in a
// conversation until a receive or a send fails.
int echo(sqle_agent_privatecb* agent, void* transport, int node) {
    uint32_t n = 0;
    char folder[PROBE_ROUTE_FOLDER_SIZE] = {};
    if (receive(transport, {{4, &n}, {sizeof folder, folder}})) return reply(transport, -902, node, {});
    std::vector<uint8_t> bytes(n);
    // Pieces of sizes the sender never used.
    uint32_t at = 0;
    for (uint32_t piece : {1u, 4095u, 65537u, 0xFFFFFFFFu}) {
        // With n = 70000 the pieces are 1, 4095, 65537 and the remaining 367. The last entry of
        // the list is larger than any remainder, so the loop ends with all n bytes read.
        const uint32_t k = std::min(piece, n - at);
        if (k == 0) break;
        if (receive(transport, {{k, bytes.data() + at}})) return reply(transport, -902, node, {});
        at += k;
    }
    // The 64-bit FNV-1a hash: XOR first, then multiply. A test must compute it the same way to
    // compare, and for no bytes it is the starting value.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
    // The name came from the request, so its end is forced before it is used as a string.
    folder[sizeof folder - 1] = 0;
    if (!waitForGo(agent, folder, node)) return reply(transport, -901, node, {});
    uint32_t state = 1;
    if (int rc = reply(transport, PROBE_ROUTE_SQLCODE(node), node, {{4, &state}, {8, &hash}, {4, &n}})) return rc;
    for (;;) {
        uint32_t x = 0;
        if (receive(transport, {{4, &x}}, true) != 0) return 0;  // the conversation ended
        // A 5 sent to node 2 comes back as 7. The arithmetic is unsigned, so a node of -1 takes
        // one away.
        x += uint32_t(node);
        Array a({{4, &x}});
        sqlkdRqstRplyFmt f{};
        f.transport = transport;
        f.data = a.array();
        if (sqlkdConvSendMessage(&f) != 0) return 0;
    }
}

// Hashes each key record of the request as a key of one column.
int hash(sqle_agent_privatecb* agent, void* transport, int node) {
    uint32_t n = 0;
    // The limit, 1048576 bytes, is checked before the buffer is allocated, because the length
    // comes from the request.
    if (receive(transport, {{4, &n}}) || n > (1u << 20)) return reply(transport, -902, node, {});
    std::vector<uint8_t> records(n);
    if (receive(transport, {{n, records.data()}})) return reply(transport, -902, node, {});
    std::vector<uint32_t> buckets;
    // A record is an 8-byte head and then as many bytes as its fourth number says. With 4 data
    // bytes the next head starts at 12. A head or data cut short ends the loop, and the buckets
    // found so far are still returned.
    for (size_t at = 0; at + 8 <= records.size() && buckets.size() < PROBE_ROUTE_MAX_KEYS;) {
        uint16_t head[4];
        // Copied out because a record can start at any offset, also one not aligned for 16-bit
        // numbers.
        std::memcpy(head, records.data() + at, 8);
        at += 8;
        if (records.size() - at < head[3]) break;
        const sqlz_value value = {head[0], int16_t(head[1]), head[2], 0, records.data() + at};
        at += head[3];
        uint16_t type = 0, length = 0;
        uint8_t work[256];
        // Stands for a key that got no bucket. It is still added to the list, so the n-th bucket
        // belongs to the n-th record.
        uint32_t bucket = 0xFFFFFFFFu;
        if (sqlkbcan(head[0], head[1], &type, &length) == 0) {
            const SQLK_KEY_COLUMN c = {&value, type, length};
            // Set again on failure, since the call was given the variable's address and may have
            // changed it.
            if (sqlkbptn(agent, 1, &c, work, 0, &bucket, nullptr) != 0) bucket = 0xFFFFFFFFu;
        }
        buckets.push_back(bucket);
    }
    uint32_t state = 1, count = uint32_t(buckets.size());
    return reply(transport, 0, node, {{4, &state}, {4, &count}, {4 * count, buckets.data()}});
}

// A reply whose COMPLETE comes only when the test says so.
int lateComplete(sqle_agent_privatecb* agent, void* transport, int node) {
    char folder[PROBE_ROUTE_FOLDER_SIZE] = {};
    if (receive(transport, {{sizeof folder, folder}})) return reply(transport, -902, node, {});
    folder[sizeof folder - 1] = 0;
    uint32_t state = 1;
    if (int rc = reply(transport, 0, node, {{4, &state}}, true)) return rc;
    // Without the go the function returns before sending the COMPLETE, and no result file appears.
    if (!waitForGo(agent, folder, node)) return -901;
    const int rc = sqlkd_snd_complete(transport);
    // Leaves the result of the COMPLETE in a file, since the reply has already gone out and cannot
    // carry it.
    std::ofstream(std::string(folder) + "/complete" + std::to_string(node)) << rc;
    return rc;
}

}  // namespace

// Reads the type and the load id, then passes control to the handler of that type, which reads the
// rest itself. An unknown type is answered with -901.
extern "C" KVT_EXPORT int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t) {
    void* transport = agent ? agent->partTransport : nullptr;
    if (!transport) return -901;
    const int node = sqlz_krcbp ? sqlz_krcbp->nodeNumber : -1;
    uint32_t type = 0;
    char loadId[kLoadIdSize];
    uint32_t state = 0;
    // An interrupt during this first read is told apart from other failures, -952 against -902.
    // The state sent is 0, where the handlers send 1 with their results.
    if (const int rc = receive(transport, {{4, &type}, {kLoadIdSize, loadId}}))
        return reply(transport, rc == SQLKD_INTERRUPTED ? -952 : -902, node, {{4, &state}});
    if (type == PROBE_ROUTE_ECHO) return echo(agent, transport, node);
    if (type == PROBE_ROUTE_HASH) return hash(agent, transport, node);
    if (type == PROBE_ROUTE_LATE_COMPLETE) return lateComplete(agent, transport, node);
    if (type == PROBE_ROUTE_WAIT) {
        uint32_t never = 0;
        // Expects no message: it waits in the conversation receive until that call returns, and an
        // interrupt then gives -952.
        const int rc = receive(transport, {{4, &never}}, true);
        return reply(transport, rc == SQLKD_INTERRUPTED ? -952 : rc, node, {{4, &state}});
    }
    return reply(transport, -901, node, {{4, &state}});
}
