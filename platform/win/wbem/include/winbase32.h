// The system calls of a COM library's load steps, on this system's own
// facilities: the version record, libraries already loaded and their
// procedures (a library "x.dll" is libx.so), thread-local storage indexes
// (pthread keys), critical sections (recursive mutexes) and the system's
// message texts.
#pragma once

#include <pthread.h>
#include <stdarg.h>

#include "wbemdefs.h"

typedef void (*FARPROC)(void);
#ifndef KVT_WBEM_HMODULE
#define KVT_WBEM_HMODULE
typedef HANDLE HMODULE;
#endif

#define VER_PLATFORM_WIN32_NT 2
typedef struct OSVERSIONINFOA {
    DWORD dwOSVersionInfoSize;  // the caller sets it to the record's size
    DWORD dwMajorVersion, dwMinorVersion, dwBuildNumber, dwPlatformId;
    char szCSDVersion[128];
} OSVERSIONINFOA;

#define TLS_OUT_OF_INDEXES 0xFFFFFFFFu

// A recursive lock owned by the thread that enters it.
typedef struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
} CRITICAL_SECTION;

#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
#define LANG_USER_DEFAULT 0x0400

extern "C" {
// Platform NT, version 6.1; FALSE (ERROR_INSUFFICIENT_BUFFER) when the size field is too small.
BOOL GetVersionExA(OSVERSIONINFOA* info);
// The handle of a library already loaded, by its Windows name ("ole32.dll"
// is this library) or its own file name; never loads one. Null (and
// ERROR_MOD_NOT_FOUND) for one not loaded; a null name: the program.
HMODULE GetModuleHandleA(LPCSTR name);
// A procedure of a loaded library by name; null and ERROR_PROC_NOT_FOUND without one.
FARPROC GetProcAddress(HMODULE module, LPCSTR name);
// The file of the library (null: the program); the path cut to room - 1
// characters and ERROR_INSUFFICIENT_BUFFER when it does not fit. Answers the
// characters written without the terminator.
DWORD GetModuleFileNameA(HMODULE module, LPSTR path, DWORD room);
// The handle of the loaded library that holds an address (a library's own
// handle, which its load step keeps).
HMODULE kvtWbemModuleOf(const void* address);

DWORD TlsAlloc(void);
void* TlsGetValue(DWORD index);  // sets the last error to 0 on success, so that null is telling
BOOL TlsSetValue(DWORD index, void* value);
BOOL TlsFree(DWORD index);

void InitializeCriticalSection(CRITICAL_SECTION* section);
void EnterCriticalSection(CRITICAL_SECTION* section);
BOOL TryEnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);

// FORMAT_MESSAGE_FROM_SYSTEM only: the text of a system error code
// (tables/winerrors.def) into buffer, at most room characters with the
// terminator; answers its length, or 0 with ERROR_MR_MID_NOT_FOUND for a
// code the system has no text for and ERROR_INSUFFICIENT_BUFFER when it
// does not fit.
DWORD FormatMessageW(DWORD flags, const void* source, DWORD code, DWORD language, LPWSTR buffer, DWORD room,
                     va_list* arguments);
}
