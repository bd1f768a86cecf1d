// Test support: a scratch source schema and target schema for the test
// agent on the back end under test, reached through one data source of the
// tests' ODBC folder (zqtest::addDataSource). SQLite: two database files
// that the data source's ZQSchemaFiles entry lists; PostgreSQL: two schemas
// of their own on the throwaway server, dropped afterwards. Throws
// std::runtime_error when they cannot be made.
#pragma once

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "TestDataSources.h"
#include "ZQOdbcConnect.h"
#include "ZQSTRING.h"

class ScratchAgentDatabases {
public:
    ScratchAgentDatabases();
    ~ScratchAgentDatabases();
    ScratchAgentDatabases(const ScratchAgentDatabases&) = delete;
    ScratchAgentDatabases& operator=(const ScratchAgentDatabases&) = delete;

    zqtest::Backend backend() const { return backend_; }
    const ZQSTRING& dataSource() const { return dataSource_; }
    const ZQSTRING& userId() const { return userId_; }
    // The agent's log-on: on PostgreSQL a role of its own (a member of the
    // test role, dropped afterwards) with a real password short enough for
    // a source's password column; on SQLite a password the driver ignores,
    // so that checks that no password is written look for a real text.
    const ZQSTRING& password() const { return password_; }
    // "schema.table" of the source and of the target schema.
    std::string source(const std::string& table) const { return sourceSchema_ + "." + table; }
    std::string target(const std::string& table) const { return targetSchema_ + "." + table; }

    // Where the source's catalogue functions find a table: on SQLite, whose
    // driver's catalogue lists the main database only (not the schema files
    // attached to it), the name alone in the main file, with an empty
    // schema; on PostgreSQL the source schema.
    std::string catalogued(const std::string& table) const;
    std::string catalogueSchema() const;

    // Runs and commits the statements on a connection of its own; the
    // statement and the database's text when one fails (all rolled back),
    // else empty.
    std::string run(const std::vector<std::string>& statements);
    // The number a one-row query answers; -1 when it fails.
    long long number(const std::string& query);
    // The connection of run and number, for what those do not cover.
    ZQOdbcConnect& connection() { return connection_; }

    // What the agent made where a name without a schema lands (SQLite: the
    // main database file; PostgreSQL: the schema of the agent's own name,
    // which "$user" of the search path finds): whether a table, view or
    // index of the name (any letter case) is there.
    enum class Kind { Table, View, Index };
    bool hasUnqualified(Kind kind, const std::string& name);
    // The number a one-row query answers on a connection logged on as the
    // agent, which may read what the agent made; -1 when it fails.
    long long agentNumber(const std::string& query);

private:
    zqtest::Backend backend_;
    zqtest::ScratchFolder folder_{"zqagentdb"};
    ZQSTRING dataSource_, userId_, password_;
    std::string sourceSchema_, targetSchema_;
    std::string agentRole_;
    ZQOdbcConnect connection_;
    ZQOdbcConnect agentConnection_;
    bool agentConnected_ = false;
};
