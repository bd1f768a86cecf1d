// Client identities of the stand-in: the identity of the client a call
// serves, bound to the calling thread for that call (kvt::wbem::ClientCall),
// thread tokens, and programs started under a token. An identity is the
// account of a win::LogonToken: one the platform proved (a log-on, the peer
// credentials of a local socket, win::peerAccount) or the process's own,
// never a name a client sent. The system tracks the identity; it does no
// impersonation of its own: a thread's rights stay the process's, and only a
// program started under a token runs as that account.
#pragma once

#include "logon.h"
#include "wbemdefs.h"

typedef HANDLE* PHANDLE;
#ifndef KVT_WBEM_HMODULE
#define KVT_WBEM_HMODULE
typedef HANDLE HMODULE;
#endif

enum SECURITY_IMPERSONATION_LEVEL {
    SecurityAnonymous = 0,
    SecurityIdentification = 1,
    SecurityImpersonation = 2,
    SecurityDelegation = 3,
};
enum TOKEN_TYPE { TokenPrimary = 1, TokenImpersonation = 2 };
enum TOKEN_INFORMATION_CLASS { TokenUser = 1 };

// Access rights of tokens (kept for the callers' sake; every right is granted).
#define TOKEN_DUPLICATE 0x0002
#define TOKEN_IMPERSONATE 0x0004
#define TOKEN_QUERY 0x0008
#define TOKEN_ALL_ACCESS 0x000F01FF
#define MAXIMUM_ALLOWED 0x02000000

// Process creation flags and waits.
#define DETACHED_PROCESS 0x00000008
#define NORMAL_PRIORITY_CLASS 0x00000020
#define CREATE_UNICODE_ENVIRONMENT 0x00000400
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_FAILED 0xFFFFFFFFu
#define STILL_ACTIVE 259u

// The system error codes (tables/winerrors.def).
#define KVT_NUMBER(name, value, text) static const DWORD name = value;
#include "winerrors.def"
#undef KVT_NUMBER

typedef struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    void* lpSecurityDescriptor;
    BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// A user's security identifier: revision 1, authority 22, sub-authorities
// {1, uid} (an account of the system by its user id).
typedef struct SID {
    BYTE Revision;
    BYTE SubAuthorityCount;
    BYTE IdentifierAuthority[6];
    DWORD SubAuthority[2];
} SID, *PSID;
typedef struct SID_AND_ATTRIBUTES {
    PSID Sid;
    DWORD Attributes;
} SID_AND_ATTRIBUTES;
typedef struct TOKEN_USER {
    SID_AND_ATTRIBUTES User;
} TOKEN_USER;

typedef struct STARTUPINFOW {
    DWORD cb;
    LPWSTR lpReserved, lpDesktop, lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow, cbReserved2;
    BYTE* lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
} STARTUPINFOW, *LPSTARTUPINFOW;
typedef struct PROCESS_INFORMATION {
    HANDLE hProcess, hThread;
    DWORD dwProcessId, dwThreadId;
} PROCESS_INFORMATION, *LPPROCESS_INFORMATION;

extern "C" {
// The calling thread's last error, one per thread.
DWORD GetLastError(void);
void SetLastError(DWORD error);

// The pseudo-handles of the calling thread and process.
HANDLE GetCurrentThread(void);
HANDLE GetCurrentProcess(void);
// Ends a handle of a token, a process or a thread; FALSE (ERROR_INVALID_HANDLE)
// for one not open.
BOOL CloseHandle(HANDLE handle);

// Binds the identity of the calling thread's client call as its thread
// token: E_FAIL on a thread that serves no call. CoRevertToSelf removes it.
HRESULT CoImpersonateClient(void);
HRESULT CoRevertToSelf(void);

// The thread's token as a new token handle; FALSE with ERROR_NO_TOKEN when
// the thread has none (it does not impersonate). thread: GetCurrentThread().
BOOL OpenThreadToken(HANDLE thread, DWORD access, BOOL openAsSelf, PHANDLE token);
BOOL DuplicateToken(HANDLE token, SECURITY_IMPERSONATION_LEVEL level, PHANDLE duplicate);
BOOL DuplicateTokenEx(HANDLE token, DWORD access, LPSECURITY_ATTRIBUTES attributes,
                      SECURITY_IMPERSONATION_LEVEL level, TOKEN_TYPE type, PHANDLE duplicate);
// Sets (token) or clears (null) the thread token of the calling thread
// (thread null or GetCurrentThread()'s handle).
BOOL SetThreadToken(PHANDLE thread, HANDLE token);
// TokenUser: a TOKEN_USER with its SID after it in the buffer; a buffer too
// small gives ERROR_INSUFFICIENT_BUFFER and the size needed.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, void* information, DWORD length,
                         DWORD* needed);

// Starts a program under the token's account, from the argument vector that
// the command line splits into (blanks separate, double quotes group), never
// through a shell: the program is application when given, else the
// command line's first word; a name without a slash is looked for in the
// folder of the running program and in $KVT_INSTALL_PATH/bin (with and
// without ".exe"), never along PATH. An account other than the process's
// own needs the privilege to change user (root, or CAP_SETUID and
// CAP_SETGID): FALSE with ERROR_PRIVILEGE_NOT_HELD without it. directory
// must be null (the caller's is used). environment null gives the program
// the caller's environment; else, with CREATE_UNICODE_ENVIRONMENT, a block
// of "NAME=VALUE" texts (each ended by a zero unit, then one more) whose
// variables are set over the caller's. DETACHED_PROCESS
// gives the program a session of its own and /dev/null as input.
BOOL CreateProcessAsUserW(HANDLE token, LPCWSTR application, LPWSTR commandLine, LPSECURITY_ATTRIBUTES process,
                          LPSECURITY_ATTRIBUTES thread, BOOL inheritHandles, DWORD flags, void* environment,
                          LPCWSTR directory, LPSTARTUPINFOW startup, LPPROCESS_INFORMATION information);
// Waits up to ms milliseconds (INFINITE: without limit) for a process to end:
// WAIT_OBJECT_0, WAIT_TIMEOUT, or WAIT_FAILED with the error set.
DWORD WaitForSingleObject(HANDLE handle, DWORD ms);
// The process's exit code, STILL_ACTIVE while it runs (a program ended by a
// signal: 128 and the signal's number).
BOOL GetExitCodeProcess(HANDLE process, DWORD* code);

// The account a token holds; FALSE (ERROR_INVALID_HANDLE) for a handle that
// is not an open token.
BOOL kvtWbemTokenAccount(HANDLE token, win::LogonToken* account);
// Enters and leaves the client call of account on the calling thread (see
// ClientCall); Enter answers what Leave restores.
void* kvtWbemEnterCall(const win::LogonToken* account);
void kvtWbemLeaveCall(void* previous);
}

namespace kvt::wbem {

// The identity of the client a call serves, on the calling thread for the
// call's duration: CoImpersonateClient binds it as the thread token. At the
// end the thread's call and token are what they were before, so neither
// leaks into the thread's next call.
class ClientCall {
public:
    explicit ClientCall(const win::LogonToken& account) : previous_(kvtWbemEnterCall(&account)) {}
    ~ClientCall() { kvtWbemLeaveCall(previous_); }
    ClientCall(const ClientCall&) = delete;
    ClientCall& operator=(const ClientCall&) = delete;

private:
    void* previous_;
};

}  // namespace kvt::wbem
