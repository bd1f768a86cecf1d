#include "defaultobjects.h"

#include "AgentSite.h"
#include "SecurityGroup.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "cataloguetext.h"
#include "createrule.h"
#include "defaulttexts.h"
#include "qmdfailure.h"

namespace {

using qmd::msg;
using qmd::textOf;

ZQRC createDefaultSite() {
    AgentSite site;
    ZQRC rc = site.setName(textOf(msg(qmd::kDefaultSiteName)));
    if (rc == 0) rc = site.setSiteHostName("");
    if (rc == 0) rc = site.setShortDescription(textOf(msg(qmd::kDefaultSiteDescription)));
    if (rc == 0) rc = site.setZQdefault(1);
    if (rc == 0) rc = site.setModuleName("RZT2AGNT");
    if (rc == 0) rc = site.setSiteOS(OS_WINDOWS);
    if (rc == 0) rc = site.create(1);
    return qmd::isDuplicate(rc) ? ZQRC() : rc;
}

// The default user, created or, when its log-on id is taken (3504) or its
// row is there (-803), the stored user of that id.
ZQRC keepDefaultUser(const ZQSTRING& userId, const ZQSTRING& password, ZQUser& user) {
    ZQRC rc = user.setName(textOf(msg(qmd::kDefaultUserName)));
    if (rc == 0) rc = user.setShortDescription(textOf(msg(qmd::kDefaultUserDescription)));
    if (rc == 0) rc = user.setUserid(userId);
    if (rc == 0) rc = user.setPassword(password);
    if (rc == 0) rc = user.setZQdefault(1);
    if (rc == 0) rc = user.create(1);
    if (qmd::isDuplicate(rc) || rc == qmd::kUseridTaken) rc = user.retrieveByUserID(userId);
    return rc;
}

// The default security group, created with the user as its member, or the
// stored one (found as the default group, else by its name) as it is.
ZQRC keepDefaultGroup(ZQUser& user, SecurityGroup& group) {
    const ZQSTRING name = textOf(msg(qmd::kDefaultGroupName));
    ZQRC rc = group.setName(name);
    if (rc == 0) rc = group.setShortDescription(textOf(msg(qmd::kDefaultGroupDescription)));
    if (rc == 0) rc = group.setZQdefault(1);
    if (rc == 0) rc = group.create(1);
    if (rc == 0) return group.addUser(&user);
    if (!qmd::isDuplicate(rc)) return rc;
    rc = group.retrieveDefault();
    return DIRBase::isNotFound(rc) ? group.retrieve(name) : rc;
}

// A user function, granted to the group when it is new.
ZQRC createUserFunction(const char* name, std::int32_t description, std::int32_t longText,
                        SecurityGroup& group) {
    UserFunction function;
    ZQRC rc = function.setName(name);
    if (rc == 0) rc = function.setShortDescription(textOf(msg(description)));
    if (rc != 0) return rc;
    function.setLongDescription(textOf(msg(longText)));
    rc = function.create(1);
    if (rc == 0) return group.addUserFunction(&function);
    return qmd::isDuplicate(rc) ? ZQRC() : rc;
}

}  // namespace

ZQRC createObjects(const ZQSTRING& userId, const ZQSTRING& password,
                   const ZQSTRING& catalogueArg, const ZQSTRING& prefix) {
    ZQRC rc = createDefaultSite();
    ZQUser user;
    if (rc == 0) rc = keepDefaultUser(userId, password, user);
    SecurityGroup group;
    if (rc == 0) rc = keepDefaultGroup(user, group);
    if (rc == 0)
        rc = createUserFunction("UFAdministration", qmd::kAdministrationDescription,
                                qmd::kAdministrationText, group);
    if (rc == 0)
        rc = createUserFunction("UFOperations", qmd::kOperationsDescription,
                                qmd::kOperationsText, group);
    if (rc != 0) return rc;
    return createNewObjectsR3(catalogueArg, prefix);
}
