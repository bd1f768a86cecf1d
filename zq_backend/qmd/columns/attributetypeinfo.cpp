// The type-information listing of a step: the input column of each of its
// 'Attribute' maps with its source or target, table, the source or
// target's kind and the map's correlation name, in the order of the maps'
// output columns. Its cursor and buffer are its own, apart from the
// column's other listings.
#include <sqlext.h>

#include "Attribute.h"
#include "BusinessView.h"
#include "attributecolumns.h"
#include "attrmodule.h"
#include "controlsql.h"
#include "enumTable.h"
#include "mapordersql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

namespace {

constexpr const char* kFirstMethod = "Attribute::listFirstAttributeTypeInfo";
constexpr const char* kNextMethod = "Attribute::listNextAttributeTypeInfo";

// The statement's text with the control tables qualified by the dialect.
ZQRC typeInfoStatement(ZQSTRING& sql) {
    const ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING attribute, map, resource, rel;
    ZQRC rc = qmd::controlTable(c, "Attribute", attribute);
    if (rc == 0) rc = qmd::controlTable(c, "map", map);
    if (rc == 0) rc = qmd::controlTable(c, "inforesource", resource);
    if (rc == 0) rc = maporder::relationshipTable(rel);
    if (rc != 0) return rc;
    sql = "SELECT iattr.largeName,iattr.irname, iattr.largeDrSchemaname,iattr.largeDrTablename, "
          "mapTab.seqno,irTab.DBType,maptab.iattrcrelname,oattr.seqno FROM " +
          attribute + " iattr , " + map + " mapTab, " + resource + " irTab, " + attribute +
          " oattr WHERE " + maporder::mapsOfStep(rel) + ") " + maporder::inputColumns(rel) +
          " and irTab.name = iattr.irname and oattr.rztid in (select target_rztid from " + rel +
          " where relation_name='Attr_TO_MapOut_Rel' and source_rztid=mapTab.rztid) order by "
          "oattr.SEQNO" + c.dialect().readOnlyClause();
    return ZQRC();
}

}  // namespace

void Attribute::closeTypeInfo() {
    typeInfo.close();  // before the buffer it binds
    typeInfoCols.reset();
}

// Each argument only when its column is not NULL.
ZQRC Attribute::typeInfoRow(ZQSTRING& attrName, ZQSTRING& IRName, ZQSTRING& DRName,
                            dbaseType& irdbtype, ZQSTRING& iAttrCrelName) {
    const TypeInfoCols& r = *typeInfoCols;
    if (!r.largeName.isNull()) attrName = r.largeName.value();
    if (!r.irName.isNull()) IRName = r.irName.value();
    if (!r.tableName.isNull())
        DRName = r.schemaName.isNull() || r.schemaName.value().empty()
                     ? r.tableName.value()
                     : r.schemaName.value() + "." + r.tableName.value();
    if (!r.dbType.isNull()) {
        const long kind = enumTable::enumFromString(zqenum::dbaseType, r.dbType.value(), 0);
        irdbtype = static_cast<dbaseType>(kind < 0 ? 0 : kind);
    }
    if (!r.crelName.isNull()) iAttrCrelName = r.crelName.value();
    return ZQRC();
}

ZQRC Attribute::listFirstAttributeTypeInfo(ZQSTRING& attrName, ZQSTRING& IRName, ZQSTRING& DRName,
                                           dbaseType& irdbtype, ZQSTRING& iAttrCrelName,
                                           BusinessView* assocBV) {
    QmdTrace trace("Attribute::listFirstAttributeTypeInfo(ZQSTRING & attrName, ZQSTRING & IRName,ZQSTRING & DRName,dbaseType & irdbtype,ZQSTRING & iAttrCrelName,BusinessView * assocBV)");
    if (!assocBV) return qmd::failure(qmd::kNotStored, kAttrModule, kFirstMethod);
    typeInfo.close();
    if (!typeInfoCols) typeInfoCols = std::make_unique<TypeInfoCols>();
    ZQSTRING sql;
    if (ZQRC rc = typeInfoStatement(sql); rc != 0) return rc.AddComment(kFirstMethod);
    if (ZQRC rc = typeInfo.openStatement(sql, {assocBV->getDIRId()},
                                         [this](ZQOdbcCursor& statement) { return typeInfoCols->bind(statement); });
        rc != 0)
        return rc;
    ZQRC rc;
    if (typeInfo.next(*this, rc) == 1) return typeInfoRow(attrName, IRName, DRName, irdbtype, iAttrCrelName);
    if (rc != 0) return rc;  // the cursor stays open
    closeTypeInfo();
    return qmd::failure(qmd::kNotFound, kAttrModule, kFirstMethod, {kAttrClass, row.largeName});
}

ZQRC Attribute::listNextAttributeTypeInfo(ZQSTRING& attrName, ZQSTRING& IRName, ZQSTRING& DRName,
                                          dbaseType& irdbtype, ZQSTRING& iAttrCrelName,
                                          BusinessView*) {
    QmdTrace trace("Attribute::listNextAttributeTypeInfo(ZQSTRING & attrName, ZQSTRING & IRName,ZQSTRING & DRName,dbaseType & irdbtype,ZQSTRING & iAttrCrelName,BusinessView * assocBV)");
    if (ZQRC rc = typeInfo.checkOpen(kAttrModule, kNextMethod); rc != 0) return rc;
    resetForNextRow();
    ZQRC rc;
    if (typeInfo.next(*this, rc) == 1) return typeInfoRow(attrName, IRName, DRName, irdbtype, iAttrCrelName);
    if (rc != 0) return rc;
    closeTypeInfo();
    return qmd::failure(qmd::kNotFound, kAttrModule, "Attribute::ListNextAttributeTypeInfo");
}
