// The pairs of a key in order. The listing keeps its cursor, select, row
// buffer and parameter in the object; each next pair is one fetch.
#include <sqlext.h>

#include "KeyMap.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "keymodule.h"
#include "qmdfailure.h"

void KeyMap::closeListing() {
    listCursor.reset();  // before the buffers it binds
    listCols.reset();
    listSelect.reset();
}

ZQRC KeyMap::listFirstByRef(DIRBase* objectAssc) {
    constexpr const char* kMethod = "KeyMap::listFirstByRef";
    if (!objectAssc)
        return qmd::failure(qmd::kNullObject, kKeyMapModule, kMethod, {"KeyMap", "listFirstByRef"});
    // Every listing starts from a fresh select: an unfinished one's select
    // would carry its parameter and columns into this one.
    closeListing();
    listCursor = std::make_unique<ZQOdbcCursor>();
    listCursor->connection = &qmd::controlConnection();
    listCols = std::make_unique<KMAPCols_t>();
    // An object that is no key names no relation: the listing finds no pair.
    listSelect = std::make_unique<DIRSelect>(
        qmd::prefixedTable("KeyMap"),
        " where rztid in (select source_rztid from " + ZQConfiguration::getPrefix() +
            ".relationship where relation_name='" + keymapcol::keyRelationOf(objectAssc) +
            "' and target_rztid = ?) order by orderno");
    listKeyId = objectAssc->getDIRId();
    ZQRC rc = listSelect->addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                                  listKeyId.getValue(), DIRId::kLength, nullptr);
    if (rc == 0) rc = buildSelect(*listSelect, *listCols);
    if (rc == 0) rc = SQLSelect(*listSelect, *listCursor);
    if (rc != 0) return rc.AddComment(kMethod);
    if (SQLFetch(*listSelect, *listCursor, rc) == 1) {
        populateProxy(*listCols);
        return rc;
    }
    if (rc != 0) return rc;  // the listing stays open
    closeListing();
    return qmd::failure(qmd::kNotFound, kKeyMapModule, kMethod, {"KeyMap", name});
}

ZQRC KeyMap::listNext() {
    constexpr const char* kMethod = "KeyMap::listNext";
    if (!listCursor) return qmd::failure(qmd::kNoListing, kKeyMapModule, kMethod);
    if (!listCols) return qmd::failure(qmd::kNoListCursorBuffer, kKeyMapListModule, kMethod);
    if (!listSelect) return qmd::failure(qmd::kNoListSelect, kKeyMapListModule, kMethod);
    // The next pair's key and columns are read afresh.
    for (RelationCollectionBase* c : collections) c->unload();
    ZQRC rc;
    if (SQLFetch(*listSelect, *listCursor, rc) == 1) {
        populateProxy(*listCols);
        return rc;
    }
    if (rc != 0) return rc;
    closeListing();
    return qmd::failure(qmd::kNotFound, kKeyMapModule, "KeyMap::ListNext");
}
