#include "ScratchAgentDatabases.h"

#include <unistd.h>

#include <atomic>
#include <stdexcept>

#include "agentconnection.h"
#include "queries.h"

namespace {

std::atomic<int> g_sources{0};

}  // namespace

ScratchAgentDatabases::ScratchAgentDatabases() : backend_(zqtest::testBackend()) {
    const int n = ++g_sources;
    const std::string name = "ZQAGENT" + std::to_string(n);
    dataSource_ = ZQSTRING(name);
    std::string testRole;
    if (backend_ == zqtest::Backend::SQLite) {
        sourceSchema_ = "src";
        targetSchema_ = "tgt";
        const std::string files = "src=" + (folder_.path() / "src.db").string() + ",tgt=" +
                                  (folder_.path() / "tgt.db").string();
        // The main database is a file too: a table without a schema lands
        // there, where the test's own connection sees it.
        zqtest::addDataSource(name, {{"Driver", zqtest::kSqliteDriver},
                                     {"Database", (folder_.path() / "main.db").string()},
                                     {kSchemaFilesKey, files},
                                     {"Timeout", "10000"}});
        userId_ = u"zqagent";
        password_ = u"Agent-db-Pw7";
    } else {
        const zqtest::PostgresServer server = zqtest::postgresServer();
        testRole = server.user;
        zqtest::addDataSource(name, zqtest::postgresEntries(server));
        userId_ = ZQSTRING(server.user);
        password_ = ZQSTRING(server.password);
        const std::string stem = "zqa" + std::to_string(getpid()) + "_" + std::to_string(n);
        sourceSchema_ = stem + "_src";
        targetSchema_ = stem + "_tgt";
    }
    const ZQRC rc = openAgentConnection(
        connection_, {.connectString = {}, .database = dataSource_, .userId = userId_, .password = password_});
    if (rc != 0) throw std::runtime_error("the scratch databases cannot be reached: " + rc.GetSystemMessage().toAscii());
    if (backend_ == zqtest::Backend::PostgreSQL) {
        // The agent logs on as a role of its own, a member of the test role,
        // whose password fits a source's password column (14 characters).
        agentRole_ = "zqa" + std::to_string(getpid()) + "_" + std::to_string(n) + "_agent";
        const std::string secret = "Pw" + std::to_string(getpid() % 100000) + "x" + std::to_string(n % 1000);
        // A table without a schema lands in the schema of the agent's name
        // (the "$user" of the search path), one of this instance alone.
        const std::string failed = run({"CREATE SCHEMA " + sourceSchema_, "CREATE SCHEMA " + targetSchema_,
                                        "CREATE SCHEMA " + agentRole_,
                                        "CREATE ROLE " + agentRole_ + " LOGIN PASSWORD '" + secret + "'",
                                        "GRANT \"" + testRole + "\" TO " + agentRole_});
        if (!failed.empty()) throw std::runtime_error(failed);
        userId_ = ZQSTRING(agentRole_);
        password_ = ZQSTRING(secret);
    }
}

ScratchAgentDatabases::~ScratchAgentDatabases() {
    if (backend_ == zqtest::Backend::PostgreSQL) {
        (void)run({"DROP SCHEMA " + sourceSchema_ + " CASCADE", "DROP SCHEMA " + targetSchema_ + " CASCADE"});
        if (!agentRole_.empty()) {
            (void)run({"DROP SCHEMA " + agentRole_ + " CASCADE"});
            (void)run({"DROP ROLE " + agentRole_});
        }
    }
    if (agentConnected_) (void)agentConnection_.disconnect();
    (void)connection_.disconnect();
}

std::string ScratchAgentDatabases::catalogued(const std::string& table) const {
    return backend_ == zqtest::Backend::SQLite ? table : source(table);
}

std::string ScratchAgentDatabases::catalogueSchema() const {
    return backend_ == zqtest::Backend::SQLite ? std::string() : sourceSchema_;
}

std::string ScratchAgentDatabases::run(const std::vector<std::string>& statements) {
    for (const std::string& sql : statements) {
        const ZQRC rc = connection_.executeStmt(ZQSTRING(sql), 1);
        if (rc != 0) {
            (void)connection_.rollback();
            return sql + ": " + rc.GetSystemMessage().toAscii();
        }
    }
    const ZQRC rc = connection_.commit();
    return rc == 0 ? std::string() : "commit: " + rc.GetSystemMessage().toAscii();
}

long long ScratchAgentDatabases::number(const std::string& query) {
    const long long n = zqtest::queryNumber(connection_, ZQSTRING(query));
    (void)connection_.rollback();  // no read stays open beside the agent's work
    return n;
}

bool ScratchAgentDatabases::hasUnqualified(Kind kind, const std::string& name) {
    std::string lower;
    for (char c : name) lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (backend_ == zqtest::Backend::SQLite) {
        const char* type = kind == Kind::Table ? "table" : kind == Kind::View ? "view" : "index";
        return number("SELECT COUNT(*) FROM main.sqlite_master WHERE type = '" + std::string(type) +
                      "' AND lower(name) = '" + lower + "'") == 1;
    }
    const std::string where = " = '" + agentRole_ + "' AND ";
    switch (kind) {
        case Kind::Table:
            return number("SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname" + where + "tablename = '" +
                          lower + "'") == 1;
        case Kind::View:
            return number("SELECT COUNT(*) FROM pg_catalog.pg_views WHERE schemaname" + where + "viewname = '" +
                          lower + "'") == 1;
        case Kind::Index:
            return number("SELECT COUNT(*) FROM pg_catalog.pg_indexes WHERE schemaname" + where + "indexname = '" +
                          lower + "'") == 1;
    }
    return false;
}

long long ScratchAgentDatabases::agentNumber(const std::string& query) {
    if (!agentConnected_) {
        const ZQRC rc = openAgentConnection(agentConnection_, {.connectString = {}, .database = dataSource_,
                                                               .userId = userId_, .password = password_});
        if (rc != 0) return -1;
        agentConnected_ = true;
    }
    const long long n = zqtest::queryNumber(agentConnection_, ZQSTRING(query));
    (void)agentConnection_.rollback();
    return n;
}
