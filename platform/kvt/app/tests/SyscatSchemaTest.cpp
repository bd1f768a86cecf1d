// The catalog of a new SQL-store database, as sqlecrea_api makes it on
// SQLite and on PostgreSQL: the SYSCAT and SYSJQZ tables with the columns
// their readers select, the store's own rows (table spaces with real
// containers, the default buffer pool, the schemas, the creator's
// authorities), and on SQLite the files in rollback-journal mode.
#include <sys/stat.h>

#include <filesystem>

#include "SqlStoreTesting.h"

namespace {

using namespace kvtstoretest;
namespace fs = std::filesystem;

using SyscatSchema = StoreDatabase;

// A catalog name as a client writes it: the SQL keywords among them
// delimited, every other one ordinary.
std::string asWritten(const std::string& name) {
    // The comparison is exact, so it relies on names coming in upper case: DEFAULT becomes
    // "DEFAULT" in double quotes, while TABNAME stays bare. A catalog table or column named by
    // another reserved word has to be added here, or the SELECT that
    // TheCatalogTablesAreInTheCatalog builds from it does not parse.
    return name == "DEFAULT" || name == "REFERENCES" ? "\"" + name + "\"" : name;
}

TEST_F(SyscatSchema, TheStoresOwnRowsAreSeededWithDefinerSysjqz) {
    // rows() gives one string, with '|' between columns and a newline after each row. The whole
    // string is compared, so the ORDER BY is needed: without it a store could return the same rows
    // in another order and fail the test.
    EXPECT_EQ(m_session.rows("SELECT TBSPACE, TBSPACEID, TBSPACETYPE, DATATYPE, PAGESIZE, BUFFERPOOLID, DEFINER "
                             "FROM SYSCAT.TABLESPACES ORDER BY TBSPACEID"),
              "SYSCATSPACE|0|S|A|4096|1|SYSJQZ\n"
              "TEMPSPACE1|1|S|T|4096|1|SYSJQZ\n"
              "USERSPACE1|2|S|A|4096|1|SYSJQZ\n");
    EXPECT_EQ(m_session.rows("SELECT BPNAME, BUFFERPOOLID, NPAGES, PAGESIZE FROM SYSCAT.BUFFERPOOLS"),
              "KVTDEFAULTBP|1|1000|4096\n");
    // Each table space has a path container, a folder made for real.
    const std::string containers =
        m_session.rows("SELECT TBSPACEID, TYPE, OWNED, NAME FROM SYSCAT.CONTAINERS ORDER BY TBSPACEID");
    std::istringstream lines(containers);
    int count = 0;
    // count goes up after each pass, so inside the body it is the index of the row, which must
    // equal the table space's ID, and after the loop it is the number of rows.
    for (std::string line; std::getline(lines, line); ++count) {
        // The prefix is six characters as long as the ID has one digit: row 2 must begin with
        // "2|0|Y|", and the container's name starts at offset 6.
        EXPECT_EQ(line.substr(0, 6), std::to_string(count) + "|0|Y|") << containers;
        const std::string name = line.substr(6);
        // A container name may be absolute or relative. One without a leading slash is taken from
        // the database's folder, since stat would otherwise look in the working directory of the
        // test.
        const std::string path = name[0] == '/' ? name : databaseFolder() + "/" + name;
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0) << path;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << path;
        // st_mode also carries the file type, so the mask keeps the nine permission bits alone.
        // They must be exactly 0700: the owner has full access, group and others none.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << path;
    }
    // An empty result would skip the loop and its checks altogether; the count turns that case
    // into a failure.
    EXPECT_EQ(count, 3) << containers;

    // The creator is whoever runs the test, so the name is read back from the database as the
    // grantee with DBADMAUTH. It must not be empty, because it becomes one of the expected schema
    // names below.
    const std::string me = joined(m_session.rows("SELECT GRANTEE FROM SYSCAT.DBAUTH WHERE DBADMAUTH = 'Y'"));
    ASSERT_FALSE(me.empty());
    std::vector<std::string> schemas = {"NULLID", "SYSCAT", "SYSFUN", "SYSJQZ", "SYSPROC", "SYSSTAT", me};
    // The creator's name can fall anywhere among the fixed ones, so the list is sorted to match
    // the ORDER BY of the query. A creator BOB, for instance, comes before NULLID.
    std::sort(schemas.begin(), schemas.end());
    std::string expected;
    for (const std::string& n : schemas) expected += (expected.empty() ? "" : " ") + n;
    EXPECT_EQ(joined(m_session.rows("SELECT SCHEMANAME FROM SYSCAT.SCHEMATA ORDER BY SCHEMANAME")), expected);
    EXPECT_EQ(m_session.rows("SELECT COUNT(*) FROM SYSCAT.TABLES WHERE DEFINER <> 'SYSJQZ'"), "0\n");
}

// The catalog describes itself: every catalog table has its TABLES row and
// its COLUMNS rows, and each column it lists can be selected.
TEST_F(SyscatSchema, TheCatalogTablesAreInTheCatalog) {
    const std::string tables = m_session.rows(
        "SELECT TABSCHEMA || '.' || TABNAME FROM SYSCAT.TABLES WHERE TABSCHEMA IN ('SYSCAT', 'SYSJQZ') ORDER BY 1");
    std::istringstream names(tables);
    int seen = 0;
    for (std::string table; std::getline(names, table); ++seen) {
        // Splits at the first dot: "SYSCAT.TABLES" gives schema SYSCAT and name TABLES. The two
        // parts are needed apart, as values in the COLUMNS query and as identifiers in the SELECT.
        const std::string schema = table.substr(0, table.find('.')), name = table.substr(table.find('.') + 1);
        const std::string columns = m_session.rows("SELECT COLNAME FROM SYSCAT.COLUMNS WHERE TABSCHEMA = '" + schema +
                                                   "' AND TABNAME = '" + name + "' ORDER BY COLNO");
        // Stops the test here, because a table without COLUMNS rows would leave the SELECT below
        // with an empty column list and a misleading syntax error.
        ASSERT_FALSE(columns.empty()) << table;
        std::string list;
        std::istringstream each(columns);
        for (std::string c; std::getline(each, c);) list += (list.empty() ? "" : ", ") + asWritten(c);
        // Only the code from run() matters, not the rows. A column that COLUMNS lists but the
        // table lacks makes the statement fail, and the message names the table.
        EXPECT_EQ(m_session.run("SELECT " + list + " FROM " + schema + "." + asWritten(name)), 0)
            << table << ": " << m_session.lastMessage();
    }
    // A floor rather than an exact number: new catalog tables may be added freely, but a query
    // that finds few or none cannot pass by leaving the loop early.
    EXPECT_GE(seen, 30) << tables;
    // The loop above takes its column names from COLUMNS itself, so it cannot notice a column
    // absent from both the table and its description. These statements spell the names out and
    // catch that.
    for (const char* reader : {
             "SELECT TABSCHEMA, TABNAME, \"DEFAULT\", TYPENAME, LENGTH, SCALE, NULLS FROM SYSCAT.COLUMNS",
             "SELECT CREATOR, NAME, TYPE, ACCESS_MODE FROM SYSJQZ.SYSTABLES",
             "SELECT CREATOR, NAME, SEQNO, TEXT FROM SYSJQZ.SYSVIEWS",
             "SELECT BCREATOR, BNAME, BTYPE, DCREATOR, DNAME FROM SYSJQZ.SYSVIEWDEP",
             "SELECT CONSTNAME, REFTABNAME FROM SYSCAT.\"REFERENCES\"",
         })
        EXPECT_EQ(m_session.run(reader), 0) << reader << ": " << m_session.lastMessage();
    EXPECT_EQ(m_session.rows("SELECT TYPE FROM SYSJQZ.SYSTABLES WHERE CREATOR = 'SYSCAT' AND NAME = 'TABLES'"), "T\n");
}

// The statements that the management provider's, the promotion's and the
// catalog procedure's readers send, as they send them (a bare DEFAULT and
// SYSCAT.REFERENCES delimited, as the engine reads them too), run on both
// stores.
TEST_F(SyscatSchema, TheCatalogReadersStatementsRun) {
    // The order matters: the foreign key of ADM.C, the view, the index and the grant all refer to
    // ADM.P. Together they put a key, a check, a reference, a view, an index and a table privilege
    // into the catalog.
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.P (ID INTEGER NOT NULL PRIMARY KEY, A INTEGER CHECK (A > 0))"), 0);
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.C (PID INTEGER REFERENCES ADM.P)"), 0);
    ASSERT_EQ(m_session.run("CREATE VIEW ADM.V AS SELECT ID FROM ADM.P"), 0);
    ASSERT_EQ(m_session.run("CREATE INDEX ADM.I ON ADM.P (A)"), 0);
    ASSERT_EQ(m_session.run("GRANT SELECT ON TABLE ADM.P TO USER BOB"), 0);
    // The texts are kept as sent, mixed case included: SYSCAT.PackageAUTH has to resolve like any
    // ordinary identifier. The KEYCOLUSE query asks for a constraint X that the setup never
    // declares, and must still answer 0.
    const char* statements[] = {
        "SELECT A.CONSTNAME,A.TABNAME,A.TABSCHEMA,A.TYPE,A.REMARKS FROM SYSCAT.TABCONST AS A WHERE TYPE IN ('U','P')",
        "SELECT A.CONSTNAME,A.TABNAME,A.TABSCHEMA,A.TYPE,A.REMARKS,REFKEYNAME,REFTABSCHEMA,REFTABNAME,DELETERULE,"
        "UPDATERULE FROM SYSCAT.TABCONST AS A,SYSCAT.\"REFERENCES\" AS B WHERE A.CONSTNAME = B.CONSTNAME",
        "SELECT A.CONSTNAME,A.TABNAME,A.TABSCHEMA,A.TYPE,A.REMARKS,TEXT FROM SYSCAT.TABCONST AS A,SYSCAT.CHECKS AS B "
        "WHERE A.CONSTNAME = B.CONSTNAME",
        "SELECT BPNAME,BUFFERPOOLID,NGNAME,NPAGES,PAGESIZE,ESTORE FROM SYSCAT.BUFFERPOOLS",
        "SELECT COLNAME FROM SYSCAT.COLUMNS WHERE TABNAME = 'P' AND TABSCHEMA = 'ADM'",
        "SELECT COLNAME FROM SYSCAT.KEYCOLUSE WHERE TABNAME = 'P' AND TABSCHEMA = 'ADM' AND CONSTNAME = 'X'",
        "SELECT COLNAME,TABNAME,TABSCHEMA,TYPENAME,TYPESCHEMA,LENGTH,SCALE,\"DEFAULT\",NULLS,CODEPAGE,LOGGED,COMPACT,"
        "SCOPE_TABNAME,SCOPE_TABSCHEMA,SOURCE_TABNAME,SOURCE_TABSCHEMA,DL_FEATURES,INLINE_LENGTH,IDENTITY,GENERATED,TEXT,"
        "REMARKS FROM SYSCAT.COLUMNS WHERE COLNAME = 'A' AND TABNAME = 'P'",
        "SELECT NODENUM,NPAGES FROM SYSCAT.BUFFERPOOLNODES ORDER BY NODENUM",
        "SELECT NODENUM,NPAGES FROM SYSCAT.BUFFERPOOLNODES WHERE BUFFERPOOLID = 1 ORDER BY NODENUM",
        "SELECT TABNAME,TABSCHEMA,TYPE,STATUS,COLCOUNT,TBSPACE,INDEX_TBSPACE,LONG_TBSPACE,KEYCOLUMNS,KEYUNIQUE,CHECKCOUNT,"
        "DATACAPTURE,PARTITION_MODE,LOG_ATTRIBUTE,PCTFREE,APPEND_MODE,REFRESH,VOLATILE,REMARKS FROM SYSCAT.TABLES",
        "SELECT TBSPACE,TBSPACEID,TBSPACETYPE,DATATYPE,EXTENTSIZE,PREFETCHSIZE,OVERHEAD,TRANSFERRATE,PAGESIZE,NGNAME,"
        "BUFFERPOOLID,DROP_RECOVERY,REMARKS FROM SYSCAT.TABLESPACES",
        "SELECT VIEWNAME,VIEWSCHEMA,VIEWCHECK,TEXT FROM SYSCAT.VIEWS",
        "SELECT GRANTEE, GRANTEETYPE, PKGSCHEMA, PKGNAME, CONTROLAUTH, BINDAUTH, EXECUTEAUTH FROM SYSCAT.PackageAUTH "
        "ORDER BY GRANTEE",
        "SELECT GRANTEE, GRANTEETYPE, INDSCHEMA, INDNAME, CONTROLAUTH FROM SYSCAT.INDEXAUTH ORDER BY GRANTEE",
        "SELECT GRANTEE, GRANTEETYPE, TBSPACE, USEAUTH FROM SYSCAT.TBSPACEAUTH ORDER BY GRANTEE",
        "SELECT GRANTEE, GRANTEETYPE, TABSCHEMA, TABNAME, CONTROLAUTH, ALTERAUTH, DELETEAUTH, INDEXAUTH, INSERTAUTH, "
        "SELECTAUTH, REFAUTH, UPDATEAUTH FROM SYSCAT.TABAUTH ORDER BY GRANTEE",
        "SELECT GRANTEE, GRANTEETYPE, DBADMAUTH, CREATETABAUTH, BINDADDAUTH, CONNECTAUTH, NOFENCEAUTH, IMPLSCHEMAAUTH, "
        "LOADAUTH FROM SYSCAT.DBAUTH ORDER BY GRANTEE",
        "SELECT GRANTEE, GRANTEETYPE, TABSCHEMA, TABNAME, COLNAME, COLNO, PRIVTYPE, GRANTABLE FROM SYSCAT.COLAUTH",
        "SELECT INDNAME, INDSCHEMA, TABNAME, TABSCHEMA, UNIQUERULE, COLCOUNT, INDEXTYPE, PCTFREE, MINPCTUSED, "
        "REVERSE_SCANS, REMARKS FROM SYSCAT.INDEXES ORDER BY TABNAME",
        "SELECT TRIGSCHEMA, TRIGNAME, TABSCHEMA, TABNAME, TRIGTIME, TRIGEVENT, GRANULARITY, VALID, REMARKS FROM "
        "SYSCAT.TRIGGERS ORDER BY TRIGNAME",
        "SELECT PKGSCHEMA, PKGNAME, BOUNDBY, VALID, TOTAL_SECT, FORMAT, ISOLATION, BLOCKING, REMARKS FROM SYSCAT.PACKAGES "
        "ORDER BY PKGNAME",
        "SELECT SCHEMANAME, OWNER, REMARKS FROM SYSCAT.SCHEMATA ORDER BY SCHEMANAME",
        "SELECT COLNAME, COLORDER FROM SYSCAT.INDEXCOLUSE WHERE INDNAME = 'I' AND INDSCHEMA = 'ADM'",
    };
    // EXPECT lets the loop go on after a failure, so one run reports every statement that a store
    // rejects.
    for (const char* sql : statements) EXPECT_EQ(m_session.run(sql), 0) << sql << ": " << m_session.lastMessage();
}

// SQLite commits across attached files atomically only in rollback-journal
// mode: the store keeps its files so.
TEST_F(SyscatSchema, SqliteFilesAreInRollbackJournalMode) {
    if (!onSqlite()) GTEST_SKIP() << "PostgreSQL commits one transaction across its schemas";
    // Creating a table in schema ADM is what makes ADM.db one of the files to check, beside the
    // main file and those of the two catalog schemas.
    ASSERT_EQ(m_session.run("CREATE TABLE ADM.T1 (ID INTEGER)"), 0) << m_session.lastMessage();
    for (const char* file : {"main.db", "SYSCAT.db", "SYSJQZ.db", "ADM.db"}) {
        EXPECT_EQ(journalMode(file), "delete") << file;
        struct stat st {};
        ASSERT_EQ(stat((databaseFolder() + "/" + file).c_str(), &st), 0) << file;
        // Masks the group and other bits only: 0600 leaves 0 and passes, 0640 leaves 0040 and
        // fails. The owner's bits are not checked.
        EXPECT_EQ(st.st_mode & 0077, 0u) << file;
    }
}

}  // namespace
