// The foreign keys of a table or of a source or target. A listing keeps its
// cursor, select, row buffer and parameter in the object; each next key is
// one fetch into the same buffer.
#include <sqlext.h>

#include "ForeignKey.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "keymodule.h"
#include "qmdfailure.h"

namespace {

ZQSTRING relationship() { return ZQConfiguration::getPrefix() + ".relationship"; }

// The keys whose table is the parameter's: the table's DR_TO_ForeignKey_Rel rows.
ZQSTRING ofTable() {
    return " where rztid in (select target_rztid from " + relationship() +
           " where relation_name='DR_TO_ForeignKey_Rel' and source_rztid = ?)";
}

}  // namespace

void ForeignKey::closeListing() {
    listCursor.reset();  // before the buffers it binds
    listCols.reset();
    listSelect.reset();
}

ZQRC ForeignKey::openListing(const ZQSTRING& where, DIRId& parameter, const char* method) {
    // Every listing starts from a fresh select: an unfinished one's select
    // would carry its condition, parameter and columns into this one.
    closeListing();
    listCursor = std::make_unique<ZQOdbcCursor>();
    listCursor->connection = &qmd::controlConnection();
    listCols = std::make_unique<PKEYCols_t>();
    listSelect = std::make_unique<DIRSelect>(ZQConfiguration::getPrefix() + ".key", where);
    listId = parameter;
    ZQRC rc = listSelect->addParm(1, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_CHAR, DIRId::kLength, 0,
                                  listId.getValue(), DIRId::kLength, nullptr);
    if (rc == 0) rc = buildSelect(*listSelect, *listCols);
    if (rc == 0) rc = SQLSelect(*listSelect, *listCursor);
    if (rc != 0) return rc.AddComment(method);
    if (SQLFetch(*listSelect, *listCursor, rc) == 1) {
        populateProxy(*listCols);
        return rc;
    }
    if (rc != 0) return rc;  // the listing stays open
    closeListing();
    return qmd::failure(qmd::kNotFound, kForeignKeyModule, method, {"ForeignKey", name});
}

ZQRC ForeignKey::listFirstByDR(DIRId& drId) {
    return openListing(ofTable(), drId, "ForeignKey::listFirstByDR");
}

ZQRC ForeignKey::listFirstByDRAlter(DIRId& drId) {
    return openListing(ofTable() + " and needsAlter = 1 ", drId, "ForeignKey::listFirstByDRAlter");
}

ZQRC ForeignKey::listFirstByIR(DIRId& irId) {
    return openListing(" where rztid in (select target_rztid from " + relationship() +
                           " where relation_name='DR_TO_ForeignKey_Rel' and source_rztid in (select "
                           "target_rztid from " + relationship() +
                           " where relation_name='IR_TO_DR_Rel' and source_rztid = ?))",
                       irId, "ForeignKey::listFirstByIR");
}

ZQRC ForeignKey::listNext() {
    constexpr const char* kMethod = "ForeignKey::listNext";
    if (!listCursor) return qmd::failure(qmd::kNoListing, kForeignKeyModule, kMethod);
    if (!listCols) return qmd::failure(qmd::kNoListCursorBuffer, kForeignKeyModule, kMethod);
    if (!listSelect) return qmd::failure(qmd::kNoListSelect, kForeignKeyModule, kMethod);
    // The next key's long description and related objects are read afresh.
    longDescription.unload();
    for (RelationCollectionBase* c : collections) c->unload();
    ZQRC rc;
    if (SQLFetch(*listSelect, *listCursor, rc) == 1) {
        populateProxy(*listCols);
        return rc;
    }
    if (rc != 0) return rc;
    closeListing();
    return qmd::failure(qmd::kNotFound, kForeignKeyModule, "ForeignKey::ListNext");
}
