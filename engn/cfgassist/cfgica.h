// The configuration library (libcfgassist.so): one entry point, cfgica,
// through which configuration tools read and change the client and server
// configuration of this machine, or of another system through its
// administration server.
//
// A caller names each request by a function code from 0 to 232 (the task
// numbers of the configuration class library) and passes one data pointer
// whose meaning the code fixes. Code 0 opens the process's one session
// (data: a cfgSysInst that receives the current system and instance), codes
// 64, 65 and 76 choose its mode (local, system only, remote), code 1 closes
// it. Every call answers 0, a positive warning or a negative code (the
// library's own below, or those of the class library and the engine), and
// hands back the session's message and help texts of a failure: they stay
// valid until the next call. A code that has no operation, or any code but
// 0 and 1 before code 0, answers CFGICA_RC_INTERNAL.
//
// Calls are serialised: one recursive lock guards the entry, so two
// threads never work on the session at once, and an operation may call the
// entry again on its own thread. Passwords given to the library (the remote
// administration's, LDAP's, the tests') are never traced, logged or put in
// a message token, and the session wipes its copies when they are emptied
// (codes 79, 187) and when it ends.
#pragma once

#include <stdint.h>
#include <string.h>

#ifdef __cplusplus
#include "cfglist.h"
#include "cfgrecords.h"
#include "cfgsettings.h"
#include "cfgtests.h"
#include "cfgrequests.h"
#include "cfgserverconfig.h"
#include "cfgtext.h"
extern "C" {
#endif

int cfgica(int32_t code, void* data, char** msgText, char** helpText);

#ifdef __cplusplus
}  // extern "C"
#endif

// The library's own results; their texts are in the catalogues "kvttov.mo"
// (message, with the tokens named) and "kvttovh.mo" (help, by the code's
// absolute value).
#define CFGICA_RC_INTERNAL (-3000)       // an internal condition stopped the operation: %1 the diagnostic number
#define CFGICA_RC_FILE (-3002)           // opening, positioning, reading, writing or closing a file failed
#define CFGICA_RC_NO_MEMORY (-3004)      // memory was not available
#define CFGICA_RC_WRITE (-3005)          // a profile was not written in full
#define CFGICA_RC_PATH_NOT_FOUND (-3017) // a profile's folder does not exist
#define CFGICA_RC_ACCESS_DENIED (-3018)  // a profile's folder may not be written
#define CFGICA_RC_NOT_OPENABLE (-3019)   // a profile's file system cannot take it (I/O error, full, read-only)
#define CFGICA_RC_SHARING (-3020)        // a profile is in use
#define CFGICA_RC_REGISTRY (-3021)      // a registry variable was not written: the sqlca holds the class library's code
#define CFGICA_RC_NOT_FOUND (-3052)      // the entry is not in the session's cached list: %1 the name
#define CFGICA_RC_EXISTS (-3055)         // the entry exists already: %1 the name
#define CFGICA_RC_NO_PROTOCOL (-3061)    // a profile's instance section gives no usable protocol
#define CFGICA_RC_SYSTEM_MODE (-3065)    // not available while the session names a system only
#define CFGICA_RC_REMOTE_MODE (-3066)    // not available in remote mode
#define CFGICA_RC_IMPORT_INCOMPLETE 3070  // a warning: %1 steps of a profile import failed (the diagnostic log names them)
#define CFGICA_RC_ENGINE (-3999)         // the sqlca holds the class library's or the engine's code

#ifdef __cplusplus
#include "kvtnumbers.h"
// The failure of a profile file's open (the layer's reason code) as the
// library answers it; the administration server's profile tasks answer the
// same.
inline int32_t cfgicaOpenFailure(int rc) {
    switch (rc) {
    case SQLO_NOT_FOUND:  // an open that creates finds no file only when its folder is missing
    case SQLO_PATH_NOT_FOUND: return CFGICA_RC_PATH_NOT_FOUND;
    case SQLO_ACCESS_DENIED: return CFGICA_RC_ACCESS_DENIED;
    case SQLO_NOT_OPENABLE:
    case SQLO_DEVICE_FULL: return CFGICA_RC_NOT_OPENABLE;  // a full disk is a file system that cannot take the file
    case SQLO_SHARING_VIOLATION: return CFGICA_RC_SHARING;
    default: return CFGICA_RC_FILE;
    }
}
#endif

// The modes of the session.
#define CFGICA_MODE_LOCAL 0   // through the configuration class library on this machine (code 64)
#define CFGICA_MODE_REMOTE 1  // through another system's administration server (code 76)
#define CFGICA_MODE_SYSTEM 2  // a system without an instance: the caches only (code 65)

// The function codes that the highest and the lowest code of the table are.
#define CFGICA_FIRST_CODE 0
#define CFGICA_LAST_CODE 232

#ifdef __cplusplus

// The data of code 79, the instance switch: the remote administration's
// user, password and address (kept for the forwarded requests in remote
// mode) and the target instance.
struct cfgSwitchRequest {
    char remoteUser[31];
    char remotePassword[19];
    char remoteAddress[256];
    cfgSysInst target;
};

// The data of code 57, the LDAP log-on: the bind name and its password.
struct cfgLdapLogon {
    char bindName[1001];
    char password[131];
};

// The data of codes 154, 13 and 156: the connection test that holds the
// connection, the bind object (listed as its cfgBindUtils part by code 154,
// bound by code 13) and the bind files that code 154 hands out (released
// with code 180 after their elements, or as a list of plain records).
struct cfgBindRequest {
    cfgCLItest* test;
    cfgbBind bind;
    cfgList<cfgBindFile>* files;
};

// The records of the requests that travel to an administration server
// are the class library's (cfgrequests.h).

#endif  // __cplusplus
