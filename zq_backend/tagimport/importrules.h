// The import rules: what the import object (ZQ_Obj) does differently for
// each object type and relation kind, as two constant tables searched by
// number. An object type has up to three rules (set, store, relation) and
// its key parameter names; a relation kind takes the key names and the store
// rule of the object type it stands for and has a relation rule of its own.
// Every type and kind of the name tables has its entry.
#pragma once

#include <array>
#include <string_view>

#include "DIRBase.h"
#include "Euit_Parm.h"
#include "Euit_Tag.h"
#include "ZQRC.h"

class ZQ_Obj;

// Applies one instance parameter to the object; throws a failure.
using SetRule = void (*)(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
// Creates (isNew 1) or updates the object; a non-zero code fails the store.
using StoreRule = ZQRC (*)(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew);
// Relates the target's object to this_obj; throws a failure.
using RelRule = void (*)(DIRBase*& this_obj, ZQ_Obj* target);
// True when the import log must not show the value of parm, one of the
// instance's parameters.
using LogMask = bool (*)(const Euit_Tag& instance, const Euit_Parm& parm);

// The rule that does nothing, for parameters and relations that a type
// accepts without effect.
void empty_set_rule(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm);
void empty_rel_rule(DIRBase*& this_obj, ZQ_Obj* target);

struct ObjectRules {
    DIRBase::objectType type;
    // The key parameter names (exact, case-sensitive), unused ones null.
    std::array<const char*, 4> keys;
    SetRule set = nullptr;
    StoreRule store = nullptr;
    RelRule addRel = nullptr;
    LogMask hidesValue = nullptr;

    bool isKey(const ZQSTRING& name) const;
};

struct RelationRules {
    int relType;
    // The object type whose key names and store rule the relation end takes.
    DIRBase::objectType setupType;
    // The object type the end stands for (0 for the column-link roles).
    DIRBase::objectType objType;
    bool keepsStore;  // false where the end stores nothing of its own
    RelRule addRel = nullptr;
};

// The entry of a type or kind; null for a number outside the tables.
const ObjectRules* objectRules(int type);
const RelationRules* relationRules(int relType);
