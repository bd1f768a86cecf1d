// The process's listen address: listeners on loopback unless told
// otherwise, the texts that name another address, and sends to this
// machine's own name that go where its listeners are. Other loopback
// addresses (127.0.0.2, ...) stand in for a second interface.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "ZQSocket.h"
#include "failureorigin.h"
#include "listenaddress.h"
#include "loopbackpeers.h"
#include "zqcodes.h"

namespace {

// Whether a connection to address:port is taken.
bool connects(const char* address, unsigned port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    inet_pton(AF_INET, address, &to.sin_addr);
    const bool made = connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    close(fd);
    return made;
}

class ListenAddress : public testing::Test {
protected:
    void TearDown() override { resetListenAddressForTests(); }

    // A listener opened under the current listen address; its port.
    unsigned listen() {
        listener_ = std::make_unique<ZQSocket>();
        EXPECT_EQ(listener_->InitializeReceive(0, 16), 0);
        unsigned port = 0;
        EXPECT_EQ(listener_->GetReceivePort(port), 0);
        return port;
    }

    TransportEnvironment env_;
    std::unique_ptr<ZQSocket> listener_;
};

TEST_F(ListenAddress, LoopbackByDefault) {
    EXPECT_EQ(listenAddressText(), "127.0.0.1");
    EXPECT_EQ(ownListenerHost(), "127.0.0.1");
    const unsigned port = listen();
    EXPECT_TRUE(connects("127.0.0.1", port));
    EXPECT_FALSE(connects("127.0.0.2", port)) << "only the loopback address listens";
}

TEST_F(ListenAddress, NamedAddressOnly) {
    ASSERT_EQ(setListenAddress("127.0.0.2"), 0);
    EXPECT_EQ(ownListenerHost(), "127.0.0.2");
    const unsigned port = listen();
    EXPECT_TRUE(connects("127.0.0.2", port));
    EXPECT_FALSE(connects("127.0.0.1", port));
}

TEST_F(ListenAddress, AllInterfacesOnlyWhenAskedFor) {
    for (const char* all : {"*", "0.0.0.0"}) {
        ASSERT_EQ(setListenAddress(all), 0) << all;
        EXPECT_TRUE(listensEverywhere());
        EXPECT_EQ(listenAddressText(), "0.0.0.0");
        EXPECT_EQ(ownListenerHost(), "127.0.0.1");
        const unsigned port = listen();
        EXPECT_TRUE(connects("127.0.0.1", port)) << all;
        EXPECT_TRUE(connects("127.0.0.2", port)) << all;
        resetListenAddressForTests();
    }
}

TEST_F(ListenAddress, TextsThatNameNoAddressAreRefused) {
    ASSERT_EQ(setListenAddress("127.0.0.2"), 0);
    for (const char* text : {"", "localhost", "127.1", "256.0.0.1", "127.0.0.1 ", " 127.0.0.1", "::1", "**",
                             "127.0.0.1;0.0.0.0"}) {
        const ZQRC rc = setListenAddress(text);
        EXPECT_EQ(rc.GetCode(), zqcode::kSocketBind) << '"' << text << '"';
        EXPECT_EQ(rc.GetSecondaryCode(), 10022) << text;
        EXPECT_EQ(rc.token(0), ZQSTRING(text));
        EXPECT_EQ(listenAddressText(), "127.0.0.2") << "unchanged after " << text;
    }
    EXPECT_NE(setListenAddress(ZQSTRING(std::u16string(u"127.0.0.1\0junk", 14))), 0) << "a zero unit inside";
}

// The machine's own name resolves to 127.0.0.1 here ($JZHOSTNAME); its
// listeners are on 127.0.0.2: a send to the name, or to the address it
// resolves to, still arrives, from the listen address.
TEST_F(ListenAddress, SendsToThisMachineGoWhereItsListenersAre) {
    setenv("JZHOSTNAME", "localhost", 1);
    resetLocalHostNameForTests();
    ASSERT_EQ(setListenAddress("127.0.0.2"), 0);
    const unsigned port = listen();
    for (const char* host : {"localhost", "127.0.0.1"}) {
        ZQSocket sender;
        unsigned char* payload = nullptr;
        ASSERT_EQ(sender.InitializeSend(&payload, 2), 0);
        payload[0] = 'A';
        payload[1] = 0;
        ASSERT_EQ(sender.Send(host, port), 0) << host;
        unsigned char* buffer = nullptr;
        int length = 0;
        // Only a connection to 127.0.0.2 reaches this listener, and it
        // leaves from there: a reply to its sender finds the listeners.
        ASSERT_EQ(listener_->Receive(&buffer, &length), 0) << host;
        EXPECT_EQ(listener_->LastPeer(), "127.0.0.2") << host;
        delete[] buffer;
    }
    unsetenv("JZHOSTNAME");
    resetLocalHostNameForTests();
}

}  // namespace
