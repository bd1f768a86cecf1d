// Loading a column: by owner, table and name, by id, and the row loader
// that every listing shares.
#include <sqlext.h>

#include "Attribute.h"
#include "attributecolumns.h"
#include "attrmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

ZQRC Attribute::addAAttributesSelect(DIRSelect& sparm, AKVT2Cols_t& AKVT2Cols) {
    ZQRC rc = AKVT2Cols.addColumns(sparm);
    if (rc != 0) rc.AddComment("Attribute::addAttributesSelect");
    return rc;
}

void Attribute::populateProxy(AKVT2Cols_t& AKVT2_data) {
    row = attrcol::record(AKVT2_data.columns.capture());
    stored = 1;
    changed = 0;
    longDescription.unload();
}

void Attribute::populateWithCommon(AKVT2Cols_t& AKVT2_data) {
    const rowcol::Values v = AKVT2_data.leading.capture();
    const auto common = [&v](std::size_t i) -> const rowcol::Value& { return v[attrcol::kCommonFirst + i]; };
    // Each common column only when it is not NULL, as DIRBase::SQLFetch does.
    if (!std::holds_alternative<std::monostate>(common(0)))
        id.setValue(rowcol::text(common(0)).toAscii().c_str());
    updatedBy = rowcol::text(common(1), updatedBy);
    if (const TimeStamp* stamp = std::get_if<TimeStamp>(&common(2))) updateTs = *stamp;
    name = rowcol::text(common(3), name);
    shortDescription = rowcol::text(common(4), shortDescription);
    state = Read;
    populateProxy(AKVT2_data);
}

ZQRC Attribute::retrieve(const ZQSTRING& input_IRname, const ZQSTRING& input_DRname,
                         const ZQSTRING& input_attrname) {
    QmdTrace trace("Attribute::retrieve(const ZQSTRING & input_IRname,const ZQSTRING & input_DRname,const ZQSTRING & input_attrname)");
    constexpr const char* kMethod = "Attribute::retrieve";
    stored = 0;
    DIRSelect select(attrcol::table(),
                     "WHERE   largeName = ? and IRName = ? and largeDRSchemaName = ? and "
                     "largeDRTableName=?  ORDER BY largeName");
    InformationResource owner;
    if (ZQRC rc = owner.retrieve(input_IRname); rc != 0) return rc;
    ZQSTRING column = input_attrname;
    ZQSTRING schema, table;
    attrcol::splitQualified(input_DRname, owner.getDbType() == IR_DBTYPE_FLATFILE, schema, table);
    if (!InformationResource::isCaseSensitive(owner.getDbType())) {
        column.toUpper();
        schema.toUpper();
        table.toUpper();
    }

    qmd::Statement cursor(qmd::controlConnection());
    AKVT2Cols_t cols;
    WideParameter nameParm(column), ownerParm(input_IRname), schemaParm(schema), tableParm(table);
    ZQRC rc = select.addParm(1, nameParm, SQL_VARCHAR, 129);
    if (rc == 0) rc = select.addParm(2, ownerParm, SQL_VARCHAR, 81);
    if (rc == 0) rc = select.addParm(3, schemaParm, SQL_VARCHAR, 129);
    if (rc == 0) rc = select.addParm(4, tableParm, SQL_VARCHAR, 256);
    if (rc == 0) rc = addAAttributesSelect(select, cols);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kAttrModule, kMethod, {"Attrubute", input_attrname});
    }
    populateProxy(cols);
    return rc;
}

ZQRC Attribute::retrieveId(DIRId& ID) {
    QmdTrace trace("Attribute::retrieveId(DIRId & ID)");
    constexpr const char* kMethod = "Attribute::retrieveId";
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(attrcol::table(), "");
    AKVT2Cols_t cols;
    ZQRC rc = addAAttributesSelect(select, cols);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc.AddComment(kMethod);
        return qmd::failure(qmd::kNotFound, kAttrModule, kMethod, {kAttrClass, ID.toString()});
    }
    populateProxy(cols);
    return rc;
}
