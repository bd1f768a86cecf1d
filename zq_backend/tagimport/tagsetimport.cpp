#include "tagsetimport.h"

#include "Euit_List.h"
#include "NameNType.h"
#include "ZQ_Obj.h"
#include "connectitems.h"
#include "importrun.h"
#include "masking.h"
#include "qmdtrace.h"
#include "tagcodes.h"

namespace {

ZQRC failure(int code, const char* method, const FailureTokens& tokens = {}) {
    return tagFailure(code, tagcode::kDriverModule, method, tokens);
}

const Euit_Parm* parmOf(const Euit_Tag* tag, const char* name) {
    return tag == nullptr ? nullptr : tag->find_parm(name);
}

// A control-information object tells whether the file carries the steps'
// schedules.
void noteControlInformation(const Euit_Tagset& tset) {
    const Euit_Parm* exported = parmOf(tset.find_tag(Euit_Tag::INSTANCE), "SCHEXP");
    if (exported != nullptr && exported->value() == u"Y") Euit_List::instance().setSchedulesExported(true);
}

// The log line of a parameter; a password in a connect string shows as
// "xxxxx" (a mask that tells nothing of its length), any other secret
// masked, and a value that the object's rules hide is not shown at all.
ZQSTRING parmLine(const ZQ_Obj& object, const Euit_Tag& instance, const Euit_Parm& parm) {
    const ZQSTRING value = object.hidesValue(instance, parm) ? ZQSTRING("xxxxx")
                                                             : maskConnectString(maskedPasswords(parm.value()));
    return "   parm: " + parm.name() + "(" + value + ")";
}

// An import object for a type name: by its object type, else by its
// relation kind (isKind).
std::unique_ptr<ZQ_Obj> importObject(int typeOrKind, bool isKind) {
    if (isKind) return std::make_unique<ZQ_Obj>(static_cast<NameNType2::relobjType>(typeOrKind));
    return std::make_unique<ZQ_Obj>(static_cast<DIRBase::objectType>(typeOrKind));
}

// The object type of a type name, else its relation kind; NoRelation for neither.
int typeOrKind(const ZQSTRING& name, bool& isKind) {
    const int type = NameNType::objTypeFromTypeName(name);
    isKind = type == 0;
    return isKind ? NameNType2::relobjTypeFromTypeName(name) : type;
}

// Applies the INSTANCE parameters of an object tag set; the warning noted
// for an object imported before is the result when the object validates.
ZQRC applyInstance(ZQ_Obj& object, const Euit_Tag& instance, const ZQSTRING& typeName) {
    for (const Euit_Parm& parm : instance.parms()) object.check_key(parm);
    ZQRC warning;
    if (Euit_List::instance().find(object.objType, object.keyList) != nullptr)
        warning = failure(tagcode::kDuplicateObject, "objinst_store", {typeName, object.keyList.toString()});
    for (const Euit_Parm& parm : instance.parms()) {
        import_log(parmLine(object, instance, parm));
        object.set_attribute(parm);
    }
    ZQRC rc = object.validate();
    return rc != 0 ? rc : warning;
}

// The import objects of a relation's two ends; none, with rc the result,
// for a relation that is not imported (rc success for one that is skipped
// on purpose, a warning or a failure otherwise).
struct RelationEnds {
    std::unique_ptr<ZQ_Obj> source, target;
    ZQRC rc;
};

RelationEnds ended(const ZQRC& rc) {
    RelationEnds ends;
    ends.rc = rc;
    return ends;
}

RelationEnds relationEnds(const Euit_Tag& reltype) {
    if (reltype.find_parm("TYPE") == nullptr) return ended(failure(tagcode::kNoRelationKind, "reltype_store"));
    const Euit_Parm* sourceType = reltype.find_parm("SOURCETYPE");
    if (sourceType == nullptr) return ended(failure(tagcode::kNoSourceType, "reltype_store"));
    const ZQSTRING& sourceName = sourceType->value();
    import_log("Relation source class: " + sourceName);
    if (sourceName == u"SYSTEM" || sourceName == u"INFORES") return {};
    bool sourceIsKind = false, targetIsKind = false;
    const int source = typeOrKind(sourceName, sourceIsKind);
    if (source == NameNType2::NoRelation)
        return ended(failure(tagcode::kUnknownSourceType, "reltype_store", {sourceName}));
    const Euit_Parm* targetType = reltype.find_parm("TARGETYPE");
    if (targetType == nullptr) return ended(failure(tagcode::kNoTargetType, "reltype_store"));
    import_log("Relation target class: " + targetType->value());
    const int target = typeOrKind(targetType->value(), targetIsKind);
    if (target == NameNType2::NoRelation)
        return ended(failure(tagcode::kUnknownTargetType, "reltype_store", {targetType->value()}));
    // Of the roles, only the key-map columns are relation targets.
    if (targetIsKind && target != NameNType2::MAPPCOL && target != NameNType2::MAPFCOL) return {};
    RelationEnds ends;
    ends.source = importObject(source, sourceIsKind);
    ends.target = importObject(target, targetIsKind);
    return ends;
}

// Offers every sub-parameter of a SOURCEKEY or TARGETKEY as a key.
void offerKeys(ZQ_Obj& end, const Euit_Parm& key) {
    for (std::size_t i = 0; i < key.subparm_count(); ++i) end.check_key(key.get_ith_subparm(i));
}

}  // namespace

ZQRC objinst_store(const Euit_Tagset& tset) {
    QmdTrace trace("objinst_store(Euit_Tagset *tset)");
    const Euit_Tag* objectTag = tset.find_tag(Euit_Tag::OBJECT);
    if (objectTag == nullptr) return failure(tagcode::kNoObjectTag, "objinst_store");
    const Euit_Parm* type = objectTag->find_parm("TYPE");
    if (type == nullptr) return failure(tagcode::kNoObjectType, "objinst_store");
    const ZQSTRING typeName = type->value();
    import_log("Importing tag object: " + typeName);
    if (NameNType::skippedOnImport(typeName)) return ZQRC();
    const DIRBase::objectType objType = NameNType::objTypeFromTypeName(typeName);
    if (objType == DIRBase::NoType) {
        if (NameNType2::relobjTypeFromTypeName(typeName) == NameNType2::NoRelation)
            return failure(tagcode::kUnknownObjectType, "objinst_store", {typeName});
        if (typeName == u"CTRLINFO") noteControlInformation(tset);
        return ZQRC();  // role instances are no objects of their own
    }
    ZQ_Obj object(objType);
    const Euit_Tag* instance = tset.find_tag(Euit_Tag::INSTANCE);
    if (instance == nullptr) return failure(tagcode::kNoInstanceTag, "objinst_store", {typeName});
    return applyInstance(object, *instance, typeName);
}

ZQRC reltype_store(const Euit_Tagset& tset) {
    QmdTrace trace("reltype_store(Euit_Tagset\t*tset)");
    const Euit_Tag* reltype = tset.find_tag(Euit_Tag::RELTYPE);
    if (reltype == nullptr) return failure(tagcode::kNoRelTypeTag, "reltype_store");
    RelationEnds ends = relationEnds(*reltype);
    if (!ends.source) return ends.rc;
    const Euit_Tag* instance = tset.find_tag(Euit_Tag::INSTANCE);
    if (instance == nullptr) return failure(tagcode::kNoRelationInstance, "reltype_store");
    const Euit_Parm* sourceKey = instance->find_parm("SOURCEKEY");
    if (sourceKey == nullptr) return failure(tagcode::kNoSourceKey, "reltype_store");
    offerKeys(*ends.source, *sourceKey);
    const Euit_Parm* targetKey = instance->find_parm("TARGETKEY");
    if (targetKey == nullptr) return failure(tagcode::kNoTargetKey, "reltype_store");
    offerKeys(*ends.target, *targetKey);
    ends.source->add_relation(*ends.target);
    return ZQRC();
}
