// Loading a definition: by owner and qualified name, by id, and the row
// loader that the lists share.
#include <sqlext.h>

#include "DataResource.h"
#include "controlsql.h"
#include "drcolumns.h"
#include "drmodule.h"
#include "qmdfailure.h"

// Used by the lists as well as by both retrieve methods, so all of them read the same columns and
// populateProxy can rely on the buffer being complete.
ZQRC DataResource::addDRAttributesSelect(DIRSelect& sparm, DRKVT2Cols_t& DRKVT2Cols) {
    ZQRC rc = DRKVT2Cols.addTo(sparm);
    if (rc != 0) rc.AddComment("DataResource::addDRAttributesSelect");
    return rc;
}

// Replaces the whole row and marks the object stored. The three separately held texts are unloaded
// because they belong to the definition held before, and one object walks over many rows.
void DataResource::populateProxy(DRKVT2Cols_t& DRKVT2_data) {
    row = drcol::record(DRKVT2_data.capture());
    stored = 1;
    createStmt.unload();
    alterStmt.unload();
    sapParam.unload();
}

// Callers must test rc before found: found is false both for a failed fetch and for no row.
ZQRC DataResource::loadFirst(DIRSelect& select, ZQOdbcCursor& cursor, DRKVT2Cols_t& cols,
                             bool& found) {
    ZQRC rc;
    found = SQLFetch(select, cursor, rc) == 1;
    if (found) {
        populateProxy(cols);
        nameChanged = 0;
    }
    return rc;
}

ZQRC DataResource::retrieve(const ZQSTRING& input_IRName, const ZQSTRING& input_name) {
    constexpr const char* kMethod = "DataResource::retrieve";
    // Cleared first, so that after any failure below the object does not pass for stored, though
    // its row may still hold old values.
    stored = 0;
    InformationResource owner;
    ZQRC rc = owner.retrieve(input_IRName);
    if (rc != 0) return rc.AddComment(kMethod);
    ZQSTRING wanted = input_name;
    // The owner is loaded first because its database type decides both the case of the name and
    // whether a dot divides it.
    if (!InformationResource::isCaseSensitive(owner.getDbType())) wanted.toUpper();
    // A flat file's name is the table's whole, dots and all.
    const std::size_t dot = owner.getDbType() == IR_DBTYPE_FLATFILE ? ZQSTRING::npos : wanted.find(u'.');
    // The first dot divides: for an owner that ignores case, app.orders becomes schema APP and
    // table ORDERS, and a.b.c becomes A and B.C.
    const ZQSTRING schema = dot == ZQSTRING::npos ? ZQSTRING() : ZQSTRING(wanted.substr(0, dot));
    const ZQSTRING table = dot == ZQSTRING::npos ? wanted : ZQSTRING(wanted.substr(dot + 1));

    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(drcol::table(),
                     "WHERE   largeSchemaName = ? and largeTableName=? and IRName = ? "
                     "ORDER BY largeSchemaName ,largeTableName");
    DRKVT2Cols_t cols;
    WideParameter schemaParm(schema), tableParm(table), ownerParm(input_IRName);
    // Numbered as the markers stand in the where text: schema, table, owner.
    rc = select.addParm(1, schemaParm, SQL_VARCHAR, maxSchemaNameLength + 1);
    if (rc == 0) rc = select.addParm(2, tableParm, SQL_VARCHAR, maxTableNameLength + 1);
    if (rc == 0) rc = select.addParm(3, ownerParm, SQL_VARCHAR, 81);
    if (rc == 0) rc = addDRAttributesSelect(select, cols);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    bool found = false;
    rc = loadFirst(select, cursor, cols, found);
    if (rc != 0) return rc;
    if (!found) return qmd::failure(qmd::kNotFound, kDRModule, kMethod, {kDRClass, table});
    // These are the names searched for, after the change of case and the split, not those of the
    // fetched row.
    storedSchemaName = schema;
    storedTableName = table;
    return rc;
}

ZQRC DataResource::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "DataResource::retrieveId";
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    // No condition is given here; the id reaches the select through SQLSelectId.
    DIRSelect select(drcol::table(), "");
    DRKVT2Cols_t cols;
    ZQRC rc = addDRAttributesSelect(select, cols);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    bool found = false;
    rc = loadFirst(select, cursor, cols, found);
    if (rc != 0) return rc;
    if (!found) return qmd::failure(qmd::kNotFound, kDRModule, kMethod, {kDRClass, ID.toString()});
    // The caller knew only the id, so the stored names have to come from the row.
    storedSchemaName = row.schemaName;
    storedTableName = row.tableName;
    return rc;
}
