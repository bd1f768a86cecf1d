#include "keyrules.h"

#include "Attribute.h"
#include "ForeignKey.h"
#include "KeyMap.h"
#include "NameNType.h"
#include "PrimaryKey.h"
#include "ZQ_Obj.h"
#include "parmtable.h"
#include "rulefailures.h"

namespace {

constexpr ParmRow<Key> kKeyParms[] = {nameRow<Key>(), shortDescriptionRow<Key>()};

constexpr ParmRow<KeyMap> kKeyMapParms[] = {
    nameRow<KeyMap>(),
    shortDescriptionRow<KeyMap>(),
    numberRow<&KeyMap::setOrderNo>("MAPSEQNO"),
};

// A key map related to a stored key is inserted at once; to a new key it
// waits in the key-map list until the table writes the key.
template <class K>
void relateKeyMap(K& key, ZQ_Obj& target) {
    if (key.isStored() != 0) throwIfFailed(key.insertKeyMap(static_cast<KeyMap*>(target.this_obj)));
}

void relateRoleColumn(const char* rule, ZQ_Obj& target) {
    if (target.objType != DIRBase::AttributeType) unhandledTarget(rule, DIRBase::KeyMapType, target.objType);
}

}  // namespace

void Key_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<Key>(kKeyParms, *this_obj, curr_parm);
}

void PrimaryKey_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    if (target->objType != DIRBase::KeyMapType)
        unhandledTarget("PrimaryKey_addRel", DIRBase::PrimaryKeyType, target->objType);
    relateKeyMap(static_cast<PrimaryKey&>(*this_obj), *target);
}

void ForeignKey_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    switch (target->objType) {
        case DIRBase::KeyMapType: relateKeyMap(static_cast<ForeignKey&>(*this_obj), *target); break;
        case DIRBase::PrimaryKeyType: break;
        default: unhandledTarget("ForeignKey_addRel", DIRBase::ForeignKeyType, target->objType);
    }
}

void KeyMap_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<KeyMap>(kKeyMapParms, *this_obj, curr_parm);
}

ZQRC KeyMap_store(ZQ_Obj*, DIRBase*& this_obj, int) {
    throwIfFailed(static_cast<KeyMap&>(*this_obj).create(1));
    return ZQRC();
}

void KeyMap_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    auto& keyMap = static_cast<KeyMap&>(*this_obj);
    auto* column = static_cast<Attribute*>(target->related);
    switch (target->relType) {
        case NameNType2::MAPPCOL: throwIfFailed(keyMap.setPrimaryKeyAttribute(column)); break;
        case NameNType2::MAPFCOL: throwIfFailed(keyMap.setForeignKeyAttribute(column)); break;
        default: unhandledTarget("KeyMap_addRel", DIRBase::KeyMapType, target->objType);
    }
}

void Mappcol_add(DIRBase*&, ZQ_Obj* target) { relateRoleColumn("Mappcol_add", *target); }

void Mapfcol_add(DIRBase*&, ZQ_Obj* target) { relateRoleColumn("Mapfcol_add", *target); }
