// The control-database tables and indexes on a fresh database of the back
// end in use, compared with the golden lists.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

#include "ControlDatabase.h"
#include "QmdDatabase.h"
#include "SchemaCatalog.h"
#include "ZQConfiguration.h"
#include "basetables.h"
#include "controlddl.h"
#include "controlindexes.h"
#include "golden.h"
#include "sqlerrors.h"
#include "zqcodes.h"

namespace {

using qmdtest::QmdDatabase;

bool onPostgres() { return zqtest::testBackend() == zqtest::Backend::PostgreSQL; }

class ControlSchema : public ::testing::Test {
protected:
    ZQOdbcConnect& c() { return db.connection(); }
    ZQRC createAll() {
        ZQRC rc = createTables(c(), db.prefix());
        if (rc == 0) rc = c().commit();
        return rc;
    }
    std::vector<std::vector<std::string>> identityRows() {
        return catalog.rows("SELECT value_char FROM " + prefix() +
                            ".configuration WHERE component = 'QMD' AND name = 'CONTROLDATABASEID'");
    }
    // Every table of the schema with its columns, and the indexes.
    std::string snapshot() {
        std::string out;
        for (const std::string& t : catalog.tables()) {
            out += t + ":";
            for (const golden::Column& col : catalog.columns(t)) out += " " + col.name + " " + col.type;
            out += "\n";
        }
        for (const std::string& i : catalog.indexes()) out += i + "\n";
        return out;
    }
    // The tables of the golden list that the schema holds itself.
    std::set<std::string> goldenTables() {
        std::set<std::string> out;
        for (const golden::Table& t : golden::controlTables())
            if (t.name != "BXW.HISTORY") out.insert(golden::lower(t.name));
        return out;
    }
    std::string prefix() { return db.prefix().toAscii().c_str(); }

    QmdDatabase db{QmdDatabase::Schema::Configuration};
    SchemaCatalog catalog{c(), db.prefix()};
};

using ControlDdl = ControlSchema;
using ControlIndex = ControlSchema;

TEST_F(ControlDdl, CreatesEveryTableWithTheColumnsOfTheGoldenList) {
    ASSERT_EQ(createAll(), 0);
    for (const golden::Table& t : golden::controlTables())
        EXPECT_EQ(catalog.columns(t.name), t.columns) << t.name;
    // Beside them only the configuration table, and on SQLite the id
    // allocator and the catalog history.
    std::set<std::string> expected = goldenTables();
    expected.insert("configuration");
    if (!onPostgres()) expected.insert({"objectids", "sqlite_sequence", "history"});
    EXPECT_EQ(catalog.tables(), expected);
}

TEST_F(ControlDdl, RecordsTheIdentityOfTheNewDatabaseAndCommitsIt) {
    ASSERT_EQ(createTables(c(), db.prefix()), 0);
    EXPECT_EQ(c().rollback(), 0);  // what the identity committed stays
    const auto rows = identityRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_TRUE(std::regex_match(rows[0][0], std::regex(R"(\d{4}/\d{1,2}/\d{1,2} \d{1,2}:\d{1,2}:\d{1,2})")))
        << rows[0][0];
    EXPECT_EQ(catalog.columns("BUSINESSVIEW").size(), 41u);  // created before the identity
}

TEST_F(ControlDdl, AnIdentityValueThatHoldsANumberIsReportedNotStored) {
    ASSERT_EQ(ZQConfiguration::getInstance()->setValueInt(COMP_QMD, "CONTROLDATABASEID", 7, ""), 0);
    const ZQRC rc = createTables(c(), db.prefix());
    EXPECT_EQ(rc, zqcode::kConfigNotText);
    EXPECT_EQ(rc.token(0), ZQSTRING("CONTROLDATABASEID"));
    EXPECT_TRUE(identityRows().empty());
}

TEST_F(ControlDdl, ASecondCreateFindsTheSchemaAndChangesNothing) {
    ASSERT_EQ(createAll(), 0);
    ASSERT_EQ(createIndx(c(), db.prefix()), 0);
    ASSERT_EQ(c().commit(), 0);
    const std::string before = snapshot();
    const auto identity = identityRows();
    const ZQRC rc = createTables(c(), db.prefix());
    EXPECT_EQ(rc, 2012);
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlObjectExists);
    EXPECT_EQ(c().commit(), 0);
    EXPECT_EQ(snapshot(), before);
    EXPECT_EQ(identityRows(), identity);
}

TEST_F(ControlDdl, DropsEveryTableAndCreatesThemAgainWithANewIdentity) {
    EXPECT_EQ(dropTables(c(), db.prefix()), 0);  // nothing there yet
    ASSERT_EQ(createAll(), 0);
    ASSERT_EQ(createIndx(c(), db.prefix()), 0);
    ASSERT_EQ(dropTables(c(), db.prefix()), 0);
    ASSERT_EQ(c().commit(), 0);
    for (const std::string& t : goldenTables()) EXPECT_EQ(catalog.tables().count(t), 0u) << t;
    EXPECT_EQ(catalog.tables().count("objectids"), 0u);
    // The configuration table stays: the identity row is taken over.
    ASSERT_EQ(createAll(), 0);
    EXPECT_EQ(identityRows().size(), 1u);
    EXPECT_EQ(createIndx(c(), db.prefix()), 0);
}

TEST_F(ControlDdl, AnExistingTableIsTakenAsItIs) {
    ASSERT_EQ(c().executeStmt("CREATE TABLE " + db.table("MAP") + " (x INTEGER)", 0), 0);
    ASSERT_EQ(createAll(), 0);
    EXPECT_EQ(catalog.columns("MAP"), (std::vector<golden::Column>{{"x", "integer", false}}));
    EXPECT_EQ(catalog.columns("AGENTSITE").size(), 14u);
}

TEST_F(ControlDdl, AnUpgradeAddsTheMissingTablesAndKeepsTheOthers) {
    ASSERT_EQ(createAll(), 0);
    for (const char* t : {"PROCESS", "BINARYDATA", "STARSCHEMA", "OLAPCUBE", "CORRELATION", "enumTable",
                          "BVSecurity"})
        ASSERT_EQ(c().executeStmt("DROP TABLE " + db.table(t), 0), 0);
    ASSERT_EQ(c().executeStmt(catalog.insertStatement("SUBJECT", {{"rztid", "'0000000001'"}}), 0), 0);
    ASSERT_EQ(createNewTablesR3(c(), db.prefix()), 0);
    ASSERT_EQ(c().commit(), 0);
    for (const golden::Table& t : golden::controlTables())
        EXPECT_EQ(catalog.columns(t.name), t.columns) << t.name;
    EXPECT_EQ(catalog.rows("SELECT rztid FROM " + prefix() + ".SUBJECT").size(), 1u);
}

TEST_F(ControlDdl, SingleTablesTakeTheirNameAfterTheNameCheck) {
    // The migration builds a layout under another name; blanks around it are harmless.
    ASSERT_EQ(createBVTable(c(), db.prefix(), " BUSINESSVIEWT "), 0);
    EXPECT_EQ(catalog.columns("BUSINESSVIEWT").size(), 41u);
    ASSERT_EQ(createBVTable(c(), db.prefix(), "BUSINESSVIEWT"), 0);  // exists: created
    const ZQRC refused = createBVTable(c(), db.prefix(), "x (a int); drop table y --");
    EXPECT_EQ(refused, 2012);
    EXPECT_EQ(refused.GetSecondaryCode(), -113);
    EXPECT_EQ(createTables(c(), "bad prefix").GetSecondaryCode(), -113);
}

TEST_F(ControlDdl, TheCatalogHistoryIsGrantedWhereTheBackEndHasAuthorizationNames) {
    const ZQRC rc = createTables(c(), db.prefix());
    ASSERT_EQ(rc, 0);
    // PostgreSQL: the role PUBLISH does not exist here; the grant is skipped
    // with a warning and the tables stand. SQLite has no grants.
    EXPECT_EQ(rc.GetWarning(), onPostgres() ? 1 : 0);
    ZQSTRING history;
    ASSERT_EQ(catalogHistoryTable(c(), db.prefix(), history), 0);
    EXPECT_EQ(history.toAscii().c_str(), onPostgres() ? std::string("BXW.HISTORY")
                                                      : prefix() + ".HISTORY");
    ASSERT_EQ(c().executeStmt("INSERT INTO " + history + " (HISSEQ, HISTYPE, HISTAG) VALUES "
                              "(CURRENT_TIMESTAMP, 1, 'x')", 0), 0);
    EXPECT_EQ(c().rollback(), 0);
}

TEST_F(ControlDdl, TheBaseTablesOfThePersistenceBaseArePartOfTheWhole) {
    ASSERT_EQ(createBaseTables(c(), db.prefix()), 0);
    for (const golden::Table& t : golden::controlTables()) {
        if (t.name == "RELATIONSHIP" || t.name == "RZTSTRINGS" || t.name == "BINARYDATA") {
            EXPECT_EQ(catalog.columns(t.name), t.columns) << t.name;
        }
    }
    EXPECT_EQ(createBaseTables(c(), db.prefix()).GetSecondaryCode(), kSqlObjectExists);
    // The whole schema goes on from them.
    ASSERT_EQ(c().executeStmt("DROP TABLE " + db.table("RELATIONSHIP"), 0), 0);
    EXPECT_EQ(createTables(c(), db.prefix()), 0);
}

TEST_F(ControlIndex, TheChainGivesAFreshSchemaEveryIndexOfTheGoldenList) {
    ASSERT_EQ(createAll(), 0);
    ASSERT_EQ(createIndx(c(), db.prefix()), 0);
    std::set<std::string> expected;
    for (const std::string& line : golden::lines("controlindexes.txt")) {
        const auto f = golden::fields(golden::lower(line), ' ');
        expected.insert(f[0] + " " + f[1] + " " + f[2] + (f.size() > 3 ? "" : " unique"));
    }
    std::set<std::string> found = catalog.indexes();
    EXPECT_EQ(found, expected);
}

TEST_F(ControlIndex, ASecondChainStopsAtItsFirstIndex) {
    ASSERT_EQ(createAll(), 0);
    ASSERT_EQ(createIndx(c(), db.prefix()), 0);
    ASSERT_EQ(c().commit(), 0);
    const std::string before = snapshot();
    const ZQRC rc = createIndx(c(), db.prefix());
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlObjectExists);
    EXPECT_NE(std::string(rc.token(0).toAscii().c_str()).find("RZTSTRINGSI1"), std::string::npos);
    EXPECT_EQ(c().rollback(), 0);
    EXPECT_EQ(snapshot(), before);
}

TEST_F(ControlIndex, TheUpgradePathMakesTheRepeatedIndexItself) {
    ASSERT_EQ(createAll(), 0);
    ASSERT_EQ(createNewIndxR3(c(), db.prefix()), 0);
    const auto found = catalog.indexes();
    EXPECT_EQ(found.count("securitygroup2 securitygroup name unique"), 1u);
    EXPECT_EQ(found.count("progfunc22 progfunc2 name,uniquekey unique"), 1u);
}

// The object-id index of every table refuses a second row with an id.
TEST_F(ControlIndex, ObjectIdIndexesRefuseASecondRowWithTheId) {
    ASSERT_EQ(createAll(), 0);
    ASSERT_EQ(createIndx(c(), db.prefix()), 0);
    for (const std::string& line : golden::lines("controlindexes.txt")) {
        const auto f = golden::fields(line, ' ');
        if (f[2] != "rztid") continue;
        SCOPED_TRACE(f[1]);
        const auto first = catalog.insertStatement(f[1], {{"rztid", "'0000000007'"}, {"name", "'a'"}});
        const auto second = catalog.insertStatement(f[1], {{"rztid", "'0000000007'"}, {"name", "'b'"}});
        ASSERT_EQ(c().executeStmt(first, 0), 0);
        EXPECT_EQ(c().executeStmt(second, 0).GetSecondaryCode(), kSqlDuplicateKey);
    }
    EXPECT_EQ(c().rollback(), 0);
}

// Rows of an older release: long names empty, one column row without a relation.
class ControlIndexFixUps : public ControlSchema {
protected:
    void SetUp() override {
        ASSERT_EQ(createAll(), 0);
        insert("inforesource", {{"rztid", "'I000000001'"}, {"name", "'SALESDB'"}, {"dbtype", "'KVT Family'"}});
        insert("inforesource", {{"rztid", "'I000000002'"}, {"name", "'FILES'"}, {"dbtype", "'Flat File LAN'"}});
        insert("dataresource", {{"rztid", "'D000000001'"}, {"name", "'SALES.ORDERS'"}});
        insert("dataresource", {{"rztid", "'D000000002'"}, {"name", "'C:\\DATA\\X.TXT'"}});
        insert("dataresource", {{"rztid", "'D000000003'"}, {"name", "'NODOT'"}});
        insert("attribute", {{"rztid", "'A000000001'"}, {"name", "'QTY'"}, {"drname", "'SALES.ORDERS'"}, {"col_type", "'C'"}});
        insert("attribute", {{"rztid", "'A000000002'"}, {"name", "'LOST'"}, {"drname", "'SALES.ORDERS'"}, {"col_type", "'C'"}});
        insert("key", {{"rztid", "'K000000001'"}, {"name", "'PK'"}, {"drname", "'SALES.ORDERS'"}, {"typestr", "'P'"}});
        insert("key", {{"rztid", "'K000000002'"}, {"name", "'FK'"}, {"drname", "'C:\\DATA\\X.TXT'"}, {"typestr", "'F'"}});
        relate("IR_TO_DR_Rel", "I000000001", "D000000001");
        relate("IR_TO_DR_Rel", "I000000002", "D000000002");
        relate("IR_TO_DR_Rel", "I000000001", "D000000003");
        relate("DR_TO_Attr_Rel", "D000000001", "A000000001");
        relate("DR_TO_PrimaryKey_Rel", "D000000001", "K000000001");
        relate("DR_TO_ForeignKey_Rel", "D000000002", "K000000002");
    }
    void insert(const char* table, const std::map<std::string, std::string>& values) {
        ASSERT_EQ(c().executeStmt(catalog.insertStatement(table, values), 0), 0) << table;
    }
    void relate(const char* relation, const char* source, const char* target) {
        insert("relationship", {{"relation_name", "'" + std::string(relation) + "'"},
                                {"source_rztid", "'" + std::string(source) + "'"},
                                {"target_rztid", "'" + std::string(target) + "'"}});
    }
    // "schema part|table part" of a row.
    std::string parts(const char* table, const char* schemaColumn, const char* tableColumn,
                      const char* id) {
        const auto r = catalog.rows("SELECT " + std::string(schemaColumn) + ", " + tableColumn +
                                    " FROM " + prefix() + "." + table + " WHERE rztid = '" + id + "'");
        return r.empty() ? "no row" : r[0][0] + "|" + r[0][1];
    }
};

TEST_F(ControlIndexFixUps, LongNamesAreFilledAndOrphanColumnsGo) {
    ASSERT_EQ(createIndx(c(), db.prefix()), 0);
    const char* dr[] = {"dataresource", "largeSchemaName", "largeTableName"};
    EXPECT_EQ(parts(dr[0], dr[1], dr[2], "D000000001"), "SALES|ORDERS");
    EXPECT_EQ(parts(dr[0], dr[1], dr[2], "D000000002"), "|C:\\DATA\\X.TXT");
    EXPECT_EQ(parts(dr[0], dr[1], dr[2], "D000000003"), "|NODOT");
    EXPECT_EQ(parts("attribute", "largeDRSchemaName", "largeDRTableName", "A000000001"), "SALES|ORDERS");
    EXPECT_EQ(parts("attribute", "largeName", "name", "A000000001"), "QTY|QTY");
    EXPECT_EQ(parts("attribute", "name", "name", "A000000002"), "no row");
    EXPECT_EQ(parts("key", "largeDRSchemaName", "largeDRTableName", "K000000001"), "SALES|ORDERS");
    EXPECT_EQ(parts("key", "largeDRSchemaName", "largeDRTableName", "K000000002"), "|C:\\DATA\\X.TXT");
}

TEST_F(ControlIndexFixUps, RowsThatBreakANewIndexStopTheChainAfterTheFixUps) {
    insert("attribute", {{"rztid", "'A000000003'"}, {"name", "'QTY'"}, {"drname", "'SALES.ORDERS'"}, {"col_type", "'C'"}});
    relate("DR_TO_Attr_Rel", "D000000001", "A000000003");
    const ZQRC rc = createIndx(c(), db.prefix());
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlDuplicateKey);
    EXPECT_NE(std::string(rc.token(0).toAscii().c_str()).find("ATTRIBUTE3"), std::string::npos);
    EXPECT_EQ(parts("dataresource", "largeSchemaName", "largeTableName", "D000000001"), "SALES|ORDERS");
    EXPECT_EQ(parts("attribute", "name", "name", "A000000002"), "no row");
    const auto found = catalog.indexes();
    EXPECT_EQ(found.count("key3 key irname,largedrschemaname,largedrtablename,name,typestr unique"), 1u);
    EXPECT_EQ(found.count("dataresource3 dataresource irname,largeschemaname,largetablename unique"), 0u);
}

}  // namespace
