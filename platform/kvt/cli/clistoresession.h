// The SQL store's executor (kvt_sqlfront's storeexecutor.h) on a CLI
// connection: its StoreSession runs the executor's statements on the
// connection's own driver handles (so that they share the caller's unit of
// work), and its StoreFiles makes the store's files: SQLite schema files
// attached to the connection, and table-space containers under the
// container path rule (kvt_inst's containerpath.h).
#pragma once

#include <sql.h>

#include <set>
#include <string>

#include "storeexecutor.h"

namespace kvt::cli {

class CliStoreSession final : public sqlfront::StoreSession, public sqlfront::StoreFiles {
public:
    CliStoreSession(SQLHDBC dbc, sqlfront::StoreKind kind, std::string dataSource);

    sqlfront::StoreKind kind() const override { return m_kind; }
    sqlfront::StoreOutcome execute(std::string_view sql, std::span<const sqlfront::StoreValue> parameters) override;
    sqlfront::StoreOutcome query(std::string_view sql, std::span<const sqlfront::StoreValue> parameters,
                                 sqlfront::StoreRows& rows) override;
    sqlfront::StoreOutcome describe(std::string_view sql, std::vector<sqlfront::StoreColumn>& columns) override;
    bool inUnitOfWork() override;
    sqlfront::StoreOutcome begin() override;
    sqlfront::StoreOutcome commit() override;
    sqlfront::StoreOutcome rollback() override;
    sqlfront::StoreOutcome savepoint(std::string_view name) override;
    sqlfront::StoreOutcome release(std::string_view name) override;
    sqlfront::StoreOutcome rollbackTo(std::string_view name) override;
    sqlfront::StoreOutcome beforeCatalogWrite() override;

    sqlfront::StoreOutcome makeSchemaFile(const std::string& schema) override;
    void removeSchemaFile(const std::string& schema, bool dropped) override;
    bool schemaAttached(const std::string& schema) override;
    sqlfront::StoreOutcome makeContainer(const std::string& path, sqlfront::ContainerType type, int64_t bytes) override;
    sqlfront::StoreOutcome growContainer(const std::string& path, int64_t bytes) override;
    void removeContainer(const std::string& path, sqlfront::ContainerType type) override;
    void atEndOfUnitOfWork(sqlfront::FileChange change, bool atCommit) override;

private:
    sqlfront::StoreOutcome run(std::string_view sql, std::span<const sqlfront::StoreValue> parameters,
                               sqlfront::StoreRows* rows);
    std::string databaseFolder() const;
    std::string schemaFile(const std::string& schema) const;
    std::optional<std::string> resolved(const std::string& path) const;
    sqlfront::StoreOutcome endTransaction(SQLSMALLINT completion);

    SQLHDBC m_dbc;
    sqlfront::StoreKind m_kind;
    std::string m_dataSource;
    std::set<std::string> m_madeFiles;  // schema files this session made
    bool m_beginAtWrite = false;         // PostgreSQL: the transaction waits for a write
};

class ConnectionRecord;
// The connection's unit of work has ended: the store's file changes that
// waited for it are made (COMMIT) or forgotten (ROLLBACK), or the other way.
void storeUnitOfWorkEnded(ConnectionRecord& connection, bool committed);

// The store of a data source (its KvtStore), or nothing for any other and
// for one whose KvtCatalog is "none" (no executor, no SYSCAT).
std::optional<sqlfront::StoreKind> storeKindOf(std::string_view dataSource);

// The authorization id of a connection: the user it connected as, else
// the data source's Username, else the process's user; upper-cased.
std::string authorizationIdOf(std::string_view dataSource, std::string_view user);

}  // namespace kvt::cli
