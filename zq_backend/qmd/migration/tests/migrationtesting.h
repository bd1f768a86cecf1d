// What the migration tests share: a control database with the program
// test fixture's helpers, the shipped texts, and the row counts of every
// control table.
#pragma once

#include <map>
#include <string>

#include "progtesting.h"

namespace migtest {

// The text that the shipped catalogue gives the message.
std::string shipped(int message);

class MigrationDatabase : public progtest::ProgramDatabase {
protected:
    // The number of rows of every metadata table, by table.
    std::map<std::string, long long> rowCounts();
    // The one value that the query gives, as text ("<none>" when no row).
    std::string value(const std::string& sql);
};

}  // namespace migtest
