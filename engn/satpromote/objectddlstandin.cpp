// The object-DDL step of the step table until the definition-statement
// generators are in the library: it records a named object (no pattern) in
// the processed-object list as a table of the given kind, as the generators
// do, and writes no statement.
#include <cstring>

#include "promotecall.h"

namespace satpromote {

int objectDdlStandIn(ProcessedObjectList** processed, const char* server, const char*, const char* schema,
                     const char* table, int16_t kind, PromoteScript*, StepCode& code, sqlca&) {
    if (!schema || !table || strpbrk(schema, "%_") || strpbrk(table, "%_")) return kOk;
    if (findProcessedObject(server, schema, table, nullptr, processed ? *processed : nullptr) == kWrittenSameTableSpace)
        return kOk;
    (void)addProcessedObject(server, schema, table, nullptr, 'T', kind, processed, code);
    return kOk;
}

}  // namespace satpromote
