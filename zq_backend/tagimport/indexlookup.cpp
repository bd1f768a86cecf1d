#include "indexlookup.h"

#include "AgentSite.h"
#include "AggreFunc.h"
#include "Attribute.h"
#include "AttributeLink.h"
#include "BVAlias.h"
#include "BVSchedule.h"
#include "BusinessView.h"
#include "DRCorrelation.h"
#include "DataResource.h"
#include "ForeignKey.h"
#include "InformationResource.h"
#include "KeyMap.h"
#include "Map.h"
#include "OLAPCube.h"
#include "PrimaryKey.h"
#include "Process.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "SecurityGroup.h"
#include "StarSchema.h"
#include "Subject.h"
#include "UDPGrouping.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "tagescapes.h"

namespace {

using T = DIRBase;

// A key value as the object holds it (decode_name).
ZQSTRING text(const Euit_ParmList& keys, const char* name) {
    ZQSTRING value = keys.getValue(name);
    return decode_name(value);
}

bool isDefaultKey(const ZQSTRING& name) { return name == ZQSTRING(kAbsentValue); }

// A class without a natural key: always a new object.
template <class C>
IndexLookup fresh() {
    return {.object = std::make_unique<C>(), .retrievable = false, .rc = {}};
}

// A class retrieved by its name in text form.
template <class C>
IndexLookup byName(const Euit_ParmList& keys) {
    auto object = std::make_unique<C>();
    ZQRC rc = object->retrieve(text(keys, "NAME"));
    return {.object = std::move(object), .retrievable = true, .rc = rc};
}

// A security group or agent site: "-99999" names the default one.
template <class C>
IndexLookup byNameOrDefault(const Euit_ParmList& keys) {
    auto object = std::make_unique<C>();
    const ZQSTRING name = text(keys, "NAME");
    ZQRC rc = isDefaultKey(name) ? object->retrieveDefault() : object->retrieve(name);
    return {.object = std::move(object), .retrievable = true, .rc = rc};
}

// The spellings of a table's name, in the order they are tried: owner and
// table as they stand, then quoted in turn.
std::vector<ZQSTRING> tableNames(const ZQSTRING& owner, const ZQSTRING& table) {
    const ZQSTRING quoted = u"\"" + table + u"\"";
    if (owner.empty()) return {table, quoted};
    const ZQSTRING quotedOwner = u"\"" + owner + u"\"";
    return {owner + u"." + table, owner + u"." + quoted, quotedOwner + u"." + table, quotedOwner + u"." + quoted};
}

IndexLookup table(const Euit_ParmList& keys) {
    auto object = std::make_unique<DataResource>();
    const ZQSTRING source = text(keys, "DBNAME");
    const ZQSTRING owner = keys.getValue("OWNER");
    ZQRC rc = retrieveTable(*object, source, owner, text(keys, "TABLES"));
    return {.object = std::move(object), .retrievable = true, .rc = rc};
}

IndexLookup column(const Euit_ParmList& keys) {
    auto object = std::make_unique<Attribute>();
    const ZQSTRING owner = keys.getValue("OWNER");
    const ZQSTRING tableName = owner.empty() ? text(keys, "TABLES") : owner + u"." + text(keys, "TABLES");
    DataResource owningTable;
    ZQRC rc = owningTable.retrieve(text(keys, "DBNAME"), tableName);
    if (rc == 0) rc = owningTable.retrieveAttribute(text(keys, "COLUMNS"), object.get());
    return {.object = std::move(object), .retrievable = true, .rc = rc};
}

IndexLookup user(const Euit_ParmList& keys) {
    auto object = std::make_unique<ZQUser>();
    ZQRC rc = object->retrieveByUserID(text(keys, "USRID"));
    return {.object = std::move(object), .retrievable = true, .rc = rc};
}

// A user function's name is used as read.
IndexLookup userFunction(const Euit_ParmList& keys) {
    auto object = std::make_unique<UserFunction>();
    ZQRC rc = object->retrieve(keys.getValue("NAME"));
    return {.object = std::move(object), .retrievable = true, .rc = rc};
}

// "Hidden" names the group of hidden programs.
IndexLookup programGroup(const Euit_ParmList& keys) {
    auto object = std::make_unique<UDPGrouping>();
    const ZQSTRING name = text(keys, "NAME");
    ZQRC rc = name == ZQSTRING("Hidden") ? object->retrieveByType(HIDDEN_GROUP) : object->retrieve(name);
    return {.object = std::move(object), .retrievable = true, .rc = rc};
}

}  // namespace

IndexLookup lookUpObject(DIRBase::objectType type, const Euit_ParmList& keys) {
    switch (type) {
        case T::BusinessViewType: return byName<BusinessView>(keys);
        case T::BVAliasType: return fresh<BVAlias>();
        case T::BVScheduleType: return fresh<BVSchedule>();
        case T::InformationResourceType: return byName<InformationResource>(keys);
        case T::DataResourceType: return table(keys);
        case T::AttributeType: return column(keys);
        case T::SecurityGroupType: return byNameOrDefault<SecurityGroup>(keys);
        case T::MapType: return fresh<Map>();
        case T::ZQUserType: return user(keys);
        case T::AgentSiteType: return byNameOrDefault<AgentSite>(keys);
        case T::AggreFuncType: return fresh<AggreFunc>();
        case T::AttributeLinkType: return fresh<AttributeLink>();
        case T::UserFunctionType: return userFunction(keys);
        case T::ProgFuncType: return byName<ProgFunc>(keys);
        case T::ProgParmType: return fresh<ProgParm>();
        case T::UDPGroupingType: return programGroup(keys);
        case T::PrimaryKeyType: return fresh<PrimaryKey>();
        case T::ForeignKeyType: return fresh<ForeignKey>();
        case T::KeyMapType: return fresh<KeyMap>();
        case T::SubjectType: return byName<Subject>(keys);
        case T::ProcessType: return byName<Process>(keys);
        case T::StarSchemaType: return byName<StarSchema>(keys);
        case T::OLAPCubeType: return byName<OLAPCube>(keys);
        case T::DRCorrelationType: return fresh<DRCorrelation>();
        default: return {};
    }
}

ZQRC retrieveTable(DataResource& table, const ZQSTRING& source, const ZQSTRING& owner, const ZQSTRING& tableName) {
    ZQRC rc;
    for (const ZQSTRING& name : tableNames(owner, tableName)) {
        rc = table.retrieve(source, name);
        if (!DIRBase::isNotFound(rc)) break;
    }
    return rc;
}
