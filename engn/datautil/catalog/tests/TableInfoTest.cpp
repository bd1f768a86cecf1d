// The catalog information section: a filled object through the flat form
// and back, what a table without indexes, key or generated columns packs,
// the partitioning map's receipt, hostile streams refused whole, every
// allocation of a receipt failed in turn, the dump and the failed-node
// bookkeeping.
#include <gtest/gtest.h>

#include <functional>

#include "catalogtestutil.h"
#include "kvtfault.h"
#include "sqluCGenColSection.h"
#include "sqluTableInfo.h"
#include "tableinfofill.h"

namespace {

using cattest::Pool;

// The members read through this carry a length or a known size, so exactly n bytes are taken and
// no terminator is looked for. A null pointer turns into a text that fails the comparison instead
// of crashing the test.
std::string text(const char* p, size_t n) { return p ? std::string(p, n) : std::string("<none>"); }

// The expected values are those that fillTableInfo sets, so a change there has to be repeated
// here. The pool's level is taken before the first object and compared after the last drop, which
// makes any block left over from filling, packing or receiving show up.
TEST(TableInfo, AFilledObjectSurvivesPackAndUnpack) {
    Pool p;
    const uint64_t before = p.used();
    auto* t = p.make<sqluTableInfo>();
    cattest::fillTableInfo(t);
    int rc = -1;
    auto* r = cattest::roundTrip(p, t, &rc);
    // Stops here on a refused receipt, since the checks below follow pointers that only a complete
    // one is sure to have set.
    ASSERT_EQ(rc, 0);
    EXPECT_EQ(text(r->realTableName, size_t(r->realTableNameLen)), "SALES");
    EXPECT_EQ(text(r->realSchema, size_t(r->realSchemaLen)), "APP");
    ASSERT_NE(r->tableDesc, nullptr);
    EXPECT_EQ(memcmp(r->tableDesc, t->tableDesc, size_t(t->tableDescLen)), 0);
    ASSERT_EQ(r->numColumns, 2);
    EXPECT_EQ(std::string(r->columnNames[1]->data, r->columnNames[1]->length), "AMOUNT");
    EXPECT_EQ(r->columnFlags[0], t->columnFlags[0]);
    EXPECT_EQ(r->columnTypes[1], 2);
    EXPECT_EQ(r->columnLengths[1], 9);
    EXPECT_EQ(r->columnFixedLengths[1], 5);
    EXPECT_EQ(r->columnAttrA[1], 1);
    EXPECT_EQ(r->columnAttrC[0], 4);
    ASSERT_EQ(r->numIndexes, 1);
    EXPECT_EQ(r->indexDefs[0].keyCount, 1);
    EXPECT_EQ(r->indexAttr[0], 1);
    ASSERT_EQ(r->numLoadColumns, 2);
    EXPECT_EQ(r->loadColumns[0], 1);
    ASSERT_EQ(r->numPartKeyColumns, 1);
    EXPECT_EQ(memcmp(r->partKey(0), t->partKey(0), SQLU_PART_KEY_RECORD), 0);
    ASSERT_NE(r->partitionMap, nullptr);
    EXPECT_EQ(r->partitionMap[0], 7);
    EXPECT_EQ(r->poolId, 3);
    EXPECT_EQ(r->objectId, 21);
    EXPECT_EQ(r->tableKind, 'T');
    EXPECT_EQ(r->tableKind2, 'U');
    EXPECT_EQ(r->useTableSpaceId, 4);
    // The one table-space id is followed by an end mark, which has to travel with it.
    EXPECT_EQ(r->tableSpaceIds[1], SQLU_TABLE_SPACE_END);
    EXPECT_EQ(text(r->tableSpaceParms.dataName, r->tableSpaceParms.dataLength), "DATA1");
    ASSERT_EQ(r->tableSpaceContents[0].count, 2);
    EXPECT_EQ(r->tableSpaceContents[0].ids[1].tableId, 21);
    // The second entry was never given a count, so no ids are allocated for it and the receiver
    // must not invent any.
    EXPECT_EQ(r->tableSpaceContents[1].ids, nullptr);
    EXPECT_EQ(text(r->specialRegister1, 5), "USER1");
    EXPECT_EQ(text(r->specialRegister2Text, 4), "PATH");
    EXPECT_EQ(r->identityRef, 12);
    EXPECT_EQ(r->identitySeq[0], 9);
    EXPECT_EQ(r->catalogNode, 0);
    EXPECT_EQ(r->catalogSqlca.sqlcode, 100);
    EXPECT_EQ(r->failedNodeMask[3], 0x10);
    EXPECT_EQ(r->sysTablesLockName.rowId, 77u);
    // The authorisation buffer travels by its length; its address is the receiver's.
    ASSERT_NE(r->authidInfo.buffer, nullptr);
    EXPECT_NE(r->authidInfo.buffer, t->authidInfo.buffer);
    EXPECT_EQ(text(r->authidInfo.buffer, 6), "ABCDEF");
    EXPECT_EQ(text(r->authidInfo.authid, 4), "USER");
    ASSERT_NE(r->tableNodes, nullptr);
    EXPECT_EQ(r->tableNodes->count(), 1);
    ASSERT_NE(r->loadNodes, nullptr);
    // The filled object has table and load nodes but no partitioning nodes; a list that was absent
    // arrives as null, not as a list without entries.
    EXPECT_EQ(r->partitioningNodes, nullptr);
    ASSERT_NE(r->genColDefs, nullptr);
    const sqluCGenColDefs& g = r->genColDefs->defs;
    ASSERT_EQ(g.columnCount, 1);
    ASSERT_EQ(g.refCount, 1);
    EXPECT_STREQ(g.refs[0].name, "Q");
    EXPECT_EQ(g.columns[0].columnIndex, 1);
    EXPECT_EQ(g.columns[0].expression, nullptr);  // no expression text arrives
    EXPECT_EQ(g.columns[0].expressionLength, 0);
    ASSERT_EQ(g.columns[0].pairCount, 1);
    EXPECT_EQ(g.columns[0].pairs[0], 1);
    EXPECT_EQ(r->genColDefs->sectionId[0], 42);
    // What arrived travels on unchanged (the expression text stays behind).
    auto* again = cattest::roundTrip(p, r);
    // The comparison is between r and its copy rather than with t, because t still holds an
    // expression text that r never received.
    EXPECT_EQ(cattest::sent(again), cattest::sent(r));
    p.drop(again);
    p.drop(r);
    p.drop(t);
    EXPECT_EQ(p.used(), before);
}

// The two objects differ only in the index and the partitioning key, as generated columns are left
// out of both. The difference of their streams is thus exactly what those parts take: 200 + 4 +
// 188 = 392 bytes.
TEST(TableInfo, ATableWithoutIndexesKeyOrGeneratedColumnsPacksAndReceivesNoneOfThem) {
    Pool p;
    auto* full = p.make<sqluTableInfo>();
    cattest::fillTableInfo(full, {.generated = false});
    auto* bare = p.make<sqluTableInfo>();
    cattest::fillTableInfo(bare, {.indexes = false, .partitioning = false, .generated = false});
    // The index definitions (200 bytes and a word), the key column (188).
    EXPECT_EQ(cattest::sent(full).size() - cattest::sent(bare).size(), 200u + 4u + 188u);
    auto* r = cattest::roundTrip(p, bare);
    EXPECT_EQ(r->numIndexes, 0);
    EXPECT_EQ(r->indexDefs, nullptr);
    EXPECT_EQ(r->indexAttr, nullptr);
    EXPECT_EQ(r->partKeyColumns, nullptr);
    EXPECT_EQ(r->genColDefs, nullptr);
    EXPECT_EQ(r->partGenColDefs, nullptr);
    p.drop(r);
    p.drop(bare);
    p.drop(full);
}

// The announced length and the receiver's block are separate things: a map of 1000 bytes still
// reports 1000 after the receipt but sits in a block of full size, while a length of 0 gets no
// block.
TEST(TableInfo, AnyPartitionMapIsReceivedIntoEightKilobytesAndNoneIntoNothing) {
    Pool p;
    for (int32_t bytes : {1000, SQLU_PARTITION_MAP_BYTES, 0}) {
        auto* t = p.make<sqluTableInfo>();
        cattest::fillTableInfo(t, {.mapBytes = bytes});
        const uint64_t sent = p.used();
        auto* r = cattest::roundTrip(p, t);
        EXPECT_EQ(r->partitionMapBytes, bytes);
        if (bytes == 0) {
            EXPECT_EQ(r->partitionMap, nullptr);
        } else {
            ASSERT_NE(r->partitionMap, nullptr);
            EXPECT_EQ(r->partitionMap[0], 7);
            // Entries are two bytes wide, so this is the last one of the full size: 8192 / 2 - 1 =
            // 4095. In a block of only the announced 1000 bytes it would lie outside.
            r->partitionMap[SQLU_PARTITION_MAP_BYTES / 2 - 1] = 1;  // the whole map is the receiver's
        }
        (void)sent;
        p.drop(r);
        p.drop(t);
    }
}

// The stream offset of a fixed member: the first byte in which two sends
// that differ only in that member (0 and 1, within what the object holds)
// differ.
size_t offsetOf(Pool& p, const std::function<void(sqluTableInfo*, int)>& set) {
    // Both objects are filled alike, so the first difference between their streams can come only
    // from set().
    auto* a = p.make<sqluTableInfo>();
    auto* b = p.make<sqluTableInfo>();
    cattest::fillTableInfo(a);
    cattest::fillTableInfo(b);
    set(a, 0);
    set(b, 1);
    const auto x = cattest::sent(a), y = cattest::sent(b);
    // The values 0 and 1 differ in their lowest byte, which in little-endian order is the member's
    // first, so the scan stops at its start. If set() changed nothing that is sent, the scan runs
    // to the end of the stream, and the caller's range check catches that.
    size_t at = 0;
    while (at < x.size() && at < y.size() && x[at] == y[at]) ++at;
    p.drop(a);
    p.drop(b);
    return at;
}

// Each case overwrites a single length or count in a copy of a good stream, so a refusal can be
// put down to that member alone. The receiver may have allocated parts before it reaches the bad
// value; the pool's level at the end shows that these are gone too.
TEST(TableInfo, AStreamThatAnnouncesMoreThanItMayIsRefusedWholeAndLeavesNothing) {
    Pool p;
    struct Mutation {
        const char* what;
        std::function<void(sqluTableInfo*, int)> probe;  // a member at the same offset
        int64_t value;
        // The member's size in the stream, 4 bytes for most and 2 for the schema length and the
        // number of key columns. A wrong width would spoil the neighbouring member as well.
        int width;
        int expected;
    };
    // Several values lie just past what is allowed: 8193 is one more than the map's 8192 bytes,
    // and 3 load columns are one more than the 2 columns of the filled table.
    const Mutation mutations[] = {
        {"table name of 129 bytes", [](sqluTableInfo* t, int v) { t->realTableNameLen = v; }, 129, 4, 0},
        {"schema of 200 bytes", [](sqluTableInfo* t, int v) { t->realSchemaLen = int16_t(v); }, 200, 2, 0},
        {"a descriptor beyond the largest", [](sqluTableInfo* t, int v) { t->tableDescLen = v; }, 1 << 20, 4, 0},
        {"a descriptor shorter than its header", [](sqluTableInfo* t, int v) { t->tableDescLen = v; }, 8, 4, 0},
        {"a map of 8193 bytes", [](sqluTableInfo* t, int v) { t->partitionMapBytes = v; }, 8193, 4, 0},
        {"1013 columns", [](sqluTableInfo* t, int v) { t->numColumns = v; }, 1013, 4, 0},
        {"negative columns", [](sqluTableInfo* t, int v) { t->numColumns = v; }, -1, 4, 0},
        {"load columns above the columns", [](sqluTableInfo* t, int v) { t->numLoadColumns = v; }, 3, 4, 0},
        {"an index count of 40000", [](sqluTableInfo* t, int v) { t->numIndexes = v; }, 40000, 4, 0},
        {"1013 key columns", [](sqluTableInfo* t, int v) { t->numPartKeyColumns = uint16_t(v); }, 1013, 2, 0},
        {"contents of 70000 ids",
         [](sqluTableInfo* t, int v) { t->tableSpaceContents[1].count = v; }, 70000, 4, 0},
    };
    const uint64_t before = p.used();
    auto* t = p.make<sqluTableInfo>();
    cattest::fillTableInfo(t);
    const std::vector<unsigned char> good = cattest::sent(t);
    for (const Mutation& m : mutations) {
        const size_t at = offsetOf(p, m.probe);
        // Keeps the overwrite below within the stream, also when the probe found no difference and
        // returned the stream's end.
        ASSERT_LT(at + size_t(m.width), good.size()) << m.what;
        std::vector<unsigned char> bad = good;
        // Takes the low bytes of the 64-bit value, which relies on little-endian order: 200 at
        // width 2 becomes C8 00, and -1 at width 4 becomes FF FF FF FF.
        memcpy(bad.data() + at, &m.value, size_t(m.width));
        // A new receiver for each case, so that nothing left from an earlier refusal can influence
        // the next.
        auto* r = p.make<sqluTableInfo>();
        EXPECT_EQ(r->unpack(bad.data(), bad.size()), SQLU_SECTION_RC_NO_NODE) << m.what;
        p.drop(r);
    }
    // A descriptor whose size word or column count lies about its length.
    for (int lie : {0, 1}) {
        std::vector<unsigned char> bad = good;
        auto* probe = p.make<sqluTableInfo>();
        cattest::fillTableInfo(probe);
        // These two words lie inside the descriptor's own bytes, so the object is altered before
        // it is sent. The first lie claims 0x7777 = 30583 bytes against the true tableDescLen; the
        // second leaves the size right but claims 300 columns where there is room for 2.
        if (lie == 0) probe->tableDesc->size = 0x7777;
        else probe->tableDesc->columnCount = 300;
        bad = cattest::sent(probe);
        p.drop(probe);
        auto* r = p.make<sqluTableInfo>();
        EXPECT_EQ(r->unpack(bad.data(), bad.size()), SQLU_SECTION_RC_NO_NODE) << lie;
        p.drop(r);
    }
    p.drop(t);
    EXPECT_EQ(p.used(), before);
}

// Pass n lets the n-th allocation of the receipt fail, so the number of allocations need not be
// known. The loop ends with the first pass that returns 0, because n then lies beyond the last
// allocation. New members that allocate are covered without a change here.
TEST(TableInfo, EveryFailedAllocationOfAReceiptGivesMinus3011AndLeavesNothing) {
    Pool p;
    auto* t = p.make<sqluTableInfo>();
    cattest::fillTableInfo(t);
    const std::vector<unsigned char> bytes = cattest::sent(t);
    const uint64_t before = p.used();
    int failures = 0;
    for (unsigned n = 1;; ++n) {
        sqluTableInfo* r = nullptr;
        // The receiver is made before the fault is set, so that the counting starts with the first
        // allocation of unpack.
        ASSERT_EQ(sqluCreateChild(p.pool, &r), 0);
        kvtFaultFailAllocation(n, p.pool, 0);
        const int rc = r->unpack(bytes.data(), bytes.size());
        // Cleared before the drop, so that neither the release nor the next pass runs with a fault
        // still pending.
        kvtFaultReset();
        EXPECT_TRUE(rc == 0 || rc == -3011 || rc == SQLO_NO_MEMORY || rc == SQLU_SECTION_RC_NO_NODE)
            << n << ": " << rc;
        p.drop(r);
        // Wherever the receipt broke off, term() has to find and release the parts that had
        // already arrived.
        EXPECT_EQ(p.used(), before) << n;
        if (rc == 0) break;
        ++failures;
        // Ends the test if no pass ever succeeds, which would otherwise loop forever.
        ASSERT_LT(n, 200u);
    }
    // A receipt that succeeded at once would pass every check above; this minimum proves that the
    // faults did strike.
    EXPECT_GT(failures, 15);
    p.drop(t);
}

// Only fragments are looked for, so the dump may gain lines or change their order without failing
// here.
TEST(TableInfo, TheDumpWritesTheNamesColumnsIdsAndNodeLists) {
    datautiltest::DiagCapture diag;
    Pool p;
    auto* t = p.make<sqluTableInfo>();
    cattest::fillTableInfo(t);
    t->dump();
    const std::string log = diag.all();
    for (const char* line : {"Real table: SALES", "Real schema: APP", "Num indexes: 1", "Column[1] name: AMOUNT",
                             "Pool ID: 3", "Object ID: 21", "Table nodes:", " >> Load node = ",
                             "Detected in file: sqluCCatalogInfo"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
    p.drop(t);
}

// The object comes straight from make() and is not filled, so the catalog node of -1 and the blank
// table kind are its starting values.
TEST(TableInfo, TheRegisterPointersNameTheTimestampAndTheFourAreas) {
    Pool p;
    auto* t = p.make<sqluTableInfo>();
    sqluRegisterPointers r{};
    t->getRegisterPointers(&r);
    EXPECT_EQ(r.p[0], t->loadTimestamp);
    // Entries 0 and 2 both stand at the start of the timestamp, while this one points 4 further
    // into it.
    EXPECT_EQ(r.p[1], t->loadTimestamp + 4);
    EXPECT_EQ(r.p[2], t->loadTimestamp);
    EXPECT_EQ(r.p[3], t->specialRegister1);
    EXPECT_EQ(r.p[6], t->specialRegister2Text);
    EXPECT_EQ(t->catalogNode, -1);
    EXPECT_EQ(t->tableKind, ' ');
    p.drop(t);
}

// One object goes through all the steps, and the status is put back to 0 by hand between them. The
// last argument decides what a failed partitioning node means: with 1 the load goes on at status
// 1, with 0 it ends at -1229 and status 2.
TEST(TableInfo, FailedNodesFollowTheStatusRules) {
    datautiltest::DiagCapture diag;
    Pool p;
    auto* t = p.make<sqluTableInfo>();
    ASSERT_EQ(t->newPartitioningNodes(), 0);
    // Node 5 is the only partitioning node, so the failure of node 3 below leaves the partitioning
    // untouched.
    t->partitioningNodes->append(5);
    uint8_t mask[SQLU_NODE_MASK_BYTES] = {};
    sqluNodeSetInMask(mask, 3);
    // Starts at a value no count can have, so the 1 expected below must have been written by the
    // call.
    int32_t count = -1;
    // A failed load node: status 1.
    EXPECT_EQ(sqluSetFailedNodes(t, &count, mask, 0), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(t->failedNodeStatus, 1);
    EXPECT_TRUE(sqluNodeInMask(t->failedNodeMask, 3));
    // A failed partitioning node: -1229 and status 2, unless kept.
    sqluNodeSetInMask(mask, 5);
    // Without this the 1 expected after the next call could be left over from the one before.
    t->failedNodeStatus = 0;
    EXPECT_EQ(sqluSetFailedNodes(t, &count, mask, 1), 0);
    EXPECT_EQ(t->failedNodeStatus, 1);
    // The capture collects everything logged so far, so the absence of the message has to be
    // checked before the call that writes it.
    EXPECT_EQ(diag.all().find("Unrecoverable partitioning node failure."), std::string::npos);
    EXPECT_EQ(sqluSetFailedNodes(t, &count, mask, 0), -1229);
    EXPECT_EQ(t->failedNodeStatus, 2);
    EXPECT_NE(diag.all().find("Unrecoverable partitioning node failure."), std::string::npos);
    // The engine's answer without a mask: none on one partition, a test's otherwise.
    t->failedNodeStatus = 0;
    // Node 3 is still marked from the calls above and has to go, so that the next steps start
    // without failed nodes.
    memset(t->failedNodeMask, 0, sizeof t->failedNodeMask);
    EXPECT_EQ(sqluSetFailedNodes(t, &count, nullptr, 0), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(t->failedNodeStatus, 0);
    uint8_t engine[SQLU_NODE_MASK_BYTES] = {};
    sqluNodeSetInMask(engine, 8);
    kvtSetNodeFailureInfo(1, engine);
    EXPECT_EQ(sqluSetFailedNodes(t, &count, nullptr, 0), 0);
    // The answer is kept outside the object, so it is withdrawn at once and cannot reach later
    // calls or tests.
    kvtSetNodeFailureInfo(0, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(t->failedNodeStatus, 1);
    EXPECT_TRUE(sqluNodeInMask(t->failedNodeMask, 8));
    EXPECT_NE(diag.all().find("Failed node"), std::string::npos);
    p.drop(t);
}

// Nodes 2 and 4 count as failed throughout. Masks and lists follow the same rule: at status 1 the
// failed nodes leave, and if none remains the call returns -1229 and sets the status to 2.
TEST(TableInfo, FailedNodesLeaveMasksAndListsOrEndWithMinus1229) {
    Pool p;
    auto* t = p.make<sqluTableInfo>();
    sqluNodeSetInMask(t->failedNodeMask, 2);
    sqluNodeSetInMask(t->failedNodeMask, 4);
    uint8_t mask[SQLU_NODE_MASK_BYTES] = {};
    sqluNodeSetInMask(mask, 2);
    // Status 0 and 3 leave everything alone.
    for (int32_t status : {0, 3}) {
        t->failedNodeStatus = status;
        EXPECT_EQ(t->removeFailedFromMask(mask, 1), 0);
        EXPECT_TRUE(sqluNodeInMask(mask, 2));
    }
    t->failedNodeStatus = 1;
    // Gives the mask a node that survives, since removing 2 from a mask holding nothing else would
    // end in -1229.
    sqluNodeSetInMask(mask, 6);
    EXPECT_EQ(t->removeFailedFromMask(mask, 1), 0);
    EXPECT_FALSE(sqluNodeInMask(mask, 2));
    EXPECT_TRUE(sqluNodeInMask(mask, 6));
    uint8_t onlyFailed[SQLU_NODE_MASK_BYTES] = {};
    sqluNodeSetInMask(onlyFailed, 4);
    EXPECT_EQ(t->removeFailedFromMask(onlyFailed, 1), -1229);
    EXPECT_EQ(t->failedNodeStatus, 2);

    // The mask part ended at status 2; the list part needs 1 again for nodes to be removed.
    t->failedNodeStatus = 1;
    ASSERT_EQ(t->newLoadNodes(), 0);
    // Without 2 and 4 this leaves {1, 3}, with the order of the remaining nodes kept.
    for (int n : {1, 2, 3, 4}) t->loadNodes->append(n);
    EXPECT_EQ(t->removeFailedFromList(t->loadNodes, 1), 0);
    ASSERT_EQ(t->loadNodes->count(), 2);
    EXPECT_EQ(t->loadNodes->nodeAt(0), 1);
    EXPECT_EQ(t->loadNodes->nodeAt(1), 3);
    // Without room to mark a failed node the list keeps it and the removal fails.
    ASSERT_EQ(t->newPartitioningNodes(), 0);
    t->partitioningNodes->append(2);
    kvtFaultFailAllocation(1, p.pool, 0);
    EXPECT_EQ(t->removeFailedFromList(t->partitioningNodes, 1), -3011);
    kvtFaultReset();
    // The list is unchanged after the failed attempt, so the call can simply be repeated. Without
    // the fault it removes node 2, the only entry, and reports that none is left.
    EXPECT_EQ(t->partitioningNodes->count(), 1);
    EXPECT_EQ(t->removeFailedFromList(t->partitioningNodes, 1), -1229);
    EXPECT_EQ(t->partitioningNodes->count(), 0);
    EXPECT_EQ(t->failedNodeStatus, 2);
    p.drop(t);
}

}  // namespace
