// ZQ_Obj: one object instance of a tag file, or one end of one relation: it
// collects the key parameters, gets its metadata object from the object index
// (Euit_List), applies the instance parameters through its type's set rule,
// stores the object and relates it to another ZQ_Obj (importrules.h).
//
// The driver uses it in one of two ways, on which the rules rely:
//   object:   ZQ_Obj(type); check_key per INSTANCE parameter; set_attribute
//             per INSTANCE parameter, in file order; validate.
//   relation: ZQ_Obj(kind or type) for source and target; check_key per
//             SOURCEKEY (TARGETKEY) sub-parameter; source.add_relation(target).
// Failures are thrown as ZQRC (module "EUIZQOBJ"), except store_obj's and
// validate's, which are returned.
#pragma once

#include <vector>

#include "DIRBase.h"
#include "Euit_ParmList.h"
#include "NameNType.h"
#include "ZQRC.h"
#include "importrules.h"

class ProgType;

class ZQ_Obj {
public:
    // From an object type; throws 13220 ("ZQ_Obj::ZQ_Obj(qmdobj)") for a
    // type outside the object table.
    explicit ZQ_Obj(DIRBase::objectType tag_obj);
    // From a relation kind; throws 13220 ("ZQ_Obj::ZQ_Obj(relobj)") for a
    // kind outside the relation table.
    explicit ZQ_Obj(NameNType2::relobjType rel_obj);
    ZQ_Obj(const ZQ_Obj&) = delete;
    ZQ_Obj& operator=(const ZQ_Obj&) = delete;

    // True when the import log must not show parm's value (a secret); the
    // instance is the object tag set's INSTANCE tag.
    bool hidesValue(const Euit_Tag& instance, const Euit_Parm& parm) const;

    // Keeps a copy of the parameter when it is a key parameter of the type.
    void check_key(const Euit_Parm& parm);
    void add_key(const Euit_Parm& parm);

    // Binds the object through the index on first use (create flag 1), then
    // applies the parameter by the set rule. Throws 13226 and the rule's
    // failures.
    void set_attribute(const Euit_Parm& curr_parm);

    // Logs the validation line and stores the objects of the top-level
    // classes (store_obj's result); success for the others.
    ZQRC validate();

    // Creates or updates the object through the store rule and marks it
    // stored in the index: 13224 for an object only referenced, 13223 when
    // the rule fails.
    ZQRC store_obj();

    // Relates this (the source) to target_inst by the source's relation
    // rule, after storing the source and looking the target up; throws.
    void add_relation(ZQ_Obj& target_inst);

    // What the rules read and set.
    void setRelated(DIRBase* object) { related = object; }
    void setProgType(ProgType* type) { progType = type; }
    void setSideFileLength(long length) { sideFileLength = length; }
    std::vector<DIRBase*>* getKeyMapList() const { return keyMapList; }
    void setKeyMapList(std::vector<DIRBase*>* list) { keyMapList = list; }
    // The class name of the type, or the relation kind's name.
    ZQSTRING typeText() const;

    bool isRelation = false;
    DIRBase::objectType objType = DIRBase::NoType;
    int relType = 0;
    DIRBase* this_obj = nullptr;   // owned by the object index
    int indexState = 0;
    Euit_ParmList keyList;
    DIRBase* related = nullptr;    // not owned
    ProgType* progType = nullptr;  // not owned
    std::vector<DIRBase*>* keyMapList = nullptr;  // the index entry's
    long sideFileLength = 0;  // announced by SAPPARML or RZTSQLEN for a side file

private:
    // The object type under which the object is stored and looked up.
    DIRBase::objectType lookupType() const;
    // Looks this end up (as a relation target) and moves related objects
    // between the index entries and the ZQ_Obj, by the pair of types.
    void lookUpTarget(ZQ_Obj& source);
    void afterRelation(ZQ_Obj& target);

    const ObjectRules* objectRules_ = nullptr;      // the object type's, or the relation end's setup type's
    const RelationRules* relationRules_ = nullptr;  // a relation end's
    StoreRule storeRule = nullptr;
    RelRule relRule = nullptr;
};
