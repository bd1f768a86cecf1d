// The listings that follow a step's column maps (input and output columns
// by the map's sequence number) and the two listings of a table's columns
// under an extra condition (compatible ODBC type, no map of a step writes
// them). The map-order statements name every column they select; the
// statements are the control database's, written through its dialect.
#include <sqlext.h>

#include <vector>

#include "Attribute.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "ODBCCompatible.h"
#include "attributecolumns.h"
#include "attrmodule.h"
#include "controlsql.h"
#include "mapordersql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

constexpr const char* kInputMethod = "Attribute::listFirstInputMapSeqOrder";
constexpr const char* kOutputMethod = "Attribute::listFirstOutputMapSeqOrder";
constexpr const char* kNextMapMethod = "Attribute::listNextMapSeqOrder";
constexpr const char* kMapOrder = " order by mapTab.SEQNO";

// Binds the slots of a select description as result columns 1, 2, ...
ZQRC bindColumns(ZQOdbcCursor& cursor, const DIRSelect& select) {
    unsigned number = 1;
    for (const DIRSelectCol& c : select.columns)
        if (ZQRC rc = cursor.bindCol(number++, c.fCType, c.rgbValue, c.cbValueMax, c.pcbValue); rc != 0)
            return rc;
    return ZQRC();
}

}  // namespace

namespace maporder {

ZQRC relationshipTable(ZQSTRING& rel) {
    return qmd::controlTable(qmd::controlConnection(), "relationship", rel);
}

ZQSTRING mapsOfStep(const ZQSTRING& rel) {
    return " mapTab.rztid in (select source_rztid from " + rel +
           " where relation_name = 'BV_TO_Map' and target_rztid = ?";
}

ZQSTRING inputColumns(const ZQSTRING& rel) {
    return "  and iattr.rztid in (select target_rztid from " + rel +
           " where relation_name = 'Attr_TO_MapIn_Rel' and source_rztid = mapTab.rztid and "
           " mapTab.typeofmap = 'Attribute')";
}

ZQSTRING outputColumns(const ZQSTRING& rel) {
    return "  and oattr.rztid in (select target_rztid from " + rel +
           " where relation_name = 'Attr_TO_MapOut_Rel' and source_rztid = mapTab.rztid)";
}

}  // namespace maporder

using namespace maporder;

ZQRC Attribute::openMapOrder(const char* alias, const ZQSTRING& where, std::vector<qmd::ListParameter> parameters,
                             const char* method, const ZQSTRING& endToken) {
    startListing();
    const ZQOdbcConnect& c = qmd::controlConnection();
    const SqlDialect& d = c.dialect();
    // The list of the row buffer's slots, its names for the statement.
    DIRSelect slots(attrcol::table(), "");
    (void)listCols->addAll(slots);  // recording the columns cannot fail
    ZQSTRING sql = "SELECT mapTab.seqno", attribute, map;
    for (std::size_t i = attrcol::kCommonFirst; i < slots.columns.size(); ++i) {
        ZQSTRING column;
        if (ZQRC rc = d.identifier(slots.columns[i].colName, column); rc != 0) return rc.AddComment(method);
        sql += ZQSTRING(", ") + alias + "." + column;
    }
    if (ZQRC rc = qmd::controlTable(c, "Attribute", attribute); rc != 0) return rc.AddComment(method);
    if (ZQRC rc = qmd::controlTable(c, "map", map); rc != 0) return rc.AddComment(method);
    sql += " FROM " + attribute + " " + alias + " , " + map + " mapTab WHERE " + where + d.readOnlyClause();
    if (ZQRC rc = listing.openStatement(sql, std::move(parameters),
                                        [&](ZQOdbcCursor& statement) { return bindColumns(statement, slots); });
        rc != 0)
        return rc.AddComment(method);
    return firstListed(method, endToken);  // runs the statement while the parameters live
}

ZQRC Attribute::listFirstInputMapSeqOrder(BusinessView* assocBV) {
    QmdTrace trace("Attribute::listFirstInputMapSeqOrder(BusinessView * assocBV)");
    if (!assocBV) return qmd::failure(qmd::kNotStored, kAttrModule, kInputMethod);
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kInputMethod);
    return openMapOrder("iattr", mapsOfStep(rel) + ")" + inputColumns(rel) + kMapOrder, {assocBV->getDIRId()},
                        kInputMethod, row.largeName);
}

ZQRC Attribute::listFirstInputMapSeqOrder(BusinessView* assocBV, DIRId correlationId) {
    QmdTrace trace("Attribute::listFirstInputMapSeqOrder(BusinessView * assocBV,DIRId correlationId)");
    if (!assocBV) return qmd::failure(qmd::kNotStored, kAttrModule, kInputMethod);
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kInputMethod);
    const ZQSTRING ofCorrelation = " and source_rztid in (select source_rztid from " + rel +
                                   " where relation_name='MAP_TO_Correlation' and target_rztid = ?))";
    return openMapOrder("iattr", mapsOfStep(rel) + ofCorrelation + inputColumns(rel) + kMapOrder,
                        {assocBV->getDIRId(), correlationId}, kInputMethod, row.largeName);
}

ZQRC Attribute::listFirstOutputMapSeqOrder(BusinessView* assocBV) {
    QmdTrace trace("Attribute::listFirstOutputMapSeqOrder(BusinessView * assocBV)");
    if (!assocBV) return qmd::failure(qmd::kNotStored, kAttrModule, kOutputMethod);
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kOutputMethod);
    return openMapOrder("oattr", mapsOfStep(rel) + ")" + outputColumns(rel) + " " + kMapOrder,
                        {assocBV->getDIRId()}, kOutputMethod, name);
}

ZQRC Attribute::listFirstOutputMapSeqOrder(BusinessView* assocBV, std::uint32_t begSeqNo,
                                           std::uint32_t endSeqNo) {
    QmdTrace trace("Attribute::listFirstOutputMapSeqOrder(BusinessView * assocBV,ZQULONG begSeqNo, ZQULONG endSeqNo)");
    if (!assocBV) return qmd::failure(qmd::kNotStored, kAttrModule, kOutputMethod);
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kOutputMethod);
    return openMapOrder("oattr",
                        mapsOfStep(rel) + ")" + outputColumns(rel) +
                            " and oattr.seqno > ? and oattr.seqno <= ?" + kMapOrder,
                        {assocBV->getDIRId(), static_cast<std::int32_t>(begSeqNo), static_cast<std::int32_t>(endSeqNo)},
                        kOutputMethod, name);
}

ZQRC Attribute::listNextMapSeqOrder() {
    QmdTrace trace("Attribute::listNextMapSeqOrder()");
    if (ZQRC rc = listing.checkOpen(kAttrModule, kNextMapMethod); rc != 0) return rc;
    return nextListed("Attribute::ListNextMapSeqOrder");
}

ZQRC Attribute::listFirstDRODBC(DataResource* assocDR, const ZQSTRING& ODBCtype) {
    QmdTrace trace("Attribute::listFirstDRODBC(DataResource * assocDR,const ZQSTRING & ODBCtype)");
    constexpr const char* kMethod = "Attribute::listFirstDRODBC";
    if (!assocDR) return qmd::failure(qmd::kNotStored, kAttrModule, kMethod);
    ZQSTRING where = " where irname = ? and largedrschemaname = ? and largedrtablename = ? and (";
    std::vector<ZQSTRING> types;
    convrIterator position;
    for (ZQSTRING t = ODBCCompatible::listFirstCompType(ODBCtype, position); !t.empty();
         t = ODBCCompatible::listNextCompType(ODBCtype, position)) {
        where += types.empty() ? u" " : u" OR ";
        where += u" odbcdatatype = ? ";
        types.emplace_back(t);
    }
    if (types.empty()) {
        closeListing();
        return qmd::failure(qmd::kNotFound, kAttrModule, kMethod, {kAttrClass, row.largeName});
    }
    return openTableListing(assocDR, where + ") ORDER BY largeName ", types, kMethod);
}

ZQRC Attribute::listFirstDRNoMap(DataResource* assocDR, BusinessView* assocBV) {
    QmdTrace trace("Attribute::listFirstDRNoMap(DataResource * assocDR,BusinessView * assocBV)");
    constexpr const char* kMethod = "Attribute::listFirstDR";
    if (!assocDR || !assocBV) return qmd::failure(qmd::kNotStored, kAttrModule, kMethod);
    ZQSTRING rel;
    if (ZQRC rc = relationshipTable(rel); rc != 0) return rc.AddComment(kMethod);
    const ZQSTRING step[] = {assocBV->getDIRId().toString()};
    return openTableListing(assocDR,
                            " where irname = ? and largedrschemaname = ? and largedrtablename = ? and "
                            "rztid NOT IN (select target_rztid from " + rel +
                                " where relation_name='Attr_TO_MapOut_Rel' and source_rztid in (select "
                                "source_rztid from " + rel +
                                " where relation_name='BV_TO_Map' and target_rztid=?)) ORDER BY seqno ",
                            step, kMethod);
}
