// A restore agent's block for the run's handler tests: a request of
// `sessions` local media and `parallelism` buffer manipulators, its EDU
// list with real queues, the media readers' shared slots, and made-up
// thread ids for the entries so that the test speaks as any of them.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "restoredatastart.h"
#include "restorerun.h"
#include "sqlu.h"
#include "sqlubackup.h"
#include "sqlubagt.h"
#include "utilqueues.h"

namespace restoretest {

constexpr uint32_t kFakeIds = 7000;

struct RunBlock {
    SQLU_BAPP_CB request;
    sqlu_media_list media{};
    std::vector<sqlu_media_entry> local;
    SQLU_BAGT_CB* cb = nullptr;

    RunBlock(uint32_t sessions, uint32_t parallelism, int32_t type = 0, char mediaType = 'L') : local(sessions) {
        std::memcpy(request.eyecatcher, "SQLURACB", 8);
        media.media_type = mediaType;
        media.sessions = int32_t(sessions);
        for (uint32_t i = 0; i < sessions; ++i)
            std::snprintf(local[i].media_entry, sizeof local[i].media_entry, "/images/session%u", i);
        media.target.media = local.data();
        request.mediaList = &media;
        sqlca ca{};
        EXPECT_EQ(sqlubAllocAgentCB(&cb, &request, parallelism, nullptr, true, &ca), 0);
        EXPECT_EQ(sqlubCheckMediaList(cb), 0);
        std::memcpy(cb->eyecatcher, "SQLURAGT", 8);
        cb->restore.restoreType = type;
        std::strcpy(cb->restore.sourceAlias, "SAMPLE");
        std::strcpy(cb->restore.targetDbName, "SAMPLE");
        cb->restore.targetIdentity = 0x5EED0001;
        cb->rst.bufferCount = 4;
        cb->bufManCount = parallelism;
        EXPECT_EQ(sqludCreateEDUList(cb), 0);
        cb->mediaSeq = new SQLU_SEQ_SHARED();
        sqluInitSeqShared(cb->mediaSeq);
        for (uint32_t i = 3; i < cb->eduCount; ++i) {
            cb->eduList[i].eduId = kFakeIds + i;
            EXPECT_EQ(sqluEduSignalsInit(&cb->eduList[i].signals), 0);
        }
    }
    ~RunBlock() {
        if (!cb) return;
        sqludEndDataRestore(cb);
        for (uint32_t i = 3; i < cb->eduCount; ++i) sqluEduSignalsTerm(&cb->eduList[i].signals);
        if (cb->queuesMade) sqluDestroyQueueSet(cb->eduList, cb->eduCount);
        delete[] cb->rst.run->edus;
        delete cb->rst.run;
        cb->rst.run = nullptr;
        sqlubFreeAgentCB(cb);
    }
    RunBlock(const RunBlock&) = delete;
    RunBlock& operator=(const RunBlock&) = delete;

    SQLUD_RUN& run() { return *cb->rst.run; }
    SQLUD_EDU_STATE& edu(uint32_t i) { return cb->rst.run->edus[i]; }
    uint32_t firstMc() const { return 3 + cb->bufManCount; }
    // The next message on an entry's queue (none waited for): its bytes.
    std::vector<uint8_t> take(uint32_t entry) {
        std::vector<uint8_t> area(2048, 0);
        auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area.data());
        head->length = uint32_t(area.size());
        if (sqluReadMsg(&cb->eduList[entry].queue.handle, head, 2, 0, nullptr) != 0) return {};
        area.resize(head->length);
        return area;
    }
    uint32_t kindOn(uint32_t entry) {
        const std::vector<uint8_t> m = take(entry);
        return m.size() >= 16 ? reinterpret_cast<const SQLU_MSG_HEAD*>(m.data())->kind : 0xFFFF;
    }
    uint32_t queued(uint32_t entry) {
        uint32_t n = 0;
        (void)sqloqque(&cb->eduList[entry].queue.handle, &n);
        return n;
    }
    // Marks the slots of sequences 1 to n read ('3').
    void slotsDone(int32_t n) {
        for (int32_t i = 1; i <= n; ++i) cb->mediaSeq->slots[i] = '3';
    }
};

// A message of `kind` in an area of the agent's size.
template <typename T>
std::vector<uint8_t> message(uint32_t kind, const T& body) {
    std::vector<uint8_t> area(1780, 0);
    std::memcpy(area.data(), &body, sizeof body);
    auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area.data());
    head->kind = kind;
    head->length = sizeof body;
    return area;
}

inline std::vector<std::string> tokens(const sqlca& ca) {
    std::vector<std::string> out(1);
    for (int i = 0; i < ca.sqlerrml; ++i) {
        if (uint8_t(ca.sqlerrmc[i]) == 0xFF) out.emplace_back();
        else out.back() += ca.sqlerrmc[i];
    }
    return out;
}

}  // namespace restoretest
