// The DSS chain tracker. A DSS is a 2-byte big-endian length (counting
// itself), a magic byte (0xD0), a format byte and its data; a length with
// bit 0x8000 continues the DSS in a further segment that has its own length
// and no magic or format byte. Format bits 0x50 chain another DSS after it.
// The state lives in the control block and carries over from one receive to
// the next, so bytes may arrive cut anywhere.
#include <algorithm>

#include "tcpproto.h"
#include "tcpreport.h"

using namespace tcpproto;

namespace {

constexpr uint8_t kMagic = 0xD0;
constexpr uint8_t kChainBits = 0x50;
constexpr uint8_t kChainFormat = 0x05;  // low four bits that also let data follow
// The shortest DSS: its length, magic and format bytes; the shortest further
// segment: its length.
constexpr uint32_t kShortestDss = 4, kShortestSegment = 2;

bool chained(const sqlcc_comm_cb* cb) { return cb->dssMagic == kMagic && (cb->dssFormat & kChainBits) != 0; }

}  // namespace

extern "C" int16_t sqlcctcpdsstrack(sqlcc_comm_cb* cb, const uint8_t* data, uint32_t count, int* more) {
    Trace trace(Component::TcpIp, FN_DSS_TRACK);
    bool partial = false;
    int16_t rc = SQLCC_RC_OK;
    const uint8_t* const end = data + count;
    for (;;) {
        if (cb->dssBytesLeft == 0) {
            // A segment begins; a new DSS unless the last segment continues.
            if (!cb->dssContinued && cb->dssLengthBytes == 0) {
                cb->dssMagic = cb->dssFormat = 0;
                cb->dssHeaderBytes = 0;
            }
            while (cb->dssLengthBytes < 2 && data < end) cb->dssLength[cb->dssLengthBytes++] = *data++;
            if (cb->dssLengthBytes < 2) {
                partial = true;
                break;
            }
            const uint32_t raw = (static_cast<uint32_t>(cb->dssLength[0]) << 8) | cb->dssLength[1];
            const uint32_t length = raw & 0x7FFF;
            // A DSS shorter than its own length, magic and format bytes (or a
            // further segment shorter than its length) frames nothing sound.
            if (length < (cb->dssContinued ? kShortestSegment : kShortestDss)) {
                trace.error(10, raw);
                rc = SQLCC_RC_BAD_LENGTH;
                break;
            }
            cb->dssLengthBytes = 0;
            cb->dssContinued = (raw & 0x8000) != 0;
            cb->dssBytesLeft = length - 2;
        }
        // The magic and format bytes, by position: a magic byte of 0 is data
        // like any other.
        if (cb->dssHeaderBytes == 0 && data < end) {
            cb->dssMagic = *data++;
            --cb->dssBytesLeft;
            cb->dssHeaderBytes = 1;
        }
        if (cb->dssHeaderBytes == 1 && data < end) {
            cb->dssFormat = *data++;
            --cb->dssBytesLeft;
            cb->dssHeaderBytes = 2;
        }
        const uint32_t taken = std::min<uint32_t>(cb->dssBytesLeft, static_cast<uint32_t>(end - data));
        data += taken;
        cb->dssBytesLeft -= taken;
        if (data == end) break;
        // Data follows the end of the segment.
        if (cb->dssContinued || chained(cb) || (cb->dssFormat & 0x0F) == kChainFormat) continue;
        trace.error(20, static_cast<int64_t>(end - data));
        rc = SQLCC_RC_BAD_LENGTH;
        break;
    }
    *more = partial || cb->dssContinued || cb->dssBytesLeft != 0 || chained(cb);
    return trace.result(rc);
}

extern "C" int16_t sqlcctcpchainstate(sqlcc_comm_cb* cb, uint32_t* state) {
    Trace trace(Component::TcpIp, FN_CHAIN_STATE);
    const bool incomplete = cb->dssBytesLeft != 0 || cb->dssContinued || (cb->dssFormat & kChainBits) != 0;
    *state = incomplete ? SQLCC_CHAIN_INCOMPLETE : SQLCC_CHAIN_COMPLETE;
    return trace.result(SQLCC_RC_OK);
}
