// The object, its relation collections, the setters, the operating systems
// and the check of the required fields.
#include "AgentSite.h"

#include "BusinessView.h"
#include "agentsitecolumns.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "storedtext.h"

namespace {

const bool registered = DIRBase::registerKind<AgentSite>(DIRBase::AgentSiteType);

constexpr const char* kDefaultModuleName = "RZT2AGNT";

}  // namespace

AgentSite::AgentSite()
    : moduleName(kDefaultModuleName),
      // In this order: the order in which destroyRelations walks them.
      siteBVList(std::make_unique<RelationCollection<BusinessView>>(this, "BV_TO_AgentSite", 0,
                                                                    BusinessViewType, 0)),
      siteIRList(std::make_unique<RelationCollection<InformationResource>>(
          this, "IR_TO_AgentSite", 0, InformationResourceType, 0)),
      siteUDPList(std::make_unique<RelationCollection<ProgFunc>>(this, "UDP_TO_AgentSite", 1,
                                                                 ProgFuncType, 0)) {
    (void)registered;
    type = AgentSiteType;
    longDescription.setName("AgentSite");
    ++instCounter[type];
}

AgentSite::~AgentSite() {
    listing.close();
    siteBVList.reset();
    siteIRList.reset();
    siteUDPList.reset();
    --instCounter[type];
}

// --- setters -------------------------------------------------------------------

// The record names the setter, never the value: it may be a password.
ZQRC AgentSite::setLimited(ZQSTRING& field, const ZQSTRING& value, std::size_t limit,
                           const char* setter) {
    if (value.size() <= limit && qmd::isStorableText(value)) {
        field = value;
        return ZQRC();
    }
    field = ZQSTRING();
    return qmd::retCode(ZQRC(), qmd::kTooLong, 0, kAgentSiteModule, setter, ZQSTRING());
}

ZQRC AgentSite::setSiteHostName(const ZQSTRING& newname) {
    QmdTrace trace("AgentSite::setSiteHostName(const ZQSTRING & newname)");
    return setLimited(siteHostName, newname, kHostNameUnits, "setSiteHostName");
}

ZQRC AgentSite::setSiteUserId(const ZQSTRING& newuserid) {
    QmdTrace trace("AgentSite::setSiteUserId(const ZQSTRING & newuserid)");
    return setLimited(siteUserId, newuserid, kUserIdUnits, "setSiteUserId");
}

ZQRC AgentSite::setSitePassword(const ZQSTRING& newpword) {
    QmdTrace trace("AgentSite::setSitePassword(const ZQSTRING & newpword)");
    return setLimited(sitePassword, newpword, kPasswordUnits, "setSitePassword");
}

ZQRC AgentSite::setContact(const ZQSTRING& newcontact) {
    QmdTrace trace("AgentSite::setContact(const ZQSTRING & newcontact)");
    return setLimited(contact, newcontact, kContactUnits, "setContact");
}

ZQRC AgentSite::setModuleName(const ZQSTRING& newModuleName) {
    QmdTrace trace("AgentSite::setModuleName(const ZQSTRING & newModuleName)");
    return setLimited(moduleName, newModuleName, kModuleNameUnits, "setModuleName");
}

ZQRC AgentSite::setSiteOS(ostype newtype) {
    QmdTrace trace("AgentSite::setSiteOS(ostype newtype)");
    siteOS = newtype;
    return ZQRC();
}

ZQRC AgentSite::setZQdefault(int value) {
    QmdTrace trace("AgentSite::setZQdefault(ZQBOOL value)");
    ZQdefault = value;
    return ZQRC();
}

// --- operating systems ---------------------------------------------------------

ostype AgentSite::OSTypeFromString(const ZQSTRING& enumString) {
    QmdTrace trace("AgentSite::OSTypeFromString(const ZQSTRING & enumString)");
    const long value = enumTable::enumFromString(zqenum::ostype, enumString, 1);
    return value < 0 ? OS_NOTSET : static_cast<ostype>(value);
}

ZQSTRING AgentSite::OSTypeToString(ostype ienum) {
    QmdTrace trace("AgentSite::OSTypeToString(ostype ienum)");
    return enumTable::enumToString(zqenum::ostype, ienum, 1);
}

ZQSTRING AgentSite::listFirstOSType() {
    QmdTrace trace("AgentSite::listFirstOSType()");
    return enumTable::listFirst(zqenum::ostype, osPosition);
}

ZQSTRING AgentSite::listNextOSType() {
    QmdTrace trace("AgentSite::listNextOSType()");
    return enumTable::listNext(zqenum::ostype, osPosition);
}

// --- required fields -------------------------------------------------------------

ZQRC AgentSite::validateAttributes() const {
    QmdTrace trace("AgentSite::validateAttributes()");
    constexpr const char* kMethod = "AgentSite::validateAttributes";
    if (name.empty()) return qmd::failure(qmd::kSiteWithoutName, kAgentSiteModule, kMethod);
    if (siteOS == OS_NOTSET) return qmd::failure(qmd::kSiteWithoutOS, kAgentSiteModule, kMethod);
    if (siteOS == OS_UXJ && (siteUserId.empty() || sitePassword.empty()))
        return qmd::failure(qmd::kSiteWithoutLogon, kAgentSiteModule, kMethod);
    return ZQRC();
}
