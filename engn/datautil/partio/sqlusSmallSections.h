// Two small sections the partitioned load's sub-agents embed: one 32-bit
// word, and the partitioning information (map and key description) with
// the text buffer the partition file header is rendered into.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "sqluCSection.h"
#include "sqlusPartInfo.h"

// The bytes of the partitioning information that travel: from the node word
// to the end of the key positions.
#define SQLUS_PART_INFO_BYTES 76698
#define SQLUS_PART_INFO_TEXT_BYTES 0x8000

class sqlusWordSection final : public sqluCSection {
public:
    int iAddPart1(sqluSectionEntryList* list) override { return addEntry(list, 4, &word); }
    void iResetMembers() override { word = 0; }
    int32_t word = 0;
};

class sqlusPartInfoSection final : public sqluCSection {
public:
    // The section set up for `pool` with an empty 32768-byte text buffer:
    // 0 or a code (-3011 when no buffer can be had).
    int init(SQLO_MEM_POOL pool) override;
    int iAddPart1(sqluSectionEntryList* list) override;
    // Ends the section and frees the text buffer: 1 when the section's own
    // end answered 0; its code goes to `*code`.
    int termInfo(int* code);
    // Whether the received key count can be used (a peer's word).
    bool usable() const { return info.keyCountIsValid(); }

    sqlusPartInfo info;
};
static_assert(offsetof(sqlusPartInfo, positions) + sizeof(sqlusPartInfo::positions) - offsetof(sqlusPartInfo, node) ==
                  SQLUS_PART_INFO_BYTES,
              "the partitioning information member");
