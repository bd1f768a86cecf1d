// The health registry: our own table of health indicators, their ids and
// the kind of object each watches.
#include "kvthreg.h"

#include <strings.h>

#include <cstdio>

#include "kvtexport.h"

namespace {

struct Indicator {
    const char* name;
    int32_t id;
    int32_t objectType;
};

// A lookup returns the first match without regard to case, so two names here must differ by more
// than case or the later one could not be reached.
constexpr Indicator kIndicators[] = {
    {.name = "instance.state", .id = 1, .objectType = 0},
    {.name = "instance.memory_use", .id = 2, .objectType = 0},
    {.name = "database.state", .id = 1001, .objectType = 1},
    {.name = "database.log_use", .id = 1002, .objectType = 1},
    {.name = "database.lock_waits", .id = 1003, .objectType = 1},
    {.name = "database.sort_overflows", .id = 1004, .objectType = 1},
    {.name = "tablespace.state", .id = 2001, .objectType = 2},
    {.name = "tablespace.space_use", .id = 2002, .objectType = 2},
    {.name = "container.state", .id = 3001, .objectType = 3},
};

}  // namespace

// The caller's struct is written only on a match, so both refusals leave it as it was. Whole names
// are compared: "DATABASE.LOG_USE" gives id 1002 and type 1, while "database.log" matches nothing.
extern "C" KVT_EXPORT int getHiDefByName(const char* name, struct kvtHiDef* definition) {
    if (!name || !definition) return KVT_HI_BAD_ARGUMENT;
    for (const Indicator& i : kIndicators)
        if (strcasecmp(i.name, name) == 0) {
            *definition = kvtHiDef{};
            definition->id = i.id;
            definition->object_type = i.objectType;
            // The table's spelling is stored, not the caller's, cut to the field if need be and
            // ended with a NUL.
            std::snprintf(definition->name, sizeof definition->name, "%s", i.name);
            return 0;
        }
    return KVT_HI_NOT_FOUND;
}
