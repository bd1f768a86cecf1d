// The catalog readers of the definition statements on the fixture servers
// of both stores (label controldb): SRCSRV's own catalog views, the seeded
// catalogs of HOSTV4, HOSTV3 and MIDR. Filtering values are bound, never
// pasted; values longer than their fields are refused; every reader hands
// back a new list, also after a failure.
#include "ObjectDdlTesting.h"
#include "catalogquery.h"

namespace {

using namespace satpromote;
using namespace satpromote::ddl;
using ddl::TableEntry;
using ddl::TableList;
using satpromotetest::ObjectDdlTest;

class CatalogReaders : public ObjectDdlTest {
protected:
    void SetUp() override {
        ObjectDdlTest::SetUp();
        make({"SRCSRV", "HOSTV4", "MIDR"});
    }
    static std::string tables(const TableList* l) {
        std::string out;
        for (int32_t i = 0; l && i < l->count; ++i)
            out += std::string(l->entries[i].schema) + "." + l->entries[i].tableName + ":" + l->entries[i].type + ":" +
                   l->entries[i].tableSpace + " ";
        return out;
    }
    static std::string indexes(const IndexList* l) {
        std::string out;
        for (int32_t i = 0; l && i < l->count; ++i)
            out += std::string(l->entries[i].indexSchema) + "." + l->entries[i].indexName + ":" + l->entries[i].uniqueRule +
                   ":" + l->entries[i].columns + ":" + l->entries[i].indexType + " ";
        return out;
    }
    std::string preparedWith(const std::string& part) {
        for (const std::string& text : preparedTexts())
            if (text.find(part) != std::string::npos) return text;
        return "";
    }
};

TEST_F(CatalogReaders, ReadsTheTablesOfTheProductsOwnServers) {
    use("SRCSRV");
    const struct {
        const char* schema;
        const char* table;
        int result;
        const char* found;
        const char* where;
    } cases[] = {
        {"ADM", "ORDERS", 0, "ADM.ORDERS:T:TS_DATA ", "TABSCHEMA = ? AND TABNAME = ?"},
        {"ADM", "EASTORDERS", 0, "ADM.EASTORDERS:V: ADM.ORDERS:T: ", "TABSCHEMA = ? AND TABNAME = ?"},
        {"ADM", "BIGEASTORDERS", 700, "ADM.BIGEASTORDERS:V: ", "TABSCHEMA = ? AND TABNAME = ?"},
        {"ADM%", "CUST%", 0, "ADM.CUSTOMERS:T:TS_DATA ", "TABSCHEMA LIKE ? AND TABNAME LIKE ?"},
        {"ADM", "%OMERS", 0, "", "TABSCHEMA = ? AND TABNAME = ?"},
        {"A%M", "ORDERS", 0, "", "TABSCHEMA = ? AND TABNAME = ?"},
        {"ADM", "", 400, "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.schema) + "." + c.table);
        TableList* list = newTableList();
        kvtcliResetRecordedStatements();
        kvtcliRecordStatements(1);
        sqlca ca = cleanSqlca();
        EXPECT_EQ(readTableDefinitions("SQL", "SQL08015", "SYSCAT", c.schema, c.table, &list, ca), c.result);
        kvtcliRecordStatements(0);
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(tables(list), c.found);
        // The section keeps a text it holds prepared: only a new one is seen.
        if (const std::string text = preparedWith("FROM SYSCAT.TABLES"); c.where && !text.empty()) {
            EXPECT_NE(text.find(c.where), std::string::npos) << text;
            EXPECT_EQ(text.find("'ADM"), std::string::npos) << text;
        }
        freeTableList(list);
    }
    // ORDERS's row, field by field.
    TableList* list = newTableList();
    sqlca ca = cleanSqlca();
    ASSERT_EQ(readTableDefinitions("SQL", "SQL08015", "SYSCAT", "ADM", "ORDERS", &list, ca), 0);
    ASSERT_EQ(list->count, 1);
    const TableEntry& e = list->entries[0];
    EXPECT_STREQ(e.indexTableSpace, "TS_INDEX");
    EXPECT_STREQ(e.longTableSpace, "");
    EXPECT_EQ(e.keyColumns, 1);
    EXPECT_EQ(e.columnCount, 4);
    EXPECT_EQ(e.dataCapture, 'N');
    freeTableList(list);
}

TEST_F(CatalogReaders, RefusesANameLongerThanItsField) {
    runOn("SRCSRV", {"CREATE TABLE ADM.ORDERS_OF_LAST_YEAR (ID INTEGER)", "CREATE TABLE ADMINISTRATION.T (ID INTEGER)",
                     "CREATE INDEX ADMINISTRATION.XT ON ADMINISTRATION.T (ID)"});
    use("SRCSRV");
    TableList* list = newTableList();
    sqlca ca = cleanSqlca();
    EXPECT_EQ(readTableDefinitions("SQL", "SQL08015", "SYSCAT", "ADM", "ORDERS_OF_LAST_YEAR", &list, ca), 400);
    EXPECT_EQ(list->count, 0);
    // A schema of nine characters and more is kept whole.
    IndexList* found = newIndexList();
    EXPECT_EQ(readIndexDefinitions("SQL", "SQL08015", "SYSCAT", "ADMINISTRATION", "T", &found, ca), 0);
    EXPECT_EQ(indexes(found), "ADMINISTRATION.XT:D:+ID: ");
    freeIndexList(found);
    freeTableList(list);
    // The next read of the section works: the failed one's cursor is closed.
    list = newTableList();
    EXPECT_EQ(readTableDefinitions("SQL", "SQL08015", "SYSCAT", "ADM", "PRICES", &list, ca), 0);
    EXPECT_EQ(list->count, 1);
    freeTableList(list);
}

TEST_F(CatalogReaders, ReadsTheTablesOfHostAndMidrangeCatalogs) {
    use("HOSTV4");
    TableList* list = newTableList();
    sqlca ca = cleanSqlca();
    // A pattern: each row with its own name, not the pattern.
    ASSERT_EQ(readTableDefinitions("HVQ", "HVQ04010", "SYSJQZ", "ADM", "%ORD%", &list, ca), 0);
    EXPECT_EQ(tables(list), "ADM.ORDERS:T:TSORD ADM.EASTORD:V:TSORD ");
    EXPECT_STREQ(list->entries[0].databaseName, "DBORD");
    EXPECT_EQ(list->entries[0].dataCapture, 'Y');
    ASSERT_EQ(readTableDefinitions("HVQ", "HVQ04010", "SYSJQZ", "ADM", "CUSTOMERS", &list, ca), 0);
    EXPECT_EQ(list->entries[0].audit, 'A');
    freeTableList(list);
    use("MIDR");
    list = newTableList();
    ASSERT_EQ(readTableDefinitions("WPJ", "WPJ05010", "KOBRI", "ADMLIB", "ORDERS", &list, ca), 0);
    EXPECT_EQ(tables(list), "ADMLIB.ORDERS:T: ");
    EXPECT_STREQ(list->entries[0].baseTable, "ORDERS");
    EXPECT_EQ(list->entries[0].columnCount, 3);
    freeTableList(list);
}

TEST_F(CatalogReaders, ReadsColumnsOfTheThreeFamilies) {
    runOn("SRCSRV", {"CREATE TABLE ADM.NOTES (ID INTEGER, BODY LONG VARCHAR, MEMO VARCHAR(10) WITH DEFAULT 'A B')"});
    use("SRCSRV");
    ColumnList* list = newColumnList();
    sqlca ca = cleanSqlca();
    ASSERT_EQ(readColumnDefinitions("SQL", "SQL08015", "SYSCAT", "ADM", "PRICES", &list, ca), 0) << ca.sqlcode;
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ(list->keyColumns, 1);
    EXPECT_STREQ(list->entries[0].name, "ITEM");
    EXPECT_EQ(list->entries[0].keySequence, 1);
    EXPECT_STREQ(list->entries[1].defaultText, "0");
    EXPECT_STREQ(list->entries[2].defaultText, "'EUR'");
    EXPECT_STREQ(list->entries[2].typeName, "CHAR");
    EXPECT_EQ(list->entries[2].length, 3);
    // Nothing for a table that is not there; 700 for a family not known.
    ASSERT_EQ(readColumnDefinitions("SQL", "SQL08015", "SYSCAT", "ADM", "NOSUCH", &list, ca), 0);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(readColumnDefinitions("XYZ", "XYZ01010", "SYSJQZ", "ADM", "PRICES", &list, ca), 700);
    ASSERT_EQ(readColumnDefinitions("SQL", "SQL08015", "SYSCAT", "ADM", "NOTES", &list, ca), 0);
    ASSERT_EQ(list->count, 3);
    EXPECT_STREQ(list->entries[0].defaultText, "");
    EXPECT_STREQ(list->entries[1].typeName, "LONG VARCHAR");
    EXPECT_STREQ(list->entries[2].defaultText, "'A B'");
    EXPECT_EQ(list->keyColumns, 0);
    use("HOSTV4");
    ASSERT_EQ(readColumnDefinitions("HVQ", "HVQ04010", "SYSJQZ", "ADM", "CUSTOMERS", &list, ca), 0);
    ASSERT_EQ(list->count, 2);
    EXPECT_STREQ(list->entries[1].typeName, "CHAR");
    EXPECT_STREQ(list->entries[1].label, "O'NEIL");
    EXPECT_EQ(list->entries[1].nulls, 'N');
    use("MIDR");
    ASSERT_EQ(readColumnDefinitions("WPJ", "WPJ05010", "KOBRI", "ADMLIB", "ORDERS", &list, ca), 0);
    ASSERT_EQ(list->count, 3);
    EXPECT_EQ(list->entries[0].ccsid, -1);
    EXPECT_LT(list->entries[0].ccsidIsNull, 0);
    EXPECT_EQ(list->entries[1].ccsid, 37);
    EXPECT_EQ(list->entries[1].ccsidIsNull, 0);
    EXPECT_EQ(list->entries[1].scale, -1);
    EXPECT_LT(list->entries[1].scaleIsNull, 0);
    EXPECT_STREQ(list->entries[1].label, "Customer");
    freeColumnList(list);
}

TEST_F(CatalogReaders, ReadsIndexesOfTheThreeFamilies) {
    use("SRCSRV");
    IndexList* list = newIndexList();
    sqlca ca = cleanSqlca();
    ASSERT_EQ(readIndexDefinitions("SQL", "SQL08015", "SYSCAT", "ADM", "ORDERS", &list, ca), 0);
    const std::string syscat = indexes(list);
    EXPECT_NE(syscat.find("ADM.XORD:D:+CUSTOMER-ID: "), std::string::npos) << syscat;
    EXPECT_NE(syscat.find(":P:+ID: "), std::string::npos) << syscat;
    // Another family code: 100, the list as it was.
    IndexList* kept = list;
    EXPECT_EQ(readIndexDefinitions("ABC", "ABC01010", "SYSJQZ", "ADM", "ORDERS", &list, ca), 100);
    EXPECT_EQ(list, kept);
    EXPECT_EQ(readIndexDefinitions("SQL", "SQL08015", "SYSCAT", nullptr, "ORDERS", &list, ca), 400);
    EXPECT_EQ(list->count, 0);
    use("HOSTV4");
    ASSERT_EQ(readIndexDefinitions("HVQ", "HVQ04010", "SYSJQZ", "ADM", "ORDERS", &list, ca), 0);
    EXPECT_EQ(indexes(list), "ADM.XORD:U:+CUSTOMER:2 ADM.XORD:U:-ID:2 ");
    ASSERT_EQ(readIndexDefinitions("HVQ", "HVQ0301", "SYSJQZ", "ADM", "ORDERS", &list, ca), 0);
    EXPECT_EQ(indexes(list), "ADM.XORD:U:+CUSTOMER: ADM.XORD:U:-ID: ");
    use("MIDR");
    ASSERT_EQ(readIndexDefinitions("WPJ", "WPJ05010", "KOBRI", "ADMLIB", "ORDERS", &list, ca), 0);
    EXPECT_EQ(indexes(list), "ADMLIB.XORD:U:+ID: ");
    EXPECT_STREQ(list->entries[0].tableName, "ORDERS");
    EXPECT_STREQ(list->entries[0].tableSchema, "ADMLIB");
    freeIndexList(list);
}

TEST_F(CatalogReaders, ReadsViewTextsInPiecesOrWhole) {
    // An empty piece, and long texts for the long form of a version-06 tag
    // (read here from a seeded catalog, where they are one value).
    if (!onSqlite()) runOn("HOSTV4", {"ALTER TABLE SYSJQZ.SYSVIEWS ALTER COLUMN TEXT TYPE VARCHAR(8000)"});
    runOn("HOSTV4", {"INSERT INTO SYSJQZ.SYSVIEWS VALUES ('EASTORD', 'ADM', 3, '')"});
    for (int length : {3599, 3600, 7201})
        runOn("HOSTV4", {"INSERT INTO SYSJQZ.SYSVIEWS VALUES ('LONG" + std::to_string(length) + "', 'ADM', 1, '" +
                         std::string(length, 'x') + "')"});
    use("SRCSRV");
    ViewTextList* list = newViewTextList();
    sqlca ca = cleanSqlca();
    ASSERT_EQ(readViewText("SQL", "SQL08015", "ADM", "EASTORDERS", &list, ca), 0) << ca.sqlcode;
    ASSERT_EQ(list->count, 1);
    EXPECT_STREQ(list->entries[0].text, "CREATE VIEW ADM.EASTORDERS AS SELECT ID, CUSTOMER, AMOUNT FROM ADM.ORDERS WHERE REGION = 'EAST'");
    EXPECT_EQ(readViewText("WPJ", "WPJ05010", "ADM", "EASTORDERS", &list, ca), 700);
    EXPECT_EQ(list->count, 0);
    EXPECT_EQ(readViewText("SQL", "SQL08015", "", "EASTORDERS", &list, ca), 400);
    use("HOSTV4");
    ASSERT_EQ(readViewText("HVQ", "HVQ0401", "ADM", "EAST%", &list, ca), 0);
    ASSERT_EQ(list->count, 2);
    EXPECT_EQ(list->entries[0].number + list->entries[1].number, 3);
    // Rows with an empty text are not selected.
    ASSERT_EQ(readViewText("SQL", "SQL0502", "ADM", "EASTORD", &list, ca), 0);
    EXPECT_EQ(list->count, 2);
    // The long form: (length + 1) / 3600 pieces, rounded up.
    for (const auto& [length, pieces, last] : {std::tuple{3599, 1, 3599}, {3600, 2, 0}, {7201, 3, 1}}) {
        SCOPED_TRACE(length);
        const std::string name = "LONG" + std::to_string(length);
        ASSERT_EQ(readViewText("SQL", "SQL0601", "ADM", name.c_str(), &list, ca), 0) << ca.sqlcode;
        ASSERT_EQ(list->count, pieces);
        EXPECT_EQ(strlen(list->entries[pieces - 1].text), static_cast<size_t>(last));
        EXPECT_EQ(list->entries[pieces - 1].number, pieces);
        if (pieces > 1) {
            EXPECT_EQ(strlen(list->entries[0].text), 3600u);
        }
    }
    freeViewTextList(list);
}

TEST_F(CatalogReaders, ReadsTableSpaceRows) {
    use("SRCSRV");
    StepCode code;
    code.set("NO_ERR");
    sqlca ca = cleanSqlca();
    TableSpaceInfo info{};
    ASSERT_EQ(readTableSpaceInfo("SQL", "TS_DATA", nullptr, info, code, ca), 0) << code.view() << " " << ca.sqlcode;
    EXPECT_EQ(info.implicit, 'N');
    EXPECT_EQ(info.tableSpaceType, 'D');
    EXPECT_EQ(info.dataType, 'A');
    EXPECT_EQ(info.extentSize, 16);
    EXPECT_STRNE(info.overhead, "");
    EXPECT_EQ(std::string(info.overhead).find(' '), std::string::npos);
    EXPECT_STRNE(info.nodeGroup, "");
    info = {};
    ASSERT_EQ(readTableSpaceInfo("SQL", "USERSPACE1", nullptr, info, code, ca), 0);
    EXPECT_EQ(info.implicit, 'Y');
    EXPECT_EQ(readTableSpaceInfo("SQL", "NOSUCH", nullptr, info, code, ca), 100);
    EXPECT_EQ(code.view(), "FCT017");
    code.set("NO_ERR");
    EXPECT_EQ(readTableSpaceInfo("XYZ", "TS_DATA", nullptr, info, code, ca), 0);
    EXPECT_EQ(code.view(), "NO_ERR");
    use("HOSTV4");
    const struct {
        const char* key;
        int lockMax;
        char log;
        int dataSetSize;
    } keys[] = {{"HVQ31", 0, '\0', 0}, {"HVQ41", 1000, '\0', 0}, {"HVQ61", 1000, 'Y', 4}};
    for (const auto& k : keys) {
        SCOPED_TRACE(k.key);
        info = {};
        ASSERT_EQ(readTableSpaceInfo(k.key, "TSORD", "DBORD", info, code, ca), 0) << code.view() << " " << ca.sqlcode;
        EXPECT_EQ(info.partitions, 2);
        EXPECT_EQ(info.lockRule[0], 'P');
        EXPECT_STREQ(info.bufferPool, "BP0");
        EXPECT_STREQ(info.database, "DBORD");
        EXPECT_EQ(info.lockMaximum, k.lockMax);
        EXPECT_EQ(info.log[0], k.log);
        EXPECT_EQ(info.dataSetSize, k.dataSetSize);
    }
    // A null database name reads with an empty one: no row.
    EXPECT_EQ(readTableSpaceInfo("HVQ41", "TSORD", nullptr, info, code, ca), 100);
    EXPECT_EQ(code.view(), "FCT011");
}

TEST_F(CatalogReaders, MarksImplicitTableSpacesAndTrimsTheirNumbers) {
    // Catalog-view rows of the test's own on a seeded catalog, where the
    // definers and the numbers' texts are what the test makes them.
    runOn("HOSTV4", {"CREATE TABLE SYSCAT.TABLESPACES (TBSPACE VARCHAR(18), DEFINER CHAR(30), DATATYPE CHAR(1), "
                     "TBSPACEID INTEGER, NGNAME VARCHAR(18), TBSPACETYPE CHAR(1), EXTENTSIZE INTEGER, "
                     "PREFETCHSIZE INTEGER, BUFFERPOOLID INTEGER, OVERHEAD VARCHAR(30), TRANSFERRATE VARCHAR(30))"});
    const struct {
        const char* definer;
        char implicit;
    } definers[] = {{"SYSJQZ", 'Y'}, {"SYSJQZADM", 'Y'}, {"SYSJQ", 'N'}, {"ADMSYSJQZ", 'N'}, {"sysjqz", 'N'}};
    int id = 0;
    for (const auto& d : definers) {
        const std::string n = std::to_string(++id);
        runOn("HOSTV4", {"INSERT INTO SYSCAT.TABLESPACES VALUES ('TS" + n + "', '" + d.definer + "', 'A', " + n +
                         ", 'NG', 'D', 4, 8, 1, '  12.5 ', ' 0.9  ')"});
    }
    use("HOSTV4");
    id = 0;
    for (const auto& d : definers) {
        SCOPED_TRACE(d.definer);
        StepCode code;
        sqlca ca = cleanSqlca();
        TableSpaceInfo info{};
        ASSERT_EQ(readTableSpaceInfo("SQL", ("TS" + std::to_string(++id)).c_str(), nullptr, info, code, ca), 0)
            << code.view() << " " << ca.sqlcode;
        EXPECT_EQ(info.implicit, d.implicit);
        EXPECT_STREQ(info.overhead, "12.5");
        EXPECT_STREQ(info.transferRate, "0.9");
    }
}

TEST_F(CatalogReaders, ReadsWhereATableIsPlaced) {
    use("SRCSRV");
    StepCode code;
    sqlca ca = cleanSqlca();
    TableEntry e{};
    ASSERT_EQ(readTableTableSpace("SQL", " ADM ", "ORDERS", e, code, ca), 0) << code.view();
    EXPECT_STREQ(e.schema, "ADM");
    EXPECT_STREQ(e.tableSpace, "TS_DATA");
    EXPECT_STREQ(e.indexTableSpace, "TS_INDEX");
    e = {};
    ASSERT_EQ(readTableTableSpace("SQL", "ADM", "CUSTOMERS", e, code, ca), 0);
    EXPECT_STREQ(e.indexTableSpace, "");
    EXPECT_EQ(readTableTableSpace("SQL", "ADM", "NOSUCH", e, code, ca), 100);
    EXPECT_EQ(code.view(), "FCTSQ3");
    EXPECT_EQ(readTableTableSpace("WPJ", "ADM", "NOSUCH", e, code, ca), 0);
    use("HOSTV4");
    e = {};
    ASSERT_EQ(readTableTableSpace("HVQ", "ADM", "CUSTOMERS", e, code, ca), 0) << code.view();
    EXPECT_STREQ(e.tableSpace, "TSCUST");
    EXPECT_STREQ(e.databaseName, "DBORD");
    EXPECT_EQ(e.audit, 'A');
}

}  // namespace
