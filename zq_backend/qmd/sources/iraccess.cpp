// Access through security groups: the lists of the definitions that the
// logged-on user's groups, or one group, allow, and whether the user may
// use one definition. The lists open as the plain lists do (irlists.cpp)
// and read on with listNext. Set operations are written with their legs
// bare, a form that runs on every back end.
#include <sqlext.h>

#include "InformationResource.h"
#include "SecurityGroup.h"
#include "SqlDialect.h"
#include "ZQUser.h"
#include "controlsql.h"
#include "irlistquery.h"
#include "irmodule.h"

namespace {

// Shared by all lists opened through openUserList, so their failures carry this text whichever
// overload was called.
constexpr const char* kUserLists = "InformationResource::listFirstWarehouseAccess";

ZQSTRING rel() { return qmd::prefixedTable("relationship"); }

// The groups of the user (parameter 1).
ZQSTRING usersGroups() {
    // Holds a single marker, the user's id. Texts built on it must put further markers behind it,
    // since openUserList passes the user first.
    return "select target_rztid from " + rel() + " where relation_name='User_TO_SecGr_Rel' and source_rztid= ?";
}

// The definitions of that warehouse flag with access through one of the groups.
ZQSTRING access(const char* isWarehouse, const char* relation, const ZQSTRING& groups) {
    // Adds no markers of its own, so the parameters follow the order of those in groups.
    // isWarehouse and relation go into the text as they are and must be fixed literals.
    return ZQSTRING(" where isWarehouse = ") + isWarehouse + " and (rztid in (select distinct source_rztid from " +
           rel() + " where relation_name='" + relation + "' and target_rztid in (" + groups + "))) ORDER BY name";
}

// The user's groups that also stand in the relation condition of a definition (parameter 2).
ZQSTRING usersGroupsAmong(const char* condition) {
    // The condition is followed by "and", so one containing "or" must bring its own brackets;
    // without them the source id would restrict its last part alone.
    return usersGroups() + " INTERSECT select target_rztid from " + rel() + " where " + condition +
           " and source_rztid=?";
}

}  // namespace

// Common opening of the user lists. operation is given when tail has a second marker, and a null
// other is then refused before any SQL runs; the lists with one marker pass null for both.
ZQRC InformationResource::openUserList(const ZQSTRING& tail, InformationResource* other, const char* operation) {
    const ZQUser* user = ZQUser::getLoggedOnUser();
    if (!user) return qmd::failure(qmd::kNoLoggedOnUser, kIRModule, kUserLists);
    if (operation && !other) return ir::noObject(operation);
    ListQuery query{.method = kUserLists, .tail = tail, .parameters = {user->getDIRId()}};
    // Pushed after the user's id, to match the second marker that usersGroupsAmong writes.
    if (other) query.parameters.push_back(other->getDIRId());
    return openList(query);
}

ZQRC InformationResource::listFirstWarehouseAccess() {
    return openUserList(access("1", "IR_TO_SecGrTar_Rel", usersGroups()), nullptr, nullptr);
}

// A group counts when sourceIR is tied to it by either relation, as a source or as a target,
// whereas the listed warehouses must be tied to it by IR_TO_SecGrTar_Rel.
ZQRC InformationResource::listFirstWarehouseAccess(InformationResource* sourceIR) {
    return openUserList(
        access("1", "IR_TO_SecGrTar_Rel",
               usersGroupsAmong("(relation_name='IR_TO_SecGR_Rel' or relation_name='IR_TO_SecGrTar_Rel')")),
        sourceIR, "listFirstWarehouseAccess");
}

// Narrower than the overload above: targetIR must share the group through IR_TO_SecGrTar_Rel
// itself.
ZQRC InformationResource::listFirstWarehouseAccessTR(InformationResource* targetIR) {
    return openUserList(access("1", "IR_TO_SecGrTar_Rel", usersGroupsAmong("relation_name='IR_TO_SecGrTar_Rel'")),
                        targetIR, "listFirstWarehouseAccessTR");
}

ZQRC InformationResource::listFirstNonWarehouseAccess() {
    return openUserList(access("0", "IR_TO_SecGR_Rel", usersGroups()), nullptr, nullptr);
}

// The two relations differ on purpose of the search: the listed definitions hang on the group by
// IR_TO_SecGR_Rel, while targetIR hangs on the same group by IR_TO_SecGrTar_Rel.
ZQRC InformationResource::listFirstNonWarehouseAccess(InformationResource* targetIR) {
    return openUserList(access("0", "IR_TO_SecGR_Rel", usersGroupsAmong("relation_name='IR_TO_SecGrTar_Rel'")),
                        targetIR, "listFirstNonWarehouseAccess");
}

// Lists what one given group allows, whoever is logged on. There is no isWarehouse condition, so
// the relation alone decides which definitions appear. A null group is reported as not stored,
// under nullMethod and with this object's name.
ZQRC InformationResource::openGroupList(const char* relation, SecurityGroup* group, const char* method,
                                        const char* nullMethod) {
    if (!group) return ir::notStored(nullMethod, name);
    return openList({.method = method,
                     .tail = " where rztid in (select distinct source_rztid from " + rel() + " where relation_name='" +
                             relation + "' and target_rztid =?) ORDER BY name ",
                     .parameters = {group->getDIRId()}});
}

// The null group's failure carries a differently spelled method text from that of the list, here
// and in listFirstTargetSG.
ZQRC InformationResource::listFirstSourceSG(SecurityGroup* sourceSG) {
    return openGroupList("IR_TO_SecGR_Rel", sourceSG, "InformationResource::listFirstSourceSG",
                         "InformationResrc::listFirstSourceSG");
}

ZQRC InformationResource::listFirstTargetSG(SecurityGroup* targetSG) {
    return openGroupList("IR_TO_SecGrTar_Rel", targetSG, "InformationResource::listFirstTargetSG",
                         "InformationResrc::listFirstTargetSG");
}

// Looks for a group that both this definition and the logged-on user belong to. accessFlag is
// written after the fetch alone; an earlier failure leaves the caller's value, so check the return
// code first.
ZQRC InformationResource::checkUserAccess(int& accessFlag) {
    constexpr const char* kMethod = "InformationResource::checkUserAccess";
    const ZQUser* user = ZQUser::getLoggedOnUser();
    if (!user) return qmd::failure(qmd::kNoLoggedOnUser, kIRModule, kMethod);
    ZQOdbcConnect& c = qmd::controlConnection();
    // The same pairing as in the lists: warehouses are checked by the target relation, other
    // definitions by the source relation.
    const char* relation = isWarehouse != 0 ? "IR_TO_SecGrTar_Rel" : "IR_TO_SecGR_Rel";
    qmd::Statement query(c);
    ZQRC rc = query.prepare("SELECT distinct(source_rztid) FROM " + rel() + " where relation_name='" + relation +
                            "' and source_rztid = ? and target_rztid in (select target_rztid from " + rel() +
                            " where relation_name='User_TO_SecGr_Rel' and source_rztid=?)" +
                            c.dialect().readOnlyClause());
    const DIRId userId = user->getDIRId();
    // The definition comes first and the user second here, the reverse of the list queries.
    if (rc == 0) rc = qmd::bindChars(query, 1, id.getValue(), DIRId::kLength);
    if (rc == 0) rc = qmd::bindChars(query, 2, userId.getValue(), DIRId::kLength);
    // The extra byte takes the zero that ODBC puts after character data.
    char found[DIRId::kLength + 1] = {};
    SQLLEN foundInd = 0;
    if (rc == 0) rc = query.bindCol(1, SQL_C_CHAR, found, sizeof found, &foundInd);
    if (rc != 0) return rc.AddComment(kMethod);
    // The existence of a row is the whole answer; the fetched id is not used.
    accessFlag = query.fetch(rc) == 1 ? 1 : 0;  // 0 after a failed fetch too
    return rc;
}
