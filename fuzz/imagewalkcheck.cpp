// The properties of fuzz_image_walk (imagewalkcheck.h).
#include "imagewalkcheck.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <tuple>
#include <vector>

#include "bufferwalk.h"
#include "imagewalker.h"
#include "mediaaccept.h"

namespace {

using Bytes = std::vector<uint8_t>;
using PieceKey = std::tuple<size_t, uint8_t, std::string, uint16_t, uint32_t, uint32_t, uint32_t>;

// Example: the bytes 04 03 00 00 00 A B C D E give 1 + 4 % 3 = 2 media, the first A B C by its
// length of 3, the second the rest, D E. Where fewer than 4 bytes are left for a length it counts
// as 0 and the position moves to the end, so the media that follow are empty.
std::vector<Bytes> mediaOf(const uint8_t* data, size_t size) {
    std::vector<Bytes> media;
    if (size == 0) return media;
    const size_t count = 1 + data[0] % 3;
    size_t at = 1;
    for (size_t m = 0; m < count; ++m) {
        size_t length = size - at;
        if (m + 1 < count) {
            uint32_t given = 0;
            if (size - at >= 4) std::memcpy(&given, data + at, 4);
            at = std::min(size, at + 4);
            length = std::min<size_t>(given, size - at);
        }
        media.emplace_back(data + at, data + at + length);
        at += length;
    }
    return media;
}

// A copy of the bytes in an allocation of their own exact size (one byte
// for none).
std::unique_ptr<uint8_t[]> exactCopy(const uint8_t* bytes, size_t size) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(copy.get(), bytes, size);
    return copy;
}

SQLU_BAGT_CB fixedRestore() {
    SQLU_BAGT_CB agent;
    std::strcpy(agent.restore.sourceAlias, "SAMPLE");
    std::strcpy(agent.restore.targetDbName, "SAMPLE");
    return agent;
}

// A refusal that sqlumJudgeMediaHeader newly gives must be added here, or the inputs that reach it
// count as failures.
bool knownVerdict(int32_t code) {
    static const std::set<int32_t> codes = {0, -2532, -2514, -2547, -2531, -2537, -2551, -2550, -1260, -2573, -2574, -2570};
    return codes.count(code) != 0;
}

// Gathered by readMedium over all media of one input. Once whole is false nothing sets it back, so
// one damaged medium turns off the comparison with kvtimg for the entire input. The pieces stand
// in the order they were read.
struct LibrarySide {
    bool whole = true;  // every header read, every buffer walked without damage
    std::vector<PieceKey> pieces;
};

// The library's reading of one medium as a restore reads it.
void readMedium(size_t m, const Bytes& medium, LibrarySide& side, std::string& failure) {
    SQLU_MEDIA_HEADER header;
    const std::unique_ptr<uint8_t[]> copy = exactCopy(medium.data(), medium.size());
    const int rc = sqluReadMediaHeader(copy.get(), medium.size(), header);
    if (rc != 0 && rc != KVT_IMG_NO_MEDIA_HEADER && rc != KVT_IMG_BAD_MEDIA_HEADER)
        return void(failure = "the media header reader answered " + std::to_string(rc));
    // A refused header is a permitted answer, so no failure is set; only the comparison of pieces
    // falls away.
    if (rc != 0) return void(side.whole = false);
    SQLU_BAGT_CB agent = fixedRestore();
    sqlumVerdict verdict;
    // Only the code is judged here. A medium that the check refuses is still walked below, so the
    // buffer walk also meets images that a restore would turn down.
    if (!knownVerdict(sqlumJudgeMediaHeader(&agent, &header, verdict)))
        return void(failure = "the acceptance check answered " + std::to_string(verdict.code));
    const uint32_t t = sqluMediaU32(header, KVT_IMG_media_transfer_size);
    const uint16_t level = sqluMediaU16(header, KVT_IMG_media_level);
    // The transfer size comes from the input and is the step of the loop below, so it is tested
    // first: a step of 0 would never reach the end.
    if (!kvtImageTransferSizeValid(t) || medium.size() < KVT_IMG_MEDIA_BLOCK) return void(side.whole = false);
    for (size_t at = KVT_IMG_MEDIA_BLOCK; at < medium.size(); at += t) {
        // The last buffer may be short: with a transfer size of 4096 and 5000 bytes behind the
        // header block, the walks get 4096 and then 904 bytes.
        const uint32_t used = uint32_t(std::min<size_t>(t, medium.size() - at));
        const std::unique_ptr<uint8_t[]> buffer = exactCopy(medium.data() + at, used);
        sqluBufferWalk walk;
        sqluWalkStart(walk, buffer.get(), used, t, t, level);
        bool tail = false;
        for (;;) {
            sqluWalkItem item;
            const int w = sqluWalkNext(walk, item);
            if (w == KVT_IMG_DAMAGED) {
                // Damage ends the walk of this buffer only. tail stays false, so the outer loop
                // goes on with the next buffer.
                side.whole = false;
                break;
            }
            if (w != 0) return void(failure = "the buffer walk answered " + std::to_string(w));
            if (item.kind == SQLU_WALK_NEXT_BUFFER) break;
            if (item.kind == SQLU_WALK_TAIL) {
                tail = true;
                break;
            }
            const sqluboh& o = item.object;
            // The limit is the used bytes and not the transfer size, since a short last buffer has
            // an allocation of just that many bytes.
            if (item.pieceData < buffer.get() || item.pieceData + o.pieceLength > buffer.get() + used)
                return void(failure = "a piece's data lies outside its buffer");
            side.pieces.emplace_back(m, o.type, o.name, o.objectNumber, o.pool, o.position, o.pieceLength);
        }
        // The tail ends the medium: bytes behind its buffer are not walked.
        if (tail) break;
    }
}

// The record readers on the medium's first slot after the header block.
void readRecords(const Bytes& medium) {
    if (medium.size() <= KVT_IMG_MEDIA_BLOCK) return;
    const size_t room = medium.size() - KVT_IMG_MEDIA_BLOCK;
    const std::unique_ptr<uint8_t[]> slot = exactCopy(medium.data() + KVT_IMG_MEDIA_BLOCK, room);
    // Each level is tried on the same bytes, whatever level the media header names. The answers
    // are dropped, as these calls are made only for the reads they do.
    for (uint16_t level : {0x0600, 0x0800, 0x0900, 0x0A00}) {
        sqluboh o;
        (void)sqluGetObjectHeader(slot.get(), room, level, o);
        sqluPoolEntryFields e;
        (void)sqluGetPoolEntry(slot.get(), room, level, e);
    }
    sqluComprHead head;
    (void)sqluGetComprHead(slot.get(), room, head);
    uint32_t count = 0;
    (void)sqluGetTail(slot.get(), room, count);
}

}  // namespace

ImageWalkCheck checkImageWalkInput(const uint8_t* data, size_t size) {
    ImageWalkCheck result;
    const std::vector<Bytes> media = mediaOf(data, size);
    LibrarySide library;
    for (size_t m = 0; m < media.size() && result.failure.empty(); ++m) {
        readMedium(m, media[m], library, result.failure);
        readRecords(media[m]);
    }
    // A failure on the library's side is reported as it is, without running kvtimg.
    if (!result.failure.empty()) return result;

    // copies owns the bytes that given points to, so it has to last until the walk is done.
    // Growing the vector moves the pointers but not the blocks behind them. An empty medium is
    // passed as null with size 0.
    std::vector<std::unique_ptr<uint8_t[]>> copies;
    std::vector<kvtimg::Medium> given;
    for (size_t m = 0; m < media.size(); ++m) {
        copies.push_back(exactCopy(media[m].data(), media[m].size()));
        given.push_back({"medium" + std::to_string(m), media[m].empty() ? nullptr : copies.back().get(), media[m].size()});
    }
    const kvtimg::Report report = kvtimg::verifyImage(given);
    static const std::set<int> codes = {0, -2068, -2570, -2054, -2538};
    if (!codes.count(report.code)) {
        result.failure = "kvtimg answered " + std::to_string(report.code);
        return result;
    }
    result.accepted = report.code == 0;
    const bool readClean = std::none_of(report.problems.begin(), report.problems.end(),
                                        [](const kvtimg::Problem& p) { return p.reading; });
    // A side that met damage may have stopped early, so the pieces are compared only when both
    // read everything. Problems without the reading mark do not prevent the comparison.
    if (readClean && library.whole && !media.empty()) {
        std::vector<PieceKey> theirs;
        for (const kvtimg::Piece& p : report.pieces)
            theirs.emplace_back(p.medium, p.type, p.name, p.number, p.pool, p.position, p.length);
        // The vectors must agree in order and number as well as in each field.
        if (theirs != library.pieces) result.failure = "kvtimg and the library read different pieces";
    }
    return result;
}
