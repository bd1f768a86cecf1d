// What processes and subjects share about their members: linking and
// unlinking a member through one of the owner's relation collections, and
// whether the logged-on user belongs to one of the owner's security groups.
#pragma once

#include "DIRBase.h"
#include "RelationCollectionBase.h"
#include "ZQRC.h"

namespace qmd {

// The owner of a member link, as its failures name it.
struct LinkOwner {
    bool stored;
    const char* module;     // executable name of its failures
    const char* ownerClass; // token 1
    ZQSTRING name;          // token 2
};

// 3104 (method, tokens class and name) while the owner or the member is
// not stored, or no member is given; else the row written (add: 3102 when
// it is there already) or deleted (a missing row is no failure).
ZQRC changeMemberLink(const LinkOwner& owner, RelationCollectionBase& rel, DIRBase* member,
                      bool memberStored, bool add, const char* method);

// accessFlag 1 when the logged-on user is a member of a security group that
// the owner links to under groupRelation (the owner as source), else 0;
// 3834 (module, method; flag untouched) while nobody is logged on. An
// owner never stored has an id that no row carries: no access. A failed
// read is returned with method as comment.
ZQRC userInOwnersGroups(const char* groupRelation, const DIRId& owner, const char* module,
                        const char* method, int& accessFlag);

}  // namespace qmd
