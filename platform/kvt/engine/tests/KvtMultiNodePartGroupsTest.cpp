// Partition groups and partitioned tables in the page store's catalog, on a
// test instance of three nodes (0, 1, 2) whose kernel block the test thread
// serves: the groups a database is made with, CREATE and DROP DATABASE
// PARTITION GROUP, table spaces in a group, partitioning keys, and the
// load's partition calls answering from the catalog, across a restart; a
// group's new map through the catalog and through kvteng set-map run as a
// program; the map file's reader and its fuzzer's corpus.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>

#include "CatalogTestSupport.h"
#include "fuzzcorpus.h"
#include "kvtnumbers.h"
#include "mapfile.h"
#include "mapfilecheck.h"
#include "programrun.h"
#include "sqlk.h"
#include "sqlr.h"
#include "sqlzkrcb.h"
#include "targetpaths.h"

namespace {

using cattest::agent;

// What the load's partition calls answer for a table.
struct Partitioning {
    // Stays empty when the table's information can't be had, and an empty map fails roundRobin.
    std::vector<int16_t> map;
    int16_t mapId = -1;
    std::vector<int16_t> nodes;
    uint16_t keyColumns = 0;
};

class KvtMultiNodePartGroups : public cattest::CatalogTest {
protected:
    // The kernel block is filled and served before the base fixture sets up, because the database
    // made there takes its nodes from it. The list of nodes ends with -1 behind the last entry.
    void SetUp() override {
        kvtKrcbInit(&krcb_);
        krcb_.instanceType = SQLZ_INSTANCE_PARTITIONED;
        krcb_.nodeCount = 3;
        krcb_.maxNodeNumber = 2;
        for (int16_t n = 0; n < 3; ++n) krcb_.nodeList[n] = n;
        krcb_.nodeList[3] = -1;
        kvtKrcbServe(&krcb_);
        CatalogTest::SetUp();
    }
    // Reverse order of SetUp: the catalog goes while the block is still served, and only then is
    // the block withdrawn.
    void TearDown() override {
        CatalogTest::TearDown();
        kvtKrcbServe(nullptr);
    }
    // The name carries its length and the rest of its data stays zero. The text has to fit into
    // data, as no bound is checked here.
    static sqlr_name name(const std::string& text) {
        sqlr_name n{};
        n.length = uint16_t(text.size());
        std::memcpy(n.data, text.data(), text.size());
        return n;
    }
    // Asks the load's calls in the order they depend on each other: the table's information gives
    // pd, the map call takes pd and gives the map id, and the node call takes both. The failures
    // are only recorded, since a function that returns a value can't use ASSERT.
    Partitioning partitioning(const std::string& schema, const std::string& table) {
        Partitioning p;
        sqlca ca{};
        const sqlr_name t = name(table), s = name(schema);
        sqlrg_pd* pd = nullptr;
        int32_t length = 0, pool = 0, object = 0;
        char kind = 0, kind2 = 0;
        EXPECT_EQ(sqlrLoadGetTableInfo(agent(0), &t, &s, 9, 3, &pd, &length, &pool, &object, &kind, &kind2, &ca), 0);
        if (!pd) return p;
        // No node is numbered -1, so a bucket that the call leaves unwritten can't pass for a
        // dealt one.
        p.map.assign(SQLR_PARTITION_MAP_ENTRIES, -1);
        int32_t bytes = 0;
        EXPECT_EQ(sqlrLoadGetPartitionMap(agent(0), &t, &s, pd, p.map.data(), &p.mapId, &bytes, &ca), 0);
        // 4096 buckets of two bytes each.
        EXPECT_EQ(bytes, 8192);
        int16_t nodes[SQLZ_MAX_NODES] = {};
        int32_t count = 0;
        EXPECT_EQ(sqlrLoadGetNodeInfo(agent(0), pd, p.mapId, nodes, SQLZ_MAX_NODES, &count, &ca), 0);
        // A negative count would make an end before the start, so it is taken as zero nodes.
        p.nodes.assign(nodes, nodes + std::max(count, 0));
        EXPECT_EQ(sqlrLoadGetPartColInfo(agent(0), &t, &s, pd, &p.keyColumns, &ca), 0);
        sqlrLoadFreeTableInfo(pd);
        return p;
    }
    // The table's partitioning key as its columns' names, in key order.
    std::vector<std::string> keyOf(const std::string& schema, const std::string& table) {
        KVT_CATALOG_SNAPSHOT* s = nullptr;
        EXPECT_EQ(kvtCatalogSnapshotTake(catalog_, &s), 0);
        // Ordered by the place in the key, not by the place in the table: for PARTITIONING KEY (C,
        // A) the walk meets A first with 2, then C with 1, and the result is C, A.
        std::map<uint16_t, std::string> key;
        KVT_CATALOG_TABLE_INFO t{};
        // The walk has no count to go by; it ends at the first index that the snapshot doesn't
        // answer with 0.
        for (uint32_t i = 0; kvtCatalogSnapshotTableAt(s, i, &t) == 0; ++i) {
            if (schema != t.schema || table != t.name) continue;
            for (uint16_t c = 0; c < t.columns; ++c) {
                KVT_CATALOG_COLUMN_INFO column{};
                EXPECT_EQ(kvtCatalogSnapshotColumnAt(s, i, c, &column), 0);
                // 0 marks a column outside the key. The name is copied into a string, so it stays
                // valid after the snapshot is released.
                if (column.partitionKeySeq) key[column.partitionKeySeq] = column.name;
            }
        }
        kvtCatalogSnapshotRelease(s);
        std::vector<std::string> names;
        for (const auto& [seq, n] : key) names.push_back(n);
        return names;
    }
    // The map deals `nodes` round robin over the buckets.
    static bool roundRobin(const std::vector<int16_t>& map, const std::vector<int16_t>& nodes) {
        // Bucket b must name nodes[b % nodes.size()]: for {1, 2} the buckets 0, 1, 2 name 1, 2, 1.
        // The list of nodes must not be empty.
        for (size_t b = 0; b < map.size(); ++b)
            if (map[b] != nodes[b % nodes.size()]) return false;
        // An empty or short map passes the loop, so the size decides at the end.
        return map.size() == SQLR_PARTITION_MAP_ENTRIES;
    }

    // A member, so that the served block lives until TearDown withdraws it.
    SQLZ_KRCB krcb_{};
};

TEST_F(KvtMultiNodePartGroups, ADatabaseHasTheCatalogNodesGroupAndTheGroupsOfEveryNode) {
    // Names neither a table space nor a key: the table must be dealt over the three nodes and take
    // its first column, A, as its key.
    ok("CREATE TABLE APP.EVERY (A INTEGER, B VARCHAR(8))");
    ok("CREATE TABLESPACE CATONLY IN DATABASE PARTITION GROUP KVTCATGROUP MANAGED BY SYSTEM USING ('catonly')");
    ok("CREATE TABLE APP.CAT (B CLOB(1K), A SMALLINT) IN CATONLY");
    // The first pass sees the catalog as the statements left it, the second what a restart brings
    // back; the expectations are the same for both.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "after a restart" : "as made");
        const Partitioning every = partitioning("APP", "EVERY");
        EXPECT_TRUE(roundRobin(every.map, {0, 1, 2}));
        EXPECT_EQ(every.nodes, (std::vector<int16_t>{0, 1, 2}));
        EXPECT_EQ(every.keyColumns, 1);
        EXPECT_EQ(keyOf("APP", "EVERY"), std::vector<std::string>{"A"});
        const Partitioning cat = partitioning("APP", "CAT");
        EXPECT_NE(cat.mapId, every.mapId);
        EXPECT_TRUE(roundRobin(cat.map, {0}));
        EXPECT_EQ(cat.nodes, std::vector<int16_t>{0});
        // The first column of a key type is the key: a CLOB is none.
        EXPECT_EQ(keyOf("APP", "CAT"), std::vector<std::string>{"A"});
        restart();
    }
}

// The load gets the key's columns in key order as 188-byte descriptors with
// the types and length words that the hash takes.
TEST_F(KvtMultiNodePartGroups, TheLoadGetsTheKeyColumnsWithTheirCanonicalTypes) {
    // The key's order C, B, D differs from the table's, where they are columns 2, 1 and 3 counted
    // from 0. A mix-up of key place and column number would therefore show.
    ok("CREATE TABLE APP.K (A INTEGER NOT NULL, B VARCHAR(10) NOT NULL WITH DEFAULT 'x', C DECIMAL(7, 2), "
       "D GRAPHIC(3)) PARTITIONING KEY (C, B, D)");
    const sqlr_name t = name("K"), s = name("APP");
    sqlca ca{};
    sqlrg_pd* pd = nullptr;
    int32_t length = 0, pool = 0, object = 0;
    char kind = 0, kind2 = 0;
    ASSERT_EQ(sqlrLoadGetTableInfo(agent(0), &t, &s, 9, 3, &pd, &length, &pool, &object, &kind, &kind2, &ca), 0);
    sqluGenColInfoRef columns[3] = {};
    uint16_t count = 0;
    // With room for two of three descriptors the call fails but still reports 3, so a caller can
    // learn the size it needs and ask again.
    EXPECT_EQ(sqlrLoadGetPartKeyColumns(agent(0), &t, &s, pd, columns, 2, &count, &ca), SQLO_AREA_TOO_SMALL);
    EXPECT_EQ(count, 3);
    ASSERT_EQ(sqlrLoadGetPartKeyColumns(agent(0), &t, &s, pd, columns, 3, &count, &ca), 0);
    // The nullable columns C and D carry both bits of 0xC in position, and B, which is NOT NULL,
    // carries neither. B has a default and is the one marked as possibly absent.
    const struct {
        const char* name;
        int32_t column, type, length, scale;
        uint32_t absent, nullBits;
    } expected[] = {{"C", 2, SQLV_TYPE_DECIMAL, 7, 2, 0, 0xC},
                    {"B", 1, SQLV_TYPE_VARCHAR, 10, 0, 1, 0},
                    {"D", 3, SQLV_TYPE_GRAPHIC, 3, 0, 0, 0xC}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        const sqluGenColInfoRef& c = columns[i];
        EXPECT_STREQ(c.name, expected[i].name);
        EXPECT_EQ(c.columnIndex, expected[i].column);
        EXPECT_EQ(c.type, expected[i].type);
        EXPECT_EQ(c.maxLength, expected[i].length);
        EXPECT_EQ(c.scale, expected[i].scale);
        EXPECT_EQ(c.mayBeAbsent, expected[i].absent);
        EXPECT_EQ(uint32_t(c.position) & 0xC, expected[i].nullBits);
        int32_t place[2] = {};
        // Two words from byte 40 on both repeat the column's number. They are read by offset, so a
        // change of the descriptor's layout would show here.
        std::memcpy(place, reinterpret_cast<const uint8_t*>(&c) + 40, sizeof place);
        EXPECT_EQ(place[0], expected[i].column);
        EXPECT_EQ(place[1], expected[i].column);
        // What the hash takes of it.
        const uint16_t word = c.type == SQLV_TYPE_DECIMAL ? uint16_t(c.maxLength | c.scale << 8) : uint16_t(c.maxLength);
        uint16_t canonical = 0, canonicalLength = 0;
        EXPECT_EQ(sqlkbcan(uint16_t(c.type), word, &canonical, &canonicalLength), 0);
    }
    sqlrLoadFreeTableInfo(pd);
}

TEST_F(KvtMultiNodePartGroups, AGroupOfSomeNodesPlacesItsTablesOnThemByItsKey) {
    // The groups cover a range, a single node and the whole instance, and both spellings, DATABASE
    // PARTITION GROUP and NODEGROUP, are used for creating a group and for placing a table space
    // in it.
    ok("CREATE DATABASE PARTITION GROUP G12 ON DBPARTITIONNUMS (1 TO 2)");
    ok("CREATE NODEGROUP G2 ON NODES (2)");
    ok("CREATE DATABASE PARTITION GROUP GALL ON ALL DBPARTITIONNUMS");
    ok("CREATE TABLESPACE TS12 IN DATABASE PARTITION GROUP G12 MANAGED BY SYSTEM USING ('ts12')");
    ok("CREATE TABLESPACE TS2 IN NODEGROUP G2 MANAGED BY SYSTEM USING ('ts2')");
    ok("CREATE TABLESPACE TSALL IN GALL MANAGED BY SYSTEM USING ('tsall')");
    ok("CREATE TABLE APP.T12 (A INTEGER, B CHAR(4), C DATE) IN TS12 PARTITIONING KEY (C, A) USING HASHING");
    // A table with nothing but a CLOB has no column to hash. It is taken because its group has one
    // node, which leaves nothing to decide.
    ok("CREATE TABLE APP.T2 (L CLOB(1K)) IN TS2");
    ok("CREATE TABLE APP.TALL (D DECIMAL(9, 2), X DOUBLE) IN TSALL");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass ? "after a restart" : "as made");
        const Partitioning t12 = partitioning("APP", "T12");
        EXPECT_TRUE(roundRobin(t12.map, {1, 2}));
        EXPECT_EQ(t12.nodes, (std::vector<int16_t>{1, 2}));
        EXPECT_EQ(t12.keyColumns, 2);
        EXPECT_EQ(keyOf("APP", "T12"), (std::vector<std::string>{"C", "A"}));
        // A group of one node takes a table without a column of a key type.
        const Partitioning t2 = partitioning("APP", "T2");
        EXPECT_TRUE(roundRobin(t2.map, {2}));
        EXPECT_EQ(t2.nodes, std::vector<int16_t>{2});
        EXPECT_EQ(t2.keyColumns, 0);
        const Partitioning all = partitioning("APP", "TALL");
        EXPECT_TRUE(roundRobin(all.map, {0, 1, 2}));
        EXPECT_EQ(keyOf("APP", "TALL"), std::vector<std::string>{"D"});
        // The ids are compared as well as the maps, since each group must have a map of its own.
        EXPECT_NE(t12.mapId, t2.mapId);
        EXPECT_NE(all.mapId, t2.mapId);
        restart();
    }
    // A group goes once no table space is in it; its name and map id are free again.
    EXPECT_EQ(run("DROP DATABASE PARTITION GROUP G12").code, KVT_STORE_SCHEMA_NOT_EMPTY);
    // The order matters: the table goes before its table space, and the table space before the
    // group. The restart that follows shows that the drop was stored.
    ok("DROP TABLE APP.T12");
    ok("DROP TABLESPACE TS12");
    ok("DROP DATABASE PARTITION GROUP G12");
    restart();
    EXPECT_EQ(run("DROP NODEGROUP G12").code, KVT_STORE_NOT_FOUND);
    // The name comes back with other nodes, 0 and 2 in place of 1 and 2, so a map left over from
    // the dropped group would show in the new table.
    ok("CREATE DATABASE PARTITION GROUP G12 ON DBPARTITIONNUMS (0, 2)");
    ok("CREATE TABLESPACE TS12 IN DATABASE PARTITION GROUP G12 MANAGED BY SYSTEM USING ('ts12b')");
    ok("CREATE TABLE APP.T12 (A INTEGER) IN TS12");
    EXPECT_TRUE(roundRobin(partitioning("APP", "T12").map, {0, 2}));
}

TEST_F(KvtMultiNodePartGroups, WhatNamesAMissingNodeOrCannotBeAKeyIsRefusedAndChangesNothing) {
    ok("CREATE DATABASE PARTITION GROUP G12 ON DBPARTITIONNUMS (1, 2)");
    ok("CREATE TABLESPACE TS12 IN DATABASE PARTITION GROUP G12 MANAGED BY SYSTEM USING ('ts12')");
    // Each statement comes with its code and the first token of its message. Where several nodes
    // are missing the token is the first of them: 0 TO 7 on nodes 0 to 2 names 3.
    const struct {
        const char* statement;
        int32_t code;
        const char* token;
    } cases[] = {
        {"CREATE DATABASE PARTITION GROUP GX ON DBPARTITIONNUMS (3)", KVT_STORE_NODE_NOT_DEFINED, "3"},
        {"CREATE NODEGROUP GX ON NODES (0 TO 7)", KVT_STORE_NODE_NOT_DEFINED, "3"},
        {"CREATE DATABASE PARTITION GROUP GX ON DBPARTITIONNUMS (2, 999)", KVT_STORE_NODE_NOT_DEFINED, "999"},
        {"CREATE DATABASE PARTITION GROUP G12 ON DBPARTITIONNUMS (0)", KVT_STORE_EXISTS, "G12"},
        {"CREATE DATABASE PARTITION GROUP KVTCATGROUP", KVT_STORE_EXISTS, "KVTCATGROUP"},
        {"CREATE TABLESPACE TSX IN NODEGROUP NOSUCH MANAGED BY SYSTEM USING ('tsx')", KVT_STORE_NOT_FOUND, "NOSUCH"},
        {"CREATE TABLE APP.L (C CLOB(1K), G BLOB(1K)) IN TS12", KVT_STORE_NOT_SUPPORTED, "PARTITIONING KEY"},
        {"CREATE TABLE APP.L (C CLOB(1K)) IN USERSPACE1", KVT_STORE_NOT_SUPPORTED, "PARTITIONING KEY"},
        {"CREATE TABLE APP.L (A INTEGER, C CLOB(1K)) PARTITIONING KEY (C)", KVT_STORE_NOT_SUPPORTED, "PARTITIONING KEY"},
        {"CREATE TABLE APP.L (A INTEGER, V LONG VARCHAR) PARTITIONING KEY (A, V)", KVT_STORE_NOT_SUPPORTED,
         "PARTITIONING KEY"},
        {"CREATE TABLE APP.L (A INTEGER, G LONG VARGRAPHIC) IN TS12 PARTITIONING KEY (G)", KVT_STORE_NOT_SUPPORTED,
         "PARTITIONING KEY"},
        {"CREATE TABLE APP.L (A INTEGER) PARTITIONING KEY (B)", KVT_STORE_COLUMN_NOT_FOUND, "B"},
        {"CREATE TABLE APP.L (A INTEGER, B INTEGER) PARTITIONING KEY (A, B, A)", KVT_STORE_COLUMN_EXISTS, "A"},
        {"DROP DATABASE PARTITION GROUP KVTDEFAULTGROUP", KVT_STORE_SCHEMA_NOT_EMPTY, "KVTDEFAULTGROUP"},
        {"DROP NODEGROUP KVTCATGROUP", KVT_STORE_SCHEMA_NOT_EMPTY, "KVTCATGROUP"},
        {"DROP DATABASE PARTITION GROUP NOSUCH", KVT_STORE_NOT_FOUND, "NOSUCH"},
        {"DROP DATABASE PARTITION GROUP G12", KVT_STORE_SCHEMA_NOT_EMPTY, "G12"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.statement);
        const cattest::Outcome o = run(c.statement);
        EXPECT_EQ(o.code, c.code);
        // Has to be fatal, because the next line reads the first token.
        ASSERT_FALSE(o.tokens.empty());
        EXPECT_EQ(o.tokens[0], c.token);
    }
    // The restart makes the checks below depend on what was stored, not on what the running
    // catalog remembers.
    restart();
    // Nothing of the refused statements is left: their names are free.
    ok("CREATE DATABASE PARTITION GROUP GX ON DBPARTITIONNUMS (0 TO 2)");
    ok("CREATE TABLE APP.L (A INTEGER, C CLOB(1K)) IN TS12");
    EXPECT_EQ(partitioning("APP", "L").nodes, (std::vector<int16_t>{1, 2}));
    uint16_t pool = 0, table = 0;
    EXPECT_FALSE(find("APP", "NONE", &pool, &table));
}

TEST_F(KvtMultiNodePartGroups, ANewMapIsTakenWholeOrNotAtAllAndOnlyWhileTheGroupsTablesAreEmpty) {
    ok("CREATE DATABASE PARTITION GROUP G12 ON DBPARTITIONNUMS (1, 2)");
    ok("CREATE TABLESPACE TS12 IN DATABASE PARTITION GROUP G12 MANAGED BY SYSTEM USING ('ts12')");
    ok("CREATE TABLE APP.T (A INTEGER) IN TS12");
    // The call reports its result twice, as its return value and in the sqlca, and both must
    // agree. The Outcome is built without tokens.
    const auto setMap = [&](const std::string& group, const std::vector<uint16_t>& map) {
        sqlca ca{};
        const int code = kvtCatalogSetMap(catalog_, "tester", group.c_str(), map.data(), uint32_t(map.size()), &ca);
        EXPECT_EQ(code, ca.sqlcode);
        return cattest::Outcome{code, {}};
    };
    // Bucket 0 and each third one after it name node 2, the others node 1. A round robin deal over
    // {1, 2} starts with 1, so the old map and this one can't be confused.
    std::vector<uint16_t> mine(SQLR_PARTITION_MAP_ENTRIES, 1);
    for (size_t b = 0; b < mine.size(); b += 3) mine[b] = 2;
    std::vector<uint16_t> outside = mine, shorter = mine, longer = mine;
    // Node 0 exists in the instance but not in G12, and it stands in the last bucket, so a check
    // that stopped early would miss it.
    outside[4095] = 0;
    shorter.pop_back();
    longer.push_back(1);
    const struct {
        const char* what;
        std::string group;
        const std::vector<uint16_t>* map;
        int32_t code;
    } refused[] = {
        {"a node outside the group", "G12", &outside, KVT_STORE_MAP_REFUSED},
        {"4095 buckets", "G12", &shorter, KVT_STORE_MAP_REFUSED},
        {"4097 buckets", "G12", &longer, KVT_STORE_MAP_REFUSED},
        {"no such group", "NOSUCH", &mine, KVT_STORE_NOT_FOUND},
    };
    // After each refusal the table must still answer with the map that the group was created with,
    // which shows that nothing of a bad map was taken over.
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(setMap(r.group, *r.map).code, r.code);
        EXPECT_TRUE(roundRobin(partitioning("APP", "T").map, {1, 2}));
    }
    ASSERT_EQ(setMap("G12", mine).code, 0);
    restart();
    const Partitioning p = partitioning("APP", "T");
    EXPECT_TRUE(std::equal(p.map.begin(), p.map.end(), mine.begin(), mine.end()));
    EXPECT_EQ(p.nodes, (std::vector<int16_t>{1, 2}));
    // A map that leaves node 1 out: the table's nodes are those it names.
    ASSERT_EQ(setMap("G12", std::vector<uint16_t>(SQLR_PARTITION_MAP_ENTRIES, 2)).code, 0);
    EXPECT_EQ(partitioning("APP", "T").nodes, std::vector<int16_t>{2});
    // Once a table of the group holds a row the map stays.
    uint16_t pool = 0, table = 0;
    // The row is put in below SQL: the table's control block is fixed, the row inserted and
    // flushed, and the block unfixed before the map is tried again.
    ASSERT_TRUE(find("APP", "T", &pool, &table));
    SQLD_TCB* tcb = nullptr;
    ASSERT_EQ(sqldFixTCB(agent(0), pool, table, 0, 8, &tcb), 0);
    int32_t id = 7;
    SQLD_VALUE v{};
    // The value points at id and doesn't hold the number, so id has to live until the insert
    // returns.
    v.value = {SQLV_TYPE_INTEGER, 4, 0, 0, &id};
    SQLD_VALUE* values[] = {&v};
    uint32_t rid = 0;
    ASSERT_EQ(sqldRowInsert(agent(0), tcb, values, 1, &rid), 0);
    ASSERT_EQ(sqldFlushTable(tcb), 0);
    sqldUnfixTCB(agent(0), tcb);
    // The same map was accepted while the table was empty, so the row is what makes the
    // difference.
    EXPECT_EQ(setMap("G12", mine).code, KVT_STORE_MAP_REFUSED);
    restart();
    EXPECT_EQ(partitioning("APP", "T").nodes, std::vector<int16_t>{2});
}

// Each number ends with a newline, also the last, so text can be appended as a further line.
std::string mapText(const std::vector<uint16_t>& map) {
    std::string text;
    for (uint16_t n : map) text += std::to_string(n) + "\n";
    return text;
}

TEST_F(KvtMultiNodePartGroups, KvtengSetMapRunAsAProgramTakesAWholeFileOfTheGroupsNodesOrNothing) {
    ok("CREATE DATABASE PARTITION GROUP G12 ON DBPARTITIONNUMS (1, 2)");
    ok("CREATE TABLESPACE TS12 IN DATABASE PARTITION GROUP G12 MANAGED BY SYSTEM USING ('ts12')");
    ok("CREATE TABLE APP.T (A INTEGER, B VARCHAR(4)) IN TS12");
    // The program opens the database folder itself, so the test closes it first and opens it again
    // only to look at the result.
    close();
    std::vector<uint16_t> mine(SQLR_PARTITION_MAP_ENTRIES, 2);
    // Bucket 0 and each fourth one after it name node 1, the others node 2. The last bucket, 4095,
    // thus names 2, and cutting two characters off the text removes exactly that number and its
    // newline.
    for (size_t b = 0; b < mine.size(); b += 4) mine[b] = 1;
    std::vector<uint16_t> outside = mine;
    outside[100] = 0;
    const std::string good = mapText(mine);
    // The good map has to be the last step, because after each refusal the test expects the map
    // that the group was created with. Its leading blanks are allowed; the 2 MiB file holds the
    // right numbers too and fails by its length alone.
    const struct {
        const char* what;
        std::string group, text;
        int status;
        const char* says;
    } steps[] = {
        {"4095 numbers", "G12", good.substr(0, good.size() - 2), 2, "4095 node numbers"},
        {"4097 numbers", "G12", good + "1\n", 2, "more than 4096"},
        {"a node outside the group", "G12", mapText(outside), 2, "node 0 is not a node of the group"},
        {"a word", "G12", "x\n" + good, 2, "line 1"},
        {"a file of 2 MiB", "G12", good + std::string(size_t(2) << 20, ' '), 2, "longer than"},
        {"no such group", "NOSUCH", good, 2, "-204"},
        {"the map", "G12", "  " + good, 0, "the map of G12 is set"},
    };
    int files = 0;
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        const std::string file = scratch_.file("map" + std::to_string(++files));
        // The stream is a temporary, closed at the end of this statement, so the program finds the
        // whole text.
        std::ofstream(file, std::ios::binary) << step.text;
        const zqtest::ProgramEnd end =
            zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "set-map", folder_, step.group, file}, {});
        EXPECT_EQ(end.status, step.status) << end.err;
        // The message may come on either output, so both are searched as one text.
        EXPECT_NE((end.out + end.err).find(step.says), std::string::npos) << end.out << end.err;
        if (step.status != 0) {
            open();
            EXPECT_TRUE(roundRobin(partitioning("APP", "T").map, {1, 2}));
            close();
        }
    }
    // Run after the good map was set: a file that doesn't exist must end with status 2 and leave
    // that map in place, which the checks below confirm.
    const zqtest::ProgramEnd missing =
        zqtest::ProgramRun(scratch_, "kvteng").run({KVTENG_PROGRAM, "set-map", folder_, "G12", scratch_.file("none")}, {});
    EXPECT_EQ(missing.status, 2);
    open();
    const Partitioning p = partitioning("APP", "T");
    EXPECT_TRUE(std::equal(p.map.begin(), p.map.end(), mine.begin(), mine.end()));
    EXPECT_EQ(p.nodes, (std::vector<int16_t>{1, 2}));
}

TEST(KvtMultiNodeMapFile, TheReaderTakesExactly4096NodeNumbersOrNothing) {
    std::string good;
    // Numbers run from 0 to 999 and start over. After each seventh bucket, beginning with 0, comes
    // a comma, CR, LF and tab, otherwise a blank. 4095 is a multiple of 7, so the last blank
    // stands before the last number and cutting there leaves 4095.
    for (int b = 0; b < 4096; ++b) good += std::to_string(b % 1000) + (b % 7 ? " " : ",\r\n\t");
    // good.substr(1) drops the leading "0", so the text put before it becomes the first number.
    // "0007" is taken and "00007" is not, so the digits are limited as well as the value.
    const struct {
        const char* what;
        std::string text;
        bool accepted;
        const char* says;
    } cases[] = {
        {"every separator, 0 to 999", good, true, ""},
        {"leading zeros", "0007" + good.substr(1), true, ""},
        {"five digits", "00007" + good.substr(1), false, "line 1"},
        {"1000", "1000" + good.substr(1), false, "line 1"},
        {"a sign", "+0" + good.substr(1), false, "line 1"},
        {"a word on line 2", "0\nzero\n" + good, false, "line 2"},
        {"a number glued to a word", "12ab" + good.substr(1), false, "line 1"},
        {"one number short", good.substr(0, good.rfind(' ')), false, "4095 node numbers"},
        {"one number more", good + " 5", false, "more than 4096"},
        {"empty", "", false, "0 node numbers"},
        {"past the bound", good + std::string(kvt::part::kMapFileMaxBytes, '\n'), false, "longer than"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Three old entries show that the reader replaces the list when it accepts and empties it
        // when it refuses.
        std::vector<uint16_t> nodes{1, 2, 3};
        std::string why;
        EXPECT_EQ(kvt::part::readMapFile(c.text, nodes, why), c.accepted);
        EXPECT_EQ(nodes.size(), c.accepted ? 4096u : 0u);
        // For the accepted cases says is empty, which is found in any text, so this line tests
        // only the refusals.
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
        // Bucket 999 holds 999, the largest number allowed, which also shows that the numbers keep
        // their places.
        if (c.accepted) EXPECT_EQ(nodes[999], 999);
    }
}

TEST(KvtMultiNodeMapFileFuzzCorpus, EveryInputKeepsTheReadersRules) {
    int accepted = 0, refused = 0;
    for (const auto& input : zqtest::corpusInputs(std::string(ZQ_FUZZ_CORPUS) + "/mapfile")) {
        const MapFileCheck result = checkMapFileInput(input.data.data(), input.data.size());
        // The check returns a text for a broken rule and an empty one otherwise; refusing an input
        // is a valid result, not a failure.
        EXPECT_EQ(result.failure, "") << input.name;
        ++(result.accepted ? accepted : refused);
    }
    EXPECT_GT(accepted, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
