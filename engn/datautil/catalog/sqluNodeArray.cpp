// The node list section.
#include "sqluNodeArray.h"

#include <string.h>

#include "sqluint.h"

namespace {

constexpr size_t kDetailBytes = sizeof(sqluNodeDetail) * SQLU_MAX_NODES;
constexpr int32_t kNoMemory = -3011;

bool inRange(int32_t n) { return n >= 0 && n < SQLU_MAX_NODES; }

}  // namespace

int sqluNodeArray::init(SQLO_MEM_POOL pool) {
    iResetMembers();
    return sqluCTwoPartSection::init(pool);
}

void sqluNodeArray::iResetMembers() {
    (void)iTermMembers();
    memset(words, 0, sizeof words);
    memset(nodes, 0, sizeof nodes);
    memset(states, 0, sizeof states);
    memset(ports, 0, sizeof ports);
    memset(values, 0, sizeof values);
}

int sqluNodeArray::iTermMembers() {
    if (details) (void)sqlofmblkEx(details);
    details = nullptr;
    words[1] &= uint16_t(~SQLU_NODE_DETAILS_PRESENT);
    return 0;
}

int sqluNodeArray::iBeforePart1(uint32_t flags) {
    // The flag promises part 2: a sender without details sends none.
    if ((flags & SQLU_CHANNEL_SEND) && !details) words[1] &= uint16_t(~SQLU_NODE_DETAILS_PRESENT);
    return 0;
}

int sqluNodeArray::iAddPart1(sqluSectionEntryList* l) {
    if (int rc = addTriplet(l, sizeof words, words)) return rc;
    if (int rc = addTriplet(l, sizeof nodes, nodes)) return rc;
    if (int rc = addTriplet(l, sizeof states, states)) return rc;
    if (int rc = addTriplet(l, sizeof ports, ports)) return rc;
    return addTriplet(l, sizeof values, values);
}

int sqluNodeArray::iPreparePart2(uint32_t) {
    // The count is the sender's: a list of more than 1000 nodes is refused.
    if (words[0] > SQLU_MAX_NODES) return SQLU_SECTION_RC_NO_NODE;
    if (!(words[1] & SQLU_NODE_DETAILS_PRESENT)) {
        (void)iTermMembers();
        return 0;
    }
    if (details) memset(details, 0, kDetailBytes);
    return ensureDetails();
}

int sqluNodeArray::iAddPart2(sqluSectionEntryList* l) {
    return hasDetails() ? addTriplet(l, int32_t(kDetailBytes), details) : 0;
}

int32_t sqluNodeArray::nodeAt(int32_t position) const {
    if (position < 0 || position >= count() || position >= SQLU_MAX_NODES) return -1;
    return nodes[position];
}

uint16_t sqluNodeArray::membership(int32_t node) const { return inRange(node) ? states[node] : SQLU_NODE_NONE; }

int sqluNodeArray::append(int32_t node) {
    if (!inRange(node) || count() >= SQLU_MAX_NODES) return -1;
    if (states[node] != 0) return 1;
    const uint16_t at = count();
    nodes[at] = int16_t(node);
    states[node] = 1;
    words[0] = uint16_t(at + 1);
    return 0;
}

int sqluNodeArray::ensureDetails() {
    if (!details) {
        void* block = nullptr;
        if (sqlogmblk(pool(), kDetailBytes, 0, &block) != 0 || !block) return kNoMemory;
        memset(block, 0, kDetailBytes);
        details = static_cast<sqluNodeDetail*>(block);
    }
    words[1] |= SQLU_NODE_DETAILS_PRESENT;
    return 0;
}

sqluNodeDetail* sqluNodeArray::detail(int32_t node) { return hasDetails() && inRange(node) ? &details[node] : nullptr; }

const sqluNodeDetail* sqluNodeArray::detail(int32_t node) const {
    return hasDetails() && inRange(node) ? &details[node] : nullptr;
}

int32_t sqluNodeArray::count(char status) const {
    int32_t n = 0;
    for (int32_t i = 0; i < count(); ++i)
        if (const sqluNodeDetail* d = detail(nodeAt(i))) n += d->status == status;
    return n;
}

uint16_t sqluNodeArray::nthWithStatus(int32_t n, char status) const {
    for (int32_t i = 0; i < count(); ++i)
        if (const sqluNodeDetail* d = detail(nodeAt(i)); d && d->status == status && n-- == 0) return uint16_t(i);
    return SQLU_NODE_NONE;
}

int32_t sqluNodeArray::countActive() const {
    int32_t n = 0;
    for (int32_t i = 0; i < count(); ++i)
        if (const sqluNodeDetail* d = detail(nodeAt(i))) n += d->ca.sqlcode != 0;
    return n;
}

int32_t sqluNodeArray::countInMask() const {
    int32_t n = 0;
    for (int32_t i = 0; i < count(); ++i)
        if (const sqluNodeDetail* d = detail(nodeAt(i))) n += d->ca.sqlcode == 0;
    return n;
}

void sqluNodeArray::compact() {
    int32_t kept = 0;
    for (int32_t i = 0; i < count(); ++i) {
        const int32_t node = nodeAt(i);
        const sqluNodeDetail* d = detail(node);
        if (d && d->ca.sqlcode < 0) {
            if (inRange(node)) states[node] = 0;
            continue;
        }
        nodes[kept++] = int16_t(node);
    }
    words[0] = uint16_t(kept);
    words[2] = words[3] = 0;
    if (details) memset(details, 0, kDetailBytes);
    for (int32_t& v : values) v = -1;
}

void sqluNodeArray::keepStatuses(const char* statuses) {
    int32_t kept = 0;
    for (int32_t i = 0; i < count(); ++i) {
        const int32_t node = nodeAt(i);
        const sqluNodeDetail* d = detail(node);
        if (!d || !d->status || !strchr(statuses, d->status)) {
            if (inRange(node)) states[node] = 0;
            continue;
        }
        nodes[kept++] = int16_t(node);
    }
    words[0] = uint16_t(kept);
}

void sqluNodeArray::toMask(uint8_t* mask) const {
    for (int32_t i = 0; i < count(); ++i) sqluNodeSetInMask(mask, nodeAt(i));
}
