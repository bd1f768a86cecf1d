// The members of a security group, and the administration rule: the
// logged-on user cannot take the administration right away from himself.
#include <sqlext.h>

#include "InformationResource.h"
#include "SecurityGroup.h"
#include "UserFunction.h"
#include "ZQUser.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "secmodule.h"

// One membership operation: its collection, its method text (refusals) and
// its comment (failures passed on).
struct SecurityGroup::Membership {
    // Borrowed from one of the group's own lists; a Membership lives for a single call and frees
    // nothing.
    RelationCollectionBase* collection;
    // Kept apart from the comment because the two texts can differ, as they do in spelling for the
    // user functions.
    const char* method;
    const char* comment;
    // Switched off by addUser alone, whose refusal goes out without the class and the group name.
    bool tokens = true;  // the refusal names the class and the group
};

// Every add and remove of this group ends here, so the refusal has one place. An unstored group
// and a null member get the same code, kNotStored, and neither reaches the collection.
ZQRC SecurityGroup::change(const Membership& m, DIRBase* member, bool add) {
    if (valid == 0 || member == nullptr)
        return m.tokens ? qmd::failure(qmd::kNotStored, kSGModule, m.method, {kSGClass, name})
                        : qmd::failure(qmd::kNotStored, kSGModule, m.method);
    ZQRC rc = add ? m.collection->addDB(member, 0) : m.collection->destroyDB(member);
    // The code of the collection passes through unchanged; the comment only adds which operation
    // was under way.
    if (rc != 0) rc.AddComment(m.comment);
    return rc;
}

// Reads from the inside out: the ids of the functions named kAdministration, the groups linked to
// them, then those of these groups that the user belongs to. With the user in G1 and G2, both
// holding the right, a call on G1 finds G2; if G2 lacks the right, found is false. The return code
// tells whether the question could be asked; found is set only when it is 0.
ZQRC SecurityGroup::otherAdministrationGroup(const DIRId& user, bool& found) {
    ZQSTRING groups, relationship, functions;
    ZQOdbcConnect& c = qmd::controlConnection();
    // Each lookup runs only if the one before succeeded, so rc keeps the first failure.
    ZQRC rc = qmd::controlTable(c, "securitygroup", groups);
    if (rc == 0) rc = qmd::controlTable(c, "relationship", relationship);
    if (rc == 0) rc = qmd::controlTable(c, "userfunction", functions);
    // The table names become part of the statement text, so a failed lookup has to leave before
    // that text is built.
    if (rc != 0) return rc;
    // The groups of the user that hold the right, this one left out.
    const ZQSTRING sql =
        " SELECT rztid FROM " + groups + " where rztid in (SELECT target_rztid FROM " +
        relationship +
        " where relation_name='User_TO_SecGr_Rel' and source_rztid=? and  target_rztid in "
        " (SELECT target_rztid FROM " +
        relationship +
        " where relation_name='UserFun_TO_SecGr_Rel' and source_rztid in  (select rztid from " +
        functions + " where name='" + kAdministration + "'))) and rztid <> ?" +
        c.dialect().readOnlyClause();
    qmd::Statement query(c);
    // Bound as the result column, so it must live until the fetch; the extra byte holds the
    // terminating zero. Its content is not read, since a row arriving is the whole answer.
    char group[DIRId::kLength + 1] = {};
    SQLLEN groupLength = 0;
    rc = query.prepare(sql);
    // The numbers follow the question marks in the text: first the user, then this group, which
    // the last condition leaves out.
    if (rc == 0) rc = qmd::bindChars(query, 1, user.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(query, 2, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = query.bindCol(1, SQL_C_CHAR, group, sizeof group, &groupLength);
    if (rc != 0) return rc;
    // One fetch decides; a failed one finds nothing.
    ZQRC fetched;
    // The code in fetched is not returned. After a failed fetch the callers see found as false and
    // refuse, so the change is not made.
    found = query.fetch(fetched) == 1;
    return ZQRC();
}

ZQRC SecurityGroup::addUser(ZQUser* user) {
    QmdTrace trace("SecurityGroup::addUser(ZQUser * user)");
    return change({.collection = userList.get(),
                   .method = "SecurityGroup::addUser",
                   .comment = "SecurityGroup::addUser",
                   .tokens = false},
                  user, true);
}

// The rule applies when the user to remove is the logged-on one; another user goes straight to
// change.
ZQRC SecurityGroup::removeUser(ZQUser* user) {
    QmdTrace trace("SecurityGroup::removeUser(ZQUser * user)");
    constexpr const char* kMethod = "SecurityGroup::removeUser";
    const Membership m{.collection = userList.get(), .method = kMethod, .comment = kMethod};
    // change tests the same condition and builds the refusal, so nothing is removed here. Leaving
    // now also keeps a null user from the comparison below.
    if (valid == 0 || user == nullptr) return change(m, user, false);
    const ZQUser* loggedOn = ZQUser::getLoggedOnUser();
    // Without a logged-on user no removal is made, since it cannot be told whether he would be
    // removing himself.
    if (loggedOn == nullptr) return qmd::failure(qmd::kNoLoggedOnUser, kSGModule, kMethod);
    // Compared by id, so two objects loaded for the same stored user count as one. Say he is in A,
    // which holds the right, and in B, which does not: leaving B finds A and goes on, leaving A
    // finds nothing and is refused.
    if (loggedOn->getDIRId() == user->getDIRId()) {
        // Leaving this group: he keeps the right only through another group.
        bool kept = false;
        if (ZQRC rc = otherAdministrationGroup(user->getDIRId(), kept); rc != 0) return rc;
        if (!kept)
            return qmd::failure(qmd::kLastAdministrationGroup, kSGModule, kMethod,
                                {user->getUserid(), name});
    }
    return change(m, user, false);
}

ZQRC SecurityGroup::addUserFunction(UserFunction* fn) {
    QmdTrace trace("SecurityGroup::addUserFunction(UserFunction * fn)");
    return change({.collection = userFunctionList.get(),
                   .method = "SecurityGroup::addUserFunction",
                   .comment = "SecurityGroup::addUserfunction"},
                  fn, true);
}

// Here the user at risk is the logged-on one, while the argument is a function; the query
// therefore takes the id of loggedOn.
ZQRC SecurityGroup::removeUserFunction(UserFunction* fn) {
    QmdTrace trace("SecurityGroup::removeUserFunction(UserFunction * fn)");
    constexpr const char* kMethod = "SecurityGroup::removeUserFunction";
    const Membership m{.collection = userFunctionList.get(),
                       .method = kMethod,
                       .comment = "SecurityGroup::removeUserfunction"};
    if (valid == 0 || fn == nullptr) return change(m, fn, false);
    const ZQUser* loggedOn = ZQUser::getLoggedOnUser();
    if (loggedOn == nullptr) return qmd::failure(qmd::kNoLoggedOnUser, kSGModule, kMethod);
    // Other functions skip the query and can be withdrawn without another group being looked for.
    if (fn->getName() == ZQSTRING(kAdministration)) {
        // Withdrawn here, the right must stay with him through another group.
        bool kept = false;
        if (ZQRC rc = otherAdministrationGroup(loggedOn->getDIRId(), kept); rc != 0) return rc;
        if (!kept) return qmd::failure(qmd::kAdministrationWithdrawn, kSGModule, kMethod, {name});
    }
    return change(m, fn, false);
}

ZQRC SecurityGroup::addSourceIR(InformationResource* inputIR) {
    QmdTrace trace("SecurityGroup::addSourceIR(InformationResource * inputIR)");
    return change({.collection = sourceIRList.get(),
                   .method = "SecurityGroup::addSourceIR",
                   .comment = "SecurityGroup::addSourceIR"},
                  inputIR, true);
}

// Resources do not touch the administration rule, so no logged-on user is needed here.
ZQRC SecurityGroup::removeSourceIR(InformationResource* inputIR) {
    QmdTrace trace("SecurityGroup::removeSourceIR(InformationResource * inputIR)");
    return change({.collection = sourceIRList.get(),
                   .method = "SecurityGroup::removeSourceIR",
                   .comment = "SecurityGroup::removeSourceIR"},
                  inputIR, false);
}

// The second argument has no effect; the trace text still shows it as part of the signature.
ZQRC SecurityGroup::addTargetIR(InformationResource* inputIR, int /*bypassBVScreate*/) {
    QmdTrace trace(
        "SecurityGroup::addTargetIR(InformationResource * inputIR,const ZQBOOL bypassBVScreate)");
    return change({.collection = targetIRList.get(),
                   .method = "SecurityGroup::addTargetIR",
                   .comment = "SecurityGroup::addTargetIR"},
                  inputIR, true);
}

ZQRC SecurityGroup::removeTargetIR(InformationResource* inputIR) {
    QmdTrace trace("SecurityGroup::removeTargetIR(InformationResource * inputIR)");
    return change({.collection = targetIRList.get(),
                   .method = "SecurityGroup::removeTargetIR",
                   .comment = "SecurityGroup::removeTargetIR"},
                  inputIR, false);
}
