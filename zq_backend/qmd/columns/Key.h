// Key: the stored part of a table's primary and foreign keys, one row of the
// control table prefix.KEY (typeStr "P" for a primary key, "F" otherwise).
// A key names its table by text: the owner's source or target (IRName), the
// table's schema and its name. The derived classes (PrimaryKey, ForeignKey)
// give it its kind, long description and relations; a plain Key has none.
//
// Nothing commits: the unit of work is the caller's. Not thread-safe;
// threaded callers hold DIRBase::semaphore.
#pragma once

#include <cstdint>

#include "DIRBase.h"
#include "ZQRC.h"
#include "ZQSTRING.h"
#include "rowcolumns.h"

// The stored fields of a key with the values of a new key; a loaded row
// starts from these, so that a NULL column gives its field the new value.
struct KeyRecord {
    ZQSTRING IRName;
    ZQSTRING DRName;  // carried as read or copied; no setter
    ZQSTRING typeStr;
    std::int32_t needsAlter = 0;
    ZQSTRING largeDRSchemaName;
    ZQSTRING largeDRTableName;
};

// The row buffer of one fetched key row: IRName, DRName, typeStr,
// needsAlter, largeDRSchemaName, largeDRTableName. Bound in place.
struct PKEYCols_t {
    PKEYCols_t();
    rowcol::RowBuffer columns;
};

class Key : public DIRBase {
public:
    Key();
    ~Key() override;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;

    ZQRC setIRName(const ZQSTRING& input);
    ZQRC setDRSchemaName(const ZQSTRING& schemaname);
    ZQRC setDRTableName(const ZQSTRING& name);
    // "schema.table" split at the first "." (the schema empty without one);
    // "&" gives 3118, both parts stored all the same.
    ZQRC setDRName(const ZQSTRING& input);
    // "schema.table", or the table alone when the schema is empty.
    ZQSTRING getDRName() const;
    ZQSTRING getIRName() const { return row.IRName; }
    ZQSTRING getDRSchemaName() const { return row.largeDRSchemaName; }
    ZQSTRING getDRTableName() const { return row.largeDRTableName; }
    ZQSTRING getTypeStr() const { return row.typeStr; }
    bool getNeedsAlter() const { return row.needsAlter != 0; }
    // In memory; the next update writes it.
    void makeNeedsAlter() { row.needsAlter = 1; }
    void resetNeedsAlter() { row.needsAlter = 0; }
    int isStored() const { return stored; }

    // Inserts the row (isNew: under a new id). A text longer than its column
    // is refused with 3110 before anything is written; a duplicate id is
    // 3105. Stored only on success.
    ZQRC create(int isNew);
    // Rewrites the stored row (3104 when not stored, 3119 when another
    // writer came first).
    ZQRC update();
    // The key of the id; 3142 when there is none.
    ZQRC retrieveId(DIRId& ID);

protected:
    // The six result columns, for this class's select and the derived
    // classes' listings.
    ZQRC buildSelect(DIRSelect& sparm, PKEYCols_t& PKEYCols);
    // A fetched row into the fields; the key is stored.
    void populateProxy(PKEYCols_t& PKEYCols);
    // What a copy takes over of another key's own part.
    void copyKeyFields(const Key& src);
    // The removal that primary and foreign keys share, on a key object of
    // that kind: with destroyRel first its pairs (when it has any) and its
    // relation rows (3142 when the key is not there); then its long
    // description, which an object stored later under the same id must not
    // inherit, and its row.
    static ZQRC destroyKey(Key& doomed, RelationCollectionBase& pairs, DIRId& ID, int destroyRel,
                           const char* method);

    KeyRecord row;
    int stored = 0;

private:
    // typeStr from the kind, then the text limits; the written row.
    ZQRC prepareRow(const char* method);
};

namespace keycol {
// "prefix.Key" with the configured prefix.
ZQSTRING table();
}  // namespace keycol
