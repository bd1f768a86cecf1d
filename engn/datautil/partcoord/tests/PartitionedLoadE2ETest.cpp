// Partitioned loads over three kvtinstd nodes (partitioneddbnodes.h) as
// users meet them: one load after another, a node killed with -9 midway,
// failure tolerance, RESTART (and one with nothing to restart), nodes
// killed in the delete phase then TERMINATE or RESTART, and LOAD QUERY
// while the load runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "boundedwait.h"
#include "loadref.h"
#include "partitioneddbnodes.h"

namespace {

using partcoordtest::kDbNodes;
using partcoordtest::joined;
using partcoordtest::linesOf;

constexpr uint32_t kLoadInProgress = 0x40;  // the query's table state word

// A FIFO as a load's input file: the first two thirds of a file's lines go
// in as soon as the load opens it, the rest once release() is called, so
// the load is still running, its rows flowing, for as long as the test
// holds it back. Every wait is bounded; a load that stops reading ends the
// feed.
class HeldFeed {
public:
    HeldFeed(const std::string& fifo, const std::string& file) : m_fifo(fifo) {
        std::signal(SIGPIPE, SIG_IGN);
        std::ifstream in(file, std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        m_bytes = all.str();
        const size_t cut = m_bytes.find('\n', m_bytes.size() * 2 / 3);
        m_ahead = cut == std::string::npos ? m_bytes.size() : cut + 1;
        EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0) << fifo;
        m_writer = std::thread([this] { m_result = feed(); });
    }
    ~HeldFeed() {
        release();
        m_stop = true;
        if (m_writer.joinable()) m_writer.join();
    }
    HeldFeed(const HeldFeed&) = delete;
    HeldFeed& operator=(const HeldFeed&) = delete;
    const std::string& path() const { return m_fifo; }
    void release() { m_released = true; }
    // Empty once every byte went in, else what stopped the feed.
    std::string finish() {
        release();
        if (m_writer.joinable()) m_writer.join();
        return m_result;
    }

private:
    std::string feed() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(4);
        int fd = -1;
        while ((fd = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) < 0) {
            if (errno != ENXIO) return std::string("open: ") + std::strerror(errno);
            if (m_stop || std::chrono::steady_clock::now() > deadline) return "the load never opened its input";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        std::string why;
        for (size_t at = 0; at < m_bytes.size() && why.empty();) {
            const size_t end = m_released ? m_bytes.size() : m_ahead;
            if (at == end) {
                if (m_stop) why = "stopped before the rest went in";
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                continue;
            }
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 100) <= 0) {
                if (m_stop || std::chrono::steady_clock::now() > deadline) why = "the load stopped reading its input";
                continue;
            }
            const ssize_t n = ::write(fd, m_bytes.data() + at, std::min<size_t>(end - at, 65536));
            if (n > 0) at += size_t(n);
            else if (n < 0 && errno != EAGAIN && errno != EINTR) why = std::string("write: ") + std::strerror(errno);
        }
        ::close(fd);
        return why;
    }
    const std::string m_fifo;
    std::string m_bytes;
    size_t m_ahead = 0;
    std::atomic<bool> m_released{false}, m_stop{false};
    std::string m_result;
    std::thread m_writer;
};

class PartitionedLoadE2E : public partcoordtest::PartitionedLoadTest {
protected:
    // The first answer of LOAD QUERY of SALES on node n's own connection;
    // the series is read to its end, whose answer brings the counters
    // (into *last when given).
    zqtest::LoadQueryAnswer queryLoad(int node, zqtest::LoadQueryAnswer* last = nullptr) {
        zqtest::LoadQueryAnswer first;
        const int fd = zqtest::LoadNodeClient("KVTT", "sample", node).open();
        EXPECT_GE(fd, 0) << "no connection to node " << node;
        if (fd < 0) return first;
        for (int call = 0; call < 60; ++call) {
            std::vector<unsigned char> answer;
            const uint16_t flags = uint16_t(kQueryMessageNames | (call == 0 ? kQueryOpenMessages : 0));
            zqtest::LoadQueryAnswer q;
            if (!zqtest::LoadNodeClient::exchange(fd, zqtest::queryFrame("KVTOWNER.SALES", flags, 20), answer) ||
                !zqtest::parse(answer, &q)) {
                ADD_FAILURE() << "node " << node << " did not answer LOAD QUERY";
                break;
            }
            if (call == 0) first = q;
            if (last) *last = q;
            if (q.filled == 0 || q.ca.sqlcode < 0) break;
        }
        kvtChannelClose(fd);
        return first;
    }
    static constexpr size_t kLoaded = 2;  // the loaded rows' counter

    // UNIQ with a unique index over its partitioning key, and input whose
    // every 7th line repeats a key: the file, and in `kept` the lines a
    // load keeps (the earliest of each key).
    std::string uniqueKeyInput(const std::string& name, std::vector<std::string>* kept) {
        EXPECT_EQ(ddl("CREATE TABLE KVTOWNER.UNIQ (C1 INTEGER NOT NULL, C2 VARCHAR(20) NOT NULL, C3 VARCHAR(30)) "
                      "IN SALESTS PARTITIONING KEY (C1, C2)"),
                  0);
        EXPECT_EQ(ddl("CREATE UNIQUE INDEX KVTOWNER.UX ON KVTOWNER.UNIQ (C1, C2)"), 0);
        std::string text;
        for (int i = 0; i < 6000; ++i) {
            const bool repeat = i % 7 == 6;
            const int key = repeat ? i - 3 : i;
            const std::string line =
                std::to_string(key) + ",\"k" + std::to_string(key) + "\",\"r" + std::to_string(i) + "\"";
            text += line + "\n";
            if (!repeat) kept->push_back(line);
        }
        return m_files.write(name, text);
    }
    // The load of `file` into UNIQ on an instance whose nodes end at the
    // kill point `point`, then the instance started again (restart
    // recovery on every node). False when the instance did not start.
    bool loadKilledAt(const char* point, const std::string& file, const partcoordtest::PartOptions& o = {}) {
        stopInstance();
        setenv("KVT_KILLPOINT", point, 1);
        const bool started = startInstance();
        unsetenv("KVT_KILLPOINT");
        if (!started) return false;
        const Loaded killed = load("UNIQ", 'I', file, o);
        EXPECT_FALSE(killed.answer.answered && killed.answer.ca.sqlcode >= 0) << "the kill point ends the nodes";
        stopInstance();
        return startInstance();
    }
    // A RESTART of UNIQ that ends the load, then the table holds `kept`,
    // each row on its node. The diagnostic log.
    std::string restartKeepsOneRowPerKey(const std::vector<std::string>& kept, const std::string& file) {
        const Loaded r = load("UNIQ", ' ', file);
        EXPECT_TRUE(r.answer.answered) << diagnostics();
        EXPECT_GE(r.answer.ca.sqlcode, 0) << diagnostics();
        const Dumped d = dumpAll("UNIQ");
        const loadref::Comparison c = loadref::compareCanonical(joined(kept), joined(d.all), true);
        EXPECT_TRUE(c.equal) << "after the RESTART: " << c.firstDifference << "\n" << diagnostics();
        EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
        return diagnostics();
    }

    // In the PostgreSQL leg: the nodes' rows equal PostgreSQL's COPY of
    // the generator's good rows as a multiset.
    void expectEqualToPostgres(const std::string& oracle, const Dumped& d, const std::string& folder) {
        if (!loadref::postgresAvailable()) return;
        const loadref::Result pg = loadref::postgresCanonical(partcoordtest::kSalesSchema, oracle, {}, m_files.folder(folder));
        ASSERT_TRUE(pg.ok) << pg.why;
        const loadref::Comparison c = loadref::compareCanonical(pg.canonical, joined(d.all), true);
        EXPECT_TRUE(c.equal) << "the nodes' rows and PostgreSQL's COPY: " << c.firstDifference;
    }

    // A load of `file` into SALES whose input is a FIFO held back after
    // two thirds of the file, with node 2 killed with -9 once its LOAD
    // QUERY shows rows read (its part then stops inside its load phase,
    // its control file written), with SAVECOUNT past three consistency
    // points; the rest of the input then goes in. Its answer.
    Loaded loadKillingNode2(const std::string& file, const partcoordtest::PartOptions& o, const std::string& fifo) {
        HeldFeed feed(m_files.file(fifo), file);
        auto running = std::async(std::launch::async, [&] { return load("SALES", 'I', feed.path(), o); });
        const bool loading = zqtest::waitUntil(
            [&] { return occurrences(diagnostics(), "Load SA is running!") >= kDbNodes; },
            "the load sub-agents on every node", std::chrono::seconds(120));
        EXPECT_TRUE(loading) << diagnostics();
        zqtest::LoadQueryAnswer last;
        const uint64_t past = 3ull * o.saveCount;
        const bool reading = zqtest::waitUntil([&] { return (queryLoad(2, &last), last.words[0] > past); },
                                               "rows read on node 2", std::chrono::seconds(60));
        EXPECT_TRUE(reading) << diagnostics();
        EXPECT_TRUE(killDbNode(2));
        feed.release();
        if (running.wait_for(std::chrono::minutes(4)) != std::future_status::ready) {
            ADD_FAILURE() << "the load did not end";
            return {};
        }
        Loaded l = running.get();
        EXPECT_TRUE(l.answer.answered) << diagnostics();
        return l;
    }

    // One LOAD_ONLY_VERIFY (mode 3) input per node, `base`.00n: the good
    // rows of a generated file that belong to node n (placed[n]), as DEL
    // lines, each node's file kept beside it.
    struct PerNodeInput {
        std::string base;
        std::vector<std::string> files;
        std::vector<std::vector<std::string>> placed;
        std::string name(int node) const {
            char suffix[8];
            std::snprintf(suffix, sizeof suffix, ".%03d", node);
            return base + suffix;
        }
    };
    PerNodeInput perNodeInput(const std::string& stem, int rows, int seed) {
        PerNodeInput in{m_files.file(stem), {}, std::vector<std::vector<std::string>>(kDbNodes)};
        std::string oracle;
        (void)generate(rows, seed, &oracle);
        for (const std::string& row : linesOf(oracle))
            if (const uint16_t n = nodeOf(row); n < kDbNodes) in.placed[n].push_back(row);
        for (int n = 0; n < kDbNodes; ++n)
            in.files.push_back(m_files.write(stem + ".rows" + std::to_string(n), joined(in.placed[n])));
        return in;
    }
    // A mode 3 load of `in` by `o` (with SAVECOUNT) whose every loading
    // node reads its file through a FIFO held back after two thirds of it;
    // once every loading node has recorded its third consistency point
    // (the nodes' kill-point trace says so), node `victim` is killed with
    // -9 (each loading node's part then stops inside its load phase, its
    // control file written), and the rest of the input goes in. Its
    // answer; the node files are regular files again after it.
    Loaded loadOnlyKilledOnceEveryNodeLoads(const PerNodeInput& in, const partcoordtest::PartOptions& o,
                                            const std::vector<int>& loading, int victim) {
        const std::string traceName = "points" + std::to_string(victim) + ".trace";
        const std::string trace = m_files.file(traceName);
        stopInstance();
        setenv("KVT_KILLPOINT_TRACE", trace.c_str(), 1);
        const bool up = startInstance();
        unsetenv("KVT_KILLPOINT_TRACE");
        EXPECT_TRUE(up);
        Loaded l;
        {
            std::vector<std::unique_ptr<HeldFeed>> feeds;
            for (const int n : loading) feeds.push_back(std::make_unique<HeldFeed>(in.name(n), in.files[n]));
            auto running = std::async(std::launch::async, [&] { return load("SALES", 'I', in.base, o); });
            // Each node process counts its own passes of a point.
            const bool recorded = zqtest::waitUntil(
                [&] { return occurrences(m_files.read(traceName), "loadcp.recorded 3\n") >= int(loading.size()); },
                "the third consistency point on every loading node", std::chrono::seconds(120));
            EXPECT_TRUE(recorded) << m_files.read(traceName) << diagnostics();
            EXPECT_TRUE(killDbNode(victim));
            for (auto& f : feeds) f->release();
            if (running.wait_for(std::chrono::minutes(4)) != std::future_status::ready) {
                ADD_FAILURE() << "the load did not end";
                return {};
            }
            l = running.get();
        }
        for (const int n : loading) {
            std::filesystem::remove(in.name(n));
            std::filesystem::copy_file(in.files[n], in.name(n));
        }
        EXPECT_TRUE(l.answer.answered) << diagnostics();
        return l;
    }

};

// Two partitioned loads one after the other: the second is not refused by
// what the first left in the catalog node's load list, and the table then
// holds both files' good rows.
TEST_F(PartitionedLoadE2E, ASecondPartitionedLoadAfterTheFirstSucceeds) {
    std::string oracleA, oracleB;
    const std::string a = generate(1000, 21, &oracleA), b = generate(1000, 22, &oracleB);
    for (const std::string& file : {a, b}) {
        SCOPED_TRACE(file);
        const zqtest::LoadAnswer ans = load("SALES", 'I', file, {.partitioningNodes = {1, 2}}).answer;
        ASSERT_TRUE(ans.answered) << "node 0 did not answer the load\n" << diagnostics();
        EXPECT_GE(ans.ca.sqlcode, 0) << diagnostics();
    }
    std::vector<std::string> expected = linesOf(oracleA), more = linesOf(oracleB);
    expected.insert(expected.end(), more.begin(), more.end());
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(expected), joined(d.all), true);
    EXPECT_TRUE(c.equal) << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
}

// RESTART of a partitioned load that ended well: no node has a part
// pending, so the load answers that there is nothing to restart (-27902)
// and the table keeps its rows, none twice.
TEST_F(PartitionedLoadE2E, ARestartWithNothingPendingAnswers27902AndKeepsTheRows) {
    std::string oracle;
    const std::string file = generate(2000, 23, &oracle);
    const Loaded l = load("SALES", 'I', file);
    ASSERT_TRUE(l.answer.answered) << diagnostics();
    ASSERT_GE(l.answer.ca.sqlcode, 0) << diagnostics();
    const Loaded r = load("SALES", ' ', file);
    ASSERT_TRUE(r.answer.answered) << diagnostics();
    EXPECT_EQ(r.answer.ca.sqlcode, -27902) << diagnostics();
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(linesOf(oracle)), joined(d.all), true);
    EXPECT_TRUE(c.equal) << c.firstDifference;
}

// Node 2 killed with -9 while the rows flow: the load answers -1229 and
// leaves no node hanging (the others answer STATE, no load thread stays in
// them) and no node keeps a part of it; node 2 started again, TERMINATE and
// the load once more give every good row once, each on its node.
TEST_F(PartitionedLoadE2E, ANodeKilledMidLoadGives1229LeavesNoPartThenTheLoadAgainGivesEveryRowOnce) {
    std::string oracle;
    const std::string file = generate(300000, 31, &oracle);
    const Loaded l = loadKillingNode2(file, {}, "held31.del");
    EXPECT_EQ(l.answer.ca.sqlcode, -1229) << diagnostics();
    for (int n = 0; n < kDbNodes - 1; ++n) {
        kvtpeerstest::ChannelClient client("KVTT", n);
        EXPECT_NE(client.state().first, 0u) << "node " << n << " answers STATE";
        EXPECT_TRUE(zqtest::waitUntil([&] { return loadThreads(n) == 0; }, "the load threads' end on node " +
                                      std::to_string(n), std::chrono::seconds(60)));
    }
    // No node kept a part of the failed load; node 2 back, TERMINATE and
    // the load once more give every good row once.
    const std::vector<std::string> good = linesOf(oracle);
    stopInstance();
    for (int n = 0; n < kDbNodes - 1; ++n) EXPECT_EQ(dumpNode(n, "SALES").size(), 0u) << "node " << n;
    ASSERT_TRUE(startInstance());
    const Loaded ended = load("SALES", 'T', "");
    ASSERT_TRUE(ended.answer.answered) << diagnostics();
    EXPECT_EQ(ended.answer.ca.sqlcode, 0) << diagnostics();
    const Loaded again = load("SALES", 'I', file);
    ASSERT_TRUE(again.answer.answered) << diagnostics();
    EXPECT_GE(again.answer.ca.sqlcode, 0) << diagnostics();
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(good), joined(d.all), true);
    EXPECT_TRUE(c.equal) << "after the second load: " << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
}

// Node 2 killed with -9 while the rows flow (the default failure
// handling stops the whole load), every node back, RESTART: each node
// resumes its part from its own control file and the table then holds
// every good row once, each on its node.
TEST_F(PartitionedLoadE2E, ANodeKilledMidLoadThenRestartAfterTheNodeIsBackGivesEveryRowOnce) {
    std::string oracle;
    const std::string file = generate(300000, 35, &oracle);
    const Loaded l = loadKillingNode2(file, {}, "held35.del");
    EXPECT_EQ(l.answer.ca.sqlcode, -1229) << diagnostics();
    stopInstance();
    ASSERT_TRUE(startInstance());
    const Loaded r = load("SALES", ' ', file);
    ASSERT_TRUE(r.answer.answered) << diagnostics();
    EXPECT_GE(r.answer.ca.sqlcode, 0) << diagnostics();
    const std::vector<std::string> good = linesOf(oracle);
    ASSERT_EQ(r.counts.size(), 6u);
    EXPECT_EQ(r.counts[kLoaded], good.size());
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(good), joined(d.all), true);
    EXPECT_TRUE(c.equal) << "after the RESTART: " << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
    expectEqualToPostgres(oracle, d, "pgrestart");
}

// The same with SAVECOUNT: the nodes made consistency points before node
// 2 was killed, so RESTART resumes each node after the rows its own
// control file says it committed (some node's restart point is not 0),
// and the table holds every good row once, each on its node.
TEST_F(PartitionedLoadE2E, ARestartWithConsistencyPointsResumesEachNodeAfterItsCommittedRows) {
    std::string oracle;
    const std::string file = generate(300000, 37, &oracle);
    const partcoordtest::PartOptions saving{.saveCount = 10000};
    const Loaded l = loadKillingNode2(file, saving, "held37.del");
    EXPECT_EQ(l.answer.ca.sqlcode, -1229) << diagnostics();
    stopInstance();
    ASSERT_TRUE(startInstance());
    const Loaded r = load("SALES", ' ', file, saving);
    ASSERT_TRUE(r.answer.answered) << diagnostics();
    EXPECT_GE(r.answer.ca.sqlcode, 0) << diagnostics();
    EXPECT_NE(diagnostics().find("Init SA restart phase 76, 0x"), std::string::npos)
        << "a node resumes after committed rows\n" << diagnostics();
    const std::vector<std::string> good = linesOf(oracle);
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(good), joined(d.all), true);
    EXPECT_TRUE(c.equal) << "after the RESTART: " << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
    expectEqualToPostgres(oracle, d, "pgsaved");
}

// A LOAD_ONLY_VERIFY (mode 3) of one file per node (the node's own rows),
// node 2 killed with -9 once every node's part is loading and past its
// consistency points: the
// load answers -1229; every node back, RESTART resumes every node in its
// load phase, some after committed rows, each reading its own file again,
// and the table holds every node's rows once.
TEST_F(PartitionedLoadE2E, ALoadOnlyVerifyLoadKilledOnceEveryNodeLoadsThenRestartGivesThePlacedRowsOnce) {
    const PerNodeInput in = perNodeInput("perNode.del", 300000, 61);
    const partcoordtest::PartOptions o{.mode = 3, .saveCount = 1000};
    const Loaded killed = loadOnlyKilledOnceEveryNodeLoads(in, o, {0, 1, 2}, 2);
    EXPECT_EQ(killed.answer.ca.sqlcode, -1229) << diagnostics();
    stopInstance();
    ASSERT_TRUE(startInstance());
    const Loaded r = load("SALES", ' ', in.base, o);
    ASSERT_TRUE(r.answer.answered) << diagnostics();
    EXPECT_GE(r.answer.ca.sqlcode, 0) << diagnostics();
    const std::string log = diagnostics();
    EXPECT_EQ(occurrences(log, "Init SA restart phase 76,"), kDbNodes) << "every node resumes in its load phase\n" << log;
    EXPECT_NE(log.find("Init SA restart phase 76, 0x"), std::string::npos) << "a node resumes after committed rows\n"
                                                                            << log;
    std::vector<std::string> placed;
    for (const auto& rows : in.placed) placed.insert(placed.end(), rows.begin(), rows.end());
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(placed), joined(d.all), true);
    EXPECT_TRUE(c.equal) << "after the RESTART: " << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
}

// A RESTART over nodes of which some have a part of the load pending and
// one has none: that node either finished its part or never began it, and
// nothing on it tells which, so the RESTART is refused before any node
// loads (-27902, the node named in the diagnostic log) rather than skip it
// or load it from its first row. Here node 2 never began: the killed load
// named nodes 0 and 1 as its loading nodes. The RESTART naming them then
// completes their parts, and node 2 holds no row.
TEST_F(PartitionedLoadE2E, ARestartOverANodeWithoutAPartOfTheLoadIsRefusedAndOneNamingThePendingNodesCompletes) {
    const PerNodeInput in = perNodeInput("twoNodes.del", 300000, 71);
    const partcoordtest::PartOptions two{.mode = 3, .outputNodes = {0, 1}, .saveCount = 1000};
    const Loaded killed = loadOnlyKilledOnceEveryNodeLoads(in, two, {0, 1}, 1);
    EXPECT_EQ(killed.answer.ca.sqlcode, -1229) << diagnostics();
    stopInstance();
    ASSERT_TRUE(startInstance());
    std::filesystem::copy_file(in.files[2], in.name(2));
    const Loaded refused = load("SALES", ' ', in.base, {.mode = 3, .saveCount = 1000});
    ASSERT_TRUE(refused.answer.answered) << diagnostics();
    EXPECT_EQ(refused.answer.ca.sqlcode, -27902) << diagnostics();
    std::string log = diagnostics();
    EXPECT_EQ(occurrences(log, "Restart refused: no part of the load is pending on node 2,"), 1) << log;
    EXPECT_EQ(occurrences(log, "Load SA is running!"), 2) << "no node loaded in the refused RESTART\n" << log;
    const Loaded r = load("SALES", ' ', in.base, two);
    ASSERT_TRUE(r.answer.answered) << diagnostics();
    EXPECT_GE(r.answer.ca.sqlcode, 0) << diagnostics();
    log = diagnostics();
    EXPECT_NE(log.find("Init SA restart phase 76, 0x"), std::string::npos) << "a node resumes after committed rows\n"
                                                                            << log;
    std::vector<std::string> placed = in.placed[0];
    placed.insert(placed.end(), in.placed[1].begin(), in.placed[1].end());
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(placed), joined(d.all), true);
    EXPECT_TRUE(c.equal) << "after the RESTART of nodes 0 and 1: " << c.firstDifference;
    EXPECT_EQ(d.perNode[2], 0u) << "node 2 was no loading node";
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
}

// Failure tolerance 1, node 2 only a loading node: killed with -9 midway,
// the load answers -1229 and names the node in the diagnostic log, nodes 0
// and 1 commit exactly their share of the good rows; node 2
// back, a RESTART naming it loads node 2's share alone (the others keep theirs and get
// no row twice), and the table holds every good row once.
TEST_F(PartitionedLoadE2E, UnderFailureTolerance1TheSurvivorsCommitTheirShareAndRestartLoadsTheKilledNodesRows) {
    std::string oracle;
    const std::string file = generate(300000, 33, &oracle);
    const partcoordtest::PartOptions tolerant{.partitioningNodes = {0, 1}, .failureHandling = 1};
    const Loaded l = loadKillingNode2(file, tolerant, "held33.del");
    EXPECT_EQ(l.answer.ca.sqlcode, -1229) << diagnostics();
    EXPECT_NE(diagnostics().find("Failed node 2,"), std::string::npos) << diagnostics();
    const std::vector<std::string> good = linesOf(oracle);
    std::vector<std::vector<std::string>> share(kDbNodes);
    for (const std::string& row : good)
        if (const uint16_t n = nodeOf(row); n < kDbNodes) share[n].push_back(row);
    // The survivors' parts are committed (node 2's files wait for its
    // restart recovery, which the instance's start runs).
    stopInstance();
    for (int n = 0; n < kDbNodes - 1; ++n) {
        const loadref::Comparison c = loadref::compareCanonical(joined(share[n]), joined(dumpNode(n, "SALES")), true);
        EXPECT_TRUE(c.equal) << "node " << n << " after the tolerated failure: " << c.firstDifference;
    }
    ASSERT_TRUE(startInstance());
    // Nodes 0 and 1 have no part pending: a RESTART over every node is
    // refused, one naming node 2 loads node 2's share alone.
    const Loaded refused = load("SALES", ' ', file, tolerant);
    ASSERT_TRUE(refused.answer.answered) << diagnostics();
    EXPECT_EQ(refused.answer.ca.sqlcode, -27902) << diagnostics();
    partcoordtest::PartOptions node2 = tolerant;
    node2.outputNodes = {2};
    const Loaded r = load("SALES", ' ', file, node2);
    ASSERT_TRUE(r.answer.answered) << diagnostics();
    EXPECT_GE(r.answer.ca.sqlcode, 0) << diagnostics();
    ASSERT_EQ(r.counts.size(), 6u);
    EXPECT_EQ(r.counts[kLoaded], share[2].size());
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(good), joined(d.all), true);
    EXPECT_TRUE(c.equal) << "after the RESTART: " << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
    expectEqualToPostgres(oracle, d, "pgtolerated");
}

// A table with a unique index over its partitioning key and input whose
// every 7th line repeats a key: a kill point ends the nodes at the third
// row of the delete phase, which leaves each node's own control file past
// its load phase. The instance back, TERMINATE ends the load on every
// node and the load once more keeps the earliest row of each key, each on
// its node.
TEST_F(PartitionedLoadE2E, NodesKilledInTheDeletePhaseThenTerminateAndTheLoadAgainKeepOneRowPerKey) {
    std::vector<std::string> kept;
    const std::string file = uniqueKeyInput("dups.del", &kept);
    ASSERT_TRUE(loadKilledAt("deletephase.row:3", file));
    const Loaded ended = load("UNIQ", 'T', "");
    ASSERT_TRUE(ended.answer.answered) << diagnostics();
    EXPECT_GE(ended.answer.ca.sqlcode, 0) << diagnostics();
    const Loaded again = load("UNIQ", 'I', file);
    ASSERT_TRUE(again.answer.answered) << diagnostics();
    EXPECT_GE(again.answer.ca.sqlcode, 0) << diagnostics();
    const Dumped d = dumpAll("UNIQ");
    const loadref::Comparison c = loadref::compareCanonical(joined(kept), joined(d.all), true);
    EXPECT_TRUE(c.equal) << "after TERMINATE and the load again: " << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
}

// The same kill in the delete phase, then RESTART. The node that reached
// the kill point resumes at 'D' (its load sub-agent runs the delete-phase
// restart), the nodes the kill interrupted first where they stood (at 'B',
// or 'L' had one not ended its load phase yet); restart recovery
// took each node's index build and deletes back with its unit, so every
// node past its load phase builds its index again and runs its delete
// phase whole without taking input again. The table then keeps the
// earliest row of each key, each on its node.
TEST_F(PartitionedLoadE2E, NodesKilledInTheDeletePhaseThenRestartFinishTheirDeletePhaseAndKeepOneRowPerKey) {
    std::vector<std::string> kept;
    const std::string file = uniqueKeyInput("dupsrestart.del", &kept);
    ASSERT_TRUE(loadKilledAt("deletephase.row:3", file));
    const std::string log = restartKeepsOneRowPerKey(kept, file);
    const int deleting = occurrences(log, "Init SA restart phase 68,"), building = occurrences(log, "Init SA restart phase 66,");
    EXPECT_GE(deleting, 1) << "the node that reached the kill point resumes at 'D'\n" << log;
    EXPECT_EQ(deleting + building + occurrences(log, "Init SA restart phase 76,"), kDbNodes)
        << "every node resumes where it stopped\n" << log;
}

// The nodes killed in their index build (REBUILD, once the index object
// is made anew), then RESTART: the node that reached the kill point
// resumes at 'B' (the others where the kill interrupted them, none in the
// delete phase), builds its index again and runs its delete phase, and the
// table keeps the earliest row of each key, each on its node.
TEST_F(PartitionedLoadE2E, NodesKilledInTheIndexBuildThenRestartBuildAgainAndKeepOneRowPerKey) {
    std::vector<std::string> kept;
    const std::string file = uniqueKeyInput("dupsbuild.del", &kept);
    ASSERT_TRUE(loadKilledAt("loadindex.reset:1", file));
    const std::string log = restartKeepsOneRowPerKey(kept, file);
    const int building = occurrences(log, "Init SA restart phase 66,");
    EXPECT_GE(building, 1) << "the node that reached the kill point resumes at 'B'\n" << log;
    EXPECT_EQ(building + occurrences(log, "Init SA restart phase 76,"), kDbNodes)
        << "every node resumes where it stopped, none in the delete phase\n" << log;
}

// A RESTART over nodes of which some stopped in their load phase and some
// in their index build (a node that dies in its build interrupts the others,
// which may still be loading): made here without the race, by a load into
// nodes 0 and 1 that ends them at the build's reset (the first to get there
// is in its build; the other is in its build or in its load phase), then a
// load into node 2 that ends it at its first consistency point. One RESTART
// over every node finishes every node's part: the build of each node in its
// build, with its duplicates deleted, and the rows again where the load
// phase stopped.
TEST_F(PartitionedLoadE2E, ARestartOverNodesInTheLoadPhaseAndInTheIndexBuildFinishesEveryNodeAndKeepsOneRowPerKey) {
    std::vector<std::string> kept;
    const std::string file = uniqueKeyInput("dupsmixed.del", &kept);
    ASSERT_TRUE(loadKilledAt("loadindex.reset:1", file, {.outputNodes = {0, 1}}));
    ASSERT_TRUE(loadKilledAt("loadcp.recorded:1", file, {.outputNodes = {2}}));
    const std::string log = restartKeepsOneRowPerKey(kept, file);
    EXPECT_GE(occurrences(log, "Init SA restart phase 66,"), 1) << log;
    EXPECT_GE(occurrences(log, "Init SA restart phase 76,"), 1) << log;
    EXPECT_EQ(occurrences(log, "Restart finishes the build and delete phases beside the load phase"), 1) << log;
}

// LOAD QUERY on each node while a partitioned load runs there (its input a
// FIFO held back after two thirds of the file): the node answers with its
// load phase (3532 "LOAD"), the table's load state (0x40) and the rows read
// so far; once the load has ended, with no load and the table in no load
// state.
TEST_F(PartitionedLoadE2E, QueryLoadDuringAPartitionedLoadReportsEveryNodesPhase) {
    std::string oracle;
    const std::string file = generate(300000, 41, &oracle);
    HeldFeed feed(m_files.file("held41.del"), file);
    auto running = std::async(std::launch::async, [&] { return load("SALES", 'I', feed.path()); });
    ASSERT_TRUE(zqtest::waitUntil([&] { return occurrences(diagnostics(), "Load SA is running!") >= kDbNodes; },
                                  "the load sub-agents on every node", std::chrono::seconds(120)))
        << diagnostics();
    for (int node = 0; node < kDbNodes; ++node) {
        SCOPED_TRACE("node " + std::to_string(node));
        // The node's part of the load may still be starting.
        zqtest::LoadQueryAnswer q;
        EXPECT_TRUE(zqtest::waitUntil([&] { return (q = queryLoad(node)).filled >= 1 || q.ca.sqlcode < 0; },
                                      "the node's load in LOAD QUERY", std::chrono::seconds(60)));
        EXPECT_EQ(q.ca.sqlcode, 0);
        ASSERT_GE(q.filled, 1);
        EXPECT_EQ(q.slots[0].sqlcode, 3532);
        EXPECT_EQ(std::string(q.slots[0].sqlerrmc, size_t(std::max<int16_t>(0, q.slots[0].sqlerrml))), "LOAD");
        EXPECT_NE(q.words[12] & kLoadInProgress, 0u);
        // The node's counters grow while its rows flow, before any
        // consistency point: the rows read so far, none yet past the file's.
        zqtest::LoadQueryAnswer last;
        EXPECT_TRUE(zqtest::waitUntil(
            [&] { return (queryLoad(node, &last), last.words[0] > 0) || running.wait_for(std::chrono::seconds(0)) ==
                                                                          std::future_status::ready; },
            "rows read on the node in LOAD QUERY", std::chrono::seconds(60)));
        EXPECT_GT(last.words[0], 0u) << "rows read mid-load";
        EXPECT_LE(last.words[0], 300000u);
        EXPECT_LE(uint64_t(last.words[3]) + last.words[4], last.words[0]) << "loaded and rejected within read";
    }
    EXPECT_EQ(feed.finish(), "");
    ASSERT_EQ(running.wait_for(std::chrono::minutes(4)), std::future_status::ready) << "the load did not end";
    EXPECT_GE(running.get().answer.ca.sqlcode, 0) << diagnostics();
    for (int node = 0; node < kDbNodes; ++node) {
        const zqtest::LoadQueryAnswer q = queryLoad(node);
        EXPECT_EQ(q.ca.sqlcode, 0) << "node " << node;
        EXPECT_EQ(q.filled, 0) << "node " << node;
        EXPECT_EQ(q.words[12] & kLoadInProgress, 0u) << "node " << node;
    }
}

}  // namespace

namespace {

// LOAD QUERY's partitioned form (flag 0x80) from a connection of the
// coordinator's node that is not the load's: while the load runs (its
// input a FIFO held back after two thirds of the file), one walk
// over the partitions reports every loading node's phase and its counters
// (rows read grow on every node); the walk cleans nothing up, so the load
// ends with every good row; once the load has ended no load is found.
TEST_F(PartitionedLoadE2E, APartitionedQueryFromAnotherConnectionReportsEveryNodesPhaseAndCounters) {
    std::string oracle;
    const std::string file = generate(300000, 43, &oracle);
    HeldFeed feed(m_files.file("held43.del"), file);
    auto running = std::async(std::launch::async, [&] { return load("SALES", 'I', feed.path()); });
    auto ended = [&] { return running.wait_for(std::chrono::seconds(0)) == std::future_status::ready; };
    ASSERT_TRUE(zqtest::waitUntil([&] { return occurrences(diagnostics(), "Load SA is running!") >= kDbNodes; },
                                  "the load sub-agents on every node", std::chrono::seconds(120)))
        << diagnostics();
    PartitionedWalk w;
    auto everyNodeReads = [&] {
        if (w.loading.size() < size_t(kDbNodes)) return false;
        for (const auto& [node, p] : w.loading)
            if (p.read <= 0) return false;
        return true;
    };
    EXPECT_TRUE(zqtest::waitUntil([&] { return (w = partitionedQuery(), everyNodeReads()) || ended(); },
                                  "every loading node's rows read in the partitioned query", std::chrono::seconds(60)));
    EXPECT_FALSE(ended()) << "the load ended before every node showed its counters;" << w.seen << diagnostics();
    EXPECT_EQ(w.sqlcode, 0);
    ASSERT_EQ(w.loading.size(), size_t(kDbNodes)) << "a piece of every loading node";
    for (const auto& [node, p] : w.loading) {
        SCOPED_TRACE("node " + std::to_string(node));
        EXPECT_LT(node, uint32_t(kDbNodes));
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(p.phase, "LOAD");
        EXPECT_GT(p.read, 0);
        EXPECT_LE(p.loaded + p.rejected, p.read);
    }
    EXPECT_EQ(feed.finish(), "");
    ASSERT_EQ(running.wait_for(std::chrono::minutes(4)), std::future_status::ready) << "the load did not end";
    const Loaded l = running.get();
    EXPECT_GE(l.answer.ca.sqlcode, 0) << diagnostics();
    const std::vector<std::string> good = linesOf(oracle);
    ASSERT_EQ(l.counts.size(), 6u);
    EXPECT_EQ(l.counts[2], good.size()) << "loaded";
    const PartitionedWalk after = partitionedQuery();
    EXPECT_EQ(after.sqlcode, -3012) << "no partitioned load left to query; calls " << after.calls << after.seen << diagnostics();
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(good), joined(d.all), true);
    EXPECT_TRUE(c.equal) << c.firstDifference;
}

}  // namespace

namespace {

// After a partitioned load, the partitioned LOAD QUERY on the load's own
// connection reports every loading node's final counters: each node's
// loaded rows are the oracle's rows of its buckets, each node read what it
// loaded or rejected, and the nodes' sums are the load's merged counters.
// The walk then cleans every node up (its load-list element goes); a later
// load of the table from another connection that follows a load nobody
// queried takes the ended load's element over at once, never after the
// 60 s an element of a live owner is waited for.
TEST_F(PartitionedLoadE2E, AfterTheLoadItsConnectionsPartitionedQueryReportsEachNodesFinalCounters) {
    std::string oracle;
    const std::string file = generate(3000, 45, &oracle);
    const std::vector<std::string> good = linesOf(oracle);
    const std::vector<size_t> share = expectedPerNode(good);
    const int fd = zqtest::LoadNodeClient("KVTT", "sample", 0).open();
    ASSERT_GE(fd, 0) << "no connection to node 0";
    const Loaded l = loadOn(fd, file);
    ASSERT_TRUE(l.answer.answered) << diagnostics();
    ASSERT_GE(l.answer.ca.sqlcode, 0) << diagnostics();
    ASSERT_EQ(l.counts.size(), 6u);
    EXPECT_EQ(l.counts[2], good.size()) << "loaded, merged";
    const PartitionedWalk w = partitionedQuery(fd);
    EXPECT_EQ(w.sqlcode, 0) << w.seen;
    ASSERT_EQ(w.loading.size(), size_t(kDbNodes)) << "every loading node's piece;" << w.seen << w.pieces << diagnostics();
    int64_t loaded = 0, rejected = 0, read = 0;
    for (const auto& [node, p] : w.loading) {
        SCOPED_TRACE("node " + std::to_string(node));
        ASSERT_LT(node, uint32_t(kDbNodes));
        EXPECT_EQ(p.status, 0);
        EXPECT_EQ(size_t(p.loaded), share[node]) << "the oracle's rows of the node's buckets";
        EXPECT_EQ(p.read, p.loaded + p.rejected);
        loaded += p.loaded, rejected += p.rejected, read += p.read;
    }
    EXPECT_EQ(uint64_t(loaded), l.counts[2]) << "the nodes' loaded rows and the merged counter";
    EXPECT_EQ(uint64_t(rejected) + l.counts[0] - uint64_t(read), l.counts[3]) << "rejected: the nodes' and the partitioning's";
    const std::string log = diagnostics();
    EXPECT_EQ(occurrences(log, "Remove failed during LOAD list cleanup!"), 0) << log;
    // A load nobody queries leaves its kept elements (on nodes whose
    // database stays open: a connection to each, the load's own on node 0,
    // holds it); the next load
    // of the table, from another connection, takes them over at once.
    std::vector<int> held;
    for (int node = 1; node < kDbNodes; ++node) held.push_back(zqtest::LoadNodeClient("KVTT", "sample", node).open());
    for (const int h : held) ASSERT_GE(h, 0) << "no connection held";
    std::string oracleB;
    const std::string fileB = generate(1000, 46, &oracleB);
    ASSERT_GE(load("SALES", 'I', fileB).answer.ca.sqlcode, 0) << diagnostics();
    const Loaded third = load("SALES", 'I', fileB);
    ASSERT_GE(third.answer.ca.sqlcode, 0) << diagnostics();
    const std::string after = diagnostics();
    EXPECT_GE(occurrences(after, "Ended load's list element reused!"), kDbNodes) << after;
    EXPECT_EQ(occurrences(after, "Time out, load list element reuse!"), 0) << after;
    for (const int h : held) kvtChannelClose(h);
    kvtChannelClose(fd);
    std::vector<std::string> expected = good, more = linesOf(oracleB);
    expected.insert(expected.end(), more.begin(), more.end());
    expected.insert(expected.end(), more.begin(), more.end());
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(expected), joined(d.all), true);
    EXPECT_TRUE(c.equal) << c.firstDifference;
}

}  // namespace
