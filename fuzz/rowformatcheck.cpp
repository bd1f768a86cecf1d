/*
 * Decodes the input into a table description and a list of values, then builds the record twice,
 * first in the standard form and then packed. Each form goes through the load's builder, is read
 * back if it was built, and is compared with the data manager's builder by return code and bytes.
 * Inputs with a value past the columns or for a LOB or long column stop short of that comparison.
 * The first failure ends the check.
 */
#include "rowformatcheck.h"

#include <cstring>
#include <deque>
#include <vector>

#include "kvtnumbers.h"
#include "sqlurowfmt.h"

namespace {

// The type byte picks an entry modulo the 18 here, so byte 20 gives index 2, BIGINT. Reordering or
// adding entries changes what existing inputs mean.
constexpr std::uint16_t kTypes[] = {
    SQLV_TYPE_SMALLINT, SQLV_TYPE_INTEGER, SQLV_TYPE_BIGINT,    SQLV_TYPE_DECIMAL,   SQLV_TYPE_REAL,
    SQLV_TYPE_DOUBLE,   SQLV_TYPE_CHAR,    SQLV_TYPE_VARCHAR,   SQLV_TYPE_DATE,      SQLV_TYPE_TIME,
    SQLV_TYPE_TIMESTAMP, SQLV_TYPE_GRAPHIC, SQLV_TYPE_VARGRAPHIC, SQLV_TYPE_BLOB,    SQLV_TYPE_CLOB,
    SQLV_TYPE_LONG_VARCHAR, SQLV_TYPE_DBCLOB, SQLV_TYPE_LONG_VARGRAPHIC};
constexpr std::size_t kTypeCount = sizeof kTypes / sizeof kTypes[0];
constexpr std::uint8_t kGuard = 0xA5;

bool longOrLob(std::uint16_t t) {
    return t == SQLV_TYPE_BLOB || t == SQLV_TYPE_CLOB || t == SQLV_TYPE_LONG_VARCHAR || t == SQLV_TYPE_DBCLOB ||
           t == SQLV_TYPE_LONG_VARGRAPHIC;
}

std::int16_t lengthOf(std::uint16_t type, std::uint8_t byte) {
    switch (type) {
    case SQLV_TYPE_SMALLINT: return 2;
    case SQLV_TYPE_INTEGER: case SQLV_TYPE_REAL: case SQLV_TYPE_DATE: return 4;
    case SQLV_TYPE_BIGINT: case SQLV_TYPE_DOUBLE: return 8;
    case SQLV_TYPE_TIME: return 3;
    case SQLV_TYPE_TIMESTAMP: return 10;
    // The low byte is the precision, 1 to 31, and the high byte the scale, never above the
    // precision. Byte 100 gives precision 1 + 7 = 8 and scale 3 % 9 = 3, so the length is 0x0308.
    case SQLV_TYPE_DECIMAL: { const int p = 1 + byte % 31; return std::int16_t(p | (byte / 31 % (p + 1)) << 8); }
    case SQLV_TYPE_GRAPHIC: case SQLV_TYPE_VARGRAPHIC: return std::int16_t(2 * (1 + byte % 100));
    case SQLV_TYPE_BLOB: case SQLV_TYPE_CLOB: case SQLV_TYPE_DBCLOB: return SQLD_LOB_DESCRIPTOR_SIZE;
    case SQLV_TYPE_LONG_VARCHAR: case SQLV_TYPE_LONG_VARGRAPHIC: return SQLD_LONG_DESCRIPTOR_SIZE;
    default: return std::int16_t(1 + byte);
    }
}

// Owns everything the builders reach through pointers: tcb points into columns and lobs, and
// values point into bytes. The deque keeps earlier buffers in place while more are added. A copy
// of this struct would still point into the original.
struct Input {
    std::vector<SQLD_COLUMN> columns;
    std::vector<SQLD_LOB_COLUMN> lobs;
    SQLD_TCB tcb{};
    std::deque<std::vector<std::uint8_t>> bytes;
    std::deque<SQLD_VALUE> values;
    bool lobValue = false;
    bool pastColumns = false;
};

// Returns false, which the caller treats as nothing to test, when the header or a column's three
// bytes are cut short, the layout is refused, or no value follows.
bool decode(const std::uint8_t* data, std::size_t size, Input& in) {
    if (size < 3) return false;
    const std::size_t count = data[0] ? data[0] : SQLD_MAX_COLUMNS;
    std::size_t at = 3;
    for (std::size_t c = 0; c < count; ++c) {
        std::uint8_t t = 1, l = 0, f = 1;
        if (data[0]) {
            if (at + 3 > size) return false;
            t = data[at], l = data[at + 1], f = data[at + 2];
            at += 3;
        }
        const std::uint16_t type = data[0] ? kTypes[t % kTypeCount] : SQLV_TYPE_INTEGER;
        std::uint16_t flags = (f & 1) ? SQLD_COLUMN_NULLABLE : SQLD_COLUMN_NOT_NULL;
        if (f & 2) flags |= SQLD_COLUMN_COMPRESS_DEFAULT;
        in.columns.push_back({type, lengthOf(type, l), flags, 0});
    }
    // The layout writes into the columns, and tcb takes their address below, so no column may be
    // added after this point.
    if (sqldLayoutColumns(in.columns.data(), std::uint32_t(count), &in.tcb.fixedLength) != 0) return false;
    in.lobs.assign(count, SQLD_LOB_COLUMN{64, 0, 0});
    in.tcb.columnCount = std::uint16_t(count);
    in.tcb.columns = in.columns.data();
    in.tcb.lobColumns = in.lobs.data();
    in.tcb.maxRecordLength = std::uint32_t(data[1] | data[2] << 8);
    while (at + 3 <= size) {
        const std::uint8_t column = data[at], flags = data[at + 1], length = data[at + 2];
        at += 3;
        // A value cut off by the end of the input keeps what is there: length 10 with 4 bytes left
        // gives 4.
        const std::size_t n = std::min<std::size_t>(length, size - at);
        in.bytes.emplace_back(data + at, data + at + n);
        at += n;
        SQLD_VALUE v{};
        // With three columns, column byte 7 means column 1; with bit 7 of the flags set it means 3
        // + 7 = 10, past the table.
        v.column = std::uint16_t((flags & 0x80) ? count + column : column % count);
        if (v.column >= count) {
            in.pastColumns = true;
            v.column = std::uint16_t(count + column);
        }
        const std::uint16_t columnType = v.column < count ? in.columns[v.column].type : SQLV_TYPE_INTEGER;
        const std::int16_t columnLength = v.column < count ? in.columns[v.column].length : 4;
        // Another type: a character value in place of the column's (a
        // piece list never: its bytes would be taken for addresses).
        std::uint16_t type = (flags & 2) ? SQLV_TYPE_VARCHAR : columnType;
        if (longOrLob(type)) type = SQLV_TYPE_VARCHAR;
        // Judged by the column's type, not the value's, since the value has just been turned into
        // a VARCHAR.
        if (longOrLob(columnType)) in.lobValue = true;
        std::int16_t len = std::int16_t(n);
        // A decimal's size follows from its precision, not from the input's length byte: precision
        // 8 takes (8 + 2) / 2 = 5 bytes, and the value is cut or padded with 0x0C to fit. This
        // must come before the pointer is taken, as resize may move the buffer.
        if (type == SQLV_TYPE_DECIMAL) {
            len = columnLength;
            in.bytes.back().resize(std::size_t(((len & 0xFF) + 2) / 2), 0x0C);
        }
        v.value = {type, len, std::uint16_t((flags & 1) ? SQLZ_VALUE_NULL : 0), 0,
                   in.bytes.back().empty() ? nullptr : in.bytes.back().data()};
        in.values.push_back(v);
    }
    return !in.values.empty();
}

struct Built {
    int rc = 0;
    std::vector<std::uint8_t> record;
};

// Runs one of the four builders over a buffer filled with the guard byte, which has 32 bytes
// beyond the room the builder may use.
Built build(Input& in, bool packed, bool engine, std::string& failure) {
    const std::uint32_t room = in.tcb.maxRecordLength + SQLD_ROW_HEADER_SIZE;
    std::vector<std::uint8_t> buffer(room + 32, kGuard);
    std::vector<SQLD_VALUE*> p;
    for (SQLD_VALUE& v : in.values) p.push_back(&v);
    sqle_agent_privatecb agent{};
    std::uint32_t length = 0;
    Built b;
    if (engine)
        b.rc = packed ? sqldFastFormatValCompress(&in.tcb, p.data(), std::uint32_t(p.size()), buffer.data(), room, &length)
                      : sqldFastFormatFixedVar(&in.tcb, p.data(), std::uint32_t(p.size()), buffer.data(), room, &length);
    else
        b.rc = (packed ? sqluFormatRecord2 : sqluFormatRecordA)(&agent, nullptr, buffer.data(), p.data(),
                                                                 std::uint32_t(p.size()), &in.tcb, &length, nullptr,
                                                                 nullptr);
    // Checked whatever the builder answered, since a refused row must not write there either.
    for (std::size_t i = room; i < buffer.size(); ++i)
        if (buffer[i] != kGuard) failure = "a write past the record's room";
    // A refused row leaves the record empty, so two refusals compare equal in their bytes. The
    // length is tested before the copy, which would otherwise run off the buffer.
    if (b.rc >= 0) {
        if (length > room) failure = "a record longer than its room";
        else b.record.assign(buffer.begin(), buffer.begin() + length);
    }
    return b;
}

}  // namespace

RowFormatCheck checkRowFormatInput(const std::uint8_t* data, std::size_t size) {
    RowFormatCheck out;
    Input in;
    if (!decode(data, size, in)) return out;
    // The standard form comes first and alone sets out.result.
    for (bool packed : {false, true}) {
        const Built ours = build(in, packed, false, out.failure);
        if (!out.failure.empty()) return out;
        if (!packed) out.result = ours.rc;
        if (ours.rc >= 0) {
            std::vector<sqlz_value> read(in.columns.size());
            if (sqldRowToValues(&in.tcb, ours.record.data(), std::uint32_t(ours.record.size()), read.data(),
                                std::uint32_t(read.size())) != 0)
                return out.failure = "a built record does not read back", out;
        }
        // A value past the table's columns is the caller's fault, refused
        // before anything is written.
        if (in.pastColumns) {
            if (ours.rc != SQLD_RECORD_TOO_LONG) return out.failure = "a column past the table's not refused", out;
            continue;
        }
        if (in.lobValue) continue;
        const Built theirs = build(in, packed, true, out.failure);
        if (!out.failure.empty()) return out;
        if (ours.rc != theirs.rc) return out.failure = "another answer than the data manager's builder", out;
        if (ours.record != theirs.record) return out.failure = "other bytes than the data manager's builder", out;
    }
    return out;
}
