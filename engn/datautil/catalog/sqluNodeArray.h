// The node list of a load: the partitions a table lies on, the ones that
// load and the ones that partition. A two-part section: eight 16-bit words
// (the count first, then the flags), the node numbers in list order, a
// membership word per node number and two 32-bit values per node number
// travel in part 1; the 168-byte details of each node, when the flags say
// they exist, in part 2. A position or node number outside 0 to 999 reads
// -1 (membership 0xFFFF) and never reaches outside the arrays.
#pragma once

#include <stdint.h>

#include "sqlca.h"
#include "sqluCSection.h"

#define SQLU_MAX_NODES 1000
#define SQLU_NODE_MASK_BYTES 125
#define SQLU_NODE_DETAILS_PRESENT 0x2  // flag word: the details exist
#define SQLU_NODE_NONE 0xFFFF

// The details of one node (168 bytes): its init reply's two values, a final
// value, its sqlca (whose SQLCODE says whether the node failed), its load
// state, its status character and a value of the catalog information.
struct sqluNodeDetail {
    int32_t initState;
    int32_t initValue;
    int32_t finalValue;
    struct sqlca ca;
    uint8_t loadState[13];
    char status;
    uint8_t reserved[2];
    int32_t catalogValue;
};
static_assert(sizeof(sqluNodeDetail) == 168, "a node's details are 168 bytes");

// The node mask: node n is bit 0x80 >> (n % 8) of byte n / 8.
inline bool sqluNodeInMask(const uint8_t* mask, int32_t node) {
    return node >= 0 && node < SQLU_MAX_NODES && (mask[node / 8] & (0x80 >> (node % 8))) != 0;
}
inline void sqluNodeSetInMask(uint8_t* mask, int32_t node) {
    if (node >= 0 && node < SQLU_MAX_NODES) mask[node / 8] |= uint8_t(0x80 >> (node % 8));
}
inline void sqluNodeClearInMask(uint8_t* mask, int32_t node) {
    if (node >= 0 && node < SQLU_MAX_NODES) mask[node / 8] &= uint8_t(~(0x80 >> (node % 8)));
}

class sqluNodeArray final : public sqluCTwoPartSection {
public:
    // Clears every member (the details given back) and sets the section up
    // for `pool`: 0 or a code.
    int init(SQLO_MEM_POOL pool) override;
    void iResetMembers() override;
    int iTermMembers() override;
    int iBeforePart1(uint32_t flags) override;
    int iAddPart1(sqluSectionEntryList* list) override;
    int iPreparePart2(uint32_t flags) override;
    int iAddPart2(sqluSectionEntryList* list) override;

    // The count, never more than the arrays hold (a stream that failed may
    // have left another partition's count behind).
    uint16_t count() const { return words[0] <= SQLU_MAX_NODES ? words[0] : uint16_t(SQLU_MAX_NODES); }
    void setCount(uint16_t n) { words[0] = n <= SQLU_MAX_NODES ? n : SQLU_MAX_NODES; }
    // The node at `position`, or -1.
    int32_t nodeAt(int32_t position) const;
    // The membership word of `node`, or 0xFFFF.
    uint16_t membership(int32_t node) const;
    bool contains(int32_t node) const { return membership(node) != SQLU_NODE_NONE && membership(node) != 0; }
    // Appends `node` (membership 1): 0, 1 when it is listed already, -1 for
    // a node outside 0 to 999 or a full list.
    int append(int32_t node);

    // The details, made zeroed on first use: 0 or -3011.
    int ensureDetails();
    sqluNodeDetail* detail(int32_t node);
    const sqluNodeDetail* detail(int32_t node) const;
    bool hasDetails() const { return details && (words[1] & SQLU_NODE_DETAILS_PRESENT); }

    // Listed nodes whose status character is `status`.
    int32_t count(char status) const;
    // The list position of the n-th (from 0) listed node whose status
    // character is `status`, or SQLU_NODE_NONE.
    uint16_t nthWithStatus(int32_t n, char status) const;
    // Listed nodes whose SQLCODE is not 0, and those whose SQLCODE is 0.
    int32_t countActive() const;
    int32_t countInMask() const;
    // The listed nodes whose SQLCODE is negative leave the list (the order of
    // the others kept), the details are zeroed, the two counters after the
    // flags cleared and the second array of values reset to -1.
    void compact();
    // The listed nodes whose status character is not one of `statuses`
    // leave the list (the order of the others and every node's details
    // kept).
    void keepStatuses(const char* statuses);
    // Every listed node set in `mask` (125 bytes).
    void toMask(uint8_t* mask) const;

    uint16_t words[8] = {};
    int16_t nodes[SQLU_MAX_NODES] = {};
    uint16_t states[SQLU_MAX_NODES] = {};
    int32_t ports[SQLU_MAX_NODES] = {};
    int32_t values[SQLU_MAX_NODES] = {};
    sqluNodeDetail* details = nullptr;
};
