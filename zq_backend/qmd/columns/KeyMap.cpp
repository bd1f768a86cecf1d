// The pair: its relations, storing, loading and deletion one at a time.
#include "KeyMap.h"

#include <sqlext.h>

#include "Attribute.h"
#include "ForeignKey.h"
#include "PrimaryKey.h"
#include "controlsql.h"
#include "keymodule.h"
#include "qmdfailure.h"

namespace {

// Ties KeyMapType to this class during static initialisation; the constructor names the constant
// so that it counts as used.
const bool registered = DIRBase::registerKind<KeyMap>(DIRBase::KeyMapType);

ZQSTRING keyMapTable() { return qmd::prefixedTable("KeyMap"); }

// The first related object, or null with rc.
template <class T>
T* firstOf(RelationCollection<T>& relation, ZQRC& rc) {
    T* first = relation.getFirst(rc);
    // A nonzero rc discards whatever getFirst returned, so a caller that gets null must look at rc
    // to tell a failed read from a missing object.
    return rc == 0 ? first : nullptr;
}

}  // namespace

namespace keymapcol {
// The relation depends on the key's kind, so a caller has to test for the empty text (null object
// or any other kind) before using the result as a relation name.
const char* keyRelationOf(const DIRBase* key) {
    if (!key) return "";
    if (key->getType() == DIRBase::PrimaryKeyType) return "KeyMap_TO_PrimaryKey";
    if (key->getType() == DIRBase::ForeignKeyType) return "KeyMap_TO_ForeignKey";
    return "";
}
}  // namespace keymapcol

KeyMap::KeyMap() {
    (void)registered;
    type = KeyMapType;
    longDescription.setName("KMAPDesc");
    // The counter is indexed by type, so type must be set first; the destructor takes the same
    // slot down again.
    ++instCounter[type];
}

KeyMap::~KeyMap() {
    --instCounter[type];
}

ZQRC KeyMap::setOrderNo(std::int32_t inputNo) {
    orderNo = inputNo;
    return ZQRC();
}

PrimaryKey* KeyMap::getPrimaryKey(ZQRC& rc) { return firstOf(primaryKeyRel, rc); }
ForeignKey* KeyMap::getForeignKey(ZQRC& rc) { return firstOf(foreignKeyRel, rc); }
Attribute* KeyMap::getPrimaryKeyAttribute(ZQRC& rc) { return firstOf(primaryColumnRel, rc); }
Attribute* KeyMap::getForeignKeyAttribute(ZQRC& rc) { return firstOf(foreignColumnRel, rc); }

ZQRC KeyMap::create(int isNew) {
    constexpr const char* kMethod = "KeyMap::create";
    DIRInsert insert(keyMapTable());
    // The insert holds the address of this local, so it has to stay alive until SQLInsert has run.
    SQLINTEGER value = orderNo;
    (void)insert.add("orderNo", SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0, nullptr);
    qmd::Statement statement(qmd::controlConnection());
    const ZQRC rc = SQLInsert(isNew, insert, statement);
    // Any failure leaves before stored is set, so a pair that was not stored before stays refused
    // by update and the column setters.
    if (rc != 0) return qmd::duplicateKey(rc, kKeyMapModule, kMethod, {"KeyMap", name});
    stored = 1;
    return rc;
}

ZQRC KeyMap::update() {
    if (!stored) return qmd::failure(qmd::kNotStored, kKeyMapModule, "KeyMap::update", {"KeyMap", name});
    DIRInsert insert(keyMapTable());
    SQLINTEGER value = orderNo;
    (void)insert.add("orderNo", SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 0, 0, &value, 0, nullptr);
    qmd::Statement statement(qmd::controlConnection());
    return SQLUpdate(insert, statement);
}

ZQRC KeyMap::buildSelect(DIRSelect& sparm, KMAPCols_t& KMAPCols) {
    return sparm.addCol("orderNo", SQL_C_SLONG, &KMAPCols.orderNo, 0, &KMAPCols.indicator);
}

// A NULL order number gives the pair the value of a new one.
void KeyMap::populateProxy(KMAPCols_t& KMAPCols) {
    // ODBC leaves the value buffer untouched for a NULL column, so without the indicator test the
    // pair could take over a number left from an earlier fetch.
    orderNo = KMAPCols.indicator == SQL_NULL_DATA ? 0 : KMAPCols.orderNo;
    stored = 1;
    // The object may have held another pair before; dropping its loaded text keeps that from
    // passing for the new row's description.
    longDescription.unload();
}

ZQRC KeyMap::retrieveId(DIRId& ID) {
    constexpr const char* kMethod = "KeyMap::retrieveId";
    // Cleared before the read, so that after a failure the object no longer counts as stored,
    // although orderNo keeps its old value.
    stored = 0;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(keyMapTable(), "");
    KMAPCols_t cols;
    ZQRC rc = buildSelect(select, cols);
    if (rc == 0) rc = SQLSelectId(select, ID, cursor);
    if (rc != 0) return rc.AddComment(kMethod);
    // Two outcomes meet here: a nonzero rc is a failed fetch and is returned as it is, while rc 0
    // without a row becomes the not-found failure.
    if (SQLFetch(select, cursor, rc) != 1) {
        if (rc != 0) return rc;
        return qmd::failure(qmd::kNotFound, kKeyMapModule, "KeyMap::RetrieveId", {"KeyMap", ID.toString()});
    }
    populateProxy(cols);
    return rc;
}

ZQRC KeyMap::destroyId(DIRId& ID, int destroyRel) {
    constexpr const char* kMethod = "KeyMap::destroyId";
    KeyMap doomed;
    // Loading the pair first makes a missing one fail before anything is deleted. With destroyRel
    // 0 nothing is loaded and the relation rows stay.
    if (destroyRel != 0) {
        ZQRC rc = doomed.retrieveId(ID);
        if (rc == 0) rc = doomed.destroyRelations(ID);
        if (rc != 0) return rc.AddComment(kMethod);
    }
    return doomed.destroyRowAndDescription(qmd::prefixedTable("KEYMAP"), ID, kMethod);
}

ZQRC KeyMap::setColumn(RelationCollection<Attribute>& relation, Attribute* pattr,
                       const char* method, const char* operation) {
    // The stored test comes first, so an unstored pair given a null column reports kNotStored, not
    // kNullObject.
    if (!stored) return qmd::failure(qmd::kNotStored, kKeyMapModule, method, {"KeyMap", name});
    if (!pattr) return qmd::failure(qmd::kNullObject, kKeyMapModule, method, {"KeyMap", operation});
    return relation.addDB(pattr, 0);
}

ZQRC KeyMap::setPrimaryKeyAttribute(Attribute* pattr) {
    return setColumn(primaryColumnRel, pattr, "KeyMap::setPrimaryKeyAttribute",
                     "setPrimaryKeyAttribute");
}

ZQRC KeyMap::setForeignKeyAttribute(Attribute* pattr) {
    return setColumn(foreignColumnRel, pattr, "KeyMap::setForeignKeyAttribute",
                     "setForeignKeyAttribute");
}
