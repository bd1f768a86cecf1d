#include "multirowinsert.h"

#include <algorithm>

#include "controlsql.h"

namespace qmd {

namespace {

// " (?,?,?)", ", (?,?,?)", ... for count rows.
ZQSTRING markerGroups(unsigned columns, std::size_t count) {
    std::string group = "(";
    for (unsigned i = 0; i < columns; ++i) group += i == 0 ? "?" : ",?";
    group += ")";
    std::string text;
    text.reserve(count * (group.size() + 2));
    for (std::size_t i = 0; i < count; ++i) text += (i == 0 ? " " : ", ") + group;
    return ZQSTRING(text);
}

}  // namespace

std::size_t rowsPerInsert(const ZQOdbcConnect& connection, unsigned columns) {
    return std::max<std::size_t>(1, connection.dialect().maxParameters() / std::max(1u, columns));
}

ZQRC insertRows(ZQOdbcConnect& connection, const ZQSTRING& head, unsigned columns,
                std::size_t rows, const BindRow& bind, std::size_t maxRows) {
    const std::size_t perStatement =
        std::min(rowsPerInsert(connection, columns), std::max<std::size_t>(1, maxRows));
    // The full statements are one, prepared once and run again with each
    // group's rows bound; only the rest, when the rows do not divide, needs
    // a statement of its own.
    Statement full(connection), rest(connection);
    bool fullPrepared = false;
    for (std::size_t first = 0; first < rows; first += perStatement) {
        const std::size_t count = std::min(perStatement, rows - first);
        Statement& statement = count == perStatement ? full : rest;
        ZQRC rc;
        if (&statement == &rest || !fullPrepared) {
            rc = statement.prepare(head + markerGroups(columns, count));
            fullPrepared = fullPrepared || &statement == &full;
        }
        // The last row first: the driver then grows its table of parameters
        // to the highest number at once. Grown by one at every bind, its
        // copies grow with the square of the markers wherever a reallocation
        // cannot grow in place (under a sanitizer's allocator, always).
        for (std::size_t i = count; rc == 0 && i-- > 0;)
            rc = bind(statement, static_cast<unsigned>(i * columns), first + i);
        if (rc == 0) rc = statement.execute();
        if (rc != 0) return rc;
    }
    return ZQRC();
}

}  // namespace qmd
