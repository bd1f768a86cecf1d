// The lists of security groups: the object is its own cursor. A listFirst
// call opens a list on a cursor of the object's own and loads the first
// group; listNext loads the next. Every clause selects groups by their id
// (rztid IN ...), so that a group comes once however many relationship rows
// lead to it, and orders them by name.
#include <functional>
#include <vector>

#include "BusinessView.h"
#include "InformationResource.h"
#include "SecurityGroup.h"
#include "ZQUser.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "secmodule.h"
#include "sgcolumns.h"

struct SecurityGroup::ListQuery {
    const char* method;  // the method text of its failures and comments
    // The clause after the table, given "prefix.relationship".
    std::function<ZQSTRING(const ZQSTRING& relationship)> clause;
    std::vector<DIRId> ids;  // the parameters, in the order of their markers
};

namespace {

constexpr const char* kTargetAccess = "IR_TO_SecGrTar_Rel";
constexpr const char* kSourceAccess = "IR_TO_SecGR_Rel";
constexpr const char* kUserGroups = "User_TO_SecGr_Rel";

// The groups that the object whose id the next marker takes is related to.
ZQSTRING related(const ZQSTRING& r, const char* relation) {
    return "select target_rztid from " + r + " where relation_name='" + relation +
           "' and source_rztid=?";
}

// Those of them that the user whose id the marker after it takes belongs to.
ZQSTRING ofUser(const ZQSTRING& r, const char* relation) {
    return related(r, relation) + " and target_rztid in (" + related(r, kUserGroups) + ")";
}

// Access to a source: target access to a warehouse, else source access.
const char* accessTo(const InformationResource& ir) {
    return ir.getisWarehouse() != 0 ? kTargetAccess : kSourceAccess;
}

// The logged-on user's id; 3834 when nobody is logged on.
ZQRC loggedOnId(const char* method, DIRId& id) {
    const ZQUser* user = ZQUser::getLoggedOnUser();
    if (user == nullptr) return qmd::failure(qmd::kNoLoggedOnUser, kSGModule, method);
    id = user->getDIRId();
    return ZQRC();
}

ZQRC noObject(const char* method) {
    return qmd::failure(qmd::kNullObject, kSGModule, method, {kSGClass, method});
}

}  // namespace

void SecurityGroup::closeList() { list.close(); }

ZQRC SecurityGroup::openList(ListQuery& query) {
    valid = 0;
    ZQSTRING relationship;
    ZQRC rc = qmd::controlTable(qmd::controlConnection(), "relationship", relationship);
    if (rc != 0) {
        closeList();  // a list still open would not apply this selection
        return rc.AddComment(query.method);
    }
    // Each group listed gets collections of its own, loaded on first use.
    buildCollections();
    longDescription.unload();
    return loadListed(list.first(
        *this, sgcol::table(), query.clause(relationship), {query.ids.begin(), query.ids.end()},
        [](SGCols& row, DIRSelect& select) { return row.addTo(select); },
        {.module = kSGModule, .method = query.method}, query.method));
}

ZQRC SecurityGroup::fetchListed(const char* method) {
    buildCollections();
    longDescription.unload();
    return loadListed(list.next(*this, {.module = kSGModule, .method = method}));
}

ZQRC SecurityGroup::loadListed(ZQRC rc) {
    if (rc == 0) takeRow(list.row());
    return rc;
}

ZQRC SecurityGroup::listNext() {
    QmdTrace trace("SecurityGroup::listNext()");
    valid = 0;
    return fetchListed("SecurityGroup::listNext");
}

ZQRC SecurityGroup::listFirst() {
    QmdTrace trace("SecurityGroup::listFirst()");
    ListQuery query{.method = "SecurityGroup::listFirst",
                    .clause = [](const ZQSTRING&) { return ZQSTRING(" order by name "); },
                    .ids = {}};
    return openList(query);
}

ZQRC SecurityGroup::listFirstTargetIRAlpha(DIRId& targetIRid) {
    QmdTrace trace("SecurityGroup::listFirstTargetIRAlpha(DIRId & targetIRid)");
    ListQuery query{.method = "SecurityGroup::listFirstTargetIRAlpha",
                    .clause =
                        [](const ZQSTRING& r) {
                            return " where rztid in (" + related(r, kTargetAccess) +
                                   ") order by name ";
                        },
                    .ids = {targetIRid}};
    return openList(query);
}

ZQRC SecurityGroup::listFirstAccess(InformationResource* targetIR) {
    QmdTrace trace("SecurityGroup::listFirstAccess(InformationResource * targetIR)");
    constexpr const char* kMethod = "SecurityGroup::listFirstAccess";
    DIRId user;
    if (ZQRC rc = loggedOnId(kMethod, user); rc != 0) return rc;
    if (targetIR == nullptr) return noObject(kMethod);
    ListQuery query{.method = kMethod,
                    .clause =
                        [](const ZQSTRING& r) {
                            return " where rztid in (" + ofUser(r, kTargetAccess) +
                                   ") order by name";
                        },
                    .ids = {targetIR->getDIRId(), user}};
    return openList(query);
}

ZQRC SecurityGroup::listFirstAccess(InformationResource* targetIR, InformationResource* sourceIR) {
    QmdTrace trace(
        "SecurityGroup::listFirstAccess(InformationResource * targetIR,InformationResource * "
        "sourceIR)");
    constexpr const char* kMethod = "SecurityGroup::listFirstAccess";
    DIRId user;
    if (ZQRC rc = loggedOnId(kMethod, user); rc != 0) return rc;
    if (targetIR == nullptr || sourceIR == nullptr) return noObject(kMethod);
    const char* source = accessTo(*sourceIR);
    ListQuery query{.method = kMethod,
                    .clause =
                        [source](const ZQSTRING& r) {
                            return " where rztid in (" + ofUser(r, kTargetAccess) +
                                   ") and rztid in (" + ofUser(r, source) + ") ORDER BY NAME";
                        },
                    .ids = {targetIR->getDIRId(), user, sourceIR->getDIRId(), user}};
    return openList(query);
}

ZQRC SecurityGroup::listFirstAccessSrc(InformationResource* sourceIR) {
    QmdTrace trace("SecurityGroup::listFirstAccessSrc(InformationResource * sourceIR)");
    constexpr const char* kMethod = "SecurityGroup::listFirstAccessSrc";
    DIRId user;
    if (ZQRC rc = loggedOnId(kMethod, user); rc != 0) return rc;
    if (sourceIR == nullptr) return noObject(kMethod);
    const char* source = accessTo(*sourceIR);
    ListQuery query{.method = kMethod,
                    .clause =
                        [source](const ZQSTRING& r) {
                            return " where rztid in (" + ofUser(r, source) + ") ORDER BY NAME";
                        },
                    .ids = {sourceIR->getDIRId(), user}};
    return openList(query);
}

ZQRC SecurityGroup::listFirstAccess2(DIRBase* subj, InformationResource* sourceIR) {
    QmdTrace trace(
        "SecurityGroup::listFirstAccess2(Subject * subj,InformationResource * sourceIR)");
    constexpr const char* kMethod = "SecurityGroup::listFirstAccess2";
    DIRId user;
    if (ZQRC rc = loggedOnId(kMethod, user); rc != 0) return rc;
    if (subj == nullptr || sourceIR == nullptr) return noObject(kMethod);
    const char* source = accessTo(*sourceIR);
    ListQuery query{.method = kMethod,
                    .clause =
                        [source](const ZQSTRING& r) {
                            return " where rztid in (" + ofUser(r, "COLL_TO_SG") +
                                   ") and rztid in (" + ofUser(r, source) + ") ORDER BY NAME";
                        },
                    .ids = {subj->getDIRId(), user, sourceIR->getDIRId(), user}};
    return openList(query);
}

ZQRC SecurityGroup::listFirstBySubject(DIRId& collId) {
    QmdTrace trace("SecurityGroup::listFirstBySubject(DIRId & collId)");
    ListQuery query{.method = "SecurityGroup::listFirstBySubject",
                    .clause =
                        [](const ZQSTRING& r) {
                            return " where rztid in (" + related(r, "COLL_TO_SG") +
                                   ") ORDER BY name";
                        },
                    .ids = {collId}};
    return openList(query);
}

namespace {

ZQSTRING userGroupsClause(const ZQSTRING& r) {
    return " where rztid in (" + related(r, kUserGroups) + ") ORDER BY NAME";
}

}  // namespace

ZQRC SecurityGroup::listFirstByUser() {
    QmdTrace trace("SecurityGroup::listFirstByUser()");
    constexpr const char* kMethod = "SecurityGroup::listFirstByUser";
    DIRId user;
    if (ZQRC rc = loggedOnId(kMethod, user); rc != 0) return rc;
    ListQuery query{.method = kMethod, .clause = userGroupsClause, .ids = {user}};
    return openList(query);
}

ZQRC SecurityGroup::listFirstByUserId(DIRId& userId) {
    QmdTrace trace("SecurityGroup::listFirstByUserId(DIRId & userId)");
    ListQuery query{
        .method = "SecurityGroup::listFirstByUserId", .clause = userGroupsClause, .ids = {userId}};
    return openList(query);
}

ZQRC SecurityGroup::listFirstByNotificationBV(BusinessView* ibv) {
    QmdTrace trace("SecurityGroup::listFirstByNotificationBV(BusinessView * ibv)");
    constexpr const char* kMethod = "SecurityGroup::listFirstByNotificationBV";
    if (ibv == nullptr) return noObject(kMethod);
    ListQuery query{.method = kMethod,
                    .clause =
                        [](const ZQSTRING& r) {
                            return " where rztid in (" + related(r, "BV_NOTIFY_GROUPS") +
                                   ") ORDER BY name";
                        },
                    .ids = {ibv->getDIRId()}};
    return openList(query);
}

ZQRC SecurityGroup::listFirstByProcess(DIRId& ProcessId) {
    QmdTrace trace("SecurityGroup::listFirstByProcess(DIRId & ProcessId)");
    ListQuery query{.method = "SecurityGroup::listFirstByProcess",
                    .clause =
                        [](const ZQSTRING& r) {
                            return " where rztid in (" + related(r, "Process_TO_SG") +
                                   ") ORDER BY name";
                        },
                    .ids = {ProcessId}};
    return openList(query);
}
