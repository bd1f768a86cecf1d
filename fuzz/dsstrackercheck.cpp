#include "dsstrackercheck.h"

#include <cstring>
#include <vector>

#include "sqlcc.h"
#include "tcpproto.h"

namespace {

// The framing, one byte at a time: a DSS is a 2-byte length (counting
// itself; at least 4), a magic byte, a format byte and data; a length with
// bit 0x8000 continues the DSS in a segment of its own length (at least 2)
// and data. A byte after the end of a segment, in the same read, is a new
// segment only when the segment continues, the DSS chains (magic 0xD0,
// format bits 0x50) or the format's low four bits are 5.
struct Reference {
    int lengthBytes = 0;
    uint32_t length = 0;
    uint32_t left = 0;
    uint8_t magic = 0, format = 0;
    int headerBytes = 0;
    bool continued = false;
    bool started = false;  // a segment has begun since the start

    bool chained() const { return magic == 0xD0 && (format & 0x50) != 0; }
    // false for the byte that makes the stream wrong.
    bool feed(uint8_t byte, bool firstOfChunk) {
        if (left == 0 && lengthBytes == 0) {
            if (started && !firstOfChunk && !(continued || chained() || (format & 0x0F) == 5)) return false;
            if (!continued) {
                magic = format = 0;
                headerBytes = 0;
            }
        }
        if (left == 0) {
            length = (length << 8) | byte;
            if (++lengthBytes < 2) return true;
            const uint32_t raw = length & 0xFFFF;
            if ((raw & 0x7FFF) < (continued ? 2u : 4u)) return false;
            started = true;
            continued = (raw & 0x8000) != 0;
            left = (raw & 0x7FFF) - 2;
            lengthBytes = 0;
            length = 0;
            return true;
        }
        if (headerBytes == 0) magic = byte;
        else if (headerBytes == 1) format = byte;
        if (headerBytes < 2) ++headerBytes;
        --left;
        return true;
    }
    bool more() const { return lengthBytes > 0 || continued || left != 0 || chained(); }
    uint32_t chainState() const { return left != 0 || continued || (format & 0x50) ? 1 : 2; }
};

}  // namespace

DssTrackerCheck checkDssTrackerInput(const std::uint8_t* data, std::size_t size) {
    DssTrackerCheck result;
    if (size == 0) return result;
    const size_t k = data[0] & 0x0F;
    if (size < 1 + k) return result;
    std::vector<size_t> sizes;
    for (size_t i = 0; i < k; ++i) sizes.push_back(data[1 + i] % 64 + 1);
    const uint8_t* stream = data + 1 + k;
    const size_t length = size - 1 - k;

    sqlcc_comm_cb cb;
    std::memset(&cb, 0, sizeof cb);
    Reference reference;
    for (size_t at = 0, turn = 0; at < length; ++turn) {
        const size_t chunk = sizes.empty() ? length : std::min(sizes[turn % sizes.size()], length - at);
        bool valid = true;
        for (size_t i = 0; i < chunk && valid; ++i) valid = reference.feed(stream[at + i], i == 0);
        int more = -1;
        const int16_t rc = sqlcctcpdsstrack(&cb, stream + at, static_cast<uint32_t>(chunk), &more);
        ++result.chunks;
        if ((rc == SQLCC_RC_BAD_LENGTH) == valid || (rc != SQLCC_RC_OK && rc != SQLCC_RC_BAD_LENGTH)) {
            result.failure = "chunk " + std::to_string(result.chunks) + " at " + std::to_string(at) + ": answer " +
                             std::to_string(rc) + ", the reference " + (valid ? "accepts" : "rejects");
            return result;
        }
        if (!valid) {
            result.rejected = true;
            return result;
        }
        if ((more != 0) != reference.more()) {
            result.failure = "chunk " + std::to_string(result.chunks) + ": more " + std::to_string(more);
            return result;
        }
        uint32_t state = 0;
        sqlcctcpchainstate(&cb, &state);
        if (state != reference.chainState()) {
            result.failure = "chunk " + std::to_string(result.chunks) + ": chain state " + std::to_string(state);
            return result;
        }
        if (cb.dssBytesLeft > 0x7FFF) {
            result.failure = "bytes left beyond a segment: " + std::to_string(cb.dssBytesLeft);
            return result;
        }
        result.endedMore = more != 0;
        at += chunk;
    }
    return result;
}
