// The row builders: a table's row in the standard format (a fixed part of
// column slots, then the varying part) or the value-compression format (an
// offset array, then the data, one attribute byte for a null or a system
// default), from the values given and the missing values of the columns
// without one. Both builders share one walk over the columns; they differ
// only in where a column's bytes go. Every write is checked against the
// room left before it is made, so a row that would pass the table's maximum
// record length stops there, never past the caller's buffer.
#include <array>
#include <cstdio>
#include <cstring>
#include <string>

#include "dmlog.h"
#include "kvtexport.h"
#include "kvtnumbers.h"
#include "rowtypes.h"
#include "sqld.h"
#include "sqlr.h"

namespace kvt::dm {

namespace {

inline void put16(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}

// The longest value a varying column holds, and so the scratch area of a
// conversion into one.
constexpr uint32_t kLongestVarying = 32768;

class Builder {
public:
    Builder(const SQLD_TCB& table, uint8_t* record, uint32_t room, bool compressed)
        : t_(table), rec_(record), compressed_(compressed),
          defaults_(table.systemDefaults ? table.systemDefaults : sqldSystemDefaults()) {
        // The data part may reach neither the table's maximum nor the room
        // behind the 4-byte header.
        const uint32_t roomData = room >= SQLD_ROW_HEADER_SIZE ? room - SQLD_ROW_HEADER_SIZE : 0;
        limit_ = room >= SQLD_ROW_HEADER_SIZE && table.maxRecordLength < roomData ? table.maxRecordLength : roomData;
        roomShort_ = room < SQLD_ROW_HEADER_SIZE || roomData < table.maxRecordLength;
    }

    int build(SQLD_VALUE* const* values, uint32_t count, uint32_t* length) {
        if (t_.columnCount == 0 || t_.columnCount > SQLD_MAX_COLUMNS || !t_.columns)
            return internal("the table descriptor has no columns or more than it may");
        // The column map: the index of each column's value, a later one winning.
        std::array<int16_t, SQLD_MAX_COLUMNS> map;
        std::fill_n(map.begin(), t_.columnCount, int16_t(-1));
        for (uint32_t i = 0; i < count; ++i) {
            if (!values[i]) return internal("a value pointer is null");
            if (values[i]->column >= t_.columnCount) return internal("a value names column " +
                                                                     std::to_string(values[i]->column) + " of " +
                                                                     std::to_string(t_.columnCount));
            map[values[i]->column] = int16_t(i);
        }
        if (int rc = header()) return rc;
        for (uint32_t c = 0; c < t_.columnCount; ++c) {
            column_ = c;
            int rc = map[c] >= 0 ? place(values[map[c]]->value) : placeMissing();
            if (rc < 0) return rc;
        }
        if (compressed_) put16(entry(t_.columnCount), running_);
        *length = running_ + SQLD_ROW_HEADER_SIZE;
        return 0;
    }

private:
    const SQLD_COLUMN& col() const { return t_.columns[column_]; }
    uint8_t* data(uint32_t at) { return rec_ + SQLD_ROW_HEADER_SIZE + at; }
    uint8_t* entry(uint32_t column) { return data(2 * column); }
    uint8_t* slot() { return data(col().offset); }

    int header() {
        rec_[1] = 0;
        if (compressed_) {
            rec_[0] = SQLD_FORMAT_VALUE_COMPRESSION;
            running_ = 0;
            if (int rc = reserve(2 * (t_.columnCount + 1u))) return rc;
            running_ = 2 * (t_.columnCount + 1u);
            put16(rec_ + 2, t_.columnCount);
            return 0;
        }
        rec_[0] = SQLD_FORMAT_STANDARD;
        running_ = 0;
        if (int rc = reserve(t_.fixedLength)) return rc;
        running_ = t_.fixedLength;
        put16(rec_ + 2, t_.fixedLength);
        // Every byte of the fixed part starts as 0: the slots of nulls stay so.
        std::memset(data(0), 0, t_.fixedLength);
        return 0;
    }

    // Room for n more bytes of data at the running offset.
    int reserve(uint32_t n) {
        if (running_ + uint64_t(n) <= limit_) return 0;
        if (roomShort_ && running_ + uint64_t(n) <= t_.maxRecordLength) return SQLD_RECORD_TOO_LONG;
        logError(kFormatRow, 10, "Record length > Maximum record length. Record length: " +
                                     std::to_string(running_ + uint64_t(n)) +
                                     ", maximum: " + std::to_string(t_.maxRecordLength));
        return SQLD_RECORD_TOO_LONG;
    }

    int internal(const std::string& why) {
        logError(kFormatRow, 20, why);
        return SQLD_INTERNAL_ERROR;
    }

    // The standard slot of a column stored outside it: offset, length, and
    // the null byte 0 of a nullable column.
    int slotFits(uint32_t bytes) {
        if (col().offset + uint64_t(bytes) + (nullable(col()) ? 1 : 0) > t_.fixedLength)
            return internal("column " + std::to_string(column_) + "'s slot passes the fixed part");
        return 0;
    }

    // A value-compression entry of one attribute byte.
    int attribute(uint8_t byte) {
        if (int rc = reserve(1)) return rc;
        put16(entry(column_), running_ | SQLD_OFFSET_ATTRIBUTE);
        *data(running_) = byte;
        running_ += 1;
        return 0;
    }

    int placeNull(uint16_t flags) {
        const uint8_t indicator = uint8_t((flags & SQLD_NULL_INDICATOR_BITS) | SQLZ_VALUE_NULL);
        if (compressed_) return attribute(indicator);
        const uint32_t size = slotSize(col());
        if (int rc = slotFits(size - 1)) return rc;
        slot()[size - 1] = indicator;  // the slot's other bytes are 0 already
        return 0;
    }

    int notNull() {
        char token[64];
        const int n = std::snprintf(token, sizeof token, "TBSPACEID=%hd, TABLEID=%hd, COLNO=%hd", t_.poolId,
                                    t_.tableId, short(column_));
        const uint16_t lengths[1] = {uint16_t(n)};
        const char* tokens[1] = {token};
        sqlzesmt(nullptr, 1, lengths, tokens);
        return SQLD_NULL_NOT_ALLOWED;
    }

    int place(const sqlz_value& v) {
        if (v.flags & SQLZ_VALUE_NULL) return nullable(col()) ? placeNull(v.flags) : notNull();
        switch (typeInfo(col().type).storage) {
        case Storage::Slot:
            return placeSlot(v);
        case Storage::Varying:
            return placeVarying(v);
        case Storage::Descriptor:
            return placeDescriptor(v);
        default:
            return internal("column " + std::to_string(column_) + " has type " + std::to_string(col().type) +
                            ", which no row holds");
        }
    }

    // Converts `v` into the column's type at `dest`: a copy where the types
    // and lengths agree (CHAR and VARCHAR also where the value is shorter),
    // sqlrxciu otherwise. `stored` gets the bytes written.
    int convert(const sqlz_value& v, uint8_t* dest, uint32_t* stored) {
        const SQLD_COLUMN& c = col();
        const bool character = c.type == SQLV_TYPE_CHAR || c.type == SQLV_TYPE_VARCHAR;
        if (v.type == c.type && v.length >= 0 && v.data) {
            const uint32_t width = c.type == SQLV_TYPE_VARCHAR || c.type == SQLV_TYPE_VARGRAPHIC
                                       ? uint32_t(v.length)
                                       : slotDataWidth(c);
            if (v.length == c.length || (c.type == SQLV_TYPE_VARGRAPHIC && v.length <= c.length) ||
                (c.type == SQLV_TYPE_VARCHAR && v.length <= c.length)) {
                std::memcpy(dest, v.data, width);
                *stored = width;
                return 0;
            }
            if (character) {
                if (v.length > c.length) return SQLD_VALUE_TOO_LONG;
                std::memcpy(dest, v.data, size_t(v.length));
                if (c.type == SQLV_TYPE_CHAR) std::memset(dest + v.length, ' ', size_t(c.length - v.length));
                *stored = c.type == SQLV_TYPE_CHAR ? uint32_t(c.length) : uint32_t(v.length);
                return 0;
            }
        }
        sqlz_value target{c.type, c.length, 0, v.codepage, dest};
        if (int rc = sqlrxciu(nullptr, &v, &target)) return rc;
        *stored = c.type == SQLV_TYPE_VARCHAR || c.type == SQLV_TYPE_VARGRAPHIC ? uint32_t(target.length)
                                                                                : slotDataWidth(c);
        return 0;
    }

    bool equalsDefault(const uint8_t* bytes, uint32_t length) const {
        if (!(col().flags & SQLD_COLUMN_COMPRESS_DEFAULT)) return false;
        const uint8_t* dflt = nullptr;
        uint32_t dlength = 0;
        return systemDefault(defaults_, col(), &dflt, &dlength) && dlength == length &&
               std::memcmp(bytes, dflt, length) == 0;
    }

    int placeSlot(const sqlz_value& v) {
        const uint32_t width = slotDataWidth(col());
        uint32_t stored = 0;
        if (!compressed_) {
            if (int rc = slotFits(width)) return rc;
            return convert(v, slot(), &stored);  // a nullable slot's indicator is 0 already
        }
        if (int rc = reserve(width)) return rc;
        if (int rc = convert(v, data(running_), &stored)) return rc;
        if (equalsDefault(data(running_), stored)) return attribute(SQLD_ATTRIBUTE_DEFAULT);
        put16(entry(column_), running_);
        running_ += stored;
        return 0;
    }

    int placeVarying(const sqlz_value& v) {
        // Converted in a scratch area first: its stored length is known only
        // afterwards, and the row's room is checked before the bytes move.
        static thread_local uint8_t scratch[kLongestVarying];
        if (col().length < 0) return internal("a varying column with a negative length");
        uint32_t stored = 0;
        if (int rc = convert(v, scratch, &stored)) return rc;
        return placeBytes(scratch, stored, compressed_ && stored == 0 && equalsDefault(scratch, 0));
    }

    int placeDescriptor(const sqlz_value& v) {
        if (v.type != col().type || v.length < 0 || (v.length > 0 && !v.data)) return SQLR_NOT_CONVERTIBLE;
        const auto* bytes = static_cast<const uint8_t*>(v.data);
        return placeBytes(bytes, uint32_t(v.length), compressed_ && emptyLong(bytes, uint32_t(v.length)));
    }

    // An empty long field or LOB: no descriptor, or one whose value length is 0.
    bool emptyLong(const uint8_t* bytes, uint32_t length) const {
        const TypeInfo info = typeInfo(col().type);
        if (!info.longOrLob) return false;
        if (length == 0) return true;
        const uint32_t at = info.lob ? 8 : 0;
        return length >= at + 4 && (bytes[at] | bytes[at + 1] | bytes[at + 2] | bytes[at + 3]) == 0;
    }

    // Bytes in the varying part (standard: behind the slot's offset and
    // length) or the data (value compression), or the default attribute.
    int placeBytes(const uint8_t* bytes, uint32_t length, bool asDefault) {
        if (asDefault) return attribute(SQLD_ATTRIBUTE_DEFAULT);
        if (!compressed_)
            if (int rc = slotFits(4)) return rc;
        if (int rc = reserve(length)) return rc;
        if (length) std::memcpy(data(running_), bytes, length);
        if (compressed_) {
            put16(entry(column_), running_);
        } else {
            put16(slot(), running_);
            put16(slot() + 2, length);
        }
        running_ += length;
        return 0;
    }

    int placeMissing() {
        sqlz_value missing{};
        if (int rc = sqldGetMissingZValue(&t_, rec_, &col(), &missing, column_)) return rc;
        if ((missing.flags & SQLZ_VALUE_NULL) && !nullable(col())) return notNull();
        return place(missing);
    }

    const SQLD_TCB& t_;
    uint8_t* rec_;
    const bool compressed_;
    const uint8_t* defaults_;
    uint32_t limit_ = 0;
    bool roomShort_ = false;
    uint32_t running_ = 0;
    uint32_t column_ = 0;
};

int buildRow(const SQLD_TCB* table, SQLD_VALUE* const* values, uint32_t count, uint8_t* record, uint32_t room,
             uint32_t* length, bool compressed) {
    if (!table || !record || !length || (count && !values)) return SQLD_INTERNAL_ERROR;
    return Builder(*table, record, room, compressed).build(values, count, length);
}

}  // namespace

}  // namespace kvt::dm

extern "C" KVT_EXPORT int sqldFastFormatFixedVar(const SQLD_TCB* table, SQLD_VALUE* const* values, uint32_t count,
                                                 uint8_t* record, uint32_t room, uint32_t* length) {
    return kvt::dm::buildRow(table, values, count, record, room, length, false);
}

extern "C" KVT_EXPORT int sqldFastFormatValCompress(const SQLD_TCB* table, SQLD_VALUE* const* values,
                                                    uint32_t count, uint8_t* record, uint32_t room,
                                                    uint32_t* length) {
    return kvt::dm::buildRow(table, values, count, record, room, length, true);
}

extern "C" KVT_EXPORT int sqldGetMissingZValue(const SQLD_TCB* table, const uint8_t*, const SQLD_COLUMN* column,
                                               sqlz_value* value, uint32_t columnNumber) {
    if (!table || !column || !value || columnNumber >= table->columnCount) return SQLD_INTERNAL_ERROR;
    if (table->missingValues && table->missingValues[columnNumber]) {
        *value = *table->missingValues[columnNumber];
        return 0;
    }
    *value = sqlz_value{column->type, column->length, 0, 0, nullptr};
    if (kvt::dm::nullable(*column)) {
        value->flags = SQLZ_VALUE_NULL;
        return 0;
    }
    const uint8_t* area = table->systemDefaults ? table->systemDefaults : sqldSystemDefaults();
    const uint8_t* bytes = nullptr;
    uint32_t length = 0;
    if (!kvt::dm::systemDefault(area, *column, &bytes, &length)) {
        kvt::dm::logError(kvt::dm::kFormatRow, 30, "Unsupported data type (" + std::to_string(column->type) + ")");
        return SQLD_INTERNAL_ERROR;
    }
    value->data = const_cast<uint8_t*>(bytes);
    // A varying or descriptor value's length is its own; the others keep the
    // column's declared length word.
    const kvt::dm::Storage storage = kvt::dm::typeInfo(column->type).storage;
    if (storage != kvt::dm::Storage::Slot) value->length = int16_t(length);
    return 0;
}
