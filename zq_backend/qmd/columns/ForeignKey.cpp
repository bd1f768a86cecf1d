// The foreign key: its relations, deletion, pairs, reset and comparison.
#include "ForeignKey.h"

#include <sqlext.h>

#include "DataResource.h"
#include "KeyMap.h"
#include "PrimaryKey.h"
#include "controlsql.h"
#include "keymodule.h"
#include "qmdfailure.h"

namespace {

const bool registered = DIRBase::registerKind<ForeignKey>(DIRBase::ForeignKeyType);

constexpr const char* kClass = "ForeignKey";

}  // namespace

ForeignKey::ForeignKey() {
    (void)registered;
    type = ForeignKeyType;
    longDescription.setName("FKEYDesc");
    ++instCounter[type];
}

ForeignKey::~ForeignKey() {
    --instCounter[type];
}

// A null result has two meanings: with rc at success the key has no table, otherwise the read
// failed. Callers have to look at rc before they treat null as none.
DataResource* ForeignKey::getDataResource(ZQRC& rc) {
    DataResource* table = tableRel.getFirst(rc);
    return rc == 0 ? table : nullptr;
}

PrimaryKey* ForeignKey::getPrimaryKey(ZQRC& rc) {
    PrimaryKey* key = primaryKeyRel.getFirst(rc);
    return rc == 0 ? key : nullptr;
}

ZQRC ForeignKey::destroyId(DIRId& ID, int destroyRel) {
    ForeignKey doomed;
    // The pair collection is passed separately because destroyStored works on the Key base, which
    // does not know pairRel.
    return destroyStored(doomed, doomed.pairRel, ID, destroyRel, "ForeignKey::destroyId");
}

ZQRC ForeignKey::setPrimaryKey(PrimaryKey* srcPKey) {
    constexpr const char* kMethod = "ForeignKey::setPrimaryKey";
    // The relation row needs the id of a stored key, so this is tested before the argument.
    if (!stored) return qmd::failure(qmd::kNotStored, kForeignKeyModule, kMethod, {kClass, name});
    if (!srcPKey) return qmd::failure(qmd::kNullObject, kForeignKeyModule, kMethod, {kClass, "setPrimaryKey"});
    return primaryKeyRel.addDB(srcPKey, 0);
}

ZQRC ForeignKey::insertKeyMap(KeyMap* keymap) {
    constexpr const char* kMethod = "ForeignKey::insertKeyMap";
    if (!stored) return qmd::failure(qmd::kNotStored, kForeignKeyModule, kMethod, {kClass, name});
    if (!keymap) return qmd::failure(qmd::kNullObject, kForeignKeyModule, kMethod, {kClass, "insertKeyMap"});
    return pairRel.addDB(keymap, 0);
}

ZQRC ForeignKey::createKeyMaps(ZQLIST<KeyMap*>* newKmapList, ZQLIST<DIRId>* PrimaryKAttributeList,
                               ZQLIST<DIRId>* ForeignKAttributeList) {
    if (!stored) return qmd::failure(qmd::kNotStored, kForeignKeyModule, "ForeignKey::createKeyMaps");
    // The local KeyMap only lends its method; the pairs are made for this key, which is passed in.
    KeyMap writer;
    return writer.createKeyMaps(this, newKmapList, PrimaryKAttributeList, ForeignKAttributeList);
}

ZQRC ForeignKey::removeKeyMaps() {
    if (!stored) return qmd::failure(qmd::kNotStored, kForeignKeyModule, "ForeignKey::removeKeyMaps");
    KeyMap remover;
    return remover.removeKeyMaps(this);
}

// One statement covers the whole table: the subquery takes the relation rows with DRid as source
// and yields the ids of its foreign keys as targets. No key is loaded, so objects already in
// memory keep their old needsAlter value.
ZQRC ForeignKey::resetNeedsAlter(DIRId& DRid) {
    constexpr const char* kComment = "KeyMap::resetNeedsAlter";
    ZQOdbcConnect& c = qmd::controlConnection();
    ZQSTRING keys, relationship;
    // Both table names must be known before the statement text is put together. From here each
    // step runs only when the one before succeeded, and the first failure reaches the end
    // unchanged.
    ZQRC rc = qmd::controlTable(c, "Key", keys);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    qmd::Statement statement(c);
    if (rc == 0)
        rc = statement.prepare("UPDATE " + keys +
                               " SET needsAlter = 0 where rztid in (select target_rztid from " +
                               relationship +
                               " where relation_name='DR_TO_ForeignKey_Rel' and source_rztid = ?)");
    if (rc == 0) rc = qmd::bindChars(statement, 1, DRid.getValue(), DIRId::kLength);
    // A table without foreign keys has nothing to reset.
    if (rc == 0) rc = statement.executeIgnoreNDF();
    if (rc != 0) rc.AddComment(kComment);
    return rc;
}

ZQRC ForeignKey::copy(ForeignKey* src) {
    if (!src) return qmd::failure(qmd::kNoLinkToCopy, kForeignKeyModule, "ForeignKey::copy", {kClass});
    ZQRC rc;
    // This may read the database, which is why src is not const. rc reports this read alone; the
    // fields below are copied in either case.
    const ZQSTRING text = src->getLongDescription(rc);  // read when not read yet
    DIRBase::operator=(*src);
    longDescription.setValue(text);
    // This brings the stored flag along with the row, so a copy of a key that was never stored is
    // refused by update just as src would be.
    copyKeyFields(*src);
    return rc;
}

int ForeignKey::compareKeyMaps(ZQLIST<KeyMap*>* compList, ZQRC& rc) {
    // The answer 0 also stands for pairs that differ, so a caller can tell this refusal from a
    // real difference only by rc.
    if (!stored) {
        rc = qmd::failure(qmd::kNotStored, kKeyStoreModule, "ForeignKey::compareKeyMaps", {kClass, name});
        return 0;
    }
    return KeyMap::comparePairs(this, compList, rc);
}
