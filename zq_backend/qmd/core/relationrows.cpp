/*
 * Turns relationship rows into three bound values each; insertRows builds the statements and calls
 * the lambda back for each row it binds.
 */
#include "relationrows.h"

#include <cstring>

#include "RelationCollectionBase.h"
#include "controlsql.h"
#include "multirowinsert.h"

RELACols_t::RELACols_t(const char* relation, const DIRId& source, const DIRId& target)
    : relationName(relation) {
    // The size is kLength + 1, so getValue must supply one byte beyond the id.
    std::memcpy(sourceId, source.getValue(), sizeof sourceId);
    std::memcpy(targetId, target.getValue(), sizeof targetId);
}

namespace qmd {

namespace {
// Must match both the columns named in head and the values bound per row.
constexpr unsigned kColumns = 3;
}  // namespace

ZQRC insertRelationRows(ZQOdbcConnect& c, std::span<const RELACols_t> rows) {
    ZQSTRING table;
    if (ZQRC rc = controlTable(c, "RELATIONSHIP", table); rc != 0) return rc;
    // Noted before the first insert, so it also covers a failure that leaves earlier statements'
    // rows written.
    RelationCollectionBase::noteRowsChanged();
    const ZQSTRING head =
        "INSERT INTO " + table + " (relation_name, source_rztid, target_rztid) VALUES";
    return insertRows(c, head, kColumns, rows.size(),
                      [&](ZQOdbcCursor& s, unsigned first, std::size_t i) {
                          const RELACols_t& r = rows[i];
                          ZQRC rc = bindChars(s, first + 1, r.relationName.c_str(),
                                              r.relationName.size());
                          if (rc == 0) rc = bindChars(s, first + 2, r.sourceId, DIRId::kLength);
                          if (rc == 0) rc = bindChars(s, first + 3, r.targetId, DIRId::kLength);
                          return rc;
                      });
}

}  // namespace qmd
