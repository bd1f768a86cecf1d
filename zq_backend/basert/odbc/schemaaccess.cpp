#include "schemaaccess.h"

#include <fcntl.h>
#include <odbcinst.h>
#include <sqlext.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "odbcdiagnostics.h"
#include "sqlerrors.h"
#include "zqcodes.h"

namespace {

constexpr const char* kOpen = "ZQOdbcConnect::openSchema";
constexpr const char* kClaim = "ZQOdbcConnect::claimExclusive";

// The number that a one-row, one-column query with one text parameter
// answers.
ZQRC queryCount(ZQOdbcConnect& connection, const ZQSTRING& sql, const ZQSTRING& parameter,
                long& count) {
    ZQOdbcCursor cursor;
    cursor.connection = &connection;
    RWCString value = parameter.toAscii();
    SQLLEN valueLength = static_cast<SQLLEN>(value.size());
    SQLINTEGER answer = 0;
    SQLLEN answerIndicator = 0;
    ZQRC rc = cursor.prepare(sql);
    if (rc == 0)
        rc = cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, value.size() + 1, 0,
                                  value.data(), valueLength, &valueLength);
    if (rc == 0) rc = cursor.bindCol(1, SQL_C_SLONG, &answer, 0, &answerIndicator);
    if (rc == 0) cursor.fetch(rc);  // a count answers one row
    count = answer;
    return rc;
}

// The data source's entry `key`, empty when it has none.
ZQSTRING dataSourceEntry(const ZQSTRING& dataSource, const char* key) {
    char value[4096] = {};
    SQLGetPrivateProfileString(dataSource.toAscii().c_str(), key, "", value, sizeof value, "odbc.ini");
    return ZQSTRING(value);
}

// The file that holds a prefix's tables: in the data source of an engine
// store database (KvtSchemaFolder) the schema file "<folder>/<PREFIX>.db",
// where the engine's own connections find that schema too, made the user's
// own before SQLite opens it; else the ControlFile. Empty when there is
// neither.
//
// An existing file is never opened here: closing a descriptor drops every
// POSIX lock this process holds on the file, among them the shared lock of
// a connection that has it attached in WAL mode. Without that lock another
// process's close (a sqlite3 shell's look) takes the file as unused and
// removes its WAL, and the connection goes on writing into the removed one.
// A new file (O_EXCL) has no lock to lose.
ZQSTRING schemaFile(const ZQSTRING& dataSource, const ZQSTRING& prefix) {
    const ZQSTRING folder = dataSourceEntry(dataSource, "KvtSchemaFolder");
    if (folder.empty()) return dataSourceEntry(dataSource, "ControlFile");
    ZQSTRING upper(prefix);
    upper.toUpper();
    const ZQSTRING file = folder + "/" + upper + ".db";
    const int fd = open(file.toAscii().c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) close(fd);
    return file;
}

ZQRC schemaFailure(const ZQSTRING& prefix, const ZQSTRING& message, const char* method) {
    ZQRC rc = odbcFailureWithSqlCode(zqcode::kOdbcExecuteDirect, kSqlNoNativeCode, method, prefix);
    rc.SetSystemMessage(message);
    return rc;
}

ZQRC noControlFile(ZQOdbcConnect& connection, const ZQSTRING& prefix, const char* method) {
    return schemaFailure(prefix, "data source " + connection.dataSource() + " names no ControlFile",
                         method);
}

ZQRC attach(ZQOdbcConnect& connection, const ZQSTRING& file, const ZQSTRING& schema) {
    ZQOdbcCursor cursor;
    cursor.connection = &connection;
    RWCString path = file.toAscii();
    SQLLEN length = static_cast<SQLLEN>(path.size());
    ZQRC rc = cursor.prepare("ATTACH DATABASE ? AS " + schema);
    if (rc == 0)
        rc = cursor.bindParameter(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, path.size() + 1, 0,
                                  path.data(), length, &length);
    if (rc == 0) rc = cursor.execute();
    return rc;
}

// Also keeps the connection's temporary files in memory: a savepoint's
// journal (the copies of the pages it changes, for its rollback) is then not
// written to a file of its own, which made a bulk insert under a savepoint
// write every page twice. The control database makes no temporary tables.
ZQRC attachInWalMode(ZQOdbcConnect& connection, const ZQSTRING& file, const ZQSTRING& schema) {
    ZQRC rc = attach(connection, file, schema);
    if (rc == 0) rc = connection.executeStmt("PRAGMA " + schema + ".journal_mode = WAL", 0);
    if (rc == 0) rc = connection.executeStmt("PRAGMA temp_store = MEMORY", 0);
    return rc;
}

ZQRC attachControlFile(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    ZQSTRING schema;
    if (ZQRC rc = connection.dialect().identifier(prefix, schema); rc != 0) return rc;
    long others = 0;
    ZQRC rc = queryCount(connection,
                         "SELECT COUNT(*) FROM pragma_database_list "
                         "WHERE name NOT IN ('main', 'temp') AND name <> ? COLLATE NOCASE",
                         prefix, others);
    if (rc != 0) return rc;
    if (others > 0)
        return schemaFailure(prefix,
                             "the control file of data source " + connection.dataSource() +
                                 " is attached under another prefix",
                             kOpen);
    const ZQSTRING file = schemaFile(connection.dataSource(), prefix);
    if (file.empty()) return noControlFile(connection, prefix, kOpen);
    return attachInWalMode(connection, file, schema);
}

ZQRC createSchemaWhenMissing(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    const SqlDialect& d = connection.dialect();
    ZQSTRING schema;
    if (ZQRC rc = d.identifier(prefix, schema); rc != 0) return rc;
    long found = 0;
    ZQRC rc = queryCount(connection, "SELECT COUNT(*) FROM pg_namespace WHERE nspname = ?",
                         d.folded(prefix), found);
    if (rc == 0 && found == 0) rc = connection.executeStmt("CREATE SCHEMA " + schema, 0);
    return rc;
}

ZQRC lockFileClaim(ZQOdbcConnect& connection, const ZQSTRING& prefix, const ZQSTRING& resource,
                   bool& claimed, int& lockFile) {
    ZQSTRING checked;  // the names pass the same check as on the other back ends
    if (ZQRC rc = connection.dialect().qualify(prefix, resource, checked); rc != 0) return rc;
    const ZQSTRING file = schemaFile(connection.dataSource(), prefix);
    if (file.empty()) return noControlFile(connection, prefix, kClaim);
    ZQSTRING lower(resource);
    lower.toLower();
    const std::string path = (file + "-" + lower + ".lock").toAscii();
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return schemaFailure(prefix, ZQSTRING(path + ": " + std::strerror(errno)), kClaim);
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(fd);
        if (error == EWOULDBLOCK) return ZQRC();
        return schemaFailure(prefix, ZQSTRING(path + ": " + std::strerror(error)), kClaim);
    }
    lockFile = fd;
    claimed = true;
    return ZQRC();
}

ZQRC advisoryLockClaim(ZQOdbcConnect& connection, const ZQSTRING& prefix, const ZQSTRING& resource,
                       bool& claimed) {
    ZQSTRING name;
    if (ZQRC rc = connection.dialect().qualify(prefix, resource, name); rc != 0) return rc;
    long granted = 0;
    ZQRC rc = queryCount(connection,
                         "SELECT CASE WHEN pg_try_advisory_lock(hashtext(?)) THEN 1 ELSE 0 END",
                         connection.dialect().folded(name), granted);
    claimed = rc == 0 && granted == 1;
    return rc;
}

}  // namespace

ZQRC openBackEndSchema(ZQOdbcConnect& connection, const ZQSTRING& prefix) {
    switch (connection.dialect().kind()) {
        case SqlDialect::SQLite: return attachControlFile(connection, prefix);
        case SqlDialect::PostgreSQL: return createSchemaWhenMissing(connection, prefix);
        case SqlDialect::Standard: break;
    }
    return ZQRC();
}

ZQRC attachBackEndFile(ZQOdbcConnect& connection, const ZQSTRING& schema, const ZQSTRING& file) {
    if (connection.dialect().kind() != SqlDialect::SQLite) return ZQRC();
    ZQSTRING name;
    if (ZQRC rc = connection.dialect().identifier(schema, name); rc != 0) return rc;
    return attachInWalMode(connection, file, name);
}

ZQRC claimBackEndResource(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                          const ZQSTRING& resource, bool& claimed, int& lockFile) {
    claimed = false;
    lockFile = -1;
    switch (connection.dialect().kind()) {
        case SqlDialect::SQLite:
            return lockFileClaim(connection, prefix, resource, claimed, lockFile);
        case SqlDialect::PostgreSQL:
            return advisoryLockClaim(connection, prefix, resource, claimed);
        case SqlDialect::Standard: break;
    }
    claimed = true;
    return ZQRC();
}
