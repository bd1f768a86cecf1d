// The partitioned load's input options with their defaults and transfer,
// and its output with the write-back of the agent list.
#include "sqluMppLoad.h"

#include <string.h>

#include <initializer_list>

#include "parmutil.h"
#include "sqlo.h"
#include "sqluRequestBlock.h"
#include "sqluint.h"

namespace {

// Turns a partitioned load's request triplets into members, moves those members through a section
// channel and reports agents back to the caller. On the input side, setFromRequest reads what the
// request gives, marks it in `given`, and setDefaults fills in the rest. For the transfer,
// iAddPart1 lists the fixed-size words, including text lengths and node counts; iPreparePart2
// sizes buffers from them, iAddPart2 lists the buffers and iAfterPart2 terminates received texts.
// On the output side, setFromRequest takes the capacity and writeBack fills the caller's arrays
// from the catalog work area.
bool sending(uint32_t flags) { return (flags & SQLU_CHANNEL_SEND) != 0; }

// Indexed like `texts` and `textLengths`, so the order here decides which triplet lands in which
// SQLU_MPP_TEXT_ slot: index 3, the input map, comes from base + 75.
constexpr uint32_t kTextTriplets[SQLU_MPP_TEXTS] = {62, 63, 64, 75, 76, 79};

// The value members by the bit `given` keeps for each.
enum Given : uint32_t {
    kMode = 1u << 0, kMaxAgents = 1u << 1, kFailure = 1u << 2, kOption71 = 1u << 3, kRange = 1u << 4,
    kOption74 = 1u << 5, kOption77 = 1u << 6, kReclen = 1u << 7, kOption80 = 1u << 8, kRunStat = 1u << 9,
};

constexpr uint16_t kDefaultMaxAgents = 25;
constexpr uint16_t kDefaultOption71 = 100;
// Copied whole into `range`, so it must keep the same two-word size.
constexpr uint16_t kDefaultRange[2] = {6000, 6063};

// Ties a triplet number to the 16-bit member it fills and to the bit that keeps setDefaults from
// overwriting that member.
struct ValueMember {
    uint32_t triplet;
    uint32_t bit;
    uint16_t sqluMppLoadInput::*member;
};
// Triplets 72, 73 and 67 are read separately: the range counts with both ends present, and
// runStatPartition is signed, so it does not fit the member pointer type.
constexpr ValueMember kValues[] = {
    {.triplet = 68, .bit = kMode, .member = &sqluMppLoadInput::mode},
    {.triplet = 69, .bit = kMaxAgents, .member = &sqluMppLoadInput::maxAgents},
    {.triplet = 70, .bit = kFailure, .member = &sqluMppLoadInput::failureHandling},
    {.triplet = 71, .bit = kOption71, .member = &sqluMppLoadInput::option71},
    {.triplet = 74, .bit = kOption74, .member = &sqluMppLoadInput::option74},
    {.triplet = 77, .bit = kOption77, .member = &sqluMppLoadInput::option77},
    {.triplet = 78, .bit = kReclen, .member = &sqluMppLoadInput::reclenWord},
    {.triplet = 80, .bit = kOption80, .member = &sqluMppLoadInput::option80},
};

int setText(SQLO_MEM_POOL pool, const sqle_kvtra* request, uint32_t base, uint32_t n, char** text,
            uint32_t* length) {
    // A negative length means there is no text to take, so the current one stays. An empty text
    // gives 0 and goes on, ending as a one-byte block with length 1.
    const int32_t chars = sqluParmTextLength(request, base, n);
    if (chars < 0) return 0;
    // The limit includes the NUL, because the stored length does too: 5 characters need 6 bytes
    // and are recorded as 6.
    if (chars + 1 > SQLU_PARMS_MAX_NAME) return SQLU_SQLCODE_BAD_PARAMETER;
    sqluParmFree(text);
    *length = 0;
    void* block = nullptr;
    if (const int rc = sqluParmAlloc(pool, size_t(chars) + 1, &block, __LINE__)) return rc;
    *text = static_cast<char*>(block);
    memcpy(*text, sqluRequestParm(request, base, n)->data, size_t(chars));
    (*text)[chars] = 0;
    *length = uint32_t(chars) + 1;
    return 0;
}

// A node list of the request: the largest even number of bytes within the
// triplet, two bytes a node.
int setNodes(SQLO_MEM_POOL pool, const sqle_kvtra* request, uint32_t base, uint32_t n, sqluNodeList* list,
             sqlca* ca) {
    const sqle_kvtra_triplet* t = sqluRequestParm(request, base, n);
    // Fewer than two bytes hold no whole node, so the list is left as it was.
    if (!t || t->length <= 1) return 0;
    // An odd last byte is dropped: 7 bytes give 3 nodes.
    const uint32_t count = t->length / 2;
    if (count > SQLU_PARMS_MAX_NODES) return sqluParmRefuse("NODES", ca);
    sqluParmFree(&list->nodes);
    // The count goes to 0 before the allocation and is set after the copy, so a failed allocation
    // does not leave a count without nodes behind it.
    list->count = 0;
    void* block = nullptr;
    if (const int rc = sqluParmAlloc(pool, size_t(count) * 2, &block, __LINE__)) return rc;
    list->nodes = static_cast<uint16_t*>(block);
    memcpy(list->nodes, t->data, size_t(count) * 2);
    list->count = uint16_t(count);
    return 0;
}

// Gives a list a zeroed block for the count it already holds, for example 6 bytes for 3 nodes.
// With a count of 0 no block is made, and a failed allocation resets the count so that it matches
// the missing block.
int allocNodes(SQLO_MEM_POOL pool, sqluNodeList* list) {
    sqluParmFree(&list->nodes);
    if (list->count == 0) return 0;
    void* block = nullptr;
    if (const int rc = sqluParmAlloc(pool, size_t(list->count) * 2, &block, __LINE__)) {
        list->count = 0;
        return rc;
    }
    memset(block, 0, size_t(list->count) * 2);
    list->nodes = static_cast<uint16_t*>(block);
    return 0;
}

}  // namespace

int sqluMppLoadInput::setFromRequest(uint32_t base, const sqle_kvtra* request, bool constraintIsOne,
                                     bool media4Exists, struct sqlca* ca) {
    // Cleared first, so a request without triplet 61 counts as giving no options and goes straight
    // to the defaults. `given` is not cleared here: bits set by an earlier call stay until
    // clearMembers.
    optionBits = 0;
    (void)sqluParmValue(request, base, 61, &optionBits, 2);
    if (optionBits & SQLU_MPP_OPTIONS_GIVEN) {
        for (int i = 0; i < 3; ++i)
            if (const int rc = setText(pool(), request, base, kTextTriplets[i], &texts[i], &textLengths[i]))
                return rc == SQLU_SQLCODE_BAD_PARAMETER ? sqluParmRefuse("PARTITIONED LOAD TEXT", ca) : rc;
        if (const int rc = setNodes(pool(), request, base, 65, &outputNodes, ca)) return rc;
        if (const int rc = setNodes(pool(), request, base, 66, &partitioningNodes, ca)) return rc;
        for (const ValueMember& v : kValues) {
            uint16_t value = 0;
            if (!sqluParmValue(request, base, v.triplet, &value, 2)) continue;
            // Skipping also leaves the bit in `given` clear, so setDefaults then stores 25.
            if (v.bit == kMaxAgents && value == 0) continue;  // a 0 leaves the default
            this->*v.member = value;
            given |= v.bit;
        }
        // If 72 is present but 73 is not, range[0] has already been overwritten; kRange stays
        // clear, so setDefaults replaces both words.
        if (sqluParmValue(request, base, 72, &range[0], 2) && sqluParmValue(request, base, 73, &range[1], 2))
            given |= kRange;
        for (int i = 3; i < SQLU_MPP_TEXTS; ++i)
            if (const int rc = setText(pool(), request, base, kTextTriplets[i], &texts[i], &textLengths[i]))
                return rc == SQLU_SQLCODE_BAD_PARAMETER ? sqluParmRefuse("PARTITIONED LOAD TEXT", ca) : rc;
        if (sqluParmValue(request, base, 67, &runStatPartition, 2)) given |= kRunStat;
    }
    setDefaults(constraintIsOne, media4Exists);
    // A length of 1 is just the NUL, so an empty host is treated like an absent one. The condition
    // needs a command text; without it the host stays as given.
    if (textLengths[1] && textLengths[0] <= 1) {
        sqluParmFree(&texts[0]);
        textLengths[0] = 0;
        void* block = nullptr;
        if (const int rc = sqluParmAlloc(pool(), sizeof SQLU_MPP_NOHOST, &block, __LINE__)) return rc;
        texts[0] = static_cast<char*>(block);
        memcpy(texts[0], SQLU_MPP_NOHOST, sizeof SQLU_MPP_NOHOST);
        // sizeof counts the NUL, as textLengths requires: 7 for "nohost".
        textLengths[0] = sizeof SQLU_MPP_NOHOST;
    }
    return 0;
}

bool sqluMppLoadInput::failureHandlingGiven() const { return (given & kFailure) != 0; }

// Reads `given` without changing it, so a value that was defaulted can be defaulted again with
// other arguments, while values from the request stay.
void sqluMppLoadInput::setDefaults(bool constraintIsOne, bool media4Exists) {
    if (!(given & kMode)) mode = 0;
    if (!(given & kMaxAgents)) maxAgents = kDefaultMaxAgents;
    // The value is 3 when both conditions hold, and 1 when either is false.
    if (!(given & kFailure)) failureHandling = constraintIsOne && media4Exists ? 3 : 1;
    if (!(given & kRange)) memcpy(range, kDefaultRange, sizeof range);
    if (!(given & kOption74)) option74 = 0;
    if (!(given & kOption77)) option77 = 0;
    if (!(given & kReclen)) reclenWord = 0;
    if (!(given & kOption80)) option80 = 0;
    if (!(given & kOption71)) option71 = kDefaultOption71;
    if (!(given & kRunStat)) runStatPartition = -1;
}

// Releases the blocks first, then zeroes the lengths and counts that described them. Clearing
// `given` too makes the next setFromRequest start with nothing marked as given.
int sqluMppLoadInput::clearMembers() {
    (void)iTermMembers();
    memset(textLengths, 0, sizeof textLengths);
    outputNodes.count = partitioningNodes.count = 0;
    mode = maxAgents = failureHandling = option71 = option74 = option77 = reclenWord = option80 = 0;
    range[0] = range[1] = 0;
    runStatPartition = 0;
    optionBits = 0;
    given = 0;
    return 0;
}

// Frees the blocks but leaves lengths and counts alone; clearMembers is what brings those back to
// 0.
int sqluMppLoadInput::iTermMembers() {
    for (char*& t : texts) sqluParmFree(&t);
    sqluParmFree(&outputNodes.nodes);
    sqluParmFree(&partitioningNodes.nodes);
    return 0;
}

int sqluMppLoadInput::iAddPart1(sqluSectionEntryList* l) {
    // A size in bytes and the member it describes. The pointers lead into this object, so a
    // receiving channel can fill the members through the same list.
    struct Record {
        int32_t length;
        void* at;
    } const records[] = {
        {2, &optionBits}, {4, &textLengths[0]}, {4, &textLengths[1]}, {4, &textLengths[2]},
        {4, &textLengths[3]}, {4, &textLengths[4]}, {4, &textLengths[5]}, {2, &mode}, {2, &maxAgents},
        {2, &failureHandling}, {2, &option71}, {4, range}, {2, &option74}, {2, &option77}, {2, &reclenWord},
        {2, &option80}, {2, &runStatPartition}, {2, &outputNodes.count}, {2, &partitioningNodes.count},
    };
    // The list order is the wire order, so both ends must agree on it. `given` is not in the list
    // and stays local to each side.
    for (const Record& r : records)
        if (const int rc = addTriplet(l, r.length, r.at)) return rc;
    return 0;
}

int sqluMppLoadInput::iPreparePart2(uint32_t) {
    // All lengths and counts are checked before anything is freed or allocated, since they may
    // have arrived from the other side in part 1 and are used as sizes below.
    for (uint32_t length : textLengths)
        if (length > SQLU_PARMS_MAX_NAME) return SQLU_SQLCODE_BAD_PARAMETER;
    if (outputNodes.count > SQLU_PARMS_MAX_NODES || partitioningNodes.count > SQLU_PARMS_MAX_NODES)
        return SQLU_SQLCODE_BAD_PARAMETER;
    for (int i = 0; i < SQLU_MPP_TEXTS; ++i) {
        sqluParmFree(&texts[i]);
        if (textLengths[i] == 0) continue;
        void* block = nullptr;
        if (const int rc = sqluParmAlloc(pool(), textLengths[i], &block, __LINE__)) {
            // Keeps the length in step with the text that could not be allocated.
            textLengths[i] = 0;
            return rc;
        }
        texts[i] = static_cast<char*>(block);
    }
    if (const int rc = allocNodes(pool(), &outputNodes)) return rc;
    return allocNodes(pool(), &partitioningNodes);
}

// An absent text or empty list still makes its addTriplet call, with length 0, so the number and
// order of calls do not depend on the values. The sizes come from part 1, two bytes a node.
int sqluMppLoadInput::iAddPart2(sqluSectionEntryList* l) {
    for (int i = 0; i < SQLU_MPP_TEXTS; ++i)
        if (const int rc = addTriplet(l, int32_t(textLengths[i]), texts[i])) return rc;
    if (const int rc = addTriplet(l, outputNodes.count * 2, outputNodes.nodes)) return rc;
    return addTriplet(l, partitioningNodes.count * 2, partitioningNodes.nodes);
}

// Overwrites the last byte of each received text: with length 6, index 5 becomes the NUL. A
// sender's texts are not touched.
int sqluMppLoadInput::iAfterPart2(uint32_t flags) {
    // A received text ends within its buffer.
    for (int i = 0; !sending(flags) && i < SQLU_MPP_TEXTS; ++i)
        if (texts[i] && textLengths[i]) texts[i][textLengths[i] - 1] = 0;
    return 0;
}

// ------------------------------------------------------------------ output

void sqluMppLoadOutput::setFromRequest(uint32_t base, const sqle_kvtra* request) {
    (void)sqluParmValue(request, base, 36, &capacity, 4);
    count = 0;
}

int sqluMppLoadOutput::clearMembers() {
    (void)iTermMembers();
    memset(valueA, 0, sizeof valueA);
    memset(valueB, 0, sizeof valueB);
    memset(valueC, 0, sizeof valueC);
    capacity = count = 0;
    return 0;
}

int sqluMppLoadOutput::iTermMembers() {
    sqluParmFree(&buffer);
    return 0;
}

// `buffer` is not listed; what travels is the capacity, the three values and the count.
int sqluMppLoadOutput::iAddPart1(sqluSectionEntryList* l) {
    if (const int rc = addTriplet(l, 4, &capacity)) return rc;
    if (const int rc = addTriplet(l, 8, valueA)) return rc;
    if (const int rc = addTriplet(l, 8, valueB)) return rc;
    if (const int rc = addTriplet(l, 8, valueC)) return rc;
    return addTriplet(l, 4, &count);
}

namespace {

// The four agent tables of the catalog work area, one after another in the
// order kind 2, 1, 4, 3; an entry is active with both 0x20 and 0x01.
constexpr int kAgentKinds[4] = {2, 1, 4, 3};
constexpr uint32_t kActive = 0x21;

// Maps a kind to its table position: kind 4 is sections[2], kind 2 is sections[0]. Kinds 1 to 4
// find a table; other kinds give null.
const SQLU_AREA_SECTION* agentTable(const SQLU_PARTITION_AREA* area, int kind) {
    for (int t = 0; t < 4; ++t)
        if (kAgentKinds[t] == kind) return &area->sections[t];
    return nullptr;
}

// The caller's four arrays, each bounded by its triplet.
struct AgentArrays {
    const sqle_kvtra_triplet *values, *partitions, *kinds, *extras;
    uint32_t room;  // entries every array holds, within the capacity

    // The caller must keep i below `room`. For i = 3 the writes start at bytes 12, 6, 6 and 12;
    // memcpy avoids assuming that the arrays are aligned.
    void store(uint32_t i, uint32_t value, uint16_t partition, uint16_t kind, uint32_t extra) const {
        memcpy(static_cast<uint8_t*>(values->data) + 4 * i, &value, 4);
        memcpy(static_cast<uint8_t*>(partitions->data) + 2 * i, &partition, 2);
        memcpy(static_cast<uint8_t*>(kinds->data) + 2 * i, &kind, 2);
        memcpy(static_cast<uint8_t*>(extras->data) + 4 * i, &extra, 4);
    }
};

void listTable(const SQLU_AREA_SECTION* table, uint16_t kind, bool withExtra, const AgentArrays& out,
               uint32_t* count) {
    if (!(table->flags & 0x1)) return;
    for (uint32_t p = 0; p < SQLU_AREA_PARTITIONS; ++p) {
        const SQLU_PARTITION_ENTRY& e = table->entries[p];
        if ((e.flags & kActive) != kActive) continue;
        // The count goes on past the room while storing stops: with room 6 and 9 active agents, 6
        // are stored and 9 is reported, which tells the caller how much capacity is needed.
        if (*count < out.room) out.store(*count, e.word1, uint16_t(p), kind, withExtra ? e.words2[0] : 0);
        ++*count;
    }
}

}  // namespace

void sqluMppLoadOutput::writeBack(uint32_t base, const sqle_kvtra* request, uint16_t modeWord) {
    sqluParmWriteBack(request, base, 106, valueA, 8);
    sqluParmWriteBack(request, base, 107, valueB, 8);
    sqluParmWriteBack(request, base, 108, valueC, 8);
    SQLO_STATIC_DATA* data = sqlo_get_static_data();
    const auto* area = data ? static_cast<const SQLU_PARTITION_AREA*>(data->catalogWorkArea) : nullptr;
    AgentArrays out{.values = sqluRequestParm(request, base, 118), .partitions = sqluRequestParm(request, base, 119),
                    .kinds = sqluRequestParm(request, base, 120), .extras = sqluRequestParm(request, base, 23),
                    .room = 0};
    // Without the work area or any one of the four arrays, nothing is listed and `count` is
    // written back as it stands.
    if (area && out.values && out.partitions && out.kinds && out.extras) {
        // The smallest bound wins: capacity 10 with arrays of 40, 20, 12 and 40 bytes holds 10,
        // 10, 6 and 10 entries, so room is 6.
        out.room = capacity;
        for (uint32_t n : {out.values->length / 4, out.partitions->length / 2, out.kinds->length / 2,
                           out.extras->length / 4})
            if (n < out.room) out.room = n;
        const uint16_t m = modeWord & 0xF;
        count = 0;
        // Table 4 comes first and is the one whose extra word is reported. Its entries carry kind
        // 4 in mode 1 and kind 0 in other modes; mode 4 skips it.
        if (m != 4) listTable(agentTable(area, 4), m == 1 ? 4 : 0, true, out, &count);
        // Modes 0, 1 and 4 add tables 1 to 3 behind it; for other modes flag 0x80 does. Mode word
        // 0x82 therefore lists table 4 as kind 0, then tables 1, 2 and 3.
        if (m == 0 || m == 1 || m == 4 || (modeWord & 0x80))
            for (int kind : {1, 2, 3}) listTable(agentTable(area, kind), uint16_t(kind), false, out, &count);
    }
    sqluParmWriteBack(request, base, 109, &count, 4);
}
