// KeyMap: one column of a table's key (object kind 25), one row of the
// control table prefix.KEYMAP holding its position in the key (orderNo).
// Relation rows, with the pair as their source, tie it to its key (a
// primary or a foreign key) and to its columns: the primary-key column and,
// for a foreign key's pair, the foreign-key column. Its long description is
// "KMAPDesc".
//
// Pairs are stored one at a time (create, then the key's insertKeyMap and
// the two column setters) or all of a key at once (createKeyMaps), and a
// key's pairs are removed at once (removeKeyMaps). Nothing commits: the
// unit of work is the caller's. Not thread-safe; threaded callers hold
// DIRBase::semaphore.
#pragma once

#include <sql.h>

#include <cstdint>
#include <memory>

#include "DIRBase.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQLIST.h"
#include "ZQOdbcConnect.h"
#include "ZQRC.h"
#include "textbinding.h"

class Attribute;
class ForeignKey;
class PrimaryKey;

// The row buffer of the pair's one own column.
struct KMAPCols_t {
    SQLINTEGER orderNo = 0;
    SQLLEN indicator = SQL_NULL_DATA;
};

// The bound values of one pair in the bulk insert; alive until it has run.
struct MULTCols_t {
    char id[DIRId::kLength + 1] = {};
    WideParameter updatedBy, name, shortDescription;
    SQLINTEGER orderNo = 0;
};

class KeyMap : public DIRBase {
public:
    KeyMap();
    ~KeyMap() override;
    KeyMap(const KeyMap&) = delete;
    KeyMap& operator=(const KeyMap&) = delete;

    // In memory only.
    ZQRC setOrderNo(std::int32_t inputNo);
    std::int32_t getOrderNo() const { return orderNo; }
    int isStored() const { return stored; }

    // The related objects, read on first use; null when none (rc says why
    // when a read failed).
    PrimaryKey* getPrimaryKey(ZQRC& rc);
    ForeignKey* getForeignKey(ZQRC& rc);
    Attribute* getPrimaryKeyAttribute(ZQRC& rc);
    Attribute* getForeignKeyAttribute(ZQRC& rc);

    // The KEYMAP row alone (isNew: under a new id); 3105 for a duplicate id.
    // Stored only on success.
    ZQRC create(int isNew);
    // Rewrites the stored row (3104 when not stored, 3119 when another
    // writer came first).
    ZQRC update();
    // The pair of the id; 3142 when there is none.
    ZQRC retrieveId(DIRId& ID);
    // Deletes the pair's row and long description (none is no failure);
    // with destroyRel first its relation rows (3142 when the pair is not there).
    static ZQRC destroyId(DIRId& ID, int destroyRel);

    // Makes the column the pair's primary-key (foreign-key) column, in
    // memory and in the database, replacing an earlier one. 3104 when the
    // pair is not stored, 3106 without a column.
    ZQRC setPrimaryKeyAttribute(Attribute* pattr);
    ZQRC setForeignKeyAttribute(Attribute* pattr);

    // Stores all pairs of a primary or foreign key at once: the i-th pair
    // with the i-th column of each list (a primary key's foreign-key list is
    // empty). Ids come from the control database's allocator; one multi-row
    // insert writes the pairs, one per relation their relation rows. All or
    // nothing: a failure leaves the database and the pairs as they were.
    // 3775 for no pairs, 3106 for a missing key or pair or an owner that is
    // no key, 3492 for a column list of another length, all before anything
    // is written. On success every pair has its new id and is stored.
    ZQRC createKeyMaps(DIRBase* assocKey, ZQLIST<KeyMap*>* newList,
                       ZQLIST<DIRId>* PrimaryKAttributeList, ZQLIST<DIRId>* ForeignKAttributeList);
    // The same on a connection of the caller's.
    ZQRC createKeyMaps(ZQOdbcConnect& connection, DIRBase* assocKey, ZQLIST<KeyMap*>* newList,
                       ZQLIST<DIRId>* PrimaryKAttributeList, ZQLIST<DIRId>* ForeignKAttributeList);
    // Deletes all pairs of a primary or foreign key with their relation rows,
    // with three or four set DELETEs (a key without pairs is success); all or
    // nothing. 3142 for an object that is no key.
    ZQRC removeKeyMaps(DIRBase* objAssc);

    // The key's pairs by order number, the first loaded here; 3142 when it
    // has none. listNext loads the next; 3142 ends the listing.
    ZQRC listFirstByRef(DIRBase* objectAssc);
    ZQRC listNext();

    // 1 when the key's stored pairs and the list have as many entries and
    // agree pair by pair (order number, and each column's owner, schema,
    // table, ODBC type, precision and sequence number; two missing columns
    // agree); else 0. rc holds the failure of any read (then the answer is 0).
    static int comparePairs(DIRBase* key, ZQLIST<KeyMap*>* compList, ZQRC& rc);

protected:
    ZQRC buildSelect(DIRSelect& sparm, KMAPCols_t& KMAPCols);
    void populateProxy(KMAPCols_t& KMAPCols);

private:
    // Fills the record from the pair and binds the six markers after bindNum.
    ZQRC BindParameter(ZQOdbcCursor& cursor, const ZQSTRING& updateId, KeyMap* inputAttr,
                       const char* newid, unsigned bindNum, MULTCols_t& MultiColsp,
                       SQL_TIMESTAMP_STRUCT& updateTsStruct);
    ZQRC setColumn(RelationCollection<Attribute>& relation, Attribute* pattr, const char* method,
                   const char* operation);
    // The listed row into the object when rc is success.
    ZQRC loadListed(ZQRC rc);

    std::int32_t orderNo = 0;
    int stored = 0;

    RelationCollection<PrimaryKey> primaryKeyRel{this, "KeyMap_TO_PrimaryKey", 0, PrimaryKeyType, 1};
    RelationCollection<ForeignKey> foreignKeyRel{this, "KeyMap_TO_ForeignKey", 0, ForeignKeyType, 1};
    RelationCollection<Attribute> primaryColumnRel{this, "Attr_TO_PKeyMap_Rel", 0, AttributeType, 1};
    RelationCollection<Attribute> foreignColumnRel{this, "Attr_TO_FKeyMap_Rel", 0, AttributeType, 1};

    qmd::ListFrame<KMAPCols_t> listing;
};

namespace keymapcol {
// The relation that ties a pair to a key of the object's kind: empty for an
// object that is no primary or foreign key.
const char* keyRelationOf(const DIRBase* key);
}  // namespace keymapcol
