// The properties of fuzz_restore_objects (restoreobjectscheck.h).
#include "restoreobjectscheck.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "restorebuffer.h"
#include "restorefiles.h"
#include "sqlubufman.h"

namespace {

using Bytes = std::vector<uint8_t>;
constexpr uint32_t kTransfer = 16384;
constexpr uint32_t kWorkSize = 65536;

int doubling(void*, const uint8_t* in, uint32_t length, uint8_t* out, uint32_t room, uint32_t* produced,
             uint32_t* checksum) {
    if (uint64_t(length) * 2 > room) return 3;
    for (uint32_t i = 0; i < length * 2; ++i) out[i] = in[i / 2];
    *produced = length * 2;
    *checksum = length;
    return 0;
}

// The queues of one walk, made once for the process.
struct Queues {
    SQLO_QUE_DESC full{}, empty{}, listen{};
    bool ok = false;
    Queues() {
        char a[SQLO_QUEUE_NAME_SIZE] = {}, b[SQLO_QUEUE_NAME_SIZE] = {}, c[SQLO_QUEUE_NAME_SIZE] = {};
        ok = sqluCreateQueue(&full, a) == 0 && sqluCreateQueue(&empty, b) == 0 && sqluCreateQueue(&listen, c) == 0;
        // A message that stays on the listen queue: once the buffers are used
        // up, the walk's read meets a control message and stops there.
        SQLU_CTL_MSG message{};
        ok = ok && sqluSendCtlMsg(&listen, &message.head, sqluKind::SQLU_CONTINUE_MSG, 1, 0, nullptr) == 0;
    }
};

Queues& queues() {
    static Queues q;
    return q;
}

void drain(SQLO_QUE_DESC* queue) {
    for (;;) {
        SQLU_BUF_ADDR_MSG record{};
        record.head.length = sizeof record;
        int32_t notABuffer = 0;
        if (!sqluQueueHasMsgs(queue)) return;
        (void)sqluReadBufAddr(queue, &record, 1, 0, &notABuffer, nullptr);
    }
}

bool allowed(int32_t code) { return code == 0 || code == -2054 || code == -2079 || code == -2044; }

void walkBuffers(const uint8_t* data, size_t size, RestoreObjectsCheck& out) {
    Queues& q = queues();
    if (!q.ok) {
        out.failure = "the queues could not be made";
        return;
    }
    const uint8_t choice = size > 1 ? data[1] : 0;
    static const uint16_t kLevels[] = {0x600, 0x900, 0xA00, 0x300};
    const uint32_t perBuffer = (choice & 4) ? 4 : 1;
    std::vector<std::unique_ptr<uint8_t[]>> areas;
    std::vector<std::unique_ptr<SQLU_XFER_BUFFER>> buffers;
    size_t at = 2;
    for (int n = 0; n < 8 && at < size; ++n) {
        size_t length = 0;
        if (size - at >= 2) {
            length = std::min<size_t>(size_t(data[at] | data[at + 1] << 8), size - at - 2);
            at += 2;
        } else {
            at = size;
        }
        const uint32_t capacity = kTransfer * perBuffer;
        length = std::min<size_t>(length, capacity);
        // The buffer's area is exactly its used bytes long.
        auto area = std::make_unique<uint8_t[]>(length ? length : 1);
        std::memcpy(area.get(), data + at, length);
        at += length;
        auto buffer = std::make_unique<SQLU_XFER_BUFFER>();
        buffer->size = capacity;
        buffer->used = uint32_t(length);
        buffer->data = area.get();
        SQLU_BUF_ADDR_MSG record{};
        record.head.length = sizeof record;
        record.head.kind = sqluKind::SQLU_BUFADDR_MSG;
        record.buffer = buffer.get();
        (void)sqluWriteBufAddr(&q.full, &record, nullptr);
        areas.push_back(std::move(area));
        buffers.push_back(std::move(buffer));
    }
    SQLU_CTL_MSG end{};
    (void)sqluSendCtlMsg(&q.full, &end.head, sqluKind::SQLU_CONTINUE_MSG, 1, 0, nullptr);

    auto bm = std::make_unique<SQLU_BUFMAN_CB>();
    SQLU_BAGT_CB agent;
    bm->agent = &agent;
    SQLUD_RESTORE_BUFMAN& r = bm->rst;
    bm->fullQ = q.full, bm->emptyQ = q.empty, bm->listenQ = q.listen;
    r.level = kLevels[choice & 3];
    r.imageTransferSize = perBuffer == 4 ? kTransfer : 0;
    bm->compr.checksumFlag = (choice & 8) != 0;
    auto work = std::make_unique<uint8_t[]>(kWorkSize);
    bm->compr.work = work.get();
    bm->compr.workSize = kWorkSize;
    r.decompress = doubling;
    for (int steps = 0; steps < 10000; ++steps) {
        const int32_t code = sqludGetNextObject(bm.get());
        if (!allowed(code)) {
            out.failure = "an answer outside the codes: " + std::to_string(code);
            break;
        }
        if (code != 0 || r.notABuffer) break;
        if (r.kind == SQLUD_KIND_TAIL) {
            out.tail = true;
            break;
        }
        ++out.walked;
        const SQLU_XFER_BUFFER* b = bm->buffer;
        const bool inBuffer = b && r.data >= b->data && r.data + r.dataLength <= b->data + b->used;
        const bool inWork = r.data >= bm->compr.work && r.data + r.dataLength <= bm->compr.work + bm->compr.workSize;
        if (r.dataLength && !inBuffer && !inWork) {
            out.failure = "an object's data outside its buffer";
            break;
        }
    }
    (void)sqludReturnBuffer(bm.get());
    drain(&q.full);
    drain(&q.empty);
}

void readBri(const uint8_t* data, size_t size, RestoreObjectsCheck& out) {
    char folder[] = "/tmp/fuzzbriXXXXXX";
    if (!mkdtemp(folder)) {
        out.failure = std::string("no scratch folder: ") + std::strerror(errno);
        return;
    }
    const std::string node = folder, dir = node + "/SQLDBDIR", path = dir + "/DB00001.BRI";
    (void)mkdir(dir.c_str(), 0700);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        out.failure = std::string("the .BRI could not be written: ") + std::strerror(errno);
        (void)rmdir(dir.c_str());
        (void)rmdir(folder);
        return;
    }
    if (size > 1) (void)std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);
    SQLU_BAGT_CB agent;
    std::snprintf(agent.dbPath, sizeof agent.dbPath, "%s/DB00001/", folder);
    const int32_t code = sqludReadBRIFile(&agent);
    const size_t length = size > 1 ? size - 1 : 0;
    if (code != 0 && code != -2024) out.failure = "a .BRI answer outside the codes: " + std::to_string(code);
    if (code == 0 && agent.rst.found && sqludBriSize(agent.rst.briCount) > length)
        out.failure = "a .BRI count past the file";
    if (code == 0 && !agent.rst.found && length != 0) out.failure = "a non-empty .BRI taken as absent";
    (void)sqludCloseBRIFile(&agent);
    sqludFreeBRI(&agent);
    (void)unlink(path.c_str());
    (void)rmdir(dir.c_str());
    (void)rmdir(folder);
}

}  // namespace

RestoreObjectsCheck checkRestoreObjectsInput(const std::uint8_t* data, std::size_t size) {
    RestoreObjectsCheck out;
    if (size == 0) return out;
    if (data[0] & 1)
        readBri(data, size, out);
    else
        walkBuffers(data, size, out);
    return out;
}
