// hubserver and hublogger as real processes on PostgreSQL, the server's own
// database session ended under it as a restart of the database server ends
// it: the next log-on and a populate succeed without a restart of the
// warehouse server, which reports the outage and the reconnection.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "boundedwait.h"
#include "ZQConfiguration.h"
#include "commandcodes.h"
#include "editionjobtesting.h"
#include "queries.h"
#include "servercodes.h"
#include "warehouseuser.h"

namespace {

using E = ZQBusinessEdition;

// The local ports of the TCP sockets that the process has open.
std::set<int> tcpPortsOf(pid_t pid) {
    std::set<std::string> inodes;
    std::error_code ignored;
    for (const auto& fd : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ignored)) {
        const std::string target = std::filesystem::read_symlink(fd.path(), ignored).string();
        if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
    }
    std::set<int> ports;
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
            fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
            if (inodes.count(inode)) ports.insert(std::stoi(local.substr(local.find(':') + 1), nullptr, 16));
        }
    }
    return ports;
}

class ServerReconnect : public jobtest::EndToEndDatabase {
protected:
    int logOn(const servertest::WarehouseUser& user) {
        EXPECT_EQ(hub->client().send(AUTHENTICATE_USER, true,
                                     [&](ZQKernelMessage& m) {
                                         m.Userid = ZQSTRING(user.userid);
                                         m.Password = ZQSTRING(user.password);
                                     }),
                  0);
        const auto reply = hub->client().answer(60000);
        return reply ? KernelClient::codeOf(*reply) : -1;
    }
    // Ends the database sessions of the server process.
    long long endServerSessions() {
        std::string ports;
        for (const int port : tcpPortsOf(serverPid)) ports += (ports.empty() ? "" : ", ") + std::to_string(port);
        if (ports.empty()) return 0;
        // A local port number can also be the test's own connection's (the
        // kernel reuses a port towards another peer): that session stays,
        // chosen before any session is ended (OFFSET 0 keeps the order).
        return fresh("SELECT COUNT(*) FROM (SELECT pid FROM pg_stat_activity WHERE client_port IN (" + ports +
                     ") AND pid <> pg_backend_pid() OFFSET 0) s WHERE pg_terminate_backend(s.pid, 10000)");
    }
};

TEST_F(ServerReconnect, AfterItsSessionEndedTheServerTakesALogOnAndAPopulateWithoutARestart) {
    if (db.database().backend() != zqtest::Backend::PostgreSQL) GTEST_SKIP() << "an embedded store has no connection to lose";
    shapeStep(2, 3, 0);
    const servertest::WarehouseUser user{"reconnecting", servertest::randomPassword()};
    ASSERT_EQ(servertest::addWarehouseUser(user, {servertest::kOperations}), 0);
    // A log-on answers the control database's id.
    db.setText("CONTROLDATABASEID", "CDB42");
    ASSERT_EQ(ZQConfiguration::getInstance()->storeNewVariable(COMP_QMD, "CONTROLDATABASEID"), 0);
    ASSERT_NO_FATAL_FAILURE(startServer());
    ASSERT_EQ(logOn(user), 0) << dump();

    ASSERT_GE(endServerSessions(), 1) << "the server holds a session";
    EXPECT_EQ(logOn(user), 0) << "the next log-on" << dump();
    const int e = newEdition(E::kPopulating);
    EXPECT_EQ(ask(POPULATE_BE, e), 0) << dump();
    EXPECT_EQ(rowsOf(e), 1000);
    ASSERT_TRUE(zqtest::waitUntil(
        [&] {
            const auto numbers = hub->loggedNumbers();
            return std::count(numbers.begin(), numbers.end(), srvcode::kControlReconnected) == 1;
        },
        "the reconnection's report"))
        << dump();
    const auto numbers = hub->loggedNumbers();
    EXPECT_EQ(std::count(numbers.begin(), numbers.end(), srvcode::kControlConnectionLost), 1) << dump();
}

}  // namespace
