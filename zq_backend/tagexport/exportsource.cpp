/*
 * Writes a source or target as a DATABASE object, placed between the objects it refers to and the
 * records that name them. export_InfoRes goes through the agent sites and security groups twice
 * with the same walkSites and walkGroups: the first pass writes their objects, the second, after
 * the DATABASE object, writes the LINK records. Both passes choose their lists by getisWarehouse,
 * so they cover the same side. The kSourceParms rows supply the object's lines.
 */
#include "exportsource.h"

#include "AgentSite.h"
#include "InformationResource.h"
#include "SecurityGroup.h"
#include "Tag_ExpList.h"
#include "connectitems.h"
#include "exportparms.h"
#include "exportsecurity.h"
#include "tagframes.h"

namespace {

using IR = InformationResource;

constexpr int kSource = DIRBase::InformationResourceType, kSite = DIRBase::AgentSiteType,
              kGroup = DIRBase::SecurityGroupType;

// A delimiter of blanks is the unset one (a back end may give the stored
// empty one back as a blank), and leading blanks of a value do not read back.
bool isBlank(const ZQSTRING& text) { return text.find_first_not_of(u' ') == ZQSTRING::npos; }

// The getter reports failure through rc, while a table row has just a return value. Throwing keeps
// a failed read from passing as an empty text, which IfNotEmpty would silently leave out.
ZQSTRING sapLogon(IR& s) {
    ZQRC rc;
    ZQSTRING text = s.getSAPLogonParam(rc);
    throwIfFailed(rc);
    return text;
}

// The DATABASE object's lines in file order. No row carries a password.
constexpr ExportParm<IR> kSourceParms[] = {
    {u"NAME", [](IR& s) { return s.getName(); }, ValueForm::LongText},
    {u"DBNAME", [](IR& s) { return s.getDbName(); }},
    shortDescriptionParm<IR>(),
    longDescriptionParm<IR>(),
    {u"DBTYPE", [](IR& s) { return tag_decimal(s.getDbType()); }, ValueForm::Number},
    {u"DBETYPE", [](IR& s) { return tag_decimal(s.getSubdbType()); }, ValueForm::Number},
    {u"ISWH", [](IR& s) { return yesNo(s.getisWarehouse()); }, ValueForm::Flag},
    {u"USERID", [](IR& s) { return s.getUserId(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"CONTACT", [](IR& s) { return s.getContact(); }, ValueForm::Text, Written::IfNotEmpty},
    {u"WSECFLAG", [](IR& s) { return yesNo(s.isWebSecureFlag()); }, ValueForm::Flag},
    {u"WSSLFLAG", [](IR& s) { return yesNo(s.isWebSSLFlag()); }, ValueForm::Flag},
    {u"USEODBC", [](IR& s) { return yesNo(s.getUseODBCConnectString()); }, ValueForm::Flag},
    {.name = u"ODBCSTR",
     .value = [](IR& s) { return withoutPasswords(s.getODBCConnectStringOld()); },
     .form = ValueForm::Text,
     .present = [](IR& s) { return s.getUseODBCConnectString() != 0; }},
    {u"CODEPAGE", [](IR& s) { return tag_decimal(s.getCodePage()); }, ValueForm::Number},
    {u"SERVER", [](IR& s) { return s.getHostName(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"PREACCMD", [](IR& s) { return s.getPreAccCmd(); }, ValueForm::Text, Written::IfNotEmpty},
    {u"POSTACMD", [](IR& s) { return s.getPostAccCmd(); }, ValueForm::Text, Written::IfNotEmpty},
    {u"VERSION", [](IR& s) { return s.getDBVersion(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"DBMSSERV", [](IR& s) { return s.getDBMSServerName(); }, ValueForm::Raw, Written::IfNotEmpty},
    {.name = u"DFLTDEL",
     .value = [](IR& s) { return s.getDefaultDelimiter(); },
     .present = [](IR& s) { return !isBlank(s.getDefaultDelimiter()); }},
    {u"SAPLOGON", sapLogon, ValueForm::Text, Written::IfNotEmpty},
    {u"HLEVQUAL", [](IR& s) { return s.getHighLevelQualifier(); }, ValueForm::Text, Written::IfNotEmpty},
    {u"WEBURL", [](IR& s) { return s.getWebURL(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"WEBHOST", [](IR& s) { return s.getWebHostName(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"WEBUSER", [](IR& s) { return s.getWebUserid(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"WEBPORT", [](IR& s) { return s.getWebPort(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"WEBSITE", [](IR& s) { return s.getWebSiteid(); }, ValueForm::Raw, Written::IfNotEmpty},
    {u"WEBDBTYP", [](IR& s) { return tag_decimal(s.getRealDBType()); }, ValueForm::Number},
};

// The agent sites that serve the source: a warehouse target's as a target.
template <class Visit>
void walkSites(IR& source, Visit visit) {
    // One object serves the whole listing and listNext refills it, so a visitor must take what it
    // needs from the site before it returns.
    AgentSite site;
    DIRId id = source.getDIRId();
    const bool target = source.getisWarehouse() != 0;
    walk_listing([&] { return target ? site.listFirstByTar(id) : site.listFirstBySrc(id); },
                 [&] { return site.listNext(); }, [&] { visit(site); });
}

// The security groups that may use the source, each visited: a warehouse
// target's those that write it.
template <class Visit>
void walkGroups(Tag_File& file, IR& source, Visit visit) {
    ZQRC rc;
    RelationCollection<SecurityGroup>* groups =
        source.getisWarehouse() != 0 ? source.getSecurityGroupTargetList(rc) : source.getSecurityGroupSourceList(rc);
    // rc is tested before the pointer: a failed read is thrown, while a null list with rc 0 means
    // there are no groups to visit.
    throwIfFailed(rc);
    if (groups != nullptr) walk_related(file, *groups, {kSource, source.getName()}, visit);
}

}  // namespace

ZQRC export_InfoRes(Tag_File& file, InformationResource& source) {
    Euit_ParmList sourceKeys;
    // The source is listed before its sites and groups are written. A repeated call ends here, so
    // the LINK records and the checkpoint are not repeated either.
    if (Tag_ExpList::getList().addElem(&source, sourceKeys) != 0) return ZQRC();
    const TagObject self{kSource, source.getName()};
    // Sites and groups already in the file through another source write nothing here, yet they
    // still get this source's record in the second pass.
    walkSites(source, [&](AgentSite& site) { throwIfFailed(export_AgentSite(file, site)); });
    walkGroups(file, source, [&](SecurityGroup& group) { throwIfFailed(export_SCG_root(file, group)); });

    export_objHeader(file, kSource);
    export_parms<IR>(file, kSourceParms, source, self);
    export_objFooter(file, kSource);

    walkSites(source, [&](AgentSite& site) {
        Euit_ParmList siteKeys;
        // The keys are derived again from the site, since the first pass kept none.
        Tag_ExpList::getKeys(&site, siteKeys);
        // The last argument, false, gives a LINK record instead of a CONTAIN record; a site that
        // serves two sources gets one from each.
        export_relation(file, kSource, sourceKeys, kSite, siteKeys, false);
    });
    walkGroups(file, source, [&](SecurityGroup& group) {
        Euit_ParmList groupKeys;
        Tag_ExpList::getKeys(&group, groupKeys);
        export_relation(file, kSource, sourceKeys, kGroup, groupKeys, false);
    });
    file.write_chkpid();
    return ZQRC();
}
