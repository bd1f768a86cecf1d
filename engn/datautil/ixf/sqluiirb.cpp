// sqluiirb: the column matching of IXF input. Once, before the first row,
// every target column gets the IXF column that feeds it, the check that
// the two are compatible, and its plan in the work area: where its value
// lies in the data areas, its length prefix and null indicator, a private
// copy or a code-page conversion, its large-object header, its lengths.
// sqluiirbSetLobHeader fills such a header.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "ixfpipe.h"
#include "ixfreport.h"
#include "kvtnumbers.h"
#include "sqldlob.h"
#include "sqlocp.h"
#include "sqlucodepage.h"
#include "sqluitext.h"
#include "sqlzkrcb.h"

namespace {

using namespace ixf;

constexpr const char* kRoutine = "SQLUIIRB";
constexpr uint32_t kTraceMatch = traceId(1914);
// The sign carries the meaning: a negative code ends the matching, a positive one is a warning
// that lets the remaining columns go on.
constexpr int32_t kBadMethod = -3032, kNoEntries = -3046, kTooManyEntries = 3102;
constexpr int32_t kNoColumnWarn = 3166, kNoColumn = -3086, kInvalidWarn = 3167, kInvalid = -3087,
                  kIncompatibleWarn = 3168, kIncompatible = -3088, kCodePages = 3169;
constexpr int32_t kNoMemory = -3011, kInterrupted = -3005;
// The first lengths that take the long type: 32672 bytes stay 448 and 32673 become 456; 16336
// characters stay 464 and 16337 become 472.
constexpr int32_t kLongLimit = 32673, kGraphicLongLimit = 16337;
constexpr uint32_t kLongVarcharMax = 32700, kLongVargraphicMax = 16350;
// A header of kind 1: the header and the data's address behind it.
constexpr size_t kMemoryHeader = SQLU_LOB_HEADER_SIZE + sizeof(void*);

// ------------------------------------------------ compatibility and plans

enum class Lengths { None, Character, Graphic, Date, Time, Stamp };
// None skips the check, Single compares the column with the target's t1, and Double refuses a
// column that has a single-byte code page.
enum class CodePages { None, Single, Double };

// One row of the compatibility table: the targets it serves, the IXF types
// it accepts (0 ends the list), the plan of the short sources (452, 468,
// 448, 464) and of the others, the length conditions, the code-page rule,
// and whether graphic sources only go into a target without single-byte
// code page.
struct Compatibility {
    // An inclusive range, not two alternatives: {0, 5} serves the types 0 to 5.
    int16_t targets[2];
    // Even codes, since the matcher drops the low bit of the file's type first. The longest list
    // has 9 + 6 = 15 entries, which leaves one place for the closing 0.
    int16_t sources[16];
    int16_t shortPlan;
    // A plan of 404, 408 or 412 is what makes retype put a large-object source behind a memory
    // header; with 452 or 468 the value keeps its 4-byte prefix and no header.
    int16_t longPlan;
    Lengths lengths;
    CodePages codePages;
    bool graphicOnlyUnbound;
};

#define SQLU_CHAR_SOURCES 452, 448, 456, 408, 404, 412, 468, 464, 472
#define SQLU_FILE_SOURCES 916, 920, 924, 960, 964, 968
// The target ranges do not overlap, so the order of the rows has no effect on which one is found.
constexpr Compatibility kCompatibility[] = {
    {{0, 5}, {500, 496, 492, 480, 484}, 496, 496, Lengths::None, CodePages::None, false},
    {{270, 270}, {396}, 396, 396, Lengths::None, CodePages::Single, false},
    {{256, 257}, {SQLU_CHAR_SOURCES}, 452, 452, Lengths::Character, CodePages::Single, true},
    {{512, 513}, {SQLU_CHAR_SOURCES}, 468, 468, Lengths::Graphic, CodePages::Double, false},
    {{261, 261}, {384, 452, 448, 456}, 384, 384, Lengths::Date, CodePages::None, false},
    {{262, 262}, {388, 452, 448, 456}, 384, 384, Lengths::Time, CodePages::None, false},
    {{263, 263}, {392, 452, 448, 456}, 384, 384, Lengths::Stamp, CodePages::None, false},
    {{260, 260}, {SQLU_CHAR_SOURCES}, 452, 408, Lengths::Character, CodePages::Single, true},
    {{265, 265}, {SQLU_CHAR_SOURCES, SQLU_FILE_SOURCES}, 452, 408, Lengths::Character, CodePages::Single, true},
    {{514, 514}, {SQLU_CHAR_SOURCES}, 468, 412, Lengths::Graphic, CodePages::Double, false},
    {{515, 515}, {SQLU_CHAR_SOURCES, SQLU_FILE_SOURCES}, 468, 412, Lengths::Graphic, CodePages::Double, false},
    {{264, 264}, {SQLU_CHAR_SOURCES, SQLU_FILE_SOURCES}, 452, 404, Lengths::Character, CodePages::None, false},
};
#undef SQLU_CHAR_SOURCES
#undef SQLU_FILE_SOURCES

// A target type in no row gives null, which the matcher reports as incompatible.
const Compatibility* rowOf(uint32_t target) {
    for (const Compatibility& row : kCompatibility)
        if (int32_t(target) >= row.targets[0] && int32_t(target) <= row.targets[1]) return &row;
    return nullptr;
}
bool accepts(const Compatibility& row, int32_t source) {
    for (int16_t s : row.sources)
        if (s == source) return true;
    return false;
}
bool isFileSource(int32_t t) { return t >= 916 && t <= 969; }
bool isGraphicSource(int32_t t) { return t == 468 || t == 464 || t == 472 || t == 412; }
// Decides between a row's two plans. 456 and 472 are not in this list and so follow the long plan.
bool isShortSource(int32_t t) { return t == 452 || t == 468 || t == 448 || t == 464; }
// Targets for which a long varying source is handed over behind a header instead of in place.
bool isLongTarget(uint32_t t) { return t == 260 || t == 514 || t == 264 || t == 265 || t == 515; }
bool isGraphicTarget(uint32_t t) { return t >= 512 && t <= 515; }

// The length conditions of a source into its target (max: the target's
// length in the file's units, characters for graphic targets).
bool lengthsFit(Lengths rule, int32_t source, int64_t length, int64_t max, bool noCheck) {
    // Only the fixed-length sources 452 and 468 are measured against the target's maximum. noCheck
    // lifts the character and graphic rules but not those for dates, times and timestamps.
    switch (rule) {
    case Lengths::None: return true;
    case Lengths::Character:
        if (noCheck) return true;
        // A 468 length counts two-byte characters: 10 of them need a target of 20 bytes.
        return source == 452 ? length <= max : source == 468 ? 2 * length <= max : true;
    case Lengths::Graphic:
        if (noCheck) return true;
        // Bytes going into characters must pair up: with max 10, a length of 20 fits, while 19 and
        // 22 do not.
        return source == 452 ? (length % 2 == 0 && length <= 2 * max) : source == 468 ? length <= max : true;
    // A varying source has just a lower bound here, because its declared length may exceed that of
    // the value it holds.
    case Lengths::Date: return source == 452 ? length >= 8 && length <= 10 : source == 448 ? length >= 8 : true;
    case Lengths::Time: return source == 452 ? length >= 4 && length <= 8 : source == 448 ? length >= 4 : true;
    case Lengths::Stamp: return source == 452 ? length >= 16 && length <= 26 : source == 448 ? length >= 16 : true;
    }
    return false;
}

// ------------------------------------------------------------ the matcher

struct Target {
    int32_t b;                // the target column, from 0
    uint32_t type;            // its internal type
    int64_t max;              // its length, or large-object maximum (characters for graphic)
    int64_t bytes;            // its length in bytes
    // Both are 0 when the caller passes no code-page arrays; t1 of 0 lets character data in
    // without a code-page check.
    uint32_t t1, t2;          // its code pages
};

// Plans one target column per call of column(). The checks come first and setUp last, because
// setUp takes entries in the work area's copy, conversion and fix lists that are not given back.
// The object holds the settings common to the columns, while the results go into values_ and the
// arrays of wa_.
class Matcher {
public:
    Matcher(Uiiwa* wa, const SQLD_TCB* table, sqlz_value* values, const uint32_t* t1, const uint32_t* t2,
            bool report, Reporter& reporter)
        : wa_(wa), table_(table), values_(values), t1_(t1), t2_(t2), report_(report), say_(reporter) {
        const sqluCodePageBlock* cp = codePages(wa);
        noCheck_ = wa->loadCommon && wa->loadCommon->fileTypeMods && wa->loadCommon->fileTypeMods->noCheckLengths;
        f_ = expansion(cp);
    }

    // One target column; the column's result (0, a warning or a code).
    int column(int32_t b, int32_t c) {
        // c is the index of the IXF column chosen for target b, or negative when the selection
        // found none.
        Target t = targetOf(b);
        uint32_t* flags = flagsOf(b);
        // Tested before c, so a column marked as not read is set to null without a message, even
        // if it has no source.
        if (flags && (*flags & SQLU_COLUMN_NOT_READ)) return loadAsNull(b, 0);
        if (c < 0) return missing(b, flags, kNoColumnWarn, kNoColumn, false);
        const IxfColumn& col = wa_->columns[c];
        if (col.notLoadable == -1) return missing(b, flags, kInvalidWarn, kInvalid, false);
        // Nullability comes from col.nullable, so the low bit of the type is dropped: 449 is
        // handled as 448.
        const int32_t source = col.typeCode & ~1;
        const Compatibility* row = rowOf(t.type);
        bool convert = false;
        int warned = 0;
        // The order matters: row may be null, and the && keeps the later tests from using it then.
        bool fits = row && accepts(*row, source) && lengthsFit(row->lengths, source, col.length, t.max, noCheck_);
        if (fits && row->graphicOnlyUnbound && (isGraphicSource(source) || source == 924 || source == 968) && t.t1)
            fits = false;
        // Left to the end because it can report a code-page warning of its own; a column already
        // refused should not add that message.
        if (fits) fits = codePagesFit(*row, col, t, b, source, &convert, &warned);
        if (!fits) return incompatible(b, flags, col, warned);
        const int16_t plan = isShortSource(source) ? row->shortPlan : row->longPlan;
        const int rc = setUp(t, c, col, source, plan, convert);
        return rc ? rc : warned;
    }

private:
    Target targetOf(int32_t b) const {
        const SQLD_COLUMN& column = table_->columns[b];
        // A negative length in the descriptor counts as 0.
        Target t{b, column.type, column.length > 0 ? column.length : 0, 0, t1_ ? t1_[b] : 0, t2_ ? t2_[b] : 0};
        const uint32_t lob = table_->lobColumns ? table_->lobColumns[b].maxLength : 0;
        // The table's descriptor counts graphic lengths in bytes, the file
        // in characters; long targets use their fixed maximum.
        if (t.type == 260) t.max = kLongVarcharMax;
        else if (t.type == 514) t.max = kLongVargraphicMax;
        else if (t.type == 264 || t.type == 265) t.max = lob;
        else if (t.type == 515) t.max = lob / 2;
        else if (t.type == 512 || t.type == 513) t.max = t.max / 2;
        // For type 512 with a descriptor length of 20, max is 10 characters and bytes is 20 again.
        // setUp compares against bytes to see whether a fixed value is too long.
        t.bytes = isGraphicTarget(t.type) ? 2 * t.max : t.max;
        return t;
    }
    uint32_t* flagsOf(int32_t b) const {
        sqluColumnFlags* flags = wa_->loadCommon ? wa_->loadCommon->columnFlags : nullptr;
        return flags ? &flags[b].flags : nullptr;
    }

    // The value is null in every row: the work area's dummy, no plan.
    int loadAsNull(int32_t b, int rc) {
        sqlz_value& v = values_[b];
        v.data = wa_->nullArea;
        v.flags = uint16_t(v.flags | SQLZ_VALUE_NULL);
        v.length = 0;
        // Clearing these entries leaves no indicator, prefix or descriptor behind. sourceColumn is
        // not touched and keeps the -1 that sqluiirb preset.
        wa_->nullIndicator[b] = nullptr;
        wa_->prefixSize[b] = wa_->presetLength[b] = wa_->sourceLength[b] = 0;
        wa_->lobDescriptor[b] = nullptr;
        return rc;
    }
    // No IXF column, or an invalid one: a column left out, or one that may
    // be null, is null with the warning; any other ends the load.
    int missing(int32_t b, uint32_t* flags, int32_t warning, int32_t error, bool withName, const IxfColumn* col = nullptr) {
        // withName requires col; callers without a column leave both at their defaults. The number
        // reported counts from 0, as b does.
        char number[16];
        const int n = std::snprintf(number, sizeof number, "%d", b);
        uint16_t lengths[2] = {uint16_t(n), 0};
        const char* tokens[2] = {number, nullptr};
        if (withName) {
            lengths[1] = nameLength(*col);
            tokens[1] = col->name;
        }
        int32_t code = error;
        // Omittable is tested before nullable, since it also marks the column as not read in the
        // load's own flags; a later look at this column then stops at the first test of column().
        // Without flags the error stands.
        if (flags && (*flags & SQLU_COLUMN_OMITTABLE)) {
            *flags |= SQLU_COLUMN_NOT_READ;
            code = warning;
        } else if (flags && (*flags & SQLU_COLUMN_NULLABLE)) {
            code = warning;
        }
        say_.say(code, withName ? 2 : 1, lengths, tokens);
        return loadAsNull(b, code);
    }
    int incompatible(int32_t b, uint32_t* flags, const IxfColumn& col, int) {
        return missing(b, flags, kIncompatibleWarn, kIncompatible, true, &col);
    }
    // The name is a fixed-width field without a terminator: its length is capped at the array's
    // size, then trailing blanks are cut for the message.
    static uint16_t nameLength(const IxfColumn& col) {
        uint16_t n = std::min<uint16_t>(col.nameLength, SQLU_IXF_NAME_SIZE);
        while (n > 0 && col.name[n - 1] == ' ') --n;
        return n;
    }
    void sayCodePages(int32_t b, const IxfColumn& col) {
        char number[16];
        const int n = std::snprintf(number, sizeof number, "%d", b);
        // The name comes first and the number second here, the reverse of the order in missing().
        const uint16_t lengths[2] = {nameLength(col), uint16_t(n)};
        const char* tokens[2] = {col.name, number};
        say_.say(kCodePages, 2, lengths, tokens);
    }

    // The code-page rules: compatible or not, and whether to convert.
    bool codePagesFit(const Compatibility& row, const IxfColumn& col, const Target& t, int32_t b, int32_t source,
                      bool* convert, int* warned) {
        const sqluCodePageBlock* cp = codePages(wa_);
        const uint32_t c1 = col.singleByteCodePage, c2 = col.doubleByteCodePage;
        const bool file = isFileSource(source);
        // Asks whether one code page can be turned into the other. A file source is accepted
        // without conversion, as its data stay in the file. With substitution the pair is accepted
        // too, but converted only if utf8Converts is set; any other answer is reported and refuses
        // the column.
        auto ask = [&](uint32_t from, uint32_t to, bool utf8Converts) {
            const int rc = sqlocpin(from, to, 0);
            if (rc == 0) {
                *convert = !file;
                return true;
            }
            if (rc == SQLO_CP_SUBSTITUTED) {
                *convert = utf8Converts && !file;
                return true;
            }
            sayCodePages(b, col);
            *warned = kCodePages;
            return false;
        };
        switch (row.codePages) {
        case CodePages::None:
            return true;
        case CodePages::Single:
            // A target without a code page, or a load that accepts code pages as they are, takes
            // the bytes unconverted.
            if (t.t1 == 0 || wa_->acceptCodePages == 1) return true;
            // Equal pages need no conversion; a column with no double-byte page does not conflict
            // with the target's.
            if (c1 == t.t1 && (c2 == t.t2 || c2 == 0)) return true;
            // The target has a code page but the column names none, so there is nothing to convert
            // from.
            if (c1 == 0) {
                sayCodePages(b, col);
                *warned = kCodePages;
                return false;
            }
            // The load's code-page pair takes precedence over the column's own pair when the block
            // exists.
            return ask(cp ? cp->inputCodePage : c1, cp ? cp->databaseCodePage : t.t1, false);
        case CodePages::Double: {
            if (c1 != 0) return false;
            // The fixed and varying graphic targets are held to the database's double-byte page,
            // the long ones to the page given for the target.
            const uint32_t want = (t.type == 512 || t.type == 513) ? (cp ? cp->databaseDoubleByte : 0) : t.t2;
            if (wa_->acceptCodePages == 1 || c2 == want || c2 == 0) return true;
            const bool utf8 = (t.type == 512 || t.type == 513) && cp && cp->inputCodePage == 1208;
            return ask(cp ? cp->inputDoubleByte : c2, cp ? cp->databaseDoubleByte : want, utf8);
        }
        }
        return false;
    }

    // The sizes of a value's copy (its bytes in the data area) and of its
    // private buffer (room for it converted).
    int64_t sourceSize(const IxfColumn& col) const { return sqluIxfValueSize(col.typeCode & ~1, col.length); }
    // Worst-case bytes of the private buffer, length prefix included but null indicator not. With
    // L = 10 and f_ = 3, a 452 needs 30 and a 448 needs 3 * 12 = 36; under a graphic plan they
    // need 20 and 24.
    int64_t convertedSize(const IxfColumn& col, int32_t plan) const {
        const int64_t L = col.length;
        const bool graphicPlan = plan == 468 || plan == 412;
        switch (col.typeCode & ~1) {
        case 452: return graphicPlan ? 2 * L : f_ * L;
        case 448: case 456: return graphicPlan ? 2 * L + 4 : f_ * (L + 2);
        case 468: return 4 * L;
        case 464: case 472: return 4 * L + 4;
        case 404: return graphicPlan ? 2 * L + 8 : L + 4;
        case 408: return graphicPlan ? 2 * L + 8 : f_ * (L + 4);
        case 412: return 4 + 2 * L;
        default: return sourceSize(col);
        }
    }

    // Reports the shortage itself, so that callers just pass kNoMemory on. The block belongs to
    // the work area and is not freed here.
    void* block(size_t size) {
        void* p = sqluIxfBlock(wa_, size);
        if (!p) say_.say(kNoMemory);
        return p;
    }

    // The value of a compatible column: its place, copy and conversion,
    // length, re-typing, internal type and lengths.
    int setUp(const Target& t, int32_t c, const IxfColumn& col, int32_t source, int16_t plan, bool convert) {
        const int32_t b = t.b;
        sqlz_value& v = values_[b];
        // Counted before the test for a copy: the first target fed by a column reads it in place,
        // the second sees a count of 2 and gets its own buffer. Without report_ nothing is
        // counted, and only a conversion causes a copy.
        if (report_) ++wa_->columnUses[c];
        wa_->sourceColumn[b] = c;
        wa_->targetType[b] = uint16_t(t.type);
        const bool copy = (report_ && wa_->columnUses[c] > 1) || convert;
        const bool nullable = col.nullable == 1;
        // Record number and position both count from 1: position 1 is the first byte of the area.
        uint8_t* place = wa_->dataRecords[col.dataRecordNumber - 1].area + col.position - 1;
        uint8_t* data = place;
        int64_t room = 0;
        if (copy) {
            room = convertedSize(col, plan);
            // The 2 extra bytes mirror the null indicator in front of a nullable value, so that
            // v.data is found by the same + 2 in the buffer and in the data area.
            auto* buffer = static_cast<uint8_t*>(block(size_t(room) + (nullable ? 2 : 0)));
            if (!buffer) return kNoMemory;
            data = buffer;
        }
        // The indicator is read from the data area even when the value is copied; it is not part
        // of the copy.
        wa_->nullIndicator[b] = nullable ? reinterpret_cast<int16_t*>(place) : nullptr;
        v.data = data + (nullable ? 2 : 0);
        v.flags = uint16_t(v.flags & ~SQLZ_VALUE_NULL);
        if (copy) {
            // k ties the lists together: the conversion entry below names its copy by this index.
            const int32_t k = wa_->copyCount++;
            wa_->copyNull[k] = wa_->nullIndicator[b];
            wa_->copySource[k] = place + (nullable ? 2 : 0);
            // Must be taken before retype runs, which may replace v.data with the address of a
            // header.
            wa_->copyTarget[k] = static_cast<uint8_t*>(v.data);
            // Capped so that the copy cannot run past the private buffer.
            wa_->copyLength[k] = int32_t(std::min(sourceSize(col), room));
            wa_->copyRoom[k] = int32_t(room);
            if (convert) {
                const int32_t n = wa_->conversionCount++;
                wa_->conversions[n] = UiiwaConversion{k, c, b};
                const sqluCodePageBlock* cp = codePages(wa_);
                wa_->conversionCodePage[n] = cp ? cp->inputCodePage : col.singleByteCodePage;
            }
        }
        // A converted value is bounded by the target: 10 characters with f_ = 3 give a room of 30,
        // and a target of 20 makes the length 20.
        int64_t length = convert ? std::min<int64_t>(room, t.max) : col.length;
        int32_t type = source;
        wa_->prefixSize[b] = 0;
        wa_->lobDescriptor[b] = nullptr;
        if (const int rc = retype(t, c, col, plan, convert, &type, &length)) return rc;
        type = internalType(type, col, convert, &length);
        v.type = uint16_t(type);
        // A value behind a header keeps the header's length.
        v.length = lobHeaded_ ? int16_t(SQLU_LOB_HEADER_SIZE) : int16_t(std::clamp<int64_t>(length, 0, INT16_MAX));
        // Nonzero only for a fixed value longer than its target: 30 bytes into a 256 of 20 store
        // 30, while 15 bytes store 0.
        wa_->sourceLength[b] = (type == 256 || type == 512) && length > t.bytes ? int32_t(length) : 0;
        wa_->presetLength[b] = v.length;
        wa_->targetMaxLength[b] = int32_t(std::min<int64_t>(t.max, INT32_MAX));
        // Cleared here because the same Matcher goes on to the next column.
        lobHeaded_ = false;
        return 0;
    }

    // The re-typing rules by IXF type (step 4).
    int retype(const Target& t, int32_t c, const IxfColumn& col, int16_t plan, bool convert, int32_t* type,
               int64_t* length) {
        const int32_t b = t.b;
        sqlz_value& v = values_[b];
        const bool fileDbcs = wa_->fileDoubleByteCodePage != 0;
        // Notes a length prefix whose unit differs between file and target; kind 1 is bytes to
        // characters and kind 2 the reverse. It must run before memoryHeader, as it takes the
        // prefix's address from v.data, which the header then replaces.
        auto graphicFix = [&](int32_t kind) {
            const int32_t g = wa_->graphicFixCount++;
            wa_->graphicFixNull[g] = wa_->nullIndicator[b];
            wa_->graphicFixLength[g] = static_cast<uint16_t*>(v.data);
            wa_->graphicFixKind[g] = kind;
        };
        // Puts a header between the value and its reader: the header keeps the data's address and
        // v.data points to the header. The type becomes the target's own, which internalType
        // passes through unchanged.
        auto memoryHeader = [&]() {
            auto* h = static_cast<sqllf_cso*>(block(kMemoryHeader));
            if (!h) return kNoMemory;
            lobHeaded_ = true;
            wa_->lobHeaded[b] = 1;
            *type = int32_t(t.type);
            return sqluiirbSetLobHeader(wa_, c, h, &v.data, &v.length, t.t1, t.t2, 1, int32_t(t.type));
        };
        (void)convert;
        switch (*type) {
        case 500: *length = 2; break;
        case 496: *length = 4; break;
        case 492: *length = 8; break;
        case 480: *length = col.length; break;
        // Length in the low byte and scale in the high one: 15 with scale 2 gives 15 + 512 = 527.
        case 484: *length = int64_t(col.length & 0xFF) | int64_t(col.scale & 0xFF) << 8; break;
        case 384: *length = 10; break;
        case 388: *length = 8; break;
        case 392: *length = 26; break;
        case 452:
            // 20 bytes become 10 characters of type 468; internalType doubles them back to 20
            // bytes for type 512 if there is no conversion.
            if (fileDbcs && plan == 468) {
                *type = 468;
                *length /= 2;
            }
            break;
        case 448: case 456:
            wa_->prefixSize[b] = 2;
            // The type is chosen from the byte length, before the halving. An odd length rounds
            // up: 7 bytes count as 4 characters.
            if (fileDbcs && plan == 468) {
                *type = *length >= kLongLimit ? 472 : 464;
                *length = (*length + 1) / 2;
                graphicFix(1);
            } else {
                *type = *length >= kLongLimit ? 456 : 448;
            }
            if (*type == 456 && isLongTarget(t.type)) return memoryHeader();
            break;
        case 468:
            // The characters are handed on as plain bytes, hence twice the length.
            if (!fileDbcs || plan != 468) {
                *length *= 2;
                *type = 452;
            }
            break;
        case 464: case 472:
            wa_->prefixSize[b] = 2;
            if (!fileDbcs) {
                *length *= 2;
                *type = *length >= kLongLimit ? 456 : 448;
            } else if (plan == 468) {
                *type = *length >= kGraphicLongLimit ? 472 : 464;
            } else {
                *length *= 2;
                *type = *length >= kLongLimit ? 456 : 448;
                graphicFix(2);
            }
            // Whether a value is long was decided just above in the unit of its new type: 16337
            // characters make 32674 bytes and so 456.
            if ((*type == 472 || *type == 456) && isLongTarget(t.type)) return memoryHeader();
            break;
        case 916: case 920: case 924: case 960: case 964: case 968: {
            // The value names a file: the spare descriptor holds the header
            // and its file record; the data stay in the file.
            auto* h = static_cast<sqllf_cso*>(block(SQLU_LOB_FILE_SLOT));
            if (!h) return kNoMemory;
            (void)sqluiirbSetLobHeader(wa_, c, h, nullptr, nullptr, t.t1, t.t2, 3, int32_t(t.type));
            wa_->lobDescriptor[b] = h;
            *type = int32_t(t.type);
            break;
        }
        case 404: case 408: case 412:
            wa_->prefixSize[b] = 4;
            // Into a short target the value stays where it is, behind its 4-byte prefix, under the
            // target's type.
            if (plan == 404 || plan == 408 || plan == 412) return memoryHeader();
            *type = int32_t(t.type);
            break;
        default:
            break;
        }
        return 0;
    }

    // IXF type into the internal type code; internal codes stay.
    static int32_t internalType(int32_t type, const IxfColumn& col, bool convert, int64_t* length) {
        // The IXF codes listed here and the internal codes do not overlap, so a type that retype
        // already set to the target's reaches the default and stays.
        switch (type) {
        case 384: case 388: case 392: case 452: return 256;
        case 396: return 270;
        case 404: return 264;
        case 408: return 265;
        case 412: return 515;
        case 448: return 257;
        case 456: return 260;
        case 464: return 513;
        case 468:
            if (!convert) *length *= 2;
            return 512;
        case 472: return 514;
        // The column's length tells the two floating types apart: 8 gives 3, anything else 4.
        case 480: return col.length == 8 ? 3 : 4;
        case 484: return 2;
        case 492: return 5;
        case 496: return 1;
        case 500: return 0;
        default: return type;
        }
    }

    Uiiwa* wa_;
    const SQLD_TCB* table_;
    sqlz_value* values_;
    const uint32_t* t1_;
    const uint32_t* t2_;
    // Also turns on the counting of column uses in setUp, and with it the copies for columns used
    // more than once.
    bool report_;
    Reporter& say_;
    bool noCheck_ = false;
    // Bytes that one input byte may need after conversion, at least 1.
    int64_t f_ = 1;
    // Carries word from retype to setUp, within one column, that v.data now points to a header.
    bool lobHeaded_ = false;
};

// The IXF column of target b by the selection, or -1.
int32_t ixfColumnOf(const Uiiwa* wa, const sqluColumnSelection* s, int32_t b, int32_t entries) {
    const char method = s ? char(s->method) : 'D';
    // Without a selection, or with method D, columns pair up by position; targets beyond the
    // file's last column get -1.
    if (method == 'D' || method == 'd') return b < wa->ixfColumnCount ? b : -1;
    if (b >= entries) return -1;
    const sqluColumnSelectionEntry& e = s->entries[b];
    // Positions in the selection count from 1: value 3 means index 2, while 0 or a number past the
    // last column gives -1.
    if (method == 'P' || method == 'p') return e.value >= 1 && e.value <= wa->ixfColumnCount ? e.value - 1 : -1;
    for (int32_t c = 0; c < wa->ixfColumnCount; ++c) {
        const IxfColumn& col = wa->columns[c];
        // For names, value is the name's length and must equal the column's stored length exactly,
        // blanks included. The sign is tested before the cast to size_t. Of two columns with the
        // same name the first is taken.
        if (e.value >= 0 && col.nameLength == uint16_t(e.value) && std::memcmp(col.name, e.name, size_t(e.value)) == 0)
            return c;
    }
    return -1;
}

}  // namespace

int64_t ixf::expansion(const sqluCodePageBlock* cp) {
    if (!cp) return 1;
    // With neither factor set, the pair's own factor is rounded up, so 1.5 gives 2. Otherwise a
    // factor that is not positive counts as 1: 0 and 3 give 3.
    if (cp->expansionFactor1 <= 0 && cp->expansionFactor2 <= 0)
        return std::max<int64_t>(1, int64_t(std::ceil(sqluCodepageExpansionFactor(cp->inputCodePage, cp->databaseCodePage))));
    return int64_t(std::max(cp->expansionFactor1, 1)) * std::max(cp->expansionFactor2, 1);
}

// Fills a header with a single piece, which points to data in memory for kind 1 and to a file
// record otherwise. The caller's block must have the full size that the memset below clears for
// its kind.
extern "C" int sqluiirbSetLobHeader(Uiiwa* wa, int32_t ixfColumn, sqllf_cso* header, void** dataSlot,
                                    int16_t* lengthSlot, uint32_t targetSingle, uint32_t targetDouble, int32_t kind,
                                    int32_t type) {
    const sqluCodePageBlock* cp = codePages(wa);
    const IxfColumn& col = wa->columns[ixfColumn];
    const int32_t source = col.typeCode & ~1;
    const bool graphic = type == 514 || type == 515;
    std::memset(header, 0, kind == 3 ? SQLU_LOB_FILE_SLOT : kMemoryHeader);
    sqllf_cso_piece* piece = sqllfFirstPiece(header);
    header->count = 1;
    // The value's code page in the database: a graphic target's
    // double-byte page, a character target's database page, binary 0.
    uint32_t database = 0;
    if (cp && graphic) database = cp->databaseDoubleByte;
    else if (cp && (targetSingle || targetDouble)) database = cp->databaseCodePage;
    uint32_t file = 0;
    // A column with neither code page leaves the file's page at 0.
    if (col.singleByteCodePage || col.doubleByteCodePage) {
        const uint32_t s1 = cp ? cp->inputSingleByte : col.singleByteCodePage;
        const uint32_t s2 = cp ? cp->inputDoubleByte : col.doubleByteCodePage;
        if (source == 412 || source == 472) file = s2;
        else if (source == 924 || source == 968) file = s2 == 13488 ? s1 : s2;
        else file = cp ? cp->inputCodePage : s1;
    }
    header->codepage = uint16_t(database);
    piece->codepage = uint16_t(file);
    piece->partition = sqlz_krcbp ? sqlz_krcbp->nodeNumber : 0;
    if (kind == 1) {
        piece->kind = SQLLF_CSO_MEMORY;
        piece->extra = sizeof(void*);
        if (dataSlot) {
            // The slot's old data address is saved in the header before the slot is overwritten;
            // the other order would make the header point to itself.
            std::memcpy(sqllfPieceExtra(piece), dataSlot, sizeof(void*));
            *dataSlot = header;
        }
    } else {
        piece->kind = SQLLF_CSO_FILE;
        // The piece stores the address of the file record, which lies in the same slot, so the
        // block must not be moved afterwards.
        piece->extra = 16;
        sqllf_lob_file* record = sqluSlotLobFile(header);
        std::memcpy(sqllfPieceExtra(piece), &record, sizeof record);
        if (dataSlot) *dataSlot = header;
    }
    if (lengthSlot) *lengthSlot = SQLU_LOB_HEADER_SIZE;
    return 0;
}

// Checks the selection, allocates the per-column arrays, then runs the matcher over the targets.
// The copy, conversion and fix counters in wa are not reset here, so they must start at zero.
extern "C" int sqluiirb(const SQLD_TCB* table, sqlz_value* values, const sqluColumnSelection* selection,
                        const uint32_t* targetSingle, const uint32_t* targetDouble, Uiiwa* wa, void* dlDefaults,
                        SQLO_MEM_POOL pool, int32_t count, struct sqlca* ca, int32_t report) {
    if (!wa->sqlca) wa->sqlca = ca;
    Reporter say(wa, kRoutine, kTraceMatch);
    (void)pool;  // the work area's blocks come from its own pool
    wa->dlDefaults = dlDefaults;
    wa->rowPlan = nullptr;  // the rows' quick plan follows this matching
    const char method = selection ? char(selection->method) : 'D';
    int32_t entries = count;
    // Other methods are refused here, which lets ixfColumnOf treat whatever is not D or P as a
    // match by name.
    if (method != 'D' && method != 'd') {
        if (method != 'P' && method != 'p' && method != 'N' && method != 'n') {
            say.say(kBadMethod);
            return say.finish(kBadMethod);
        }
        entries = selection->count;
        if (entries < 1) {
            say.say(kNoEntries);
            return say.finish(kNoEntries);
        }
    }
    int result = 0;
    // Surplus entries bring a warning and are ignored; the matching still runs.
    if (entries > count) {
        say.say(kTooManyEntries);
        result = kTooManyEntries;
        entries = count;
    }
    // The per-column arrays hold max(IXF columns, table columns) entries.
    count = std::min<int32_t>({count, table->columnCount, std::max(wa->ixfColumnCount, wa->tableColumnCount)});
    const size_t slots = size_t(std::max(std::max(wa->ixfColumnCount, wa->tableColumnCount), 1));
    wa->sourceColumn = static_cast<int32_t*>(sqluIxfBlock(wa, slots * sizeof(int32_t)));
    wa->copyRoom = static_cast<int32_t*>(sqluIxfBlock(wa, slots * sizeof(int32_t)));
    wa->lobHeaded = static_cast<uint8_t*>(sqluIxfBlock(wa, slots));
    wa->targetType = static_cast<uint16_t*>(sqluIxfBlock(wa, slots * sizeof(uint16_t)));
    if (!wa->sourceColumn || !wa->copyRoom || !wa->lobHeaded || !wa->targetType) {
        say.say(kNoMemory);
        return say.finish(kNoMemory);
    }
    // -1 marks a target without a source and is replaced in setUp.
    for (size_t i = 0; i < slots; ++i) wa->sourceColumn[i] = -1;
    Matcher matcher(wa, table, values, targetSingle, targetDouble, report != 0, say);
    for (int32_t b = 0; b < count && result >= 0; ++b) {
        const int rc = matcher.column(b, ixfColumnOf(wa, selection, b, entries));
        // The first warning is kept, yet an error still replaces it: 3166 followed by 3168 returns
        // 3166, and a later -3088 returns -3088 and ends the loop.
        if (rc < 0 || (rc > 0 && result == 0)) result = rc;
        // An interrupt replaces a warning already held and, being negative, ends the loop.
        if (result >= -6 && interrupted(wa)) {
            say.say(kInterrupted);
            result = kInterrupted;
        }
    }
    return say.finish(result);
}
