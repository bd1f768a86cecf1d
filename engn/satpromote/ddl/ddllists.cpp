// The catalog lists of the definition statements: made empty, grown by one
// entry per row, released with their arrays.
#include <cstring>

#include "catalogrecords.h"
#include "kvtnumbers.h"
#include "sqlomem.h"

namespace satpromote::ddl {

namespace {

template <class List>
List* newList() {
    void* block = nullptr;
    if (sqlogmblk(nullptr, sizeof(List), SQLO_MEM_CLEAR, &block) != 0) return nullptr;
    return static_cast<List*>(block);
}

template <class List>
void freeList(List* list) {
    if (!list) return;
    if (list->entries) sqlofmblkEx(list->entries);
    sqlofmblkEx(list);
}

template <class List, class Entry>
int append(List& list, const Entry& entry) {
    void* block = list.entries;
    const size_t size = sizeof(Entry) * (static_cast<size_t>(list.count) + 1);
    if ((block ? sqloMemBlockReallocate(&block, size) : sqlogmblk(nullptr, size, 0, &block)) != 0) return kNoMemory;
    list.entries = static_cast<Entry*>(block);
    memcpy(&list.entries[list.count++], &entry, sizeof(Entry));
    return kOk;
}

}  // namespace

TableList* newTableList() { return newList<TableList>(); }
void freeTableList(TableList* list) { freeList(list); }
ColumnList* newColumnList() { return newList<ColumnList>(); }
void freeColumnList(ColumnList* list) { freeList(list); }
ViewTextList* newViewTextList() { return newList<ViewTextList>(); }
void freeViewTextList(ViewTextList* list) { freeList(list); }
IndexList* newIndexList() { return newList<IndexList>(); }
void freeIndexList(IndexList* list) { freeList(list); }

int appendEntry(TableList& list, const TableEntry& entry) { return append(list, entry); }
int appendEntry(ColumnList& list, const ColumnEntry& entry) { return append(list, entry); }
int appendEntry(ViewTextList& list, const ViewTextPiece& entry) { return append(list, entry); }
int appendEntry(IndexList& list, const IndexEntry& entry) { return append(list, entry); }

}  // namespace satpromote::ddl
