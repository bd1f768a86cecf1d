// The primary key: its use check, deletion and pairs.
#include "PrimaryKey.h"

#include "KeyMap.h"
#include "controlsql.h"
#include "keymodule.h"
#include "qmdfailure.h"

namespace {

// Static initialisation runs registerKind for this class; the constructor's mention of the
// constant only marks it as used.
const bool registered = DIRBase::registerKind<PrimaryKey>(DIRBase::PrimaryKeyType);

constexpr const char* kClass = "PrimaryKey";

}  // namespace

PrimaryKey::PrimaryKey() {
    (void)registered;
    // Set first because it indexes instCounter here and again in the destructor; changing it
    // during an object's life would lower another kind's count.
    type = PrimaryKeyType;
    longDescription.setName("PKEYDesc");
    ++instCounter[type];
}

PrimaryKey::~PrimaryKey() { --instCounter[type]; }

ZQRC PrimaryKey::isInUse() {
    constexpr const char* kMethod = "PrimaryKey::isInUse";
    if (!stored) return qmd::failure(qmd::kNotStored, kKeyStoreModule, kMethod);
    ZQRC rc;
    if (foreignKeyRel.entries(rc) > 0) return qmd::failure(qmd::kPrimaryKeyReferenced, kKeyStoreModule, kMethod);
    return rc;
}

// With destroyRel 0 the key is neither loaded nor checked for foreign keys, and just its row and
// description are deleted. Otherwise load, use check, pairs and relation rows follow in that
// order, each run only after the one before returned 0, so a key still referred to keeps its pairs
// and relation rows.
ZQRC PrimaryKey::destroyId(DIRId& ID, int destroyRel) {
    constexpr const char* kMethod = "PrimaryKey::destroyId";
    PrimaryKey doomed;
    if (destroyRel != 0) {
        ZQRC rc = doomed.retrieveId(ID);
        if (rc == 0) rc = doomed.isInUse();
        // The count can itself set rc, so rc is tested again below: a failed count must not pass
        // for a key without pairs.
        const bool hasPairs = rc == 0 && doomed.pairRel.entries(rc) > 0;
        if (rc == 0 && hasPairs) {
            KeyMap remover;
            rc = remover.removeKeyMaps(&doomed);
        }
        if (rc == 0) rc = doomed.destroyRelations(ID);
        if (rc != 0) return rc.AddComment(kMethod);
    }
    return doomed.destroyRowAndDescription(keycol::table(), ID, kMethod);
}

ZQRC PrimaryKey::createKeyMaps(ZQLIST<KeyMap*>* newKmapList, ZQLIST<DIRId>* PrimaryKAttributeList) {
    constexpr const char* kMethod = "PrimaryKey::createKeyMaps";
    if (!stored) return qmd::failure(qmd::kNotStored, kKeyStoreModule, kMethod);
    if (ZQRC rc = isInUse(); rc != 0) return rc.AddComment(kMethod);
    // A primary key's pairs have no foreign side, so the writer gets an empty list for it.
    ZQLIST<DIRId> noForeignColumns;
    KeyMap writer;
    return writer.createKeyMaps(this, newKmapList, PrimaryKAttributeList, &noForeignColumns);
}

ZQRC PrimaryKey::removeKeyMaps() {
    constexpr const char* kMethod = "PrimaryKey::removeKeyMaps";
    if (!stored) return qmd::failure(qmd::kNotStored, kKeyStoreModule, kMethod);
    if (ZQRC rc = isInUse(); rc != 0) return rc.AddComment(kMethod);
    KeyMap remover;
    return remover.removeKeyMaps(this);
}

ZQRC PrimaryKey::insertKeyMap(KeyMap* keymap) {
    constexpr const char* kMethod = "PrimaryKey::insertKeyMap";
    if (!stored) return qmd::failure(qmd::kNotStored, kKeyStoreModule, kMethod, {kClass, name});
    if (!keymap) return qmd::failure(qmd::kNullObject, kKeyStoreModule, kMethod, {kClass, "insertKeyMap"});
    return pairRel.addDB(keymap, 0);
}

int PrimaryKey::compareKeyMaps(ZQLIST<KeyMap*>* compList, ZQRC& rc) {
    if (!stored) {
        rc = qmd::failure(qmd::kNotStored, kKeyStoreModule, "PrimaryKey::compareKeyMaps", {kClass, name});
        // This 0 is no verdict on the lists; callers must test rc before they use the result.
        return 0;
    }
    return KeyMap::comparePairs(this, compList, rc);
}
