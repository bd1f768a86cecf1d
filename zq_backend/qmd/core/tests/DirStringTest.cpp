// Long texts of objects in RZTSTRINGS.
#include <gtest/gtest.h>

#include <string>

#include "DIRString.h"
#include "QmdDatabase.h"
#include "TestObjects.h"
#include "ZQOdbcCursor.h"
#include "qmdfailure.h"

namespace {

// Checks how DIRString keeps a long text: loaded at most once, written only after a change,
// refused whole when too long, and deleted without touching memory. The fixture's holder and the
// fresh ones made in the tests share one name and owner, so they all address the same stored text.
// What a holder has in memory is checked on that holder, what the table has through stored or
// rows. Differences in the execute counter show whether a call reached the database.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

class DirString : public ::testing::Test {
protected:
    DirString() {
        EXPECT_EQ(owner.setName("owner"), 0);
        EXPECT_EQ(owner.create(), 0);
        holder.setName("BVCreate");
        holder.setOwner(&owner);
    }
    long rows() {
        return db.number("SELECT COUNT(*) FROM " + db.table("RZTSTRINGS") + " WHERE rztid = '" +
                         owner.getDIRId().toString() + "'");
    }
    // A fresh holder's reading of the stored text.
    ZQSTRING stored(ZQRC& rc) {
        // A new holder has no text in memory, so the value returned is what the table holds and
        // not what the fixture's holder remembers.
        DIRString fresh;
        fresh.setName("BVCreate");
        fresh.setOwner(&owner);
        return fresh.getValue(rc);
    }
    static unsigned executions() { return ZQOdbcCursor::executeCount.load(); }

    qmdtest::QmdDatabase db;
    TestStep owner;
    DIRString holder;
};

TEST_F(DirString, NoRowReadsEmptyAndOnlyOnce) {
    ZQRC rc(1);
    EXPECT_TRUE(holder.getValue(rc).empty());
    EXPECT_EQ(rc, 0);
    EXPECT_TRUE(holder.isLoaded());
    const unsigned before = executions();
    // Set back to a failure, so that the answer from memory is also shown to set the code to 0.
    rc = ZQRC(1);
    EXPECT_TRUE(holder.getValue(rc).empty());
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(executions(), before);
}

TEST_F(DirString, AnEmptyTextChangesNothing) {
    holder.setValue("kept");
    // Setting an empty text is ignored and does not erase; clear is the call that empties a
    // holder.
    holder.setValue("");
    ZQRC rc;
    EXPECT_EQ(text(holder.getValue(rc)), "kept");
    DIRString untouched;
    untouched.setValue("");
    EXPECT_FALSE(untouched.isLoaded());
    EXPECT_FALSE(untouched.isChanged());
}

TEST_F(DirString, TextsRoundTripUpToTheColumnAndLongerOnesAreRefusedWhole) {
    struct Case {
        std::string bytes;
        bool fits;
    };
    std::string euro;
    for (int i = 0; i < 42666; ++i) euro += "\xe2\x82\xac";  // 127998 bytes
    // The limit counts bytes, not characters: 127998 bytes plus a character of two make 128000 and
    // fit, plus one of three make 128001 and do not, though both texts have 42667 characters. The
    // literal in the second case is split because a hex escape would otherwise take the following
    // e as another digit.
    const Case cases[] = {
        {std::string(128000, 'a'), true},
        {"Gr\xc3\xbc\xc3\x9f" "e \xe2\x82\xac 'quoted' \"and\" %_", true},
        {euro + "\xc3\xa9", true},           // 128000 bytes, 42667 characters
        {std::string(128001, 'b'), false},
        {euro + "\xe2\x82\xac", false},      // 128001 bytes in fewer characters
    };
    // Gives the table a known text; last then follows the latest accepted one, so after each
    // refusal the third case's text must still be there.
    holder.setValue("first");
    ASSERT_EQ(holder.store(), 0);
    std::string last = "first";
    for (const Case& c : cases) {
        DIRString h;
        h.setName("BVCreate");
        h.setOwner(&owner);
        h.setValue(ZQSTRING(c.bytes));
        ZQRC rc = h.store();
        if (c.fits) {
            ASSERT_EQ(rc, 0) << c.bytes.size();
            last = c.bytes;
        } else {
            // The refusal carries the holder's name as its first token, so a message can tell
            // which text was too long.
            EXPECT_EQ(rc, qmd::kTooLong) << c.bytes.size();
            EXPECT_EQ(text(rc.token(0)), "BVCreate");
        }
        rc = ZQRC();
        EXPECT_EQ(text(stored(rc)), last) << c.bytes.size();  // a refused text leaves the old one
        EXPECT_EQ(rc, 0);
    }
}

TEST_F(DirString, StoreWritesOnlyAfterAChangeAndThenEveryTime) {
    unsigned before = executions();
    EXPECT_EQ(holder.store(), 0);
    EXPECT_EQ(executions(), before);
    holder.setValue("written");
    ASSERT_EQ(holder.store(), 0);
    EXPECT_EQ(rows(), 1);
    // Nothing has changed since the store above, yet the next one must execute again: once a text
    // was set, a store does not skip the write. The row count stays 1 because it replaces the row.
    before = executions();
    ASSERT_EQ(holder.store(), 0);
    EXPECT_GT(executions(), before);
    EXPECT_EQ(rows(), 1);
    ZQRC rc;
    EXPECT_EQ(text(holder.getValue(rc)), "written");  // in memory, no read
}

TEST_F(DirString, RowsOfOtherNumbersJoinInOrderAndAStoreReplacesThem) {
    const ZQSTRING values = " VALUES ('BVCreate', '" + owner.getDIRId().toString() + "', ";
    const ZQSTRING insert = "INSERT INTO " + db.table("RZTSTRINGS") + " (name, rztid, seqno, text)";
    // The rows are inserted as 3, 1, 2, so only a read ordered by seqno gives "hello world!".
    ASSERT_EQ(db.exec(insert + values + "3, '!')"), 0);
    ASSERT_EQ(db.exec(insert + values + "1, 'hello ')"), 0);
    ASSERT_EQ(db.exec(insert + values + "2, 'world')"), 0);
    ZQRC rc;
    EXPECT_EQ(text(holder.getValue(rc)), "hello world!");
    holder.setValue("one row");
    ASSERT_EQ(holder.store(), 0);
    // One short text replaces all three rows; a leftover row 2 or 3 would be joined to it on the
    // next read.
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(text(stored(rc)), "one row");
}

TEST_F(DirString, AClearedTextIsStoredAsNoRow) {
    holder.setValue("long");
    ASSERT_EQ(holder.store(), 0);
    ASSERT_EQ(rows(), 1);
    // Clearing counts as a change, unlike setting an empty text, and this is what makes the next
    // store delete the row.
    holder.clear();
    EXPECT_TRUE(holder.isChanged());
    ZQRC rc;
    EXPECT_TRUE(holder.getValue(rc).empty());
    ASSERT_EQ(holder.store(), 0);
    EXPECT_EQ(rows(), 0);
    EXPECT_TRUE(stored(rc).empty());
}

TEST_F(DirString, RemoveDeletesTheRowsAndNoRowIsNoFailure) {
    EXPECT_EQ(holder.removeDB(), 0);
    holder.setValue("to go");
    ASSERT_EQ(holder.store(), 0);
    EXPECT_EQ(holder.removeDB(), 0);
    EXPECT_EQ(rows(), 0);
    ZQRC rc;
    EXPECT_EQ(text(holder.getValue(rc)), "to go");  // memory is not touched
}

TEST_F(DirString, AFailedReadIsEmptyWithACommentAndReadsAgainLater) {
    // Without its table the read must fail, which has to differ from a missing row: both give an
    // empty text, but only the missing row gives code 0 and marks the holder as loaded.
    ASSERT_EQ(db.exec("DROP TABLE " + db.table("RZTSTRINGS")), 0);
    ZQRC rc;
    EXPECT_TRUE(holder.getValue(rc).empty());
    EXPECT_NE(rc, 0);
    EXPECT_NE(text(rc.GetComment()).find("DIRString::getValue"), std::string::npos);
    EXPECT_FALSE(holder.isLoaded());
}

}  // namespace
