// GRANT and REVOKE on the SQL store: the authority rows of SYSCAT on both
// stores, and on PostgreSQL the table privileges of a role of the server
// granted natively as well.
#include <unistd.h>

#include "SqlStoreTesting.h"
#include "kvtnumbers.h"

namespace {

using namespace kvtstoretest;

// Adds the table ADM.T1 to the database of the base class. Its columns matter to the column
// privileges: ID has the number 0 and NAME the number 1.
class SqlFrontAuth : public StoreDatabase {
protected:
    void SetUp() override {
        // The base class goes first, since the CREATE TABLE runs on its session.
        StoreDatabase::SetUp();
        ASSERT_EQ(m_session.run("CREATE TABLE ADM.T1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))"), 0)
            << m_session.lastMessage();
    }
    // Gives one line for each row of the grantee, or an empty string when there is none. After the
    // grantee type, U or G, come control, alter, delete, index, insert, select, references and
    // update: Y is held, G is held with the grant option, N is not held. So "U|N|N|N|N|Y|Y|N|N" is
    // a user with INSERT and SELECT.
    std::string tabauth(const std::string& grantee) {
        return m_session.rows("SELECT GRANTEETYPE, CONTROLAUTH, ALTERAUTH, DELETEAUTH, INDEXAUTH, INSERTAUTH, SELECTAUTH, "
                              "REFAUTH, UPDATEAUTH FROM SYSCAT.TABAUTH WHERE GRANTEE = '" + grantee + "'");
    }
};

// The steps build on each other: BOB's single row gains and loses privileges from one statement to
// the next, so their order matters.
TEST_F(SqlFrontAuth, TablePrivilegesAreRecordedGrantedAndRevoked) {
    ASSERT_EQ(m_session.run("GRANT SELECT, INSERT ON TABLE ADM.T1 TO USER BOB"), 0) << m_session.lastMessage();
    EXPECT_EQ(tabauth("BOB"), "U|N|N|N|N|Y|Y|N|N\n");
    // Without the word USER, BOB is still recorded as a user. The grant joins his existing row,
    // where DELETE alone becomes G and the earlier privileges stay Y.
    ASSERT_EQ(m_session.run("GRANT DELETE ON ADM.T1 TO BOB WITH GRANT OPTION"), 0) << m_session.lastMessage();
    EXPECT_EQ(tabauth("BOB"), "U|N|N|G|N|Y|Y|N|N\n");
    // ALL leaves CONTROL at N, and PUBLIC is recorded with the type of a group.
    ASSERT_EQ(m_session.run("GRANT ALL PRIVILEGES ON TABLE ADM.T1 TO GROUP STAFF, PUBLIC"), 0) << m_session.lastMessage();
    EXPECT_EQ(tabauth("STAFF"), "G|N|Y|Y|Y|Y|Y|Y|Y\n");
    EXPECT_EQ(tabauth("PUBLIC"), "G|N|Y|Y|Y|Y|Y|Y|Y\n");
    // Privileges on columns go to SYSCAT.COLAUTH, one row for each column and privilege, with R
    // for REFERENCES and U for UPDATE.
    ASSERT_EQ(m_session.run("GRANT UPDATE (NAME), REFERENCES (ID) ON TABLE ADM.T1 TO USER CAROL"), 0)
        << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT COLNAME, COLNO, PRIVTYPE, GRANTABLE FROM SYSCAT.COLAUTH WHERE GRANTEE = 'CAROL' "
                             "ORDER BY COLNAME"),
              "ID|0|R|N\nNAME|1|U|N\n");
    EXPECT_EQ(m_session.run("REVOKE INSERT ON TABLE ADM.T1 FROM USER BOB"), 0) << m_session.lastMessage();
    EXPECT_EQ(tabauth("BOB"), "U|N|N|G|N|N|Y|N|N\n");
    // The revoke before has set INSERT to N, so repeating it is answered as not held.
    EXPECT_EQ(m_session.run("REVOKE INSERT ON TABLE ADM.T1 FROM USER BOB"), KVT_STORE_NOT_HELD);
    // ALL succeeds although BOB holds only DELETE and SELECT by now, and the row goes once nothing
    // is left in it.
    EXPECT_EQ(m_session.run("REVOKE ALL PRIVILEGES ON TABLE ADM.T1 FROM USER BOB"), 0) << m_session.lastMessage();
    EXPECT_EQ(tabauth("BOB"), "");
    EXPECT_EQ(m_session.run("REVOKE UPDATE (NAME) ON TABLE ADM.T1 FROM USER CAROL"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT COLNAME FROM SYSCAT.COLAUTH WHERE GRANTEE = 'CAROL'"), "ID\n");

    EXPECT_EQ(m_session.run("GRANT SELECT ON TABLE ADM.NOPE TO USER BOB"), KVT_STORE_NOT_FOUND);
    EXPECT_EQ(m_session.run("GRANT UPDATE (NOPE) ON TABLE ADM.T1 TO USER BOB"), KVT_STORE_COLUMN_NOT_FOUND);
    // BIND is no privilege of a table, so the statement fails as a syntax error although ADM.T1
    // exists.
    EXPECT_EQ(m_session.run("GRANT BIND ON TABLE ADM.T1 TO USER BOB"), KVT_PARSE_SYNTAX);
    // Dropping the table takes its privileges with it.
    ASSERT_EQ(m_session.run("DROP TABLE ADM.T1"), 0);
    // STAFF, PUBLIC and CAROL's REFERENCES on ID are still recorded when the table is dropped, so
    // both counts have rows to lose.
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TABAUTH WHERE TABNAME = 'T1'"), "0\n");
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.COLAUTH WHERE TABNAME = 'T1'"), "0\n");
}

TEST_F(SqlFrontAuth, OtherObjectsKeepTheirOwnAuthorities) {
    ASSERT_EQ(m_session.run("GRANT CONNECT, CREATETAB ON DATABASE TO USER BOB"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT CONNECTAUTH, CREATETABAUTH, DBADMAUTH FROM SYSCAT.DBAUTH WHERE GRANTEE = 'BOB'"),
              "Y|Y|N\n");
    ASSERT_EQ(m_session.run("REVOKE CONNECT ON DATABASE FROM USER BOB"), 0) << m_session.lastMessage();
    // The row stays with CONNECT at N, because CREATETAB is still held.
    EXPECT_EQ(m_session.rows("SELECT CONNECTAUTH, CREATETABAUTH FROM SYSCAT.DBAUTH WHERE GRANTEE = 'BOB'"), "N|Y\n");
    ASSERT_EQ(m_session.run("GRANT USE OF TABLESPACE USERSPACE1 TO USER BOB WITH GRANT OPTION"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT USEAUTH FROM SYSCAT.TBSPACEAUTH WHERE GRANTEE = 'BOB'"), "G\n");
    EXPECT_EQ(m_session.run("GRANT USE OF TABLESPACE NOPE TO USER BOB"), KVT_STORE_NOT_FOUND);
    ASSERT_EQ(m_session.run("GRANT CREATEIN, DROPIN ON SCHEMA ADM TO USER BOB"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT ALTERINAUTH, CREATEINAUTH, DROPINAUTH FROM SYSCAT.SCHEMAAUTH WHERE GRANTEE = 'BOB'"),
              "N|Y|Y\n");
    ASSERT_EQ(m_session.run("CREATE INDEX ADM.I1 ON ADM.T1 (NAME)"), 0);
    ASSERT_EQ(m_session.run("GRANT CONTROL ON INDEX ADM.I1 TO USER BOB"), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT CONTROLAUTH FROM SYSCAT.INDEXAUTH WHERE GRANTEE = 'BOB'"), "Y\n");
    EXPECT_EQ(m_session.run("GRANT EXECUTE ON PACKAGE ADM.NOPKG TO USER BOB"), KVT_STORE_NOT_FOUND);
    ASSERT_EQ(m_session.run("DROP INDEX ADM.I1"), 0);
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.INDEXAUTH WHERE GRANTEE = 'BOB'"), "0\n");
}

// A role of the PostgreSQL server gets the table privilege natively too.
TEST_F(SqlFrontAuth, ARoleOfTheServerIsGrantedNatively) {
    if (onSqlite()) GTEST_SKIP() << "SQLite has no roles: it records privileges and enforces none";
    const zqtest::PostgresServer server = zqtest::postgresServer();
    // Roles belong to the whole server, so they are made and dropped over a connection of their
    // own with the server's user.
    CliConnection admin;
    ASSERT_TRUE(SQL_SUCCEEDED(admin.connect(StoreInstance::kServerSource, server.user, server.password)))
        << admin.connectState();
    // The new role has to be committed before the store's session, another connection, can see it.
    SQLSetConnectAttr(admin.dbc(), SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    // The process id keeps the roles of test programs running at the same time apart; the DROP
    // clears one left by an earlier run with the same id.
    const std::string role = "kvtreader" + std::to_string(getpid());
    admin.exec("DROP ROLE IF EXISTS " + role);
    ASSERT_TRUE(SQL_SUCCEEDED(admin.exec("CREATE ROLE " + role))) << admin.lastState();
    // The server holds the role in lower case and SYSCAT the grantee in upper case: a grant to
    // KVTREADER123 has to reach the role kvtreader123.
    std::string upper = role;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // Run on the store's session and not on the admin connection, since information_schema covers
    // only the current database.
    const std::string privileges = "SELECT privilege_type FROM information_schema.table_privileges WHERE grantee = '" +
                                   role + "' AND table_schema = 'adm' AND table_name = 't1' ORDER BY privilege_type";

    ASSERT_EQ(m_session.run("GRANT SELECT ON TABLE ADM.T1 TO USER " + upper), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows(privileges), "SELECT\n");
    EXPECT_EQ(tabauth(upper), "U|N|N|N|N|N|Y|N|N\n");
    ASSERT_EQ(m_session.run("GRANT ALL ON TABLE ADM.T1 TO USER " + upper), 0) << m_session.lastMessage();
    // These five are granted by name: PostgreSQL's own ALL would also bring TRIGGER and TRUNCATE.
    EXPECT_EQ(m_session.rows(privileges), "DELETE\nINSERT\nREFERENCES\nSELECT\nUPDATE\n");
    ASSERT_EQ(m_session.run("REVOKE ALL PRIVILEGES ON TABLE ADM.T1 FROM USER " + upper), 0) << m_session.lastMessage();
    EXPECT_EQ(m_session.rows(privileges), "");
    EXPECT_EQ(tabauth(upper), "");
    // A grantee that is no role of the server is recorded only.
    ASSERT_EQ(m_session.run("GRANT SELECT ON TABLE ADM.T1 TO USER NOSUCHROLE"), 0) << m_session.lastMessage();
    EXPECT_EQ(tabauth("NOSUCHROLE"), "U|N|N|N|N|N|Y|N|N\n");
    ASSERT_EQ(m_session.run("DROP TABLE ADM.T1"), 0);
    // The role goes last, as PostgreSQL refuses to drop one that still holds privileges.
    EXPECT_TRUE(SQL_SUCCEEDED(admin.exec("DROP ROLE " + role))) << admin.lastState();
}

}  // namespace
