// What new maps consist of beside their rows, written in bulk: their
// expressions four to a statement, the step's links to them by one INSERT
// ... SELECT, and their output and input columns by multi-row inserts.
// None of them commits; the caller's savepoint holds them together.
#include <sqlext.h>

#include <vector>

#include "BusinessView.h"
#include "Map.h"
#include "bvbulk.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "multirowinsert.h"
#include "qmdfailure.h"
#include "relationrows.h"

namespace {

constexpr unsigned kExpressionColumns = 4;
constexpr std::size_t kExpressionRowsPerInsert = 4;
constexpr char kExpressionName[] = "MAPexpression";

// The rows of the relation, the i-th map tied to the i-th column. Nothing
// to write for no column; a map list shorter than the column list is
// refused before any statement.
ZQRC writeColumnLinks(const char* relation, const std::vector<DIRId>& columns, const std::vector<DIRId>& maps,
                      const char* method) {
    if (columns.empty()) return ZQRC();
    if (maps.size() < columns.size())
        return qmd::failure(qmd::kNullObject, kBVModule, method, {kBVClass, "Map"});
    std::vector<RELACols_t> rows;
    rows.reserve(columns.size());
    for (std::size_t i = 0; i < columns.size(); ++i) rows.emplace_back(relation, maps[i], columns[i]);
    return qmd::insertRelationRows(qmd::controlConnection(), rows);
}

}  // namespace

ZQRC BusinessView::BVMapExpCreate(ZQLIST<Map*>* mapList, const std::vector<DIRId>& ids) {
    const std::size_t count = mapList ? mapList->entries() : 0;
    if (count == 0) return ZQRC();
    // Every text is read, and checked against the column, before any row goes.
    std::vector<MultiMap_t> records(count);  // bound in place: never resized
    for (std::size_t i = 0; i < count; ++i) {
        ZQRC rc;
        const ZQSTRING expression = (*mapList)[i]->getExpression(rc);
        if (rc == 0) rc = DIRString::checkLength(expression, kExpressionName);
        if (rc != 0) return rc;
        std::snprintf(records[i].newId, sizeof records[i].newId, "%s", ids[i].getValue());
        records[i].name = WideParameter(expression);
    }
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING strings;
    if (ZQRC rc = qmd::controlTable(c, "RZTSTRINGS", strings); rc != 0) return rc;
    SQLSMALLINT seqno = 1;  // the text in one piece
    return qmd::insertRows(
        c, "INSERT INTO " + strings + " (name,rztid,seqno,text) VALUES", kExpressionColumns, count,
        [&](ZQOdbcCursor& s, unsigned first, std::size_t i) {
            ZQRC rc = qmd::bindChars(s, first + 1, kExpressionName, DIRString::kNameSize);
            if (rc == 0) rc = qmd::bindChars(s, first + 2, records[i].newId, DIRId::kLength);
            if (rc == 0)
                rc = s.bindParameter(first + 3, SQL_PARAM_INPUT, SQL_C_SSHORT, SQL_SMALLINT, 0, 0, &seqno, 0, nullptr);
            if (rc == 0) rc = records[i].name.bind(s, first + 4, SQL_WLONGVARCHAR, DIRString::kMaxBytes);
            return rc;
        },
        kExpressionRowsPerInsert);
}

ZQRC BusinessView::BVMapRelCreate() {
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING map, relationship;
    ZQRC rc = qmd::controlTable(c, "map", map);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    if (rc != 0) return rc;
    // Every map named for the step that is not tied to it yet; a map tied
    // already is not tied twice.
    qmd::Statement link(c);
    rc = link.prepare("INSERT INTO " + relationship +
                      " (relation_name, target_rztid, source_rztid) SELECT 'BV_TO_Map', ?, mtab.rztid FROM " + map +
                      " mtab WHERE mtab.bvname = ? AND mtab.rztid NOT IN (SELECT source_rztid FROM " + relationship +
                      " WHERE relation_name = 'BV_TO_Map' AND target_rztid = ?)");
    WideParameter stepName(getName());
    if (rc == 0) rc = qmd::bindChars(link, 1, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = stepName.bind(link, 2, SQL_VARCHAR, kNameBytes);
    if (rc == 0) rc = qmd::bindChars(link, 3, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = link.executeIgnoreNDF();
    return rc;
}

ZQRC BusinessView::MapTarAttrRelCreate(const std::vector<DIRId>& tarAIdList, const std::vector<DIRId>& tarMList) {
    return writeColumnLinks("Attr_TO_MapOut_Rel", tarAIdList, tarMList, "BusinessView::MapTarAttrRelCreate");
}

ZQRC BusinessView::MapSrcAttrRelCreate(ZQLIST<DIRId>* srcAList, const std::vector<DIRId>& srcMList) {
    std::vector<DIRId> columns;
    for (std::size_t i = 0; srcAList && i < srcAList->entries(); ++i) columns.push_back((*srcAList)[i]);
    return writeColumnLinks("Attr_TO_MapIn_Rel", columns, srcMList, "BusinessView::MapSrcAttrRelCreate");
}
