// The properties of fuzz_restore_messages (restoremessagescheck.h).
#include "restoremessagescheck.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "restoredatastart.h"
#include "restorerun.h"
#include "sqlu.h"
#include "sqlubackup.h"
#include "sqlubagt.h"
#include "utilqueues.h"

namespace {

constexpr uint32_t kArea = 1780;
constexpr uint32_t kHeadBytes = 5;
constexpr uint32_t kMaxBufferSize = 65536;
constexpr int32_t kTypes[] = {0, 4, 5, 6};
constexpr int32_t kActions[] = {0, 1, 3, 10, 11, 100, 101, 2};

// The fixed block: a request of local media, its EDU list, the readers'
// shared slots and made-up thread ids.
struct Block {
    SQLU_BAPP_CB request;
    sqlu_media_list media{};
    std::vector<sqlu_media_entry> local;
    std::vector<SQLU_XFER_BUFFER> buffers;
    SQLU_BAGT_CB* cb = nullptr;

    Block(uint32_t sessions, uint32_t parallelism, int32_t type) : local(sessions), buffers(4) {
        media.media_type = 'L';
        media.sessions = int32_t(sessions);
        for (uint32_t i = 0; i < sessions; ++i)
            std::snprintf(local[i].media_entry, sizeof local[i].media_entry, "/nonexistent/kvtfuzz%u", i);
        media.target.media = local.data();
        request.mediaList = &media;
        sqlca ca{};
        if (sqlubAllocAgentCB(&cb, &request, parallelism, nullptr, true, &ca) != 0) return;
        (void)sqlubCheckMediaList(cb);
        std::memcpy(cb->eyecatcher, "SQLURAGT", 8);
        std::snprintf(cb->dbPath, sizeof cb->dbPath, "/nonexistent/kvtfuzzdb/");
        cb->restore.restoreType = type;
        std::strcpy(cb->restore.sourceAlias, "SAMPLE");
        std::strcpy(cb->restore.targetDbName, "SAMPLE");
        cb->rst.bufferCount = 4;
        cb->bufManCount = parallelism;
        if (sqludCreateEDUList(cb) != 0) return;
        cb->mediaSeq = new SQLU_SEQ_SHARED();
        sqluInitSeqShared(cb->mediaSeq);
        for (uint32_t i = 3; i < cb->eduCount; ++i) {
            cb->eduList[i].eduId = 9000 + i;
            (void)sqluEduSignalsInit(&cb->eduList[i].signals);
            // The manipulators have ended: the end of the data waits for none.
            sqluEduPostStarted(&cb->eduList[i].signals);
            sqluEduPostEnded(&cb->eduList[i].signals);
        }
    }
    ~Block() {
        if (!cb) return;
        // Buffers the handlers did not allocate are not theirs to free.
        if (cb->rst.buffers == buffers.data()) cb->rst.buffers = nullptr;
        sqludEndDataRestore(cb);
        for (uint32_t i = 3; i < cb->eduCount; ++i) sqluEduSignalsTerm(&cb->eduList[i].signals);
        if (cb->queuesMade) sqluDestroyQueueSet(cb->eduList, cb->eduCount);
        if (cb->rst.run) {
            delete[] cb->rst.run->edus;
            delete[] cb->rst.run->linkRecord;
            delete cb->rst.run;
        }
        sqlubFreeAgentCB(cb);
    }
};

bool validState(int32_t s) { return s == 0 || s == 1 || s == 2 || s == 4; }

}  // namespace

RestoreMessagesCheck checkRestoreMessagesInput(const std::uint8_t* data, std::size_t size) {
    RestoreMessagesCheck result;
    if (size < 3) return result;
    const int32_t type = kTypes[data[0] % 4];
    const int32_t firstAction = kActions[data[1] % 8];
    const uint32_t sessions = 1 + data[2] % 3, parallelism = 1 + (data[2] / 3) % 3;
    Block b(sessions, parallelism, type);
    if (!b.cb || !b.cb->rst.run) return result;
    SQLU_BAGT_CB* cb = b.cb;
    if (!cb->rst.buffers) cb->rst.buffers = b.buffers.data();
    std::vector<uint8_t> area(kArea);
    size_t at = 3;
    int32_t action = firstAction;
    while (at + kHeadBytes <= size) {
        const uint8_t* h = data + at;
        const bool toReader = (h[0] & 1) == 0;
        const uint32_t kind = h[2] % 43;
        const uint32_t claimed = uint32_t(h[3]) | uint32_t(h[4]) << 8;
        at += kHeadBytes;
        const size_t length = std::min<size_t>({claimed, size - at, kArea});
        std::fill(area.begin(), area.end(), 0);
        std::memcpy(area.data(), data + at, length);
        at += length;
        auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area.data());
        head->kind = kind;
        head->length = claimed;
        if (kind == sqluKind::SQLU_MEDIA_HEADER_MSG) {
            auto* m = reinterpret_cast<SQLU_MEDIA_HEADER_MSG*>(area.data());
            m->bufferSize = std::min(m->bufferSize, kMaxBufferSize);
        }
        cb->state = 0;
        int32_t answer = 0;
        if (toReader) {
            cb->rst.run->current = sqludFirstMC(cb) + h[1] % sessions;
            answer = sqludHandleMCMsg(&action, cb, area.data(), kind);
        } else {
            if (kind == sqluKind::SQLU_END_OF_RESTORE_MSG && (type == 0 || type == 4)) continue;
            const uint32_t entry = 3 + h[1] % cb->bufManCount;
            answer = sqludHandleBMMsg(&action, cb, entry, area.data(), kind);
        }
        ++result.handled;
        if (answer) ++result.answered;
        if (answer > 100000 || answer < -100000) {
            result.failure = "an answer that is no code: " + std::to_string(answer);
            return result;
        }
        if (!validState(cb->state)) {
            result.failure = "a state outside 0, 1, 2 and 4: " + std::to_string(cb->state);
            return result;
        }
        if (cb->errorRecord.ca.sqlerrml < 0 || cb->errorRecord.ca.sqlerrml > 70) {
            result.failure = "tokens past their 70 bytes: " + std::to_string(cb->errorRecord.ca.sqlerrml);
            return result;
        }
        // A handler that ended the conversation is given the next record
        // all the same; what it sent stays in the queues, which go with the block.
        if (action == SQLUD_ACTION_INTERNAL_TERMINATE || action == SQLUD_ACTION_TERMINATE) action = firstAction;
    }
    return result;
}
