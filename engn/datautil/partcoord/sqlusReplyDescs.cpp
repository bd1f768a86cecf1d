// The reply sections' members as they travel.
#include "sqlusReplyDescs.h"

#include <string.h>

void sqlusInitReplyDesc::iResetMembers() {
    flag = value = 0;
    memset(loadState, 0, sizeof loadState);
    resources = 0;
    restartStatus = ' ';
    restartCount = 0;
}

int sqlusInitReplyDesc::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, 4, &flag)) return rc;
    if (int rc = addEntry(list, 4, &value)) return rc;
    if (int rc = addEntry(list, sizeof loadState, loadState)) return rc;
    if (int rc = addEntry(list, 4, &resources)) return rc;
    if (int rc = addEntry(list, 4, &restartStatus)) return rc;
    return addEntry(list, 4, &restartCount);
}

void sqlusLoadReplyDesc::iResetMembers() {
    finalValue = 0;
    memset(counters, 0, sizeof counters);
}

int sqlusLoadReplyDesc::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, 4, &finalValue)) return rc;
    return addEntry(list, sizeof counters, counters);
}

void sqlusPartReplyDesc::iResetMembers() { memset(counters, 0, sizeof counters); }

int sqlusPartReplyDesc::iAddPart1(sqluSectionEntryList* list) { return addEntry(list, sizeof counters, counters); }

void sqlusCoordStatsDesc::iResetMembers() {
    first = second = 0;
    word = 0;
    memset(loadTotals, 0, sizeof loadTotals);
    memset(partTotals, 0, sizeof partTotals);
    memset(rest, 0, sizeof rest);
}

int sqlusCoordStatsDesc::iAddPart1(sqluSectionEntryList* list) {
    if (int rc = addEntry(list, 8, &first)) return rc;
    if (int rc = addEntry(list, 8, &second)) return rc;
    if (int rc = addEntry(list, 4, &word)) return rc;
    if (int rc = addEntry(list, sizeof loadTotals, loadTotals)) return rc;
    if (int rc = addEntry(list, sizeof partTotals, partTotals)) return rc;
    return addEntry(list, sizeof rest, rest);
}

void sqlusAddCounters(uint64_t* totals, const uint64_t* counters, int count) {
    for (int i = 0; i < count; ++i) {
        // The low words added first; their carry goes into the high word.
        const uint32_t lowTotal = uint32_t(totals[i]), lowAdd = uint32_t(counters[i]);
        const uint32_t low = lowTotal + lowAdd;
        const uint32_t carry = low < lowTotal ? 1u : 0u;
        const uint32_t high = uint32_t(totals[i] >> 32) + uint32_t(counters[i] >> 32) + carry;
        totals[i] = (uint64_t(high) << 32) | low;
    }
}
