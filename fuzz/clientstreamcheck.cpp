/*
 * Replays the input twice: first whole, as segments of the CLI data buffer, then as settings and
 * calls for remotepump::run, whose answers and byte counts are judged here. An input too short for
 * the four setting bytes still gets the first replay.
 */
#include "clientstreamcheck.h"

#include <vector>

#include "clientstreampump.h"
#include "clisegmentcheck.h"

namespace {

bool known(int rc) {
    return rc == 0 || rc == SQLO_END_OF_FILE || rc == SQLO_REMOTE_FAILED || rc == SQLO_NOT_FOUND ||
           rc == SQLU_SQLCODE_REMOTE_BROKEN || rc == -3005;
}

}  // namespace

ClientStreamCheck checkClientStreamInput(const std::uint8_t* data, std::size_t size) {
    ClientStreamCheck out;
    // The same bytes as the segments of a CLI load through its data buffer.
    const CliSegmentCheck cli = checkCliSegmentInput(data, size);
    out.cliFilled = cli.fills > 0;
    if (!cli.failure.empty()) out.failure = "CLI data buffer: " + cli.failure;
    if (size < 4) return out;
    // Multiplying by 97 spreads one byte over sizes that are mostly not powers of two: 1 gives 97
    // and 254 gives 24638.
    const uint32_t transfer = data[0] == 0 ? 0 : data[0] == 255 ? 0x20401 : uint32_t(data[0]) * 97;
    // The added 1 keeps the read size above zero; the range is 1 to 7906.
    const uint32_t getSize = 1 + uint32_t(data[1]) * 31;
    const int files = 1 + data[2] % 4;
    const bool big = data[3] & 1;
    std::vector<std::vector<uint8_t>> calls;
    size_t at = 4;
    // A length larger than what is left is cut, not refused: 05 00 41 42 gives one call of two
    // bytes. A length of 0 gives an empty call, and a single trailing byte is ignored.
    while (at + 2 <= size && calls.size() < 64) {
        const size_t n = std::min<size_t>(size_t(data[at]) | size_t(data[at + 1]) << 8, size - at - 2);
        calls.emplace_back(data + at + 2, data + at + 2 + n);
        at += 2 + n;
    }
    if (calls.empty()) return out;
    // The first call carries the announced transfer size.
    uint32_t t = big ? __builtin_bswap32(transfer) : transfer;
    calls[0].insert(calls[0].begin(), reinterpret_cast<uint8_t*>(&t), reinterpret_cast<uint8_t*>(&t) + 4);
    size_t brought = 0;
    // Summed after the insertion, so the four size bytes count as brought.
    for (const auto& c : calls) brought += c.size();
    const auto r = remotepump::run(calls, files, getSize, big);
    if (!known(r.initRc) || !known(r.agentRc)) out.failure = "an agent-side answer outside the known codes";
    size_t got = 0;
    for (size_t i = 0; i < r.fileRcs.size(); ++i) {
        if (!known(r.fileRcs[i])) out.failure = "a reader answer outside the known codes";
        out.fileRead |= r.fileRcs[i] == SQLO_END_OF_FILE;
        out.refused |= r.fileRcs[i] == SQLU_SQLCODE_REMOTE_BROKEN;
        got += r.files[i].size();
    }
    out.refused |= r.initRc == SQLU_SQLCODE_REMOTE_BROKEN || r.agentRc == SQLU_SQLCODE_REMOTE_BROKEN;
    if (got > brought) out.failure = "the files got more bytes than the calls brought";
    return out;
}
