// bench_clientload: the two ways rows reach a load from outside the
// server's disk, each beside its baseline in alternating rounds.
//
// Push mode: a kvtgen DEL file loaded through kvtinstd's channel, the
// client streaming it as the client feeder does (kvt::load::ClientStream
// reads the file segment by segment as the chunks go, one chunk per call),
// beside the same file loaded from the server's disk and beside a raw
// SEQPACKET pump of the same bytes in the same chunks (one send and one
// answer per chunk: the ceiling of the conversation). Each load is a
// REPLACE that ends with its commit. After the rounds the node stops and
// both tables are read back: the push loads must have given the rows of
// the server's (a bench of a load that loses rows measures nothing).
//
// CLI: 1,000,000 rows (INTEGER, BIGINT, VARCHAR(40)) through a CLI load,
// the load request of file type '6' through the load route-in on an agent
// and the rows through the agent's array-input entry in arrays of 1000 as
// the CLI driver hands them over, then the final call (REPLACE, ended by
// the driver's commit); beside PostgreSQL's COPY ... FROM STDIN of the same
// rows as text (the table truncated before each round; the server of
// scripts/pg, skipped without ZQ_PG_*). The CLI load runs in this process
// on the embedded engine: no channel frame carries array inserts, the
// driver reaches the entry on its agent.
//
//   scripts/pg build/release/bench/bench_clientload [--megabytes N] [--rounds R] [--push-only|--cli-only]
//
// --push-only and --cli-only run one half alone (for a profile of it).
//
// Prints the seconds of each round and, as "path:" lines, the push mode's
// share of the server load's rate (goal 0.7) and of the pump's, and the
// CLI load's share of COPY FROM STDIN's (goal 0.5).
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
#include "benchloadkit.h"
#include "ScratchFolder.h"
#include "benchpath.h"
#include "cfgfile.h"
#include "programrun.h"
#include "sqleagent.h"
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

// ------------------------------------------------------------------ CLI

constexpr int kCliRows = 1000000;
constexpr size_t kArray = 1000;

// The rows as the application's values and as PostgreSQL's COPY text.
struct CliRows {
    CliRows() : keys(kCliRows), bigs(kCliRows), texts(kCliRows), values(size_t(kCliRows) * 3) {
        for (int i = 0; i < kCliRows; ++i) {
            keys[size_t(i)] = i;
            bigs[size_t(i)] = int64_t(i) * 1000003;
            texts[size_t(i)] = "v" + std::to_string(i) + " of the application";
            sqlz_value* v = &values[size_t(i) * 3];
            v[0] = {SQLV_TYPE_INTEGER, 4, 0, 0, &keys[size_t(i)]};
            v[1] = {SQLV_TYPE_BIGINT, 8, 0, 0, &bigs[size_t(i)]};
            v[2] = {SQLV_TYPE_VARCHAR, int16_t(texts[size_t(i)].size()), 0, 0, texts[size_t(i)].data()};
            rows.push_back(v);
            copyText += std::to_string(i) + '\t' + std::to_string(bigs[size_t(i)]) + '\t' + texts[size_t(i)] + '\n';
        }
    }
    std::vector<int32_t> keys;
    std::vector<int64_t> bigs;
    std::vector<std::string> texts;
    std::vector<sqlz_value> values;
    std::vector<const sqlz_value*> rows;
    std::string copyText;
};

using ArrayInput = int (*)(sqle_agent_privatecb*, const sqlz_value* const*, uint32_t, sqlca*);

class CliEngine {
public:
    CliEngine() {
        kit_.ddl("CREATE TABLESPACE TS MANAGED BY SYSTEM USING ('ts')");
        kit_.ddl("CREATE TABLE T (I INTEGER NOT NULL, B BIGINT, V VARCHAR(40)) IN TS");
    }
    void load(const CliRows& r) {
        kit_.harness().run([&](sqle_agent_privatecb* agent) {
            zqtest::clientload::InProcessRequest start(zqtest::clientload::cliLoadTriplets("KVTOWNER", "T", 'R'));
            sqlca ca{};
            (void)sqluvtld_route_in(start.request, &ca);
            if (ca.sqlcode != zqtest::clientload::kSendNextChunk)
                zqbench::die("the CLI load did not start: " + std::to_string(ca.sqlcode));
            for (size_t at = 0; at < r.rows.size(); at += kArray) {
                auto input = reinterpret_cast<ArrayInput>(agent->ucFunctions.entry[SQLE_UC_FUNCTION_ARRAY_INPUT]);
                const uint32_t n = uint32_t(std::min(kArray, r.rows.size() - at));
                if (input(agent, r.rows.data() + at, n, &ca) != 0) zqbench::die("rows: " + std::to_string(ca.sqlcode));
            }
            zqtest::clientload::InProcessRequest last(zqtest::clientload::cliLoadTriplets("KVTOWNER", "T", 'R'));
            (void)sqluvtld_route_in(last.request, &ca);
            if (ca.sqlcode < 0) zqbench::die("the CLI load's end: " + std::to_string(ca.sqlcode));
        });
    }

private:
    zqbench::LoadBenchEngine kit_{"clientload-cli", [](KVT_DATAUTIL_HOOKS& h) {
                                      h.sqluCliAddRecToBuffer = reinterpret_cast<void*>(&sqluCliAddRecToBuffer);
                                  }};
};

class CopyIn {
public:
    CopyIn() {
        if (!pg_.ready()) return;
        pg_.exec("DROP TABLE IF EXISTS clientload_t");
        pg_.exec("CREATE TABLE clientload_t (i INTEGER NOT NULL, b BIGINT, v VARCHAR(40))");
        ready_ = true;
    }
    bool ready() const { return ready_; }
    void truncate() { pg_.exec("TRUNCATE clientload_t"); }
    void copy(const std::string& text) {
        pg_.startCopyIn("COPY clientload_t FROM STDIN");
        for (size_t at = 0; at < text.size(); at += 1 << 16) pg_.putCopyIn(text.substr(at, 1 << 16));
        pg_.endCopyIn();
    }

private:
    zqbench::PgConnection pg_;
    bool ready_ = false;
};

void cliRounds(int rounds) {
    CopyIn pg;
    if (!pg.ready()) {
        std::printf("clientload CLI vs COPY FROM STDIN: skipped, no PostgreSQL server (run under scripts/pg)\n");
        return;
    }
    const CliRows rows;
    CliEngine engine;
    std::vector<double> shares;
    for (int r = 0; r < rounds; ++r) {
        double cli = 0, copied = 0;
        auto cliLoad = [&] {
            const auto t0 = Clock::now();
            engine.load(rows);
            cli = since(t0);
        };
        auto copyIn = [&] {
            pg.truncate();
            const auto t0 = Clock::now();
            pg.copy(rows.copyText);
            copied = since(t0);
        };
        if (r % 2 == 0) {
            cliLoad();
            copyIn();
        } else {
            copyIn();
            cliLoad();
        }
        std::printf("round %d: CLI %.2f s, COPY FROM STDIN %.2f s (%d rows)\n", r, cli, copied, kCliRows);
        shares.push_back(copied / cli);
    }
    zqtest::printPath("clientload CLI vs COPY FROM STDIN", zqtest::spreadOf(shares), 0.5);
}

}  // namespace

int main(int argc, char** argv) {
    int megabytes = 100, rounds = 5;
    bool pushOnly = false, cliOnly = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--push-only") == 0) pushOnly = true;
        else if (std::strcmp(argv[i], "--cli-only") == 0) cliOnly = true;
        else if (i + 1 < argc && std::strcmp(argv[i], "--megabytes") == 0) megabytes = std::atoi(argv[++i]);
        else if (i + 1 < argc && std::strcmp(argv[i], "--rounds") == 0) rounds = std::atoi(argv[++i]);
    }
    if (cliOnly) {
        cliRounds(rounds);
        return 0;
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
    if (!pushOnly) cliRounds(rounds);
    return 0;
}
