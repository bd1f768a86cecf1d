#include "memberlinks.h"

#include <sqlext.h>

#include "ZQUser.h"
#include "controlsql.h"
#include "qmdfailure.h"

namespace qmd {

ZQRC changeMemberLink(const LinkOwner& owner, RelationCollectionBase& rel, DIRBase* member,
                      bool memberStored, bool add, const char* method) {
    if (!owner.stored || !member || !memberStored)
        return failure(kNotStored, owner.module, method, {owner.ownerClass, owner.name});
    return add ? rel.addDB(member, 0) : rel.destroyDB(member);
}

ZQRC userInOwnersGroups(const char* groupRelation, const DIRId& owner, const char* module,
                        const char* method, int& accessFlag) {
    const ZQUser* user = ZQUser::getLoggedOnUser();
    if (!user) return failure(kNoLoggedOnUser, module, method);
    ZQOdbcConnect& c = controlConnection();
    ZQSTRING r;
    if (ZQRC rc = controlTable(c, "relationship", r); rc != 0) return rc.AddComment(method);
    DIRId ownerId = owner;
    DIRId userId = user->getDIRId();
    char found[DIRId::kLength + 1] = {};
    SQLLEN foundLength = 0;
    Statement statement(c);
    ZQRC rc = statement.prepare(
        "SELECT distinct(source_rztid) FROM " + r + " where relation_name='" + groupRelation +
        "' and source_rztid = ? and target_rztid in (select target_rztid from " + r +
        " where relation_name='User_TO_SecGr_Rel' and source_rztid=?)" + c.dialect().readOnlyClause());
    if (rc == 0) rc = bindChars(statement, 1, ownerId.getValue(), DIRId::kLength);
    if (rc == 0) rc = bindChars(statement, 2, userId.getValue(), DIRId::kLength);
    if (rc == 0) rc = statement.bindCol(1, SQL_C_CHAR, found, sizeof found, &foundLength);
    if (rc != 0) return rc.AddComment(method);
    accessFlag = statement.fetch(rc) == 1 ? 1 : 0;
    return rc;
}

}  // namespace qmd
