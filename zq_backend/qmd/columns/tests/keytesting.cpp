/*
 * Sets up a parent and a child table with four INTEGER columns each and makes keys and pairs for
 * them. Keys are stored and tied to their table at once, whereas pairs exist in memory until a
 * test hands them to a key. The column ids collected in SetUp are what the lists of parent and
 * child columns are cut from, so those lists follow the order of creation.
 */
#include "keytesting.h"

namespace keytest {

DIRId idOf(const std::string& text) {
    DIRId id;
    id.setValue(text.c_str());
    return id;
}

void KeyDatabase::SetUp() {
    AttrDatabase::SetUp();
    source = owner("SRC", IR_DBTYPE_KVT_FAMILY, IR_SDBTYPE_KYLAR);
    makeTable(*source, parent, "S.PARENT");
    makeTable(*source, child, "S.CHILD");
    for (int i = 1; i <= 4; ++i) {
        // ColumnDef keeps plain character pointers, so both strings must live until addColumn
        // returns.
        const std::string p = "P" + std::to_string(i), c = "C" + std::to_string(i);
        // Ids are appended in column order: index 0 is P1 and index 3 is P4.
        parentIds.push_back(addColumn(parent, IR_DBTYPE_KVT_FAMILY,
                                      {.name = p.c_str(), .nativeType = "INTEGER", .seqNo = i}));
        childIds.push_back(addColumn(child, IR_DBTYPE_KVT_FAMILY,
                                     {.name = c.c_str(), .nativeType = "INTEGER", .seqNo = i}));
    }
}

namespace {

// A key of the table, stored under a new id.
template <class K>
std::unique_ptr<K> storedKey(const char* name, const DataResource& table) {
    // Works for both kinds of key, since they share these setters. It writes no relation; the two
    // callers add their own.
    auto key = std::make_unique<K>();
    EXPECT_EQ(key->setName(name), 0);
    EXPECT_EQ(key->setIRName(table.getIRName()), 0);
    EXPECT_EQ(key->setDRName(table.getName()), 0);
    EXPECT_EQ(key->create(1), 0) << name;
    return key;
}

}  // namespace

std::unique_ptr<PrimaryKey> KeyDatabase::primaryKey(const char* name) {
    auto key = storedKey<PrimaryKey>(name, parent);
    // The table is the source and the key the target.
    relate("DR_TO_PrimaryKey_Rel", attrtest::text(parent.getDIRId().toString()),
           attrtest::text(key->getDIRId().toString()));
    return key;
}

std::unique_ptr<ForeignKey> KeyDatabase::foreignKey(const char* name) {
    auto key = storedKey<ForeignKey>(name, child);
    relate("DR_TO_ForeignKey_Rel", attrtest::text(child.getDIRId().toString()),
           attrtest::text(key->getDIRId().toString()));
    return key;
}

KeyDatabase::Pairs KeyDatabase::pairs(const char* name, int count) {
    Pairs p;
    for (int i = 1; i <= count; ++i) {
        auto pair = std::make_unique<KeyMap>();
        EXPECT_EQ(pair->setName(std::string(name) + "." + std::to_string(i)), 0);
        EXPECT_EQ(pair->setOrderNo(i), 0);
        // The pointer is taken before the next line moves the pair away and leaves it null. The
        // pair itself does not move in memory, so the list stays valid while owned lives.
        p.list.append(pair.get());
        p.owned.push_back(std::move(pair));
    }
    return p;
}

ZQLIST<DIRId> KeyDatabase::parentColumns(int count) const {
    ZQLIST<DIRId> ids;
    // The index is not checked, so count must not exceed the four columns of SetUp.
    for (int i = 0; i < count; ++i) ids.append(idOf(parentIds[static_cast<std::size_t>(i)]));
    return ids;
}

ZQLIST<DIRId> KeyDatabase::childColumns(int count) const {
    ZQLIST<DIRId> ids;
    for (int i = 0; i < count; ++i) ids.append(idOf(childIds[static_cast<std::size_t>(i)]));
    return ids;
}

long long KeyDatabase::relationRows(const char* relation) {
    return db.number("SELECT COUNT(*) FROM " + db.table("relationship") + " WHERE relation_name = '" +
                     relation + "'");
}

long long KeyDatabase::rows(const char* table) {
    return db.number("SELECT COUNT(*) FROM " + db.table(table));
}

}  // namespace keytest
