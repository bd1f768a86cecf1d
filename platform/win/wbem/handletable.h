// The process's table of open handles: tokens, processes and their threads.
// A handle is a number in the table, never a pointer to the object, so that
// a handle closed twice or never opened is refused, not followed.
#pragma once

#include <sys/types.h>

#include <memory>
#include <mutex>

#include "wintoken.h"

namespace kvt::wbem {

struct TokenObject {
    win::LogonToken account;
    TOKEN_TYPE type = TokenImpersonation;
};

// A started program: reaped once, by whichever wait or query sees it end.
struct ProcessObject {
    pid_t pid = -1;
    int pidfd = -1;
    std::mutex mutex;
    bool ended = false;
    DWORD exitCode = STILL_ACTIVE;
    ~ProcessObject();
};

struct ThreadObject {
    pid_t pid = -1;
};

HANDLE openHandle(std::shared_ptr<TokenObject> token);
HANDLE openHandle(std::shared_ptr<ProcessObject> process);
HANDLE openHandle(std::shared_ptr<ThreadObject> thread);
std::shared_ptr<TokenObject> tokenOf(HANDLE handle);
std::shared_ptr<ProcessObject> processOf(HANDLE handle);

}  // namespace kvt::wbem
