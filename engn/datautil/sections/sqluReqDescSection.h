// The member section of the load request descriptor: a two-part section
// whose block the descriptor fills itself. It has no variable part; its
// fixed part travels as 29 records of the block's members in block order,
// each at its aligned offset (2- and 4-byte members and the 52-byte group
// on their natural boundaries, texts where they fall).
#pragma once

#include "sqluCSection.h"

#define SQLU_REQDESC_RECORDS 29
#define SQLU_REQDESC_BLOCK_SIZE 496

class sqluReqDescSection final : public sqluCTwoPartSection {
public:
    void iResetMembers() override;
    int iAddPart1(sqluSectionEntryList* entries) override;

    uint8_t* block() { return m_block; }
    // Record i's width and offset in the block.
    static int32_t widthOf(int i);
    static size_t offsetOf(int i);

private:
    alignas(8) uint8_t m_block[SQLU_REQDESC_BLOCK_SIZE] = {};
};
