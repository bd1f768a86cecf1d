// What the backup tests share: a test install whose bin/ holds the
// compression library and its test builds, an agent block with a real queue
// set (one buffer manipulator, one media controller), a buffer
// manipulator's block on it, the test's own ends of the queues to play the
// agent and the media controller, transfer buffers, and the diagnostic log.
#pragma once

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "imageformat.h"
#include "kvtnumbers.h"
#include "sqloedu.h"
#include "sqlt.h"
#include "sqlubackup.h"
#include "sqlubcompr.h"
#include "targetpaths.h"

namespace bkuptest {

inline sqluMediaHeaderFields imageFields() {
    sqluMediaHeaderFields f;
    std::snprintf(f.alias, sizeof f.alias, "SAMPLE");
    std::snprintf(f.database, sizeof f.database, "SAMPLE");
    std::snprintf(f.instance, sizeof f.instance, "KVTT");
    std::snprintf(f.timestamp, sizeof f.timestamp, "20261229120000");
    return f;
}

class Env {
public:
    explicit Env(uint32_t bufferSize = 65536, int32_t action = 0) {
        namespace fs = std::filesystem;
        const fs::path bin = fs::path(install_.install()) / "bin";
        fs::create_directories(bin);
        for (const char* file : {KVTCOMPR_LIBRARY, KVTCOMPR_ZLIB_LIBRARY, KVTCOMPR_NODECOMP_LIBRARY})
            fs::create_symlink(file, bin / fs::path(file).filename());
        edus_.resize(5);
        EXPECT_EQ(sqluCreateQueueSet(edus_.data(), 1, 1, kvtEduCurrentId()), 0);
        agent.eduList = edus_.data();
        agent.requestCopy = &agent.request;
        sqluPutMediaHeader(imageFields(), agent.mediaHeader);
        std::snprintf(agent.identity.alias, sizeof agent.identity.alias, "SAMPLE");
        agent.request.bufferPages = bufferSize / 4096;
        bm.agent = &agent;
        bm.action = action;
        bm.eduId = kvtEduCurrentId();
        bm.eduEntry = &edus_[3];
        bm.bufferSize = bufferSize;
        std::memcpy(bm.agentQueue, edus_[0].queue.name, SQLO_QUEUE_NAME_SIZE);
        std::memcpy(bm.emptyQueue, edus_[1].queue.name, SQLO_QUEUE_NAME_SIZE);
        std::memcpy(bm.fullQueue, edus_[2].queue.name, SQLO_QUEUE_NAME_SIZE);
        std::memcpy(bm.listenQueue, edus_[3].queue.name, SQLO_QUEUE_NAME_SIZE);
        std::snprintf(bm.object.name, sizeof bm.object.name, "SYSCATSPACE.T1");
        EXPECT_EQ(sqluOpenQueue(&agentQ, edus_[0].queue.name, 0), 0);
        EXPECT_EQ(sqluOpenQueue(&emptyQ, edus_[1].queue.name, 1), 0);
        EXPECT_EQ(sqluOpenQueue(&fullQ, edus_[2].queue.name, 1), 0);
        EXPECT_EQ(sqluOpenQueue(&listenQ, edus_[3].queue.name, 1), 0);
        sqluEduSignalsInit(&edus_[3].signals);
    }
    ~Env() {
        (void)sqlubBufManTerm(&bm);
        for (SQLO_QUE_DESC* q : {&agentQ, &emptyQ, &fullQ, &listenQ}) (void)sqluCloseQueue(q);
        sqluDestroyQueueSet(edus_.data(), uint32_t(edus_.size()));
        if (agent.compression.options) (void)sqlofmblkEx(agent.compression.options);
        sqlubComprResetPoison();
    }
    Env(const Env&) = delete;
    Env& operator=(const Env&) = delete;

    // The buffer manipulator's queues opened as its set-up opens them.
    void openBufManQueues() {
        ASSERT_EQ(sqluOpenQueue(&bm.agentQ, bm.agentQueue, 2), 0);
        ASSERT_EQ(sqluOpenQueue(&bm.listenQ, bm.listenQueue, 0), 0);
        ASSERT_EQ(sqluOpenQueue(&bm.emptyQ, bm.emptyQueue, 1), 0);
        ASSERT_EQ(sqluOpenQueue(&bm.fullQ, bm.fullQueue, 1), 0);
        bm.setup.agentQueueOpen = bm.setup.listenQueueOpen = bm.setup.emptyQueueOpen = bm.setup.fullQueueOpen = 1;
    }
    // `count` empty transfer buffers of the block's size on the empty-buffer queue.
    void addBuffers(int count) {
        for (int i = 0; i < count; ++i) {
            storage_.push_back(std::make_unique<std::vector<uint8_t>>(bm.bufferSize, 0xEE));
            buffers_.push_back(std::make_unique<SQLU_XFER_BUFFER>());
            SQLU_XFER_BUFFER* b = buffers_.back().get();
            b->size = bm.bufferSize;
            b->data = storage_.back()->data();
            giveEmpty(b);
        }
    }
    void giveEmpty(SQLU_XFER_BUFFER* b) {
        SQLU_BUF_ADDR_MSG m{};
        m.head = {sizeof m, sqluKind::SQLU_BUFADDR_MSG, 0, 0};
        m.buffer = b;
        ASSERT_EQ(sqluWriteBufAddr(&emptyQ, &m, nullptr), 0);
    }
    // The next buffer on `q` (the full- or empty-buffer queue), null when none comes within a second.
    SQLU_XFER_BUFFER* take(SQLO_QUE_DESC* q) {
        SQLU_BUF_ADDR_MSG m{};
        m.head.length = sizeof m;
        int32_t notBuffer = 0;
        return sqluReadBufAddr(q, &m, 0, 1, &notBuffer, nullptr) == 0 ? m.buffer : nullptr;
    }
    // The next message to the agent, kind 0 when none comes within a second.
    SQLU_ERROR_MSG agentMessage() {
        SQLU_ERROR_MSG m{};
        m.head.length = sizeof m;
        if (sqluReadMsg(&agentQ, &m.head, 0, 1, nullptr) != 0) m.head.kind = 0;
        return m;
    }
    std::string diagLog() const {
        char folder[SQLT_DIAG_PATH_SIZE] = {};
        sqltGetDiagPath(folder, 1);
        std::ifstream in(std::string(folder) + "/kvtdiag.log");
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    std::string install() const { return install_.install(); }
    std::string file(const std::string& name) const { return scratch_.file(name); }
    // The compression request: a library name ("" the default) and options.
    void compress(const std::string& library, const std::string& options, uint32_t exclude = 0) {
        agent.request.compress = 1;
        agent.request.excludeLibrary = exclude;
        std::snprintf(agent.request.comprLibrary, sizeof agent.request.comprLibrary, "%s", library.c_str());
        options_ = options;
        agent.request.comprOptions = options_.c_str();
        agent.request.comprOptionsLength = uint32_t(options_.size());
    }

    SQLU_BAGT_CB agent;
    SQLU_BUFMAN_CB bm;
    SQLO_QUE_DESC agentQ{}, emptyQ{}, fullQ{}, listenQ{};

private:
    zqtest::KvtTestInstall install_{1, {}, {}};
    zqtest::ScratchFolder scratch_{"bkuptest"};
    std::vector<SQLU_EDU_ENTRY> edus_;
    std::vector<std::unique_ptr<std::vector<uint8_t>>> storage_;
    std::vector<std::unique_ptr<SQLU_XFER_BUFFER>> buffers_;
    std::string options_;
};

// The sqlca's tokens, split at 0xFF.
inline std::vector<std::string> tokens(const sqlca& ca) {
    std::vector<std::string> out(1);
    for (int i = 0; i < ca.sqlerrml; ++i) {
        if (uint8_t(ca.sqlerrmc[i]) == 0xFF) out.emplace_back();
        else out.back() += ca.sqlerrmc[i];
    }
    return out;
}

}  // namespace bkuptest
