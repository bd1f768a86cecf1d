// A load into a partitioned table on one node of a three-node harness: the
// driver hands the table's map and partitioning key to the formatters, so
// that exactly the rows whose key hashes to another node's bucket (the
// test's own CRC-32 of the key's documented bytes) get warning 27990 and
// are not loaded; a table whose map names only this node is loaded whole.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "DriverLoad.h"
#include "LdReqDesc.h"
#include "KvtTestInstall.h"
#include "LoadTableFixture.h"
#include "catalogtestutil.h"
#include "programrun.h"
#include "sqluCatalog.h"
#include "sqlzkrcb.h"
#include "targetpaths.h"

namespace {

constexpr int32_t kWrongPartition = 27990;  // the formatter's warning for a row of another node

// The bucket of an INTEGER key: its four bytes big-endian.
uint32_t bucketOf(int32_t v) {
    const uint8_t bytes[4] = {uint8_t(uint32_t(v) >> 24), uint8_t(uint32_t(v) >> 16), uint8_t(uint32_t(v) >> 8),
                              uint8_t(v)};
    return uint32_t(crc32(0L, bytes, 4)) & 0xFFF;
}

std::vector<sqlca> messagesOf(const std::string& path) {
    std::vector<sqlca> out;
    std::ifstream in(path, std::ios::binary);
    for (sqlca ca; in.read(reinterpret_cast<char*>(&ca), sizeof ca);) out.push_back(ca);
    return out;
}

std::string firstToken(const sqlca& ca) {
    const std::string t(ca.sqlerrmc, size_t(std::clamp<int>(ca.sqlerrml, 0, int(sizeof ca.sqlerrmc))));
    return t.substr(0, t.find('\xFF'));
}

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string l; std::getline(in, l);) out.push_back(l);
    return out;
}

class RowHasherInTheLoad : public loadtabletest::LoadTableTest {
protected:
    void SetUp() override {
        LoadTableTest::SetUp();
        kvtDatautilRegister(&hooks_);
        harness_ = std::make_unique<zqtest::KvtEngineHarness>(db_, 3);
        for (int n = 0; n < 3; ++n) ASSERT_EQ(harness_->openCode(n), 0);
        ASSERT_EQ(harness_->servePartitions(), 0);
    }
    // On the catalog node's thread: the statement reaches every node.
    void ddl(const std::string& text) {
        harness_->run(
            [&](sqle_agent_privatecb*) {
                sqlca ca{};
                ASSERT_EQ(kvtCatalogExecute(harness_->database(0).catalog, "KVTOWNER", text.c_str(), &ca), 0)
                    << text << " " << ca.sqlcode << " " << std::string(ca.sqlerrmc, size_t(std::max<int>(0, ca.sqlerrml)));
            },
            0);
    }
    zqtest::KvtTestInstall install_{3, {}, {}};
    // The file loaded into `name` on `node` with the table's catalog
    // information as the catalog step reads it (partitioning included).
    void load(int node, const std::string& name, const std::string& file, int16_t parallelism, sqlca& ca) {
        KVT_CATALOG_SNAPSHOT* snap = nullptr;
        ASSERT_EQ(kvtCatalogSnapshotTake(harness_->database(node).catalog, &snap), 0);
        ASSERT_EQ(kvtCatalogSnapshotFind(snap, "KVTOWNER", name.c_str(), &pool_, &table_), 0);
        kvtCatalogSnapshotRelease(snap);
        // The load runs on a node of a partitioned instance: the catalog
        // step reads the table's map, nodes and partitioning key.
        harness_->krcb(node).instanceType = SQLZ_INSTANCE_PARTITIONED;
        harness_->run(
            [&](sqle_agent_privatecb* agent) {
                cattest::Pool p;
                auto* d = p.make<LdReqDesc>();
                ASSERT_EQ(d->reset(p.pool, 0), 1);
                ASSERT_EQ(d->createTableInfo(), 0);
                ASSERT_EQ(d->createMembers(), 0);
                std::string table = name, schema = "KVTOWNER";
                d->table = table.data();
                d->schema = schema.data();
                sqluTableInfo* info = d->tableInfo;
                sqlca cat{};
                ASSERT_EQ(info->getBasicInfo(agent, d->table, d->schema, 0, nullptr, &cat), 0) << cat.sqlcode;
                ASSERT_EQ(sqluGetCatalogInfo(info, agent, d->table, 0, 1, nullptr, d, &cat), 0) << cat.sqlcode;
                ASSERT_EQ(info->numPartKeyColumns, 1);
                loadtabletest::DriverLoad l;
                l.table = name;
                l.pool = pool_;
                l.tableId = table_;
                l.file = file;
                l.parallelism = parallelism;
                l.adjust = [&](SQLU_LOAD_DRIVER_REQ& r) { r.options.table.tableInfo = info; };
                (void)loadtabletest::runDriverLoad(agent, l, ca);
                d->table = d->schema = nullptr;
                p.drop(d);
            },
            node);
        harness_->krcb(node).instanceType = SQLZ_INSTANCE_SERVER;
    }
    std::string messageFile(int node) const {
        char name[80];
        std::snprintf(name, sizeof name, "/NODE%04d/load/KVT%05u.PID/KVT%05u.OID/load.msg", node, unsigned(pool_),
                      unsigned(table_));
        return db_ + name;
    }
    std::vector<std::string> dump(int node, const std::string& table) {
        char folder[16];
        std::snprintf(folder, sizeof folder, "/NODE%04d", node);
        const zqtest::ProgramEnd out = zqtest::ProgramRun(scratch_, "kvteng").run(
            {KVTENG_PROGRAM, "dump", db_ + folder, "KVTOWNER." + table, "--canonical-csv"}, {});
        EXPECT_EQ(out.status, 0) << out.err;
        return linesOf(out.out);
    }
};

// The input: ids spread over the buckets, one line that is no number (its
// own rejection, not a placement warning).
struct Input {
    std::string text;
    std::vector<int32_t> ids;  // per line; INT32_MIN for the bad one
};
Input makeInput() {
    Input in;
    for (int i = 0; i < 240; ++i) {
        const int32_t id = i * 7919 - 100000;
        const bool bad = i == 77;
        in.text += (bad ? std::string("x") : std::to_string(id)) + ",\"r" + std::to_string(i) + "\"\n";
        in.ids.push_back(bad ? INT32_MIN : id);
    }
    return in;
}

TEST_P(RowHasherInTheLoad, RowsThatHashElsewhereGet27990AndTheRestIsLoaded) {
    const Input in = makeInput();
    const std::string file = scratch_.file("rows.del");
    std::ofstream(file) << in.text;
    struct Case {
        const char* what;
        int node;
        const char* group;  // the table space's partition group: "" every node
        int16_t parallelism;
    } cases[] = {
        {"node 0, a table of every node, one formatter", 0, "", 1},
        {"node 1, a table of every node, one formatter", 1, "", 1},
        {"node 1, a table of every node, three formatters", 1, "", 3},
        {"node 2, a table of this node only", 2, "2", 1},
        {"node 2, a table of nodes 0 and 1 only", 2, "0, 1", 1},
    };
    std::vector<std::pair<const Case*, std::vector<std::string>>> expectedRows;
    int made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string name = "P" + std::to_string(made++);
        std::vector<int16_t> nodes = {0, 1, 2};
        std::string in_ts;
        if (*c.group) {
            nodes.clear();
            std::istringstream list(c.group);
            for (std::string n; std::getline(list, n, ',');) nodes.push_back(int16_t(std::stoi(n)));
            const std::string group = "G" + name, ts = "S" + name;
            ddl("CREATE DATABASE PARTITION GROUP " + group + " ON DBPARTITIONNUMS (" + c.group + ")");
            ddl("CREATE TABLESPACE " + ts + " IN DATABASE PARTITION GROUP " + group +
                              " MANAGED BY SYSTEM USING ('" + ts + "')");
            in_ts = " IN " + ts;
        } else {
            ddl("CREATE TABLESPACE S" + name + " MANAGED BY SYSTEM USING ('S" + name + "')");
            in_ts = " IN S" + name;
        }
        ddl("CREATE TABLE " + name + " (C1 INTEGER NOT NULL, C2 VARCHAR(20))" + in_ts);
        sqlca ca{};
        load(c.node, name, file, c.parallelism, ca);
        EXPECT_GE(ca.sqlcode, 0) << ca.sqlcode;
        // The map deals the group's nodes round robin over the buckets.
        std::set<std::string> elsewhere;
        std::vector<std::string> good;
        for (size_t i = 0; i < in.ids.size(); ++i) {
            if (in.ids[i] == INT32_MIN) continue;
            const int16_t owner = nodes[bucketOf(in.ids[i]) % nodes.size()];
            if (owner != c.node)
                elsewhere.insert(std::to_string(i + 1));
            else
                good.push_back(std::to_string(in.ids[i]) + ",\"r" + std::to_string(i) + "\"");
        }
        std::set<std::string> warned;
        int warnings = 0;
        for (const sqlca& m : messagesOf(messageFile(c.node))) {
            if (m.sqlcode != kWrongPartition) continue;
            ++warnings;
            std::string row = firstToken(m);
            if (c.parallelism > 1) row = row.substr(row.find('-') + 1);  // "F<formatter>-<row>"
            warned.insert(row);
        }
        EXPECT_EQ(warnings, int(elsewhere.size()));
        if (c.parallelism == 1) EXPECT_EQ(warned, elsewhere);
        if (nodes.size() == 3) EXPECT_GT(elsewhere.size(), 100u) << "most rows hash elsewhere";
        if (nodes.size() == 1) EXPECT_TRUE(elsewhere.empty());
        expectedRows.push_back({&c, good});
    }
    harness_.reset();
    int t = 0;
    for (const auto& [c, good] : expectedRows) {
        SCOPED_TRACE(c->what);
        std::vector<std::string> got = dump(c->node, "P" + std::to_string(t++));
        // Several formatters may hand rows over in any order.
        std::vector<std::string> want = good;
        if (c->parallelism > 1) {
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
        }
        EXPECT_EQ(got, want);
    }
}

INSTANTIATE_TEST_SUITE_P(Sms, RowHasherInTheLoad, ::testing::Values(false));

}  // namespace
