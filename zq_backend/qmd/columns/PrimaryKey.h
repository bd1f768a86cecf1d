// PrimaryKey: the primary key of a table definition (object kind 23), a Key
// stored with typeStr "P"; its long description is "PKEYDesc". Relation rows
// tie its table (DR_TO_PrimaryKey_Rel), its column pairs
// (KeyMap_TO_PrimaryKey) and the foreign keys that refer to it
// (PrimK_TO_ForeignK) to it, the key always the target. While foreign keys
// refer to it, its pairs and its row stay as they are.
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include "Key.h"
#include "RelationCollection.h"
#include "ZQLIST.h"

class DataResource;
class ForeignKey;
class KeyMap;

class PrimaryKey : public Key {
public:
    PrimaryKey();
    ~PrimaryKey() override;

    // 3493 while foreign keys refer to the key; 3104 when it is not stored.
    ZQRC isInUse();
    // Deletes the key's row and long description (none is no failure); with
    // destroyRel first, unless foreign keys refer to it (3493, nothing
    // deleted), its pairs and relation rows (3142 when it is not there).
    static ZQRC destroyId(DIRId& ID, int destroyRel);
    // The key's pairs all at once (KeyMap::createKeyMaps with the i-th pair
    // on the i-th column, KeyMap::removeKeyMaps); 3104 when the key is not
    // stored, 3493 while foreign keys refer to it.
    ZQRC createKeyMaps(ZQLIST<KeyMap*>* newKmapList, ZQLIST<DIRId>* PrimaryKAttributeList);
    ZQRC removeKeyMaps();
    // Ties one stored pair to this key, from any key it had (3104 when this
    // key is not stored, 3106 without a pair).
    ZQRC insertKeyMap(KeyMap* keymap);
    // 1 when the stored pairs and the list agree (KeyMap::comparePairs);
    // else 0, with a failure in rc.
    int compareKeyMaps(ZQLIST<KeyMap*>* compList, ZQRC& rc);

    // The key is the target of the rows of all three relations.
    RelationCollection<DataResource>* getDataResourceList() { return &tableRel; }
    RelationCollection<KeyMap>* getKeyMapList() { return &pairRel; }
    RelationCollection<ForeignKey>* getForeignKeyList() { return &foreignKeyRel; }

private:
    RelationCollection<DataResource> tableRel{this, "DR_TO_PrimaryKey_Rel", 1, DataResourceType, 1};
    RelationCollection<KeyMap> pairRel{this, "KeyMap_TO_PrimaryKey", 1, KeyMapType, 0};
    RelationCollection<ForeignKey> foreignKeyRel{this, "PrimK_TO_ForeignK", 1, ForeignKeyType, 0};
};
