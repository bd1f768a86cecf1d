/*
 * Allocates connection records and their texts from the engine's allocator and gives Java numbers
 * in place of their addresses. Records and communication-manager slots share one handle table and
 * are told apart by tag, while a map under slotsMutex remembers which slot was handed out for
 * which record. freeConnectionRecord reads that map to retire both handles before it frees any
 * memory, so a later lookup finds nothing.
 */
#include "connections.h"

#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <new>

#include "HandleTable.h"
#include "sqlomem.h"

namespace jdbcnative {

namespace {

constexpr jni::Tag kConnectionTag{"JDBC connection record"};
constexpr jni::Tag kCmnMgrTag{"communication-manager slot"};

jni::HandleTable& handles() {
    static jni::HandleTable table;
    return table;
}

// The slot handed out for each record, retired with it.
std::mutex slotsMutex;
std::map<SQLEUC_CONNECTION*, SQLEUC_CMNMGR**>& slots() {
    static std::map<SQLEUC_CONNECTION*, SQLEUC_CMNMGR**> bySlot;
    return bySlot;
}

void* find(jlong handle, const jni::Tag& tag) {
    // The table is keyed by jint, so a wider value must be turned away before the cast: 2^32 + 5
    // would narrow to 5, which may be a live handle.
    if (handle <= 0 || handle > std::numeric_limits<jint>::max()) return nullptr;
    return handles().find(static_cast<jint>(handle), tag);
}

}  // namespace

void* newBlock(size_t size) {
    void* block = nullptr;
    if (sqlogmblk(nullptr, size, 0, &block) != 0 || !block) return nullptr;
    std::memset(block, 0, size);
    return block;
}

void freeBlock(void* block) {
    if (block) (void)sqlofmblkEx(block);
}

char* copyText(const char* text) {
    const size_t length = std::strlen(text);
    auto* copy = static_cast<char*>(newBlock(length + 1));
    if (copy) std::memcpy(copy, text, length + 1);
    return copy;
}

void freeText(char*& copy) {
    if (!copy) return;
    explicit_bzero(copy, std::strlen(copy));
    freeBlock(copy);
    copy = nullptr;
}

SQLEUC_CONNECTION* newConnectionRecord() {
    void* block = newBlock(SQLEUC_CONNECTION_SIZE);
    return block ? new (block) SQLEUC_CONNECTION() : nullptr;
}

void freeConnectionRecord(SQLEUC_CONNECTION* record) {
    if (!record) return;
    handles().retire(record);
    {
        std::lock_guard<std::mutex> g(slotsMutex);
        if (auto it = slots().find(record); it != slots().end()) {
            handles().retire(it->second);
            slots().erase(it);
        }
    }
    freeText(record->aliasCopy);
    freeText(record->userCopy);
    freeText(record->passwordCopy);
    freeBlock(record->targetRecord);
    freeBlock(record->spBlock);
    // The copies and blocks are reached through the record's own fields, so the record is wiped
    // and freed last.
    explicit_bzero(record, sizeof *record);
    freeBlock(record);
}

jlong connectionHandle(SQLEUC_CONNECTION* record) { return handles().put(record, kConnectionTag); }

SQLEUC_CONNECTION* connectionOf(jlong handle) { return static_cast<SQLEUC_CONNECTION*>(find(handle, kConnectionTag)); }

jlong cmnMgrHandle(SQLEUC_CONNECTION* record, SQLEUC_CMNMGR** slot) {
    const jint handle = handles().put(slot, kCmnMgrTag);
    // With handle 0 the map stays as it was, and freeConnectionRecord finds no slot to retire.
    if (handle) {
        std::lock_guard<std::mutex> g(slotsMutex);
        slots()[record] = slot;
    }
    return handle;
}

SQLEUC_CMNMGR** cmnMgrSlotOf(jlong handle) { return static_cast<SQLEUC_CMNMGR**>(find(handle, kCmnMgrTag)); }

size_t liveHandles() { return handles().size(); }

}  // namespace jdbcnative
