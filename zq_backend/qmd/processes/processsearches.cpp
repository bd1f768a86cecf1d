// The processes that hold what a find query found: one row per pair (found
// step, table or column; process that holds it), in the order of the find
// query's own pairs (steps by name, tables and columns by id, then the
// process's id), so that the find query that opened the search advances
// beside it.
// The condition comes from the find builder only (SearchCondition): checked
// literals and a fixed restriction whose one marker takes the id of the
// condition's object. The process's columns are selected by name, after
// the found object's id.
#include <sqlext.h>

#include "Process.h"
#include "controlsql.h"
#include "findcondition.h"
#include "procmodule.h"
#include "processcolumns.h"
#include "qmdfailure.h"

// What a search finds, and how a found object reaches its processes.
enum class Process::Found { Steps, Tables, Columns };

namespace {

struct FoundKind {
    const char* table;
    const char* alias;
    const char* relation;  // process as source, the found object (or its table) as target
    const char* order;     // of the found objects, as their find query lists them
};

FoundKind kindOf(int found) {
    constexpr FoundKind kinds[] = {
        {.table = "businessview", .alias = "bv", .relation = "Process_TO_BV", .order = "bv.name, bv.rztid"},
        {.table = "dataresource", .alias = "dr", .relation = "Process_TO_DR", .order = "dr.rztid"},
        {.table = "attribute", .alias = "a", .relation = "Process_TO_DR", .order = "a.rztid"},
    };
    return kinds[found];
}

}  // namespace

ZQRC Process::openSearch(Found found, const SearchCondition& condition, const char* method) {
    const FoundKind kind = kindOf(static_cast<int>(found));
    closeList();  // one list, or search, at a time
    searchCursor = std::make_unique<ZQOdbcCursor>();
    searchCursor->connection = &qmd::controlConnection();
    listRow = std::make_unique<ProcessTableColumns>();
    searchSelect = std::make_unique<DIRSelect>(proccol::table(), "");
    ZQOdbcCursor& s = *searchCursor;
    const SqlDialect& d = s.connection->dialect();
    ZQSTRING processes, objects, r;
    ZQRC rc = qmd::controlTable(*s.connection, "process", processes);
    if (rc == 0) rc = qmd::controlTable(*s.connection, kind.table, objects);
    if (rc == 0) rc = qmd::controlTable(*s.connection, "relationship", r);
    if (rc == 0) rc = addColumnsSelect(*searchSelect, *listRow);
    if (rc != 0) return rc.AddComment(method);

    const ZQSTRING a = kind.alias;
    ZQSTRING sql = "SELECT " + a + ".rztid, pr.rztid, pr.updated_by, pr.update_ts, pr.name, pr.short_description";
    for (const DIRSelectCol& c : searchSelect->columns) {
        ZQSTRING column;
        if (rc = d.identifier(c.colName, column); rc != 0) return rc.AddComment(method);
        sql += ", pr." + column;
    }
    // The condition's columns are the found table's, qualified by its alias
    // or not: the inner select names the table by the same alias.
    sql += " FROM " + processes + " pr, " + objects + " " + a + " WHERE " + a + ".rztid in (select " + a +
           ".rztid from " + objects + " " + a + " " + condition.text() + ") and pr.rztid in (select source_rztid from " +
           r + " where relation_name='" + kind.relation + "' and target_rztid ";
    if (found == Found::Columns)
        sql += "in (select source_rztid from " + r + " where relation_name='DR_TO_Attr_Rel' and target_rztid= a.rztid)";
    else
        sql += "= " + a + ".rztid";
    // Within a subject only the subject's processes hold what it found;
    // within one process only that process.
    if (condition.subject())
        sql += " and source_rztid in (select target_rztid from " + r +
               " where relation_name='COLL_TO_Process' and source_rztid=?) ";
    else if (condition.owner())
        sql += u" and source_rztid = ?";
    const bool ownersMarked = condition.subject() || condition.owner();  // a second marker
    // A found object's processes in id order, so that a search over the same
    // pairs advances beside this one.
    sql += " ) order by " + ZQSTRING(kind.order) + ", pr.rztid " + d.readOnlyClause();

    DIRId marked;  // bound until the first fetch, which runs the statement
    if (condition.marked()) marked = condition.marked()->getDIRId();
    DIRCommonRow& row = searchSelect->row;
    rc = s.prepare(sql);
    if (rc == 0 && condition.marked()) rc = qmd::bindChars(s, 1, marked.getValue(), DIRId::kLength);
    if (rc == 0 && ownersMarked) rc = qmd::bindChars(s, 2, marked.getValue(), DIRId::kLength);
    if (rc == 0) rc = s.bindCol(2, SQL_C_CHAR, row.id, sizeof row.id, &row.idInd);
    if (rc == 0) rc = row.updatedBy.bind(s, 3);
    if (rc == 0) rc = s.bindCol(4, SQL_C_TYPE_TIMESTAMP, &row.updateTs, 0, &row.updateTsInd);
    if (rc == 0) rc = row.name.bind(s, 5);
    if (rc == 0) rc = row.shortDescription.bind(s, 6);
    if (rc != 0) return rc.AddComment(method);
    unsigned number = 7;
    for (const DIRSelectCol& c : searchSelect->columns)
        if (rc = s.bindCol(number++, c.fCType, c.rgbValue, c.cbValueMax, c.pcbValue); rc != 0) return rc;
    const ZQSTRING before = name;
    const bool fetched = SQLFetch(*searchSelect, s, rc) == 1;
    return takeListed(fetched, rc, method, {kProcessClass, before});
}

ZQRC Process::listFirstByStepFind(const SearchCondition& condition) {
    return openSearch(Found::Steps, condition, "Process::listFirstByStepFind");
}

ZQRC Process::listFirstByDRFind(const SearchCondition& condition) {
    return openSearch(Found::Tables, condition, "Process::listFirstByDRFind");
}

ZQRC Process::listFirstByAttributeFind(const SearchCondition& condition) {
    return openSearch(Found::Columns, condition, "Process::listFirstByAttributeFind");
}

ZQRC Process::listNextByStepFind() {
    constexpr const char* kMethod = "Process::listNextByStepFind";
    if (!searchCursor) return qmd::failure(qmd::kNoListing, kProcessModule, kMethod);
    if (!listRow || !searchSelect) return qmd::failure(qmd::kNoListCursorBuffer, kProcessModule, kMethod);
    return nextListed(kMethod, {kProcessClass, name});
}
