#include "TagX_Obj.h"

#include "AgentSite.h"
#include "Attribute.h"
#include "BVSchedule.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "InformationResource.h"
#include "Map.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "UDPBaseFunc.h"
#include "ZQUser.h"
#include "exportcodes.h"
#include "failure.h"
#include "tagvalues.h"

namespace {

constexpr const char* kMethod = "TagX_Obj::TagX_Obj";

[[noreturn]] void throwInvalidType() {
    ZQRC rc = makeFailure({.code = tagx::kInvalidObjectType,
                           .domain = ZQRC::WhsSrv,
                           .method = kMethod,
                           .origin = moduleOrigin(tagx::kListModule)});
    rc.SetSystemMessage("Internal error: invalid DIRBase::objectType.");
    throw rc;
}

// A table without its source, or a column without its table: an empty
// DBNAME would name no table at the import, and would make the tables of
// one schema and name in different sources one entry here.
[[noreturn]] void throwNoOwner(const DIRBase& object, const ZQSTRING& name) {
    throw makeFailure({.code = tagx::kNoKeyOwner,
                       .domain = ZQRC::WhsImport,
                       .method = kMethod,
                       .origin = moduleOrigin(tagx::kListModule),
                       .tokens = {DIRBase::objectTypeToString(object.getType()), name}});
}

void throwIfFailed(const ZQRC& rc) {
    if (rc != 0) throw rc;
}

// The object as the class its type names; an object whose class does not
// go with its type is refused as a type without a key list.
template <class T>
T& as(DIRBase& object) {
    T* typed = dynamic_cast<T*>(&object);
    if (!typed) throwInvalidType();
    return *typed;
}

// A name in its long-text form, so that it may hold line feeds and tabs.
void addName(Euit_ParmList& keys, const char* key, const ZQSTRING& name) {
    keys.insertElem(key, tag_encode(name, ValueForm::LongText));
}

void addId(Euit_ParmList& keys, const char* key, const DIRBase& object) {
    keys.insertElem(key, object.getDIRId().toString());
}

// The schedule's own name, else that of its step, else of the first
// process it belongs to; empty when it has none of them. The object's NAME
// line is this key, so that the records name the object as it is written.
ZQSTRING scheduleName(BVSchedule& schedule) {
    if (!schedule.getName().empty()) return schedule.getName();
    ZQRC rc;
    if (BusinessView* step = schedule.getBusinessView(rc)) return step->getName();
    throwIfFailed(rc);
    const Process* process = schedule.getProcessList()->getFirst(rc);
    throwIfFailed(rc);
    return process ? process->getName() : ZQSTRING();
}

void addScheduleKeys(Euit_ParmList& keys, BVSchedule& schedule) {
    addName(keys, "NAME", scheduleName(schedule));
    keys.insertElem("SCHTYPE", tag_decimal(schedule.getSchedType()));
    keys.insertElem("SCHTIME", tag_schedule_time(schedule.getYear(), schedule.getMonthOfYear(),
                                                 schedule.getDayOfMonth(), schedule.getHour(),
                                                 schedule.getMinute(), schedule.getSecond()));
}

void addTableKeys(Euit_ParmList& keys, DataResource& table) {
    ZQRC rc;
    const InformationResource* source = table.getInformationResource(rc);
    throwIfFailed(rc);
    if (!source) throwNoOwner(table, table.getName());
    addName(keys, "DBNAME", source->getName());
    addName(keys, "OWNER", table.getSchemaName());
    addName(keys, "TABLES", table.getTableName());
}

void addColumnKeys(Euit_ParmList& keys, Attribute& column) {
    ZQRC rc;
    DataResource* table = column.getDataResource(rc);
    throwIfFailed(rc);
    if (!table) throwNoOwner(column, column.getName());
    addTableKeys(keys, *table);
    addName(keys, "COLUMNS", column.getName());
}

Euit_ParmList keysOf(DIRBase& object) {
    Euit_ParmList keys;
    switch (object.getType()) {
        case DIRBase::BusinessViewType:
        case DIRBase::BVAliasType:
        case DIRBase::UserFunctionType:
        case DIRBase::ProgFuncType:
        case DIRBase::UDPGroupingType:
        case DIRBase::SubjectType:
        case DIRBase::ProcessType:
        case DIRBase::StarSchemaType:
            addName(keys, "NAME", object.getName());
            break;
        case DIRBase::BVScheduleType:
            addScheduleKeys(keys, as<BVSchedule>(object));
            break;
        case DIRBase::InformationResourceType:
            addName(keys, "NAME", object.getName());
            addName(keys, "DBNAME", as<InformationResource>(object).getDbName());
            break;
        case DIRBase::DataResourceType:
            addTableKeys(keys, as<DataResource>(object));
            break;
        case DIRBase::AttributeType:
            addColumnKeys(keys, as<Attribute>(object));
            break;
        case DIRBase::SecurityGroupType:
            keys.insertElem("NAME", tag_name_or_default(object.getName(), as<SecurityGroup>(object).getZQdefault()));
            break;
        case DIRBase::AgentSiteType:
            keys.insertElem("NAME", tag_name_or_default(object.getName(), as<AgentSite>(object).getZQdefault()));
            break;
        case DIRBase::MapType:
            addName(keys, "MAPBVNAM", as<Map>(object).getBVName());
            keys.insertElem("MAPSEQNO", tag_decimal(as<Map>(object).getSeqNo()));
            break;
        case DIRBase::ZQUserType:
            addName(keys, "USRID", as<ZQUser>(object).getUserid());
            break;
        case DIRBase::AggreFuncType:
            keys.insertElem("PGMUNKEY", as<UDPBaseFunc>(object).getUniqueKey());
            break;
        case DIRBase::AttributeLinkType:
            addId(keys, "ATLDIRID", object);
            break;
        case DIRBase::ProgParmType:
            addId(keys, "PRMID", object);
            break;
        case DIRBase::PrimaryKeyType:
        case DIRBase::ForeignKeyType:
        case DIRBase::DRCorrelationType:
            addId(keys, "KEYID", object);
            break;
        case DIRBase::KeyMapType:
            addId(keys, "MAPID", object);
            break;
        default:
            throwInvalidType();
    }
    return keys;
}

}  // namespace

TagX_Obj::TagX_Obj(DIRBase* object)
    : type_(object->getType()), keys_(keysOf(*object)), id_(object->getDIRId()) {}
