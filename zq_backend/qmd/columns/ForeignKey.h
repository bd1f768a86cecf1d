// ForeignKey: the foreign key of a table definition (object kind 24), a Key
// stored with typeStr "F"; its long description is "FKEYDesc". Relation rows
// tie it to its table (DR_TO_ForeignKey_Rel), its column pairs
// (KeyMap_TO_ForeignKey, each pair a source) and the primary key it refers
// to (PrimK_TO_ForeignK, this key the source).
//
// Listings load each key into the object they run on; the related objects
// are read again for every next key. Nothing commits: the unit of work is
// the caller's. Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include <memory>

#include "Key.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQLIST.h"

class DataResource;
class KeyMap;
class PrimaryKey;

class ForeignKey : public Key {
public:
    ForeignKey();
    ~ForeignKey() override;

    // Deletes the key's row and long description (none is no failure); with
    // destroyRel first its pairs and its relation rows (3142 when the key is
    // not there).
    static ZQRC destroyId(DIRId& ID, int destroyRel);

    // The foreign keys of a table (of those only the ones that still need
    // their ALTER), or of every table of a source or target; the first
    // loaded here, 3142 when none. listNext loads the next; 3142 ends it.
    ZQRC listFirstByDR(DIRId& drId);
    ZQRC listFirstByDRAlter(DIRId& drId);
    ZQRC listFirstByIR(DIRId& irId);
    ZQRC listNext();

    // The referenced primary key, replacing an earlier one (3104 when this
    // key is not stored, 3106 without a primary key).
    ZQRC setPrimaryKey(PrimaryKey* srcPKey);
    // Ties one stored pair to this key (3104, 3106 as above).
    ZQRC insertKeyMap(KeyMap* keymap);
    // The key's pairs all at once (KeyMap::createKeyMaps,
    // KeyMap::removeKeyMaps); 3104 when the key is not stored.
    ZQRC createKeyMaps(ZQLIST<KeyMap*>* newKmapList, ZQLIST<DIRId>* PrimaryKAttributeList,
                       ZQLIST<DIRId>* ForeignKAttributeList);
    ZQRC removeKeyMaps();
    // Clears needsAlter in the rows of every foreign key of the table (a
    // table without foreign keys is success); this object is not changed.
    using Key::resetNeedsAlter;
    ZQRC resetNeedsAlter(DIRId& DRid);
    // This object becomes a copy of src's stored fields (same id, so update
    // writes src's row); 3165 without src.
    ZQRC copy(ForeignKey* src);
    // 1 when the stored pairs and the list have as many entries and agree
    // pair by pair (order number, and each column's owner, schema, table,
    // ODBC type, precision and sequence number); else 0. rc holds the
    // failure of any read (then the answer is 0).
    int compareKeyMaps(ZQLIST<KeyMap*>* compList, ZQRC& rc);

    // The owning table and the referenced primary key; null when none.
    DataResource* getDataResource(ZQRC& rc);
    PrimaryKey* getPrimaryKey(ZQRC& rc);
    RelationCollection<KeyMap>* getKeyMapList() { return &pairRel; }

private:
    ZQRC openListing(const ZQSTRING& where, DIRId& parameter, const char* method);
    // The listed row into the object when rc is success.
    ZQRC loadListed(ZQRC rc);

    RelationCollection<DataResource> tableRel{this, "DR_TO_ForeignKey_Rel", 1, DataResourceType, 1};
    RelationCollection<KeyMap> pairRel{this, "KeyMap_TO_ForeignKey", 1, KeyMapType, 0};
    RelationCollection<PrimaryKey> primaryKeyRel{this, "PrimK_TO_ForeignK", 0, PrimaryKeyType, 1};

    qmd::ListFrame<PKEYCols_t> listing;
};
