// The column upgrades of an older control database: a database of the
// current definitions without the columns of the upgrade list and without
// the release-3 and release-6 tables, holding rows, gets every column with
// the fill of the list while its old values stay, the metadata library's
// routines between them in their order, and the layout of a fresh schema;
// a new object's id is above every stored one; a second run changes
// nothing. addColumn's type texts, fills and answers on a table of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "OlderControlDatabase.h"
#include "QmdDatabase.h"
#include "ZQConfiguration.h"
#include "columnupgrade.h"
#include "commoncontroltables.h"
#include "controlddl.h"
#include "defaultobjects.h"
#include "objectids.h"
#include "sqlerrors.h"

namespace {

using qmdtest::OlderControlDatabase;
using qmdtest::QmdDatabase;
using Rows = std::vector<std::string>;

std::string lower(std::string s) {
    for (char& ch : s) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return s;
}
std::string text(const ZQSTRING& s) { return s.toAscii().c_str(); }
std::string everything(const ZQRC& rc) {
    return std::to_string(rc.GetCode()) + "/" + std::to_string(rc.GetSecondaryCode()) + " " +
           text(rc.GetMethodName()) + " " + text(rc.GetSQLState()) + " " + text(rc.GetSystemMessage()) + " " +
           text(rc.GetComment()) + " " + text(rc.token(0)) + " " + text(rc.token(1));
}

// The tables of the third and sixth releases, which the older database lacks.
const char* const kLaterTables[] = {"PROGFUNC2", "PROGPARM", "UDPGROUP", "PROGTYPE", "KEY", "KEYMAP",
                                    "CUSTCAL", "CALDATE", "SUBJECT", "FindAttrKVT", "PROCESS", "BINARYDATA",
                                    "STARSCHEMA", "OLAPCUBE", "CORRELATION", "enumTable", "BVSecurity"};
// Its tables with object ids, and a row of each with a numeric id (an older
// release drew them at random).
const std::pair<const char*, const char*> kStoredIds[] = {
    {"businessview", "'0000700001'"}, {"attribute", "'0000900001'"}, {"zquser", "'0000800001'"}};

// The types that the list may give otherwise than the current definitions
// (a back end may report both alike): "table.column" of a column that the
// upgrade adds to a table that it does not make again.
const std::set<std::string> kOtherTypes = {
    "map.transname",            // CHAR(80), a VARCHAR(80) now
    "inforesource.delimiter",   // VARCHAR(1), a CHAR(1) now
    "inforesource.binarypassword", "inforesource.webpassword",  // narrower binary columns
};

class ColumnUpgrade : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(qmdtest::createCommonControlTables(db), 0);
        for (const ColumnAddition& a : controlColumnUpgrades()) tables.insert(lower(a.table));
        for (const std::string& t : tables) fresh[t] = older.columns(t.c_str());
        ASSERT_NO_FATAL_FAILURE(baseObjects());
        ASSERT_NO_FATAL_FAILURE(makeOlder());
        for (const std::string& t : presentTables()) before[t] = older.rows(t.c_str());
        oldHighest = highestId();
        current = this;
    }
    void TearDown() override { current = nullptr; }
    // What the database holds besides the filled rows.
    virtual void baseObjects() {}

    ZQOdbcConnect& c() { return db.connection(); }
    bool hasColumn(const std::string& table, const std::string& column) {
        for (const auto& col : older.columns(table.c_str()))
            if (lower(col.name) == lower(column)) return true;
        return false;
    }
    bool later(const std::string& table) {
        for (const char* t : kLaterTables)
            if (lower(t) == table) return true;
        return false;
    }
    std::vector<std::string> presentTables() {
        std::vector<std::string> present;
        for (const std::string& t : tables)
            if (!later(t)) present.push_back(t);
        return present;
    }
    ZQRC drop(const char* table) {
        ZQSTRING sql;
        ZQRC rc = c().dialect().dropTable(db.prefix(), table, sql);
        return rc == 0 ? c().executeDrop(sql) : rc;
    }

    // The current definitions less the later tables, the release-6 indexes
    // on the columns of the list, and those columns; three filled rows in
    // every table, and rows with numeric ids.
    void makeOlder() {
        for (const char* t : kLaterTables) ASSERT_EQ(drop(t), 0) << t;
        ASSERT_EQ(dropObjectIdAllocator(c(), db.prefix()), 0);
        for (const char* index : {"ATTRIBUTE3", "DATARESOURCE3"}) {
            ZQSTRING sql;
            ASSERT_EQ(c().dialect().dropIndex(db.prefix(), index, sql), 0);
            ASSERT_EQ(c().executeDrop(sql), 0) << index;
        }
        ASSERT_EQ(c().commit(), 0);
        for (const std::string& t : presentTables()) {
            ASSERT_EQ(older.fillRows(t.c_str(), 3), 0) << t;
            std::vector<std::string> listed;
            for (const ColumnAddition& a : controlColumnUpgrades())
                if (lower(a.table) == t && hasColumn(t, a.column) &&
                    std::find(listed.begin(), listed.end(), lower(a.column)) == listed.end())
                    listed.push_back(lower(a.column));
            ASSERT_EQ(older.dropColumns(t.c_str(), listed), 0) << t;
        }
        for (const auto& [table, id] : kStoredIds) ASSERT_EQ(older.addRow(table, 4, {{"rztid", id}}), 0) << table;
    }

    // The rows of the table with the columns of the list taken out.
    Rows oldColumns(const std::string& table) {
        std::set<std::string> added;
        for (const ColumnAddition& a : controlColumnUpgrades())
            if (lower(a.table) == table) added.insert(lower(a.column));
        Rows rows;
        for (const std::string& row : older.rows(table.c_str())) {
            std::string kept;
            std::size_t at = 0;
            while (at <= row.size()) {
                std::size_t bar = row.find('|', at);
                if (bar == std::string::npos) bar = row.size();
                const std::string field = row.substr(at, bar - at);
                if (!added.count(field.substr(0, field.find('='))))
                    kept += (kept.empty() ? "" : "|") + field;
                at = bar + 1;
            }
            rows.push_back(kept);
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The rows of the table whose column does not hold the fill of its entry.
    long long notFilled(const ColumnAddition& a) {
        const std::string type = a.type;
        ZQSTRING name, quoted;
        EXPECT_EQ(c().dialect().qualify(db.prefix(), a.table, name), 0);
        EXPECT_EQ(c().dialect().identifier(a.column, quoted), 0);
        const std::string column = text(quoted);
        std::string holds;
        if (type == "INT" || type == "SMALLINT" || type == "BIGINT")
            holds = column + " = " + std::to_string(a.number);
        else if (type.find("FOR BIT DATA") != std::string::npos)
            holds = "length(" + column + ") = 0";
        else if (type.rfind("VARCHAR", 0) == 0 || type.rfind("CHAR", 0) == 0)
            holds = column + " = ''";
        else
            holds = column + " = 0";  // the default of "NOT NULL DEFAULT 0"
        return db.number("SELECT count(*) FROM " + name + " WHERE NOT (" + ZQSTRING(holds.c_str()) + ")");
    }
    // "table.column" of every column whose type or size differs from the fresh schema's.
    std::set<std::string> otherTypes() {
        std::set<std::string> differ;
        for (const auto& [table, columns] : fresh) {
            std::map<std::string, OlderControlDatabase::Column> now;
            for (const auto& col : older.columns(table.c_str())) now[lower(col.name)] = col;
            EXPECT_EQ(now.size(), columns.size()) << table;
            for (const auto& col : columns) {
                const auto found = now.find(lower(col.name));
                if (found == now.end()) {
                    ADD_FAILURE() << table << "." << col.name << " is missing";
                    continue;
                }
                if (found->second.sqlType != col.sqlType || found->second.size != col.size)
                    differ.insert(table + "." + lower(col.name));
            }
        }
        return differ;
    }
    // The highest numeric object id that the metadata tables hold.
    unsigned long long highestId() {
        unsigned long long highest = 0;
        for (const auto& [table, columns] : fresh) {
            if (columns.empty() || lower(columns[0].name) != "rztid") continue;
            for (const auto& row : zqtest::queryRows(c(), "SELECT rztid FROM " + db.table(table.c_str()))) {
                unsigned long long n = 0;
                bool digits = !row[0].empty();
                for (char ch : row[0].substr(0, row[0].find_last_not_of(' ') + 1)) {
                    digits = digits && std::isdigit(static_cast<unsigned char>(ch));
                    n = n * 10 + static_cast<unsigned long long>(ch - '0');
                }
                if (digits) highest = std::max(highest, n);
            }
        }
        return highest;
    }
    // How many rows of the metadata tables hold the id.
    long long storedTimes(const std::string& id) {
        long long times = 0;
        for (const auto& [table, columns] : fresh)
            if (!columns.empty() && lower(columns[0].name) == "rztid")
                times += db.number("SELECT count(*) FROM " + db.table(table.c_str()) + " WHERE rztid = '" +
                                   ZQSTRING(id.c_str()) + "'");
        return times;
    }
    std::map<std::string, Rows> dump() {
        std::map<std::string, Rows> all;
        for (const auto& [table, columns] : fresh) all[table] = older.rows(table.c_str());
        return all;
    }

    // Routines that record their calls and what the database holds then; the
    // release-3 tables are made for real, the rest does nothing.
    static ControlTableRoutines recording() {
        return {
            .createTables =
                [](ZQOdbcConnect& c, const ZQSTRING& p) {
                    current->calls.push_back(std::string("tables") +
                                             (current->hasColumn("zquser", "encrypted") ? " 22" : "") +
                                             (current->hasColumn("dataresource", "viewflag") ? " 29" : ""));
                    return createNewTablesR3(c, p);
                },
            .createIndexes =
                [](ZQOdbcConnect&, const ZQSTRING&) {
                    current->calls.push_back(std::string("indexes") +
                                             (current->hasColumn("dataresource", "decimalsymbol") ? " 146" : ""));
                    return ZQRC();
                },
            .rebuildTables = [](ZQOdbcConnect&, const ZQSTRING&) { return current->record("rebuild"); },
            .createObjects = [](const ZQSTRING& install, const ZQSTRING&) { return current->record("objects " + text(install)); },
            .migrate =
                [](ZQOdbcConnect&, const ZQSTRING&, const ZQSTRING& database, const ZQSTRING& user,
                   const ZQSTRING&, const ZQSTRING& install) {
                    return current->record("migrate " + text(database) + " " + text(user) + " " + text(install));
                },
        };
    }
    ZQRC record(const std::string& call) {
        calls.push_back(call);
        return ZQRC();
    }
    ZQRC upgrade(const ControlTableRoutines& routines) {
        return upgradeControlTables(c(), db.prefix(), "/opt/install", "CONTROLDB", "warehouse", "secret", routines);
    }

    static ColumnUpgrade* current;
    QmdDatabase db{QmdDatabase::Schema::Complete};
    OlderControlDatabase older{db};
    std::set<std::string> tables;                // the tables of the list, in lower case
    std::map<std::string, std::vector<OlderControlDatabase::Column>> fresh;  // their columns in a fresh schema
    std::map<std::string, Rows> before;
    unsigned long long oldHighest = 0;  // of the ids stored before the upgrade
    std::vector<std::string> calls;
};
ColumnUpgrade* ColumnUpgrade::current = nullptr;

TEST_F(ColumnUpgrade, EveryColumnGetsItsFillAndTheOldValuesStay) {
    const ZQRC rc = upgrade(recording());
    ASSERT_EQ(rc, 0) << everything(rc);
    ASSERT_EQ(c().commit(), 0);
    // The routines in their places: the tables after entry 22, the rest after the last.
    EXPECT_EQ(calls, (std::vector<std::string>{"tables 22", "indexes 146", "rebuild", "objects /opt/install",
                                               "migrate CONTROLDB warehouse /opt/install"}));
    for (const ColumnAddition& a : controlColumnUpgrades()) {
        SCOPED_TRACE(std::string(a.table) + "." + a.column);
        EXPECT_TRUE(hasColumn(lower(a.table), a.column));
        EXPECT_EQ(notFilled(a), 0);
    }
    for (const std::string& t : presentTables()) EXPECT_EQ(oldColumns(t), before[t]) << t;
    for (const std::string& differs : otherTypes()) EXPECT_TRUE(kOtherTypes.count(differs)) << differs;
    // The names are as wide on every back end as the metadata classes take them.
    for (const auto& [table, column, size] : {std::tuple{"dataresource", "largeschemaname", 128},
                                              {"dataresource", "largetablename", 255},
                                              {"attribute", "largename", 128}}) {
        for (const auto& col : older.columns(table))
            if (lower(col.name) == column) {
                EXPECT_EQ(col.size, static_cast<std::size_t>(size)) << column;
            }
    }
    DIRId id;
    ASSERT_EQ(nextObjectId(c(), db.prefix(), id), 0);
    EXPECT_GT(std::stoull(text(id.toString())), oldHighest);
    EXPECT_EQ(oldHighest, 900001u);

    // Again: every column is there, nothing is filled again.
    ASSERT_EQ(db.exec("UPDATE " + db.table("businessview") + " SET sqlwarning = 5"), 0);
    ASSERT_EQ(c().commit(), 0);
    const auto done = dump();
    calls.clear();
    ASSERT_EQ(upgrade(recording()), 0);
    ASSERT_EQ(c().commit(), 0);
    EXPECT_EQ(dump(), done);
    EXPECT_EQ(calls.size(), 5u);
}

// The whole upgrade with the metadata library over a database that holds
// the default objects of the base release: the rebuild lays every metadata
// table out as now, the common tables get the columns that a fresh one
// has, the later default objects are there, and new ids pass the stored
// ones.
class ColumnUpgradeWithLibrary : public ColumnUpgrade {
protected:
    void baseObjects() override {
        ASSERT_EQ(createObjects("warehouse", "secret", "not read", db.prefix()), 0);
        ASSERT_EQ(c().commit(), 0);
    }
};

TEST_F(ColumnUpgradeWithLibrary, TheDatabaseGetsTheCurrentLayout) {
    ASSERT_EQ(older.setControlDatabaseId("MIGRATE"), 0);
    // The migration reads these tables' rows through the metadata classes,
    // which take texts of the engine's byte lengths: the filled ones (the
    // ids that begin with "r"), of letters outside ASCII, would be cut.
    for (const char* table : {"agentsite", "zquser", "inforesource"})
        ASSERT_EQ(db.exec("DELETE FROM " + db.table(table) + " WHERE rztid LIKE 'r%'"), 0) << table;
    ASSERT_EQ(c().commit(), 0);
    const ZQRC rc = upgrade(metadataLibraryRoutines());
    ASSERT_EQ(rc, 0) << everything(rc);
    ASSERT_EQ(c().commit(), 0);
    EXPECT_EQ(otherTypes(), std::set<std::string>{});
    EXPECT_GT(db.number("SELECT count(*) FROM " + db.table("progtype")), 0);
    // The index chain went on past the indexes that were there: the two the
    // older database lacked and the users' look-up are made (a drop of
    // each finds it).
    for (const char* index : {"ATTRIBUTE3", "DATARESOURCE3", "zquser3"}) {
        ZQSTRING sql;
        ASSERT_EQ(c().dialect().dropIndex(db.prefix(), index, sql), 0);
        EXPECT_EQ(c().executeStmt(sql, 0), 0) << index;
    }
    ASSERT_EQ(c().rollback(), 0);
    // The new id passes the stored ones of the older release, and the
    // migration's own objects hold other ids.
    DIRId id;
    ASSERT_EQ(nextObjectId(c(), db.prefix(), id), 0);
    EXPECT_GT(std::stoull(text(id.toString())), oldHighest);
    EXPECT_EQ(storedTimes(text(id.toString())), 0);

    const ZQRC again = upgrade(metadataLibraryRoutines());
    ASSERT_EQ(again, 0) << everything(again);
    ASSERT_EQ(c().commit(), 0);
}

TEST_F(ColumnUpgrade, AFailedEntryEndsTheUpgradeAndTheEntriesBeforeItStay) {
    ASSERT_EQ(drop("attributelink"), 0);  // entries 12 to 14
    ASSERT_EQ(c().commit(), 0);
    const ZQRC rc = upgrade(recording());
    EXPECT_EQ(rc, 2012);
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlObjectNotFound) << everything(rc);
    EXPECT_TRUE(hasColumn("businessview", "ForeignKeyNew"));  // entry 11
    EXPECT_FALSE(hasColumn("zquser", "ZQdefault"));           // entry 15
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(c().rollback(), 0);
}

// addColumn on a table of its own, two rows or none.
class ColumnUpgradeAddColumn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(db.exec("CREATE TABLE " + db.table("zqcolumns") + " (id INTEGER)"), 0);
        ASSERT_EQ(db.exec("CREATE TABLE " + db.table("zqempty") + " (id INTEGER)"), 0);
        ASSERT_EQ(db.exec("INSERT INTO " + db.table("zqcolumns") + " (id) VALUES (1)"), 0);
        ASSERT_EQ(db.exec("INSERT INTO " + db.table("zqcolumns") + " (id) VALUES (2)"), 0);
        ASSERT_EQ(c().commit(), 0);
    }
    ZQOdbcConnect& c() { return db.connection(); }
    ZQRC add(const char* table, const char* column, const char* type, int number) {
        return addColumn(c(), db.prefix(), table, column, type, number);
    }
    std::string values(const char* column) {
        std::string all;
        for (const auto& row : zqtest::queryRows(c(), "SELECT " + ZQSTRING(column) + " FROM " +
                                                          db.table("zqcolumns") + " ORDER BY id"))
            all += "[" + row[0] + "]";
        return all;
    }

    QmdDatabase db{QmdDatabase::Schema::Configuration};
};

TEST_F(ColumnUpgradeAddColumn, EachTypeTextGetsItsColumnAndFill) {
    struct Case {
        const char* column;
        const char* type;
        int number;
        std::string filled;  // both rows' values as text
    };
    const Case cases[] = {
        {"n_int", "INT", 7, "[7][7]"},
        {"n_small", "SMALLINT", -3, "[-3][-3]"},
        {"n_big", "BIGINT", 11, "[11][11]"},
        {"t_var", "VARCHAR(5)", 9, "[][]"},                 // a text: the number is not used
        {"t_char", "CHAR(3)", 0, "[][]"},  // read without the blanks that pad it
        {"b_bin", "VARCHAR(9) FOR BIT DATA", 0, "[0][0]"},  // read as its length
        {"d_def", "INT NOT NULL DEFAULT 0", 5, "[0][0]"},  // no fill: the default
        {"having", "SMALLINT", 1, "[1][1]"},                // a reserved word
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.type);
        const ZQRC rc = add("zqcolumns", k.column, k.type, k.number);
        ASSERT_EQ(rc, 0) << everything(rc);
        ZQSTRING column;
        ASSERT_EQ(c().dialect().identifier(k.column, column), 0);
        const std::string read = k.type == std::string("VARCHAR(9) FOR BIT DATA") ? "length(" + text(column) + ")"
                                                                                  : text(column);
        EXPECT_EQ(values(read.c_str()), k.filled);
    }
    // A new row without a value gets the default.
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("zqcolumns") + " (id) VALUES (3)"), 0);
    EXPECT_EQ(db.number("SELECT d_def FROM " + db.table("zqcolumns") + " WHERE id = 3"), 0);
    // The text's width holds.
    EXPECT_EQ(db.exec("UPDATE " + db.table("zqcolumns") + " SET t_var = 'sixsix'").GetSecondaryCode(),
              kSqlValueTooLong);

    // A column that exists: success, and its values stay.
    ASSERT_EQ(db.exec("UPDATE " + db.table("zqcolumns") + " SET n_int = 8, t_var = 'x'"), 0);
    for (const Case& k : cases) EXPECT_EQ(add("zqcolumns", k.column, k.type, k.number), 0) << k.type;
    EXPECT_EQ(values("n_int"), "[8][8][8]");
    EXPECT_EQ(values("t_var"), "[x][x][x]");
    EXPECT_EQ(c().rollback(), 0);
}

TEST_F(ColumnUpgradeAddColumn, AnEmptyTableUnknownTypesAndMissingTables) {
    EXPECT_EQ(add("zqempty", "n", "INT", 4), 0);   // the fill finds no row
    EXPECT_EQ(add("zqempty", "t", "CHAR(2)", 0), 0);
    for (const char* type : {"FLOAT", "VARCHAR", "VARCHAR()", "VARCHAR(x)", "CHAR(3) FOR BIT DATA", "int",
                             "INT NOT NULL DEFAULT ", ""}) {
        const ZQRC rc = add("zqempty", "u", type, 0);
        EXPECT_EQ(rc, 2012) << type;
        EXPECT_EQ(rc.GetSecondaryCode(), kSqlSyntax) << type;
    }
    EXPECT_EQ(add("zqempty", "a b", "INT", 0).GetSecondaryCode(), kSqlInvalidName);
    EXPECT_EQ(add("zq empty", "a", "INT", 0).GetSecondaryCode(), kSqlInvalidName);
    // No table: the ALTER fails, the fill too, and the fill's answer is the result.
    const ZQRC missing = add("zqnone", "n", "INT", 1);
    EXPECT_EQ(missing, 2012);
    EXPECT_EQ(missing.GetSecondaryCode(), kSqlObjectNotFound);
    EXPECT_NE(text(missing.token(0)).find("UPDATE"), std::string::npos) << text(missing.token(0));
    EXPECT_EQ(add("zqnone", "d", "INT NOT NULL DEFAULT 0", 0).GetSecondaryCode(), kSqlObjectNotFound);
    EXPECT_EQ(c().rollback(), 0);
}

}  // namespace
