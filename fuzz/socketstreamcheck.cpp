// The rules of socket streams for arbitrary bytes (see socketstreamcheck.h).
#include "socketstreamcheck.h"

#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "buffertagcheck.h"
#include "sqloque.h"
#include "sqlumciblkh.h"
#include "sqlumedia.h"
#include "sqluSocket.h"
#include "sqluint.h"
#include "sqlusBufferFormat.h"

namespace {

constexpr uint8_t kCanary = 0xA5;

// The chunks' data as a plain reader of the stream sees them: each chunk's
// bytes, a chunk cut by the end with the bytes that came, a header cut by
// the end with nothing.
std::vector<std::string> expectedChunks(const std::uint8_t* stream, size_t size) {
    std::vector<std::string> out;
    size_t at = 0;
    while (size - at >= SQLUM_CHUNK_HEADER) {
        uint32_t words[2];
        std::memcpy(words, stream + at, sizeof words);
        at += SQLUM_CHUNK_HEADER;
        const size_t n = std::min<size_t>(words[1], size - at);
        if (n) out.emplace_back(reinterpret_cast<const char*>(stream) + at, n);
        at += n;
    }
    return out;
}

// The controller's queue the local device's end conditions go to.
SQLO_QUE_DESC* controllerQueue() {
    static SQLO_QUE_DESC queue{};
    static const bool made = [] {
        char name[SQLO_QUEUE_NAME_SIZE] = {};
        return sqloique(&queue, name, 0) == 0;
    }();
    return made ? &queue : nullptr;
}

void drain(SQLO_QUE_DESC* queue) {
    uint8_t area[4096];
    for (;;) {
        *reinterpret_cast<uint32_t*>(area) = sizeof area;
        if (sqlorque2(queue, area, 0, 0) != 0) return;
    }
}

}  // namespace

SocketStreamCheck checkChunkCarryInput(const std::uint8_t* data, std::size_t size) {
    SocketStreamCheck check;
    SQLO_QUE_DESC* queue = controllerQueue();
    if (size < 2 || !queue) return check;
    const uint32_t room = 1 + (uint32_t(data[0]) * 16 + data[1]) % 4096u;
    const std::uint8_t* stream = data + 2;
    const size_t length = size - 2;
    const int fd = memfd_create("chunkstream", MFD_CLOEXEC);
    if (fd < 0 || write(fd, stream, length) != ssize_t(length) || lseek(fd, 0, SEEK_SET) != 0) {
        if (fd >= 0) close(fd);
        return check;
    }
    auto b = std::make_unique<sqlumciblkh>();
    b->action = SQLU_ACTION_LOAD;
    b->socket = 1;
    b->queues.agent = *queue;
    b->initiate()->deviceClass = 'L';
    b->deviceType = SQLUM_DEV_DISK;
    b->file = fd;

    // The carry puts at most one fill's bytes, or a header's first 7, in
    // front of the data: `room` + 8 bytes of room there, 32 canaries before.
    const size_t frontRoom = size_t(room) + 8;
    std::vector<uint8_t> memory(32 + frontRoom + 2 * size_t(room) + 32, kCanary);
    const std::vector<std::string> expected = expectedChunks(stream, length);
    std::string all, want;
    for (const std::string& c : expected) want += c;
    size_t chunk = 0, inChunk = 0;  // where the delivered bytes stand in `expected`
    for (size_t calls = 0; check.failure.empty() && calls <= length + 2; ++calls) {
        SQLU_XFER_BUFFER buffer;
        buffer.data = memory.data() + 32 + frontRoom;
        buffer.size = room;
        b->buffer = &buffer;
        std::memset(memory.data(), kCanary, memory.size());
        uint32_t n = room;
        check.result = sqlumCarryPartialRecord(b.get(), &buffer, &n);
        const uint8_t* const front = memory.data() + 32;
        const uint8_t* const end = memory.data() + 32 + frontRoom + room;
        if (buffer.data < front || buffer.data + buffer.used > end) {
            check.failure = "a fill delivered outside its buffer and the room in front";
            break;
        }
        for (const uint8_t* p = memory.data(); p < front; ++p)
            if (*p != kCanary) check.failure = "a fill wrote in front of the carry's room";
        for (const uint8_t* p = end; p < memory.data() + memory.size(); ++p)
            if (*p != kCanary) check.failure = "a fill wrote behind the buffer's end";
        const std::string got(reinterpret_cast<const char*>(buffer.data), buffer.used);
        if (!got.empty()) ++check.fills;
        // A fill holds the bytes of one chunk, unless the read ended the data.
        if (check.result == 0 && !got.empty()) {
            if (chunk >= expected.size() || expected[chunk].compare(inChunk, got.size(), got) != 0)
                check.failure = "a fill is not the next bytes of one chunk";
            inChunk += got.size();
            if (chunk < expected.size() && inChunk == expected[chunk].size()) ++chunk, inChunk = 0;
        }
        all += got;
        if (check.result != 0) break;
    }
    if (check.failure.empty() && all != want) check.failure = "the fills lost or invented bytes of the chunks";
    drain(queue);
    close(fd);
    b->file = -1;
    return check;
}

SocketStreamCheck checkSocketReadInput(const std::uint8_t* data, std::size_t size) {
    SocketStreamCheck check;
    if (size < 3) return check;
    const uint32_t slots = (data[0] & 7u) + 1;
    const size_t mediaCount = (data[0] >> 3) % 3 + 1;
    const uint32_t slotSize = 64 + (uint32_t(data[1]) | uint32_t(data[2]) << 8) % 65473u;
    std::vector<std::string> media;
    const size_t rest = size - 3, piece = rest / mediaCount;
    for (size_t i = 0; i < mediaCount; ++i) {
        const size_t from = 3 + i * piece, length = i + 1 == mediaCount ? size - from : piece;
        media.emplace_back(reinterpret_cast<const char*>(data) + from, length);
    }
    // The same blocks read from memory: what the socket read must give.
    struct Read {
        int result = 0;
        std::vector<std::string> delivered;
        std::vector<std::vector<std::string>> byMedium;  // the blocks each medium gave, in order
    };
    auto readAll = [&](sqluCMediaListIO* medium, const auto& currentMedium, Read& r) {
        FormattedDataBuffer buffers;
        if (buffers.alloc(slots, slotSize, nullptr) != 0) return false;
        r.byMedium.resize(mediaCount);
        for (size_t round = 0; round <= size / SQLUS_TAG_SIZE + 1; ++round) {
            uint32_t n = 0;
            r.result = buffers.read(medium, &n);
            if (r.result != 0) break;
            sqlusDataBuffer* slot = buffers.slot(uint32_t(buffers.lastTag()[0]));
            r.delivered.emplace_back(reinterpret_cast<const char*>(slot->data()), slot->length());
            const size_t from = size_t(currentMedium());
            if (from < mediaCount) r.byMedium[from].push_back(r.delivered.back());
            slot->reset();
        }
        return buffers.cleanup() == 0;
    };
    Read reference, viaSocket;
    BufferTagMedia memoryMedia(media);
    if (!readAll(&memoryMedia, [&] { return memoryMedia.current; }, reference)) return check;
    // Each medium read alone from memory.
    std::vector<Read> alone(mediaCount);
    for (size_t i = 0; i < mediaCount; ++i) {
        BufferTagMedia one({media[i]});
        if (!readAll(&one, [] { return 0; }, alone[i])) return check;
    }

    sqluSocket socket;
    if (socket.initPeers(int32_t(mediaCount), SQLU_SOCKET_LISTEN, nullptr, nullptr) != 0) {
        check.failure = "the receiving side could not be set up";
        return check;
    }
    std::vector<std::thread> writers;
    for (const std::string& m : media) {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
            check.failure = "no socketpair";
            break;
        }
        (void)socket.adoptPeer(pair[0]);
        writers.emplace_back([fd = pair[1], &m] {
            for (size_t at = 0; at < m.size();) {
                const ssize_t n = send(fd, m.data() + at, m.size() - at, MSG_NOSIGNAL);
                if (n <= 0) break;
                at += size_t(n);
            }
            close(fd);
        });
    }
    const bool read = check.failure.empty() && readAll(&socket, [&] { return socket.current(); }, viaSocket);
    (void)socket.iTerm();  // the readers' ends go: a writer still sending stops
    for (std::thread& t : writers) t.join();
    if (!check.failure.empty()) return check;
    if (!read) check.failure = "the socket read's buffers failed";
    const int r = viaSocket.result;
    check.result = r;
    check.fills = int(viaSocket.delivered.size());
    if (r != SQLU_MEDIA_ALL_DONE && r != SQLUS_RC_SHORT_READ && r != SQLUS_RC_BAD_TAG)
        check.failure = "an answer outside the reader's codes: " + std::to_string(r);
    // One medium: the same blocks in the same order, the same answer.
    if (check.failure.empty() && mediaCount == 1 &&
        (r != reference.result || viaSocket.delivered != reference.delivered))
        check.failure = "the socket read differs from the same bytes read from memory";
    // Any number of media: media that each read whole alone read whole
    // together; each gave the blocks it gives alone, in order, all of them
    // when the read came to the end of every medium.
    const bool eachWhole =
        std::all_of(alone.begin(), alone.end(), [](const Read& a) { return a.result == SQLU_MEDIA_ALL_DONE; });
    if (check.failure.empty() && eachWhole && r != SQLU_MEDIA_ALL_DONE)
        check.failure = "media that read whole alone did not read whole together: " + std::to_string(r);
    for (size_t i = 0; check.failure.empty() && i < mediaCount; ++i) {
        const std::vector<std::string>& got = viaSocket.byMedium[i];
        const std::vector<std::string>& want = alone[i].byMedium[0];
        const bool ended = r == SQLU_MEDIA_ALL_DONE;
        if (got.size() > want.size() || !std::equal(got.begin(), got.end(), want.begin()) ||
            (ended && (got.size() != want.size() || alone[i].result != SQLU_MEDIA_ALL_DONE)))
            check.failure = "a medium's blocks differ from the same medium read alone from memory";
    }
    return check;
}
