// The listings of users (the object is its own cursor: a listFirst method
// reads every matching row at once and loads the first, listNext hands out
// the rest, so that the password migration's updates between the calls on
// the same connection leave the listing whole), the sources and targets of
// the user's groups, and the mail servers of all users.
#include <sqlext.h>

#include <algorithm>

#include "BusinessView.h"
#include "InformationResource.h"
#include "SecurityGroup.h"
#include "ZQUser.h"
#include "controlsql.h"
#include "qmdfailure.h"
#include "qmdtrace.h"
#include "secmodule.h"
#include "zqusercolumns.h"

struct ZQUser::ListQuery {
    const char* method;                       // the member's qualified name
    ZQSTRING where;                           // what follows the table name
    std::vector<qmd::ListParameter> ids{};    // the markers' ids, in order
    Loader loader = Loader::Deciphered;
};

namespace {

constexpr const char* kListNext = "ZQUser::listNext";

// Users that are the source (the group's members) or the target (the
// users a step notifies) of a relation whose other end is the marker.
ZQRC related(const char* end, const char* relation, const char* other, ZQSTRING& where) {
    ZQSTRING rel;
    ZQRC rc = qmd::controlTable(qmd::controlConnection(), "relationship", rel);
    if (rc == 0)
        where = ZQSTRING(" where rztid in (select ") + end + " from " + rel +
                " where relation_name = '" + relation + "' and " + other + " = ?)";
    return rc;
}

}  // namespace

ZQRC ZQUser::openListing(const ListQuery& query) {
    ZQRC rc = listing.open<ZQUserCols_t>(
        *this, zqusercol::table(), query.where, query.ids,
        [](ZQUserCols_t& cols, DIRSelect& select) { return cols.addTo(select); },
        {.module = kUserModule, .method = query.method}, ZQSTRING("Called from ") + query.method);
    return rc == 0 ? nextListed(query.loader) : rc;
}

// Hands out the listing's next row; the end closes the listing.
ZQRC ZQUser::nextListed(Loader loader) {
    rowcol::FetchedRow row;
    ZQRC rc = listing.take(row, {.module = kUserModule, .method = kListNext});
    return rc == 0 ? loadRow(row, loader) : rc;
}

ZQRC ZQUser::listNext() {
    QmdTrace trace("ZQUser::listNext()");
    if (ZQRC rc = listing.checkOpen(kUserModule, kListNext); rc != 0) return rc;
    return nextListed(Loader::Deciphered);
}

ZQRC ZQUser::listNextUnEncrypted() {
    QmdTrace trace("ZQUser::listNextUnEncrypted()");
    if (ZQRC rc = listing.checkOpen(kUserModule, kListNext); rc != 0) return rc;
    return nextListed(Loader::AsStored);
}

ZQRC ZQUser::listFirst() {
    QmdTrace trace("ZQUser::listFirst()");
    return openListing({.method = "ZQUser::listFirst", .where = ""});
}

ZQRC ZQUser::listFirstBySecurityGroup(SecurityGroup* sg) {
    QmdTrace trace("ZQUser::listFirstBySecurityGroup(SecurityGroup * sg)");
    constexpr const char* kMethod = "ZQUser::listFirstBySecurityGroup";
    if (!sg) return qmd::failure(qmd::kNullObject, kUserModule, kMethod, {kUserClass, "listFirstBySecurityGroup"});
    ZQSTRING where;
    if (ZQRC rc = related("source_rztid", "User_TO_SecGr_Rel", "target_rztid", where); rc != 0)
        return rc.AddComment(ZQSTRING("Called from ") + kMethod);
    DIRId group = sg->getDIRId();
    return openListing({.method = kMethod, .where = where, .ids = {group}});
}

ZQRC ZQUser::listFirstByNotificationBV(BusinessView* bv) {
    QmdTrace trace("ZQUser::listFirstByNotificationBV(BusinessView * bv)");
    constexpr const char* kMethod = "ZQUser::listFirstByNotificationBV";
    if (!bv) return qmd::failure(qmd::kNullObject, kUserModule, kMethod, {kUserClass, "listFirstByNotificationBV"});
    ZQSTRING where;
    if (ZQRC rc = related("target_rztid", "BV_NOTIFY_USERS", "source_rztid", where); rc != 0)
        return rc.AddComment(ZQSTRING("Called from ") + kMethod);
    DIRId step = bv->getDIRId();
    return openListing({.method = kMethod, .where = where, .ids = {step}});
}

ZQRC ZQUser::listFirstUnEncrypted() {
    QmdTrace trace("ZQUser::listFirstUnEncrypted()");
    return openListing({.method = "ZQUser::listFirstUnEncrypted",
                        .where = " where encrypted = 0",
                        .loader = Loader::AsStored});
}

ZQRC ZQUser::listFirstEncryptedNonBinary() {
    QmdTrace trace("ZQUser::listFirstEncryptedNonBinary()");
    return openListing({.method = "ZQUser::listFirstEncryptedNonBinary", .where = " where encrypted = 1"});
}

// --- the sources and targets of the user's groups ------------------------------

std::vector<InformationResource*>* ZQUser::resourceList(
    std::vector<InformationResource*>& list, const char* method, ZQRC& rc,
    RelationCollection<InformationResource>* (SecurityGroup::*collection)()) {
    list.clear();
    if (valid == 0) {
        rc = qmd::failure(qmd::kNotStored, kUserModule, method, {kUserClass, name});
        return &list;
    }
    const auto known = [&list](const InformationResource* ir) {
        return std::any_of(list.begin(), list.end(), [ir](const InformationResource* other) {
            return other->getDIRId() == ir->getDIRId();
        });
    };
    for (SecurityGroup* group = securityGroupList->getFirst(rc); group != nullptr && rc == 0;
         group = securityGroupList->getNext(rc)) {
        RelationCollection<InformationResource>* resources = (group->*collection)();
        for (InformationResource* ir = resources->getFirst(rc); ir != nullptr && rc == 0;
             ir = resources->getNext(rc)) {
            if (!known(ir)) list.push_back(ir);
        }
        if (rc != 0) break;
    }
    return &list;
}

std::vector<InformationResource*>* ZQUser::getSourceIRLoggedOnList(ZQRC& rc) {
    QmdTrace trace("ZQUser::getSourceIRLoggedOnList(ZQRC & rc)");
    return resourceList(sourceIRList, "ZQUser::getSourceIRLoggedOnList", rc,
                        &SecurityGroup::getSourceIRList);
}

std::vector<InformationResource*>* ZQUser::getTargetIRLoggedOnList(ZQRC& rc) {
    QmdTrace trace("ZQUser::getTargetIRLoggedOnList(ZQRC & rc)");
    return resourceList(targetIRList, "ZQUser::getTargetIRLoggedOnList", rc,
                        &SecurityGroup::getTargetIRList);
}

// --- mail servers ------------------------------------------------------------------

ZQLIST<ZQSTRING> ZQUser::getMailServerList(ZQRC& rc) {
    QmdTrace trace("ZQUser::getMailServerList(ZQRC & rc)");
    ZQLIST<ZQSTRING> servers;
    ZQUser reader;
    qmd::Statement cursor(qmd::controlConnection());
    DIRSelect select(zqusercol::table(), " where mailServer IS NOT NULL ORDER BY mailServer ");
    ZQUserCols_t cols;
    rc = cols.addTo(select);
    if (rc == 0) rc = SQLSelect(select, cursor);
    if (rc != 0) return servers;
    // Nothing is deciphered: only the mail server is read of each row.
    std::deque<rowcol::FetchedRow> rows;
    rc = reader.fetchRows(select, cursor, cols, 0, rows);
    for (const rowcol::FetchedRow& row : rows) servers.append(rowcol::text(row.own[zqusercol::MailServer]));
    return servers;
}
