#include "defaulttarget.h"

#include "AgentSite.h"
#include "DIRBase.h"
#include "InformationResource.h"
#include "SecurityGroup.h"
#include "enumTable.h"
#include "sqlerrors.h"

namespace {

ZQRC fill(InformationResource& target, const ZQSTRING& dbName, const ZQSTRING& userId,
          const ZQSTRING& password, const ZQSTRING& hostName) {
    ZQRC rc = target.setName(enumTable::NLSLoadResString(45300));
    if (rc == 0) rc = target.setShortDescription(enumTable::NLSLoadResString(45301));
    if (rc == 0) rc = target.setDbName(dbName);
    if (rc == 0) rc = target.setDbType(IR_DBTYPE_KVT_FAMILY);
    if (rc == 0) rc = target.setSubdbType(IR_SDBTYPE_NT);
    if (rc == 0) rc = target.setUserId(userId);
    if (rc == 0) rc = target.setPassword(password);
    if (rc == 0) rc = target.setisWarehouse(1);
    if (rc == 0) rc = target.setHostName(hostName);
    return rc;
}

// Loads a default into found and links it; no default is no link.
template <class Default, class Link>
ZQRC linkDefault(Default& found, Link link) {
    ZQRC rc = found.retrieveDefault();
    if (DIRBase::isNotFound(rc)) return ZQRC();
    return rc == 0 ? link(found) : rc;
}

}  // namespace

ZQRC createDefaultIR(ZQOdbcConnect* /*connection*/, const ZQSTRING& /*prefix*/,
                     const ZQSTRING& dbName, const ZQSTRING& userId, const ZQSTRING& password,
                     const ZQSTRING& hostName) {
    InformationResource target;
    ZQRC rc = fill(target, dbName, userId, password, hostName);
    if (rc == 0) rc = target.create(1);
    if (rc.GetSecondaryCode() == kSqlDuplicateKey) return ZQRC();
    if (rc != 0) return rc;
    AgentSite site;
    rc = linkDefault(site, [&](AgentSite& s) { return target.addAgentSite(&s); });
    if (rc != 0) return rc;
    SecurityGroup group;
    return linkDefault(group, [&](SecurityGroup& g) { return target.addTargetSecurityGroup(&g); });
}
