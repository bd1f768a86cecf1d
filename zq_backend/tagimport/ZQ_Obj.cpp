/*
 * Runs the rules of the two rule tables on objects that the object index holds. A constructor
 * picks the rules, the collected keys together with a type find the index entry, and the object
 * then goes through set_attribute and validate, or through add_relation as one of two ends. A
 * ZQ_Obj stands for a single instance or relation end, so what later tag sets need, such as a
 * subject's process or a key's column maps, is kept in the index entries' related and keyMapList
 * fields. lookUpTarget reads these before the relation rule runs and afterRelation updates them
 * after it.
 */
#include "ZQ_Obj.h"

#include "Euit_List.h"
#include "RelationCollectionBase.h"
#include "importrun.h"
#include "tagcodes.h"

namespace {

using T = DIRBase;

ZQRC objFailure(int code, const char* method, const FailureTokens& tokens = {}) {
    return tagFailure(code, tagcode::kObjModule, method, tokens);
}

// The classes that validate stores: those not stored through an owner.
bool storedOnValidation(DIRBase::objectType type) {
    switch (type) {
        case T::BusinessViewType:
        case T::InformationResourceType:
        case T::SecurityGroupType:
        case T::ZQUserType:
        case T::AgentSiteType:
        case T::AttributeLinkType:
        case T::ProgFuncType:
        case T::UDPGroupingType:
        case T::SubjectType:
        case T::ProcessType:
        case T::StarSchemaType:
        case T::OLAPCubeType:
        case T::DRCorrelationType: return true;
        default: return false;
    }
}

// The create flag of a relation target's lookup: the pairs whose target is
// defined by its own object tag set earlier in the file.
int targetCreateFlag(DIRBase::objectType source, DIRBase::objectType target) {
    if (source == T::ProgFuncType && target == T::AggreFuncType) return 1;
    if (source == T::ForeignKeyType && target == T::PrimaryKeyType) return 1;
    if (source == T::KeyMapType && target == T::AttributeType) return 1;
    if (source == T::DataResourceType && (target == T::PrimaryKeyType || target == T::ForeignKeyType)) return 1;
    return 0;
}

}  // namespace

ZQ_Obj::ZQ_Obj(DIRBase::objectType tag_obj) : objType(tag_obj), objectRules_(objectRules(tag_obj)) {
    if (objectRules_ == nullptr)
        throw objFailure(tagcode::kNoDispatch, "ZQ_Obj::ZQ_Obj(qmdobj)", {ZQSTRING::number(tag_obj)});
    storeRule = objectRules_->store;
    relRule = objectRules_->addRel;
}

ZQ_Obj::ZQ_Obj(NameNType2::relobjType rel_obj) : isRelation(true), relType(rel_obj) {
    relationRules_ = relationRules(rel_obj);
    if (relationRules_ == nullptr)
        throw objFailure(tagcode::kNoDispatch, "ZQ_Obj::ZQ_Obj(relobj)", {ZQSTRING::number(rel_obj)});
    // The setup type supplies the key names, the set rule and the store rule, while objType comes
    // from the relation row and may differ. Where the row does not keep the store rule, storeRule
    // stays null and store_obj writes nothing for this end.
    objectRules_ = objectRules(relationRules_->setupType);
    objType = relationRules_->objType;
    storeRule = relationRules_->keepsStore ? objectRules_->store : nullptr;
    relRule = relationRules_->addRel;
}

bool ZQ_Obj::hidesValue(const Euit_Tag& instance, const Euit_Parm& parm) const {
    return objectRules_->hidesValue != nullptr && objectRules_->hidesValue(instance, parm);
}

ZQSTRING ZQ_Obj::typeText() const {
    return isRelation ? NameNType2::relobjTypeToTypeName(relType) : DIRBase::objectTypeToString(objType);
}

// A relation end made from a kind is found under the class that owns the role, not under objType.
// Source entries must therefore be looked up with this type, as store_obj and afterRelation do.
DIRBase::objectType ZQ_Obj::lookupType() const {
    return isRelation ? NameNType2::DIRBaseFromRelType(relType) : objType;
}

void ZQ_Obj::check_key(const Euit_Parm& parm) {
    if (objectRules_->isKey(parm.name())) add_key(parm);
}

void ZQ_Obj::add_key(const Euit_Parm& parm) { keyList.append(Euit_Parm(parm)); }

void ZQ_Obj::set_attribute(const Euit_Parm& curr_parm) {
    Euit_List& index = Euit_List::instance();
    // The lookup takes keyList as it stands at the first parameter, and later calls reuse the
    // object. So check_key must have seen all the instance's parameters before the first
    // set_attribute.
    if (this_obj == nullptr) {
        this_obj = index.get(objType, keyList, 1);
        indexState = index.getState(objType, keyList);
    }
    if (this_obj == nullptr) throw objFailure(tagcode::kNoIndexObject, "ZQ_Obj::set_attribute");
    objectRules_->set(this, this_obj, curr_parm);
}

ZQRC ZQ_Obj::validate() {
    import_log("   validating object: " + typeText());
    return storedOnValidation(objType) ? store_obj() : ZQRC();
}

// Looks the object up afresh with create flag 0, replacing this_obj and indexState. New calls the
// store rule with 1 and Existing with 0; a state other than these and Referenced returns success
// without a write.
ZQRC ZQ_Obj::store_obj() {
    Euit_List& index = Euit_List::instance();
    const DIRBase::objectType type = lookupType();
    this_obj = index.get(type, keyList, 0);
    indexState = index.getState(type, keyList);
    if (indexState == Euit_List::Referenced)
        return objFailure(tagcode::kOnlyReferenced, "ZQ_Obj::store_obj", {typeText(), keyList.toString()});
    if (storeRule == nullptr || (indexState != Euit_List::New && indexState != Euit_List::Existing)) return ZQRC();
    const ZQRC rc = storeRule(this, this_obj, indexState == Euit_List::New ? 1 : 0);
    if (rc != 0) return objFailure(tagcode::kStoreFailed, "ZQ_Obj::store_obj", {this_obj->getName()});
    // Reached only after the rule succeeded, so a failed store never marks the entry as stored.
    index.setCreatedFlag(type, keyList);
    return ZQRC();
}

// Runs on the target, with the source passed in; source.this_obj must be set already, which
// add_relation ensures by storing the source first. The branches decide which entry remembers
// what, by the pair of types.
void ZQ_Obj::lookUpTarget(ZQ_Obj& source) {
    Euit_List& index = Euit_List::instance();
    this_obj = index.get(objType, keyList, targetCreateFlag(source.objType, objType));
    indexState = index.getState(objType, keyList);
    if (this_obj == nullptr) throw objFailure(tagcode::kNoIndexObject, "ZQ_Obj::add_relation");
    Euit_List::Entry* own = index.find(objType, keyList);
    Euit_List::Entry* sourceEntry = index.find(source.lookupType(), source.keyList);
    const auto s = source.objType;
    if (s == T::ProgFuncType && objType == T::AggreFuncType) {
        // The aggregate function's entry remembers its program; a later relation from another type
        // of source can read it back through the last branch.
        own->related = source.this_obj;
    } else if ((s == T::ForeignKeyType && objType == T::PrimaryKeyType) ||
               (s == T::KeyMapType && objType == T::AttributeType)) {
        // Here the source's entry remembers the target: a foreign key its primary key, a key map
        // its column.
        if (sourceEntry != nullptr) sourceEntry->related = this_obj;
    } else if (s == T::DataResourceType && (objType == T::PrimaryKeyType || objType == T::ForeignKeyType)) {
        // The table's rule needs what earlier relations left in the key's entry: the primary key
        // that a foreign key refers to, and the key maps that afterRelation gathered. The list is
        // the entry's own, not a copy.
        if (objType == T::ForeignKeyType) related = own->related;
        keyMapList = &own->keyMapList;
    } else if ((s == T::SubjectType && (objType == T::BusinessViewType || objType == T::SecurityGroupType)) ||
               (s == T::BusinessViewType && objType == T::DataResourceType)) {
        // A subject's process travels down this way: from the subject's entry to its steps and
        // groups, and from a step's entry to the step's tables.
        related = sourceEntry != nullptr ? sourceEntry->related : nullptr;
    } else {
        related = own->related;
    }
}

void ZQ_Obj::afterRelation(ZQ_Obj& target) {
    Euit_List& index = Euit_List::instance();
    Euit_List::Entry* own = index.find(lookupType(), keyList);
    Euit_List::Entry* targetEntry = index.find(target.objType, target.keyList);
    if ((objType == T::PrimaryKeyType || objType == T::ForeignKeyType) && target.objType == T::KeyMapType) {
        if (own == nullptr) return;
        // Gathered here while the key is the source, for the later relation in which a table is
        // the source and this key the target.
        own->keyMapList.push_back(target.this_obj);
        keyMapList = &own->keyMapList;
    } else if (objType == T::DataResourceType && target.objType == T::PrimaryKeyType) {
        // The key as the table now holds it replaces the imported object.
        RelationCollectionBase* keys = this_obj->getCollection("DR_TO_PrimaryKey_Rel", 0);
        ZQRC rc;
        DIRBase* key = keys != nullptr ? keys->getFirstBase(rc) : nullptr;
        if (key != nullptr && targetEntry != nullptr) targetEntry->object = key;
    } else if (objType == T::SubjectType && target.objType == T::BusinessViewType) {
        // The subject's rule has set target.related to the step's process by now. If step A gets
        // new process P1, the subject's entry holds P1 and step B, having none of its own, joins
        // it. If B already belongs to P2, the entry changes to P2 for the steps that follow.
        if (own != nullptr) own->related = target.related;
        if (targetEntry != nullptr) targetEntry->related = target.related;
    }
}

// The order matters: the relation rule needs a stored source, a target that has been looked up
// and, unless the owner creates it, a stored target. A failure at any step throws and leaves the
// remaining steps undone.
void ZQ_Obj::add_relation(ZQ_Obj& target_inst) {
    import_log("   SourceKeys: " + keyList.toString());
    import_log("   TargetKeys: " + target_inst.keyList.toString());
    if (ZQRC rc = store_obj(); rc != 0) throw rc;
    target_inst.lookUpTarget(*this);
    // An owner that creates its targets itself (step, source, table) stores
    // them in its relation rule.
    const bool ownerStores = !isRelation && (objType == T::BusinessViewType || objType == T::InformationResourceType ||
                                             objType == T::DataResourceType);
    if ((target_inst.indexState == Euit_List::New || target_inst.indexState == Euit_List::Existing) && !ownerStores) {
        if (ZQRC rc = target_inst.store_obj(); rc != 0) throw rc;
    }
    // Types without a relation rule, such as agent sites, can be targets but not sources.
    if (relRule == nullptr)
        throw objFailure(tagcode::kRelationTarget, "ZQ_Obj::add_relation",
                         {DIRBase::objectTypeToString(objType), DIRBase::objectTypeToString(target_inst.objType)});
    relRule(this_obj, &target_inst);
    // Must follow the rule, since it reads what the rule has set in the target and the collections
    // the rule may have changed.
    afterRelation(target_inst);
    import_log("   add_relation done.");
}
