// Support of the promotion servers' tests: the store instance of the test
// with the build's bind files installed, the promotion's servers made in
// it (PromoteFixtures.h), and the back end's own programs (sqlite3, psql)
// run on what a server holds, so that the rows are checked past the CLI.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "PromoteFixtures.h"
#include "ScratchFolder.h"
#include "SqlStoreTesting.h"
#include "programrun.h"
#include "targetpaths.h"

namespace kvtstoretest {

class PromoteServersTest : public testing::Test {
protected:
    explicit PromoteServersTest(const std::vector<std::string>& programs = {},
                                const std::vector<std::string>& libraries = {})
        : m_store(programs, libraries) {}

    void SetUp() override { m_store.install().installBindFiles(KVT_BND_DIR); }

    // Makes the servers (all when none are named).
    void make(const std::vector<std::string>& aliases = {}, const std::vector<std::string>& unbound = {}) {
        m_servers = std::make_unique<zqtest::promote::PromoteServers>(zqtest::promote::FixtureSettings{
            m_store.backend(), m_store.layout().name(), m_store.scratch().folder("servers"), unbound});
        const std::string why = m_servers->make(aliases);
        ASSERT_EQ(why, "");
    }

    bool onSqlite() const { return m_store.backend() == zqtest::Backend::SQLite; }

    // A data source's entry value in the process's odbc.ini.
    static std::string entryOf(const std::string& source, const std::string& key) {
        std::istringstream lines(fileText(getenv("ODBCINI")));
        bool in = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("[")) in = line == "[" + source + "]";
            else if (in && line.starts_with(key + "=")) return line.substr(key.size() + 1);
            else if (in && line.starts_with(key + " = ")) return line.substr(key.size() + 3);
        }
        return "";
    }

    // The rows of a query on a server, by the back end's own program: sqlite3
    // with the schema's file attached (SQLite), psql on the server's
    // database. Names in the query are qualified with the schema.
    std::string backendRows(const std::string& alias, const std::string& schema, const std::string& sql) {
        zqtest::ProgramRun program(m_store.scratch(), "backend");
        zqtest::ProgramEnd end;
        if (onSqlite()) {
            // The schema's file attached under its name, as the store attaches it.
            const std::string file = entryOf(alias, "KvtSchemaFolder") + "/" + schema + ".db";
            end = program.run({"sqlite3", "-batch", "-cmd", "ATTACH DATABASE '" + file + "' AS " + schema, ":memory:", sql},
                              {});
        } else {
            const zqtest::PostgresServer server = zqtest::postgresServer();
            const std::string database = entryOf(alias, "Database");
            end = program.run({"psql", "-X", "-A", "-t", "-h", server.host, "-p", server.port, "-U", server.user, "-d",
                               database, "-c", sql},
                              {{"PGPASSWORD", server.password}});
        }
        EXPECT_EQ(end.status, 0) << alias << ": " << sql << ": " << end.err;
        return end.out;
    }

    StoreInstance m_store;
    std::unique_ptr<zqtest::promote::PromoteServers> m_servers;
};

}  // namespace kvtstoretest
