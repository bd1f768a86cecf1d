// The SQL bridge beside SQLite's own table (sqlbridgecheck.h).
#include "sqlbridgecheck.h"

#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kvtsql.h"
#include "sqlp.h"

namespace {

constexpr const char* kTable = "CREATE TABLE T (K INTEGER NOT NULL, V VARCHAR(8), N INTEGER)";
constexpr const char* kIndex = "CREATE UNIQUE INDEX TK ON T (K)";
// No text holds a quote, so they go into statements unescaped. The 8 in `i % 8` and `next(8)` is
// this array's size and must change with it.
const char* const kTexts[] = {"a", "b", "ab", "ba", "abc", "B", "zz", "q"};

// The page store (a database in a folder of its own for the process) and
// SQLite's table, both with the fixture's rows.
struct Fixture {
    Fixture() {
        char pattern[] = "/tmp/sqlbridgefuzz.XXXXXX";
        folder = mkdtemp(pattern) ? pattern : "";
        const std::string db = folder + "/db";
        std::filesystem::create_directories(db);
        // Each step needs what the one before it opened. The chain stops at the first failure and
        // leaves the later handles null, which the destructor tests for.
        ok = kvtCatalogCreateDatabase(db.c_str(), "FUZZ") == 0 && kvtStorageOpen(db.c_str(), &globals) == 0 &&
             sqldOpenDatabase(db.c_str(), globals, &dm) == 0 && sqldInitAgent(agent(), dm) == 0 &&
             kvtLogOpen(dm) == 0 && kvtCatalogOpen(dm, &catalog) == 0 &&
             kvtSqlSessionOpen(catalog, agent(), "fuzz", &session) == 0 &&
             sqlite3_open(":memory:", &ref) == SQLITE_OK;
        for (const char* ddl : {kTable, kIndex}) ok = ok && engine(ddl) == 0 && sqlite3_exec(ref, ddl, 0, 0, 0) == 0;
        // K runs from 0 to 19 and every fifth row has a null N. Row 7 is (7, 'q', 1), since 7 * 3
        // - 20 = 1, and row 5 is (5, 'B', NULL).
        for (int i = 0; i < 20 && ok; ++i) {
            const std::string row = "INSERT INTO T VALUES (" + std::to_string(i) + ", '" + kTexts[i % 8] + "', " +
                                    (i % 5 == 0 ? std::string("NULL") : std::to_string(i * 3 - 20)) + ")";
            ok = engine(row) == 0 && sqlite3_exec(ref, row.c_str(), 0, 0, 0) == 0;
        }
        // Committed so that the rollback at the end of an input comes back to these rows and does
        // not undo them too.
        ok = ok && engine("COMMIT") == 0;
    }
    // Closes in the reverse order of opening, because the session uses the catalog, the catalog
    // the database and the database the page store. The folder goes last, when nothing has files
    // open in it.
    ~Fixture() {
        if (session) kvtSqlSessionClose(session);
        if (catalog) kvtCatalogClose(catalog);
        if (dm) {
            kvtLogClose(dm);
            sqldTermAgent(agent());
            sqldCloseDatabase(dm);
        }
        if (globals) kvtStorageClose(globals);
        if (ref) sqlite3_close(ref);
        std::error_code ec;
        if (!folder.empty()) std::filesystem::remove_all(folder, ec);
    }
    int engine(const std::string& sql) {
        sqlca ca{};
        return kvtSqlExecute(session, sql.c_str(), &ca);
    }
    sqle_agent_privatecb* agent() { return reinterpret_cast<sqle_agent_privatecb*>(&token); }

    std::string folder;
    char token = 0;
    bool ok = false;
    SQLB_GLOBALS* globals = nullptr;
    SQLD_DATABASE* dm = nullptr;
    KVT_CATALOG* catalog = nullptr;
    KVT_SQL_SESSION* session = nullptr;
    sqlite3* ref = nullptr;
};

Fixture& fixture() {
    // Built at the first input and shared by all later ones, so each input has to leave the rows
    // as it found them.
    static Fixture f;
    return f;
}

// The input read choice by choice (0 after its end).
struct Choices {
    const std::uint8_t* data;
    std::size_t size, at = 0;
    // A byte of 9 with n = 6 chooses 3. After the end each choice is 0, so a statement begun on
    // the last byte is still completed, with the first alternative everywhere.
    unsigned next(unsigned n) { return at < size ? data[at++] % n : 0; }
    bool more() const { return at < size; }
};

// Gives -10 to 30, so that keys both inside and outside the fixture's 0 to 19 come up.
std::string number(Choices& c) { return std::to_string(int(c.next(41)) - 10); }

std::string condition(Choices& c, int depth = 0) {
    static const char* const ops[] = {"=", "<", "<=", ">", ">=", "<>"};
    // Cases 5 and 6 nest and are open only at depth 0 and 1. That ends the recursion and keeps a
    // condition to four comparisons at most.
    switch (c.next(depth < 2 ? 7 : 5)) {
    case 0: return "K " + std::string(ops[c.next(6)]) + " " + number(c);
    case 1: return "N " + std::string(ops[c.next(6)]) + " " + number(c);
    case 2: return "V " + std::string(ops[c.next(6)]) + " '" + kTexts[c.next(8)] + "'";
    case 3: return "K BETWEEN " + number(c) + " AND " + number(c);
    case 4: return c.next(2) ? "N IS NULL" : "V IS NOT NULL";
    case 5: return "(" + condition(c, depth + 1) + " AND " + condition(c, depth + 1) + ")";
    default: return "(" + condition(c, depth + 1) + " OR " + condition(c, depth + 1) + ")";
    }
}

// `ordered` tells the caller whether the order of the rows counts. K is unique, so ORDER BY K
// leaves no ties that the two sides could settle differently.
std::string statement(Choices& c, bool& ordered) {
    ordered = false;
    switch (c.next(6)) {
    case 0:
        ordered = c.next(2);
        return "SELECT K, V, N FROM T WHERE " + condition(c) + (ordered ? " ORDER BY K" : "");
    case 1: return "SELECT COUNT(*), SUM(N), MIN(V) FROM T WHERE " + condition(c);
    case 2: {
        // One choice in four is NULL, the others a number.
        const std::string n = c.next(4) ? number(c) : "NULL";
        return "INSERT INTO T VALUES (" + number(c) + ", '" + kTexts[c.next(8)] + "', " + n + ")";
    }
    case 3: return "UPDATE T SET N = N + " + number(c) + " WHERE " + condition(c);
    case 4: return "UPDATE T SET V = '" + std::string(kTexts[c.next(8)]) + "' WHERE " + condition(c);
    default: return "DELETE FROM T WHERE " + condition(c);
    }
}

// The rows of a statement on the page store, each as its fields' text;
// false when it was refused.
bool engineRows(Fixture& f, const std::string& sql, std::vector<std::string>& rows) {
    sqlca ca{};
    KVT_SQL_STMT* st = nullptr;
    if (kvtSqlPrepare(f.session, sql.data(), uint32_t(sql.size()), &st, &ca) != 0) return false;
    int rc = 0;
    char field[256];
    while ((rc = kvtSqlStep(st, &ca)) == 0) {
        std::string row;
        for (int i = 0; i < kvtSqlColumnCount(st); ++i) {
            uint32_t length = 0;
            // A field without a text becomes empty, which is also how sqliteRows writes NULL.
            if (kvtSqlColumnCanonical(st, i, field, sizeof field, &length) != 0) length = 0;
            row += (i ? "|" : "") + std::string(field, length);
        }
        rows.push_back(row);
    }
    kvtSqlFinalize(st);
    // 100 is the end of the rows. Another nonzero code makes the statement a refused one, even if
    // rows came before it.
    return rc == 100;
}

bool sqliteRows(Fixture& f, const std::string& sql, std::vector<std::string>& rows) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(f.ref, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
    int rc = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::string row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            row += i ? "|" : "";
            // Texts are quoted, numbers are bare and NULL is empty, to match the canonical form of
            // the page store's fields: fixture row 5 reads 5|"B"| on both sides. A change to
            // either form would show up as differing rows.
            if (sqlite3_column_type(st, i) == SQLITE_TEXT)
                row += "\"" + std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i))) + "\"";
            else if (sqlite3_column_type(st, i) != SQLITE_NULL)
                row += reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

}  // namespace

SqlBridgeCheck checkSqlBridgeInput(const std::uint8_t* data, std::size_t size) {
    SqlBridgeCheck result;
    Fixture& f = fixture();
    if (!f.ok) {
        result.failure = "the fixture did not open";
        return result;
    }
    // Without BEGIN, SQLite would commit each statement by itself and the ROLLBACK below would
    // have nothing to undo.
    sqlite3_exec(f.ref, "BEGIN", 0, 0, 0);
    Choices c{data, size};
    for (int n = 0; n < 12 && c.more() && result.failure.empty(); ++n) {
        bool ordered = false;
        const std::string sql = statement(c, ordered);
        std::vector<std::string> mine, theirs;
        const bool a = engineRows(f, sql, mine), b = sqliteRows(f, sql, theirs);
        ++result.statements;
        if (a != b) {
            result.failure = sql + ": " + (a ? "the page store ran it, SQLite refused it" : "the page store refused it, SQLite ran it");
            break;
        }
        // Refused by both sides counts as agreement, so there are no rows to compare and the next
        // statement follows.
        if (!a) {
            ++result.refused;
            continue;
        }
        // Without ORDER BY each side may return its rows in an order of its own. Sorting both
        // keeps duplicates, so a row returned twice by one side only is still found.
        if (!ordered) {
            std::sort(mine.begin(), mine.end());
            std::sort(theirs.begin(), theirs.end());
        }
        if (mine != theirs) result.failure = sql + ": the rows differ";
        // The tables themselves after the statement.
        std::vector<std::string> all, allRef;
        // INSERT, UPDATE and DELETE have no result rows to tell a wrong change by, so the whole
        // table is read back from both sides after each accepted statement.
        engineRows(f, "SELECT K, V, N FROM T ORDER BY K", all);
        sqliteRows(f, "SELECT K, V, N FROM T ORDER BY K", allRef);
        if (result.failure.empty() && all != allRef) result.failure = sql + ": the tables differ afterwards";
    }
    sqlca ca{};
    // Reached after a failure as well, since the loop is left by break and not by return; both
    // sides are back at the twenty rows for the next input.
    kvtSqlRollback(f.session, &ca);
    sqlite3_exec(f.ref, "ROLLBACK", 0, 0, 0);
    return result;
}
