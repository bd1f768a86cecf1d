// The import of keys and key maps: a primary key and foreign keys written by
// their table's relation with the key maps their relations collected, and
// the comparison with the keys a table has already.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Attribute.h"
#include "DataResource.h"
#include "ForeignKey.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "importtesting.h"
#include "tagcodes.h"

namespace {

using namespace importtest;

// One key map of the key: its primary-key column in the parent table and,
// for a foreign key, its column in the child table.
struct Pair {
    // Serves as both MAPID and NAME of the key map, so it must differ between the key maps of one
    // file.
    std::string id;
    std::string parentColumn;
    std::string childColumn;  // empty for a primary key's
};

// Writes a key map from the inside out: the map, its column roles, and last its relation to the
// key. For {"M5", "id", "pid"} and key F1 that is one object and five relations, two for each
// column and one for the key.
Lines keyMap(const std::string& keyType, const std::string& keyId, const Pair& p) {
    const std::string map = "MAPID(" + p.id + ")";
    // MAPSEQNO is 1 for each map made here, so two maps compared later differ by their columns and
    // not by their sequence.
    Lines lines = joined({object("RZTKYMAP", {map, "NAME(" + p.id + ")", "MAPSEQNO(1)"}),
                          relation("MAPPCOL", map, "COLUMN", columnKeys("parent", p.parentColumn)),
                          relation("RZTKYMAP", map, "MAPPCOL", map)});
    // A primary key's map has no child column, and then the whole MAPFCOL role is left out rather
    // than written with an empty column.
    if (!p.childColumn.empty())
        lines = joined({lines, relation("MAPFCOL", map, "COLUMN", columnKeys("child", p.childColumn)),
                        relation("RZTKYMAP", map, "MAPFCOL", map)});
    // Comes last, so that the map already has its columns when the key takes it. For a key that is
    // stored already, this relation writes the map at once.
    return joined({lines, relation(keyType, "KEYID(" + keyId + ")", "RZTKYMAP", map)});
}

// The parent's primary key with its key maps, related to its table.
Lines primaryKey(const std::string& id, std::initializer_list<Pair> pairs) {
    // With an empty list of pairs this is a key without key maps, a case the comparison test
    // needs.
    Lines lines = object("RZTPKEY", {"KEYID(" + id + ")", "NAME(pk_" + id + ")"});
    for (const Pair& p : pairs) lines = joined({lines, keyMap("RZTPKEY", id, p)});
    // Must follow the key maps: the table relation is what compares or writes the key, with the
    // maps collected up to then.
    return joined({lines, relation("TABLES", tableKeys("parent"), "RZTPKEY", "KEYID(" + id + ")")});
}

// The child's foreign key to the parent's primary key pk.
Lines foreignKey(const std::string& id, const std::string& pk, std::initializer_list<Pair> pairs) {
    // The relation to the primary key comes at once, since the table relation at the end needs it
    // to find the parent table.
    Lines lines = joined({object("RZTFKEY", {"KEYID(" + id + ")", "NAME(fk_" + id + ")"}),
                          relation("RZTFKEY", "KEYID(" + id + ")", "RZTPKEY", "KEYID(" + pk + ")")});
    for (const Pair& p : pairs) lines = joined({lines, keyMap("RZTFKEY", id, p)});
    // Relates the key to the child table, again after all its key maps.
    return joined({lines, relation("TABLES", tableKeys("child"), "RZTFKEY", "KEYID(" + id + ")")});
}

// Each test works on the tables parent and child of source S1. Results are checked by counting
// rows or by reading the tables anew.
class ImportKeyRules : public ImportTest {
protected:
    // The key-map comparison tells columns apart by their position, not
    // their name.
    Lines tables() {
        // Both tables have two columns, so that a test can choose an equal or a different one:
        // "code" and "pcode" stand in the second position, "id" and "pid" in the first.
        return joined({source("S1"), tableWithColumns("parent", {"id", "code"}),
                       tableWithColumns("child", {"pid", "pcode"})});
    }
    // Counts the maps of primary and foreign keys together, over the whole database.
    long long keyMaps() { return number("SELECT count(*) FROM " + table("keymap")); }
    // Reads the table afresh from the database. The caller owns it and keeps it while using the
    // keys reached through it. The name needs the owner "dbo" in front.
    static std::unique_ptr<DataResource> storedTable(const std::string& name) {
        auto t = std::make_unique<DataResource>();
        EXPECT_EQ(t->retrieve("S1", ZQSTRING("dbo." + name)), 0) << name;
        return t;
    }
};

std::string text(const ZQSTRING& s) { return s.toAscii(); }

// The first key map of a key's collection, and the name of a column of it.
template <class K>
KeyMap* firstKeyMap(K& key) {
    // Works for both key classes, since each offers getKeyMapList. A missing map is reported here
    // and returned as null, so the caller has to check before using it.
    ZQRC rc;
    KeyMap* map = key.getKeyMapList()->getFirst(rc);
    EXPECT_NE(map, nullptr) << rc.GetCode();
    return map;
}
// A missing column becomes "none" and so shows as a plain mismatch instead of a null access.
std::string columnName(Attribute* column) { return column != nullptr ? text(column->getName()) : "none"; }

// Imports one primary key and one foreign key with a map each. M1 carries the regular values, M2
// the odd ones: a sequence number that is no number and an empty description.
TEST_F(ImportKeyRules, EveryKeyAndKeyMapParameterIsReadBackInItsForm) {
    const std::string m1 = "MAPID(M1)", m2 = "MAPID(M2)";
    // The primary key is complete with its table relation before the foreign key refers to it.
    ASSERT_EQ(import(tagFile({tables(), object("RZTPKEY", {"KEYID(P1)", "NAME(pk '('1')')", "SHRTDESC(a:NL. b)"}),
                              object("RZTKYMAP", {m1, "NAME(m '('1')')", "SHRTDESC(c:TAB. d)", "MAPSEQNO(3)"}),
                              relation("MAPPCOL", m1, "COLUMN", columnKeys("parent", "id")),
                              relation("RZTKYMAP", m1, "MAPPCOL", m1), relation("RZTPKEY", "KEYID(P1)", "RZTKYMAP", m1),
                              relation("TABLES", tableKeys("parent"), "RZTPKEY", "KEYID(P1)"),
                              object("RZTFKEY", {"KEYID(F1)", "NAME(fk)", "SHRTDESC(e'('f')')"}),
                              relation("RZTFKEY", "KEYID(F1)", "RZTPKEY", "KEYID(P1)"),
                              object("RZTKYMAP", {m2, "NAME(m2)", "MAPSEQNO(x)", "SHRTDESC()"}),
                              relation("MAPPCOL", m2, "COLUMN", columnKeys("parent", "id")),
                              relation("RZTKYMAP", m2, "MAPPCOL", m2),
                              relation("MAPFCOL", m2, "COLUMN", columnKeys("child", "pid")),
                              relation("RZTKYMAP", m2, "MAPFCOL", m2), relation("RZTFKEY", "KEYID(F1)", "RZTKYMAP", m2),
                              relation("TABLES", tableKeys("child"), "RZTFKEY", "KEYID(F1)")})),
              0)
        << importLog();
    // Both tables stay alive to the end of the test, because the keys and maps below are reached
    // through them.
    const auto parent = storedTable("parent"), child = storedTable("child");
    ZQRC rc;
    PrimaryKey* pk = parent->getPrimaryKey(rc);
    ASSERT_NE(pk, nullptr) << rc.GetCode();
    ForeignKey* fk = child->getForeignKeyList()->getFirst(rc);
    ASSERT_NE(fk, nullptr) << rc.GetCode();
    KeyMap* pkMap = firstKeyMap(*pk);
    KeyMap* fkMap = firstKeyMap(*fk);
    // Checked before the list is built, since its lambdas use both pointers without a further
    // check.
    ASSERT_TRUE(pkMap != nullptr && fkMap != nullptr);
    // "MAPSEQNO(x)" is expected to read back as 0 and not to fail the import.
    expectReadBack({
        {"primary key NAME", [&] { return text(pk->getName()); }, "pk (1)"},
        {"primary key SHRTDESC", [&] { return text(pk->getShortDescription()); }, "a\nb"},
        {"key map NAME", [&] { return text(pkMap->getName()); }, "m (1)"},
        {"key map SHRTDESC", [&] { return text(pkMap->getShortDescription()); }, "c\td"},
        {"key map MAPSEQNO", [&] { return std::to_string(pkMap->getOrderNo()); }, "3"},
        {"key map MAPPCOL", [&] { return columnName(pkMap->getPrimaryKeyAttribute(rc)); }, "id"},
        {"foreign key NAME", [&] { return text(fk->getName()); }, "fk"},
        {"foreign key SHRTDESC", [&] { return text(fk->getShortDescription()); }, "e(f)"},
        {"foreign key's primary key", [&] { return text(fk->getPrimaryKey(rc)->getName()); }, "pk (1)"},
        {"MAPSEQNO not a number", [&] { return std::to_string(fkMap->getOrderNo()); }, "0"},
        {"empty SHRTDESC", [&] { return text(fkMap->getShortDescription()); }, ""},
        {"key map MAPFCOL", [&] { return columnName(fkMap->getForeignKeyAttribute(rc)); }, "pid"},
    });
}

// The foreign key and two of the others have no relations at all: the limit must be noticed from
// the object's own parameters.
TEST_F(ImportKeyRules, AValueOverItsLimitFailsWith3110NamingTheParameter) {
    const std::string name81(81, 'n'), desc255(255, 'd');
    expectOverLimit({
        {object("RZTPKEY", {"KEYID(P1)", "NAME(" + name81 + ")"}), "NAME"},
        {object("RZTFKEY", {"KEYID(F1)", "SHRTDESC(" + desc255 + ")"}), "SHRTDESC"},
        {object("RZTKYMAP", {"MAPID(M1)", "NAME(" + name81 + ")"}), "NAME"},
        {object("RZTKYMAP", {"MAPID(M1)", "SHRTDESC(" + desc255 + ")"}), "SHRTDESC"},
    });
}

// A key map related to a key that its table holds already is inserted at
// once, without the table relation.
TEST_F(ImportKeyRules, AKeyMapOfAStoredKeyIsInsertedAtOnce) {
    const std::string m2 = "MAPID(M2)";
    // P1 gets M1 and its table relation first. M2 follows with a relation to the key and no second
    // one to the table.
    ASSERT_EQ(import(tagFile({tables(), primaryKey("P1", {{"M1", "id", ""}}),
                              object("RZTKYMAP", {m2, "NAME(m2)", "MAPSEQNO(2)"}),
                              relation("MAPPCOL", m2, "COLUMN", columnKeys("parent", "code")),
                              relation("RZTKYMAP", m2, "MAPPCOL", m2), relation("RZTPKEY", "KEYID(P1)", "RZTKYMAP", m2)})),
              0)
        << importLog();
    // Still one key on the table, but two key maps: the late map joined the stored key instead of
    // making another.
    EXPECT_EQ(relations("DR_TO_PrimaryKey_Rel"), 1);
    EXPECT_EQ(keyMaps(), 2);
    ZQRC rc;
    const auto parent = storedTable("parent");
    PrimaryKey* pk = parent->getPrimaryKey(rc);
    ASSERT_NE(pk, nullptr);
    // Reads the maps through the key as well, because a row in the keymap table alone would not
    // show that M2 belongs to it.
    EXPECT_EQ(pk->getKeyMapList()->entries(rc), 2);
}

// Each step imports into what the steps before it left.
TEST_F(ImportKeyRules, ASecondKeyIsKeptRefusedOrCreatedByItsKeyMaps) {
    // Repeated in front of each foreign key below, so that the file itself holds the P1 it refers
    // to. As its key map equals the stored one, the repetition adds nothing.
    const Lines pk = primaryKey("P1", {{"M1", "id", ""}});
    // The three counts are totals after the step, not additions. P2 has another id than P1 but
    // maps the same column, so it is accepted and the counts stay at 1, 0 and 1. F1 adds a map and
    // makes 2. F3 equals it and adds none, while F4 uses "pcode" and makes 3 with a second foreign
    // key.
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
        // The tables are brought again in each file, because the key relations name them and their
        // columns. The counts below are checked after refused steps too, so a refusal must leave
        // nothing behind.
        EXPECT_EQ(import(tagFile({tables(), s.file})).GetCode(), s.code) << s.what << importLog();
        EXPECT_EQ(relations("DR_TO_PrimaryKey_Rel"), s.primaryKeys) << s.what;
        EXPECT_EQ(relations("DR_TO_ForeignKey_Rel"), s.foreignKeys) << s.what;
        EXPECT_EQ(keyMaps(), s.keyMaps) << s.what;
    }
}

// Without a relation to the primary key it refers to, a foreign key has no
// parent table to be compared or created with.
TEST_F(ImportKeyRules, AForeignKeyWithoutItsPrimaryKeyFailsWith3106) {
    // The file has the foreign key and its table relation, but not the relation to a primary key
    // in between.
    const ZQRC rc = import(tagFile({tables(), object("RZTFKEY", {"KEYID(F1)", "NAME(fk)"}),
                                    relation("TABLES", tableKeys("child"), "RZTFKEY", "KEYID(F1)")}));
    // The failure comes from the table relation, where the parent is needed, and not from the
    // key's own tag set.
    EXPECT_EQ(rc.GetCode(), 3106) << importLog();
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("DataResource_addRel"));
    // Its text names what lacked the object, not "?" for each token.
    EXPECT_EQ(rc.token(0), ZQSTRING("ForeignKey"));
    EXPECT_EQ(rc.token(1), ZQSTRING("createForeignKey"));
    // No relation to the child table may remain after the failure.
    EXPECT_EQ(relations("DR_TO_ForeignKey_Rel"), 0);
}

// Covers two ways for a column role to go wrong: related to a table instead of a column, and
// handed to its key map without any column.
TEST_F(ImportKeyRules, AKeyMapRoleToATableOrWithoutItsColumnFails) {
    const std::string map = "MAPID(M1)";
    const Lines start = joined({tables(), object("RZTKYMAP", {map, "NAME(m)"})});
    const ZQRC toTable = import(tagFile({start, relation("MAPPCOL", map, "TABLES", tableKeys("parent"))}));
    expectUnhandledTarget(toTable, "Mappcol_add", "KeyMap", "DataResource");
    // The relation to a COLUMN is left out, so the role has nothing to give to the key map.
    EXPECT_EQ(import(tagFile({start, relation("RZTKYMAP", map, "MAPPCOL", map)})).GetCode(), 3106) << importLog();
}

}  // namespace
