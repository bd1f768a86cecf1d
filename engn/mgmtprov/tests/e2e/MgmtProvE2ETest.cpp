// The provider end to end, as a user drives it: kvtwmic sessions (one
// process each, so one provider and its connection) over the real library
// on a test instance, each step checked independently of the provider
// (stat, sqlite3 or psql, zqservice, kvteng). The SQL store of the leg that
// ZQ_TEST_DB chooses, then a page-store database of the same instance.
//
// Import and Export go through the data movement utilities on the
// provider's connection, on the SQL store (a file written here and one
// that kvtgen wrote) and on the page store; the files lie in the folder
// the test names as the provider's file root.
// Backup runs on the page store through the node's utility library (an SQL
// store answers it with the store's refusal), and so does Restore.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "RegistryKey.h"
#include "ScratchFolder.h"
#include "ServerInstall.h"
#include "ServerTesting.h"
#include "kvtstorebackend.h"
#include "programrun.h"
#include "sqloenv.h"
#include "targetpaths.h"

namespace {

using namespace mgmtprovtest;
namespace fs = std::filesystem;

// Reads through stream-buffer iterators, so no byte is skipped or converted and two results can be
// compared for exact equality. A file that cannot be opened reads as empty text instead of raising
// an error.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Fixture that owns the test instance, the scratch folder and the run counter. Members are
// destroyed in reverse order of declaration, so the scratch folder goes before the installation,
// and TearDown runs while both still exist.
class MgmtProvE2E : public testing::Test {
protected:
    // A failed ASSERT here makes the framework skip the test body, yet TearDown still runs. The
    // file root has to be in the registry before a session names a data, message or image file.
    void SetUp() override {
        ASSERT_EQ(kvtwmic({"register", MGMTPROV_LIBRARY}).status, 0);
        zqtest::chooseStoreBackend(backend_, scratch_);
        // The provider opens a client's files only inside its file roots.
        files_ = scratch_.folder("files");
        zqwin::RegistryKey key;
        ASSERT_EQ(key.create(u"SOFTWARE\\JQZ\\KVT\\WMI"), 0);
        // The terminating zero is appended by hand so that size() counts it. The length is passed
        // in bytes at two per UTF-16 unit: a path of 10 units becomes 11 with the zero, thus 22
        // bytes.
        const std::u16string roots = wide(files_) + u'\0';
        ASSERT_EQ(key.setValue(u"FileRoots", zqwin::RegType::String, roots.data(), roots.size() * 2), 0);
    }
    // Import of `file` into the table, then Export of `select` into
    // `back`: the two requests' reports.
    std::string moveRows(const std::string& table, const std::string& file, const std::string& columns,
                         const std::string& select, const std::string& back) {
        // Tabs separate the fields of a request and a newline ends it, so the arguments must
        // contain neither. They are pasted in unescaped: `select` must hold no double quote, and
        // `columns` arrives with its own braces and quotes. Neither request connects, so the
        // caller puts a Connect earlier in the same session.
        return "exec\tJQZKVT_Table.Name=\"" + table + "\"\tImport\tImportSetting=instance of JQZKVT_ImportSetting { "
               "DataFileName = \"" + files_ + "/" + file + "\"; DataFileType = \"DEL\"; InsertMode = \"I\"; ColumnName = " +
               columns + "; MessageFileName = \"" + files_ + "/import.msg\"; }\n"
               "exec\tJQZKVT_Table.Name=\"" + table + "\"\tExport\tExportSetting=instance of JQZKVT_ExportSetting { "
               "DataFileName = \"" + files_ + "/" + back + "\"; DataFileType = \"DEL\"; FullSelect = \"" + select +
               "\"; MessageFileName = \"" + files_ + "/export.msg\"; }\n";
    }
    // The result is discarded because the test has normally stopped the instance itself by now;
    // this Stop matters when an ASSERT left the body early. It runs before the backend choice is
    // forgotten.
    void TearDown() override {
        (void)session("exec\tJQZKVT_DatabaseServer.Name=\"KVTT\"\tStop\n");
        zqtest::forgetStoreBackend();
    }
    // Starts a new process for each call, with `input` handed over as a script file. Connections
    // therefore do not carry over from one call to the next.
    zqtest::ProgramEnd kvtwmic(const std::vector<std::string>& args, const std::string& input = "",
                               const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        std::vector<std::string> argv{KVTWMIC};
        argv.insert(argv.end(), args.begin(), args.end());
        std::vector<std::pair<std::string, std::string>> variables{{"KVT_WBEM_SCHEMA", MGMTPROV_SCHEMA}};
        variables.insert(variables.end(), extra.begin(), extra.end());
        // The counter is raised here and read again for the script name, so both names share one
        // number: run 3 uses \"kvtwmic3\" and \"session3\". The helper run() draws on the same
        // counter, which keeps names distinct across both.
        zqtest::ProgramRun program(scratch_, "kvtwmic" + std::to_string(++runs_));
        return program.run(argv, variables, scratch_.write("session" + std::to_string(runs_), input));
    }
    // A session's requests: the output of each by its number.
    std::vector<std::string> session(const std::string& script,
                                     const std::vector<std::pair<std::string, std::string>>& extra = {}) {
        // Request n of the script is element n - 1 of the result. Only finished requests are
        // added, so a session that breaks off gives a shorter vector; callers assert the size
        // before they index, since the status of the process is not passed on.
        const zqtest::ProgramEnd end = kvtwmic({"session"}, script, extra);
        std::vector<std::string> out;
        std::istringstream lines(end.out);
        std::string line, current;
        while (std::getline(lines, line)) {
            // rfind with position 0 tests for a prefix. A line such as \"request 6 exit 0\" closes
            // the report and is kept as its last line; other lines that begin with \"request \"
            // are dropped, and the rest is gathered as the request's output.
            if (line.rfind("request ", 0) == 0 && line.find(" exit ") != std::string::npos) {
                // getline removed the newline, and it is put back because succeeded() searches for
                // the exit code together with its line end.
                out.push_back(current + line + "\n");
                current.clear();
            } else if (line.rfind("request ", 0) != 0) {
                current += line + "\n";
            }
        }
        // Kept for the size assertions, where a missing report leaves no output of its own to
        // show.
        lastErr_ = end.err;
        return out;
    }
    // Two levels must agree: the request's exit code is 0, and the extended status, if the report
    // has one, is 0 as well. A request can thus exit with 0 and still count as failed. The newline
    // in each pattern makes sure the whole number is 0.
    static bool succeeded(const std::string& report) {
        return report.find(" exit 0\n") != std::string::npos &&
               (report.find("ExtendedStatus.StatusCode") == std::string::npos ||
                report.find("ExtendedStatus.StatusCode 0\n") != std::string::npos);
    }
    // Returns the standard output alone; exit status and error text are lost. A check that needs
    // the status has to use ProgramRun directly, as the image verification does.
    std::string run(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env = {}) {
        zqtest::ProgramRun program(scratch_, "tool" + std::to_string(++runs_));
        return program.run(argv, env, "").out;
    }
    // Asks the same question in two dialects. Both tools print bare rows with \"|\" between the
    // columns and nothing for a null, so one expected text serves both stores.
    std::string storeQuery(int database, const std::string& sqliteFile, const std::string& sqlite,
                           const std::string& pg) {
        if (backend_ == zqtest::Backend::SQLite) {
            // The SQLite store keeps one file per schema, such as ADM.db and SYSCAT.db, somewhere
            // below the database's folder, hence the recursive search by file name.
            for (const auto& f : fs::recursive_directory_iterator(install_.layout().databaseFolder(0, database)))
                if (f.path().filename() == sqliteFile) return run({"/usr/bin/sqlite3", f.path().string(), sqlite});
            // Returned as if it were query output, so that the failing comparison names the file
            // that was not found.
            return "<no " + sqliteFile + ">";
        }
        const zqtest::PostgresServer server = zqtest::postgresServer();
        // The PostgreSQL branch ignores the `database` number and builds the name for E2EDB alone.
        // With an instance named KVTT the result after lowering would be kvt_kvtt_e2edb.
        std::string name = "kvt_" + install_.layout().name() + "_e2edb";
        // The cast to unsigned char is required because tolower is undefined for negative values,
        // which a plain char can hold.
        for (char& c : name) c = char(std::tolower(static_cast<unsigned char>(c)));
        // -A and -t strip alignment, headers and row counts from the output. The password goes
        // through the environment, since psql takes none as an argument and would otherwise prompt
        // for it.
        return run({"/usr/bin/psql", "-h", server.host, "-p", server.port, "-U", server.user, "-d", name, "-At", "-c", pg},
                   {{"PGPASSWORD", server.password}});
    }
    // A statement of psql on the server's maintenance database (roles are the server's).
    std::string server(const std::string& statement) {
        const zqtest::PostgresServer pg = zqtest::postgresServer();
        return run({"/usr/bin/psql", "-h", pg.host, "-p", pg.port, "-U", pg.user, "-d", pg.database, "-At", "-c",
                    statement},
                   {{"PGPASSWORD", pg.password}});
    }
    // For PostgreSQL only, as the SQLite arguments are empty. `role` must be in lower case, the
    // form to which the server folds an unquoted role name. The sort makes the order of the answer
    // fixed, one privilege per line.
    std::string nativePrivileges(const std::string& role) {
        return storeQuery(1, "", "", "SELECT privilege_type FROM information_schema.table_privileges WHERE grantee = '" +
                                         role + "' AND table_schema = 'adm' AND table_name = 't1' ORDER BY 1");
    }
    // Only the second word of the tool's output counts. Empty output leaves `state` empty and the
    // answer is false.
    bool serviceRuns() {
        std::istringstream words(run({install_.program("zqservice"), "query", "KVTT"}));
        std::string name, state;
        words >> name >> state;
        return state == "4";
    }

    // The instance programs, the offline tool, the page store's ODBC driver
    // and the node's utility library.
    zqtest::KvtTestInstall install_{1, {KVT_INSTD, KVT_START, KVT_STOP, ZQ_SERVICE_TOOL, KVTENG_PROGRAM},
                                    {KVT_SYS_LIBRARY, KVT_ODBC_DRIVER, KVT_ODBC_SETUP, DATAUTIL_LIBRARY}};
    zqtest::Backend backend_ = zqtest::testBackend();
    zqtest::ScratchFolder scratch_{"mgmte2e"};
    int runs_ = 0;
    std::string lastErr_;  // of the last session
    std::string files_;    // the provider's file root
};

// One continuous scenario in which each stage builds on the state left by the one before, so the
// order of the sessions matters. E2EDB is created first and has database number 1; E2EPG follows
// as number 2, and the folder lookups rely on that.
TEST_F(MgmtProvE2E, AnInstanceItsDatabasesTablesAndAuthoritiesThroughKvtwmic) {
    // The grantee: on PostgreSQL a role of the server too, so that the grant is also native.
    const std::string grantee = "e2e" + std::to_string(getpid());
    // The syscat rows hold the grantee in upper case, while the server's own role name is in lower
    // case, so both forms are needed: process 4711 gives e2e4711 and E2E4711.
    std::string upper = grantee;
    for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (backend_ == zqtest::Backend::PostgreSQL) {
        // Roles belong to the whole server and process numbers are reused, so a role left by an
        // earlier run could bear the same name and make the CREATE fail.
        server("DROP ROLE IF EXISTS " + grantee);
        server("CREATE ROLE " + grantee);
    }
    // Put in front of each later session on E2EDB, because a connection ends with the process that
    // made it.
    const std::string connect = "exec\tJQZKVT_Database.Name=\"E2EDB\"\tConnect\n";
    const std::string columns =
        "ColumnDefinition={ instance of JQZKVT_Column { Name = \"ID\"; TypeName = \"INTEGER\"; ColumnOptions = "
        "instance of JQZKVT_ColumnOptions { Nullable = \"N\"; }; }, instance of JQZKVT_Column { Name = \"NAME\"; "
        "TypeName = \"VARCHAR\"; Length = 20; } }";
    // The container has the bare name ts1cont, and the search below expects a folder of that name
    // under the database's folder.
    const std::string tableSpace =
        "TableSpaceDescriptor=instance of JQZKVT_TableSpaceDescriptor { Type = \"S\"; TSCDescriptors = { instance of "
        "JQZKVT_TableSpaceContainerDescriptor { Containers = { instance of JQZKVT_TableSpaceContainer { Type = \"P\"; "
        "Name = \"ts1cont\"; } }; } }; }";
    // Ten requests in one process. The checks use fixed positions: [5] is the list of tables and
    // [8] the authority read back. The list comes before the put that adds NOTE, which is why it
    // must show two columns.
    const std::vector<std::string> made = session(
        "exec\tJQZKVT_DatabaseServer.Name=\"KVTT\"\tStart\tOptions=\n"
        "exec\tJQZKVT_Database\tCreate\tName=E2EDB\n" + connect +
        "exec\tJQZKVT_TableSpace\tCreate\tName=TS1\t" + tableSpace + "\n"
        "exec\tJQZKVT_Table\tCreate\tName=T1\tSchema=ADM\tOptions=instance of JQZKVT_TableOptions { TableSpaceName = "
        "\"TS1\"; }\t" + columns + "\n"
        "enum\tJQZKVT_Table\n"
        "put\t--flags\t2\tJQZKVT_Column\tName=NOTE\tTableName=T1\tTableSchema=ADM\tTypeName=VARCHAR\tLength=30\n"
        "put\tJQZKVT_TableAuthority\tName=T1\tSchema=ADM\tUserName=" + grantee + "\tSELECT=Y\tINSERT=Y\n"
        "get\tJQZKVT_TableAuthority.Name=\"adm.t1\",UserName=\"" + grantee + "\"\n"
        "put\tJQZKVT_UniqueConstraint\tName=T1UQ\tTableName=T1\tTableSchema=ADM\tColumnName=ID\n");
    // The size is asserted because the lines below index the vector; the loop only expects, so
    // that one run reports all failed requests.
    ASSERT_EQ(made.size(), 10u) << lastErr_;
    for (size_t i = 0; i < made.size(); ++i) EXPECT_TRUE(succeeded(made[i])) << i + 1 << ": " << made[i];
    EXPECT_TRUE(serviceRuns());
    EXPECT_NE(made[5].find("Name = \"T1\""), std::string::npos) << made[5];
    EXPECT_NE(made[5].find("TableSpaceName = \"TS1\""), std::string::npos) << made[5];
    // The semicolon ends the number, so a count such as 20 would not match.
    EXPECT_NE(made[5].find("ColumnCount = 2;"), std::string::npos) << made[5];
    EXPECT_NE(made[5].find("ColumnName = {\"ID\", \"NAME\"}"), std::string::npos) << made[5];
    EXPECT_NE(made[8].find("SELECT = \"Y\""), std::string::npos) << made[8];

    // The container is real; the table and its added column are the store's.
    struct stat st {};
    // A plain file of the same name does not satisfy the check: the entry must be a directory.
    bool found = false;
    for (const auto& f : fs::recursive_directory_iterator(install_.layout().databaseFolder(0, 1)))
        if (f.path().filename() == "ts1cont") found = stat(f.path().c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    EXPECT_TRUE(found) << "the SMS container as a folder";
    // Sorted by column position, so NOTE has to come last as the column added later. upper() evens
    // out the case, since the PostgreSQL table has its names in lower case.
    EXPECT_EQ(storeQuery(1, "ADM.db", "SELECT upper(name) FROM pragma_table_info('T1') ORDER BY cid",
                         "SELECT upper(column_name) FROM information_schema.columns WHERE table_schema = 'adm' AND "
                         "table_name = 't1' ORDER BY ordinal_position"),
              "ID\nNAME\nNOTE\n");
    EXPECT_EQ(storeQuery(1, "SYSCAT.db", "SELECT GRANTEE, SELECTAUTH, INSERTAUTH FROM TABAUTH WHERE GRANTEE = '" + upper + "'",
                         "SELECT grantee, selectauth, insertauth FROM syscat.tabauth WHERE grantee = '" + upper + "'"),
              upper + "|Y|Y\n");
    if (backend_ == zqtest::Backend::PostgreSQL) {
        EXPECT_EQ(nativePrivileges(grantee), "INSERT\nSELECT\n");
    }
    // The unique constraint in the catalog and in the store's own.
    EXPECT_EQ(storeQuery(1, "SYSCAT.db", "SELECT CONSTNAME, TYPE FROM TABCONST WHERE TABNAME = 'T1'",
                         "SELECT constname, type FROM syscat.tabconst WHERE tabname = 'T1'"),
              "T1UQ|U\n");
    EXPECT_EQ(storeQuery(1, "ADM.db", "SELECT count(*) FROM pragma_index_list('T1') WHERE \"unique\" = 1",
                         "SELECT count(*) FROM information_schema.table_constraints WHERE table_schema = 'adm' AND "
                         "table_name = 't1' AND constraint_type = 'UNIQUE'"),
              "1\n");

    // Rows in and out through the data movement methods: the same bytes back.
    const std::string rows = "3,\"three\",\"a \"\"quoted\"\" note\"\n4,\"four\",\n7,,\"x,y\"\n";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the session reads it. The rows cover doubled quotes, a comma inside quotes, and
    // a missing value both in the middle and at the end of a line.
    std::ofstream(files_ + "/t1.del") << rows;
    const std::vector<std::string> moved =
        session(connect + moveRows("ADM.T1", "t1.del", "{ \"ID\", \"NAME\", \"NOTE\" }",
                                   "SELECT ID, NAME, NOTE FROM ADM.T1 ORDER BY ID", "t1back.del"));
    ASSERT_EQ(moved.size(), 3u) << lastErr_;
    for (size_t i = 0; i < moved.size(); ++i) EXPECT_TRUE(succeeded(moved[i])) << i + 1 << ": " << moved[i];
    EXPECT_NE(moved[1].find("RowsInserted = 3"), std::string::npos) << moved[1];
    EXPECT_NE(moved[2].find("RowsExported = 3"), std::string::npos) << moved[2];
    // Equal bytes depend on the ORDER BY in the export, as the file was written in ID order, and
    // on missing values being exported as nothing instead of as empty quotes.
    EXPECT_EQ(fileText(files_ + "/t1back.del"), rows);
    EXPECT_EQ(storeQuery(1, "ADM.db", "SELECT ID, NOTE FROM T1 ORDER BY ID", "SELECT id, note FROM adm.t1 ORDER BY id"),
              "3|a \"quoted\" note\n4|\n7|x,y\n");

    // A file that kvtgen wrote, in and out: the same bytes back.
    const std::string shape = "CREATE TABLE T3 (A INTEGER NOT NULL, B VARCHAR(20), C DECIMAL(9,2))";
    std::ofstream(files_ + "/t3.sql") << shape << "\n";
    // The seed is fixed, so the generator is given the same input on each run. The output argument
    // has no extension; the data is read from t3.del.
    const std::string generated = run({KVTGEN_PROGRAM, "--schema", files_ + "/t3.sql", "--seed", "7", "--rows", "200",
                                       "--format", "del", "--out", files_ + "/t3"});
    const std::string original = fileText(files_ + "/t3.del");
    // Counts line ends as rows. An ASSERT, because the import and the comparison mean nothing
    // without the complete file; the generator's output is shown on failure.
    ASSERT_EQ(std::count(original.begin(), original.end(), '\n'), 200) << generated;
    // \"CREATE TABLE \" is 13 characters long, so substr(13) starts at \"T3 (\" and the statement
    // becomes CREATE TABLE ADM.T3 (...). Generator and database thus share one definition of the
    // columns.
    const std::vector<std::string> movedGenerated = session(
        connect + "exec\tJQZKVT_Database.Name=\"E2EDB\"\tSQLExecDirect\tStatement=CREATE TABLE ADM." + shape.substr(13) +
        "\n" + moveRows("ADM.T3", "t3.del", "{ \"A\", \"B\", \"C\" }", "SELECT A, B, C FROM ADM.T3", "t3back.del"));
    ASSERT_EQ(movedGenerated.size(), 4u) << lastErr_;
    for (size_t i = 0; i < movedGenerated.size(); ++i)
        EXPECT_TRUE(succeeded(movedGenerated[i])) << i + 1 << ": " << movedGenerated[i];
    EXPECT_NE(movedGenerated[2].find("RowsInserted = 200"), std::string::npos) << movedGenerated[2];
    EXPECT_NE(movedGenerated[3].find("RowsExported = 200"), std::string::npos) << movedGenerated[3];
    EXPECT_EQ(fileText(files_ + "/t3back.del"), original);

    // A second process: its own connection; the revoke and the list of the rows.
    const std::vector<std::string> revoked = session(
        connect + "put\tJQZKVT_TableAuthority\tName=T1\tSchema=ADM\tUserName=" + grantee + "\tSELECT=N\n"
                  "delete\tJQZKVT_TableAuthority.Name=\"ADM.T1\",UserName=\"" + grantee + "\"\n"
                  "exec\tJQZKVT_Database.Name=\"E2EDB\"\tConnectReset\n"
                  "enum\tJQZKVT_Table\n");
    ASSERT_EQ(revoked.size(), 5u) << lastErr_;
    // Stops at the fourth report: the fifth request lists tables after ConnectReset and has to
    // fail.
    for (size_t i = 0; i < 4; ++i) EXPECT_TRUE(succeeded(revoked[i])) << i + 1 << ": " << revoked[i];
    EXPECT_NE(revoked[4].find("ExtendedStatus.StatusCode -1024"), std::string::npos) << "reset: " << revoked[4];
    // Withdrawing SELECT leaves INSERT in place; it is the delete that removes the remaining
    // authority, and with it the row.
    EXPECT_EQ(storeQuery(1, "SYSCAT.db", "SELECT count(*) FROM TABAUTH WHERE GRANTEE = '" + upper + "'",
                         "SELECT count(*) FROM syscat.tabauth WHERE grantee = '" + upper + "'"),
              "0\n");

    if (backend_ == zqtest::Backend::PostgreSQL) {
        // The privileges must be gone before the role is dropped, as PostgreSQL refuses to drop a
        // role that still holds any.
        EXPECT_EQ(nativePrivileges(grantee), "");
        server("DROP ROLE IF EXISTS " + grantee);
    }

    // The same instance with a page-store database.
    const std::vector<std::pair<std::string, std::string>> page{{"KVT_DEFAULT_STORE", "page"}};
    std::ofstream(files_ + "/t2.del") << "5,\"five\"\n6,\"six, or so\"\n";
    // The page store is chosen by a variable in this process's environment. IDs 1 and 2 come from
    // SQL and 5 and 6 from the import, so the export proves that both paths reach the same table.
    // ConnectReset closes the connection before the offline tool opens the folder.
    const std::vector<std::string> paged = session(
        "exec\tJQZKVT_Database\tCreate\tName=E2EPG\n"
        "exec\tJQZKVT_Database.Name=\"E2EPG\"\tConnect\n"
        "exec\tJQZKVT_Table\tCreate\tName=T2\tSchema=ADM\t" + columns + "\n"
        "exec\tJQZKVT_Database.Name=\"E2EPG\"\tSQLExecDirect\tStatement=INSERT INTO ADM.T2 VALUES (1, 'one'), (2, 'two')\n" +
            moveRows("ADM.T2", "t2.del", "{ \"ID\", \"NAME\" }", "SELECT ID, NAME FROM ADM.T2 ORDER BY ID", "t2back.del") +
            "exec\tJQZKVT_Database.Name=\"E2EPG\"\tConnectReset\n",
        page);
    ASSERT_EQ(paged.size(), 7u) << lastErr_;
    for (size_t i = 0; i < paged.size(); ++i) EXPECT_TRUE(succeeded(paged[i])) << i + 1 << ": " << paged[i];

    // The rows as the offline tool reads them from the pages.
    const std::string pageFolder = install_.layout().databaseFolder(0, 2);
    EXPECT_EQ(run({install_.program("kvteng"), "dump", pageFolder, "ADM.T2", "--canonical-csv"}),
              "1,\"one\"\n2,\"two\"\n5,\"five\"\n6,\"six, or so\"\n");
    // Counts the rows of the file alone: the table holds four by then, two of them from the
    // INSERT.
    EXPECT_NE(paged[4].find("RowsInserted = 2"), std::string::npos) << paged[4];
    EXPECT_EQ(fileText(files_ + "/t2back.del"), "1,\"one\"\n2,\"two\"\n5,\"five\"\n6,\"six, or so\"\n");
    // Kept as the reference for the comparison after the restore, taken before the backup and the
    // delete.
    const std::string dumped = run({install_.program("kvteng"), "dump", pageFolder, "ADM.T2", "--canonical-csv"});

    // Backup into a folder of the file root; the image is whole.
    const std::string images = scratch_.folder("files/images");
    // Used for both Backup and Restore, so the restore looks in the folder the backup wrote to.
    // The folder lies below the provider's file root.
    const std::string media = "instance of JQZKVT_Media { Type = \"L\"; Location = { \"" + images + "\" }; }";
    const std::vector<std::string> backedUp =
        session("exec\tJQZKVT_Database.Name=\"E2EPG\"\tBackup\tTargetMedia=" + media + "\n", page);
    ASSERT_EQ(backedUp.size(), 1u) << lastErr_;
    EXPECT_TRUE(succeeded(backedUp[0])) << backedUp[0];
    std::vector<std::string> imageFiles;
    for (const auto& f : fs::recursive_directory_iterator(images))
        if (f.is_regular_file()) imageFiles.push_back(f.path().string());
    ASSERT_FALSE(imageFiles.empty()) << "no image in " << images;
    // The output's time stamp (yyyymmddhhmmss) names the image; its size is counted.
    const size_t at = backedUp[0].find("TimeStamp = \"");
    ASSERT_NE(at, std::string::npos) << backedUp[0];
    // The searched text TimeStamp = \" is 13 characters long, so the value starts at at + 13 and
    // its 14 digits follow.
    const std::string stamp = backedUp[0].substr(at + 13, 14);
    // Date and time are looked for separately, so the path may have something between them:
    // 20300102030405 is searched as 20300102 and 030405.
    EXPECT_NE(imageFiles[0].find(stamp.substr(0, 8)), std::string::npos) << stamp << " " << imageFiles[0];
    EXPECT_NE(imageFiles[0].find(stamp.substr(8)), std::string::npos) << stamp << " " << imageFiles[0];
    EXPECT_EQ(backedUp[0].find("BackupSize = 0;"), std::string::npos) << backedUp[0];
    // All files found go into a single verify call, so the images are judged together by one exit
    // status.
    std::vector<std::string> verify{KVTIMG_PROGRAM, "verify"};
    verify.insert(verify.end(), imageFiles.begin(), imageFiles.end());
    zqtest::ProgramRun checker(scratch_, "kvtimg");
    const zqtest::ProgramEnd verified = checker.run(verify, {}, "");
    EXPECT_EQ(verified.status, 0) << verified.out << verified.err;

    // The rows deleted on the provider's connection.
    const std::vector<std::string> emptied =
        session("exec\tJQZKVT_Database.Name=\"E2EPG\"\tConnect\n"
                "exec\tJQZKVT_Database.Name=\"E2EPG\"\tSQLExecDirect\tStatement=DELETE FROM ADM.T2\n"
                "exec\tJQZKVT_Database.Name=\"E2EPG\"\tConnectReset\n",
                page);
    ASSERT_EQ(emptied.size(), 3u) << lastErr_;
    for (size_t i = 0; i < emptied.size(); ++i) EXPECT_TRUE(succeeded(emptied[i])) << i + 1 << ": " << emptied[i];
    // A table without rows dumps as empty text, with no header line.
    EXPECT_EQ(run({install_.program("kvteng"), "dump", pageFolder, "ADM.T2", "--canonical-csv"}), "");

    // Restore of the image over the database, then the rows are back on a new connection.
    const std::vector<std::string> restored = session(
        "exec\tJQZKVT_Database.Name=\"E2EPG\"\tRestore\tSourceMedia=" + media +
            "\tRestoreSetting=instance of JQZKVT_RestoreSetting { TimeStamp = \"" + stamp + "\"; }\n"
            "exec\tJQZKVT_Database.Name=\"E2EPG\"\tConnect\n"
            "exec\tJQZKVT_Database.Name=\"E2EPG\"\tSQLExecDirect\tStatement=INSERT INTO ADM.T2 VALUES (8, 'eight')\n"
            "exec\tJQZKVT_Database.Name=\"E2EPG\"\tSQLExecDirect\tStatement=DELETE FROM ADM.T2 WHERE ID = 8\n"
            "exec\tJQZKVT_Database.Name=\"E2EPG\"\tConnectReset\n",
        page);
    // Restore comes first in its session, before any Connect. The row with ID 8 is inserted and
    // deleted again to show that the restored database accepts changes, and it leaves the rows as
    // the backup had them.
    ASSERT_EQ(restored.size(), 5u) << lastErr_;
    for (size_t i = 0; i < restored.size(); ++i) EXPECT_TRUE(succeeded(restored[i])) << i + 1 << ": " << restored[i];
    EXPECT_NE(restored[0].find("ApplicationId = \""), std::string::npos) << restored[0];
    // Compared with the dump taken before the backup, so both the return of the deleted rows and
    // the absence of row 8 are checked.
    EXPECT_EQ(run({install_.program("kvteng"), "dump", pageFolder, "ADM.T2", "--canonical-csv"}), dumped);

    // Both databases dropped: nothing left of them; then the instance stops.
    const std::vector<std::string> dropped = session(
        "exec\tJQZKVT_Database.Name=\"E2EPG\"\tDrop\n"
        "exec\tJQZKVT_Database.Name=\"E2EDB\"\tDrop\n"
        "enum\tJQZKVT_Database\n"
        "exec\tJQZKVT_DatabaseServer.Name=\"KVTT\"\tStop\n",
        page);
    ASSERT_EQ(dropped.size(), 4u) << lastErr_;
    for (size_t i = 0; i < dropped.size(); ++i) EXPECT_TRUE(succeeded(dropped[i])) << i + 1 << ": " << dropped[i];
    // Both database names begin with E2E, so one search covers the two.
    EXPECT_EQ(dropped[2].find("E2E"), std::string::npos) << dropped[2];
    EXPECT_FALSE(serviceRuns());
    for (int database : {1, 2})
        EXPECT_FALSE(fs::exists(install_.layout().databaseFolder(0, database))) << database;
    const std::string sources = fileText(std::getenv("ODBCINI"));
    // With its brackets the name matches a section header of the ODBC data source file, not a
    // mention elsewhere in it.
    EXPECT_EQ(sources.find("[E2EDB]"), std::string::npos) << sources;
    EXPECT_EQ(sources.find("[E2EPG]"), std::string::npos) << sources;
}

}  // namespace
