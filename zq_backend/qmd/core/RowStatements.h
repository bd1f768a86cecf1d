// RowStatements: the texts of the statements that DIRBase generates for a
// class's rows (select, insert, update), built once and kept for the
// process. A text depends only on its shape: the statement, the back end's
// dialect, the table as the class names it (with the configured prefix when
// the class gives none), the class's own columns in order, and for a select
// the text after the table. Every shape has its own text, so a class that
// changes its columns, or a connection to another back end, never gets an
// old one. Names still pass the dialect's identifier check when a text is
// built; a shape that fails it is refused every time and never kept.
//
// Any thread may ask. The store is bounded: when it is full it starts
// again empty (texts handed out stay valid with their holders).
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "DIRInsert.h"
#include "DIRSelect.h"
#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmd {

// One generated statement and the table it names.
struct RowStatement {
    ZQSTRING sql;
    ZQSTRING table;   // "prefix.table", checked and quoted
    ZQSTRING prefix;  // the schema part, as the class gave it or configured
};

using RowStatementText = std::shared_ptr<const RowStatement>;

// "SELECT rztid, updated_by, update_ts, name, short_description, <own
// columns> FROM <table> <where><read-only clause>".
ZQRC selectStatement(const ZQOdbcConnect& connection, const DIRSelect& select,
                     RowStatementText& text);
// "INSERT INTO <table>(rztid, updated_by, update_ts, name, short_description,
// <own columns>) VALUES (?, ...)".
ZQRC insertStatement(const ZQOdbcConnect& connection, const DIRInsert& insert,
                     RowStatementText& text);
// "UPDATE <table> SET updated_by = ?, update_ts = ?, name = ?,
// short_description = ?, <own column> = ?... WHERE rztid = ? AND update_ts = ?".
ZQRC updateStatement(const ZQOdbcConnect& connection, const DIRInsert& insert,
                     RowStatementText& text);

// The number of texts kept, and at most kept; forgetting them all is for tests.
std::size_t rowStatementCount();
constexpr std::size_t kRowStatementCapacity = 1024;
void forgetRowStatements();

}  // namespace qmd
