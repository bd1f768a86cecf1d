#include "clistoresession.h"

#include <dirent.h>
#include <fcntl.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <mutex>
#include <optional>
#include <utility>

#include "containerpath.h"
#include "datasource.h"
#include "handles.h"
#include "kvtfault.h"
#include "kvtsqlcli.h"
#include "kvtnumbers.h"
#include "sqlerrors.h"
#include "sqlidentifier.h"
#include "sqloinst.h"
#include "sqlt.h"

namespace kvt::cli {

namespace {

using sqlfront::StoreOutcome;
using sqlfront::StoreValue;

// SQLite attaches at most this many files to a connection (its build limit).
constexpr int kMaxAttached = 10;
constexpr mode_t kSchemaFileMode = 0600;
constexpr mode_t kFolderMode = 0700;
constexpr uint32_t kComponent = KVTCLI_TRACE_COMPONENT;

SQLCHAR* chars(std::string_view text) { return reinterpret_cast<SQLCHAR*>(const_cast<char*>(text.data())); }

// The outcome of a failed call: the engine's code of its first record.
StoreOutcome failureOf(SQLSMALLINT type, SQLHANDLE handle) {
    SQLCHAR state[6] = {};
    SQLINTEGER native = 0;
    std::string message(1024, '\0');
    SQLSMALLINT length = 0;
    SQLGetDiagRec(type, handle, 1, state, &native, chars(message), static_cast<SQLSMALLINT>(message.size()), &length);
    message.resize(std::min<size_t>(static_cast<size_t>(std::max<SQLSMALLINT>(length, 0)), message.size() - 1));
    const int code = normaliseSqlCode(reinterpret_cast<const char*>(state), native, message);
    StoreOutcome o = StoreOutcome::failure(code < 0 ? code : kSqlNoNativeCode);
    o.sqlstate = reinterpret_cast<const char*>(state);
    o.message = std::move(message);
    return o;
}

// The values bound to a statement's parameter markers, in order; they and
// this must outlive the execution.
class Parameters {
public:
    bool bind(SQLHSTMT stmt, std::span<const StoreValue> values) {
        m_indicators.assign(values.size(), 0);
        for (size_t i = 0; i < values.size(); ++i) {
            const auto number = static_cast<SQLUSMALLINT>(i + 1);
            SQLRETURN rc = SQL_SUCCESS;
            if (const auto* n = std::get_if<int64_t>(&values[i])) {
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                      const_cast<int64_t*>(n), 0, nullptr);
            } else if (const auto* d = std::get_if<double>(&values[i])) {
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0,
                                      const_cast<double*>(d), 0, nullptr);
            } else if (const auto* t = std::get_if<std::string>(&values[i])) {
                m_indicators[i] = static_cast<SQLLEN>(t->size());
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                      std::max<SQLULEN>(t->size(), 1), 0, chars(*t), m_indicators[i], &m_indicators[i]);
            } else {
                m_indicators[i] = SQL_NULL_DATA;
                rc = SQLBindParameter(stmt, number, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                                      &m_indicators[i]);
            }
            if (!SQL_SUCCEEDED(rc)) return false;
        }
        return true;
    }

    // The kinds of the values in order, one letter each: a prepared text is
    // kept for the kinds it was bound with.
    static std::string kindsOf(std::span<const StoreValue> values) {
        std::string kinds;
        for (const StoreValue& v : values) kinds += "nids"[v.index()];
        return kinds;
    }

private:
    std::vector<SQLLEN> m_indicators;
};

// A statement handle of the connection, freed when it goes unless released.
class Statement {
public:
    explicit Statement(SQLHDBC dbc) { m_rc = SQLAllocHandle(SQL_HANDLE_STMT, dbc, &m_stmt); }
    // A handle that the connection kept prepared.
    struct Kept {
        SQLHSTMT handle;
    };
    explicit Statement(Kept kept) : m_stmt(kept.handle), m_rc(SQL_SUCCESS) {}
    ~Statement() {
        if (m_stmt != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, m_stmt);
    }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    bool allocated() const { return SQL_SUCCEEDED(m_rc); }
    SQLHSTMT handle() const { return m_stmt; }
    // The handle, closed and unbound, for the caller to keep.
    SQLHSTMT release() {
        SQLFreeStmt(m_stmt, SQL_CLOSE);
        SQLFreeStmt(m_stmt, SQL_RESET_PARAMS);
        return std::exchange(m_stmt, SQLHSTMT{});
    }

private:
    SQLHSTMT m_stmt = SQL_NULL_HSTMT;
    SQLRETURN m_rc = SQL_ERROR;
};

// Every row of an executed statement's result, every column as text.
void fetchRows(SQLHSTMT stmt, sqlfront::StoreRows& rows) {
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    for (SQLRETURN fetched = SQLFetch(stmt); SQL_SUCCEEDED(fetched); fetched = SQLFetch(stmt)) {
        sqlfront::StoreRow row;
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            std::string value;
            char chunk[1024];
            SQLLEN length = 0;
            SQLRETURN got;
            // A long value comes in pieces; each but the last fills the buffer.
            while (SQL_SUCCEEDED(got = SQLGetData(stmt, static_cast<SQLUSMALLINT>(c), SQL_C_CHAR, chunk, sizeof chunk,
                                                  &length))) {
                if (length == SQL_NULL_DATA) break;
                const size_t piece = length == SQL_NO_TOTAL || length >= static_cast<SQLLEN>(sizeof chunk)
                                         ? sizeof chunk - 1
                                         : static_cast<size_t>(length);
                value.append(chunk, piece);
                if (got == SQL_SUCCESS) break;
            }
            if (length == SQL_NULL_DATA) row.emplace_back(std::nullopt);
            else row.emplace_back(std::move(value));
        }
        rows.push_back(std::move(row));
    }
}

// How a statement runs on its handle: its text directly, prepared first
// (so that the handle can be kept for the same text), or on a handle kept
// prepared for it.
enum class Run : uint8_t { Direct, Prepare, Kept };

StoreOutcome runOn(Statement& stmt, std::string_view sql, std::span<const StoreValue> parameters,
                   sqlfront::StoreRows* rows, Run run) {
    Parameters bound;
    if (!bound.bind(stmt.handle(), parameters)) return failureOf(SQL_HANDLE_STMT, stmt.handle());
    const std::string text(run == Run::Kept ? std::string_view() : sql);
    SQLRETURN rc = SQL_SUCCESS;
    if (run == Run::Direct) rc = SQLExecDirect(stmt.handle(), chars(text), SQL_NTS);
    if (run == Run::Prepare) rc = SQLPrepare(stmt.handle(), chars(text), SQL_NTS);
    if (run != Run::Direct && SQL_SUCCEEDED(rc)) rc = SQLExecute(stmt.handle());
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) return failureOf(SQL_HANDLE_STMT, stmt.handle());
    if (rows) fetchRows(stmt.handle(), *rows);
    return {};
}

StoreOutcome runOn(SQLHDBC dbc, std::string_view sql, std::span<const StoreValue> parameters, sqlfront::StoreRows* rows) {
    Statement stmt(dbc);
    if (!stmt.allocated()) return failureOf(SQL_HANDLE_DBC, dbc);
    return runOn(stmt, sql, parameters, rows, Run::Direct);
}

// The engine's type of a described column of the back end (its longest
// lengths kept: a longer varying text is a large object).
sqlfront::StoreColumn describedColumn(std::string name, SQLSMALLINT type, SQLULEN size, SQLSMALLINT digits,
                                      SQLSMALLINT nullable) {
    constexpr int64_t kMaxVarchar = 32672, kMaxChar = 254, kMaxPrecision = 31;
    sqlfront::StoreColumn c;
    c.name = std::move(name);
    c.nullable = nullable != SQL_NO_NULLS;
    const auto length = static_cast<int64_t>(std::min<SQLULEN>(size, SQLULEN{2147483647}));
    const auto text = [&](int32_t fixed, bool bits) {
        c.forBitData = bits;
        c.length = std::max<int64_t>(length, 1);
        c.valueType = fixed == SQLV_TYPE_CHAR && c.length <= kMaxChar ? SQLV_TYPE_CHAR : SQLV_TYPE_VARCHAR;
        if (c.length > kMaxVarchar) c.valueType = bits ? SQLV_TYPE_BLOB : SQLV_TYPE_CLOB;
    };
    switch (type) {
        case SQL_BIT:
        case SQL_TINYINT:
        case SQL_SMALLINT: c.valueType = SQLV_TYPE_SMALLINT; break;
        case SQL_INTEGER: c.valueType = SQLV_TYPE_INTEGER; break;
        case SQL_BIGINT: c.valueType = SQLV_TYPE_BIGINT; break;
        case SQL_REAL: c.valueType = SQLV_TYPE_REAL; break;
        case SQL_FLOAT:
        case SQL_DOUBLE: c.valueType = SQLV_TYPE_DOUBLE; break;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            c.valueType = SQLV_TYPE_DECIMAL;
            c.length = std::clamp<int64_t>(length, 1, kMaxPrecision);
            c.scale = std::clamp<int32_t>(digits, 0, static_cast<int32_t>(c.length));
            break;
        case SQL_TYPE_DATE: c.valueType = SQLV_TYPE_DATE; break;
        case SQL_TYPE_TIME: c.valueType = SQLV_TYPE_TIME; break;
        case SQL_TYPE_TIMESTAMP: c.valueType = SQLV_TYPE_TIMESTAMP; break;
        case SQL_CHAR:
        case SQL_WCHAR: text(SQLV_TYPE_CHAR, false); break;
        case SQL_BINARY:
        case SQL_VARBINARY: text(SQLV_TYPE_VARCHAR, true); break;
        case SQL_LONGVARBINARY:
            c.valueType = SQLV_TYPE_BLOB;
            c.length = std::max<int64_t>(length, 1);
            break;
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR:
            c.valueType = SQLV_TYPE_CLOB;
            c.length = std::max<int64_t>(length, 1);
            break;
        default: text(SQLV_TYPE_VARCHAR, false); break;
    }
    return c;
}

std::string upperCased(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The names under which files are attached (main and temp left out).
std::vector<std::string> attachedNames(SQLHDBC dbc) {
    sqlfront::StoreRows rows;
    std::vector<std::string> names;
    if (runOn(dbc, "PRAGMA database_list", {}, &rows).failed()) return names;
    for (const sqlfront::StoreRow& r : rows)
        if (r.size() > 1 && r[1] && *r[1] != "main" && *r[1] != "temp") names.push_back(*r[1]);
    return names;
}

// Removes a folder that the store made and what is in it, never following
// a link out of it.
void removeTree(int parent, const char* name) {
    const int fd = openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        unlinkat(parent, name, 0);
        return;
    }
    if (DIR* dir = fdopendir(fd)) {
        while (dirent* entry = readdir(dir)) {
            const std::string child = entry->d_name;
            if (child == "." || child == "..") continue;
            if (entry->d_type == DT_DIR) removeTree(dirfd(dir), child.c_str());
            else unlinkat(dirfd(dir), child.c_str(), 0);
        }
        closedir(dir);
    } else {
        close(fd);
    }
    unlinkat(parent, name, AT_REMOVEDIR);
}

// The files of this process that the executor noted as kept in write-ahead
// logging, each once (diagnostic log).
void noteWriteAheadFile(const std::string& file) {
    static std::mutex mutex;
    static std::set<std::string> noted;
    std::lock_guard lock(mutex);
    if (!noted.insert(file).second) return;
    const std::string text = "schema file " + file +
                             " is kept in write-ahead logging by another program: DDL in it commits atomically "
                             "with its catalog rows only within that file";
    sqlt_logerr_str(kComponent, 1, 1, text.c_str(), nullptr, 0, SQLT_LEVEL_WARNING);
}

}  // namespace

CliStoreSession::CliStoreSession(SQLHDBC dbc, sqlfront::StoreKind kind, std::string dataSource)
    : m_dbc(dbc), m_kind(kind), m_dataSource(std::move(dataSource)) {}

// On PostgreSQL the executor's statements with parameters (its catalog
// reads and writes, the same texts statement after statement) run on the
// connection's kept statements; anything else on a handle of its own.
StoreOutcome CliStoreSession::run(std::string_view sql, std::span<const StoreValue> parameters,
                                  sqlfront::StoreRows* rows) {
    ConnectionRecord* connection = m_kind == sqlfront::StoreKind::PostgreSQL && !parameters.empty()
                                       ? HandleTable::instance().connection(m_dbc)
                                       : nullptr;
    if (!connection) return runOn(m_dbc, sql, parameters, rows);
    StorePreparedStatements& kept = connection->storeStatements();
    std::string key(sql);
    key += '\0';
    key += Parameters::kindsOf(parameters);
    const StorePreparedStatements::Taken taken = kept.take(key);
    if (taken.handle == SQL_NULL_HSTMT && !taken.prepare) return runOn(m_dbc, sql, parameters, rows);
    std::optional<Statement> stmt;
    if (taken.handle != SQL_NULL_HSTMT) stmt.emplace(Statement::Kept{taken.handle});
    else stmt.emplace(m_dbc);
    if (!stmt->allocated()) return failureOf(SQL_HANDLE_DBC, m_dbc);
    StoreOutcome o = runOn(*stmt, sql, parameters, rows, taken.handle != SQL_NULL_HSTMT ? Run::Kept : Run::Prepare);
    // A handle whose run failed is freed, not kept: nothing is kept on a guess.
    if (!o.failed()) kept.keep(key, stmt->release());
    return o;
}

StoreOutcome CliStoreSession::query(std::string_view sql, std::span<const StoreValue> parameters,
                                    sqlfront::StoreRows& rows) {
    return run(sql, parameters, &rows);
}

StoreOutcome CliStoreSession::describe(std::string_view sql, std::vector<sqlfront::StoreColumn>& columns) {
    Statement stmt(m_dbc);
    if (!stmt.allocated()) return failureOf(SQL_HANDLE_DBC, m_dbc);
    const std::string text(sql);
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLPrepare(stmt.handle(), chars(text), SQL_NTS)) ||
        !SQL_SUCCEEDED(SQLNumResultCols(stmt.handle(), &count)))
        return failureOf(SQL_HANDLE_STMT, stmt.handle());
    for (SQLUSMALLINT c = 1; c <= static_cast<SQLUSMALLINT>(count); ++c) {
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = SQL_NULLABLE_UNKNOWN;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeCol(stmt.handle(), c, name, sizeof name, &nameLength, &type, &size, &digits,
                                          &nullable)))
            return failureOf(SQL_HANDLE_STMT, stmt.handle());
        columns.push_back(describedColumn(reinterpret_cast<const char*>(name), type, size, digits, nullable));
    }
    return {};
}

bool CliStoreSession::inUnitOfWork() {
    SQLUINTEGER autocommit = SQL_AUTOCOMMIT_ON;
    SQLGetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr);
    return autocommit == SQL_AUTOCOMMIT_OFF;
}

// SQLite: the transaction by statement, with its write locks taken at once,
// so that two connections' DDL never wait for each other in the middle;
// the driver stays in automatic commit. PostgreSQL: the driver's own unit
// of work, automatic commit off while it lasts, from the statement's first
// write on: the driver sends its BEGIN with that statement in one trip,
// and the reads before it see what they would see inside (each statement
// of a transaction reads the committed rows anew).
StoreOutcome CliStoreSession::begin() {
    if (m_kind == sqlfront::StoreKind::SQLite) return execute("BEGIN IMMEDIATE", {});
    m_beginAtWrite = true;
    return {};
}

StoreOutcome CliStoreSession::execute(std::string_view sql, std::span<const StoreValue> parameters) {
    if (m_beginAtWrite) {
        m_beginAtWrite = false;
        if (!SQL_SUCCEEDED(
                SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0)))
            return failureOf(SQL_HANDLE_DBC, m_dbc);
    }
    return run(sql, parameters, nullptr);
}

StoreOutcome CliStoreSession::endTransaction(SQLSMALLINT completion) {
    if (m_kind == sqlfront::StoreKind::SQLite) return execute(completion == SQL_COMMIT ? "COMMIT" : "ROLLBACK", {});
    // Nothing was written: no transaction began.
    if (std::exchange(m_beginAtWrite, false)) return {};
    StoreOutcome o;
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_dbc, completion))) o = failureOf(SQL_HANDLE_DBC, m_dbc);
    SQLSetConnectAttr(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    return o;
}

StoreOutcome CliStoreSession::commit() { return endTransaction(SQL_COMMIT); }
StoreOutcome CliStoreSession::rollback() { return endTransaction(SQL_ROLLBACK); }

StoreOutcome CliStoreSession::savepoint(std::string_view name) { return execute("SAVEPOINT " + std::string(name), {}); }
StoreOutcome CliStoreSession::release(std::string_view name) {
    return execute("RELEASE SAVEPOINT " + std::string(name), {});
}
StoreOutcome CliStoreSession::rollbackTo(std::string_view name) {
    return execute("ROLLBACK TO SAVEPOINT " + std::string(name), {});
}

// The fault hook's call "StoreCatalogWrite": tests fail a catalog write
// that follows the back end's DDL in the same unit.
StoreOutcome CliStoreSession::beforeCatalogWrite() {
    if (!KVT_FAULT_CLI_ARMED()) return {};
    char state[6];
    int native = 0;
    if (!kvtFaultCli("StoreCatalogWrite", state, &native)) return {};
    StoreOutcome o = StoreOutcome::failure(native < 0 ? native : KVT_FAULT_CLI_NATIVE);
    o.sqlstate = state;
    o.message = "the fault hook failed the catalog write";
    return o;
}

std::string CliStoreSession::databaseFolder() const {
    std::string folder = dataSourceAttribute(m_dataSource, "KvtDatabaseFolder");
    return folder.empty() ? dataSourceAttribute(m_dataSource, "KvtSchemaFolder") : folder;
}

std::string CliStoreSession::schemaFile(const std::string& schema) const {
    return dataSourceAttribute(m_dataSource, "KvtSchemaFolder") + "/" + schema + ".db";
}

StoreOutcome CliStoreSession::makeSchemaFile(const std::string& schema) {
    if (!values::isOrdinaryIdentifier(schema) || values::identifierName(schema) != schema ||
        dataSourceAttribute(m_dataSource, "KvtSchemaFolder").empty())
        return StoreOutcome::failure(KVT_STORE_NOT_SUPPORTED, {"schema name " + schema, "sqlite"});
    if (schemaAttached(schema)) return {};
    if (attachedNames(m_dbc).size() >= kMaxAttached)
        return StoreOutcome::failure(KVT_STORE_NOT_SUPPORTED,
                                     {"schema " + schema + ": SQLite attaches at most " + std::to_string(kMaxAttached) +
                                          " files to a connection (SYSCAT, SYSJQZ and eight schemas)",
                                      "sqlite"});
    const std::string file = schemaFile(schema);
    // Made here, the user's own, before SQLite opens it; a file there
    // already (an empty one of a failed attempt, or another program's) is
    // taken as it is.
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kSchemaFileMode);
    if (fd >= 0) {
        close(fd);
        m_madeFiles.insert(schema);
    } else if (errno != EEXIST) {
        return StoreOutcome::failure(KVT_STORE_BAD_PATH, {file});
    }
    const std::string name = "\"" + schema + "\"";
    if (StoreOutcome o = execute("ATTACH DATABASE ? AS " + name, std::vector<StoreValue>{file}); o.failed()) {
        if (m_madeFiles.erase(schema)) unlink(file.c_str());
        return o;
    }
    // SQLite's own defaults hold for the file: rollback journal, and full
    // synchronisation (which no statement may change inside a transaction).
    sqlfront::StoreRows mode;
    if (!query("PRAGMA " + name + ".journal_mode", {}, mode).failed() && !mode.empty() && mode[0][0] == "wal")
        noteWriteAheadFile(file);
    return {};
}

void CliStoreSession::removeSchemaFile(const std::string& schema, bool dropped) {
    const bool made = m_madeFiles.erase(schema) > 0;
    if (!dropped && !made) return;
    // SQLite detaches no file that the open transaction has used: the file
    // stays, empty, and no later session attaches an empty file.
    if (execute("DETACH DATABASE \"" + schema + "\"", {}).failed()) return;
    const std::string file = schemaFile(schema);
    unlink(file.c_str());
    unlink((file + "-journal").c_str());
}

bool CliStoreSession::schemaAttached(const std::string& schema) {
    const std::string upper = upperCased(schema);
    for (const std::string& name : attachedNames(m_dbc))
        if (upperCased(name) == upper) return true;
    return false;
}

std::optional<std::string> CliStoreSession::resolved(const std::string& path) const {
    const std::string folder = databaseFolder();
    struct stat st {};
    if (folder.empty() || stat(folder.c_str(), &st) != 0) return std::nullopt;
    return inst::containerPath(folder, path, st.st_uid);
}

StoreOutcome CliStoreSession::makeContainer(const std::string& path, sqlfront::ContainerType type, int64_t bytes) {
    const std::optional<std::string> full = resolved(path);
    if (!full) return StoreOutcome::failure(KVT_STORE_BAD_PATH, {path});
    if (type == sqlfront::ContainerType::Path) {
        if (mkdir(full->c_str(), kFolderMode) == 0) return {};
        return StoreOutcome::failure(errno == EEXIST ? KVT_STORE_PATH_EXISTS : KVT_STORE_BAD_PATH, {path});
    }
    const int fd = open(full->c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kSchemaFileMode);
    if (fd < 0) return StoreOutcome::failure(errno == EEXIST ? KVT_STORE_PATH_EXISTS : KVT_STORE_BAD_PATH, {path});
    const int allocated = bytes > 0 ? posix_fallocate(fd, 0, bytes) : 0;
    const bool synced = allocated == 0 && fsync(fd) == 0;
    close(fd);
    if (synced) return {};
    unlink(full->c_str());
    return StoreOutcome::failure(allocated == ENOSPC ? kSqlDiskFull : KVT_STORE_BAD_PATH, {path});
}

StoreOutcome CliStoreSession::growContainer(const std::string& path, int64_t bytes) {
    const std::optional<std::string> parent = resolved(path);
    // The container exists: the rule's last step is taken here, without a link.
    const std::string full = parent ? *parent : std::string();
    const int fd = full.empty() ? -1 : open(full.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return StoreOutcome::failure(KVT_STORE_BAD_PATH, {path});
    const int allocated = posix_fallocate(fd, 0, bytes);
    const bool synced = allocated == 0 && fsync(fd) == 0;
    close(fd);
    if (synced) return {};
    return StoreOutcome::failure(allocated == ENOSPC ? kSqlDiskFull : KVT_STORE_BAD_PATH, {path});
}

void CliStoreSession::removeContainer(const std::string& path, sqlfront::ContainerType type) {
    const std::optional<std::string> full = resolved(path);
    if (!full) return;
    if (type == sqlfront::ContainerType::File) {
        unlink(full->c_str());
        return;
    }
    const size_t slash = full->rfind('/');
    const int parent = open(full->substr(0, slash).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent < 0) return;
    removeTree(parent, full->substr(slash + 1).c_str());
    close(parent);
}

void CliStoreSession::atEndOfUnitOfWork(sqlfront::FileChange change, bool atCommit) {
    if (ConnectionRecord* connection = HandleTable::instance().connection(m_dbc))
        connection->keepFileChange(std::move(change), atCommit);
}

void storeUnitOfWorkEnded(ConnectionRecord& connection, bool committed) {
    const std::vector<sqlfront::FileChange> due = connection.takeFileChanges(committed);
    const std::optional<StoreConnection> store = connection.store();
    if (due.empty() || !store) return;
    CliStoreSession session(connection.handle(), store->kind, connection.dataSource());
    for (const sqlfront::FileChange& change : due) {
        if (change.kind == sqlfront::FileChange::Kind::RemoveContainer) session.removeContainer(change.name, change.type);
        else session.removeSchemaFile(change.name, true);
    }
}

std::optional<sqlfront::StoreKind> storeKindOf(std::string_view dataSource) {
    // A catalog of a server we cannot have: its schemas are attached as a
    // store's, its statements go to the back end as they stand.
    if (dataSourceAttribute(dataSource, "KvtCatalog") == "none") return std::nullopt;
    const std::string store = dataSourceAttribute(dataSource, "KvtStore");
    if (store == "sqlite") return sqlfront::StoreKind::SQLite;
    if (store == "pg") return sqlfront::StoreKind::PostgreSQL;
    return std::nullopt;
}

std::string authorizationIdOf(std::string_view dataSource, std::string_view user) {
    std::string id(user);
    if (id.empty()) id = dataSourceAttribute(dataSource, "Username");
    // The process's own account, through the layer's call: getpwuid's
    // static entry is not safe while another thread connects.
    char own[256];
    if (id.empty() && sqloguid(own, sizeof own) == 0) id = own;
    return upperCased(id);
}

}  // namespace kvt::cli
