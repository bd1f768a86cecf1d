// ZQUser: a warehouse user, one row of the control table prefix.ZQUSER
// (object kind 9), registered for retrieval by kind. So far the record with
// its log-on id, stored with an empty password and read by id, its security
// groups, and the process's logged-on user; the users' family completes it
// (passwords, lists, look-up by log-on id, rights).
//
// Not thread-safe; threaded callers hold DIRBase::semaphore.
#pragma once

#include <atomic>
#include <memory>

#include "DIRBase.h"
#include "RelationCollection.h"
#include "ZQRC.h"
#include "ZQSTRING.h"

class SecurityGroup;

class ZQUser : public DIRBase {
public:
    static constexpr std::size_t kUseridUnits = 128;

    ZQUser();
    // A user that goes away while it is logged on is logged off first.
    ~ZQUser() override;
    ZQUser(const ZQUser&) = delete;
    ZQUser& operator=(const ZQUser&) = delete;

    // At most 128 UTF-16 units, else 3110 and the id stays.
    ZQRC setUserid(const ZQSTRING& newUserid);
    ZQSTRING getUserid() const { return userid; }
    int isValid() const { return valid; }

    // Inserts the row (isnew 1: under a new id) with an empty password;
    // 3105 when a unique index refuses it. Stored only when it succeeded.
    ZQRC create(int isnew);
    // The user of the id; 3142 when there is none.
    ZQRC retrieveId(DIRId& usrid);

    // The logged-on user of this process (the GUI's log-on sets it): a
    // stored user, which the caller keeps alive while it is registered.
    // Every insert and update then records its log-on id in updated_by.
    // 3104 for a user that holds no stored row (the registration stays);
    // null logs the user off.
    static ZQRC setLoggedOnUser(ZQUser* loggedUser);
    static ZQUser* getLoggedOnUser();

    // The groups the user belongs to (User_TO_SecGr_Rel, the user the source).
    RelationCollection<SecurityGroup>* getSecurityGroupList() { return securityGroupList.get(); }

private:
    ZQSTRING userid;
    int valid = 0;
    std::unique_ptr<RelationCollection<SecurityGroup>> securityGroupList;

    // Written by the log-on only; any thread may read it.
    static std::atomic<ZQUser*> loggedOnUser;
};
