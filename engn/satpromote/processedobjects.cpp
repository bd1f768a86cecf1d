// The processed-object list: every object whose statements a promotion has
// written, with its table space, in the order of addition. Texts compare
// exactly; the last entry of an object answers for it. A value longer than
// its field is refused, never cut, since a cut name names another object.
#include <cstring>

#include "kvtnumbers.h"
#include "promotesteps.h"
#include "promotetrace.h"
#include "sqlomem.h"

namespace satpromote {

namespace {

// The length must stay below N to leave room for the terminating zero: with N = 8, seven
// characters pass and eight do not. Null passes, since copyField stores it as an empty text.
template <size_t N>
bool fits(const char* text) {
    return !text || strnlen(text, N) < N;
}

// Relies on the caller having checked the text with fits, as memcpy has no bound here; the cleared
// field supplies the terminating zero.
template <size_t N>
void copyField(char (&field)[N], const char* text) {
    memset(field, 0, N);
    if (text) memcpy(field, text, strlen(text));
}

// Null matches an empty field, the form in which copyField stores it.
bool equal(const char* field, const char* text) { return strcmp(field, text ? text : "") == 0; }

}  // namespace

ProcessedObjectList* newProcessedObjectList() {
    PromoteTrace trace(kFnNewProcessedList);
    void* block = nullptr;
    // The cleared block starts with a count of zero and null entries, which addProcessedObject
    // takes as the sign to allocate the first entry.
    if (sqlogmblk(nullptr, sizeof(ProcessedObjectList), SQLO_MEM_CLEAR, &block) != 0) return nullptr;
    return static_cast<ProcessedObjectList*>(block);
}

int addProcessedObject(const char* server, const char* schema, const char* name, const char* tableSpace, char type,
                       int16_t kind, ProcessedObjectList** list, StepCode& code) {
    PromoteTrace trace(kFnAddProcessed);
    trace.data2(1, schema ? schema : "", name ? name : "");
    if (!list || !*list) return trace.result(kOk);
    // All four texts are checked before the array grows, so a refused value leaves the list as it
    // was.
    if (!fits<kAliasSize>(server) || !fits<kSchemaSize>(schema) || !fits<kNameSize>(name) ||
        !fits<kNameSize>(tableSpace)) {
        code.set("ADDPTV");
        return trace.result(kBadInput);
    }
    ProcessedObjectList& l = **list;
    void* block = l.entries;
    // The array grows by one entry per call: with a count of 3 it is sized for 4. Growing may move
    // it, so no pointer to an entry may be kept across an addition.
    const size_t size = sizeof(ProcessedObject) * (static_cast<size_t>(l.count) + 1);
    const int rc = block ? sqloMemBlockReallocate(&block, size) : sqlogmblk(nullptr, size, 0, &block);
    if (rc != 0) {
        code.set("ADDPTB");
        return trace.result(kNoMemory);
    }
    l.entries = static_cast<ProcessedObject*>(block);
    ProcessedObject& entry = l.entries[l.count];
    copyField(entry.schema, schema);
    copyField(entry.name, name);
    copyField(entry.tableSpace, tableSpace);
    copyField(entry.server, server);
    entry.type = type;
    entry.kind = kind;
    ++l.count;
    return trace.result(kOk);
}

// The server takes no part in the match. With S.T stored first in TS1 and then in TS2, a search
// for S.T in TS2 gives kWrittenSameTableSpace, while one in TS1 gives 1, the index of the later
// entry. A table space match counts only when the object itself is not found.
int32_t findProcessedObject(const char* /*server*/, const char* schema, const char* name, const char* tableSpace,
                            const ProcessedObjectList* list) {
    PromoteTrace trace(kFnFindProcessed);
    if (!list || list->count == 0 || !list->entries) return trace.result(kNotProcessed);
    int32_t found = -1;
    bool tableSpaceKnown = false;
    for (int32_t i = 0; i < list->count; ++i) {
        const ProcessedObject& entry = list->entries[i];
        if (equal(entry.schema, schema) && equal(entry.name, name)) found = i;
        if (equal(entry.tableSpace, tableSpace)) tableSpaceKnown = true;
    }
    if (found >= 0) return trace.result(equal(list->entries[found].tableSpace, tableSpace) ? kWrittenSameTableSpace : found);
    return trace.result(tableSpaceKnown ? kTableSpaceKnown : kNotProcessed);
}

int setProcessedTableSpace(const char* server, const char* schema, const char* name, const char* tableSpace,
                           char /*type*/, int16_t /*kind*/, ProcessedObjectList** list, StepCode& code) {
    PromoteTrace trace(kFnSetProcessedTableSpace);
    const int32_t at = findProcessedObject(server, schema, name, tableSpace, list ? *list : nullptr);
    if (at < 0 || at == kNotProcessed) {
        code.set("ADD2PT");
        return trace.result(kNothing);
    }
    if (!fits<kNameSize>(tableSpace)) {
        code.set("ADD2PV");
        return trace.result(kBadInput);
    }
    copyField((*list)->entries[at].tableSpace, tableSpace);
    return trace.result(kOk);
}

// The entries go first, because their address is held in the list block.
void freeProcessedObjectList(ProcessedObjectList* list) {
    PromoteTrace trace(kFnFreeProcessedList);
    if (!list) return;
    if (list->entries) sqlofmblkEx(list->entries);
    sqlofmblkEx(list);
}

}  // namespace satpromote
