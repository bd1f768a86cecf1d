// The secrets of an older control database moved to their current forms:
// every user password from a reversible form to the one-way verifier, each
// user logging on with its old password; the items "DSN=", "UID=" and
// "PWD=" cut out of connect strings (a braced value read as ODBC writes
// it) into the source's fields, the password enciphered; no password left
// in clear anywhere in the database.
#include <gtest/gtest.h>

#include "InformationResource.h"
#include "ZQUser.h"
#include "controlmigrationtesting.h"
#include "secretmigration.h"

namespace {

using progtest::text;
using r3test::Form;
using r6test::q;

struct SplitCase {
    const char* connect;
    const char* dsn;
    const char* uid;
    const char* pwd;
    const char* rest;
};

const SplitCase kSplits[] = {
    {"DSN=SALES;UID=clerk;PWD=s3cret;", "SALES", "clerk", "s3cret", ""},
    {"DSN=SALES;UID=clerk;PWD=********;CODEPAGE=1208;", "SALES", "clerk", "********", "CODEPAGE=1208;"},
    {"UID=clerk;DSN=SALES", "SALES", "clerk", "", ""},
    {"A=1;PWD=x", "", "", "x", "A=1;"},
    {"DRIVER={A;B};DATABASE=x", "", "", "", "DRIVER={A;B};DATABASE=x"},
    {"PWD={a;b}}c};DSN=X;", "X", "", "a;b}c", ""},
    {"PWD={a;UID=b};K=1", "", "", "a;UID=b", "K=1"},
    {"XDSN=1;DSN=2;", "2", "", "", "XDSN=1;"},
    {"DSN=a;DSN=b;", "a", "", "", "DSN=b;"},
    {"dsn=lower;PWD=;", "", "", "", "dsn=lower;"},
    {"PWD={open;x", "", "", "open;x", ""},
    {"", "", "", "", ""},
};

TEST(ConnectStringMigrationItems, TheThreeItemsAreCutAtTheirPlaces) {
    for (const SplitCase& c : kSplits) {
        SCOPED_TRACE(c.connect);
        const ConnectStringItems items = splitConnectString(c.connect);
        EXPECT_EQ(text(items.dsn), c.dsn);
        EXPECT_EQ(text(items.uid), c.uid);
        EXPECT_EQ(text(items.pwd), c.pwd);
        EXPECT_EQ(text(items.rest), c.rest);
    }
}

class SecretMigration : public cmtest::MigrationFixture {
protected:
    // A source with a connect string in clear and the given fields.
    void connected(const std::string& id, const std::string& name, const std::string& connect,
                   const std::string& dbName = "", const std::string& userId = "") {
        plainSource(id, name,
                    {{"ODBCConnectString", q(connect)}, {"useODBCConnectStr", "1"}, {"dbName", q(dbName)},
                     {"userid", q(userId)}, {"encrypted", "0"}});
    }
};

class ConnectStringMigration : public SecretMigration {};

// The rows of the tables that hold the password in clear (the control file
// and its log are the whole migration's, which folds them).
std::vector<std::string> inTables(std::vector<std::string> found) {
    std::erase_if(found, [](const std::string& where) { return where == "file" || where == "log"; });
    return found;
}

TEST_F(ConnectStringMigration, ValuesMoveToTheSourceAndTheItemsLeaveTheString) {
    connected("c1", "ALL THREE", "DSN=SALES;UID=clerk;PWD=Cs1#pw;");
    connected("c2", "MASKED", "DSN=SALES;UID=clerk;PWD=********;CODEPAGE=1208;");
    connected("c3", "KEEPS", "UID=other;DSN=OTHER;PWD=Cs3#pw", "OWN", "owner");
    connected("c4", "BRACED", "PWD={Cs4;x}}y};DSN=B;");
    connected("c5", "EMPTY", "");
    const auto untouched = older.rows("inforesource");
    const ZQRC rc = migrateSourceConnectStrings();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    ASSERT_EQ(db.connection().commit(), 0);

    struct Want {
        const char* name;
        const char* dbName;
        const char* userId;
        const char* password;
        const char* connect;
        int flag;
    };
    for (const Want& w : {Want{"ALL THREE", "SALES", "clerk", "Cs1#pw", "", 0},
                          Want{"MASKED", "SALES", "clerk", "", "CODEPAGE=1208;", 1},
                          Want{"KEEPS", "OWN", "owner", "Cs3#pw", "", 0},
                          Want{"BRACED", "B", "", "Cs4;x}y", "", 0},
                          Want{"EMPTY", "", "", "", "", 1}}) {
        SCOPED_TRACE(w.name);
        InformationResource ir;
        const ZQRC found = ir.retrieve(w.name);
        ASSERT_EQ(found, 0) << progtest::everything(found);
        EXPECT_EQ(text(ir.getDbName()), w.dbName);
        EXPECT_EQ(text(ir.getUserId()), w.userId);
        EXPECT_EQ(text(ir.getPassword()), w.password);
        EXPECT_EQ(text(ir.getODBCConnectStringOld()), w.connect);
        EXPECT_EQ(ir.getUseODBCConnectString(), w.flag);
    }
    EXPECT_EQ(form("inforesource", "c1"), "2");
    EXPECT_EQ(count("inforesource", "WHERE ODBCConnectString <> ''"), 0);
    // The source without a connect string is not stored again.
    std::vector<std::string> emptyBefore, emptyAfter;
    for (const auto& row : untouched)
        if (row.find("rztid=c5") != std::string::npos) emptyBefore.push_back(row);
    for (const auto& row : older.rows("inforesource"))
        if (row.find("rztid=c5") != std::string::npos) emptyAfter.push_back(row);
    EXPECT_EQ(emptyAfter, emptyBefore);
    for (const char* clear : {"Cs1#pw", "Cs3#pw", "Cs4;x}y", "Cs4;x}}y"})
        EXPECT_EQ(inTables(foundIn(clear)), std::vector<std::string>{}) << clear;
}

TEST_F(ConnectStringMigration, AFailedUpdateIsTheResult) {
    connected("c1", "FIRST", "DSN=ONE;");
    connected("c2", "SECOND", "DSN=TWO;PWD=Cs2#pw");
    ASSERT_EQ(db.refuseUpdates("inforesource", "SECOND"), 0);
    EXPECT_NE(migrateSourceConnectStrings(), 0);
}

class PasswordMigration : public SecretMigration {};

TEST_F(PasswordMigration, EveryReversibleFormBecomesTheVerifier) {
    struct User {
        const char* id;
        const char* name;
        r3test::Password password;
        const char* endsIn;
    };
    const User users[] = {
        {"U0", "user clear", password(Form::Clear, "Pu0#clear"), "3"},
        {"U1", "user older", password(Form::Older, "Pu1#old"), "3"},
        {"U2", "user binary", password(Form::Binary, "Pu2#bin"), "3"},
        {"UE", "user empty", password(Form::Clear, ""), "0"},
    };
    for (const User& u : users) userWithPassword(u.id, u.name, u.password);
    const ZQRC rc = migrateUserPasswords();
    ASSERT_EQ(rc, 0) << progtest::everything(rc);
    ASSERT_EQ(db.connection().commit(), 0);
    const auto once = older.rows("zquser");
    for (const User& u : users) {
        SCOPED_TRACE(u.name);
        EXPECT_EQ(form("zquser", u.id), u.endsIn);
        if (u.password.clear.empty()) continue;
        ZQUser user;
        ASSERT_EQ(user.retrieve(u.name), 0);
        EXPECT_EQ(user.verifyPassword(u.password.clear), 1);
        EXPECT_EQ(user.verifyPassword(u.password.clear + "x"), 0);
        EXPECT_EQ(inTables(foundIn(u.password.clear)), std::vector<std::string>{});
    }
    // Again: the users in form 3 are not listed, the empty one is left as it is.
    ASSERT_EQ(migrateUserPasswords(), 0);
    ASSERT_EQ(db.connection().commit(), 0);
    EXPECT_EQ(older.rows("zquser"), once);
}

TEST_F(PasswordMigration, AFailedUpdateIsTheResult) {
    userWithPassword("U0", "first", password(Form::Clear, "Pf0#clear"));
    userWithPassword("U1", "second", password(Form::Binary, "Pf1#bin"));
    ASSERT_EQ(db.refuseUpdates("zquser", "second"), 0);
    EXPECT_NE(migrateUserPasswords(), 0);
}

}  // namespace
