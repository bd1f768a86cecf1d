// The pairs of a key in order, through the list frame: each next pair is
// one fetch.
#include "KeyMap.h"
#include "ZQConfiguration.h"
#include "controlsql.h"
#include "keymodule.h"
#include "qmdfailure.h"

ZQRC KeyMap::listFirstByRef(DIRBase* objectAssc) {
    constexpr const char* kMethod = "KeyMap::listFirstByRef";
    if (!objectAssc)
        return qmd::failure(qmd::kNullObject, kKeyMapModule, kMethod, {"KeyMap", "listFirstByRef"});
    // An object that is no key names no relation: the listing finds no pair.
    return loadListed(listing.first(
        *this, qmd::prefixedTable("KeyMap"),
        " where rztid in (select source_rztid from " + ZQConfiguration::getPrefix() +
            ".relationship where relation_name='" + keymapcol::keyRelationOf(objectAssc) +
            "' and target_rztid = ?) order by orderno",
        {objectAssc->getDIRId()}, [this](KMAPCols_t& row, DIRSelect& select) { return buildSelect(select, row); },
        {.module = kKeyMapModule, .method = kMethod, .tokens = {"KeyMap", name}}, kMethod));
}

ZQRC KeyMap::loadListed(ZQRC rc) {
    if (rc == 0) populateProxy(listing.row());
    return rc;
}

ZQRC KeyMap::listNext() {
    constexpr const char* kMethod = "KeyMap::listNext";
    if (ZQRC rc = listing.checkOpen(kKeyMapModule, kMethod); rc != 0) return rc;
    // The next pair's key and columns are read afresh.
    for (RelationCollectionBase* c : collections) c->unload();
    return loadListed(listing.next(*this, {.module = kKeyMapModule, .method = "KeyMap::ListNext"}));
}
