// The process modeler's positions text of a process, rewritten for the tag
// file: in the control database its entries name steps and tables by
// object id ("S:" or "D:", the 10-character id, then the entry's value up
// to the next blank), which another control database does not share, so
// the export names them by name in the parameter form that the import
// translates back to ids:
//
//   S:<id><value>   OHDR(S:) NAME(<step>) VALU(<value>)
//   D:<id><value>   OHDR(D:) DBNAME(<source>) OWNER(<schema>) TABLES(<table>) VALU(<value>)
//
// the names with their parentheses quoted; entries stay separated by the
// blanks that followed them. An entry's length is checked before it is
// read:
//
//   - an entry cut short (fewer than 10 characters of id before the next
//     blank or the end) becomes "OHDR(S:) NAME()" or "OHDR(D:) DBNAME()
//     OWNER() TABLES()", an entry without its value, which the import turns
//     into its placeholder;
//   - a step id that names no step gives NAME() with the entry's value;
//   - a table id that names no table, or a table whose source cannot be
//     read, gives the table entry without its value;
//   - an entry of any other kind replaces the whole text by "Error :
//     Ignoring modeler position for this Process".
//
// Each of these adds a warning that names the entry. A read that fails for
// another reason than a missing row is thrown as ZQRC.
#pragma once

#include <vector>

#include "ZQSTRING.h"

struct RewrittenPositions {
    ZQSTRING text;                  // before the tag file's own encoding
    std::vector<ZQSTRING> warnings;  // one per entry not written whole
};

RewrittenPositions rewrite_positions(const ZQSTRING& stored);
