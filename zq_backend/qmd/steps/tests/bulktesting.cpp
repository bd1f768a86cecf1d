/*
 * Reads stored column maps back with plain SQL, so that tests can compare the rows themselves with
 * what they expect. The map queries choose their rows by step name or by relation and hand them to
 * described, which runs further queries for each map's input, output and expression. All of them
 * go through query, which puts in the real table name.
 */
#include "bulktesting.h"

#include "queries.h"

namespace steptest {


std::vector<std::vector<std::string>> BulkDatabase::query(const std::string& select, const char* table,
                                                          const std::string& rest) {
    return zqtest::queryRows(db.connection(), ZQSTRING(select + " FROM " + text(db.table(table)) + " " + rest));
}

// Takes the columns by position, so each caller must select id, name, type and sequence number in
// that order.
std::vector<StoredMap> BulkDatabase::described(const std::vector<std::vector<std::string>>& rows) {
    std::vector<StoredMap> found;
    for (const auto& r : rows)
        found.push_back({.id = r[0],
                         .name = r[1],
                         .type = r[2],
                         .seqNo = r[3],
                         .input = linked("Attr_TO_MapIn_Rel", r[0]),
                         .output = linked("Attr_TO_MapOut_Rel", r[0]),
                         .expression = expressionOf(r[0])});
    return found;
}

std::vector<StoredMap> BulkDatabase::mapsNamed(const std::string& stepName) {
    return described(query("SELECT rztid, name, typeofmap, seqno", "map",
                           "WHERE bvname = '" + stepName + "' ORDER BY seqno, name"));
}

// Follows the relation instead of the name copied into the map, so it finds maps whose copy
// differs.
std::vector<StoredMap> BulkDatabase::mapsOf(const BusinessView& bv) {
    return described(query("SELECT rztid, name, typeofmap, seqno", "map",
                           "WHERE rztid IN (SELECT source_rztid FROM " + text(db.table("relationship")) +
                               " WHERE relation_name = 'BV_TO_Map' AND target_rztid = '" + idOf(bv) +
                               "') ORDER BY seqno, name"));
}

std::string BulkDatabase::linked(const char* relation, const std::string& source) {
    const auto rows = query("SELECT target_rztid", "relationship",
                            "WHERE relation_name = '" + std::string(relation) + "' AND source_rztid = '" + source + "'");
    // Several rows give a text such as "<2 rows>", so a duplicate relation fails a comparison
    // instead of passing unseen.
    if (rows.size() > 1) return "<" + std::to_string(rows.size()) + " rows>";
    return rows.empty() ? "" : rows[0][0];
}

std::string BulkDatabase::expressionOf(const std::string& mapId) {
    const auto rows =
        query("SELECT text", "RZTSTRINGS", "WHERE name = 'MAPexpression' AND rztid = '" + mapId + "' ORDER BY seqno");
    // Tells a map with no expression rows from one whose stored text is empty.
    if (rows.empty()) return "<none>";
    std::string whole;
    for (const auto& r : rows) whole += r[0];
    return whole;
}

std::set<std::string> BulkDatabase::storedIds() {
    std::set<std::string> ids;
    for (const char* table : {"attribute", "map", "dataresource", "inforesource", "businessview", "keymap"}) {
        for (const auto& r : query("SELECT rztid", table)) ids.insert(r[0]);
    }
    return ids;
}

}  // namespace steptest
