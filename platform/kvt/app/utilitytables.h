// The table names of the table utilities: "<table>" or "<schema>.<table>"
// as the caller writes them, read into the names the engine keeps.
#pragma once

#include <string>

#include "outcome.h"

namespace kvt::app {

struct TableName {
    std::string schema;  // empty: the connection's
    std::string name;
};

// Each part an identifier (ordinary names upper-cased, delimited ones
// without their quotes), nothing else: a parameter not valid ("table")
// otherwise.
Outcome parseTable(const char* text, TableName& table);

// The schema of an unqualified table on a page-store connection: the user
// the node connects the caller as, which is this process's account.
std::string ownSchema();

}  // namespace kvt::app
