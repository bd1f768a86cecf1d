// The catalog information section: its storage, its packed form, its dump
// and its failed-node bookkeeping.
#include <initializer_list>
#include <stdio.h>
#include <string.h>

#include "sqloedu.h"

#include "sqluCGenColSection.h"
#include "sqluSectionLinks.h"
#include "sqluTableInfo.h"
#include "sqluint.h"

namespace {

// The shared answer for an allocation that fails: the code sqlogmblk itself gave is dropped, so
// callers see one value whatever the cause.
constexpr int32_t kNoMemory = -3011;
constexpr int32_t kNodeFailure = -1229;

// The caller passes its own `__LINE__`, so the log entry points at the place that failed and not
// at this helper.
void report(const char* text, int32_t code, intptr_t value, int line) {
    (void)sqluReportErrToDiag(text, code, value, line, SQLU_CATINFO_SOURCE);
}

// Takes the pointer by reference and nulls it, so freeing twice does nothing the second time.
// iTermMembers relies on this, as it can run again on a section that is already empty.
template <class T>
void freeBlock(T*& p) {
    if (p) (void)sqlofmblkEx(p);
    p = nullptr;
}

// A zeroed block of `size` bytes into `*slot`, the old one freed first.
template <class T>
int replaceBlock(SQLO_MEM_POOL pool, T** slot, size_t size, const char* text, int line) {
    // The old block goes before the new one is asked for, so its contents are not carried over and
    // a failed allocation leaves `*slot` null, not stale.
    freeBlock(*slot);
    // Size 0 counts as success with a null slot. The rest of the section reads a null pointer as
    // "absent", for instance when iAddPart2 chooses what to send.
    if (size == 0) return 0;
    void* block = nullptr;
    if (sqlogmblk(pool, size, 0, &block) != 0 || !block) {
        report(text, kNoMemory, intptr_t(size), line);
        return kNoMemory;
    }
    memset(block, 0, size);
    *slot = static_cast<T*>(block);
    return 0;
}

}  // namespace

// Children and links are nulled here and not in clearPointers, because unpack calls clearPointers
// on a living section whose children must keep their addresses.
sqluTableInfo::sqluTableInfo() {
    tableNodes = loadNodes = partitioningNodes = nullptr;
    genColDefs = partGenColDefs = nullptr;
    for (sqluCSectionLink*& l : m_links) l = nullptr;
    clearPointers();
}

// Sets the fields to their empty values without freeing anything. On a section that holds buffers,
// iTermMembers has to run first, as unpack does, or the blocks lose their last address.
void sqluTableInfo::clearPointers() {
    realTableName = nullptr;
    realTableNameLen = 0;
    realSchema = nullptr;
    realSchemaLen = 0;
    tableDesc = nullptr;
    tableDescLen = 0;
    numColumns = 0;
    columnNames = nullptr;
    columnAttrA = columnAttrB = columnFlags = columnAttrC = columnFixedLengths = nullptr;
    columnTypes = nullptr;
    columnLengths = nullptr;
    m_columnBlock = nullptr;
    numIndexes = 0;
    indexDefs = nullptr;
    indexAttr = nullptr;
    numLoadColumns = 0;
    loadColumns = nullptr;
    poolId = objectId = 0;
    tableKind = tableKind2 = ' ';
    constraintStatus = constraintsTurnedOff = loadAuthResult = 0;
    partKeyColumns = nullptr;
    numPartKeyColumns = 0;
    numPartColumnsTotal = 0;
    partitionMap = nullptr;
    partitionMapId = 0;
    partitionMapBytes = 0;
    // Node numbers start at 0, so "no node" needs a value outside their range.
    catalogNode = -1;
    catalogState = 0;
    catalogRc = 0;
    memset(&catalogSqlca, 0, sizeof catalogSqlca);
    // The states the failed-node code uses: 0 nothing recorded, 1 nodes failed but the load can go
    // on, 2 it cannot go on. At 3 the two remove operations leave their input alone, just as at 0.
    failedNodeStatus = 0;
    memset(failedNodeMask, 0, sizeof failedNodeMask);
    numGenColumns = noGenColProcessing = 0;
    memset(identitySeq, 0, sizeof identitySeq);
    identityRef = hasPartKeyGenCols = identityInPartKey = 0;
    memset(loadTimestamp, 0, sizeof loadTimestamp);
    memset(specialRegister1, 0, sizeof specialRegister1);
    memset(specialRegister1Text, 0, sizeof specialRegister1Text);
    memset(specialRegister2, 0, sizeof specialRegister2);
    memset(specialRegister2Text, 0, sizeof specialRegister2Text);
    accessKind = ' ';
    useTableSpaceId = 0;
    memset(tableSpaceIds, 0, sizeof tableSpaceIds);
    numTableSpaces = 0;
    memset(&tableSpaceParms, 0, sizeof tableSpaceParms);
    memset(tableSpaceContents, 0, sizeof tableSpaceContents);
    memset(&authidInfo, 0, sizeof authidInfo);
    memset(&m_authidWire, 0, sizeof m_authidWire);
    memset(&sysTablesLockName, 0, sizeof sysTablesLockName);
}

// The order matters: the buffers are freed while their addresses are still known, then the fields
// are emptied, then init runs on the clean section.
int sqluTableInfo::unpack(SQLO_MEM_POOL pool) {
    (void)iTermMembers();
    clearPointers();
    return init(pool);
}

// ------------------------------------------------------------- children

template <class Child>
int sqluTableInfo::renew(int which, Child** slot, const char* releaseText) {
    // Without its link the child would have no owner, so a call before iInitMembers has made the
    // link fails here, without a log entry.
    if (!m_links[which]) return kNoMemory;
    const int rc = sqluFreshChild(pool(), m_links[which], slot);
    // Two failures are told apart by the slot: still set, the old child could not be released and
    // its code is passed on; null, there is no new child and the answer is kNoMemory.
    if (rc != 0 && *slot) {
        report(releaseText, rc, 0, __LINE__);
        return rc;
    }
    if (rc != 0) {
        report("", kNoMemory, 0, __LINE__);
        return kNoMemory;
    }
    return 0;
}

// The number given to renew is the index of the link that iInitMembers made for the same slot. The
// two lists must stay in step, or a child would be handed to another child's link.
int sqluTableInfo::newTableNodes() { return renew(0, &tableNodes, "Error deallocating table nodes object."); }
int sqluTableInfo::newLoadNodes() { return renew(1, &loadNodes, "Error deallocating load nodes object."); }
int sqluTableInfo::newPartitioningNodes() {
    return renew(2, &partitioningNodes, "Error deallocating partitioning nodes object.");
}
int sqluTableInfo::newGenColSection() { return renew(3, &genColDefs, ""); }
int sqluTableInfo::newPartGenColSection() { return renew(4, &partGenColDefs, ""); }

int sqluTableInfo::term() {
    // The base class ends the links first. The addresses are then cleared whatever code it gave,
    // so no pointer to a released child stays behind.
    const int rc = sqluCTwoPartSection::term();
    // Every child was its link's, and the links are gone.
    tableNodes = loadNodes = partitioningNodes = nullptr;
    genColDefs = partGenColDefs = nullptr;
    for (sqluCSectionLink*& l : m_links) l = nullptr;
    return rc;
}

int sqluTableInfo::iInitMembers(SQLO_MEM_POOL p) {
    // The five children travel in this order. Each is made by its `new`
    // operation or by a receipt, and its link owns it.
    int rc = sqluAddChildLink(this, p, &tableNodes, &m_links[0]);
    // After the first failure the remaining links are not made and stay null, and renew then
    // refuses those children.
    if (rc == 0) rc = sqluAddChildLink(this, p, &loadNodes, &m_links[1]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &partitioningNodes, &m_links[2]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &genColDefs, &m_links[3]);
    if (rc == 0) rc = sqluAddChildLink(this, p, &partGenColDefs, &m_links[4]);
    memset(&tableSpaceParms, 0, sizeof tableSpaceParms);
    return rc ? kNoMemory : 0;
}

// ---------------------------------------------------------- allocation

int sqluTableInfo::allocTableName(int32_t bytes) {
    // The length is zeroed before the attempt and set after it succeeds, so a failure leaves a
    // null name with length 0 and not the old length beside a missing buffer.
    realTableNameLen = 0;
    const int rc = replaceBlock(pool(), &realTableName, size_t(bytes > 0 ? bytes : 0),
                                "CatalogInfo: error allocating real table name.", __LINE__);
    if (rc == 0) realTableNameLen = bytes;
    return rc;
}

int sqluTableInfo::allocSchema(int32_t bytes) {
    realSchemaLen = 0;
    const int rc = replaceBlock(pool(), &realSchema, size_t(bytes > 0 ? bytes : 0),
                                "CatalogInfo: error allocating real schema.", __LINE__);
    if (rc == 0) realSchemaLen = int16_t(bytes);
    return rc;
}

// Unlike the two name operations, this one leaves its length field alone: tableDescLen is the
// caller's to set. The same holds for the counts of the part keys, partition map, columns, indexes
// and load columns.
int sqluTableInfo::allocTableDesc(int32_t bytes) {
    return replaceBlock(pool(), &tableDesc, size_t(bytes > 0 ? bytes : 0), "", __LINE__);
}

int sqluTableInfo::allocPartKeys(int32_t count) {
    return replaceBlock(pool(), &partKeyColumns, size_t(count > 0 ? count : 0) * SQLU_PART_KEY_RECORD, "",
                        __LINE__);
}

int sqluTableInfo::allocPartitionMap(int32_t bytes) {
    return replaceBlock(pool(), &partitionMap, size_t(bytes > 0 ? bytes : 0), "", __LINE__);
}

// Replaces the column arrays as a group. A count of 0 or less just frees them, which is how
// iTermMembers uses it. numColumns is not changed here.
int sqluTableInfo::allocColumns(int32_t count) {
    freeBlock(m_columnBlock);
    // columnNames is the front of m_columnBlock, already freed above, so it is cleared and not
    // freed a second time.
    columnNames = nullptr;
    for (int32_t** a : {&columnAttrA, &columnAttrB, &columnFlags, &columnAttrC, &columnFixedLengths}) freeBlock(*a);
    freeBlock(columnTypes);
    freeBlock(columnLengths);
    if (count <= 0) return 0;
    const size_t n = size_t(count);
    // The pointer array with the name records behind it, in one block.
    if (int rc = replaceBlock(pool(), &m_columnBlock, n * (sizeof(sqlr_name*) + SQLU_NAME_RECORD), "", __LINE__))
        return rc;
    // With 8-byte pointers and 3 columns, the pointers take bytes 0 to 23 and the first name
    // record starts at byte 24. Because the records lie in one run, iAddPart2 can send them as a
    // single entry starting at columnNames[0]; the pointers themselves stay local.
    columnNames = static_cast<sqlr_name**>(m_columnBlock);
    sqlr_name* records = reinterpret_cast<sqlr_name*>(columnNames + n);
    for (size_t i = 0; i < n; ++i) columnNames[i] = &records[i];
    // If one of these fails, the arrays made so far stay in their fields and are released by the
    // next allocColumns or iTermMembers.
    for (int32_t** a : {&columnAttrA, &columnAttrB, &columnFlags, &columnAttrC, &columnFixedLengths})
        if (int rc = replaceBlock(pool(), a, 4 * n, "", __LINE__)) return rc;
    if (int rc = replaceBlock(pool(), &columnTypes, 2 * n, "", __LINE__)) return rc;
    return replaceBlock(pool(), &columnLengths, 2 * n, "", __LINE__);
}

int sqluTableInfo::allocIndexes(int32_t count) {
    // Freed ahead of indexDefs, so that if the definitions cannot be allocated no old attributes
    // remain beside them.
    freeBlock(indexAttr);
    const size_t n = size_t(count > 0 ? count : 0);
    if (int rc = replaceBlock(pool(), &indexDefs, n * sizeof(SQLD_IDEF), "", __LINE__)) return rc;
    return replaceBlock(pool(), &indexAttr, n * 4, "", __LINE__);
}

int sqluTableInfo::allocLoadColumns(int32_t count) {
    return replaceBlock(pool(), &loadColumns, size_t(count > 0 ? count : 0) * 4, "", __LINE__);
}

int sqluTableInfo::allocTokenList(int32_t i) {
    // The size comes from the entry's own count, so the caller stores `count` before calling.
    sqluTableSpaceContents& c = tableSpaceContents[i];
    return replaceBlock(pool(), &c.ids, size_t(c.count > 0 ? c.count : 0) * sizeof(sqlr_tid),
                        "Failed to allocate memory for token list", __LINE__);
}

// Clears the counts with the lists. iTermMembers frees the same lists but leaves the counts
// standing.
void sqluTableInfo::freeContents() {
    for (sqluTableSpaceContents& c : tableSpaceContents) {
        freeBlock(c.ids);
        c.count = 0;
    }
}

// Frees the buffers but touches neither the lengths and counts nor the child sections.
// iPreparePart2 depends on that: it calls this after part 1 has arrived and then allocates by the
// received counts.
int sqluTableInfo::iTermMembers() {
    freeBlock(realTableName);
    freeBlock(realSchema);
    freeBlock(tableDesc);
    freeBlock(partKeyColumns);
    freeBlock(partitionMap);
    (void)allocColumns(0);
    freeBlock(indexDefs);
    freeBlock(indexAttr);
    freeBlock(loadColumns);
    for (sqluTableSpaceContents& c : tableSpaceContents) freeBlock(c.ids);
    freeBlock(authidInfo.buffer);
    m_part2Prepared = 0;
    return 0;
}

// ---------------------------------------------------------- packed form

int sqluTableInfo::iBeforePart1(uint32_t flags) {
    // On receipt m_authidWire is filled by the incoming triplet, so it is prepared from authidInfo
    // for a send alone.
    if (!(flags & SQLU_CHANNEL_SEND)) return 0;
    // No address leaves the process; an absent buffer sends no length.
    m_authidWire = authidInfo;
    m_authidWire.buffer = nullptr;
    // Example: bufferLength 40 with no buffer goes out as 0, so the receiver's iPreparePart2
    // allocates nothing and iAddPart2 expects no entry for it.
    if (!authidInfo.buffer) m_authidWire.bufferLength = 0;
    return 0;
}

// The table is the packed layout itself: order and byte lengths must be the same at sender and
// receiver. The entries hold the members' own addresses, so received values land directly in the
// fields that iPreparePart2 then checks.
int sqluTableInfo::iAddPart1(sqluSectionEntryList* l) {
    struct Record {
        int32_t length;
        void* at;
    } const records[] = {
        {4, &realTableNameLen},       {2, &realSchemaLen},        {4, &tableDescLen},
        {2, &numPartKeyColumns},      {4, &numPartColumnsTotal},  {4, &partitionMapBytes},
        {2, &partitionMapId},         {4, &numColumns},           {4, &numIndexes},
        {4, &poolId},                 {4, &objectId},             {1, &tableKind},
        {4, &constraintStatus},       {4, &constraintsTurnedOff}, {4, &loadAuthResult},
        {4, &numLoadColumns},         {2, &useTableSpaceId},      {14, tableSpaceIds},
        {4, &numTableSpaces},         {172, &tableSpaceParms},    {1, &accessKind},
        {4, &failedNodeStatus},       {125, failedNodeMask},      {4, &numGenColumns},
        {4, &noGenColProcessing},     {1, &tableKind2},           {4, &identityRef},
        {4, &hasPartKeyGenCols},      {4, &identityInPartKey},    {10, identitySeq},
        {4, &tableSpaceContents[0].count}, {4, &tableSpaceContents[1].count}, {4, &tableSpaceContents[2].count},
        {10, loadTimestamp},          {254, specialRegister1},    {91, specialRegister1Text},
        {254, specialRegister2},      {91, specialRegister2Text}, {2, &catalogNode},
        {1, &catalogState},           {4, &catalogRc},            {136, &catalogSqlca},
        {64, &m_authidWire},          {16, &sysTablesLockName},
    };
    // Catches a record added or dropped by accident. It does not notice a changed length or two
    // records swapped, which alter the packed form just as much.
    static_assert(sizeof records / sizeof records[0] == 44, "44 fixed records");
    for (const Record& r : records)
        if (const int rc = addTriplet(l, r.length, r.at)) return rc;
    return 0;
}

int sqluTableInfo::iPreparePart2(uint32_t) {
    // The counts are another partition's: every one is bounded before
    // anything is allocated, and a stream that breaks one is refused whole.
    const auto within = [](int64_t v, int64_t high) { return v >= 0 && v <= high; };
    // A descriptor length is either 0 or at least the size of sqlrg_pd, because iAfterPart2 reads
    // the size and column count from that header. Load columns are bounded by the received
    // numColumns, not by a fixed limit: 5 load columns for a table of 4 are refused.
    bool fits = within(realTableNameLen, SQLU_TABLEINFO_MAX_NAME) && within(realSchemaLen, SQLU_TABLEINFO_MAX_NAME) &&
                (tableDescLen == 0 || (tableDescLen >= int32_t(sizeof(sqlrg_pd)) &&
                                       tableDescLen <= SQLU_TABLEINFO_MAX_DESCRIPTOR)) &&
                numPartKeyColumns <= SQLU_TABLEINFO_MAX_COLUMNS &&
                within(partitionMapBytes, SQLU_PARTITION_MAP_BYTES) && within(numColumns, SQLU_TABLEINFO_MAX_COLUMNS) &&
                within(numLoadColumns, numColumns) && within(numIndexes, SQLU_TABLEINFO_MAX_INDEXES) &&
                within(numTableSpaces, 3) && within(numPartColumnsTotal, 2 * SQLU_TABLEINFO_MAX_COLUMNS);
    for (const sqluTableSpaceContents& c : tableSpaceContents) fits = fits && within(c.count, SQLU_TABLEINFO_MAX_TABLE_IDS);
    // What the receiver held before is its own: the arrays are given back,
    // the pointers of the received authorisation record are none of ours.
    const int32_t tableLength = realTableNameLen, schemaLength = realSchemaLen, columns = numColumns;
    const int32_t contents[3] = {tableSpaceContents[0].count, tableSpaceContents[1].count, tableSpaceContents[2].count};
    (void)iTermMembers();
    authidInfo = m_authidWire;
    // replaceBlock frees whatever the slot holds, so an address that came with the stream must be
    // gone before the buffer is allocated.
    authidInfo.buffer = nullptr;
    if (!fits) return SQLU_SECTION_RC_NO_NODE;
    // The first failure ends the chain; blocks already made stay with the section until the next
    // iTermMembers. A partition map of any length above 0 gets the full SQLU_PARTITION_MAP_BYTES,
    // and what the stream does not fill stays zero.
    if (allocTableName(tableLength) || allocSchema(schemaLength) || allocTableDesc(tableDescLen) ||
        allocPartKeys(numPartKeyColumns) || (partitionMapBytes > 0 && allocPartitionMap(SQLU_PARTITION_MAP_BYTES)) ||
        allocColumns(columns) || allocIndexes(numIndexes) || allocLoadColumns(numLoadColumns))
        return kNoMemory;
    for (int i = 0; i < 3; ++i) {
        tableSpaceContents[i].count = contents[i];
        if (allocTokenList(i)) return kNoMemory;
    }
    if (authidInfo.bufferLength > 0 &&
        replaceBlock(pool(), &authidInfo.buffer, authidInfo.bufferLength, "Error allocating authid info.", __LINE__))
        return kNoMemory;
    m_part2Prepared = 1;
    return 0;
}

int sqluTableInfo::iAddPart2(sqluSectionEntryList* l) {
    struct Record {
        int64_t length;
        void* at;
    };
    // The count drops to 0 when the block is missing, which also guards the read of columnNames[0]
    // in the table below.
    const int64_t n = numColumns > 0 && m_columnBlock ? numColumns : 0;
    const int64_t x = numIndexes > 0 && indexDefs ? numIndexes : 0;
    // Variable-length data, again in a fixed order. For 3 columns the 4-byte arrays give 12 bytes
    // each, and columnTypes and columnLengths give 6 each.
    const Record records[] = {
        {realTableName ? realTableNameLen : 0, realTableName},
        {realSchema ? realSchemaLen : 0, realSchema},
        {tableDesc ? tableDescLen : 0, tableDesc},
        {partKeyColumns ? int64_t(SQLU_PART_KEY_RECORD) * numPartKeyColumns : 0, partKeyColumns},
        {partitionMap ? partitionMapBytes : 0, partitionMap},
        {SQLU_NAME_RECORD * n, n ? columnNames[0] : nullptr},
        {4 * n, columnAttrA},
        {4 * n, columnAttrB},
        {4 * n, columnFlags},
        {2 * n, columnTypes},
        {2 * n, columnLengths},
        {4 * n, columnAttrC},
        {4 * n, columnFixedLengths},
        {int64_t(sizeof(SQLD_IDEF)) * x, indexDefs},
        {4 * x, indexAttr},
        {loadColumns ? 4 * int64_t(numLoadColumns) : 0, loadColumns},
        {4 * int64_t(tableSpaceContents[0].count), tableSpaceContents[0].ids},
        {4 * int64_t(tableSpaceContents[1].count), tableSpaceContents[1].ids},
        {4 * int64_t(tableSpaceContents[2].count), tableSpaceContents[2].ids},
        {authidInfo.buffer ? authidInfo.bufferLength : 0, authidInfo.buffer},
    };
    // Empty entries are left out, not sent with length 0. The receiver arrives at the same
    // sequence because it allocated its buffers from the counts in part 1.
    for (const Record& r : records)
        if (r.length > 0 && r.at)
            if (const int rc = addTriplet(l, int32_t(r.length), r.at)) return rc;
    return 0;
}

int sqluTableInfo::iAfterPart2(uint32_t flags) {
    // The checks below are for received data; a sender's own section passes without them.
    if (flags & SQLU_CHANNEL_SEND) return 0;
    // A received descriptor is used only when it says what it holds: its
    // size is the length sent and its columns lie inside it.
    if (tableDesc) {
        // Computed in 64 bits, so a huge columnCount cannot wrap round to a small end offset and
        // pass the comparison.
        const uint64_t columnsEnd = SQLRG_PD_COLUMNS + uint64_t(tableDesc->columnCount) * sizeof(SQLD_COLUMN);
        if (tableDesc->size != uint32_t(tableDescLen) || columnsEnd > uint64_t(tableDescLen))
            return SQLU_SECTION_RC_NO_NODE;
    }
    // Load columns and index keys name table columns.
    for (int32_t i = 0; loadColumns && i < numLoadColumns; ++i)
        if (loadColumns[i] < 0 || loadColumns[i] >= numColumns) return SQLU_SECTION_RC_NO_NODE;
    // Later readers take `length` bytes from the record's data, so a length beyond its room would
    // run into the next record.
    for (int32_t i = 0; i < numColumns && columnNames; ++i)
        if (columnNames[i]->length > sizeof columnNames[i]->data) return SQLU_SECTION_RC_NO_NODE;
    return 0;
}

// ------------------------------------------------------------------ dump

void sqluTableInfo::dump() const {
    if (realTableName) {
        char line[16 + SQLU_TABLEINFO_MAX_NAME + 1];
        // The name is printed by its length because it need not end in a zero. The heading takes
        // 12 characters, so a name of the greatest length still fits in the line.
        snprintf(line, sizeof line, "Real table: %.*s", int(realTableNameLen), realTableName);
        report(line, realTableNameLen, 0, __LINE__);
    }
    if (realSchema) {
        char line[16 + SQLU_TABLEINFO_MAX_NAME + 1];
        snprintf(line, sizeof line, "Real schema: %.*s", int(realSchemaLen), realSchema);
        report(line, realSchemaLen, 0, __LINE__);
    }
    char text[64];
    snprintf(text, sizeof text, "Num indexes: %d", numIndexes);
    report(text, numIndexes, 0, __LINE__);
    for (int32_t i = 0; columnNames && i < numColumns; ++i) {
        char line[32 + SQLU_NAME_RECORD];
        const sqlr_name* n = columnNames[i];
        // dump may run on a section that did not pass iAfterPart2, so the name length is capped
        // here as well.
        const int length = n->length <= sizeof n->data ? n->length : int(sizeof n->data);
        snprintf(line, sizeof line, "Column[%d] name: %.*s", i, length, n->data);
        report(line, i, 0, __LINE__);
    }
    snprintf(text, sizeof text, "Pool ID: %d", poolId);
    report(text, poolId, 0, __LINE__);
    snprintf(text, sizeof text, "Object ID: %d", objectId);
    report(text, objectId, 0, __LINE__);
    const struct {
        const sqluNodeArray* list;
        const char* heading;
        const char* line;
    } lists[] = {{tableNodes, "Table nodes:", " >> Table node = "},
                 {loadNodes, "Num load nodes:", " >> Load node = "},
                 {partitioningNodes, "Num partitioning nodes:", " >> Partitioning node = "}};
    for (const auto& l : lists) {
        if (!l.list) continue;
        report(l.heading, l.list->count(), 0, __LINE__);
        for (int32_t i = 0; i < l.list->count(); ++i) {
            const int32_t node = l.list->nodeAt(i);
            report(l.line, node, intptr_t(l.list->membership(node)), __LINE__);
        }
    }
}

// Hands out addresses inside this object, not copies, so they hold as long as the section does.
// Entries 0 and 2 are the start of loadTimestamp and entry 1 is the same field 4 bytes in.
void sqluTableInfo::getRegisterPointers(sqluRegisterPointers* out) {
    out->p[0] = loadTimestamp;
    out->p[1] = loadTimestamp + 4;
    out->p[2] = loadTimestamp;
    out->p[3] = specialRegister1;
    out->p[4] = specialRegister1Text;
    out->p[5] = specialRegister2;
    out->p[6] = specialRegister2Text;
}

// ---------------------------------------------------------- failed nodes

int sqluSetFailedNodes(sqluTableInfo* info, int32_t* count, const uint8_t* mask, int32_t keepPartitioning) {
    *count = 0;
    // Stays all zero when the caller gives a mask, so in the loop below the nodes come from one
    // source or the other, not from both.
    uint8_t engineMask[SQLU_NODE_MASK_BYTES] = {};
    if (!mask) {
        int32_t failed = 0;
        SQLO_STATIC_DATA* data = sqlo_get_static_data();
        auto* agent = data ? static_cast<sqle_agent_privatecb*>(data->agent) : nullptr;
        const int rc = sqleGetNodeFailureInfo(agent, &failed, engineMask);
        if (rc != 0) {
            report("Cannot set failed node list", rc, 0, __LINE__);
            // Which nodes failed is unknown at this point, so the load is marked as unable to go
            // on.
            info->failedNodeStatus = 2;
            return rc;
        }
        *count = failed;
        // Nothing failed: failedNodeStatus and the mask keep what earlier calls recorded.
        if (failed == 0) return 0;
    }
    int result = 0;
    for (int32_t node = 0; node < SQLU_MAX_NODES; ++node) {
        const bool byEngine = sqluNodeInMask(engineMask, node);
        const bool given = mask && sqluNodeInMask(mask, node);
        if (!byEngine && !given) continue;
        // The engine's count was stored above, so only given nodes are counted here. A mask with
        // nodes 2 and 5 gives 2.
        if (given) ++*count;
        report("Failed node", node, 0, __LINE__);
        // Bits are added to those of earlier calls, so the section gathers failures over its life.
        sqluNodeSetInMask(info->failedNodeMask, node);
        // A lost partitioning node ends the load unless the caller sets keepPartitioning. The loop
        // still runs on, so the remaining failed nodes are recorded and logged too.
        if (!keepPartitioning && info->partitioningNodes && info->partitioningNodes->contains(node)) {
            info->failedNodeStatus = 2;
            result = kNodeFailure;
            report("Unrecoverable partitioning node failure.", kNodeFailure, node, __LINE__);
        }
    }
    // Status 2 is final here: a later failure that could be borne does not turn it back into 1.
    if (*count > 0 && info->failedNodeStatus != 2) info->failedNodeStatus = 1;
    return result;
}

int sqluTableInfo::removeFailedFromMask(uint8_t* mask, int32_t setStatus) {
    if (failedNodeStatus == 0 || failedNodeStatus == 3) return 0;
    bool left = false;
    for (int i = 0; i < SQLU_NODE_MASK_BYTES; ++i) {
        // Example: mask byte 0x0C with failed byte 0x04 leaves 0x08, and the load goes on; with
        // failed byte 0x0C nothing is left of it.
        mask[i] &= uint8_t(~failedNodeMask[i]);
        left = left || mask[i] != 0;
    }
    // A mask that was already empty on entry ends as a node failure too. With setStatus 0 the
    // caller gets the code while the section's status stays as it was.
    if (left) return 0;
    if (setStatus) failedNodeStatus = 2;
    return kNodeFailure;
}

int sqluTableInfo::removeFailedFromList(sqluNodeArray* list, int32_t setStatus) {
    if (failedNodeStatus == 0 || failedNodeStatus == 3 || !list) return 0;
    bool any = false;
    // Looks for a failed node first, so that the detail records are not asked for when there is
    // nothing to mark.
    for (int32_t node = 0; node < SQLU_MAX_NODES; ++node) any = any || sqluNodeInMask(failedNodeMask, node);
    // A failed node left in the list would load: without room to mark it,
    // the removal fails.
    if (any && list->ensureDetails() != 0) return kNoMemory;
    for (int32_t node = 0; node < SQLU_MAX_NODES; ++node)
        if (sqluNodeInMask(failedNodeMask, node)) list->detail(node)->ca.sqlcode = kNodeFailure;
    // Must follow the marking and precede the count: the entries marked with a failure code are
    // the ones to go, and the test below asks whether any node remains.
    list->compact();
    if (list->count() > 0) return 0;
    if (setStatus) failedNodeStatus = 2;
    return kNodeFailure;
}
