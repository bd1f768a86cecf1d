// The checks of the media reader fuzzer (see mediareadcheck.h).
#include "mediareadcheck.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "imageformat.h"
#include "kvtnumbers.h"
#include "sqlumedia.h"

namespace {

// The unit is never 0, since checkTail divides by it. In the default case the byte's upper five
// bits count the pages: 9 % 5 is 4 and 9 >> 3 is 1, so byte 9 gives 8192.
uint32_t unitOf(uint8_t b) {
    switch (b % 5) {
    case 0: return 4096;
    case 1: return 8192;
    case 2: return 65536;
    case 3: return 4194304;
    default: return 4096u * (1u + (b >> 3));
    }
}

// Byte 16 gives 65536 and byte 255 gives 1044480, each a multiple of 4096; 0 is passed on as it
// is.
uint32_t defaultOf(uint8_t b) { return b == 0 ? 0 : 4096u * b; }

// The codes the header read may answer.
const std::set<int32_t> kHeaderCodes = {0,
                                        SQLUM_NO_MEDIA_HEADER,
                                        SQLUM_BAD_HEADER,
                                        SQLUM_SEQ_MISMATCH,
                                        SQLUM_SEQ_DONE_ALREADY,
                                        2060,
                                        SQLUM_IO_ERROR,
                                        SQLUM_NO_MEMORY};

// A queue for the messages of the block, made once.
SQLO_QUE_DESC& messageQueue() {
    // One queue serves every input of the process, so each check must drain it, or a tail message
    // left over would be counted for the next medium.
    static SQLO_QUE_DESC queue = [] {
        SQLO_QUE_DESC q{};
        char name[SQLO_QUEUE_NAME_SIZE];
        (void)sqluCreateQueue(&q, name);
        return q;
    }();
    return queue;
}

// Empties the queue until a read answers other than 0, and sets the flag if a tail message was
// among them; the caller must start it as false.
void drain(SQLO_QUE_DESC* q, bool* tail) {
    for (;;) {
        uint8_t area[2048];
        auto* h = reinterpret_cast<SQLU_MSG_HEAD*>(area);
        // The head lies in the area that the message is read into, so the room is stated again
        // before each read.
        h->length = sizeof area;
        if (sqluReadMsg(q, h, 0, 0, nullptr) != 0) return;
        if (tail && h->kind == sqluKind::SQLU_TAIL_MSG) *tail = true;
    }
}

// The block refers to the caller's shared sequence array, so that array must outlive it; both
// callers declare it first.
std::unique_ptr<sqlumciblkh> blockFor(SQLU_SEQ_SHARED* shared) {
    auto b = std::make_unique<sqlumciblkh>();
    SQLU_INITIATE_MSG* init = b->initiate();
    init->head = {sizeof *init, sqluKind::SQLU_INITIATE_MSG, SQLU_ACTION_RESTORE, 0};
    init->deviceClass = 'L';
    std::memcpy(init->deviceName, "medium", 7);
    b->action = SQLU_ACTION_RESTORE;
    b->deviceType = SQLUM_DEV_DISK;
    b->seq = sqluSeqClientOf(shared);
    b->queues.agent = messageQueue();
    b->claimedSeq = 1;
    return b;
}

void checkHeader(const uint8_t* medium, size_t size, uint8_t defaults, uint8_t readSlot, MediaReadCheck& out) {
    SQLU_SEQ_SHARED shared;
    sqluInitSeqShared(&shared);
    // A slot byte is at most 255, so the remainder leaves it unchanged; slot 0 is never marked.
    if (readSlot) shared.slots[readSlot % 1000] = '3';
    auto b = blockFor(&shared);
    b->initiate()->bufferSize = defaultOf(defaults);
    const int fd = memfd_create("medium", MFD_CLOEXEC);
    if (fd < 0) return;
    size_t done = 0;
    // A write may take only part of the bytes, hence the loop. If one fails, the shorter medium is
    // still read.
    while (done < size) {
        const ssize_t n = write(fd, medium + done, size - done);
        if (n <= 0) break;
        done += size_t(n);
    }
    // The writes left the file offset at the end; without this the reader would start there and
    // find nothing.
    lseek(fd, 0, SEEK_SET);
    b->file = fd;
    b->devOpen = 1;
    const int32_t rc = sqlumMRReadMediaHeader(b.get());
    if (b->devOpen) (void)sqlumCloseLocalDevice(b.get());
    drain(&b->queues.agent, nullptr);
    // Clears only the block's copy of the queue descriptor; the static one stays for the next
    // input.
    b->queues = SQLU_MEDIA_QUEUES{};
    if (!kHeaderCodes.count(rc)) out.failure = "the header read answered " + std::to_string(rc);
    if (rc != 0) return;
    out.headerTaken = true;
    const uint32_t image = b->backupBufferSize, chosen = b->headerMsg.bufferSize;
    // The test for 0 comes first, so that the remainder by image below never divides by 0. With
    // image 8192, a chosen size of 16384 passes and 12288 fails.
    if (image == 0 || image % KVT_IMG_PAGE || image > KVT_IMG_MAX_TRANSFER)
        out.failure = "a header was taken with the transfer size " + std::to_string(image);
    else if (chosen == 0 || chosen % image)
        out.failure = "the chosen transfer size " + std::to_string(chosen) + " is no whole number of " +
                      std::to_string(image);
    const int16_t seq = b->restoreMediaSeq;
    if (seq < 1 || seq > int16_t(KVT_IMG_MAX_MEDIA)) out.failure = "a sequence number out of range was taken";
}

void checkTail(const uint8_t* bytes, size_t size, uint8_t unitByte, MediaReadCheck& out) {
    // The length is handed over as 32 bits, so a larger size would be cut short by the cast.
    if (size == 0 || size > UINT32_MAX) return;
    SQLU_SEQ_SHARED shared;
    sqluInitSeqShared(&shared);
    auto b = blockFor(&shared);
    const uint32_t unit = unitOf(unitByte);
    b->originalBufferSize = unit;
    std::vector<uint8_t> exact(bytes, bytes + size);  // a read past it is seen
    uint32_t length = uint32_t(size);
    const int32_t rc = sqlumCheckReadTail(b.get(), exact.data(), &length);
    bool tail = false;
    drain(&b->queues.agent, &tail);
    b->queues = SQLU_MEDIA_QUEUES{};
    out.tailFound = tail;
    // With unit 4096 and 10000 bytes, a length of 8192 passes without a tail; with one, only 10000
    // does.
    if (rc != 0) out.failure = "the tail search answered " + std::to_string(rc);
    else if (length > size) out.failure = "the tail search made the length longer";
    else if (!tail && length % unit) out.failure = "a length of " + std::to_string(length) + " is no whole unit";
    else if (tail && length != size) out.failure = "a read with the tail was cut";
}

}  // namespace

MediaReadCheck checkMediaReadInput(const std::uint8_t* data, std::size_t size) {
    MediaReadCheck out;
    if (size < 3) return out;
    checkHeader(data + 3, size - 3, data[1], data[2], out);
    // Runs only after a clean header check, so that a failure found there is not overwritten.
    if (out.failure.empty()) checkTail(data + 3, size - 3, data[0], out);
    return out;
}
