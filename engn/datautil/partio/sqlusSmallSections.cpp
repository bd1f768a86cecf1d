// The one-word and partitioning-information sections.
#include "sqlusSmallSections.h"

#include <stddef.h>
#include <string.h>

#include "sqlusBufferFormat.h"

// Sets up the partitioning-information section with a text buffer from the pool, names the bytes
// that travel, and frees the buffer at the end.
int sqlusPartInfoSection::init(SQLO_MEM_POOL pool) {
    // Cleared before the first step that can fail, so an early return leaves no stray text
    // pointer.
    info.text = nullptr;
    info.capacity = info.used = 0;
    memset(&info.node, 0, SQLUS_PART_INFO_BYTES);
    info.pool = pool;
    if (int rc = sqluCSection::init(pool)) return rc;
    void* block = nullptr;
    if (sqlogmblk(pool, SQLUS_PART_INFO_TEXT_BYTES, 0, &block) != 0 || !block) return SQLUS_RC_NO_MEMORY;
    info.text = static_cast<char*>(block);
    info.capacity = SQLUS_PART_INFO_TEXT_BYTES;
    return 0;
}

int sqlusPartInfoSection::iAddPart1(sqluSectionEntryList* list) {
    return addEntry(list, SQLUS_PART_INFO_BYTES, &info.node);
}

int sqlusPartInfoSection::termInfo(int* code) {
    const int rc = term();
    // Freed even when term fails.
    info.freeText();
    if (code) *code = rc;
    return rc == 0 ? 1 : 0;
}
