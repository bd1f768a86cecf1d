// The locator list over real loopback TCP of a test instance: only a list
// that brings the load's secret reaches the cursor's node's listener, and
// the mini task's serve loop there frees every locator it lists.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "KvtTestInstall.h"
#include "boundedwait.h"
#include "catalogtestutil.h"
#include "loopbackports.h"
#include "sqluCrossSection.h"
#include "sqluNodeArray.h"
#include "sqluSocket.h"
#include "sqlr.h"
#include "sqlulxmpp.h"
#include "sqlusMiniTaskServe.h"
#include "sqlv.h"
#include "xldtable.h"

namespace {

std::string u32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

class CursorMppLocatorSocket : public testing::Test {
protected:
    zqtest::KvtTestInstall install{3, {}, {}};
};

// A list with another secret goes first: the listener closes it unread
// and takes the next peer, the list that brings the load's secret.
TEST_F(CursorMppLocatorSocket, OnlyTheListWithTheSecretReachesTheCursorsNode) {
    cattest::Pool p;
    sqluSocket listener;
    const unsigned low = zqtest::freePortRange(8);
    ASSERT_NE(low, 0u) << "no free block of loopback ports";
    ASSERT_EQ(listener.initListen(1, int32_t(low), int32_t(low + 7), SQLU_SOCKET_LISTEN, p.pool, nullptr), 0);
    auto* cross = p.make<sqluCrossSection>();
    ASSERT_EQ(cross->ensureNodeArray(), 0);
    ASSERT_EQ(cross->nodeArray->append(0), 0);
    cross->nodeArray->states[0] = 0x3;
    cross->nodeArray->ports[0] = listener.boundPort();
    const uint8_t wrong[SQLU_SOCKET_SECRET_SIZE] = {7};
    const uint32_t refused[2] = {0x10001, 0x20002}, freed[3] = {0x30003, 0x40004, 0x50005};
    for (const auto& [secret, ids, count] :
         {std::tuple{wrong, refused, 2u}, std::tuple{listener.secret(), freed, 3u}}) {
        sqlulxldLobList* list = nullptr;
        ASSERT_EQ(sqlulxldLobInit(p.pool, cross, secret, &list), 0);
        ASSERT_EQ(sqlulxldLobAddToList(list, ids, count), 0);
        ASSERT_EQ(sqlulxldLobSendList(list), 0);
        ASSERT_EQ(sqlulxldLobTerm(&list), 0);
        EXPECT_EQ(list, nullptr);
    }
    const std::string got = zqtest::within("the list at the cursor's node", [&] {
        std::string bytes;
        char buffer[64];
        uint32_t n = 0;
        if (listener.iSwitchMedia(SQLU_MEDIA_CURRENT, -1) != 0) return bytes;
        if (listener.iReceiveBuffer(buffer, 20, &n, SQLU_MEDIA_RECEIVE_FULL) == 0) bytes.assign(buffer, n);
        return bytes;
    });
    EXPECT_EQ(got, u32(2) + u32(12) + u32(freed[0]) + u32(freed[1]) + u32(freed[2]));
    ASSERT_EQ(listener.iTerm(), 0);
    p.drop(cross);
}


// The cursor's node's side for real: the mini task's serve loop takes the
// list over loopback and frees every listed locator of the cursor's agent.
TEST_F(CursorMppLocatorSocket, TheMiniTaskFreesEveryListedLocator) {
    cattest::Pool p;
    sqle_agent_privatecb agent{};
    std::vector<uint32_t> handles;
    xldtest::Values values;
    for (int i = 0; i < 5; ++i) {
        uint32_t h = 0;
        ASSERT_EQ(sqlrh_create_handle(&agent, &values.lob(SQLV_TYPE_BLOB, std::string(100 + i, 'v')), &h,
                                      SQLV_TYPE_BLOB),
                  0);
        handles.push_back(h);
    }
    ASSERT_EQ(kvtLocatorsHeld(&agent), 5u);
    sqluSocket listener;
    const unsigned low = zqtest::freePortRange(8);
    ASSERT_NE(low, 0u) << "no free block of loopback ports";
    ASSERT_EQ(listener.initListen(1, int32_t(low), int32_t(low + 7), SQLU_SOCKET_LISTEN, p.pool, nullptr), 0);
    auto* cross = p.make<sqluCrossSection>();
    ASSERT_EQ(cross->ensureNodeArray(), 0);
    ASSERT_EQ(cross->nodeArray->append(0), 0);
    cross->nodeArray->states[0] = 0x3;
    cross->nodeArray->ports[0] = listener.boundPort();
    sqlulxldLobList* list = nullptr;
    ASSERT_EQ(sqlulxldLobInit(p.pool, cross, listener.secret(), &list), 0);
    ASSERT_EQ(sqlulxldLobAddToList(list, handles.data(), 2), 0);
    ASSERT_EQ(sqlulxldLobSendList(list), 0);
    ASSERT_EQ(sqlulxldLobAddToList(list, handles.data() + 2, 3), 0);
    ASSERT_EQ(sqlulxldLobSendList(list), 0);
    ASSERT_EQ(sqlulxldLobTerm(&list), 0);  // the peer closes: the loop ends
    sqlusMiniTaskServer server;
    ASSERT_EQ(server.init(p.pool, sqlusMiniTaskCursor{&agent, nullptr}, ""), 0);
    EXPECT_EQ(zqtest::within("the mini task's serve loop", [&] { return server.serve(&listener); }), 0);
    EXPECT_EQ(server.freeHandles.freed, 5u);
    EXPECT_EQ(server.messages, 2u);
    EXPECT_EQ(kvtLocatorsHeld(&agent), 0u);
    EXPECT_EQ(server.term(), 0);
    ASSERT_EQ(listener.iTerm(), 0);
    p.drop(cross);
}

}  // namespace
