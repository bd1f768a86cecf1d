#include "importrules.h"

#include "NameNType.h"
#include "sourcerules.h"

namespace {

using T = DIRBase;

// A type whose import rules belong to a family not built yet.
constexpr ObjectRules notYet(DIRBase::objectType type, std::array<const char*, 4> keys, const char* family) {
    return {.type = type, .keys = keys, .family = family};
}

constexpr ObjectRules kObjectRules[] = {
    notYet(T::BusinessViewType, {"NAME"}, "steps"),
    notYet(T::BVAliasType, {"NAME"}, "step aliases and schedules"),
    notYet(T::BVScheduleType, {"NAME", "SCHTYPE", "SCHTIME"}, "step aliases and schedules"),
    {.type = T::InformationResourceType,
     .keys = {"NAME", "DBNAME"},
     .set = InformationResource_set,
     .store = InformationResource_store,
     .addRel = InformationResource_addRel,
     .family = "sources"},
    notYet(T::DataResourceType, {"DBNAME", "OWNER", "TABLES"}, "tables and columns"),
    notYet(T::AttributeType, {"DBNAME", "OWNER", "TABLES", "COLUMNS"}, "tables and columns"),
    notYet(T::SecurityGroupType, {"NAME"}, "users and security groups"),
    notYet(T::MapType, {"MAPBVNAM", "MAPSEQNO"}, "column maps"),
    notYet(T::ZQUserType, {"USRID"}, "users and security groups"),
    notYet(T::AgentSiteType, {"NAME"}, "agent sites"),
    notYet(T::AggreFuncType, {"PGMUNKEY"}, "programs and program parameters"),
    notYet(T::AttributeLinkType, {"ATLDIRID"}, "column links"),
    notYet(T::UserFunctionType, {"NAME"}, "users and security groups"),
    notYet(T::ProgFuncType, {"NAME"}, "programs and program parameters"),
    notYet(T::ProgParmType, {"PRMID"}, "programs and program parameters"),
    notYet(T::UDPGroupingType, {"NAME"}, "program groups and subjects"),
    notYet(T::PrimaryKeyType, {"KEYID"}, "keys and key maps"),
    notYet(T::ForeignKeyType, {"KEYID"}, "keys and key maps"),
    notYet(T::KeyMapType, {"MAPID"}, "keys and key maps"),
    notYet(T::SubjectType, {"NAME"}, "program groups and subjects"),
    notYet(T::ProcessType, {"NAME"}, "processes"),
    notYet(T::StarSchemaType, {"NAME"}, "star schemas, cubes and correlations"),
    notYet(T::OLAPCubeType, {"NAME"}, "star schemas, cubes and correlations"),
    notYet(T::DRCorrelationType, {"KEYID"}, "star schemas, cubes and correlations"),
};

using K = NameNType2;

// A relation kind whose rule belongs to a family not built yet. The column
// map and key map roles store nothing of their own, nor do the column-link
// roles, which stand for no object type.
constexpr RelationRules role(int relType, DIRBase::objectType setupType, const char* family) {
    const bool linkRole = relType == K::ATLATTR1 || relType == K::ATLATTR2;
    return {.relType = relType,
            .setupType = setupType,
            .objType = linkRole ? T::NoType : setupType,
            .keepsStore = !linkRole && setupType != T::MapType && setupType != T::KeyMapType,
            .family = family};
}

constexpr RelationRules kRelationRules[] = {
    role(K::BVPARENT, T::BusinessViewType, "steps"),
    role(K::BVOUTTBL, T::BusinessViewType, "steps"),
    role(K::BVINPTBL, T::BusinessViewType, "steps"),
    role(K::BVUDPOUT, T::BusinessViewType, "steps"),
    role(K::BVPREBV, T::BusinessViewType, "steps"),
    role(K::BVPOSTBV, T::BusinessViewType, "steps"),
    role(K::BVFAILBV, T::BusinessViewType, "steps"),
    role(K::BVNTFYSG, T::BusinessViewType, "steps"),
    role(K::BVHIDTBL, T::BusinessViewType, "steps"),
    role(K::MAPINCOL, T::MapType, "column maps"),
    role(K::MAPOTCOL, T::MapType, "column maps"),
    role(K::SCGSRCIR, T::SecurityGroupType, "users and security groups"),
    role(K::SCGTARIR, T::SecurityGroupType, "users and security groups"),
    role(K::ATLATTR1, T::AttributeLinkType, "column links"),
    role(K::ATLATTR2, T::AttributeLinkType, "column links"),
    role(K::MAPPCOL, T::KeyMapType, "keys and key maps"),
    role(K::MAPFCOL, T::KeyMapType, "keys and key maps"),
    role(K::BVSRCIR, T::BusinessViewType, "steps"),
    role(K::BVTARIR, T::BusinessViewType, "steps"),
    role(K::PRPOSTBV, T::ProcessType, "processes"),
    role(K::PRFAILBV, T::ProcessType, "processes"),
    role(K::PRPOSTPR, T::ProcessType, "processes"),
    role(K::PRFAILPR, T::ProcessType, "processes"),
    role(K::PRUCONPR, T::ProcessType, "processes"),
};

}  // namespace

void empty_set_rule(ZQ_Obj*, DIRBase*&, const Euit_Parm&) {}

void empty_rel_rule(DIRBase*&, ZQ_Obj*) {}

bool ObjectRules::isKey(const ZQSTRING& name) const {
    for (const char* key : keys)
        if (key != nullptr && name == ZQSTRING(key)) return true;
    return false;
}

const ObjectRules* objectRules(int type) {
    for (const ObjectRules& rules : kObjectRules)
        if (rules.type == type) return &rules;
    return nullptr;
}

const RelationRules* relationRules(int relType) {
    for (const RelationRules& rules : kRelationRules)
        if (rules.relType == relType) return &rules;
    return nullptr;
}
