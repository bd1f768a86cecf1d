/*
 * Applies the tag file's rules for program definitions, program instances and their parameters.
 * Most values go through constant tables straight to setters, but two rules span several calls. A
 * program type is looked up while parameters are set, kept on the import object and related only
 * in ProgFunc_store, once the definition has been created or updated. A password parameter is
 * recognised by its type, so its value is dropped in ProgParm_store, and ProgParm_hidesValue gives
 * the matching answer for logs.
 */
#include "programrules.h"

#include <limits>
#include <memory>

#include "AgentSite.h"
#include "AggreFunc.h"
#include "Euit_List.h"
#include "InformationResource.h"
#include "ProgFunc.h"
#include "ProgParm.h"
#include "ProgType.h"
#include "ZQ_Obj.h"
#include "importrun.h"
#include "parmtable.h"
#include "relatetolerant.h"
#include "rulefailures.h"
#include "tagcodes.h"

namespace {

// Shared by the table's lambdas, which capture nothing because a row holds a plain function
// pointer.
ZQRC setText(ZQRC (ProgFunc::*setter)(const ZQSTRING&), ProgFunc& p, const TagValue& v) {
    return (p.*setter)(valueText(v));
}

// "PGMTYPE" needs the import object and is applied before this table.
constexpr ParmRow<ProgFunc> kProgramParms[] = {
    nameRow<ProgFunc>(),
    {.name = "PGMNAME",
     .form = ValueForm::Text,
     .apply = [](ProgFunc& p, const TagValue& v) { return setText(&ProgFunc::setProgramName, p, v); }},
    {.name = "PGMFCNAM",
     .form = ValueForm::Raw,
     .apply = [](ProgFunc& p, const TagValue& v) { return setText(&ProgFunc::setFuncName, p, v); }},
    shortDescriptionRow<ProgFunc>(),
    longDescriptionRow<ProgFunc>(),
    {.name = "PGMCONTA",
     .form = ValueForm::Text,
     .apply = [](ProgFunc& p, const TagValue& v) { return setText(&ProgFunc::setContact, p, v); }},
    {.name = "USERID",
     .form = ValueForm::Raw,
     .apply = [](ProgFunc& p, const TagValue& v) { return p.setUserid(valueText(v)); }},
    {.name = "PGMBEAN",
     .form = ValueForm::Raw,
     .apply = [](ProgFunc& p, const TagValue& v) { return p.setBeanClassName(valueText(v)); }},
};

// "PRMDATA" and "PRMTYPE" are applied independently, each as it arrives, so neither setter can
// apply the password rule; that waits for the store.
constexpr ParmRow<ProgParm> kParameterParms[] = {
    nameRow<ProgParm>(),
    shortDescriptionRow<ProgParm>(),
    {.name = "PRMORDER",
     .form = ValueForm::Number,
     .apply = [](ProgParm& p, const TagValue& v) { return p.setOrderNo(static_cast<std::int32_t>(valueNumber(v))); }},
    {.name = "PRMDATA",
     .form = ValueForm::Text,
     .apply = [](ProgParm& p, const TagValue& v) { return p.setParmData(valueText(v)); }},
    {.name = "PRMTYPE",
     .form = ValueForm::Number,
     .apply = [](ProgParm& p, const TagValue& v) { return p.setParmDataType(static_cast<parmType>(valueNumber(v))); }},
};

// Where long has 64 bits, 2147483648 gives false; cast to 32 bits it would wrap to -2147483648 and
// the lookup would search for another number.
bool fitsProgramNumber(long number) {
    return number >= std::numeric_limits<std::int32_t>::min() && number <= std::numeric_limits<std::int32_t>::max();
}

// Looks the program type of the number up and keeps it for the store.
void keepProgramType(ZQ_Obj& import_obj, const Euit_Parm& parm) {
    const long number = valueNumber(decode_value(parm.value(), ValueForm::Number));
    auto type = std::make_unique<ProgType>();
    const bool fits = fitsProgramNumber(number);
    ZQRC rc;
    if (fits) rc = type->retrieveProgramNum(static_cast<std::int32_t>(number));
    // A number out of range skips the lookup and is reported just like one that has no program
    // type. Not found is tested before throwIfFailed so that it gets its own message, while other
    // lookup failures are thrown as they are.
    if (!fits || DIRBase::isNotFound(rc))
        throw tagFailure(tagcode::kNoProgramType, tagcode::kObjModule, "ProgFunc_set", {ZQSTRING::number(number)});
    throwIfFailed(rc);
    // The type must outlive this call, because ProgFunc_store uses it later; ownership therefore
    // passes to the Euit_List instance.
    import_obj.setProgType(Euit_List::instance().keep(std::move(type)));
}

}  // namespace

void ProgFunc_set(ZQ_Obj* import_obj, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    // Caught before the table, which has no row for this name and would silently ignore it.
    if (curr_parm.name() == ZQSTRING("PGMTYPE")) return keepProgramType(*import_obj, curr_parm);
    applyParm<ProgFunc>(kProgramParms, *this_obj, curr_parm);
}

// Failures leave as exceptions, so the returned code is always success.
ZQRC ProgFunc_store(ZQ_Obj* import_obj, DIRBase*& this_obj, int isNew) {
    auto& program = static_cast<ProgFunc&>(*this_obj);
    throwIfFailed(isNew != 0 ? program.create(true) : program.update());
    if (import_obj->progType != nullptr) throwIfFailed(program.setProgTypeObj(import_obj->progType));
    return ZQRC();
}

void ProgFunc_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    auto& program = static_cast<ProgFunc&>(*this_obj);
    switch (target->objType) {
        // Parameters are inserted without tolerance, so a duplicate is thrown; agent sites and
        // sources may already be related.
        case DIRBase::ProgParmType: throwIfFailed(program.insertProgParm(static_cast<ProgParm*>(target->this_obj))); break;
        case DIRBase::AggreFuncType: break;
        case DIRBase::AgentSiteType: {
            auto* site = static_cast<AgentSite*>(target->this_obj);
            throwIfFailed(relateTolerant([&] { return program.insertAgentSite(site); }));
            break;
        }
        case DIRBase::InformationResourceType: {
            auto* source = static_cast<InformationResource*>(target->this_obj);
            throwIfFailed(relateTolerant([&] { return program.insertStoreProcIR(source); }));
            break;
        }
        default: unhandledTarget("ProgFunc_addRel", DIRBase::ProgFuncType, target->objType);
    }
}

void AggreFunc_addRel(DIRBase*& this_obj, ZQ_Obj* target) {
    auto& instance = static_cast<AggreFunc&>(*this_obj);
    // The class is checked before the cast below, which does not check it at run time.
    if (target->objType != DIRBase::ProgParmType)
        unhandledTarget("AggreFunc_addRel", DIRBase::AggreFuncType, target->objType);
    throwIfFailed(instance.insertProgParm(static_cast<ProgParm*>(target->this_obj)));
}

void ProgParm_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<ProgParm>(kParameterParms, *this_obj, curr_parm);
}

ZQRC ProgParm_store(ZQ_Obj*, DIRBase*& this_obj, int) {
    auto& parm = static_cast<ProgParm&>(*this_obj);
    // Testing here makes the order in the file irrelevant: when "PRMDATA" comes before "PRMTYPE",
    // the object briefly holds the value, but it is emptied before create writes the row. An empty
    // value needs neither the reset nor the log line.
    if (parm.getParmDataType() == PASSWORD && !parm.getParmData().empty()) {
        throwIfFailed(parm.setParmData(ZQSTRING()));
        import_log("   PRMDATA: the value of password parameter " + parm.getName() + " was not imported");
    }
    throwIfFailed(parm.create(true));
    return ZQRC();
}

bool ProgParm_hidesValue(const Euit_Tag& instance, const Euit_Parm& parm) {
    if (parm.name() != ZQSTRING("PRMDATA")) return false;
    // The type is read from the whole tag instance, not from the object being filled, so the
    // answer does not depend on parameter order. Without a "PRMTYPE" the result is false.
    const Euit_Parm* type = instance.find_parm("PRMTYPE");
    return type != nullptr && valueNumber(decode_value(type->value(), ValueForm::Number)) == PASSWORD;
}
