// The media reader's socket set-up over real loopback sockets (`ctest -R
// MRSocket`): the test listens as the sender; the set-up connects its
// control socket there and listens for the data connections. A media type
// other than 'R' is refused before any socket exists; a failure at each
// step leaves no socket open and no block behind (LeakSanitizer in the
// asan preset).
#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sqlu.h"
#include "sqlusock.h"
#include "sqlusockdev.h"

namespace {

int openDescriptors() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) ++n;
        closedir(d);
    }
    return n;
}

// A listening loopback socket of the test (the sender's control port).
struct Sender {
    int fd = -1;
    uint16_t port = 0;
    Sender() {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        EXPECT_EQ(listen(fd, 4), 0);
        socklen_t l = sizeof a;
        EXPECT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l), 0);
        port = ntohs(a.sin_port);
    }
    ~Sender() { close(fd); }
};

// A port nothing listens on: bound, never listened, closed.
uint16_t deadPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    (void)bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t l = sizeof a;
    (void)getsockname(fd, reinterpret_cast<sockaddr*>(&a), &l);
    close(fd);
    return ntohs(a.sin_port);
}

struct Media {
    std::vector<sqlu_location_entry> entries;
    sqlu_media_list list{};
    sqlu_loadapi_load_cb load{};
    SQLU_MR_SOCKET_CB cb{};
    Media(char type, const std::vector<std::string>& locations) {
        entries.resize(locations.size());
        for (size_t i = 0; i < locations.size(); ++i)
            std::snprintf(entries[i].location_entry, sizeof entries[i].location_entry, "%s", locations[i].c_str());
        list.media_type = type;
        list.sessions = int32_t(locations.size());
        list.target.location = entries.data();
        load.sourceList = &list;
        cb.load = &load;
    }
    ~Media() {
        if (cb.socketInfo) (void)sqlusockClose(cb.socketInfo, &cb.identification);
        if (cb.connections) (void)sqlofmblkEx(cb.connections);
    }
};

std::string at(uint16_t port) { return "127.0.0.1:" + std::to_string(port); }

TEST(MRSocket, TheSetUpConnectsToTheSenderAndListensForTheDataConnections) {
    Sender sender;
    Media m('R', {at(sender.port), "127.0.0.1:0", "", ""});
    int32_t result[2] = {-1, -1};
    ASSERT_EQ(sqluMRSocketSetup(&m.cb, nullptr, result), 0);
    EXPECT_EQ(result[0], 0);
    EXPECT_EQ(result[1], 0);
    sqlusSocketInfo* info = m.cb.socketInfo;
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->ready, 1);
    EXPECT_EQ(info->controlOpen, 1);
    // The sender sees the control connection.
    const int control = accept(sender.fd, nullptr, nullptr);
    EXPECT_GE(control, 0);
    if (control >= 0) close(control);
    // Two data connections, each with its receive buffer marked at 32776.
    ASSERT_EQ(info->connections, 2u);
    for (uint32_t i = 0; i < info->connections; ++i) {
        ASSERT_NE(info->table[i].buffer, nullptr);
        uint32_t mark = 0;
        std::memcpy(&mark, info->table[i].buffer + SQLUS_RECEIVE_BUFFER_MARK, 4);
        EXPECT_EQ(mark, 1u);
        EXPECT_EQ(info->table[i].value, 1);
    }
    // Each handle once in its set; the server socket takes a connection.
    EXPECT_EQ(info->controlSet.count, 1u);
    EXPECT_EQ(info->controlSet.handles[0], info->controlSocket);
    EXPECT_EQ(info->serverSet.count, 1u);
    EXPECT_EQ(info->serverSet.handles[0], info->serverSocket);
    sockaddr_in bound{};
    socklen_t l = sizeof bound;
    ASSERT_EQ(getsockname(info->serverSocket, reinterpret_cast<sockaddr*>(&bound), &l), 0);
    const int data = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_EQ(connect(data, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    close(data);
}

// The set-up's failures, one per step: each returns its code in the result
// record and leaves no descriptor open.
TEST(MRSocket, AFailureAtEachStepReleasesEverySocketAndBuffer) {
    Sender sender;
    const uint16_t dead = deadPort();
    struct Case {
        const char* name;
        char type;
        std::vector<std::string> locations;
        int32_t code;
    } cases[] = {
        {"a media type other than R", 'L', {at(sender.port)}, -2032},
        {"no media entries", 'R', {}, -2032},
        {"no control port", 'R', {"127.0.0.1:0"}, -2032},
        {"a control port nothing listens on", 'R', {at(dead)}, -6555},
        {"a server address that is none", 'R', {at(sender.port), "no address"}, -6555},
    };
    for (const Case& c : cases) {
        const int before = openDescriptors();
        {
            Media m(c.type, c.locations);
            int32_t result[2] = {0, -1};
            EXPECT_EQ(sqluMRSocketSetup(&m.cb, nullptr, result), c.code) << c.name;
            EXPECT_EQ(m.cb.socketInfo, nullptr) << c.name;
            EXPECT_EQ(m.cb.identification, nullptr) << c.name;
            if (c.type == 'R') {
                EXPECT_EQ(result[0], c.code) << c.name;
                EXPECT_EQ(result[1], 0) << c.name;
            }
        }
        EXPECT_EQ(openDescriptors(), before) << c.name;
    }
}

// A handle set that already holds 64 handles refuses the control socket:
// -6555 and everything released, never a socket left unwatched.
TEST(MRSocket, AFullHandleSetRefusesTheSocket) {
    Sender sender;
    void* block = nullptr;
    ASSERT_EQ(sqlogmblk(nullptr, sizeof(sqlusSocketInfo), SQLO_MEM_CLEAR, &block), 0);
    std::memset(block, 0, sizeof(sqlusSocketInfo));
    auto* info = static_cast<sqlusSocketInfo*>(block);
    info->controlPort = sender.port;
    std::snprintf(info->controlHost, sizeof info->controlHost, "127.0.0.1");
    std::snprintf(info->serverText, sizeof info->serverText, "127.0.0.1:0");
    info->connections = 1;
    info->serverSocket = -1;
    info->controlSet.count = SQLUS_SOCK_SET_MAX;
    for (int i = 0; i < SQLUS_SOCK_SET_MAX; ++i) info->controlSet.handles[i] = 100000 + i;
    const int before = openDescriptors();
    int32_t result[2] = {0, -1};
    EXPECT_EQ(sqluMRSocketSetup(nullptr, info, result), -6555);
    EXPECT_EQ(result[0], -6555);
    const int accepted = accept4(sender.fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (accepted >= 0) close(accepted);
    EXPECT_EQ(openDescriptors(), before);
}

}  // namespace
