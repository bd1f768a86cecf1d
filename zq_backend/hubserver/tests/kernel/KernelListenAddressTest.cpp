// Where the server and the logger listen, as real processes: on the
// loopback address by default (as `ss -ltn` shows them, here read from
// /proc/net/tcp); on the address that the service parameter ListenAddress
// names, or on every interface when it says so; a parameter that names no
// address ends the start.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include "ServerHarness.h"
#include "ZQIniFile.h"
#include "commandcodes.h"
#include "hubconsole.h"
#include "listenaddress.h"
#include "servercodes.h"
#include "servertesting.h"

namespace {

// The dotted local addresses of the sockets that listen on the port.
std::set<std::string> listeners(unsigned port) {
    std::set<std::string> found;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the heading
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        unsigned address = 0, localPort = 0;
        if (state != "0A" || std::sscanf(local.c_str(), "%X:%X", &address, &localPort) != 2 || localPort != port)
            continue;
        // The address in the kernel's byte order, little-endian here.
        found.insert(std::to_string(address & 0xFF) + "." + std::to_string((address >> 8) & 0xFF) + "." +
                     std::to_string((address >> 16) & 0xFF) + "." + std::to_string(address >> 24));
    }
    return found;
}

class KernelListenAddress : public servertest::ServerDatabase {
protected:
    void TearDown() override {
        servertest::stopHubConsole(hub);
        resetListenAddressForTests();
        ServerDatabase::TearDown();
    }
    // The server started with the parameter; this process, another program
    // of the installation, listens where the parameter says too.
    void startWith(const std::string& address) {
        if (!address.empty()) {
            ASSERT_EQ(setListenAddress(ZQSTRING(address)), 0);
        }
        ASSERT_NO_FATAL_FAILURE(servertest::startHubConsole(hub, db, {.listenAddress = address}));
    }
    void expectListening(const std::set<std::string>& addresses) {
        EXPECT_EQ(listeners(hub->kernelPort), addresses) << "the kernel";
        EXPECT_EQ(listeners(hub->logger.port), addresses) << "the logger";
        // Both take what comes there: a request's answer, the server's events.
        ASSERT_EQ(hub->client().send(FETCH_CONFIG, true), 0);
        EXPECT_TRUE(hub->client().answer(60000).has_value()) << hub->output();
        EXPECT_TRUE(zqtest::eventually([&] {
            const std::vector<int> numbers = hub->loggedNumbers();
            return std::count(numbers.begin(), numbers.end(), srvcode::kEventServerStarted) > 0;
        })) << "the server's start event reached the logger";
    }

    std::unique_ptr<ServerHarness> hub;
};

TEST_F(KernelListenAddress, TheLoopbackAddressByDefault) {
    ASSERT_NO_FATAL_FAILURE(startWith(""));
    expectListening({"127.0.0.1"});
}

TEST_F(KernelListenAddress, TheAddressTheParameterNames) {
    ASSERT_NO_FATAL_FAILURE(startWith("127.0.0.2"));
    expectListening({"127.0.0.2"});
}

TEST_F(KernelListenAddress, EveryInterfaceOnlyWhenAskedFor) {
    ASSERT_NO_FATAL_FAILURE(startWith("*"));
    expectListening({"0.0.0.0"});
}

TEST_F(KernelListenAddress, AParameterThatNamesNoAddressEndsTheStart) {
    hub = std::make_unique<ServerHarness>(db.database());
    ASSERT_TRUE(hub->prepare());
    ASSERT_EQ(ZQIniFile().WriteRegValue(ZQIniFile::kListenAddress, "somehost"), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_GT(hub->startConsole(hub->consoleArguments()), 0);
    int code = 0;
    EXPECT_NE(hub->awaitConsoleEnd(code), 0) << hub->output();
    EXPECT_EQ(code, 6103) << hub->output();
    EXPECT_TRUE(listeners(hub->kernelPort).empty());
    hub.reset();
}

}  // namespace
