// The two set-up lists: the table list of request kind 48 and the member
// list of kinds 49 to 51. Both start with 40 entries and double; their
// arrays come from the layer's allocator. The member list's arrays are
// zero-filled, so that the credentials of entries beyond the count are
// empty, and are wiped before they are freed.
#include <cstring>

#include "kvtnumbers.h"
#include "promotesteps.h"
#include "promotetrace.h"
#include "sqlomem.h"

namespace satpromote {

namespace {

constexpr int32_t kFirstCapacity = 40;

template <class Entry>
Entry* allocateEntries(int32_t count, uint32_t flags) {
    void* block = nullptr;
    if (sqlogmblk(nullptr, sizeof(Entry) * static_cast<size_t>(count), flags, &block) != 0) return nullptr;
    return static_cast<Entry*>(block);
}

template <class Entry>
void freeEntries(Entry* entries, int32_t capacity) {
    if (!entries) return;
    explicit_bzero(entries, sizeof(Entry) * static_cast<size_t>(capacity));
    sqlofmblkEx(entries);
}

// The growth both lists share; the codes are the list's: "no list", the
// first allocation, the temporary array, the new array.
struct GrowthCodes {
    const char* noList;
    const char* first;
    const char* temporary;
    const char* grown;
};

template <class List, class Entry>
int grow(List* list, StepCode& code, const GrowthCodes& codes, uint32_t flags) {
    if (!list) {
        code.set(codes.noList);
        return kNothing;
    }
    if (!list->entries) {
        list->entries = allocateEntries<Entry>(kFirstCapacity, flags);
        if (!list->entries) {
            code.set(codes.first);
            return kNoMemory;
        }
        list->count = 0;
        list->capacity = kFirstCapacity;
        return kOk;
    }
    const size_t used = sizeof(Entry) * static_cast<size_t>(list->count);
    Entry* temporary = allocateEntries<Entry>(list->capacity, flags);
    if (!temporary) {
        code.set(codes.temporary);
        return kNoMemory;
    }
    memcpy(temporary, list->entries, used);
    freeEntries(list->entries, list->capacity);
    // Twice the count (the list is full when it grows); an empty list
    // starts again with the first capacity.
    const int32_t capacity = list->count > 0 ? list->count * 2 : kFirstCapacity;
    list->entries = allocateEntries<Entry>(capacity, flags);
    if (!list->entries) {
        // The entries stored so far are lost; the list has no array now.
        freeEntries(temporary, list->capacity);
        list->capacity = 0;
        code.set(codes.grown);
        return kNoMemory;
    }
    memcpy(list->entries, temporary, used);
    freeEntries(temporary, list->capacity);
    list->capacity = capacity;
    return kOk;
}

}  // namespace

void TableList::release() {
    freeEntries(entries, capacity);
    entries = nullptr;
}

void MemberList::release() {
    freeEntries(entries, capacity);
    entries = nullptr;
}

int growTableList(TableList* list, StepCode& code) {
    PromoteTrace trace(kFnGrowTableList);
    return trace.result(grow<TableList, TableEntry>(list, code, {"ARE001", "ARE004", "ARE002", "ARE003"}, 0));
}

int growMemberList(MemberList* list, StepCode& code) {
    PromoteTrace trace(kFnGrowMemberList);
    return trace.result(
        grow<MemberList, MemberEntry>(list, code, {"ASU001", "ASU004", "ASU002", "ASU003"}, SQLO_MEM_CLEAR));
}

int orderMemberList(MemberList* list, StepCode& code) {
    PromoteTrace trace(kFnOrderMemberList);
    if (!list) {
        code.set("RSU001");
        return trace.result(kNothing);
    }
    if (!list->entries || list->count <= 0) return trace.result(kOk);
    const int32_t count = list->count;
    MemberEntry* output = allocateEntries<MemberEntry>(count, SQLO_MEM_CLEAR);
    int32_t* position = allocateEntries<int32_t>(count, 0);
    if (!output || !position) {
        freeEntries(output, count);
        freeEntries(position, count);
        code.set("RSU002");
        return trace.result(kNoMemory);
    }
    for (int32_t i = 0; i < count; ++i) position[i] = -1;
    int32_t placed = 0;
    auto place = [&](int32_t i) {
        output[placed] = list->entries[i];
        position[i] = placed++;
    };
    const MemberEntry* entries = list->entries;
    for (int32_t i = 0; i < count; ++i) {
        if (position[i] != -1) continue;
        place(i);
        if (entries[i].kind == kMemberOfF) continue;
        for (int32_t j = i + 1; j < count; ++j) {
            if (position[j] != -1 || entries[j].kind == kMemberOfF || strcmp(entries[j].alias, entries[i].alias) != 0)
                continue;
            // A kind-2 member brings its set's "F" member, just before it.
            if (entries[j].kind == kMemberAfterF && position[j - 1] == -1) place(j - 1);
            place(j);
        }
    }
    memcpy(list->entries, output, sizeof(MemberEntry) * static_cast<size_t>(count));
    freeEntries(output, count);
    freeEntries(position, count);
    return trace.result(kOk);
}

}  // namespace satpromote
