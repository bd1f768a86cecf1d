// PARTITION_AND_LOAD of a kvtgen DEL file with bad lines over three kvtinstd
// nodes (partitioneddbnodes.h): the union of the node dumps equals the
// generator's good rows and, in the PostgreSQL leg of scripts/test,
// PostgreSQL's COPY of them as a multiset; every row sits on the node its
// key's bucket names in the map the test installed.
#include <gtest/gtest.h>

#include <filesystem>

#include "loadref.h"
#include "partitioneddbnodes.h"

namespace {

using partcoordtest::kDbNodes;
using partcoordtest::joined;
using partcoordtest::linesOf;

class PartitionedVsCopy : public partcoordtest::PartitionedLoadTest {};

// A kvtgen DEL file with bad lines by PARTITION_AND_LOAD: the union of the
// node dumps is the oracle's good rows (and PostgreSQL's COPY of them in
// the PostgreSQL leg) as a multiset, every row on its bucket's node.
TEST_F(PartitionedVsCopy, DelFileByPartitionAndLoadGivesTheGoodRowsEachOnItsNode) {
    std::string oracle;
    const std::string file = generate(3000, 11, &oracle);
    const Loaded l = load("SALES", 'I', file);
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
