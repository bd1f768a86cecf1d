// The generated-column section: storage and transfer.
#include "sqluCGenColSection.h"

#include <string.h>

#include "sqluint.h"

namespace {

constexpr int32_t kNoMemory = -3011;
constexpr const char* kSource = "sqluCGenColSection";

// A size of 0 succeeds with *out null, so callers must take null as a valid empty block and judge
// failure by the return code alone.
int zeroBlock(SQLO_MEM_POOL pool, size_t size, void** out) {
    *out = nullptr;
    if (size == 0) return 0;
    // A zero return code is not enough: the block must be there too. On failure *out is null, so
    // callers can test it before freeing.
    if (sqlogmblk(pool, size, 0, out) != 0 || !*out) {
        *out = nullptr;
        return kNoMemory;
    }
    memset(*out, 0, size);
    return 0;
}

// Takes the pointer by reference and clears it, so a second call on the same member does nothing.
template <class T>
void freeBlock(T*& p) {
    if (p) (void)sqlofmblkEx(p);
    p = nullptr;
}

// An entry's two buffers. The entries are packed to 4 bytes, so their
// pointer members are read and written by value, never bound by reference.
void freeEntry(sqluGenColInfoCol& c) {
    if (c.expression) (void)sqlofmblkEx(c.expression);
    if (c.pairs) (void)sqlofmblkEx(c.pairs);
    c.expression = nullptr;
    c.pairs = nullptr;
}

}  // namespace

void sqluCGenColSection::freeLists() {
    // Runs to m_allocatedColumns, not defs.columnCount: receiving part 1 writes the sender's count
    // over defs.columnCount while the old list is still held. With 3 entries held and a received
    // count of 10, only 3 are visited.
    for (int32_t i = 0; defs.columns && i < m_allocatedColumns; ++i) freeEntry(defs.columns[i]);
    freeBlock(defs.columns);
    m_allocatedColumns = 0;
    freeBlock(defs.refs);
    freeBlock(m_wire);
    defs.columnCount = defs.refCount = 0;
    m_wireCount = 0;
    allocatedForUnpack = refListsAllocated = 0;
}

int sqluCGenColSection::setCounts(int32_t columnCount, int32_t refCount) {
    // The old lists go first, so they are gone even when the new counts are rejected or the
    // allocation fails.
    freeLists();
    if (columnCount < 0 || refCount < 0) return kNoMemory;
    void* columns = nullptr;
    void* refs = nullptr;
    // For 3 columns and 2 references this asks for 3 x 204 = 612 and 2 x 188 = 376 zeroed bytes.
    // The members are set only once both blocks exist.
    if (zeroBlock(pool(), sizeof(sqluGenColInfoCol) * size_t(columnCount), &columns) != 0 ||
        zeroBlock(pool(), sizeof(sqluGenColInfoRef) * size_t(refCount), &refs) != 0) {
        // Only the first block can be left over here, since a failed zeroBlock hands back null.
        if (columns) (void)sqlofmblkEx(columns);
        (void)sqluReportErrToDiag("", kNoMemory, 0, __LINE__, kSource);
        return kNoMemory;
    }
    defs.columns = static_cast<sqluGenColInfoCol*>(columns);
    defs.refs = static_cast<sqluGenColInfoRef*>(refs);
    defs.columnCount = m_allocatedColumns = columnCount;
    defs.refCount = refCount;
    return 0;
}

int sqluCGenColSection::setColumn(int32_t index, int32_t pairCount, int32_t expressionLength) {
    if (!defs.columns || index < 0 || index >= m_allocatedColumns || pairCount < 0 || expressionLength < 0)
        return kNoMemory;
    sqluGenColInfoCol& c = defs.columns[index];
    // The entry's old buffers are released before the new ones are requested; after a failure
    // below, both pointers are null while the entry keeps its earlier counts.
    freeEntry(c);
    void* pairs = nullptr;
    void* expression = nullptr;
    if (zeroBlock(pool(), 8 * size_t(pairCount), &pairs) != 0 ||
        zeroBlock(pool(), size_t(expressionLength), &expression) != 0) {
        if (pairs) (void)sqlofmblkEx(pairs);
        (void)sqluReportErrToDiag("", kNoMemory, 0, __LINE__, kSource);
        return kNoMemory;
    }
    c.pairs = static_cast<int32_t*>(pairs);
    c.expression = static_cast<char*>(expression);
    c.pairCount = pairCount;
    c.expressionLength = expressionLength;
    return 0;
}

// Replaces the text: the old one is freed first, and a length of 0 succeeds with text null and
// textLength 0.
int sqluCGenColSection::allocText(int32_t length) {
    freeBlock(text);
    textLength = 0;
    void* block = nullptr;
    if (length < 0 || zeroBlock(pool(), size_t(length), &block) != 0) {
        (void)sqluReportErrToDiag("Error allocating gencol statement.", kNoMemory, 0, __LINE__, kSource);
        return kNoMemory;
    }
    text = static_cast<char*>(block);
    textLength = length;
    return 0;
}

void sqluCGenColSection::iResetMembers() {
    (void)iTermMembers();
    memset(sectionId, 0, sizeof sectionId);
}

// Leaves sectionId alone, which iPreparePart2 relies on: the identification has already arrived
// with part 1 when it calls this. iResetMembers clears it as well.
int sqluCGenColSection::iTermMembers() {
    freeLists();
    freeBlock(text);
    textLength = 0;
    return 0;
}

int sqluCGenColSection::iAddPart1(sqluSectionEntryList* l) {
    // The same triplets describe the members whether they are sent or received, so both sides must
    // add them in the same order. The identification takes 42 x 4 = 168 bytes.
    if (int rc = addTriplet(l, 4, &defs.columnCount)) return rc;
    if (int rc = addTriplet(l, 4, &defs.refCount)) return rc;
    if (int rc = addTriplet(l, 4, &textLength)) return rc;
    return addTriplet(l, sizeof sectionId, sectionId);
}

int sqluCGenColSection::iPreparePart2(uint32_t) {
    // The counts are the sender's: bounded before they size anything, and
    // the lists the receiver had are not the sender's.
    const int32_t columns = defs.columnCount, refs = defs.refCount, length = textLength;
    (void)iTermMembers();
    if (columns < 0 || columns > SQLU_GENCOL_MAX_ENTRIES || refs < 0 || refs > SQLU_GENCOL_MAX_ENTRIES || length < 0 ||
        length > SQLU_GENCOL_MAX_TEXT)
        return SQLU_SECTION_RC_NO_NODE;
    // Must come before m_wire is allocated, because setCounts calls freeLists, which frees m_wire.
    if (int rc = setCounts(columns, refs)) return rc;
    // Without a length text stays null, and iAddPart2 then adds no triplet for it.
    if (length > 0)
        if (int rc = allocText(length)) return rc;
    // The entries arrive in a block of their own: their pointer slots hold
    // the sender's addresses, which never reach the entries the section
    // frees, even when the stream ends midway.
    void* block = nullptr;
    if (columns > 0) {
        if (zeroBlock(pool(), sizeof(sqluGenColInfoCol) * size_t(columns), &block) != 0) return kNoMemory;
        m_wire = static_cast<sqluGenColInfoCol*>(block);
        // Must equal defs.columnCount, or iAddPart2 leaves the entries out of the list.
        m_wireCount = columns;
    }
    allocatedForUnpack = 1;
    return 0;
}

int sqluCGenColSection::iBeforePart2(uint32_t flags) {
    // Only a sender builds the copy here; a receiver already has its empty m_wire from
    // iPreparePart2.
    if (!(flags & SQLU_CHANNEL_SEND)) return 0;
    freeBlock(m_wire);
    m_wireCount = 0;
    void* block = nullptr;
    if (defs.columnCount > 0 && defs.columns) {
        if (zeroBlock(pool(), sizeof(sqluGenColInfoCol) * size_t(defs.columnCount), &block) != 0) return kNoMemory;
        m_wire = static_cast<sqluGenColInfoCol*>(block);
        memcpy(m_wire, defs.columns, sizeof(sqluGenColInfoCol) * size_t(defs.columnCount));
        // The section's own entries keep their pointers; only the copy is cleared. The pair counts
        // stay in the copy, and iPreparePart3 sizes the receiver's lists from them.
        for (int32_t i = 0; i < defs.columnCount; ++i) {
            m_wire[i].expression = nullptr;
            m_wire[i].pairs = nullptr;
        }
        m_wireCount = defs.columnCount;
    }
    return 0;
}

int sqluCGenColSection::iAddPart2(sqluSectionEntryList* l) {
    // Order is references, entries, text. An absent list adds no triplet, so sender and receiver
    // agree only if the same lists are present on both.
    if (defs.refs)
        if (int rc = addTriplet(l, int32_t(sizeof(sqluGenColInfoRef)) * defs.refCount, defs.refs)) return rc;
    // The entries travel through their copy without pointers, on both sides.
    sqluGenColInfoCol* columns = m_wire && m_wireCount == defs.columnCount ? m_wire : nullptr;
    if (columns)
        if (int rc = addTriplet(l, int32_t(sizeof(sqluGenColInfoCol)) * defs.columnCount, columns)) return rc;
    return text ? addTriplet(l, textLength, text) : 0;
}

int sqluCGenColSection::iPreparePart3(uint32_t) {
    // The entries just received, without the sender's pointers and without
    // an expression text; each gets a pair list of its own.
    for (int32_t i = 0; m_wire && defs.columns && i < defs.columnCount && i < m_wireCount; ++i) {
        sqluGenColInfoCol c = m_wire[i];
        // The count is set aside and zeroed in the entry before setColumn, so an entry whose pair
        // list is refused or cannot be allocated never claims pairs it does not have.
        const int32_t pairs = c.pairCount;
        c.expression = nullptr;
        c.pairs = nullptr;
        c.pairCount = 0;
        c.expressionLength = 0;
        defs.columns[i] = c;
        // Bounds the received count before it sizes a block: at most 1012 pairs, or 8096 bytes. On
        // this return m_wire is still held, and the next freeLists releases it.
        if (pairs < 0 || pairs > SQLU_GENCOL_MAX_ENTRIES) return SQLU_SECTION_RC_NO_NODE;
        if (int rc = setColumn(i, pairs, 0)) return rc;
    }
    freeBlock(m_wire);
    m_wireCount = 0;
    refListsAllocated = 1;
    return 0;
}

int sqluCGenColSection::iAfterPart2(uint32_t flags) {
    // A sender keeps its expressions; a receiver drops them with their lengths.
    if (flags & SQLU_CHANNEL_SEND) return 0;
    for (int32_t i = 0; defs.columns && i < defs.columnCount; ++i) {
        sqluGenColInfoCol& c = defs.columns[i];
        if (c.expression) (void)sqlofmblkEx(c.expression);
        c.expression = nullptr;
        c.expressionLength = 0;
    }
    return 0;
}

int sqluCGenColSection::iAddPart3(sqluSectionEntryList* l) {
    for (int32_t i = 0; defs.columns && i < defs.columnCount; ++i) {
        const sqluGenColInfoCol& c = defs.columns[i];
        // Entries without pairs are skipped. The receiver skips the same ones, because setColumn
        // gives a null list for a count of 0.
        if (c.pairs && c.pairCount > 0)
            if (int rc = addTriplet(l, 8 * c.pairCount, c.pairs)) return rc;
    }
    return 0;
}
