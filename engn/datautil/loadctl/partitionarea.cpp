// The partition work area of a partitioned load: which partition plays
// which role and how far the load query's coordinator has got with each.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "sqlomem.h"
#include "sqluint.h"

// An entry is 160 bytes. The sqlca starts at byte 16 and fills 34 words, 136 bytes, which ends at
// byte 152, where loadState begins. A member added or resized stops the build here.
static_assert(sizeof(SQLU_PARTITION_ENTRY) == 40 * 4, "an entry is forty words");
static_assert(offsetof(SQLU_PARTITION_ENTRY, ca) == 16 && offsetof(SQLU_PARTITION_ENTRY, loadState) == 38 * 4,
              "the sqlca in words 4 to 37, the load state in word 38");
static_assert(sizeof(SQLU_PARTITION_AREA) == SQLU_PARTITION_AREA_SIZE, "the area keeps its size");

namespace {

constexpr const char* kModule = "sqlucat.C";

// The first to fourth sections' roles (section 5 stays as it is).
enum Role { kOwn0 = 0, kOwn1 = 1, kFirstList = 2, kSecondList = 3, kOwn4 = 4 };

// With clearWords false, words2 keeps what an earlier set or the coordinator left there.
void setEntry(SQLU_PARTITION_ENTRY& e, bool clearWords) {
    e.flags = SQLU_ENTRY_ASK;
    if (clearWords) e.words2[0] = e.words2[1] = 0;
}

// Makes a section of a single partition. k indexes the entries unchecked, so the caller validates
// it first.
void setOwn(SQLU_AREA_SECTION& s, int16_t k, bool clearWords) {
    setEntry(s.entries[k], clearWords);
    s.flags = SQLU_ENTRY_ASK;
    s.current = uint32_t(k);
    s.remaining = 1;
}

// The list's first partition becomes the current one: 4, 2, 9 gives current 4 and remaining 3. An
// empty list gives 0 and 0, so remaining, not current, tells whether there is work; the list
// pointer is then not read.
void setList(SQLU_AREA_SECTION& s, const int16_t* list, uint32_t count, bool loadSet) {
    for (uint32_t i = 0; i < count; ++i) {
        setEntry(s.entries[list[i]], false);
        if (loadSet) s.entries[list[i]].loadState = SQLU_PARTITION_LOAD_SET;
    }
    s.flags = SQLU_ENTRY_ASK;
    s.current = count ? uint32_t(list[0]) : 0;
    s.remaining = count;
}

// Partition numbers are signed and index the entries directly, so negative ones are refused too.
bool partitionValid(int16_t p) { return p >= 0 && p < SQLU_AREA_PARTITIONS; }

// A list the area cannot hold: its count, or the partition outside it.
int refuseList(const char* what, long value, sqlca* ca) {
    char token[64];
    std::snprintf(token, sizeof token, "%s %ld", what, value);
    (void)sqluReportErrToDiag(token, SQLU_SQLCODE_INTERNAL, 0, __LINE__, kModule);
    // The sqlca is optional; the diagnostic report and the return code come either way.
    if (ca) {
        const sqluv_sqlca_token t{token, SQLUV_TOKEN_TEXT};
        sqluv_update_sqlca(SQLU_SQLCODE_INTERNAL, "SQLUCATE", 1, &t, ca);
    }
    return SQLU_SQLCODE_INTERNAL;
}

// The count is checked before the list is read, and the first bad partition ends the check.
int checkList(const int16_t* list, uint32_t count, sqlca* ca) {
    if (count > SQLU_AREA_PARTITIONS) return refuseList("partitions in a list:", long(count), ca);
    for (uint32_t i = 0; i < count; ++i)
        if (!partitionValid(list[i])) return refuseList("partition number:", list[i], ca);
    return 0;
}

}  // namespace

// The area is made zeroed on the first call and its address kept in the static data, so later
// calls get the same one with its contents. The pointer is good until sqluFreeCatalogWorkArea.
extern "C" int sqluGetCatalogWorkArea(SQLU_PARTITION_AREA** area) {
    SQLO_STATIC_DATA* data = sqlo_get_static_data();
    if (!data) return SQLO_CALL_FAILED;
    if (!data->catalogWorkArea) {
        void* block = nullptr;
        if (int rc = sqlogmblk(nullptr, sizeof(SQLU_PARTITION_AREA), SQLO_MEM_CLEAR, &block)) return rc;
        data->catalogWorkArea = block;
    }
    *area = static_cast<SQLU_PARTITION_AREA*>(data->catalogWorkArea);
    return 0;
}

// Zeroing also drops the filled flag, so sqluSetPartitionLoadState does nothing until the next
// set.
extern "C" void sqluClearCatalogWorkArea(SQLU_PARTITION_AREA* area) { std::memset(area, 0, sizeof *area); }

extern "C" void sqluFreeCatalogWorkArea(void) {
    SQLO_STATIC_DATA* data = sqlo_get_static_data();
    if (!data || !data->catalogWorkArea) return;
    (void)sqlofmblkEx(data->catalogWorkArea);
    // Without this a second free would release the block again, and the next get would return
    // freed memory.
    data->catalogWorkArea = nullptr;
}

// Everything is checked before the first write, so refused roles leave the area as it was.
extern "C" int sqluCatalogSetEntry(SQLU_PARTITION_AREA* area, const SQLU_PARTITION_ROLES* roles,
                                   sqle_agent_privatecb*, sqlca* ca) {
    const int16_t k = roles->partition;
    if (!partitionValid(k)) return refuseList("partition number:", k, ca);
    if (int rc = checkList(roles->firstList, roles->firstCount, ca)) return rc;
    if (int rc = checkList(roles->secondList, roles->secondCount, ca)) return rc;
    // A second set of the same load keeps what the coordinator has done.
    if (area->sections[kOwn0].entries[k].flags != SQLU_ENTRY_ASK) sqluClearCatalogWorkArea(area);
    // The own partition stands in sections 0, 1 and 4. Sections 0 and 4 start its words2 at zero;
    // section 1 and both lists keep theirs, which matters when a second set has not cleared the
    // area.
    setOwn(area->sections[kOwn0], k, true);
    setOwn(area->sections[kOwn1], k, false);
    setList(area->sections[kFirstList], roles->firstList, roles->firstCount, false);
    setList(area->sections[kSecondList], roles->secondList, roles->secondCount, true);
    setOwn(area->sections[kOwn4], k, true);
    area->flags |= SQLU_AREA_FILLED;
    // Only the low four bits tell the kind: 0x12 counts as 2 and is plain, 0x11 counts as 1 and is
    // not.
    const uint16_t kind = roles->tableKind & 0xF;
    if (kind == 0 || kind == 2 || kind == 3) area->flags |= SQLU_AREA_PLAIN_TABLE;
    area->currentSection = 0;
    // The field is zeroed and at most its size less one is copied, so the name ends in a zero byte
    // even when cut; a null name leaves it empty.
    std::memset(area->tableName, 0, sizeof area->tableName);
    if (roles->tableName) std::memcpy(area->tableName, roles->tableName, strnlen(roles->tableName, sizeof area->tableName - 1));
    return 0;
}

// Does nothing when there is no area or it has not been filled. With a second list of 2 and 5,
// only entries 2 and 5 have a flag word set and take the value.
extern "C" void sqluSetPartitionLoadState(uint32_t value) {
    SQLO_STATIC_DATA* data = sqlo_get_static_data();
    if (!data || !data->catalogWorkArea) return;
    auto* area = static_cast<SQLU_PARTITION_AREA*>(data->catalogWorkArea);
    if (!(area->flags & SQLU_AREA_FILLED)) return;
    // The second list's partitions are the entries its set marked: their
    // flag word never goes back to 0 while the load runs.
    for (SQLU_PARTITION_ENTRY& e : area->sections[kSecondList].entries)
        if (e.flags) e.loadState = value;
}
