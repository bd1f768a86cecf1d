// The import of keys and key maps: a primary key and foreign keys written by
// their table's relation with the key maps their relations collected, and
// the comparison with the keys a table has already.
#include <gtest/gtest.h>

#include <string>

#include "importtesting.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

std::string tableKeys(const std::string& name) { return "DBNAME(S1) OWNER(dbo) TABLES(" + name + ")"; }
std::string columnKeys(const std::string& table, const std::string& column) {
    return tableKeys(table) + " COLUMNS(" + column + ")";
}

// A table with its columns, related to S1. The key-map comparison tells
// columns apart by their position, not their name.
Lines tableWithColumns(const std::string& name, std::initializer_list<std::string> columns) {
    Lines lines = joined({object("TABLES", {"DBNAME(S1)", "OWNER(dbo)", "TABLES(" + name + ")"}),
                          relation("DATABASE", "NAME(S1) DBNAME(DBS1)", "TABLES", tableKeys(name))});
    int position = 0;
    for (const std::string& c : columns) {
        lines = joined({lines,
                        object("COLUMN", {"DBNAME(S1)", "OWNER(dbo)", "TABLES(" + name + ")", "COLUMNS(" + c + ")",
                                          "NAME(" + c + ")", "DATATYPE(INTEGER)", "NATIVEDT(INTEGER)",
                                          "POSNO(" + std::to_string(++position) + ")"}),
                        relation("TABLES", tableKeys(name), "COLUMN", columnKeys(name, c))});
    }
    return lines;
}

// One key map of the key: its primary-key column in the parent table and,
// for a foreign key, its column in the child table.
struct Pair {
    std::string id;
    std::string parentColumn;
    std::string childColumn;  // empty for a primary key's
};

Lines keyMap(const std::string& keyType, const std::string& keyId, const Pair& p) {
    const std::string map = "MAPID(" + p.id + ")";
    Lines lines = joined({object("RZTKYMAP", {map, "NAME(" + p.id + ")", "MAPSEQNO(1)"}),
                          relation("MAPPCOL", map, "COLUMN", columnKeys("parent", p.parentColumn)),
                          relation("RZTKYMAP", map, "MAPPCOL", map)});
    if (!p.childColumn.empty())
        lines = joined({lines, relation("MAPFCOL", map, "COLUMN", columnKeys("child", p.childColumn)),
                        relation("RZTKYMAP", map, "MAPFCOL", map)});
    return joined({lines, relation(keyType, "KEYID(" + keyId + ")", "RZTKYMAP", map)});
}

// The parent's primary key with its key maps, related to its table.
Lines primaryKey(const std::string& id, std::initializer_list<Pair> pairs) {
    Lines lines = object("RZTPKEY", {"KEYID(" + id + ")", "NAME(pk_" + id + ")"});
    for (const Pair& p : pairs) lines = joined({lines, keyMap("RZTPKEY", id, p)});
    return joined({lines, relation("TABLES", tableKeys("parent"), "RZTPKEY", "KEYID(" + id + ")")});
}

// The child's foreign key to the parent's primary key pk.
Lines foreignKey(const std::string& id, const std::string& pk, std::initializer_list<Pair> pairs) {
    Lines lines = joined({object("RZTFKEY", {"KEYID(" + id + ")", "NAME(fk_" + id + ")"}),
                          relation("RZTFKEY", "KEYID(" + id + ")", "RZTPKEY", "KEYID(" + pk + ")")});
    for (const Pair& p : pairs) lines = joined({lines, keyMap("RZTFKEY", id, p)});
    return joined({lines, relation("TABLES", tableKeys("child"), "RZTFKEY", "KEYID(" + id + ")")});
}

class ImportKeyRules : public ImportTest {
protected:
    Lines tables() {
        return joined({source("S1"), tableWithColumns("parent", {"id", "code"}),
                       tableWithColumns("child", {"pid", "pcode"})});
    }
    long long keyMaps() { return number("SELECT count(*) FROM " + table("keymap")); }
};

// Each step imports into what the steps before it left.
TEST_F(ImportKeyRules, ASecondKeyIsKeptRefusedOrCreatedByItsKeyMaps) {
    const Lines pk = primaryKey("P1", {{"M1", "id", ""}});
    const struct {
        const char* what;
        Lines file;
        int code;
        long long primaryKeys, foreignKeys, keyMaps;
    } steps[] = {
        {"first primary key", pk, 0, 1, 0, 1},
        {"second with equal key maps", primaryKey("P2", {{"M2", "id", ""}}), 0, 1, 0, 1},
        {"second with other key maps", primaryKey("P3", {{"M3", "code", ""}}), tagcode::kKeyConflict, 1, 0, 1},
        {"second without key maps", primaryKey("P4", {}), tagcode::kKeyConflict, 1, 0, 1},
        {"first foreign key", joined({pk, foreignKey("F1", "P1", {{"M5", "id", "pid"}})}), 0, 1, 1, 2},
        {"foreign key to the same parent without key maps", joined({pk, foreignKey("F2", "P1", {})}),
         tagcode::kKeyConflict, 1, 1, 2},
        {"foreign key with equal key maps", joined({pk, foreignKey("F3", "P1", {{"M6", "id", "pid"}})}), 0, 1, 1, 2},
        {"foreign key with other key maps", joined({pk, foreignKey("F4", "P1", {{"M7", "id", "pcode"}})}), 0, 1, 2, 3},
    };
    ASSERT_EQ(import(tagFile({tables()})), 0) << importLog();
    for (const auto& s : steps) {
        EXPECT_EQ(import(tagFile({tables(), s.file})).GetCode(), s.code) << s.what << importLog();
        EXPECT_EQ(relations("DR_TO_PrimaryKey_Rel"), s.primaryKeys) << s.what;
        EXPECT_EQ(relations("DR_TO_ForeignKey_Rel"), s.foreignKeys) << s.what;
        EXPECT_EQ(keyMaps(), s.keyMaps) << s.what;
    }
}

TEST_F(ImportKeyRules, AKeyMapRoleToATableOrWithoutItsColumnFails) {
    const std::string map = "MAPID(M1)";
    const Lines start = joined({tables(), object("RZTKYMAP", {map, "NAME(m)"})});
    const ZQRC toTable = import(tagFile({start, relation("MAPPCOL", map, "TABLES", tableKeys("parent"))}));
    expectUnhandledTarget(toTable, "Mappcol_add", "KeyMap", "DataResource");
    EXPECT_EQ(import(tagFile({start, relation("RZTKYMAP", map, "MAPPCOL", map)})).GetCode(), 3106) << importLog();
}

}  // namespace
