// The rows of an open select moved into the target with an insert
// statement, in blocks: an array fetch on the source into column buffers
// that the array insert on the target reads as its parameters, the select's
// first column for the first marker and so on; the columns past the last
// marker are not moved (a step's generated select ends with the values its
// insert writes itself: the edition, literal defaults). Integers travel as
// 64-bit integers, every other value as UTF-16 text (decimals keep their
// digits, dates and times their text form); each is bound with the SQL type
// that the output column list gives (the select column's own type where the
// list has none). An insert of one VALUES row is run as inserts of many
// rows, prepared and bound once for each group size, so that a driver that
// compiles its statement for every member of a parameter array compiles
// once per group; any other insert runs as one parameter array per block.
#pragma once

#include <sql.h>

#include <memory>
#include <vector>

#include "RWTValSlist.h"
#include "ZQAttributeData.h"
#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "agentprogress.h"

// The select of a select-edition request, executed, with its column
// buffers bound, until its rows are moved.
class OpenSelect {
public:
    // Rows per block; a block is smaller when a commit, the fetch limit or
    // a row delay asks for it.
    static constexpr unsigned long kBlockRows = 500;
    // The longest value, in UTF-16 units, that a column moves; a longer one
    // fails the fetch (SQLSTATE 01004) rather than arriving cut.
    static constexpr SQLULEN kMaxValueUnits = 4000;

    struct Column {
        SQLSMALLINT sqlType = SQL_VARCHAR;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        bool integer = false;  // fetched and bound as SQL_C_SBIGINT
        SQLULEN units = 0;  // text buffer units per value, with the terminator
        std::vector<char16_t> values;
        std::vector<SQLBIGINT> integers;
        std::vector<SQLLEN> lengths;
    };

    // Prepares and executes the statement on the source and binds a buffer
    // per column; the record of the ODBC layer on failure.
    ZQRC open(ZQOdbcConnect& source, const ZQSTRING& statement);
    void close();

    ZQOdbcCursor& cursor() { return cursor_; }
    std::vector<Column>& columns() { return columns_; }

private:
    ZQRC describe();
    ZQOdbcCursor cursor_;
    std::vector<Column> columns_;
};

struct MoveLimits {
    unsigned long fetchCount = 0;  // most rows to move; 0 all
    long commitEvery = 0;          // rows per commit on the target; 0 none
    unsigned rowDelayMs = 0;       // a pause per row (the script's)
};

// Moves the select's rows; counts go to progress as each block is inserted:
// the rows, and the bytes of the moved values in their UTF-16 text form
// (an integer counts as its decimal digits).
// A cancel stops the loop before the next block: the result is then
// agentcode::kCancelled. Failures: kColumnsMismatch, or the ODBC layer's
// record of the fetch, insert or commit that failed.
ZQRC moveRows(OpenSelect& select, ZQOdbcConnect& target, const ZQSTRING& insert,
              const RWTValSlist<ZQAttributeData>& outputColumns, const MoveLimits& limits,
              AgentProgress& progress);
