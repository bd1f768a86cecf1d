// The foreign keys of a table or of a source or target, through the list
// frame: each next key is one fetch into the same row buffer.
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

ZQRC ForeignKey::openListing(const ZQSTRING& where, DIRId& parameter, const char* method) {
    return listing.first(
        *this, ZQConfiguration::getPrefix() + ".key", where, {parameter},
        [this](PKEYCols_t& row, DIRSelect& select) { return buildSelect(select, row); },
        {.module = kForeignKeyModule, .method = method, .tokens = {"ForeignKey", name}}, method);
}

ZQRC ForeignKey::loadListed(ZQRC rc) {
    if (rc == 0) populateProxy(listing.row());
    return rc;
}

ZQRC ForeignKey::listFirstByDR(DIRId& drId) {
    return loadListed(openListing(ofTable(), drId, "ForeignKey::listFirstByDR"));
}

ZQRC ForeignKey::listFirstByDRAlter(DIRId& drId) {
    return loadListed(openListing(ofTable() + " and needsAlter = 1 ", drId, "ForeignKey::listFirstByDRAlter"));
}

ZQRC ForeignKey::listFirstByIR(DIRId& irId) {
    return loadListed(openListing(" where rztid in (select target_rztid from " + relationship() +
                                      " where relation_name='DR_TO_ForeignKey_Rel' and source_rztid in (select "
                                      "target_rztid from " + relationship() +
                                      " where relation_name='IR_TO_DR_Rel' and source_rztid = ?))",
                                  irId, "ForeignKey::listFirstByIR"));
}

ZQRC ForeignKey::listNext() {
    constexpr const char* kMethod = "ForeignKey::listNext";
    if (ZQRC rc = listing.checkOpen(kForeignKeyModule, kMethod); rc != 0) return rc;
    // The next key's long description and related objects are read afresh.
    longDescription.unload();
    for (RelationCollectionBase* c : collections) c->unload();
    return loadListed(listing.next(*this, {.module = kForeignKeyModule, .method = "ForeignKey::ListNext"}));
}
