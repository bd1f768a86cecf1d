// The lists: the object as its own cursor, the warehouse filters, the lists
// by kind and by database, and the migration walks over rows in the older
// password and connect-string forms.
#include <gtest/gtest.h>

#include "irtesting.h"

namespace {

using irtest::IRDatabase;
using Names = std::vector<std::string>;

// Walks lists in which one InformationResource object is both the cursor and the row it stands on.
// A listFirst method opens a selection and loads its first row, a listNext method loads the next,
// and the end gives kNotFound and unloads the object. Rows are written with writeRow, outside the
// class under test, so they can also have the older password forms. The last test runs three
// migration walks over such rows in a fixed order and compares the stored columns and the loaded
// values.
class InformationResourceLists : public IRDatabase {
protected:
    // Sources a1, c3 and targets b2, d4, of kinds family and Oracle.
    void writeFour() {
        writeRow({.id = "0000000001", .name = "a1"});
        writeRow({.id = "0000000002", .name = "b2", .dbType = "Oracle", .subdbType = "Oracle",
                  .isWarehouse = 1});
        writeRow({.id = "0000000003", .name = "c3", .dbType = "Oracle", .subdbType = "Oracle"});
        writeRow({.id = "0000000004", .name = "d4", .isWarehouse = 1, .hostName = "h"});
    }
};

TEST_F(InformationResourceLists, AnEmptyTableEndsAtOnceAndLeavesNoList) {
    InformationResource ir;
    // No list is open yet, which is a different answer from the end of a list. A first call that
    // finds nothing leaves the same state, as the listNext after it shows.
    ZQRC rc = ir.listNext();
    EXPECT_EQ(rc, qmd::kNoListing);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::listNext"));
    rc = ir.listFirst();
    EXPECT_EQ(rc, qmd::kNotFound);
    EXPECT_EQ(rc.GetMethodName(), ZQSTRING("InformationResource::listFirst"));
    EXPECT_EQ(rc.token(0), ZQSTRING("InformationResource"));
    EXPECT_EQ(ir.listNext(), qmd::kNoListing);
    EXPECT_EQ(ir.listFirstUnEncrypted(), qmd::kNotFound);
    EXPECT_EQ(ir.listNextUnEncrypted(), qmd::kNoListing);
    EXPECT_TRUE(ir.listFirstWarehouse().token(0).empty()) << "the filtered lists end without tokens";
}

TEST_F(InformationResourceLists, PlainAndFilteredListsInNameOrder) {
    writeFour();
    InformationResource ir;
    EXPECT_EQ(walk(ir, ir.listFirst(), &InformationResource::listNext), (Names{"a1", "b2", "c3", "d4"}));
    EXPECT_FALSE(ir.isStored()) << "the end leaves nothing loaded";
    EXPECT_EQ(ir.update(), qmd::kNotStored);
    EXPECT_EQ(walk(ir, ir.listFirstWarehouse(), &InformationResource::listNextWarehouse),
              (Names{"b2", "d4"}));
    EXPECT_EQ(walk(ir, ir.listFirstNonWarehouse(), &InformationResource::listNextNonWarehouse),
              (Names{"a1", "c3"}));
    // listNext filters nothing, also on a list opened for sources.
    EXPECT_EQ(walk(ir, ir.listFirstNonWarehouse(), &InformationResource::listNext),
              (Names{"a1", "b2", "c3", "d4"}));
    // The kind is part of the selection itself, so the plain listNext is enough here, unlike the
    // warehouse flag, which needs its own next method.
    EXPECT_EQ(walk(ir, ir.listFirstdbType("Oracle"), &InformationResource::listNext),
              (Names{"b2", "c3"}));
    EXPECT_EQ(ir.listFirstdbType("Oracle' OR 'a' = 'a"), qmd::kNotFound) << "a value, not SQL";
}

TEST_F(InformationResourceLists, OnlyTargetsOfTheHostDatabaseAndSubKind) {
    writeFour();
    // e5 is a target on the same host as d4 and differs in the sub-kind, so it shows that the
    // sub-kind is compared.
    writeRow({.id = "0000000005", .name = "e5", .subdbType = "KVT NT", .isWarehouse = 1, .hostName = "h"});
    InformationResource ir;
    ZQSTRING systemDb("h.DB");
    EXPECT_EQ(walk(ir, ir.listFirstBySystemDB(systemDb, IR_SDBTYPE_KVTFAMILY), &InformationResource::listNext),
              Names{"d4"});
    // One letter more must not match, so the name is compared whole.
    ZQSTRING other("h.DBB");
    EXPECT_EQ(ir.listFirstBySystemDB(other, IR_SDBTYPE_KVTFAMILY), qmd::kNotFound);
}

// A list still held is freed: the new selection applies, not the old one.
TEST_F(InformationResourceLists, AListFirstMethodStartsItsOwnSelection) {
    writeFour();
    InformationResource ir;
    // Leaves a list of four rows standing on a1; continued instead of replaced, it would bring d4
    // into the result below.
    ASSERT_EQ(ir.listFirst(), 0);
    EXPECT_EQ(walk(ir, ir.listFirstdbType("Oracle"), &InformationResource::listNext),
              (Names{"b2", "c3"}));
    ASSERT_EQ(ir.listFirstdbType("no kind"), qmd::kNotFound);
    EXPECT_EQ(ir.listNext(), qmd::kNoListing);
}

// Rows updated between the calls, renamed past the rows still to come,
// are delivered once each, and each list row can be updated.
TEST_F(InformationResourceLists, UpdatesBetweenTheCallsChangeNothingInTheList) {
    writeFour();
    InformationResource ir;
    Names seen;
    for (ZQRC rc = ir.listFirst(); rc == 0; rc = ir.listNext()) {
        seen.push_back(ir.getName().toAscii());
        // The old name is noted before the change. As za1 sorts behind d4, a list read from the
        // live rows would meet it again and, with another z put in front each time, would not end.
        ASSERT_EQ(ir.setName("z" + seen.back()), 0);
        ASSERT_EQ(ir.update(), 0) << seen.back();
    }
    EXPECT_EQ(seen, (Names{"a1", "b2", "c3", "d4"}));
    EXPECT_EQ(walk(ir, ir.listFirst(), &InformationResource::listNext),
              (Names{"za1", "zb2", "zc3", "zd4"}));
}

TEST_F(InformationResourceLists, AListedDefinitionKnowsItsOwnTables) {
    writeFour();
    ASSERT_EQ(db.exec("INSERT INTO " + db.table("relationship") +
                      " (relation_name, source_rztid, target_rztid) VALUES ('IR_TO_DR_Rel', '0000000003', 'T000000001')"),
              0);
    InformationResource ir;
    ZQRC rc = ir.listFirst();
    std::vector<int> counts;
    // One object serves four rows. c3 has the one link and d4 none, so a table list kept from the
    // former row would show as a wrong count.
    for (; rc == 0; rc = ir.listNext()) {
        ZQRC read;
        counts.push_back(ir.getDataResourceList(read)->entries(read));
        EXPECT_EQ(read, 0);
    }
    EXPECT_EQ(counts, (std::vector<int>{0, 0, 1, 0}));
}

// The migration walks, called as the control-database migration calls
// them, bring rows of the older forms to the current ones.
TEST_F(InformationResourceLists, TheMigrationWalksBringOlderRowsToTheCurrentForms) {
    std::string olderClear;
    const std::string older = irtest::olderForm(olderClear);
    // In these rows encrypted is 0 for a password in clear, 1 for the older enciphered form and 2
    // for the current one. The first three rows give the walks their work, and the fourth has no
    // password to convert.
    writeRow({.id = "0000000001", .name = "clear", .password = "open", .encrypted = 0,
              .connectString = "DSN=a"});
    writeRow({.id = "0000000002", .name = "older", .password = older, .encrypted = 1});
    writeRow({.id = "0000000003", .name = "connect", .encrypted = 2, .binaryPassword = std::string(),
              .connectString = "DSN=c"});
    writeRow({.id = "0000000004", .name = "clear empty", .encrypted = 0});

    // 1: passwords in the older enciphered form.
    InformationResource walk1;
    for (ZQRC rc = walk1.listFirstEncryptedNonBinary(); rc == 0; rc = walk1.listNext()) {
        const ZQSTRING old = walk1.getOldPassword();
        if (old.empty()) continue;
        // getOldPassword gives the clear text of the older form; setting it and updating stores
        // the current form and moves encrypted from 1 to 2.
        ASSERT_EQ(walk1.setPassword(old), 0);
        ASSERT_EQ(walk1.update(), 0);
    }
    // 2: passwords in clear.
    InformationResource walk2;
    for (ZQRC rc = walk2.listFirstUnEncrypted(); rc == 0; rc = walk2.listNextUnEncrypted()) {
        const ZQSTRING old = walk2.getOldPassword();
        // The step to the next row is in the loop head, so continue still moves on. The row "clear
        // empty" is skipped here and therefore stays at 0.
        if (old.empty()) continue;
        (void)walk2.setPassword(old);  // the migration tests the update only
        ASSERT_EQ(walk2.update(), 0);
    }
    // 3: connect strings in clear, then the clear column emptied.
    InformationResource walk3;
    for (ZQRC rc = walk3.listFirstConnectNotMigrated(); rc == 0; rc = walk3.listNext())
        (void)walk3.update();  // the migration does not test it
    // Has to come after the third walk, which takes DSN=c of the row "connect" from this column;
    // emptied earlier, the string would be lost.
    ASSERT_EQ(db.exec("UPDATE " + db.table("inforesource") + " SET ODBCConnectString = ''"), 0);
    ASSERT_EQ(db.connection().commit(), 0);

    struct Expected {
        const char* name;
        int encrypted;
        std::u16string password;
        std::u16string connect;
        bool neverWritten = false;  // its BinaryPassword stays NULL
    };
    for (const Expected& e : {Expected{"clear", 2, u"open", u"DSN=a"},
                              Expected{"older", 2, std::u16string(olderClear.begin(), olderClear.end()), u""},
                              Expected{"connect", 2, u"", u"DSN=c"},
                              Expected{"clear empty", 0, u"", u"", true}}) {
        EXPECT_EQ(storedNumber("encrypted", e.name), e.encrypted) << e.name;
        EXPECT_EQ(storedText("password", e.name), "") << e.name;
        EXPECT_EQ(storedText("ODBCConnectString", e.name), "") << e.name;
        // Three outcomes: NULL where no update ran, empty bytes for an updated row without a
        // password, and the enciphered form otherwise. NULL is turned into a marker text so that
        // it differs from an empty value.
        const std::string binary = e.neverWritten     ? "<null>"
                                   : e.password.empty() ? std::string()
                                                        : irtest::storedForm(e.password);
        EXPECT_EQ(storedBytes("BinaryPassword", e.name).value_or("<null>"), binary) << e.name;
        InformationResource loaded;
        ASSERT_EQ(loaded.retrieve(e.name), 0);
        EXPECT_EQ(loaded.getPassword(), ZQSTRING(e.password)) << e.name;
        EXPECT_EQ(loaded.getODBCConnectStringOld(), ZQSTRING(e.connect)) << e.name;
    }
    InformationResource again;
    EXPECT_EQ(again.listFirstUnEncrypted(), 0) << "a row without password keeps its form";
    EXPECT_EQ(again.getName(), ZQSTRING("clear empty"));
    EXPECT_EQ(again.listNextUnEncrypted(), qmd::kNotFound);
}

}  // namespace
