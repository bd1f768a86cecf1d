// The account behind a local connection, as the kernel recorded it: the
// identity a service trusts for a local client, never a name the client
// sends. The uid and gid are those of the peer process when it connected
// (SO_PEERCRED); the name and groups come from the user database.
#pragma once

#include "logon.h"

namespace win {

// The account of the process at the other end of a connected local
// (AF_UNIX) socket. Returns 0 and fills account; else EINVAL (not a local
// socket), ENOTSOCK, EBADF or the error of the credentials query. A user id
// without an entry in the user database gets its number as its name.
int peerAccount(int socket, LogonToken& account);

// The account this process runs as (its effective ids).
LogonToken processAccount();

// The account of that name in the user database, with its groups: 0, or
// ENOENT when there is none (the caller decides whether it may act as it).
int accountNamed(const std::string& user, LogonToken& account);

}  // namespace win
