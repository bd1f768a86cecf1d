#include "PostgresDialect.h"

#include "ZQOdbcConnect.h"

ZQSTRING PostgresDialect::typeName(SqlType type, int length) const {
    switch (type) {
        case SqlType::LongVarchar:
        case SqlType::Clob: return "TEXT";
        case SqlType::Blob: return "BYTEA";
        default: return SqlDialect::typeName(type, length);
    }
}

ZQSTRING PostgresDialect::locate(const ZQSTRING& needle, const ZQSTRING& haystack) const {
    return "STRPOS(" + haystack + ", " + needle + ")";
}

std::vector<ZQSTRING> PostgresDialect::sessionStatements() const {
    return {"SET client_min_messages TO WARNING"};
}

ZQSTRING PostgresDialect::folded(const ZQSTRING& name) const {
    ZQSTRING f(name);
    f.toLower();
    return f;
}

ZQRC PostgresDialect::openSchema(ZQOdbcConnect& connection, const ZQSTRING& prefix) const {
    ZQSTRING schema;
    if (ZQRC rc = identifier(prefix, schema); rc != 0) return rc;
    long found = 0;
    // Looked up first: a user without the right to create schemas can still
    // use one that exists.
    ZQRC rc = queryCount(connection, "SELECT COUNT(*) FROM pg_namespace WHERE nspname = ?",
                         folded(prefix), found);
    if (rc == 0 && found == 0) rc = connection.executeStmt("CREATE SCHEMA " + schema, 0);
    return rc;
}

ZQRC PostgresDialect::claimExclusive(ZQOdbcConnect& connection, const ZQSTRING& prefix,
                                     const ZQSTRING& resource, bool& claimed) const {
    ZQSTRING name;
    if (ZQRC rc = qualify(prefix, resource, name); rc != 0) return rc;
    long granted = 0;
    ZQRC rc = queryCount(connection,
                         "SELECT CASE WHEN pg_try_advisory_lock(hashtext(?)) THEN 1 ELSE 0 END",
                         folded(name), granted);
    claimed = rc == 0 && granted == 1;
    return rc;
}
