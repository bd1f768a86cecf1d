/*
 * Writes security groups, the user functions they grant and agent sites, with the lines of each
 * object taken from a constexpr table. export_SCG_root is the way in for a group: it claims the
 * group in Tag_ExpList, writes its object through export_SecurityGroup, goes through its functions
 * and ends with one checkpoint. export_UserFunction and export_AgentSite make their own check of
 * the list.
 */
#include "exportsecurity.h"

#include "AgentSite.h"
#include "SecurityGroup.h"
#include "Tag_ExpList.h"
#include "UserFunction.h"
#include "exportparms.h"
#include "tagframes.h"

namespace {

constexpr int kGroup = DIRBase::SecurityGroupType, kFunction = DIRBase::UserFunctionType,
              kSite = DIRBase::AgentSiteType;

using SG = SecurityGroup;
using UF = UserFunction;

constexpr ExportParm<SG> kGroupParms[] = {
    {u"NAME", [](SG& g) { return tag_name_or_default(g.getName(), g.getZQdefault()); }},
    shortDescriptionParm<SG>(),
    longDescriptionParm<SG>(),
    {u"CONTACT", [](SG& g) { return g.getContact(); }, ValueForm::Text, Written::IfNotEmpty},
};

constexpr ExportParm<UF> kFunctionParms[] = {
    {u"NAME", [](UF& f) { return f.getName(); }, ValueForm::LongText},
    shortDescriptionParm<UF>(),
};

// No row for the password: it is never exported.
constexpr ExportParm<AgentSite> kSiteParms[] = {
    {u"NAME", [](AgentSite& s) { return tag_name_or_default(s.getName(), s.getZQdefault() != 0); }},
    shortDescriptionParm<AgentSite>(),
    longDescriptionParm<AgentSite>(),
    {u"CONTACT", [](AgentSite& s) { return s.getContact(); }, ValueForm::Text, Written::IfNotEmpty},
    {u"AGTOSTYP", [](AgentSite& s) { return tag_decimal(s.getSiteOS()); }, ValueForm::Number},
    {u"AGTHOST", [](AgentSite& s) { return s.getSiteHostName(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"AGTUSRID", [](AgentSite& s) { return s.getSiteUserId(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"AGTMODNM", [](AgentSite& s) { return s.getModuleName(); }, ValueForm::Raw, Written::IfNotEmpty},
};

}  // namespace

ZQRC export_SCG_root(Tag_File& file, SecurityGroup& group) {
    Euit_ParmList groupKeys;
    // Listing the group comes first: a second call stops here and writes no functions, records or
    // checkpoint either.
    if (Tag_ExpList::getList().addElem(&group, groupKeys) != 0) return ZQRC();
    throwIfFailed(export_SecurityGroup(file, group));
    walk_related(file, *group.getUserFunctionList(), {kGroup, group.getName()}, [&](UserFunction& function) {
        // Returns 0 also for a function that another group has already written, so this group
        // still gets its record to it: two groups granting one function give one object and two
        // records.
        throwIfFailed(export_UserFunction(file, function));
        Euit_ParmList functionKeys;
        Tag_ExpList::getKeys(&function, functionKeys);
        export_relation(file, kGroup, groupKeys, kFunction, functionKeys, true);
    });
    // One checkpoint covers the group with its functions; none is written between them.
    file.write_chkpid();
    return ZQRC();
}

// Does not look at Tag_ExpList, so calling it twice for one group writes the object twice;
// export_SCG_root makes the check before it.
ZQRC export_SecurityGroup(Tag_File& file, SecurityGroup& group) {
    export_objHeader(file, kGroup);
    export_parms<SG>(file, kGroupParms, group, {kGroup, group.getName()});
    export_objFooter(file, kGroup);
    return ZQRC();
}

ZQRC export_UserFunction(Tag_File& file, UserFunction& function) {
    Euit_ParmList keys;
    if (Tag_ExpList::getList().addElem(&function, keys) != 0) return ZQRC();
    export_objHeader(file, kFunction);
    export_parms<UF>(file, kFunctionParms, function, {kFunction, function.getName()});
    export_objFooter(file, kFunction);
    return ZQRC();
}

ZQRC export_AgentSite(Tag_File& file, AgentSite& site) {
    Euit_ParmList keys;
    // A site reached again gets neither object nor checkpoint. Callers that need the site's keys
    // for a record derive them with getKeys.
    if (Tag_ExpList::getList().addElem(&site, keys) != 0) return ZQRC();
    export_objHeader(file, kSite);
    export_parms<AgentSite>(file, kSiteParms, site, {kSite, site.getName()});
    export_objFooter(file, kSite);
    file.write_chkpid();
    return ZQRC();
}
