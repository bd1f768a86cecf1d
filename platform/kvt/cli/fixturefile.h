// Test data, not a product feature: the file of a fixture data source (an
// odbc.ini entry with KvtFixture=<file>), which the library serves itself
// without a driver, so that tests can answer statement texts that no data
// source here runs (catalog queries of servers we cannot have) and inject
// failures at prepare, execute or fetch.
//
// One directive a line; blank lines and lines starting with '#' are passed
// over:
//
//   statement <text>   a statement answered as below (the rest of the line, exactly)
//   match <regex>      the same for every text the ECMAScript regex matches whole
//   column <name> <type> <size> <digits> <nullable|nonnull>
//                      a result column (type CHAR, VARCHAR, LONGVARCHAR, WCHAR,
//                      WVARCHAR, DECIMAL, NUMERIC, SMALLINT, INTEGER, BIGINT, REAL,
//                      FLOAT, DOUBLE, DATE, TIME, TIMESTAMP, BINARY, VARBINARY,
//                      LONGVARBINARY)
//   row <v1>|<v2>|...  a row, one value per column in its text form (a binary
//                      column's as hex digits); \N alone is null, \| a bar,
//                      \\ a backslash, \n a new line
//   error <prepare|execute|fetch> <SQLSTATE> <native> <message>
//                      a diagnostic record of that call (several make a chain;
//                      class 01 only warns); a fetch's come after the rows
//   count <n>          the statement's row count
//
// column, row, error and count lines belong to the statement above them.
// A malformed line refuses the whole file with its line number.
#pragma once

#include <sql.h>

#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

namespace kvt::cli {

struct FixtureColumn {
    std::string name;
    SQLSMALLINT type = SQL_VARCHAR;
    SQLULEN size = 0;
    SQLSMALLINT digits = 0;
    SQLSMALLINT nullable = SQL_NULLABLE;
};

struct FixtureValue {
    bool null = false;
    std::string text;  // a binary column's: the bytes
};

struct FixtureDiagnostic {
    std::string sqlstate;
    long native = 0;
    std::string message;
};

enum class FixturePhase { Prepare, Execute, Fetch };

struct FixtureEntry {
    std::string text;               // the statement, or the pattern
    std::optional<std::regex> pattern;
    std::vector<FixtureColumn> columns;
    std::vector<std::vector<FixtureValue>> rows;
    std::vector<FixtureDiagnostic> prepareErrors, executeErrors, fetchErrors;
    std::optional<long> count;
    const std::vector<FixtureDiagnostic>& errors(FixturePhase phase) const;
};

struct Fixture {
    std::vector<FixtureEntry> entries;
    // The first entry that answers `text` (an exact one before any pattern),
    // or null.
    const FixtureEntry* find(std::string_view text) const;
};

// The limits of a fixture file: its size, a line, the columns of a statement.
inline constexpr size_t kFixtureMaxFile = 64u << 20;
inline constexpr size_t kFixtureMaxLine = 1u << 20;
inline constexpr size_t kFixtureMaxPattern = 4096;
inline constexpr size_t kFixtureMaxColumns = 1000;

// The fixture of a file's text, or nothing with `why` ("line N: ...").
std::optional<Fixture> parseFixture(std::string_view text, std::string* why);

}  // namespace kvt::cli
