// The group's application-version row and the foreign keys of promoted
// replicas on the fixture servers of both stores: the keys of each replica
// read from the target's catalog, the key whose parent was not promoted
// left out (-2) while the others are written, the statements run into a
// satellite, and every way the step stops.
#include "PromoteRowsTesting.h"

namespace {

using namespace satpromote;
using satpromotetest::CliPair;

constexpr const char* kGroupRow =
    "INSERT INTO SATADMIN.GROUP_APPVER_PARMS(GROUP,APP_VERSION,PROMOTE_REPL_CS,PROM_REPL_CS_TYPE, REPLICATION_CS, "
    "REPLICATION_CS_TYP) VALUES (4,'V2','CTLSRV','D','CTLSRV','D');\n";
constexpr const char* kC1Keys =
    "\nALTER TABLE \"TGT\".\"C1\" ADD FOREIGN KEY (\"A\") REFERENCES \"TGT\".\"P1\" ON DELETE CASCADE ON UPDATE NO ACTION;\n"
    "\nALTER TABLE \"TGT\".\"C1\" ADD FOREIGN KEY (\"A\",\"B\") REFERENCES \"TGT\".\"P2\" ON DELETE SET NULL ON UPDATE "
    "RESTRICT;\n";

const std::vector<std::string>& parentsAndChildren() {
    static const std::vector<std::string> tables = {
        "CREATE TABLE TGT.P1 (ID INTEGER NOT NULL PRIMARY KEY)",
        "CREATE TABLE TGT.P2 (X INTEGER NOT NULL, Y INTEGER NOT NULL, PRIMARY KEY (X, Y))",
        "CREATE TABLE TGT.LOST (ID INTEGER NOT NULL PRIMARY KEY)",
        "CREATE TABLE TGT.C1 (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER, B INTEGER, "
        "CONSTRAINT F1 FOREIGN KEY (A) REFERENCES TGT.P1 (ID) ON DELETE CASCADE, "
        "CONSTRAINT F2 FOREIGN KEY (A, B) REFERENCES TGT.P2 (X, Y) ON DELETE SET NULL ON UPDATE RESTRICT)",
        "CREATE TABLE TGT.C2 (ID INTEGER NOT NULL PRIMARY KEY, P INTEGER, Q INTEGER, "
        "CONSTRAINT F3 FOREIGN KEY (P) REFERENCES TGT.LOST (ID), CONSTRAINT F4 FOREIGN KEY (Q) REFERENCES TGT.P1 (ID))"};
    return tables;
}

struct Outcome {
    int rc = -1;
    std::string code, keys, group, productId;
    sqlca ca{};
};

class ReplicaForeignKeys : public satpromotetest::PromoteRowsTest {
protected:
    void SetUp() override {
        PromoteRowsTest::SetUp();
        make({"LOCALDB", "CTLSRV", "TGTSRV"});
        runOn("TGTSRV", parentsAndChildren());
    }
    // The step with the processed tables given as (name, kind), on a
    // connection to the control server.
    Outcome generate(const std::vector<std::pair<const char*, int16_t>>& tables, const char* alias = "TGTSRV",
                     uint32_t keyRoom = 10000, uint32_t groupRoom = 10000, bool created = true) {
        ProcessedObjectList* list = newProcessedObjectList();
        StepCode code;
        for (const auto& [name, kind] : tables) {
            EXPECT_EQ(addProcessedObject("TGTSRV", "TGT", name, nullptr, 'T', kind, &list, code), 0);
        }
        CliPair pair;
        Outcome o;
        o.ca = cleanSqlca();
        EXPECT_EQ(connectServer(pair.env, pair.dbc, "CTLSRV", nullptr, nullptr, nullptr, code, o.ca), 0);
        PromoteScript keys, group;
        if (created) {
            EXPECT_TRUE(keys.create(keyRoom));
            EXPECT_TRUE(group.create(groupRoom));
        }
        char productId[kProductIdSize] = {};
        code.set("NO_ERR");
        o.rc = promoteAppVersionAndForeignKeys(pair.env, pair.dbc, &list, "CTLSRV", alias, "", "", 4, "V2", productId,
                                               &keys, &group, code, o.ca);
        freeProcessedObjectList(list);
        o.code = std::string(code.view());
        o.keys = std::string(keys.text());
        o.group = std::string(group.text());
        o.productId = productId;
        return o;
    }
};

TEST_F(ReplicaForeignKeys, WritesTheKeysOfPromotedReplicas) {
    const struct {
        const char* name;
        std::vector<std::pair<const char*, int16_t>> tables;
        int rc;
        std::string keys;
    } cases[] = {
        {"no replicas", {{"C1", 8}, {"P1", 8}}, 0, ""},
        {"two keys, parents promoted", {{"C1", 7}, {"P1", 8}, {"P2", 7}}, 0, kC1Keys},
        // C2's key to LOST is left out, its other key and C1's are written.
        {"a parent not promoted", {{"C2", 7}, {"C1", 7}, {"P1", 8}, {"P2", 7}}, -2,
         std::string("\nALTER TABLE \"TGT\".\"C2\" ADD FOREIGN KEY (\"Q\") REFERENCES \"TGT\".\"P1\" ON DELETE NO ACTION "
                     "ON UPDATE NO ACTION;\n") + kC1Keys},
        {"only a key to a parent not promoted", {{"C2", 7}}, -2, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = generate(c.tables);
        EXPECT_EQ(o.rc, c.rc);
        EXPECT_EQ(o.code, "NO_ERR") << o.ca.sqlcode << " " << std::string(o.ca.sqlerrmc, o.ca.sqlerrml);
        EXPECT_EQ(o.group, kGroupRow);
        EXPECT_EQ(o.keys, c.keys);
        EXPECT_EQ(o.productId, "SQL08015") << "the replicas' server";
    }
    // The keys run on a satellite that holds the tables.
    makeSatellite("SAT1");
    // The same tables without their keys.
    std::vector<std::string> tables;
    for (const std::string& t : parentsAndChildren()) {
        const size_t keys = t.find(", CONSTRAINT");
        tables.push_back(keys == std::string::npos ? t : t.substr(0, keys) + ")");
    }
    runOn("SAT1", tables);
    runScript(kC1Keys, "SAT1");
    EXPECT_EQ(rowsOn("SAT1", "SELECT REFTABNAME, DELETERULE, UPDATERULE FROM SYSCAT.\"REFERENCES\" WHERE TABNAME = 'C1' "
                             "ORDER BY REFTABNAME"),
              "P1|C|A\nP2|N|R\n");
}

TEST_F(ReplicaForeignKeys, StopsAtTheFirstFailure) {
    const std::vector<std::pair<const char*, int16_t>> replicas = {{"C1", 7}, {"P1", 8}, {"P2", 7}};
    const struct {
        const char* name;
        const char* call;  // a CLI call that fails, or none
        unsigned n;
        const char* alias;
        uint32_t keyRoom, groupRoom;
        int rc;
        const char* code;
    } cases[] = {
        {"the rollback", "SQLTransact", 1, "TGTSRV", 10000, 10000, 800, "FIL0-1"},
        {"the disconnect", "SQLDisconnect", 1, "TGTSRV", 10000, 10000, 800, "FIL1-1"},
        {"the connect", nullptr, 0, "NOSUCH", 10000, 10000, 800, "CON0-1"},
        {"no room for the group row", nullptr, 0, "TGTSRV", 10000, 20, 500, "FIF010"},
        {"no room for a key", nullptr, 0, "TGTSRV", 100, 10000, 500, "FIF004"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.call) kvtFaultFailCli(c.call, c.n, "08S01", -30081, 1);
        const Outcome o = generate(replicas, c.alias, c.keyRoom, c.groupRoom);
        kvtFaultReset();
        EXPECT_EQ(o.rc, c.rc);
        EXPECT_EQ(o.code, c.code);
        if (c.call) {
            EXPECT_EQ(std::string(o.ca.sqlstate, 5), "08S01");
        }
    }
    // Kinds that return neither text: nothing is written, nothing is read.
    const Outcome o = generate(replicas, "TGTSRV", 0, 0, false);
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.keys + o.group, "");
}

}  // namespace
