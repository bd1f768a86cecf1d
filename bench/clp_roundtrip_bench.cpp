// A command through the back-end link: the front end forwards a control
// block to kvtbp and reads its answered block and one message line, beside
// two processes exchanging the same 117,772- and 65,552-byte datagrams over a
// raw AF_UNIX socket pair (the request, then the block and the line back).
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchratio.h"
#include "clpbplink.h"
#include "clpfront.h"
#include "kvtnumbers.h"
#include "sqloenv.h"
#include "targetpaths.h"

namespace {

void discard(const char*) {}

void BM_ClpRoundTrip(benchmark::State& state) {
    const zqtest::ScratchFolder scratch("clproundtrip");
    const zqtest::KvtTestInstall install(1, {KVTBP_PROGRAM}, {});
    setenv("KVTBP_SCRIPT", scratch.write("script", "reply 73\nsqlcode 0\nline one row\nlast\nend\n").c_str(), 1);
    setenv("KVTBP_IDLE_LIMIT", "600", 1);
    const uint32_t pid = static_cast<uint32_t>(getpid());
    install.writeCommandWindowFile({{pid, pid}});
    clpResetForTests();
    sqloputenv2(SQLO_ENV_COMMAND_WINDOW_PID, std::to_string(pid).c_str());
    clp_set_putstr_callback(discard);
    clp_put_cmdcb_text(CLPF_cmdcb_install_path, install.install());
    clp_write_option_record();
    if (clp_bp_connect() != 0) {
        state.SkipWithError("no back end");
        return;
    }
    bp_link_state = 1;
    clp_set_cmd_id(CLP_CMD_SQL);
    std::strcpy(reinterpret_cast<char*>(cmdcb + CLPF_cmd_parms.offset), "select 1");
    for (auto _ : state) {
        if (clp_bp_execute(0) != 0 || clp_bp_read_msglines(0) != 0) {
            state.SkipWithError("the exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    const int32_t backEnd = clp_bp_pid.load();
    clp_bp_close(0, CLP_CMD_SQL);
    if (backEnd > 0) kill(backEnd, SIGTERM);
    sqloputenv2(SQLO_ENV_COMMAND_WINDOW_PID, nullptr);
    clpResetForTests();
}

// The same bytes between two processes over datagrams, nothing else.
void BM_RawDatagrams(benchmark::State& state) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_DGRAM, 0, pair) != 0) {
        state.SkipWithError("no socket pair");
        return;
    }
    const int room = 4 * CLP_CMDCB_SIZE;
    for (int fd : pair) {
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &room, sizeof room);
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &room, sizeof room);
    }
    const pid_t child = fork();
    if (child == 0) {
        close(pair[0]);
        std::vector<char> block(CLP_CMDCB_SIZE), line(CLP_MSGLINE_SIZE);
        while (recv(pair[1], block.data(), block.size(), 0) == static_cast<ssize_t>(block.size())) {
            send(pair[1], block.data(), block.size(), 0);
            send(pair[1], line.data(), line.size(), 0);
        }
        _exit(0);
    }
    close(pair[1]);
    std::vector<char> block(CLP_CMDCB_SIZE), line(CLP_MSGLINE_SIZE);
    for (auto _ : state) {
        if (send(pair[0], block.data(), block.size(), 0) != static_cast<ssize_t>(block.size()) ||
            recv(pair[0], block.data(), block.size(), 0) != static_cast<ssize_t>(block.size()) ||
            recv(pair[0], line.data(), line.size(), 0) != static_cast<ssize_t>(line.size())) {
            state.SkipWithError("the exchange failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    // A datagram socket sees no end when its peer closes: an empty one ends the child.
    send(pair[0], "", 0, 0);
    close(pair[0]);
    waitpid(child, nullptr, 0);
}

BENCHMARK(BM_ClpRoundTrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_RawDatagrams)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return zqtest::runWithRatios(
        argc, argv, {{"a forwarded command and its line against raw datagrams, exchanges", {"BM_ClpRoundTrip"},
                      {"BM_RawDatagrams"}}});
}
