// One subscription set on the fixture servers of both stores, with an
// object-DDL step of the test: the set, member, column and statement rows,
// the target tables' definitions, the registration rows of replica targets
// and the pruning rows of a concrete promotion (run into a fresh satellite
// database), the markers and satellite group rows of a model promotion,
// the servers the connection visits, and every way the generator stops.
#include "PromoteRowsTesting.h"

namespace {

using namespace satpromote;
using satpromotetest::CliPair;
using satpromotetest::g_ddl;

constexpr const char* kSetInsert =
    "INSERT INTO JVB.JQZSNAP_SUBS_SET(APPLY_QUAL,SET_NAME,WHOS_ON_FIRST,ACTIVATE,SOURCE_SERVER,SOURCE_ALIAS,"
    "TARGET_SERVER,TARGET_ALIAS,STATUS,LASTRUN,REFRESH_TIMING,SLEEP_MINUTES,EVENT_NAME,LASTSUCCESS,SYNCHPOINT,"
    "SYNCHTIME,MAX_SYNCH_MINUTES,AUX_STMTS,ARCH_LEVEL) VALUES (";
constexpr const char* kMemberInsert =
    "INSERT INTO JVB.JQZSNAP_SUBS_MEMBR(APPLY_QUAL,SET_NAME,WHOS_ON_FIRST,SOURCE_OWNER,SOURCE_TABLE,"
    "SOURCE_VIEW_QUAL,TARGET_OWNER,TARGET_TABLE,TARGET_CONDENSED,TARGET_COMPLETE,TARGET_STRUCTURE,PREDICATES) VALUES (";
constexpr const char* kColumnInsert =
    "INSERT INTO JVB.JQZSNAP_SUBS_COLS(APPLY_QUAL,SET_NAME,WHOS_ON_FIRST,TARGET_OWNER,TARGET_TABLE,COL_TYPE,"
    "TARGET_NAME,IS_KEY,COLNO,EXPRESSION) VALUES (";
constexpr const char* kStatementInsert =
    "INSERT INTO JVB.JQZSNAP_SUBS_STMTS(APPLY_QUAL,SET_NAME,WHOS_ON_FIRST,BEFORE_OR_AFTER,STMT_NUMBER,EI_OR_CALL,"
    "SQL_STMT,ACCEPT_SQLSTATES) VALUES (";
constexpr const char* kRegisterInsert =
    "INSERT INTO JVB.JQZSNAP_REGISTER (SOURCE_OWNER,SOURCE_TABLE,SOURCE_VIEW_QUAL,GLOBAL_RECORD,SOURCE_STRUCTURE,"
    "SOURCE_CONDENSED,SOURCE_COMPLETE,CD_OWNER, CD_TABLE,PHYS_CHANGE_OWNER,PHYS_CHANGE_TABLE,CD_OLD_SYNCHPOINT,"
    "CD_NEW_SYNCHPOINT,DISABLE_REFRESH,CCD_OWNER,CCD_TABLE,CCD_OLD_SYNCHPOINT,SYNCHPOINT,SYNCHTIME,CCD_CONDENSED,"
    "CCD_COMPLETE,ARCH_LEVEL,DESCRIPTION,BEFORE_IMG_PREFIX,CONFLICT_LEVEL,PARTITION_KEYS_CHG) VALUES(";
constexpr const char* kPruneInsert =
    "INSERT INTO JVB.JQZSNAP_PRUNCNTL(TARGET_SERVER,TARGET_OWNER,TARGET_TABLE,SOURCE_OWNER,SOURCE_TABLE,"
    "SOURCE_VIEW_QUAL,APPLY_QUAL,SET_NAME,CNTL_SERVER,TARGET_STRUCTURE,CNTL_ALIAS) VALUES (";
constexpr const char* kGroupSetInsert =
    "INSERT INTO SATADMIN.GROUP_SUBSCR_SETS(GROUP,VERSION,SET_NAME,SOURCE_SERVER,SOURCE_SERVER_TYPE) VALUES (";
constexpr const char* kSliceInsert =
    "INSERT INTO SATADMIN.GRP_HOR_DATASLICES(GROUP,VERSION,SET_NAME,WHOS_ON_FIRST,SOURCE_SCHEMA,SOURCE_TABLE,"
    "SOURCE_VIEW_QUAL,TARGET_SCHEMA,TARGET_TABLE,PREDICATES) VALUES (";
constexpr const char* kControlMarker =
    "'{{SATADMIN.GROUP_APPVER_PARMS:REPLICATION_CS:GROUP={{SATELLITES:GROUP}} AND "
    "APP_VERSION='{{SATELLITES:APP_VERSION}}'}}'";

// A registration row of the target server's JVB.JQZSNAP_REGISTER.
std::string registration(const std::string& table, const std::string& cd, int viewQual = 0, int structure = 1) {
    const std::string cdValue = cd.empty() ? "NULL" : "'" + cd + "'";
    const std::string owner = cd.empty() ? "NULL" : "'TGT'";
    return "INSERT INTO JVB.JQZSNAP_REGISTER VALUES ('N', 'TGT', '" + table + "', " + std::to_string(viewQual) + ", " +
           std::to_string(structure) + ", 'Y', 'Y', " + owner + ", " + cdValue + ", " + owner + ", " + cdValue +
           ", NULL, NULL, 0, NULL, NULL, NULL, NULL, NULL, NULL, NULL, '0201', 'Replica', NULL, '1', NULL)";
}

// The arguments of one call (a concrete "S" row of SET1 unless changed).
struct Call {
    std::string set = "SET1", partner = "SET1", whos = "S";
    bool model = false;
    std::string sourceAlias = "SRCSRV", targetAlias = "TGTSRV";
};

struct Outcome {
    int rc = -1;
    std::string code;
    std::string pruning, modelDdl, subscription, group;
    std::string serverLevel;
    sqlca ca{};
    std::string current;  // the data source the connection ends on
};

class SubscriptionRows : public satpromotetest::PromoteRowsTest {
protected:
    void SetUp() override {
        PromoteRowsTest::SetUp();
        make({"LOCALDB", "CTLSRV", "SRCSRV", "TGTSRV"}, m_unbound);
        // The target server's registrations of its replicas, and an "F" row
        // of SET1 with a member whose pruning rows its source (TGTSRV) holds.
        std::vector<std::string> target = zqtest::promote::seedStatements("jvbtables.sql", "");
        target.insert(target.end(),
                      {registration("CUSTOMERS", "CDCUSTOMERS"), registration("OTHER", "CDOTHER"),
                       "INSERT INTO JVB.JQZSNAP_PRUNCNTL VALUES ('SRCSRV', 'ADM', 'CUSTOMERS', NULL, NULL, 'TGT', "
                       "'CUSTOMERS', 0, 'AQ1', 'SET1', 'CTLSRV', 7, 'CTLSRV')"});
        runOn("TGTSRV", target);
        runOn("CTLSRV", {"INSERT INTO JVB.JQZSNAP_SUBS_MEMBR VALUES ('AQ1', 'SET1', 'F', 'TGT', 'CUSTOMERS', 0, 'ADM', "
                         "'CUSTOMERS', 'Y', 'Y', 1, NULL)",
                         "INSERT INTO JVB.JQZSNAP_SUBS_COLS VALUES ('AQ1', 'SET1', 'F', 'ADM', 'CUSTOMERS', 'A', 'ID', "
                         "'Y', 1, 'ID')"});
        m_processed = newProcessedObjectList();
        m_processed->subscription = 1;
    }
    void TearDown() override {
        freeProcessedObjectList(m_processed);
        PromoteRowsTest::TearDown();
    }
    // A new promotion: nothing written yet.
    void resetProcessed() {
        freeProcessedObjectList(m_processed);
        m_processed = newProcessedObjectList();
        m_processed->subscription = 1;
    }
    // The generator for one set on a connection to the control server.
    Outcome generate(const Call& c, uint32_t capacity = 100000) {
        CliPair pair;
        StepCode code;
        Outcome o;
        o.ca = cleanSqlca();
        EXPECT_EQ(connectServer(pair.env, pair.dbc, "CTLSRV", nullptr, nullptr, nullptr, code, o.ca), 0);
        PromoteScript scripts[4];
        for (PromoteScript& s : scripts) EXPECT_TRUE(s.create(capacity));
        char level[kProductIdSize] = "SQL08015";
        code.set("NO_ERR");
        o.rc = promoteSubscriptionSet(pair.env, pair.dbc, &m_processed, "CTLSRV", c.model ? nullptr : "CTLALIAS",
                                      c.model ? nullptr : "CTLSRVNM", "AQ1", "AQ1W", c.set.c_str(), c.partner.c_str(),
                                      "SRCSRVNM", c.sourceAlias.c_str(), "TGTSRVNM", c.targetAlias.c_str(),
                                      c.whos.c_str(), "", "", "", "", "", "", 7, "V2", level, &scripts[0], &scripts[1],
                                      &scripts[2], &scripts[3], code, o.ca);
        o.code = std::string(code.view());
        o.pruning = std::string(scripts[0].text());
        o.modelDdl = std::string(scripts[1].text());
        o.subscription = std::string(scripts[2].text());
        o.group = std::string(scripts[3].text());
        o.serverLevel = level;
        char source[64] = {};
        SQLGetInfo(pair.dbc, SQL_DATA_SOURCE_NAME, source, sizeof source, nullptr);
        o.current = source;
        return o;
    }
    // The data sources connected to since the recorder was switched on.
    static std::string connects() {
        std::vector<kvtcli_recorded_statement> records(kvtcliRecordedStatements(nullptr, 0));
        kvtcliRecordedStatements(records.data(), records.size());
        std::string out;
        for (const auto& r : records) {
            if (!r.call || std::string(r.call) != "SQLConnect") continue;
            for (const char* alias : {"CTLSRV", "SRCSRV", "TGTSRV", "LOCALDB"})
                if (strstr(r.text, alias)) out += std::string(alias) + " ";
        }
        return out;
    }

    ProcessedObjectList* m_processed = nullptr;
    StepCode m_code;
    std::vector<std::string> m_unbound;
};

// The same servers, the target's without the promotion's packages.
class SubscriptionRowsUnbound : public SubscriptionRows {
protected:
    SubscriptionRowsUnbound() { m_unbound = {"TGTSRV"}; }
};

TEST_F(SubscriptionRows, WritesTheRowsOfAConcreteSetThatRunIntoASatellite) {
    kvtcliRecordStatements(1);
    const Outcome o = generate(Call{});
    kvtcliRecordStatements(0);
    ASSERT_EQ(o.rc, 0) << o.code;
    EXPECT_EQ(o.code, "");
    const std::string key = "'AQ1W','SET1','S',";
    EXPECT_EQ(o.subscription,
              std::string(kSetInsert) + key +
                  "1,'SRCSRVNM','SRCSRV','TGTSRVNM','TGTSRV',0,CURRENT TIMESTAMP,'R',20,NULL,NULL,NULL,NULL,30,0,'0201');\n" +
                  kMemberInsert + key + "'ADM','CUSTOMERS',0,'TGT','CUSTOMERS','Y','Y',7,NULL);\n" + kMemberInsert + key +
                  "'ADM','ORDERS',0,'TGT','ORDERS','Y','Y',8,'REGION = ''EAST''');\n" + kColumnInsert + key +
                  "'TGT','CUSTOMERS','A','ID','Y',1,'ID');\n" + kColumnInsert + key + "'TGT','ORDERS','A','ID','Y',1,'ID');\n" +
                  kColumnInsert + key + "'TGT','ORDERS','A','CUSTOMER','N',2,'CUSTOMER');\n" +
                  "CREATE TABLE \"TGT\".\"CUSTOMERS\" (ID INTEGER);\nCREATE TABLE \"TGT\".\"ORDERS\" (ID INTEGER);\n"
                  "CREATE TABLE \"TGT\".\"CDCUSTOMERS\" (ID INTEGER);\n" +
                  kRegisterInsert +
                  "'TGT','CUSTOMERS',0,'N',1,'Y','Y','TGT','CDCUSTOMERS','TGT','CDCUSTOMERS',NULL,NULL,0,NULL,NULL,NULL,"
                  "NULL,NULL,NULL,NULL,'0201','Replica',NULL,'1',NULL);\n" +
                  kPruneInsert + "'TGTSRVNM','TGT','CUSTOMERS','ADM','CUSTOMERS',0,'AQ1W','SET1','CTLSRVNM',7,'CTLALIAS');\n" +
                  kPruneInsert + "'TGTSRVNM','TGT','ORDERS','ADM','ORDERS',0,'AQ1W','SET1','CTLSRVNM',8,'CTLALIAS');\n");
    EXPECT_EQ(o.pruning + o.modelDdl + o.group, "") << "a concrete promotion writes the subscription text only";
    EXPECT_EQ(ddlCalls(), "TGTSRV SQL08015 TGT.CUSTOMERS 7\nTGTSRV SQL08015 TGT.ORDERS 8\nTGTSRV SQL08015 TGT.CDCUSTOMERS 2\n");
    // Target, source, and back on the control server.
    EXPECT_EQ(connects(), "CTLSRV TGTSRV SRCSRV CTLSRV ");
    EXPECT_EQ(o.current, "CTLSRV");

    // Into a fresh satellite: the rows are those of the control tables.
    makeSatellite("SAT1");
    runScript(o.subscription, "SAT1");
    const std::string members =
        "SELECT SET_NAME, WHOS_ON_FIRST, SOURCE_OWNER, SOURCE_TABLE, SOURCE_VIEW_QUAL, TARGET_OWNER, TARGET_TABLE, "
        "TARGET_CONDENSED, TARGET_COMPLETE, TARGET_STRUCTURE, PREDICATES FROM JVB.JQZSNAP_SUBS_MEMBR "
        "WHERE WHOS_ON_FIRST = 'S' AND SET_NAME = 'SET1' ORDER BY SOURCE_TABLE";
    EXPECT_EQ(rowsOn("SAT1", members), rowsOn("CTLSRV", members));
    const std::string columns = "SELECT TARGET_TABLE, TARGET_NAME, IS_KEY, COLNO, EXPRESSION FROM JVB.JQZSNAP_SUBS_COLS "
                                "WHERE WHOS_ON_FIRST = 'S' AND SET_NAME = 'SET1' ORDER BY TARGET_TABLE, COLNO";
    EXPECT_EQ(rowsOn("SAT1", columns), rowsOn("CTLSRV", columns));
    EXPECT_EQ(rowsOn("SAT1", "SELECT COUNT(*) FROM JVB.JQZSNAP_SUBS_SET WHERE LASTRUN IS NOT NULL AND STATUS = 0"), "1\n");
    EXPECT_EQ(rowsOn("SAT1", "SELECT TARGET_TABLE, TARGET_STRUCTURE FROM JVB.JQZSNAP_PRUNCNTL ORDER BY TARGET_TABLE"),
              "CUSTOMERS|7\nORDERS|8\n");
    EXPECT_EQ(rowsOn("SAT1", "SELECT SOURCE_TABLE, CD_TABLE FROM JVB.JQZSNAP_REGISTER"), "CUSTOMERS|CDCUSTOMERS\n");
    EXPECT_EQ(rowsOn("SAT1", "SELECT COUNT(*) FROM TGT.CDCUSTOMERS"), "0\n");
}

TEST_F(SubscriptionRows, WritesMarkersAndGroupRowsInAModelPromotion) {
    Call s;
    s.model = true;
    Outcome o = generate(s);
    ASSERT_EQ(o.rc, 0) << o.code;
    const std::string id = "'{{SATELLITES:ID}}','SET1','S',";
    EXPECT_NE(o.subscription.find(std::string(kSetInsert) + id + "1,'SRCSRVNM','SRCSRV','TGTSRVNM','TGTSRV',0,"),
              std::string::npos) << o.subscription;
    EXPECT_NE(o.subscription.find(
                  std::string(kMemberInsert) + id +
                  "'ADM','ORDERS',0,'TGT','ORDERS','Y','Y',8,'{{SATADMIN.GRP_HOR_DATASLICES:PREDICATES:GROUP={{SATELLITES:"
                  "GROUP}} AND VERSION='{{SATELLITES:APP_VERSION}}' AND SET_NAME='SET1' AND WHOS_ON_FIRST='S' AND "
                  "SOURCE_SCHEMA='ADM' AND SOURCE_TABLE='ORDERS' AND SOURCE_VIEW_QUAL=0 AND TARGET_SCHEMA='TGT' AND "
                  "TARGET_TABLE='ORDERS'}}');\n"),
              std::string::npos) << o.subscription;
    EXPECT_NE(o.subscription.find(std::string(kMemberInsert) + id + "'ADM','CUSTOMERS',0,'TGT','CUSTOMERS','Y','Y',7,NULL);"),
              std::string::npos);
    // Definitions and registrations in the model DDL text, the pruning rows
    // of an "S" row in the pruning text, the group rows in the group text.
    EXPECT_EQ(o.modelDdl, "CREATE TABLE \"TGT\".\"CUSTOMERS\" (ID INTEGER);\nCREATE TABLE \"TGT\".\"ORDERS\" (ID INTEGER);\n"
                          "CREATE TABLE \"TGT\".\"CDCUSTOMERS\" (ID INTEGER);\n" +
                              std::string(kRegisterInsert) +
                              "'TGT','CUSTOMERS',0,'N',1,'Y','Y','TGT','CDCUSTOMERS','TGT','CDCUSTOMERS',NULL,NULL,0,"
                              "NULL,NULL,NULL,NULL,NULL,NULL,NULL,'0201','Replica',NULL,'1',NULL);\n");
    EXPECT_EQ(o.pruning, std::string(kPruneInsert) + "'TGTSRVNM','TGT','CUSTOMERS','ADM','CUSTOMERS',0,'{{SATELLITES:ID}}'," +
                             "'SET1'," + kControlMarker + ",7," + kControlMarker + ");\n" + kPruneInsert +
                             "'TGTSRVNM','TGT','ORDERS','ADM','ORDERS',0,'{{SATELLITES:ID}}','SET1'," + kControlMarker +
                             ",8," + kControlMarker + ");\n");
    EXPECT_EQ(o.group, std::string(kGroupSetInsert) + "7,'V2','SET1','SRCSRV','D');\n" + kSliceInsert +
                           "7,'V2','SET1','S','ADM','CUSTOMERS',0,'TGT','CUSTOMERS',NULL);\n" + kSliceInsert +
                           "7,'V2','SET1','S','ADM','ORDERS',0,'TGT','ORDERS','REGION = ''EAST''');\n");
    EXPECT_EQ(ddlCalls(), "TGTSRV SQL08015 JVB.JQZSNAP_% 0\nTGTSRV SQL08015 TGT.CUSTOMERS 7\n"
                          "TGTSRV SQL08015 TGT.ORDERS 8\nTGTSRV SQL08015 TGT.CDCUSTOMERS 2\n");
    EXPECT_EQ(m_processed->controlTables, 1);

    // The control tables once per promotion: SET2 does not write them again;
    // an "S" row without a partner set writes no group set row.
    g_ddl = satpromotetest::DdlSeen{};
    s.set = "SET2";
    s.partner = "";
    runOn("SRCSRV", {"INSERT INTO JVB.JQZSNAP_PRUNCNTL VALUES ('TGTSRV', 'TGT', 'PRICES', NULL, NULL, 'ADM', 'PRICES', "
                     "0, 'AQ1', 'SET2', 'CTLSRV', 8, 'CTLSRV')"});
    o = generate(s);
    ASSERT_EQ(o.rc, 0) << o.code;
    EXPECT_EQ(ddlCalls(), "TGTSRV SQL08015 TGT.PRICES 8\n");
    EXPECT_EQ(o.group, std::string(kSliceInsert) + "7,'V2','SET2','S','ADM','PRICES',0,'TGT','PRICES',NULL);\n");

    // An "F" row: the control tables are known already; its pruning rows go
    // to the model DDL text; its group set row names the target alias value.
    g_ddl = satpromotetest::DdlSeen{};
    m_processed->controlTables = 0;
    Call f;
    f.model = true;
    f.whos = "F";
    f.sourceAlias = "TGTSRV";
    f.targetAlias = "SRCSRV";
    o = generate(f);
    ASSERT_EQ(o.rc, 0) << o.code;
    EXPECT_EQ(ddlCalls(), "SRCSRV SQL08015 JVB.JQZSNAP_% 0\n") << "an F row's target tables are not defined";
    EXPECT_EQ(o.pruning, "");
    EXPECT_NE(o.modelDdl.find(std::string(kPruneInsert) + "'TGTSRVNM','ADM','CUSTOMERS','TGT','CUSTOMERS',0,"),
              std::string::npos) << o.modelDdl;
    EXPECT_EQ(o.group.substr(0, o.group.find('\n')), std::string(kGroupSetInsert) + "7,'V2','SET1','SRCSRV','D');");
    EXPECT_NE(o.subscription.find(std::string(kStatementInsert) +
                                  "'{{SATELLITES:ID}}','SET1','F','B',1,'E','DELETE FROM TGT.ORDERS WHERE NAME = "
                                  "''O''''NEIL''','02000');"),
              std::string::npos) << o.subscription;
}

// The set rows' edge cases: what is written and how the call ends.
TEST_F(SubscriptionRows, EndsEachSetAsItsRowsSay) {
    runOn("CTLSRV",
          {"INSERT INTO JVB.JQZSNAP_SUBS_SET VALUES ('AQ1', 'SET3', 'S', 1, 'SRCSRV', 'SRCSRV', 'TGTSRV', 'TGTSRV', 0, "
           "NULL, 'R', 20, NULL, NULL, NULL, NULL, NULL, 30, 2, '0201')",
           "INSERT INTO JVB.JQZSNAP_SUBS_STMTS VALUES ('AQ1', 'SET3', 'S', 'B', 1, 'E', 'A', NULL), "
           "('AQ1', 'SET3', 'S', 'B', 2, 'E', 'B', NULL), ('AQ1', 'SET3', 'S', 'A', 3, 'E', 'C', NULL)",
           // Without members, with a statement of a quote and one without text.
           "INSERT INTO JVB.JQZSNAP_SUBS_SET VALUES ('AQ1', 'SET5', 'S', 1, 'SRCSRV', 'SRCSRV', 'TGTSRV', 'TGTSRV', 0, "
           "NULL, 'E', NULL, 'NIGHTLY', NULL, NULL, NULL, NULL, NULL, 2, '0201')",
           "INSERT INTO JVB.JQZSNAP_SUBS_STMTS VALUES ('AQ1', 'SET5', 'S', 'B', 1, 'E', 'O''X', '02000'), "
           "('AQ1', 'SET5', 'S', 'A', 2, 'C', NULL, NULL)",
           // Members without columns.
           "INSERT INTO JVB.JQZSNAP_SUBS_SET VALUES ('AQ1', 'SET6', 'S', 1, 'SRCSRV', 'SRCSRV', 'TGTSRV', 'TGTSRV', 0, "
           "NULL, 'R', 20, NULL, NULL, NULL, NULL, NULL, 30, 0, '0201')",
           "INSERT INTO JVB.JQZSNAP_SUBS_MEMBR VALUES ('AQ1', 'SET6', 'S', 'ADM', 'ORDERS', 0, 'TGT', 'ORDERS', 'Y', 'Y', "
           "8, NULL)",
           // No target alias.
           "INSERT INTO JVB.JQZSNAP_SUBS_SET VALUES ('AQ1', 'SET7', 'S', 1, 'SRCSRV', 'SRCSRV', 'TGTSRV', NULL, 0, "
           "NULL, 'R', 20, NULL, NULL, NULL, NULL, NULL, 30, 0, '0201')"});
    const std::string set5 = std::string(kSetInsert) +
                             "'AQ1W','SET5','S',1,'SRCSRVNM','SRCSRV','TGTSRVNM','TGTSRV',0,CURRENT TIMESTAMP,'E',NULL,"
                             "'NIGHTLY',NULL,NULL,NULL,NULL,2,'0201');\n" +
                             kStatementInsert + "'AQ1W','SET5','S','B',1,'E','O''X','02000');\n" + kStatementInsert +
                             "'AQ1W','SET5','S','A',2,'C',NULL,NULL);\n";
    const struct {
        const char* name;
        Call call;
        int rc;
        const char* code;
        std::string subscription;
        const char* current;  // where the connection ends
    } cases[] = {
        {"a set that is absent", {"SET9", "SET9", "S"}, 200, "SUB003", "", "CTLSRV"},
        {"AUX_STMTS 2 with three rows", {"SET3", "SET3", "S"}, 100, "SUB041", "", "CTLSRV"},
        {"no members", {"SET5", "SET5", "S"}, 0, "NO_MBR", set5, "CTLSRV"},
        {"members without columns", {"SET6", "SET6", "S"}, 100, "NOROW2", "", "CTLSRV"},
        {"no target alias", {"SET7", "SET7", "S"}, 400, "SUBNOA", "", "CTLSRV"},
        {"no partner set for an F row", {"SET1", "", "F"}, 100, "SUB000", "", "CTLSRV"},
        {"no pruning rows", {"SET2", "SET2", "S"}, 100, "NOROW4", "", "SRCSRV"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        kvtcliResetRecordedStatements();
        kvtcliRecordStatements(1);
        const Outcome o = generate(c.call);
        kvtcliRecordStatements(0);
        EXPECT_EQ(o.rc, c.rc);
        EXPECT_EQ(o.code, c.code);
        const std::string code = c.code;
        if (code != "NOROW4") {
            EXPECT_EQ(o.subscription, c.subscription);
        }
        EXPECT_EQ(o.current, c.current);
        if (code == "SUB003") {
            EXPECT_EQ(o.ca.sqlcode, 100);
        }
        // A set without members still goes back to the control server.
        if (code == "NO_MBR") {
            EXPECT_EQ(connects(), "CTLSRV CTLSRV ");
        }
    }
}

// The servers the connection visits: a target that is the control server,
// the level of the target and source servers, every failing CLI call of a
// switch, and a target whose packages are missing.
TEST_F(SubscriptionRows, MovesTheConnectionBetweenTheServers) {
    // SET8: a set whose target is the control server itself.
    runOn("CTLSRV", {"INSERT INTO JVB.JQZSNAP_SUBS_SET VALUES ('AQ1', 'SET8', 'S', 1, 'SRCSRV', 'SRCSRV', 'CTLSRV', "
                     "'CTLSRV', 0, NULL, 'R', 20, NULL, NULL, NULL, NULL, NULL, 30, 0, '0201')",
                     "INSERT INTO JVB.JQZSNAP_SUBS_MEMBR VALUES ('AQ1', 'SET8', 'S', 'ADM', 'PRICES', 0, 'CTL', "
                     "'PRICES', 'Y', 'Y', 8, NULL)",
                     "INSERT INTO JVB.JQZSNAP_SUBS_COLS VALUES ('AQ1', 'SET8', 'S', 'CTL', 'PRICES', 'A', 'ITEM', "
                     "'Y', 1, 'ITEM')"});
    runOn("SRCSRV", {"INSERT INTO JVB.JQZSNAP_PRUNCNTL VALUES ('CTLSRV', 'CTL', 'PRICES', NULL, NULL, 'ADM', 'PRICES', "
                     "0, 'AQ1', 'SET8', 'CTLSRV', 8, 'CTLSRV')"});
    kvtcliRecordStatements(1);
    Outcome o = generate({"SET8", "SET8", "S", false, "SRCSRV", "CTLSRV"});
    kvtcliRecordStatements(0);
    EXPECT_EQ(o.rc, 0) << o.code;
    EXPECT_EQ(connects(), "CTLSRV SRCSRV CTLSRV ") << "no connection to the target, which is the control server";
    const std::vector<std::string> prepared = preparedTexts();
    // Prepared once per connection (the second prepare of the same text
    // reuses it): at the source only.
    EXPECT_EQ(std::count(prepared.begin(), prepared.end(), "SELECT COUNT(*) FROM JVB.JQZSNAP_SUBS_SET "), 1)
        << "the package is probed at the source only";
    kvtcliResetRecordedStatements();

    // A target of level 5: refused for an "S" row, the "F" row's own target
    // may have it; an "F" row's source of level 5 is refused.
    const std::string target5 = addVariant("TGTSRV", "SQL05010"), source5 = addVariant("SRCSRV", "SQL05010");
    auto set = [](const std::string& name, const char* whos, const std::string& source, const std::string& target) {
        return "INSERT INTO JVB.JQZSNAP_SUBS_SET VALUES ('AQ1', '" + name + "', '" + whos + "', 1, 'S', '" + source +
               "', 'T', '" + target + "', 0, NULL, 'R', 20, NULL, NULL, NULL, NULL, NULL, 30, 0, '0201')";
    };
    auto member = [](const std::string& name, const char* whos) {
        return std::vector<std::string>{
            "INSERT INTO JVB.JQZSNAP_SUBS_MEMBR VALUES ('AQ1', '" + name + "', '" + whos +
                "', 'ADM', 'PRICES', 0, 'TGT', 'PRICES', 'Y', 'Y', 1, NULL)",
            "INSERT INTO JVB.JQZSNAP_SUBS_COLS VALUES ('AQ1', '" + name + "', '" + whos +
                "', 'TGT', 'PRICES', 'A', 'ITEM', 'Y', 1, 'ITEM')"};
    };
    std::vector<std::string> rows = {set("LOW1", "S", "SRCSRV", target5), set("LOW2", "F", target5, "SRCSRV"),
                                     set("LOW3", "F", "TGTSRV", source5)};
    for (const char* name : {"LOW1", "LOW2"}) {
        const auto m = member(name, name == std::string("LOW1") ? "S" : "F");
        rows.insert(rows.end(), m.begin(), m.end());
    }
    const auto m3 = member("LOW3", "F");
    rows.insert(rows.end(), m3.begin(), m3.end());
    runOn("CTLSRV", rows);
    runOn("TGTSRV", {"INSERT INTO JVB.JQZSNAP_PRUNCNTL VALUES ('SRC5', 'ADM', 'PRICES', NULL, NULL, 'TGT', 'PRICES', "
                     "0, 'AQ1', 'LOW3', 'CTLSRV', 1, 'CTLSRV')"});
    o = generate({"LOW1", "LOW1", "S", false, "SRCSRV", target5});
    EXPECT_EQ(o.rc, 700);
    EXPECT_EQ(o.code, "SUB056");
    EXPECT_EQ(o.serverLevel, "SQL05010");
    o = generate({"LOW2", "LOW2", "F", false, target5, "SRCSRV"});
    EXPECT_EQ(o.rc, 700);
    EXPECT_EQ(o.code, "SUB057");
    o = generate({"LOW3", "LOW3", "F", false, "TGTSRV", source5});
    EXPECT_EQ(o.rc, 0) << o.code;

    // Each CLI call of the three switches failing.
    const struct {
        const char* call;
        unsigned n;
        const char* code;
    } failures[] = {{"SQLTransact", 1, "SUL1-1"}, {"SQLDisconnect", 1, "SUL2-1"}, {"SQLTransact", 2, "SUL3-1"},
                    {"SQLDisconnect", 2, "SUL4-1"}, {"SQLTransact", 3, "SUL5-1"}, {"SQLDisconnect", 3, "SUL6-1"},
                    {"SQLConnect", 2, "CON0-1"}};
    for (const auto& f : failures) {
        SCOPED_TRACE(f.code);
        resetProcessed();
        kvtFaultFailCli(f.call, f.n, "08S01", -30081, 1);
        o = generate(Call{});
        kvtFaultReset();
        EXPECT_EQ(o.rc, 800);
        EXPECT_EQ(o.code, f.code);
        EXPECT_EQ(std::string(o.ca.sqlstate, 5), "08S01");
        EXPECT_EQ(o.ca.sqlcode, -30081);
    }
}

TEST_F(SubscriptionRowsUnbound, BindsTheMissingPackagesOfATarget) {
    // The probe's first prepare binds them (on SQLite the bind goes with the
    // unit of work that the next switch rolls back), the second finds them.
    const Outcome o = generate(Call{});
    EXPECT_EQ(o.rc, 0) << o.code << " " << o.ca.sqlcode;
    EXPECT_NE(o.subscription.find(kPruneInsert), std::string::npos) << o.subscription;
}

// The registrations of replica targets: only those of promoted sources
// whose change-data table is not written yet, each after its table.
TEST_F(SubscriptionRows, WritesTheRegistrationsOfPromotedReplicas) {
    runOn("TGTSRV", {registration("CUSTOMERS", "CDCUST2", 1), registration("CUSTOMERS", "", 2),
                     registration("CUSTOMERS", "CCDCUST", 3, 3)});
    // The first change-data table was written by an earlier set.
    ASSERT_EQ(addProcessedObject("TGTSRV", "TGT", "CDCUSTOMERS", nullptr, 'T', 2, &m_processed, m_code), 0);
    Outcome o = generate(Call{});
    ASSERT_EQ(o.rc, 0) << o.code;
    const size_t at = o.subscription.find("CREATE TABLE \"TGT\".\"CDCUST2\"");
    ASSERT_NE(at, std::string::npos) << o.subscription;
    EXPECT_EQ(o.subscription.find("CDCUSTOMERS"), std::string::npos) << "written before: neither row nor table";
    EXPECT_EQ(o.subscription.substr(at, o.subscription.find(kPruneInsert) - at),
              "CREATE TABLE \"TGT\".\"CDCUST2\" (ID INTEGER);\n" + std::string(kRegisterInsert) +
                  "'TGT','CUSTOMERS',1,'N',1,'Y','Y','TGT','CDCUST2','TGT','CDCUST2',NULL,NULL,0,NULL,NULL,NULL,NULL,"
                  "NULL,NULL,NULL,'0201','Replica',NULL,'1',NULL);\n" +
                  kRegisterInsert +
                  "'TGT','CUSTOMERS',2,'N',1,'Y','Y',NULL,NULL,NULL,NULL,NULL,NULL,0,NULL,NULL,NULL,NULL,NULL,NULL,NULL,"
                  "'0201','Replica',NULL,'1',NULL);\n"
                  "CREATE TABLE \"TGT\".\"CCDCUST\" (ID INTEGER);\n" +
                  kRegisterInsert +
                  "'TGT','CUSTOMERS',3,'N',3,'Y','Y','TGT','CCDCUST','TGT','CCDCUST',NULL,NULL,0,NULL,NULL,"
                  "X'00000000000000000000',NULL,NULL,NULL,NULL,'0201','Replica',NULL,'1',NULL);\n");

    // Every registration's change-data table written already: nothing to write.
    for (const char* cd : {"CDCUST2", "CCDCUST"})
        ASSERT_EQ(addProcessedObject("TGTSRV", "TGT", cd, nullptr, 'T', 2, &m_processed, m_code), 0);
    runOn("TGTSRV", {"DELETE FROM JVB.JQZSNAP_REGISTER WHERE CD_TABLE IS NULL"});
    o = generate(Call{});
    EXPECT_EQ(o.rc, 100);
    EXPECT_EQ(o.code, "NOROW3");

    // A definition failing ends the set with its code; one without its table
    // space lets it go on and end with "IMP_TS".
    g_ddl.result = 200;
    o = generate(Call{});
    EXPECT_EQ(o.rc, 200);
    EXPECT_EQ(o.code, "21FTBL");
    g_ddl.result = -1;
    runOn("TGTSRV", {registration("CUSTOMERS", "CDCUST4", 4)});
    o = generate(Call{});
    EXPECT_EQ(o.rc, -1);
    EXPECT_EQ(o.code, "IMP_TS");
    EXPECT_EQ(o.current, "CTLSRV");
}

}  // namespace
