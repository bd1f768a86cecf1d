// The registrations of one source table (request kind 48) on the fixture
// servers of both stores: the connect line, each registration's INSERT
// with its NULL rules, the change-data table's definition and the volatile
// statement, every way the generator stops, and the script run into a
// fresh satellite database.
#include "PromoteRowsTesting.h"

namespace {

using namespace satpromote;
using satpromotetest::CliPair;
using satpromotetest::g_ddl;

constexpr const char* kInsert =
    "INSERT INTO JVB.JQZSNAP_REGISTER (SOURCE_OWNER,SOURCE_TABLE,SOURCE_VIEW_QUAL,GLOBAL_RECORD,SOURCE_STRUCTURE,"
    "SOURCE_CONDENSED,SOURCE_COMPLETE,CD_OWNER, CD_TABLE,PHYS_CHANGE_OWNER,PHYS_CHANGE_TABLE,CD_OLD_SYNCHPOINT,"
    "CD_NEW_SYNCHPOINT,DISABLE_REFRESH,CCD_OWNER,CCD_TABLE,CCD_OLD_SYNCHPOINT,SYNCHPOINT,SYNCHTIME,CCD_CONDENSED,"
    "CCD_COMPLETE,ARCH_LEVEL,DESCRIPTION,BEFORE_IMG_PREFIX,CONFLICT_LEVEL,PARTITION_KEYS_CHG) VALUES(";

struct Outcome {
    int rc = -1;
    std::string code;
    std::string script;
    std::string productId;
    sqlca ca{};
};

class RegistrationRows : public satpromotetest::PromoteRowsTest {
protected:
    void SetUp() override {
        PromoteRowsTest::SetUp();
        make({"LOCALDB", "SRCSRV"});
    }
    // The generator for one table, on a connection that the set-up step left
    // on the source server.
    Outcome generate(const std::string& owner, const std::string& table, uint32_t capacity = 100000,
                     CliPair* on = nullptr) {
        CliPair own;
        CliPair& pair = on ? *on : own;
        if (!on) {
            StepCode code;
            sqlca ca = cleanSqlca();
            EXPECT_EQ(connectServer(pair.env, pair.dbc, "SRCSRV", nullptr, nullptr, nullptr, code, ca), 0);
        }
        Outcome o;
        PromoteScript script;
        EXPECT_TRUE(script.create(capacity));
        ProcessedObjectList* processed = newProcessedObjectList();
        char productId[kProductIdSize] = {};
        StepCode code;
        o.ca = cleanSqlca();
        o.rc = promoteRegistrations(pair.env, pair.dbc, &processed, "SRCSRV", "", owner.c_str(), table.c_str(),
                                    productId, &script, code, o.ca);
        freeProcessedObjectList(processed);
        o.code = std::string(code.view());
        o.script = std::string(script.text());
        o.productId = productId;
        return o;
    }
};

TEST_F(RegistrationRows, WritesEachRegistrationOfTheTable) {
    const struct {
        const char* table;
        std::string script;
        std::string ddl;
    } cases[] = {
        {"ORDERS",
         std::string("CONNECT TO SRCSRV;\n") + kInsert +
             "'ADM','ORDERS',0,'N',1,'Y','Y','ADM','CDORDERS','ADM','CDORDERS',NULL,NULL,0,NULL,NULL,NULL,NULL,NULL,"
             "NULL,NULL,'0201','Orders of O''NEIL and others','X','0','N');\n"
             "CREATE TABLE \"ADM\".\"CDORDERS\" (ID INTEGER);\nALTER TABLE \"ADM\".\"CDORDERS\" VOLATILE;\n",
         "SRCSRV SQL0201 ADM.CDORDERS 2\n"},
        // CD_OWNER null: both change-data names NULL, no definition.
        {"CUSTOMERS",
         std::string("CONNECT TO SRCSRV;\n") + kInsert +
             "'ADM','CUSTOMERS',0,'N',1,'Y','Y',NULL,NULL,NULL,NULL,NULL,NULL,0,NULL,NULL,NULL,NULL,NULL,NULL,NULL,"
             "'0201',NULL,NULL,NULL,NULL);\n",
         ""},
        // A change-data copy: its old synchpoint is the zero literal.
        {"PRICES",
         std::string("CONNECT TO SRCSRV;\n") + kInsert +
             "'ADM','PRICES',0,'N',3,'Y','Y','ADM','CDPRICES','ADM','CDPRICES',NULL,NULL,0,'ADM','CCDPRICES',"
             "X'00000000000000000000',NULL,NULL,'Y','Y','0201','Prices','X','1','N');\n"
             "CREATE TABLE \"ADM\".\"CDPRICES\" (ID INTEGER);\nALTER TABLE \"ADM\".\"CDPRICES\" VOLATILE;\n",
         "SRCSRV SQL0201 ADM.CDPRICES 2\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.table);
        g_ddl = satpromotetest::DdlSeen{};
        const Outcome o = generate("ADM", c.table);
        EXPECT_EQ(o.rc, 0);
        EXPECT_EQ(o.code, "NO_ERR");
        EXPECT_EQ(o.productId, "SQL08015") << "the local server's";
        EXPECT_EQ(o.script, c.script);
        EXPECT_EQ(ddlCalls(), c.ddl);
    }
}

TEST_F(RegistrationRows, StopsAtTheFirstFailure) {
    // No registration: the connect line, then "NO_ROW".
    Outcome o = generate("ZZ", "NONE");
    EXPECT_EQ(o.rc, 400);
    EXPECT_EQ(o.code, "NO_ROW");
    EXPECT_EQ(o.script, "CONNECT TO SRCSRV;\n");
    EXPECT_EQ(o.ca.sqlcode, 100);

    // The change-data definition failing: the row stays, nothing after it.
    g_ddl.result = 200;
    o = generate("ADM", "ORDERS");
    EXPECT_EQ(o.rc, 200);
    EXPECT_EQ(o.code, "21FTBL");
    EXPECT_EQ(std::count(o.script.begin(), o.script.end(), '\n'), 2) << o.script;
    g_ddl.result = 0;

    // Scripts without room for the connect line, the row, the volatile statement.
    const size_t whole = generate("ADM", "ORDERS").script.size();
    const struct {
        size_t capacity;
        const char* code;
    } full[] = {{10, "REG004"}, {30, "REG005"}, {whole - 3, "REG008"}};
    for (const auto& f : full) {
        SCOPED_TRACE(f.code);
        o = generate("ADM", "ORDERS", static_cast<uint32_t>(f.capacity));
        EXPECT_EQ(o.rc, 500);
        EXPECT_EQ(o.code, f.code);
    }

    // The connection to the local database failing.
    kvtFaultFailCli("SQLConnect", 2, "08001", -30081, 1);  // the generator's
    o = generate("ADM", "ORDERS");
    kvtFaultReset();
    EXPECT_EQ(o.rc, 800);
    EXPECT_EQ(o.code, "CON0-1");
    EXPECT_EQ(o.script, "CONNECT TO SRCSRV;\n");
}

// A local server of another family: the change-data table is defined but
// not made volatile.
TEST_F(RegistrationRows, MakesNoTableVolatileOnAServerOfAnotherFamily) {
    kvtcliSetLocalDataSource(addVariant("LOCALDB", "HVQ04010").c_str());
    const Outcome o = generate("ADM", "ORDERS");
    EXPECT_EQ(o.rc, 0);
    EXPECT_EQ(o.productId, "HVQ04010");
    EXPECT_EQ(o.script.find("VOLATILE"), std::string::npos) << o.script;
    EXPECT_NE(o.script.find("CREATE TABLE \"ADM\".\"CDORDERS\""), std::string::npos) << o.script;
}

// The tables of a request one after the other on the same connection, and
// their script run into a satellite: the registrations are those of the
// local database.
TEST_F(RegistrationRows, ScriptsOfSeveralTablesRunIntoASatellite) {
    CliPair pair;
    StepCode code;
    sqlca ca = cleanSqlca();
    ASSERT_EQ(connectServer(pair.env, pair.dbc, "SRCSRV", nullptr, nullptr, nullptr, code, ca), 0);
    std::string script;
    for (const char* table : {"CUSTOMERS", "ORDERS", "PRICES"}) {
        const Outcome o = generate("ADM", table, 100000, &pair);
        ASSERT_EQ(o.rc, 0) << table << " " << o.code;
        // The store hands a hexadecimal literal to PostgreSQL as a bit
        // string, which no character column takes: the change-data copy's
        // row runs on SQLite only.
        if (onSqlite() || std::string(table) != "PRICES") script += o.script;
    }
    makeSatellite("SAT1");
    runScript(script, "SAT1", {{"SRCSRV", "SAT1"}});
    const std::string columns =
        "SOURCE_OWNER, SOURCE_TABLE, SOURCE_VIEW_QUAL, GLOBAL_RECORD, SOURCE_STRUCTURE, CD_OWNER, CD_TABLE, "
        "PHYS_CHANGE_TABLE, CCD_TABLE, CCD_OLD_SYNCHPOINT, CCD_CONDENSED, DESCRIPTION, PARTITION_KEYS_CHG";
    const std::string query = "SELECT " + columns + " FROM JVB.JQZSNAP_REGISTER ORDER BY SOURCE_TABLE";
    const std::string local = rowsOn("LOCALDB", query);
    const std::string satellite = rowsOn("SAT1", query);
    EXPECT_EQ(satellite.substr(0, satellite.find("ADM|PRICES|")), local.substr(0, local.find("ADM|PRICES|")));
    if (onSqlite()) {
        EXPECT_NE(satellite.find("ADM|PRICES|0|N|3|ADM|CDPRICES|CDPRICES|CCDPRICES|"), std::string::npos) << satellite;
    }
    EXPECT_EQ(std::count(satellite.begin(), satellite.end(), '\n'), onSqlite() ? 3 : 2) << satellite;
    EXPECT_EQ(rowsOn("SAT1", "SELECT COUNT(*) FROM ADM.CDORDERS"), "0\n");
}

}  // namespace
