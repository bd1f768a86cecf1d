// Registry variables by number (libkvtsys.so): the engine's settings, each
// read under its number of tables/kvtenv.def from the process (its
// sqloputenv2 settings, then its environment), then the profile registry's
// instance file, then its global file (sqlopreg.h). Values are read once and
// kept until sqlo_force_refresh_env; a text the layer hands out stays valid
// for the life of the process.
#pragma once

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// Points `*value` at the variable's text, or at null when it is unset;
// answers 0, or SQLO_CALL_FAILED (and null) for a number without a row.
int sqloGetEnvInternal(int number, const char** value);

// Reads the variable afresh, past the kept values, into `buffer` of `size`
// bytes: 0; SQLO_ENV_NOT_SET (not an error) and an empty text when it is
// unset; SQLO_AREA_TOO_SMALL (buffer emptied) when it does not fit;
// SQLO_CALL_FAILED for a number without a row.
int sqloGetEnvUnCached(int number, char* buffer, size_t size);

// The name under which the variable is set; null for a number without a row.
const char* sqloGetEnvName(int number);

// 1 for YES, ON, TRUE and 1 in any letter case; 0 for anything else and null.
int sqloStr2Flag(const char* text);

// Sets the variable for this process only, over its environment and the
// profile files; a null value drops the process's own setting. Answers 0, or
// SQLO_CALL_FAILED for a number without a row.
int sqloputenv2(int number, const char* value);

// Drop the kept values: the next reads see the environment and the profile
// files as they are now (after another process changed a profile, say).
void sqlo_force_refresh_env(void);
// Processes the profile registry afresh (a library does it when it loads):
// the registry variables are read again from the process, the instance's
// cfg/profile.env and global.env. `reserved` must be null. Answers 0, or
// SQLO_CALL_FAILED for a non-null argument.
int sqloProcessEnvVarFile(const char* reserved);
void sqlnls_refreshRegVar(void);

#ifdef __cplusplus
}  // extern "C"
#endif
