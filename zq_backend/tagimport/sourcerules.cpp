#include "sourcerules.h"

#include <string_view>

#include "AgentSite.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Euit_List.h"
#include "InformationResource.h"
#include "SecurityGroup.h"
#include "ZQ_Obj.h"
#include "importrun.h"
#include "relatetolerant.h"
#include "tagcodes.h"
#include "tagescapes.h"

namespace {

using IR = InformationResource;
using Apply = ZQRC (*)(IR& source, const TagValue& value);

ZQSTRING text(const TagValue& v) { return std::get<ZQSTRING>(v); }
long number(const TagValue& v) { return std::get<long>(v); }
int flag(const TagValue& v) { return static_cast<int>(std::get<long>(v)); }

// A parameter of "DATABASE": its name, the form its value is taken in and
// the setter it goes to.
struct SourceParm {
    const char* name;
    ValueForm form;
    Apply apply;
    bool onlyWhenGiven = false;  // an empty value changes nothing
    bool resultIgnored = false;
};

// The absent-value mark as a database type: the product's own family.
ZQRC setDbTypeOrFamily(IR& s, const TagValue& v) {
    if (text(v) == ZQSTRING(kAbsentValue)) {
        ZQRC rc = s.setDbType(IR_DBTYPE_KVT_FAMILY);
        return rc != 0 ? rc : s.setSubdbType(IR_SDBTYPE_KVTFAMILY);
    }
    ZQSTRING value = text(v);
    return s.setDbType(static_cast<dbaseType>(std::get<long>(decode_value(value, ValueForm::Number))));
}

// A connect string never brings a password into the control database.
ZQRC setConnectString(IR& s, const TagValue& v) {
    ZQSTRING value = text(v);
    if (cut_password_item(value)) import_log("   ODBCSTR: its PWD item was not imported");
    return s.setODBCConnectString(value);
}

constexpr SourceParm kSourceParms[] = {
    {.name = "NAME", .form = ValueForm::Text, .apply = [](IR& s, const TagValue& v) { return s.setName(text(v)); }},
    {.name = "DBNAME", .form = ValueForm::Raw, .apply = [](IR& s, const TagValue& v) { return s.setDbName(text(v)); }},
    {.name = "DBTYPE", .form = ValueForm::Raw, .apply = setDbTypeOrFamily},
    {.name = "DBETYPE",
     .form = ValueForm::Number,
     .apply = [](IR& s, const TagValue& v) { return s.setSubdbType(static_cast<sdbType>(number(v))); },
     .onlyWhenGiven = true},
    {.name = "SHRTDESC",
     .form = ValueForm::LongText,
     .apply = [](IR& s, const TagValue& v) { return s.setShortDescription(text(v)); }},
    {.name = "WSECFLAG",
     .form = ValueForm::Flag,
     .apply = [](IR& s, const TagValue& v) { return s.setWebSecureFlag(flag(v)); },
     .resultIgnored = true},
    {.name = "WSSLFLAG",
     .form = ValueForm::Flag,
     .apply = [](IR& s, const TagValue& v) { return s.setWebSSLFlag(flag(v)); },
     .resultIgnored = true},
    {.name = "LONGDESC",
     .form = ValueForm::LongText,
     .apply = [](IR& s, const TagValue& v) {
         s.setLongDescription(text(v));
         return ZQRC();
     }},
    {.name = "ISWH", .form = ValueForm::Flag, .apply = [](IR& s, const TagValue& v) { return s.setisWarehouse(flag(v)); }},
    {.name = "CODEPAGE",
     .form = ValueForm::Number,
     .apply = [](IR& s, const TagValue& v) { return s.setCodePage(number(v)); }},
    {.name = "SERVER", .form = ValueForm::Raw, .apply = [](IR& s, const TagValue& v) { return s.setHostName(text(v)); }},
    {.name = "USEODBC",
     .form = ValueForm::Flag,
     .apply = [](IR& s, const TagValue& v) { return s.setUseODBCConnectString(flag(v)); }},
    {.name = "ODBCSTR", .form = ValueForm::Text, .apply = setConnectString},
    {.name = "USERID", .form = ValueForm::Raw, .apply = [](IR& s, const TagValue& v) { return s.setUserId(text(v)); }},
    {.name = "CONTACT", .form = ValueForm::Text, .apply = [](IR& s, const TagValue& v) { return s.setContact(text(v)); }},
    {.name = "PREACCMD",
     .form = ValueForm::Text,
     .apply = [](IR& s, const TagValue& v) { return s.setPreAccCmd(text(v)); }},
    {.name = "POSTACMD",
     .form = ValueForm::Text,
     .apply = [](IR& s, const TagValue& v) { return s.setPostAccCmd(text(v)); }},
    {.name = "VERSION", .form = ValueForm::Raw, .apply = [](IR& s, const TagValue& v) { return s.setDBVersion(text(v)); }},
    {.name = "DBMSSERV",
     .form = ValueForm::Raw,
     .apply = [](IR& s, const TagValue& v) { return s.setDBMSServerName(text(v)); }},
    {.name = "DFLTDEL",
     .form = ValueForm::Raw,
     .apply = [](IR& s, const TagValue& v) { return s.setDefaultDelimiter(text(v)); }},
    {.name = "SAPLOGON",
     .form = ValueForm::Text,
     .apply = [](IR& s, const TagValue& v) {
         s.setSAPLogonParam(text(v));
         return ZQRC();
     },
     .onlyWhenGiven = true},
    {.name = "HLEVQUAL",
     .form = ValueForm::Text,
     .apply = [](IR& s, const TagValue& v) { return s.setHighLevelQualifier(text(v)); },
     .onlyWhenGiven = true,
     .resultIgnored = true},
    {.name = "WEBURL", .form = ValueForm::Raw, .apply = [](IR& s, const TagValue& v) { return s.setWebURL(text(v)); }},
    {.name = "WEBHOST",
     .form = ValueForm::Raw,
     .apply = [](IR& s, const TagValue& v) { return s.setWebHostName(text(v)); }},
    {.name = "WEBUSER",
     .form = ValueForm::Raw,
     .apply = [](IR& s, const TagValue& v) { return s.setWebUserid(text(v)); }},
    {.name = "WEBPORT", .form = ValueForm::Raw, .apply = [](IR& s, const TagValue& v) { return s.setWebPort(text(v)); }},
    {.name = "WEBDBTYP",
     .form = ValueForm::Number,
     .apply = [](IR& s, const TagValue& v) { return s.setRealDBType(static_cast<sdbType>(number(v))); }},
};

[[noreturn]] void onlyReferenced(ZQ_Obj& target) {
    throw tagFailure(tagcode::kOnlyReferenced, tagcode::kObjModule, "InformationResource_addRel",
                     {target.typeText(), target.keyList.toString()});
}

void check(const ZQRC& rc) {
    if (rc != 0) throw rc;
}

void relateTable(IR& source, ZQ_Obj& target) {
    auto& table = static_cast<DataResource&>(*target.this_obj);
    switch (target.indexState) {
        case Euit_List::Referenced: onlyReferenced(target);
        case Euit_List::New: check(source.createDataResource(&table)); break;
        case Euit_List::Existing: {
            check(table.update(0));
            ZQRC rc;
            if (RelationCollection<BusinessView>* readers = table.getBusinessViewInputList(rc)) readers->unload();
            break;
        }
        default: break;  // stored already
    }
}

}  // namespace

bool cut_password_item(ZQSTRING& connectString) {
    const std::size_t key = connectString.find(u"PWD=");
    if (key == ZQSTRING::npos) return false;
    const std::size_t end = connectString.find(u';', key);
    connectString.erase(key, end == ZQSTRING::npos ? ZQSTRING::npos : end + 1 - key);
    return true;
}

void InformationResource_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    for (const SourceParm& parm : kSourceParms) {
        if (curr_parm.name() != ZQSTRING(parm.name)) continue;
        const bool given = !curr_parm.value().empty();
        if ((parm.onlyWhenGiven || parm.form == ValueForm::LongText) && !given) return;
        const ZQRC rc = parm.apply(static_cast<IR&>(*this_obj), decode_value(curr_parm.value(), parm.form));
        if (rc != 0 && !parm.resultIgnored) throw rc;
        return;
    }
}

ZQRC InformationResource_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) {
    auto& source = static_cast<IR&>(*this_obj);
    const ZQRC rc = isNew != 0 ? source.create(1) : source.update();
    if (rc != 0) throw rc;
    return rc;
}

void InformationResource_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    auto& source = static_cast<IR&>(*this_obj);
    const int stateBefore = target->indexState;
    switch (target->objType) {
        case DIRBase::DataResourceType: relateTable(source, *target); break;
        case DIRBase::AgentSiteType: {
            if (stateBefore == Euit_List::Referenced) onlyReferenced(*target);
            auto* site = static_cast<AgentSite*>(target->this_obj);
            check(relateTolerant([&] { return source.addAgentSite(site); }));
            break;
        }
        case DIRBase::SecurityGroupType: {
            if (stateBefore == Euit_List::Referenced) onlyReferenced(*target);
            auto* group = static_cast<SecurityGroup*>(target->this_obj);
            // A warehouse target is written by the group's steps, a source read.
            check(relateTolerant([&] {
                return source.getisWarehouse() != 0 ? group->addTargetIR(&source, 0) : group->addSourceIR(&source);
            }));
            break;
        }
        default:
            throw tagFailure(tagcode::kRelationTarget, tagcode::kObjModule, "InformationResource_addRel",
                             {DIRBase::objectTypeToString(DIRBase::InformationResourceType),
                              DIRBase::objectTypeToString(target->objType)});
    }
    if (stateBefore == Euit_List::New) Euit_List::instance().setCreatedFlag(target->objType, target->keyList);
}
