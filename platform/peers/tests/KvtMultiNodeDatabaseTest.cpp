// Page-store databases over the three nodes of a test instance, each a
// kvtinstd process started by kvtstart: the administration interface's
// create makes the database with the same number on every node through
// the transport, a create while a node is down fails with -1229 and leaves
// nothing on any node, and the drop takes it from every node. DDL given
// on any node goes through the catalog node and reaches every node with
// the catalog node's ids (read offline from each node's catalog after the
// instance stopped); a node that was down applies what it missed when the
// database next opens there.
#include <zlib.h>

#include <cstring>
#include <filesystem>

#include "KvtCommandRun.h"
#include "boundedwait.h"
#include "kvtcatalog.h"
#include "sqle.h"
#include "sqleagent.h"
#include "sqloenv.h"

namespace {

using kvtpeerstest::ChannelClient;
using kvtpeerstest::InstanceTest;
using kvtpeerstest::ProgramRun;
namespace fs = std::filesystem;

constexpr int kNodes = 3;

std::vector<unsigned char> text16(const std::string& text) {
    std::vector<unsigned char> b = {static_cast<unsigned char>(text.size()), static_cast<unsigned char>(text.size() >> 8)};
    b.insert(b.end(), text.begin(), text.end());
    return b;
}

std::vector<unsigned char> connectBody(const std::string& alias) {
    std::vector<unsigned char> body = text16(alias);
    for (int i = 0; i < 2; ++i) body.insert(body.end(), {0, 0});
    return body;
}

// What a node's catalog says of a table, read offline.
struct TableIds {
    int rc = -1;
    uint16_t pool = 0, table = 0;
    std::vector<uint16_t> keySeq;  // by column
    bool operator==(const TableIds& o) const {
        return rc == o.rc && pool == o.pool && table == o.table && keySeq == o.keySeq;
    }
};

TableIds tableOf(KVT_CATALOG_SNAPSHOT* snapshot, const char* schema, const char* name) {
    TableIds ids;
    ids.rc = kvtCatalogSnapshotFind(snapshot, schema, name, &ids.pool, &ids.table);
    KVT_CATALOG_TABLE_INFO info{};
    for (uint32_t i = 0; ids.rc == 0 && kvtCatalogSnapshotTableAt(snapshot, i, &info) == 0; ++i) {
        if (std::strcmp(info.schema, schema) != 0 || std::strcmp(info.name, name) != 0) continue;
        for (uint16_t c = 0; c < info.columns; ++c) {
            KVT_CATALOG_COLUMN_INFO column{};
            EXPECT_EQ(kvtCatalogSnapshotColumnAt(snapshot, i, c, &column), 0);
            ids.keySeq.push_back(column.partitionKeySeq);
        }
    }
    return ids;
}

int32_t sqlcodeOf(int rc, const sqlca& ca) { return rc != 0 ? -1 : ca.sqlcode; }

int32_t create(const char* name) {
    sqlca ca{};
    return sqlcodeOf(sqlecrea_api(name, nullptr, nullptr, nullptr, nullptr, 0, nullptr, &ca), ca);
}
int32_t drop(const char* alias) {
    sqlca ca{};
    return sqlcodeOf(sqledrpd_api(alias, nullptr, &ca), ca);
}

class KvtMultiNodeDatabase : public InstanceTest {
protected:
    void SetUp() override {
        setenv("KVT_DEFAULT_STORE", "page", 1);
        setenv("ODBCINI", m_scratch.file("odbc.ini").c_str(), 1);
        setenv("ODBCSYSINI", m_scratch.folder("odbcsys").c_str(), 1);
        sqlo_force_refresh_env();
        const ProgramRun started = run("kvtstart", {"NOMSG"});
        ASSERT_EQ(started.status, 0) << started.errors;
    }
    void TearDown() override {
        for (const char* name : {"KVT_DEFAULT_STORE", "ODBCINI", "ODBCSYSINI"}) unsetenv(name);
        sqlo_force_refresh_env();
    }
    zqtest::KvtTestInstall& install() override { return m_install; }

    std::string folder(int node, int number = 1) const { return m_install.layout().databaseFolder(node, number); }
    std::string localDirectory(int node) const {
        return kvtpeerstest::fileText(m_install.layout().localDatabaseDirectoryFile(node));
    }
    void expectNowhere(const std::string& name) {
        for (int node = 0; node < kNodes; ++node) {
            EXPECT_FALSE(fs::exists(folder(node))) << "node " << node;
            EXPECT_EQ(localDirectory(node).find(name), std::string::npos) << "node " << node;
        }
        EXPECT_EQ(kvtpeerstest::fileText(m_install.layout().databaseDirectory()).find(name), std::string::npos);
    }

    // The tables' ids on every node, read offline: the instance is stopped.
    std::vector<std::vector<TableIds>> tablesOnEveryNode(const std::vector<std::pair<const char*, const char*>>& tables) {
        const ProgramRun stopped = run("kvtstop", {"NOMSG"});
        EXPECT_EQ(stopped.status, 0) << stopped.errors;
        std::vector<std::vector<TableIds>> nodes;
        for (int node = 0; node < kNodes; ++node) {
            sqle_dbcb db{};
            std::vector<TableIds> found;
            EXPECT_EQ(kvtDatabaseOpen(folder(node).c_str(), "SAMPLE", nullptr, &db), 0) << node;
            KVT_CATALOG_SNAPSHOT* snapshot = nullptr;
            EXPECT_EQ(kvtCatalogSnapshotTake(db.catalog, &snapshot), 0);
            for (const auto& [schema, name] : tables) found.push_back(tableOf(snapshot, schema, name));
            kvtCatalogSnapshotRelease(snapshot);
            EXPECT_EQ(kvtDatabaseClose(&db), 0);
            nodes.push_back(found);
        }
        return nodes;
    }

    zqtest::KvtTestInstall m_install{kNodes, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                     {KVT_SYS_LIBRARY}};
};

TEST_F(KvtMultiNodeDatabase, CreateMakesTheDatabaseOnEveryNodeAndDropTakesItFromEvery) {
    ASSERT_EQ(create("SAMPLE"), 0);
    for (int node = 0; node < kNodes; ++node) {
        SCOPED_TRACE("node " + std::to_string(node));
        EXPECT_TRUE(fs::exists(folder(node) + "/db.cfg"));
        const std::string local = localDirectory(node);
        EXPECT_NE(local.find("DB00001"), std::string::npos) << local;
        EXPECT_NE(local.find("PAGE STORE"), std::string::npos) << local;
        // Every node's part is a whole database, and the node serves it.
        ChannelClient client("KVTT", node);
        EXPECT_EQ(client.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
        EXPECT_EQ(client.request(KVT_CHANNEL_DISCONNECT, {}), 0);
    }
    ASSERT_EQ(run("kvtstop", {"NOMSG"}).status, 0);
    for (int node = 0; node < kNodes; ++node) {
        const ProgramRun checked = run("kvteng", {"check", folder(node)});
        EXPECT_EQ(checked.status, 0) << "node " << node << ": " << checked.output << checked.errors;
    }
    ASSERT_EQ(run("kvtstart", {"NOMSG"}).status, 0);
    // A second database takes the next number on every node.
    ASSERT_EQ(create("OTHER"), 0);
    for (int node = 0; node < kNodes; ++node) EXPECT_TRUE(fs::exists(folder(node, 2) + "/db.cfg")) << node;
    ASSERT_EQ(drop("SAMPLE"), 0);
    expectNowhere("SAMPLE");
    for (int node = 0; node < kNodes; ++node) EXPECT_TRUE(fs::exists(folder(node, 2) + "/db.cfg")) << node;
}

TEST_F(KvtMultiNodeDatabase, CreateWhileANodeIsDownFailsAndLeavesNothing) {
    const ProgramRun stopped = run("kvtstop", {"NOMSG", "DBPARTITIONNUM", "2"});
    ASSERT_EQ(stopped.status, 0) << stopped.errors;
    EXPECT_EQ(create("SAMPLE"), -1229);
    expectNowhere("SAMPLE");
    EXPECT_EQ(kvtpeerstest::fileText(m_scratch.file("odbc.ini")).find("[SAMPLE]"), std::string::npos);
    // With the node back the same create goes through, number 1 everywhere.
    ASSERT_EQ(run("kvtstart", {"NOMSG", "DBPARTITIONNUM", "2"}).status, 0);
    ASSERT_EQ(create("SAMPLE"), 0);
    for (int node = 0; node < kNodes; ++node) EXPECT_TRUE(fs::exists(folder(node) + "/db.cfg")) << node;
}

TEST_F(KvtMultiNodeDatabase, DropWhileANodeIsDownFailsAndCanBeDoneAgain) {
    ASSERT_EQ(create("SAMPLE"), 0);
    ASSERT_EQ(run("kvtstop", {"NOMSG", "DBPARTITIONNUM", "1"}).status, 0);
    EXPECT_EQ(drop("SAMPLE"), -1229);
    // The catalog node keeps its part and the directories, so that the drop
    // can be done again once the node runs.
    EXPECT_TRUE(fs::exists(folder(0) + "/db.cfg"));
    EXPECT_TRUE(fs::exists(folder(1) + "/db.cfg"));
    ASSERT_EQ(run("kvtstart", {"NOMSG", "DBPARTITIONNUM", "1"}).status, 0);
    EXPECT_EQ(drop("SAMPLE"), 0);
    expectNowhere("SAMPLE");
}

// A partition group, a table space in it and a table with a two-column
// partitioning key, made on node 2, and a table made on node 0: every
// node's catalog has them with the same ids.
TEST_F(KvtMultiNodeDatabase, DdlOnAnyNodeIsInEveryNodesCatalogWithEqualIds) {
    ASSERT_EQ(create("SAMPLE"), 0);
    {
        ChannelClient second("KVTT", 2);
        ASSERT_EQ(second.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
        EXPECT_EQ(second.sql("CREATE DATABASE PARTITION GROUP PG12 ON DBPARTITIONNUMS (1 TO 2)"), 0);
        EXPECT_EQ(second.sql("CREATE TABLESPACE TS12 IN DATABASE PARTITION GROUP PG12 MANAGED BY SYSTEM "
                                 "USING ('ts12')"),
                  0);
        EXPECT_EQ(second.sql("CREATE TABLE APP.T2 (A INTEGER NOT NULL, B CHAR(8), C INTEGER) IN TS12 "
                                 "PARTITIONING KEY (A, B)"),
                  0);
        // A refusal of the catalog node comes back as it is.
        EXPECT_EQ(second.sql("CREATE TABLE APP.T2 (A INTEGER)"), -601);
        // Every node makes every table space: a container outside the
        // database folders would be one file for all of them.
        EXPECT_EQ(second.sql("CREATE TABLESPACE TSABS MANAGED BY SYSTEM USING ('" + m_scratch.folder("abs") +
                                     "/ts')"),
                  -270);
        ChannelClient first("KVTT", 0);
        ASSERT_EQ(first.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
        EXPECT_EQ(first.sql("CREATE TABLE APP.T0 (K BIGINT, V VARCHAR(20))"), 0);
    }
    const auto nodes = tablesOnEveryNode({{"APP", "T2"}, {"APP", "T0"}});
    ASSERT_EQ(nodes.size(), size_t(kNodes));
    EXPECT_EQ(nodes[0][0].rc, 0);
    EXPECT_EQ(nodes[0][0].keySeq, (std::vector<uint16_t>{1, 2, 0}));
    EXPECT_EQ(nodes[0][1].rc, 0);
    for (int node = 1; node < kNodes; ++node) {
        EXPECT_TRUE(nodes[node][0] == nodes[0][0]) << "T2 on node " << node;
        EXPECT_TRUE(nodes[node][1] == nodes[0][1]) << "T0 on node " << node << ": " << nodes[node][1].rc << " "
                                                   << nodes[node][1].pool << "." << nodes[node][1].table << " against "
                                                   << nodes[0][1].pool << "." << nodes[0][1].table;
    if (HasFailure()) std::cerr << kvtpeerstest::fileText(m_install.layout().logFolder() + "/kvtdiag.log");
    }
}

// A node stopped while the catalog node runs DDL applies it when the
// database next opens there; DDL given on a node while the catalog node is
// down fails with -1229 and changes nothing.
TEST_F(KvtMultiNodeDatabase, NodeStoppedDuringDdlCatchesUpAtItsNextStart) {
    ASSERT_EQ(create("SAMPLE"), 0);
    ASSERT_EQ(run("kvtstop", {"NOMSG", "DBPARTITIONNUM", "1"}).status, 0);
    {
        ChannelClient first("KVTT", 0);
        ASSERT_EQ(first.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
        EXPECT_EQ(first.sql("CREATE TABLE APP.T1 (A INTEGER, B DOUBLE)"), 0);
        EXPECT_EQ(first.sql("CREATE TABLESPACE TS2 MANAGED BY SYSTEM USING ('ts2')"), 0);
        EXPECT_EQ(first.sql("CREATE TABLE APP.T3 (A SMALLINT, B DATE) IN TS2"), 0);
    }
    ASSERT_EQ(run("kvtstart", {"NOMSG", "DBPARTITIONNUM", "1"}).status, 0);
    {
        // The open of the database on node 1 applies the three statements first.
        ChannelClient second("KVTT", 1);
        ASSERT_EQ(second.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
        ChannelClient third("KVTT", 2);
        ASSERT_EQ(third.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
        ASSERT_EQ(run("kvtstop", {"NOMSG", "FORCE", "DBPARTITIONNUM", "0"}).status, 0);
        EXPECT_EQ(third.sql("CREATE TABLE APP.T4 (A INTEGER)"), -1229);
    }
    ASSERT_EQ(run("kvtstart", {"NOMSG", "DBPARTITIONNUM", "0"}).status, 0);
    const auto nodes = tablesOnEveryNode({{"APP", "T1"}, {"APP", "T3"}, {"APP", "T4"}});
    ASSERT_EQ(nodes.size(), size_t(kNodes));
    EXPECT_EQ(nodes[0][0].rc, 0);
    EXPECT_EQ(nodes[0][1].rc, 0);
    EXPECT_NE(nodes[0][2].rc, 0) << "T4 was refused";
    for (int node = 1; node < kNodes; ++node)
        for (size_t t = 0; t < 3; ++t) EXPECT_TRUE(nodes[node][t] == nodes[0][t]) << "table " << t << " on node " << node;
}

// The bridge writes only its node's part of a partitioned table: an INSERT
// whose row hashes (zlib's CRC-32 of the documented key bytes, computed
// here) to another node of the group's round-robin map is refused with
// -901, an UPDATE of a key column with -270; kvteng reads each node's part.
TEST_F(KvtMultiNodeDatabase, InsertOfARowOfAnotherNodeIsRefused) {
    ASSERT_EQ(create("SAMPLE"), 0);
    ChannelClient first("KVTT", 1);
    ASSERT_EQ(first.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    ASSERT_EQ(first.sql("CREATE DATABASE PARTITION GROUP PG12 ON DBPARTITIONNUMS (1, 2)"), 0);
    ASSERT_EQ(first.sql("CREATE TABLESPACE TS12 IN PG12 MANAGED BY SYSTEM USING ('ts12')"), 0);
    ASSERT_EQ(first.sql("CREATE TABLE APP.T (A INTEGER NOT NULL, B CHAR(8) NOT NULL, C INTEGER) IN TS12 "
                            "PARTITIONING KEY (A, B)"),
              0);
    ChannelClient catalogNode("KVTT", 0);
    ASSERT_EQ(catalogNode.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    ChannelClient second("KVTT", 2);
    ASSERT_EQ(second.request(KVT_CHANNEL_CONNECT, connectBody("SAMPLE")), 0);
    int here = 0, there = 0;
    std::vector<std::string> onNode[3];
    for (int32_t a = -20; a < 20; ++a) {
        // INTEGER as 4 bytes big-endian, CHAR without its trailing blanks.
        unsigned char key[6] = {uint8_t(uint32_t(a) >> 24), uint8_t(uint32_t(a) >> 16), uint8_t(uint32_t(a) >> 8),
                                uint8_t(a), 'k', 'y'};
        const uint32_t bucket = uint32_t(crc32(0, key, sizeof key)) & 0xFFF;
        const int node = bucket % 2 == 0 ? 1 : 2;
        const std::string insert = "INSERT INTO APP.T VALUES (" + std::to_string(a) + ", 'ky   ', 1)";
        EXPECT_EQ(first.sql(insert), node == 1 ? 0 : -901) << a;
        // The catalog node holds no part of the group: every row is another node's.
        EXPECT_EQ(catalogNode.sql(insert), -901) << a;
        EXPECT_EQ(second.sql(insert), node == 2 ? 0 : -901) << a;
        onNode[node].push_back(std::to_string(a));
        ++(node == 1 ? here : there);
    }
    EXPECT_GT(here, 0);
    EXPECT_GT(there, 0);
    // Other columns change in place; a key column does not (its row could move).
    EXPECT_EQ(first.sql("UPDATE APP.T SET C = 2 WHERE A = " + onNode[1].front()), 0);
    EXPECT_EQ(first.sql("UPDATE APP.T SET A = 99 WHERE A = " + onNode[1].front()), -270);
    EXPECT_EQ(first.sql("UPDATE APP.T SET B = 'other' WHERE A = " + onNode[1].front()), -270);
    ASSERT_EQ(run("kvtstop", {"NOMSG", "FORCE"}).status, 0);
    // kvteng reads one node's part offline, from any node's folder.
    for (int node = 0; node < kNodes; ++node) {
        SCOPED_TRACE("node " + std::to_string(node));
        const ProgramRun dumped = run("kvteng", {"dump", folder(0), "APP.T", "--canonical-csv", "--node",
                                                 std::to_string(node)});
        ASSERT_EQ(dumped.status, 0) << dumped.errors;
        size_t lines = 0;
        for (char c : dumped.output) lines += c == '\n';
        EXPECT_EQ(lines, onNode[node].size()) << dumped.output;  // a line per row
        for (const std::string& a : onNode[node])
            EXPECT_NE(("\n" + dumped.output).find("\n" + a + ","), std::string::npos) << a << "\n" << dumped.output;
        const ProgramRun checked = run("kvteng", {"check", folder(2), "--node", std::to_string(node)});
        EXPECT_EQ(checked.status, 0) << checked.output << checked.errors;
        EXPECT_NE(checked.output.find(folder(node)), std::string::npos) << checked.output;
    }
    EXPECT_EQ(run("kvteng", {"check", folder(0), "--node", "1000"}).status, 2);
    EXPECT_EQ(run("kvteng", {"check", m_scratch.folder("plain"), "--node", "1"}).status, 2);
}

}  // namespace
