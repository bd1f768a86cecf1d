#include "PostgresDialect.h"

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

ZQSTRING PostgresDialect::textForm(const ZQSTRING& expression, SqlType type) const {
    switch (type) {
        case SqlType::Smallint:
        case SqlType::Integer:
        case SqlType::Bigint: return "CAST(" + expression + " AS VARCHAR(20))";
        case SqlType::Timestamp: return "TO_CHAR(" + expression + ", 'YYYY-MM-DD-HH24.MI.SS.US')";
        default: return expression;
    }
}

// The name passed the identifier check: it cannot leave the literals.
SqlDialect::IdAllocator PostgresDialect::idAllocator(const ZQSTRING& name, unsigned long long maxNumber) const {
    return {.create = "CREATE SEQUENCE " + name + " MINVALUE 1 MAXVALUE " +
                      ZQSTRING::number(static_cast<long>(maxNumber)) + " NO CYCLE",
            .drop = "DROP SEQUENCE " + name,
            .draw = "SELECT nextval('" + name + "') FROM generate_series(1, ?)",
            .drawnFirst = {},
            .raise = "SELECT setval('" + name + "', p.below) FROM " + name +
                     ", (SELECT CAST(? AS BIGINT) AS below) p WHERE last_value <= p.below",
            .rolledBack = false};
}

// Both settings in one round trip. A statement that the connection keeps
// prepared (StatementCache.h) runs on the one plan the server makes at its
// first run: left to itself the server plans each of the first five runs
// anew for their values, which for the key lookups of the control tables
// costs more than the lookups do, on every connection and every statement.
std::vector<ZQSTRING> PostgresDialect::sessionStatements() const {
    return {"SELECT set_config('client_min_messages', 'warning', false), "
            "set_config('plan_cache_mode', 'force_generic_plan', false)"};
}

ZQSTRING PostgresDialect::folded(const ZQSTRING& name) const {
    ZQSTRING f(name);
    f.toLower();
    return f;
}

// The server ends a statement that runs or waits longer (SQLSTATE 57014).
ZQSTRING PostgresDialect::statementTimeout(unsigned ms) const {
    return "SET statement_timeout = " + ZQSTRING::number(ms);
}
