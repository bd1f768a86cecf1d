// The back-end peer's SQL through the product CLI (see bpsql.h).
#include "bpsql.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <strings.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "bprecord.h"
#include "clprecords.h"
#include "kvtnumbers.h"
#include "sqlo.h"

namespace kvtpeers {

namespace {

constexpr int32_t kNoConnection = -1024;
constexpr int32_t kNotSupported = -1297;
constexpr int32_t kNoSuchConnection = -843;
constexpr int32_t kNoRow = 100;
constexpr int32_t kInterrupted = -952;
constexpr int32_t kLobFileFailed = -3025;  // the file of the values cannot be written
constexpr size_t kMaxCursors = 100;
constexpr SQLLEN kWidestColumn = 64;  // a column's width in the listing, at most (its values are never cut)
constexpr size_t kConnectStringRoom = 4096;
constexpr int kCancelTries = 100;
constexpr int kUtilityInterruptEvery = 10;
constexpr useconds_t kCancelPauseUs = 20000;

// Commands served here.
enum : int32_t {
    kChangeIsolation = 5,
    kClose = 6,
    kCommit = 7,
    kConnect = 8,
    kPositioned = 10,
    kDeclare = 11,
    kDescribe = 13,
    kDescribeTable = 14,
    kDisconnect = 16,
    kExport = 19,
    kFetch = 20,
    kConnectionState = 25,
    kImport = 32,
    kListTables = 41,
    kOpen = 47,
    kPing = 48,
    kRelease = 56,
    kRollback = 65,
    kQuery = 68,
    kSetConnection = 70,
    kSql = 73,
    kCallStatement = 100,
};

sqlca makeSqlca(int32_t code) { return record::codeSqlca(code); }
using record::setTokens;

std::string lower(std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// cmd_parms fields of the answer.
uint8_t* parms(BpOutput& out) { return out.cmdcb() + CLPF_cmd_parms.offset; }
kvtRecordField inCmdcb(kvtRecordField parm) { return {CLPF_cmd_parms.offset + parm.offset, parm.width}; }
uint64_t number(BpOutput& out, kvtRecordField parm) {
    uint64_t value = 0;
    kvtGetUint(out.cmdcb(), CLP_CMDCB_SIZE, inCmdcb(parm), parm.width, &value);
    return value;
}
void putNumber(BpOutput& out, kvtRecordField parm, uint64_t value) {
    kvtPutUint(out.cmdcb(), CLP_CMDCB_SIZE, inCmdcb(parm), parm.width, value);
}
std::string text(BpOutput& out, kvtRecordField parm) {
    const char* p = reinterpret_cast<const char*>(parms(out) + parm.offset);
    return std::string(p, strnlen(p, parm.width));
}
void putText(BpOutput& out, kvtRecordField field, const std::string& value) {
    kvtPutText(out.cmdcb(), CLP_CMDCB_SIZE, field, value.data(), std::min<size_t>(value.size(), field.width - 1));
}

std::string info(SQLHDBC dbc, SQLUSMALLINT type) {
    char value[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(dbc, type, value, sizeof value, &length))) return "";
    return value;
}

std::string processUser() {
    const passwd* pw = getpwuid(geteuid());
    return pw && pw->pw_name ? pw->pw_name : "";
}

std::string padded(const std::string& text, size_t width) {
    return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

// One value of the current row as text: "-" for NULL; long values read
// piece by piece.
bool cell(SQLHSTMT stmt, SQLUSMALLINT column, std::string& out) {
    out.clear();
    char piece[1024];
    for (;;) {
        SQLLEN indicator = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, piece, sizeof piece, &indicator);
        if (rc == SQL_NO_DATA) return true;
        if (!SQL_SUCCEEDED(rc)) return false;
        if (indicator == SQL_NULL_DATA) {
            out = "-";
            return true;
        }
        const size_t got = indicator == SQL_NO_TOTAL || indicator >= static_cast<SQLLEN>(sizeof piece)
                               ? sizeof piece - 1
                               : static_cast<size_t>(indicator);
        out.append(piece, got);
        if (rc == SQL_SUCCESS) return true;
    }
}

bool isLarge(SQLSMALLINT type) {
    return type == SQL_LONGVARCHAR || type == SQL_LONGVARBINARY || type == SQL_WLONGVARCHAR;
}

bool writeAll(int fd, const std::string& bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

int isolationAttribute(uint64_t level) {
    switch (level) {
    case CLP_ISOLATION_CS: return SQL_TXN_READ_COMMITTED;
    case CLP_ISOLATION_RR: return SQL_TXN_SERIALIZABLE;
    case CLP_ISOLATION_UR: return SQL_TXN_READ_UNCOMMITTED;
    case CLP_ISOLATION_RS: return SQL_TXN_REPEATABLE_READ;
    default: return -1;  // no commit: the drivers here have none
    }
}

}  // namespace

struct BpSql::Connection {
    std::string alias;  // upper case
    SQLHDBC dbc = SQL_NULL_HDBC;
    std::string authid, dbms, prdid;
    char mode = 'S';
    bool released = false;
    ~Connection() {
        if (dbc == SQL_NULL_HDBC) return;
        SQLDisconnect(dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    }
};

struct BpSql::Cursor {
    std::string query;
    int32_t number = 0;
    bool withHold = false;
    std::string connection;  // the alias it was opened on
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    bool open() const { return stmt != SQL_NULL_HSTMT; }
    void close() {
        if (stmt == SQL_NULL_HSTMT) return;
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        stmt = SQL_NULL_HSTMT;
    }
    ~Cursor() { close(); }
};

BpSql::BpSql() {
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &m_env);
    SQLSetEnvAttr(m_env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
}

BpSql::~BpSql() {
    m_cursors.clear();
    m_connections.clear();
    if (m_env != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

bool BpSql::serves(int32_t id) {
    switch (id) {
    case kChangeIsolation: case kClose: case kCommit: case kConnect: case kPositioned: case kDeclare:
    case kDescribe: case kDescribeTable: case kDisconnect: case kFetch: case kConnectionState: case kOpen: case kRelease:
    case kRollback: case kQuery: case kSetConnection: case kSql: case kCallStatement: case kPing: case kListTables:
    case kImport: case kExport:
        return true;
    default:
        return servesUtility(id);
    }
}

void BpSql::setAutoCommit(bool on) {
    m_autoCommit = on;
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    for (auto& [alias, c] : m_connections)
        SQLSetConnectAttr(c->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(value), 0);
}

void BpSql::cancel() {
    m_cancelled = true;
    // An interrupt that comes just before the statement reaches the driver
    // would find nothing to cancel: it is repeated while this request runs
    // (clearInterrupt() before the next request ends it), for a bounded while.
    for (int tries = 0; tries < kCancelTries && m_cancelled; ++tries) {
        // A utility's node hears of it through the interface, not through
        // SQLCancel; a few times, in case the call had not sent its request.
        if (tries % kUtilityInterruptEvery == 0) interruptUtility();
        {
            // The statement is not freed while it is cancelled.
            std::lock_guard lock(m_runningMutex);
            if (m_running != SQL_NULL_HSTMT) SQLCancel(m_running);
        }
        usleep(kCancelPauseUs);
    }
}

void BpSql::running(SQLHSTMT stmt) {
    std::lock_guard lock(m_runningMutex);
    m_running = stmt;
}

void BpSql::clearInterrupt() { m_cancelled = false; }

void BpSql::run(int32_t id, BpOutput& out) {
    switch (id) {
    case kConnect: return connect(out);
    case kDisconnect: return disconnect(out, false);
    case kRelease: return disconnect(out, true);
    case kSetConnection: return setConnection(out);
    case kConnectionState: return connectionState(out);
    case kCommit: return endUnit(out, SQL_COMMIT);
    case kRollback: return endUnit(out, SQL_ROLLBACK);
    case kChangeIsolation: return changeIsolation(out);
    case kDescribe: return describe(out);
    case kDescribeTable: return describeTable(out);
    case kDeclare: return declare(out);
    case kOpen: return open(out);
    case kFetch: return fetch(out);
    case kClose: return close(out);
    case kPositioned: return positioned(out);
    case kPing: return ping(out);
    case kImport: return importData(out);
    case kExport: return exportData(out);
    case kUtilityBackup: case kUtilityListHistory: case kUtilityLoad: case kUtilityQuiesce: case kUtilityRestore:
    case kUtilityRollforward: case kUtilityArchiveLog: case kUtilityQueryLoad:
        return runUtility(id, out);
    case kListTables: return listTables(out);
    default: return statement(out, id);
    }
}

BpSql::Connection* BpSql::current() {
    const auto found = m_connections.find(m_current);
    return found == m_connections.end() ? nullptr : found->second.get();
}

bool BpSql::useCurrent() {
    Connection* c = current();
    return c && SQL_SUCCEEDED(kvtcliSetConnection(c->dbc));
}

sqlca BpSql::noConnection() const { return makeSqlca(kNoConnection); }

sqlca BpSql::result(SQLHSTMT stmt, SQLHDBC dbc) {
    if (m_cancelled) return makeSqlca(kInterrupted);
    sqlca ca = makeSqlca(0);
    kvtcliGetSqlca(m_env, dbc, stmt, &ca);
    return ca;
}

SQLHSTMT BpSql::newStatement(Connection& c) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &stmt))) return SQL_NULL_HSTMT;
    return stmt;
}

// ---------------------------------------------------------------- connections

void BpSql::showConnection(BpOutput& out, const Connection& c, sqlca& ca) {
    kvtPutText(out.cmdcb(), CLP_CMDCB_SIZE, CLPF_cmdcb_db_alias, c.alias.data(), c.alias.size());
    putText(out, CLPF_cmdcb_db_authid, c.authid);
    kvtPutText(out.cmdcb(), CLP_CMDCB_SIZE, CLPF_cmdcb_server_prdid, c.prdid.data(), c.prdid.size());
    kvtPut8(out.cmdcb(), CLP_CMDCB_SIZE, CLPF_cmdcb_server_type, 0);
    putNumber(out, CLPP_connection_mode, static_cast<uint8_t>(c.mode));
    // The display's texts: the authorisation id, the alias, and the server
    // (the third to fifth tokens); the product id goes in the product field.
    setTokens(ca, {c.prdid, c.dbms, c.authid, c.alias, c.dbms});
    std::memset(ca.sqlerrp, ' ', sizeof ca.sqlerrp);
    std::memcpy(ca.sqlerrp, c.prdid.data(), std::min(c.prdid.size(), sizeof ca.sqlerrp));
}

void BpSql::connect(BpOutput& out) {
    const uint64_t request = number(out, CLPP_connect_request);
    if (request == CLP_CONNECT_PLAIN) {
        Connection* c = current();
        sqlca ca = c ? makeSqlca(0) : noConnection();
        if (c) showConnection(out, *c, ca);
        return out.block(ca);
    }
    if (request == CLP_CONNECT_RESET) {
        endConnection(m_current);
        m_current.clear();
        kvtPutText(out.cmdcb(), CLP_CMDCB_SIZE, CLPF_cmdcb_db_alias, "", 0);
        return out.block(makeSqlca(0));
    }
    // A password change is for the server's log-on, which a data source
    // here does not offer.
    if (!text(out, CLPP_connect_new_password).empty()) return out.block(makeSqlca(kNotSupported));
    const std::string alias = upper(text(out, CLPP_connect_alias));
    // An open alias without a user becomes the current connection; with a
    // user it is logged on again (connectTo).
    Connection* c = m_connections.count(alias) ? m_connections[alias].get() : nullptr;
    if (c && text(out, CLPP_connect_user).empty()) {
        m_current = alias;
        sqlca ca = makeSqlca(0);
        showConnection(out, *c, ca);
        return out.block(ca);
    }
    connectTo(out, alias, static_cast<uint16_t>(request));
}

void BpSql::connectTo(BpOutput& out, const std::string& alias, uint16_t request) {
    auto c = std::make_unique<Connection>();
    c->alias = alias;
    c->mode = request == CLP_CONNECT_SINGLE ? 'N' : request == CLP_CONNECT_EXCLUSIVE ? 'X' : 'S';
    SQLAllocHandle(SQL_HANDLE_DBC, m_env, &c->dbc);
    const SQLULEN autoCommit = m_autoCommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    SQLSetConnectAttr(c->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(autoCommit), 0);
    std::string user = text(out, CLPP_connect_user), password = text(out, CLPP_connect_password);
    SQLRETURN rc;
    if (user.empty()) {
        // The data source's own log-on, if it has one.
        rc = SQLConnect(c->dbc, reinterpret_cast<SQLCHAR*>(const_cast<char*>(alias.c_str())), SQL_NTS, nullptr, 0,
                        nullptr, 0);
    } else {
        // Each value quoted: a password can add no attribute to the string.
        char connect[kConnectStringRoom];
        rc = kvtcliBuildConnectString(alias.c_str(), user.c_str(), password.c_str(), connect, sizeof connect);
        if (SQL_SUCCEEDED(rc))
            rc = SQLDriverConnect(c->dbc, nullptr, reinterpret_cast<SQLCHAR*>(connect), SQL_NTS, nullptr, 0, nullptr,
                                  SQL_DRIVER_NOPROMPT);
        explicit_bzero(connect, sizeof connect);
    }
    explicit_bzero(password.data(), password.size());
    if (!SQL_SUCCEEDED(rc)) {
        sqlca ca = result(SQL_NULL_HSTMT, c->dbc);
        if (ca.sqlcode >= 0) ca = makeSqlca(-30082);
        SQLFreeHandle(SQL_HANDLE_DBC, c->dbc);
        c->dbc = SQL_NULL_HDBC;
        return out.block(ca);
    }
    if (m_isolation >= 0)
        SQLSetConnectAttr(c->dbc, SQL_ATTR_TXN_ISOLATION, reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(m_isolation)), 0);
    c->prdid = info(c->dbc, KVTCLI_INFO_PRODUCT_ID);
    c->dbms = info(c->dbc, SQL_DBMS_NAME);
    c->authid = upper(!user.empty() ? user : !info(c->dbc, SQL_USER_NAME).empty() ? info(c->dbc, SQL_USER_NAME)
                                                                                   : processUser());
    sqlca ca = makeSqlca(0);
    showConnection(out, *c, ca);
    // A log-on again replaces the alias's connection only once the new one
    // stands: a failed one above left the old connection as it was.
    endConnection(alias);
    m_current = alias;
    m_connections[alias] = std::move(c);
    out.block(ca);
}

void BpSql::endConnection(const std::string& alias) {
    const auto found = m_connections.find(alias);
    if (found == m_connections.end()) return;
    // Its cursors go first: their statements belong to the connection.
    for (auto& [name, k] : m_cursors)
        if (k->connection == alias) k->close();
    // The unit of work of the connection that goes is committed.
    SQLEndTran(SQL_HANDLE_DBC, found->second->dbc, SQL_COMMIT);
    m_connections.erase(found);
}

void BpSql::disconnect(BpOutput& out, bool release) {
    const uint64_t kind = number(out, CLPP_target_kind);
    std::vector<std::string> targets;
    if (kind == CLP_TARGET_ALL) {
        for (const auto& [alias, c] : m_connections) targets.push_back(alias);
    } else {
        const std::string alias = kind == CLP_TARGET_CURRENT ? m_current : upper(text(out, CLPP_target_alias));
        if (!m_connections.count(alias)) return out.block(makeSqlca(kind == CLP_TARGET_CURRENT ? kNoConnection : kNoSuchConnection));
        targets.push_back(alias);
    }
    for (const std::string& alias : targets) {
        if (release) {
            m_connections[alias]->released = true;
            continue;
        }
        // A unit of work still open keeps the connection: the driver says so.
        if (!SQL_SUCCEEDED(SQLDisconnect(m_connections[alias]->dbc)))
            return out.block(result(SQL_NULL_HSTMT, m_connections[alias]->dbc));
        m_connections.erase(alias);
        if (alias == m_current) m_current.clear();
    }
    out.block(makeSqlca(0));
}

void BpSql::setConnection(BpOutput& out) {
    const std::string alias = upper(text(out, CLPP_set_connection_alias));
    const auto found = m_connections.find(alias);
    if (found == m_connections.end()) return out.block(makeSqlca(kNoSuchConnection));
    m_current = alias;
    sqlca ca = makeSqlca(0);
    showConnection(out, *found->second, ca);
    out.block(ca);
}

void BpSql::connectionState(BpOutput& out) {
    const Connection* c = current();
    if (!c) {
        putNumber(out, CLPP_state_none, CLP_STATE_NONE);
        return out.block(makeSqlca(0));
    }
    putNumber(out, CLPP_state_none, 0);
    putNumber(out, CLPP_state_message, 5204);  // connected, the current connection
    putNumber(out, CLPP_connection_mode, static_cast<uint8_t>(c->mode));
    putText(out, inCmdcb(CLPP_state_alias), c->alias);
    putText(out, inCmdcb(CLPP_state_server), c->dbms);
    out.block(makeSqlca(0));
}

void BpSql::endUnit(BpOutput& out, SQLSMALLINT completion) {
    if (m_connections.empty()) return out.block(noConnection());
    sqlca ca = makeSqlca(0);
    for (auto& [alias, c] : m_connections) {
        if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, c->dbc, completion)) && ca.sqlcode == 0)
            ca = result(SQL_NULL_HSTMT, c->dbc);
    }
    // The unit of work's end closes the cursors not held, and the
    // connections that RELEASE named.
    for (auto it = m_cursors.begin(); it != m_cursors.end(); ++it)
        if (!it->second->withHold || completion == SQL_ROLLBACK) it->second->close();
    for (auto it = m_connections.begin(); it != m_connections.end();) {
        if (!it->second->released) {
            ++it;
            continue;
        }
        if (it->first == m_current) m_current.clear();
        it = m_connections.erase(it);
    }
    out.block(ca);
}

void BpSql::changeIsolation(BpOutput& out) {
    const int attribute = isolationAttribute(number(out, CLPP_isolation_level));
    bool changed = attribute >= 0;
    if (changed) {
        for (auto& [alias, c] : m_connections)
            changed = changed && SQL_SUCCEEDED(SQLSetConnectAttr(c->dbc, SQL_ATTR_TXN_ISOLATION,
                                                                 reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(attribute)), 0));
    }
    if (changed) m_isolation = attribute;
    putNumber(out, CLPP_isolation_changed, changed ? 1 : 0);
    out.block(makeSqlca(0));
}

// ---------------------------------------------------------------- statements

uint64_t BpSql::rows(BpOutput& out, SQLHSTMT stmt, uint64_t limit, sqlca* failed, int lobs,
                     const std::string& lobName) {
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    std::vector<bool> large;
    off_t lobEnd = lobs >= 0 ? lseek(lobs, 0, SEEK_END) : 0;
    std::vector<size_t> widths;
    std::string header, dashes;
    for (SQLUSMALLINT i = 1; i <= columns; ++i) {
        char name[256] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt, i, reinterpret_cast<SQLCHAR*>(name), sizeof name, &nameLength, &type, &size, &digits,
                       &nullable);
        large.push_back(isLarge(type));
        SQLLEN display = 0;
        SQLColAttribute(stmt, i, SQL_DESC_DISPLAY_SIZE, nullptr, 0, nullptr, &display);
        const size_t width = std::max<size_t>({std::strlen(name), static_cast<size_t>(std::clamp<SQLLEN>(display, 1, kWidestColumn)), 1});
        widths.push_back(width);
        header += (i > 1 ? " " : "") + padded(name, width);
        dashes += (i > 1 ? " " : "") + std::string(width, '-');
    }
    out.line("");
    out.line(header);
    out.line(dashes);
    uint64_t count = 0;
    std::string row, value;
    while (limit == 0 || count < limit) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA) break;
        if (!SQL_SUCCEEDED(rc)) {
            *failed = result(stmt);
            break;
        }
        row.clear();
        for (SQLUSMALLINT i = 1; i <= columns; ++i) {
            if (!cell(stmt, i, value)) {
                *failed = result(stmt);
                break;
            }
            if (lobs >= 0 && large[i - 1] && value != "-") {
                // The value goes to the file; its cell says where: the
                // file's name, the offset and the length.
                if (!writeAll(lobs, value)) {
                    *failed = makeSqlca(kLobFileFailed);
                    setTokens(*failed, {lobName});
                    break;
                }
                const std::string where = lobName + "." + std::to_string(lobEnd) + "." + std::to_string(value.size()) + "/";
                lobEnd += static_cast<off_t>(value.size());
                value = where;
            }
            row += (i > 1 ? " " : "") + padded(value, widths[i - 1]);
        }
        if (failed->sqlcode < 0) break;
        // Trailing blanks of the last column are not sent.
        row.erase(row.find_last_not_of(' ') + 1);
        out.line(row);
        ++count;
    }
    out.line("");
    out.line("  " + std::to_string(count) + " record(s) selected.");
    out.line("");
    return count;
}

void BpSql::statement(BpOutput& out, int32_t id) {
    Connection* c = current();
    if (!c) return out.block(noConnection());
    const std::string sql = text(out, CLPP_statement_text);
    SQLHSTMT stmt = newStatement(*c);
    running(stmt);
    const SQLRETURN rc = m_cancelled ? SQL_ERROR
                                     : SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>(sql.c_str())), SQL_NTS);
    running(SQL_NULL_HSTMT);
    sqlca ca = result(stmt);
    if (rc == SQL_ERROR || ca.sqlcode < 0 || id == kSql) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out.block(ca);
    }
    // A query, or a CALL: its rows, then the block of their end.
    out.block(ca);
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    sqlca end = makeSqlca(0);
    if (columns > 0) {
        running(stmt);
        const uint64_t count = rows(out, stmt, 0, &end);
        running(SQL_NULL_HSTMT);
        // A query that found no row ends with +100, as FETCH past the end does.
        if (id == kQuery && count == 0 && end.sqlcode == 0) end = makeSqlca(kNoRow);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    out.last();
    out.block(end);
}

// PING: n timed round trips of a trivial statement on the current
// connection, one message line each, then the last line.
void BpSql::ping(BpOutput& out) {
    Connection* c = current();
    if (!c) {
        out.block(noConnection());
        return out.last();
    }
    uint64_t times = 0;
    kvtGetUint(out.cmdcb(), CLP_CMDCB_SIZE, kvtRecordField{CLPF_cmd_parms.offset + CLPP_ping_times.offset, 4}, 4, &times);
    SQLHSTMT stmt = newStatement(*c);
    std::vector<std::string> lines;
    sqlca ca = makeSqlca(0);
    for (uint64_t i = 1; i <= times && ca.sqlcode == 0; ++i) {
        const auto begin = std::chrono::steady_clock::now();
        running(stmt);
        SQLRETURN rc = m_cancelled ? SQL_ERROR
                                   : SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(const_cast<char*>("SELECT 1")), SQL_NTS);
        if (SQL_SUCCEEDED(rc)) rc = SQLFetch(stmt);
        running(SQL_NULL_HSTMT);
        if (!SQL_SUCCEEDED(rc)) {
            ca = result(stmt);
            break;
        }
        SQLCloseCursor(stmt);
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - begin);
        char line[96];
        std::snprintf(line, sizeof line, "Round trip %llu of %llu: %lld microseconds", static_cast<unsigned long long>(i),
                      static_cast<unsigned long long>(times), static_cast<long long>(us.count()));
        lines.push_back(line);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    out.block(ca);
    for (const std::string& l : lines) out.line(l);
    out.last();
}

void BpSql::describe(BpOutput& out) {
    Connection* c = current();
    if (!c) return out.block(noConnection());
    std::string sql = text(out, CLPP_statement_text);
    if (strncasecmp(sql.c_str(), "OUTPUT ", 7) == 0) sql.erase(0, 7);
    SQLHSTMT stmt = newStatement(*c);
    const SQLRETURN rc = SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
    const sqlca ca = result(stmt);
    if (!SQL_SUCCEEDED(rc)) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out.block(ca);
    }
    out.block(ca);
    SQLSMALLINT columns = 0;
    SQLNumResultCols(stmt, &columns);
    out.line("");
    out.line(" Column Information");
    out.line("");
    out.line(" Number of columns: " + std::to_string(columns));
    out.line("");
    out.line(" SQL type                  Type length  Column name                     Name length");
    out.line(" ------------------------  -----------  ------------------------------  -----------");
    for (SQLUSMALLINT i = 1; i <= columns; ++i) {
        char name[256] = {}, typeName[64] = {};
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(stmt, i, reinterpret_cast<SQLCHAR*>(name), sizeof name, &nameLength, &type, &size, &digits,
                       &nullable);
        SQLColAttribute(stmt, i, SQL_DESC_TYPE_NAME, typeName, sizeof typeName, nullptr, nullptr);
        char line[512];
        std::snprintf(line, sizeof line, " %-24s  %11lu  %-30s  %11zu", (std::to_string(type) + "   " + upper(typeName)).c_str(),
                      static_cast<unsigned long>(size), name, std::strlen(name));
        out.line(line);
    }
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    out.line("");
    out.last();
}

// DESCRIBE TABLE: the columns that the catalog lists (SQLColumns). The
// front end reads the notice's block, a further block, then the lines and
// the block of their end.
void BpSql::describeTable(BpOutput& out) {
    Connection* c = current();
    if (!c) return out.block(noConnection());
    const uint64_t kind = number(out, CLPP_describe_kind);
    // The indexes' listing needs the driver's statistics, not offered here.
    if (kind != CLP_DESCRIBE_TABLE && kind != CLP_DESCRIBE_TABLE_DETAIL) return out.block(makeSqlca(kNotSupported));
    putNumber(out, CLPP_describe_notice, 0);
    const std::string schema = text(out, CLPP_describe_schema), name = text(out, CLPP_describe_table);
    struct Column {
        std::string name, type, size, scale, nulls;
    };
    // The name as typed (upper case unless quoted), else as a server that
    // folds to lower case keeps it.
    std::vector<Column> columns;
    sqlca ca = makeSqlca(0);
    for (const std::string& table : {name, lower(name)}) {
        SQLHSTMT stmt = newStatement(*c);
        std::string s = schema.empty() ? "" : table == name ? schema : lower(schema);
        const SQLRETURN rc = SQLColumns(stmt, nullptr, 0, s.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(s.data()),
                                        s.empty() ? 0 : SQL_NTS, reinterpret_cast<SQLCHAR*>(const_cast<char*>(table.c_str())),
                                        SQL_NTS, nullptr, 0);
        if (!SQL_SUCCEEDED(rc)) {
            ca = result(stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            break;
        }
        std::string value;
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            Column k;
            cell(stmt, 4, k.name);
            cell(stmt, 6, k.type);
            cell(stmt, 7, k.size);
            cell(stmt, 9, k.scale);
            cell(stmt, 11, value);
            k.nulls = value == "0" ? "No" : "Yes";
            columns.push_back(k);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (!columns.empty()) break;
    }
    if (ca.sqlcode < 0) return out.block(ca);
    if (columns.empty()) return out.block(makeSqlca(-204));
    out.block(ca);
    out.block(ca);
    out.line("");
    char line[512];
    std::snprintf(line, sizeof line, "%-30s %-20s %10s %5s %5s", "Column name", "Data type name", "Length", "Scale",
                  "Nulls");
    out.line(line);
    out.line(std::string(30, '-') + " " + std::string(20, '-') + " " + std::string(10, '-') + " " + std::string(5, '-') +
             " " + std::string(5, '-'));
    for (const Column& k : columns) {
        std::snprintf(line, sizeof line, "%-30s %-20s %10s %5s %5s", k.name.c_str(), upper(k.type).c_str(),
                      k.size.c_str(), k.scale == "-" ? "0" : k.scale.c_str(), k.nulls.c_str());
        out.line(line);
    }
    out.line("");
    out.line("  " + std::to_string(columns.size()) + " record(s) selected.");
    out.line("");
    out.last();
    out.block(makeSqlca(0));
}

// ---------------------------------------------------------------- LIST TABLES

// LIST TABLES FOR ALL, SYSTEM, USER (the default) or SCHEMA through the
// driver's table catalog: a header, one line per table, the count. Names
// that a store folded to lower case are shown in upper case, as they were
// named. The other listings of id 41 (packages, partitions) are not served.
namespace {

// A database of the SQL store answers from its catalog SYSCAT.TABLES: the
// user's tables are those of its schema (the authorization id), the
// system's those of the catalog schemas. False when there is no catalog.
bool catalogTables(SQLHSTMT stmt, uint64_t query, const std::string& schema, std::vector<BpSql::ListedTable>& tables) {
    std::string sql =
        "SELECT TABNAME, TABSCHEMA, CASE TYPE WHEN 'T' THEN 'TABLE' WHEN 'V' THEN 'VIEW' WHEN 'A' THEN 'ALIAS' "
        "ELSE TYPE END FROM SYSCAT.TABLES";
    if (query == 1) sql += " WHERE TABSCHEMA IN ('SYSCAT', 'SYSJQZ', 'SYSSTAT', 'SYSFUN', 'SYSPROC')";
    if (query >= 2) sql += " WHERE TABSCHEMA = ?";
    sql += " ORDER BY TABSCHEMA, TABNAME";
    SQLLEN length = static_cast<SQLLEN>(schema.size());
    if (query >= 2 && !SQL_SUCCEEDED(SQLBindParameter(stmt, 1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                                                      std::max<SQLULEN>(schema.size(), 1), 0,
                                                      const_cast<char*>(schema.c_str()), length, &length)))
        return false;
    if (!SQL_SUCCEEDED(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS))) return false;
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        BpSql::ListedTable t;
        cell(stmt, 1, t.name);
        cell(stmt, 2, t.schema);
        cell(stmt, 3, t.type);
        tables.push_back(t);
    }
    return true;
}

}  // namespace

void BpSql::listTables(BpOutput& out) {
    Connection* c = current();
    if (!c) return out.block(noConnection());
    const uint64_t query = number(out, CLPP_list_query);
    if (query > 3) return out.block(makeSqlca(kNotSupported));
    putNumber(out, CLPP_list_notice, 0);
    const char* types = query == 1 ? "SYSTEM TABLE" : query == 2 ? "TABLE,VIEW" : nullptr;
    const std::string schema = query == 3 ? text(out, CLPP_list_schema) : "";
    using Table = ListedTable;
    std::vector<Table> tables;
    sqlca ca = makeSqlca(0);
    SQLHSTMT catalog = newStatement(*c);
    const bool fromCatalog = catalogTables(catalog, query, query == 2 ? c->authid : schema, tables);
    SQLFreeHandle(SQL_HANDLE_STMT, catalog);
    for (const std::string& s : {schema, lower(schema)}) {
        if (fromCatalog) break;
        SQLHSTMT stmt = newStatement(*c);
        std::string pattern = s;
        const SQLRETURN rc =
            SQLTables(stmt, nullptr, 0, pattern.empty() ? nullptr : reinterpret_cast<SQLCHAR*>(pattern.data()),
                      pattern.empty() ? 0 : SQL_NTS, nullptr, 0,
                      types ? reinterpret_cast<SQLCHAR*>(const_cast<char*>(types)) : nullptr, types ? SQL_NTS : 0);
        if (!SQL_SUCCEEDED(rc)) {
            ca = result(stmt);
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            break;
        }
        while (SQL_SUCCEEDED(SQLFetch(stmt))) {
            Table t;
            cell(stmt, 2, t.schema);
            cell(stmt, 3, t.name);
            cell(stmt, 4, t.type);
            tables.push_back(t);
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        if (!tables.empty() || schema.empty() || lower(schema) == schema) break;
    }
    if (ca.sqlcode < 0) return out.block(ca);
    out.block(ca);
    out.block(ca);
    out.line("");
    char line[512];
    std::snprintf(line, sizeof line, "%-30s %-30s %s", "Table/View", "Schema", "Type");
    out.line(line);
    out.line(std::string(30, '-') + " " + std::string(30, '-') + " " + std::string(16, '-'));
    for (const Table& t : tables) {
        const auto shown = [](const std::string& name) { return lower(name) == name ? upper(name) : name; };
        std::snprintf(line, sizeof line, "%-30s %-30s %s", shown(t.name).c_str(),
                      t.schema == "-" ? "" : shown(t.schema).c_str(), upper(t.type).c_str());
        out.line(line);
    }
    out.line("");
    out.line("  " + std::to_string(tables.size()) + " record(s) selected.");
    out.line("");
    out.last();
    out.block(makeSqlca(0));
}

// ---------------------------------------------------------------- cursors

BpSql::Cursor* BpSql::cursor(BpOutput& out, bool mustBeOpen) {
    const auto found = m_cursors.find(text(out, CLPP_cursor_name));
    if (found == m_cursors.end()) {
        putNumber(out, CLPP_cursor_check, CLP_CURSOR_NOT_DECLARED);
        out.block(makeSqlca(0));
        return nullptr;
    }
    putNumber(out, CLPP_cursor_number, static_cast<uint32_t>(found->second->number));
    if (mustBeOpen && !found->second->open()) {
        putNumber(out, CLPP_cursor_check, CLP_CURSOR_NOT_OPEN);
        out.block(makeSqlca(0));
        return nullptr;
    }
    return found->second.get();
}

void BpSql::declare(BpOutput& out) {
    putNumber(out, CLPP_cursor_check, 0);
    const std::string name = text(out, CLPP_cursor_name);
    auto found = m_cursors.find(name);
    if (found == m_cursors.end() && m_cursors.size() >= kMaxCursors) {
        putNumber(out, CLPP_cursor_check, CLP_CURSOR_TOO_MANY);
        return out.block(makeSqlca(0));
    }
    if (found != m_cursors.end() && found->second->open()) {
        putNumber(out, CLPP_cursor_check, CLP_CURSOR_ALREADY_OPEN);
        putNumber(out, CLPP_cursor_number, static_cast<uint32_t>(found->second->number));
        return out.block(makeSqlca(0));
    }
    auto cursor = std::make_unique<Cursor>();
    cursor->query = text(out, CLPP_statement_text);
    cursor->withHold = number(out, CLPP_cursor_with_hold) != 0;
    cursor->number = found != m_cursors.end() ? found->second->number : m_nextCursor++;
    putNumber(out, CLPP_cursor_number, static_cast<uint32_t>(cursor->number));
    m_cursors[name] = std::move(cursor);
    out.block(makeSqlca(0));
}

void BpSql::open(BpOutput& out) {
    putNumber(out, CLPP_cursor_check, 0);
    Cursor* k = cursor(out, false);
    if (!k) return;
    if (k->open()) {
        putNumber(out, CLPP_cursor_check, CLP_CURSOR_ALREADY_OPEN);
        return out.block(makeSqlca(0));
    }
    Connection* c = current();
    if (!c) return out.block(noConnection());
    SQLHSTMT stmt = newStatement(*c);
    running(stmt);
    const SQLRETURN rc = SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(k->query.data()), SQL_NTS);
    running(SQL_NULL_HSTMT);
    const sqlca ca = result(stmt);
    if (!SQL_SUCCEEDED(rc)) {
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        return out.block(ca);
    }
    k->stmt = stmt;
    k->connection = c->alias;
    out.block(ca);
}

void BpSql::fetch(BpOutput& out) {
    putNumber(out, CLPP_cursor_check, 0);
    putNumber(out, CLPP_fetch_directory_refused, 0);
    Cursor* k = cursor(out, true);
    if (!k) return;
    // LOB ... ALL INTO file: the file relative to the front end's folder,
    // opened as its mode says, never through a link.
    int lobs = -1;
    std::string lobName;
    if (number(out, CLPP_fetch_lob_all) != 0) {
        const std::string folder = text(out, CLPP_fetch_directory);
        struct stat st {};
        if (folder.empty() || stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || access(folder.c_str(), W_OK) != 0) {
            putNumber(out, CLPP_fetch_directory_refused, 1);
            return out.block(makeSqlca(0));
        }
        lobName = text(out, CLPP_fetch_lob_file);
        const std::string path = !lobName.empty() && lobName[0] == '/' ? lobName : folder + "/" + lobName;
        const uint64_t mode = number(out, CLPP_fetch_lob_mode);
        const int how = mode == CLP_LOB_NEW ? O_CREAT | O_EXCL : mode == CLP_LOB_APPEND ? O_CREAT | O_APPEND : O_CREAT | O_TRUNC;
        lobs = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | how, 0640);
        if (lobs < 0) {
            // The front end reads the lines of an accepted cursor's fetch
            // whatever its code: none come, then the end's block.
            sqlca refused = makeSqlca(kLobFileFailed);
            setTokens(refused, {lobName});
            out.block(refused);
            out.last();
            return out.block(refused);
        }
    }
    out.block(makeSqlca(0));
    const uint64_t limit = number(out, CLPP_fetch_all_rows) != 0 ? 0 : number(out, CLPP_fetch_rows);
    sqlca end = makeSqlca(0);
    running(k->stmt);
    const uint64_t count = rows(out, k->stmt, limit, &end, lobs, lobName);
    running(SQL_NULL_HSTMT);
    if (lobs >= 0) ::close(lobs);
    // No row at all: the end of the cursor's rows.
    if (end.sqlcode == 0 && count == 0) end = makeSqlca(100);
    out.last();
    out.block(end);
}

void BpSql::close(BpOutput& out) {
    putNumber(out, CLPP_cursor_check, 0);
    Cursor* k = cursor(out, true);
    if (!k) return;
    k->close();
    out.block(makeSqlca(0));
}

void BpSql::positioned(BpOutput& out) {
    putNumber(out, CLPP_cursor_check, 0);
    Cursor* k = cursor(out, true);
    if (!k) return;
    Connection* c = m_connections.count(k->connection) ? m_connections[k->connection].get() : nullptr;
    if (!c) return out.block(noConnection());
    // The back end's own name of the cursor goes where the front end left
    // the name's place blank.
    std::string sql(reinterpret_cast<const char*>(parms(out)), strnlen(reinterpret_cast<const char*>(parms(out)),
                                                                         CLPP_statement_text.width));
    const std::string internal = "SQLCUR" + std::to_string(k->number);
    const size_t at = static_cast<size_t>(number(out, CLPP_positioned_name_offset));
    if (at + internal.size() <= sql.size()) sql.replace(at, internal.size(), internal);
    SQLHSTMT stmt = newStatement(*c);
    SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(sql.data()), SQL_NTS);
    const sqlca ca = result(stmt);
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    out.block(ca);
}

}  // namespace kvtpeers
