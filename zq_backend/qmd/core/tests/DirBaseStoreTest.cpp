// Insert, select, update and delete of the persistence base on a real
// control database (SQLite, or PostgreSQL under ZQ_TEST_DB=postgresql).
#include <gtest/gtest.h>

#include <sqlext.h>

#include <string>

#include "QmdDatabase.h"
#include "RowStatements.h"
#include "TestObjects.h"
#include "loggedonuser.h"
#include "qmdfailure.h"
#include "sqlerrors.h"

namespace {

// Runs the row operations of DIRBase on a test database, through TestStep objects and through
// statements built by hand, and reads the results back. Rows arrive in two ways: create() normally
// lets the base allocate the id, while storeRow() writes past the base under a chosen id, which
// sets up taken ids, NULL columns and oversized names. A select built by hand needs a fixed order:
// describe it in a DIRSelect, give the cursor its connection, execute, then fetch until SQLFetch
// returns 0. DirBaseInsert and DirBaseUpdate add nothing to the fixture and only group tests by
// name.
std::string text(const ZQSTRING& s) { return s.toAscii(); }

std::string trimmed(const ZQSTRING& s) {
    // For an empty or all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the
    // result is empty.
    std::string t = s.toAscii();
    return t.substr(0, t.find_last_not_of(' ') + 1);
}

class DirBaseStore : public ::testing::Test {
protected:
    // A row stored by other means, under an id of the caller's.
    void storeRow(const char* id, const char* name) {
        // The id allocator does not learn of an id stored this way and may hand out the same one
        // later; the insert tests build on that.
        ASSERT_EQ(db.exec("INSERT INTO " + db.table("BusinessView") +
                          " (rztid, updated_by, update_ts, name, persistentFlag) VALUES ('" + id +
                          "', 'other', CURRENT_TIMESTAMP, '" + name + "', 0)"),
                  0);
    }
    // where is a whole clause with its own WHERE, or empty to count all rows.
    long steps(const std::string& where = "") {
        return db.number("SELECT COUNT(*) FROM " + db.table("BusinessView") + " " + ZQSTRING(where));
    }
    // A stored step named name.
    void create(TestStep& s, const char* name) {
        ASSERT_EQ(s.setName(name), 0);
        ASSERT_EQ(s.create(), 0) << text(s.getName());
    }

    qmdtest::QmdDatabase db;
};

TEST_F(DirBaseStore, InsertThenRetrieveGivesEveryColumnBack) {
    // create() writes the logged-on user into updated_by, read back below as "dba". The user is
    // set outside the object, so it is cleared once the row is stored.
    setLoggedOnUserId("dba");
    TestStep s;
    // UTF-8 bytes of characters two and three bytes long. A hex escape swallows every hex digit
    // after it, so the letter that follows one here must not be a to f.
    ASSERT_EQ(s.setName("Load \xc3\xa9t\xc3\xa9 \xe2\x82\xac"), 0);
    ASSERT_EQ(s.setShortDescription("nightly"), 0);
    s.setLongDescription("a long description");
    s.persistentFlag = 3;
    s.contact = "ops";
    ASSERT_EQ(s.create(), 0);
    clearLoggedOnUser();
    EXPECT_TRUE(s.isCreated());
    const std::string id = text(s.getDIRId().toString());
    EXPECT_EQ(id.size(), 10u);
    EXPECT_EQ(id.find_first_not_of("0123456789"), std::string::npos) << id;

    TestStep r;
    DIRId wanted = s.getDIRId();
    ASSERT_EQ(r.retrieveId(wanted), 0);
    EXPECT_FALSE(r.isCreated());
    EXPECT_TRUE(r.getDIRId() == s.getDIRId());
    EXPECT_EQ(r.getName(), s.getName());
    EXPECT_EQ(text(r.getShortDescription()), "nightly");
    EXPECT_EQ(trimmed(r.getUpdatedBy()), "dba");  // a fixed-length column may come back padded
    EXPECT_TRUE(r.getUpdateTs() == s.getUpdateTs());
    EXPECT_EQ(r.persistentFlag, 3);
    EXPECT_EQ(r.contact, "ops");
    ZQRC rc;
    EXPECT_EQ(text(r.getLongDescription(rc)), "a long description");
    EXPECT_EQ(rc, 0);
}

TEST_F(DirBaseStore, NewObjectsTakeDistinctRisingIds) {
    std::string last;
    for (int i = 0; i < 5; ++i) {
        TestStep s;
        create(s, ("step " + std::to_string(i)).c_str());
        const std::string id = text(s.getDIRId().toString());
        // Comparing as text equals comparing as numbers only because the ids are padded to ten
        // digits: "0000000009" sorts before "0000000010". The empty start value sorts before both.
        EXPECT_GT(id, last);
        last = id;
    }
}

TEST_F(DirBaseStore, SelectByConditionFetchesEveryRowInOrder) {
    // Stored out of order, so that "abc" below can only come from the ORDER BY.
    for (const char* name : {"c", "a", "b"}) {
        TestStep s;
        s.persistentFlag = 1;
        create(s, name);
    }
    TestStep other;
    create(other, "not wanted");
    // addParm gets the address of flag, and ODBC reads bound parameters at execution, so the
    // variable has to outlive SQLSelect.
    SQLSMALLINT flag = 1;
    DIRSelect select(db.table("BusinessView"), "WHERE persistentFlag = ? ORDER BY name");
    EXPECT_EQ(
        select.addParm(1, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &flag, 0, nullptr), 0);
    ZQOdbcCursor cursor;
    cursor.connection = &db.connection();
    ASSERT_EQ(DIRBase::SQLSelect(select, cursor), 0);
    TestStep row;
    ZQRC rc;
    std::string names;
    while (row.SQLFetch(select, cursor, rc)) names += text(row.getName());
    // SQLFetch ends the loop with 0; rc is what shows that the rows simply ran out and that no
    // fetch failed.
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(names, "abc");
    EXPECT_FALSE(row.isCreated());  // read
}

TEST_F(DirBaseStore, SelectIdReplacesTheConditionAndNullColumnsKeepTheirField) {
    storeRow("0000000077", "stored by hand");  // short description NULL
    TestStep row;
    ASSERT_EQ(row.setShortDescription("previous"), 0);
    // This condition matches no row, so fetching one below proves that SQLSelectId put its own
    // condition in place.
    DIRSelect select(db.table("BusinessView"), "WHERE 1 = 0");
    DIRId id(ZQSTRING("0000000077"));
    ZQOdbcCursor cursor;
    cursor.connection = &db.connection();
    ASSERT_EQ(DIRBase::SQLSelectId(select, id, cursor), 0);
    EXPECT_EQ(text(select.where), "WHERE rztid =?");
    ZQRC rc;
    ASSERT_EQ(row.SQLFetch(select, cursor, rc), 1);
    EXPECT_EQ(text(row.getName()), "stored by hand");
    // A NULL column leaves the field alone, so an object reused for several rows can still show a
    // value from an earlier one.
    EXPECT_EQ(text(row.getShortDescription()), "previous");
    EXPECT_EQ(row.SQLFetch(select, cursor, rc), 0);
    EXPECT_EQ(rc, 0);
}

// The id is copied at the call: an id changed or gone before the fetch
// still selects the row asked for, and the statement, cached with its copy,
// selects the next id asked for on another cursor.
TEST_F(DirBaseStore, SelectIdNeedsTheIdOnlyDuringTheCall) {
    storeRow("0000000081", "first");
    storeRow("0000000082", "second");
    // The first id comes back in the third round, after the statement ran for the second, so an id
    // left over in the cached statement would fetch the wrong row.
    for (const char* wanted : {"0000000081", "0000000082", "0000000081"}) {
        TestStep row;
        DIRSelect select(db.table("BusinessView"), "");
        ZQOdbcCursor cursor;
        cursor.connection = &db.connection();
        {
            // Braces are needed: with parentheses, DIRId id(ZQSTRING(wanted)) would declare a
            // function taking a parameter named wanted.
            DIRId id{ZQSTRING(wanted)};
            ASSERT_EQ(DIRBase::SQLSelectId(select, id, cursor), 0);
            id.setValue("0000000000");
        }
        ZQRC rc;
        ASSERT_EQ(row.SQLFetch(select, cursor, rc), 1) << wanted;
        EXPECT_EQ(text(row.getDIRId().toString()), wanted);
    }
}

TEST_F(DirBaseStore, ANameOfEightyCharactersOfTwoUnitsEachFetchesWhole) {
    std::string name;
    // Each character takes four bytes in UTF-8 and two units in UTF-16, so the name is 320 bytes
    // or 160 units long; a fetch buffer sized for 80 units would cut it in half. setName refuses a
    // name of that many bytes, so the row is stored by SQL.
    for (int i = 0; i < 80; ++i) name += "\xf0\x9f\x98\x80";  // outside the 16-bit range
    storeRow("0000000078", name.c_str());
    TestStep row;
    DIRId id(ZQSTRING("0000000078"));
    ASSERT_EQ(row.retrieveId(id), 0);
    EXPECT_EQ(text(row.getName()), name);
}

// The three common texts in any script, each up to its column's length, or
// empty, come back as stored (SQLite hands them over as the stored UTF-8,
// PostgreSQL as UTF-16).
TEST_F(DirBaseStore, CommonTextsOfAnyScriptComeBackWhole) {
    const auto repeated = [](const std::string& character, int times) {
        std::string all;
        for (int i = 0; i < times; ++i) all += character;
        return all;
    };
    struct Case {
        const char* id;
        std::string updatedBy, name, shortDescription;
    };
    // The repeated texts fill their columns of 128, 80 and 254 characters. At full length the
    // short description takes 762 bytes or 254 UTF-16 units in the second case, and 1016 bytes or
    // 508 units in the third, so a buffer counted in characters is too small for either form.
    const Case cases[] = {
        {"0000000091", "\xc3\xa9t\xc3\xa9", "na\xc3\xafve caf\xc3\xa9", "r\xc3\xa9sum\xc3\xa9 \xc3\xa0 jour"},
        {"0000000092", repeated("\xe6\x97\xa5", 128), repeated("\xe6\x9c\xac", 80),
         repeated("\xe8\xaa\x9e", 254)},
        {"0000000093", repeated("\xf0\x9f\x98\x80", 128), repeated("\xf0\x9f\x98\x80", 80),
         repeated("\xf0\x9f\x98\x81", 254)},
        {"0000000094", "x", "empty short description", ""},
    };
    for (const Case& c : cases)
        ASSERT_EQ(db.exec("INSERT INTO " + db.table("BusinessView") +
                          " (rztid, updated_by, update_ts, name, short_description, persistentFlag)"
                          " VALUES ('" + c.id + "', '" + ZQSTRING(c.updatedBy) +
                          "', CURRENT_TIMESTAMP, '" + ZQSTRING(c.name) + "', '" +
                          ZQSTRING(c.shortDescription) + "', 0)"),
                  0)
            << c.id;
    for (const Case& c : cases) {
        TestStep row;
        DIRId id{ZQSTRING(c.id)};
        ASSERT_EQ(row.retrieveId(id), 0) << c.id;
        EXPECT_EQ(trimmed(row.getUpdatedBy()), c.updatedBy) << c.id;  // may come back padded
        EXPECT_EQ(text(row.getName()), c.name) << c.id;
        EXPECT_EQ(text(row.getShortDescription()), c.shortDescription) << c.id;
    }
}

TEST_F(DirBaseStore, DeleteRemovesTheRowAndAMissingRowIsNoFailure) {
    TestStep s;
    create(s, "to go");
    DIRId id = s.getDIRId();
    ZQOdbcCursor cursor;
    cursor.connection = &db.connection();
    EXPECT_EQ(DIRBase::SQLDeleteId(db.table("BusinessView"), id, cursor), 0);
    EXPECT_EQ(steps(), 0);
    // Deleting again matches no row and still returns 0, so a caller cannot learn from the result
    // whether a row was there. Only the retrieve below reports that it is gone.
    EXPECT_EQ(DIRBase::SQLDeleteId(db.table("BusinessView"), id, cursor), 0);
    TestStep gone;
    EXPECT_TRUE(DIRBase::isNotFound(gone.retrieveId(id)));
}

TEST_F(DirBaseStore, NamesThatAreNoPlainIdentifiersNeverReachTheDatabase) {
    TestStep s;
    ASSERT_EQ(s.setName("x"), 0);
    short flag = 0;
    ZQOdbcCursor cursor;
    cursor.connection = &db.connection();
    DIRInsert badColumn(db.table("BusinessView"));
    // The name would close the column list and comment out the rest of the statement. add() still
    // takes it and returns 0; the refusal, with secondary code -113, comes from SQLInsert.
    EXPECT_EQ(badColumn.add("persistentFlag) VALUES (1); --", SQL_PARAM_INPUT, SQL_C_SSHORT,
                            SQL_SMALLINT, 0, 0, &flag, 0, nullptr),
              0);
    ZQRC rc = s.SQLInsert(1, badColumn, cursor);
    EXPECT_EQ(rc.GetSecondaryCode(), -113);
    DIRInsert badTable(db.prefix() + ".BusinessView x");
    EXPECT_EQ(s.SQLInsert(1, badTable, cursor).GetSecondaryCode(), -113);
    DIRSelect badSelect(db.prefix() + "; DROP TABLE x", "");
    EXPECT_EQ(DIRBase::SQLSelect(badSelect, cursor).GetSecondaryCode(), -113);
    EXPECT_EQ(steps(), 0);
    // A refused insert leaves no id behind in the object.
    EXPECT_TRUE(s.getDIRId().isUnset());
}

TEST_F(DirBaseStore, EachBackEndHasItsOwnTextAndABareTableTakesTheConfiguredPrefix) {
    DIRSelect qualified(db.table("BusinessView"), "");
    qmd::RowStatementText onDatabase, standard, bare;
    ASSERT_EQ(qmd::selectStatement(db.connection(), qualified, onDatabase), 0);
    // selectStatement builds text from the connection's dialect, so a connection that was never
    // opened will do here.
    ZQOdbcConnect unconnected;  // answers with the standard dialect
    ASSERT_EQ(qmd::selectStatement(unconnected, qualified, standard), 0);
    EXPECT_NE(text(standard->sql).find("FOR READ ONLY"), std::string::npos);
    EXPECT_EQ(text(onDatabase->sql).find("FOR READ ONLY"), std::string::npos);
    DIRSelect bareSelect("BusinessView", "");
    ASSERT_EQ(qmd::selectStatement(db.connection(), bareSelect, bare), 0);
    EXPECT_EQ(text(bare->prefix), text(db.prefix()));
    // Once the prefix is filled in, the bare and the qualified table name give the same statement.
    EXPECT_EQ(text(bare->sql), text(onDatabase->sql));
}

class DirBaseInsert : public DirBaseStore {};

TEST_F(DirBaseInsert, ATakenIdMovesTheAllocatorPastTheHighestStoredId) {
    storeRow("0000000001", "by hand 1");
    storeRow("0000000041", "by hand 41");
    TestStep s;
    // The allocator's first id, 1, is taken. The next try does not go on to 2 but past the highest
    // stored id, 41, and gives 42; the object after that gets 43 without a clash.
    create(s, "new");
    EXPECT_EQ(text(s.getDIRId().toString()), "0000000042");
    TestStep next;
    create(next, "next");
    EXPECT_EQ(text(next.getDIRId().toString()), "0000000043");
}

TEST_F(DirBaseInsert, ADuplicateNameIsReturnedAndTheObjectStaysNew) {
    TestStep first;
    create(first, "same");
    TestStep second;
    ASSERT_EQ(second.setName("same"), 0);
    ZQRC rc = second.create();
    // A duplicate key can mean a taken id, which another id cures, or a taken name, which none
    // does. This is the second kind, so the failure has to reach the caller.
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlDuplicateKey);
    EXPECT_TRUE(second.getDIRId().isUnset());  // no id of a row that is not there
    EXPECT_THROW(second.isCreated(), ZQRC);     // not marked stored
    EXPECT_EQ(steps(), 1);
}

TEST_F(DirBaseInsert, AnObjectStoredUnderItsOwnIdKeepsItAndGetsTheDuplicate) {
    TestStep first;
    create(first, "first");
    TestStep again;
    ASSERT_EQ(again.setName("again"), 0);
    again.setId(first.getDIRId());
    // create(0) stores under the id the object already holds instead of allocating one. The clash
    // is therefore final, and the id stays as the caller set it, unlike the unset id after a
    // failed create().
    EXPECT_EQ(again.create(0).GetSecondaryCode(), kSqlDuplicateKey);
    EXPECT_TRUE(again.getDIRId() == first.getDIRId());
    EXPECT_EQ(steps(), 1);
}

TEST_F(DirBaseInsert, RetriesAfterTakenIdsAreBounded) {
    // Taken ids the allocator gives next, and a highest id without digits,
    // so that moving past the highest id does not help.
    for (const char* id : {"0000000001", "0000000002", "0000000003", "ZZZZZZZZZZ"})
        storeRow(id, id);
    TestStep s;
    ASSERT_EQ(s.setName("new"), 0);
    // Id 0000000004 is free, yet create() gives up before reaching it and returns the last
    // duplicate with a comment of its own.
    ZQRC rc = s.create();
    EXPECT_EQ(rc.GetSecondaryCode(), kSqlDuplicateKey);
    EXPECT_NE(text(rc.GetComment()).find("no free object id"), std::string::npos);
    EXPECT_TRUE(s.getDIRId().isUnset());
    EXPECT_EQ(steps(), 4);
}

TEST_F(DirBaseInsert, ARetriedInsertKeepsTheUnitOfWork) {
    TestStep a;
    create(a, "a");  // not committed
    // The next id the allocator gives is taken by a row stored by hand.
    DIRId taken;
    // stoull reads base ten, so the leading zeros do not make the id octal: "0000000001" gives 1,
    // and setNumber pads 2 to "0000000002".
    taken.setNumber(std::stoull(text(a.getDIRId().toString())) + 1);
    storeRow(taken.getValue(), "by hand");
    TestStep b;
    // PostgreSQL refuses further statements in a transaction after one has failed, so a retry
    // needs more than a new INSERT, and rolling back the whole transaction would lose the
    // uncommitted row a.
    create(b, "b");  // fails once with -803, then succeeds
    EXPECT_FALSE(b.getDIRId() == taken);
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(steps(), 3);  // a, the hand-made row and b: nothing was rolled back
}

TEST_F(DirBaseInsert, ALongDescriptionThatCannotBeStoredFailsTheInsert) {
    TestStep s;
    ASSERT_EQ(s.setName("described"), 0);
    // The setter returns nothing to check, so a text that is too long comes to light only at
    // create().
    s.setLongDescription(ZQSTRING(std::string(128001, 'd')));
    ZQRC rc = s.create();
    EXPECT_EQ(rc, qmd::kTooLong);
    EXPECT_NE(text(rc.GetComment()).find("called by DIRBase::SQLInsert"), std::string::npos);
    EXPECT_THROW(s.isCreated(), ZQRC);
}

class DirBaseUpdate : public DirBaseStore {};

TEST_F(DirBaseUpdate, UpdateWritesTheRowWithALaterStamp) {
    TestStep s;
    create(s, "before");
    // A copy, since update() gives the object a new stamp.
    const TimeStamp created = s.getUpdateTs();
    ASSERT_EQ(s.setName("after"), 0);
    s.contact = "new contact";
    s.setLongDescription("described later");
    ASSERT_EQ(s.update(), 0);
    EXPECT_TRUE(s.getUpdateTs() > created);
    TestStep r;
    DIRId id = s.getDIRId();
    ASSERT_EQ(r.retrieveId(id), 0);
    EXPECT_EQ(text(r.getName()), "after");
    EXPECT_EQ(r.contact, "new contact");
    // The object must hold exactly the stamp that was stored, because the next update() finds its
    // row by it.
    EXPECT_TRUE(r.getUpdateTs() == s.getUpdateTs());
    ZQRC rc;
    EXPECT_EQ(text(r.getLongDescription(rc)), "described later");
}

TEST_F(DirBaseUpdate, RepeatedUpdatesWithinASecondAllSucceedWithRisingStamps) {
    TestStep s;
    create(s, "busy");
    for (int i = 0; i < 3; ++i) {
        const TimeStamp before = s.getUpdateTs();
        ASSERT_EQ(s.update(), 0) << i;
        // The stamp has to rise even when the clock has not moved on; were it equal, an object
        // read before the update would still match the row and could overwrite it.
        EXPECT_TRUE(s.getUpdateTs() > before) << i;
    }
}

TEST_F(DirBaseUpdate, AStaleObjectGets3119AndTheOtherWriteStays) {
    TestStep s;
    create(s, "shared");
    DIRId id = s.getDIRId();
    TestStep a, b;
    ASSERT_EQ(a.retrieveId(id), 0);
    ASSERT_EQ(b.retrieveId(id), 0);  // both read the same stamp, within the second
    a.contact = "from a";
    // This moves the stored stamp on. The update from b still looks for the old one, matches no
    // row (hence secondary code 100) and writes nothing.
    ASSERT_EQ(a.update(), 0);
    b.contact = "from b";
    ZQRC rc = b.update();
    EXPECT_EQ(rc, qmd::kChangedSinceRead);
    EXPECT_EQ(rc.GetDomain(), ZQRC::WhsQMD);
    EXPECT_EQ(rc.GetSecondaryCode(), 100);
    EXPECT_EQ(text(rc.GetMethodName()), "DIRBase::SQLUpdate");
    EXPECT_EQ(text(rc.GetExecutableName()), "QMDPDIRO");
    // The tokens name the table and the object for the message text.
    EXPECT_EQ(text(rc.token(0)), "BusinessView");
    EXPECT_EQ(text(rc.token(1)), "shared");
    TestStep r;
    ASSERT_EQ(r.retrieveId(id), 0);
    EXPECT_EQ(r.contact, "from a");
    // Read again, the loser's change goes in.
    ASSERT_EQ(b.retrieveId(id), 0);
    // The second retrieve replaced b's unsaved "from b" with "from a" and brought the current
    // stamp. A change must be made after the read, or the read wipes it out.
    b.persistentFlag = 9;
    ASSERT_EQ(b.update(), 0);
    ASSERT_EQ(r.retrieveId(id), 0);
    EXPECT_EQ(r.contact, "from a");
    EXPECT_EQ(r.persistentFlag, 9);
}

TEST_F(DirBaseUpdate, AnUpdateOfADeletedRowGets3119) {
    TestStep s;
    create(s, "deleted meanwhile");
    DIRId id = s.getDIRId();
    TestStep other;
    ASSERT_EQ(other.retrieveId(id), 0);
    ASSERT_EQ(other.remove(), 0);
    // A deleted row gives the same code as a changed one, as in both cases no row matches id and
    // stamp; only another retrieve tells them apart.
    EXPECT_EQ(s.update(), qmd::kChangedSinceRead);
}

}  // namespace
