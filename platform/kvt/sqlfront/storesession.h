// What the SQL store's executor needs of a connection and of the file
// system, and nothing more: it plans each statement from its tree and the
// catalog, then runs the back end's own statements and the catalog writes
// through a StoreSession, and makes table-space containers and schema files
// through StoreFiles. libkvtcli.so implements both over the connection's
// driver handles (cli/storesession.cpp); tests implement them as they like.
// No ODBC is touched here.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace kvt::sqlfront {

// A value bound to a parameter marker: NULL, an integer, a real, a text.
using StoreValue = std::variant<std::monostate, int64_t, double, std::string>;

// A result row: each column's text as the back end gives it, nullopt for NULL.
using StoreRow = std::vector<std::optional<std::string>>;
using StoreRows = std::vector<StoreRow>;

// How a statement or a step ended: code 0 for success, else the engine's
// SQL code (a back end's answer normalised as the CLI normalises it) with
// the tokens of its message; for a back end's failure also its SQLSTATE and
// its own text.
struct StoreOutcome {
    int32_t sqlCode = 0;
    std::vector<std::string> tokens;
    std::string sqlstate;
    std::string message;

    bool failed() const { return sqlCode < 0; }
    static StoreOutcome failure(int32_t code, std::vector<std::string> tokens = {}) {
        StoreOutcome o;
        o.sqlCode = code;
        o.tokens = std::move(tokens);
        return o;
    }
};

enum class StoreKind : uint8_t { SQLite, PostgreSQL };

// A column of a query's result as the back end describes it, in the
// engine's terms (the value types of tables/valuetypes.def).
struct StoreColumn {
    std::string name;       // the back end's label
    int32_t valueType = 0;  // SQLV_TYPE_*
    int64_t length = 0;     // characters, bytes or precision, as the type takes it
    int32_t scale = 0;
    bool nullable = true;
    bool forBitData = false;
};

class StoreSession {
public:
    virtual ~StoreSession() = default;

    virtual StoreKind kind() const = 0;
    // The statement with its parameter markers bound in order.
    virtual StoreOutcome execute(std::string_view sql, std::span<const StoreValue> parameters = {}) = 0;
    // The same for a query: every row, every column as text.
    virtual StoreOutcome query(std::string_view sql, std::span<const StoreValue> parameters, StoreRows& rows) = 0;

    // The columns of a query's result, described without fetching a row.
    virtual StoreOutcome describe(std::string_view sql, std::vector<StoreColumn>& columns) = 0;

    // Whether the caller's unit of work is open (automatic commit off): the
    // executor then works under a savepoint, else in a transaction of its own.
    virtual bool inUnitOfWork() = 0;
    virtual StoreOutcome begin() = 0;
    virtual StoreOutcome commit() = 0;
    virtual StoreOutcome rollback() = 0;
    virtual StoreOutcome savepoint(std::string_view name) = 0;
    virtual StoreOutcome release(std::string_view name) = 0;
    virtual StoreOutcome rollbackTo(std::string_view name) = 0;

    // A catalog write is about to run (the fault hook's "StoreCatalogWrite"
    // call, by which tests fail it between the back end's DDL and the
    // catalog); a failure answers the hook's code.
    virtual StoreOutcome beforeCatalogWrite() { return {}; }
};

enum class ContainerType : uint8_t { Path = 0, Device = 1, File = 2 };

// A change of the store's files that a statement inside the caller's unit
// of work cannot make at once: the files a drop frees go only when the unit
// commits, and the containers a statement made go when it rolls back.
struct FileChange {
    enum class Kind : uint8_t { RemoveContainer, RemoveSchemaFile };
    Kind kind = Kind::RemoveContainer;
    std::string name;  // the container's path as given, or the schema
    ContainerType type = ContainerType::Path;
    bool operator==(const FileChange&) const = default;
};

// The files of the store: SQLite schema files, and containers. Paths come
// as the statement gave them; the implementation resolves them against the
// database folder and refuses what the path rule refuses (-1051).
class StoreFiles {
public:
    virtual ~StoreFiles() = default;

    // The file of a new SQLite schema, made empty (the user's own, 0600)
    // and attached under the schema's name; -270 when the connection holds
    // as many files as SQLite attaches. An empty file left by an earlier
    // failed attempt is taken again.
    virtual StoreOutcome makeSchemaFile(const std::string& schema) = 0;
    // Detaches a schema's file and removes it: a file the session made
    // (the undo of a failed statement), or any when the schema was dropped.
    virtual void removeSchemaFile(const std::string& schema, bool dropped) = 0;
    // Whether the SQLite schema's file is attached to the connection.
    virtual bool schemaAttached(const std::string& schema) = 0;

    // A container made for real: a folder (0700) for a path, a file of
    // `bytes` (0600, allocated) for a file. -1051 outside the path rule,
    // -294 when the path exists.
    virtual StoreOutcome makeContainer(const std::string& path, ContainerType type, int64_t bytes) = 0;
    // Grows a file container that the store made to `bytes`.
    virtual StoreOutcome growContainer(const std::string& path, int64_t bytes) = 0;
    // Removes a container that the store made (a path's folder with what
    // is in it); a missing one is no failure.
    virtual void removeContainer(const std::string& path, ContainerType type) = 0;

    // Keeps a change for the end of the caller's unit of work: made at its
    // COMMIT (`atCommit`) or at its ROLLBACK, forgotten at the other.
    virtual void atEndOfUnitOfWork(FileChange change, bool atCommit) = 0;
};

}  // namespace kvt::sqlfront
