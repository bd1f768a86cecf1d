// Loading a link: by name, by id, and the row loader that the listings share.
#include <sqlext.h>

#include "AttributeLink.h"
#include "attlinkcolumns.h"
#include "attlinkmodule.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"

using namespace linkcol;

// Enters the buffer's columns in the select; the fetch then fills that buffer, so it must live
// until the row has been captured.
ZQRC AttributeLink::addALAttributesSelect(DIRSelect& sparm, ALKVT2Cols_t& ALKVT2Cols) {
    ZQRC rc = ALKVT2Cols.addTo(sparm);
    if (rc != 0) rc.AddComment("AttributeLink::addALAttributesSelect");
    return rc;
}

void AttributeLink::populateProxy(ALKVT2Cols_t& ALKVT2_data) {
    const rowcol::Values v = ALKVT2_data.capture();
    // A NULL column gives the value of a new link; a stored Type that names
    // no kind loads as -1, unlike attLinkTypeFromString.
    linkType = std::holds_alternative<std::monostate>(v[kType])
                   ? NOT_SET
                   : static_cast<attLinkType>(
                         enumTable::enumFromString(zqenum::attLinkType, rowcol::text(v[kType]), 0));
    operatorExp = rowcol::text(v[kOperatorExp]);
    // A NULL flag takes kNewUseANDSep, the value of a new link, rather than the default that
    // number uses for orderNo.
    useANDSep = static_cast<std::int32_t>(rowcol::number(v[kUseANDSep], kNewUseANDSep));
    orderNo = static_cast<std::int32_t>(rowcol::number(v[kOrderNo]));
    operExp2 = rowcol::text(v[kOperExp2]);
    // Listings load row after row into one object, so the texts read for the row before are
    // dropped here; kept, they would show under the new link.
    for (DIRString* text : {&longDescription, &rowExpression, &literal1, &literal2}) text->unload();
    stored = 1;
}

ZQRC AttributeLink::retrieve(const ZQSTRING& name) {
    QmdTrace trace("AttributeLink::retrieve(const ZQSTRING & name)");
    constexpr const char* kMethod = "AttributeLink::retrieve";
    // Cleared before the first step that can fail, so that a failed load leaves the object marked
    // as not stored; populateProxy sets it again.
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(table(), "WHERE   name = ? ORDER BY name");
    ALKVT2Cols_t cols;
    WideParameter wanted(name);
    ZQRC rc = select.addParm(1, wanted, SQL_VARCHAR, 81);
    if (rc == 0) rc = addALAttributesSelect(select, cols);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    // Any result but 1 means that no row was loaded: with rc set the fetch failed, with rc 0 no
    // link has the name, which becomes kNotFound. Just the first row is taken.
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kLinkModule, kMethod, {"AttrubuteLink", name});
    }
    populateProxy(cols);
    return rc;
}

ZQRC AttributeLink::retrieveId(DIRId& ID) {
    QmdTrace trace("AttributeLink::retrieveId(DIRId & ID)");
    constexpr const char* kMethod = "AttributeLink::retrieveId";
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    // The clause stays empty because SQLSelectId is handed the id itself.
    DIRSelect select(table(), "");
    ALKVT2Cols_t cols;
    ZQRC rc = addALAttributesSelect(select, cols);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kLinkModule, kMethod, {"AttrubuteLink", ID.toString()});
    }
    populateProxy(cols);
    return rc;
}
