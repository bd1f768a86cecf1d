// The warehouse user logged on in this process. The users' log-on registers
// it; while one is registered, every insert and update records its id as
// the row's last updater (updated_by), and the rights queries read its
// object id. Both are copies, kept here: nothing holds on to the caller's
// user object. Any thread may call these.
#pragma once

#include "DIRId.h"
#include "ZQSTRING.h"

// Registers the user by log-on id and object id (unset when the caller
// has only the log-on id).
void setLoggedOnUserId(const ZQSTRING& userId, const DIRId& objectId = DIRId());
void clearLoggedOnUser();
// True, and the id in userId, while a user is registered.
bool loggedOnUserId(ZQSTRING& userId);
// True, and the user's object id in objectId, while a user registered with
// an object id is logged on.
bool loggedOnUserObjectId(DIRId& objectId);
