// The Windows Sockets stand-in: start counting, the version granted, error
// numbers, name and service lookups, the Windows fd_set, and the test hooks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <netdb.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "ScratchFolder.h"
#include "loopbackports.h"
#include "wsa.h"

namespace {

class WsaShim : public testing::Test {
protected:
    void SetUp() override { wsa::resetHooks(); }
    void TearDown() override {
        wsa::resetHooks();
        while (wsa::startCount() > 0) (void)wsa::WSACleanup();
    }
};

// A connected pair over loopback: the listener's accepted end and the client.
struct Pair {
    int client = -1, server = -1;
    Pair() {
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = zqtest::loopbackAddress(0);
        socklen_t length = sizeof address;
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 1);
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
        client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address);
        server = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        ::close(listener);
    }
    ~Pair() {
        if (client >= 0) ::close(client);
        if (server >= 0) ::close(server);
    }
};

TEST_F(WsaShim, StartsAreCountedAndACleanupWithoutOneFails) {
    wsa::WSADATA data;
    ASSERT_EQ(wsa::WSAStartup(0x0202, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
    EXPECT_EQ(data.wHighVersion, 0x0202);
    ASSERT_EQ(wsa::WSAStartup(0x0101, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0101);
    EXPECT_EQ(wsa::startCount(), 2);
    EXPECT_EQ(wsa::WSACleanup(), 0);
    EXPECT_EQ(wsa::WSACleanup(), 0);
    EXPECT_EQ(wsa::WSACleanup(), wsa::SOCKET_ERROR);
    EXPECT_EQ(wsa::WSAGetLastError(), wsa::WSANOTINITIALISED);
    // Above 2.2 the layer grants its highest.
    ASSERT_EQ(wsa::WSAStartup(0x0303, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0202);
}

TEST_F(WsaShim, TestsSetTheVersionGrantedAndAStartsFailure) {
    wsa::WSADATA data;
    wsa::setGrantedVersion(0x0003);
    ASSERT_EQ(wsa::WSAStartup(0x0202, &data), 0);
    EXPECT_EQ(data.wVersion, 0x0003);
    wsa::failNextStartup(10091);
    EXPECT_EQ(wsa::WSAStartup(0x0202, &data), 10091);
    EXPECT_EQ(wsa::startCount(), 1);  // a failed start is not counted
    EXPECT_EQ(wsa::WSAStartup(0x0202, &data), 0);
}

TEST_F(WsaShim, SystemErrorsMapToTheWindowsSocketsNumbers) {
    const struct {
        int system, wsa;
    } cases[] = {{ECONNRESET, 10054},   {ENOBUFS, 10055},     {ENOMEM, 10055},     {EAGAIN, 10035},
                 {EADDRINUSE, 10048},   {ECONNREFUSED, 10061}, {ETIMEDOUT, 10060}, {ENETUNREACH, 10051},
                 {EHOSTUNREACH, 10065}, {EINTR, 4},           {EPIPE, 32},         {11002, 11002}};
    for (const auto& c : cases) {
        errno = c.system;
        EXPECT_EQ(wsa::WSAGetLastError(), c.wsa) << c.system;
    }
    wsa::WSASetLastError(wsa::WSAECONNREFUSED);
    EXPECT_EQ(wsa::WSAGetLastError(), 10061);
}

TEST_F(WsaShim, HostLookupsAnswerAddressesOrTheResolversError) {
    hostent* local = wsa::gethostbyname("127.0.0.1");
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->h_addrtype, AF_INET);
    EXPECT_EQ(reinterpret_cast<in_addr*>(local->h_addr_list[0])->s_addr, htonl(INADDR_LOOPBACK));
    EXPECT_EQ(local->h_addr_list[1], nullptr);

    const struct {
        int eai, wsa;
    } failures[] = {{EAI_NONAME, 11001}, {EAI_AGAIN, 11002}, {EAI_FAIL, 11003}, {EAI_MEMORY, 11003}};
    for (const auto& f : failures) {
        wsa::setResolver([&](const std::string&, std::vector<uint32_t>&) { return f.eai; });
        EXPECT_EQ(wsa::gethostbyname("somewhere"), nullptr);
        EXPECT_EQ(wsa::WSAGetLastError(), f.wsa) << f.eai;
    }
    // Many addresses are cut at the entry's bound, in the resolver's order.
    wsa::setResolver([](const std::string& name, std::vector<uint32_t>& addresses) {
        EXPECT_EQ(name, "many");
        for (uint32_t i = 1; i <= 100; ++i) addresses.push_back(htonl(0x0A000000 + i));
        return 0;
    });
    hostent* many = wsa::gethostbyname("many");
    ASSERT_NE(many, nullptr);
    int count = 0;
    while (many->h_addr_list[count]) ++count;
    EXPECT_EQ(count, wsa::kMaxHostAddresses);
    EXPECT_STREQ(wsa::inet_ntoa(*reinterpret_cast<in_addr*>(many->h_addr_list[2])), "10.0.0.3");
}

TEST_F(WsaShim, ServiceLookupsReadTheServicesFileForTheirProtocol) {
    const zqtest::ScratchFolder folder("wsaservices");
    folder.write("services", "kvtsrv 50000/udp\nkvtsrv 50001/tcp\n");
    setenv("ZQS_SERVICES", folder.file("services").c_str(), 1);
    servent* found = wsa::getservbyname("kvtsrv", "tcp");
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(ntohs(static_cast<uint16_t>(found->s_port)), 50001);
    EXPECT_STREQ(found->s_proto, "tcp");
    EXPECT_EQ(wsa::getservbyname("nothere", "tcp"), nullptr);
    EXPECT_EQ(wsa::WSAGetLastError(), wsa::WSANO_DATA);
    unsetenv("ZQS_SERVICES");
}

TEST_F(WsaShim, AddressTextsAndNonBlockingMode) {
    EXPECT_EQ(wsa::inet_addr("9.26.43.60"), htonl(0x091A2B3C));
    EXPECT_EQ(wsa::inet_addr("not.an.address"), INADDR_NONE);
    in_addr address{htonl(0x0A010203)};
    EXPECT_STREQ(wsa::inet_ntoa(address), "10.1.2.3");

    Pair pair;
    unsigned long on = 1, off = 0;
    ASSERT_EQ(wsa::ioctlsocket(pair.client, wsa::FIONBIO_COMMAND, &on), 0);
    EXPECT_NE(fcntl(pair.client, F_GETFL) & O_NONBLOCK, 0);
    char byte;
    EXPECT_EQ(wsa::recv(pair.client, &byte, 1, 0), wsa::SOCKET_ERROR);
    EXPECT_EQ(wsa::WSAGetLastError(), wsa::WSAEWOULDBLOCK);
    ASSERT_EQ(wsa::ioctlsocket(pair.client, wsa::FIONBIO_COMMAND, &off), 0);
    EXPECT_EQ(fcntl(pair.client, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(wsa::ioctlsocket(pair.client, 0x1234, &on), wsa::SOCKET_ERROR);
}

TEST_F(WsaShim, SendToAClosedPeerFailsWithoutASignal) {
    struct sigaction ignore {}, before{};
    ignore.sa_handler = SIG_DFL;
    sigaction(SIGPIPE, &ignore, &before);  // a SIGPIPE would end the test program
    Pair pair;
    ::close(pair.server);
    pair.server = -1;
    const std::string data(65536, 'x');
    int rc = 0;
    for (int i = 0; i < 64 && rc >= 0; ++i) rc = wsa::send(pair.client, data.data(), static_cast<int>(data.size()), 0);
    EXPECT_EQ(rc, wsa::SOCKET_ERROR);
    const int error = wsa::WSAGetLastError();
    EXPECT_TRUE(error == 32 || error == wsa::WSAECONNRESET) << error;
    sigaction(SIGPIPE, &before, nullptr);
}

// The Windows fd_set holds sockets of any descriptor value.
TEST_F(WsaShim, SelectWaitsForSocketsOfAnyNumber) {
    Pair pair;
    const int high = fcntl(pair.client, F_DUPFD_CLOEXEC, 2000);
    ASSERT_GE(high, 2000);
    wsa::fd_set readable;
    wsa::FD_ZERO_SET(&readable);
    wsa::FD_SET_SOCKET(high, &readable);
    timeval quick{0, 20000};
    EXPECT_EQ(wsa::select(0, &readable, nullptr, nullptr, &quick), 0);
    EXPECT_EQ(readable.fd_count, 0u);
    ASSERT_EQ(::send(pair.server, "x", 1, 0), 1);
    wsa::FD_SET_SOCKET(high, &readable);
    EXPECT_EQ(wsa::select(0, &readable, nullptr, nullptr, nullptr), 1);
    EXPECT_TRUE(wsa::__WSAFDIsSet(high, &readable));
    ::close(high);
}

TEST_F(WsaShim, HooksFailSendsOptionsAndInterruptConnects) {
    Pair pair;
    wsa::failSend(2, ENOBUFS, 2);
    EXPECT_EQ(wsa::send(pair.client, "a", 1, 0), 1);
    EXPECT_EQ(wsa::send(pair.client, "b", 1, 0), wsa::SOCKET_ERROR);
    EXPECT_EQ(wsa::WSAGetLastError(), wsa::WSAENOBUFS);
    EXPECT_EQ(wsa::send(pair.client, "c", 1, 0), wsa::SOCKET_ERROR);
    EXPECT_EQ(wsa::send(pair.client, "d", 1, 0), 1);
    char got[4] = {};
    ASSERT_EQ(::recv(pair.server, got, 2, MSG_WAITALL), 2);
    EXPECT_EQ(std::string(got, 2), "ad");

    const int size = 4096;
    wsa::failSetsockopt(SOL_SOCKET, SO_SNDBUF, 1, ENOBUFS);
    EXPECT_EQ(wsa::setsockopt(pair.client, SOL_SOCKET, SO_RCVBUF, &size, sizeof size), 0);
    EXPECT_EQ(wsa::setsockopt(pair.client, SOL_SOCKET, SO_SNDBUF, &size, sizeof size), wsa::SOCKET_ERROR);
    EXPECT_EQ(wsa::setsockopt(pair.client, SOL_SOCKET, SO_SNDBUF, &size, sizeof size), 0);

    // An interrupted connect goes on: the socket becomes writable, connected.
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = zqtest::loopbackAddress(0);
    socklen_t length = sizeof address;
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 1);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int s = wsa::socket(AF_INET, SOCK_STREAM, 0);
    wsa::interruptConnect(1);
    EXPECT_EQ(wsa::connect(s, reinterpret_cast<sockaddr*>(&address), sizeof address), wsa::SOCKET_ERROR);
    EXPECT_EQ(wsa::WSAGetLastError(), 4);
    wsa::fd_set writable;
    wsa::FD_ZERO_SET(&writable);
    wsa::FD_SET_SOCKET(s, &writable);
    EXPECT_EQ(wsa::select(0, nullptr, &writable, nullptr, nullptr), 1);
    int error = -1, size2 = sizeof error;
    EXPECT_EQ(wsa::getsockopt(s, SOL_SOCKET, SO_ERROR, &error, &size2), 0);
    EXPECT_EQ(error, 0);
    wsa::closesocket(s);
    ::close(listener);
}

}  // namespace
