/*
 * Applies tag parameters to an information resource, stores it and ties it to the objects the file
 * relates to it. Parameters go through one table of rows, each pairing a name and a value form
 * with a setter. Relations branch on the target's type and on its state in the object index, which
 * decides whether a table is created, updated or left alone. Failures leave the relation rule as
 * exceptions, so the index is marked only after a relation has succeeded.
 */
#include "sourcerules.h"

#include <string_view>

#include "AgentSite.h"
#include "BusinessView.h"
#include "DataResource.h"
#include "Euit_List.h"
#include "InformationResource.h"
#include "SecurityGroup.h"
#include "ZQ_Obj.h"
#include "connectitems.h"
#include "importrun.h"
#include "parmtable.h"
#include "relatetolerant.h"
#include "rulefailures.h"
#include "storerule.h"
#include "tagcodes.h"
#include "tagescapes.h"

namespace {

using IR = InformationResource;

// The absent-value mark as a database type: the product's own family.
ZQRC setDbTypeOrFamily(IR& s, const TagValue& v) {
    // The "DBTYPE" row passes its value raw, so the mark can be recognised here before any number
    // decoding; other values are decoded below. The subtype is set only once the type was
    // accepted, and the first failing result is the one returned.
    if (valueText(v) == ZQSTRING(kAbsentValue)) {
        ZQRC rc = s.setDbType(IR_DBTYPE_KVT_FAMILY);
        return rc != 0 ? rc : s.setSubdbType(IR_SDBTYPE_KVTFAMILY);
    }
    ZQSTRING value = valueText(v);
    return s.setDbType(static_cast<dbaseType>(std::get<long>(decode_value(value, ValueForm::Number))));
}

// A connect string never brings a password into the control database.
ZQRC setConnectString(IR& s, const TagValue& v) {
    // The item is cut from the local copy before the setter sees it, so the order of these steps
    // matters. The log line names the parameter and leaves its value out.
    ZQSTRING value = valueText(v);
    if (cut_password_item(value)) import_log("   ODBCSTR: its password item was not imported");
    return s.setODBCConnectString(value);
}

// The parameters of "DATABASE".
constexpr ParmRow<IR> kSourceParms[] = {
    nameRow<IR>(),
    {.name = "DBNAME", .form = ValueForm::Raw, .apply = [](IR& s, const TagValue& v) { return s.setDbName(valueText(v)); }},
    {.name = "DBTYPE", .form = ValueForm::Raw, .apply = setDbTypeOrFamily},
    {.name = "DBETYPE",
     .form = ValueForm::Number,
     .apply = [](IR& s, const TagValue& v) { return s.setSubdbType(static_cast<sdbType>(valueNumber(v))); },
     .onlyWhenGiven = true},
    shortDescriptionRow<IR>(),
    {.name = "WSECFLAG",
     .form = ValueForm::Flag,
     .apply = [](IR& s, const TagValue& v) { return s.setWebSecureFlag(valueFlag(v)); },
     .resultIgnored = true},
    {.name = "WSSLFLAG",
     .form = ValueForm::Flag,
     .apply = [](IR& s, const TagValue& v) { return s.setWebSSLFlag(valueFlag(v)); },
     .resultIgnored = true},
    longDescriptionRow<IR>(),
    {.name = "ISWH", .form = ValueForm::Flag, .apply = [](IR& s, const TagValue& v) { return s.setisWarehouse(valueFlag(v)); }},
    {.name = "CODEPAGE",
     .form = ValueForm::Number,
     .apply = [](IR& s, const TagValue& v) { return s.setCodePage(valueNumber(v)); }},
    {.name = "SERVER", .form = ValueForm::Raw, .apply = [](IR& s, const TagValue& v) { return s.setHostName(valueText(v)); }},
    {.name = "USEODBC",
     .form = ValueForm::Flag,
     .apply = [](IR& s, const TagValue& v) { return s.setUseODBCConnectString(valueFlag(v)); }},
    {.name = "ODBCSTR", .form = ValueForm::Text, .apply = setConnectString},
    {.name = "USERID", .form = ValueForm::Raw, .apply = [](IR& s, const TagValue& v) { return s.setUserId(valueText(v)); }},
    contactRow<IR>(),
    {.name = "PREACCMD",
     .form = ValueForm::Text,
     .apply = [](IR& s, const TagValue& v) { return s.setPreAccCmd(valueText(v)); }},
    {.name = "POSTACMD",
     .form = ValueForm::Text,
     .apply = [](IR& s, const TagValue& v) { return s.setPostAccCmd(valueText(v)); }},
    {.name = "VERSION", .form = ValueForm::Raw, .apply = [](IR& s, const TagValue& v) { return s.setDBVersion(valueText(v)); }},
    {.name = "DBMSSERV",
     .form = ValueForm::Raw,
     .apply = [](IR& s, const TagValue& v) { return s.setDBMSServerName(valueText(v)); }},
    {.name = "DFLTDEL",
     .form = ValueForm::Raw,
     .apply = [](IR& s, const TagValue& v) { return s.setDefaultDelimiter(valueText(v)); }},
    {.name = "SAPLOGON",
     .form = ValueForm::Text,
     .apply = [](IR& s, const TagValue& v) {
         // The setter's outcome is not passed on: the row has to return a ZQRC, and a default one
         // counts as success.
         s.setSAPLogonParam(valueText(v));
         return ZQRC();
     },
     .onlyWhenGiven = true},
    {.name = "HLEVQUAL",
     .form = ValueForm::Text,
     .apply = [](IR& s, const TagValue& v) { return s.setHighLevelQualifier(valueText(v)); },
     .onlyWhenGiven = true,
     .resultIgnored = true},
    {.name = "WEBURL", .form = ValueForm::Raw, .apply = [](IR& s, const TagValue& v) { return s.setWebURL(valueText(v)); }},
    {.name = "WEBHOST",
     .form = ValueForm::Raw,
     .apply = [](IR& s, const TagValue& v) { return s.setWebHostName(valueText(v)); }},
    {.name = "WEBUSER",
     .form = ValueForm::Raw,
     .apply = [](IR& s, const TagValue& v) { return s.setWebUserid(valueText(v)); }},
    {.name = "WEBPORT", .form = ValueForm::Raw, .apply = [](IR& s, const TagValue& v) { return s.setWebPort(valueText(v)); }},
    {.name = "WEBDBTYP",
     .form = ValueForm::Number,
     .apply = [](IR& s, const TagValue& v) { return s.setRealDBType(static_cast<sdbType>(valueNumber(v))); }},
};

[[noreturn]] void onlyReferenced(ZQ_Obj& target) {
    throw tagFailure(tagcode::kOnlyReferenced, tagcode::kObjModule, "InformationResource_addRel",
                     {target.typeText(), target.keyList.toString()});
}


// Handles a table by its index state. A New one is created through the source, which also ties the
// two together, while an Existing one only has its own row updated and gets no new relation here.
void relateTable(IR& source, ZQ_Obj& target) {
    auto& table = static_cast<DataResource&>(*target.this_obj);
    switch (target.indexState) {
        case Euit_List::Referenced: onlyReferenced(target);
        case Euit_List::New: throwIfFailed(source.createDataResource(&table)); break;
        case Euit_List::Existing: {
            // The update comes first and throws on failure, so the list below is touched only
            // after the table's row was written. That list is unloaded only if there is one; rc is
            // not examined, so failing to obtain it does not stop the import.
            throwIfFailed(table.update(0));
            ZQRC rc;
            if (RelationCollection<BusinessView>* readers = table.getBusinessViewInputList(rc)) readers->unload();
            break;
        }
        default: break;  // stored already
    }
}

}  // namespace

// Finds out whether something was cut by comparing the text before and after. The comparison has
// to precede the move, after which kept can no longer be relied on. The argument is overwritten in
// either case.
bool cut_password_item(ZQSTRING& connectString) {
    ZQSTRING kept = withoutPasswords(connectString);
    const bool cut = kept != connectString;
    connectString = std::move(kept);
    return cut;
}

// The import object goes unused, since no parameter of a source needs a value kept from an earlier
// one.
void InformationResource_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<IR>(kSourceParms, *this_obj, curr_parm);
}

ZQRC InformationResource_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) {
    return createOrUpdate<IR>(this_obj, isNew);
}

void InformationResource_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    auto& source = static_cast<IR&>(*this_obj);
    // The state on entry is kept for the last step, so that the decision there does not depend on
    // what the relation calls do to the index entry.
    const int stateBefore = target->indexState;
    switch (target->objType) {
        case DIRBase::DataResourceType: relateTable(source, *target); break;
        case DIRBase::AgentSiteType: {
            // Checked before the cast and the relation, so a target that was merely referred to is
            // never tied to the source.
            if (stateBefore == Euit_List::Referenced) onlyReferenced(*target);
            auto* site = static_cast<AgentSite*>(target->this_obj);
            // With the default tolerance both -803 and 3102 pass, so importing a file again does
            // not fail on a site that is already tied to this source.
            throwIfFailed(relateTolerant([&] { return source.addAgentSite(site); }));
            break;
        }
        case DIRBase::SecurityGroupType: {
            if (stateBefore == Euit_List::Referenced) onlyReferenced(*target);
            auto* group = static_cast<SecurityGroup*>(target->this_obj);
            // A warehouse target is written by the group's steps, a source read.
            throwIfFailed(relateTolerant([&] {
                // The flag picks the direction: a nonzero value calls addTargetIR, 0 calls
                // addSourceIR. "ISWH" therefore has to be applied to the source before its groups
                // are related.
                return source.getisWarehouse() != 0 ? group->addTargetIR(&source, 0) : group->addSourceIR(&source);
            }));
            break;
        }
        default:
            unhandledTarget("InformationResource_addRel", DIRBase::InformationResourceType, target->objType);
    }
    // Reached only when the relation succeeded, because each failure above throws. For example, a
    // New table is created by relateTable and then flagged here, whereas an Existing one is
    // updated and its entry stays as it was.
    if (stateBefore == Euit_List::New) Euit_List::instance().setCreatedFlag(target->objType, target->keyList);
}
