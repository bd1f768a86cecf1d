// SqlDialect: what differs between the back ends of the control database.
// A connection picks one at connect time from the driver's DBMS name
// (SQL_DBMS_NAME): "SQLite", "PostgreSQL", or the standard dialect for any
// other database. Statement builders write portable SQL and ask the dialect
// for the parts that differ; nothing rewrites SQL text afterwards. The
// dialect builds texts and answers; it runs nothing (the connection does).
//
// Names that must be pasted into SQL (schema prefix, table, column, index)
// pass identifier(): it refuses anything that is not a plain identifier and
// quotes reserved words. A quoted name is folded the way the back end folds
// unquoted names (PostgreSQL to lower case, the standard to upper case), so a
// name means the same table whether it was written quoted or not.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <span>
#include <vector>

#include "ZQRC.h"
#include "ZQSTRING.h"

// Clob and Blob take their length in bytes.
enum class SqlType { Char, Varchar, LongVarchar, Smallint, Integer, Bigint, Timestamp, Clob, Blob };

// One column of a table definition, written with designated initialisers:
// {.name = "editionNumber", .type = SqlType::Integer, .notNull = true, .primaryKey = true}.
struct SqlColumn {
    const char* name;
    SqlType type;
    int length = 0;            // characters for Char and Varchar, bytes for Clob and Blob
    bool notNull = false;
    bool defaultZero = false;  // "NOT NULL DEFAULT": the type's default, 0
    bool primaryKey = false;   // part of the table's primary key
    // A foreign key to referencedColumn of the table of that name under the
    // same prefix; the row goes when the row it refers to is deleted.
    const char* references = nullptr;
    const char* referencedColumn = nullptr;
};

class SqlDialect {
public:
    enum Kind { Standard, SQLite, PostgreSQL };

    // The dialect for the DBMS name a driver reports.
    static std::unique_ptr<SqlDialect> forDbms(const ZQSTRING& dbmsName);
    // The standard dialect, for connections that are not connected yet.
    static const SqlDialect& standard();

    virtual ~SqlDialect() = default;
    virtual Kind kind() const { return Standard; }

    // --- names -----------------------------------------------------------
    virtual std::size_t maxIdentifierLength() const { return 128; }
    // A letter or "_", then letters, digits and "_", at most
    // maxIdentifierLength() characters.
    bool isIdentifier(const ZQSTRING& name) const;
    // The name as it goes into SQL: as written, or quoted (and folded) when
    // it is a reserved word. A name that is no plain identifier is refused
    // with code 2012, secondary code -113, SQLSTATE "42602", token 1 the name.
    ZQRC identifier(const ZQSTRING& name, ZQSTRING& sql) const;
    // "prefix.table" with both names through identifier().
    ZQRC qualify(const ZQSTRING& prefix, const ZQSTRING& table, ZQSTRING& sql) const;
    // A fixed column name of the system's own statements (never outside
    // input): quoted when reserved.
    ZQSTRING column(const char* name) const;
    // Fixed column names, each through column(), separated by ", ".
    ZQSTRING columnList(std::initializer_list<const char*> names) const;
    // The name as the back end keeps an unquoted name: folded to its case.
    virtual ZQSTRING folded(const ZQSTRING& name) const;

    // --- data definition ---------------------------------------------------
    virtual ZQSTRING typeName(SqlType type, int length) const;
    // "name TYPE [NOT NULL [DEFAULT 0]]" plus the back end's length check.
    virtual ZQSTRING columnDefinition(const SqlColumn& column) const;
    // "CREATE TABLE prefix.table (columns... [, PRIMARY KEY (keys...)])", the
    // one builder of every table of the system; the table space is the
    // runner's (ZQOdbcConnect::executeCreateTable).
    ZQRC createTable(const ZQSTRING& prefix, const ZQSTRING& table,
                     std::span<const SqlColumn> columns, ZQSTRING& sql) const;
    ZQRC createTable(const ZQSTRING& prefix, const ZQSTRING& table,
                     std::initializer_list<SqlColumn> columns, ZQSTRING& sql) const {
        return createTable(prefix, table, std::span(columns.begin(), columns.size()), sql);
    }
    ZQRC createIndex(const ZQSTRING& prefix, const ZQSTRING& index, const ZQSTRING& table,
                     std::initializer_list<const char*> columns, bool unique,
                     ZQSTRING& sql) const;
    ZQRC dropIndex(const ZQSTRING& prefix, const ZQSTRING& index, ZQSTRING& sql) const;
    // "REFERENCES prefix.table (column)", for a table of the same prefix.
    ZQRC references(const ZQSTRING& prefix, const ZQSTRING& table, const char* column,
                    ZQSTRING& sql) const;
    ZQRC dropTable(const ZQSTRING& prefix, const ZQSTRING& table, ZQSTRING& sql) const;
    // Clauses that only the engine knows: empty on the other back ends.
    // " IN tableSpace" as written (a fixed name of the system's own).
    virtual ZQSTRING tableSpaceClause(const ZQSTRING& tableSpace) const;
    virtual ZQSTRING readOnlyClause() const { return " FOR READ ONLY"; }
    // The most parameter markers one statement may hold (multi-row inserts
    // split their rows by it): the drivers number them in 16 signed bits.
    virtual std::size_t maxParameters() const { return 32767; }

    // --- values ------------------------------------------------------------
    // Whether result texts may be fetched as 8-bit text (SQL_C_CHAR) in
    // UTF-8: only where the driver hands back the stored UTF-8 unchanged in
    // that form, so that no code page stands between a text and the
    // database; elsewhere texts are fetched as UTF-16.
    virtual bool fetchesUtf8Text() const { return false; }

    // --- functions ---------------------------------------------------------
    virtual ZQSTRING lowerCase(const ZQSTRING& expression) const;
    // Position (from 1, 0 when absent) of needle in haystack.
    virtual ZQSTRING locate(const ZQSTRING& needle, const ZQSTRING& haystack) const;
    // The text form of a column of the type, the same text on every back
    // end: an integer as its decimal digits, a time stamp as
    // "2025-03-07-09.05.02.000000" (TimeStamp::toStringKVT); any other
    // type as it is. NULL stays NULL.
    virtual ZQSTRING textForm(const ZQSTRING& expression, SqlType type) const;

    // --- object ids ----------------------------------------------------------
    // The statements of the control database's allocator of object ids, for
    // the runner in qmd (objectids.h): under the qualified name, numbers from
    // 1 to maxNumber, none given twice. Empty texts where the back end has no
    // allocator (the standard dialect).
    struct IdAllocator {
        ZQSTRING create;  // its first number is 1
        ZQSTRING drop;
        // A draw of count numbers. Without drawnFirst, draw answers them, one
        // a row, for its one BIGINT parameter (count); they need not follow
        // each other. With it, draw (no parameter) takes the next number for
        // the writer alone, drawnFirst answers that number, and raise to the
        // last of count numbers from it keeps the block for the writer.
        ZQSTRING draw;
        ZQSTRING drawnFirst;
        // Makes every later number greater than its one BIGINT parameter; a
        // lower one changes nothing.
        ZQSTRING raise;
        // Whether the numbers drawn in a unit of work go back to the
        // allocator when it is rolled back.
        bool rolledBack = false;
    };
    virtual IdAllocator idAllocator(const ZQSTRING& name, unsigned long long maxNumber) const;

    // --- session -----------------------------------------------------------
    // Statements run once on every new connection.
    virtual std::vector<ZQSTRING> sessionStatements() const { return {}; }
    // The statement that bounds how long each later statement of the
    // session may run or wait for a lock, in milliseconds; empty where the
    // back end has no such setting.
    virtual ZQSTRING statementTimeout(unsigned ms) const;
    // A statement run before each savepoint is set, or empty: where the
    // driver's undo of one failed statement would reach back past a
    // savepoint that opened the unit of work (and take it away), an
    // ordinary statement first keeps the savepoint inside the unit.
    virtual ZQSTRING savepointLead() const { return ZQSTRING(); }
    // Statements after which the file of the schema (a name through
    // identifier()) zeroes the content of every row that a statement of the
    // session deletes or overwrites, so that a replaced secret does not stay
    // in the file's free space; none for a server, which keeps no file of
    // the session's own.
    virtual std::vector<ZQSTRING> wipeFreedSpace(const ZQSTRING&) const { return {}; }
    // Statements, run after a commit, that copy the schema's write-ahead log
    // into its file and empty the log, so that neither keeps the page images
    // of rows that were overwritten; none for a server. Each answers one
    // row whose first column is 0 when the log was emptied, else (a reader
    // of another connection held it) 1.
    virtual std::vector<ZQSTRING> foldWriteAheadLog(const ZQSTRING&) const { return {}; }

protected:
    // Which names of CREATE INDEX carry the prefix.
    enum class IndexPrefix { Both, IndexOnly, TableOnly };
    virtual IndexPrefix indexPrefix() const { return IndexPrefix::Both; }
    // Whether REFERENCES names the table with its prefix.
    virtual bool qualifiedReferences() const { return true; }
    // The name folded and in double quotes.
    ZQSTRING quoted(const ZQSTRING& name) const;
    // The refusal record of identifier().
    static ZQRC refuseIdentifier(const ZQSTRING& name, const char* method);

public:
    // A connection attribute of the driver that, switched to 0 while a
    // change of rows (isRowChange) is prepared for single rows, has that
    // statement sent with its values in its text, each run in one message
    // together with what the driver puts in front of it; 0 when there is
    // none (the statement is prepared as any other).
    virtual int rowChangeInTextAttribute() const { return 0; }
};
