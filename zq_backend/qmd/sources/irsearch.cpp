// The searches of the owners of found tables and columns, and the
// distinct-name lists of the administration GUI.
//
// A search walks one row per found table (column) that a definition owns,
// in the hit's id order, so that the table (column) search that opened it
// advances beside it. Its condition comes from the find builder only
// (SearchCondition): checked literals and a fixed restriction whose one
// marker takes the id of the condition's object.
#include <sqlext.h>

#include "InformationResource.h"
#include "controlsql.h"
#include "ircolumns.h"
#include "irmodule.h"
#include "qmdfailure.h"

namespace {

constexpr const char* kFirstByAttribute = "InformationResource::listFirstByAttribute";
constexpr const char* kFirstByTable = "InformationResource::listFirstByTable";

// The qualified control tables of the statements here.
struct Tables {
    ZQSTRING inforesource, dataresource, attribute, relationship;
    ZQRC rc;
    Tables() {
        ZQOdbcConnect& c = qmd::controlConnection();
        rc = qmd::controlTable(c, "inforesource", inforesource);
        if (rc == 0) rc = qmd::controlTable(c, "dataresource", dataresource);
        if (rc == 0) rc = qmd::controlTable(c, "attribute", attribute);
        if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    }
};

// One distinct text per row of a one-column select; rc holds what the last
// step left (0 at the normal end).
ZQLIST<ZQSTRING> distinctTexts(const ZQSTRING& sql, unsigned width, std::initializer_list<ZQSTRING> parameters,
                               ZQRC& rc) {
    ZQLIST<ZQSTRING> names;
    qmd::Statement s(qmd::controlConnection());
    std::vector<WideParameter> bound;
    for (const ZQSTRING& p : parameters) bound.emplace_back(p);
    WideColumn column(width);
    rc = s.prepare(sql + s.connection->dialect().readOnlyClause());
    for (unsigned i = 0; rc == 0 && i < bound.size(); ++i) rc = bound[i].bind(s, i + 1, SQL_VARCHAR);
    if (rc == 0) rc = column.bind(s, 1);
    if (rc != 0) return names;
    while (s.fetch(rc) == 1)
        if (!column.isNull()) names.append(column.value());
    (void)s.free();
    return names;
}

// "host.database" without the full stop of a missing half.
ZQLIST<ZQSTRING> trimmedHosts(const ZQLIST<ZQSTRING>& joined) {
    ZQLIST<ZQSTRING> names;
    for (ZQSTRING name : joined) {
        if (!name.empty() && name.front() == u'.') name.erase(0, 1);
        if (!name.empty() && name.back() == u'.') name.pop_back();
        names.append(name);
    }
    return names;
}

// The fixed text of a sub-kind, its quotes doubled, between quotes.
ZQSTRING subKindLiteral(const sdbType& kind) {
    ZQSTRING text;
    (void)DIRBase::getNameSingleQ(enumTable::enumToStoredString(zqenum::sdbType, kind), text);
    return "'" + text + "'";
}

}  // namespace

void InformationResource::closeSearch() {
    searchCursor.reset();  // before the buffers it binds
    searchSelect.reset();
    searchCols.reset();
}

ZQRC InformationResource::openSearch(SearchKind kind, const SearchCondition& condition, const char* method) {
    searchCursor = std::make_unique<ZQOdbcCursor>();
    searchCursor->connection = &qmd::controlConnection();
    if (!searchCols) searchCols = std::make_unique<IRKVT2Cols_t>();
    searchSelect = std::make_unique<DIRSelect>(ircol::table(), "");
    const Tables t;
    ZQRC rc = t.rc;
    if (rc == 0) rc = addIRAttributesSelect(*searchSelect, *searchCols);
    if (rc != 0) return rc.AddComment(method);
    const SqlDialect& d = searchCursor->connection->dialect();
    const bool tables = kind == SearchKind::Tables;
    ZQSTRING sql = tables ? "SELECT t.rztid" : "SELECT a.rztid";
    sql += u",ir.rztid, ir.updated_by, ir.update_ts, ir.name, ir.short_description";
    for (const DIRSelectCol& c : searchSelect->columns) {
        ZQSTRING column;
        if (rc = d.identifier(c.colName, column); rc != 0) return rc.AddComment(method);
        sql += ", ir." + column;
    }
    sql += u"   FROM " + t.inforesource + " ir , ";
    if (tables)
        sql += t.dataresource + " t WHERE t.rztid in (select t2.rztid from " + t.dataresource + " t2 " +
               condition.text() + ") and ir.rztid in  (select source_rztid from " + t.relationship +
               " where relation_name='IR_TO_DR_Rel' and target_rztid = t.rztid) order by t.rztid ";
    else
        sql += t.attribute + " a WHERE a.rztid in (select a.rztid from " + t.attribute + " a " +
               condition.text() + ") and ir.rztid in  (select source_rztid from " + t.relationship +
               " where relation_name='IR_TO_DR_Rel' and target_rztid in(select source_rztid from " +
               t.relationship + " where relation_name='DR_TO_Attr_Rel' and target_rztid = a.rztid)) order by a.rztid ";
    sql += d.readOnlyClause();

    ZQOdbcCursor& s = *searchCursor;
    DIRId marked;  // bound until the first fetch, which runs the statement
    if (condition.marked()) marked = condition.marked()->getDIRId();
    DIRCommonRow& r = searchSelect->row;
    rc = s.prepare(sql);
    if (rc == 0 && condition.marked()) rc = qmd::bindChars(s, 1, marked.getValue(), DIRId::kLength);
    if (rc == 0) rc = s.bindCol(2, SQL_C_CHAR, r.id, sizeof r.id, &r.idInd);
    if (rc == 0) rc = r.updatedBy.bind(s, 3);
    if (rc == 0) rc = s.bindCol(4, SQL_C_TYPE_TIMESTAMP, &r.updateTs, 0, &r.updateTsInd);
    if (rc == 0) rc = r.name.bind(s, 5);
    if (rc == 0) rc = r.shortDescription.bind(s, 6);
    if (rc != 0) return rc.AddComment(method);
    unsigned number = 7;
    for (const DIRSelectCol& c : searchSelect->columns)
        if (rc = s.bindCol(number++, c.fCType, c.rgbValue, c.cbValueMax, c.pcbValue); rc != 0) return rc;
    return loadFound(method, true);
}

ZQRC InformationResource::loadFound(const char* endMethod, bool opening) {
    std::deque<rowcol::FetchedRow> rows;
    ZQRC rc = fetchRows(*searchSelect, *searchCursor, *searchCols, 1, rows);
    if (rc != 0) return rc;  // the search stays open
    if (rows.empty()) {
        closeSearch();
        return opening ? qmd::failure(qmd::kNotFound, kIRModule, endMethod, {kIRClass, name})
                       : qmd::failure(qmd::kNotFound, kIRModule, endMethod);
    }
    rc = populateProxy(rows.front(), Loader::Deciphered);
    if (rc == 0) takeLoadedName();
    return rc;
}

ZQRC InformationResource::nextFound(const char* method, const char* endMethod) {
    stored = 0;
    if (!searchCursor) return qmd::failure(qmd::kNoListing, kIRModule, method);
    if (!searchCols || !searchSelect) return qmd::failure(qmd::kNoListRowBuffer, kIRModule, method);
    // The long description and related objects of the previous row are read
    // again for this one.
    longDescription.unload();
    for (RelationCollectionBase* c : collections) c->unload();
    return loadFound(endMethod, false);
}

ZQRC InformationResource::listFirstByAttribute(const SearchCondition& condition) {
    return openSearch(SearchKind::Columns, condition, kFirstByAttribute);
}

ZQRC InformationResource::listFirstByTable(const SearchCondition& condition) {
    return openSearch(SearchKind::Tables, condition, kFirstByTable);
}

ZQRC InformationResource::listNextByAttribute() {
    return nextFound("InformationResource::listNextByAttribute", "InformationResource::ListNextByAttribute");
}

ZQRC InformationResource::listNextByTable() {
    return nextFound("InformationResource::listNextByTable", "InformationResource::ListNextByTable");
}

ZQLIST<ZQSTRING> InformationResource::getZQDefinedDatabaseNames(ZQRC& rc) {
    const Tables t;
    if ((rc = t.rc) != 0) return {};
    return distinctTexts("SELECT distinct(dbname) FROM " + t.inforesource + " where dbname <> '' ORDER BY DBNAME",
                         40, {}, rc);
}

ZQLIST<ZQSTRING> InformationResource::getZQDefinedDatabaseNamesByType(const sdbType& IR_type, ZQRC& rc) {
    const Tables t;
    if ((rc = t.rc) != 0) return {};
    return distinctTexts("SELECT distinct(dbname) FROM " + t.inforesource +
                             " where dbname <> '' and subdbtype = " + subKindLiteral(IR_type) + " ORDER BY dbname",
                         40, {}, rc);
}

ZQLIST<ZQSTRING> InformationResource::getSchemaSameDatabase(ZQRC& rc) {
    const Tables t;
    if ((rc = t.rc) != 0) return {};
    return distinctTexts("SELECT distinct(largeschemaname) FROM " + t.dataresource +
                             " where rztid in (select target_rztid from " + t.relationship +
                             " where relation_name='IR_TO_DR_Rel' and source_rztid in " + "(select rztid from " +
                             t.inforesource + " where dbname=? and hostname=?))",
                         128, {dbName, hostName}, rc);
}

ZQLIST<ZQSTRING> InformationResource::getUniqueHostnameDatabase(ZQRC& rc) {
    const Tables t;
    if ((rc = t.rc) != 0) return {};
    return trimmedHosts(distinctTexts("SELECT distinct(hostname||'.'||dbname) FROM " + t.inforesource +
                                          " where iswarehouse=1 and (dbname <> '' OR hostname <> '') "
                                          "ORDER BY (hostname||'.'||dbname)",
                                      108, {}, rc));
}

ZQLIST<ZQSTRING> InformationResource::getUniqueHostnameDatabaseByType(const sdbType& IR_type, ZQRC& rc) {
    const Tables t;
    if ((rc = t.rc) != 0) return {};
    return trimmedHosts(distinctTexts("SELECT distinct(hostname||'.'||dbname) FROM " + t.inforesource +
                                          " where iswarehouse=1 and (dbname <> '' OR hostname <> '') and (subdbtype=" +
                                          subKindLiteral(IR_type) + ") ORDER BY (hostname||'.'||dbname)",
                                      108, {}, rc));
}
