// The health registry library (libkvthreg.so, loaded by name as
// "kvthreg.DLL"): the definitions of the health monitor's indicators, found
// by name. The command line turns the indicator names of its health
// commands into ids through getHiDefByName.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// An indicator's definition: its id first, as the callers read it.
#define KVT_HI_NAME_MAX 128
struct kvtHiDef {
    int32_t id;
    int32_t object_type;  // 0 instance, 1 database, 2 table space, 3 container
    char name[KVT_HI_NAME_MAX + 1];
};

#define KVT_HI_NOT_FOUND 1
#define KVT_HI_BAD_ARGUMENT 2

// Fills *definition for the indicator `name` (compared without regard to
// case): 0; KVT_HI_NOT_FOUND for a name the registry does not hold,
// KVT_HI_BAD_ARGUMENT for a null argument.
int getHiDefByName(const char* name, struct kvtHiDef* definition);
typedef int (*kvtGetHiDefByNameFn)(const char* name, struct kvtHiDef* definition);

#ifdef __cplusplus
}  // extern "C"
#endif
