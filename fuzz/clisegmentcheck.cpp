/*
 * Cuts the input into segments, serves them from a CliSegmentMedia and lets
 * sqluCliDataBuffer::iFill take them one piece at a time. Before each fill the expected piece is
 * copied from the medium's position, and afterwards the buffer, its tag and the pool's usage are
 * compared with it. The pool is made first and freed last, around the buffer's whole life.
 */
#include "clisegmentcheck.h"

#include <cstring>

#include "sqluCliDataBuffer.h"
#include "sqlomem.h"
#include "sqluint.h"

// The last bytes come together with SQLU_MEDIA_END_OF_DATA, not one call before it. A single
// segment of 40000 bytes read with a length of 32768 gives 32768 bytes and 0, then 7232 bytes and
// the end. An empty segment takes one receive of 0 bytes.
int CliSegmentMedia::iReceiveBuffer(void* buffer, uint32_t length, uint32_t* got, int32_t) {
    *got = 0;
    if (next >= segments.size()) return SQLU_MEDIA_END_OF_DATA;
    const std::string& s = segments[next];
    const size_t n = std::min<size_t>(s.size() - offset, length);
    std::memcpy(buffer, s.data() + offset, n);
    *got = uint32_t(n);
    offset += n;
    if (offset == s.size()) {
        ++next;
        offset = 0;
    }
    return next >= segments.size() ? SQLU_MEDIA_END_OF_DATA : 0;
}

namespace {

constexpr uint32_t kSegment = 32768;

uint64_t poolBytes(SQLO_MEM_POOL pool) {
    uint64_t limit = 0, used = 0;
    (void)sqloGetPoolInfo(pool, &limit, &used);
    return used;
}

}  // namespace

CliSegmentCheck checkCliSegmentInput(const std::uint8_t* data, std::size_t size) {
    CliSegmentCheck out;
    std::vector<std::string> segments;
    for (size_t at = 0; at + 2 <= size && segments.size() < 256;) {
        const size_t n = std::min<size_t>(size_t(data[at]) | size_t(data[at + 1]) << 8, size - at - 2);
        segments.emplace_back(reinterpret_cast<const char*>(data + at + 2), n);
        at += 2 + n;
    }
    SQLO_MEM_POOL pool = nullptr;
    if (sqlogmpol2(nullptr, 0, -1, 0, 0, 0, &pool) != 0) {
        out.failure = "no pool";
        return out;
    }
    {
        CliSegmentMedia media(segments);
        sqluCliDataBuffer b;
        if (b.init(nullptr, 0, pool, kSegment) != 0) out.failure = "the buffer could not be made";
        // The baseline is taken after init, so the buffer's own memory is in it and growth during
        // a fill shows as a difference.
        const uint64_t held = poolBytes(pool);
        for (size_t k = 0; out.failure.empty(); ++k) {
            // What the medium gives with this fill: the next piece of at most S bytes.
            std::string piece;
            // Must come before iFill, which moves the medium's next and offset on.
            if (media.next < media.segments.size())
                piece = media.segments[media.next].substr(media.offset, kSegment);
            uint32_t got = 0;
            out.result = b.iFill(&media, &got);
            if (out.result != 0 && out.result != SQLU_MEDIA_END_OF_DATA && out.result != SQLU_SQLCODE_REMOTE_BROKEN) {
                out.failure = "a fill answer outside the known codes";
                break;
            }
            if (got != piece.size()) out.failure = "the fill read another count than the medium gave";
            if (out.result == SQLU_SQLCODE_REMOTE_BROKEN) {
                if (got >= 4) out.failure = "a whole flag word refused";
                break;
            }
            const sqlusDataBuffer& d = b.buffer();
            // A piece of 10 bytes leaves 6 of rows; one of exactly 4 leaves none, and is still
            // valid.
            const uint32_t rows = got >= 4 ? got - 4 : 0;
            if (d.length() != rows || b.recordLength() != rows) out.failure = "the rows' length is not the segment's less its flag word";
            if (d.end > 2 * d.size + 25) out.failure = "data past the buffer";
            if (rows && std::memcmp(d.data(), piece.data() + 4, rows) != 0) out.failure = "the rows are not the segment's";
            if (got >= 4) {
                // Each piece is taken to start with its own flag word, even the rest of a long
                // segment: there the bytes from offset 32768 on are read as flags.
                const bool ends = piece[0] & 1;
                if (d.tag[SQLUS_TAG_FLAGS] != (ends ? SQLUS_TAG_COMPLETE_RECORD : SQLUS_TAG_NO_RECORD_END))
                    out.failure = "the tag's flags do not follow the flag word";
            }
            if (poolBytes(pool) != held) out.failure = "the fill took memory";
            // Tested after the checks above, so the data that arrive with the end of the medium
            // are checked too, though that fill is not counted.
            if (out.result != 0) break;
            ++out.fills;
        }
        (void)b.term();
    }
    // Read after term() and after the block has destroyed the buffer, so anything still in use was
    // left behind. An earlier failure is kept, as it tells more.
    if (poolBytes(pool) != 0 && out.failure.empty()) out.failure = "the buffer's memory stayed in the pool";
    (void)sqlofpol(pool);
    return out;
}
