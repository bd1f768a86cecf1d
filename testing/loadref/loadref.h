// The load tests' reference harness: a delimited file loaded by engines of
// their own, PostgreSQL (COPY ... FROM STDIN in CSV form, through psql) and
// sqlite3 (.import in CSV mode), each table made from the same CREATE TABLE
// text with the types mapped to the engine's, and read back as the
// canonical CSV text of the engine's rows (kvteng's form: integers as
// digits, DECIMAL with its scale, shortest round-trip floating numbers,
// yyyy-mm-dd, hh:mm:ss, yyyy-mm-dd hh:mm:ss.ffffff, character data quoted,
// a null empty). The comparer tells the first difference of two canonical
// texts, row by row or as multisets. Programs are run from argument
// vectors, never through a shell; a file name reaches an engine only as an
// argument or a quoted operand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>


namespace loadref {

// A column of the schema text, as the engines' tables take it.
struct RefColumn {
    std::string name;
    int32_t valueType = 0;  // the engine's internal type code
    int64_t length = 0;
    int32_t scale = 0;
};
// The columns of a CREATE TABLE text (kvt_sqlfront's parse): false with the reason.
bool readColumns(const std::string& ddl, std::vector<RefColumn>& columns, std::string& why);

struct DelDialect {
    char colDel = ',';
    char charDel = '"';
};

struct Result {
    bool ok = false;
    std::string canonical;  // the rows, one a line
    std::string why;        // when not ok
};

// True when scripts/pg has named a server (ZQ_PG_HOST and the rest).
bool postgresAvailable();

// The table of `schemaText` made in the engine (a name of the harness's
// own), the file loaded, the rows read back in file order, the table dropped.
// `work` is a folder for the programs' output.
Result postgresCanonical(const std::string& schemaText, const std::string& delPath, const DelDialect& dialect,
                         const std::string& work);
// The same rows in the order of `orderBy` (SQL order items over the
// schema's columns, such as "\"D\" DESC" or "\"C2\" COLLATE \"C\""), then file order.
Result postgresOrdered(const std::string& schemaText, const std::string& delPath, const DelDialect& dialect,
                       const std::vector<std::string>& orderBy, const std::string& work);
// The first row of each value of `keys` in file order: SELECT DISTINCT ON
// (keys) ... ORDER BY keys, line (what a load with a unique index on the
// keys keeps after its delete phase).
Result postgresDistinctOn(const std::string& schemaText, const std::string& delPath, const DelDialect& dialect,
                          const std::vector<std::string>& keys, const std::string& work);
// A table with columns PostgreSQL generates (`clauses`: a column's name
// and its clause, such as "GENERATED ALWAYS AS IDENTITY" or "GENERATED
// ALWAYS AS (...) STORED") beside the input's: the table of `tableSchema`
// made, COPY filling the columns of `inputSchema`, every column read back
// in file order.
Result postgresGenerated(const std::string& inputSchema, const std::string& tableSchema,
                         const std::vector<std::pair<std::string, std::string>>& clauses, const std::string& delPath,
                         const DelDialect& dialect, const std::string& work);
// The file's rows COPYed into one table and copied by INSERT INTO ...
// SELECT into a second of the same columns, read back from the second in
// the first's line order.
Result postgresInsertSelect(const std::string& schemaText, const std::string& delPath, const DelDialect& dialect,
                            const std::string& work);
Result sqliteCanonical(const std::string& schemaText, const std::string& delPath, const DelDialect& dialect,
                       const std::string& work);

// A positional (ASC) file of line-end records: per column its 1-based start
// and end and its null-indicator position (0: none; 'Y' or 'y' there is a
// null). Each engine reads the lines as text and cuts the fields itself
// with substr, as the positional layout gives them: numbers and dates from
// their text (blank: null), timestamps as yyyy-mm-dd-hh.mm.ss.ffffff or in
// ISO form, character and LOB data as they stand (with `stripBlanks` the
// varying ones lose their trailing blanks), a carriage return before the
// line feed dropped. Graphic columns are refused: their bytes are no text
// the engines read.
struct AscPlace {
    int32_t start = 0;
    int32_t end = 0;
    int32_t nullIndicator = 0;
};
Result postgresAscCanonical(const std::string& schemaText, const std::string& ascPath,
                            const std::vector<AscPlace>& places, bool stripBlanks, const std::string& work);
Result sqliteAscCanonical(const std::string& schemaText, const std::string& ascPath,
                          const std::vector<AscPlace>& places, bool stripBlanks, const std::string& work);

// The engines' type names of a column (exposed for the tests).
std::string postgresType(const RefColumn& column);
std::string sqliteType(const RefColumn& column);

struct Comparison {
    bool equal = false;
    std::string firstDifference;  // empty when equal
};
// Line by line in order, or as multisets (the order of a parallel load is
// not the file's).
Comparison compareCanonical(const std::string& expected, const std::string& actual, bool multiset);

}  // namespace loadref
