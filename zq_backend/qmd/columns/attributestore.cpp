// Storing a column: the checks of create, the type derivation and the insert.
#include "Attribute.h"
#include "DataResource.h"
#include "attributecolumns.h"
#include "attrmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

ZQRC Attribute::verify_attributes() {
    if (row.nativeDataType.empty() || row.IRName.empty() || row.largeDRTableName.empty())
        return qmd::failure(qmd::kNoColumnType, kAttrModule, "Attribute::verify_attributes");
    return ZQRC();
}

ZQRC Attribute::verify_name(const dbaseType& IR_type) {
    if (!InformationResource::isCaseSensitive(IR_type)) row.largeName.toUpper();
    return ZQRC();
}

// One type name from the other in the sub-kind, assigned even when empty;
// the changed mark stays. A web-traffic sub-kind stands for the real one
// of the table's source or target.
ZQRC Attribute::deriveTypes(const sdbType& IR_subtype, int byPassODBC, const char* kMethod) {
    sdbType subtype = IR_subtype;
    if (subtype == IR_SDBTYPE_WEB) {
        ZQRC rc;
        const InformationResource* owner = owningResource(rc);
        if (rc != 0) return rc.AddComment(kMethod);
        if (!owner) return qmd::failure(qmd::kNullObject, kAttrModule, kMethod, {kAttrClass, "create"});
        subtype = owner->getRealDBType();
    }
    if (byPassODBC != 0)
        row.nativeDataType = DataTypeConversion::convertToNative(row.ODBCDataType, subtype,
                                                                 row.precDigits, row.isText);
    else
        row.ODBCDataType = DataTypeConversion::convertToODBC(row.nativeDataType, subtype);
    if (row.ODBCDataType.empty())
        return qmd::failure(qmd::kNoOdbcType, kAttrModule, kMethod, {row.nativeDataType});
    return ZQRC();
}

ZQRC Attribute::create(const dbaseType& IR_dtype, const sdbType& IR_subtype, int isWarehouse,
                       int isNew, int byPassODBC) {
    QmdTrace trace("Attribute::create(const dbaseType & IR_dtype,const sdbType & IR_subtype,const ZQBOOL isWarehouse,const ZQBOOL isNew, const ZQBOOL byPassODBC)");
    constexpr const char* kMethod = "Attribute::create";
    stored = 0;
    if (row.largeName.contains(u"&"))
        return qmd::failure(qmd::kAmpersandInName, kAttrModule, kMethod, {"&"});
    if (isWarehouse != 0 && IR_subtype != IR_SDBTYPE_FFLOCAL && IR_subtype != IR_SDBTYPE_FFREMOTE) {
        ZQRC rc;
        const std::uint32_t limit = InformationResource::getTrgAttrNameLenMax(IR_subtype, rc);
        if (rc != 0) return rc.AddComment(kMethod);
        if (row.largeName.size() > limit)
            return qmd::failure(qmd::kTableNameTooLong, kAttrModule, kMethod,
                                {"column", row.largeName, ZQSTRING::number(limit)});
    }
    if (ZQRC rc = verify_attributes(); rc != 0) return rc;
    if (ZQRC rc = verify_name(IR_dtype); rc != 0) return rc;
    if (ZQRC rc = deriveTypes(IR_subtype, byPassODBC, kMethod); rc != 0) return rc;
    const ZQRC rc = writeRow(isNew, kMethod, false);
    if (rc != 0) return rc;
    // Stored only once the row and its long description are.
    stored = 1;
    changed = 0;
    return rc;
}

ZQRC Attribute::writeRow(int isNew, const char* method, bool asUpdate) {
    // A text longer than its column is refused here, before anything is
    // written, whatever the back end would do with it.
    if (const char* column = attrcol::overlongColumn(row))
        return qmd::failure(qmd::kTooLong, kAttrModule, method, {column, kAttrClass});
    DIRInsert insert(attrcol::table());
    rowcol::WrittenRow written(attrcol::specs(), attrcol::values(row));
    (void)written.addTo(insert);  // recording the columns cannot fail
    qmd::Statement statement(qmd::controlConnection());
    if (asUpdate) {
        ZQRC rc = SQLUpdate(insert, statement);
        if (rc != 0) rc.AddComment(method);
        return rc;
    }
    const ZQRC rc = SQLInsert(isNew, insert, statement);
    if (rc != 0) return qmd::duplicateKey(rc, kAttrModule, method, {kAttrClass, row.largeName});
    return rc;
}

ZQRC Attribute::update() {
    QmdTrace trace("Attribute::update()");
    constexpr const char* kMethod = "Attribute::update";
    if (!stored) return qmd::failure(qmd::kNotStored, kAttrModule, kMethod);
    if (row.largeName.contains(u"&"))
        return qmd::failure(qmd::kAmpersandInName, kAttrModule, kMethod, {"&"});
    if (ZQRC rc = verify_attributes(); rc != 0) return rc;
    // Without its table or source the column has no case rule and no
    // types: nothing is written, and a column found without them is
    // refused rather than reported as written.
    ZQRC rc;
    const InformationResource* owner = owningResource(rc);
    if (!owner)
        return rc != 0 ? rc.AddComment(kMethod)
                       : qmd::failure(qmd::kNullObject, kAttrModule, kMethod, {kAttrClass, "update"});
    if (rc = verify_name(owner->getDbType()); rc != 0) return rc;
    if (rc = deriveTypes(owner->getSubdbType(), 0, kMethod); rc != 0) return rc;
    return writeRow(0, kMethod, true);
}
