// The bulk copies of a deep copy: all columns of one table to another, all
// maps of one step to another. Each copies its rows by one INSERT ...
// SELECT and links them by a few set statements, as one unit inside the
// caller's unit of work, whatever the number of rows.
//
// The new ids come as one block of the control database's allocator. A
// statement pairs each copied row with its new id through the derived table
// "(VALUES (?,?), ...) ids", whose column1 is the old id and column2 the new
// one (both back ends name the columns of a VALUES list so).
#include <sqlext.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "BusinessView.h"
#include "Savepoint.h"
#include "ZQConfiguration.h"
#include "bvbulk.h"
#include "controlsql.h"
#include "objectids.h"
#include "relationrows.h"
#include "textbinding.h"

namespace {

constexpr SQLULEN kUpdatedByLength = 128;
constexpr SQLULEN kNameLength = 80;
constexpr SQLULEN kSchemaLength = 128;
constexpr SQLULEN kTableLength = 255;

// "schema.table" split at its first "."; a name without one is a table of
// the empty schema.
void splitName(const ZQSTRING& name, ZQSTRING& schema, ZQSTRING& table) {
    const std::size_t dot = name.find(u'.');
    schema = dot == ZQSTRING::npos ? ZQSTRING() : ZQSTRING(name.subString(0, dot));
    table = dot == ZQSTRING::npos ? name : ZQSTRING(name.subString(dot + 1));
}

// The rows copied (their old ids) and the ids drawn for their copies, paired by position.
struct IdPairs {
    std::vector<DIRId> from, to;
};

// Builds a statement around the VALUES list of a slice of the pairs.
using BuildSql = std::function<ZQSTRING(const ZQSTRING& values)>;
// Binds the statement's own parameters: ownBefore of them ahead of the
// list, the rest after its pairMarkers markers.
using BindOwn = std::function<ZQRC(ZQOdbcCursor& statement, unsigned pairMarkers)>;

// Runs the statement for all pairs: once, or once per slice when the pairs
// pass the back end's limit on parameter markers. inserted, when given,
// receives the number of rows the statements wrote.
ZQRC runOverPairs(ZQOdbcConnect& c, const IdPairs& pairs, unsigned ownBefore, unsigned ownCount,
                  const BuildSql& build, const BindOwn& bindOwn, SQLLEN* inserted = nullptr) {
    const std::size_t room = c.dialect().maxParameters() - ownCount;
    const std::size_t perStatement = std::max<std::size_t>(1, room / 2);
    if (inserted) *inserted = 0;
    for (std::size_t first = 0; first < pairs.from.size(); first += perStatement) {
        const std::size_t count = std::min(perStatement, pairs.from.size() - first);
        std::string values = "(VALUES ";
        for (std::size_t i = 0; i < count; ++i) values += i == 0 ? "(?,?)" : ", (?,?)";
        values += ") ids";
        qmd::Statement statement(c);
        ZQRC rc = statement.prepare(build(ZQSTRING(values)));
        for (std::size_t i = 0; rc == 0 && i < count; ++i) {
            const unsigned at = ownBefore + static_cast<unsigned>(2 * i);
            rc = qmd::bindChars(statement, at + 1, pairs.from[first + i].getValue(), DIRId::kLength);
            if (rc == 0) rc = qmd::bindChars(statement, at + 2, pairs.to[first + i].getValue(), DIRId::kLength);
        }
        if (rc == 0) rc = bindOwn(statement, static_cast<unsigned>(2 * count));
        // An INSERT ... SELECT that finds nothing is no failure here; the
        // callers that need a row count the rows.
        if (rc == 0) rc = statement.executeIgnoreNDF();
        if (rc != 0) return rc;
        SQLLEN rows = 0;
        if (inserted && SQL_SUCCEEDED(SQLRowCount(statement.hstmt, &rows)) && rows > 0) *inserted += rows;
    }
    return ZQRC();
}

// The ids of the rows of table that the relation ties to id (id on the
// side known, the rows on the other), in id order, and a new id for each.
ZQRC pairsOf(ZQOdbcConnect& c, const ZQSTRING& table, const ZQSTRING& relationship, const char* relation,
             const char* known, const char* wanted, const DIRId& id, IdPairs& pairs) {
    qmd::Statement select(c);
    char found[DIRId::kLength + 1] = {};
    SQLLEN indicator = 0;
    ZQRC rc = select.prepare("SELECT t.rztid FROM " + table + " t WHERE t.rztid IN (SELECT " + wanted + " FROM " +
                             relationship + " WHERE relation_name = '" + relation + "' AND " + known +
                             " = ?) ORDER BY t.rztid");
    if (rc == 0) rc = qmd::bindChars(select, 1, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = select.bindCol(1, SQL_C_CHAR, found, sizeof found, &indicator);
    while (rc == 0 && select.fetch(rc) == 1) pairs.from.emplace_back(ZQSTRING(found));
    if (rc == 0 && !pairs.from.empty())
        rc = allocateObjectIds(c, ZQConfiguration::getPrefix(), pairs.from.size(), pairs.to);
    return rc;
}

// The time stamp of the copies, bound as parameter n.
ZQRC bindStamp(ZQOdbcCursor& s, unsigned n, SQL_TIMESTAMP_STRUCT& stamp) {
    return s.bindParameter(n, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 19, 0, &stamp, 0, nullptr);
}

// "alias.column, ..." for fixed column names of the system's own.
ZQSTRING qualifiedColumns(const SqlDialect& d, const char* alias, std::initializer_list<const char*> names) {
    ZQSTRING list;
    for (const char* name : names) list += (list.empty() ? "" : ", ") + ZQSTRING(alias) + "." + d.column(name);
    return list;
}

}  // namespace

ZQRC BusinessView::CopyAttributes(const ZQSTRING& irname, const ZQSTRING& drname, DIRId& srcdrid,
                                  DIRId& trgdrid) {
    constexpr const char* kMethod = "BusinessView::CopyAttributes";
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING attribute, relationship;
    ZQRC rc = qmd::controlTable(c, "attribute", attribute);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    if (rc != 0) return rc;

    Savepoint unit(c);
    IdPairs pairs;
    rc = unit.start();
    if (rc == 0) rc = pairsOf(c, attribute, relationship, "DR_TO_Attr_Rel", "source_rztid", "target_rztid", srcdrid, pairs);
    if (rc == 0 && pairs.from.empty()) rc = bvbulk::noRowWritten(kMethod);
    if (rc != 0) return rc;

    // Each column's row again under its new id, with this copy's updater,
    // time, warehouse-definition and table names, and no short table name.
    const SqlDialect& d = c.dialect();
    static constexpr std::initializer_list<const char*> kKept = {
        "name",     "nativeDataType", "ODBCDataType", "scale",     "short_description", "precDigits", "isText",
        "isNull",   "offset",         "segLevel",     "elmntName", "uomType",           "uomValue",   "seqNo",
        "transName", "largename",     "ordinalNo",    "col_type",  "isEditionCol",      "colLength"};
    const ZQSTRING head = "INSERT INTO " + attribute + " (" +
                          d.columnList({"rztid", "updated_by", "update_ts", "irname", "drname", "largedrschemaname",
                                        "largedrtablename"}) +
                          ", " + d.columnList(kKept) + ") SELECT ids.column2, ?, ?, ?, '', ?, ?, " +
                          qualifiedColumns(d, "a", kKept) + " FROM " + attribute + " a, ";
    bvbulk::RowStamp stamp;
    ZQSTRING schemaName, tableName;
    splitName(drname, schemaName, tableName);
    WideParameter updatedBy(stamp.updatedBy), owner(irname), schema(schemaName), table(tableName);
    rc = runOverPairs(
        c, pairs, 5, 5, [&](const ZQSTRING& values) { return head + values + " WHERE a.rztid = ids.column1"; },
        [&](ZQOdbcCursor& s, unsigned) {
            ZQRC bound = updatedBy.bind(s, 1, SQL_CHAR, kUpdatedByLength);
            if (bound == 0) bound = bindStamp(s, 2, stamp.odbc);
            if (bound == 0) bound = owner.bind(s, 3, SQL_VARCHAR, kNameLength);
            if (bound == 0) bound = schema.bind(s, 4, SQL_VARCHAR, kSchemaLength);
            if (bound == 0) bound = table.bind(s, 5, SQL_VARCHAR, kTableLength);
            return bound;
        });
    // Every copy, and nothing else, is tied to the new table.
    std::vector<RELACols_t> links;
    links.reserve(pairs.to.size());
    for (const DIRId& column : pairs.to) links.emplace_back("DR_TO_Attr_Rel", trgdrid, column);
    if (rc == 0) rc = qmd::insertRelationRows(c, links);
    if (rc == 0) rc = unit.release();
    return rc;  // a failure: the savepoint's scope undid every row
}

ZQRC BusinessView::CopyMaps(const ZQSTRING& newbvname, const ZQSTRING& /*oldbvname*/, const ZQSTRING& newirname,
                            const ZQSTRING& newdrname, DIRId& srcbvid, DIRId& newbvid, bool copyTarget) {
    // The old maps are those tied to the old step: its name is not needed
    // to find them, and each copy is paired with its own map by id rather
    // than by a sequence number that two maps may share.
    constexpr const char* kMethod = "BusinessView::CopyMaps";
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING map, relationship, strings, attribute;
    ZQRC rc = qmd::controlTable(c, "map", map);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    if (rc == 0) rc = qmd::controlTable(c, "RZTSTRINGS", strings);
    if (rc == 0) rc = qmd::controlTable(c, "attribute", attribute);
    if (rc != 0) return rc;

    Savepoint unit(c);
    IdPairs pairs;
    rc = unit.start();
    if (rc == 0) rc = pairsOf(c, map, relationship, "BV_TO_Map", "target_rztid", "source_rztid", srcbvid, pairs);
    if (rc == 0 && pairs.from.empty()) rc = bvbulk::noRowWritten(kMethod);
    if (rc != 0) return rc;

    const SqlDialect& d = c.dialect();
    const auto none = [](ZQOdbcCursor&, unsigned) { return ZQRC(); };
    // The maps' rows under the new ids, named for the new step.
    static constexpr std::initializer_list<const char*> kKept = {
        "name", "short_description", "typeOfMap", "seqNo", "transname", "iAttrCRELName", "ATTR1FLAGS", "ATTR2FLAGS"};
    const ZQSTRING head = "INSERT INTO " + map + " (" + d.columnList({"rztid", "updated_by", "update_ts", "bvname"}) +
                          ", " + d.columnList(kKept) + ") SELECT ids.column2, ?, ?, ?, " +
                          qualifiedColumns(d, "m", kKept) + " FROM " + map + " m, ";
    bvbulk::RowStamp stamp;
    WideParameter updatedBy(stamp.updatedBy), stepName(newbvname);
    rc = runOverPairs(
        c, pairs, 3, 3, [&](const ZQSTRING& values) { return head + values + " WHERE m.rztid = ids.column1"; },
        [&](ZQOdbcCursor& s, unsigned) {
            ZQRC bound = updatedBy.bind(s, 1, SQL_CHAR, kUpdatedByLength);
            if (bound == 0) bound = bindStamp(s, 2, stamp.odbc);
            if (bound == 0) bound = stepName.bind(s, 3, SQL_VARCHAR, kNameLength);
            return bound;
        });
    // Each copy tied to the new step.
    std::vector<RELACols_t> links;
    links.reserve(pairs.to.size());
    for (const DIRId& copy : pairs.to) links.emplace_back("BV_TO_Map", copy, newbvid);
    if (rc == 0) rc = qmd::insertRelationRows(c, links);
    // The input columns of the column-to-column maps: the same source
    // columns, which are not copied.
    if (rc == 0)
        rc = runOverPairs(c, pairs, 0, 0,
                          [&](const ZQSTRING& values) {
                              return "INSERT INTO " + relationship +
                                     " (relation_name, source_rztid, target_rztid) SELECT 'Attr_TO_MapIn_Rel', "
                                     "ids.column2, r.target_rztid FROM " +
                                     relationship + " r, " + map + " m, " + values +
                                     " WHERE r.relation_name = 'Attr_TO_MapIn_Rel' AND r.source_rztid = ids.column1"
                                     " AND m.rztid = ids.column1 AND m.typeofmap = 'Attribute'";
                          },
                          none);
    // The output columns: the new table's column of the name of the old
    // output column.
    if (rc == 0 && copyTarget) {
        ZQSTRING schemaName, tableName;
        splitName(newdrname, schemaName, tableName);
        WideParameter owner(newirname), schema(schemaName), table(tableName);
        SQLLEN linked = 0;
        rc = runOverPairs(
            c, pairs, 0, 3,
            [&](const ZQSTRING& values) {
                return "INSERT INTO " + relationship +
                       " (relation_name, source_rztid, target_rztid) SELECT 'Attr_TO_MapOut_Rel', ids.column2, "
                       "na.rztid FROM " +
                       relationship + " r, " + attribute + " oa, " + attribute + " na, " + values +
                       " WHERE r.relation_name = 'Attr_TO_MapOut_Rel' AND r.source_rztid = ids.column1"
                       " AND oa.rztid = r.target_rztid AND na.irname = ? AND na.largedrschemaname = ?"
                       " AND na.largedrtablename = ? AND na.largename = oa.largename";
            },
            [&](ZQOdbcCursor& s, unsigned pairMarkers) {
                ZQRC bound = owner.bind(s, pairMarkers + 1, SQL_VARCHAR, kNameLength);
                if (bound == 0) bound = schema.bind(s, pairMarkers + 2, SQL_VARCHAR, kSchemaLength);
                if (bound == 0) bound = table.bind(s, pairMarkers + 3, SQL_VARCHAR, kTableLength);
                return bound;
            },
            &linked);
        if (rc == 0 && linked == 0) rc = bvbulk::noRowWritten(kMethod);
    }
    // The expressions, every piece of each under its copy's id.
    if (rc == 0)
        rc = runOverPairs(c, pairs, 0, 0,
                          [&](const ZQSTRING& values) {
                              return "INSERT INTO " + strings + " (name, rztid, seqno, text) SELECT s.name, ids.column2, "
                                     "s.seqno, s.text FROM " +
                                     strings + " s, " + values +
                                     " WHERE s.name = 'MAPexpression' AND s.rztid = ids.column1";
                          },
                          none);
    if (rc == 0) rc = unit.release();
    return rc;  // a failure: the savepoint's scope undid every row
}
