// A user's authority over a step, through security groups: the members of
// the step's update group may read and update it; a group that may write
// to the step's target warehouse (or, for a step without one, that is
// given a subject holding the step) gives read authority. The server asks
// for a named user's update authority through the step's process. And the
// two operations that make a group the step's update group.
#include <sqlext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "BusinessView.h"
#include "InformationResource.h"
#include "Process.h"
#include "SecurityGroup.h"
#include "Subject.h"
#include "ZQConfiguration.h"
#include "ZQUser.h"
#include "bvmodule.h"
#include "controlsql.h"
#include "loggedonuser.h"
#include "qmdfailure.h"

namespace {

// Walks a list opened by first and continued by next, calling visit on
// each object; 3142 ends the walk with success, as does a visit that
// answers true (found is then true).
template <class First, class Next, class Visit>
ZQRC walk(First first, Next next, Visit visit, bool* found = nullptr) {
    ZQRC rc;
    for (rc = first(); rc == 0; rc = next()) {
        if (visit()) {
            if (found) *found = true;
            return ZQRC();
        }
    }
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

// Whether a group of the user may write to the target warehouse.
ZQRC groupWritesTo(SecurityGroup& group, const DIRId& target, bool& found) {
    InformationResource ir;
    return walk([&] { return ir.listFirstTargetSG(&group); }, [&] { return ir.listNext(); },
                [&] { return ir.getDIRId() == target; }, &found);
}

// Whether the group is given one of the subjects (their ids).
ZQRC groupHasSubject(SecurityGroup& group, const std::vector<DIRId>& subjects, bool& found) {
    Subject subject;
    DIRId groupId = group.getDIRId();
    return walk([&] { return subject.listFirstBySG(groupId); }, [&] { return subject.listNext(); },
                [&] { return std::find(subjects.begin(), subjects.end(), subject.getDIRId()) != subjects.end(); },
                &found);
}

// The ids of the subjects that hold the step.
ZQRC subjectsOf(DIRId step, std::vector<DIRId>& subjects) {
    Subject holder;
    return walk([&] { return holder.listFirstByBV(step); }, [&] { return holder.listNext(); }, [&] {
        subjects.push_back(holder.getDIRId());
        return false;
    });
}

}  // namespace

ZQRC BusinessView::getAuthority(int& readFlag, int& updateFlag) {
    readFlag = 0;
    updateFlag = 0;
    ZQRC rc;
    SecurityGroup* updateGroup = getUpdateSecurityGroup(rc);
    if (rc != 0) return rc;
    InformationResource* target = getTargetIR(rc);
    if (rc == qmd::kNoTargetSource)
        rc = ZQRC();  // no target warehouse: read authority comes through subjects
    else if (rc != 0)
        return rc;
    // Nobody has authority over a step without an update group.
    if (!updateGroup) return ZQRC();
    DIRId user;
    if (!loggedOnUserObjectId(user)) return qmd::failure(qmd::kNoLoggedOnUser, kBVModule, "BusinessView::getAuthority");
    const DIRId updateId = updateGroup->getDIRId();
    // The subjects that hold the step, read when a group first asks.
    std::vector<DIRId> subjects;
    bool subjectsRead = false;
    SecurityGroup group;
    // The user's groups in name order; the update group ends the search.
    for (rc = group.listFirstByUserId(user); rc == 0; rc = group.listNext()) {
        if (group.getDIRId() == updateId) {
            readFlag = 1;
            updateFlag = 1;
            return ZQRC();
        }
        if (readFlag) continue;  // read, once set, stays set
        bool readable = false;
        if (target) {
            rc = groupWritesTo(group, target->getDIRId(), readable);
        } else {
            if (!subjectsRead) {
                rc = subjectsOf(id, subjects);
                subjectsRead = true;
            }
            if (rc == 0) rc = groupHasSubject(group, subjects, readable);
        }
        if (rc != 0) return rc;
        if (readable) readFlag = 1;
    }
    return DIRBase::isNotFound(rc) ? ZQRC() : rc;
}

namespace {

// The forms that return the update group: the query's failure, else the
// group's reading's outcome.
template <class Query>
SecurityGroup* withUpdateGroup(BusinessView& step, Query query, ZQRC& rc) {
    rc = query();
    ZQRC read;
    SecurityGroup* group = step.getUpdateSecurityGroup(read);
    if (rc == 0) rc = read;
    return group;
}

}  // namespace

SecurityGroup* BusinessView::getAuthority(int& readFlag, int& updateFlag, ZQRC& rc) {
    return withUpdateGroup(*this, [&] { return getAuthority(readFlag, updateFlag); }, rc);
}

ZQRC BusinessView::getAuthority(const ZQSTRING& userId, int& readFlag, int& updateFlag) {
    readFlag = 0;
    updateFlag = 0;
    ZQRC rc;
    Process* process = getProcess(rc);
    if (rc != 0) return rc;
    if (!process) return ZQRC();  // a step in no process: no authority
    ZQUser user;
    if (rc = user.retrieveByUserID(userId); rc != 0) return rc;
    // A group of the user to which the step's process is given.
    ZQOdbcConnect& c = qmd::controlConnection();
    const ZQSTRING r = ZQConfiguration::getPrefix() + ".relationship";
    qmd::Statement statement(c);
    DIRId processId = process->getDIRId(), userObject = user.getDIRId();
    char found[DIRId::kLength + 1] = {};
    SQLLEN foundInd = 0;
    rc = statement.prepare("SELECT rztid FROM " + ZQConfiguration::getPrefix() +
                           ".securitygroup where rztid in (select target_rztid from " + r +
                           " where relation_name='Process_TO_SG' and source_rztid = ? INTERSECT "
                           "select target_rztid from " + r +
                           " where relation_name='User_TO_SecGr_Rel' and source_rztid = ?)" +
                           c.dialect().readOnlyClause());
    if (rc == 0) rc = qmd::bindChars(statement, 1, processId.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(statement, 2, userObject.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_CHAR, found, sizeof found, &foundInd);
    if (rc != 0) return rc.AddComment("Called from BusinessView::getAuthority");
    if (statement.fetch(rc) == 1) updateFlag = 1;
    return rc;
}

SecurityGroup* BusinessView::getAuthority(const ZQSTRING& userId, int& readFlag, int& updateFlag, ZQRC& rc) {
    return withUpdateGroup(*this, [&] { return getAuthority(userId, readFlag, updateFlag); }, rc);
}

namespace {

// The two give operations refuse an unstored step and a missing group alike.
ZQRC refuseGive(const char* method, const ZQSTRING& stepName) {
    return qmd::failure(qmd::kNotStored, kBVModule, method, {kBVClass, stepName});
}

}  // namespace

ZQRC BusinessView::giveReadUpdateLoggedOnUser(SecurityGroup* sg) {
    if (!valid || !sg) return refuseGive("BusinessView::giveUpdateLoggedOnUser", name);
    return setUpdateSG(sg);
}

ZQRC BusinessView::giveBVUpdateNoTar(SecurityGroup* sg) {
    if (!valid || !sg) return refuseGive("BusinessView::giveBVUpdateNoTar", name);
    return setUpdateSG(sg);
}
