// One remote task end to end: task 134 (the protocol flags) through
// cfgClient and a kvtadmhost process, whose cfgServer makes its session,
// resets its mode and reloads every cache before the task, on an instance
// whose directories hold 0 or 10,000 entries (4,000 nodes, 4,000
// databases, 2,000 DCS entries); beside a raw loopback request and reply of
// the same bytes, with a thread of this process as the peer. The ratios of
// the two rates, in requests per second, are printed at the end.
//
//   build/release/bench/bench_admin_task
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <thread>

#include "AdminHostProcess.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "cfgdirectories.h"
#include "cfgremote.h"
#include "targetpaths.h"

namespace {

int connectTo(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    return fd;
}

// The raw peer: one connection per request, as cfgClient makes them; it
// reads the request frame and answers the reply frame that it was given.
class RawPeer {
public:
    explicit RawPeer(cfgFrame reply) : m_reply(std::move(reply)) {
        m_listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        inet_pton(AF_INET, "127.0.0.1", &address.sin_addr);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(m_listener, 16) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            std::abort();
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { serve(); });
    }
    ~RawPeer() {
        m_stop = true;
        close(connectTo(m_port));  // wakes the accept
        m_thread.join();
        close(m_listener);
    }
    int port() const { return m_port; }

private:
    void serve() {
        static constexpr uint32_t kCaps[CFG_REQUEST_FIELDS] = {4, CFG_FRAME_CAP, 30, 18, 8, CFG_PROFILE_CAP};
        while (!m_stop) {
            const int fd = accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            cfgFrame request;
            if (cfgReceiveFrame(fd, request, CFG_REQUEST_FIELDS, kCaps) == CFG_FRAME_OK)
                cfgSendFrame(fd, m_reply, CFG_REPLY_FIELDS);
            close(fd);
        }
    }

    cfgFrame m_reply;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_Task134(benchmark::State& state) {
    zqtest::KvtTestInstall install(1, {}, {ADMCFG_LIBRARY});
    const zqtest::ScratchFolder settings{"admintaskbench"};
    setenv("ODBCSYSINI", settings.folder("odbc").c_str(), 1);
    setenv("ODBCINI", settings.file("odbc/user.odbc.ini").c_str(), 1);
    setenv("KVT_USER_CLI_INI", settings.file("user.kvtcli.ini").c_str(), 1);
    setenv("ZQS_SERVICES", settings.write("services", "other 40000/tcp\n").c_str(), 1);
    const int entries = static_cast<int>(state.range(0));
    if (entries > 0) {
        cfgSysInst descriptor;
        cfgbench::run(0, &descriptor);
        cfgbench::run(64);
        cfgbench::makeDirectories(install.layout(), entries * 2 / 5, entries * 2 / 5, entries / 5);
        cfgbench::run(1);
    }
    zqtest::AdminHostProcess host(install.root(), "KVTT", false);
    cfgAttachDasInfo attach{};
    std::snprintf(attach.address, sizeof attach.address, "%s", host.address().c_str());
    std::snprintf(attach.user, sizeof attach.user, "%s", host.user().c_str());
    std::snprintf(attach.password, sizeof attach.password, "%s", zqtest::kPassword);
    std::snprintf(attach.instance, sizeof attach.instance, "KVTT");
    // The raw exchange carries the bytes that cfgClient and the host exchange.
    cfgFrame request, reply;
    request.fields[0] = cfgFrameNumber(134);
    request.fields[2] = host.user();
    request.fields[3] = zqtest::kPassword;
    request.fields[4] = "KVTT";
    reply.fields[0] = cfgFrameNumber(0);
    reply.fields[1] = "00000";
    RawPeer peer(reply);
    static constexpr uint32_t kCaps[CFG_REPLY_FIELDS] = {4, CFG_FRAME_CAP, 65536, 65536, CFG_PROFILE_CAP};
    zqtest::alternateRounds(
        state, 1,
        [&] {
            uint8_t flags[5] = {};
            cfgString message, help;
            sqlca ca{};
            if (cfgClient(134, flags, &attach, &message, &help, &ca) != 0) {
                std::fprintf(stderr, "task 134 failed: %s\n%s\n", message.text(), host.log().c_str());
                std::abort();
            }
        },
        [&] {
            const int fd = connectTo(peer.port());
            cfgFrame answer;
            if (cfgSendFrame(fd, request, CFG_REQUEST_FIELDS) != CFG_FRAME_OK ||
                cfgReceiveFrame(fd, answer, CFG_REPLY_FIELDS, kCaps) != CFG_FRAME_OK)
                std::abort();
            close(fd);
        });
    for (const char* name : {"ODBCSYSINI", "ODBCINI", "KVT_USER_CLI_INI", "ZQS_SERVICES"}) unsetenv(name);
}

BENCHMARK(BM_Task134)->Arg(0)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv,
        {{"task 134 through cfgClient and kvtadmhost, empty directories, against a raw loopback exchange, requests",
          {"BM_Task134/0/iterations:20/real_time", "class_per_s"},
          {"BM_Task134/0/iterations:20/real_time", "raw_per_s"}},
         {"task 134 on 10,000 directory entries against a raw loopback exchange, requests",
          {"BM_Task134/10000/iterations:20/real_time", "class_per_s"},
          {"BM_Task134/10000/iterations:20/real_time", "raw_per_s"}}});
}
