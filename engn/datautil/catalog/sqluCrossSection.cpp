// The cursor's column map: members and transfer (its init, the map built
// from the cursor, is cursorload/sqlulxldc.cpp).
#include "sqluCrossSection.h"

#include <initializer_list>
#include <string.h>

#include "sqluNodeArray.h"
#include "sqluSectionLinks.h"
#include "sqluint.h"

namespace {

// The pointer is cleared after the release, so a second call does nothing. `iPreparePart2` and
// `iResetMembers` depend on this when they call `iTermMembers` again.
template <class T>
void freeBlock(T*& p) {
    if (p) (void)sqlofmblkEx(p);
    p = nullptr;
}

// `slot` is the address of a typed pointer, passed untyped so that one helper serves both the
// statement and the arrays.
int zeroBlock(SQLO_MEM_POOL pool, size_t size, void* slot) {
    void** out = static_cast<void**>(slot);
    *out = nullptr;
    // Size 0 succeeds with a null pointer, so a map without columns has no arrays and `iAddPart2`
    // skips them.
    if (size == 0) return 0;
    if (sqlogmblk(pool, size, 0, out) != 0 || !*out) {
        *out = nullptr;
        return -3011;
    }
    memset(*out, 0, size);
    return 0;
}

}  // namespace

int sqluCrossSection::ensureNodeArray() {
    // The link exists only after `iInitMembers`; before that the call fails with -3011.
    return m_nodeArrayLink ? sqluOwnedChild(pool(), m_nodeArrayLink, &nodeArray) : -3011;
}

int sqluCrossSection::iInitMembers(SQLO_MEM_POOL pool) {
    return sqluAddChildLink(this, pool, &nodeArray, &m_nodeArrayLink);
}

void sqluCrossSection::iResetMembers() {
    (void)iTermMembers();
    rowLength = locatorColumns = locatorBuffer = columnCount = statementLength = tableSpaceId = tableId = 0;
}

// The node array is not released here, as its link governs it.
int sqluCrossSection::iTermMembers() {
    freeBlock(statement);
    freeBlock(fixedLengths);
    freeBlock(copyFlags);
    freeBlock(sourcePositions);
    freeBlock(columnIndexes);
    return 0;
}

// These words travel first because `iPreparePart2` sizes the statement and arrays from them.
int sqluCrossSection::iAddPart1(sqluSectionEntryList* l) {
    for (int32_t* word : {&rowLength, &locatorColumns, &locatorBuffer, &columnCount, &statementLength, &tableSpaceId,
                          &tableId})
        if (int rc = addTriplet(l, 4, word)) return rc;
    return 0;
}

int sqluCrossSection::iPreparePart2(uint32_t) {
    (void)iTermMembers();
    // The sender's counts, bounded before they size anything.
    if (columnCount < 0 || columnCount > SQLU_CROSS_MAX_COLUMNS || statementLength < 0 ||
        statementLength > SQLU_CROSS_MAX_STATEMENT)
        return SQLU_SECTION_RC_NO_NODE;
    const size_t words = sizeof(int32_t) * size_t(columnCount);
    // The extra byte is for the terminator: a statement of 10 characters gets 11 bytes. Blocks
    // already made when a later one fails stay in their members until `iTermMembers` frees them.
    if (zeroBlock(pool(), size_t(statementLength) + 1, &statement) || zeroBlock(pool(), words, &fixedLengths) ||
        zeroBlock(pool(), words, &copyFlags) || zeroBlock(pool(), words, &sourcePositions) ||
        zeroBlock(pool(), words, &columnIndexes))
        return -3011;
    return 0;
}

int sqluCrossSection::iAddPart2(sqluSectionEntryList* l) {
    const int32_t words = 4 * columnCount;
    if (statement)
        if (int rc = addTriplet(l, statementLength, statement)) return rc;
    for (int32_t* array : {fixedLengths, sourcePositions, columnIndexes})
        if (array)
            if (int rc = addTriplet(l, words, array)) return rc;
    return 0;
}

int sqluCrossSection::iAfterPart2(uint32_t flags) {
    // The terminator does not travel, so the receiving side writes it into the extra byte.
    if (!(flags & SQLU_CHANNEL_SEND) && statement) statement[statementLength] = 0;
    return 0;
}
