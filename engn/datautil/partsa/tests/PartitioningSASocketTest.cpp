// The partitioning sub-agent set up from its request over real loopback TCP
// of a test instance whose node file names this host: a sender thread's
// blocks come in on the sub-agent's listening socket, three receiver threads
// (the output partitions 0, 1, 2) take what it sends; every record reaches
// the partition that the test's own CRC-32 of its key bytes and the map
// name, each stream ends, a record refused on the way is counted; every
// socket brings the load's secret from the request.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "catalogtestutil.h"
#include "loopbackports.h"
#include "partloadtestsupport.h"
#include "partsatestsupport.h"
#include "sqluNodeArray.h"
#include "sqlusSARouter.h"
#include "sqluSocket.h"
#include "sqluTableInfo.h"
#include "sqlusBufferFormat.h"
#include "sqlusPartitioningSA.h"

namespace {

using partsatest::bucketOf;
using partsatest::testMap;

constexpr uint32_t kSlot = 32768;

// The load's secret that every data socket of this test brings.
const uint8_t* loadSecret() {
    static uint8_t secret[SQLU_SOCKET_SECRET_SIZE];
    for (int i = 0; i < SQLU_SOCKET_SECRET_SIZE; ++i) secret[i] = uint8_t(0x5A ^ (i * 7));
    return secret;
}

// One output partition: a listening socket of one peer and what came on it.
struct Receiver {
    void listen(SQLO_MEM_POOL pool) {
        const unsigned low = zqtest::freePortRange(8);
        ASSERT_NE(low, 0u) << "no free block of loopback ports";
        ASSERT_EQ(socket.initListen(1, int32_t(low), int32_t(low + 7), SQLU_SOCKET_LISTEN, pool, nullptr), 0);
        socket.setSecret(loadSecret());
        ASSERT_EQ(data.alloc(1, kSlot, pool), 0);
    }
    void receive() {
        std::vector<uint8_t> area(2 * kSlot + SQLUS_TAG_SIZE + 1);
        for (;;) {
            uint32_t bytes = 0;
            const int rc = data.read(&socket, &bytes);
            if (rc == SQLU_MEDIA_ALL_DONE) return;
            if (rc != 0) {
                result = rc;
                return;
            }
            uint32_t copied = 0;
            if ((result = data.flushToArea(area.data(), false, &copied)) != 0) return;
            records.append(reinterpret_cast<const char*>(area.data()), copied);
        }
    }
    ~Receiver() {
        (void)socket.iTerm();
        (void)data.cleanup();
    }
    sqluSocket socket;
    FormattedDataBuffer data;
    std::string records;
    int result = 0;
};

// The calling folder for the life of the object: a sub-agent without a
// database keeps its message file under the current folder.
struct InFolder {
    explicit InFolder(const std::filesystem::path& to) : back(std::filesystem::current_path()) {
        std::filesystem::current_path(to);
    }
    ~InFolder() { std::filesystem::current_path(back); }
    std::filesystem::path back;
};

TEST(PartitioningSA, TheSubAgentOverLoopbackSockets) {
    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder work("partsasock");
    InFolder inWork(work.path());
    datautiltest::DiagCapture diag;
    cattest::Pool pool;
    Receiver out[3];
    for (Receiver& r : out) r.listen(pool.pool);

    sqluTableInfo* info = pool.make<sqluTableInfo>();
    int16_t map[SQLUS_BUCKETS];
    for (int b = 0; b < SQLUS_BUCKETS; ++b) map[b] = testMap(uint32_t(b));
    info->partitionMap = map;
    info->partitionMapBytes = sizeof map;
    ASSERT_EQ(info->newLoadNodes(), 0);
    for (int n = 0; n < 3; ++n) {
        ASSERT_EQ(info->loadNodes->append(n), 0);
        info->loadNodes->states[n] |= SQLUS_OUTPUT_RECEIVES;
        info->loadNodes->ports[n] = out[n].socket.boundPort();
    }

    sqlusPartSA* sa = sqlusNewSubAgent<sqlusPartSA>(pool.pool);
    ASSERT_NE(sa, nullptr);
    sa->pool = pool.pool;
    ASSERT_EQ(sa->request.init(pool.pool), 0);
    sa->request.table = info;
    sa->request.inputKind = SQLUS_INPUT_DELIMITED;
    sa->request.connections = 1;
    const unsigned low = zqtest::freePortRange(8);
    ASSERT_NE(low, 0u);
    sa->request.lowPort = int32_t(low);
    sa->request.highPort = int32_t(low + 7);
    std::memcpy(sa->request.secret, loadSecret(), SQLU_SOCKET_SECRET_SIZE);
    std::unique_ptr<sqlusPartCacheEntry[]> columns(new sqlusPartCacheEntry[2]);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(columns[size_t(i)].init(pool.pool), 0);
    parthashtest::pointAt(columns[0], 1, 4, 0, nullptr);
    parthashtest::pointAt(columns[1], 257, 20, 0, nullptr);
    for (int i = 0; i < 2; ++i) {
        columns[size_t(i)].position = i + 1;
        columns[size_t(i)].columnNumber = i;
        columns[size_t(i)].flags = SQLUS_PCF_SET;
    }
    sa->request.columns = columns.get();
    sa->request.columnCount = 2;
    ASSERT_EQ(sa->setUp(), 0);

    std::vector<std::string> lines;
    std::string expected[3];
    for (int i = 0; i < 20000; ++i) {
        const int32_t number = i * 7919 - 100000;
        const std::string text = "k" + std::to_string(i % 977);
        lines.push_back(std::to_string(number) + "," + text + ",tail\n");
        expected[testMap(bucketOf(number, text))] += lines.back();
    }
    lines.insert(lines.begin() + 10000, "notanumber,x,y\n");
    const std::vector<std::string> medium = partsatest::blocksOf(lines);

    std::vector<std::unique_ptr<zqtest::BoundedThread>> receivers;
    for (Receiver& r : out) receivers.push_back(std::make_unique<zqtest::BoundedThread>([&r] { r.receive(); }));
    zqtest::BoundedThread sender([&] {
        sqluSocket s;
        sqluNodeArray node;
        EXPECT_EQ(node.init(pool.pool), 0);
        EXPECT_EQ(node.append(0), 0);
        node.states[0] = 0x3;
        node.ports[0] = sa->sockets.boundPort();
        EXPECT_EQ(s.init(&node, SQLU_SOCKET_CONNECT, pool.pool, nullptr), 0);
        s.setSecret(loadSecret());
        EXPECT_EQ(s.iOpenMedia(SQLU_MEDIA_ALL, SQLU_SOCKET_CONNECT, -1), 0);
        for (size_t at = 0; at < medium[0].size();) {
            uint32_t written = 0;
            const uint32_t n = uint32_t(std::min<size_t>(medium[0].size() - at, 7000));
            EXPECT_EQ(s.iSendBuffer(medium[0].data() + at, n, &written), 0);
            at += n;
        }
        (void)s.iTerm();
        (void)node.term();
    });
    EXPECT_EQ(sa->runPartitioning(), 0);
    sender.join("the sender");
    for (auto& r : receivers) r->join("a receiver");
    EXPECT_EQ(sa->recordsRead, 20001u);
    EXPECT_EQ(sa->rejected, 1u);
    EXPECT_EQ(sa->ca.sqlcode, SQLUS_WARN_REJECTED);
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(out[n].result, 0);
        EXPECT_EQ(out[n].records, expected[n]) << "partition " << n;
    }
    EXPECT_TRUE(std::filesystem::exists(work.path() / "load")) << "the message file under the work folder";
    EXPECT_EQ(sa->finish(), 0);
    sqlusFreeSubAgent(sa);
    info->partitionMap = nullptr;
    pool.drop(info);
}

}  // namespace
