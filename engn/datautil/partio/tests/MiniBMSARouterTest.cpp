// The mini buffer-manipulator sub-agent as the coordinator starts it: node
// 0 of the engine harness sends the request to node 1, whose router builds
// the sub-agent; its start reply carries the port, the coordinator's answer
// goes back, a partitioning sender streams records to that port, and the
// final reply comes only once node 1's partition file is on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "DatautilTestSupport.h"
#include "KvtEngineHarness.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "boundedwait.h"
#include "loopbackports.h"
#include "partloadtestsupport.h"
#include "sqleagent.h"
#include "sqluNodeArray.h"
#include "sqluSectionLinks.h"
#include "sqlusBDSChannel.h"
#include "sqlusMiniBMSA.h"
#include "sqlusReplyCallbacks.h"
#include "sqlusSARouter.h"

// Runs one mini buffer-manipulator request end to end between two nodes of the harness. The
// fixture registers the router as a hook and starts the serving nodes; the test then plays the
// coordinator on node 0. Its start receive fills in the port a sender thread connects to, and its
// final receive waits on the same channel while that thread streams. Results leave the lambda
// through captured locals and are checked once the harness has returned.
extern "C" int sqlusSubAgentRouter(sqle_agent_privatecb* agent, uint32_t requestCode);

namespace {

using partloadtest::TestPool;

// The start receive differs from the final one only in SQLUS_RECEIVE_ALL.
constexpr uint32_t kStartReceive = SQLUS_RECEIVE_ALL | SQLUS_RECEIVE_NO_WORD16;
constexpr uint32_t kFinalReceive = SQLUS_RECEIVE_NO_WORD16;

// A file that cannot be opened reads as an empty string, which the size check in the test then
// catches.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class MiniBMSARouter : public testing::Test {
protected:
    void SetUp() override {
        hooks.sqlusSubAgentRouter = reinterpret_cast<void*>(&sqlusSubAgentRouter);
        kvtDatautilRegister(&hooks);
        ASSERT_EQ(harness.servePartitions(), 0);
    }

    zqtest::KvtTestInstall install{3, {}, {}};
    zqtest::ScratchFolder scratch{"minibmrouter"};
    // Declared after scratch because it takes its folder from there; destruction in reverse order
    // ends the harness first.
    zqtest::KvtEngineHarness harness{scratch.folder("db"), 3};
    KVT_DATAUTIL_HOOKS hooks{};
};

TEST_F(MiniBMSARouter, TheCoordinatorsStartOfNode1WritesItsFileBeforeTheFinalReply) {
    const std::string base = scratch.file("data.del");
    std::string records;
    for (int r = 0; r < 2000; ++r) records += std::to_string(r) + ",\"row " + std::to_string(r) + "\"\n";
    uint8_t secret[SQLU_SOCKET_SECRET_SIZE];
    for (size_t i = 0; i < sizeof secret; ++i) secret[i] = uint8_t(0x5A + i);
    sqlca start{}, final{};
    // An ASSERT inside the lambda leaves only the lambda, so this stays -1 and the check after the
    // run fails.
    int rc = -1;
    uint32_t bytes = 0;
    bool sent = false;
    harness.run(
        [&](sqle_agent_privatecb* agent) {
            TestPool pool;
            sqlusMiniBMReq request;
            ASSERT_EQ(request.init(pool.pool), 0);
            ASSERT_EQ(sqluCreateChild(pool.pool, &request.files), 0);
            ASSERT_EQ(request.files->initList('C', 1), 0);
            std::strncpy(reinterpret_cast<char*>(request.files->entry(0) + SQLU_MEDIA_NAME_OFFSET), base.c_str(),
                         SQLU_MEDIA_TEXT - 1);
            ASSERT_EQ(sqluCreateChild(pool.pool, &request.output), 0);
            const unsigned low = zqtest::freePortRange(8);
            ASSERT_NE(low, 0u);
            request.output->lowPort = uint16_t(low);
            // The range includes both ends: low to low + 7 are the eight ports asked for.
            request.output->highPort = uint16_t(low + 7);
            std::memcpy(request.output->secret, secret, sizeof secret);
            request.connections = 1;
            // Entries 0, 1, 2, 3 map to nodes 0, 1, 2, 0, yet all 2000 records are expected in
            // node 1's file: what the sender streams there is written without consulting the map.
            for (int b = 0; b < SQLUS_PINFO_MAP_ENTRIES; ++b) request.partInfo.info.map[b] = int16_t(b % 3);
            // A length in bytes, two for each int16_t entry.
            request.partInfo.info.mapBytes = 2 * SQLUS_PINFO_MAP_ENTRIES;
            request.partInfo.info.keyCount = 1;
            request.partInfo.info.keys[0] = {497, 4};
            std::strcpy(request.partInfo.info.names[0], "ID");

            sqlusBDSChannel channel;
            rc = channel.init(pool.pool, agent, nullptr);
            if (rc == 0) rc = channel.create(SQLUS_REQUEST_SUBAGENT, 5, 1, 1, nullptr, nullptr);
            if (rc == 0) rc = request.transfer(&channel, SQLUS_MODE_SEND_DATA);
            if (rc == 0) rc = channel.sendRequest();
            sqluNodeArray list;
            (void)list.init(pool.pool);
            (void)list.append(1);
            std::vector<uint8_t> table(SQLUS_MAX_NODES * SQLUS_STATUS_ENTRY_SIZE, 0);
            sqlusPortReplyDesc startReply;
            (void)startReply.init(pool.pool);
            std::vector<sqluCSection*> slots(SQLUS_MAX_NODES, nullptr);
            slots[0] = &startReply;
            sqlusPortReplyCallback callback(&list);
            if (rc == 0) rc = channel.receive(slots.data(), kStartReceive, &callback, &start, table.data(), nullptr);
            if (rc == 0 && start.sqlcode == 0) {
                // Sending needs its own thread because this one goes on to wait for the final
                // reply. The port is read at index 1, the node number, although the list holds one
                // node.
                zqtest::BoundedThread sender([&] { sent = partloadtest::sendRecords(1, list.ports[1], secret, records); });
                sqlusMiniBMRep finalReply;
                (void)finalReply.init(pool.pool);
                slots[0] = &finalReply;
                rc = channel.receive(slots.data(), kFinalReceive, nullptr, &final, table.data(), nullptr);
                bytes = finalReply.stats.word;
                // Joined before sent is checked and before list, which the thread reads, is ended.
                sender.join("the partitioning sender");
                (void)finalReply.term();
            }
            (void)startReply.term();
            (void)list.term();
            (void)channel.term();
            (void)request.term();
        },
        0);
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(start.sqlcode, 0);
    EXPECT_EQ(final.sqlcode, 0);
    EXPECT_TRUE(sent);
    // Counts record bytes alone, without the header.
    EXPECT_EQ(bytes, records.size());
    const std::string file = readFile(base + ".001");
    // Keeps the subtraction in the tail comparison below from wrapping when the file is too short.
    ASSERT_GE(file.size(), records.size());
    // With position 0, rfind matches only at the very start of the file.
    EXPECT_EQ(file.rfind("1\n", 0), 0u) << "the header names node 1";
    EXPECT_TRUE(file.substr(file.size() - records.size()) == records) << "one sender's records in order";
}

}  // namespace
