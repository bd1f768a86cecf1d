// The shared pieces of the text readers: the position list check
// (sqluiccp), the numeric text classifier, the column value area builders
// of delimited (sqluicas) and positional (sqluialc) input, and the end
// routines of both inputs (sqluicre, sqluiare).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kvtnumbers.h"
#include "sqldlob.h"
#include "sqlnls.h"
#include "sqlotext.h"
#include "sqlt.h"
#include "sqluFileTMod.h"
#include "sqluint.h"
#include "sqluitext.h"
#include "sqlzkrcb.h"

namespace {

constexpr int32_t kBadPosition = -3045;
constexpr int32_t kDelimitedMax = 1024, kOtherMax = 1012;
constexpr int32_t kMaxMantissaDigits = 31, kMaxExponentDigits = 3;

}  // namespace

extern "C" int32_t sqluiccp(const int16_t* entries, int32_t count, int16_t* sorted, int16_t* indexes,
                            int16_t* badValue, char fileType) {
    const int32_t highest = fileType == '1' ? kDelimitedMax : kOtherMax;
    for (int32_t i = 0; i < count; ++i) {
        if (entries[i] < 1 || entries[i] > highest) {
            *badValue = entries[i];
            return kBadPosition;
        }
        sorted[i] = entries[i];
        indexes[i] = static_cast<int16_t>(i);
    }
    // The exchange sort: every later smaller value is swapped in, its index
    // carried along.
    for (int32_t i = 0; i < count; ++i)
        for (int32_t j = i + 1; j < count; ++j)
            if (sorted[j] < sorted[i]) {
                std::swap(sorted[i], sorted[j]);
                std::swap(indexes[i], indexes[j]);
            }
    return 0;
}

extern "C" int32_t sqluClassifyNumericText(char* text, const sqluNumericChars* chars) {
    int32_t mantissa = 0, exponentDigits = 0;
    bool exponent = false, point = false;
    const auto translate = [chars](char c) {
        return chars->translate ? static_cast<char>(chars->translate[static_cast<unsigned char>(c)]) : c;
    };
    for (char* p = text; *p; ++p) {
        const char c = *p;
        if (c == chars->plus || c == chars->minus) {
            // A sign opens the text; one after the exponent mark is taken there.
            if (p != text) return -1;
            *p = translate(c);
        } else if (c == chars->exponent[0] || c == chars->exponent[1]) {
            if (exponent || mantissa == 0) return -1;
            exponent = true;
            *p = chars->exponent[0];
            *p = translate(*p);
            // A sign may follow the exponent mark as it is now written.
            if (p[1] == chars->plus || p[1] == chars->minus) {
                p[1] = translate(p[1]);
                ++p;
            }
        } else if (c == chars->decimalPoint) {
            if (point || exponent) return -1;
            point = true;
            *p = translate(chars->canonicalPoint);
        } else if (static_cast<unsigned char>(c) >= chars->zero && static_cast<unsigned char>(c) <= chars->nine) {
            if (exponent) ++exponentDigits;
            else ++mantissa;
            *p = translate(c);
        } else {
            return -1;
        }
    }
    if (mantissa < 1 || mantissa > kMaxMantissaDigits) return -1;
    if (exponent && (exponentDigits < 1 || exponentDigits > kMaxExponentDigits)) return -1;
    return exponent ? 480 : point ? 484 : 496;
}

// ------------------------------------------------------ column value areas

namespace {

constexpr int32_t kNoMemory = -3011, kInterrupted = -3005, kRowsRead = 3110;
constexpr int32_t kUnknownNullable = 3113, kUnknownType = -3049;
constexpr int32_t kNoLocation = -3402, kBadLocation = -3403, kNumberTooWide = -3404, kDateWidth = -3405,
                  kTimeWidth = -3406, kStampWidth = -3407, kFieldCut = 3408, kFieldShort = 3409,
                  kOddGraphic = -3410;
constexpr uint32_t kLongLength = 32700;
constexpr uint32_t kChunkRows = 4096;
constexpr size_t kChunkHeader = 16;   // the chain pointer, keeping the slots 16-byte aligned
// The file record of a LOBSINFILE slot lies behind the header and its
// 16 extra bytes (the record's address and the 64-bit offset).
constexpr size_t kLobFileExtra = 16;
constexpr size_t kLobFileAt = SQLU_LOB_HEADER_SIZE + kLobFileExtra;
static_assert(kLobFileAt + sizeof(sqllf_lob_file) <= SQLU_LOB_FILE_SLOT, "a LOB file record fits its slot");
static_assert(sizeof(sqllf_cso) + SQLLF_CSO_HEADER_SIZE == SQLU_LOB_HEADER_SIZE, "one piece makes the header");

constexpr uint32_t kTraceCas = (uint32_t(SQLU_COMPONENT) << 16) | 1911,
                   kTraceAlc = (uint32_t(SQLU_COMPONENT) << 16) | 1912,
                   kTraceEnd = (uint32_t(SQLU_COMPONENT) << 16) | 1913;

// One routine's messages: into the load's message file with the state's
// sqlca; a negative write is kept for the result.
class TextReport {
public:
    TextReport(sqluTextReaderCommon* state, const char* routine, uint32_t trace)
        : state_(state), routine_(routine), trace_(trace) {
        if (SQLT_WANTS_ENTRY(SQLU_COMPONENT)) sqltEntry(trace_);
    }
    TextReport(const TextReport&) = delete;
    TextReport& operator=(const TextReport&) = delete;

    int say(int32_t code, std::initializer_list<long> numbers = {}) {
        char texts[3][24];
        uint16_t lengths[3];
        const char* tokens[3];
        int32_t n = 0;
        for (long v : numbers) {
            if (n == 3) break;
            lengths[n] = uint16_t(std::snprintf(texts[n], sizeof texts[n], "%ld", v));
            tokens[n] = texts[n];
            ++n;
        }
        const int rc = sqlulumw(state_->loadCommon, code, n, lengths, tokens, routine_, state_->sqlca, 1);
        if (rc < 0 && lastWrite_ >= 0) lastWrite_ = rc;
        return rc;
    }
    int lastWrite() const { return lastWrite_; }
    int finish(int result) {
        if (result >= 0 && lastWrite_ < 0) result = lastWrite_;
        if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(trace_, result);
        return result;
    }

private:
    sqluTextReaderCommon* state_;
    const char* routine_;
    uint32_t trace_;
    int lastWrite_ = 0;
};

// What the builders read of the load.
struct Settings {
    uint32_t f = 1;                  // bytes a character takes at most in the database code page
    bool unicodeGraphic = false;     // the database graphic code page is 13488 or 1200
    bool ucs2Graphic = false;        // ... 13488
    bool lobsInFile = false;
    bool noCheckLengths = false;
    const sqluDateTimeFormat* formats[3] = {};
    uint16_t charTarget = 0, charSource = 0, graphicTarget = 0, graphicSource = 0;
    int16_t partition = 0;
};

Settings settingsOf(const sqlucacb* cb) {
    Settings s;
    const sqluCodePageBlock* cp = cb ? cb->codePages : nullptr;
    if (cp) {
        SQLNLS_CP_PROPERTIES props{};
        (void)sqlnlsgtds(cp->databaseCodePage, &props);
        s.f = props.maxCharLength > 1 ? uint32_t(props.maxCharLength) : 1;
        s.unicodeGraphic = cp->databaseDoubleByte == 13488 || cp->databaseDoubleByte == 1200;
        s.ucs2Graphic = cp->databaseDoubleByte == 13488;
        s.charTarget = uint16_t(cp->databaseCodePage);
        s.charSource = uint16_t(cp->inputCodePage);
        s.graphicTarget = uint16_t(cp->databaseDoubleByte);
        s.graphicSource = uint16_t(cp->inputGraphic ? cp->inputGraphic : cp->inputDoubleByte);
    }
    const sqluFileTModOptions* m = cb ? cb->fileTypeMods : nullptr;
    if (m) {
        s.lobsInFile = m->lobsInFile != 0;
        s.noCheckLengths = m->noCheckLengths != 0;
        s.formats[0] = m->dateFormat.elementCount > 0 ? &m->dateFormat : nullptr;
        s.formats[1] = m->timeFormat.elementCount > 0 ? &m->timeFormat : nullptr;
        s.formats[2] = m->timestampFormat.elementCount > 0 ? &m->timestampFormat : nullptr;
    }
    if (sqlz_krcbp) s.partition = sqlz_krcbp->nodeNumber;
    return s;
}

bool isLob(uint32_t type) {
    return type == SQLV_TYPE_LONG_VARCHAR || type == SQLV_TYPE_BLOB || type == SQLV_TYPE_CLOB ||
           type == SQLV_TYPE_LONG_VARGRAPHIC || type == SQLV_TYPE_DBCLOB;
}
bool isLargeObject(uint32_t type) {
    return type == SQLV_TYPE_BLOB || type == SQLV_TYPE_CLOB || type == SQLV_TYPE_DBCLOB;
}
bool knownType(uint32_t type) {
    switch (type) {
    case SQLV_TYPE_SMALLINT: case SQLV_TYPE_INTEGER: case SQLV_TYPE_DECIMAL: case SQLV_TYPE_DOUBLE:
    case SQLV_TYPE_REAL: case SQLV_TYPE_BIGINT: case SQLV_TYPE_CHAR: case SQLV_TYPE_VARCHAR:
    case SQLV_TYPE_LONG_VARCHAR: case SQLV_TYPE_DATE: case SQLV_TYPE_TIME: case SQLV_TYPE_TIMESTAMP:
    case SQLV_TYPE_BLOB: case SQLV_TYPE_CLOB: case SQLV_TYPE_DATALINK: case SQLV_TYPE_GRAPHIC:
    case SQLV_TYPE_VARGRAPHIC: case SQLV_TYPE_LONG_VARGRAPHIC: case SQLV_TYPE_DBCLOB:
        return true;
    default:
        return false;
    }
}

// A column's slot: its size, alignment and the value's type and length.
struct Slot {
    size_t size = 0;
    size_t align = 1;
};

// The column's length as the builders count it (a float's width when the
// descriptor gives none), and the large-object maximum.
uint32_t lengthOf(const SQLD_COLUMN& c) {
    if ((c.type == SQLV_TYPE_DOUBLE || c.type == SQLV_TYPE_REAL) && c.length <= 0)
        return c.type == SQLV_TYPE_DOUBLE ? 8 : 4;
    return c.length > 0 ? uint32_t(c.length) : 0;
}
uint32_t lobMaximum(const SQLD_TCB* t, int32_t b) { return t->lobColumns ? t->lobColumns[b].maxLength : 0; }

// The fixed slots both builders share (numbers and dates).
bool fixedSlot(uint32_t type, uint32_t L, Slot* s) {
    switch (type) {
    case SQLV_TYPE_SMALLINT: *s = {2, 2}; return true;
    case SQLV_TYPE_INTEGER: *s = {4, 4}; return true;
    case SQLV_TYPE_DECIMAL: *s = {16, 1}; return true;
    case SQLV_TYPE_DOUBLE: case SQLV_TYPE_REAL: *s = {L, L ? L : 1}; return true;
    case SQLV_TYPE_BIGINT: *s = {8, 8}; return true;
    case SQLV_TYPE_DATE: *s = {11, 1}; return true;
    case SQLV_TYPE_TIME: *s = {9, 1}; return true;
    case SQLV_TYPE_TIMESTAMP: *s = {27, 1}; return true;
    default: return false;
    }
}

// The slot of a delimited field.
Slot casSlot(uint32_t type, uint32_t L, uint64_t N, const Settings& s) {
    Slot slot;
    if (fixedSlot(type, L, &slot)) return slot;
    const uint64_t f = s.f;
    uint64_t n = 0;
    switch (type) {
    case SQLV_TYPE_CHAR: case SQLV_TYPE_DATALINK: n = L * f; break;
    case SQLV_TYPE_VARCHAR: n = L * f + 2; break;
    case SQLV_TYPE_LONG_VARCHAR: n = kLongLength * f + SQLU_LOB_HEADER_SIZE; break;
    case SQLV_TYPE_BLOB: n = s.lobsInFile ? SQLU_LOB_FILE_SLOT : N < 32704 ? N + 48 : 32751; break;
    case SQLV_TYPE_CLOB: n = s.lobsInFile ? SQLU_LOB_FILE_SLOT : N < 32704 ? N * f + 48 : 3 * f + 32748; break;
    case SQLV_TYPE_DBCLOB: n = s.lobsInFile ? SQLU_LOB_FILE_SLOT : N < 32704 ? 2 * N + 48 : 32754; break;
    case SQLV_TYPE_GRAPHIC: n = (s.unicodeGraphic ? std::max<uint64_t>(L, 32703) : L) * 2; break;
    case SQLV_TYPE_VARGRAPHIC: n = (s.unicodeGraphic ? std::max<uint64_t>(L, 32703) : L) * 2 + 2; break;
    case SQLV_TYPE_LONG_VARGRAPHIC: n = s.unicodeGraphic ? 65454 : 65448; break;
    default: break;
    }
    slot.size = size_t(n);
    return slot;
}

// The slot of a positional field of width W.
Slot alcSlot(uint32_t type, uint32_t L, uint64_t W, uint64_t N, const Settings& s) {
    Slot slot;
    if (fixedSlot(type, L, &slot)) return slot;
    const uint64_t f = s.f;
    // A large object's data: its maximum, or the field when that is wider;
    // a maximum of 32701 or more is taken as the field or 32700.
    const uint64_t lobData = std::max<uint64_t>(N >= 32701 ? std::max<uint64_t>(W, kLongLength) : N, W);
    uint64_t n = 0;
    switch (type) {
    case SQLV_TYPE_CHAR: n = std::max<uint64_t>(W, L) * f; break;
    case SQLV_TYPE_VARCHAR: n = W * f + 2; break;
    case SQLV_TYPE_DATALINK: n = L * f + 2; break;
    case SQLV_TYPE_LONG_VARCHAR: n = W * f + SQLU_LOB_HEADER_SIZE; break;
    case SQLV_TYPE_BLOB: n = s.lobsInFile ? W + SQLU_LOB_FILE_SLOT : lobData + 48; break;
    case SQLV_TYPE_CLOB: n = s.lobsInFile ? W * f + SQLU_LOB_FILE_SLOT : lobData * f + 48; break;
    case SQLV_TYPE_DBCLOB: n = s.lobsInFile ? 2 * W + SQLU_LOB_FILE_SLOT : lobData * 2 + 48; break;
    case SQLV_TYPE_GRAPHIC: n = std::max<uint64_t>(W, L) * 2; break;
    case SQLV_TYPE_VARGRAPHIC: n = std::max<uint64_t>(W, L) * 2 + 4; break;
    case SQLV_TYPE_LONG_VARGRAPHIC: n = 2 * std::max<uint64_t>(W, kLongLength) + 96; break;
    default: break;
    }
    slot.size = size_t(n);
    return slot;
}

// The value type and recorded length of a column: dates, times and time
// stamps are read as CHAR of their standard text; long and large objects
// record their header.
void describe(const SQLD_COLUMN& c, uint16_t* type, int16_t* length) {
    *type = c.type;
    *length = c.length;
    switch (c.type) {
    case SQLV_TYPE_DATE: *type = SQLV_TYPE_CHAR; *length = 10; break;
    case SQLV_TYPE_TIME: *type = SQLV_TYPE_CHAR; *length = 8; break;
    case SQLV_TYPE_TIMESTAMP: *type = SQLV_TYPE_CHAR; *length = 26; break;
    default:
        if (isLob(c.type)) *length = SQLU_LOB_HEADER_SIZE;
        break;
    }
}

// Fills the large-object header at the start of a slot: inline data
// (kind 5) of the slot's data size, or a LOB file (kind 3) whose record
// lies behind the header.
void lobHeader(uint8_t* slot, size_t size, uint32_t type, const Settings& s) {
    std::memset(slot, 0, std::min<size_t>(size, kLobFileAt + sizeof(sqllf_lob_file)));
    sqllf_cso* cso = reinterpret_cast<sqllf_cso*>(slot);
    sqllf_cso_piece* piece = sqllfFirstPiece(cso);
    const bool graphic = type == SQLV_TYPE_LONG_VARGRAPHIC || type == SQLV_TYPE_DBCLOB;
    cso->count = 1;
    cso->codepage = type == SQLV_TYPE_BLOB ? 0 : graphic ? s.graphicTarget : s.charTarget;
    piece->codepage = type == SQLV_TYPE_BLOB ? 0 : graphic ? s.graphicSource : s.charSource;
    piece->partition = s.partition;
    const uint32_t data = uint32_t(size - SQLU_LOB_HEADER_SIZE);
    piece->length = data;
    if (s.lobsInFile && isLargeObject(type)) {
        piece->kind = SQLLF_CSO_FILE;
        piece->extra = kLobFileExtra;
        sqllf_lob_file* file = reinterpret_cast<sqllf_lob_file*>(slot + kLobFileAt);
        std::memcpy(sqllfPieceExtra(piece), &file, sizeof file);
    } else {
        piece->kind = SQLLF_CSO_INLINE;
        piece->extra = data;
    }
}

// Takes a chunk of max(slot + 2, 4096) x rows bytes from the pool (chained
// in the state).
int newChunk(sqluTextReaderCommon* st, SQLO_MEM_POOL pool, size_t slot, size_t rows) {
    const size_t size = std::max<size_t>(slot + 2, kChunkRows) * rows + kChunkHeader;
    void* block = nullptr;
    if (sqlogmblk(pool, size, 0, &block) != 0 || !block) return kNoMemory;
    std::memcpy(block, &st->chunks, sizeof st->chunks);
    st->chunks = block;
    st->chunkFree = static_cast<uint8_t*>(block) + kChunkHeader;
    st->chunkLeft = size - kChunkHeader;
    return 0;
}

// The slots of `rows` rows of one column, aligned: a new chunk when the
// current one cannot hold them with their alignment (the room is checked
// after the rounding, so a slot never passes its chunk's end).
int placeSlots(sqluTextReaderCommon* st, SQLO_MEM_POOL pool, Slot slot, size_t rows, uint8_t** first) {
    const size_t need = slot.size * rows;
    auto pad = [&] {
        const uintptr_t at = reinterpret_cast<uintptr_t>(st->chunkFree);
        return slot.align > 1 ? (slot.align - at % slot.align) % slot.align : 0;
    };
    if (!st->chunkFree || st->chunkLeft < need + 2 * rows || st->chunkLeft < need + pad()) {
        if (const int rc = newChunk(st, pool, slot.size, rows)) return rc;
    }
    const size_t p = pad();
    *first = st->chunkFree + p;
    st->chunkFree += p + need;
    st->chunkLeft -= p + need;
    return 0;
}

bool mayBeNull(const sqluTextReaderCommon* st, int32_t b) {
    const sqluColumnFlags* flags = st->loadCommon ? st->loadCommon->columnFlags : nullptr;
    return flags && (flags[b].flags & (SQLU_COLUMN_NULLABLE | SQLU_COLUMN_OMITTABLE)) != 0;
}

// Every row's value of column b is null, its data the state's null area.
void nullEveryRow(sqluTextReaderCommon* st, sqlz_value* values, size_t rows, int32_t b, uint16_t type) {
    st->nullMode[b] = SQLU_NULL_MODE_ALWAYS;
    for (size_t r = 0; r < rows; ++r) {
        sqlz_value& v = values[r * size_t(st->columnCount) + size_t(b)];
        v.type = type;
        v.length = 0;
        v.flags = uint16_t(v.flags | SQLZ_VALUE_NULL);
        v.data = st->nullArea;
    }
}

// Places column b's slots and describes its values.
int buildColumn(sqluTextReaderCommon* st, SQLO_MEM_POOL pool, sqlz_value* values, size_t rows, int32_t b,
                const SQLD_COLUMN& c, Slot slot, const Settings& s) {
    if (isLob(c.type)) {
        // A header's words are read in place: its slots 8-byte aligned.
        slot.size = (slot.size + 7) & ~size_t(7);
        slot.align = 8;
    }
    uint8_t* first = nullptr;
    if (const int rc = placeSlots(st, pool, slot, rows, &first)) return rc;
    st->nullMode[b] = mayBeNull(st, b) ? SQLU_NULL_MODE_NULLABLE : SQLU_NULL_MODE_NOT_NULL;
    uint16_t type;
    int16_t length;
    describe(c, &type, &length);
    for (size_t r = 0; r < rows; ++r) {
        uint8_t* at = first + r * slot.size;
        if (isLob(c.type)) lobHeader(at, slot.size, c.type, s);
        sqlz_value& v = values[r * size_t(st->columnCount) + size_t(b)];
        v.type = type;
        v.length = length;
        v.flags = uint16_t(v.flags & ~SQLZ_VALUE_NULL);
        v.data = at;
    }
    return 0;
}

// The null modes, once per state.
int nullModes(sqluTextReaderCommon* st, SQLO_MEM_POOL pool) {
    if (st->nullMode) return 0;
    void* block = nullptr;
    if (sqlogmblk(pool, size_t(std::max(st->columnCount, 1)), SQLO_MEM_CLEAR, &block) != 0 || !block)
        return kNoMemory;
    st->nullMode = static_cast<uint8_t*>(block);
    return 0;
}

// The common start of both builders: the state's counts checked, the null
// modes made. 0 or a code (its message written).
int start(sqluTextReaderCommon* st, const SQLD_TCB* table, SQLO_MEM_POOL pool, TextReport& report, int32_t most) {
    if (!table || st->columnCount < 0 || st->columnCount > table->columnCount || st->columnCount > most) {
        report.say(SQLU_SQLCODE_SYSTEM_ERROR);
        return SQLU_SQLCODE_SYSTEM_ERROR;
    }
    if (nullModes(st, pool) != 0) {
        report.say(kNoMemory);
        return kNoMemory;
    }
    return 0;
}

// A type the builders do not know: a nullable column is null in every
// row (3113), any other ends the build (-3049).
int unknownType(sqluTextReaderCommon* st, sqlz_value* values, size_t rows, int32_t b, const SQLD_COLUMN& c,
                TextReport& report) {
    if (st->loadCommon && st->loadCommon->columnFlags &&
        (st->loadCommon->columnFlags[b].flags & SQLU_COLUMN_NULLABLE)) {
        nullEveryRow(st, values, rows, b, c.type);
        report.say(kUnknownNullable, {long(c.type), long(b + 1)});
        return kUnknownNullable;
    }
    report.say(kUnknownType, {long(c.type), long(b + 1)});
    return kUnknownType;
}

// The first warning is kept; a negative code replaces it.
void keep(int* result, int rc) {
    if (rc < 0 || (rc > 0 && *result == 0)) *result = rc;
}

// The width checks of a positional field (steps 2 to 4): 0, a warning, or
// a negative code; `W` may be cut, `last` gets the last byte a date or time
// field must reach.
int checkWidth(const SQLD_COLUMN& c, uint32_t N, const Settings& s, int32_t startAt, int64_t* W, int32_t* last,
               TextReport& report, int32_t b) {
    const int64_t L = int64_t(lengthOf(c));
    const long column = long(b + 1);
    int result = 0;
    auto cut = [&](int64_t to) {
        *W = to;
        report.say(kFieldCut, {column});
        keep(&result, kFieldCut);
    };
    switch (c.type) {
    case SQLV_TYPE_SMALLINT: case SQLV_TYPE_INTEGER: case SQLV_TYPE_DECIMAL: case SQLV_TYPE_DOUBLE:
    case SQLV_TYPE_REAL: case SQLV_TYPE_BIGINT:
        if (*W > 50) {
            report.say(kNumberTooWide, {column});
            return kNumberTooWide;
        }
        break;
    case SQLV_TYPE_CHAR: case SQLV_TYPE_VARCHAR: case SQLV_TYPE_LONG_VARCHAR: case SQLV_TYPE_DATALINK:
        if (!s.noCheckLengths && *W > L) cut(L);
        break;
    case SQLV_TYPE_BLOB: case SQLV_TYPE_CLOB: case SQLV_TYPE_DBCLOB:
        if (!s.lobsInFile && !s.noCheckLengths && (*W > int64_t(kLongLength) || *W > int64_t(N)))
            cut(std::min<int64_t>(N, kLongLength));
        break;
    case SQLV_TYPE_GRAPHIC: case SQLV_TYPE_VARGRAPHIC: case SQLV_TYPE_LONG_VARGRAPHIC: {
        if (!(s.unicodeGraphic && s.noCheckLengths) && (*W % 2) != 0) {
            report.say(kOddGraphic, {column});
            return kOddGraphic;
        }
        const int64_t most = s.ucs2Graphic ? 2 * L : L;
        if (!s.noCheckLengths && *W > most) cut(most);
        break;
    }
    case SQLV_TYPE_DATE: case SQLV_TYPE_TIME: case SQLV_TYPE_TIMESTAMP: {
        const int k = c.type == SQLV_TYPE_DATE ? 0 : c.type == SQLV_TYPE_TIME ? 1 : 2;
        static constexpr int32_t low[] = {8, 4, 19}, high[] = {10, 8, 26}, code[] = {kDateWidth, kTimeWidth, kStampWidth};
        const sqluDateTimeFormat* format = s.formats[k];
        const bool fits = format ? *W >= format->totalLength : (*W >= low[k] && *W <= high[k]);
        if (!fits) {
            report.say(code[k], {column});
            return code[k];
        }
        *last = startAt + (format ? format->totalLength : low[k]) - 1;
        break;
    }
    default:
        break;
    }
    if ((c.type == SQLV_TYPE_CHAR || c.type == SQLV_TYPE_GRAPHIC) && !s.noCheckLengths && *W < L) {
        report.say(kFieldShort, {column});
        keep(&result, kFieldShort);
    }
    return result;
}

int32_t fieldClass(uint32_t type) {
    if (type <= SQLV_TYPE_BIGINT) return SQLU_FIELD_NUMERIC;
    if (type == SQLV_TYPE_DATE || type == SQLV_TYPE_TIME || type == SQLV_TYPE_TIMESTAMP) return SQLU_FIELD_DATETIME;
    if (type >= SQLV_TYPE_GRAPHIC) return SQLU_FIELD_GRAPHIC;
    return SQLU_FIELD_CHARACTER;
}

// One positional column (steps 1 to 5).
int locateColumn(sqluTextReaderCommon* st, const sqluLocationPair& pair, const SQLD_TCB* table, sqlz_value* values,
                 sqluFieldLayout* layout, SQLO_MEM_POOL pool, size_t rows, int32_t b, const Settings& s,
                 TextReport& report) {
    const SQLD_COLUMN& c = table->columns[b];
    layout->start[b] = layout->width[b] = layout->end[b] = layout->fieldClass[b] = layout->lastPosition[b] = 0;
    if (pair.start == 0 && pair.end == 0) {
        if (!mayBeNull(st, b)) {
            report.say(kNoLocation, {long(b + 1)});
            return kNoLocation;
        }
        nullEveryRow(st, values, rows, b, c.type);
        return 0;
    }
    if (pair.start < 1 || pair.end < 1 || pair.end < pair.start) {
        report.say(kBadLocation, {long(b + 1)});
        return kBadLocation;
    }
    if (!knownType(c.type)) return unknownType(st, values, rows, b, c, report);
    int64_t W = int64_t(pair.end) - pair.start + 1;
    int32_t last = 0;
    const uint32_t N = lobMaximum(table, b);
    const int checked = checkWidth(c, N, s, pair.start, &W, &last, report, b);
    if (checked < 0) return checked;
    layout->start[b] = pair.start;
    layout->width[b] = int32_t(W);
    layout->end[b] = int32_t(pair.start + W - 1);
    layout->fieldClass[b] = fieldClass(c.type);
    layout->lastPosition[b] = last;
    if (const int rc = buildColumn(st, pool, values, rows, b, c, alcSlot(c.type, lengthOf(c), uint64_t(W), N, s), s)) {
        report.say(rc);
        return rc;
    }
    return checked;
}

// The record bounds from the columns placed.
void recordBounds(const sqluTextReaderCommon* st, sqluFieldLayout* layout) {
    layout->shortestRecord = layout->longestRecord = 0;
    for (int32_t b = 0; b < st->columnCount; ++b) {
        if (st->nullMode[b] == SQLU_NULL_MODE_NOT_NULL)
            layout->shortestRecord = std::max(layout->shortestRecord, layout->end[b]);
        layout->longestRecord = std::max(layout->longestRecord, layout->end[b]);
        if (layout->nullIndicators) layout->longestRecord = std::max(layout->longestRecord, layout->nullIndicators[b]);
    }
}

}  // namespace

extern "C" int sqluicas(const SQLD_TCB* table, sqlz_value* values, sqluTextReaderCommon* state, SQLO_MEM_POOL pool,
                        int32_t rows) {
    TextReport report(state, "SQLUICAS", kTraceCas);
    int result = start(state, table, pool, report, table ? table->columnCount : 0);
    if (result < 0) return report.finish(result);
    const Settings s = settingsOf(state->loadCommon);
    const size_t n = size_t(std::max(rows, 1));
    for (int32_t b = 0; b < state->columnCount && result >= 0; ++b) {
        const SQLD_COLUMN& c = table->columns[b];
        if (!knownType(c.type)) {
            keep(&result, unknownType(state, values, n, b, c, report));
            continue;
        }
        const Slot slot = casSlot(c.type, lengthOf(c), lobMaximum(table, b), s);
        if (const int rc = buildColumn(state, pool, values, n, b, c, slot, s)) {
            report.say(rc);
            keep(&result, rc);
        }
    }
    return report.finish(result);
}

extern "C" int sqluialc(const sqluLocationPair* locations, const SQLD_TCB* table, sqlz_value* values,
                        sqluTextReaderCommon* state, sqluFieldLayout* layout, SQLO_MEM_POOL pool, int32_t rows) {
    TextReport report(state, "SQLUIALC", kTraceAlc);
    int result = start(state, table, pool, report, SQLU_TEXT_MAX_LOCATIONS);
    if (result < 0) return report.finish(result);
    const Settings s = settingsOf(state->loadCommon);
    const size_t n = size_t(std::max(rows, 1));
    for (int32_t b = 0; b < state->columnCount && result >= 0; ++b)
        keep(&result, locateColumn(state, locations[b], table, values, layout, pool, n, b, s, report));
    if (result >= 0) recordBounds(state, layout);
    return report.finish(result);
}

extern "C" void sqluFreeValueAreas(sqluTextReaderCommon* state) {
    while (state->chunks) {
        void* next = nullptr;
        std::memcpy(&next, state->chunks, sizeof next);
        (void)sqlofmblkEx(state->chunks);
        state->chunks = next;
    }
    state->chunkFree = nullptr;
    state->chunkLeft = 0;
    if (state->nullMode) (void)sqlofmblkEx(state->nullMode);
    state->nullMode = nullptr;
}

extern "C" sqllf_lob_file* sqluSlotLobFile(void* slot) {
    return reinterpret_cast<sqllf_lob_file*>(static_cast<uint8_t*>(slot) + kLobFileAt);
}

// ------------------------------------------------------------ end of input

namespace {

// -3005 when interrupted, then 3110 with the rows read (sqloltoa's text).
// `takeWrite` says whether the result of writing 3110 becomes the result.
int endOfText(sqluTextReaderCommon* state, const char* routine, bool (*takeWrite)(int written, bool interrupted)) {
    TextReport report(state, routine, kTraceEnd);
    int result = 0;
    const bool interrupted =
        state->loadCommon && __atomic_load_n(&state->loadCommon->interrupted, __ATOMIC_ACQUIRE) == 1;
    if (interrupted) {
        report.say(kInterrupted);
        result = kInterrupted;
    }
    char rows[24];
    (void)sqloltoa(long(state->rowNumber), rows);
    const uint16_t length = uint16_t(std::strlen(rows));
    const char* token = rows;
    const int written = sqlulumw(state->loadCommon, kRowsRead, 1, &length, &token, routine, state->sqlca, 1);
    if (takeWrite(written, interrupted)) result = written;
    if (SQLT_WANTS_EXIT(SQLU_COMPONENT)) sqltExit(kTraceEnd, result);
    return result;
}

}  // namespace

extern "C" int sqluicre(sqluTextReaderCommon* state) {
    return endOfText(state, "SQLUICRE", [](int written, bool interrupted) { return written != 0 && !interrupted; });
}

extern "C" int sqluiare(sqluTextReaderCommon* state) {
    return endOfText(state, "SQLUIARE", [](int written, bool) { return written < 0; });
}
