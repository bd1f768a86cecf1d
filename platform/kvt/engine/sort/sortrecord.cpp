// Sort rows between the values given and their one stored form.
#include "sortrecord.h"

#include "kvtnumbers.h"
#include "rowtypes.h"

namespace kvt::sort {

// Stores a row as a 4-byte body length, then a length and flags word pair for each column, then
// the values packed without gaps, nulls taking no bytes. measureRow checks the values and sizes
// the row, and must succeed before buildRow, which writes without checking. checkRow tests a row
// read back from a spill file, and viewRow finds the values again by walking the lengths.
bool isVarying(uint16_t type) { return kvt::dm::typeInfo(type).storage == kvt::dm::Storage::Varying; }

// Bytes of a value of this type and length, or -1 when it has no valid size. Slot types ignore the
// length, and a decimal uses its low byte alone.
int32_t valueBytes(uint16_t type, int16_t length) {
    switch (type) {
    case SQLV_TYPE_DECIMAL:
        return sqlzPackedLength(length & 0xFF);
    case SQLV_TYPE_CHAR:
    case SQLV_TYPE_GRAPHIC:
        return length >= 0 ? length : -1;
    default:
        break;
    }
    const kvt::dm::TypeInfo info = kvt::dm::typeInfo(type);
    if (info.storage == kvt::dm::Storage::Varying) return length >= 0 ? length : -1;
    if (info.storage == kvt::dm::Storage::Slot) return info.width;
    return -1;
}

// -1 tells viewRow to take the size from the length stored in the row.
std::vector<int32_t> fixedBytesOf(const std::vector<SQLS_FIELD>& fields) {
    std::vector<int32_t> out;
    for (const SQLS_FIELD& f : fields) out.push_back(isVarying(f.type) ? -1 : valueBytes(f.type, f.length));
    return out;
}

namespace {

bool isNull(uint16_t flags) { return (flags & 1) != 0; }

// The bytes a value holds, checked against its field: -1 when it does not fit.
int32_t checkedBytes(const SQLS_FIELD& field, const sqlz_value& v) {
    if (isNull(v.flags)) return (field.flags & SQLS_FIELD_NULLABLE) ? 0 : -1;
    // An empty varying value may come with null data; buildRow copies nothing for it.
    if (isVarying(field.type)) return v.length >= 0 && v.length <= field.length && (v.length == 0 || v.data) ? v.length : -1;
    const int32_t n = valueBytes(field.type, field.length);
    return n >= 0 && v.data ? n : -1;
}

}  // namespace

int measureRow(const std::vector<SQLS_FIELD>& fields, SQLD_VALUE* const* values, size_t* dataBytes) {
    size_t total = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!values[i]) return SQLS_REQUEST_NOT_VALID;
        const int32_t n = checkedBytes(fields[i], values[i]->value);
        if (n < 0) return SQLS_REQUEST_NOT_VALID;
        total += size_t(n);
    }
    *dataBytes = total;
    return 0;
}

// A 4-byte integer and a varying value of 3 bytes make 8 bytes of words and 7 of data: body 15,
// row 19.
void buildRow(const std::vector<SQLS_FIELD>& fields, SQLD_VALUE* const* values, uint8_t* row) {
    uint8_t* words = row + 4;
    uint8_t* data = words + 4 * fields.size();
    for (size_t i = 0; i < fields.size(); ++i) {
        const sqlz_value& v = values[i]->value;
        const bool null = isNull(v.flags), varying = isVarying(fields[i].type);
        // Fixed and null columns store the field's declared length; checkRow insists on it for
        // fixed columns that aren't null.
        const int16_t length = varying && !null ? v.length : fields[i].length;
        const uint16_t flags = v.flags & 1;
        std::memcpy(words + 4 * i, &length, 2);
        std::memcpy(words + 4 * i + 2, &flags, 2);
        if (null) continue;
        const int32_t n = varying ? v.length : valueBytes(fields[i].type, fields[i].length);
        if (n > 0) std::memcpy(data, v.data, size_t(n));
        data += n;
    }
    const uint32_t body = uint32_t(data - words);
    std::memcpy(row, &body, 4);
}

bool checkRow(const std::vector<SQLS_FIELD>& fields, const uint8_t* row) {
    const size_t columns = fields.size(), body = rowBody(row);
    // Must come before the loop, which would otherwise read words past the end of a short row.
    if (body < 4 * columns) return false;
    size_t dataBytes = 0;
    for (size_t i = 0; i < columns; ++i) {
        int16_t length;
        uint16_t flags;
        std::memcpy(&length, row + 4 + 4 * i, 2);
        std::memcpy(&flags, row + 4 + 4 * i + 2, 2);
        if (isNull(flags)) continue;
        const bool varying = isVarying(fields[i].type);
        if (varying ? length < 0 || length > fields[i].length : length != fields[i].length) return false;
        const int32_t n = valueBytes(fields[i].type, length);
        if (n < 0) return false;
        dataBytes += size_t(n);
    }
    // The sizes must add up exactly, or viewRow would walk to wrong offsets: for two columns with
    // 7 data bytes, a body of 15 passes and 14 or 16 doesn't.
    return 4 * columns + dataBytes == body;
}

// The values point into the row and last no longer than it does. A `count` below `columns` stops
// early, but `columns` must still be the full number, since the data starts after all the words.
void viewRow(const SQLS_FIELD* fields, const int32_t* fixedBytes, uint32_t columns, const uint8_t* row,
             uint32_t count, sqlz_value* out) {
    const uint8_t* words = row + 4;
    const uint8_t* data = words + 4 * size_t(columns);
    for (uint32_t i = 0; i < count; ++i) {
        sqlz_value& v = out[i];
        v.type = fields[i].type;
        std::memcpy(&v.length, words + 4 * i, 2);
        std::memcpy(&v.flags, words + 4 * i + 2, 2);
        v.codepage = 0;
        v.data = const_cast<uint8_t*>(data);
        // A null doesn't move the position, so its data pointer is that of the next stored value:
        // test the flag before reading.
        if (!isNull(v.flags)) data += fixedBytes[i] >= 0 ? fixedBytes[i] : v.length;
    }
}

}  // namespace kvt::sort
