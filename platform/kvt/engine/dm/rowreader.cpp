// The reader of both row formats. A row comes from a page, and a page from
// a disk that may hold anything: every offset and length is checked against
// the row's own length, and every value against its column (a slot's width,
// a varying value's declared length, an indicator that is 0 or odd), before
// a value points into the row. The values point into the row; they are
// valid as long as the row's bytes are.
#include <cstring>

#include "kvtexport.h"
#include "kvtnumbers.h"
#include "rowtypes.h"
#include "sqld.h"

namespace kvt::dm {

namespace {

inline uint32_t get16(const uint8_t* p) { return uint32_t(p[0] | p[1] << 8); }

class Reader {
public:
    Reader(const SQLD_TCB& table, const uint8_t* record, uint32_t length)
        : t_(table), rec_(record), length_(length),
          defaults_(table.systemDefaults ? table.systemDefaults : sqldSystemDefaults()) {}

    int read(sqlz_value* values, uint32_t count) {
        if (count > t_.columnCount || !t_.columns || (count && !values)) return SQLD_INTERNAL_ERROR;
        if (length_ < SQLD_ROW_HEADER_SIZE || rec_[1] != 0) return SQLD_BAD_DATA_PAGE;
        dataLength_ = length_ - SQLD_ROW_HEADER_SIZE;
        const uint32_t word = get16(rec_ + 2);
        if (rec_[0] == SQLD_FORMAT_STANDARD) {
            // An older row's fixed part may be shorter (columns added since),
            // never longer than the table's.
            if (word > dataLength_ || word > t_.fixedLength) return SQLD_BAD_DATA_PAGE;
            fixed_ = word;
            for (uint32_t c = 0; c < count; ++c)
                if (int rc = standard(c, values[c])) return rc;
            return 0;
        }
        if (rec_[0] == SQLD_FORMAT_VALUE_COMPRESSION) {
            if (word > t_.columnCount || 2 * (word + 1) > dataLength_) return SQLD_BAD_DATA_PAGE;
            stored_ = word;
            // The final entry ends the data, which ends the row.
            if ((get16(data(2 * stored_)) & SQLD_OFFSET_MASK) != dataLength_) return SQLD_BAD_DATA_PAGE;
            for (uint32_t c = 0; c < count; ++c)
                if (int rc = compressed(c, values[c])) return rc;
            return 0;
        }
        return SQLD_BAD_DATA_PAGE;
    }

private:
    const uint8_t* data(uint32_t at) const { return rec_ + SQLD_ROW_HEADER_SIZE + at; }

    int missing(uint32_t c, sqlz_value& v) const { return sqldGetMissingZValue(&t_, rec_, &t_.columns[c], &v, c); }

    // A value of the column at `bytes`, `length` long, checked against the column.
    int value(const SQLD_COLUMN& col, const uint8_t* bytes, uint32_t length, sqlz_value& v) const {
        const TypeInfo info = typeInfo(col.type);
        switch (info.storage) {
        case Storage::Slot:
            if (length != slotDataWidth(col)) return SQLD_BAD_DATA_PAGE;
            v = {col.type, lengthWord(col, length), 0, 0, const_cast<uint8_t*>(bytes)};
            return 0;
        case Storage::Varying:
            if (col.length < 0 || length > uint32_t(col.length)) return SQLD_BAD_DATA_PAGE;
            [[fallthrough]];
        case Storage::Descriptor:
            if (length > 0x7FFF) return SQLD_BAD_DATA_PAGE;
            v = {col.type, int16_t(length), 0, 0, const_cast<uint8_t*>(bytes)};
            return 0;
        default:
            return SQLD_INTERNAL_ERROR;
        }
    }

    // A slot value's length word: the declared one (CHAR, GRAPHIC, DECIMAL's
    // precision and scale), else its width.
    static int16_t lengthWord(const SQLD_COLUMN& col, uint32_t width) {
        return col.type == SQLV_TYPE_DECIMAL || col.type == SQLV_TYPE_CHAR || col.type == SQLV_TYPE_GRAPHIC
                   ? col.length
                   : int16_t(width);
    }

    // A null indicator or attribute byte: odd is null (for a nullable
    // column only), with the indicator bits as the value's flags.
    static int null(const SQLD_COLUMN& col, uint8_t indicator, sqlz_value& v) {
        if (!(indicator & SQLZ_VALUE_NULL) || !nullable(col)) return SQLD_BAD_DATA_PAGE;
        v = {col.type, 0, uint16_t(indicator & SQLD_NULL_INDICATOR_BITS), 0, nullptr};
        return 0;
    }

    int standard(uint32_t c, sqlz_value& v) const {
        const SQLD_COLUMN& col = t_.columns[c];
        if (col.offset >= fixed_) return missing(c, v);
        const uint32_t size = slotSize(col);
        if (col.offset + size > fixed_) return SQLD_BAD_DATA_PAGE;
        const uint8_t* slot = data(col.offset);
        const uint32_t width = size - (nullable(col) ? 1 : 0);
        if (nullable(col) && slot[width] != 0) return null(col, slot[width], v);
        if (typeInfo(col.type).storage == Storage::Slot) return value(col, slot, width, v);
        // Offset and length of data in the varying part, behind the fixed part.
        const uint32_t at = get16(slot), length = get16(slot + 2);
        if (at < fixed_ || at > dataLength_ || length > dataLength_ - at) return SQLD_BAD_DATA_PAGE;
        return value(col, data(at), length, v);
    }

    int compressed(uint32_t c, sqlz_value& v) const {
        const SQLD_COLUMN& col = t_.columns[c];
        if (c >= stored_) return missing(c, v);
        const uint32_t first = get16(data(2 * c)), next = get16(data(2 * c + 2));
        const uint32_t at = first & SQLD_OFFSET_MASK, end = next & SQLD_OFFSET_MASK;
        if (at < 2 * (stored_ + 1) || at > end || end > dataLength_) return SQLD_BAD_DATA_PAGE;
        if (!(first & SQLD_OFFSET_ATTRIBUTE)) return value(col, data(at), end - at, v);
        if (end - at != 1) return SQLD_BAD_DATA_PAGE;
        const uint8_t attribute = *data(at);
        if (attribute != SQLD_ATTRIBUTE_DEFAULT) return null(col, attribute, v);
        const uint8_t* bytes = nullptr;
        uint32_t length = 0;
        if (!systemDefault(defaults_, col, &bytes, &length)) return SQLD_BAD_DATA_PAGE;
        return value(col, bytes, length, v);
    }

    const SQLD_TCB& t_;
    const uint8_t* rec_;
    const uint32_t length_;
    const uint8_t* defaults_;
    uint32_t dataLength_ = 0;
    uint32_t fixed_ = 0;
    uint32_t stored_ = 0;
};

}  // namespace

}  // namespace kvt::dm

extern "C" KVT_EXPORT int sqldRowToValues(const SQLD_TCB* table, const uint8_t* record, uint32_t length,
                                          sqlz_value* values, uint32_t count) {
    if (!table || !record) return SQLD_INTERNAL_ERROR;
    return kvt::dm::Reader(*table, record, length).read(values, count);
}
