// The comparison of a key's stored pairs with a list of pairs, which primary
// and foreign keys share.
#include "Attribute.h"
#include "KeyMap.h"

namespace {

// Two columns of two pairs agree in what a key's column is compared by;
// two missing columns agree.
bool sameColumn(const Attribute* a, const Attribute* b) {
    if (!a || !b) return a == b;
    return a->getIRName() == b->getIRName() && a->getDRSchemaName() == b->getDRSchemaName() &&
           a->getDRTableName() == b->getDRTableName() &&
           a->getODBCDataType() == b->getODBCDataType() &&
           a->getPrecDigits() == b->getPrecDigits() && a->getSeqNo() == b->getSeqNo();
}

// Whether two pairs agree: order number, primary-key and foreign-key
// columns; a failed read of a column is in rc (the answer is then false).
bool samePair(KeyMap& stored, KeyMap& given, ZQRC& rc) {
    if (stored.getOrderNo() != given.getOrderNo()) return false;
    for (auto column : {&KeyMap::getPrimaryKeyAttribute, &KeyMap::getForeignKeyAttribute}) {
        const Attribute* mine = (stored.*column)(rc);
        if (rc != 0) return false;
        const Attribute* theirs = (given.*column)(rc);
        if (rc != 0 || !sameColumn(mine, theirs)) return false;
    }
    return true;
}

}  // namespace

int KeyMap::comparePairs(DIRBase* key, ZQLIST<KeyMap*>* compList, ZQRC& rc) {
    const std::size_t given = compList ? compList->entries() : 0;
    KeyMap walker;
    std::size_t i = 0;
    for (rc = walker.listFirstByRef(key); rc == 0; rc = walker.listNext(), ++i) {
        KeyMap* other = i < given ? (*compList)[i] : nullptr;
        if (!other || !samePair(walker, *other, rc)) return 0;  // a stored pair more, or another
    }
    if (!isNotFound(rc)) return 0;  // a failed read
    rc = ZQRC();
    return i == given ? 1 : 0;  // the list may hold more pairs than are stored
}
