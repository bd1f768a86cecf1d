// PARTITION_AND_LOAD of a kvtgen DEL file with bad lines over three kvtinstd
// nodes (partitioneddbnodes.h): the union of the node dumps equals the
// generator's good rows and, in the PostgreSQL leg of scripts/test,
// PostgreSQL's COPY of them as a multiset; every row sits on the node its
// key's bucket names in the map the test installed.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "generator.h"
#include "ixfwriter.h"
#include "loadref.h"
#include "partitioneddbnodes.h"

namespace {

using partcoordtest::kDbNodes;
using partcoordtest::joined;
using partcoordtest::linesOf;

class PartitionedVsCopy : public partcoordtest::PartitionedLoadTest {
protected:
    // An IXF file of SALES rows (canonical CSV lines) by kvtgen's writer.
    static std::string salesIxf(const kvtgen::IxfFileSpec& spec, const std::vector<std::string>& rows) {
        std::string out = kvtgen::headerRecord(spec) + kvtgen::tableRecord(spec);
        for (const kvtgen::IxfColumnSpec& c : spec.columns) out += kvtgen::columnRecord(spec, c);
        for (const std::string& row : rows) {
            std::vector<bool> nulls;
            const std::vector<std::string> f = partcoordtest::csvFields(row, &nulls);
            std::vector<kvtgen::IxfValue> values{{false, kvtgen::le32(uint32_t(std::stoi(f[0])))}};
            for (size_t i = 1; i < f.size(); ++i)
                values.push_back({bool(nulls[i]), nulls[i] ? "" : kvtgen::le16(uint16_t(f[i].size())) + f[i]});
            for (const std::string& r : kvtgen::dataRecords(spec, values)) out += r;
        }
        return out;
    }
};

// A kvtgen DEL file with bad lines by PARTITION_AND_LOAD: the union of the
// node dumps is the oracle's good rows (and PostgreSQL's COPY of them in
// the PostgreSQL leg) as a multiset, every row on its bucket's node; the
// load's counters, merged, in its partitioned-load output and per node,
// are the oracle's.
TEST_F(PartitionedVsCopy, DelFileByPartitionAndLoadGivesTheGoodRowsEachOnItsNode) {
    std::string oracle;
    const std::string file = generate(3000, 11, &oracle);
    const int fd = zqtest::LoadNodeClient("KVTT", "sample", 0).open();
    ASSERT_GE(fd, 0) << "no connection to node 0";
    const Loaded l = loadOn(fd, file);
    ASSERT_TRUE(l.answer.answered) << "node 0 did not answer the load\n" << diagnostics();
    EXPECT_GE(l.answer.ca.sqlcode, 0) << diagnostics();
    // The counters (read, skipped, loaded, rejected, deleted, committed),
    // merged over the nodes, are the generator's.
    const std::vector<std::string> good = linesOf(oracle);
    const uint64_t rows = 3000, loaded = good.size();
    EXPECT_EQ(l.counts, (std::vector<uint64_t>{rows, 0, loaded, rows - loaded, 0, loaded}));
    EXPECT_EQ(linesOf(oracle.substr(0, oracle.size() - std::string(".oracle.csv").size()) + ".bad").size(),
              rows - loaded)
        << "every bad line of the generator is rejected";
    // The partitioned-load output: the partitioning read every line,
    // rejected the bad ones and sent on the good ones; its agents are the
    // partitioning node (kind 0) and the three loading nodes (kind 3), each
    // with SQL code 0.
    ASSERT_TRUE(l.output.present);
    EXPECT_EQ(l.output.read, rows);
    EXPECT_EQ(l.output.rejected, rows - loaded);
    EXPECT_EQ(l.output.partitioned, loaded);
    std::map<uint16_t, std::vector<uint16_t>> byKind;
    for (const partcoordtest::MppOutput::Agent& a : l.output.listed) {
        EXPECT_EQ(a.sqlcode, 0) << "node " << a.node << " kind " << a.kind;
        byKind[a.kind].push_back(a.node);
    }
    EXPECT_EQ(l.output.agents, l.output.listed.size());
    EXPECT_EQ(byKind[3], (std::vector<uint16_t>{0, 1, 2})) << "the loading agents";
    EXPECT_EQ(byKind[0].size(), 1u) << "the partitioning agent";
    // Per node, as the partitioned LOAD QUERY on the load's connection
    // reports them: each node loaded the good rows of its buckets and
    // rejected none (the bad lines never left the partitioning).
    const std::vector<size_t> share = expectedPerNode(good);
    const PartitionedWalk w = partitionedQuery(fd);
    kvtChannelClose(fd);
    ASSERT_EQ(w.loading.size(), size_t(kDbNodes)) << w.seen << w.pieces;
    for (const auto& [node, p] : w.loading) {
        ASSERT_LT(node, uint32_t(kDbNodes));
        EXPECT_EQ(size_t(p.loaded), share[node]) << "node " << node;
        EXPECT_EQ(p.rejected, 0) << "node " << node;
        EXPECT_EQ(p.read, p.loaded) << "node " << node;
    }
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(good), joined(d.all), true);
    EXPECT_TRUE(c.equal) << "the nodes' rows and the generator's good rows: " << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
    EXPECT_EQ(d.perNode, expectedPerNode(good)) << "each node holds the rows its buckets name";
    if (!loadref::postgresAvailable()) GTEST_SKIP() << "PostgreSQL's side runs in the PostgreSQL leg of scripts/test";
    const loadref::Result pg = loadref::postgresCanonical(partcoordtest::kSalesSchema, oracle, {}, m_files.folder("pg"));
    ASSERT_TRUE(pg.ok) << pg.why;
    const loadref::Comparison withPg = loadref::compareCanonical(pg.canonical, joined(d.all), true);
    EXPECT_TRUE(withPg.equal) << "the nodes' rows and PostgreSQL's COPY: " << withPg.firstDifference;
}

// DEL files of every node's rows by LOAD_ONLY_VERIFY (mode 3), which reads
// files without a partition header: one kvtgen file per node (name.000,
// .001, .002), each with rows of every node; each node keeps exactly the
// good rows placed on it and rejects the others (27990), and the merged
// counters say so.
TEST_F(PartitionedVsCopy, FilesByLoadOnlyVerifyKeepThePlacedRowsAndRejectTheOthers) {
    const std::string base = m_files.file("perNode.del");
    std::vector<std::string> placed;
    const uint64_t rows = 3 * 2000;
    for (int n = 0; n < kDbNodes; ++n) {
        std::string oracle;
        const std::string file = generate(2000, 51 + n, &oracle);
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", n);
        std::filesystem::rename(file, base + suffix);
        for (const std::string& row : linesOf(oracle))
            if (nodeOf(row) == n) placed.push_back(row);
    }
    const Loaded l = load("SALES", 'I', base, {.mode = 3});
    ASSERT_TRUE(l.answer.answered) << "node 0 did not answer the load\n" << diagnostics();
    EXPECT_EQ(l.answer.ca.sqlcode, 3107) << "rows were rejected\n" << diagnostics();
    ASSERT_EQ(l.counts.size(), 6u);
    EXPECT_EQ(l.counts[0], rows) << "read";
    EXPECT_EQ(l.counts[2], placed.size()) << "loaded";
    EXPECT_EQ(l.counts[3], rows - placed.size()) << "rejected: the bad lines and the rows of other nodes";
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(placed), joined(d.all), true);
    EXPECT_TRUE(c.equal) << "the nodes' rows and the placed rows: " << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
}

// IXF input, which a partitioned load reads only by LOAD_ONLY_VERIFY: one
// IXF file per node written with kvtgen's writer from the generator's rows
// that the test placed on that node, plus a few rows of the next node. Each
// node keeps exactly its placed rows and rejects the misplaced ones
// (27990), and the merged counters say so. In any other mode an IXF file
// is refused (-3004).
TEST_F(PartitionedVsCopy, IxfFilesByLoadOnlyVerifyKeepThePlacedRowsAndRejectTheMisplacedOnes) {
    kvtgen::TableModel table;
    std::string why;
    ASSERT_TRUE(kvtgen::readSchema(partcoordtest::kSalesSchema, table, why)) << why;
    kvtgen::GenOptions options;
    options.seed = 71;
    options.rows = 4000;
    kvtgen::Generated generated;
    ASSERT_TRUE(kvtgen::generate(table, options, generated, why)) << why;
    std::vector<std::vector<std::string>> byNode(kDbNodes);
    const std::string oracle = m_files.write("ixf.oracle.csv", generated.oracle);
    for (const std::string& row : linesOf(oracle))
        if (const uint16_t n = nodeOf(row); n < kDbNodes) byNode[n].push_back(row);
    constexpr size_t kMisplaced = 7;
    const std::string base = m_files.file("perNode.ixf");
    std::vector<std::string> placed;
    uint64_t rows = 0;
    for (int n = 0; n < kDbNodes; ++n) {
        std::vector<std::string> mine = byNode[n];
        placed.insert(placed.end(), mine.begin(), mine.end());
        const std::vector<std::string>& next = byNode[(n + 1) % kDbNodes];
        ASSERT_GE(next.size(), kMisplaced);
        mine.insert(mine.end(), next.begin(), next.begin() + kMisplaced);
        rows += mine.size();
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", n);
        m_files.write(std::filesystem::path(base).filename().string() + suffix, salesIxf(generated.spec, mine));
    }
    const Loaded l = load("SALES", 'I', base, {.mode = 3, .fileType = '3'});
    ASSERT_TRUE(l.answer.answered) << "node 0 did not answer the load\n" << diagnostics();
    EXPECT_EQ(l.answer.ca.sqlcode, 3107) << "the misplaced rows were rejected\n" << diagnostics();
    // Committed counts every row read past, rejected ones too.
    EXPECT_EQ(l.counts, (std::vector<uint64_t>{rows, 0, placed.size(), rows - placed.size(), 0, rows}))
        << diagnostics();
    EXPECT_EQ(rows - placed.size(), kDbNodes * kMisplaced);
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(placed), joined(d.all), true);
    EXPECT_TRUE(c.equal) << "the nodes' rows and the placed rows: " << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
    EXPECT_EQ(d.perNode, expectedPerNode(placed));
    // IXF is read only by LOAD_ONLY_VERIFY: PARTITION_AND_LOAD refuses it.
    const Loaded refused = load("SALES", 'I', base + ".000", {.mode = 0, .fileType = '3'});
    ASSERT_TRUE(refused.answer.answered) << diagnostics();
    EXPECT_EQ(refused.answer.ca.sqlcode, -3004) << diagnostics();
    // Every generated row was placed on one node: the union is the
    // generator's rows and PostgreSQL's COPY of them.
    ASSERT_EQ(placed.size(), linesOf(oracle).size());
    if (!loadref::postgresAvailable()) GTEST_SKIP() << "PostgreSQL's side runs in the PostgreSQL leg of scripts/test";
    const loadref::Result pg = loadref::postgresCanonical(partcoordtest::kSalesSchema, oracle, {}, m_files.folder("pgixf"));
    ASSERT_TRUE(pg.ok) << pg.why;
    const loadref::Comparison withPg = loadref::compareCanonical(pg.canonical, joined(d.all), true);
    EXPECT_TRUE(withPg.equal) << "the nodes' rows and PostgreSQL's COPY: " << withPg.firstDifference;
}

// Partition files cut under one map: PARTITION_ONLY (mode 1) writes them
// under the test's map; with the group's map changed afterwards (kvteng
// set-map on every node) LOAD_ONLY (mode 2) of the same files is refused
// with -6100 and loads no row: each file names its own node, but its map is
// no longer the table's.
TEST_F(PartitionedVsCopy, PartitionFilesCutUnderAnotherMapAreRefusedWith6100) {
    std::string oracle;
    const std::string file = generate(1000, 81, &oracle);
    const Loaded parted = load("SALES", 'I', file, {.mode = 1});
    ASSERT_TRUE(parted.answer.answered) << "node 0 did not answer the partition-only load\n" << diagnostics();
    ASSERT_GE(parted.answer.ca.sqlcode, 0) << diagnostics();
    stopInstance();
    std::vector<uint16_t> roundRobin(m_map.size());
    for (size_t b = 0; b < roundRobin.size(); ++b) roundRobin[b] = uint16_t(b % kDbNodes);
    ASSERT_NE(roundRobin, m_map);
    ASSERT_EQ(setMap("KVTDEFAULTGROUP", roundRobin), "");
    ASSERT_TRUE(startInstance());
    const Loaded refused = load("SALES", 'I', file, {.mode = 2});
    ASSERT_TRUE(refused.answer.answered) << "node 0 did not answer the load-only load\n" << diagnostics();
    EXPECT_EQ(refused.answer.ca.sqlcode, -6100) << diagnostics();
    const Dumped d = dumpAll();
    EXPECT_TRUE(d.all.empty()) << d.all.size() << " rows loaded from files of another map";
}

// The same over a table keyed on DECIMAL and DATE: the union of the node
// dumps is the generator's good rows (and PostgreSQL's COPY of them), each
// row on the node of its packed decimal and date bytes' bucket.
TEST_F(PartitionedVsCopy, DecimalAndDateKeysPlaceEveryRowOnItsNode) {
    std::string oracle;
    const std::string file = generate(3000, 61, &oracle, "del", partcoordtest::kOrdersSchema);
    const Loaded l = load("ORDERS", 'I', file);
    ASSERT_TRUE(l.answer.answered) << "node 0 did not answer the load\n" << diagnostics();
    EXPECT_GE(l.answer.ca.sqlcode, 0) << diagnostics();
    const std::vector<std::string> good = linesOf(oracle);
    ASSERT_EQ(l.counts.size(), 6u);
    EXPECT_EQ(l.counts[0], 3000u);
    EXPECT_EQ(l.counts[2], good.size());
    const Dumped d = dumpAll("ORDERS");
    const loadref::Comparison c = loadref::compareCanonical(joined(good), joined(d.all), true);
    EXPECT_TRUE(c.equal) << "the nodes' rows and the generator's good rows: " << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;
    if (!loadref::postgresAvailable()) GTEST_SKIP() << "PostgreSQL's side runs in the PostgreSQL leg of scripts/test";
    const loadref::Result pg = loadref::postgresCanonical(partcoordtest::kOrdersSchema, oracle, {}, m_files.folder("pgorders"));
    ASSERT_TRUE(pg.ok) << pg.why;
    const loadref::Comparison withPg = loadref::compareCanonical(pg.canonical, joined(d.all), true);
    EXPECT_TRUE(withPg.equal) << "the nodes' rows and PostgreSQL's COPY: " << withPg.firstDifference;
}

// PARTITION_ONLY (mode 1) writes one partition file per node beside the
// input; LOAD_ONLY (mode 2) of them loads each node's own file after its
// header was checked: the union of the node dumps is the generator's good
// rows, each on its node. The files of nodes 1 and 2 swapped, the next
// LOAD_ONLY is refused with -6101 (a file cut for another node).
TEST_F(PartitionedVsCopy, PartitionFilesLoadOnlyOnTheirNodesAndAFileOfAnotherNodeIsRefused) {
    std::string oracle;
    const std::string file = generate(3000, 71, &oracle);
    const Loaded parted = load("SALES", 'I', file, {.mode = 1});
    ASSERT_TRUE(parted.answer.answered) << "node 0 did not answer the partition-only load\n" << diagnostics();
    ASSERT_GE(parted.answer.ca.sqlcode, 0) << diagnostics();
    const std::vector<std::string> good = linesOf(oracle);
    for (int n = 0; n < kDbNodes; ++n) {
        char suffix[8];
        std::snprintf(suffix, sizeof suffix, ".%03d", n);
        EXPECT_TRUE(std::filesystem::exists(file + suffix)) << "the partition file of node " << n;
    }
    const Loaded l = load("SALES", 'I', file, {.mode = 2});
    ASSERT_TRUE(l.answer.answered) << "node 0 did not answer the load-only load\n" << diagnostics();
    EXPECT_GE(l.answer.ca.sqlcode, 0) << diagnostics();
    ASSERT_EQ(l.counts.size(), 6u);
    EXPECT_EQ(l.counts[0], good.size()) << "read: the partition files hold the good rows only";
    EXPECT_EQ(l.counts[2], good.size()) << "loaded";
    const Dumped d = dumpAll();
    const loadref::Comparison c = loadref::compareCanonical(joined(good), joined(d.all), true);
    EXPECT_TRUE(c.equal) << "the nodes' rows and the generator's good rows: " << c.firstDifference;
    EXPECT_EQ(d.misplaced, 0) << d.firstMisplaced;

    std::filesystem::rename(file + ".001", file + ".swap");
    std::filesystem::rename(file + ".002", file + ".001");
    std::filesystem::rename(file + ".swap", file + ".002");
    const Loaded wrong = load("SALES", 'I', file, {.mode = 2});
    ASSERT_TRUE(wrong.answer.answered) << "node 0 did not answer the load-only load\n" << diagnostics();
    EXPECT_EQ(wrong.answer.ca.sqlcode, -6101) << diagnostics();
}

}  // namespace
