// The object, its relation collections, the computed accessor and the setters.
#include "InformationResource.h"

#include "BusinessView.h"
#include "irmodule.h"
#include "ircolumns.h"
#include "qmdfailure.h"
#include "storedtext.h"

namespace {

const bool registered = DIRBase::registerKind<InformationResource>(DIRBase::InformationResourceType);

// The text limits of the setters: the widths of the columns, in UTF-8 bytes.
constexpr std::size_t kNameLimit = 80;
constexpr std::size_t kShortTextLimit = 64;
constexpr std::size_t kLongTextLimit = 254;
constexpr std::size_t kWebTextLimit = 128;

}  // namespace

InformationResource::InformationResource() {
    (void)registered;
    type = InformationResourceType;
    longDescription.setName("IRLDesc");
    SAPLogonParm.setName("SAPLogonParm");
    SAPLogonParm.setOwner(this);
    buildCollections();
    ++instCounter[type];
}

InformationResource::~InformationResource() {
    dataResourceList.reset();
    securityGroupSourceList.reset();
    securityGroupTargetList.reset();
    agentSiteList.reset();
    progFuncList.reset();
    sourceStepList.reset();
    targetStepList.reset();
    closeList();
    closeSearch();
    --instCounter[type];
}

// In this order: the order in which destroyRelations walks them.
void InformationResource::buildCollections() {
    dataResourceList = std::make_unique<RelationCollection<DataResource>>(
        this, "IR_TO_DR_Rel", 0, DataResourceType, 0);
    securityGroupSourceList = std::make_unique<RelationCollection<SecurityGroup>>(
        this, "IR_TO_SecGR_Rel", 0, SecurityGroupType, 0);
    securityGroupTargetList = std::make_unique<RelationCollection<SecurityGroup>>(
        this, "IR_TO_SecGrTar_Rel", 0, SecurityGroupType, 0);
    agentSiteList = std::make_unique<RelationCollection<AgentSite>>(this, "IR_TO_AgentSite", 1,
                                                                    AgentSiteType, 0);
    progFuncList =
        std::make_unique<RelationCollection<ProgFunc>>(this, "UDP_TO_IR", 1, ProgFuncType, 0);
    sourceStepList = std::make_unique<RelationCollection<BusinessView>>(this, "BV_TO_SourceIR", 1,
                                                                        BusinessViewType, 0);
    targetStepList = std::make_unique<RelationCollection<BusinessView>>(this, "BV_TO_TargetIR", 1,
                                                                        BusinessViewType, 0);
}

ZQSTRING InformationResource::getDefaultDelimiter() {
    const bool unset = defaultDelimiter.empty() || defaultDelimiter[0] == u' ';
    return dbType == IR_DBTYPE_FLATFILE && unset ? ZQSTRING("`") : defaultDelimiter;
}

// --- setters -------------------------------------------------------------------

ZQRC InformationResource::setLimited(ZQSTRING& member, const ZQSTRING& value, std::size_t limit,
                                     const char* setter, const char* token, int* changed) {
    if (value.toAscii().size() > limit || !qmd::isStorableText(value)) {
        if (!setter) return qmd::failure(qmd::kTooLong, kIRModule);
        const ZQSTRING method = ZQSTRING("InformationResource::") + setter;
        return qmd::failure(qmd::kTooLong, kIRModule, method.toAscii().c_str(), {token, kIRClass});
    }
    if (changed && member != value) *changed = 1;
    member = value;
    return ZQRC();
}

ZQRC InformationResource::setName(const ZQSTRING& iname) {
    return setLimited(name, iname, kNameLimit, nullptr, nullptr, &nameChanged);
}
ZQRC InformationResource::setDbName(const ZQSTRING& v) {
    return setLimited(dbName, v, 40, "setDbName", "dbName", &dbNameChanged);
}
ZQRC InformationResource::setUserId(const ZQSTRING& v) {
    return setLimited(userId, v, 128, "setUserId", "userId");
}
ZQRC InformationResource::setPassword(const ZQSTRING& v) {
    return setLimited(password, v, 14, "setPassword", "password");
}
ZQRC InformationResource::setContact(const ZQSTRING& v) {
    return setLimited(contact, v, kShortTextLimit, "setContact", "contact");
}
ZQRC InformationResource::setLocation(const ZQSTRING& v) {
    return setLimited(location, v, kShortTextLimit, "setLocation", "location");
}

// A connect string with the mask in place of its password would, once
// stored, replace the real password for good: it is refused.
ZQRC InformationResource::setODBCConnectString(const ZQSTRING& v) {
    if (v.toAscii().size() <= kLongTextLimit && v.contains(ZQSTRING(kPasswordMask)))
        return qmd::failure(qmd::kPasswordMask, kIRModule, "InformationResource::setODBCConnectString");
    return setLimited(ODBCConnectString, v, kLongTextLimit, "setODBCConnectString",
                      "ODBCConnectString");
}

ZQRC InformationResource::setLUName(const ZQSTRING& v) {
    return setLimited(LUName, v, 8, "setLUName", "LUName");
}
ZQRC InformationResource::setPartnerName(const ZQSTRING& v) {
    return setLimited(PartnerName, v, 8, "setPartnerName", "PartnerName");
}
ZQRC InformationResource::setHighLevelQualifier(const ZQSTRING& v) {
    return setLimited(HighLevelQualifier, v, kShortTextLimit, "setHighLevelQualifier",
                      "HighLevelQualifier");
}
ZQRC InformationResource::setMountString(const ZQSTRING& v) {
    return setLimited(mountString, v, kLongTextLimit, "setMountString", "mountString");
}
ZQRC InformationResource::setServerName(const ZQSTRING& v) {
    return setLimited(serverName, v, kShortTextLimit, "setServerName", "serverName");
}
ZQRC InformationResource::setServerAttribute(const ZQSTRING& v) {
    return setLimited(serverAttribute, v, kShortTextLimit, "setServerAttribute", "serverAttribute");
}
ZQRC InformationResource::setHostName(const ZQSTRING& v) {
    return setLimited(hostName, v, kShortTextLimit, "setHostName", "hostName", &hostNameChanged);
}
ZQRC InformationResource::setPreAccCmd(const ZQSTRING& v) {
    return setLimited(preAccCmd, v, kShortTextLimit, "setPreAccCmd", "preAccCmd");
}
ZQRC InformationResource::setPostAccCmd(const ZQSTRING& v) {
    return setLimited(postAccCmd, v, kShortTextLimit, "setPostAccCmd", "postAccCmd");
}
ZQRC InformationResource::setLocalCommand(const ZQSTRING& v) {
    return setLimited(localCommand, v, kShortTextLimit, "setLocalCommand", "localCommand");
}
ZQRC InformationResource::setDBMSServerName(const ZQSTRING& v) {
    return setLimited(dbmsServerName, v, kWebTextLimit, nullptr, nullptr);
}
ZQRC InformationResource::setWebURL(const ZQSTRING& v) {
    return setLimited(webURL, v, kWebTextLimit, "setWebURL", "webURL");
}
ZQRC InformationResource::setWebHostName(const ZQSTRING& v) {
    return setLimited(webHostName, v, kWebTextLimit, "setWebHostName", "webHostName");
}
ZQRC InformationResource::setWebUserid(const ZQSTRING& v) {
    return setLimited(webUserid, v, kWebTextLimit, "setWebUserid", "webUserid");
}
ZQRC InformationResource::setWebPassword(const ZQSTRING& v) {
    return setLimited(webPassword, v, kWebTextLimit, "setWebPassword", "webPassword");
}
ZQRC InformationResource::setWebPort(const ZQSTRING& v) {
    return setLimited(webPort, v, 5, "setWebPort", "webPort");
}
ZQRC InformationResource::setWebSiteid(const ZQSTRING& v) {
    return setLimited(webSiteid, v, kWebTextLimit, "setWebSiteid", "webSiteid");
}

ZQRC InformationResource::setDbType(const dbaseType& v) {
    dbType = v;
    return ZQRC();
}
ZQRC InformationResource::setSubdbType(const sdbType& v) {
    subdbType = v;
    return ZQRC();
}
ZQRC InformationResource::setRealDBType(const sdbType& v) {
    realDBType = v;
    return ZQRC();
}
ZQRC InformationResource::setisWarehouse(int v) {
    isWarehouse = v;
    return ZQRC();
}
ZQRC InformationResource::setdefaultRetryInterval(long v) {
    defaultRetryInterval = static_cast<std::int32_t>(v);
    return ZQRC();
}
ZQRC InformationResource::setdefaultRetryCount(long v) {
    defaultRetryCount = static_cast<std::int32_t>(v);
    return ZQRC();
}
ZQRC InformationResource::setUseODBCConnectString(int v) {
    useODBCConnectString = v;
    return ZQRC();
}
ZQRC InformationResource::setCodePage(long v) {
    codePage = static_cast<std::int32_t>(v);
    return ZQRC();
}
ZQRC InformationResource::setDBVersion(const ZQSTRING& v) {
    dbVersion = v;
    return ZQRC();
}
ZQRC InformationResource::setDefaultDelimiter(const ZQSTRING& v) {
    defaultDelimiter = v;
    return ZQRC();
}
ZQRC InformationResource::setWebSecureFlag(int on) {
    webFlag = on ? (webFlag | 1) : (webFlag & ~1);
    return ZQRC();
}
ZQRC InformationResource::setWebSSLFlag(int on) {
    webFlag = on ? (webFlag | 2) : (webFlag & ~2);
    return ZQRC();
}
