// The key record: the table name's split, the kind letter, storing, reading
// and updating a row of KEY, and what a NULL column or an over-long name does.
#include <gtest/gtest.h>

#include "keymodule.h"
#include "keytesting.h"

namespace {

using attrtest::text;
using keytest::KeyDatabase;

// Tests on this fixture run against a control database; the name-splitting test below needs none
// and uses plain TEST.
class KeyRecord : public KeyDatabase {};

TEST(KeyRecordNames, SetDRNameSplitsAtTheFirstDotAndRefusesAnAmpersandAfterStoringIt) {
    struct Case {
        const char* input;
        const char* schema;
        const char* table;
        const char* qualified;
        int code;
    };
    // Only the first dot splits, so "A.B.C" gives schema "A" and table "B.C". For ".T" the schema
    // is empty and the qualified name comes back as "T", without the dot.
    const Case cases[] = {
        {"SALES.ORDERS", "SALES", "ORDERS", "SALES.ORDERS", 0},
        {"ORDERS", "", "ORDERS", "ORDERS", 0},
        {"A.B.C", "A", "B.C", "A.B.C", 0},
        {".T", "", "T", "T", 0},
        {"S&T.X", "S&T", "X", "S&T.X", qmd::kAmpersandInName},
    };
    for (const Case& c : cases) {
        Key key;
        const ZQRC rc = key.setDRName(c.input);
        EXPECT_EQ(rc.GetCode(), c.code) << c.input;
        EXPECT_EQ(text(key.getDRSchemaName()), c.schema) << c.input;
        EXPECT_EQ(text(key.getDRTableName()), c.table) << c.input;
        EXPECT_EQ(text(key.getDRName()), c.qualified) << c.input;
        // The refused name is still stored: after "S&T.X" the getters return "S&T" and "X", so a
        // caller must check the code and not the fields.
        if (c.code != 0) {
            EXPECT_EQ(text(rc.GetExecutableName()), kKeyModule);
            EXPECT_EQ(text(rc.GetMethodName()), "Key::setDRName");
            EXPECT_EQ(text(rc.token(0)), "&");
        }
    }
}

TEST_F(KeyRecord, TheKindLetterFollowsTheObjectsKindAndTheRowReadsBackWhole) {
    auto primary = primaryKey("PK");
    auto foreign = foreignKey("FK");
    Key plain;
    ASSERT_EQ(plain.setName("plain"), 0);
    ASSERT_EQ(plain.setIRName("SRC"), 0);
    ASSERT_EQ(plain.setDRName("S.OTHER"), 0);
    // The flag is raised before create so that the read further down has a value to prove other
    // than that of a new key.
    plain.makeNeedsAlter();
    ASSERT_EQ(plain.create(1), 0);
    EXPECT_EQ(text(primary->getTypeStr()), "P");
    EXPECT_EQ(text(foreign->getTypeStr()), "F");
    EXPECT_EQ(text(plain.getTypeStr()), "F");

    // A ForeignKey reads a row that a plain Key wrote; both report the letter F.
    ForeignKey read;
    DIRId id = plain.getDIRId();
    ASSERT_EQ(read.retrieveId(id), 0);
    EXPECT_EQ(read.isStored(), 1);
    EXPECT_EQ(text(read.getName()), "plain");
    EXPECT_EQ(text(read.getIRName()), "SRC");
    EXPECT_EQ(text(read.getDRName()), "S.OTHER");
    EXPECT_TRUE(read.getNeedsAlter());
    // The update writes the letter of the object that writes it.
    read.resetNeedsAlter();
    // Only the table part is replaced, and largeDRTableName holds it without the schema "S".
    ASSERT_EQ(read.setDRTableName("RENAMED"), 0);
    ASSERT_EQ(read.update(), 0);
    EXPECT_EQ(zqtest::queryRows(db.connection(), "SELECT typeStr, needsAlter, largeDRTableName FROM " +
                                                     db.table("key") + " WHERE rztid = '" +
                                                     id.toString() + "'"),
              (std::vector<std::vector<std::string>>{{"F", "0", "RENAMED"}}));
}

TEST_F(KeyRecord, ANullColumnGivesItsFieldTheValueOfANewKey) {
    auto foreign = foreignKey("FK");
    // The statement has no WHERE, so it clears the column in every key row.
    ASSERT_EQ(db.exec("UPDATE " + db.table("key") + " SET needsAlter = NULL"), 0);
    ForeignKey read;
    // The flag is set first so that false can only come from retrieveId. Without this, a read that
    // merely skipped the NULL would pass too.
    read.makeNeedsAlter();
    DIRId id = foreign->getDIRId();
    ASSERT_EQ(read.retrieveId(id), 0);
    EXPECT_FALSE(read.getNeedsAlter());
}

TEST_F(KeyRecord, RefusalsWriteNothingAndLeaveTheKeyNotStored) {
    Key never;
    EXPECT_EQ(never.update(), qmd::kNotStored);

    Key missing;
    DIRId nobody = keytest::idOf("0000099999");
    const ZQRC notFound = missing.retrieveId(nobody);
    EXPECT_EQ(notFound, qmd::kNotFound);
    EXPECT_EQ(text(notFound.token(1)), "0000099999");
    EXPECT_EQ(missing.isStored(), 0);

    Key overlong;
    ASSERT_EQ(overlong.setName("long"), 0);
    ASSERT_EQ(overlong.setIRName("SRC"), 0);
    // A setter accepts 256 characters; the length is refused only at create, whose first token
    // names the column.
    ASSERT_EQ(overlong.setDRTableName(std::string(256, 'T')), 0);
    const ZQRC tooLong = overlong.create(1);
    EXPECT_EQ(tooLong, qmd::kTooLong);
    EXPECT_EQ(text(tooLong.token(0)), "largeDRTableName");
    EXPECT_EQ(overlong.isStored(), 0);
    // This count must come before foreignKey below, which writes a row of its own.
    EXPECT_EQ(rows("key"), 0);

    auto stored = foreignKey("FK");
    ForeignKey twin;
    ASSERT_EQ(twin.copy(stored.get()), 0);
    const ZQRC duplicate = twin.create(0);
    EXPECT_EQ(duplicate, qmd::kDuplicateName);
    // -803 is Db2's SQLCODE for a duplicate value in a unique index, kept beside the module's own
    // code.
    EXPECT_EQ(duplicate.GetSecondaryCode(), -803);
}

TEST_F(KeyRecord, AnUpdateThatLostToAnotherWriterIsRefused) {
    auto foreign = foreignKey("FK");
    ForeignKey other;
    DIRId id = foreign->getDIRId();
    ASSERT_EQ(other.retrieveId(id), 0);
    // This update changes no field, yet it still counts as a write. The first object now holds an
    // outdated state of the row, so its own update is refused and does not overwrite the newer
    // one.
    ASSERT_EQ(other.update(), 0);
    EXPECT_EQ(foreign->update(), qmd::kChangedSinceRead);
}

}  // namespace
