// A session of the SQL bridge: one SQLite connection of one agent (an
// in-memory main database with a small page cache: it holds no table
// data), the module kvtpage and the collations KVTPAD and KVTDEC
// registered on it, and per schema of the agent's catalog snapshot an
// attached in-memory database with one virtual table per table; the
// default schema's tables also stand in main, so unqualified names find
// them. The schemas are rebuilt whenever the snapshot the agent sees changes.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog.h"
#include "kvtsql.h"
#include "statementchanges.h"

namespace kvt::sql {

// An error that the page store's calls raised inside a SQLite callback:
// kept by the session and answered instead of SQLite's mapped code.
struct EngineError {
    int32_t reason = 0;   // the reason code (0 when only the SQL code is known)
    int32_t sqlCode = 0;
    std::vector<std::string> tokens;
};

class Session {
public:
    Session(KVT_CATALOG* handle, sqle_agent_privatecb* agent, std::string authid);
    ~Session();
    // Opens the connection and registers the module: 0 or an SQL code.
    int open();

    sqlite3* db() const { return db_; }
    sqle_agent_privatecb* agent() const { return agent_; }
    kvt::catalog::Catalog& catalog() const { return catalog_; }
    KVT_CATALOG* handle() const { return handle_; }
    const std::string& authid() const { return authid_; }
    const std::string& defaultSchema() const { return defaultSchema_; }

    // The snapshot the agent sees now, and the schemas rebuilt for it when
    // it is not the one they were built from: 0 or an SQL code.
    int refreshSchemas(sqlca* ca);
    // Keeps one transaction of the session's own in-memory databases open
    // from statement to statement (they hold only the schemas' virtual
    // tables): a statement then pays no begin and commit of its own there.
    // The engine's unit of work is apart from it. Begun again whenever
    // SQLite ended it.
    void holdTransaction();
    // The snapshot the virtual tables were built from.
    const kvt::catalog::Snapshot* snapshot() const { return built_.get(); }
    // The table behind schema `database` (SQLite's name: main is the
    // default schema) and `table` as SQLite names them; null when none.
    const kvt::catalog::TableInfo* tableOf(const char* database, const char* table) const;

    // Errors the virtual tables raise.
    void noteError(EngineError e) { if (!error_) error_ = std::move(e); }
    std::optional<EngineError> takeError() {
        std::optional<EngineError> e = std::move(error_);
        error_.reset();
        return e;
    }
    KVT_SQL_COUNTERS& counters() { return counters_; }
    // The changes of the write statement SQLite runs now, for the virtual
    // tables' row changes; null outside one.
    StatementChanges* stepping() const { return stepping_; }
    class Stepping {
    public:
        Stepping(Session& s, StatementChanges* changes) : session_(s) { s.stepping_ = changes; }
        ~Stepping() { session_.stepping_ = nullptr; }
        Stepping(const Stepping&) = delete;
        Stepping& operator=(const Stepping&) = delete;

    private:
        Session& session_;
    };
    // Set when a call of the session rolled the unit of work back on its
    // own (a lock time-out or a deadlock); the UC interface reports it.
    bool rolledBack = false;
    // The direct read of the statement SQLite steps now whose table cursor
    // is not open yet (statement.h): the table's cursor opened in the step
    // takes it. Null otherwise.
    struct DirectRead* directClaim = nullptr;

private:
    int buildSchemas(std::shared_ptr<const kvt::catalog::Snapshot> now);
    int run(const std::string& sql);

    KVT_CATALOG* handle_;
    kvt::catalog::Catalog& catalog_;
    sqle_agent_privatecb* agent_;
    std::string authid_, defaultSchema_;
    sqlite3* db_ = nullptr;
    std::shared_ptr<const kvt::catalog::Snapshot> built_;
    std::vector<std::string> attached_;
    std::optional<EngineError> error_;
    bool own_ = false;  // the session's own schema statements pass the authorizer
    KVT_SQL_COUNTERS counters_{};
    StatementChanges* stepping_ = nullptr;
};

// The snapshot an agent sees: its unit's own while the unit runs DDL.
std::shared_ptr<const kvt::catalog::Snapshot> snapshotOfAgent(kvt::catalog::Catalog& c, sqle_agent_privatecb* agent);

// A name as SQL text: in double quotes, a quote inside doubled.
std::string quoted(const std::string& name);

// The module kvtpage and the collations, registered on a connection.
int registerPageModule(sqlite3* db, Session* session);

}  // namespace kvt::sql

// The handles of kvtsql.h.
struct KVT_SQL_SESSION {
    std::unique_ptr<kvt::sql::Session> session;
};
