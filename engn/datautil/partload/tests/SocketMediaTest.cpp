// The media controller's socket device over real loopback TCP: the device
// opens a listening data socket, tells its port on the controller's queue,
// and a sender thread's formatted data blocks reach the media buffers
// through the controller's read routine; the load utilities beside it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "loopbackports.h"
#include "partloadtestsupport.h"
#include "sqloque.h"
#include "sqlumciblkh.h"
#include "sqlumedia.h"
#include "sqluNodeArray.h"
#include "sqluSocket.h"
#include "sqluint.h"
#include "sqlusBufferFormat.h"
#include "sqlusockdev.h"

namespace {

using partloadtest::block;
using partloadtest::endMark;
using partloadtest::TestPool;

// A media buffer as the controller aligns it: room in front of the data.
struct MediaBuffer {
    MediaBuffer() : memory(3 * 32768) {
        buffer.data = memory.data() + 40000;
        buffer.size = 32768;
    }
    std::vector<uint8_t> memory;
    SQLU_XFER_BUFFER buffer;
};

// A controller block reading device type 'I' of a load, with its queue.
class SocketMedia : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(sqloique(&queue, queueName, 0), 0);
        b = std::make_unique<sqlumciblkh>();
        b->initiate()->deviceClass = 'I';
        b->action = SQLU_ACTION_LOAD;
        b->queues.agent = queue;
        b->socketDevice.kind = SQLUM_SOCKET_DEVICE_KIND;
        b->socketDevice.connections = 1;
        b->socketDevice.portWord = 0x5151;
        const unsigned low = zqtest::freePortRange(8);
        ASSERT_NE(low, 0u);
        b->socketDevice.lowPort = uint16_t(low);
        b->socketDevice.highPort = uint16_t(low + 7);
    }
    void TearDown() override {
        int32_t result[2] = {};
        (void)sqlusSocketMediaClose(&b->socketDevice, result);
        (void)sqlodque(&queue);
    }
    // The port message the device posted: the port, and the secret.
    int32_t postedPort() {
        int32_t area[32] = {sizeof area};
        EXPECT_EQ(sqlorque2(&queue, area, 0, 5), 0);
        EXPECT_EQ(area[0], 16 + SQLU_SOCKET_SECRET_SIZE);
        EXPECT_EQ(area[1], SQLUM_MSG_SOCKET_PORT);
        EXPECT_EQ(area[2], 2);
        EXPECT_EQ(uint32_t(area[3]), 0x5151u);
        std::memcpy(secret, &area[5], sizeof secret);
        return area[4];
    }
    // A sender on this host that writes `bytes` raw and closes.
    static void send(int32_t port, const uint8_t* secret, const std::string& bytes) {
        TestPool pool;
        sqluNodeArray nodes;
        ASSERT_EQ(nodes.init(pool.pool), 0);
        ASSERT_EQ(nodes.append(0), 0);
        nodes.states[0] = 0x3;
        nodes.ports[0] = port;
        sqluSocket out;
        ASSERT_EQ(out.init(&nodes, SQLU_SOCKET_CONNECT, pool.pool, nullptr), 0);
        out.setSecret(secret);
        ASSERT_EQ(out.iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1), 0);
        uint32_t n = 0;
        ASSERT_EQ(out.iSendBuffer(bytes.data(), uint32_t(bytes.size()), &n), 0);
        (void)out.iTerm();
        (void)nodes.term();
    }
    // One read through the controller's read routine into the buffer.
    int read(MediaBuffer& m, std::string* got) {
        b->buffer = &m.buffer;
        uint32_t length = m.buffer.size;
        const int rc = sqlumMediaController(b.get(), m.buffer.data, &length);
        got->assign(reinterpret_cast<const char*>(m.buffer.data), m.buffer.used);
        return rc;
    }

    zqtest::KvtTestInstall install{1, {}, {}};
    SQLO_QUE_DESC queue{};
    char queueName[SQLO_QUEUE_NAME_SIZE] = {};
    std::unique_ptr<sqlumciblkh> b;
    uint8_t secret[SQLU_SOCKET_SECRET_SIZE] = {};
};

// A device whose kind letter is not 'R', or no out result, is refused before
// anything is allocated: no information block, no socket, no message.
TEST_F(SocketMedia, AKindOtherThanRIsRefusedBeforeAnyAllocation) {
    datautiltest::DiagCapture diag;
    for (char kind : {'P', 'D', '\0'}) {
        b->socketDevice.kind = kind;
        int32_t result[2] = {7, 7};
        EXPECT_EQ(sqlusInitSocketMedia(b.get(), result), -2032) << kind;
        EXPECT_EQ(result[0], -2032);
        EXPECT_EQ(result[1], 0);
        EXPECT_EQ(b->socketDevice.deviceInfo, nullptr);
        EXPECT_EQ(b->socketDevice.state, nullptr);
    }
    b->socketDevice.kind = SQLUM_SOCKET_DEVICE_KIND;
    EXPECT_EQ(sqlusInitSocketMedia(b.get(), nullptr), -2032);
    EXPECT_EQ(sqlusInitSocketMedia(nullptr, nullptr), -2032);
    uint32_t waiting = 9;
    EXPECT_EQ(sqloqque(&queue, &waiting), 0);
    EXPECT_EQ(waiting, 0u);
    EXPECT_NE(diag.all().find("Invalid Input Parameter"), std::string::npos);
}

// The device information block's texts, and its close.
TEST_F(SocketMedia, TheDeviceInformationBlockNamesItsProduct) {
    sqlusDeviceInfo* info = nullptr;
    ASSERT_EQ(sqlusockAlloc(&info), 0);
    EXPECT_STREQ(info->name, "ZOVOVADEZI");
    EXPECT_STREQ(info->version, "5.0");
    EXPECT_STREQ(info->product, "KVT");
    EXPECT_EQ(info->reserved[0], nullptr);
    sqlumSocketDevice device;
    device.deviceInfo = info;
    device.state = &device;
    EXPECT_EQ(sqlusockClose(&device), 0);
    EXPECT_EQ(device.deviceInfo, nullptr);
    EXPECT_EQ(device.state, nullptr);
}

// Blocks of a sender reach the media buffers: whole records of a block that
// ends with one, the partial record kept; then a block larger than S with
// the carried partial in front moves the buffer's data back by the excess.
TEST_F(SocketMedia, BlocksReachTheMediaBufferWithTheCarriedRecordInFront) {
    int32_t result[2] = {};
    ASSERT_EQ(sqlusInitSocketMedia(b.get(), result), 0);
    EXPECT_EQ(result[0], 0);
    ASSERT_NE(b->socketDevice.state, nullptr);
    const int32_t port = postedPort();
    const std::string partial(20000, 'x');
    const std::string rest = std::string(19999, 'y') + "\n";
    const std::string first = "r1\n" + partial;
    std::string stream = block(0, SQLUS_TAG_COMPLETE_RECORD, int32_t(first.size()), int32_t(first.size()), 2, 9, first);
    stream += block(0, 0, int32_t(rest.size()), int32_t(rest.size()), int32_t(rest.size()) - 1, 0, rest);
    stream += endMark(0);
    zqtest::BoundedThread sender([&] { send(port, secret, stream); });
    MediaBuffer one, two, three;
    std::string got;
    ASSERT_EQ(read(one, &got), 0);
    EXPECT_EQ(got, "r1\n");
    EXPECT_EQ(b->socketDevice.trailer, 9);
    uint8_t* const before = two.buffer.data;
    ASSERT_EQ(read(two, &got), 0);
    const uint32_t excess = uint32_t(partial.size() + rest.size()) - 32768;
    EXPECT_EQ(two.buffer.data, before - excess) << "the data begin the excess earlier";
    EXPECT_EQ(got, partial + rest);
    EXPECT_EQ(read(three, &got), SQLU_MEDIA_ALL_DONE);
    EXPECT_EQ(got, "");
    sender.join("the sender");
    EXPECT_EQ(sqlusSocketMediaClose(&b->socketDevice, result), 0);
    EXPECT_EQ(b->socketDevice.state, nullptr);
    EXPECT_EQ(b->socketDevice.deviceInfo, nullptr);
}

// The interrupt word of the device stops its wait for a sender.
TEST_F(SocketMedia, TheInterruptWordStopsTheWaitForASender) {
    int32_t result[2] = {};
    ASSERT_EQ(sqlusInitSocketMedia(b.get(), result), 0);
    (void)postedPort();
    b->socketDevice.interrupt = 1;
    MediaBuffer m;
    std::string got;
    EXPECT_EQ(zqtest::within("the interrupted read", [&] { return read(m, &got); }), SQLU_SOCKET_RC_INTERRUPTED);
}

// The load's working directory: kind 2 the pool's folder only, any other
// kind the whole load folder.
TEST(SocketMediaUtilities, DeleteLoadDirRemovesThePoolsOrTheWholeFolder) {
    zqtest::ScratchFolder scratch{"loaddir"};
    const std::string path = scratch.folder("db") + "/";
    namespace fs = std::filesystem;
    fs::create_directories(path + "load/KVT0001A.PID/sub");
    std::ofstream(path + "load/KVT0001A.PID/sub/f") << "x";
    fs::create_directories(path + "load/KVT0001B.PID");
    sqluDeleteLoadDir(2, path.c_str(), 0x1A);
    EXPECT_FALSE(fs::exists(path + "load/KVT0001A.PID"));
    EXPECT_TRUE(fs::exists(path + "load/KVT0001B.PID"));
    sqluDeleteLoadDir(1, path.c_str(), 0x1B);
    EXPECT_FALSE(fs::exists(path + "load"));
    EXPECT_TRUE(fs::exists(path));
}

// An agent not shared between threads may always be acted for; a shared
// one only from its own thread.
TEST(SocketMediaUtilities, AgentThreadAndInterruptChecks) {
    sqle_agent_privatecb agent{};
    EXPECT_EQ(sqluIsAgentThread(&agent), 1);
    EXPECT_EQ(sqluIsAgentThread(nullptr), 1);
    EXPECT_EQ(sqluCheckInterrupt(nullptr), 0) << "no agent on this thread";
    sqle_appcb application{};
    agent.application = &application;
    EXPECT_EQ(sqluCheckInterrupt(&agent), 0);
    application.interrupted = 1;
    EXPECT_EQ(sqluCheckInterrupt(&agent), 1);
}

}  // namespace
