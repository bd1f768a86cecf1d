#include "objectids.h"

#include <sqlext.h>

#include "controlsql.h"
#include "failure.h"
#include "sqlerrors.h"
#include "zqcodes.h"

namespace {

constexpr const char* kAllocator = "OBJECTIDS";

ZQRC noAllocator(const char* method) {
    ZQRC rc = makeFailure({.code = zqcode::kOdbcExecuteDirect,
                           .secondary = kSqlNoNativeCode,
                           .domain = ZQRC::ODBC,
                           .method = method});
    rc.SetSystemMessage("object ids need an SQLite or PostgreSQL control database");
    return rc;
}

bool isSqlite(const ZQOdbcConnect& c) { return c.dialect().kind() == SqlDialect::SQLite; }
bool isPostgres(const ZQOdbcConnect& c) { return c.dialect().kind() == SqlDialect::PostgreSQL; }

// Runs sql, binding the numbers as BIGINT parameters 1, 2, ...
ZQRC runWithNumbers(ZQOdbcConnect& c, const ZQSTRING& sql,
                    std::initializer_list<SQLBIGINT> numbers) {
    qmd::Statement statement(c);
    SQLBIGINT values[2] = {};
    ZQRC rc = statement.prepare(sql);
    unsigned n = 0;
    for (SQLBIGINT v : numbers) {
        values[n] = v;
        if (rc == 0)
            rc = statement.bindParameter(n + 1, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0,
                                         &values[n], 0, nullptr);
        ++n;
    }
    if (rc == 0) rc = statement.execute();
    return rc;
}

// The one number that a query answers.
ZQRC queryNumber(ZQOdbcConnect& c, const ZQSTRING& sql, SQLBIGINT& number) {
    qmd::Statement statement(c);
    SQLLEN indicator = 0;
    ZQRC rc = statement.prepare(sql);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_SBIGINT, &number, 0, &indicator);
    if (rc == 0 && statement.fetch(rc) != 1 && rc == 0)
        rc = makeFailure(
            {.code = zqcode::kOdbcFetch, .secondary = kSqlNoData, .domain = ZQRC::ODBC});
    return rc;
}

}  // namespace

ZQRC createObjectIdAllocator(ZQOdbcConnect& c, const ZQSTRING& prefix) {
    ZQSTRING name;
    ZQRC rc = c.dialect().qualify(prefix, kAllocator, name);
    if (rc != 0) return rc;
    if (isSqlite(c))
        return c.executeStmt("CREATE TABLE " + name +
                                 " (id INTEGER PRIMARY KEY AUTOINCREMENT, slot INTEGER NOT NULL "
                                 "UNIQUE)",
                             0);
    if (isPostgres(c))
        return c.executeStmt("CREATE SEQUENCE " + name + " MINVALUE 1 MAXVALUE " +
                                 ZQSTRING::number(static_cast<long>(DIRId::kMaxNumber)) + " NO CYCLE",
                             0);
    return noAllocator("createObjectIdAllocator");
}

ZQRC dropObjectIdAllocator(ZQOdbcConnect& c, const ZQSTRING& prefix) {
    ZQSTRING name;
    ZQRC rc = c.dialect().qualify(prefix, kAllocator, name);
    if (rc != 0) return rc;
    if (isSqlite(c)) return c.executeDrop("DROP TABLE " + name);
    if (isPostgres(c)) return c.executeDrop("DROP SEQUENCE " + name);
    return noAllocator("dropObjectIdAllocator");
}

ZQRC allocateObjectId(ZQOdbcConnect& c, const ZQSTRING& prefix, DIRId& id) {
    ZQSTRING name;
    ZQRC rc = c.dialect().qualify(prefix, kAllocator, name);
    if (rc != 0) return rc;
    SQLBIGINT number = 0;
    if (isSqlite(c)) {
        // Replacing the one row gives it the next key; the connection remembers it.
        rc = c.executeStmt("INSERT OR REPLACE INTO " + name + " (slot) VALUES (1)", 0);
        if (rc == 0) rc = queryNumber(c, "SELECT last_insert_rowid()", number);
    } else if (isPostgres(c)) {
        // The name passed the identifier check: it cannot leave the literal.
        rc = queryNumber(c, "SELECT nextval('" + name + "')", number);
    } else {
        return noAllocator("allocateObjectId");
    }
    if (rc != 0) return rc.AddComment("allocateObjectId");
    if (number < 1 || static_cast<unsigned long long>(number) > DIRId::kMaxNumber) {
        rc = makeFailure({.code = zqcode::kOdbcFetch,
                          .secondary = kSqlNoNativeCode,
                          .domain = ZQRC::ODBC,
                          .method = "allocateObjectId"});
        rc.SetSystemMessage("the object ids of the control database are used up");
        return rc;
    }
    id.setNumber(static_cast<unsigned long long>(number));
    return ZQRC();
}

ZQRC advanceObjectIds(ZQOdbcConnect& c, const ZQSTRING& prefix, unsigned long long atLeast) {
    if (atLeast <= 1) return ZQRC();  // every id is at least 1
    ZQSTRING name;
    ZQRC rc = c.dialect().qualify(prefix, kAllocator, name);
    if (rc != 0) return rc;
    const auto below = static_cast<SQLBIGINT>(atLeast - 1);
    // Both stores remember the highest number ever given: a lower one changes nothing.
    if (isSqlite(c))
        return runWithNumbers(c, "INSERT OR REPLACE INTO " + name + " (id, slot) VALUES (?, 1)",
                              {below});
    if (isPostgres(c))
        return runWithNumbers(c,
                              "SELECT setval('" + name + "', ?) FROM " + name +
                                  " WHERE last_value < ?",
                              {below, static_cast<SQLBIGINT>(atLeast)});
    return noAllocator("advanceObjectIds");
}
