#include "SqliteDialect.h"

#include <fcntl.h>
#include <odbcinst.h>
#include <sqlext.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "ZQOdbcConnect.h"
#include "odbcdiagnostics.h"
#include "sqlerrors.h"
#include "zqcodes.h"

namespace {

// The data source's ControlFile entry, empty when it has none.
ZQSTRING controlFile(const ZQSTRING& dataSource) {
    char file[4096] = {};
    SQLGetPrivateProfileString(dataSource.toAscii().c_str(), "ControlFile", "", file,
                               sizeof file, "odbc.ini");
    return ZQSTRING(file);
}

ZQRC schemaFailure(const ZQSTRING& prefix, const ZQSTRING& message,
                   const char* method = "SqliteDialect::openSchema") {
    ZQRC rc = odbcFailureWithSqlCode(zqcode::kOdbcExecuteDirect, kSqlNoNativeCode, method, prefix);
    rc.SetSystemMessage(message);
    return rc;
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

}  // namespace

ZQSTRING SqliteDialect::typeName(SqlType type, int length) const {
    switch (type) {
        case SqlType::LongVarchar:
        case SqlType::Clob: return "TEXT";
        case SqlType::Blob: return "BLOB";
        default: return SqlDialect::typeName(type, length);
    }
}

ZQSTRING SqliteDialect::columnDefinition(const SqlColumn& c) const {
    ZQSTRING def = SqlDialect::columnDefinition(c);
    if (c.type == SqlType::Char || c.type == SqlType::Varchar) {
        // Named so that the error normaliser reports a failure as too long (-302).
        ZQSTRING name(c.name);
        name.toLower();
        def += " CONSTRAINT " + ZQSTRING(std::string(kLengthCheckPrefix)) + name +
               " CHECK (length(" + column(c.name) + ") <= " + ZQSTRING::number(c.length) + ")";
    }
    return def;
}

ZQSTRING SqliteDialect::locate(const ZQSTRING& needle, const ZQSTRING& haystack) const {
    return "INSTR(" + haystack + ", " + needle + ")";
}

std::vector<ZQSTRING> SqliteDialect::sessionStatements() const {
    return {"PRAGMA foreign_keys = ON",
            "PRAGMA busy_timeout = " + ZQSTRING::number(kBusyTimeoutMs)};
}

ZQRC SqliteDialect::openSchema(ZQOdbcConnect& connection, const ZQSTRING& prefix) const {
    ZQSTRING schema;
    if (ZQRC rc = identifier(prefix, schema); rc != 0) return rc;
    long others = 0;
    ZQRC rc = queryCount(connection,
                         "SELECT COUNT(*) FROM pragma_database_list "
                         "WHERE name NOT IN ('main', 'temp') AND name <> ? COLLATE NOCASE",
                         prefix, others);
    if (rc != 0) return rc;
    if (others > 0)
        return schemaFailure(prefix, "the control file of data source " + connection.dataSource() +
                                         " is attached under another prefix");
    const ZQSTRING file = controlFile(connection.dataSource());
    if (file.empty())
        return schemaFailure(prefix, "data source " + connection.dataSource() +
                                         " names no ControlFile");
    rc = attach(connection, file, schema);
    if (rc == 0) rc = connection.executeStmt("PRAGMA " + schema + ".journal_mode = WAL", 0);
    return rc;
}

namespace {
constexpr const char* kClaim = "SqliteDialect::claimExclusive";
}  // namespace

SqliteDialect::~SqliteDialect() {
    for (int fd : claims_) close(fd);
}

ZQRC SqliteDialect::claimExclusive(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                                   const ZQSTRING& resource, bool& claimed) const {
    claimed = false;
    ZQSTRING name;
    if (ZQRC rc = qualify(prefix, resource, name); rc != 0) return rc;
    const ZQSTRING file = controlFile(connection.dataSource());
    if (file.empty())
        return schemaFailure(prefix, "data source " + connection.dataSource() +
                                         " names no ControlFile", kClaim);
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
    claims_.push_back(fd);
    claimed = true;
    return ZQRC();
}
