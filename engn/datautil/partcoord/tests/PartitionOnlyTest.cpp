// Partition-only and analysing loads of a kvtgen DEL file over three
// in-process nodes, issued on node 0 through the coordinator: the partition
// files of every node begin with a header that verifies against the table
// and hold exactly the rows the test's own CRC-32 of the documented key
// bytes and the table's map place there; the rows whose key does not
// convert are in the dump file, each with one -27930; an analysing load's
// distribution file holds the test's own bucket counts and its output map
// is the balancing's of them.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <map>
#include <optional>
#include <set>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include "boundedwait.h"
#include "parthashtestsupport.h"
#include "partitionloadrig.h"
#include "programrun.h"
#include "sqlu_header.h"
#include "sqlusGroupKinds.h"
#include "sqlusCoordGroups.h"
#include "sqlusPartInfo.h"
#include "targetpaths.h"

namespace {

using partloadrig::Outcome;
using partloadrig::PartitionLoad;

// What a driver wrapping the table driver saw of each coordinator: its
// data-socket secret and the partitioning totals its sub-agents' final
// replies added up (records read, rejected, partitioned).
std::vector<std::string> g_secrets;
std::vector<std::vector<uint64_t>> g_partTotals;
std::vector<uint64_t> g_loaded;  // the loading nodes' loaded rows, summed
int recordingDriver(LdReqDesc* request, sqlusMPPCoordinator* coordinator, SQLO_STATIC_DATA* sd) {
    g_secrets.emplace_back(reinterpret_cast<const char*>(coordinator->dataSecret), SQLU_SOCKET_SECRET_SIZE);
    const int rc = int(sqluvtld(request, coordinator, sd));
    const uint64_t* t = coordinator->stats->partTotals;
    g_partTotals.push_back({t[0], t[1], t[2]});
    g_loaded.push_back(coordinator->stats->loadTotals[2]);
    return rc;
}
struct Recording {
    Recording() {
        g_secrets.clear();
        g_partTotals.clear();
        g_loaded.clear();
        sqlusSetCoordinatorDriver(&recordingDriver);
    }
    ~Recording() { sqlusSetCoordinatorDriver(nullptr); }
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t nl = text.find('\n', at);
        if (nl == std::string::npos) nl = text.size() - 1;
        out.push_back(text.substr(at, nl - at + 1));
        at = nl + 1;
    }
    return out;
}

// The first two fields of a DEL line as the load reads them: blanks around
// an unquoted field gone, a quoted one without its quotes and with its
// doubled quotes single.
std::vector<std::string> keyFields(const std::string& line) {
    std::vector<std::string> out;
    size_t at = 0;
    while (out.size() < 2 && at <= line.size()) {
        std::string f;
        if (at < line.size() && line[at] == '"') {
            for (++at; at < line.size(); ++at) {
                if (line[at] == '"' && at + 1 < line.size() && line[at + 1] == '"') f += '"', ++at;
                else if (line[at] == '"') break;
                else f += line[at];
            }
            at = line.find(',', at);
        } else {
            const size_t end = std::min(line.find(',', at), line.find('\n', at));
            f = line.substr(at, end - at);
            while (!f.empty() && f.back() == ' ') f.pop_back();
            while (!f.empty() && f.front() == ' ') f.erase(f.begin());
            at = end;
        }
        out.push_back(f);
        if (at == std::string::npos) break;
        ++at;
    }
    return out;
}

// The bucket of a good line by the documented key bytes: INTEGER as four
// big-endian bytes, then the VARCHAR's text without trailing blanks.
uint32_t bucketOfLine(const std::string& line) {
    const std::vector<std::string> f = keyFields(line);
    std::string text = f.size() > 1 ? f[1] : "";
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return parthashtest::bucketOf(parthashtest::integerBytes(std::stoll(f[0])) + text);
}

// The input lines kvtgen marked bad (its ".bad": "row code", rows from 1).
std::set<size_t> badRows(const std::string& text) {
    std::set<size_t> rows;
    std::istringstream in(text);
    for (size_t row = 0; in >> row;) {
        int code = 0;
        in >> code;
        rows.insert(row);
    }
    return rows;
}

// The messages of a sub-agent's message file: its sqlca records.
std::vector<sqlca> messagesOf(const std::string& bytes) {
    std::vector<sqlca> out;
    for (size_t at = 0; at + sizeof(sqlca) <= bytes.size(); at += sizeof(sqlca)) {
        sqlca ca;
        std::memcpy(&ca, bytes.data() + at, sizeof ca);
        out.push_back(ca);
    }
    return out;
}

class PartitionOnly : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(rig.open(), ""); }
    // kvtgen's DEL file of `rows` rows (its bad lines have an invalid key number).
    std::string generate(int rows, double badRate) {
        const std::string schema = rig.scratch.write("sales.sql", partloadrig::kSchema);
        const std::string stem = rig.scratch.file("data");
        const zqtest::ProgramEnd gen = zqtest::ProgramRun(rig.scratch, "kvtgen", std::chrono::minutes(5))
                                           .run({KVTGEN_PROGRAM, "--schema", schema, "--seed", "7", "--rows",
                                                 std::to_string(rows), "--format", "del", "--bad-rate",
                                                 std::to_string(badRate), "--csv-subset", "--out", stem},
                                                {});
        EXPECT_EQ(gen.status, 0) << gen.err;
        return stem + ".del";
    }
    // What the table on node n expects of its partition files' header.
    struct Expect {
        explicit Expect(const std::vector<int16_t>& m) : map(m) {
            if (map.size() < SQLUS_PINFO_MAP_ENTRIES) map.resize(SQLUS_PINFO_MAP_ENTRIES);
        }
        sqluHeaderExpect at(int16_t node) {
            return {node, map.data(), SQLUS_PINFO_MAP_ENTRIES, 2, keys, names, 'D', fields, nullptr};
        }
        std::vector<int16_t> map;
        sqlusKeyDescriptor keys[2] = {{496, 4}, {448, 20}};
        char names[2][SQLUS_PINFO_NAME_BYTES] = {"C1", "C2"};
        int16_t fields[2] = {0, 1};
    };
    // A partition file's records, its header (verified against node n's
    // table) taken off; with `header` false the file must not have one.
    std::vector<std::string> recordsOf(const std::string& file, int16_t node, Expect& e, bool header) {
        const std::string bytes = partloadrig::Rig::slurp(file);
        uint32_t length = 0;
        if (header) {
            sqluHeaderTokens t{};
            const sqluHeaderExpect x = e.at(node);
            EXPECT_EQ(sqlu_header_read(bytes.data(), uint32_t(bytes.size()), 1208, &x, 1, &length, &t), 0)
                << file << " " << t.text[0];
        } else {
            EXPECT_EQ(bytes.find(SQLUS_PDB_MARKER), std::string::npos) << file << " has a header";
        }
        return linesOf(bytes.substr(length));
    }

    // The load within a bounded wait (`inTime` says whether it ended); the
    // application's interrupt ends a load that does not. `meanwhile` runs
    // on the test's thread while the load runs.
    Outcome runBounded(const std::string& input, const std::function<void(PartitionLoad&)>& more,
                       const std::function<void()>& meanwhile = {}) {
        std::atomic<bool> ended{false};
        Outcome o;
        zqtest::BoundedThread load([&] {
            o = rig.run(input, more);
            ended = true;
        });
        if (meanwhile) meanwhile();
        inTime = zqtest::waitUntil([&] { return ended.load(); }, "the load's end", std::chrono::seconds(50));
        if (!inTime) std::atomic_ref<uint8_t>(rig.harness.application(0).interrupted).store(1);
        load.join("the interrupted load's end");
        return o;
    }

    partloadrig::Rig rig{"partonly"};
    testing::AssertionResult inTime = testing::AssertionSuccess();
};

// The Done-when's load: 100,000 rows over nodes 0, 1, 2 with about one
// bad line in a hundred.
TEST_F(PartitionOnly, EveryRowLandsInItsNodesFileAndTheBadOnesInTheDump) {
    const std::string input = generate(100000, 0.01);
    const std::string dump = rig.scratch.file("dump.del");
    Recording recording;
    datautiltest::DiagCapture diag;
    const Outcome o = rig.run(input, [&](PartitionLoad& l) {
        l.dumpFile = dump;
        l.partitioningNodes = {0, 1, 2};
    });
    ASSERT_EQ(o.ca.sqlcode >= 0, true) << o.ca.sqlcode << "\n" << diag.all();
    EXPECT_EQ(o.flagsWord & SQLUS_PHASE_MASK, SQLUS_PHASE_PREPART | SQLUS_PHASE_PARTITION | SQLUS_PHASE_PART_FILES);
    ASSERT_EQ(o.map.size(), size_t(SQLUS_PINFO_MAP_ENTRIES));

    const std::vector<std::string> lines = linesOf(partloadrig::Rig::slurp(input));
    const std::set<size_t> bad = badRows(partloadrig::Rig::slurp(rig.scratch.file("data.bad")));
    ASSERT_FALSE(bad.empty());
    std::multiset<std::string> expected[partloadrig::kNodes], badLines;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (bad.count(i + 1)) {
            badLines.insert(lines[i]);
            continue;
        }
        expected[o.map[bucketOfLine(lines[i])]].insert(lines[i]);
    }
    Expect e(o.map);
    for (int16_t n = 0; n < partloadrig::kNodes; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, ".%03d", n);
        const std::vector<std::string> got = recordsOf(input + name, n, e, true);
        EXPECT_EQ(got.size(), expected[n].size()) << "node " << n;
        EXPECT_TRUE(std::multiset<std::string>(got.begin(), got.end()) == expected[n]) << "node " << n;
    }

    // The dump: every bad line once (each partitioning node dumps into its own file).
    std::multiset<std::string> dumped;
    for (const auto& p : rig.filesEndingWith("")) {
        if (p.filename().string().rfind("dump.del", 0) != 0) continue;
        for (const std::string& l : linesOf(partloadrig::Rig::slurp(p))) dumped.insert(l);
    }
    EXPECT_TRUE(dumped == badLines) << dumped.size() << " dumped of " << badLines.size();
    int rejected = 0;
    for (const auto& p : rig.filesEndingWith(".part"))
        for (const sqlca& m : messagesOf(partloadrig::Rig::slurp(p))) rejected += m.sqlcode == -27930;
    EXPECT_EQ(size_t(rejected), badLines.size()) << "one -27930 a rejected row";
    // The final replies' counters reach the coordinator's statistics.
    ASSERT_EQ(g_partTotals.size(), 1u);
    size_t placed = 0;
    for (const auto& e : expected) placed += e.size();
    EXPECT_EQ(g_partTotals[0], (std::vector<uint64_t>{lines.size(), badLines.size(), placed}));
}

// A node without rows still gets its file, with the header alone; with the
// omit-header switch the files hold records only.
TEST_F(PartitionOnly, ANodeWithoutRowsGetsAHeaderOnlyFileAndTheSwitchOmitsHeaders) {
    // Rows whose keys all hash to buckets the map gives to nodes 0 and 1.
    const std::vector<int16_t> map = [&] {
        Outcome probe = rig.run(rig.scratch.write("none.del", ""));
        return probe.map;
    }();
    ASSERT_EQ(map.size(), size_t(SQLUS_PINFO_MAP_ENTRIES));
    std::string rows;
    for (int i = 0; rows.size() < 4000; ++i) {
        const std::string line = std::to_string(i) + ",\"k" + std::to_string(i) + "\",\"v\"\n";
        if (map[bucketOfLine(line)] != 2) rows += line;
    }
    Expect e(map);
    for (const bool omit : {false, true}) {
        const std::string input = rig.scratch.write(omit ? "bare.del" : "two.del", rows);
        datautiltest::DiagCapture diag;
        const Outcome o = rig.run(input, [&](PartitionLoad& l) { l.omitHeader = omit; });
        ASSERT_EQ(o.ca.sqlcode, 0) << diag.all();
        std::string all;
        for (int16_t n = 0; n < partloadrig::kNodes; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, ".%03d", n);
            for (const std::string& l : recordsOf(input + name, n, e, !omit)) all += l;
            if (n == 2) {
                EXPECT_EQ(recordsOf(input + name, n, e, !omit).size(), 0u) << "node 2 has no rows";
            }
        }
        std::vector<std::string> a = linesOf(all), b = linesOf(rows);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        EXPECT_EQ(a, b) << (omit ? "without headers" : "with headers");
    }
}

// The input a FIFO the user names (the load's own file list, not a pipe of
// the run folder): the load reads what a writer puts into it and writes
// the same partition files as from the regular file, within a bounded wait.
TEST_F(PartitionOnly, AFifoAsTheInputFileIsReadLikeTheFile) {
    const std::string input = generate(5000, 0);
    const std::string data = partloadrig::Rig::slurp(input);
    const std::string fifo = rig.scratch.file("data.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    Expect e([&] { return rig.run(input).map; }());
    ASSERT_EQ(e.map.size(), size_t(SQLUS_PINFO_MAP_ENTRIES));
    // The writer waits for the load's reader (a non-blocking open answers
    // ENXIO until then), bounded, then writes the whole file.
    std::atomic<bool> stop{false};
    zqtest::BoundedThread writer([&] {
        int fd = -1;
        while (!stop && (fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK)) < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (fd < 0) return;
        (void)fcntl(fd, F_SETFL, 0);
        for (size_t at = 0; at < data.size();) {
            const ssize_t n = ::write(fd, data.data() + at, data.size() - at);
            if (n <= 0) break;
            at += size_t(n);
        }
        ::close(fd);
    });
    datautiltest::DiagCapture diag;
    const Outcome o = runBounded(fifo, {});
    stop = true;
    writer.join("the FIFO writer's end");
    ASSERT_TRUE(inTime) << diag.all();
    ASSERT_EQ(o.ca.sqlcode, 0) << diag.all();
    for (int16_t n = 0; n < partloadrig::kNodes; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, ".%03d", n);
        EXPECT_EQ(recordsOf(fifo + name, n, e, true), recordsOf(input + name, n, e, true)) << "node " << n;
    }
}

// Whether this process holds `path` open (a link of /proc/self/fd names it).
bool holdsOpen(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, ec);
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd", ec))
        if (std::filesystem::read_symlink(e.path(), ec) == wanted) return true;
    return false;
}

// A FIFO that never gets a writer: its open waits in steps, so the load's
// interrupt ends the load with -3005 instead of holding the reading thread.
TEST_F(PartitionOnly, AFifoThatNeverGetsAWriterEndsByTheLoadsInterrupt) {
    const std::string fifo = rig.scratch.file("idle.fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    datautiltest::DiagCapture diag;
    const Outcome o = runBounded(fifo, {}, [&] {
        ASSERT_TRUE(zqtest::waitUntil([&] { return holdsOpen(fifo); }, "the load's open of the FIFO"));
        std::atomic_ref<uint8_t>(rig.harness.application(0).interrupted).store(1);
    });
    std::atomic_ref<uint8_t>(rig.harness.application(0).interrupted).store(0);
    ASSERT_TRUE(inTime) << diag.all();
    EXPECT_EQ(o.ca.sqlcode, -3005) << diag.all();
    // The reading sub-agent ends at its next step, closing the FIFO.
    EXPECT_TRUE(zqtest::waitUntil([&] { return !holdsOpen(fifo); }, "the close of the FIFO")) << diag.all();
    EXPECT_NE(diag.all().find("Interrupted while waiting for the writer of FIFO"), std::string::npos) << diag.all();
}

// A load fed by the user's file transfer command (uxload, run by the user
// exit sub-agent without a shell): it writes the load's input into the
// pipes the coordinator made, the pre-partitioning sub-agent reads them.
class UserExitSALoad : public PartitionOnly {
protected:
    // The load of `input` by `command` and `host` in `mode`, bounded.
    Outcome runCommand(const std::string& input, const std::string& command, const std::string& host,
                       const std::function<void()>& meanwhile = {},
                       uint16_t mode = SQLUS_LOAD_MODE_PARTITION_ONLY) {
        return runBounded(
            input,
            [&](PartitionLoad& l) {
                l.mode = mode;
                l.command = command;
                l.host = host;
                l.directory = rig.scratch.path().string();
            },
            meanwhile);
    }
    // The pipes of the load's transfer in the run folder.
    size_t transferPipesLeft() const {
        size_t n = 0;
        for (const auto& e : std::filesystem::directory_iterator(rig.install.layout().runFolder()))
            n += e.path().filename().string().rfind("LD", 0) == 0;
        return n;
    }
};

TEST_F(UserExitSALoad, TheCommandsPipesGiveTheRowsOfTheFileLoad) {
    const std::string input = generate(20000, 0);
    Expect e([&] { return rig.run(input).map; }());
    ASSERT_EQ(e.map.size(), size_t(SQLUS_PINFO_MAP_ENTRIES));
    // The name the command fetches; the partition files take it too.
    const std::string remote = rig.scratch.write("remote.del", partloadrig::Rig::slurp(input));
    datautiltest::DiagCapture diag;
    const Outcome o = runCommand(remote, UX_LOAD, "");
    ASSERT_TRUE(inTime) << diag.all();
    ASSERT_EQ(o.ca.sqlcode, 0) << diag.all();
    EXPECT_EQ(o.flagsWord & SQLUS_PHASE_USER_EXIT, SQLUS_PHASE_USER_EXIT);
    for (int16_t n = 0; n < partloadrig::kNodes; ++n) {
        char name[16];
        std::snprintf(name, sizeof name, ".%03d", n);
        EXPECT_EQ(recordsOf(remote + name, n, e, true), recordsOf(input + name, n, e, true)) << "node " << n;
    }
    // The log names the command and counts its arguments: never lists them.
    const std::string log = diag.all();
    EXPECT_NE(log.find(std::string("file transfer command: ") + UX_LOAD + ", 5 arguments"), std::string::npos) << log;
    EXPECT_EQ(log.find("nohost"), std::string::npos);
    EXPECT_EQ(log.find("Unfreed block"), std::string::npos) << "the coordinator gives back what it made\n" << log;
    EXPECT_EQ(transferPipesLeft(), 0u) << "the load's pipes go with it";
}

// A partition and load fed by the command loads every row, as the same
// load of the file does.
TEST_F(UserExitSALoad, APartitionAndLoadFedByTheCommandLoadsEveryRow) {
    const std::string input = generate(20000, 0);
    Recording recording;
    datautiltest::DiagCapture diag;
    const Outcome file = rig.run(input, [](PartitionLoad& l) { l.mode = SQLUS_LOAD_MODE_PARTITION_AND_LOAD; });
    ASSERT_EQ(file.ca.sqlcode, 0) << diag.all();
    const Outcome o = runCommand(input, UX_LOAD, "", {}, SQLUS_LOAD_MODE_PARTITION_AND_LOAD);
    ASSERT_TRUE(inTime) << diag.all();
    ASSERT_EQ(o.ca.sqlcode, 0) << diag.all();
    EXPECT_EQ(o.flagsWord & SQLUS_PHASE_MASK,
              SQLUS_PHASE_USER_EXIT | SQLUS_PHASE_PREPART | SQLUS_PHASE_PARTITION | SQLUS_PHASE_LOAD);
    ASSERT_EQ(g_loaded.size(), 2u);
    EXPECT_EQ(g_loaded[0], 20000u) << "the file load";
    EXPECT_EQ(g_loaded[1], 20000u) << "the user exit load";
    EXPECT_EQ(g_partTotals[1], g_partTotals[0]) << "read, rejected, partitioned";
    EXPECT_EQ(transferPipesLeft(), 0u);
    EXPECT_EQ(diag.all().find("Unfreed block"), std::string::npos) << "every sub-agent gives back what it made\n"
                                                                   << diag.all();
}

// A command that fails, or cannot start, fails the load with -2038 and its
// token; the pipe's reader sees the state -1 and stops waiting for data.
// Each case in a database of its own: a failed load keeps its resources.
struct FailingCommand {
    const char* what;
    const char* command;  // null: the test program
    const char* host;
    const char* logged;
};
class UserExitSAFailure : public UserExitSALoad, public testing::WithParamInterface<FailingCommand> {};

TEST_P(UserExitSAFailure, EndsTheLoadWithMinus2038) {
    const FailingCommand& c = GetParam();
    const std::string remote = rig.scratch.write("remote.del", "1,\"a\",\"b\"\n2,\"c\",\"d\"\n");
    const std::string command = c.command ? (c.command[0] == '/' ? rig.scratch.file(c.command + 1) : c.command) : UX_LOAD;
    datautiltest::DiagCapture diag;
    const Outcome o = runCommand(remote, command, c.host);
    ASSERT_TRUE(inTime) << diag.all();
    EXPECT_EQ(o.ca.sqlcode, -2038) << diag.all();
    EXPECT_EQ(std::string(o.ca.sqlerrmc, o.ca.sqlerrml), "Error executing FILE_TRANSFER_CMD");
    EXPECT_NE(diag.all().find(c.logged), std::string::npos) << diag.all();
    EXPECT_EQ(transferPipesLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Commands, UserExitSAFailure,
    testing::Values(FailingCommand{"exit3", nullptr, "3", "UserExitSA is done"},
                    FailingCommand{"nowrite", nullptr, "never", "The file transfer command failed"},
                    FailingCommand{"missing", "/missing/uxload", "", "Error executing file transfer command."},
                    FailingCommand{"barename", "uxload", "", "Error executing file transfer command."}),
    [](const testing::TestParamInfo<FailingCommand>& i) { return std::string(i.param.what); });

// The load's interrupt reaches the running command: the child is ended
// and the load ends with -3005.
TEST_F(UserExitSALoad, TheLoadsInterruptEndsTheRunningCommand) {
    const std::string remote = rig.scratch.write("remote.del", "1,\"a\",\"b\"\n");
    const std::string pidFile = rig.scratch.file("uxload.pid");
    pid_t child = 0;
    datautiltest::DiagCapture diag;
    const Outcome o = runCommand(remote, UX_LOAD, "hold", [&] {
        ASSERT_TRUE(zqtest::waitUntil([&] { return std::filesystem::exists(pidFile); }, "the command's pid file"));
        child = pid_t(std::stol(partloadrig::Rig::slurp(pidFile)));
        std::this_thread::sleep_for(std::chrono::milliseconds(100));  // rows flow
        std::atomic_ref<uint8_t>(rig.harness.application(0).interrupted).store(1);
    });
    std::atomic_ref<uint8_t>(rig.harness.application(0).interrupted).store(0);
    ASSERT_TRUE(inTime) << diag.all();
    EXPECT_EQ(o.ca.sqlcode, -3005) << diag.all();
    EXPECT_NE(diag.all().find("UserExitSA is done -3005"), std::string::npos) << diag.all();
    ASSERT_GT(child, 0);
    EXPECT_EQ(kill(child, 0), -1) << "the command is ended and reaped";
    EXPECT_EQ(errno, ESRCH);
    EXPECT_EQ(transferPipesLeft(), 0u);
}

// An analysing load: the distribution file holds the test's own bucket
// counts ("%lu\n" each), the output map is the balancing's of them (ten
// values a line, the last line six values and no newline); an empty input
// gives 4096 lines of "0".
TEST_F(PartitionOnly, AnalyseWritesTheBucketCountsAndTheBalancedMap) {
    const std::string input = generate(20000, 0);
    for (const bool empty : {false, true}) {
        const std::string in = empty ? rig.scratch.write("empty.del", "") : input;
        const std::string dist = rig.scratch.file(empty ? "empty.dist" : "data.dist");
        const std::string mapOut = rig.scratch.file(empty ? "empty.map" : "data.map");
        datautiltest::DiagCapture diag;
        // One partitioning node sees every row: its files count them all.
        const Outcome o = rig.run(in, [&](PartitionLoad& l) {
            l.mode = SQLUS_LOAD_MODE_ANALYZE;
            l.mapOut = mapOut;
            l.distFile = dist;
            l.partitioningNodes = {1};
        });
        ASSERT_EQ(o.ca.sqlcode, 0) << diag.all();
        EXPECT_EQ(o.flagsWord & SQLUS_PHASE_PART_FILES, 0u);
        std::vector<uint32_t> counts(SQLUS_PINFO_MAP_ENTRIES);
        if (!empty)
            for (const std::string& l : linesOf(partloadrig::Rig::slurp(in))) ++counts[bucketOfLine(l)];
        std::string want;
        for (uint32_t c : counts) want += std::to_string(c) + "\n";
        EXPECT_EQ(partloadrig::Rig::slurp(dist), want) << "the distribution file";

        // The map the balancing makes of those counts over the output nodes.
        std::vector<sqlusBucketCount> buckets(SQLUS_PINFO_MAP_ENTRIES);
        for (int b = 0; b < SQLUS_PINFO_MAP_ENTRIES; ++b) buckets[size_t(b)] = {int16_t(b), counts[size_t(b)]};
        std::vector<sqlusNodeTotal> nodes(partloadrig::kNodes);
        for (int n = 0; n < partloadrig::kNodes; ++n)
            nodes[size_t(n)] = {int16_t(n), 0, n + 1 < partloadrig::kNodes ? &nodes[size_t(n) + 1] : nullptr};
        sqlusNodeTotal* head = &nodes[0];
        std::vector<uint32_t> totals(SQLUS_PINFO_MAP_ENTRIES);
        std::vector<int16_t> balanced(SQLUS_PINFO_MAP_ENTRIES);
        ASSERT_EQ(sqlusBalanceMap(buckets.data(), &head, totals.data(), balanced.data()), 0);
        std::string map;
        for (int b = 0; b < SQLUS_PINFO_MAP_ENTRIES; ++b)
            map += std::to_string(balanced[size_t(b)]) + ((b % 10 == 9) ? "\n" : " ");
        EXPECT_EQ(partloadrig::Rig::slurp(mapOut), map) << "the output map";
        const std::string text = partloadrig::Rig::slurp(mapOut);
        const std::string last = text.substr(text.rfind('\n') + 1);
        EXPECT_EQ(std::count(last.begin(), last.end(), ' '), 6) << "six values, each with its blank, no newline";
        EXPECT_NE(text.back(), '\n');
    }
}

}  // namespace

namespace {

std::string hexOf(const std::string& bytes) {
    static const char* d = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) out += d[c >> 4], out += d[c & 15];
    return out;
}

// Every load draws a fresh secret for its data sockets (the loads above
// only connect with it); it is never written to a file: not to the
// partition files, the message files, the dump, nor the diagnostic log.
TEST_F(PartitionOnly, EachLoadDrawsItsOwnDataSocketSecretAndWritesItNowhere) {
    std::optional<Recording> recording(std::in_place);
    const std::string input = generate(2000, 0.02);
    std::string log;
    for (int i = 0; i < 2; ++i) {
        datautiltest::DiagCapture diag;
        const Outcome o = rig.run(input, [&](PartitionLoad& l) { l.dumpFile = rig.scratch.file("dump.del"); });
        EXPECT_GE(o.ca.sqlcode, 0) << diag.all();
        log += diag.all();
    }
    recording.reset();
    ASSERT_EQ(g_secrets.size(), 2u);
    EXPECT_NE(g_secrets[0], g_secrets[1]);
    EXPECT_NE(g_secrets[0], std::string(SQLU_SOCKET_SECRET_SIZE, '\0'));
    for (const std::string& s : g_secrets) {
        EXPECT_EQ(log.find(s), std::string::npos);
        EXPECT_EQ(log.find(hexOf(s)), std::string::npos);
        for (const auto& p : rig.filesEndingWith("")) {
            const std::string bytes = partloadrig::Rig::slurp(p);
            EXPECT_EQ(bytes.find(s), std::string::npos) << p;
            EXPECT_EQ(bytes.find(hexOf(s)), std::string::npos) << p;
        }
    }
}

// A load whose mode needs a kind this node does not build (a partition
// and load: the load sub-agents) fails with -901 and a diagnostic, never a
// success that loaded nothing.
TEST_F(PartitionOnly, ALoadWhosePhaseHasNoKindFailsInsteadOfSucceeding) {
    const std::string input = rig.scratch.write("few.del", "1,\"a\",\"b\"\n2,\"c\",\"d\"\n");
    const sqlusGroupKind* const loadKind = sqlusFindGroupKind(SQLUS_SUB_LOAD);
    sqlusSetGroupKind(SQLUS_SUB_LOAD, nullptr);
    datautiltest::DiagCapture diag;
    const Outcome o = rig.run(input, [](PartitionLoad& l) { l.mode = SQLUS_LOAD_MODE_PARTITION_AND_LOAD; });
    sqlusSetGroupKind(SQLUS_SUB_LOAD, loadKind);
    EXPECT_EQ(o.ca.sqlcode, -901) << diag.all();
    EXPECT_NE(diag.all().find("No sections for the group's kind"), std::string::npos);
}

}  // namespace


namespace {

// A partition and load into a table that lies on one node runs as one
// stream (pre-partitioning straight into the load): the pre-partitioning
// sub-agent sends to the loading node, and the load ends within a bounded
// wait instead of waiting for a sender that never came.
TEST_F(PartitionOnly, APartitionAndLoadIntoATableOnOneNodeRunsAsOneStream) {
    for (const char* text : {"CREATE DATABASE PARTITION GROUP G1 ON DBPARTITIONNUMS (0)",
                             "CREATE TABLESPACE S1 IN DATABASE PARTITION GROUP G1 MANAGED BY SYSTEM USING ('s1')",
                             "CREATE TABLE SOLO (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, C3 VARCHAR(30)) IN S1 "
                             "PARTITIONING KEY (C1, C2)"})
        ASSERT_EQ(rig.ddl(text), "");
    const std::string input = generate(3000, 0);
    datautiltest::DiagCapture diag;
    const Outcome o = runBounded(input, [](PartitionLoad& l) {
        l.mode = SQLUS_LOAD_MODE_PARTITION_AND_LOAD;
        l.table = "SOLO";
    });
    ASSERT_TRUE(inTime) << diag.all();
    EXPECT_EQ(o.ca.sqlcode, 0) << diag.all();
    EXPECT_EQ(o.flagsWord & SQLUS_PHASE_MASK, SQLUS_PHASE_PREPART | SQLUS_PHASE_LOAD);
    EXPECT_EQ(diag.all().find("Incomplete pre-partitioning request"), std::string::npos) << diag.all();
}

}  // namespace
