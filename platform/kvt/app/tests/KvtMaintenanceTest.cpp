// The utilities of an SQL-store database (SQLite or PostgreSQL, as ZQ_TEST_DB
// chooses): statistics (the catalog's CARD and STATS_TIME, and the back
// end's own, read with the sqlite3 library or psql) and reorganisation
// (PostgreSQL's CLUSTER by an index); backup, restore, roll-forward, the
// history, load and quiesce refused with the store's code naming the call,
// the outputs empty and the database unchanged; the routing's answers for
// an alias that names none, one at another node, and calls without a
// connection.
#include <sqlite3.h>
#include <stdio.h>

#include <array>
#include <filesystem>
#include <map>

#include "StoreTesting.h"
#include "kvtnumbers.h"
#include "sqlu.h"

namespace {

using namespace kvtstoretest;
namespace fs = std::filesystem;

// The sqlca's first token.
std::string firstToken(const sqlca& ca) {
    // sqlerrml gives the length of the tokens, so the text is built from pointer and length
    // instead of being read up to a null byte. A negative length becomes 0 first, since -1 cast to
    // size_t would ask for a huge string.
    const std::string tokens(ca.sqlerrmc, size_t(std::max<int16_t>(ca.sqlerrml, 0)));
    // Tokens are separated by 0xFF. With no separator find gives npos and substr returns the whole
    // text, so a single token needs no special case.
    return tokens.substr(0, tokens.find('\xFF'));
}

// Every file under a folder with its size and modification time.
std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> snapshot(const std::string& folder) {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
    // With an error_code, a folder that cannot be opened gives an empty map instead of an
    // exception.
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file()) files[entry.path()] = {entry.file_size(), entry.last_write_time()};
    return files;
}

// Each test starts with its own connected database SAMPLE, holding MAINT.T with rows 1 and 2
// committed. The expected counts and row lists below build on exactly these two rows.
class KvtMaintenance : public testing::Test {
protected:
    void SetUp() override {
        // The database must exist before the connection is made. A failed ASSERT in SetUp keeps
        // the test body from running, so the tests can rely on every step here.
        ASSERT_EQ(sqlcodeOf([](sqlca* ca) { return sqlecrea("SAMPLE", nullptr, nullptr, nullptr, nullptr, 0, nullptr, ca); }),
                  0);
        ASSERT_TRUE(SQL_SUCCEEDED(m_cli.connect("SAMPLE"))) << m_cli.connectState();
        ASSERT_TRUE(SQL_SUCCEEDED(m_cli.exec("CREATE TABLE MAINT.T (ID INT NOT NULL PRIMARY KEY, NAME VARCHAR(20))")))
            << m_cli.lastState();
        ASSERT_TRUE(SQL_SUCCEEDED(m_cli.exec("INSERT INTO MAINT.T VALUES (1, 'one'), (2, 'two')"))) << m_cli.lastState();
        // The commit leaves no open work of the fixture, so later changes in the files or the
        // catalog belong to the test itself.
        ASSERT_TRUE(SQL_SUCCEEDED(m_cli.commit()));
    }

    std::string databaseFolder() const { return m_store.layout().databaseFolder(0, 1); }
    // Anything but PostgreSQL counts as SQLite.
    bool onSqlite() const { return m_store.backend() != zqtest::Backend::PostgreSQL; }

    // A query of the back end itself, outside the code under test: SQLite's
    // schema file of MAINT through the sqlite3 library, PostgreSQL through
    // psql. The rows' columns joined by '|', rows by '\n'.
    std::string backend(const std::string& sql) {
        // A query that fails does not stop the test here. On SQLite the result is then empty, on
        // PostgreSQL it holds psql's error text, and the caller's comparison shows it.
        std::string out;
        if (onSqlite()) {
            sqlite3* db = nullptr;
            // Opened read-only, so a missing schema file makes the open fail instead of being
            // created by the check.
            if (sqlite3_open_v2((databaseFolder() + "/MAINT.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
                SQLITE_OK) {
                sqlite3_stmt* stmt = nullptr;
                if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
                    while (sqlite3_step(stmt) == SQLITE_ROW) {
                        for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                            const unsigned char* v = sqlite3_column_text(stmt, c);
                            // A NULL column comes back as a null pointer, from which a std::string
                            // must not be built, so it is written as '-'. The separator goes
                            // before each column but the first: values 1 and NULL give "1|-".
                            out += (c ? "|" : "") + std::string(v ? reinterpret_cast<const char*>(v) : "-");
                        }
                        out += "\n";
                    }
                // The statement has to be finalized before the close, or sqlite3_close answers
                // busy and leaves the database open. After a failed prepare stmt is null, which
                // finalize accepts.
                sqlite3_finalize(stmt);
            }
            // This stands outside the success branch because sqlite3_open_v2 usually hands out a
            // handle even when it fails, and that handle must be closed too.
            sqlite3_close(db);
            return out;
        }
        const zqtest::PostgresServer server = zqtest::postgresServer();
        // -X skips the user's psqlrc, -q drops notices of psql itself, and -At prints bare rows
        // with '|' between columns, the same form as the SQLite branch. The query stands in double
        // quotes for the shell, so it must hold no double quote, dollar sign or backquote.
        const std::string command = "PGPASSWORD='" + server.password + "' psql -X -q -At -h " + server.host + " -p " +
                                    server.port + " -U " + server.user + " -d " + m_store.postgresName("SAMPLE") +
                                    " -c \"" + sql + "\" 2>&1";
        if (FILE* p = popen(command.c_str(), "r")) {
            std::array<char, 4096> buffer;
            size_t n;
            while ((n = fread(buffer.data(), 1, buffer.size(), p)) > 0) out.append(buffer.data(), n);
            pclose(p);
        }
        return out;
    }
    std::string catalogStatistics() {
        // STATS_TIME differs from run to run, so it is reduced to 'none' or 'set'. Three counted
        // rows read as "3|set\n", a table without statistics as "-|none\n".
        return m_cli.rows("SELECT CARD, CASE WHEN STATS_TIME IS NULL THEN 'none' ELSE 'set' END FROM SYSCAT.TABLES "
                          "WHERE TABSCHEMA = 'MAINT' AND TABNAME = 'T'");
    }

    // Members are destroyed in reverse order, so the connection goes before the store it is
    // connected to. Keep this order.
    StoreInstance m_store;
    CliConnection m_cli;
};

// Each call that only the page store can do, made on alias SAMPLE (or on
// the current connection): its code and first token.
struct Refused {
    // Serves both as the label of a failure and as the first token the sqlca must carry.
    const char* call;
    std::function<int(sqlca*)> run;
};

TEST_F(KvtMaintenance, SqlStoreRefusesWhatOnlyThePageStoreDoes) {
    // The outputs start with values that are not empty (here "x", below 77, 5 and 9), so that the
    // checks at the end can tell a cleared output from one the calls left alone.
    char applicationId[SQLU_APPLICATION_ID_SIZE] = "x";
    char timestamp[SQLU_TIME_STAMP_SIZE] = "x";
    uint32_t size = 77;
    sqlu_media_entry folder{};
    std::snprintf(folder.media_entry, sizeof folder.media_entry, "%s", m_store.scratch().folder("images").c_str());
    sqlu_media_list media{};
    media.media_type = SQLU_LOCAL_MEDIA;
    media.sessions = 1;
    // The list only points at the entry, so folder must live as long as the calls that use media.
    media.target.media = &folder;
    char stop[27] = SQLU_RFWD_END_OF_LOGS;
    char rollId[33] = "x";
    int32_t replies = 5;
    // Holds as many elements as in.numNodeInfo announces below; the two must change together.
    std::vector<sqlurf_info> info(SQLU_MAX_NODE_INFO);
    sqlurf_input in{};
    in.version = SQLU_RFWD_VERSION;
    in.dbAlias = "SAMPLE";
    in.callerAction = SQLUM_ROLLFWD_STOP;
    in.stopTime = stop;
    in.allNodeFlag = 1;
    in.numNodeInfo = SQLU_MAX_NODE_INFO;
    sqlurf_output out{rollId, &replies, info.data()};
    uint16_t entries = 9, handle = 9;
    sqluload_out loaded{};
    loaded.sizeOfStruct = sizeof loaded;
    loaded.rowsLoaded = 9;
    // Taken after all preparation and just before the calls. Modification times are part of it, so
    // a file rewritten at the same size would show as well.
    const auto before = snapshot(databaseFolder());
    // The lambdas capture by reference and share the outputs, which are checked once after the
    // last call. The quiesce and load calls take no alias and depend on the connection made in
    // SetUp.
    const Refused calls[] = {
        {"sqlubkp",
         [&](sqlca* ca) {
             return sqlubkp("SAMPLE", 0, SQLUB_OFFLINE, SQLUB_FULL, SQLU_CALLER_NOINTERRUPT, applicationId, timestamp, 0,
                            nullptr, &media, nullptr, nullptr, 0, 0, 0, 0, &size, 0, 0, ca);
         }},
        {"sqlurestore",
         [&](sqlca* ca) {
             return sqlurestore("SAMPLE", nullptr, 0, 0, 0, SQLUD_FULL, 0, SQLU_CALLER_NOINTERRUPT, applicationId,
                                nullptr, nullptr, 0, nullptr, nullptr, &media, nullptr, nullptr, 0, 0, 0, 0, 0, 0, 0, ca);
         }},
        {"sqluroll_api", [&](sqlca* ca) { return sqluroll_api(&in, &out, ca); }},
        {"sqluarchlog_api", [&](sqlca* ca) { return sqluarchlog_api("SAMPLE", nullptr, nullptr, 1, 0, nullptr, ca); }},
        {"sqluhops", [&](sqlca* ca) { return sqluhops("SAMPLE", nullptr, nullptr, &entries, &handle, 0, nullptr, ca); }},
        {"sqluhupd", [&](sqlca* ca) { return sqluhupd("SAMPLE", "S0", "/x", "D", "c", ca); }},
        {"sqluhprn", [&](sqlca* ca) { return sqluhprn("SAMPLE", "20990101000000", 1, ca); }},
        {"sqluvqdp_api", [&](sqlca* ca) { return sqluvqdp_api("MAINT.T", SQLU_QUIESCEMODE_EXCLUSIVE, nullptr, ca); }},
        {"sqluload_api",
         [&](sqlca* ca) {
             return sqluload_api(&media, nullptr, nullptr, nullptr, "DEL", nullptr, nullptr, nullptr, 0, nullptr,
                                 &loaded, nullptr, nullptr, nullptr, nullptr, ca);
         }},
    };
    for (const Refused& c : calls) {
        // A fresh sqlca for each call, so that a code left by the call before cannot satisfy the
        // check.
        sqlca ca{};
        // The function returns 0 even though the utility is refused: the refusal stands in
        // sqlcode. Any other return ends the test, as the sqlca could then not be relied on.
        ASSERT_EQ(c.run(&ca), 0) << c.call;
        EXPECT_EQ(ca.sqlcode, SQLU_RC_STORE_REFUSES) << c.call;
        EXPECT_EQ(firstToken(ca), c.call);
    }
    // Nothing came back and nothing changed.
    EXPECT_STREQ(applicationId, "");
    EXPECT_STREQ(timestamp, "");
    EXPECT_EQ(size, 0u);
    EXPECT_STREQ(rollId, "");
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(loaded.rowsLoaded, 0u);
    // Compared before the query below, so that only the refused calls lie between the two
    // snapshots.
    EXPECT_EQ(snapshot(databaseFolder()), before);
    EXPECT_EQ(m_cli.rows("SELECT ID, NAME FROM MAINT.T ORDER BY ID"), "1|one\n2|two\n");
    EXPECT_EQ(snapshot(m_store.scratch().folder("images")).size(), 0u);
}

// An index-name list of the names given, in its 129-byte entries.
std::vector<char> indexList(std::initializer_list<const char*> names) {
    // Entry i starts at byte 129 * i, so the second name is at 129. The zero fill pads short
    // names, and snprintf cuts a longer one to 128 characters and its null byte.
    std::vector<char> list(names.size() * SQLU_INDEX_NAME_SIZE, '\0');
    size_t i = 0;
    for (const char* n : names) std::snprintf(list.data() + SQLU_INDEX_NAME_SIZE * i++, SQLU_INDEX_NAME_SIZE, "%s", n);
    return list;
}

TEST_F(KvtMaintenance, StatisticsCountTheRowsIntoTheCatalogAndTheBackEnd) {
    ASSERT_TRUE(SQL_SUCCEEDED(m_cli.exec("CREATE INDEX MAINT.TNAME ON MAINT.T (NAME)"))) << m_cli.lastState();
    ASSERT_TRUE(SQL_SUCCEEDED(m_cli.exec("INSERT INTO MAINT.T VALUES (3, 'three')"))) << m_cli.lastState();
    ASSERT_TRUE(SQL_SUCCEEDED(m_cli.commit()));
    // Creating the index and inserting rows must not count as gathering statistics, so the catalog
    // still has neither count nor time.
    EXPECT_EQ(catalogStatistics(), "-|none\n");
    // An index that is not the table's changes nothing.
    std::vector<char> wrong = indexList({"MAINT.TNAME", "NOSUCH"});
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlustat_api("MAINT.T", 2, wrong.data(), 'B', 'R', ca); }),
              KVT_STORE_NOT_FOUND);
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlustat_api("MAINT.NOSUCH", 0, nullptr, 'T', 'R', ca); }),
              KVT_STORE_NOT_FOUND);
    ASSERT_TRUE(SQL_SUCCEEDED(m_cli.commit()));
    EXPECT_EQ(catalogStatistics(), "-|none\n");
    std::vector<char> list = indexList({"MAINT.TNAME"});
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlustat_api("MAINT.T", 1, list.data(), 'B', 'R', ca); }), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(m_cli.commit()));
    EXPECT_EQ(catalogStatistics(), "3|set\n");
    if (onSqlite()) {
        // ANALYZE fills sqlite_stat1, and each stat text starts with the table's row count, as in
        // "3 1". Searching for "T|3" checks that count and leaves the numbers after it open.
        const std::string stats = backend("SELECT tbl, stat FROM sqlite_stat1 ORDER BY tbl, idx");
        EXPECT_NE(stats.find("T|3"), std::string::npos) << stats;
    } else {
        // reltuples is a floating-point estimate, so it is cast to print as a plain 3. The names
        // are in lower case here because that is how they stand in PostgreSQL's catalog.
        EXPECT_EQ(backend("SELECT reltuples::bigint FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                          "WHERE n.nspname = 'maint' AND c.relname = 't'"),
                  "3\n");
        // pg_stats has a row for a column once it has been analysed, so a count of 1 shows that
        // NAME has statistics, not just the table its row count.
        EXPECT_EQ(backend("SELECT count(*) FROM pg_stats WHERE schemaname = 'maint' AND tablename = 't' AND "
                          "attname = 'name'"),
                  "1\n");
    }
    // More rows, counted anew; an unqualified name is the connection's schema.
    ASSERT_TRUE(SQL_SUCCEEDED(m_cli.exec("INSERT INTO MAINT.T VALUES (4, 'four')"))) << m_cli.lastState();
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlustat_api("MAINT.T", 0, nullptr, 'T', 'R', ca); }), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(m_cli.commit()));
    EXPECT_EQ(catalogStatistics(), "4|set\n");
    // Bad lists are refused before anything runs.
    std::vector<char> unterminated(SQLU_INDEX_NAME_SIZE, 'X');
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlustat_api("MAINT.T", 1, unterminated.data(), 'T', 'R', ca); }),
              SQLE_RC_PARAMETER_NOT_VALID);
    // The list holds one entry although 33 are announced. The count alone must lead to the
    // refusal, since reading the entries would run past the vector.
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqlustat_api("MAINT.T", 33, list.data(), 'T', 'R', ca); }),
              SQLE_RC_PARAMETER_NOT_VALID);
}

TEST_F(KvtMaintenance, ReorganisationRebuildsTheTableAndClustersByAnIndex) {
    ASSERT_TRUE(SQL_SUCCEEDED(m_cli.exec("CREATE INDEX MAINT.TNAME ON MAINT.T (NAME)"))) << m_cli.lastState();
    ASSERT_TRUE(SQL_SUCCEEDED(m_cli.commit()));
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlureot_api("MAINT.T", nullptr, nullptr, ca); }), 0);
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlureot_api("MAINT.T", "MAINT.TNAME", nullptr, ca); }), 0);
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlureot_api("MAINT.T", "MAINT.NOSUCH", nullptr, ca); }),
              KVT_STORE_NOT_FOUND);
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlureot_api("MAINT.NOSUCH", nullptr, nullptr, ca); }),
              KVT_STORE_NOT_FOUND);
    // A table space is refused with the store's code, not as a name that was not found.
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqlureot_api("MAINT.T", nullptr, "USERSPACE1", ca); }),
              SQLU_RC_STORE_REFUSES);
    // indisclustered marks the index a table was last clustered by. One row "t" means that a
    // single index has the kvti_ prefix and carries the mark, which the failed calls above must
    // not have removed.
    if (!onSqlite())
        EXPECT_EQ(backend("SELECT i.indisclustered FROM pg_index i JOIN pg_class c ON c.oid = i.indrelid JOIN "
                          "pg_namespace n ON n.oid = c.relnamespace JOIN pg_class x ON x.oid = i.indexrelid "
                          "WHERE n.nspname = 'maint' AND c.relname = 't' AND x.relname LIKE 'kvti_%'"),
                  "t\n");
    // The rows are all there, and the connection takes statements as before.
    EXPECT_EQ(m_cli.rows("SELECT ID, NAME FROM MAINT.T ORDER BY ID"), "1|one\n2|two\n");
    // PostgreSQL rejects further statements in a transaction after an error, so a working insert
    // shows that the failed calls left no such transaction behind.
    ASSERT_TRUE(SQL_SUCCEEDED(m_cli.exec("INSERT INTO MAINT.T VALUES (3, 'three')"))) << m_cli.lastState();
    ASSERT_TRUE(SQL_SUCCEEDED(m_cli.commit()));
    EXPECT_EQ(m_cli.rows("SELECT COUNT(*) FROM MAINT.T"), "3\n");
}

TEST_F(KvtMaintenance, RoutingAnswersForAliasesThatNameNoDatabaseHere) {
    char applicationId[SQLU_APPLICATION_ID_SIZE];
    char timestamp[SQLU_TIME_STAMP_SIZE];
    // Only the alias varies and no media are given, so the differing codes come from looking up
    // the alias.
    auto backup = [&](const char* alias) {
        return sqlcodeOf([&](sqlca* ca) {
            return sqlubkp(alias, 0, 0, 0, SQLU_CALLER_NOINTERRUPT, applicationId, timestamp, 0, nullptr, nullptr,
                           nullptr, nullptr, 0, 0, 0, 0, nullptr, 0, 0, ca);
        });
    };
    EXPECT_EQ(backup("NOSUCH"), SQLE_RC_ALIAS_NOT_FOUND);
    // A null alias and one of sixteen characters get the same code as an unknown name, so callers
    // have one case to handle.
    EXPECT_EQ(backup(nullptr), SQLE_RC_ALIAS_NOT_FOUND);
    EXPECT_EQ(backup("MUCHTOOLONGALIAS"), SQLE_RC_ALIAS_NOT_FOUND);
    // A database at another node is not backed up from here.
    ASSERT_EQ(kvtapptest::catalogTcpip("FARNODE", "far.invalid", "50000"), 0);
    ASSERT_EQ(sqlcodeOf([](sqlca* ca) {
                  return sqlecadb_api("FARDB", "FARDB", SQLE_REMOTE, "FARNODE", nullptr, nullptr, 0, nullptr, ca);
              }),
              0);
    EXPECT_EQ(backup("FARDB"), SQLE_RC_COMM_ERROR);
    // Without an sqlca there is no outcome to give.
    EXPECT_EQ(sqlubkp("SAMPLE", 0, 0, 0, 0, applicationId, timestamp, 0, nullptr, nullptr, nullptr, nullptr, 0, 0, 0,
                      0, nullptr, 0, 0, nullptr),
              -1);
    // The table utilities need a connection.
    ASSERT_TRUE(SQL_SUCCEEDED(m_cli.disconnect()));
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqluvqdp_api("MAINT.T", 0, nullptr, ca); }), SQLU_RC_NO_CONNECTION);
}

TEST_F(KvtMaintenance, BadArgumentsAreRefusedBeforeAnythingRuns) {
    char applicationId[SQLU_APPLICATION_ID_SIZE];
    char timestamp[SQLU_TIME_STAMP_SIZE];
    sqlu_media_entry relative{};
    // A relative path is the bad argument here. SAMPLE's store refuses a backup with
    // SQLU_RC_STORE_REFUSES, so the parameter code shows that arguments are checked first.
    std::snprintf(relative.media_entry, sizeof relative.media_entry, "images");
    sqlu_media_list media{};
    media.media_type = SQLU_LOCAL_MEDIA;
    media.sessions = 1;
    media.target.media = &relative;
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) {
                  return sqlubkp("SAMPLE", 0, 0, 0, 0, applicationId, timestamp, 0, nullptr, &media, nullptr, nullptr,
                                 0, 0, 0, 0, nullptr, 0, 0, ca);
              }),
              SQLE_RC_PARAMETER_NOT_VALID);
    sqlurf_input in{};
    in.version = 4;
    in.dbAlias = "SAMPLE";
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqluroll_api(&in, nullptr, ca); }), SQLE_RC_PARAMETER_NOT_VALID);
    EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqluroll_api(nullptr, nullptr, ca); }), SQLE_RC_PARAMETER_NOT_VALID);
    // In turn: empty, no table, no schema, three parts, a blank outside quotes, and a quote left
    // open. A well-formed name gets SQLU_RC_STORE_REFUSES from the same call, so the name must be
    // parsed before the store is asked.
    for (const char* table : {"", "A.", ".B", "A.B.C", "A B", "\"unterminated"})
        EXPECT_EQ(sqlcodeOf([&](sqlca* ca) { return sqluvqdp_api(table, 0, nullptr, ca); }), SQLE_RC_PARAMETER_NOT_VALID)
            << table;
    // No history scan was opened in this test, so 4711 is a handle that nothing gave out.
    EXPECT_EQ(sqlcodeOf([](sqlca* ca) { return sqluhgne(4711, nullptr, nullptr, ca); }),
              SQLE_RC_PARAMETER_NOT_VALID);
}

}  // namespace
