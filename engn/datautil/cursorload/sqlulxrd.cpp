// The parser of transfer rows: each formatter EDU of a load from a cursor
// or a CLI application takes transfer buffers from its queue and turns
// each transfer row (sqlulxldrow.h) back into the column values of one
// load row. A value or a header may span buffers; nothing is read past a
// row's declared length or a buffer's used bytes, and a row that does not
// add up is a corrupt buffer (-3031, the buffer dumped as "TRANSBUF").
#include "sqlulxrd.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "LdReqDesc.h"
#include "sqldlob.h"
#include "sqlr.h"
#include "sqlzkrcb.h"
#include "sqluiiwa.h"
#include "sqlulpipe.h"
#include "sqlulxld.h"
#include "sqlulxldrow.h"
#include "sqlulxldtypes.h"

namespace {

using namespace sqlulxrow;
using namespace sqlulxtype;

constexpr const char* kModule = "sqlulxrd";
constexpr int32_t kCorrupt = SQLU_SQLCODE_BAD_TRANSFER;
constexpr int32_t kLobHeader = SQLU_XRD_LOB_HEADER;
// LOB storage that holds the LOB inline ends below this LOB length.
constexpr int32_t kInlineLobLimit = 32704;

int report(const char* text, int32_t code, intptr_t value, int line) {
    (void)sqluReportErrToDiag(text, code, value, line, kModule);
    return code;
}

// A message with decimal or text tokens into the load's message file.
int say(sqluXrdState* s, int32_t code, std::initializer_list<std::string> tokens) {
    const char* texts[4] = {};
    uint16_t lengths[4] = {};
    int32_t n = 0;
    for (const std::string& t : tokens) {
        texts[n] = t.c_str();
        lengths[n] = uint16_t(t.size());
        if (++n == 4) break;
    }
    return sqlulumw(s->cacb, code, n, lengths, texts, "SQLULXRD", s->messageCa, 1);
}

std::string decimal(int64_t v) { return std::to_string(v); }

bool severalFormatters(const sqluXrdState* s) {
    return s->cacb && s->cacb->pLoadACB && s->cacb->pLoadACB->formatterCount > 1;
}

std::string rowId(sqluXrdState* s) {
    char id[48];
    if (severalFormatters(s)) {
        if (s->edu) s->edu->rowIdWithFileNumber = 1;
        std::snprintf(id, sizeof id, "F%ld-%" PRIu64, long(s->edu ? s->edu->inputFileNumber : 0), s->rowsBegun);
    } else {
        std::snprintf(id, sizeof id, "%" PRIu64, s->rowsBegun);
    }
    return id;
}

// A buffer that does not add up: the numbers, the whole buffer, -3031.
int corrupt(sqluXrdState* s, const char* what, int line) {
    const SQLU_TBUF* b = s->buffer;
    const intptr_t at = b && s->readPosition ? s->readPosition - b->ptrBuffer : -1;
    char text[160];
    std::snprintf(text, sizeof text, "%s: consumed %u, declared %u, at %ld", what, s->consumed, s->declaredLength,
                  long(at));
    (void)report(text, kCorrupt, at, line);
    if (b && b->ptrBuffer) (void)sqluLogErrData("TRANSBUF", b->ptrBuffer, size_t(std::max(b->usedSize, 0)), 1);
    return kCorrupt;
}

bool interrupted(const sqluXrdState* s) {
    return s->cacb && __atomic_load_n(&s->cacb->interrupted, __ATOMIC_ACQUIRE) == 1;
}

// The current buffer's data from its offset on.
void startBuffer(sqluXrdState* s) {
    const SQLU_TBUF* b = s->buffer;
    const int32_t used = std::min(b->usedSize, b->bufferSize);
    const int32_t offset = std::min(s->dataOffset, std::max(used, 0));
    s->readPosition = b->ptrBuffer + offset;
    s->bytesLeft = std::max(used - offset, 0);
}

// n bytes (into `out` when given) from the buffers, across their ends; a
// data end inside the read is a corrupt buffer.
int readBytes(sqluXrdState* s, uint8_t* out, uint32_t n) {
    while (n > 0) {
        if (s->bytesLeft == 0) {
            const int rc = sqlulxldNextBuffer(s);
            if (rc == SQLU_GET_END_OF_DATA) return corrupt(s, "the data ends inside a row", __LINE__);
            if (rc != 0) return rc;
            continue;
        }
        const uint32_t m = std::min<uint32_t>(n, uint32_t(s->bytesLeft));
        if (out) {
            std::memcpy(out, s->readPosition, m);
            out += m;
        }
        s->readPosition += m;
        s->bytesLeft -= int32_t(m);
        n -= m;
    }
    return 0;
}

// n bytes of the current row: never past its declared length.
int readRow(sqluXrdState* s, uint8_t* out, uint32_t n) {
    if (uint64_t(s->consumed) + n > s->declaredLength) return corrupt(s, "sqluGimmeNBytes", __LINE__);
    if (int rc = readBytes(s, out, n)) return rc;
    s->consumed += n;
    return 0;
}

// A storage area from the state's blocks (at least 4096 bytes each),
// aligned to `align`.
uint8_t* storage(sqluXrdState* s, SQLO_MEM_POOL pool, size_t size, size_t align, uint8_t** at, size_t* left) {
    const size_t pad = *at ? (align - uintptr_t(*at) % align) % align : 0;
    if (!*at || *left < size + pad + 2) {
        const size_t block = std::max<size_t>(size + 16 + sizeof(void*), SQLU_XRD_BLOCK);
        void* b = nullptr;
        if (sqlogmblk(pool, block, 0, &b) != 0 || !b) return nullptr;
        std::memset(b, 0, block);
        std::memcpy(b, &s->blocks, sizeof(void*));  // chained for the end
        s->blocks = b;
        *at = static_cast<uint8_t*>(b) + 16;
        *left = block - 16;
        return storage(s, pool, size, align, at, left);
    }
    uint8_t* p = *at + pad;
    *at = p + size;
    *left -= size + pad;
    return p;
}

int32_t lobLengthOf(const SQLD_TCB* t, int32_t column) {
    return t->lobColumns ? int32_t(std::min<uint32_t>(t->lobColumns[column].maxLength, INT32_MAX)) : 0;
}

// The storage of a column that is neither long nor LOB (0: a type the
// parser does not take), and its alignment.
size_t scalarRoom(const SQLD_COLUMN& d, size_t* align) {
    const int32_t t = d.type;
    *align = 1;
    switch (t) {
    case SQLV_TYPE_SMALLINT: *align = 2; return 2;
    case SQLV_TYPE_INTEGER: case SQLV_TYPE_REAL: *align = 4; return 4;
    case SQLV_TYPE_BIGINT: case SQLV_TYPE_DOUBLE: *align = 8; return 8;
    case SQLV_TYPE_DECIMAL: return SQLR_MAX_DECIMAL_BYTES;
    case SQLV_TYPE_CHAR: case SQLV_TYPE_VARCHAR: case SQLV_TYPE_GRAPHIC: case SQLV_TYPE_VARGRAPHIC:
        return size_t(std::max<int32_t>(uint16_t(d.length), 1));
    case SQLV_TYPE_DATE: case SQLV_TYPE_TIME: case SQLV_TYPE_TIMESTAMP: return size_t(dateTimeEngine(t));
    case SQLV_TYPE_DATALINK: return SQLU_XRD_DATALINK_STORAGE;
    default: return 0;
    }
}

// The 48-byte descriptor that opens a long or LOB column's storage.
void lobDescriptor(sqluXrdState* s, uint8_t* at, int32_t type, int32_t column) {
    auto* cso = reinterpret_cast<sqllf_cso*>(at);
    sqllf_cso_piece* p = sqllfFirstPiece(cso);
    const sqluCodePageBlock* cp = s->cacb ? s->cacb->codePages : nullptr;
    uint32_t codePage = 0;
    if (cp && (type == SQLV_TYPE_LONG_VARCHAR || type == SQLV_TYPE_CLOB)) codePage = cp->databaseSingleByte;
    if (cp && (type == SQLV_TYPE_LONG_VARGRAPHIC || type == SQLV_TYPE_DBCLOB)) codePage = cp->databaseDoubleByte;
    const uint32_t most = type == SQLV_TYPE_LONG_VARGRAPHIC ? 2u * uint32_t(s->table->columns[column].length)
                          : isLong(type)                    ? uint32_t(uint16_t(s->table->columns[column].length))
                                            : uint32_t(std::min(lobLengthOf(s->table, column), SQLU_XLD_MAX_INLINE_LOB));
    cso->count = 1;
    cso->codepage = uint16_t(codePage);
    p->codepage = uint16_t(codePage);
    p->fileLength = most;
    p->length = most;
    p->reserved8 = most;
    p->extra = (most + 3) & ~3u;
    p->partition = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    p->kind = SQLLF_CSO_INLINE;
}

}  // namespace

int sqlulxas(const SQLD_TCB* table, sqlz_value* values, sqluXrdState* s, SQLO_MEM_POOL pool) {
    void* large = nullptr;
    const size_t columns = size_t(std::max(s->columnCount, 0));
    if (sqlogmblk(pool, sizeof(uint8_t*) * std::max<size_t>(columns, 1), 0, &large) != 0 || !large)
        return SQLU_SQLCODE_NO_MEMORY;
    std::memset(large, 0, sizeof(uint8_t*) * std::max<size_t>(columns, 1));
    s->largeStorage = static_cast<uint8_t**>(large);
    bool anyLarge = false;
    uint8_t* at = nullptr;
    size_t left = 0;
    for (size_t i = 0; i < columns; ++i) {
        const int32_t c = s->targetColumns[i];
        const SQLD_COLUMN& d = table->columns[c];
        const int32_t t = d.type;
        const int32_t declared = uint16_t(d.length);
        sqlz_value& v = values[c];
        size_t align = 1;
        size_t size = scalarRoom(d, &align);
        int32_t length = declared;
        if (isDateTime(t)) length = dateTimeEngine(t);
        else if (size && (classOf(t) & SQLU_XCLASS_SCALAR) && familyOf(t) == 0 && t != SQLV_TYPE_DECIMAL)
            length = int32_t(size);
        if (isLong(t)) {
            size = SQLU_XRD_LONG_STORAGE;
            length = kLobHeader;
            align = 8;
        } else if (isLob(t)) {
            const int32_t lob = lobLengthOf(table, c);
            size = lob < kInlineLobLimit ? size_t(lob) + kLobHeader : SQLU_XRD_LARGE_STORAGE;
            length = kLobHeader;
            align = 8;
        } else if (size == 0) {
            const bool nullable = (d.flags & SQLD_COLUMN_NULLABLE) != 0;
            const int rc = say(s, nullable ? 3113 : -3049, {decimal(t), decimal(c + 1)});
            if (!nullable) return rc < 0 ? rc : -3049;
            continue;
        }
        uint8_t* area = storage(s, pool, size, align, &at, &left);
        if (!area) return SQLU_SQLCODE_NO_MEMORY;
        v.type = uint16_t(t);
        v.length = int16_t(length);
        v.data = area;
        v.flags = (d.flags & SQLD_COLUMN_NULLABLE) ? 0 : SQLU_XRD_VALUE_INVALID;  // until a value comes
        if (isLongOrLob(t)) lobDescriptor(s, area, t, c);
        if (isLob(t) && lobLengthOf(table, c) >= kInlineLobLimit) {
            s->largeStorage[i] = area;
            anyLarge = true;
        }
    }
    if (!anyLarge || !s->cross || !s->cross->locatorWait) {
        (void)sqlofmblkEx(s->largeStorage);
        s->largeStorage = nullptr;
    }
    return 0;
}

extern "C" int sqlulxrb(const SQLD_TCB* table, sqlz_value* values, sqluFormatterCB* edu, sqluXrdState** out,
                        SQLO_MEM_POOL pool, sqlucacb* cacb, sqlca* messageCa) {
    *out = nullptr;
    SQLU_CROSS_CB* cross = cacb && cacb->pLoadACB ? static_cast<SQLU_CROSS_CB*>(cacb->pLoadACB->cursorLoadCB) : nullptr;
    if (!table || !values || !edu || !cross) return report("no cross-load block", SQLU_SQLCODE_SYSTEM_ERROR, 0, __LINE__);
    void* block = nullptr;
    if (sqlogmblk(pool, sizeof(sqluXrdState), 0, &block) != 0 || !block) {
        (void)sqlulumw(cacb, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULXRB", messageCa, 1);
        return SQLU_SQLCODE_NO_MEMORY;
    }
    auto* s = static_cast<sqluXrdState*>(block);
    std::memset(s, 0, sizeof *s);
    std::memcpy(s->eyeCatcher, SQLU_XRD_EYE, 8);
    s->pool = pool;
    s->cacb = cacb;
    s->edu = edu;
    s->messageCa = messageCa;
    s->fileType = cross->fileType;
    s->columnCount = cross->columnCount;
    s->table = table;
    s->cross = cross;
    s->dataOffset = cross->fileType == SQLU_XLD_FILETYPE_CLI ? 4 : 0;
    *out = s;
    // The map's columns must be the table's.
    for (int32_t i = 0; i < s->columnCount; ++i)
        if (cross->targetColumns[i] < 0 || cross->targetColumns[i] >= table->columnCount)
            return report("mapped column outside the table", SQLU_SQLCODE_SYSTEM_ERROR, i, __LINE__);
    const int got = sqlulGetBuff(cacb, &s->buffer, edu->inputQueue, &s->ownSqlca);
    if (got == SQLU_GET_END_OF_DATA || (got == 0 && (!s->buffer || s->buffer->usedSize == 0))) {
        s->endOfData = 1;
        return 0;
    }
    if (got != 0) return got;
    startBuffer(s);
    s->sourcePositions = cross->sourcePositions;
    s->targetColumns = cross->targetColumns;
    if (int rc = sqlulxas(table, values, s, pool)) {
        if (rc == SQLU_RC_NO_MORE_DATA) {
            s->endOfData = 1;
            return 0;
        }
        if (rc == SQLU_SQLCODE_NO_MEMORY) (void)sqlulumw(cacb, rc, 0, nullptr, nullptr, "SQLULXRB", messageCa, 1);
        return rc;
    }
    // The parser's sqlca goes on the agent of its own thread (a formatter
    // runs on an agent of its own): the load's agent is every formatter's,
    // and their swaps of it would race and leave it pointing at a freed state.
    if (sqle_agent_privatecb* own = kvtAgentOfThread()) {
        s->sqlcaAgent = own;
        s->savedSqlca = own->uc.ca;
        own->uc.ca = &s->ownSqlca;
        s->ownSqlcaInstalled = 1;
    }
    s->fixedLengths = cross->fixedLengths;
    if (s->largeStorage) {
        // A queue the thread has open already is opened again all the same.
        const int opened = sqloOpenQue(0, &s->waitQueue, cross->locatorWait->name, SQLO_QUE_OPEN_WRITE);
        if (opened != 0 && opened != SQLO_QUEUE_OPEN) {
            (void)sqlulumw(cacb, SQLU_SQLCODE_LOCATOR_QUEUE, 0, nullptr, nullptr, "SQLULXRB", messageCa, 1);
            return SQLU_SQLCODE_LOCATOR_QUEUE;
        }
        s->queueOpen = 1;
        void* locators = nullptr;
        if (sqlogmblk(pool, sizeof(uint32_t) * SQLU_XRD_LOCATORS, 0, &locators) != 0 || !locators) {
            (void)sqlulumw(cacb, SQLU_SQLCODE_NO_MEMORY, 0, nullptr, nullptr, "SQLULXRB", messageCa, 1);
            return SQLU_SQLCODE_NO_MEMORY;
        }
        s->locators = static_cast<uint32_t*>(locators);
        s->locatorCapacity = SQLU_XRD_LOCATORS;
    }
    return 0;
}

int sqlulxldFreeLocators(sqluXrdState* s, int32_t insideRowToo) {
    if (s->locatorCount == 0 || (s->insideRow && !insideRowToo)) return 0;
    SQLU_XLD_LOCATOR_WAIT* w = s->cross ? s->cross->locatorWait : nullptr;
    for (int32_t i = 0; i < s->locatorCount; ++i) {
        sqlca scratch{};
        const int rc = sqlrh_free_handle(s->cross->agent, s->locators[i], 0, &scratch, 0);
        if (rc != 0) {
            s->locatorCount = 0;
            return report("sqlrh_free_handle", rc, intptr_t(s->locators[i]), __LINE__);
        }
        // The fetch side waits for a locator: tell it one is free. The
        // length word counts the four words after it.
        if (w && s->queueOpen && __atomic_exchange_n(&w->waiting, 0, __ATOMIC_ACQ_REL)) {
            const uint32_t message[5] = {16, SQLU_XLD_LOCATORS_FREED, 2, 0, 0};
            if (int q = sqlowque(&s->waitQueue, message, 15)) {
                s->locatorCount = 0;
                return report("sqlowque", q, 0, __LINE__);
            }
        }
    }
    s->locatorCount = 0;
    return 0;
}

int sqlulxldNextBuffer(sqluXrdState* s) {
    if (s->largeStorage)
        if (int rc = sqlulxldFreeLocators(s, 0)) return rc;
    if (s->buffer) {
        SQLU_TBUF* b = s->buffer;
        s->buffer = nullptr;
        if (int rc = sqlulPutBuff(s->cacb, b, s->edu->returnQueue, nullptr)) return report("buff err", rc, 0, __LINE__);
    }
    s->readPosition = nullptr;
    s->bytesLeft = 0;
    const int rc = sqlulGetBuff(s->cacb, &s->buffer, s->edu->inputQueue, &s->ownSqlca);
    if (rc == SQLU_GET_END_OF_DATA) {
        s->endOfData = 1;
        return SQLU_GET_END_OF_DATA;
    }
    if (rc != 0 || !s->buffer) {
        (void)report("buff err", rc, 0, __LINE__);
        return rc == SQLU_RC_ABORTED ? SQLU_SQLCODE_INTERRUPTED : SQLU_SQLCODE_QUEUE;
    }
    startBuffer(s);
    return 0;
}

namespace {

// A LOB file reference {u64 offset, u32 length, u32 file number} of a
// partitioned load from a cursor: the value lies in the file "<base>.lobFFF.NNN"
// that the cursor's node wrote (base and node from the load's request). The
// descriptor becomes a LOB file piece: its extra bytes the address of the
// file record (kept in the value's own storage, behind the extra bytes) and
// the 64-bit offset, low byte first.
int lobFileValue(sqluXrdState* s, int32_t type, sqllf_cso* cso, sqlz_value* v, int32_t column) {
    uint8_t record[SQLU_XLOBFILE_RECORD];
    if (int rc = readRow(s, record, sizeof record)) return rc;
    const LdReqDesc* r = s->cross ? static_cast<const LdReqDesc*>(s->cross->request) : nullptr;
    if (!r || !r->lobFileBase[0] || !memchr(r->lobFileBase, 0, sizeof r->lobFileBase))
        return corrupt(s, "LOB file reference outside a partitioned load", __LINE__);
    uint64_t offset = 0;
    for (int i = 7; i >= 0; --i) offset = offset << 8 | record[i];
    const uint32_t length = get32(record + 8), file = get32(record + 12);
    constexpr size_t kExtra = sizeof(void*) + sizeof(uint64_t);
    const uint32_t room = isLong(type) ? SQLU_XRD_LONG_STORAGE - kLobHeader : uint32_t(lobLengthOf(s->table, column));
    if (file > SQLU_XLOBFILE_LAST || room < kExtra + sizeof(sqllf_lob_file))
        return corrupt(s, "LOB file reference past its storage", __LINE__);
    auto* data = reinterpret_cast<uint8_t*>(cso);
    std::memset(data, 0, kLobHeader + kExtra + sizeof(sqllf_lob_file));
    auto* lobFile = reinterpret_cast<sqllf_lob_file*>(data + kLobHeader + kExtra);
    const int n = std::snprintf(lobFile->name, sizeof lobFile->name, "%s.lob%03u.%03d", r->lobFileBase, file,
                                int(r->lobFileNode));
    if (n < 0 || size_t(n) >= sizeof lobFile->name) return corrupt(s, "LOB file name past its room", __LINE__);
    sqllf_cso_piece* p = sqllfFirstPiece(cso);
    cso->count = 1;
    p->kind = SQLLF_CSO_FILE;
    p->extra = uint32_t(kExtra);
    p->length = length;
    uint8_t* extra = sqllfPieceExtra(p);
    std::memcpy(extra, &lobFile, sizeof lobFile);
    for (int i = 0; i < 8; ++i) extra[sizeof(void*) + size_t(i)] = uint8_t(offset >> (8 * i));
    v->length = 0;
    return 0;
}

}  // namespace

int sqlulxcf(sqluXrdState* s, int32_t type, int32_t fixedLength, sqlz_value* v, uint16_t entryFlags,
                        int32_t column) {
    uint8_t* data = static_cast<uint8_t*>(v->data);
    if (fixedLength > 0) {
        // The value's own storage takes its fixed length, never more.
        size_t align = 1;
        if (size_t(fixedLength) > scalarRoom(s->table->columns[column], &align))
            return corrupt(s, "fixed length past the value's storage", __LINE__);
        return readRow(s, data, uint32_t(fixedLength));
    }
    if (isLongOrLob(type)) {
        auto* cso = reinterpret_cast<sqllf_cso*>(data);
        sqllf_cso_piece* p = sqllfFirstPiece(cso);
        if (entryFlags & SQLU_XCOL_LOCATOR) {
            uint8_t record[SQLU_XLOC_RECORD];
            if (int rc = readRow(s, record, sizeof record)) return rc;
            const Locator l = getLocator(record);
            if (!s->locators || s->locatorCount >= s->locatorCapacity)
                return corrupt(s, "locator without a locator list", __LINE__);
            // A locator stands for one value of one row: named twice, the
            // buffer is not the fetch side's.
            if (std::find(s->locators, s->locators + s->locatorCount, l.handle()) != s->locators + s->locatorCount)
                return corrupt(s, "a locator named twice", __LINE__);
            sqlz_value held{};
            uint32_t length = 0;
            sqlca scratch{};
            if (sqlrh_return_value(s->cross->agent, l.handle(), &held, &length, &scratch, 0) != 0 || scratch.sqlcode)
                return report("sqlrh_return_value", SQLU_SQLCODE_LOCATOR_QUEUE, intptr_t(l.handle()), __LINE__);
            // The value stays the engine's until the locator is freed: the
            // descriptor points at it (an in-memory piece).
            std::memset(data, 0, kLobHeader + sizeof(void*));
            cso->count = 1;
            p->kind = SQLLF_CSO_MEMORY;
            p->extra = sizeof(void*);
            p->length = p->fileLength = length;
            std::memcpy(sqllfPieceExtra(p), &held.data, sizeof held.data);
            v->length = 0;
            s->locators[s->locatorCount++] = l.handle();
            return 0;
        }
        if (entryFlags & SQLU_XCOL_LOBFILE) return lobFileValue(s, type, cso, v, column);
        uint8_t word[4];
        if (int rc = readRow(s, word, 4)) return rc;
        const uint32_t n = get32(word);
        // The inline area is what the storage was sized for.
        const uint32_t room = isLong(type) ? SQLU_XRD_LONG_STORAGE - kLobHeader
                                           : uint32_t(std::min(lobLengthOf(s->table, column), SQLU_XLD_MAX_INLINE_LOB));
        if (n > room) return corrupt(s, "LOB value past its storage", __LINE__);
        if (int rc = readRow(s, data + kLobHeader, n)) return rc;
        p->kind = SQLLF_CSO_INLINE;
        p->length = p->fileLength = n;
        p->extra = (n + 3) & ~3u;
        p->offset = 0;
        v->length = kLobHeader;
        return 0;
    }
    uint8_t word[4];
    if (int rc = readRow(s, word, 4)) return rc;
    const uint32_t n = get32(word);
    size_t align = 1;
    const size_t room = scalarRoom(s->table->columns[column], &align);
    if (n > room || n > 32767) return corrupt(s, "value past its storage", __LINE__);
    if (int rc = readRow(s, data, n)) return rc;
    v->length = int16_t(n);
    return 0;
}

namespace {

// A null for a column: absent, null, or a refusal of a NOT NULL column.
int nullColumn(sqluXrdState* s, sqlz_value& v, int32_t i, int32_t column) {
    const sqluColumnFlags* flags = s->cacb ? s->cacb->columnFlags : nullptr;
    uint8_t* present = s->edu ? s->edu->suppliedValues : nullptr;
    if (present && flags && (flags[column].flags & SQLU_COLUMN_OMITTABLE)) {
        present[column] = 0;  // the load gives the column its default
        return 0;
    }
    const bool nullable = flags ? (flags[column].flags & SQLU_COLUMN_NULLABLE) != 0
                                : (s->table->columns[column].flags & SQLD_COLUMN_NULLABLE) != 0;
    if (!nullable) {
        v.flags = uint16_t((v.flags & ~SQLZ_VALUE_NULL) | SQLU_XRD_VALUE_INVALID);
        (void)say(s, SQLU_WARN_NOT_NULL, {rowId(s), decimal(s->sourcePositions[i])});
        return SQLU_RC_SKIP_ROW;
    }
    v.flags = uint16_t(v.flags | SQLZ_VALUE_NULL);
    return 0;
}

// The table's columns the cursor does not give (a METHOD list shorter than
// the table, an ignored identity or generated column): their default where
// the formatter gives defaults, else a null; a generated or identity
// column is the generated-column manager's; a NOT NULL one rejects the row.
int unmappedColumns(sqluXrdState* s, sqlz_value* values) {
    const sqluColumnFlags* flags = s->cacb ? s->cacb->columnFlags : nullptr;
    uint8_t* present = s->edu ? s->edu->suppliedValues : nullptr;
    for (int32_t column = 0; column < int32_t(s->table->columnCount); ++column) {
        if (std::find(s->targetColumns, s->targetColumns + s->columnCount, column) != s->targetColumns + s->columnCount)
            continue;
        const uint32_t f = flags ? flags[column].flags : 0;
        if (f & SQLU_COLUMN_OMITTABLE) continue;
        if (present) {
            present[column] = 0;
            continue;
        }
        const bool nullable = flags ? (f & SQLU_COLUMN_NULLABLE) != 0
                                    : (s->table->columns[column].flags & SQLD_COLUMN_NULLABLE) != 0;
        if (!nullable) {
            (void)say(s, SQLU_WARN_NOT_NULL, {rowId(s), decimal(column + 1)});
            return SQLU_RC_SKIP_ROW;
        }
        values[column].flags = uint16_t(values[column].flags | SQLZ_VALUE_NULL);
    }
    return 0;
}

int columns(sqluXrdState* s, sqlz_value* values) {
    for (int32_t i = 0; i < s->columnCount; ++i) {
        const int32_t column = s->targetColumns[i];
        sqlz_value& v = values[column];
        if (interrupted(s)) {
            for (int32_t j = i; j < s->columnCount; ++j) {
                sqlz_value& rest = values[s->targetColumns[j]];
                const bool nullable = (s->table->columns[s->targetColumns[j]].flags & SQLD_COLUMN_NULLABLE) != 0;
                rest.flags = uint16_t(nullable ? (rest.flags | SQLZ_VALUE_NULL)
                                               : ((rest.flags & ~SQLZ_VALUE_NULL) | SQLU_XRD_VALUE_INVALID));
                if (!nullable) (void)say(s, SQLU_WARN_NOT_NULL, {rowId(s), decimal(s->sourcePositions[j])});
            }
            return SQLU_RC_SKIP_ROW;
        }
        uint8_t word[2];
        if (int rc = readRow(s, word, 2)) return rc;
        const uint16_t flags = get16(word);
        if (flags & SQLU_XCOL_NULL) {
            const int rc = nullColumn(s, v, i, column);
            if (rc == SQLU_RC_SKIP_ROW) return rc;
            continue;
        }
        v.flags = uint16_t(v.flags & ~(SQLZ_VALUE_NULL | SQLU_XRD_VALUE_INVALID));
        const int32_t fixed = (flags & (SQLU_XCOL_LOCATOR | SQLU_XCOL_LOBFILE)) ? 0 : s->fixedLengths[i];
        if (int rc = sqlulxcf(s, s->table->columns[column].type, fixed, &v, flags, column)) return rc;
    }
    return 0;
}

}  // namespace

extern "C" int sqluixrr(const SQLD_TCB* table, sqlz_value* values, sqluXrdState* s) {
    (void)table;
    if (s->endOfData) return SQLU_RC_END_OF_INPUT_ROWS;
    ++s->rowsBegun;
    if (s->bytesLeft == 0) {
        const int rc = sqlulxldNextBuffer(s);
        if (rc == SQLU_GET_END_OF_DATA) {
            --s->rowsBegun;
            return SQLU_RC_END_OF_INPUT_ROWS;
        }
        if (rc != 0) return rc;
        if (s->bytesLeft == 0) {  // an empty buffer ends the data
            s->endOfData = 1;
            --s->rowsBegun;
            return SQLU_RC_END_OF_INPUT_ROWS;
        }
    }
    // Large LOB columns point at their own storage again.
    for (int32_t i = 0; s->largeStorage && i < s->columnCount; ++i)
        if (s->largeStorage[i]) values[s->targetColumns[i]].data = s->largeStorage[i];
    uint8_t header[SQLU_XROW_HEADER];
    s->consumed = 0;
    s->declaredLength = SQLU_XROW_HEADER;
    s->insideRow = 1;
    int rc = readRow(s, header, SQLU_XROW_HEADER);
    const uint16_t status = get16(header);
    if (rc == 0 && (status & SQLU_XROW_REJECTED) && !(status & SQLU_XROW_FORMATTED)) {
        (void)say(s, SQLU_WARN_ROW_REJECTED_COLUMN, {rowId(s), decimal(int32_t(get32(header + 2)))});
        s->insideRow = 0;
        return SQLU_RC_SKIP_ROW;
    }
    if (rc == 0 && !(status & SQLU_XROW_FORMATTED)) rc = corrupt(s, "Invalid row status", __LINE__);
    if (rc == 0) {
        s->declaredLength = get32(header + 2);
        if (s->declaredLength < SQLU_XROW_HEADER) rc = corrupt(s, "row shorter than its header", __LINE__);
    }
    if (rc == 0) {
        rc = columns(s, values);
        if (rc == 0 && s->columnCount < int32_t(s->table->columnCount)) rc = unmappedColumns(s, values);
        // A skipped row's other bytes are passed over.
        if (rc == SQLU_RC_SKIP_ROW && s->consumed < s->declaredLength) {
            const int skip = readRow(s, nullptr, s->declaredLength - s->consumed);
            if (skip != 0) rc = skip;
        }
    }
    if ((rc == 0 || rc == SQLU_RC_SKIP_ROW) && s->consumed != s->declaredLength)
        rc = corrupt(s, "row length does not match its columns", __LINE__);
    s->insideRow = 0;
    return rc;
}

extern "C" int sqluixre(sqluXrdState* s) {
    if (!s) return 0;
    if (s->ownSqlcaInstalled && s->sqlcaAgent) s->sqlcaAgent->uc.ca = s->savedSqlca;
    s->ownSqlcaInstalled = 0;
    int result = sqlulxldFreeLocators(s, 1);
    if (s->buffer) {
        SQLU_TBUF* b = s->buffer;
        s->buffer = nullptr;
        if (int rc = sqlulPutBuff(s->cacb, b, s->edu->returnQueue, nullptr); rc && !result) result = rc;
    }
    if (s->locators) (void)sqlofmblkEx(s->locators);
    if (s->largeStorage) (void)sqlofmblkEx(s->largeStorage);
    s->locators = nullptr;
    s->largeStorage = nullptr;
    if (s->queueOpen) (void)sqlocque(&s->waitQueue);
    s->queueOpen = 0;
    while (s->blocks) {
        void* next = nullptr;
        std::memcpy(&next, s->blocks, sizeof next);
        (void)sqlofmblkEx(s->blocks);
        s->blocks = next;
    }
    if (interrupted(s)) {
        (void)sqlulumw(s->cacb, SQLU_SQLCODE_INTERRUPTED, 0, nullptr, nullptr, "SQLUIXRE", s->messageCa, 1);
        result = SQLU_SQLCODE_INTERRUPTED;
    } else {
        (void)say(s, SQLU_WARN_INPUT_RECORDS, {decimal(int64_t(uint32_t(s->rowsBegun)))});
    }
    return result;
}

void sqluXrdFree(sqluXrdState* s) {
    if (s) (void)sqlofmblkEx(s);
}
