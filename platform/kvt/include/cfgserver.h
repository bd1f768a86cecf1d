// The administration server's call of its configuration tasks: the
// records and the entry that libadmcfg.so exports and an administration
// host (kvtadmhost) loads and calls.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// A text crossing the boundary: the caller's request text is read up to its
// first NUL (the length is not consulted); a returned text's length counts
// its terminating NUL, and its buffer comes from _ossMemAlloc (sqlomem.h),
// the caller's to free with _ossMemFree.
struct cfgServerText {
    uint32_t length;
    char* data;
};

// The request record of cfgServer: every member the caller's. The result is
// 0 on success, else the code of the configuration library's call that
// ended the task, ADMCFG_RC_INVALID_TASK, or one of ours below.
struct cfgServerRequest {
    int32_t* task;
    struct cfgServerText* request;
    int32_t* result;
    struct cfgServerText* reply;
    struct cfgServerText* message;
    struct cfgServerText* help;
};

// A task value without a task; the message text is "invalid task ID.".
#define ADMCFG_RC_INVALID_TASK 2007
// Memory for a returned text could not be had: nothing was copied.
#define ADMCFG_RC_NO_MEMORY (-3004)
// The request text does not hold what the task reads, or a name or path
// in it is refused (too long, not a plain file name of the work folder).
#define ADMCFG_RC_BAD_REQUEST (-3000)
// A profile file of the work folder could not be opened or examined.
#define ADMCFG_RC_FILE (-3002)

// Runs one task. `separatorFlag` 0: the request and the reply carry the
// field separator (0x01) as "~"; any other value: as the byte itself. Tasks
// must not run at the same time in one process (the configuration session
// is the process's one).
void cfgServer(int32_t* separatorFlag, struct cfgServerRequest* request);

#ifdef __cplusplus
}  // extern "C"
#endif
