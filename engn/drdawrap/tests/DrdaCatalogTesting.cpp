/*
 * Builds a throwaway PostgreSQL database by running psql as a child process, publishes it as a
 * data source, and gives the catalog tests a harness whose server SRV points at it. One database
 * is held in a static and shared by the tests, while the harness is made afresh in SetUp.
 * makeDatabase has to run before the first test; SetUp then stops on the reason stored by a failed
 * seeding, and define has to precede reg. The free functions turn a nickname's columns into the
 * same text psql prints for information_schema, so the two can be compared as strings.
 */
#include "DrdaCatalogTesting.h"

#include <unistd.h>

#include <atomic>
#include <map>

#include "TestDataSources.h"
#include "kvtfault.h"
#include "kvtsqlcli.h"
#include "programrun.h"
#include "sqlqgengine.h"
#include "targetpaths.h"

namespace drdatest {

std::unique_ptr<SeededDatabase> DrdaCatalogTest::s_database;

namespace {

std::atomic<int> g_databases{0};

zqtest::ProgramEnd runPsql(const zqtest::ScratchFolder& folder, const std::string& database,
                           const std::vector<std::string>& arguments) {
    const zqtest::PostgresServer pg = zqtest::postgresServer();
    // ON_ERROR_STOP makes psql exit with a nonzero status when a statement in a -f script fails;
    // without it a half-loaded seed would return 0. -X keeps a personal psqlrc from changing the
    // output, and -At gives bare rows with | between the fields.
    std::vector<std::string> args = {"/usr/bin/psql", "-X", "-At", "-v", "ON_ERROR_STOP=1", "-h", pg.host, "-p",
                                     pg.port, "-U", pg.user, "-d", database};
    args.insert(args.end(), arguments.begin(), arguments.end());
    zqtest::ProgramRun client(folder, "psql");
    // The password travels in the environment, so it is not part of the argument list.
    return client.run(args, {{"PGPASSWORD", pg.password}});
}

}  // namespace

SeededDatabase::SeededDatabase(const std::vector<std::string>& seeds)
    : m_folder(std::make_unique<zqtest::ScratchFolder>("remotecatalog")) {
    const zqtest::PostgresServer pg = zqtest::postgresServer();
    // Process id and counter keep concurrent runs apart: process 4242 gets kvt_remotecat_4242_1
    // first. The name has to stay lower case, because CREATE DATABASE folds an unquoted name while
    // psql -d takes it exactly as written.
    m_database = "kvt_remotecat_" + std::to_string(getpid()) + "_" + std::to_string(++g_databases);
    zqtest::ProgramEnd made = runPsql(*m_folder, pg.database, {"-c", "CREATE DATABASE " + m_database});
    if (made.status != 0) {
        m_why = "CREATE DATABASE: " + made.err;
        // An empty name tells the destructor that there is nothing to drop. When a seed fails
        // later the name is kept, so the partly filled database is still dropped.
        m_database.clear();
        return;
    }
    for (const std::string& seed : seeds) {
        const zqtest::ProgramEnd end =
            runPsql(*m_folder, m_database, {"-q", "-f", std::string(REMOTE_CATALOGS_DIR) + "/" + seed});
        if (end.status != 0) {
            m_why = seed + ": " + end.err;
            return;
        }
    }
    m_dataSource = "REMOTECAT" + std::to_string(g_databases.load());
    zqtest::DataSourceEntries entries = zqtest::postgresEntries(pg);
    for (auto& [key, value] : entries)
        if (key == "Database") value = m_database;
    // REMOTECAT1 carries no process id and can therefore recur in another process; an entry of
    // that name is removed before the new one is added.
    zqtest::removeDataSource(m_dataSource);
    zqtest::addDataSource(m_dataSource, entries);
}

SeededDatabase::~SeededDatabase() {
    if (m_database.empty()) return;
    const zqtest::PostgresServer pg = zqtest::postgresServer();
    // The session runs in the server's own database because PostgreSQL cannot drop the one a
    // session is connected to. FORCE ends sessions still open on it, which would otherwise make
    // the drop fail.
    runPsql(*m_folder, pg.database, {"-c", "DROP DATABASE IF EXISTS " + m_database + " WITH (FORCE)"});
}

std::string SeededDatabase::psql(const std::string& sql) const {
    const zqtest::ProgramEnd end = runPsql(*m_folder, m_database, {"-c", sql});
    if (end.status != 0) return end.err;
    return end.out;
}

void DrdaCatalogTest::makeDatabase(const std::vector<std::string>& seeds) {
    if (zqtest::testBackend() != zqtest::Backend::PostgreSQL) return;
    zqtest::odbcFolder();
    s_database = std::make_unique<SeededDatabase>(seeds);
}

void DrdaCatalogTest::dropDatabase() { s_database.reset(); }

void DrdaCatalogTest::SetUp() {
    if (zqtest::testBackend() != zqtest::Backend::PostgreSQL)
        GTEST_SKIP() << "the seeded remote catalogs need PostgreSQL (a.default and the quoted catalog columns are "
                        "not SQLite's); run under scripts/pg with ZQ_TEST_DB=postgresql";
    ASSERT_TRUE(s_database) << "no seeded database";
    // The constructor only records a failure, so this is where it surfaces, in each test that uses
    // the database.
    ASSERT_EQ(s_database->why(), "");
    DrdaTest::SetUp();
    harness = std::make_unique<Harness>(DRDAWRAP_DIR);
    ASSERT_TRUE(harness->loadWrapper("libdrdawrap.so").ok());
}

void DrdaCatalogTest::TearDown() {
    // Planned faults go first, so that none of them strikes the rollback and the clean-up below.
    kvtFaultReset();
    // GoogleTest calls TearDown after a skipped or failed SetUp too, when there may be no harness.
    if (harness) {
        harness->rollback("SRV");
        harness->endUnitOfWork();
        std::string leak;
        EXPECT_TRUE(harness->finish(&leak).ok()) << leak;
        harness.reset();
    }
    // The authorization id and the type mappings belong to the engine and outlive the harness, so
    // they would carry over into the next test.
    kvt::qg::setAuthorizationId("");
    kvt::qg::clearTypeMappings();
    if (zqtest::testBackend() == zqtest::Backend::PostgreSQL) DrdaTest::TearDown();
}

void DrdaCatalogTest::define(const std::string& type, const std::string& version) {
    const zqtest::PostgresServer pg = zqtest::postgresServer();
    const Step server = harness->createServer("SRV", type, version, {{"DBNAME", s_database->dataSource()}},
                                              std::make_pair(pg.user, pg.password));
    // A failed ASSERT leaves only this function; the calling test runs on unless it checks
    // HasFatalFailure.
    ASSERT_TRUE(server.ok()) << server.rc << " " << server.tokens();
    kvt::qg::setAuthorizationId("AGENT1");
    const Step user =
        harness->createUserMapping("SRV", "AGENT1", {{"REMOTE_AUTHID", pg.user}, {"REMOTE_PASSWORD", pg.password}});
    ASSERT_TRUE(user.ok()) << user.rc << " " << user.tokens();
    kvtcliResetRecordedStatements();  // the definition test's probe
}

Step DrdaCatalogTest::reg(const std::string& schema, const std::string& table, Nickname_Info** delta) {
    Nickname_Info* filled = nullptr;
    const Step step = harness->registerNickname("SRV", schema, table, &filled);
    // Written even when the step failed, so a caller's old pointer does not survive the call.
    if (delta) *delta = filled;
    return step;
}

std::string option(const Catalog_Info* record, const std::string& name) {
    Catalog_Option* found = nullptr;
    // A null record and a missing option both give the marker, which keeps them distinct from an
    // option whose value is empty.
    if (!record || record->get_option(name.c_str(), static_cast<int>(name.size()), &found) != 0) return "<absent>";
    return found->get_value();
}

const Column_Info* columnNamed(const Nickname_Info* info, const std::string& name) {
    // The flag is tested before the value is read, and the comparison is case-sensitive. A null
    // delta gives null, like a name that is not found.
    for (const Column_Info* c = info ? info->get_first_column() : nullptr; c; c = c->get_next_column())
        if (c->column_name.is_set && name == c->column_name.value) return c;
    return nullptr;
}

const Index_Info* indexNamed(const Nickname_Info* info, const std::string& name) {
    for (const Index_Info* i = info ? info->get_first_index() : nullptr; i; i = i->get_next_index())
        if (i->index_name.is_set && name == i->index_name.value) return i;
    return nullptr;
}

std::string text(const Catalog_Text& attribute) { return attribute.is_set ? attribute.value : "<unset>"; }

// What information_schema says a local type is called.
namespace {

std::string postgresType(const std::string& local) {
    static const std::map<std::string, std::string> names = {
        {"INTEGER", "integer"}, {"VARCHAR", "character varying"}, {"DECIMAL", "numeric"}, {"CHAR", "character"},
        {"DATE", "date"}, {"TIMESTAMP", "timestamp without time zone"}, {"SMALLINT", "smallint"}, {"BIGINT", "bigint"}};
    const auto found = names.find(local);
    // An unlisted type keeps its name behind a question mark, such as ?TIME, so the comparison
    // fails and shows which type it was.
    return found == names.end() ? "?" + local : found->second;
}

}  // namespace

std::string describedColumns(const Nickname_Info* info) {
    // Keyed by position, so the lines come out in ordinal order whatever the order of the list.
    // Unlike the finders above, this needs a non-null delta.
    std::map<int, std::string> lines;
    for (const Column_Info* c = info->get_first_column(); c; c = c->get_next_column()) {
        const std::string type = postgresType(text(c->type_name));
        std::string line = text(c->column_name) + "|" + type + "|";
        if (c->length.is_set) line += std::to_string(c->length.value);
        line += "|";
        if (c->scale.is_set) line += std::to_string(c->scale.value);
        line += std::string("|") + (c->nullable.value == 'Y' ? "YES" : "NO");
        // Column numbers start at 0 and ordinal positions at 1. A nullable DECIMAL(9,2) column
        // PRICE with number 2 gives PRICE|numeric|9|2|YES|3, and a non-null INTEGER column ID with
        // number 0 gives ID|integer|||NO|1.
        const int position = c->column_number.value + 1;
        lines[position] = line + "|" + std::to_string(position);
    }
    std::string out;
    for (const auto& [number, line] : lines) out += line + "\n";
    return out;
}

std::string informationSchema(const SeededDatabase& db, const std::string& table) {
    // The CASE expressions blank what a delta leaves unset: information_schema reports a
    // numeric_precision of 32 for an integer as well. psql prints NULL as an empty field, which
    // matches an unset length or scale. The table name is compared as a string, so its case
    // matters.
    return db.psql(
        "SELECT column_name, data_type, CASE WHEN data_type IN ('character', 'character varying') THEN "
        "character_maximum_length WHEN data_type = 'numeric' THEN numeric_precision END, CASE WHEN data_type = "
        "'numeric' THEN numeric_scale END, is_nullable, ordinal_position FROM information_schema.columns WHERE "
        "table_schema = 'APP' AND table_name = '" + table + "' ORDER BY ordinal_position");
}

}  // namespace drdatest
