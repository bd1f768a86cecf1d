// The load's reader of server files as an EDU of its own on real queues:
// the test plays the agent (initiate, continue, end of load) and the
// formatter (it takes each filled buffer and gives it back empty). The
// reader sleeps on its two queues between messages: a buffer given back
// and a control message each wake it, whichever queue it comes on.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "boundedwait.h"
#include "kvtnumbers.h"
#include "sqloedu.h"
#include "sqloque.h"
#include "sqlulmsgs.h"
#include "sqlultbuf.h"
#include "sqluvld.h"

namespace {

// Every read of the test waits at most this many seconds for the reader.
constexpr int32_t kWaitSeconds = 30;
constexpr int32_t kBufferBytes = 4096;

struct Queue {
    SQLO_QUE_DESC desc{};
    char name[SQLO_QUEUE_NAME_SIZE] = {};
    Queue() { EXPECT_EQ(sqloique(&desc, name, SQLO_QUE_CREATE_DEFAULT), 0); }
    ~Queue() { (void)sqlodque(&desc); }
};

class FileReader {
public:
    explicit FileReader(const std::string& file) {
        std::strncpy(parms_.agentQName, agent.name, sizeof parms_.agentQName - 1);
        std::strncpy(parms_.mrQName, buffers.name, sizeof parms_.mrQName - 1);
        std::strncpy(parms_.frmQName, formatter.name, sizeof parms_.frmQName - 1);
        parms_.fileType = '1';
        parms_.numFormatters = 1;
        parms_.interrupted = &interrupted_;
        SQLU_EDU_PARMS edu{};
        edu.queueName = own.name;
        edu.context = &parms_;
        SQLO_EDU_SPAWN_ATTRS a{};
        std::strncpy(a.name, "kvtlmr", sizeof a.name - 1);
        EXPECT_EQ(sqloSpawnEDU(sqlulFileReaderMain, &edu, sizeof edu, &a, &id_), 0);
        SQLU_LOAD_INIT_MSG init{};
        sqlulMsgHeader(&init.head, sizeof init, sqluKind::SQLU_INITIATE_MSG, 0);
        std::strncpy(init.names, file.c_str(), SQLU_INIT_MEDIA_NAME_SIZE - 1);
        EXPECT_EQ(sqlowque(&own.desc, &init, SQLU_MSG_PRIORITY_CONTROL), 0);
        EXPECT_EQ(fromAgentQueue(), sqluKind::SQLU_PARMSOK_MSG);
        control(sqluKind::SQLU_CONTINUE_MSG);
        EXPECT_EQ(fromAgentQueue(), sqluKind::SQLU_MEDIA_TYPE_MSG);
        for (auto& b : storage_) {
            b.bytes.assign(kBufferBytes, 0);
            b.tbuf.eyeCatcher = SQLU_TBUF_EYECATCHER;
            b.tbuf.bufferSize = kBufferBytes;
            b.tbuf.ptrBuffer = b.bytes.data();
        }
    }
    ~FileReader() {
        if (!ended_) end(sqluKind::SQLU_END_OF_LOAD_MSG);
    }

    void control(uint32_t kind) {
        SQLU_CTL_MSG m{};
        sqlulMsgHeader(&m.head, sizeof m, kind, 0);
        EXPECT_EQ(sqlowque(&own.desc, &m, SQLU_MSG_PRIORITY_CONTROL), 0);
    }
    // An empty buffer onto the reader's buffer queue, as a formatter gives one back.
    void giveBack(SQLU_TBUF* b) {
        b->usedSize = 0;
        SQLU_TBUF_ADDR_MSG m{};
        sqlulMsgHeader(&m.head, sizeof m, sqluKind::SQLU_BUFADDR_MSG, 0);
        m.buffer = b;
        EXPECT_EQ(sqlowque(&buffers.desc, &m, SQLU_MSG_PRIORITY_BUFFER), 0);
    }
    SQLU_TBUF* buffer(size_t i) { return &storage_[i].tbuf; }
    // The next filled buffer the reader sent the formatter, or null when
    // none came within the bound.
    SQLU_TBUF* filled() {
        SQLU_MSG_AREA a;
        a.capacity = SQLU_MSG_AREA_SIZE;
        const int rc = sqlorque2(&formatter.desc, &a, SQLU_MSG_READ_OPTION, kWaitSeconds);
        EXPECT_EQ(rc, 0) << "no filled buffer within " << kWaitSeconds << " s";
        if (rc != 0) return nullptr;
        EXPECT_EQ(a.head.kind, uint32_t(sqluKind::SQLU_BUFADDR_MSG));
        return a.bufaddr.buffer;
    }
    // The kind of the reader's next message to the agent (its warning's code in *code).
    uint32_t fromAgentQueue(int32_t* code = nullptr) {
        SQLU_MSG_AREA a;
        a.capacity = SQLU_MSG_AREA_SIZE;
        const int rc = sqlorque2(&agent.desc, &a, SQLU_MSG_READ_OPTION, kWaitSeconds);
        EXPECT_EQ(rc, 0) << "no message to the agent within " << kWaitSeconds << " s";
        if (rc != 0) return 0;
        if (code && a.head.kind == sqluKind::SQLU_WARNING_MSG) *code = a.warning.ca.sqlcode;
        return a.head.kind;
    }
    // Ends the reader with `kind` (end of load or terminate): it answers
    // its end of load and its EDU ends.
    void end(uint32_t kind) {
        ended_ = true;
        control(kind);
        EXPECT_EQ(fromAgentQueue(), sqluKind::SQLU_END_OF_LOAD_MSG);
        const ::testing::AssertionResult gone =
            zqtest::waitUntil([this] { return !sqlo_does_thread_exist_as_an_EDU(id_); }, "the file reader's end");
        if (!gone) zqtest::failStuck(gone.message());
        EXPECT_EQ(kvtEduJoin(id_), 0);
    }
    // Waits until the reader's EDU sleeps on its queues.
    ::testing::AssertionResult asleep() {
        KVT_EDU_INFO info{};
        return zqtest::waitUntil(
            [&] { return kvtEduGetInfo(id_, &info) == 0 && std::strncmp(info.waitingOn, "queues", 6) == 0; },
            "the file reader's sleep on its queues");
    }

    Queue own, buffers, agent, formatter;

private:
    struct Storage {
        std::vector<uint8_t> bytes;
        SQLU_TBUF tbuf{};
    };
    SQLU_MR_PARMS parms_{};
    volatile int32_t interrupted_ = 0;
    uint32_t id_ = 0;
    bool ended_ = false;
    Storage storage_[3];
};

std::string linesOf(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) text += "row " + std::to_string(i) + ",some text of the row\n";
    return text;
}

std::string fileWith(const zqtest::ScratchFolder& folder, const std::string& text) {
    const std::string path = (folder.path() / "input.del").string();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// Three buffers circulate: each filled one comes back empty only after the
// reader fell asleep, so that every buffer wakes it. The file arrives whole
// and in order, in buffers of whole records, and its end is reported.
TEST(LoadFileReader, EveryBufferGivenBackWakesTheReaderAndTheFileArrivesWholeInOrder) {
    zqtest::ScratchFolder folder("filereader");
    const std::string text = linesOf(2000);
    FileReader r(fileWith(folder, text));
    for (size_t i = 0; i < 3; ++i) r.giveBack(r.buffer(i));
    std::string got;
    int32_t code = 0;
    for (;;) {
        SQLU_TBUF* b = r.filled();
        ASSERT_NE(b, nullptr);
        const std::string part(reinterpret_cast<const char*>(b->ptrBuffer), size_t(b->usedSize));
        ASSERT_FALSE(part.empty());
        ASSERT_EQ(part.back(), '\n') << "a buffer ends inside a record";
        got += part;
        if (got.size() == text.size()) break;
        ASSERT_TRUE(r.asleep());
        r.giveBack(b);
    }
    EXPECT_EQ(got, text);
    EXPECT_EQ(r.fromAgentQueue(&code), uint32_t(sqluKind::SQLU_WARNING_MSG));
    EXPECT_EQ(code, 98);
    r.end(sqluKind::SQLU_END_OF_LOAD_MSG);
}

// A terminate while the reader sleeps with every buffer out (the
// formatters keep them, as an interrupted load's do) ends it at once.
TEST(LoadFileReader, ATerminateWhileEveryBufferIsOutEndsTheSleepingReader) {
    zqtest::ScratchFolder folder("filereader");
    FileReader r(fileWith(folder, linesOf(5000)));
    for (size_t i = 0; i < 3; ++i) r.giveBack(r.buffer(i));
    for (int i = 0; i < 3; ++i) ASSERT_NE(r.filled(), nullptr);
    ASSERT_TRUE(r.asleep());
    r.end(sqluKind::SQLU_TERMINATE_MSG);
}

}  // namespace
