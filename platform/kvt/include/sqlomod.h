// Loaded libraries and the guard around their entry points (libkvtsys.so).
//
// A module record is cleared by its caller, who writes the library's name at
// offset 8; the loader keeps its handle in the first 8 bytes. A name ending
// in ".dll" (any case) is the library "lib<name>.so" ("Test.DLL" is
// "libTest.so"); a few fixed names are the system's own libraries
// ("odbc32.dll" is the ODBC driver manager, "libodbc.so.2"). A name with a
// folder ('\' or '/') is taken with that folder; a folder given to the call
// is searched alone; a bare name is looked for in the install folder's
// "lib" folder, then on the system's library path, never in the current
// folder.
#pragma once

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define SQLO_MODULE_NAME_SIZE 520

typedef struct SQLO_MODULE {
    void* handle;                      // the loaded library, null when none
    char name[SQLO_MODULE_NAME_SIZE];  // the library's name, as the caller wrote it
} SQLO_MODULE;

// Loads the library that the record names, from `folder` when it is neither
// null nor empty, with `flags` (SQLO_MODULE_DEFAULT). Answers 0 or:
// SQLO_NOT_FOUND (no such file), SQLO_PATH_NOT_FOUND (its folder is missing),
// SQLO_MODULE_NOT_LIBRARY, SQLO_MODULE_WRONG_MACHINE,
// SQLO_MODULE_NEEDS_LIBRARY, SQLO_MODULE_NEEDS_SYMBOL,
// SQLO_MODULE_NOT_LOADABLE (not a library that can be loaded here),
// SQLO_MODULE_NO_MEMORY, SQLO_MODULE_NO_ROOM (out of resources),
// SQLO_CALL_FAILED (no name, a record in use, unknown flags).
int sqloLoadModule(SQLO_MODULE* module, const char* folder, uint32_t flags);

// The address of the entry point `entry` of a loaded library into
// `*address`. `flags` is 0. Answers 0, SQLO_ENTRY_NOT_FOUND,
// SQLO_ENTRY_NAME_NOT_VALID (an empty name), or SQLO_CALL_FAILED (no library
// loaded).
int sqloResolveAddress(uint32_t flags, SQLO_MODULE* module, const char* entry, void** address);

// The file the loaded library came from (its name as this system spells
// it) into `path` of `size` bytes: 0, SQLO_AREA_TOO_SMALL, or
// SQLO_CALL_FAILED when none is loaded.
int sqloModuleFile(const SQLO_MODULE* module, char* path, size_t size);

// Unloads the library and clears the handle: 0, or SQLO_CALL_FAILED when
// none is loaded.
int sqloUnloadModule(SQLO_MODULE* module);

// The callback that a guarded call runs, with its argument block.
typedef void (*SQLO_INTERRUPTIBLE_FN)(void* arguments);

// Runs `callback(arguments)` under a guard of the calling thread: a fault
// signal raised inside it (SIGSEGV, SIGBUS, SIGFPE, SIGILL) ends the call
// and comes back as SQLO_SIGNAL_IN_CALL; the process goes on. The callers
// pass SQLO_GUARD_FAULTS, SQLO_GUARD_VERSION, the block and
// SQLO_GUARD_ONE_BLOCK. Answers 0; SQLO_SIGNAL_IN_CALL; SQLO_CALL_FAILED for
// other arguments; SQLO_NO_RESOURCES when the guard cannot be set up. A
// fault outside a guarded call goes to the handler that the guard's
// replaced, and ends the process as it would have without the guard.
int sqloInvokeInterruptibleFunction(SQLO_INTERRUPTIBLE_FN callback, int32_t guard, int32_t version,
                                    void* arguments, int32_t blocks);

#ifdef __cplusplus
static_assert(sizeof(SQLO_MODULE) == 528 && __builtin_offsetof(SQLO_MODULE, name) == 8,
              "a module record is 528 bytes with the name at offset 8");
}  // extern "C"
#endif
