/*
 * Maps an agent site's parameters to its setters through one table, and creates the site when the
 * index reports it as new. AgentSite_set must have filled the object before AgentSite_store runs,
 * because create writes what it holds then.
 */
#include "agentsiterules.h"

#include "AgentSite.h"
#include "importrun.h"
#include "parmtable.h"
#include "rulefailures.h"

namespace {

constexpr ParmRow<AgentSite> kSiteParms[] = {
    nameRow<AgentSite>(true),
    shortDescriptionRow<AgentSite>(),
    longDescriptionRow<AgentSite>(),
    contactRow<AgentSite>(),
    {.name = "AGTUSRID",
     .form = ValueForm::Raw,
     .apply = [](AgentSite& s, const TagValue& v) { return s.setSiteUserId(valueText(v)); }},
    {.name = "AGTHOST",
     .form = ValueForm::Raw,
     .apply = [](AgentSite& s, const TagValue& v) { return s.setSiteHostName(valueText(v)); }},
    {.name = "AGTOSTYP",
     .form = ValueForm::Number,
     .apply = [](AgentSite& s, const TagValue& v) { return s.setSiteOS(static_cast<ostype>(valueNumber(v))); }},
    {.name = "AGTMODNM",
     .form = ValueForm::Raw,
     .apply = [](AgentSite& s, const TagValue& v) { return s.setModuleName(valueText(v)); }},
};

}  // namespace

// The table's rows work on an AgentSite, so this_obj must be one.
void AgentSite_set(ZQ_Obj*, DIRBase*& this_obj, const Euit_Parm& curr_parm) {
    applyParm<AgentSite>(kSiteParms, *this_obj, curr_parm);
}

ZQRC AgentSite_store(ZQ_Obj*, DIRBase*& this_obj, int isNew) {
    // Returning here keeps an existing site out of both create and the log line about the
    // password.
    if (isNew == 0) return ZQRC();
    // A failed create leaves by exception, so the log names only sites that were really created.
    throwIfFailed(static_cast<AgentSite&>(*this_obj).create(1));
    import_log("   agent site " + this_obj->getName() + " was created without a password");
    return ZQRC();
}
