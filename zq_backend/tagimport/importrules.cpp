#include "importrules.h"

#include "NameNType.h"
#include "agentsiterules.h"
#include "columnlinkrules.h"
#include "groupsubjectrules.h"
#include "keyrules.h"
#include "programrules.h"
#include "sourcerules.h"
#include "starschemarules.h"
#include "tablerules.h"
#include "userrules.h"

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
    {.type = T::DataResourceType,
     .keys = {"DBNAME", "OWNER", "TABLES"},
     .set = DataResource_set,
     .addRel = DataResource_addRel,
     .family = "tables and columns"},
    {.type = T::AttributeType,
     .keys = {"DBNAME", "OWNER", "TABLES", "COLUMNS"},
     .set = Attribute_set,
     .family = "tables and columns"},
    {.type = T::SecurityGroupType,
     .keys = {"NAME"},
     .set = SecurityGroup_set,
     .store = SecurityGroup_store,
     .addRel = SecurityGroup_addRel,
     .family = "users and security groups"},
    notYet(T::MapType, {"MAPBVNAM", "MAPSEQNO"}, "column maps"),
    // A relation from a user is accepted and relates nothing.
    {.type = T::ZQUserType,
     .keys = {"USRID"},
     .set = User_set,
     .store = User_store,
     .addRel = empty_rel_rule,
     .family = "users and security groups"},
    {.type = T::AgentSiteType, .keys = {"NAME"}, .set = AgentSite_set, .store = AgentSite_store, .family = "agent sites"},
    // A step creates its program instance: they come with the steps' rules.
    notYet(T::AggreFuncType, {"PGMUNKEY"}, "steps"),
    // A link has no relation rule: its columns come through its roles.
    {.type = T::AttributeLinkType,
     .keys = {"ATLDIRID"},
     .set = AttributeLink_set,
     .store = AttributeLink_store,
     .family = "column links"},
    {.type = T::UserFunctionType,
     .keys = {"NAME"},
     .set = UserFunction_set,
     .store = UserFunction_store,
     .family = "users and security groups"},
    {.type = T::ProgFuncType,
     .keys = {"NAME"},
     .set = ProgFunc_set,
     .store = ProgFunc_store,
     .addRel = ProgFunc_addRel,
     .family = "programs and program parameters"},
    {.type = T::ProgParmType,
     .keys = {"PRMID"},
     .set = ProgParm_set,
     .store = ProgParm_store,
     .family = "programs and program parameters",
     .hidesValue = ProgParm_hidesValue},
    {.type = T::UDPGroupingType,
     .keys = {"NAME"},
     .set = UDPGroup_set,
     .store = UDPGroup_store,
     .addRel = UDPGroup_addRel,
     .family = "program groups and subjects"},
    {.type = T::PrimaryKeyType,
     .keys = {"KEYID"},
     .set = Key_set,
     .addRel = PrimaryKey_addRel,
     .family = "keys and key maps"},
    {.type = T::ForeignKeyType,
     .keys = {"KEYID"},
     .set = Key_set,
     .addRel = ForeignKey_addRel,
     .family = "keys and key maps"},
    {.type = T::KeyMapType,
     .keys = {"MAPID"},
     .set = KeyMap_set,
     .store = KeyMap_store,
     .addRel = KeyMap_addRel,
     .family = "keys and key maps"},
    {.type = T::SubjectType,
     .keys = {"NAME"},
     .set = Subject_set,
     .store = Subject_store,
     .addRel = Subject_addRel,
     .family = "program groups and subjects"},
    notYet(T::ProcessType, {"NAME"}, "processes"),
    {.type = T::StarSchemaType,
     .keys = {"NAME"},
     .set = StarSchema_set,
     .store = StarSchema_store,
     .addRel = StarSchema_addRel,
     .family = "star schemas, cubes and correlations"},
    {.type = T::OLAPCubeType,
     .keys = {"NAME"},
     .set = OLAPCube_set,
     .store = OLAPCube_store,
     .addRel = OLAPCube_addRel,
     .family = "star schemas, cubes and correlations"},
    {.type = T::DRCorrelationType,
     .keys = {"KEYID"},
     .set = Correlnm_set,
     .store = Correlnm_store,
     .addRel = Correlnm_addRel,
     .family = "star schemas, cubes and correlations"},
};

using K = NameNType2;

// A relation kind without its rule (withRule adds it). The column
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

constexpr RelationRules withRule(RelationRules rules, RelRule addRel) {
    rules.addRel = addRel;
    return rules;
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
    withRule(role(K::SCGSRCIR, T::SecurityGroupType, "users and security groups"), Scgsrcir_add),
    withRule(role(K::SCGTARIR, T::SecurityGroupType, "users and security groups"), Scgtarir_add),
    withRule(role(K::ATLATTR1, T::AttributeLinkType, "column links"), Atlattr1_add),
    withRule(role(K::ATLATTR2, T::AttributeLinkType, "column links"), Atlattr2_add),
    withRule(role(K::MAPPCOL, T::KeyMapType, "keys and key maps"), Mappcol_add),
    withRule(role(K::MAPFCOL, T::KeyMapType, "keys and key maps"), Mapfcol_add),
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
