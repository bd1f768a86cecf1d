// UserFunction: a named right ("UFAdministration", "UFOperations"), one row
// of the control table prefix.USERFUNCTION (object kind 16) with the common
// columns only (its filename column is never written), registered for
// retrieval by kind. A user holds a right when one of the user's security
// groups holds it; the groups' side writes the links.
//
//   load    retrieve (by name, exactly), retrieveId, and the list of all
//           user functions: listFirst opens it and loads the first,
//           listNext the next; 3142 ends it.
//   store   create, update, destroyId.
//
// Nothing commits: the unit of work is the caller's. Not thread-safe; one
// thread at a time.
#pragma once

#include <memory>

#include "DIRBase.h"
#include "ListFrame.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class SecurityGroup;

// The rights that the server checks: to administer it (its shutdown, its
// configuration, the security groups' own guard), and to run operations.
inline constexpr const char* kAdministrationFunction = "UFAdministration";
inline constexpr const char* kOperationsFunction = "UFOperations";

class UserFunction : public DIRBase {
public:
    UserFunction();
    ~UserFunction() override;
    UserFunction(const UserFunction&) = delete;
    UserFunction& operator=(const UserFunction&) = delete;

    // 3142 when no row has the name (the id); the object stays as it was.
    ZQRC retrieve(const ZQSTRING& nameparm);
    ZQRC retrieveId(DIRId& ufnid);
    // Inserts the row (isNew 1: under a new id); 3105 when a unique index
    // refuses it (the name, or with isNew 0 the id).
    ZQRC create(int isNew);
    // Rewrites the row; 3119 when it changed since it was read.
    ZQRC update();
    // Deletes the row (none is no failure); with destroyRel, first its links
    // to groups, and nothing for an unknown id (3142).
    static ZQRC destroyId(DIRId& id, int destroyRel);

    // Every user function, in the database's order; a list still open is
    // closed first. 3142 for an empty table; listNext: 3142 at the end (the
    // list closes), 3116 with no list open.
    ZQRC listFirst();
    ZQRC listNext();

    // The groups that hold the right (UserFun_TO_SecGr_Rel, the function the source).
    RelationCollection<SecurityGroup>* getSecurityGroupList() { return securityGroupList.get(); }

private:
    // A new, unloaded collection, for the row loaded next.
    void buildCollection();
    // The next row of the open list; method names the end, where the list
    // closes. A failed fetch leaves it open.
    ZQRC fetchListed(const char* method);

    std::unique_ptr<RelationCollection<SecurityGroup>> securityGroupList;
    qmd::ListCursor list;
};
