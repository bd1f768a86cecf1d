// What depends on one of a step's source tables before the table leaves the
// step: the step's where conditions and column maps that use it (copies
// kept in lists of the step), and whether those maps fill a column of the
// target table's primary key or of one of its foreign keys.
#include <memory>

#include "Attribute.h"
#include "AttributeLink.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "ForeignKey.h"
#include "KeyMap.h"
#include "Map.h"
#include "PrimaryKey.h"
#include "bvmodule.h"
#include "qmdfailure.h"

namespace {

// Fills found with copies of the objects that list opens and listNext walks,
// once the step's collection of such objects is not empty. foundCode when a
// copy was made (also when the listing then failed); else the listing's
// end, the end of the rows counting as success. A failed copy ends it at
// once, the list keeping the copies made before.
template <class T, class Open>
ZQRC copiesOf(OwnedList<T>& found, RelationCollectionBase& related, Open open, int foundCode,
              const char* method) {
    found.destroyAll();
    ZQRC rc;
    if (related.entries(rc) == 0 || rc != 0) return rc;
    T listed;
    for (rc = open(listed); rc == 0; rc = listed.listNext()) {
        auto copy = std::make_unique<T>();
        if (ZQRC copied = copy->copy(&listed); copied != 0) return copied;
        found.append(copy.release());
    }
    if (found.entries() > 0) return qmd::failure(foundCode, kBVModule, method);
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

// Whether one of the maps fills the column: hit is set when the output
// column of a map has the column's id. A map without output column fills
// nothing; a failed read of one is the result.
ZQRC fillsColumn(const ZQLIST<Map*>& maps, const DIRId& column, bool& hit) {
    hit = false;
    for (std::size_t i = 0; i < maps.entries() && !hit; ++i) {
        ZQRC rc;
        const Attribute* output = maps.at(i)->getOutputAttribute(rc);
        if (rc != 0) return rc;
        hit = output && output->getDIRId() == column;
    }
    return ZQRC();
}

// Walks the key's column pairs in key order until a pair's column (taken by
// column) is filled by one of the maps: hit then. A pair without column is
// passed over; the end of the pairs is success, any other failure the result.
template <class Column>
ZQRC keyFilled(DIRBase* key, const ZQLIST<Map*>& maps, Column column, bool& hit) {
    hit = false;
    KeyMap pair;
    ZQRC rc;
    for (rc = pair.listFirstByRef(key); rc == 0; rc = pair.listNext()) {
        ZQRC read;
        Attribute* keyColumn = column(pair, read);
        if (read != 0) return read;
        if (!keyColumn) continue;
        if (ZQRC filled = fillsColumn(maps, keyColumn->getDIRId(), hit); filled != 0 || hit) return filled;
    }
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

}  // namespace

ZQRC BusinessView::checkWhereStmt(DataResource* srcRes) {
    return copiesOf(
        checkedLinks, rel->links,
        [&](AttributeLink& link) { return link.listFirstBVDRWhere(this, srcRes); },
        qmd::kWhereOnSource, "BusinessView::checkWhereStmt");
}

ZQRC BusinessView::checkTargetCols(DataResource* srcRes) {
    return copiesOf(
        checkedMaps, rel->maps, [&](Map& map) { return map.listFirstBVDR(this, srcRes); },
        qmd::kMapsReadSource, "BusinessView::checkTargetCols");
}

ZQRC BusinessView::checkPrimaryKey() {
    ZQRC rc;
    DataResource* target = getTargetResource(rc);
    if (rc != 0 || !target) return rc;
    PrimaryKey* key = target->getPrimaryKey(rc);
    if (rc != 0 || !key) return rc;
    bool hit = false;
    rc = keyFilled(key, checkedMaps, [](KeyMap& pair, ZQRC& r) { return pair.getPrimaryKeyAttribute(r); }, hit);
    if (rc == 0 && hit) return qmd::failure(qmd::kMapFeedsPrimaryKey, kBVModule, "BusinessView::checkPrimaryKey");
    return rc;
}

ZQRC BusinessView::checkForeignKeys() {
    checkedForeignKeys.destroyAll();
    ZQRC rc;
    DataResource* target = getTargetResource(rc);
    if (rc != 0 || !target) return rc;
    if (target->getForeignKeyList()->entries(rc) == 0 || rc != 0) return rc;
    DIRId table = target->getDIRId();
    ForeignKey key;
    for (rc = key.listFirstByDR(table); rc == 0; rc = key.listNext()) {
        bool hit = false;
        // A failed read of the pairs ends the check: a key that could not
        // be compared must not pass as one that no map fills.
        if (ZQRC filled = keyFilled(&key, checkedMaps,
                                    [](KeyMap& pair, ZQRC& r) { return pair.getForeignKeyAttribute(r); }, hit);
            filled != 0)
            return filled;
        if (!hit) continue;
        auto copy = std::make_unique<ForeignKey>();
        if (ZQRC copied = copy->copy(&key); copied != 0) return copied;
        checkedForeignKeys.append(copy.release());
    }
    if (checkedForeignKeys.entries() > 0)
        return qmd::failure(qmd::kMapFeedsForeignKey, kBVModule, "BusinessView::checkForeignKeys");
    return isNotFound(rc) ? ZQRC() : rc;
}

ZQLIST<BusinessView*>* BusinessView::getBVLoggedOnUserList(ZQRC&) {
    loggedOnUserSteps.clear();
    return &loggedOnUserSteps;
}
