// The rebuild of the control tables: every table keeps its rows, value for
// value, in the layout of its current definition, whatever the order of
// its columns before; null transname values become empty texts; the
// indexes are there again and the control database has a new id. A twin
// left by an interrupted run brings no row twice; a failure in a table's
// rebuild leaves that table as it was.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "OlderControlDatabase.h"
#include "ZQConfiguration.h"
#include "controlddl.h"
#include "migrationstatement.h"
#include "migrationtesting.h"
#include "tablerebuild.h"

namespace {

using qmdtest::OlderControlDatabase;
using Names = std::vector<std::string>;

class TableRebuild : public migtest::MigrationDatabase {
protected:
    ZQOdbcConnect* c() { return &db.connection(); }
    const char* prefix() { return prefixText.c_str(); }
    bool onSqlite() const { return db.database().backend() == zqtest::Backend::SQLite; }

    Names columnNames(const char* table) {
        Names names;
        for (const auto& column : older.columns(table)) names.push_back(column.name);
        return names;
    }
    // The columns of the table's current definition, from a table made with it.
    Names currentColumns(const qmd::RebuildableTable& t) {
        EXPECT_EQ(t.create(db.connection(), db.prefix(), "ZQCURRENT"), 0);
        Names names = columnNames("ZQCURRENT");
        EXPECT_EQ(db.exec("DROP TABLE " + db.table("ZQCURRENT")), 0);
        return names;
    }
    long long indexes() {
        if (onSqlite())
            return db.number("SELECT count(*) FROM " + db.prefix() +
                             ".sqlite_master WHERE type = 'index' AND sql IS NOT NULL");
        return db.number("SELECT count(*) FROM pg_indexes WHERE schemaname = lower('" + db.prefix() + "')");
    }
    bool exists(const char* table) { return !older.columns(table).empty(); }
    std::string identity() {
        return value("SELECT value_char FROM " + progtest::text(db.table("configuration")) +
                     " WHERE component = 'QMD' AND name = 'CONTROLDATABASEID'");
    }
    // Rows in the table, in a layout of reversed columns.
    void olderTable(const char* table, int rows = 3) {
        ASSERT_EQ(older.fillRows(table, rows), 0) << table;
        ASSERT_EQ(older.reverseColumns(table), 0) << table;
    }
    // A runner that fails the copy back into the table and runs every other statement.
    static qmd::RebuildStatement failingCopyBack(const ZQSTRING& table) {
        return [table](ZQOdbcConnect& connection, const ZQSTRING& sql, std::initializer_list<int> tolerated) {
            if (sql.rfind("INSERT INTO " + table + " (", 0) == 0) return injected();
            return runMigrationStatement(connection, sql, tolerated);
        };
    }
    static ZQRC injected() { return ZQRC(2012, -9999, ZQRC::ODBC); }

    OlderControlDatabase older{db};
    std::string prefixText = progtest::text(db.prefix());
};

TEST_F(TableRebuild, EveryTableKeepsItsRowsInTheCurrentLayout) {
    const long long madeIndexes = indexes();
    for (const auto& t : qmd::rebuildableTables()) {
        const ZQRC filled = older.fillRows(t.name, 3);
        ASSERT_EQ(filled, 0) << t.name << progtest::everything(filled);
        ASSERT_EQ(older.reverseColumns(t.name), 0) << t.name;
        if (std::string(t.name) == "ATTRIBUTE") {
            // An older layout let transname be null. Column rows that no
            // relation reaches go with the indexes' tidy-up.
            ASSERT_EQ(db.exec("INSERT INTO " + db.table("relationship") +
                              " (relation_name, source_rztid, target_rztid) SELECT 'DR_TO_Attr_Rel', 'dr1', rztid FROM " +
                              db.table("attribute")), 0);
            ASSERT_EQ(db.exec("UPDATE " + db.table("attribute") + " SET transname = NULL WHERE rztid LIKE 'r1c%'"), 0);
            ASSERT_EQ(db.connection().commit(), 0);
        }
    }
    ASSERT_EQ(older.setControlDatabaseId("MIGRATE"), 0);
    std::map<std::string, Names> before;
    for (const auto& t : qmd::rebuildableTables()) before[t.name] = older.rows(t.name);
    // The null transname is read back as an empty text.
    const std::string null = onSqlite() ? "|transname=NULL|" : "|transname=<null>|";
    const std::string empty = onSqlite() ? "|transname=''|" : "|transname=|";
    for (std::string& row : before["ATTRIBUTE"])
        if (const auto at = row.find(null); at != std::string::npos) row.replace(at, null.size(), empty);
    std::sort(before["ATTRIBUTE"].begin(), before["ATTRIBUTE"].end());

    const ZQRC rebuilt = migrateDataTableR6(c(), prefix());
    ASSERT_EQ(rebuilt, 0) << progtest::everything(rebuilt);

    for (const auto& t : qmd::rebuildableTables()) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(older.rows(t.name), before[t.name]);
        EXPECT_EQ(older.rows(t.name).size(), 3u);
        EXPECT_EQ(columnNames(t.name), currentColumns(t));
        EXPECT_FALSE(exists((std::string(t.name) + "T").c_str()));
    }
    EXPECT_EQ(count("attribute", "WHERE transname IS NULL"), 0);
    EXPECT_EQ(indexes(), madeIndexes);
    // The id is the time of the rebuild in the trace form, in the table and in memory.
    const std::string id = identity();
    EXPECT_TRUE(std::regex_match(id, std::regex(R"(\d{4}/\d{1,2}/\d{1,2} \d{1,2}:\d{1,2}:\d{1,2})"))) << id;
    ZQRC rc;
    EXPECT_EQ(progtest::text(ZQConfiguration::getValueString(COMP_QMD, "CONTROLDATABASEID", rc)), id);

    // Done: a second call finds the id and changes nothing.
    ASSERT_EQ(older.reverseColumns("OLAPCUBE"), 0);
    const Names reversed = columnNames("OLAPCUBE");
    ASSERT_EQ(migrateDataTableR6(c(), prefix()), 0);
    EXPECT_EQ(columnNames("OLAPCUBE"), reversed);
}

TEST_F(TableRebuild, ALeftoverTwinBringsNoRowTwice) {
    ASSERT_NO_FATAL_FAILURE(olderTable("BVALIAS"));
    const Names rows = older.rows("BVALIAS");
    ASSERT_EQ(createBVAliasTable(db.connection(), db.prefix(), "BVALIAST"), 0);
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("BVALIAST") + " (rztid, updated_by, update_ts, name) SELECT rztid, "
                      "updated_by, update_ts, name FROM " + db.table("BVALIAS")), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    ASSERT_EQ(MoveDataCreateNewTableR6(c(), prefix(), "BVALIAS"), 0);
    EXPECT_EQ(older.rows("BVALIAS"), rows);
    EXPECT_FALSE(exists("BVALIAST"));
}

// The copy back fails after the table was dropped: the table is back as it
// was, layout and rows, and the result is the failure.
TEST_F(TableRebuild, AFailedCopyBackLeavesTheTableAsItWas) {
    ASSERT_NO_FATAL_FAILURE(olderTable("PROGTYPE"));
    const Names rows = older.rows("PROGTYPE"), columns = columnNames("PROGTYPE");
    const ZQRC rc = qmd::rebuildTable(db.connection(), db.prefix(), "PROGTYPE", failingCopyBack(db.table("PROGTYPE")));
    EXPECT_EQ(rc.GetSecondaryCode(), -9999);
    EXPECT_EQ(older.rows("PROGTYPE"), rows);
    EXPECT_EQ(columnNames("PROGTYPE"), columns);
    EXPECT_FALSE(exists("PROGTYPET"));
}

// In the rebuild of all tables: the tables before it are rebuilt, it and
// the control database's id stay as they were.
TEST_F(TableRebuild, AFailureEndsTheRebuildOfAllTables) {
    ASSERT_NO_FATAL_FAILURE(olderTable("BVALIAS"));
    ASSERT_NO_FATAL_FAILURE(olderTable("BVSCHEDULE"));
    ASSERT_EQ(older.setControlDatabaseId("MIGRATE"), 0);
    const Names rows = older.rows("BVSCHEDULE"), columns = columnNames("BVSCHEDULE");
    const ZQRC rc = qmd::rebuildControlTables(db.connection(), db.prefix(), failingCopyBack(db.table("BVSCHEDULE")));
    EXPECT_EQ(rc.GetSecondaryCode(), -9999);
    EXPECT_EQ(columnNames("BVALIAS"), currentColumns(qmd::rebuildableTables()[1]));
    EXPECT_EQ(older.rows("BVSCHEDULE"), rows);
    EXPECT_EQ(columnNames("BVSCHEDULE"), columns);
    EXPECT_EQ(identity(), "MIGRATE");
}

TEST_F(TableRebuild, OnlyTheListedNamesAreRebuilt) {
    for (const char* name : {"RELATIONSHIP", "businessview", "BUSINESSVIEWT", ""}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(MoveDataCreateNewTableR6(c(), prefix(), name), 3142);
    }
    EXPECT_TRUE(exists("RELATIONSHIP"));
    EXPECT_FALSE(exists("BUSINESSVIEWTT"));
    // An empty table is rebuilt too.
    ASSERT_EQ(MoveDataCreateNewTableR6(c(), prefix(), "OLAPCUBE"), 0);
    EXPECT_EQ(count("olapcube"), 0);
}

TEST_F(TableRebuild, AnIdOtherThanMigrateLeavesTheTablesAlone) {
    ASSERT_NO_FATAL_FAILURE(olderTable("CUSTCAL"));
    const Names columns = columnNames("CUSTCAL");
    ASSERT_EQ(older.setControlDatabaseId("2020/1/2 3:4:5"), 0);
    ASSERT_EQ(migrateDataTableR6(c(), prefix()), 0);
    EXPECT_EQ(columnNames("CUSTCAL"), columns);
    EXPECT_EQ(identity(), "2020/1/2 3:4:5");
}

}  // namespace
