// The cluster resource interface, the stand-in for the system's cluster
// service as a resource library sees it: the status record, the version-1.00
// function table that a library hands to the cluster service, the two
// callbacks the service hands to the library's Startup, the resource states
// and the results the calls answer, and the cluster registry keys (over the
// registry stand-in, RegistryKey.h, below its key "Cluster").
//
// Texts are UTF-16 (char16_t), as the system's wide texts. A LogEvent format
// uses the inserts "%n!fmt!": n (1 to 99) numbers the argument after the
// format, fmt is a printf conversion (flags, width and precision, then d, i,
// u, x, X, o or c for a 32-bit number, with l for a long, s for a wide text
// and S or hs for an 8-bit one); "%n" alone is "%n!s!" and "%%" is "%".
// formatClusterText (clustertext.h) renders them.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// What the cluster service knows a resource by: the id that the library's
// Open returns (0: none), and the service's own handle that the library
// passes back to every callback.
typedef void* RESID;
typedef void* RESOURCE_HANDLE;

// The resource states a library reports.
#define CLUSTER_RESOURCE_ONLINE 2
#define CLUSTER_RESOURCE_OFFLINE 3
#define CLUSTER_RESOURCE_FAILED 4
#define CLUSTER_RESOURCE_ONLINE_PENDING 129
#define CLUSTER_RESOURCE_OFFLINE_PENDING 130

// The results the calls answer, as the system numbers them.
#define CLUSTER_ERROR_SUCCESS 0
#define CLUSTER_ERROR_MOD_NOT_FOUND 126        // Startup: another resource type
#define CLUSTER_ERROR_IO_PENDING 997           // Online, Offline: a thread carries the work on
#define CLUSTER_ERROR_REVISION_MISMATCH 1306   // Startup: no version in common
#define CLUSTER_ERROR_RESOURCE_NOT_FOUND 5007  // Online, Offline: no such resource
#define CLUSTER_ERROR_INVALID_HANDLE 6         // a cluster registry call on no key

// The only version of the function table.
#define CLRES_VERSION_V1_00 0x100

// A status report: the state, a checkpoint that grows with each report of
// progress, the milliseconds to the next report, and an event (never set
// by the libraries of this system).
typedef struct RESOURCE_STATUS {
    uint32_t ResourceState;
    uint32_t CheckPoint;
    uint32_t WaitHint;
    void* EventHandle;
} RESOURCE_STATUS;

typedef enum LOG_LEVEL { LOG_INFORMATION = 0, LOG_WARNING = 1, LOG_ERROR = 2, LOG_SEVERE = 3 } LOG_LEVEL;

// The cluster registry's keys.
typedef struct ClusterKey* HKEY;

typedef uint32_t (*PSET_RESOURCE_STATUS_ROUTINE)(RESOURCE_HANDLE resource, RESOURCE_STATUS* status);
typedef void (*PLOG_EVENT_ROUTINE)(RESOURCE_HANDLE resource, LOG_LEVEL level, const char16_t* format, ...);

typedef RESID (*POPEN_ROUTINE)(const char16_t* resourceName, HKEY resourceKey, RESOURCE_HANDLE resource);
typedef void (*PCLOSE_ROUTINE)(RESID id);
typedef uint32_t (*PONLINE_ROUTINE)(RESID id, void** eventHandle);
typedef uint32_t (*POFFLINE_ROUTINE)(RESID id);
typedef void (*PTERMINATE_ROUTINE)(RESID id);
typedef int (*PIS_ALIVE_ROUTINE)(RESID id);  // a boolean
typedef uint32_t (*PARBITRATE_ROUTINE)(RESID id, void (*lost)(void));
typedef uint32_t (*PRELEASE_ROUTINE)(RESID id);

// The version-1.00 entry points, in the table's order.
typedef struct CLRES_V1_FUNCTIONS {
    POPEN_ROUTINE Open;
    PCLOSE_ROUTINE Close;
    PONLINE_ROUTINE Online;
    POFFLINE_ROUTINE Offline;
    PTERMINATE_ROUTINE Terminate;
    PIS_ALIVE_ROUTINE LooksAlive;
    PIS_ALIVE_ROUTINE IsAlive;
    PARBITRATE_ROUTINE Arbitrate;  // null: the library does not arbitrate
    PRELEASE_ROUTINE Release;      // null likewise
} CLRES_V1_FUNCTIONS;

// The table: its own size in bytes (at this machine's widths), its version,
// then the entry points.
typedef struct CLRES_FUNCTION_TABLE {
    uint32_t TableSize;
    uint32_t Version;
    CLRES_V1_FUNCTIONS V1Functions;
} CLRES_FUNCTION_TABLE;

// A library's Startup: the resource type, the lowest and highest version
// the cluster service takes, its two callbacks, and where the library puts
// its table. Answers 0, CLUSTER_ERROR_REVISION_MISMATCH or
// CLUSTER_ERROR_MOD_NOT_FOUND.
typedef uint32_t (*PSTARTUP_ROUTINE)(const char16_t* resourceType, uint32_t minVersion, uint32_t maxVersion,
                                     PSET_RESOURCE_STATUS_ROUTINE setResourceStatus, PLOG_EVENT_ROUTINE logEvent,
                                     CLRES_FUNCTION_TABLE** functionTable);

// Cluster registry keys. The cluster's own key is "Cluster" below the
// registry's root; a sub-key path is backslash-separated. Each call answers
// 0 or an error number (CLUSTER_ERROR_INVALID_HANDLE for no key, the
// registry's otherwise).
#define CLUSTER_KEY_ALL_ACCESS 0xF003Fu
#define CLUSTER_REG_CREATED_NEW_KEY 1
#define CLUSTER_REG_OPENED_EXISTING_KEY 2

// Opens the cluster's own key (made when missing).
uint32_t ClusterRegOpenClusterKey(HKEY* key);
// Creates or opens the sub-key of `parent`; `disposition` (may be null)
// says which. `options`, `access` and `security` pass as the system takes
// them and change nothing.
uint32_t ClusterRegCreateKey(HKEY parent, const char16_t* subKey, uint32_t options, uint32_t access,
                             void* security, HKEY* result, uint32_t* disposition);
// Opens an existing sub-key: 2 (not found) when it is missing.
uint32_t ClusterRegOpenKey(HKEY parent, const char16_t* subKey, uint32_t access, HKEY* result);
uint32_t ClusterRegCloseKey(HKEY key);

#ifdef __cplusplus
}  // extern "C"
#endif
