// The row of the catalog-history table (catalogHistoryTable: BXW.HISTORY,
// or the control schema's HISTORY on SQLite) that the deletion of a
// definition writes for a catalog tool sharing the database. The table
// belongs to that tool and need not exist: without it nothing is written
// and the deletion still succeeds. Every class that records a deletion
// calls writeHistoryRow; the tag's form is the class's own.
#pragma once

#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

namespace qmd {

// histype of a deletion.
inline constexpr long kHistoryDeletion = 2;

// Writes (now, 2, tag) on a statement of its own on the connection, in the
// caller's unit of work: now is the local time in milliseconds, later
// than the last row this process wrote (hisseq is the table's key). A
// missing table (-204) is success and leaves the unit of work usable; any
// other failure is returned with method as its comment.
ZQRC writeHistoryRow(ZQOdbcConnect& connection, const ZQSTRING& schema, const ZQSTRING& tag,
                     const char* method);

// A name as a tag holds it: every "(" written "'('" and every ")" "')'".
ZQSTRING historyTagName(const ZQSTRING& name);

}  // namespace qmd
