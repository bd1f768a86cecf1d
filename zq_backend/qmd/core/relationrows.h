// Relationship rows in bulk: the writers that link many new objects at once
// (the dates of a calendar, the parameters of a program) insert their rows
// of prefix.RELATIONSHIP with multi-row inserts (multirowinsert.h).
#pragma once

#include <span>
#include <string>

#include "DIRId.h"
#include "ZQOdbcConnect.h"
#include "ZQRC.h"

// One row of the relationship table: relation name, source id, target id.
struct RELACols_t {
    std::string relationName;  // at most 20 bytes
    char sourceId[DIRId::kLength + 1] = {};
    char targetId[DIRId::kLength + 1] = {};

    RELACols_t() = default;
    RELACols_t(const char* relation, const DIRId& source, const DIRId& target);
};

namespace qmd {

// "INSERT INTO prefix.RELATIONSHIP (relation_name, source_rztid,
// target_rztid) VALUES (?,?,?), ..." for every row, in as few statements as
// the back end's parameter limit lets. The rows must live until it returns.
ZQRC insertRelationRows(ZQOdbcConnect& connection, std::span<const RELACols_t> rows);

}  // namespace qmd
