// The values of a complete IXF row made ready by the column matcher's plan:
// every value checked against the bytes its record delivered, preset
// lengths and null flags, character counts made byte counts, copies and
// code-page conversions, graphic fixes, then per column its large-object
// header or LOB file, prefix, float zero, packed sign, over-long text and
// DATALINK; a rejected row is put back as it was.
#include "ixfvalues.h"

#include <algorithm>
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <cstdlib>

#include "ixfpipe.h"
#include "ixfdigits.h"
#include "ixfrowplan.h"
#include "kvtnumbers.h"
#include "sqldlob.h"
#include "sqldz.h"
#include "sqlnls.h"
#include "sqlocp.h"
#include "sqlucodepage.h"
#include "sqluitext.h"
#include "sqlutext.h"
#include "sqlz.h"

namespace ixf {
namespace {

constexpr int32_t kRejected = 3108, kCut = 3125, kOddGraphic = 3330, kLobNull = 3511, kLobMissing = 3512,
                  kDatalinkNull = 3133, kDatalinkRefused = 3134, kTooLong = -433, kDamaged = -3091;
constexpr size_t kLocationRecord = 268;

uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }
uint32_t get32(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8 | p[2] << 16 | uint32_t(p[3]) << 24); }
void put16(uint8_t* p, uint32_t v) { p[0] = uint8_t(v), p[1] = uint8_t(v >> 8); }
void put32(uint8_t* p, uint32_t v) { for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i)); }
int16_t indicatorAt(const int16_t* p) {
    int16_t v = 0;
    if (p) std::memcpy(&v, p, sizeof v);
    return v;
}
bool isLargeObject(uint32_t t) { return t == 264 || t == 265 || t == 515; }

// What one row's work needs: the work area, the values, the row id and
// the row-warnings flag, the result so far.
struct Row {
    Uiiwa* wa;
    Reporter& report;
    sqlz_value* values;
    int32_t count;
    int result = 0;
    char id[48] = {};

    // The row id, made when a message first needs it.
    const char* rowId();

    bool rejected() const { return result == kRejected || result < 0; }
    void keep(int rc) {
        if (rc < 0 || rc == kRejected) result = rc;
        else if (rc > 0 && result == 0) result = rc;
    }
    int32_t rowWarnings() const {
        const sqluFileTModOptions* m = wa->loadCommon ? wa->loadCommon->fileTypeMods : nullptr;
        return m ? m->rowWarnings : 1;
    }
    // A row message: its tokens the row id (or an empty text) and the column.
    void say(int32_t code, bool withRowId, int32_t column) {
        char number[16];
        const char* rid = withRowId ? rowId() : "";
        const uint16_t lengths[2] = {uint16_t(std::strlen(rid)),
                                     uint16_t(std::snprintf(number, sizeof number, "%d", column + 1))};
        const char* tokens[2] = {rid, number};
        report.sayWith(code > 0 ? rowWarnings() : 1, code, 2, lengths, tokens);
    }
};

// The row id: the row number, with the input's number when the load has
// several inputs.
const char* Row::rowId() {
    if (id[0]) return id;
    const sqlulacb* agent = wa->loadCommon ? wa->loadCommon->pLoadACB : nullptr;
    const uint64_t n = uint64_t(uint32_t(wa->rowsRead));
    if (agent && agent->inputFileCount >= 2 && wa->formatter) {
        wa->formatter->rowIdWithFileNumber = 1;
        std::snprintf(id, sizeof id, "F%ld-%" PRIu64, long(wa->formatter->inputFileNumber), n);
    } else {
        std::snprintf(id, sizeof id, "%" PRIu64, n);
    }
    return id;
}

// The bytes a value takes in its record: the indicator, the prefix and the
// bytes the prefix counts. False when they do not end within what the
// record delivered, or a prefix counts more than the column holds.
bool valueDelivered(const Uiiwa* wa, const IxfColumn& col) {
    const UiiwaDataRecord& rec = wa->dataRecords[col.dataRecordNumber - 1];
    const uint64_t at = col.position - 1;
    const uint64_t end = std::min<uint64_t>(rec.delivered, rec.areaLength);
    uint64_t p = at;
    if (col.nullable == 1) {
        if (p + 2 > end) return false;
        if (indicatorAt(reinterpret_cast<const int16_t*>(rec.area + p)) == -1) return true;
        p += 2;
    }
    const int32_t type = col.typeCode & ~1;
    uint32_t prefix = 0, unit = 1;
    switch (type) {
    case 448: case 456: case 396: prefix = 2; break;
    case 464: case 472: prefix = 2, unit = 2; break;
    case 404: case 408: prefix = 4; break;
    case 412: prefix = 4, unit = 2; break;
    default: {
        // A file or locator value is text of the column's length.
        const uint64_t size = sqluIxfValueSize(type, col.length);
        return p + (type >= 916 ? std::min<uint64_t>(size, col.length) : size) <= end;
    }
    }
    if (p + prefix > end) return false;
    const uint64_t n = prefix == 2 ? get16(rec.area + p) : get32(rec.area + p);
    return n <= col.length && p + prefix + n * unit <= end;
}

int checkDelivered(Row& row) {
    Uiiwa* wa = row.wa;
    if (!wa->sourceColumn) return 0;
    for (int32_t b = 0; b < row.count; ++b) {
        const int32_t c = wa->sourceColumn[b];
        if (c < 0 || valueDelivered(wa, wa->columns[c])) continue;
        char text[128];
        std::snprintf(text, sizeof text, "IXF value outside its data record: row %s, column %d", row.rowId(), b + 1);
        (void)sqluReportErrToDiag(text, kDamaged, intptr_t(c), __LINE__, "sqluiirr");
        row.report.say(kDamaged);
        return kDamaged;
    }
    return 0;
}

// Steps 1 to 3: preset lengths and null flags, character counts of
// double-byte large objects made byte counts, the copies.
void presetAndCopy(Row& row) {
    Uiiwa* wa = row.wa;
    for (int32_t b = 0; b < row.count; ++b) {
        sqlz_value& v = row.values[b];
        if (wa->presetLength) v.length = int16_t(wa->presetLength[b]);
        if (const int16_t* indicator = wa->nullIndicator ? wa->nullIndicator[b] : nullptr)
            v.flags = uint16_t(indicatorAt(indicator) == -1 ? (v.flags | SQLZ_VALUE_NULL) : (v.flags & ~SQLZ_VALUE_NULL));
        else if (wa->sourceColumn && wa->sourceColumn[b] >= 0)
            // A value an earlier row made null (its LOB file, its DATALINK)
            // starts this row not null.
            v.flags = uint16_t(v.flags & ~SQLZ_VALUE_NULL);
    }
    const sqluCodePageBlock* cp = codePages(wa);
    if (cp && cp->databaseDoubleByte) {
        for (int32_t i = 0; i < wa->lengthFixCount; ++i) {
            const IxfColumn& col = wa->columns[wa->lengthFixColumns[i]];
            uint8_t* at = wa->dataRecords[col.dataRecordNumber - 1].area + col.position - 1 + (col.nullable == 1 ? 2 : 0);
            put32(at, uint32_t(std::min<uint64_t>(2ull * get32(at), UINT32_MAX)));
        }
    }
    for (int32_t k = 0; k < wa->copyCount; ++k)
        if (indicatorAt(wa->copyNull ? wa->copyNull[k] : nullptr) != -1)
            std::memcpy(wa->copyTarget[k], wa->copySource[k], size_t(wa->copyLength[k]));
}

// One conversion of copy k into target b (step 4): 0, 3125, or a rejection.
int convert(Row& row, const UiiwaConversion& e, uint32_t sourceCodePage) {
    Uiiwa* wa = row.wa;
    const IxfColumn& col = wa->columns[e.ixfColumn];
    const int32_t type = col.typeCode & ~1;
    const sqluCodePageBlock* cp = codePages(wa);
    const uint8_t* src = wa->copySource[e.copyIndex];
    uint8_t* dst = wa->copyTarget[e.copyIndex];
    uint32_t prefix = 0;
    uint64_t length = 0;
    switch (type) {
    case 448: case 456: case 396: prefix = 2, length = get16(src); break;
    case 464: case 472: prefix = 2, length = 2ull * get16(src); break;
    case 408: case 412: prefix = 4, length = get32(src); break;
    case 468: length = 2ull * col.length; break;
    default: length = col.length; break;
    }
    const bool graphic = type == 468 || type == 464 || type == 472 || type == 412;
    const uint32_t from = graphic ? (cp ? cp->inputDoubleByte : 0) : sourceCodePage;
    const uint32_t to = graphic ? (cp ? cp->databaseDoubleByte : 0) : (cp ? cp->databaseCodePage : 0);
    const uint64_t maxLength = uint64_t(std::max(wa->targetMaxLength[e.targetColumn], 0));
    uint64_t room;
    if (graphic) {
        room = std::min<uint64_t>(length * ((to == 13488 || to == 1200) ? 2 : 1), 2 * maxLength);
    } else {
        room = std::min<uint64_t>(length * uint64_t(expansion(cp)), maxLength);
    }
    // Never past the private buffer.
    room = std::min<uint64_t>(room, uint64_t(std::max<int64_t>(wa->copyRoom[e.copyIndex] - int64_t(prefix), 0)));
    length = std::min<uint64_t>(length, uint64_t(std::max<int64_t>(wa->copyLength[e.copyIndex] - int64_t(prefix), 0)));
    sqlz_value& v = row.values[e.targetColumn];
    uint64_t produced = 0;
    int rc = 0;
    if (from == 0 || from == to) {
        produced = std::min(room, length);
        std::memmove(dst + prefix, src + prefix, size_t(produced));
        if (room < length) {
            row.say(kCut, true, e.targetColumn);
            rc = kCut;
        }
    } else {
        SQLO_CPCV_OUTPUT out{};
        out.target = reinterpret_cast<char*>(dst + prefix);
        out.room = size_t(room);
        out.option24 = out.option25 = out.option26 = 1;
        const char* in = reinterpret_cast<const char*>(src + prefix);
        const int cv = (to == 13488 && (from == 954 || from == 964))
                           ? sqlnls_char2graph(&in, size_t(length), from, &out, nullptr)
                           : sqlocpcv(&in, size_t(length), from, to, 0, &out, nullptr);
        produced = room - out.room;
        if (sqluCpcvError(from, to, size_t(room), src + prefix, size_t(length), wa->loadCommon, "SQLUIIRR", cv,
                          wa->sqlca) != 0)
            return kRejected;
    }
    v.length = int16_t(std::min<uint64_t>(produced, INT16_MAX));
    switch (type) {
    case 448: case 456: case 396: put16(dst, uint32_t(produced)); break;
    case 464: case 472: put16(dst, uint32_t(produced / 2)); break;
    case 408: case 412: put32(dst, uint32_t(produced)); break;
    case 468: {
        unsigned char blank[2] = {0x00, 0x20};
        sqluGetDbcsBlank(blank, to, cp ? cp->databaseCodePage : 0);
        const uint64_t want = std::min<uint64_t>(2ull * col.length, room);
        for (; produced + 2 <= want; produced += 2) std::memcpy(dst + produced, blank, 2);
        v.length = int16_t(std::min<uint64_t>(produced, INT16_MAX));
        break;
    }
    default: break;
    }
    return rc;
}

void conversions(Row& row) {
    Uiiwa* wa = row.wa;
    for (int32_t n = 0; n < wa->conversionCount && !row.rejected(); ++n) {
        const UiiwaConversion& e = wa->conversions[n];
        if (indicatorAt(wa->copyNull ? wa->copyNull[e.copyIndex] : nullptr) == -1) continue;
        row.keep(convert(row, e, wa->conversionCodePage[n]));
    }
}

// Step 5: varying double-byte lengths between bytes and characters.
void graphicFixes(Row& row) {
    Uiiwa* wa = row.wa;
    const sqluCodePageBlock* cp = codePages(wa);
    if (!cp || !cp->databaseDoubleByte) return;
    for (int32_t g = 0; g < wa->graphicFixCount && !row.rejected(); ++g) {
        if (indicatorAt(wa->graphicFixNull[g]) == -1) continue;
        uint8_t* at = reinterpret_cast<uint8_t*>(wa->graphicFixLength[g]);
        const uint32_t n = get16(at);
        if (wa->graphicFixKind[g] == 1) {
            if (n % 2) {
                const char* token = row.rowId();
                const uint16_t length = uint16_t(std::strlen(token));
                row.report.sayWith(row.rowWarnings(), kOddGraphic, 1, &length, &token);
                row.keep(kRejected);
                return;
            }
            put16(at, n / 2);
        } else {
            put16(at, std::min<uint32_t>(2 * n, 0xFFFF));
        }
    }
}

bool mayBeNull(const Uiiwa* wa, int32_t b) {
    const sqluColumnFlags* f = wa->loadCommon ? wa->loadCommon->columnFlags : nullptr;
    return f && (f[b].flags & SQLU_COLUMN_NULLABLE);
}

// The value behind a large-object header: its length from its prefix,
// cut to the target's maximum.
void headerFromPrefix(Row& row, int32_t b, sqlz_value& v) {
    Uiiwa* wa = row.wa;
    sqllf_cso* cso = static_cast<sqllf_cso*>(v.data);
    sqllf_cso_piece* piece = sqllfFirstPiece(cso);
    uint8_t* data = nullptr;
    std::memcpy(&data, sqllfPieceExtra(piece), sizeof data);
    const int32_t prefix = wa->prefixSize[b];
    // A 2-byte count of characters was made a byte count by its graphic
    // fix; a 4-byte one of a DBCLOB by the length fix.
    uint64_t n = prefix == 2 ? get16(data) : get32(data);
    const uint32_t target = row.values[b].type;
    const uint64_t max = uint64_t(std::max(wa->targetMaxLength[b], 0)) * (target == 515 ? 2 : 1);
    if (isLargeObject(target) && n > max) {
        row.say(kCut, false, b);
        row.keep(kCut);
        n = max;
    }
    piece->length = uint32_t(n);
    piece->fileLength = 0;
    data += prefix;
    std::memcpy(sqllfPieceExtra(piece), &data, sizeof data);
}

// The value names a file: the spare header takes the value's place, the
// LOB file reader fills it.
int lobFile(Row& row, int32_t b, sqlz_value& v) {
    Uiiwa* wa = row.wa;
    std::swap(v.data, wa->lobDescriptor[b]);
    const char* text = static_cast<const char*>(wa->lobDescriptor[b]);
    const int32_t c = wa->sourceColumn ? wa->sourceColumn[b] : -1;
    size_t length = std::min<size_t>(c >= 0 ? wa->columns[c].length : 0, kLocationRecord - 1);
    // The location fills its column: the blanks after it are no part of it.
    while (length > 0 && text[length - 1] == ' ') --length;
    char field[kLocationRecord] = {};
    std::memcpy(field, text, length);
    uint8_t found = 0, nullLocation = 0;
    int16_t valueLength = 0;
    sqluLobFileLocate(wa->loadCommon, field, static_cast<sqllf_cso*>(v.data), int32_t(length), &found,
                      &nullLocation, &valueLength, b, b, &wa->lobFileState.firstPath, 0);
    if (nullLocation && wa->loadCommon && wa->loadCommon->lobPathCount > 0) {
        v.flags = uint16_t(v.flags | SQLZ_VALUE_NULL);
        return 0;
    }
    if (!found) {
        if (mayBeNull(wa, b)) {
            v.flags = uint16_t(v.flags | SQLZ_VALUE_NULL);
            row.say(kLobNull, true, b);
            return kLobNull;
        }
        row.say(kLobMissing, true, b);
        return kRejected;
    }
    v.length = SQLU_LOB_HEADER_SIZE;
    sqllf_cso* cso = static_cast<sqllf_cso*>(v.data);
    sqllf_cso_piece* piece = sqllfFirstPiece(cso);
    if (cso->codepage && piece->codepage && cso->codepage != piece->codepage) {
        if (const int rc = sqluFixCSOSize(cso, 0, nullptr, wa->pool)) {
            sqlca ca{};
            return sqlulErrToSqlca(wa->loadCommon, wa->sqlca ? wa->sqlca : &ca, "SQLUIIRR", rc);
        }
    }
    const uint64_t max = uint64_t(std::max(wa->targetMaxLength[b], 0)) * (v.type == 515 ? 2 : 1);
    if (piece->length > max) {
        row.say(kCut, false, b);
        piece->length = uint32_t(max);
        return kCut;
    }
    return 0;
}

// A CHAR or VARCHAR value longer than its column: blanks beyond the column
// are cut, anything else rejects the row.
void overLong(Row& row, int32_t b, sqlz_value& v) {
    Uiiwa* wa = row.wa;
    const int32_t limit = wa->targetMaxLength ? wa->targetMaxLength[b] : 0;
    if (v.length <= limit || limit <= 0) return;
    const char* p = static_cast<const char*>(v.data);
    const sqluCodePageBlock* cp = codePages(wa);
    const int32_t kind = cp ? cp->charLengthKind : 0;
    int32_t end = 0;
    for (int32_t i = 0; i < v.length;) {
        const int32_t w = std::clamp<int32_t>(sqluCharLength(p + i, kind), 1, v.length - i);
        if (!(w == 1 && p[i] == ' ')) end = i + w;
        i += w;
    }
    if (end <= limit) {
        v.length = int16_t(limit);
        return;
    }
    const uint16_t n = uint16_t(std::min<int32_t>(v.length, SQLU_TOKEN_ROOM));
    row.report.say1(kTooLong, p, n);
    row.keep(kRejected);
}

// A floating zero of either sign becomes all zero bytes.
void zeroDouble(sqlz_value& v) {
    double d;
    std::memcpy(&d, v.data, sizeof d);
    if (d == 0.0) std::memset(v.data, 0, sizeof d);
}
void zeroReal(sqlz_value& v) {
    float f;
    std::memcpy(&f, v.data, sizeof f);
    if (f == 0.0f) std::memset(v.data, 0, sizeof f);
}

// A packed value's sign made 0xC or 0xD, and a negative zero positive.
void packedSign(sqlz_value& v) {
    const int32_t bytes = ((v.length & 0xFF) + 2) / 2;
    uint8_t* p = static_cast<uint8_t*>(v.data);
    uint8_t& last = p[bytes - 1];
    const uint8_t sign = last & 0x0F;
    if (sign == 0x0A || sign == 0x0C || sign == 0x0E || sign == 0x0F) {
        last = uint8_t((last & 0xF0) | 0x0C);
    } else if (sign == 0x0B || sign == 0x0D) {
        last = uint8_t((last & 0xF0) | 0x0D);
        bool zero = (last & 0xF0) == 0;
        for (int32_t i = 0; zero && i < bytes - 1; ++i) zero = p[i] == 0;
        if (zero) last = 0x0C;
    }
}

// How a value was moved in step 6, for its undo.
enum Moved : uint8_t { kNotMoved, kPrefix, kHeader, kSpare };

// Step 6 for one column; the prefix moved over is undone on rejection.
void column(Row& row, int32_t b, uint8_t* moved) {
    Uiiwa* wa = row.wa;
    sqlz_value& v = row.values[b];
    const bool isNull = (v.flags & SQLZ_VALUE_NULL) != 0;
    const int32_t prefix = wa->prefixSize ? wa->prefixSize[b] : 0;
    const bool spare = wa->lobDescriptor && wa->lobDescriptor[b];
    if ((prefix || spare) && !isNull) {
        if (spare) {
            *moved = kSpare;
            row.keep(lobFile(row, b, v));
        } else if (wa->lobHeaded && wa->lobHeaded[b]) {
            *moved = kHeader;
            headerFromPrefix(row, b, v);
        } else {
            uint8_t* at = static_cast<uint8_t*>(v.data);
            uint32_t n = prefix == 2 ? get16(at) : get32(at);
            if ((prefix == 2 && (v.type == 513 || v.type == 514)) || (prefix == 4 && v.type == 515)) n *= 2;
            v.length = int16_t(std::min<uint32_t>(n, INT16_MAX));
            v.data = at + prefix;
            *moved = kPrefix;
        }
    }
    if (isNull || row.rejected()) return;
    if (v.type == SQLV_TYPE_DOUBLE) zeroDouble(v);
    else if (v.type == SQLV_TYPE_REAL) zeroReal(v);
    else if (v.type == SQLV_TYPE_DECIMAL) packedSign(v);
    if (!prefix && wa->sourceLength && wa->sourceLength[b]) v.length = int16_t(wa->sourceLength[b]);
    const uint16_t target = wa->targetType ? wa->targetType[b] : v.type;
    if (target == SQLV_TYPE_CHAR || target == SQLV_TYPE_VARCHAR) overLong(row, b, v);
    if (v.type == SQLV_TYPE_DATALINK) {
        const auto* defaults = static_cast<const uint8_t*>(wa->dlDefaults);
        if (sqldziurl_load_bindin(v.data, &v.length, v.data, 0, 0, 0, defaults ? defaults + 16 * b : nullptr, '3')) {
            if (mayBeNull(wa, b)) {
                v.flags = uint16_t(v.flags | SQLZ_VALUE_NULL);
                row.say(kDatalinkNull, true, b);
                row.keep(kDatalinkNull);
            } else {
                row.say(kDatalinkRefused, true, b);
                row.keep(kRejected);
            }
        }
    }
}

// Step 7: the values of a rejected row back over their prefixes and
// headers, the spare descriptors back in their slots.
void undo(Row& row, int32_t last, const uint8_t* moved) {
    Uiiwa* wa = row.wa;
    for (int32_t b = 0; b <= last && b < row.count; ++b) {
        sqlz_value& v = row.values[b];
        if (moved[b] == kNotMoved) continue;
        if (moved[b] == kSpare) {
            std::swap(v.data, wa->lobDescriptor[b]);
        } else if (moved[b] == kHeader) {
            sqllf_cso_piece* piece = sqllfFirstPiece(static_cast<sqllf_cso*>(v.data));
            uint8_t* data = nullptr;
            std::memcpy(&data, sqllfPieceExtra(piece), sizeof data);
            data -= wa->prefixSize[b];
            std::memcpy(sqllfPieceExtra(piece), &data, sizeof data);
        } else {
            v.data = static_cast<uint8_t*>(v.data) - wa->prefixSize[b];
        }
    }
}

// Whether the quick plan serves this row: every value within what its
// record delivered (as checkDelivered has it), its type the one planned,
// a varying length within its column. Nulls fall at random, so the tests
// are combined rather than branched on; every byte read lies inside the
// data areas (the plan made sure of it).
bool quickRowFits(const Uiiwa* wa, const IxfRowPlan& plan, const sqlz_value* values) {
    bool ok = true;
    for (int32_t b = 0; b < plan.count; ++b) {
        const RowStep& s = plan.steps[b];
        ok &= values[b].type == s.type;
        if (s.kind == StepKind::Absent) continue;
        const UiiwaDataRecord& rec = wa->dataRecords[s.record];
        const uint32_t end = std::min(rec.delivered, rec.areaLength);
        bool present = true;
        if (s.indicator) {
            ok &= s.valueAt <= end;
            present = indicatorAt(s.indicator) != -1;
        }
        bool fits = s.valueEnd <= end;
        if (s.kind == StepKind::Varying) {
            const uint32_t n = get16(s.prefix);
            fits &= (n <= s.varyingMax) & (s.valueEnd + n <= end);
        }
        ok &= fits | !present;
    }
    return ok;
}

// A rejected quick row's varying values back over their prefixes, up to
// and with column `last`.
void quickUndo(const IxfRowPlan& plan, sqlz_value* values, int32_t last) {
    for (int32_t b = 0; b <= last; ++b) {
        const RowStep& s = plan.steps[b];
        if (s.kind == StepKind::Varying && !(s.indicator && indicatorAt(s.indicator) == -1))
            values[b].data = static_cast<uint8_t*>(values[b].data) - 2;
    }
}

// The sign nibble packedSign makes of each: 0xC for plus, 0xD for minus,
// digits left alone.
constexpr uint8_t kPackedSign[16] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0xC, 0xD, 0xC, 0xD, 0xC, 0xC};

// packedSign without branching on the sign; a null value's byte is
// written back unchanged.
inline void quickPackedSign(sqlz_value& v, bool present) {
    const int32_t bytes = ((v.length & 0xFF) + 2) / 2;
    uint8_t* p = static_cast<uint8_t*>(v.data);
    const uint8_t last = p[bytes - 1];
    const uint8_t sign = last & 0x0F;
    uint8_t made = uint8_t((last & 0xF0) | kPackedSign[sign]);
    if (((sign == 0x0B) | (sign == 0x0D)) & ((last & 0xF0) == 0) & present) {
        bool zero = true;
        for (int32_t i = 0; zero && i < bytes - 1; ++i) zero = p[i] == 0;
        if (zero) made = 0x0C;
    }
    p[bytes - 1] = present ? made : last;
}

// The row's values by the quick plan: the same steps as the general path
// for plain columns, without its per-column look-ups; a null value's
// steps are computed and not kept, since branching on nulls costs more.
int quickRow(Row& row, const IxfRowPlan& plan) {
    const RowStep* steps = plan.steps;
    sqlz_value* values = row.values;
    const int32_t count = plan.count;
    for (int32_t b = 0; b < count; ++b) {
        const RowStep& s = steps[b];
        sqlz_value& v = values[b];
        v.length = s.preset;
        if (s.kind == StepKind::Absent) continue;
        const bool present = !(s.indicator && indicatorAt(s.indicator) == -1);
        v.flags = uint16_t((v.flags & ~SQLZ_VALUE_NULL) | (present ? 0 : SQLZ_VALUE_NULL));
        switch (s.kind) {
        case StepKind::Varying: {
            auto* at = static_cast<uint8_t*>(v.data);
            const int16_t n = int16_t(std::min<uint32_t>(get16(at), INT16_MAX));
            v.length = present ? n : v.length;
            v.data = at + (present ? 2 : 0);
            break;
        }
        case StepKind::Double: {
            double d;
            std::memcpy(&d, v.data, sizeof d);
            if ((d == 0.0) & present) std::memset(v.data, 0, sizeof d);
            break;
        }
        case StepKind::Real: {
            float f;
            std::memcpy(&f, v.data, sizeof f);
            if ((f == 0.0f) & present) std::memset(v.data, 0, sizeof f);
            break;
        }
        case StepKind::Decimal: quickPackedSign(v, present); break;
        default: break;
        }
        if (s.sourceLength) v.length = present ? s.sourceLength : v.length;
        if (s.text & present & (v.length > s.limit) & (s.limit > 0)) {
            overLong(row, b, v);
            if (row.rejected()) {
                quickUndo(plan, values, b);
                return row.result;
            }
        }
    }
    return row.result;
}

// All ones when `present` is 1, else 0.
inline uint32_t maskOf(uint32_t present) { return 0u - present; }

// packedSign of a value of `bytes` bytes that may be null, without a
// branch on its bytes: the sign made 0xC or 0xD, a minus zero 0xC, a null
// value's byte written back unchanged.
inline void straightPackedSign(uint8_t* p, uint32_t bytes, uint32_t present) {
    const uint8_t last = p[bytes - 1];
    const uint8_t sign = last & 0x0F;
    uint32_t rest = last & 0xF0;
    for (uint32_t i = 0; i + 1 < bytes; ++i) rest |= p[i];
    const uint32_t minusZero = uint32_t((sign == 0x0B) | (sign == 0x0D)) & uint32_t(rest == 0);
    // A minus zero's byte is 0x0D here: its low bit flipped makes it 0x0C.
    const uint8_t made = uint8_t(((last & 0xF0) | kPackedSign[sign]) ^ minusZero);
    const uint8_t result = uint8_t(last ^ ((made ^ last) & maskOf(present)));
    if (result != last) p[bytes - 1] = result;
}

// What a value of the straight form leaves of its descriptor's first
// word (type, length, flags, code page): all but the length and the null
// flag.
constexpr uint64_t kHeadKept = ~((uint64_t(0xFFFF) << 16) | (uint64_t(SQLZ_VALUE_NULL) << 32));
// Per last byte of a packed value, 1 when packedSign may change it: its
// sign nibble is one it rewrites (0xA, 0xB, 0xE, 0xF; 0xC and 0xD stay,
// digits are left for the conversion to refuse), or 0xD behind a zero
// digit, which a minus zero has.
constexpr auto kSignLook = [] {
    std::array<uint8_t, 256> look{};
    for (uint32_t b = 0; b < 256; ++b) {
        const uint32_t sign = b & 0x0F;
        look[b] = uint8_t(sign == 0xA || sign == 0xB || sign == 0xE || sign == 0xF || b == 0x0D);
    }
    return look;
}();

// One value of the straight form, its kind and indicator known at compile
// time; with `Full` its record delivered all the plan reads of it, so
// only a varying value's bytes need a check. The low 16 bits of `bad` are
// made non-zero when its type is not the one planned, it lies outside
// what its record delivered or a varying length exceeds its column.
// Nothing branches on the indicator (nulls fall at random): each result
// is chosen by masks. A value's bytes are looked at further only where a
// byte may change, and written only where one does and its type is the
// planned one. The descriptor's first word is read and written whole.
template <StraightOp Op, bool Full, bool One>
inline void straightValue(const StraightStep& t, const RowPart* parts, uint64_t& bad) {
    constexpr bool nullable = (uint8_t(Op) & 1) != 0;
    constexpr StraightOp kind = StraightOp(uint8_t(Op) & ~1u);
    sqlz_value& v = *t.value;
    const RowPart& part = parts[One ? 0 : t.record];
    uint8_t* const at = part.start + t.homeAt;
    uint64_t isNull = 0;
    if constexpr (nullable) {
        uint16_t indicator;
        std::memcpy(&indicator, at - 2, sizeof indicator);
        isNull = uint64_t(indicator == 0xFFFF);
    }
    uint64_t present = isNull - 1;
    // Opaque to the compiler, so that it does not split the step into a
    // null and a present copy behind a branch on the indicator.
    if constexpr (nullable) asm("" : "+r"(present));
    uint64_t head;
    std::memcpy(&head, &v, sizeof head);
    // The low 16 bits of `bad` gather the values' types against the
    // planned ones and every other check; they are tested once, for the
    // row.
    bad |= head ^ t.type;
    // Whether a byte of the value may be changed: it is present and of
    // the planned type (looked at only where a byte would change).
    const auto change = [&] { return present != 0 && uint16_t(head) == t.type; };
    uint64_t lengthBits = t.nullBits ^ (t.presentDiff & present);
    uint8_t* data = at;
    if constexpr (kind == StraightOp::Varying) {
        uint16_t n;
        std::memcpy(&n, at, sizeof n);
        bad |= (uint64_t(n > t.varyingMax) | uint64_t(t.valueEnd + n > part.delivered)) & present;
        if constexpr (!Full) bad |= uint64_t(t.homeAt > part.delivered);
        lengthBits = t.nullBits ^ (((uint64_t(n) << 16) ^ t.nullBits) & present);
        data = at + (2 & present);
    } else {
        if constexpr (!Full) {
            // The value's end, or a null value's indicator.
            const uint32_t need = nullable ? t.homeAt ^ ((t.valueEnd ^ t.homeAt) & uint32_t(present)) : t.valueEnd;
            bad |= uint64_t(need > part.delivered);
        }
        // The bytes are looked at further only where they may change,
        // which is seldom: a minus zero, a sign to rewrite.
        if constexpr (kind == StraightOp::Double) {
            uint64_t bits;
            std::memcpy(&bits, at, sizeof bits);
            // Either zero (only the sign bit may be set) of a present value.
            if ((bits << 1) == 0) [[unlikely]] {
                if (bits != 0 && change()) std::memset(at, 0, sizeof bits);
            }
        } else if constexpr (kind == StraightOp::Real) {
            uint32_t bits;
            std::memcpy(&bits, at, sizeof bits);
            if (uint32_t(bits << 1) == 0) [[unlikely]] {
                if (bits != 0 && change()) std::memset(at, 0, sizeof bits);
            }
        } else if constexpr (kind == StraightOp::Decimal) {
            // Only a sign that is rewritten, or a minus sign behind a zero
            // digit (perhaps a minus zero), may change a byte.
            if (kSignLook[at[t.packedBytes - 1]] & uint32_t(present)) [[unlikely]] {
                if (change()) straightPackedSign(at, t.packedBytes, 1);
            }
        }
    }
    head = (head & kHeadKept) | lengthBits;
    std::memcpy(&v, &head, sizeof head);
    v.data = data;
}

// The straight steps of one row, each by its op (`Full`: every record
// delivered all the plan reads of it); true when every value fits.
template <bool Full, bool One>
[[gnu::always_inline]] inline bool straightSteps(const IxfRowPlan& plan) {
    // A row of one record keeps its part at hand.
    const RowPart one = plan.parts[0];
    const RowPart* const parts = One ? &one : plan.parts;
    uint64_t bad = 0;
    const StraightStep* const steps = plan.straightSteps;
    for (const StraightStep *t = steps, *end = steps + plan.straightCount; t != end; ++t) {
        switch (t->op) {
#define IXF_STRAIGHT_OP(kind) \
    case StraightOp::kind: straightValue<StraightOp::kind, Full, One>(*t, parts, bad); break;
            IXF_STRAIGHT_OP(Fixed)
            IXF_STRAIGHT_OP(NullableFixed)
            IXF_STRAIGHT_OP(Varying)
            IXF_STRAIGHT_OP(NullableVarying)
            IXF_STRAIGHT_OP(Double)
            IXF_STRAIGHT_OP(NullableDouble)
            IXF_STRAIGHT_OP(Real)
            IXF_STRAIGHT_OP(NullableReal)
            IXF_STRAIGHT_OP(Decimal)
            IXF_STRAIGHT_OP(NullableDecimal)
#undef IXF_STRAIGHT_OP
        default: __builtin_unreachable();
        }
    }
    return uint16_t(bad) == 0;
}

}  // namespace

namespace {

// The absent columns of a row: their preset lengths; false when a type
// is not the planned one.
inline bool absentValues(const IxfRowPlan& plan, sqlz_value* values) {
    bool ok = true;
    for (int32_t i = 0; i < plan.absentCount; ++i) {
        const uint16_t b = plan.absent[i];
        ok &= values[b].type == plan.steps[b].type;
        values[b].length = plan.steps[b].preset;
    }
    return ok;
}

// A row the straight form did not serve: the parts read in place copied
// into their areas and the values put back at their homes there.
void straightUndo(Uiiwa* wa, const IxfRowPlan& plan) {
    sqluIxfCopyHeld(wa);
    const StraightStep* const first = plan.straightSteps;
    for (const StraightStep* t = first; t != first + plan.straightCount; ++t)
        t->value->data = wa->dataRecords[t->record].area + t->homeAt;
}

// straightRow with the parts of the row's records in plan.parts, and
// whether each record delivered all the plan reads of it.
template <bool One>
[[gnu::always_inline]] inline bool straightParts(Uiiwa* wa, const IxfRowPlan& plan, sqlz_value* values, bool full) {
    bool ok = absentValues(plan, values);
    ok &= full ? straightSteps<true, One>(plan) : straightSteps<false, One>(plan);
    if (!ok) straightUndo(wa, plan);
    return ok;
}

}  // namespace

// quickRowFits and quickRow at once (the parts and what they delivered
// taken from the data records), for a plan whose values cannot be
// over-long (so no row is rejected): the steps op by op (see
// straightValue). Each value is placed from its record's data part, in its
// area or read in place in the transfer buffer. False when a value does
// not fit: the parts read in place are then copied into their areas and
// the values put back at their homes there, for the general path. The
// float zeros and packed signs made of values of the planned types stay
// made: the general path makes the same bytes of them.
bool straightRow(Uiiwa* wa, const IxfRowPlan& plan, sqlz_value* values) {
    bool full = true;
    for (int32_t r = 0; r < wa->dataRecordCount; ++r) {
        const UiiwaDataRecord& rec = wa->dataRecords[r];
        plan.parts[r] = RowPart{rec.held ? rec.held : rec.area, rec.delivered};
        full &= rec.delivered >= rec.holdReach;
    }
    return wa->dataRecordCount == 1 ? straightParts<true>(wa, plan, values, full)
                                    : straightParts<false>(wa, plan, values, full);
}

namespace {

constexpr int32_t kDataMinLength = 9, kDataMaxLength = 32779, kInterrupted = -3005;
// A record's length field, type byte, and the fixed part of a data record
// (type, number and 4 bytes) before its data part.
constexpr size_t kLengthWidth = 6, kType = 6, kDataFixedPart = 8;

// Whether rows may take the plain way: the straight form of a plan made
// for these values, and no trace (traced runs take the general path).
inline const IxfRowPlan* plainPlan(const Uiiwa* wa, const sqlz_value* values, int32_t count) {
    const IxfRowPlan* plan = wa->rowPlan;
    if (!plan || !plan->straight || plan->values != values || plan->count != count || wa->endOfInput ||
        (SQLT_TRACE_WORD(SQLU_COMPONENT) & (SQLT_TRACE_ENTRY | SQLT_TRACE_EXIT | SQLT_TRACE_ALL)))
        return nullptr;
    return plan;
}

// The plain way of a row's records: each record that lies whole in the
// current buffer, with its length in six digits, its type and its number
// as the plan expects and a length in range, is taken at once as
// wholeRecordInBuffer takes it. The number of the first record it did not
// take (past the last when it took them all); the general path reads from
// there and says what is wrong. The first record's part is also left in
// `first` (at hand for a row of one record).
template <bool One>
[[gnu::always_inline]] inline int32_t plainRecords(Uiiwa* wa, const IxfRowPlan& plan, bool* full, RowPart& first) {
    if (wa->carryLength != 0 || !wa->buffer || !wa->bufferPos) return 1;
    const uint8_t* const end = bufferStart(wa->buffer) + bufferLength(wa->buffer);
    const int32_t records = One ? 1 : wa->dataRecordCount;
    UiiwaDataRecord* const areas = wa->dataRecords;
    uint8_t* r = wa->bufferPos;
    int32_t n = 1;
    bool whole = true;
    for (; n <= records; ++n) {
        // The length, the type and the number: the first 10 of the 14
        // bytes of a data record's fixed part.
        if (r > end || size_t(end - r) < kLengthWidth + kDataFixedPart) break;
        const size_t left = size_t(end - r);
        UiiwaDataRecord& area = areas[n - 1];
        uint32_t word;
        std::memcpy(&word, r + kType, sizeof word);
        const uint64_t head = load64(r);
        // A head seen before gives its size and what becomes of the
        // record at once.
        const bool second = head == area.seen[1].head;
        UiiwaSeenHead seen = second ? area.seen[1] : area.seen[0];
        if (!(second | (head == seen.head)) || size_t(seen.size) - 1 >= left) {
            const int32_t length = digitsIn(head, kLengthWidth);
            if (length < kDataMinLength || length > kDataMaxLength || size_t(length) + kLengthWidth > left) break;
            const uint32_t data = uint32_t(length) - kDataFixedPart;
            seen.head = head;
            seen.size = uint32_t(length) + kLengthWidth;
            seen.delivered = area.area ? std::min(data, area.areaLength) : 0;
            seen.inPlace = seen.delivered && area.holdReach && data >= area.holdReach;
            const uint32_t e = area.seenNext & 1;
            area.seen[e] = seen;
            area.seenNext = e ^ 1;
        }
        if (word != plan.recordWords[n - 1]) break;
        uint8_t* part = r + kLengthWidth + kDataFixedPart;
        if (seen.delivered && !seen.inPlace) std::memcpy(area.area, part, seen.delivered);
        area.held = seen.inPlace ? part : nullptr;
        area.delivered = seen.delivered;
        const RowPart taken{seen.inPlace ? part : area.area, seen.delivered};
        plan.parts[n - 1] = taken;
        if (n == 1) first = taken;
        whole &= seen.delivered >= area.holdReach;
        r += seen.size;
        wa->bufferPos = r;
    }
    if (n > 1) ++wa->rowsRead;
    *full = whole;
    return n;
}

// The plain way for rows of one data record or of several. A row whose
// records delivered all the plan reads of them (the common row) goes
// from one value's step straight on to the next one's by a table of the
// ops' handlers, until the step of op End.
template <bool One>
[[gnu::noinline]] int plainRowOf(Uiiwa* wa, const IxfRowPlan& plan, sqlz_value* values, int32_t count) {
    bool full = false;
    RowPart one{};
    const int32_t first = plainRecords<One>(wa, plan, &full, one);
    if (first <= (One ? 1 : wa->dataRecordCount)) return generalRow(wa, 0, values, count, first);
    if (interrupted(wa)) return kInterrupted;
    if (!full) return straightParts<One>(wa, plan, values, false) ? 0 : generalRow(wa, 0, values, count, first);
    const bool absentOk = absentValues(plan, values);
    const RowPart* const parts = One ? &one : plan.parts;
    uint64_t bad = 0;
    const StraightStep* t = plan.straightSteps;
    static constexpr void* kHandlers[] = {&&fixed,   &&nullableFixed,  &&varying, &&nullableVarying, &&doubles,
                                          &&nullableDouble, &&real, &&nullableReal, &&decimal, &&nullableDecimal,
                                          &&done};
    static_assert(std::size(kHandlers) == size_t(StraightOp::End) + 1);
    goto* kHandlers[uint8_t(t->op)];
#define IXF_STRAIGHT_OP(label, kind)                           \
    label:                                                     \
    straightValue<StraightOp::kind, true, One>(*t, parts, bad); \
    ++t;                                                       \
    goto* kHandlers[uint8_t(t->op)];
    IXF_STRAIGHT_OP(fixed, Fixed)
    IXF_STRAIGHT_OP(nullableFixed, NullableFixed)
    IXF_STRAIGHT_OP(varying, Varying)
    IXF_STRAIGHT_OP(nullableVarying, NullableVarying)
    IXF_STRAIGHT_OP(doubles, Double)
    IXF_STRAIGHT_OP(nullableDouble, NullableDouble)
    IXF_STRAIGHT_OP(real, Real)
    IXF_STRAIGHT_OP(nullableReal, NullableReal)
    IXF_STRAIGHT_OP(decimal, Decimal)
    IXF_STRAIGHT_OP(nullableDecimal, NullableDecimal)
#undef IXF_STRAIGHT_OP
done:
    if (absentOk && uint16_t(bad) == 0) return 0;
    straightUndo(wa, plan);
    return generalRow(wa, 0, values, count, first);
}

}  // namespace

int plainRow(Uiiwa* wa, sqlz_value* values, int32_t count) {
    const IxfRowPlan* plan = plainPlan(wa, values, count);
    if (!plan) return generalRow(wa, 0, values, count, 1);
    return wa->dataRecordCount == 1 ? plainRowOf<true>(wa, *plan, values, count)
                                    : plainRowOf<false>(wa, *plan, values, count);
}

int prepareRow(Uiiwa* wa, Reporter& report, sqlz_value* values, int32_t count) {
    const IxfRowPlan* plan = rowPlan(wa, values, count);
    if (plan && plan->straight && straightRow(wa, *plan, values)) return 0;
    // The other ways read the areas.
    sqluIxfCopyHeld(wa);
    Row row{wa, report, values, count};
    if (plan && plan->usable && !plan->straight && quickRowFits(wa, *plan, values)) return quickRow(row, *plan);
    if (const int rc = checkDelivered(row)) return rc;
    presetAndCopy(row);
    conversions(row);
    if (!row.rejected()) graphicFixes(row);
    if (row.rejected()) return row.result;
    uint8_t moved[SQLU_IXF_MAX_COLUMNS];
    count = std::min<int32_t>(count, SQLU_IXF_MAX_COLUMNS);
    std::memset(moved, 0, size_t(std::max(count, 0)));
    int32_t b = 0;
    for (; b < count && !row.rejected() && !wa->endOfInput; ++b) column(row, b, &moved[b]);
    if (row.result == kRejected) undo(row, b - 1, moved);
    return row.result;
}

}  // namespace ixf
