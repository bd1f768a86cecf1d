// The stored copy of the enumeration rows in prefix.enumTable.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "ControlDatabase.h"
#include "QmdDatabase.h"
#include "SchemaCatalog.h"
#include "enumTable.h"
#include "golden.h"

namespace {

using qmdtest::QmdDatabase;

// Runs enumTable::store and enumTable::load against a real table and compares what is stored with
// the golden rows. Both sides are reduced to sorted "domain|value|text" lines, so a comparison
// does not depend on the order of rows. Tests that need a failure first commit two old rows and
// then create a trigger that refuses a delete or one insert, which shows what a failed store
// leaves behind. The order matters: whatever is to survive a rollback has to be committed before
// store runs.
class EnumTableStore : public ::testing::Test {
protected:
    // "domain|value|text" of every stored row, sorted.
    std::vector<std::string> storedRows() {
        std::vector<std::string> out;
        for (const auto& r : catalog.rows("SELECT zqenumType, specificEnum, stringEquivalent FROM " +
                                          std::string(db.table("enumTable").toAscii().c_str())))
            out.push_back(r[0] + "|" + r[1] + "|" + r[2]);
        // The query has no ORDER BY, so the back end may return the rows in any order.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::string> builtInRows() {
        std::vector<std::string> out;
        for (const auto& line : golden::lines("enumrows.txt")) {
            const auto f = golden::fields(line);
            // Fields 2 and 3, the flag and the symbol, are left out because the table query has no
            // columns for them.
            out.push_back(f[0] + "|" + f[1] + "|" + f[4]);
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    void storeOldRows() {
        for (const char* row : {"(0, 999, 'old')", "(4, 77, 'older')"})
            ASSERT_EQ(db.exec("INSERT INTO " + db.table("enumTable") + " VALUES " + row), 0);
        // Without this commit the old rows would belong to an open transaction, and a rollback
        // could take them away along with the work under test.
        ASSERT_EQ(db.connection().commit(), 0);
    }
    // A trigger that refuses the statement: on PostgreSQL through a function.
    void refuse(const std::string& when, const std::string& condition) {
        const std::string table = db.table("enumTable").toAscii().c_str();
        const std::string prefix = db.prefix().toAscii().c_str();
        if (zqtest::testBackend() == zqtest::Backend::SQLite) {
            // SQLite takes the schema on the trigger's name, while the table after ON has to stand
            // without one.
            ASSERT_EQ(db.exec("CREATE TRIGGER " + prefix + ".refusal " + when + " ON enumTable " +
                              (condition.empty() ? "" : "WHEN " + condition) +
                              " BEGIN SELECT RAISE(ABORT, 'refused'); END"), 0);
        } else {
            // The function body is itself a string literal, so the quotes around the message are
            // doubled. The function has to exist before the trigger that names it.
            ASSERT_EQ(db.exec("CREATE FUNCTION " + prefix + ".refusal() RETURNS trigger LANGUAGE "
                              "plpgsql AS 'BEGIN RAISE EXCEPTION ''refused''; END'"), 0);
            // PostgreSQL wants it the other way round: a plain trigger name, a qualified table,
            // and parentheses around the WHEN condition.
            ASSERT_EQ(db.exec("CREATE TRIGGER refusal " + when + " ON " + table +
                              " FOR EACH ROW " + (condition.empty() ? "" : "WHEN (" + condition + ")") +
                              " EXECUTE FUNCTION " + prefix + ".refusal()"), 0);
        }
        // The trigger is committed so that a rollback during the store does not remove it.
        ASSERT_EQ(db.connection().commit(), 0);
    }

    QmdDatabase db{QmdDatabase::Schema::Complete};
    // Must stay below db: members are built in the order of declaration, and this one uses the
    // connection and prefix of db.
    SchemaCatalog catalog{db.connection(), db.prefix()};
};

TEST_F(EnumTableStore, StoreLeavesExactlyTheRowsOfTheObject) {
    storeOldRows();
    enumTable table;
    (void)table.createKVTTable();  // 9162 for the national texts missing here
    ASSERT_EQ(table.store(), 0);
    // Equality also proves that the rows 0|999 and 4|77 are gone, so store replaces the contents
    // and does not add to them.
    EXPECT_EQ(storedRows(), builtInRows());
    EXPECT_TRUE(db.connection().isManualCommit());  // the caller's mode is kept
    ASSERT_EQ(table.store(), 0);  // again: still one copy
    EXPECT_EQ(storedRows(), builtInRows());
}

TEST_F(EnumTableStore, LoadAppendsTheStoredRowsOnce) {
    enumTable built;
    (void)built.createKVTTable();  // 9162 for the national texts missing here
    ASSERT_EQ(built.store(), 0);
    enumTable loaded;
    ASSERT_EQ(loaded.load(db.prefix()), 0);
    ASSERT_EQ(loaded.entries(), 108u);
    std::vector<std::string> rows;
    for (std::size_t i = 0; i < loaded.entries(); ++i) {
        const enumElement& e = loaded.at(i);
        // Only domain, value and text come back from the table, so a loaded row has flag 0 and no
        // symbol even where the built-in row had them.
        EXPECT_EQ(e.nlsFlag, 0);
        EXPECT_TRUE(e.symbol.empty());
        rows.push_back(std::to_string(static_cast<int>(e.domain)) + "|" + std::to_string(e.value) +
                       "|" + e.text.toAscii().c_str());
    }
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, builtInRows());
    // A second load reads nothing, not even a table that is gone.
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("enumTable")), 0);
    EXPECT_EQ(loaded.load(db.prefix()), 0);
    EXPECT_EQ(loaded.entries(), 108u);
    // A fresh object has nothing loaded, so it does go to the dropped table. It fails and stays
    // marked as not loaded.
    enumTable missing;
    EXPECT_NE(missing.load(db.prefix()), 0);
    EXPECT_EQ(missing.isLoaded(), 0);
}

TEST_F(EnumTableStore, ARefusedDeleteStopsTheStoreAndKeepsTheOldRows) {
    storeOldRows();
    // A row trigger fires only when there is a row to delete, so the old rows must be in place for
    // the refusal to happen.
    refuse("BEFORE DELETE", "");
    enumTable table;
    (void)table.createKVTTable();  // 9162 for the national texts missing here
    const ZQRC rc = table.store();
    EXPECT_NE(rc, 0);
    EXPECT_NE(rc.GetComment().toAscii().find("enumTable::store"), std::string::npos);
    EXPECT_EQ(storedRows(), (std::vector<std::string>{"0|999|old", "4|77|older"}));
}

TEST_F(EnumTableStore, AFailureHalfWayRollsTheWholeStoreBack) {
    storeOldRows();
    // The delete succeeds here and the store breaks at the first row with value 30, such as the
    // one for Sybase.
    refuse("BEFORE INSERT", "NEW.specificEnum = 30");
    enumTable table;
    (void)table.createKVTTable();  // 9162 for the national texts missing here
    EXPECT_NE(table.store(), 0);
    // The old rows are back although their delete had gone through, so delete and inserts share
    // one transaction.
    EXPECT_EQ(storedRows(), (std::vector<std::string>{"0|999|old", "4|77|older"}));
    EXPECT_TRUE(db.connection().isManualCommit());
}

TEST_F(EnumTableStore, WorkPendingBeforeTheStoreIsCommittedNotLost) {
    storeOldRows();
    refuse("BEFORE DELETE", "");
    // This insert is left uncommitted on purpose: it is the pending work that store finds when it
    // starts.
    ASSERT_EQ(db.exec(catalog.insertStatement("SUBJECT", {{"rztid", "'0000000009'"}})), 0);
    enumTable table;
    (void)table.createKVTTable();  // 9162 for the national texts missing here
    EXPECT_NE(table.store(), 0);  // rolls back its own work only
    // If the SUBJECT row were still pending, this rollback would remove it. The count of 1 below
    // therefore shows that it was committed before the store's own work failed.
    EXPECT_EQ(db.connection().rollback(), 0);
    EXPECT_EQ(catalog.rows("SELECT rztid FROM " + std::string(db.table("SUBJECT").toAscii().c_str()))
                  .size(),
              1u);
}

}  // namespace
