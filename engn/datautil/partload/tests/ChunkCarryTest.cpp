// The chunk carry-over of a socket stream as the media controller's fill
// runs it: a stream of chunks (8-byte header: tag, length; then the data)
// read through the controller's device read routine, each media buffer
// delivered holding the data of one chunk only. The stream comes from a
// real socket device fed by a sender thread, and from a local file.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "loopbackports.h"
#include "partloadtestsupport.h"
#include "sqlofile.h"
#include "sqloque.h"
#include "sqlumciblkh.h"
#include "sqlumedia.h"
#include "sqluNodeArray.h"
#include "sqluSocket.h"
#include "sqluint.h"
#include "sqlusBufferFormat.h"

namespace {

using partloadtest::TestPool;

std::string chunk(uint32_t tag, const std::string& data) {
    const uint32_t words[2] = {tag, uint32_t(data.size())};
    return std::string(reinterpret_cast<const char*>(words), 8) + data;
}

// A block of the stream's bytes as a sender's formatted data block.
std::string dataBlock(const std::string& bytes) {
    const int32_t n = int32_t(bytes.size());
    return partloadtest::block(0, 0, n, n, 0, 0, bytes);
}

struct MediaBuffer {
    MediaBuffer() : memory(4 * 32768) {
        buffer.data = memory.data() + 2 * 32768;
        buffer.size = 32768;
    }
    std::vector<uint8_t> memory;
    SQLU_XFER_BUFFER buffer;
};

class ChunkCarry : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqloique(&queue, queueName, 0), 0);
        b = std::make_unique<sqlumciblkh>();
        b->action = SQLU_ACTION_LOAD;
        b->socket = 1;
        b->queues.agent = queue;
    }
    void TearDown() override {
        int32_t result[2] = {};
        (void)sqlusSocketMediaClose(&b->socketDevice, result);
        if (b->file >= 0) (void)sqloclose(b->file);
        (void)sqlodque(&queue);
    }
    // A socket device of one sender that sends `blocks` and its end mark.
    void socketDevice(const std::vector<std::string>& blocks) {
        b->initiate()->deviceClass = 'I';
        b->socketDevice.kind = SQLUM_SOCKET_DEVICE_KIND;
        b->socketDevice.connections = 1;
        const unsigned low = zqtest::freePortRange(8);
        ASSERT_NE(low, 0u);
        b->socketDevice.lowPort = uint16_t(low);
        b->socketDevice.highPort = uint16_t(low + 7);
        int32_t result[2] = {};
        ASSERT_EQ(sqlusInitSocketMedia(b.get(), result), 0);
        int32_t area[32] = {sizeof area};
        ASSERT_EQ(sqlorque2(&queue, area, 0, 5), 0);
        const int32_t port = area[4];
        std::vector<uint8_t> secret(SQLU_SOCKET_SECRET_SIZE);
        std::memcpy(secret.data(), &area[5], secret.size());
        sender = std::make_unique<zqtest::BoundedThread>([port, blocks, secret] {
            TestPool pool;
            sqluNodeArray nodes;
            (void)nodes.init(pool.pool);
            (void)nodes.append(0);
            nodes.states[0] = 0x3;
            nodes.ports[0] = port;
            sqluSocket out;
            out.setSecret(secret.data());
            if (out.init(&nodes, SQLU_SOCKET_CONNECT, pool.pool, nullptr) != 0 ||
                out.iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1) != 0)
                return;
            std::string all;
            for (const std::string& one : blocks) all += dataBlock(one);
            all += partloadtest::endMark(0);
            uint32_t n = 0;
            (void)out.iSendBuffer(all.data(), uint32_t(all.size()), &n);
            (void)out.iTerm();
            (void)nodes.term();
        });
    }
    // One fill: what the buffer delivers, the bytes the read gave, the code.
    struct Fill {
        std::string data;
        uint32_t read;
        int rc;
    };
    Fill fill(uint32_t room = 32768) {
        MediaBuffer& m = *buffers.emplace_back(std::make_unique<MediaBuffer>());
        b->buffer = &m.buffer;
        uint32_t length = room;
        const int rc = sqlumCarryPartialRecord(b.get(), &m.buffer, &length);
        return {std::string(reinterpret_cast<const char*>(m.buffer.data), m.buffer.used), length, rc};
    }

    zqtest::KvtTestInstall install{1, {}, {}};
    SQLO_QUE_DESC queue{};
    char queueName[SQLO_QUEUE_NAME_SIZE] = {};
    std::unique_ptr<sqlumciblkh> b;
    std::unique_ptr<zqtest::BoundedThread> sender;
    std::vector<std::unique_ptr<MediaBuffer>> buffers;
};

// Two whole chunks in one read: two calls, the second without a read.
TEST_F(ChunkCarry, TwoChunksOfOneReadComeInTwoCalls) {
    socketDevice({chunk(1, "aaaaa") + chunk(2, "bbb")});
    const Fill first = fill();
    EXPECT_EQ(first.rc, 0);
    EXPECT_EQ(first.data, "aaaaa");
    EXPECT_EQ(first.read, 24u);
    const Fill second = fill();
    EXPECT_EQ(second.rc, 0);
    EXPECT_EQ(second.data, "bbb");
    EXPECT_EQ(second.read, 0u) << "no socket read for a carried chunk";
    EXPECT_EQ(b->carry.tag, 2u);
    EXPECT_EQ(fill().rc, SQLU_MEDIA_ALL_DONE);
    sender->join("the sender");
}

// A header cut by the end of one read is completed by the next read.
TEST_F(ChunkCarry, AHeaderSplitOverTwoReadsIsCompletedByTheNext) {
    const std::string second = chunk(7, "yyyyyy");
    socketDevice({chunk(1, "xxxx") + second.substr(0, 5), second.substr(5)});
    const Fill one = fill();
    EXPECT_EQ(one.data, "xxxx");
    const Fill two = fill();
    EXPECT_EQ(two.rc, 0);
    EXPECT_EQ(two.data, "yyyyyy");
    EXPECT_EQ(b->carry.tag, 7u);
    EXPECT_GT(two.read, 0u);
    EXPECT_EQ(fill().rc, SQLU_MEDIA_ALL_DONE);
    sender->join("the sender");
}

// A chunk longer than a buffer goes on in the next one; the chunks carried
// at the end of the data are all delivered, none lost.
TEST_F(ChunkCarry, ChunksLeftAtTheEndOfTheDataAreNotLost) {
    const std::string big(50000, 'L');
    const std::string first = chunk(1, big);
    socketDevice({first.substr(0, 30008), first.substr(30008) + chunk(2, "cc") + chunk(3, "ddd") + chunk(4, "e")});
    std::string all;
    std::vector<std::string> pieces;
    for (int i = 0; i < 12; ++i) {
        const Fill f = fill();
        if (f.rc == SQLU_MEDIA_ALL_DONE) break;
        ASSERT_EQ(f.rc, 0);
        pieces.push_back(f.data);
        all += f.data;
    }
    EXPECT_TRUE(all == big + "cc" + "ddd" + "e") << all.size() << " bytes came";
    ASSERT_GE(pieces.size(), 4u);
    EXPECT_EQ(pieces[pieces.size() - 3], "cc");
    EXPECT_EQ(pieces.back(), "e");
    sender->join("the sender");
}

// A local file read in pieces of every size from 1 to 40 bytes: every
// chunk's bytes arrive, in order, and no buffer mixes two chunks.
TEST_F(ChunkCarry, AnyCutOfTheStreamDeliversEveryChunkWhole) {
    std::string stream, expected;
    std::vector<std::string> chunks;
    for (uint32_t i = 0; i < 20; ++i) {
        const std::string data(i * 3 % 17, char('a' + i));
        chunks.push_back(data);
        stream += chunk(i, data);
    }
    zqtest::ScratchFolder scratch{"chunkcarry"};
    const std::string path = scratch.file("stream");
    std::ofstream(path, std::ios::binary) << stream;
    for (uint32_t room = 1; room <= 40; ++room) {
        b = std::make_unique<sqlumciblkh>();
        b->action = SQLU_ACTION_LOAD;
        b->socket = 1;
        b->queues.agent = queue;
        b->initiate()->deviceClass = 'L';
        b->deviceType = SQLUM_DEV_DISK;
        ASSERT_EQ(sqloopenp(path.c_str(), SQLO_OPEN_READ, 0, &b->file), 0);
        std::vector<std::string> got(chunks.size());
        for (int calls = 0; calls < 2000; ++calls) {
            const Fill f = fill(room);
            if (!f.data.empty()) {
                ASSERT_LT(b->carry.tag, chunks.size());
                got[b->carry.tag] += f.data;
                EXPECT_EQ(f.data.find_first_not_of(char('a' + b->carry.tag)), std::string::npos) << room;
            }
            if (f.rc != 0) break;
        }
        EXPECT_EQ(got, chunks) << "pieces of " << room;
        (void)sqloclose(b->file);
        b->file = -1;
    }
}

}  // namespace
