// The driver's entry: the function table, the handle and the address block,
// the Windows Sockets start and its version, the refused agent request,
// allocation failures, terminate; the buffer sizes read at load (in child
// processes); and the error record's two forms.
#include <fcntl.h>

#include <cstring>

#include "targetpaths.h"
#include "TcpTestSupport.h"
#include "pipedchild.h"
#include "sqlz.h"
#include "sqlzkrcb.h"
#include "tcpreport.h"

namespace {

using tcptest::DriverTest;

// The tests start the driver through a Connection over the fixture's Protocol: initOutbound for
// the client side, adopt for a socket that a listener has already accepted. They then read the
// control block, the handle, the socket entries and the error tokens to see what was left behind.
// The count of Windows Sockets starts is shared by the whole process, so a test whose start fails
// part way has to balance that start itself.
class TcpDriverInit : public DriverTest {};

// A connected socket pair's accepted end, as the listener hands one over.
struct AcceptedSocket {
    tcptest::LoopbackPeer peer{tcptest::drain};
    int client = -1;
    int accepted = -1;
    AcceptedSocket() {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Port 0 lets the system choose a free port; getsockname then reads the real one back into
        // the same structure for the connect.
        sockaddr_in address = zqtest::loopbackAddress(0);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        // One thread is enough here: connect completes against the listen backlog before accept is
        // called, so neither call waits for the other.
        accepted = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(listener);
    }
    ~AcceptedSocket() {
        ::close(client);
        // A driver call under test may already have closed this descriptor, so it is closed here
        // only if it is still open.
        if (open(accepted)) ::close(accepted);
    }
    // F_GETFD changes nothing and fails for a number that is not an open descriptor, which makes
    // it a plain test of whether the driver closed the socket.
    static bool open(int s) { return fcntl(s, F_GETFD) != -1; }
};

// The request is zeroed first, so fields not named here reach the driver as 0. With refused left
// at 0 the request is accepted; 1 makes the driver turn it down.
sqlcc_init_struct inboundRequest(int socket, uint16_t refused = 0) {
    sqlcc_init_struct request{};
    request.requestKind = 3;
    request.inbound = 1;
    request.agentValue = 1;
    request.refused = refused;
    request.socket = socket;
    return request;
}

// A recognisable value for each slot, such as 0x1004 for slot 4. It is compared and not called, so
// a slot that init skipped can be told from one that it wrote.
sqlcc_slot_fn sentinel(int i) { return reinterpret_cast<sqlcc_slot_fn>(static_cast<uintptr_t>(0x1000 + i)); }

TEST_F(TcpDriverInit, OutboundWritesSixteenSlotsAndAllocatesTheHandleAndAddressBlock) {
    kvt::comm::Connection connection(protocol_);
    sqlcc_comm_cb& cb = connection.controlBlock();
    for (int i = 0; i < SQLCC_PROTOCOL_SLOTS; ++i) cb.tcpProtocolTable[i] = sentinel(i);
    // Any value but 0 will do: it proves that the 0 seen afterwards was written by init.
    cb.cleared181 = 7;
    ASSERT_EQ(connection.initOutbound(), SQLCC_RC_OK);
    // These four slots must survive init untouched. Together with the sixteen below they cover
    // indexes 0 to 19, so a slot added to or dropped from the driver's table fails one of the two
    // loops.
    for (int kept : {4, 6, 7, 18}) EXPECT_EQ(cb.tcpProtocolTable[kept], sentinel(kept)) << kept;
    for (int written : {0, 1, 2, 3, 5, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 19})
        EXPECT_NE(cb.tcpProtocolTable[written], sentinel(written)) << written;
    EXPECT_EQ(cb.tcpProtocolTable[SQLCC_SLOT_SEND], reinterpret_cast<sqlcc_slot_fn>(sqlcctcpsend));
    EXPECT_EQ(cb.cleared181, 0);
    ASSERT_NE(cb.handle, nullptr);
    EXPECT_EQ(cb.handle->socket, 0);
    EXPECT_EQ(cb.handle->interruptibleRead, 0u);
    ASSERT_NE(cb.serverAddress, nullptr);
    const uint8_t zero[SQLCC_SERVER_ADDRESS_SIZE] = {};
    EXPECT_EQ(std::memcmp(cb.serverAddress, zero, sizeof zero), 0);
    EXPECT_EQ(sqlccSockCloseEntry, &sqlcctcpsockclose);
    // The handle came from the connection's pool.
    uint64_t size = 0, used = 0;
    ASSERT_EQ(sqloGetPoolInfo(connection.pool(), &size, &used), 0);
    // A lower bound, because the pool may hold other blocks besides the handle.
    EXPECT_GE(used, static_cast<uint64_t>(SQLCC_TCP_HANDLE_SIZE));
    EXPECT_EQ(sqlcctcpunsupported(), -1);
}

TEST_F(TcpDriverInit, GrantedVersionsAreCheckedMajorAndMinor) {
    const struct {
        uint16_t granted;  // major in the low byte
        int16_t rc;
        const char* token3;
    } cases[] = {{0x0101, 0, ""}, {0x0002, 0, ""}, {0x0202, 0, ""}, {0x0003, 54, "3.0"}, {0x0302, 54, "2.3"}};
    for (const auto& c : cases) {
        wsa::setGrantedVersion(c.granted);
        const int startsBefore = wsa::startCount();
        kvt::comm::Connection connection(protocol_);
        ASSERT_EQ(connection.initOutbound(), c.rc) << c.granted;
        if (c.rc == 0) continue;
        EXPECT_EQ(connection.error().kind, SQLCC_ERR_KIND_TOKENS);
        EXPECT_EQ(connection.error().count, 7);
        // The start itself succeeded, so the error code is 0, and tokens 2 and 3 hold the wanted
        // and the granted version. token() counts from 1: token(4) corresponds to tokens[3] in the
        // error record.
        EXPECT_EQ(connection.token(1), "0");
        EXPECT_EQ(connection.token(2), "2.2");
        EXPECT_EQ(connection.token(3), c.token3);
        EXPECT_EQ(connection.token(4), "TCP/IP");
        EXPECT_EQ(connection.token(5), "SOCKETS");
        EXPECT_EQ(connection.token(6), "");
        EXPECT_EQ(connection.token(7), "WSAStartup");
        // A refused version still counts as a successful start, so the driver must call the
        // cleanup for it; otherwise the count would be one higher here.
        EXPECT_EQ(wsa::startCount(), startsBefore);  // ended again
        EXPECT_EQ(connection.handle(), nullptr);
    }
}

TEST_F(TcpDriverInit, AFailedStartGivesItsCode) {
    wsa::failNextStartup(10091);
    kvt::comm::Connection connection(protocol_);
    EXPECT_EQ(connection.initOutbound(), SQLCC_RC_COMM_ERROR);
    EXPECT_EQ(connection.token(1), "10091");
    // No version was granted, so an asterisk stands where the version mismatch has "2.2".
    EXPECT_EQ(connection.token(2), "*");
    EXPECT_EQ(connection.token(7), "WSAStartup");
}

TEST_F(TcpDriverInit, ARefusedRequestGives60AndClosesTheSuppliedSocket) {
    AcceptedSocket accepted;
    // The socket is registered without a handle before the driver sees it, so the refusal has an
    // entry to remove.
    sqlccAddEntry(accepted.accepted, SQLCC_ENTRY_SOCKET, nullptr);
    kvt::comm::Connection connection(protocol_);
    sqlcc_comm_cb& cb = connection.controlBlock();
    for (int i = 0; i < SQLCC_PROTOCOL_SLOTS; ++i) cb.tcpProtocolTable[i] = sentinel(i);
    EXPECT_EQ(connection.adopt(inboundRequest(accepted.accepted, 1)), SQLCC_RC_NO_MEMORY);
    // An untouched table sets a refusal apart from an allocation failure, which returns the same
    // code but does write the table.
    for (int i = 0; i < SQLCC_PROTOCOL_SLOTS; ++i) EXPECT_EQ(cb.tcpProtocolTable[i], sentinel(i)) << i;
    EXPECT_FALSE(AcceptedSocket::open(accepted.accepted));
    EXPECT_EQ(sqlccEntryHandle(accepted.accepted, SQLCC_ENTRY_SOCKET), nullptr);
    // The entry began with a null handle, so the lookup above would also give null if the entry
    // were still there. The count shows that it is gone.
    EXPECT_EQ(entriesAdded(), 0);
    (void)wsa::WSACleanup();  // the refused request's start
}

TEST_F(TcpDriverInit, AnInboundRequestRegistersItsSocketWithTheHandle) {
    AcceptedSocket accepted;
    {
        kvt::comm::Connection connection(protocol_);
        ASSERT_EQ(connection.adopt(inboundRequest(accepted.accepted)), SQLCC_RC_OK);
        sqlcc_tcp_conn_handle* handle = connection.handle();
        EXPECT_EQ(handle->socket, accepted.accepted);
        EXPECT_EQ(connection.controlBlock().agentValue, 1u);
        EXPECT_EQ(connection.controlBlock().serverAddress, nullptr);  // inbound: no address block
        EXPECT_EQ(sqlccEntryHandle(accepted.accepted, SQLCC_ENTRY_SOCKET), handle);
        EXPECT_EQ(handle->interruptibleRead, 1u);
        EXPECT_GT(handle->readRecord.event, 0);
    }
    // Where socket reads cannot be interrupted the reads are plain.
    AcceptedSocket second;
    // The setting is global and must be in place before adopt, which is where interruptibleRead is
    // settled. It goes back to 0 straight afterwards.
    sqlz_platform = 1;
    kvt::comm::Connection plain(protocol_);
    ASSERT_EQ(plain.adopt(inboundRequest(second.accepted)), SQLCC_RC_OK);
    sqlz_platform = 0;
    EXPECT_EQ(plain.handle()->interruptibleRead, 0u);
}

TEST_F(TcpDriverInit, ASuppliedHandleIsNeitherAllocatedNorCleared) {
    AcceptedSocket accepted;
    kvt::comm::Connection connection(protocol_);
    uint64_t size = 0, before = 0, after = 0;
    void* block = nullptr;
    ASSERT_EQ(sqlogmblk(connection.pool(), SQLCC_TCP_HANDLE_SIZE, SQLO_MEM_CLEAR, &block), 0);
    auto* handle = static_cast<sqlcc_tcp_conn_handle*>(block);
    // The text is a marker: it would be lost if init cleared the handle.
    std::strcpy(handle->location, "1.2.3.4");
    handle->readRecord.event = 0;
    // A handle already present in the control block is what tells init not to allocate one.
    connection.controlBlock().handle = handle;
    // Measured after the test's own allocation, so an equal figure after init means that init took
    // nothing from the pool.
    ASSERT_EQ(sqloGetPoolInfo(connection.pool(), &size, &before), 0);
    sqlcc_init_struct request = inboundRequest(accepted.accepted);
    // Init is called directly, not through adopt, so the test also calls close and terminate
    // itself, in that order. The cast is needed because error() gives a const view of the record
    // that init is handed to fill.
    ASSERT_EQ(protocol_.init()(&request, &connection.controlBlock(), const_cast<sqlcc_comm_err*>(&connection.error()),
                               connection.pool(), 1),
              SQLCC_RC_OK);
    ASSERT_EQ(sqloGetPoolInfo(connection.pool(), &size, &after), 0);
    EXPECT_EQ(after, before);
    EXPECT_EQ(connection.handle(), handle);
    EXPECT_STREQ(handle->location, "1.2.3.4");
    EXPECT_EQ(handle->socket, accepted.accepted);
    EXPECT_EQ(handle->interruptibleRead, 0u);  // no event made
    EXPECT_EQ(handle->readRecord.event, 0);
    EXPECT_EQ(sqlcctcpclose(&connection.controlBlock(), nullptr), SQLCC_RC_OK);
    EXPECT_EQ(sqlcctcpterm(&connection.controlBlock(), nullptr), SQLCC_RC_OK);
    connection.controlBlock().handle = nullptr;
}

TEST_F(TcpDriverInit, AllocationFailuresGive60ForMemoryAnd81Otherwise) {
    // The number after "alloc:" picks which allocation fails: 1 is the handle, 2 the address
    // block. The optional code is the error that the allocation reports; without one it counts as
    // out of memory.
    const struct {
        const char* hook;
        int16_t rc;
    } cases[] = {{"alloc:1", SQLCC_RC_NO_MEMORY},
                 {"alloc:1:code=0x8B0F0002", SQLCC_RC_NO_MEMORY},
                 {"alloc:1:code=0x870F0035", SQLCC_RC_OTHER_FAILURE},
                 {"alloc:2:code=0x870F0035", SQLCC_RC_OTHER_FAILURE},  // the address block
                 {"alloc:2", SQLCC_RC_NO_MEMORY}};
    for (const auto& c : cases) {
        kvt::comm::Connection connection(protocol_);
        // Set once the connection exists, so that counting begins with the allocations made by
        // initOutbound.
        ASSERT_EQ(kvtFaultSet(c.hook), 0);
        EXPECT_EQ(connection.initOutbound(), c.rc) << c.hook;
        kvtFaultReset();
        // The table is written all the same.
        EXPECT_EQ(connection.controlBlock().tcpProtocolTable[SQLCC_SLOT_SEND],
                  reinterpret_cast<sqlcc_slot_fn>(sqlcctcpsend));
        // The allocations come after the Windows Sockets start, and their failure leaves that
        // start in place, so the test ends it before the next case.
        if (!connection.initialised()) (void)wsa::WSACleanup();
    }
    // An inbound request's socket is given back on failure.
    AcceptedSocket accepted;
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(kvtFaultSet("alloc:1:code=0x870F0035"), 0);
    EXPECT_EQ(connection.adopt(inboundRequest(accepted.accepted)), SQLCC_RC_OTHER_FAILURE);
    kvtFaultReset();
    EXPECT_FALSE(AcceptedSocket::open(accepted.accepted));
    EXPECT_EQ(sqlccEntryHandle(accepted.accepted, SQLCC_ENTRY_SOCKET), nullptr);
    (void)wsa::WSACleanup();
}

TEST_F(TcpDriverInit, AFailingCleanupGives54AndKeepsTheHandle) {
    kvt::comm::Connection connection(protocol_);
    ASSERT_EQ(connection.initOutbound(), SQLCC_RC_OK);
    while (wsa::startCount() > 0) ASSERT_EQ(wsa::WSACleanup(), 0);
    uint64_t size = 0, before = 0, after = 0;
    // With every start already ended, terminate's own cleanup call has nothing to end and fails
    // with 10093.
    ASSERT_EQ(sqloGetPoolInfo(connection.pool(), &size, &before), 0);
    EXPECT_EQ(connection.terminate(), SQLCC_RC_COMM_ERROR);
    EXPECT_EQ(connection.token(1), "10093");
    EXPECT_EQ(connection.token(7), "WSACleanup");
    ASSERT_EQ(sqloGetPoolInfo(connection.pool(), &size, &after), 0);
    // Nothing was freed, so the handle stays valid and terminate can be called again.
    EXPECT_EQ(after, before);
    ASSERT_NE(connection.handle(), nullptr);
    // A second terminate, after a start, frees it.
    wsa::WSADATA data;
    ASSERT_EQ(wsa::WSAStartup(0x0202, &data), 0);
    EXPECT_EQ(connection.terminate(), SQLCC_RC_OK);
    ASSERT_EQ(sqloGetPoolInfo(connection.pool(), &size, &after), 0);
    // Zero, not merely less: the address block has gone back to the pool as well as the handle.
    EXPECT_EQ(after, 0u);
}

// The buffer sizes come from the registry variables when the library loads:
// each case is a process of its own, seen through its 3421 record.
TEST_F(TcpDriverInit, BufferSizesComeFromTheVariablesAtLoad) {
    tcptest::LoopbackPeer peer(tcptest::drain);
    const struct {
        const char* value;
        const char* size;
    } cases[] = {{"1023", "65536"}, {"1024", "1024"}, {"4194304", "4194304"}, {"abc", "65536"}};
    for (const auto& c : cases) {
        // A new folder for each case keeps the record counts below from including an earlier
        // child's log.
        const zqtest::ScratchFolder diagFolder("tcpsizes");
        {
            // The fixture's log settings hold only inside this process, so the child gets its path
            // and level through the environment. The inner block ends the child object before the
            // log is read.
            zqtest::PipedChild child({TCPPROTO_CHILD, TCPPROTO_DIR, "127.0.0.1", std::to_string(peer.port())},
                                     {{"KVTSOSNDBUF", c.value}, {"KVTSORCVBUF", c.value},
                                      {"KVT_DIAGPATH", diagFolder.file("")}, {"KVT_DIAGLEVEL", "4"}});
            EXPECT_EQ(child.line().substr(0, 4), "rc=0") << c.value;
        }
        const std::string log = diagFolder.read("kvtdiag.log");
        for (const char* variable : {"KVTSOSNDBUF", "KVTSORCVBUF"})
            EXPECT_EQ(tcptest::entries(log, 3421, {variable, c.size, "accepted"}).size(), 1u)
                << c.value << " " << variable << "\n" << log;
        // One record for each variable and no more, so a second, contradictory record would be
        // noticed.
        EXPECT_EQ(tcptest::entries(log, 3421).size(), 2u) << log;
    }
}

// The error record: a 24-character token fills its field unterminated, a
// longer one is cut; the one-token form runs through the fields to 167
// characters and a zero and keeps the kind.
class TcpErrorRecord : public DriverTest {};

TEST_F(TcpErrorRecord, TokensFillTheirFieldsAndTheOneTokenFormRunsOn) {
    sqlcc_comm_err err;
    // Filling with 0x55 ensures that any zero found later was written by the function under test.
    std::memset(&err, 0x55, sizeof err);
    sqlcc_tcp_conn_handle handle{};
    std::strcpy(handle.location, "10.1.2.3");
    tcpproto::fillSocketError(&err, 10054, &handle, "setsockopt(SO_KEEPALIVE)");
    EXPECT_EQ(err.kind, SQLCC_ERR_KIND_TOKENS);
    EXPECT_EQ(err.count, 7);
    EXPECT_STREQ(err.tokens[0], "10054");
    EXPECT_STREQ(err.tokens[3], "TCP/IP");
    EXPECT_STREQ(err.tokens[5], "10.1.2.3");
    // This name is exactly 24 characters, which leaves no room for a terminating zero, so it has
    // to be read by length and not as a C string.
    EXPECT_EQ(std::string(err.tokens[6], SQLCC_TOKEN_SIZE), "setsockopt(SO_KEEPALIVE)");
    tcpproto::fillTokens(&err, SQLCC_ERR_KIND_IOCTL, "1", "2", "3", "SOCKS", nullptr,
                         "a call name longer than its twenty-four bytes");
    EXPECT_EQ(err.kind, SQLCC_ERR_KIND_IOCTL);
    EXPECT_EQ(std::string(err.tokens[6], SQLCC_TOKEN_SIZE), "a call name longer than ");
    EXPECT_STREQ(err.tokens[5], "");

    err.kind = 77;
    // Seven fields of 24 bytes make 168, so 200 characters are cut to 167 and a zero.
    const std::string host(200, 'h');
    tcpproto::fillOneToken(&err, host);
    EXPECT_EQ(err.kind, 77);
    EXPECT_EQ(err.count, 1);
    const char* text = err.tokens[0];
    EXPECT_EQ(std::string(text), std::string(167, 'h'));
    tcpproto::fillOneToken(&err, "SOCKS_NS");
    // The shorter text must end with its own zero, or the rest of the 167 characters from the call
    // before would follow it.
    EXPECT_STREQ(text, "SOCKS_NS");
    EXPECT_EQ(text[sizeof err.tokens - 1], '\0');
}

TEST_F(TcpErrorRecord, LogRecordsCarryTheirTokensInOrder) {
    tcpproto::logMessage(tcpproto::Component::TcpIp, tcpproto::FN_CONNECT, 93, 3423, tcpproto::kLevelInfo,
                         {"TCPIP", "KVTSOSNDBUF", 65536, "not accepted", "[system default]"});
    const std::string log = diag();
    EXPECT_NE(log.find("COMPONENT:43 FUNCTION:18 PROBE:93"), std::string::npos) << log;
    EXPECT_NE(log.find("MESSAGE 3423"), std::string::npos) << log;
    const auto found = tcptest::entries(log, 3423);
    ASSERT_EQ(found.size(), 1u) << log;
    // The inserts in their order.
    size_t at = 0;
    for (const char* insert : {"TCPIP", "KVTSOSNDBUF", "65536", "not accepted", "[system default]"}) {
        // Each search starts where the previous insert was found, so an insert out of order is not
        // found. After a miss the position is npos, and the inserts that follow are reported too.
        at = found[0].find(insert, at);
        EXPECT_NE(at, std::string::npos) << insert << "\n" << found[0];
    }
}

}  // namespace
