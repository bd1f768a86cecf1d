// The application's side of the administration interface (libkvtapp.so):
// preparing a process's environment for the interface's calls,
// interrupting the call that is under way, comparing product levels and
// naming the instance's folder.
#pragma once

#include <stdint.h>

#include "sqlca.h"

#ifdef __cplusplus
extern "C" {
#endif

// Prepares the process for the administration calls: with `refresh` set the
// environment is read afresh (sqlo_force_refresh_env); the process's code
// page must be known, and a current instance, when the environment names one
// (KVTINSTANCE), must have a valid instance name. Answers 0 or the SQL code
// of the failure (-1393 for a name that is not valid, with the name as its
// token; -332 for an unknown code page), which also goes into `ca` when one
// is given. The first and third arguments are unused and 0.
int sqleInitApplicationEnvironment(int32_t reserved1, int32_t refresh, int32_t reserved3, struct sqlca* ca);
// Tells the interface which command line process runs the operating-system
// commands that it escapes to. Nothing here depends on it: it answers 0.
int KVTSetCLPEnv_api(int32_t process_id);

// The initialisation that every caller of the interface runs before its
// first call: the process's application data (sqlo_create_init_app_data)
// and the environment as sqleInitApplicationEnvironment checks it, without
// reading it afresh. Answers 0 or the SQL code, also in `ca` when given.
int sqleCommonInitializationForAPIs(struct sqlca* ca);

// Refreshes the directory caches of the process after its environment
// changed: the interface keeps none (every call reads the directory files),
// so it answers 0.
int sqlecdfr(void);

// Interrupts the administration request that this process has under way.
// Every exchange of the interface with a node waits for its answer at most
// its bounded reply time, so no request needs ending from outside: the call
// answers 0 and leaves the running request to finish. It may be called from
// a signal handler or another thread.
int sqleintr_api(void);

// Whether product id `id` is later than `than`: ids of the form "SQL08010",
// three letters and the version, release and modification digits, are
// compared by those digits as a number. 1 when it is later; 0 when it is not
// or when either is not such an id (an empty id, a server not yet known, is
// later than none).
int sqleIsLaterProdID(const char* id, const char* than);

// The current instance's folder into `path` (SQLO_PATH_SIZE bytes,
// sqloinst.h), through the layer's sqloInstancePath: 0, or its code.
int sqleinstancepath(char* path);

#ifdef __cplusplus
}  // extern "C"
#endif
