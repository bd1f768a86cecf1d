// Blocks as a sender writes them, a pool whose bytes in use tell a leak,
// and a partitioning sender of records to a node's data socket.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "sqlomem.h"
#include "sqluNodeArray.h"
#include "sqluSocket.h"
#include "sqlusBufferFormat.h"

namespace partloadtest {

// A tag of six words followed by `data`.
inline std::string block(int32_t sender, int32_t flags, int32_t dataBytes, int32_t recordBytes, int32_t lastComplete,
                         int32_t trailer, const std::string& data = "") {
    const int32_t words[SQLUS_TAG_WORDS] = {sender, flags, dataBytes, recordBytes, lastComplete, trailer};
    std::string out(reinterpret_cast<const char*>(words), SQLUS_TAG_SIZE);
    return out + data;
}
// A block of whole records: every byte counted, the last one a record end.
inline std::string records(int32_t sender, const std::string& data) {
    const int32_t n = int32_t(data.size());
    return block(sender, SQLUS_TAG_COMPLETE_RECORD, n, n, n - 1, 0, data);
}
inline std::string endMark(int32_t sender) { return block(sender, SQLUS_TAG_END_MARK, 0, 0, 0, 0); }

class TestPool {
public:
    TestPool() { EXPECT_EQ(sqlogmpol2(nullptr, 245, -1, 0, 0, 0, &pool), 0); }
    ~TestPool() { (void)sqlofpol(pool); }
    uint64_t used() const {
        uint64_t size = 0, bytes = 0;
        (void)sqloGetPoolInfo(pool, &size, &bytes);
        return bytes;
    }
    SQLO_MEM_POOL pool = nullptr;
};

// One sender to `port` of `node`: the records in blocks, then the end;
// with `cutAfter` it stops before the record at that offset, its
// connection closed without the end as a killed process leaves it, after
// `midway` (when given) was called.
template <class Midway>
bool sendRecords(int32_t node, int32_t port, const uint8_t* secret, const std::string& records, size_t cutAfter,
                 Midway midway) {
    TestPool own;
    sqluNodeArray nodes;
    bool ok = nodes.init(own.pool) == 0 && nodes.append(node) == 0;
    nodes.states[node] = 0x3;
    nodes.ports[node] = port;
    sqluSocket out;
    FormattedDataBuffer buffers;
    out.setSecret(secret);
    ok = ok && out.init(&nodes, SQLU_SOCKET_CONNECT, own.pool, nullptr) == 0 &&
         out.iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1) == 0 && buffers.alloc(1, 4096, own.pool) == 0;
    buffers.setSenderId(0);
    bool cut = false;
    for (size_t at = 0; ok && at < records.size();) {
        if (at >= cutAfter) {
            cut = true;
            midway();
            break;
        }
        const size_t end = records.find('\n', at) + 1;
        ok = buffers.sendToSlot(0, reinterpret_cast<const uint8_t*>(records.data() + at), uint32_t(end - at),
                                SQLUS_SEND_COMPLETES, &out) == 0;
        at = end;
    }
    if (ok && !cut) ok = buffers.flush(&out, SQLUS_FLUSH_FINAL) == 0;
    (void)buffers.cleanup();
    (void)out.iTerm();
    (void)nodes.term();
    return ok;
}
inline bool sendRecords(int32_t node, int32_t port, const uint8_t* secret, const std::string& records,
                        size_t cutAfter = std::string::npos) {
    return sendRecords(node, port, secret, records, cutAfter, [] {});
}

}  // namespace partloadtest
