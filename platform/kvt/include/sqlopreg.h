// The profile registry (libkvtsys.so): the files of named text values that
// the registry variables (sqloenv.h) fall back on. The machine registry keeps
// $KVT_INSTROOT/global.env for all instances, <instance>/cfg/profile.env for
// one, and the user's file in the home folder; the cluster registry keeps
// $KVT_INSTROOT/cluster.env and <instance>/cfg/cluster.env. A file holds one
// "NAME=value" a line and is written whole through the safe writer.
#pragma once

#ifdef __cplusplus
extern "C" {
#endif

// Levels of a value.
#define SQLO_PREG_GLOBAL 1    // the file of all instances
#define SQLO_PREG_USER 2      // the user's file (machine registry only)
#define SQLO_PREG_INSTANCE 3  // the instance's file; a read falls back on the global one

#define SQLO_PREG_VALUE_SIZE 257  // a value buffer: at most 256 characters and the zero
#define SQLO_PREG_NAME_MAX 256    // the longest name

typedef struct SQLO_PREG* SQLO_PREG_HANDLE;

// Open and close the machine's or the cluster's registry (`flags` 0).
int sqloPRegMachineOpen(int flags, SQLO_PREG_HANDLE* registry);
int sqloPRegMachineClose(SQLO_PREG_HANDLE registry);
int sqloPRegClusterOpen(int flags, SQLO_PREG_HANDLE* registry);
int sqloPRegClusterClose(SQLO_PREG_HANDLE registry);

// The value of registry variable `number` (its name in tables/kvtenv.def) at
// `level` for the instance `instance` (null or empty: the current one) and
// the node `node` (-1 for none; a node reads its instance's value), into
// `value` of SQLO_PREG_VALUE_SIZE bytes. Answers 0; SQLO_VALUE_NOT_FOUND when
// no file of the level holds it; SQLO_NO_INSTANCE or SQLO_INSTANCE_NOT_VALID
// when the instance cannot be found; SQLO_CALL_FAILED for a number without a
// row, an unknown level or node.
int sqloPRegRemoteValuePE(int level, SQLO_PREG_HANDLE registry, const char* instance, int node, int number,
                          char* value);
int sqloPRegClusterValuePE(int level, SQLO_PREG_HANDLE registry, const char* instance, int node, int number,
                           char* value);

// The writer: sets `name` to `value` at `level` (the instance's, or the
// global or the user's file, `instance` as above), or deletes it. A name
// (at most SQLO_PREG_NAME_MAX characters, without '=') or a value (at most
// SQLO_PREG_VALUE_SIZE - 1 characters) holding CR or LF is refused with
// SQLO_CALL_FAILED; deleting a name that is not set answers
// SQLO_VALUE_NOT_FOUND.
int sqloPRegSetValue(SQLO_PREG_HANDLE registry, int level, const char* instance, const char* name,
                     const char* value);
int sqloPRegDeleteValue(SQLO_PREG_HANDLE registry, int level, const char* instance, const char* name);

// Calls `each` with every name and value of the level's own file (an
// instance's file without the global one it falls back on), in file order:
// 0, or the writer's codes of a level it cannot reach; a missing file holds
// none.
typedef void (*SQLO_PREG_VISIT)(const char* name, const char* value, void* context);
int sqloPRegEnumValues(SQLO_PREG_HANDLE registry, int level, const char* instance, SQLO_PREG_VISIT each,
                       void* context);

#ifdef __cplusplus
}  // extern "C"
#endif
