#include "importrules.h"

#include "NameNType.h"
#include "agentsiterules.h"
#include "aliasschedulerules.h"
#include "columnlinkrules.h"
#include "groupsubjectrules.h"
#include "keyrules.h"
#include "maprules.h"
#include "processrules.h"
#include "programrules.h"
#include "sourcerules.h"
#include "starschemarules.h"
#include "steprules.h"
#include "tablerules.h"
#include "userrules.h"

namespace {

using T = DIRBase;

constexpr ObjectRules kObjectRules[] = {
    {.type = T::BusinessViewType,
     .keys = {"NAME"},
     .set = BusinessView_set,
     .store = BusinessView_store,
     .addRel = BusinessView_addRel},
    // An alias and a schedule are created by their owner's relation.
    {.type = T::BVAliasType, .keys = {"NAME"}, .set = BVAlias_set},
    {.type = T::BVScheduleType,
     .keys = {"NAME", "SCHTYPE", "SCHTIME"},
     .set = BVSchedule_set},
    {.type = T::InformationResourceType,
     .keys = {"NAME", "DBNAME"},
     .set = InformationResource_set,
     .store = InformationResource_store,
     .addRel = InformationResource_addRel},
    {.type = T::DataResourceType,
     .keys = {"DBNAME", "OWNER", "TABLES"},
     .set = DataResource_set,
     .addRel = DataResource_addRel},
    {.type = T::AttributeType,
     .keys = {"DBNAME", "OWNER", "TABLES", "COLUMNS"},
     .set = Attribute_set},
    {.type = T::SecurityGroupType,
     .keys = {"NAME"},
     .set = SecurityGroup_set,
     .store = SecurityGroup_store,
     .addRel = SecurityGroup_addRel},
    // A map is created by its step's relation.
    {.type = T::MapType, .keys = {"MAPBVNAM", "MAPSEQNO"}, .set = Map_set, .addRel = Map_addRel},
    // A relation from a user is accepted and relates nothing.
    {.type = T::ZQUserType,
     .keys = {"USRID"},
     .set = User_set,
     .store = User_store,
     .addRel = empty_rel_rule},
    {.type = T::AgentSiteType, .keys = {"NAME"}, .set = AgentSite_set, .store = AgentSite_store},
    // A step creates its program instance, whose own parameters are ignored.
    {.type = T::AggreFuncType,
     .keys = {"PGMUNKEY"},
     .set = empty_set_rule,
     .addRel = AggreFunc_addRel},
    // A link has no relation rule: its columns come through its roles.
    {.type = T::AttributeLinkType,
     .keys = {"ATLDIRID"},
     .set = AttributeLink_set,
     .store = AttributeLink_store},
    {.type = T::UserFunctionType,
     .keys = {"NAME"},
     .set = UserFunction_set,
     .store = UserFunction_store},
    {.type = T::ProgFuncType,
     .keys = {"NAME"},
     .set = ProgFunc_set,
     .store = ProgFunc_store,
     .addRel = ProgFunc_addRel},
    {.type = T::ProgParmType,
     .keys = {"PRMID"},
     .set = ProgParm_set,
     .store = ProgParm_store,
     .hidesValue = ProgParm_hidesValue},
    {.type = T::UDPGroupingType,
     .keys = {"NAME"},
     .set = UDPGroup_set,
     .store = UDPGroup_store,
     .addRel = UDPGroup_addRel},
    {.type = T::PrimaryKeyType,
     .keys = {"KEYID"},
     .set = Key_set,
     .addRel = PrimaryKey_addRel},
    {.type = T::ForeignKeyType,
     .keys = {"KEYID"},
     .set = Key_set,
     .addRel = ForeignKey_addRel},
    {.type = T::KeyMapType,
     .keys = {"MAPID"},
     .set = KeyMap_set,
     .store = KeyMap_store,
     .addRel = KeyMap_addRel},
    {.type = T::SubjectType,
     .keys = {"NAME"},
     .set = Subject_set,
     .store = Subject_store,
     .addRel = Subject_addRel},
    {.type = T::ProcessType,
     .keys = {"NAME"},
     .set = Process_set,
     .store = Process_store,
     .addRel = Process_addRel},
    {.type = T::StarSchemaType,
     .keys = {"NAME"},
     .set = StarSchema_set,
     .store = StarSchema_store,
     .addRel = StarSchema_addRel},
    {.type = T::OLAPCubeType,
     .keys = {"NAME"},
     .set = OLAPCube_set,
     .store = OLAPCube_store,
     .addRel = OLAPCube_addRel},
    {.type = T::DRCorrelationType,
     .keys = {"KEYID"},
     .set = Correlnm_set,
     .store = Correlnm_store,
     .addRel = Correlnm_addRel},
};

using K = NameNType2;

// A relation kind with its rule. The column map and key map roles store
// nothing of their own, nor do the column-link roles, which stand for no
// object type.
constexpr RelationRules role(int relType, DIRBase::objectType setupType, RelRule addRel) {
    const bool linkRole = relType == K::ATLATTR1 || relType == K::ATLATTR2;
    return {.relType = relType,
            .setupType = setupType,
            .objType = linkRole ? T::NoType : setupType,
            .keepsStore = !linkRole && setupType != T::MapType && setupType != T::KeyMapType,
            .addRel = addRel};
}

constexpr RelationRules kRelationRules[] = {
    role(K::BVPARENT, T::BusinessViewType, BVparent_add),
    role(K::BVOUTTBL, T::BusinessViewType, BVouttbl_add),
    role(K::BVINPTBL, T::BusinessViewType, BVinptbl_add),
    role(K::BVUDPOUT, T::BusinessViewType, BVudpout_add),
    role(K::BVPREBV, T::BusinessViewType, empty_rel_rule),
    role(K::BVPOSTBV, T::BusinessViewType, BVpostbv_add),
    role(K::BVFAILBV, T::BusinessViewType, BVfailbv_add),
    role(K::BVNTFYSG, T::BusinessViewType, BVntfysg_add),
    role(K::BVHIDTBL, T::BusinessViewType, BVhidtbl_add),
    role(K::MAPINCOL, T::MapType, Mapincol_add),
    role(K::MAPOTCOL, T::MapType, Mapotcol_add),
    role(K::SCGSRCIR, T::SecurityGroupType, Scgsrcir_add),
    role(K::SCGTARIR, T::SecurityGroupType, Scgtarir_add),
    role(K::ATLATTR1, T::AttributeLinkType, Atlattr1_add),
    role(K::ATLATTR2, T::AttributeLinkType, Atlattr2_add),
    role(K::MAPPCOL, T::KeyMapType, Mappcol_add),
    role(K::MAPFCOL, T::KeyMapType, Mapfcol_add),
    role(K::BVSRCIR, T::BusinessViewType, BVsrcir_add),
    role(K::BVTARIR, T::BusinessViewType, BVtarir_add),
    role(K::PRPOSTBV, T::ProcessType, PRpostbv_add),
    role(K::PRFAILBV, T::ProcessType, PRfailbv_add),
    role(K::PRPOSTPR, T::ProcessType, PRpostpr_add),
    role(K::PRFAILPR, T::ProcessType, PRfailpr_add),
    role(K::PRUCONPR, T::ProcessType, PRuconpr_add),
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
