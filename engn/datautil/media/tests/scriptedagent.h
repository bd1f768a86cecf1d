// The peer a media controller talks to, scripted by the test: the agent's
// side of the queue set, the start of a controller as a real EDU, the
// messages the agent sends, and bounded reads of the replies.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "kvtnumbers.h"
#include "sqloedu.h"
#include "sqlumedia.h"

namespace mediatest {

// Creates the queues a media controller works with, passes their names through parms_, and plays
// the other end in the order the test calls. Control messages go to the controller's own queue
// unless another is named, buffers travel over the full and empty queues, and replies are read
// from the agent queue with a time limit, so a silent controller gives an empty result instead of
// a hang. start() hands the thread pointers into this object, which must therefore stay in place
// until waitEnded() has joined the thread.
class ScriptedAgent {
public:
    // The list holds the agent queue at 0, the empty-buffer queue at 1, the full-buffer queue at 2
    // and the controller's own entry at 3. fullQueues must be at least 1, because queue 0 of the
    // full ones comes from the set. The checks are EXPECT since gtest's ASSERT macros cannot be
    // used in a constructor.
    explicit ScriptedAgent(SQLU_SEQ_SHARED* shared, uint32_t fullQueues = 1) : fullCount_(fullQueues) {
        list_.resize(3 + 1);
        agentId_ = kvtEduCurrentId();
        EXPECT_EQ(sqluCreateQueueSet(list_.data(), 0, 1, agentId_), 0);
        for (uint32_t i = 1; i < fullQueues; ++i) {
            extraFull_.emplace_back();
            extraNames_.emplace_back();
            EXPECT_EQ(sqluCreateQueue(&extraFull_.back(), extraNames_.back().data()), 0);
        }
        // With fullQueues = 3 the names are the set's entry 2, then extras 0 and 1. The vector
        // must not be resized after this, as parms_.fullQueues points into its storage.
        fullNames_.resize(fullQueues);
        std::memcpy(fullNames_[0].data(), list_[2].queue.name, SQLO_QUEUE_NAME_SIZE);
        for (uint32_t i = 1; i < fullQueues; ++i) fullNames_[i] = extraNames_[i - 1];
        std::memcpy(parms_.agentQueue, list_[0].queue.name, SQLO_QUEUE_NAME_SIZE);
        std::memcpy(parms_.emptyQueue, list_[1].queue.name, SQLO_QUEUE_NAME_SIZE);
        std::memcpy(parms_.fullQueue, list_[2].queue.name, SQLO_QUEUE_NAME_SIZE);
        parms_.fullQueues = reinterpret_cast<const char(*)[SQLO_QUEUE_NAME_SIZE]>(fullNames_.data());
        parms_.fullCount = fullQueues;
        parms_.agentEduId = agentId_;
        parms_.seq = shared;
        // The signals must be ready before start(), since waitEnded() waits on them for the
        // thread's end.
        EXPECT_EQ(sqluEduSignalsInit(&list_[3].signals), 0);
        EXPECT_EQ(sqluOpenQueue(&agent_, list_[0].queue.name, SQLO_QUE_OPEN_READ), 0);
        EXPECT_EQ(sqluOpenQueue(&listen_, list_[3].queue.name, SQLO_QUE_OPEN_READ_WRITE), 0);
        EXPECT_EQ(sqluOpenQueue(&empty_, list_[1].queue.name, SQLO_QUE_OPEN_READ_WRITE), 0);
        full_.resize(fullQueues);
        for (uint32_t i = 0; i < fullQueues; ++i) EXPECT_EQ(sqluOpenQueue(&full_[i], fullNames_[i].data(), SQLO_QUE_OPEN_READ_WRITE), 0);
    }
    // Order matters: the thread is told to stop and waited for first, then the descriptors are
    // closed, and only then are the queues destroyed. A test that has already seen waitEnded()
    // succeed sends no terminate message.
    ~ScriptedAgent() {
        if (running_) {
            SQLU_CTL_MSG t{};
            (void)sqluSendCtlMsg(&listen_, &t.head, sqluKind::SQLU_TERMINATE_MSG, 0, agentId_, nullptr);
            waitEnded();
        }
        sqluCloseQueue(&agent_);
        sqluCloseQueue(&listen_);
        sqluCloseQueue(&empty_);
        for (auto& q : full_) sqluCloseQueue(&q);
        for (auto& q : extraFull_) sqluDestroyQueue(&q);
        sqluEduSignalsTerm(&list_[3].signals);
        sqluDestroyQueueSet(list_.data(), uint32_t(list_.size()));
    }

    sqlumMCParms& parms() { return parms_; }
    uint32_t id() const { return agentId_; }

    // Starts the writer (sqlumMCMain) or reader (sqlumMRMain) as an EDU.
    void start(SQLO_EDU_ENTRY body, const char* name = "kvtmed") {
        // The start block is a member, not a local, so it is still there when the new thread reads
        // it after this method has returned.
        start_.bufferSet = nullptr;
        start_.entry = &list_[3];
        start_.parms = &parms_;
        start_.childEntry = &list_[3];
        SQLO_EDU_SPAWN_ATTRS attrs{};
        std::snprintf(attrs.name, sizeof attrs.name, "%s", name);
        ASSERT_EQ(sqloSpawnEDU(body, &start_, sizeof start_, &attrs, &edu_), 0);
        running_ = true;
    }
    // True when the controller's thread ended within the bound; the thread
    // is then joined, so that its entry may go.
    bool waitEnded(int32_t ms = 20000) {
        // On a timeout running_ stays true, so the destructor sends its terminate message and
        // waits once more.
        const bool ended = sqluEduWaitEnded(&list_[3].signals, ms) == 0;
        if (ended) {
            (void)kvtEduJoin(edu_);
            running_ = false;
        }
        return ended;
    }

    // A failed ASSERT leaves only this method, not the calling test, which runs on to its next
    // check.
    void send(SQLU_MSG_HEAD* m) { ASSERT_EQ(sqluWriteMsg(&listen_, m, nullptr), 0); }
    // Passing full() as the queue puts the message behind the buffers already written there, which
    // is how an end-of-stream message arrives after the data.
    void control(uint32_t kind, SQLO_QUE_DESC* q = nullptr) {
        SQLU_END_MSG m{};
        ASSERT_EQ(sqluSendCtlMsg(q ? q : &listen_, &m.head, kind, 0, agentId_, nullptr), 0);
    }
    // Fills in the length, kind and sender only; the action must already be set by the caller.
    void initiate(SQLU_INITIATE_MSG& init) {
        init.head.length = sizeof init;
        init.head.kind = sqluKind::SQLU_INITIATE_MSG;
        init.head.sender = agentId_;
        send(&init.head);
    }
    void buffer(SQLU_XFER_BUFFER* b, SQLO_QUE_DESC* q) {
        SQLU_BUF_ADDR_MSG m{};
        m.head = {sizeof m, sqluKind::SQLU_BUFADDR_MSG, 0, agentId_};
        m.buffer = b;
        ASSERT_EQ(sqluWriteBufAddr(q, &m, nullptr), 0);
    }
    // The next message of the agent queue within the bound (kind 0xFFFF: none).
    std::vector<uint8_t> reply(int32_t seconds = 20) { return readFrom(&agent_, seconds); }
    // Replaces last_, also on a timeout, when it becomes empty. The size check keeps a missing or
    // cut-off message from being read as a header.
    uint32_t replyKind(int32_t seconds = 20) {
        last_ = reply(seconds);
        return last_.size() >= 16 ? reinterpret_cast<const SQLU_MSG_HEAD*>(last_.data())->kind : 0xFFFF;
    }
    const std::vector<uint8_t>& last() const { return last_; }
    // Does not check the size or the kind: call it only after replyKind() has returned the kind
    // that matches T. The reference goes stale with the next replyKind().
    template <typename T>
    const T& lastAs() const {
        return *reinterpret_cast<const T*>(last_.data());
    }
    // The next buffer address on a queue within the bound, or null.
    SQLU_XFER_BUFFER* bufferFrom(SQLO_QUE_DESC* q, int32_t seconds = 20) {
        // A message of another kind is consumed too and gives null, just as a timeout does.
        std::vector<uint8_t> m = readFrom(q, seconds);
        if (m.size() < sizeof(SQLU_BUF_ADDR_MSG)) return nullptr;
        const auto* a = reinterpret_cast<const SQLU_BUF_ADDR_MSG*>(m.data());
        return a->head.kind == sqluKind::SQLU_BUFADDR_MSG ? a->buffer : nullptr;
    }
    SQLO_QUE_DESC* full(uint32_t i = 0) { return &full_[i]; }
    SQLO_QUE_DESC* empty() { return &empty_; }
    SQLO_QUE_DESC* listen() { return &listen_; }

private:
    std::vector<uint8_t> readFrom(SQLO_QUE_DESC* q, int32_t seconds) {
        std::vector<uint8_t> area(2048, 0);
        auto* head = reinterpret_cast<SQLU_MSG_HEAD*>(area.data());
        // The length field tells the read how much room there is, and afterwards holds the
        // message's own length, to which the area is cut.
        head->length = uint32_t(area.size());
        if (sqluReadMsg(q, head, 0, seconds, nullptr) != 0) return {};
        area.resize(head->length);
        return area;
    }

    uint32_t fullCount_;
    std::vector<SQLU_EDU_ENTRY> list_;
    std::vector<SQLO_QUE_DESC> extraFull_;
    std::vector<std::array<char, SQLO_QUEUE_NAME_SIZE>> extraNames_;
    std::vector<std::array<char, SQLO_QUEUE_NAME_SIZE>> fullNames_;
    std::vector<uint8_t> last_;
    std::vector<SQLO_QUE_DESC> full_;
    SQLO_QUE_DESC agent_{}, listen_{}, empty_{};
    sqlumMCParms parms_;
    sqlumMCStart start_;
    uint32_t agentId_ = 0;
    uint32_t edu_ = 0;
    bool running_ = false;
};

}  // namespace mediatest
