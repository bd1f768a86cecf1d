// The pre-parser's rules over arbitrary cut data (preparsercheck.h).
#include "preparsercheck.h"

#include <cstring>
#include <memory>
#include <vector>

#include "sqluRecordFormat.h"
#include "sqluint.h"
#include "utilqueues.h"

PreParserCheck checkPreParserInput(const std::uint8_t* data, std::size_t size) {
    PreParserCheck out;
    if (size < 4) return out;
    static const char kTypes[4] = {'1', '3', '4', '6'};
    const char type = kTypes[data[0] & 3];
    const uint32_t recordLength = (data[0] & 4) ? 1 + data[1] % 64 : 0;
    uint32_t seed = uint32_t(data[2]) << 8 | data[3];
    const uint8_t* input = data + 4;
    const size_t n = size - 4;
    auto carry = std::make_unique<sqlulppCarry>();
    std::memset(carry.get(), 0, sizeof *carry);
    sqlusRecordBoundary state;
    state.chars.delimited = 1;
    state.chars.doubledDelimiter = seed & 1;
    std::string carried;  // what the carry area should hold
    for (size_t at = 0; at < n;) {
        seed = seed * 1103515245u + 12345u;
        const size_t piece = std::min<size_t>(n - at, 1 + (seed >> 16) % 300);
        const bool last = at + piece == n;
        std::vector<uint8_t> block(SQLULPP_CARRY_BYTES + piece);
        SQLU_XFER_BUFFER b{};
        b.data = block.data() + SQLULPP_CARRY_BYTES;
        std::memcpy(b.data, input + at, piece);
        b.used = uint32_t(piece);
        b.size = uint32_t(last && (seed & 0x100) ? piece + 1 : piece);
        const std::string whole = carried + std::string(reinterpret_cast<const char*>(input + at), piece);
        int32_t ended = 0;
        out.result = sqlulppParse(1, uint8_t(type), recordLength, 0, &b, nullptr, carry.get(), &state, &ended);
        ++out.calls;
        at += piece;
        if (out.result != 0) {
            if (out.result != SQLU_PREPARSE_DATA_ENDED && out.result != SQLU_PREPARSE_DATA_ENDED_2 &&
                out.result != SQLULPP_RECORD_TOO_LONG)
                out.failure = "an unexpected refusal";
            return out;
        }
        if (b.data < block.data() || b.data + b.used > block.data() + block.size()) {
            out.failure = "a buffer outside its block";
            return out;
        }
        const std::string passed(reinterpret_cast<const char*>(b.data), b.used);
        const std::string kept(reinterpret_cast<const char*>(carry->data), carry->present ? carry->length : 0);
        if (carry->length > SQLULPP_CARRY_BYTES || whole.compare(0, passed.size(), passed) != 0) {
            out.failure = "passed bytes that are not the head of the data";
            return out;
        }
        const bool dropped = ended || type == '3';
        if (!dropped && passed.size() + kept.size() != whole.size()) {
            out.failure = "bytes lost or added";
            return out;
        }
        if (!kept.empty() && whole.compare(whole.size() - kept.size(), kept.size(), kept) != 0) {
            out.failure = "a carry that is not the tail of the data";
            return out;
        }
        if (ended) return out;
        carried = kept;
    }
    return out;
}
