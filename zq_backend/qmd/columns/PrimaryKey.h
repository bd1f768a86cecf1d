// PrimaryKey: the primary key of a table definition (object kind 23), a Key
// stored with typeStr "P"; its long description is "PKEYDesc". So far its
// kind and its relations, through which its table, its column pairs and the
// foreign keys that refer to it are read; the rest of the primary key comes
// with the primary keys' own work.
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include "Key.h"
#include "RelationCollection.h"

class DataResource;
class ForeignKey;
class KeyMap;

class PrimaryKey : public Key {
public:
    PrimaryKey();
    ~PrimaryKey() override;

    // 3493 when foreign keys refer to the key, 3104 when it is not stored.
    ZQRC isInUse();
    // Deletes the key's row and long description; with destroyRel first its
    // pairs and its relation rows (3142 when the key is not there).
    static ZQRC destroyId(DIRId& ID, int destroyRel);

    // The key is the target of the rows of all three relations.
    RelationCollection<DataResource>* getDataResourceList() { return &tableRel; }
    RelationCollection<KeyMap>* getKeyMapList() { return &pairRel; }
    RelationCollection<ForeignKey>* getForeignKeyList() { return &foreignKeyRel; }

private:
    RelationCollection<DataResource> tableRel{this, "DR_TO_PrimaryKey_Rel", 1, DataResourceType, 1};
    RelationCollection<KeyMap> pairRel{this, "KeyMap_TO_PrimaryKey", 1, KeyMapType, 0};
    RelationCollection<ForeignKey> foreignKeyRel{this, "PrimK_TO_ForeignK", 1, ForeignKeyType, 0};
};
