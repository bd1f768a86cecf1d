// bench_clientload: a kvtgen DEL file loaded in push mode through kvtinstd's
// channel (the client streams it as the client feeder does, reading the
// file segment by segment as the chunks go: kvt::load::ClientStream, one
// chunk per call) beside the same file
// loaded from the server's disk, and beside a raw SEQPACKET pump of the same
// bytes in the same chunks (one send and one answer per chunk: the ceiling
// of the conversation). Rounds alternate their order; each load is a
// REPLACE that ends with its commit. After the rounds the node stops and
// both tables are read back: the push loads must have given the rows of
// the server's (a bench of a load that loses rows measures nothing).
//
//   bench_clientload [--megabytes N] [--rounds R] [--push-only]
//
// --push-only runs the push-mode loads alone (for a profile of them).
//
// Prints the seconds of each round, the push mode's share of the server
// load's rate (goal 0.7) and of the pump's, as "path:" lines. The CLI load
// beside PostgreSQL's COPY FROM STDIN is bench_cliload's: its rows come
// from the application's array inserts on the agent, in process.
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ClientLoadStream.h"
#include "KvtTestInstall.h"
#include "ScratchFolder.h"
#include "benchpath.h"
#include "cfgfile.h"
#include "programrun.h"
#include "targetpaths.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kColumns =
    "(C1 INTEGER NOT NULL, C2 BIGINT, C3 DECIMAL(12,2), C4 VARCHAR(40), C5 CHAR(10), C6 DATE)";
constexpr uint32_t kTransfer = 61440;

double since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Bench {
    zqtest::ScratchFolder work{"clientload"};
    std::unique_ptr<zqtest::KvtTestInstall> install;
    std::string folder, file;
    bool stopped = false;
    int runs = 0;

    zqtest::ProgramEnd run(std::vector<std::string> args) {
        return zqtest::ProgramRun(work, "p" + std::to_string(++runs)).run(args, {});
    }
    zqtest::ProgramEnd tool(const std::string& name, std::vector<std::string> args) {
        args.insert(args.begin(), install->program(name));
        return run(args);
    }
    static bool fail(const std::string& why) {
        std::fprintf(stderr, "bench_clientload: %s\n", why.c_str());
        return false;
    }
    bool generate(int megabytes) {
        const std::string schema = work.write("w.sql", std::string("CREATE TABLE W ") + kColumns);
        // About 88 bytes a row.
        const int rows = megabytes * 1024 * 1024 / 88;
        const std::string stem = work.file("input");
        const zqtest::ProgramEnd gen = run({KVTGEN_PROGRAM, "--schema", schema, "--seed", "5", "--rows",
                                            std::to_string(rows), "--format", "del", "--out", stem});
        file = stem + ".del";
        return gen.status == 0 || fail("kvtgen: " + gen.err);
    }
    bool startNode() {
        install = std::make_unique<zqtest::KvtTestInstall>(
            1, std::vector<std::string>{KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
            std::vector<std::string>{KVT_SYS_LIBRARY});
        install->linkLibrary(DATAUTIL_LIBRARY, "libdatautil.so");
        folder = install->layout().databaseFolder(0, 1);
        const std::string ddl = work.write("ddl.sql", std::string("CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('ts');\n"
                                                                  "CREATE TABLE APP.S ") +
                                                          kColumns + " IN TS;\nCREATE TABLE APP.C " + kColumns + " IN TS;\n");
        if (tool("kvteng", {"create", folder}).status != 0 ||
            kvt::inst::writeDefaultConfig(install->layout().dbCfg(0, 1), kvt::inst::ConfigScope::Database) != 0 ||
            install->catalogPageStore("SAMPLE", 1) != 0 || tool("kvteng", {"ddl", folder, ddl}).status != 0)
            return fail("the database was not made");
        const zqtest::ProgramEnd started = tool("kvtstart", {"NOMSG"});
        return started.status == 0 || fail("the node did not start: " + started.err);
    }
    // The rows of APP.S and APP.C from the stopped node's files, equal.
    bool sameRows() {
        if (tool("kvtstop", {"NOMSG"}).status != 0) return fail("the node did not stop");
        stopped = true;
        auto rows = [&](const std::string& table, std::vector<std::string>& out) {
            const zqtest::ProgramEnd dump =
                zqtest::ProgramRun(work, "dump" + table, std::chrono::minutes(5))
                    .run({install->program("kvteng"), "dump", folder, "APP." + table, "--canonical-csv"}, {});
            std::istringstream in(dump.out);
            for (std::string l; std::getline(in, l);) out.push_back(l);
            std::sort(out.begin(), out.end());
            return dump.status == 0;
        };
        std::vector<std::string> server, pushed;
        if (!rows("S", server) || !rows("C", pushed)) return fail("kvteng dump failed");
        if (server != pushed)
            return fail("push mode loaded " + std::to_string(pushed.size()) + " rows, the server's disk " +
                        std::to_string(server.size()));
        std::printf("rows: %zu, the same in both tables\n", server.size());
        return true;
    }
    ~Bench() {
        if (install && !stopped) (void)tool("kvtstop", {"NOMSG", "FORCE"});
    }
};

// The stream's bytes in chunks over a SEQPACKET pair: one send and a small
// answer per chunk, as the conversation goes.
double pump(const std::vector<uint8_t>& stream) {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) != 0) return 0;
    std::thread peer([fd = fds[1]] {
        std::vector<uint8_t> frame(KVT_CHANNEL_MAX_BODY);
        const uint8_t answer[136] = {};
        for (;;) {
            const ssize_t n = recv(fd, frame.data(), frame.size(), 0);
            if (n <= 0) break;
            if (send(fd, answer, sizeof answer, MSG_NOSIGNAL) < 0) break;
        }
    });
    const auto t0 = Clock::now();
    std::vector<uint8_t> frame(kTransfer + 2048);
    uint8_t answer[136];
    for (size_t at = 0; at < stream.size(); at += kTransfer) {
        const size_t n = std::min<size_t>(kTransfer, stream.size() - at);
        std::memcpy(frame.data() + 2048, stream.data() + at, n);
        if (send(fds[0], frame.data(), n + 2048, MSG_NOSIGNAL) < 0 || recv(fds[0], answer, sizeof answer, 0) <= 0) break;
    }
    const double s = since(t0);
    ::shutdown(fds[0], SHUT_RDWR);
    peer.join();
    ::close(fds[0]);
    ::close(fds[1]);
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    int megabytes = 100, rounds = 5;
    bool pushOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--push-only") == 0) pushOnly = true;
        else if (i + 1 < argc && std::strcmp(argv[i], "--megabytes") == 0) megabytes = std::atoi(argv[++i]);
        else if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[++i]);
    }
    Bench b;
    if (!b.generate(megabytes) || !b.startNode()) return 1;
    zqtest::clientload::Client client("KVTT", "sample", "APP", 3600000);
    const std::vector<std::string> files = {b.file};
    const std::vector<uint8_t> stream = zqtest::clientload::streamOf(files);
    std::vector<double> vsServer, vsPump;
    for (int r = 0; r < rounds; ++r) {
        double server = 0, pushed = 0, pumped = 0;
        bool ok = true;
        auto serverLoad = [&] {
            if (pushOnly) return;
            const auto t0 = Clock::now();
            const auto a = client.serverLoad("S", 'R', files);
            server = since(t0);
            ok = ok && a.answered && a.ca.sqlcode >= 0;
        };
        auto pushLoad = [&] {
            const auto t0 = Clock::now();
            const auto a = client.feed("C", 'R', files, kTransfer);
            pushed = since(t0);
            ok = ok && a.answered && a.ca.sqlcode >= 0;
        };
        if (r % 2 == 0) {
            serverLoad();
            pushLoad();
        } else {
            pushLoad();
            serverLoad();
        }
        pumped = pump(stream);
        if (!ok) return Bench::fail("a load failed in round " + std::to_string(r));
        std::printf("round %d: server %.2f s, push %.2f s, pump %.3f s\n", r, server, pushed, pumped);
        if (!pushOnly) vsServer.push_back(server / pushed);
        vsPump.push_back(pumped / pushed);
    }
    std::printf("file: %d MB, transfer size %u\n", megabytes, kTransfer);
    if (!pushOnly && !b.sameRows()) return 1;
    zqtest::printPath("clientload push mode vs the server's disk", zqtest::spreadOf(vsServer), 0.7);
    zqtest::printPath("clientload push mode vs a raw SEQPACKET pump", zqtest::spreadOf(vsPump), 0.0);
    std::printf("clientload CLI vs COPY FROM STDIN: see bench_cliload\n");
    return 0;
}
