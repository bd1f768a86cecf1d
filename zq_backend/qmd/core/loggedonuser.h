// The warehouse user logged on in this process. The users' log-on registers
// it; while one is registered, every insert and update records its id as
// the row's last updater (updated_by). Any thread may call these.
#pragma once

#include "ZQSTRING.h"

void setLoggedOnUserId(const ZQSTRING& userId);
void clearLoggedOnUser();
// True, and the id in userId, while a user is registered.
bool loggedOnUserId(ZQSTRING& userId);
