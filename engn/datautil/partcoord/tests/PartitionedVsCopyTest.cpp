// PARTITION_AND_LOAD of a kvtgen DEL file with bad lines over three kvtinstd
// nodes (partitioneddbnodes.h): the union of the node dumps equals the
// generator's good rows and, in the PostgreSQL leg of scripts/test,
// PostgreSQL's COPY of them as a multiset; every row sits on the node its
// key's bucket names in the map the test installed.
#include <gtest/gtest.h>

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

}  // namespace
