// A control database's metadata tables (not the set-up's common tables),
// each as its rows in a form that two databases filled alike share: every
// value as text, each ten-digit object id replaced by the table and name of
// the object it names ("#table/name", "#" for an id of no named object),
// each time stamp by "@", the schema prefix by "<prefix>" and a stored
// password's salted verifier by "<verifier>"; the rows of a table sorted.
// One query per table.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ZQOdbcConnect.h"
#include "ZQSTRING.h"

namespace transfertest {

using TableRows = std::map<std::string, std::vector<std::string>>;

TableRows tableRows(ZQOdbcConnect& connection, const ZQSTRING& prefix);

// The first table, in name order, whose rows differ, with the first row that
// only one side holds ("table: - row" for the first, "+ row" for the
// second); empty when every table is equal.
std::string firstDifferingTable(const TableRows& first, const TableRows& second);

}  // namespace transfertest
