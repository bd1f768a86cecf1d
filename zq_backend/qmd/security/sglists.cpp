// The lists of security groups: the object is its own cursor. A listFirst
// call opens a list on a cursor of the object's own and loads the first
// group; listNext loads the next. Every clause selects groups by their id
// (rztid IN ...), so that a group comes once however many relationship rows
// lead to it, and orders them by name.
#include <functional>
#include <vector>

#include "BusinessView.h"
#include "InformationResource.h"
#include "ZQUser.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "secmodule.h"
#include "sglist.h"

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

void SecurityGroup::closeList() { list.reset(); }

ZQRC SecurityGroup::openList(ListQuery& query) {
    valid = 0;
    closeList();  // a list still open would not apply this selection
    ZQSTRING relationship;
    ZQRC rc = qmd::controlTable(qmd::controlConnection(), "relationship", relationship);
    if (rc != 0) return rc.AddComment(query.method);
    list = std::make_unique<ListState>(query.clause(relationship));
    list->cursor.connection = &qmd::controlConnection();
    for (std::size_t i = 0; i < query.ids.size(); ++i) {
        list->ids[i] = query.ids[i];
        (void)list->select.addParm(static_cast<unsigned>(i + 1), SQL_PARAM_INPUT, SQL_C_CHAR,
                                   SQL_CHAR, DIRId::kLength, 0, list->ids[i].getValue(),
                                   DIRId::kLength, nullptr);
    }
    (void)list->cols.addTo(list->select);  // recording the columns cannot fail
    if (rc = SQLSelect(list->select, list->cursor); rc != 0) return rc.AddComment(query.method);
    return fetchListed(query.method);
}

ZQRC SecurityGroup::fetchListed(const char* method) {
    // Each group listed gets collections of its own, loaded on first use.
    buildCollections();
    longDescription.unload();
    ZQRC rc;
    if (SQLFetch(list->select, list->cursor, rc) == 1) {
        takeRow(list->cols);
        return rc;
    }
    if (rc != 0) return rc;  // the list stays, for the caller to go on or drop
    closeList();
    return qmd::failure(qmd::kNotFound, kSGModule, method);
}

ZQRC SecurityGroup::listNext() {
    QmdTrace trace("SecurityGroup::listNext()");
    valid = 0;
    if (!list) return qmd::failure(qmd::kNoListing, kSGModule, "SecurityGroup::listNext");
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
